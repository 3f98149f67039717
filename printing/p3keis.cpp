/*
 * Carries out print commands on a printer, a PDF, the preview image or a text file, and logs them
 * so that pages can be drawn again. SP_P3Keis hands a command to P3Keis::call, which has Impl do
 * the work and then logs it. Impl draws on the surface that cur points to: text at once, lines,
 * boxes and circles through a queue emptied at the page end. A replay sends logged commands
 * through the same routines onto a chosen surface. A job runs OPN, then its items and page ends
 * (KAI), then CLS. Layout values are millimetres, drawing coordinates twips.
 */
#include "printing/p3keis.h"
#include "common/codec.h"
#include "common/context.h"
#include "common/endprogram.h"
#include "common/msgbox.h"
#include "common/textfile.h"
#include "common/trim.h"
#include "printing/pdfprinter.h"
#include "printing/previewsource.h"
#include "printing/printersettings.h"
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>
#include <vector>

namespace printing {

namespace {

// 1440 twips to the inch divided by 25.4 mm gives 56.69, used here as 56.7.
constexpr double TwipsPerMm = 56.7;
constexpr int QueueCapacity = 3000;

// Rounding of the shop's layouts: to the nearest, halves to even.
long rnd(double v) { return std::lrint(v); }

// The lowest byte is red, the next green, the third blue, and the top byte is ignored: 255 gives
// pure red, 0xFF0000 pure blue.
QColor colorOf(qint32 v)
{
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// Style 0 and numbers outside 1 to 5 come out solid. drawRecord tests the raw number against 0,
// not this result, when it chooses how to make a line thick.
Qt::PenStyle penStyle(int drawStyle)
{
    switch (drawStyle) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// Style 1 has no case and so means no fill. P3Keis::call puts the caller's record back to 1 on
// "OPN" and after each "PRN", so a fill has to be asked for again with every item.
Qt::BrushStyle fillBrush(int fillStyle)
{
    switch (fillStyle) {
    case 0: return Qt::SolidPattern;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}

// The vertical bar '|' is not in this list on purpose of the lookups below: it counts as a rule
// only while graphMode is "BO", which isRuled and ruledText test themselves.
const QString RuleChars = QStringLiteral("┌━─│└┐┘");

bool isRuleChar(QChar c) { return RuleChars.contains(c); }

// A listed code gives a standard size, any other code a size built from the format's millimetres.
// The shorter side goes first because setPageLayout sets the orientation separately: 297 wide by
// 210 high becomes a 210 x 297 sheet turned to landscape. A side of zero or less falls back to A4.
QPageSize pageSizeOf(const PrintFormatRecord &f)
{
    switch (f.intPaperSize) {
    case 8: return QPageSize(QPageSize::A3);
    case 9: return QPageSize(QPageSize::A4);
    case 11: return QPageSize(QPageSize::A5);
    case 12: return QPageSize(QPageSize::B4);
    case 13: return QPageSize(QPageSize::B5);
    case 43: return QPageSize(QPageSize::Postcard);
    default: break;
    }
    const double a = qMin(f.intPaperWidth, f.intPaperHeight), b = qMax(f.intPaperWidth, f.intPaperHeight);
    if (a <= 0)
        return QPageSize(QPageSize::A4);
    return QPageSize(QSizeF(a, b), QPageSize::Millimeter);
}

} // namespace

QString unheldPageMessage()
{
    return QStringLiteral("このページは記録できる量を超えたため、プレビューから印刷できません。\r印刷するときは、出力先をプリンタにしてやり直してください。");
}

QString badCodeMessage(const QString &code)
{
    return QStringLiteral("SP_P3Keis  strFcd 不正 (") + code + QStringLiteral(")");
}

// Kinds 1 to 4 choose a fixed name; any other kind uses the trimmed name given. Both spellings of
// the four known fonts lead to the IPA family, and other names pass through unchanged. An empty
// name stays empty, which applyFont takes as "keep the font".
QString fontFamilyFor(int kind, const QString &name)
{
    static const QString names[] = {QString(), QStringLiteral("ＭＳ 明朝"), QStringLiteral("ＭＳ ゴシック"),
                                    QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("ＭＳ Ｐゴシック")};
    const QString n = (kind >= 1 && kind <= 4) ? names[kind] : SP_TrimAll(name);
    if (n == names[1] || n == QStringLiteral("MS Mincho")) return QStringLiteral("IPAMincho");
    if (n == names[2] || n == QStringLiteral("MS Gothic")) return QStringLiteral("IPAGothic");
    if (n == names[3] || n == QStringLiteral("MS PMincho")) return QStringLiteral("IPAPMincho");
    if (n == names[4] || n == QStringLiteral("MS PGothic")) return QStringLiteral("IPAPGothic");
    return n;
}

// ---------------------------------------------------------------------------

struct Surface {
    QString name;                 // "LPT", "SCR", "FIL", "DEV" (a device of the caller)
    // Not owned: points at printer or pdf below, at the engine's preview paper, or at a device of
    // the caller. While it is null, pt() gives no painter and drawing is skipped.
    QPaintDevice *dev = nullptr;
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<textfile::AtomicFile> pdfFile; // the PDF appears under its name only when complete
    std::unique_ptr<QPdfWriter> pdf;
    // Declared after the devices so that it is destroyed before them; a painter must not outlive
    // the device it paints on.
    std::unique_ptr<QPainter> painter;
    // Set by a page end; the device is told to start a new sheet only when pt() is next asked for
    // the painter.
    bool pendingNewPage = false;
    bool anyPage = false;
    // Keys of the pages ended on this document, told to the page hook only once
    // the document has reached the printer (or its file) whole.
    QList<QStringList> undelivered;
};

// The working half of the engine: surfaces, font cache, graphic queue and command routines. It
// reaches back through e for the page format, the log, the preview paper and the hooks, so it
// cannot live longer than its engine.
struct P3Keis::Impl {
    P3Keis &e;
    explicit Impl(P3Keis &engine) : e(engine) {}

    Surface main;
    // The surface commands draw on. It is main during a job and is turned elsewhere only for the
    // length of a replay, so code that must act on the job itself uses main.
    Surface *cur = &main;
    QFile out;
    // Graphics wait here as full copies of their parameter records, so the caller may reuse its
    // record at once. On a page that does not fill the queue they are drawn after the text.
    QList<P3KeisParm> queue;
    // While set, the page counter, the progress window and the user's break are left alone; a page
    // drawn again must not count as a new one.
    bool replaying = false;
    bool delivered = true; // the last replay to the printer reached it whole
    bool closedOk = true;  // the last "CLS" handed its document over

    // font cache
    int fKind = 0, fStyle = 0, fZoom = 999;
    QString fName;
    float fSize = 0;
    QFont font = QFont(QStringLiteral("IPAMincho"));
    // What drawing needs of each font the job has used: the font, its ascent
    // and its glyphs, made once per font and size rather than per character.
    struct Face {
        QFont font;
        double ascent = 0;
        QRawFont raw; // invalid when the font's glyphs cannot be drawn directly
    };
    // Keyed by QFont::key(), so going back to a font used earlier in the job costs one lookup and
    // no new measuring.
    QHash<QString, Face> faces;
    // Points into faces, whose entries may move when one is inserted. It holds because currentFace
    // inserts only while this is null and then sets it again, and applyFont clears it on a change.
    const Face *face = nullptr; // of `font`, found again after a change
    // Remembers "not installed" as well as "installed", so a font added while the program runs is
    // not noticed for a name already asked about.
    QHash<QString, bool> knownFamilies;

    // ---- messages and windows
    int message(const QString &text, msgbox::Icon icon = msgbox::Icon::None,
                msgbox::Buttons buttons = msgbox::Buttons::Ok)
    {
        // A message hook replaces the message box entirely. Its return value must use the codes of
        // msgbox::Answer, since confirmPreviewBreak compares it with Ok.
        if (e.hooks.message)
            return e.hooks.message(text, int(icon), int(buttons));
        return int(msgbox::show(text, icon, buttons));
    }
    void events()
    {
        if (e.hooks.processEvents) e.hooks.processEvents();
    }
    void closeProgress()
    {
        if (e.hooks.closeProgress) e.hooks.closeProgress();
    }

    // ---- surfaces
    void endPainter(Surface &s)
    {
        // The device is kept: a later pt() begins a new painter on it, with pen, brush and font
        // back at their defaults.
        if (s.painter && s.painter->isActive())
            s.painter->end();
        s.painter.reset();
    }
    // The order matters: the painter goes before its device, and the PDF writer before the file it
    // writes into. The surface keeps its name.
    void releaseSurface(Surface &s)
    {
        endPainter(s);
        s.printer.reset();
        s.pdf.reset();
        s.pdfFile.reset(); // never committed here: an unfinished PDF leaves no file
        s.dev = nullptr;
        s.pendingNewPage = false;
        s.anyPage = false;
        s.undelivered.clear();
    }
    // Ends the printer document and hands it over; only then are its pages
    // reported to the page hook. False (message shown, nothing reported) when
    // the printer or the file did not take it.
    bool finishDocument(Surface &s)
    {
        // A document whose painter never began has nothing to end and counts as good at this
        // point.
        bool ok = true;
        if (s.painter && s.painter->isActive())
            ok = s.painter->end();
        s.painter.reset();
        if (s.printer && s.printer->printerState() == QPrinter::Error)
            ok = false;
        if (s.printer && s.printer->printerState() == QPrinter::Aborted)
            ok = false;
        // The writer works on pdfFile, so it has to be gone before that file is committed or
        // cancelled.
        s.pdf.reset();
        if (s.pdfFile) {
            // A write that failed on the way (a full disk) must not pass as a PDF.
            if (ok) ok = s.pdfFile->commit();
            else s.pdfFile->cancelWriting();
        }
        // Page keys, file name and error reason are copied now because releaseSurface destroys
        // what they are read from. The message and the hooks come after the release, when the
        // device is free again.
        const QList<QStringList> pages = ok ? s.undelivered : QList<QStringList>();
        const QString target = s.pdfFile ? s.pdfFile->fileName() : e.printerName;
        const QString why = s.pdfFile && s.pdfFile->error() != 0 ? QStringLiteral("\r") + s.pdfFile->errorReason() : QString();
        releaseSurface(s);
        if (!ok)
            message(QStringLiteral("印刷できませんでした。\r") + target + why, msgbox::Icon::Critical);
        for (const QStringList &keys : pages)
            reportPage(keys);
        return ok;
    }
    void reportPage(const QStringList &keys)
    {
        if (e.hooks.pageHook) e.hooks.pageHook(keys);
        else SP_P3KeisDummy(keys);
    }
    // Gives the painter of the current surface, begun on first use, or null when there is no
    // device or it cannot be begun; callers must test for null. It also starts a pending sheet and
    // sets the preview's blending mode anew, which undoes blackInkOver. So fetch the painter first
    // and set pens and modes afterwards.
    QPainter *pt()
    {
        Surface &s = *cur;
        if (!s.dev)
            return nullptr;
        if (!s.painter) {
            s.painter = std::make_unique<QPainter>();
            if (!s.painter->begin(s.dev)) {
                s.painter.reset();
                return nullptr;
            }
            // Beginning a painter opens the first page by itself, so a new-page request must not
            // be carried out on top of it.
            s.pendingNewPage = false;
            s.anyPage = true;
            // From here on one drawing unit is a twip on every device. At 600 dpi the factor is
            // 600/1440 = 0.4167, so 10 mm = 567 twips come to about 236 dots.
            const double sx = s.dev->logicalDpiX() / 1440.0, sy = s.dev->logicalDpiY() / 1440.0;
            s.painter->scale(sx, sy);
            s.painter->setRenderHint(QPainter::Antialiasing, true);
            s.painter->setRenderHint(QPainter::TextAntialiasing, true);
        } else if (s.pendingNewPage) {
            s.pendingNewPage = false;
            if (s.pdf) s.pdf->newPage();
            else if (s.printer) s.printer->newPage();
        }
        // Mask pen: on white paper the ink as given, over ink the darker of both.
        if (s.dev->devType() == QInternal::Image)
            s.painter->setCompositionMode(QPainter::CompositionMode_Darken);
        return s.painter.get();
    }
    // The next sheet starts when something is drawn on it, so a job's last page
    // end leaves no blank sheet; an empty page still takes its sheet.
    void newPage()
    {
        if (!cur->painter) pt();
        cur->pendingNewPage = true;
    }

    void setPageLayout(QPagedPaintDevice *dev)
    {
        const PrintFormatRecord &f = e.m_format;
        dev->setPageSize(pageSizeOf(f));
        dev->setPageOrientation(f.portrait() ? QPageLayout::Portrait : QPageLayout::Landscape);
        // The format's margins are added to each coordinate when drawing; a margin on the device
        // as well would shift the page twice.
        dev->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }

    static QString cannotOpen(const QString &target)
    {
        return QStringLiteral("印刷先を開けません。\r") + target;
    }
    // Opens the printer or the PDF target on s. Empty, or the message why not.
    QString openPrinter(Surface &s)
    {
        // Whatever s held before is dropped first, and an unfinished PDF with it. On failure dev
        // stays null, so nothing can be drawn by accident.
        releaseSurface(s);
        s.name = QStringLiteral("LPT");
        // A name that is no installed printer (a job's old port name) means the
        // program's printer; failing that the first one.
        const QStringList installed = printers::installedNames();
        QString name = e.printerName;
        if (!installed.contains(name))
            name = printers::currentName();
        if (!installed.contains(name))
            name = installed.value(0);
        // A PDF target takes precedence over any printer; the name worked out above is then not
        // used.
        if (!e.pdfTarget.isEmpty()) {
            s.pdfFile = std::make_unique<textfile::AtomicFile>(e.pdfTarget);
            if (!s.pdfFile->open(QIODevice::WriteOnly)) {
                const QString why = s.pdfFile->errorReason();
                s.pdfFile.reset();
                return cannotOpen(e.pdfTarget) + QLatin1Char('\r') + why;
            }
            s.pdf = std::make_unique<QPdfWriter>(s.pdfFile.get());
            s.pdf->setResolution(600);
            s.pdf->setCreator(QStringLiteral("TAV"));
            setPageLayout(s.pdf.get());
            s.dev = s.pdf.get();
            return QString();
        }
        const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
        if (printers.isEmpty())
            return QStringLiteral("プリンタが１つもありません\rプリンタを最低１つはつけてください\r");
        if (!QPrinterInfo::availablePrinterNames().contains(name))
            return cannotOpen(name);
        s.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        s.printer->setPrinterName(name);
        // Puts the origin at the corner of the sheet instead of the printable area, as with the
        // PDF writer's zero margins, so both outputs place items alike.
        s.printer->setFullPage(true);
        setPageLayout(s.printer.get());
        s.dev = s.printer.get();
        return QString();
    }
    void usePaper(Surface &s)
    {
        releaseSurface(s);
        s.name = QStringLiteral("SCR");
        // Points at the engine's image object, not at its pixels. resizePaper assigns a new image
        // to the same object, so the pointer stays good as long as no painter is active on it.
        s.dev = &e.m_paper;
    }

    void clearPaper()
    {
        // Both surfaces can be on the paper at once, and an image must not be filled or replaced
        // under an active painter.
        if (cur->dev == &e.m_paper) endPainter(*cur);
        if (main.dev == &e.m_paper) endPainter(main);
        if (e.m_paper.isNull())
            e.m_paper = QImage(1, 1, QImage::Format_RGB32);
        e.m_paper.fill(Qt::white);
    }
    void resizePaper(double f)
    {
        if (cur->dev == &e.m_paper) endPainter(*cur);
        if (main.dev == &e.m_paper) endPainter(main);
        // f is twips per millimetre with the zoom already in it, and 15 twips make one pixel. A4
        // at 100 % gives 210 * 56.7 / 15 = 793.8, so 794 pixels wide and 1123 high. An empty
        // format still yields a 1 x 1 image that can be painted on.
        const int w = qMax(1, int(rnd(e.m_format.intPaperWidth * f / 15.0)));
        const int h = qMax(1, int(rnd(e.m_format.intPaperHeight * f / 15.0)));
        e.m_paper = QImage(w, h, QImage::Format_RGB32);
        e.m_paper.fill(Qt::white);
    }
    // Preview paper follows a change of zoom.
    void sizePaper(const P3KeisParm &p)
    {
        // Compares with the zoom last stored in the font cache, so it has to run before applyFont
        // overwrites that. The new paper is blank: a change of zoom belongs at the start of a
        // page. Zoom 0 is ignored.
        if (p.strIOkbn == QLatin1String("SCR") && cur->name == QLatin1String("SCR") && p.intZoom != 0 &&
            p.intZoom != fZoom)
            resizePaper(p.intZoom / 100.0 * TwipsPerMm);
    }

    // ---- fonts
    void resetFontCache(int zoom)
    {
        // Kind 0 and size 0 make the applyFont call that follows, with kind 1 and size 1, set
        // family, size and cells again.
        fKind = 0; fName.clear(); fStyle = 0; fSize = 0; fZoom = zoom;
    }
    void applyFont(const P3KeisParm &p)
    {
        // The font name counts only with kind 0; kinds 1 to 4 have fixed names, so a different
        // name in the record is then no change.
        const bool newFont = p.intFontKind != fKind || (p.intFontKind == 0 && p.strFontName != fName);
        const bool newSize = p.sngFontSize != fSize;
        const bool newStyle = p.intFontStyle != fStyle;
        const bool newZoom = p.intZoom != fZoom;
        // The cache takes the requested values even if the font is not installed, so a missing
        // font is not looked for again with every line.
        fKind = p.intFontKind; fName = p.strFontName; fSize = p.sngFontSize; fStyle = p.intFontStyle;
        fZoom = p.intZoom;
        if (!(newFont || newSize || newStyle || newZoom))
            return;
        face = nullptr;
        if (newFont) {
            const QString fam = fontFamilyFor(p.intFontKind, p.strFontName);
            // A name no installed font answers to leaves the font as it was.
            if (!fam.isEmpty() && (p.intFontKind != 0 || familyInstalled(fam)))
                font.setFamily(fam);
            events();
        }
        if (newStyle) {
            font.setUnderline(p.intFontStyle == 1 || p.intFontStyle == 3);
            font.setBold(p.intFontStyle == 2 || p.intFontStyle == 3);
            events();
        }
        if (newSize || newZoom) {
            // The painter counts in twips, so a font "pixel" is a twip: 10.5 points at 100 % is
            // 10.5 * 20 = 210. It never falls below 1, since Qt refuses a pixel size of 0.
            font.setPixelSize(qMax(1, int(rnd(p.intZoom * double(p.sngFontSize) / 100.0 * 20.0))));
            events();
        }
        // The cells are kept without zoom; users of the cells apply it themselves. 10.25 points
        // give a cell of 205 and a half cell of 102, because 102.5 rounds to the even number.
        e.m_cellW = qint32(rnd(p.sngFontSize * 20.0));
        e.m_halfCell = qint32(rnd(e.m_cellW / 2.0));
        // Overwrites a height set by a "PAT" command, which therefore lasts only until the font,
        // size, style or zoom next changes.
        e.m_cellH = e.m_cellW;
    }

    // Black ink is the darker of any two, so on the preview paper drawing it
    // over gives what the mask pen gives, without the mask pen's blending of
    // each pixel run (many times slower for text). Other ink keeps the mask pen.
    static void blackInkOver(QPainter *q, bool text)
    {
        // A shape with a brush is left out even when its pen is black, because its fill may be a
        // lighter colour that must not cover darker ink.
        if (q->device()->devType() == QInternal::Image && q->pen().color().rgba() == 0xFF000000u &&
            (text || q->brush().style() == Qt::NoBrush))
            q->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    void setFore(QPainter *q, qint32 color, double widthPx, int style)
    {
        QPen pen(colorOf(color));
        // A cosmetic pen is measured in dots of the device and not scaled with the twips, so width
        // 3 is three dots at any resolution. Widths below 1 are raised to 1.
        pen.setCosmetic(true);
        pen.setWidthF(qMax(1.0, widthPx));
        pen.setStyle(penStyle(style));
        q->setPen(pen);
    }

    bool familyInstalled(const QString &family)
    {
        auto known = knownFamilies.constFind(family);
        if (known == knownFamilies.constEnd())
            known = knownFamilies.insert(family, QFontDatabase::families().contains(family));
        return *known;
    }
    const Face &currentFace()
    {
        if (face)
            return *face;
        // Reached only after a change of font; text in an unchanged font returns above without
        // building the key.
        const QString key = font.key();
        auto f = faces.find(key);
        if (f == faces.end()) {
            Face made;
            made.font = font;
            made.ascent = QFontMetricsF(font).ascent();
            // Bold and underlined text keeps the text path, which draws both.
            if (!font.bold() && !font.underline())
                made.raw = QRawFont::fromFont(font);
            f = faces.insert(key, made);
        }
        face = &*f;
        return *face;
    }

    // The whole text at (x, y), laid out by the font.
    void drawChars(QPainter *q, double x, double y, const QString &text)
    {
        const Face &f = currentFace();
        q->setFont(f.font);
        blackInkOver(q, true);
        // y is the top of the text, while drawText wants the baseline, hence the ascent.
        q->drawText(QPointF(x, y + f.ascent), text);
    }
    // A run of characters in one font, size and direction, each at its own
    // place (x[k], y[k]): one drawing call for the run where the font has a
    // glyph for every character, else one call per character (a character the
    // font lacks is drawn by the fallback font that the text path finds).
    void drawPlaced(QPainter *q, const QString &text, const std::vector<QPointF> &at)
    {
        // at must hold one point for each QChar of text; both ways of drawing below index the two
        // together.
        const Face &f = currentFace();
        blackInkOver(q, true);
        // Glyphs placed directly get no shaping, so combining marks and surrogates rule this way
        // out for the whole run.
        bool direct = f.raw.isValid();
        for (qsizetype k = 0; direct && k < text.size(); ++k)
            direct = !text[k].isSurrogate() && text[k].category() != QChar::Mark_NonSpacing &&
                     f.raw.supportsCharacter(text[k]);
        if (direct) {
            QList<quint32> glyphs = f.raw.glyphIndexesForString(text);
            // The counts must match for glyphs and positions to pair up, and glyph 0 is a font's
            // "missing" glyph, which the text path can replace from another font.
            direct = glyphs.size() == text.size() && !glyphs.contains(0u);
            if (direct) {
                QList<QPointF> positions;
                positions.reserve(text.size());
                for (const QPointF &p : at)
                    positions << QPointF(p.x(), p.y() + f.ascent);
                QGlyphRun run;
                run.setRawFont(f.raw);
                run.setGlyphIndexes(glyphs);
                run.setPositions(positions);
                q->drawGlyphRun(QPointF(0, 0), run);
                return;
            }
        }
        q->setFont(f.font);
        for (qsizetype k = 0; k < text.size(); ++k)
            q->drawText(QPointF(at[size_t(k)].x(), at[size_t(k)].y() + f.ascent), QString(text[k]));
    }

    // ---- text items
    void plainText(const P3KeisParm &p, const QString &text)
    {
        // Must come first: it sets the cell width from which the pitch below is worked out.
        applyFont(p);
        QPainter *q = pt();
        if (!q) return;
        setFore(q, p.lngTextColor, 1, 0);
        const PrintFormatRecord &fm = e.m_format;
        const double f = p.intZoom / 100.0 * TwipsPerMm;
        const long X = rnd((fm.intLeftMargin + p.sngX1) * f);
        const long Y = rnd((fm.intTopMargin + p.sngY1) * f);
        // Extra space between characters in tenths of a millimetre: -2 means none, -1 the format's
        // own value, anything else is the value itself.
        const double s = p.intPitch == -2 ? 0 : p.intPitch == -1 ? fm.intCharSpacing : p.intPitch;
        // With a cell of 210 twips, zoom 100 and a spacing of 5, this is 210 + 0.5 * 56.7 =
        // 238.35, so 238 for a full-width character and 119 for a half-width one.
        const long pitch = rnd(p.intZoom / 100.0 * e.m_cellW + s / 10.0 * f);
        // Kinds 3 and 4 are the proportional fonts: the font sets the widths, and pitch and
        // spacing do not apply.
        if (!e.m_preview.detailChecked || p.intFontKind == 3 || p.intFontKind == 4) {
            drawChars(q, X, Y, text);
            return;
        }
        double pos = X;
        std::vector<QPointF> at;
        at.reserve(size_t(text.size()));
        for (const QChar c : text) {
            // Only the position drawn is rounded, not the running sum, so rounding errors do not
            // pile up along the line. With a pitch of 205 half-width characters stand at 0, 102,
            // 205 from the start.
            at.emplace_back(rnd(pos), Y);
            pos += codec::charWidth(c) == 1 ? pitch * 0.5 : pitch;
        }
        drawPlaced(q, text, at);
    }

    // Tells whether a text needs ruledText. One rule character is enough, and the tag "NO" turns
    // the treatment off for the whole text.
    bool isRuled(const P3KeisParm &p, const QString &text) const
    {
        if (p.strLineTag == QLatin1String("NO"))
            return false;
        for (const QChar c : text)
            if (isRuleChar(c) || (c == QLatin1Char('|') && e.graphMode == QLatin1String("BO")))
                return true;
        return false;
    }

    void queueSeg(const P3KeisParm &p, const QString &kind, int style, double y1, double x1, double y2, double x2)
    {
        // The copy brings along device, zoom and colours of the text. The segment goes straight to
        // the queue and never through call, so it is not logged; a replay makes it again from the
        // logged text. That is also how "BOF" gets in, which prn does not accept from a caller.
        P3KeisParm r = p;
        r.strKMkubun = QStringLiteral("GRF");
        r.strGRFkind = kind;
        r.intDrawStyle = qint16(style);
        r.intDrawWidth = 1;
        r.sngY1 = float(y1); r.sngX1 = float(x1); r.sngY2 = float(y2); r.sngX2 = float(x2);
        enqueue(r);
    }

    void ruledText(const P3KeisParm &p, const QString &text)
    {
        // Needed before the cells are read below; plainText calls it again at the end and then
        // finds nothing changed.
        applyFont(p);
        const PrintFormatRecord &fm = e.m_format;
        // Height of one print line in millimetres: a 297 mm sheet with margins of 10 and 12 and 50
        // lines gives 275 / 50 = 5.5. Vertical strokes run this far so that they meet those of the
        // next line. With 0 lines per page the value is 0 instead of a division by zero.
        const double r = fm.intLinesPerPage ? double(fm.intPaperHeight - fm.intTopMargin - fm.intBottomMargin) /
                                                  fm.intLinesPerPage : 0.0;
        // The character cell in millimetres, 210 / 56.7 = 3.70, because queued records hold
        // millimetres and are scaled only when drawn.
        const double C = e.m_cellW / TwipsPerMm, H = e.m_cellH / TwipsPerMm;
        const double y = p.sngY1, ym = y + 0.5 * H;
        QString outText;
        // Real width of the text so far in twips, half-width characters counted as half cells.
        // Only the bars for '|' use it; the ruled lines go by index.
        double a = 0;
        int i = 0;
        for (const QChar c : text) {
            ++i;
            // Lines stand at the character's index in full cells from where the line starts.
            const double x0 = p.sngX1 + (i - 1) * C, xm = x0 + 0.5 * C;
            const auto lin = [&](double ya, double xa, double yb, double xb) {
                queueSeg(p, QStringLiteral("LIN"), 0, ya, xa, yb, xb);
            };
            if (isRuleChar(c)) {
                // A full-width blank takes the place of the character, so the rest of the text
                // keeps its position when it is printed below.
                outText += QChar(0x3000);
                switch (c.unicode()) {
                case 0x2501: lin(y + 0.05 * H, x0, y + 0.05 * H, x0 + C); break;         // ━
                case 0x2500: lin(ym, x0, ym, x0 + C); break;                             // ─
                case 0x2502: lin(y, xm, y + r, xm); break;                               // │
                case 0x250C: lin(ym, xm, ym + r, xm); lin(ym, xm, ym, xm + 0.5 * C); break; // ┌
                case 0x2510: lin(ym, xm, ym + r, xm); lin(ym, x0, ym, x0 + 0.5 * C); break; // ┐
                case 0x2514: lin(y, xm, ym, xm); lin(ym, xm, ym, xm + 0.5 * C); break;     // └
                case 0x2518: lin(y, xm, ym, xm); lin(ym, x0, ym, x0 + 0.5 * C); break;     // ┘
                default: break;
                }
            } else if (c == QLatin1Char('|') && e.graphMode == QLatin1String("BO")) {
                outText += QLatin1Char(' ');
                // Placed by real width: after two half-width characters in a cell of 210 the bar
                // starts 210 twips along, while a ruled line at the same index would start at 420.
                const double ax = p.sngX1 + a / TwipsPerMm;
                queueSeg(p, QStringLiteral("BOF"), 6, y + 0.05 * H, ax, y + 0.77 * H, ax + e.m_halfCell / TwipsPerMm);
            } else {
                outText += c;
            }
            a += codec::charWidth(c) == 1 ? e.m_halfCell : e.m_cellW;
        }
        plainText(p, outText);
    }

    // Spreads the characters evenly between two edges, the first at the near edge and the last
    // ending at the far one. "KIN" runs across, the other kind, "KIT", runs down. Empty text draws
    // nothing, not even the frame.
    void spreadText(const P3KeisParm &p, const QString &text)
    {
        const int n = int(text.size());
        if (n == 0) return;
        applyFont(p);
        QPainter *q = pt();
        if (!q) return;
        setFore(q, p.lngTextColor, 1, 0);
        const PrintFormatRecord &fm = e.m_format;
        const double f = p.intZoom / 100.0 * TwipsPerMm;
        const double zc = p.intZoom * double(e.m_cellW) / 100.0, zh = p.intZoom * double(e.m_cellH) / 100.0;
        if (p.strKMkubun == QLatin1String("KIN")) {
            // Between 0 and 50 mm without margin the edges are 0 and 2835 twips. Four characters
            // with a cell of 210 step by (2835 - 210) / 3 = 875 and stand at 0, 875, 1750 and
            // 2625; the last one ends at 2835. If the span is too short for the text, the
            // characters overlap.
            const long Xs = rnd((fm.intLeftMargin + p.sngX1) * f), Xe = rnd((fm.intLeftMargin + p.sngX2) * f);
            const long Y = rnd((fm.intTopMargin + p.sngY1) * f);
            // One character stands centred in its span.
            const long step = n > 1 ? rnd((Xe - Xs - zc) / (n - 1)) : 0;
            const double start = n > 1 ? Xs : Xs + (Xe - Xs - zc) / 2.0;
            std::vector<QPointF> at;
            for (int k = 0; k < n; ++k)
                at.emplace_back(start + k * step, Y);
            drawPlaced(q, text, at);
            // sngY2 is no coordinate here: 1 asks for a frame around the span. The brush is
            // cleared first so that the frame does not fill over the text.
            if (p.sngY2 == 1) {
                q->setBrush(Qt::NoBrush);
                q->drawRect(QRectF(QPointF(Xs, Y), QPointF(Xe, Y + zh)));
            }
        } else {
            const long X = rnd((fm.intLeftMargin + p.sngX1) * f);
            // For vertical text sngX2 holds the lower edge, a distance from the top margin like
            // sngY1, and not an x position.
            const long Ys = rnd((fm.intTopMargin + p.sngY1) * f), Ye = rnd((fm.intTopMargin + p.sngX2) * f);
            const long span = Ye - Ys;
            const long step = n > 1 ? rnd((span - zh) / (n - 1)) : 0;
            const double start = n > 1 ? Ys : Ys + (span - zh) / 2.0;
            // Stacked upright one below the other: each character is drawn
            // on its own at its place, as the vertical layouts have it.
            for (int k = 0; k < n; ++k)
                drawChars(q, X, start + k * step, QString(text[k]));
            if (p.sngY2 == 1) {
                q->setBrush(Qt::NoBrush);
                q->drawRect(QRectF(QPointF(X, Ys), QPointF(X + zh, Ye)));
            }
        }
    }

    // Drawn at once with the zoom last used and not the zoom of the record, which is why prn
    // leaves out sizePaper for "MGN". 999 is the cache's mark for "no zoom yet" and counts as 100.
    void marginFrame()
    {
        QPainter *q = pt();
        if (!q) return;
        const PrintFormatRecord &fm = e.m_format;
        const double f = (fZoom == 999 ? 100 : fZoom) / 100.0 * TwipsPerMm;
        q->setBrush(Qt::NoBrush);
        q->drawRect(QRectF(QPointF(fm.intLeftMargin * f, fm.intTopMargin * f),
                           QPointF((fm.intPaperWidth - fm.intRightMargin) * f,
                                   (fm.intPaperHeight - fm.intBottomMargin) * f)));
    }

    // ---- graphic queue
    void enqueue(const P3KeisParm &r)
    {
        // A page denser than the queue gets its graphics drawn in instalments.
        if (queue.size() >= QueueCapacity)
            drawQueue();
        queue.append(r);
    }
    void drawQueue()
    {
        // Drawn in the order of arrival, so on the printer later shapes lie over earlier ones.
        const QList<P3KeisParm> q = queue;
        queue.clear();
        for (const P3KeisParm &r : q)
            drawRecord(r);
    }
    void drawRecord(const P3KeisParm &R)
    {
        QPainter *q = pt();
        if (!q) return;
        const PrintFormatRecord &fm = e.m_format;
        const double f = R.intZoom / 100.0 * TwipsPerMm;
        const bool onPrinter = R.strIOkbn == QLatin1String("LPT");
        const double L = fm.intLeftMargin, T = fm.intTopMargin;
        if (R.strKMkubun == QLatin1String("MMJ")) {
            setFore(q, R.lngLineColor, onPrinter ? 2 : 1, 0);
            q->setBrush(Qt::NoBrush);
            // lngCircleCell is the cell width noted when the text was printed, since the font may
            // have changed by now. A cell of 210 gives h = 105: the centre lies half a cell right
            // and down from the start of the text, and the radius is 126.
            const double h = R.intZoom * double(R.lngCircleCell) / 100.0 * 0.5;
            const QPointF c((L + R.sngX1) * f + h, (T + R.sngY1) * f + h);
            q->drawEllipse(c, 1.2 * h, 1.2 * h);
            return;
        }
        // Two ways to thickness. A solid line takes it from the pen, tripled on the printer: width
        // 2 is one pass of 6 dots. A broken line of width 2 or more keeps a pen of 1 and is drawn
        // 3 * w times, so width 2 makes 6 passes, each moved by one twip. A broken line of width 1
        // is a single pass.
        double width = R.intDrawWidth;
        int w = 1;
        if (R.intDrawWidth >= 2 && R.intDrawStyle != 0) { w = R.intDrawWidth; width = 1; }
        if (onPrinter && R.intDrawStyle == 0) { w = 1; width = R.intDrawWidth * 3; }
        setFore(q, R.lngLineColor, width, R.intDrawStyle);
        q->setBrush(QBrush(colorOf(R.lngFillColor), fillBrush(R.intFillStyle)));
        const QString &k = R.strGRFkind;
        if (k == QLatin1String("CIR")) {
            const QPointF c((L + R.sngX1) * f, (T + R.sngY1) * f);
            // For a circle sngY2 is the radius in millimetres; repeated passes grow inwards, one
            // twip each.
            const double rad = R.sngY2 * f;
            const int times = w == 1 ? 1 : 3 * w;
            for (int i = 0; i < times; ++i)
                q->drawEllipse(c, rad - i, rad - i);
        } else if (k == QLatin1String("LIN") || k == QLatin1String("BOX")) {
            const QPointF a((L + R.sngX1) * f, (T + R.sngY1) * f), b((L + R.sngX2) * f, (T + R.sngY2) * f);
            const int times = w == 1 ? 1 : 3 * w;
            // Lines and boxes are outlines whatever the fill style says. The brush must be cleared
            // before blackInkOver, which looks at it.
            q->setBrush(Qt::NoBrush);
            blackInkOver(q, false);
            for (int i = 0; i < times; ++i) {
                const QPointF d(i, i);
                // A box may be given from any two opposite corners; normalized() puts them in
                // order.
                if (k == QLatin1String("LIN")) q->drawLine(a + d, b + d);
                else q->drawRect(QRectF(a + d, b + d).normalized());
            }
        } else if (k == QLatin1String("BOF")) {
            const QPointF a((L + R.sngX1) * f, (T + R.sngY1) * f), b((L + R.sngX2) * f, (T + R.sngY2) * f);
            // The bar has a fixed colour and no outline; the colours of the record are not used.
            const QColor bar(128, 128, 255);
            q->setPen(Qt::NoPen);
            q->setBrush(bar);
            q->drawRect(QRectF(a, b).normalized());
        } else if (k == QLatin1String("EN1") || k == QLatin1String("EN2")) {
            setFore(q, R.lngLineColor, onPrinter ? 2 : 1, 0);
            q->setBrush(Qt::NoBrush);
            const QPointF c((L + R.sngX1) * f, (T + R.sngY1) * f);
            const double ry = R.sngY2 * f, rx = ry / 2.0; // aspect 2: twice as high as wide
            const double a0 = k == QLatin1String("EN1") ? 0.942 : 4.082, a1 = k == QLatin1String("EN1") ? 2.198 : 5.338;
            // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. For
            // "EN1" 0.942 radians become 53.97 degrees and start 864, and the sweep of 1.256
            // radians becomes 1151: the top cap from 54 to 126 degrees. "EN2" is the bottom cap
            // from about 234 to 306.
            const int start = int(rnd(a0 * 180.0 / M_PI * 16)), span = int(rnd((a1 - a0) * 180.0 / M_PI * 16));
            q->drawArc(QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry), start, span);
        }
    }

    // ---- commands
    void opn(P3KeisParm &p, QString &result);
    void prn(const QString &data, P3KeisParm &p, QString &result);
    QString kai(P3KeisParm &p);
    void cls();
    void img(const QString &data, const P3KeisParm &p);
    void paperAndOrientation();
    void writeLine(const QString &line)
    {
        // Lines go out in Shift-JIS with CR and LF. With no file open the line is dropped without
        // a message.
        if (out.isOpen()) out.write(codec::toSjis(line) + "\r\n");
    }
    void replay(P3KeisParm &p);
};

// ---------------------------------------------------------------------------

void P3Keis::Impl::opn(P3KeisParm &p, QString &result)
{
    // Wrong parameters end the program before any state of the engine is touched.
    if (p.strIOkbn != QLatin1String("LPT") && p.strIOkbn != QLatin1String("SCR") && p.strIOkbn != QLatin1String("FIL"))
        throw EndProgram(QStringLiteral("POUT:strIOkbn が LPT,SCR,FIL 以外 (") + p.strIOkbn + QStringLiteral(")"));
    if (p.strIOkbn == QLatin1String("FIL") && p.strOpenMode != QLatin1String("OUT") &&
        p.strOpenMode != QLatin1String("APN"))
        throw EndProgram(QStringLiteral("POUT:strOpenMode が OUT,APN 以外 (") + p.strOpenMode + QStringLiteral(")"));
    // The PDF printer: the user names the file first; no name, no run.
    if (p.strIOkbn == QLatin1String("LPT") && !e.takePdfPrinterFile()) {
        // With m_break set, call answers "BR" to everything up to the next "OPN" or "CLS", so the
        // program's remaining print calls do nothing.
        e.m_break = true;
        result = QStringLiteral("BR");
        return;
    }
    e.m_preview.detailChecked = true;
    if (p.intScreenWidth != 800 && p.intPreviewKind == 0 && p.strIOkbn == QLatin1String("SCR") && e.hooks.maximisePreview)
        e.hooks.maximisePreview(p.intPreviewKind);
    e.m_pageHasContent = false;
    e.m_titlesShown = false;
    // Graphics left over from a job that was never closed must not appear on the first page of
    // this one.
    queue.clear();
    e.m_firstPreviewPrint = true;
    if (out.isOpen()) out.close();
    cur = &main;
    e.m_currentPage = 1;

    if (p.strIOkbn == QLatin1String("LPT")) {
        const QString failed = openPrinter(main);
        if (!failed.isEmpty()) {
            e.dropPdfPrinterFile(); // the next print asks for the file again
            message(failed, msgbox::Icon::Critical);
            result = QStringLiteral("NG");
            return;
        }
    } else if (p.strIOkbn == QLatin1String("SCR")) {
        usePaper(main);
    } else {
        // Text output needs neither paper nor fonts, so this branch returns before the page format
        // is read.
        releaseSurface(main);
        main.name = QStringLiteral("FIL");
        const QString path = SP_TrimAll(p.strOutFile);
        out.setFileName(path);
        const auto mode = p.strOpenMode == QLatin1String("OUT") ? QIODevice::WriteOnly | QIODevice::Truncate
                                                                : QIODevice::WriteOnly | QIODevice::Append;
        if (path.isEmpty() || !out.open(mode)) {
            message(QStringLiteral("出力ファイルを作成できません。\r") + path, msgbox::Icon::Critical);
            result = QStringLiteral("NG");
            return;
        }
        e.m_log.clear();
        e.m_pageBase = p.intFirstPage == -1 ? 1 : p.intFirstPage;
        return;
    }
    // Must come before the applyFont at the end of this method, or the font of the job before
    // could pass for the current one.
    resetFontCache(999);
    if (p.intFormatNo != 0 && !e.loadPrintFormat(p)) {
        result = QStringLiteral("NG");
        return;
    }
    // Number 0 takes the format already in the buffer instead of reading the file.
    if (p.intFormatNo == 0)
        e.m_format = e.m_formatBuffer;
    if (main.name == QLatin1String("SCR"))
        resizePaper(p.intZoom / 100.0 * TwipsPerMm);
    // openPrinter laid out the page with the format known before the file was read. It is done
    // again here, before pt() below starts the first sheet, because later it would be too late for
    // that sheet.
    paperAndOrientation();
    // The first sheet starts now, so a printer or file that cannot take the job
    // is reported here and not after the pages have been drawn into nothing.
    if (main.name == QLatin1String("LPT") && !pt()) {
        // Name and reason are read before releaseSurface destroys the file object they come from.
        const QString target = main.pdfFile ? main.pdfFile->fileName() : e.printerName;
        const QString why = main.pdfFile && main.pdfFile->error() != 0 ? QLatin1Char('\r') + main.pdfFile->errorReason()
                                                                       : QString();
        releaseSurface(main);
        e.dropPdfPrinterFile();
        message(cannotOpen(target) + why, msgbox::Icon::Critical);
        result = QStringLiteral("NG");
        return;
    }
    // From here on the pages of the job before can no longer be shown or printed from the preview.
    e.m_log.clear();
    e.m_newestPage = 0;
    e.m_newestHeld = false;
    e.m_currentPage = 1;
    if (main.name == QLatin1String("SCR")) {
        // Stays disabled while the page is being drawn; kai enables the window once a page is
        // complete.
        e.m_preview.windowEnabled = false;
        e.m_preview.gridIntervals.clear();
        for (int i = 1; i <= 30; ++i)
            e.m_preview.gridIntervals << QString::number(i);
        e.m_preview.gridInterval = QStringLiteral("5");
    }
    if (main.name == QLatin1String("LPT")) {
        e.m_progressShown = false;
        // First page -1 means printing without a progress window. m_progressShown then stays
        // false, and prn and kai do not look for a break by the user.
        if (p.intFirstPage != -1) {
            e.m_progressBreak = false;
            if (e.hooks.openProgress)
                e.hooks.openProgress(SP_TrimAll(e.strPrnProgram), p.intFirstPage, SP_TrimAll(e.strPrnTitle1),
                                     SP_TrimAll(e.strPrnTitle2));
            e.m_progressShown = true;
            events();
            // m_pageBase turns the page counter into the number shown: with first page 5 the
            // second page is 2 + 5 - 1 = 6. m_shownPage counts for the progress window alone.
            e.m_pageBase = e.m_shownPage = p.intFirstPage;
        } else {
            e.m_pageBase = 1;
        }
    } else {
        e.m_pageBase = p.intFirstPage == -1 ? 1 : p.intFirstPage;
    }
    // Changes the caller's record: font kind, style and size have to be set again after "OPN".
    // Applying them here also stores the job's zoom, so the first item does not take it for a
    // change and resize the paper.
    p.intFontKind = 1;
    p.intFontStyle = 0;
    p.sngFontSize = 1;
    applyFont(p);
    if (e.previewOptions.intHideBreak == 1 && e.hooks.hideProgressBreak)
        e.hooks.hideProgressBreak();
}

// Works only while no painter has begun on main, that is, before its first sheet. With the preview
// or a text file there is no device to set and it does nothing.
void P3Keis::Impl::paperAndOrientation()
{
    // Qt sets paper and orientation on every printer it drives, so the warnings
    // about printers that cannot turn the paper never arise here.
    if (main.pdf && !main.painter) setPageLayout(main.pdf.get());
    if (main.printer && !main.painter) setPageLayout(main.printer.get());
}

void P3Keis::Impl::prn(const QString &data, P3KeisParm &p, QString &result)
{
    // Checked before anything is drawn or logged; a wrong kind throws EndProgram and ends the job.
    static const QStringList kinds = {QStringLiteral("MOJ"), QStringLiteral("GRF"), QStringLiteral("KIN"),
                                      QStringLiteral("MMJ"), QStringLiteral("KIT")};
    static const QStringList grfs = {QStringLiteral("CIR"), QStringLiteral("LIN"), QStringLiteral("BOX"),
                                     QStringLiteral("MGN"), QStringLiteral("EN1"), QStringLiteral("EN2")};
    if (!kinds.contains(p.strKMkubun))
        throw EndProgram(QStringLiteral("POUT:strKMkubun が MOJ,GRF,KIN 以外 (") + p.strKMkubun + QStringLiteral(")"));
    if (p.strKMkubun == QLatin1String("GRF") && !grfs.contains(p.strGRFkind))
        throw EndProgram(QStringLiteral("POUT:ＧＲＦ指定時に strGRFkind が CIR,LIN,BOX,MGN,EN1,EN2 以外 (") +
                         p.strGRFkind + QStringLiteral(")"));
    const bool lpt = cur->name == QLatin1String("LPT");
    // A break asked for in the progress window takes effect at the next item or page end. A replay
    // is exempt because it does not belong to the running job.
    if (lpt && !replaying && e.m_progressShown && e.m_progressBreak) {
        result = QStringLiteral("BR");
        closeProgress();
        events();
        return;
    }
    // The titles go to the progress window with the first item of a page; kai clears the flag for
    // the next page.
    if (lpt && !replaying && !e.m_titlesShown) {
        if (e.m_progressShown && e.hooks.setProgressLines)
            e.hooks.setProgressLines(e.strPrnTitle1, e.strPrnTitle2);
        events();
        e.m_titlesShown = true;
    }
    e.m_pageHasContent = true;
    // A text file takes only "MOJ" lines. Rule characters become full-width blanks, which keeps
    // the columns in place; other kinds are accepted and write nothing.
    if (cur->name == QLatin1String("FIL")) {
        if (p.strKMkubun == QLatin1String("MOJ")) {
            QString line = data;
            for (QChar &c : line)
                if (isRuleChar(c)) c = QChar(0x3000);
            writeLine(line);
        }
        return;
    }
    if (p.strGRFkind != QLatin1String("MGN") || p.strKMkubun != QLatin1String("GRF"))
        sizePaper(p);
    const QString &k = p.strKMkubun;
    if (k == QLatin1String("MOJ")) {
        if (isRuled(p, data)) ruledText(p, data);
        else plainText(p, data);
    } else if (k == QLatin1String("KIN") || k == QLatin1String("KIT")) {
        spreadText(p, data);
    } else if (k == QLatin1String("MMJ")) {
        // The text goes first because its font sets m_cellW, from which the circle takes its size.
        // The size is stored in the record since the circle is drawn later, when another font may
        // be current.
        plainText(p, data);
        p.lngCircleCell = e.m_cellW;
        enqueue(p);
    } else if (p.strGRFkind == QLatin1String("MGN")) {
        marginFrame();
    } else {
        enqueue(p);
    }
}

// Ends a page. The answer is empty to carry on, "NT" for the next page from the preview, "BR" for
// a break and "DG" for the debug stop; call returns it in place of "OK". In a replay it leaves the
// page counter and the progress window alone.
QString P3Keis::Impl::kai(P3KeisParm &p)
{
    QString answer;
    const QString dev = cur->name;
    // Queued graphics belong to this page and have to be on it before the sheet or the paper
    // changes.
    if (dev == QLatin1String("LPT") || dev == QLatin1String("SCR") || dev == QLatin1String("DEV"))
        drawQueue();
    if (dev == QLatin1String("SCR")) {
        e.setupPreviewButtons();
        if (!replaying) {
            // The log entry for this page end is written only after kai returns, so the log does
            // not yet count the page as done while the preview shows it. These two fields let
            // pageHeld accept it all the same.
            e.m_newestPage = e.m_currentPage;
            e.m_newestHeld = !e.m_log.full();
        }
        // Back only to a page the log still holds, and only from one it holds:
        // a page past the log's limit could not be shown again.
        e.m_preview.prevPageEnabled = e.pageHeld(e.m_currentPage - 1) && e.pageHeld(e.m_currentPage);
        e.m_preview.windowEnabled = true;
        e.m_preview.pageLabel = QString::number(e.m_currentPage + e.m_pageBase - 1) + QStringLiteral("頁");
        // Cleared before the window opens. While showPreviewModal runs, previewNextPage sets 1,
        // stopPreviewForDebug sets 9 and confirmPreviewBreak sets m_break; the result is read once
        // it returns.
        e.m_previewAction = 0;
        // The painter has to be finished before the window reads the image.
        endPainter(*cur);
        if (replaying) {
            if (e.hooks.refreshPreview) e.hooks.refreshPreview(e.m_previewKind);
            return answer;
        }
        if (e.hooks.showPreviewModal) e.hooks.showPreviewModal(e.m_previewKind);
        else e.m_previewAction = 1; // no window: go straight on to the next page
        // The next page is drawn on the same image and has to start white.
        clearPaper();
        if (e.m_previewAction == 1 || e.m_break || e.m_previewAction == 9) {
            answer = e.m_previewAction == 1 ? QStringLiteral("NT") : e.m_break ? QStringLiteral("BR") : QStringLiteral("DG");
            ++e.m_currentPage;
        }
    } else if (dev == QLatin1String("LPT")) {
        // Noted before the break is tested, but passed to the page hook only when finishDocument
        // succeeds.
        cur->undelivered << p.strPageKey;
        if (!replaying && e.m_progressBreak && e.m_progressShown) {
            closeProgress();
            events();
            return QStringLiteral("BR");
        }
        newPage();
        // Pages on which nothing was printed do not advance the number in the progress window.
        if (!replaying && e.m_progressShown && e.m_pageHasContent) {
            if (e.hooks.setProgressPage) e.hooks.setProgressPage(e.m_shownPage);
            if (e.hooks.setProgressLines) e.hooks.setProgressLines(e.strPrnTitle1, e.strPrnTitle2);
            ++e.m_shownPage;
            events();
        }
        e.m_pageHasContent = false;
        e.m_titlesShown = false;
        if (!replaying) ++e.m_currentPage;
    } else if (dev == QLatin1String("FIL")) {
        // Character 12 is a form feed; it stands on a line of its own as the page end in the text
        // file.
        writeLine(QString(QChar(12)));
        if (!replaying) ++e.m_currentPage;
    }
    return answer;
}

void P3Keis::Impl::cls()
{
    closedOk = true;
    // The next command may choose its preview window again.
    e.m_previewChosen = false;
    const QString dev = main.name;
    if (dev == QLatin1String("LPT") || dev == QLatin1String("SCR"))
        drawQueue();
    if (dev == QLatin1String("SCR")) {
        closeProgress();
        events();
        e.m_preview.windowEnabled = true;
        endPainter(main);
        if (e.hooks.refreshPreview) e.hooks.refreshPreview(e.m_previewKind);
    } else if (dev == QLatin1String("LPT")) {
        // dev is null when the printer could not be opened; opn has already reported that, and
        // there is no document to hand over.
        if (main.dev && !finishDocument(main))
            closedOk = false;
        main.name = QStringLiteral("LPT");
        if (e.m_progressShown) {
            closeProgress();
            events();
        }
    } else if (dev == QLatin1String("FIL")) {
        out.close();
    }
    // Has to follow finishDocument: only then does the PDF stand under its name, ready to be
    // opened.
    if (dev == QLatin1String("LPT"))
        e.finishPdfPrinterFile();
}

void P3Keis::Impl::img(const QString &data, const P3KeisParm &p)
{
    // Looks at the current surface, so such a picture is also left out when a preview page is
    // printed.
    if (cur->name == QLatin1String("LPT") && p.intScreenOnly == 1)
        return;
    if (cur->name == QLatin1String("FIL"))
        return;
    const double f = p.intZoom / 100.0 * TwipsPerMm;
    const double X = (e.m_format.intLeftMargin + p.sngX1) * f, Y = (e.m_format.intTopMargin + p.sngY1) * f;
    // The log keeps only the file name, so each replay reads the file again. If the picture is
    // gone by then, the page is drawn without it and the message appears.
    QImage picture(SP_TrimAll(data));
    if (picture.isNull()) {
        message(QStringLiteral("画像ファイルを読み込めません。\r") + SP_TrimAll(data), msgbox::Icon::Exclamation);
        return;
    }
    QPainter *q = pt();
    if (!q) return;
    // A picture's natural size: one screen pixel is 15 twips.
    const QRectF target = p.sngY2 != 0 ? QRectF(X, Y, p.sngX2 * f, p.sngY2 * f)
                                       : QRectF(X, Y, picture.width() * 15.0, picture.height() * 15.0);
    q->drawImage(target, picture);
}

// Draws pages again by sending their logged commands through prn, kai and img. cur and replaying
// are set for its length and put back at the end. Device "LPT" makes each page a document of its
// own; "SCR" and "DEV" draw on an image or device that stays.
void P3Keis::Impl::replay(P3KeisParm &p)
{
    delivered = true;
    const int from = p.intFromPage, to = p.intToPage, zoom = p.intZoom;
    const QString device = p.strReplayIOkbn;
    Surface rs;
    Surface *saved = cur;
    const bool wasReplaying = replaying;
    // If the job itself is a preview, its surface is used again; otherwise rs borrows the preview
    // paper, so a printer or file job open on main is not disturbed.
    if (device == QLatin1String("SCR")) {
        if (main.name == QLatin1String("SCR")) cur = &main;
        else { usePaper(rs); cur = &rs; }
    } else if (device == QLatin1String("LPT")) {
        cur = &rs;
    } else if (device == QLatin1String("DEV")) {
        cur = saved; // the caller's device, set up by replayOnto
    } else {
        throw EndProgram(QStringLiteral("SP_P3Keis 再生時 P3KeisParm.strIOkbn 不正 (") + device + QStringLiteral(")"));
    }
    replaying = true;
    resetFontCache(0);
    // The same starting font as after "OPN", so a logged page meets the engine in the state it was
    // first drawn in.
    p.intFontKind = 1; p.intFontStyle = 0; p.sngFontSize = 1;
    applyFont(p);
    if (p.strIOkbn == QLatin1String("SCR") && device == QLatin1String("SCR"))
        resizePaper(zoom / 100.0 * TwipsPerMm);
    queue.clear();
    const QList<CommandLogEntry> entries = e.m_log.entries();
    for (int page = from; page <= to; ++page) {
        if (device == QLatin1String("LPT")) {
            QString failed = openPrinter(rs);
            if (failed.isEmpty() && !pt()) failed = cannotOpen(rs.pdfFile ? rs.pdfFile->fileName() : e.printerName);
            if (!failed.isEmpty()) {
                releaseSurface(rs);
                message(failed, msgbox::Icon::Critical);
                delivered = false;
                break;
            }
        }
        for (const CommandLogEntry &en : entries) {
            // The log is one list over all pages; each round picks the entries of its own page.
            if (en.page != page) continue;
            P3KeisParm r;
            en.restoreInto(r);
            // A logged command carries the device and zoom it was first drawn with; both are
            // replaced. "DEV" takes the line widths of the preview, since drawRecord uses the
            // printer's only for "LPT".
            r.strIOkbn = device == QLatin1String("DEV") ? QStringLiteral("SCR") : device;
            r.intZoom = qint16(zoom);
            sizePaper(r);
            QString res;
            // The surface is opened and closed around this loop, so the job's own opening and
            // closing are passed over.
            if (en.code == QLatin1String("OPN") || en.code == QLatin1String("CLS")) {
            } else if (en.code == QLatin1String("PRN")) {
                prn(en.data, r, res);
            } else if (en.code == QLatin1String("KAI")) {
                kai(r);
            } else if (en.code == QLatin1String("IMG")) {
                img(en.data, r);
            } else if (en.code == QLatin1String("PAT")) {
                bool ok = false;
                const int h = en.data.trimmed().toInt(&ok);
                if (ok) e.m_cellH = h;
            } else {
                throw EndProgram(QStringLiteral("SP_P3Keis 再生時 P3KeisParm.strFcd 不正 (") + en.code + QStringLiteral(")"));
            }
        }
        // The newest page has no page end in the log while the preview shows it, so kai has not
        // emptied the queue for it.
        drawQueue();
        // finishDocument stands on the left of && so that it runs even when an earlier page has
        // failed.
        if (device == QLatin1String("LPT")) delivered = finishDocument(rs) && delivered;
        else endPainter(*cur);
        e.m_previewChosen = false;
    }
    replaying = wasReplaying;
    cur = saved;
}

// ---------------------------------------------------------------------------

P3Keis::P3Keis() : d(std::make_unique<Impl>(*this))
{
    // A null image cannot be painted on; this one stands in until a format gives the real size.
    m_paper = QImage(1, 1, QImage::Format_RGB32);
    m_paper.fill(Qt::white);
}

P3Keis::~P3Keis()
{
    // main may still have a painter on m_paper or an unfinished document; both are let go while
    // the engine's members exist.
    d->releaseSurface(d->main);
}

// Makes the format in the buffer the current one, reading it from the file first unless the number
// is 0. False means the file gave no valid record; by then m_format has been replaced but
// printStatus has not.
bool P3Keis::loadPrintFormat(const P3KeisParm &parm)
{
    bool opened = false;
    const QString path = SP_TrimAll(parm.strFormatFile);
    if (parm.intFormatNo != 0) {
        opened = true;
        // A file cut short is made whole before it is read; the shop learns of it once.
        const PrintFormatFileCheck check = SP_RepairPrintFormatFile(path);
        if (check.repaired) {
            d->message(formatFileRepairedMessage(path, check.defaultsWritten), msgbox::Icon::Information);
        } else if (check.failed && m_formatFileTold != path) {
            // Remembers the file, so the same failure is not announced with each job; another path
            // is reported anew.
            m_formatFileTold = path;
            d->message(formatFileNotRepairedMessage(path, check.error), msgbox::Icon::Exclamation);
        }
        const auto rec = readPrintFormat(path, parm.intFormatNo);
        // A record that cannot be read becomes a default one, and validId() below decides whether
        // it may be used.
        m_formatBuffer = rec ? *rec : PrintFormatRecord{};
    }
    m_format = m_formatBuffer;
    if (opened && !m_formatBuffer.validId()) {
        d->message(QStringLiteral("印刷書式ファイルが正しくありません。\r") + path);
        return false;
    }
    PrintStatusRecord &s = printStatus;
    const PrintFormatRecord &f = m_format;
    s.intPaperHeight = f.intPaperHeight; s.intPaperWidth = f.intPaperWidth;
    s.intTopMargin = f.intTopMargin; s.intLeftMargin = f.intLeftMargin;
    s.intBottomMargin = f.intBottomMargin; s.intRightMargin = f.intRightMargin;
    s.intCharSpacing = f.intCharSpacing;
    s.strFontName1 = f.strFontName1; s.strFontName2 = f.strFontName2;
    s.intLinesPerPage = f.intLinesPerPage; s.intFormatExtra = f.intFormatExtra;
    s.intPaperSize = f.intPaperSize; s.intOrientation = f.intOrientation;
    s.sngPointSize = f.sngPointSize;
    // Cells and zoom are those of the font last applied, not of the format just loaded.
    s.lngCellWidth = m_cellW; s.lngCellHeight = m_cellH; s.lngHalfCell = m_halfCell;
    s.intCurrentZoom = qint16(d->fZoom);
    s.sngTwipsPerMm = 56.7f;
    s.intLogCount = qint16(m_log.count());
    return true;
}

// Entry point for every command. The order is fixed: a pending break is answered first, then the
// command runs, then it is logged, and only then are the one-time settings of the record cleared.
QString P3Keis::call(const QString &fcd, const QString &data, P3KeisParm &p)
{
    static const QStringList codes = {QStringLiteral("OPN"), QStringLiteral("PRN"), QStringLiteral("KAI"),
                                      QStringLiteral("CLS"), QStringLiteral("SAI"), QStringLiteral("IMG"),
                                      QStringLiteral("STS"), QStringLiteral("PAT")};
    if (fcd == QLatin1String("OPN") || fcd == QLatin1String("CLS"))
        m_break = false;
    if (m_break) {
        strLastResult = QStringLiteral("BR");
        return strLastResult;
    }
    QString result = QStringLiteral("OK");
    if (fcd == QLatin1String("OPN"))
        p.intFillStyle = 1;
    // The window is chosen with the first command after the choice was cleared, which cls and
    // replay do, and then kept.
    if (!m_previewChosen) {
        m_previewChosen = true;
        m_previewKind = p.intPreviewKind;
        if (hooks.choosePreview) hooks.choosePreview(m_previewKind);
    }
    if (!codes.contains(fcd))
        throw EndProgram(badCodeMessage(fcd));
    // kai may step the counter. Kept from before, so that the page end is logged under 3 when it
    // ends page 3, and not under 4.
    const int pageBefore = m_currentPage;
    QString answer;
    if (fcd == QLatin1String("OPN")) d->opn(p, result);
    else if (fcd == QLatin1String("PRN")) d->prn(data, p, result);
    else if (fcd == QLatin1String("KAI")) answer = d->kai(p);
    else if (fcd == QLatin1String("CLS")) {
        d->cls();
        if (!d->closedOk) result = QStringLiteral("NG");
    }
    else if (fcd == QLatin1String("SAI")) d->replay(p);
    else if (fcd == QLatin1String("IMG")) d->img(data, p);
    else if (fcd == QLatin1String("STS")) loadPrintFormat(p);
    else if (fcd == QLatin1String("PAT")) {
        bool ok = false;
        const int h = data.trimmed().toInt(&ok);
        if (ok) m_cellH = h; // a height that is no number leaves the cells as they are
    }
    // Replays and status calls are never logged, or a replay would add to the log it reads. An
    // "OPN" that failed is left out too, and a full log takes nothing more, which is what pageHeld
    // has to allow for.
    if (fcd != QLatin1String("SAI") && fcd != QLatin1String("STS") && p.intNoLog != 1 && !m_log.full() &&
        !(fcd == QLatin1String("OPN") && result != QLatin1String("OK"))) {
        // A page end belongs to the page it ended.
        m_log.append(CommandLogEntry::make(qint16(fcd == QLatin1String("KAI") ? pageBefore : m_currentPage), fcd,
                                           data, p));
    }
    if (fcd == QLatin1String("PRN")) {
        // Colours, fill and line tag hold for one item. They are cleared after logging, since the
        // log entry needs them to draw the item the same way again.
        p.intFillStyle = 1;
        p.lngTextColor = p.lngLineColor = p.lngFillColor = 0;
        p.strLineTag.clear();
    }
    if (fcd == QLatin1String("KAI")) {
        // An empty answer replaces "OK" here, so callers must take "" from "KAI" as success.
        result = answer;
        strLastResult = answer;
    }
    return result;
}

// ---- preview operations

bool P3Keis::takePdfPrinterFile()
{
    // Leaves m_chosenPdf empty, so drop and finish below do not clear a target that the program
    // set.
    if (!pdfTarget.isEmpty())
        return true; // the program named the file itself
    // A name that is no installed printer (a job's old port name) means the
    // program's printer; failing that the first one: PDF output on a machine
    // without printers.
    const QStringList installed = printers::installedNames();
    // Must settle on the same printer as openPrinter, or the question for a file name would be
    // asked for the wrong one.
    QString name = printerName;
    if (!installed.contains(name))
        name = printers::currentName();
    if (!installed.contains(name))
        name = installed.value(0);
    if (!printers::isPdfPrinter(name))
        return true;
    const QString file = printers::choosePdfFile(strPrnProgram);
    if (file.isEmpty())
        return false;
    pdfTarget = file;
    // Marks the target as the user's choice for this one print; dropPdfPrinterFile and
    // finishPdfPrinterFile clear both fields, so the next print asks again.
    m_chosenPdf = file;
    return true;
}

void P3Keis::dropPdfPrinterFile()
{
    if (m_chosenPdf.isEmpty())
        return;
    m_chosenPdf.clear();
    pdfTarget.clear();
}

void P3Keis::finishPdfPrinterFile()
{
    if (m_chosenPdf.isEmpty())
        return;
    // Both fields are cleared before the file is opened, so the choice is used up whatever comes
    // of the opening.
    const QString file = m_chosenPdf;
    m_chosenPdf.clear();
    pdfTarget.clear();
    // A missing file also has size 0, so nothing is opened when the print wrote no PDF.
    if (QFileInfo(file).size() == 0)
        return;
    if (const QString said = printers::openFinishedPdf(file); !said.isEmpty())
        d->message(said, msgbox::Icon::Information);
}

// Tells whether all commands of a page can still be replayed. Pages below 1 are never held, so
// page 1 has no previous page. Once the log is full, the finished pages in it still count, and so
// does the newest page if the log had room when that page ended.
bool P3Keis::pageHeld(int page) const
{
    // Until the log is full it holds every page whole.
    return page >= 1 && (!m_log.full() || page <= m_log.pagesDone() || (page == m_newestPage && m_newestHeld));
}

void P3Keis::showPreviewPage(int page, float zoom)
{
    // The zoom is kept even when the page cannot be drawn again.
    m_preview.zoom = zoom;
    // A page the log does not hold whole stays as it was drawn.
    if (!pageHeld(page == 0 ? m_currentPage : page))
        return;
    d->clearPaper();
    P3KeisParm r;
    r.strIOkbn = QStringLiteral("SCR");
    r.intZoom = qint16(rnd(zoom));
    // Page 0 stands for the page now shown.
    r.intFromPage = r.intToPage = qint16(page == 0 ? m_currentPage : page);
    r.strReplayIOkbn = QStringLiteral("SCR");
    call(QStringLiteral("SAI"), QString(), r);
}

void P3Keis::refreshPreviewPage()
{
    showPreviewPage(0, m_preview.zoom == 0 ? 100 : m_preview.zoom);
}

float P3Keis::fitWidthZoom(int w) const
{
    // Without a format there is no paper size to divide by, so 100 % is used.
    if (m_format.intPaperWidth <= 0) return 100;
    // w is in twips. Paper 210 mm wide is 11907 twips, so a width of 11907 gives 99: one per cent
    // is left free.
    return float(w / (m_format.intPaperWidth * TwipsPerMm) * 100 * 0.99);
}

float P3Keis::fitPageZoom(int w, int h) const
{
    if (m_format.intPaperWidth <= 0 || m_format.intPaperHeight <= 0) return 100;
    // The smaller of the two ratios lets the whole page fit: A4 in 11907 x 8420 twips gives 100 by
    // width and 50 by height, so 50.
    return float(qMin(w / (m_format.intPaperWidth * TwipsPerMm) * 100, h / (m_format.intPaperHeight * TwipsPerMm) * 100));
}

// Two meanings: after paging back it shows the next logged page, and on the newest page it closes
// the window so that kai answers "NT" and the program prints on. With 2 pages done and page 1
// shown, two steps lead to page 3 and the third goes on.
void P3Keis::previewNextPage(int previewKind)
{
    if (m_log.pagesDone() >= m_currentPage) {
        m_preview.prevPageEnabled = true;
        ++m_currentPage;
        m_preview.pageLabel = QString::number(m_currentPage + m_pageBase - 1) + QStringLiteral("頁");
        m_preview.zoom = 100;
        replayCurrentPage(previewKind);
    } else {
        m_previewAction = 1;
        if (hooks.hidePreview) hooks.hidePreview(m_previewKind);
    }
}

void P3Keis::previewPreviousPage(int previewKind)
{
    // The page being left must be held as well, otherwise the user could not come back to it.
    if (m_currentPage <= 1 || !pageHeld(m_currentPage - 1) || !pageHeld(m_currentPage)) return;
    --m_currentPage;
    m_preview.prevPageEnabled = pageHeld(m_currentPage - 1);
    m_preview.zoom = 100;
    replayCurrentPage(previewKind);
}

void P3Keis::replayCurrentPage(int previewKind)
{
    // The page is drawn again from the command log, at 100 %.
    d->clearPaper();
    P3KeisParm r;
    r.strIOkbn = QStringLiteral("SCR");
    r.intZoom = 100;
    // Used by call if the choice of window is open again, which replay leaves it after each page.
    r.intPreviewKind = qint16(previewKind);
    r.intFromPage = r.intToPage = qint16(m_currentPage);
    r.strReplayIOkbn = QStringLiteral("SCR");
    call(QStringLiteral("SAI"), QString(), r);
}

void P3Keis::printPreviewPage(int page, float zoom)
{
    // Each page printed from the preview is a print document of its own, so
    // nothing of an earlier print is pending here.
    m_firstPreviewPrint = false;
    SharedP3KeisParm.strIOkbn = QStringLiteral("LPT");
    d->paperAndOrientation();
    SharedP3KeisParm.strIOkbn = QStringLiteral("SCR");
    const int p = page == 0 ? m_currentPage : page;
    if (!pageHeld(p)) {
        // Its commands are no longer all in the log: a reprint would be
        // incomplete and report the newest page's keys.
        d->message(unheldPageMessage(), msgbox::Icon::Exclamation);
        return;
    }
    // The user gave no file name for the PDF; nothing is printed and the preview stays as it is.
    if (!takePdfPrinterFile())
        return;
    P3KeisParm r;
    r.strIOkbn = QStringLiteral("LPT");
    r.intZoom = qint16(rnd(zoom));
    r.intFromPage = r.intToPage = qint16(p);
    r.strReplayIOkbn = QStringLiteral("LPT");
    call(QStringLiteral("SAI"), QString(), r);
    finishPdfPrinterFile();

    // The newest page's end waits in the preview, not yet in the log: report it here.
    if (p > m_log.pagesDone() && d->delivered)
        d->reportPage(SharedP3KeisParm.strPageKey);
}

void P3Keis::drawPreviewGrid(int kind, float step, int keep, int vScale, int hScale, P3KeisParm r, int zoomFlag)
{
    // A step of zero or less would never reach the end of the loops below.
    if (step <= 0) return;
    const PrintFormatRecord &f = m_format;
    const double W = f.intPaperWidth - f.intLeftMargin - f.intRightMargin;
    const double Hg = f.intPaperHeight - f.intTopMargin - f.intBottomMargin;
    r.strIOkbn = QStringLiteral("SCR");
    // -1 takes the zoom of the page now shown in place of the caller's.
    if (zoomFlag == -1) r.intZoom = qint16(d->fZoom);
    const auto send = [&](const QString &kindText, const QString &grf, double y1, double x1, double y2, double x2,
                          const QString &text) {
        // A fresh copy for each item, because call clears the colours of the record it is given;
        // with r itself only the first line would have the chosen colour.
        P3KeisParm g = r;
        // With keep at 1 the grid is logged with the page and returns in each replay and print;
        // otherwise it lasts until the page is next drawn.
        g.intNoLog = keep == 1 ? 0 : 1;
        g.strKMkubun = kindText;
        g.strGRFkind = grf;
        g.sngY1 = float(y1); g.sngX1 = float(x1); g.sngY2 = float(y2); g.sngX2 = float(x2);
        g.intDrawStyle = 2; g.intDrawWidth = 1;
        if (kindText == QLatin1String("MOJ")) { g.intFontKind = 2; g.sngFontSize = 7; g.intFontStyle = 0; }
        call(QStringLiteral("PRN"), text, g);
    };
    // Scale labels in whole millimetres with at least three digits: 5 becomes "005".
    const auto num = [](double v) { return QString::number(long(rnd(v))).rightJustified(3, QLatin1Char('0')); };
    // Kind 1 draws the vertical lines, 2 the horizontal ones, 3 both. Between margins of 10 mm on
    // 210 mm paper W is 190, and a step of 5 gives 39 lines from 0 to 190. The row labels stand 4
    // mm left of the print area, the column labels 2.2 mm above it.
    if (kind == 1 || kind == 3) {
        for (double x = 0; x <= W; x += step)
            if (x <= f.intPaperWidth) send(QStringLiteral("GRF"), QStringLiteral("LIN"), 0, x, Hg, x, QString());
        if (vScale == 1)
            for (double y = 0; y <= Hg; y += step)
                if (y <= f.intPaperHeight) send(QStringLiteral("MOJ"), QString(), y, -4, 0, 0, num(y));
    }
    if (kind == 2 || kind == 3) {
        for (double y = 0; y <= Hg; y += step)
            if (y <= f.intPaperHeight) send(QStringLiteral("GRF"), QStringLiteral("LIN"), y, 0, y, W, QString());
        if (hScale == 1)
            for (double x = 0; x <= W; x += step)
                if (x <= f.intPaperWidth) send(QStringLiteral("MOJ"), QString(), -2.2, x, 0, 0, num(x));
    }
    // No page end follows, so the queue has to be drawn and the painter ended here for the window
    // to show the grid.
    d->drawQueue();
    d->endPainter(*d->cur);
    if (hooks.refreshPreview) hooks.refreshPreview(m_previewKind);
}

void P3Keis::confirmPreviewBreak()
{
    const QString out = SharedP3KeisParm.strIOkbn;
    const QString text = out == QLatin1String("LPT") ? QStringLiteral("印刷を中断します。よろしいですか？")
                         : out == QLatin1String("SCR") ? QStringLiteral("表示を中断します。よろしいですか？")
                                                       : QStringLiteral("印刷／表示を中断します。よろしいですか？");
    if (d->message(text, msgbox::Icon::Question, msgbox::Buttons::OkCancel) != int(msgbox::Answer::Ok))
        return;
    if (out == QLatin1String("LPT") && d->main.printer) {
        // After an abort the printer reports the state Aborted, which finishDocument treats as a
        // failed document.
        d->main.printer->abort();
        d->main.undelivered.clear(); // an abandoned job reached no paper
    }
    // With action 0 and m_break set, kai answers "BR" when the window closes, and later commands
    // are answered by call without being carried out.
    m_previewAction = 0;
    m_break = true;
    if (hooks.hidePreview) hooks.hidePreview(m_previewKind);
    d->closeProgress();
    d->events();
}

void P3Keis::stopPreviewForDebug()
{
    // kai turns 9 into the answer "DG".
    m_previewAction = 9;
    if (hooks.hidePreview) hooks.hidePreview(m_previewKind);
}

// Runs at each preview page end and starts from "all visible", so a changed option takes effect on
// the next page.
void P3Keis::setupPreviewButtons()
{
    PreviewState &s = m_preview;
    const PreviewOptions &o = previewOptions;
    s.printVisible = s.prevPageVisible = s.nextPageVisible = s.breakVisible = s.debugVisible = true;
    s.nextPageCaption = QStringLiteral("中 断");
    // The zoom button is only ever hidden here: a preview that hid it keeps it hidden.
    if (o.intHideZoomMax == 1) s.zoomMaxVisible = false;
    if (o.intHidePrint == 1) s.printVisible = false;
    if (o.intHidePrevPage == 1) s.prevPageVisible = false;
    if (o.intHideNextPage == 1) s.nextPageVisible = false;
    if (!SP_TrimAll(o.strNextPageCaption).isEmpty()) s.nextPageCaption = SP_TrimAll(o.strNextPageCaption);
    if (o.intHideBreak == 1) s.breakVisible = false;
    if (o.intHideDebug == 1) s.debugVisible = false;
}

void P3Keis::replayOnto(QPaintDevice *device, int fromPage, int toPage, int zoom)
{
    Surface s;
    s.name = QStringLiteral("DEV");
    // The device remains the caller's. The painter on it is ended before this returns, so the
    // caller may then use or release it.
    s.dev = device;
    Surface *saved = d->cur;
    d->cur = &s;
    P3KeisParm r;
    r.strIOkbn = QStringLiteral("DEV");
    r.strReplayIOkbn = QStringLiteral("DEV");
    r.intZoom = qint16(zoom);
    r.intFromPage = qint16(fromPage);
    r.intToPage = qint16(toPage);
    const bool chosen = m_previewChosen;
    // Called directly and not through call, so a pending break does not stop it.
    d->replay(r);
    d->endPainter(s);
    d->cur = saved;
    // replay clears the flag after each page; drawing on a foreign device must not reopen the
    // choice of preview window.
    m_previewChosen = chosen;
}

// ---- the program's engine

P3Keis &engine()
{
    // A program with screens gets the preview and progress windows with its engine.
    static P3Keis *e = [] {
        // Made on first use and never deleted, so the engine lasts until the process ends. Without
        // a QApplication no windows are installed and the hooks stay as they were.
        auto *made = new P3Keis;
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            installPrintWindows(*made);
        return made;
    }();
    return *e;
}

QString SP_P3Keis(const QString &strFcd, const QString &strData, P3KeisParm &parm)
{
    // Each job takes the graph mode of the system settings as they stand.
    if (strFcd == QLatin1String("OPN") && !tav::ctx().settings.graphMode.trimmed().isEmpty())
        engine().graphMode = tav::ctx().settings.graphMode.trimmed();
    return engine().call(strFcd, strData, parm);
}

QString formatFileRepairedMessage(const QString &path, bool defaultsWritten)
{
    return QStringLiteral("印刷書式ファイルが途中で切れていたため、修復しました。") + QLatin1Char('\r') +
           (defaultsWritten ? QStringLiteral("切れていた書式は標準の書式に戻しました。") + QLatin1Char('\r') : QString()) +
           path;
}

QString formatFileNotRepairedMessage(const QString &path, int error)
{
    return QStringLiteral("印刷書式ファイルが途中で切れていますが、修復できませんでした(") +
           textfile::writeErrorReason(error) + QLatin1Char(')') + QLatin1Char('\r') + path;
}

void SP_LoadPrintFormat(P3KeisParm &parm)
{
    // The result is dropped; loadPrintFormat has already shown its message when the format is not
    // valid.
    engine().loadPrintFormat(parm);
}

// Called by reportPage when no page hook is set; it does nothing with the keys.
void SP_P3KeisDummy(const QStringList &) {}

} // namespace printing
