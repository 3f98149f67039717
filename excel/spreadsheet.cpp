/*
 * Supplies the parts of the spreadsheet layer that do not depend on which backend is at work. Free
 * functions turn A1 addresses, typed numbers, page-setup values and header codes into checked
 * values; most report unusable input by an empty result, and typedValue hands the text back. The
 * single-cell calls of Sheet go through the virtual setValues and values, so a backend implements
 * block access alone. The last functions choose the backend from the environment, read afresh at
 * each call. The only state kept here is constant tables and patterns, built on first use.
 */
#include "excel/spreadsheet.h"

#include "common/outside.h"
#include "excel/cells.h"
#include "excel/officeprocess.h"

#include <QRegularExpression>

#include <cmath>

namespace excel {

namespace {
// Reads the letters as base 26 with digits 1 to 26 and no zero: "AB" gives 1 * 26 + 2 = 28. The
// caller's pattern admits only one to three ASCII letters, so the result stays within 18278
// ("ZZZ").
int columnNumber(const QString &letters)
{
    int n = 0;
    for (QChar c : letters)
        n = n * 26 + (c.toUpper().unicode() - 'A' + 1);
    return n;
}

QString columnName(int col) { return ColumnLetters(col); }
} // namespace

QString sheetOfAddress(const QString &address)
{
    // The last "!" is the separator, so a sheet name that itself contains one stays whole.
    const int bang = int(address.lastIndexOf(QLatin1Char('!')));
    if (bang < 0)
        return QString();
    QString s = address.left(bang);
    // A chart reference such as "=売上!R4C4:R34C4" carries a leading "=", which is no part of the
    // name.
    if (s.startsWith(QLatin1Char('=')))
        s.remove(0, 1);
    // Inside quotes an apostrophe is written twice, so 'It''s' becomes It's. The size check keeps
    // a lone quote from counting as both the opening and the closing one.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\'')))
        s = s.mid(1, s.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return s;
}

// The corners may come in any order: "C5:A2" gives row 2, column 1, 4 rows and 3 columns. Dollar
// signs are accepted and dropped, and row 0 is refused.
std::optional<CellRange> parseAddress(const QString &address)
{
    QString a = address;
    const int bang = int(a.lastIndexOf(QLatin1Char('!')));
    if (bang >= 0)
        a = a.mid(bang + 1);
    static const QRegularExpression re(
        QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})(?::\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7}))?$"));
    const auto m = re.match(a.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int c1 = columnNumber(m.captured(1)), r1 = m.captured(2).toInt();
    int c2 = c1, r2 = r1;
    // Without a second corner this group is empty and the range stays one cell.
    if (m.capturedLength(3)) {
        c2 = columnNumber(m.captured(3));
        r2 = m.captured(4).toInt();
    }
    if (r1 < 1 || r2 < 1)
        return std::nullopt;
    CellRange r;
    r.row = std::min(r1, r2);
    r.col = std::min(c1, c2);
    r.rows = std::abs(r2 - r1) + 1;
    r.cols = std::abs(c2 - c1) + 1;
    return r;
}

QString absoluteAddress(const CellRange &range)
{
    const QString first = QStringLiteral("$%1$%2").arg(columnName(range.col)).arg(range.row);
    if (range.rows == 1 && range.cols == 1)
        return first;
    return first + QStringLiteral(":$%1$%2").arg(columnName(range.lastCol())).arg(range.lastRow());
}

namespace {
QString cellAddress(int row, int col)
{
    return columnName(col) + QString::number(row);
}
} // namespace

void Sheet::setValue(int row, int col, const QVariant &v)
{
    setValues(cellAddress(row, col), Table{QVariantList{v}});
}

// Gives an empty QVariant when the backend returns no row or no cell, so callers need not check
// the table's shape.
QVariant Sheet::value(int row, int col) const
{
    const Table t = values(cellAddress(row, col));
    return t.isEmpty() || t.first().isEmpty() ? QVariant() : t.first().first();
}

void Sheet::setValue(const QString &cell, const QVariant &v) { setValues(cell, Table{QVariantList{v}}); }

QVariant Sheet::value(const QString &cell) const
{
    const Table t = values(cell);
    return t.isEmpty() || t.first().isEmpty() ? QVariant() : t.first().first();
}

QVariant typedValue(const QString &text)
{
    // Commas count only as proper thousands groups: "1,234" is a number, while "12,34" stays a
    // text. At least one digit must stand before the decimal point, so ".5" stays a text too.
    static const QRegularExpression number(
        QStringLiteral("^ *([+-]?)((?:[0-9]{1,3}(?:,[0-9]{3})+)|[0-9]+)(\\.[0-9]*)? *$"));
    const auto m = number.match(text);
    if (!m.hasMatch())
        return text;
    QString digits = m.captured(2);
    // Qt's number conversions refuse group separators by default, so they must go before either
    // conversion below.
    digits.remove(QLatin1Char(','));
    const QString fraction = m.captured(3);
    // The captured fraction includes its point, so a size of 1 is a bare "." as in "5.", still a
    // whole number. Up to 15 digits fit both a qint64 and a double exactly; longer numbers and
    // real fractions become doubles.
    if (fraction.size() <= 1 && digits.size() <= 15) {
        const qint64 n = digits.toLongLong();
        return QVariant(m.captured(1) == QLatin1String("-") ? -n : n);
    }
    return (m.captured(1) + digits + fraction).toDouble();
}

std::shared_ptr<Chart> Sheet::requiredChart(const QString &name)
{
    if (std::shared_ptr<Chart> c = chart(name))
        return c;
    throw Error(QStringLiteral("シート「%1」にグラフ「%2」がありません").arg(this->name(), name));
}

// Sheets count from 1, and a position for which the backend gives no sheet is skipped.
QStringList Workbook::sheetNames()
{
    QStringList names;
    const int n = sheetCount();
    for (int i = 1; i <= n; ++i)
        if (auto s = sheet(i))
            names << s->name();
    return names;
}

const QStringList &printFitProperties()
{
    static const QStringList names = {QStringLiteral("PrintArea"), QStringLiteral("FitToPagesWide"),
                                      QStringLiteral("FitToPagesTall")};
    return names;
}

const QStringList &pageSetupProperties()
{
    static const QStringList names = {
        QStringLiteral("PrintTitleRows"),   QStringLiteral("PrintTitleColumns"), QStringLiteral("LeftHeader"),
        QStringLiteral("CenterHeader"),     QStringLiteral("RightHeader"),       QStringLiteral("LeftFooter"),
        QStringLiteral("CenterFooter"),     QStringLiteral("RightFooter"),       QStringLiteral("LeftMargin"),
        QStringLiteral("RightMargin"),      QStringLiteral("TopMargin"),         QStringLiteral("BottomMargin"),
        QStringLiteral("HeaderMargin"),     QStringLiteral("FooterMargin"),      QStringLiteral("PrintHeadings"),
        QStringLiteral("PrintGridlines"),   QStringLiteral("PrintComments"),     QStringLiteral("PrintQuality"),
        QStringLiteral("CenterHorizontally"), QStringLiteral("CenterVertically"), QStringLiteral("Orientation"),
        QStringLiteral("Draft"),            QStringLiteral("PaperSize"),         QStringLiteral("FirstPageNumber"),
        QStringLiteral("Order"),            QStringLiteral("BlackAndWhite"),     QStringLiteral("Zoom")};
    return names;
}

// One number serves both directions: 600 gives (600, 600). An empty list, more than two parts, or
// one bad part refuses the whole value.
std::optional<std::pair<int, int>> printQualityOf(const QVariant &value)
{
    QVariantList parts = value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
    if (parts.isEmpty() || parts.size() > 2)
        return std::nullopt;
    if (parts.size() == 1)
        parts << parts.first();
    int dpi[2];
    for (int i = 0; i < 2; ++i) {
        // A boolean would convert to 0 or 1, so it is ruled out by type first. The conversion then
        // gets no flag to write to, which keeps ok false.
        bool ok = parts[i].typeId() != QMetaType::Bool;
        const double d = parts[i].toDouble(ok ? &ok : nullptr);
        // NaN fails the comparison with its floor and infinity fails the ranges, so the cast to
        // int below always fits.
        if (!ok || d != std::floor(d) || !((d >= 1 && d <= 32767) || (d >= -4 && d <= -1)))
            return std::nullopt;
        dpi[i] = int(d);
    }
    return std::pair<int, int>(dpi[0], dpi[1]);
}

const QList<PaperSize> &paperSizes()
{
    // The screen's first eight as it always listed them, then the smaller
    // papers a shop prints on. Envelopes and the return postcard are not
    // here: the office cannot keep their codes in a 97-2003 book.
    static const QList<PaperSize> papers = {
        {9, 21000, 29700, "A4"},
        {8, 29700, 42000, "A3"},
        {11, 14800, 21000, "A5"},
        {12, 25700, 36400, "B4 (JIS)"},
        {13, 18200, 25700, "B5 (JIS)"},
        {1, 21590, 27940, "レター"},
        {5, 21590, 35560, "リーガル"},
        {43, 10000, 14800, "はがき"},
        {70, 10500, 14800, "A6"},
        {88, 12800, 18200, "B6 (JIS)"},
    };
    return papers;
}

// The code is compared as a double, so 9.0 finds A4 and 9.5 finds nothing. The pointer leads into
// the static table and stays valid while the program runs; the caller must not delete it.
const PaperSize *paperSizeOf(const QVariant &code)
{
    bool ok = code.typeId() != QMetaType::Bool;
    const double d = code.toDouble(ok ? &ok : nullptr);
    if (!ok)
        return nullptr;
    for (const PaperSize &p : paperSizes())
        if (p.code == d)
            return &p;
    return nullptr;
}

// Scans once from left to right; each branch leaves i on the last character it used, as the loop
// steps past it. "&12Total &p" gives a size "12", the text "Total " and the field P.
QList<HeaderPiece> headerPieces(const QString &codes)
{
    QList<HeaderPiece> out;
    // Adds to the text piece at the end or starts a new one after a code, so "A&&B" becomes the
    // single piece "A&B".
    auto text = [&](const QString &t) {
        if (out.isEmpty() || out.last().code != 0)
            out.append(HeaderPiece{0, QString()});
        out.last().text += t;
    };
    static const QString codeLetters = QStringLiteral("FZAPNDTBIUESXY");
    for (int i = 0; i < codes.size(); ++i) {
        // An "&" at the very end has nothing to introduce and counts as text; this test also makes
        // the look at i + 1 below valid.
        if (codes[i] != QLatin1Char('&') || i + 1 == codes.size()) {
            text(codes[i]);
            continue;
        }
        const QChar next = codes[i + 1];
        if (next == QLatin1Char('&')) {
            text(QStringLiteral("&"));
            ++i;
        } else if (codeLetters.contains(next.toUpper())) {
            out.append(HeaderPiece{char(next.toUpper().unicode()), QString()});
            ++i;
        } else if (next == QLatin1Char('"')) {
            const int end = int(codes.indexOf(QLatin1Char('"'), i + 2));
            // A font name without its closing quote is no code: the rest, including the "&", is
            // kept as text.
            if (end < 0) {
                text(codes.mid(i));
                break;
            }
            out.append(HeaderPiece{'"', codes.mid(i + 2, end - i - 2)});
            // The loop's own step then moves past the closing quote.
            i = end;
        } else if (next.isDigit() && next.unicode() < 128) {
            int end = i + 1;
            // isDigit also accepts digits of other scripts, such as full-width ones; the bound of
            // 128 limits a size to ASCII digits.
            while (end < codes.size() && codes[end].isDigit() && codes[end].unicode() < 128)
                ++end;
            out.append(HeaderPiece{'#', codes.mid(i + 1, end - i - 1)});
            i = end - 1;
        } else {
            text(codes[i]);
        }
    }
    return out;
}

// Reverses headerPieces for one piece. An "&" within plain text is doubled so that it reads back
// as text, and letter codes come out in upper case, so "&p" returns as "&P".
QString headerCode(const HeaderPiece &piece)
{
    switch (piece.code) {
    case 0: return QString(piece.text).replace(QLatin1Char('&'), QLatin1String("&&"));
    case '"': return QStringLiteral("&\"") + piece.text + QLatin1Char('"');
    case '#': return QLatin1Char('&') + piece.text;
    default: return QStringLiteral("&") + QLatin1Char(piece.code);
    }
}

// Refuses booleans in the same way as printQualityOf. A numeric text such as "85" is accepted,
// 85.5 is not.
std::optional<int> zoomOf(const QVariant &value)
{
    bool ok = value.typeId() != QMetaType::Bool;
    const double d = value.toDouble(ok ? &ok : nullptr);
    if (!ok || d != std::floor(d) || d < 10 || d > 400)
        return std::nullopt;
    return int(d);
}

Backend currentBackend()
{
    // An unset variable reads as an empty text and so selects the office, as does any value but
    // "memory" in whatever case.
    return qEnvironmentVariable("TAV_SPREADSHEET").compare(QLatin1String("memory"), Qt::CaseInsensitive) == 0
               ? Backend::Memory
               : Backend::Office;
}

bool isInstalled()
{
    if (currentBackend() == Backend::Memory)
        return true;
    // An office command whose office cannot be found is no office to work with.
    return !officeProgramFolder().isEmpty();
}

std::unique_ptr<Application> createApplication()
{
    return currentBackend() == Backend::Memory ? createMemoryApplication() : createOfficeApplication();
}

} // namespace excel
