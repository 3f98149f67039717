// Page setup and printing of the office backend.
#include "excel/officebackend.h"

#include "common/files.h"

#include <sys/stat.h>

namespace excel::office {

// Translates page setup names, units and constants to and from the page style that a sheet names,
// and prints the book. pageSetup and setPageSetup reach the style by the name read here, so sheets
// that name the same style share what is set. Header and footer texts pass through a code form:
// putHeaderText turns codes into formatted text and fields, headerCodes turns them back, and
// HeaderLook carries the formatting between the two. Print quality, draft and black-and-white are
// not style properties here but entries of the book's printSettings, keyed by style name. Top and
// bottom margins go through bodyEdge and setBodyEdge, because a header's height counts towards
// them.
QString OfficeSheet::pageStyleName() const
{
    OUString styleName;
    Reference<beans::XPropertySet>(s, UNO_QUERY_THROW)->getPropertyValue("PageStyle") >>= styleName;
    return qs(styleName);
}

// Looks the style up by name on each call and returns the live property set, so writing to it
// changes the page of every sheet that names this style. A missing style or interface ends in an
// exception, not in an empty reference.
Reference<beans::XPropertySet> OfficeSheet::pageStyle() const
{
    Reference<container::XNameAccess> families =
        Reference<style::XStyleFamiliesSupplier>(book->doc, UNO_QUERY_THROW)->getStyleFamilies();
    Reference<container::XNameAccess> pages(families->getByName("PageStyles"), UNO_QUERY_THROW);
    return Reference<beans::XPropertySet>(pages->getByName(ou(pageStyleName())), UNO_QUERY_THROW);
}

// The look of a stretch of header text, as the codes of a 97-2003 header set it.
struct HeaderLook {
    // The index follows HeaderLookCodes. U and E (2 and 3) exclude each other, and so do X and Y
    // (5 and 6); putHeaderText clears the partner when it switches one of them.
    bool on[7] = {}; // B I U E S X Y
    QString font;    // empty: the header's own
    int size = 0;    // points; 0: the header's own
};
// A letter's position here is its index in HeaderLook::on, for reading and for writing, so the
// order of the two must change together.
constexpr char HeaderLookCodes[] = "BIUESXY";

// What a header's text is in where its codes name no font or size: the
// book's own font, as in the application, so the saved book's header names
// neither.
struct HeaderOwn {
    QString face;
    // Stays 10 when the default cell style yields no height.
    float size = 10;
};
// Takes the face and size from the "Default" cell style. Both directions need the same values:
// putHeaderText fills in what the codes leave out, and headerLookOf leaves out what equals them.
HeaderOwn headerOwn(const Reference<lang::XComponent> &doc)
{
    Reference<container::XNameAccess> cellStyles(
        Reference<style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("CellStyles"), UNO_QUERY_THROW);
    Reference<beans::XPropertySet> standard(cellStyles->getByName("Default"), UNO_QUERY_THROW);
    HeaderOwn own;
    OUString face;
    standard->getPropertyValue("CharFontNameAsian") >>= face;
    standard->getPropertyValue("CharHeightAsian") >>= own.size;
    // A default style without an Asian face falls back to shopFace(), so face is not simply left
    // blank for setHeaderLook.
    own.face = face.isEmpty() ? shopFace() : qs(face);
    return own;
}

// The fields of a header: the code, the office's service and, for the file
// name, the form it shows.
struct HeaderField {
    char code;
    const char *service;
    sal_Int16 fileFormat; // -1: not a file name; 1 folder, 2 name
};
// F and Z share one service and differ by fileFormat; D and T share another and differ by the
// IsDate property. A service name alone therefore does not identify the code, which is why
// headerFieldCodes treats these two services apart from the table.
constexpr HeaderField headerFields[] = {
    {'F', "com.sun.star.text.TextField.FileName", 2}, {'Z', "com.sun.star.text.TextField.FileName", 1},
    {'A', "com.sun.star.text.TextField.SheetName", -1}, {'P', "com.sun.star.text.TextField.PageNumber", -1},
    {'N', "com.sun.star.text.TextField.PageCount", -1}, {'D', "com.sun.star.text.TextField.DateTime", -1},
    {'T', "com.sun.star.text.TextField.DateTime", -1},
};

// Writes every attribute, also those that are off, so that a stretch does not keep the bold or the
// size of the text it was inserted after. Weight, posture and height go to the Western and the
// Asian property alike; headerLookOf reads back just the Asian ones.
void setHeaderLook(const Reference<beans::XPropertySet> &range, const HeaderLook &look, const HeaderOwn &own)
{
    setShopFace(range, look.font.isEmpty() ? own.face : look.font);
    const Any weight(float(look.on[0] ? awt::FontWeight::BOLD : awt::FontWeight::NORMAL));
    const Any posture(look.on[1] ? awt::FontSlant_ITALIC : awt::FontSlant_NONE);
    for (const char *n : {"CharWeight", "CharWeightAsian"})
        range->setPropertyValue(OUString::createFromAscii(n), weight);
    for (const char *n : {"CharPosture", "CharPostureAsian"})
        range->setPropertyValue(OUString::createFromAscii(n), posture);
    // Double is tested first, so it wins if both underline flags are on.
    range->setPropertyValue("CharUnderline", Any(sal_Int16(look.on[3] ? awt::FontUnderline::DOUBLE
                                                          : look.on[2] ? awt::FontUnderline::SINGLE
                                                                       : awt::FontUnderline::NONE)));
    range->setPropertyValue("CharStrikeout", Any(sal_Int16(look.on[4] ? awt::FontStrikeout::SINGLE : awt::FontStrikeout::NONE)));
    // Raised or lowered by 33 percent at 58 percent of the height; 0 and 100 put the text back on
    // the line at full size.
    range->setPropertyValue("CharEscapement", Any(sal_Int16(look.on[5] ? 33 : look.on[6] ? -33 : 0)));
    range->setPropertyValue("CharEscapementHeight", Any(sal_Int8(look.on[5] || look.on[6] ? 58 : 100)));
    // A size of 0 means that no code has set one, and the header's own size is written instead.
    for (const char *n : {"CharHeight", "CharHeightAsian"})
        range->setPropertyValue(OUString::createFromAscii(n), Any(look.size > 0 ? float(look.size) : own.size));
}

// Header and footer texts carry the codes of a 97-2003 header: the office
// holds the fields as fields and the looks as the text's own.
void putHeaderText(const Reference<lang::XMultiServiceFactory> &factory, const Reference<text::XText> &text,
                   const QString &codes, const HeaderOwn &own)
{
    // The text has to start empty: length counts from 0, and looked() uses it as a cursor
    // position.
    text->setString(OUString());
    Reference<text::XTextCursor> cursor = text->createTextCursor();
    Reference<text::XTextRange> at(cursor, UNO_QUERY_THROW);
    HeaderLook look;
    sal_Int32 length = 0;
    // What was put last takes the look in force.
    auto looked = [&](sal_Int32 from) {
        // An empty piece has added nothing, so there is no stretch to format.
        if (length == from)
            return;
        // Selects from the old end to the new one: move right by from without selecting, then
        // extend to the end. Earlier stretches keep the look they were given.
        Reference<text::XTextCursor> c = text->createTextCursor();
        c->gotoStart(false);
        c->goRight(sal_Int16(from), false);
        c->gotoEnd(true);
        setHeaderLook(Reference<beans::XPropertySet>(c, UNO_QUERY_THROW), look, own);
    };
    // Pieces are taken in order, and look codes act on what follows them. For the pieces B, "Total
    // " and P, B sets on[0], the text goes in at 0 and is made bold, length becomes 6, and the
    // page number field is put at 6, bold as well.
    for (const HeaderPiece &piece : headerPieces(codes)) {
        const sal_Int32 from = length;
        // Plain text must be dealt with before the strchr below, which would find code 0 at the
        // string's terminator and give index 7, one past the end of on.
        if (piece.code == 0) {
            cursor->gotoEnd(false);
            text->insertString(at, ou(piece.text), false);
            length += sal_Int32(piece.text.size());
            looked(from);
            continue;
        }
        if (const char *l = std::strchr(HeaderLookCodes, piece.code)) {
            // Look codes are switches: the first B turns bold on, the next one turns it off.
            look.on[l - HeaderLookCodes] = !look.on[l - HeaderLookCodes];
            // Switching U clears E (index 3), and switching E clears U (index 2), since a stretch
            // has just one underline.
            if (piece.code == 'U' || piece.code == 'E')
                look.on[piece.code == 'U' ? 3 : 2] = false;
            // The same for raised and lowered text: X clears index 6, Y clears index 5.
            if (piece.code == 'X' || piece.code == 'Y')
                look.on[piece.code == 'X' ? 6 : 5] = false;
            continue;
        }
        if (piece.code == '"') {
            // "name,style": the style's words in either language.
            const QString name = piece.text.section(QLatin1Char(','), 0, 0).trimmed();
            const QString style = piece.text.section(QLatin1Char(','), 1).trimmed();
            // An empty name or "-" keeps the font in force; the style after the comma still
            // applies.
            if (!name.isEmpty() && name != QLatin1String("-"))
                look.font = name;
            // The style sets bold and italic outright instead of switching them: "Arial,Bold"
            // makes bold on and italic off whatever they were before. headerLookCodes relies on
            // this.
            look.on[0] = style.contains(QLatin1String("Bold"), Qt::CaseInsensitive) || style.contains(QStringLiteral("太字"));
            look.on[1] = style.contains(QLatin1String("Italic"), Qt::CaseInsensitive) || style.contains(QStringLiteral("斜体"));
            continue;
        }
        if (piece.code == '#') {
            // Text that is not a number reads as 0 and becomes 1, and 500 becomes 409. The result
            // is never 0, which in HeaderLook stands for the header's own size.
            look.size = std::clamp(piece.text.toInt(), 1, 409);
            continue;
        }
        // A code that is not in the table matches nothing here and adds nothing to the text.
        for (const HeaderField &f : headerFields) {
            if (f.code != piece.code)
                continue;
            Reference<text::XTextContent> field(factory->createInstance(OUString::createFromAscii(f.service)), UNO_QUERY_THROW);
            Reference<beans::XPropertySet> fp(field, UNO_QUERY);
            if (fp.is() && f.fileFormat >= 0)
                fp->setPropertyValue("FileFormat", Any(f.fileFormat));
            // Date and time are the same service, so this flag is all that tells &D from &T, and
            // headerFieldCodes reads it back.
            if (fp.is() && (f.code == 'D' || f.code == 'T'))
                fp->setPropertyValue("IsDate", Any(f.code == 'D'));
            cursor->gotoEnd(false);
            text->insertTextContent(at, field, false);
            // A field takes one position in the text, however long the name or number it shows.
            ++length;
            looked(from);
        }
    }
}

// For each folder code ("&Z") in one part of a 97-2003 header's text (0
// left, 1 centre, 2 right), in order: whether it stands alone, not followed
// by the file's name ("&Z&F"). The office reads both as one field.
QList<bool> loneFolderCodes(const QString &codes, int part)
{
    QList<bool> lone;
    int at = 1; // a text without a part's code is the centre's
    // The bound leaves room for the character after "&", so a lone "&" at the end is ignored.
    for (qsizetype i = 0; i + 1 < codes.size(); ++i) {
        if (codes[i] != QLatin1Char('&'))
            continue;
        // Steps over the code's letter as well, so "&&" is used up as a pair: in "&&Z" the second
        // "&" does not start a folder code.
        const QChar c = codes[++i];
        if (c == QLatin1Char('"')) { // a font's name and style
            // What is between the quotes is skipped, since a font name is not to be read for
            // codes. Without a closing quote the scan ends here.
            const qsizetype end = codes.indexOf(QLatin1Char('"'), i + 1);
            i = end < 0 ? codes.size() : end;
        } else if (c == QLatin1Char('L') || c == QLatin1Char('C') || c == QLatin1Char('R')) {
            at = c == QLatin1Char('L') ? 0 : c == QLatin1Char('C') ? 1 : 2;
        } else if (c == QLatin1Char('Z')) {
            // For "&L&Z&F&R&Z", part 0 gives {false}, because "&F" follows its folder, part 1
            // gives an empty list and part 2 gives {true}.
            const bool withName = codes.mid(i + 1, 2) == QLatin1String("&F");
            if (at == part)
                lone << !withName;
            if (withName)
                i += 2;
        }
    }
    return lone;
}

// The codes of a field of a header; empty for a field a 97-2003 header has no
// code for. A folder with the file's name, as the office reads a book's
// folder code, takes the next of lone (see loneFolderCodes) where there is one.
QString headerFieldCodes(const Reference<beans::XPropertySet> &portion, QList<bool> &lone)
{
    // The portion holds its field in this property; without one there is no code to give, and
    // headerCodes falls back to the text shown.
    Reference<lang::XServiceInfo> f(portion->getPropertyValue("TextField"), UNO_QUERY);
    if (!f.is())
        return QString();
    Reference<beans::XPropertySet> fp(f, UNO_QUERY);
    if (f->supportsService("com.sun.star.text.TextField.FileName")) {
        // Stays 2, the file name alone, when the property cannot be read.
        sal_Int16 form = 2;
        if (fp.is())
            fp->getPropertyValue("FileFormat") >>= form;
        // Form 0 is folder and name together. One entry of lone is used up per such field, whether
        // true or false, so the list stays in step with the fields: with {false, true} the first
        // gives "&Z&F" and the second "&Z". An empty list gives "&Z&F".
        if (form == 0)
            return !lone.isEmpty() && lone.takeFirst() ? QStringLiteral("&Z") : QStringLiteral("&Z&F");
        return form == 1 ? QStringLiteral("&Z") : QStringLiteral("&F");
    }
    if (f->supportsService("com.sun.star.text.TextField.DateTime")) {
        bool date = true;
        if (fp.is())
            fp->getPropertyValue("IsDate") >>= date;
        return date ? QStringLiteral("&D") : QStringLiteral("&T");
    }
    // File names and dates have been answered above, so the entries that share a service are
    // passed over; what remains to match is A, P and N.
    for (const HeaderField &h : headerFields)
        if (h.fileFormat < 0 && h.code != 'D' && h.code != 'T' && f->supportsService(OUString::createFromAscii(h.service)))
            return headerCode(HeaderPiece{h.code, QString()});
    return QString();
}

// The look of a stretch of header text; the face and size only where they
// are not the header's own.
HeaderLook headerLookOf(const Reference<beans::XPropertySet> &portion, const HeaderOwn &own)
{
    HeaderLook look;
    float weight = 0, height = 0;
    awt::FontSlant slant = awt::FontSlant_NONE;
    sal_Int16 underline = 0, strike = 0, escapement = 0;
    OUString font;
    // The Asian properties stand for the whole portion, as setHeaderLook gives both scripts the
    // same values.
    portion->getPropertyValue("CharWeightAsian") >>= weight;
    portion->getPropertyValue("CharPostureAsian") >>= slant;
    portion->getPropertyValue("CharUnderline") >>= underline;
    portion->getPropertyValue("CharStrikeout") >>= strike;
    portion->getPropertyValue("CharEscapement") >>= escapement;
    portion->getPropertyValue("CharFontNameAsian") >>= font;
    portion->getPropertyValue("CharHeightAsian") >>= height;
    // A weight above normal counts as bold, since the codes know no steps between.
    look.on[0] = weight > awt::FontWeight::NORMAL;
    look.on[1] = slant != awt::FontSlant_NONE;
    // Underlines other than double, such as dotted or wavy ones, come out as a plain single one.
    look.on[2] = underline != awt::FontUnderline::NONE && underline != awt::FontUnderline::DOUBLE;
    look.on[3] = underline == awt::FontUnderline::DOUBLE;
    look.on[4] = strike != awt::FontStrikeout::NONE;
    look.on[5] = escapement > 0;
    look.on[6] = escapement < 0;
    if (qs(font) != own.face)
        look.font = qs(font);
    // The tolerance keeps a float's rounding from looking like a size of its own. Codes carry
    // whole points, so 10.5 against an own size of 10 is written as 11.
    if (std::abs(height - own.size) > 0.01f)
        look.size = int(std::lround(height));
    return look;
}

// The codes that turn one look into the next.
QString headerLookCodes(HeaderLook &was, const HeaderLook &now, const HeaderOwn &own)
{
    QString out;
    // An empty font means the header's own, which no code can name, so on the way back to it the
    // face is written out.
    if (now.font != was.font) {
        out += headerCode(HeaderPiece{'"', (now.font.isEmpty() ? own.face : now.font) + QStringLiteral(",標準")});
        // The font code's style word clears bold and italic for whoever reads it, as putHeaderText
        // does. Clearing them here too makes the loop below write them again: from bold to bold in
        // another font gives the font code and then B.
        was.on[0] = was.on[1] = false;
    }
    if (now.size != was.size && now.size > 0)
        out += headerCode(HeaderPiece{'#', QString::number(now.size)});
    for (int i = 0; i < 7; ++i)
        if (now.on[i] != was.on[i])
            out += headerCode(HeaderPiece{HeaderLookCodes[i], QString()});
    // The caller's look moves on, so the next portion is compared with this one.
    was = now;
    return out;
}

// Walks paragraphs and their portions, writing for each the codes that change the look and then
// its text or field. lone is a copy, which headerFieldCodes uses up during the walk; left empty,
// it makes each combined folder and name field "&Z&F".
QString headerCodes(const Reference<text::XText> &text, const HeaderOwn &own, QList<bool> lone = {})
{
    QString out;
    Reference<container::XEnumerationAccess> paras(text, UNO_QUERY);
    // Text that cannot be enumerated is given as plain text, without looks or fields.
    if (!paras.is())
        return headerCode(HeaderPiece{0, qs(text->getString())});
    Reference<container::XEnumeration> pe = paras->createEnumeration();
    bool firstPara = true;
    // Starts as the header's own look, so text in the book's own font begins without codes.
    HeaderLook was;
    while (pe->hasMoreElements()) {
        Reference<container::XEnumerationAccess> para(pe->nextElement(), UNO_QUERY);
        if (!para.is())
            continue;
        if (!firstPara)
            out += QLatin1Char('\n');
        firstPara = false;
        Reference<container::XEnumeration> portions = para->createEnumeration();
        while (portions->hasMoreElements()) {
            Reference<beans::XPropertySet> portion(portions->nextElement(), UNO_QUERY);
            Reference<text::XTextRange> range(portion, UNO_QUERY);
            OUString kind;
            portion->getPropertyValue("TextPortionType") >>= kind;
            const QString field = kind == "TextField" ? headerFieldCodes(portion, lone) : QString();
            // A field that has no code leaves field empty, and the text it currently shows is kept
            // as plain text.
            const QString plain = range.is() && field.isEmpty() ? qs(range->getString()) : QString();
            // Skipped before the look is compared, so an empty portion neither writes codes nor
            // changes was.
            if (field.isEmpty() && plain.isEmpty())
                continue;
            out += headerLookCodes(was, headerLookOf(portion, own), own);
            out += field.isEmpty() ? headerCode(HeaderPiece{0, plain}) : field;
        }
    }
    return out;
}

// Tells where one of the six header and footer properties lives. The three parts of a header share
// one content object, so setting one part means reading and writing back all three.
struct HeaderSpot {
    const char *content; // page style property
    const char *onFlag;
    int part;            // 0 left, 1 centre, 2 right
};
const QHash<QString, HeaderSpot> &headerSpots()
{
    static const QHash<QString, HeaderSpot> spots = {
        {QStringLiteral("LeftHeader"), {"RightPageHeaderContent", "HeaderIsOn", 0}},
        {QStringLiteral("CenterHeader"), {"RightPageHeaderContent", "HeaderIsOn", 1}},
        {QStringLiteral("RightHeader"), {"RightPageHeaderContent", "HeaderIsOn", 2}},
        {QStringLiteral("LeftFooter"), {"RightPageFooterContent", "FooterIsOn", 0}},
        {QStringLiteral("CenterFooter"), {"RightPageFooterContent", "FooterIsOn", 1}},
        {QStringLiteral("RightFooter"), {"RightPageFooterContent", "FooterIsOn", 2}},
    };
    return spots;
}

// A part other than 0 or 1 is taken as the right one.
Reference<text::XText> partText(const Reference<sheet::XHeaderFooterContent> &c, int part)
{
    return part == 0 ? c->getLeftText() : part == 1 ? c->getCenterText() : c->getRightText();
}

// The office counts a header's room (a footer's) inside the top margin (the
// bottom one), a 97-2003 book outside it: the book's margin is where the page's
// body begins (ends), in 1/100 mm here.
sal_Int32 bodyEdge(const Reference<beans::XPropertySet> &st, bool top)
{
    sal_Int32 m = 0, h = 0;
    bool on = false;
    st->getPropertyValue(top ? OUString("TopMargin") : OUString("BottomMargin")) >>= m;
    st->getPropertyValue(top ? OUString("HeaderIsOn") : OUString("FooterIsOn")) >>= on;
    // The height counts only while the header is on: a margin of 1000 and a height of 500 give
    // 1500 with it and 1000 without.
    if (on)
        st->getPropertyValue(top ? OUString("HeaderHeight") : OUString("FooterHeight")) >>= h;
    return m + h;
}

// Puts the body's edge there. A header keeps its place and takes the room up
// to the body, in a fixed height (the office would size it by its text and
// move the body); one that would not fit keeps its height and moves closer to
// the paper's edge.
void setBodyEdge(const Reference<beans::XPropertySet> &st, bool top, sal_Int32 edge)
{
    const OUString margin = top ? OUString("TopMargin") : OUString("BottomMargin");
    const OUString height = top ? OUString("HeaderHeight") : OUString("FooterHeight");
    bool on = false;
    st->getPropertyValue(top ? OUString("HeaderIsOn") : OUString("FooterIsOn")) >>= on;
    // Without a header the margin alone reaches to the body.
    if (!on) {
        st->setPropertyValue(margin, Any(edge));
        return;
    }
    sal_Int32 m = 0, h = 0;
    st->getPropertyValue(margin) >>= m;
    st->getPropertyValue(height) >>= h;
    st->setPropertyValue(top ? OUString("HeaderIsDynamicHeight") : OUString("FooterIsDynamicHeight"), Any(false));
    // With a margin of 1000, an edge at 2500 leaves the margin alone and gives a height of 1500.
    // An edge at 800 with a height of 500 does not fit: the margin becomes 300 and the height
    // stays 500. An edge at 300 gives margin 0 and height 300, so the height is never negative for
    // an edge of 0 or more.
    if (edge - m <= 0) {
        m = std::max<sal_Int32>(0, edge - h);
        st->setPropertyValue(margin, Any(m));
    }
    st->setPropertyValue(height, Any(sal_Int32(edge - m)));
}

// A header (footer) that comes or goes leaves the body where it was.
void keepBodyEdge(const Reference<beans::XPropertySet> &st, bool header, bool on)
{
    const OUString isOn = header ? OUString("HeaderIsOn") : OUString("FooterIsOn");
    bool was = false;
    st->getPropertyValue(isOn) >>= was;
    if (was == on)
        return;
    // Must be measured before the flag changes, because bodyEdge adds the height only while it is
    // on, and put back afterwards, because setBodyEdge splits the edge by the new flag. Switching
    // off a header of margin 1000 and height 500 leaves a margin of 1500.
    const sal_Int32 edge = bodyEdge(st, header);
    st->setPropertyValue(isOn, Any(on));
    setBodyEdge(st, header, edge);
}

// The office counts from 0 and the address from 1: rows 0 to 1 give "$1:$2", columns 0 to 2 give
// "$A:$C". setPageSetup takes the same form back.
QString titleRange(const table::CellRangeAddress &a, bool rows)
{
    if (rows)
        return QStringLiteral("$%1:$%2").arg(a.StartRow + 1).arg(a.EndRow + 1);
    return QStringLiteral("$%1:$%2").arg(columnLetters(a.StartColumn + 1), columnLetters(a.EndColumn + 1));
}

// Answers one setting by its name, in points and in the application's constants. The local
// defaults stand where a property yields nothing, and a name that is not handled is an error, not
// an empty value.
QVariant OfficeSheet::pageSetup(const QString &p) const
{
    return guarded(app, [&]() -> QVariant {
        if (p == QLatin1String("PrintQuality") || p == QLatin1String("Draft") || p == QLatin1String("BlackAndWhite")) {
            // Read with value(), so asking creates no entry; printSettingsBySheet depends on the
            // map being empty until something is set.
            const SheetPrintSettings kept = book->printSettings.value(pageStyleName());
            if (p == QLatin1String("Draft"))
                return kept.draft.value_or(false);
            if (p == QLatin1String("BlackAndWhite"))
                return kept.blackAndWhite.value_or(false);
            const auto q = kept.quality.value_or(std::pair<int, int>(DefaultPrintQuality, DefaultPrintQuality));
            return QVariantList{q.first, q.second};
        }
        Reference<beans::XPropertySet> st = pageStyle();
        auto boolOf = [&](const char *n) {
            bool b = false;
            st->getPropertyValue(OUString::createFromAscii(n)) >>= b;
            return QVariant(b);
        };
        // From 1/100 mm to points, rounded to two decimals: 2000, that is 20 mm, gives 56.69.
        auto margin = [&](const char *n) {
            sal_Int32 v = 0;
            st->getPropertyValue(OUString::createFromAscii(n)) >>= v;
            return QVariant(std::round(v / HundredthMmPerPoint * 100) / 100);
        };
        if (headerSpots().contains(p)) {
            const HeaderSpot spot = headerSpots().value(p);
            Reference<sheet::XHeaderFooterContent> c(st->getPropertyValue(OUString::createFromAscii(spot.content)), UNO_QUERY_THROW);
            bool on = false;
            st->getPropertyValue(OUString::createFromAscii(spot.onFlag)) >>= on;
            // One that is off reads as empty, even if the office keeps a hidden text in it.
            return on ? headerCodes(partText(c, spot.part), headerOwn(book->doc)) : QString();
        }
        if (p == QLatin1String("LeftMargin")) return margin("LeftMargin");
        if (p == QLatin1String("RightMargin")) return margin("RightMargin");
        // Not the style's own margin, which ends where the header begins, but the distance to the
        // body.
        if (p == QLatin1String("TopMargin") || p == QLatin1String("BottomMargin"))
            return QVariant(std::round(bodyEdge(st, p == QLatin1String("TopMargin")) / HundredthMmPerPoint * 100) / 100);
        if (p == QLatin1String("HeaderMargin")) return margin("HeaderBodyDistance");
        if (p == QLatin1String("FooterMargin")) return margin("FooterBodyDistance");
        if (p == QLatin1String("PrintHeadings")) return boolOf("PrintHeaders");
        if (p == QLatin1String("PrintGridlines")) return boolOf("PrintGrid");
        if (p == QLatin1String("PrintComments")) {
            bool b = false;
            st->getPropertyValue("PrintAnnotations") >>= b;
            return b ? 1 : -4142;
        }
        if (p == QLatin1String("CenterHorizontally")) return boolOf("CenterHorizontally");
        if (p == QLatin1String("CenterVertically")) return boolOf("CenterVertically");
        if (p == QLatin1String("Orientation")) {
            bool land = false;
            st->getPropertyValue("IsLandscape") >>= land;
            return land ? 2 : 1;
        }
        if (p == QLatin1String("PaperSize")) {
            sal_Int32 w = 0, h = 0;
            st->getPropertyValue("Width") >>= w;
            st->getPropertyValue("Height") >>= h;
            // Compared by short and long side, so a sheet turned to landscape still finds its
            // paper. A difference below 100, that is 1 mm, is allowed on each side, and the first
            // match in the list wins.
            const int sw = std::min(w, h), sh = std::max(w, h);
            for (const PaperSize &pp : paperSizes())
                if (std::abs(pp.width - sw) < 100 && std::abs(pp.height - sh) < 100)
                    return pp.code;
            return 256; // a size of its own
        }
        if (p == QLatin1String("FirstPageNumber")) {
            sal_Int16 n = 0;
            st->getPropertyValue("FirstPageNumber") >>= n;
            // 0 in the style is automatic numbering, which is -4105 to the caller; setPageSetup
            // turns it back.
            return n == 0 ? -4105 : int(n);
        }
        if (p == QLatin1String("Order")) {
            bool down = true;
            st->getPropertyValue("PrintDownFirst") >>= down;
            return down ? 1 : 2;
        }
        if (p == QLatin1String("Zoom")) {
            sal_Int16 z = 100;
            st->getPropertyValue("PageScale") >>= z;
            return int(z);
        }
        if (p == QLatin1String("FitToPagesWide") || p == QLatin1String("FitToPagesTall")) {
            sal_Int16 n = 0;
            st->getPropertyValue(p == QLatin1String("FitToPagesWide") ? OUString("ScaleToPagesX") : OUString("ScaleToPagesY")) >>= n;
            return int(n);
        }
        if (p == QLatin1String("PrintArea")) {
            const Sequence<table::CellRangeAddress> areas = Reference<sheet::XPrintAreas>(s, UNO_QUERY_THROW)->getPrintAreas();
            QStringList out;
            // From 0-based first and last cells to a 1-based start with counts: rows 1 to 4 become
            // row 2 with 4 rows. Several areas are joined by commas, and none gives an empty text.
            for (const table::CellRangeAddress &a : areas)
                out << absoluteAddress({a.StartRow + 1, a.StartColumn + 1, a.EndRow - a.StartRow + 1, a.EndColumn - a.StartColumn + 1});
            return out.join(QLatin1Char(','));
        }
        if (p == QLatin1String("PrintTitleRows") || p == QLatin1String("PrintTitleColumns")) {
            Reference<sheet::XPrintAreas> pa(s, UNO_QUERY_THROW);
            const bool rows = p == QLatin1String("PrintTitleRows");
            // The switch decides, not the range: clearing the titles in setPageSetup turns off
            // only the switch.
            if (rows ? !pa->getPrintTitleRows() : !pa->getPrintTitleColumns())
                return QString();
            return titleRange(rows ? pa->getTitleRows() : pa->getTitleColumns(), rows);
        }
        throw Error(QStringLiteral("このページ設定は扱えません: ") + p);
    });
}

// The counterpart of pageSetup. Settings held in printSettings are dealt with first and never
// touch the style; the others are written to the page style, or to the sheet itself for print
// areas and titles.
void OfficeSheet::setPageSetup(const QString &p, const QVariant &v)
{
    guarded(app, [&] {
        if (p == QLatin1String("PrintQuality")) {
            const auto q = printQualityOf(v);
            if (!q)
                throw Error(QStringLiteral("印刷品質が正しくありません"));
            // The [] creates the entry for this page style, so sheets that share the style share
            // the quality too.
            book->printSettings[pageStyleName()].quality = *q;
            return;
        }
        if (p == QLatin1String("Draft")) {
            book->printSettings[pageStyleName()].draft = v.toBool();
            return;
        }
        if (p == QLatin1String("BlackAndWhite")) {
            book->printSettings[pageStyleName()].blackAndWhite = v.toBool();
            return;
        }
        Reference<beans::XPropertySet> st = pageStyle();
        auto setBool = [&](const char *n) { st->setPropertyValue(OUString::createFromAscii(n), Any(v.toBool())); };
        // From points to 1/100 mm, so 72 points become 2540. A value that is not a number or is
        // negative throws before anything is written.
        auto hundredthMm = [&] {
            bool ok = false;
            const double pt = v.toDouble(&ok);
            if (!ok || pt < 0)
                throw Error(QStringLiteral("余白が正しくありません"));
            return sal_Int32(std::lround(pt * HundredthMmPerPoint));
        };
        auto setMargin = [&](const char *n) { st->setPropertyValue(OUString::createFromAscii(n), Any(hundredthMm())); };
        if (headerSpots().contains(p)) {
            const HeaderSpot spot = headerSpots().value(p);
            const OUString contentName = OUString::createFromAscii(spot.content);
            Reference<sheet::XHeaderFooterContent> c(st->getPropertyValue(contentName), UNO_QUERY_THROW);
            // A header (footer) that is off has nothing in it, as the
            // application has it: the office's own hidden texts ("Page 1")
            // would come back with the first part the shop sets.
            bool wasOn = false;
            st->getPropertyValue(OUString::createFromAscii(spot.onFlag)) >>= wasOn;
            if (!wasOn)
                for (int part = 0; part < 3; ++part)
                    partText(c, part)->setString(OUString());
            // Changes only the one part inside c; the style takes it over when the content
            // property is set below.
            putHeaderText(Reference<lang::XMultiServiceFactory>(book->doc, UNO_QUERY_THROW), partText(c, spot.part),
                          v.toString(), headerOwn(book->doc));
            // A header (footer) whose three parts are all empty is none at all,
            // as the application keeps it; the office would still print its room.
            const bool any = !qs(c->getLeftText()->getString()).isEmpty() ||
                             !qs(c->getCenterText()->getString()).isEmpty() ||
                             !qs(c->getRightText()->getString()).isEmpty() || !v.toString().isEmpty();
            // The cleared part is written back too, or it returns with the next part.
            st->setPropertyValue(contentName, Any(c));
            // Sets the on flag to match and keeps the body in its place; does nothing if the flag
            // is already right.
            keepBodyEdge(st, QLatin1String(spot.onFlag) == QLatin1String("HeaderIsOn"), any);
            return;
        }
        if (p == QLatin1String("LeftMargin")) return setMargin("LeftMargin");
        if (p == QLatin1String("RightMargin")) return setMargin("RightMargin");
        if (p == QLatin1String("TopMargin") || p == QLatin1String("BottomMargin"))
            return setBodyEdge(st, p == QLatin1String("TopMargin"), hundredthMm());
        if (p == QLatin1String("HeaderMargin")) return setMargin("HeaderBodyDistance");
        if (p == QLatin1String("FooterMargin")) return setMargin("FooterBodyDistance");
        if (p == QLatin1String("PrintHeadings")) return setBool("PrintHeaders");
        if (p == QLatin1String("PrintGridlines")) return setBool("PrintGrid");
        if (p == QLatin1String("PrintComments")) {
            st->setPropertyValue("PrintAnnotations", Any(v.toInt() != -4142 && v.toInt() != 0));
            return;
        }
        if (p == QLatin1String("CenterHorizontally")) return setBool("CenterHorizontally");
        if (p == QLatin1String("CenterVertically")) return setBool("CenterVertically");
        if (p == QLatin1String("Orientation")) {
            const bool land = v.toInt() == 2;
            sal_Int32 w = 0, h = 0;
            st->getPropertyValue("Width") >>= w;
            st->getPropertyValue("Height") >>= h;
            st->setPropertyValue("IsLandscape", Any(land));
            // The flag alone does not turn the paper, so the sides are swapped when they disagree
            // with it: 21000 by 29700 set to landscape becomes 29700 by 21000. Setting the same
            // orientation twice swaps nothing the second time.
            if ((w > h) != land) {
                st->setPropertyValue("Width", Any(h));
                st->setPropertyValue("Height", Any(w));
            }
            return;
        }
        if (p == QLatin1String("PaperSize")) {
            const PaperSize *pp = paperSizeOf(v);
            if (!pp)
                throw Error(QStringLiteral("この用紙は扱えません"));
            bool land = false;
            st->getPropertyValue("IsLandscape") >>= land;
            // The list holds upright sizes, so the sides are exchanged for a landscape page, and a
            // change of paper keeps the orientation.
            st->setPropertyValue("Width", Any(sal_Int32(land ? pp->height : pp->width)));
            st->setPropertyValue("Height", Any(sal_Int32(land ? pp->width : pp->height)));
            return;
        }
        if (p == QLatin1String("FirstPageNumber")) {
            const int n = v.toInt();
            // -4105 and negative numbers become 0, automatic numbering, which reads back as -4105.
            st->setPropertyValue("FirstPageNumber", Any(sal_Int16(n == -4105 || n < 0 ? 0 : n)));
            return;
        }
        if (p == QLatin1String("Order")) {
            st->setPropertyValue("PrintDownFirst", Any(v.toInt() != 2));
            return;
        }
        if (p == QLatin1String("Zoom")) {
            const auto z = zoomOf(v);
            if (!z)
                throw Error(QStringLiteral("拡大率が正しくありません"));
            st->setPropertyValue("PageScale", Any(sal_Int16(*z)));
            return;
        }
        if (p == QLatin1String("FitToPagesWide") || p == QLatin1String("FitToPagesTall")) {
            // A number of pages; 0 (or false) lets that direction follow the other one.
            const int n = v.typeId() == QMetaType::Bool ? 0 : v.toInt();
            // The limit also keeps the number within sal_Int16 below.
            if (n < 0 || n > 1000)
                throw Error(QStringLiteral("ページ数が正しくありません"));
            st->setPropertyValue(p == QLatin1String("FitToPagesWide") ? OUString("ScaleToPagesX") : OUString("ScaleToPagesY"),
                                 Any(sal_Int16(n)));
            return;
        }
        if (p == QLatin1String("PrintArea")) {
            // Left empty for an empty text, and setting an empty list removes the sheet's print
            // areas.
            Sequence<table::CellRangeAddress> areas;
            const QString text = v.toString();
            if (!text.isEmpty()) {
                const auto r = parseAddress(text);
                if (!r)
                    throw Error(QStringLiteral("印刷範囲が正しくありません: ") + text);
                table::CellRangeAddress a;
                a.Sheet = sheetIndex();
                // The parsed address counts from 1, the office from 0, both with the last row and
                // column included.
                a.StartRow = r->row - 1;
                a.StartColumn = r->col - 1;
                a.EndRow = r->lastRow() - 1;
                a.EndColumn = r->lastCol() - 1;
                areas = seq<table::CellRangeAddress>({a});
            }
            Reference<sheet::XPrintAreas>(s, UNO_QUERY_THROW)->setPrintAreas(areas);
            return;
        }
        if (p == QLatin1String("PrintTitleRows") || p == QLatin1String("PrintTitleColumns")) {
            Reference<sheet::XPrintAreas> pa(s, UNO_QUERY_THROW);
            const bool rows = p == QLatin1String("PrintTitleRows");
            const QString text = v.toString().remove(QLatin1Char('$'));
            if (text.isEmpty()) {
                // Just the switch goes off; pageSetup then reports no titles.
                rows ? pa->setPrintTitleRows(false) : pa->setPrintTitleColumns(false);
                return;
            }
            const QStringList parts = text.split(QLatin1Char(':'));
            table::CellRangeAddress a;
            a.Sheet = sheetIndex();
            if (rows) {
                a.StartRow = parts.value(0).toInt() - 1;
                // First and last part are the same for a single row: "3" gives rows 2 to 2, "1:2"
                // gives 0 to 1. Text that is not a number reads as 0, becomes -1 and is refused
                // below.
                a.EndRow = parts.value(parts.size() - 1).toInt() - 1;
                if (a.StartRow < 0 || a.EndRow < a.StartRow)
                    throw Error(QStringLiteral("印刷タイトルが正しくありません"));
                pa->setTitleRows(a);
                pa->setPrintTitleRows(true);
            } else {
                // Columns come as bare letters, so a row is added to make them addresses: "A:C" is
                // read as A1 and C1 and gives columns 0 to 2.
                const auto first = parseAddress(parts.value(0) + QStringLiteral("1"));
                const auto last = parseAddress(parts.value(parts.size() - 1) + QStringLiteral("1"));
                if (!first || !last)
                    throw Error(QStringLiteral("印刷タイトルが正しくありません"));
                a.StartColumn = first->col - 1;
                a.EndColumn = last->col - 1;
                pa->setTitleColumns(a);
                pa->setPrintTitleColumns(true);
            }
            return;
        }
        throw Error(QStringLiteral("このページ設定は扱えません: ") + p);
    });
}

// A name ending in ".pdf", in upper or lower case, is a file to export to; another name is a
// printer, and an empty one leaves the document's current printer.
void OfficeApplication::OfficeBook::printOut(const QString &printer, int copies, bool collate)
{
    guarded(app, [&] {
        if (printer.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            Reference<frame::XStorable> st(doc, UNO_QUERY_THROW);
            Sequence<beans::PropertyValue> args = seq<beans::PropertyValue>({prop("FilterName", Any(OUString("calc_pdf_Export"))),
                                                prop("Overwrite", Any(true))});
            // Has to be asked before storing, since the file exists afterwards. A file that was
            // already there keeps its mode.
            const bool fresh = !QFileInfo::exists(printer);
            st->storeToURL(ou(fileUrl(printer)), args);
            if (fresh) // the office writes it with the user's umask; the shop's print is its own
                ::chmod(QFile::encodeName(printer).constData(), mode_t(privateMode(0666)));
            return;
        }
        Reference<view::XPrintable> pr(doc, UNO_QUERY_THROW);
        if (!printer.isEmpty())
            pr->setPrinter(seq<beans::PropertyValue>({prop("Name", Any(ou(printer)))}));
        // With Wait the call returns only when the job has been handed over, so the caller may go
        // on with the document afterwards.
        pr->print(seq<beans::PropertyValue>({prop("CopyCount", Any(sal_Int16(copies))), prop("Collate", Any(collate)),
                                             prop("Wait", Any(true))}));
    });
}

// Gives back the folders that stood alone in the book's own header codes, which the office has
// read as folder with name. texts holds those codes by sheet position; each part concerned is read
// with its lone list and written again.
void OfficeApplication::OfficeBook::keepLoneFolderCodes(const QList<SheetHeaderTexts> &texts)
{
    Reference<container::XIndexAccess> ia(sdoc->getSheets(), UNO_QUERY_THROW);
    Reference<container::XNameAccess> styles(
        Reference<style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
    const HeaderOwn own = headerOwn(doc);
    // Stops at the shorter of the two, so sheets without texts, or texts without sheets, are left
    // out.
    for (sal_Int32 i = 0; i < std::min<sal_Int32>(ia->getCount(), sal_Int32(texts.size())); ++i) {
        OUString name;
        Reference<beans::XPropertySet>(ia->getByIndex(i), UNO_QUERY_THROW)->getPropertyValue("PageStyle") >>= name;
        Reference<beans::XPropertySet> st(styles->getByName(name), UNO_QUERY_THROW);
        for (const bool header : {true, false}) {
            const QString &codes = header ? texts[i].header : texts[i].footer;
            if (!codes.contains(QLatin1String("&Z")))
                continue;
            const OUString contentName = header ? OUString("RightPageHeaderContent") : OUString("RightPageFooterContent");
            Reference<sheet::XHeaderFooterContent> c(st->getPropertyValue(contentName), UNO_QUERY_THROW);
            bool changed = false;
            for (int part = 0; part < 3; ++part) {
                const QList<bool> lone = loneFolderCodes(codes, part);
                // A part whose folders are all followed by the name is already right and stays
                // untouched.
                if (!lone.contains(true))
                    continue;
                // Written again from its codes, each folder as the book has it.
                const Reference<text::XText> text = partText(c, part);
                // headerCodes reads the text as an argument, so before putHeaderText empties it.
                // For a part with "&Z" and later "&Z&F", lone is {true, false}: the first field is
                // written as a folder only, the second as a folder field and a name field.
                putHeaderText(Reference<lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW), text, headerCodes(text, own, lone), own);
                changed = true;
            }
            // The parts were changed in c alone; the style takes them over with this.
            if (changed)
                st->setPropertyValue(contentName, Any(c));
        }
    }
}

// One entry per sheet, in the order of the sheets, or an empty list when nothing was ever set.
// Sheets with the same page style get equal entries, and a sheet whose style has none gets a
// default one.
QList<SheetPrintSettings> OfficeApplication::OfficeBook::printSettingsBySheet()
{
    QList<SheetPrintSettings> out;
    if (printSettings.isEmpty())
        return out;
    Reference<container::XIndexAccess> ia(sdoc->getSheets(), UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < ia->getCount(); ++i) {
        OUString style;
        Reference<beans::XPropertySet>(ia->getByIndex(i), UNO_QUERY_THROW)->getPropertyValue("PageStyle") >>= style;
        out << printSettings.value(qs(style));
    }
    return out;
}

} // namespace excel::office
