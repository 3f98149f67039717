// Hand-run figures of label printing: 10,000 addresses on A4 label sheets to a
// PDF through the page engine, against a plain writer that lays out the same
// labels and draws the same sheets to a PDF with one QPainter drawText per
// text item in the same fonts, sizes and places (an address line is one item;
// the postal codes and member numbers, which the layout places character by
// character at its own pitch, are one item per character), and the frames.
// Then the page preview stepping through 500 sheets with its next-page button,
// against a plain preview that draws the same sheets with the same writer on
// paper of the preview's size at the zoom the window opens with, clears it for
// each sheet and shows it in a label. Both sides run alternately, best of
// three each, on wall and processor time. After the timing: the text of every
// sheet of both PDFs, as poppler's pdftotext reads it back, must be the same;
// and for every sheet of the preview, what both sides draw on it is recorded
// (each contour of each glyph's outline and each frame, in the paper's pixels)
// and must be the same things at the same places, within a pixel. Our side is
// recorded as the engine draws the shown page again from its command log, in
// jobs short enough for the log to hold every page; that page drawn again on
// paper must be the preview's own paper pixel for pixel, and that paper the
// same as in one run of all 500 sheets, as timed. Also prints the
// peak memory after 1,000 and 10,000 labels and fails when memory grew with
// the pages (the pages must not all be held).
//
// "labelbench compare" runs the preview comparison alone.
#include "bench/benchkit.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "directmail/addressprint.h"
#include "printing/p3keis.h"
#include "printing/preview.h"
#include "printing/previewsource.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <utility>
#include <sys/resource.h>

using namespace directmail;

namespace {

constexpr int Rounds = 3;

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

HagakiAddressTable addresses(int n)
{
    HagakiAddressTable t;
    for (int i = 1; i <= n; ++i)
        t.addresses.append({QStringLiteral("1000001"), QStringLiteral("東京都千代田区千代田%1-1").arg(i),
                            QStringLiteral("皇居ハイツ%1号").arg(i % 300), QString(), QStringLiteral("山田太郎"),
                            QStringLiteral("様"), QString::number(i).rightJustified(7, QLatin1Char('0'))});
    t.strSndZip = QStringLiteral("1500001");
    t.strSndAdr1 = QStringLiteral("東京都渋谷区神宮前1-1");
    t.strSndNam = QStringLiteral("本店");
    return t;
}

HagakiApiParm sheetParm()
{
    HagakiApiParm p;
    p.intPageH = 297; p.intPageW = 210;
    p.intPageK1 = p.intPageK2 = p.intPageK3 = p.intPageK4 = 1;
    p.sngPrmA = 21.5f; p.sngPrmE = 18.6f; p.intPrmY = 2; p.intPrmT = 6; p.sngPrmB = 86.4f; p.sngPrmC = 42.3f;
    return p;
}

HagakiSettings sheetSettings(int n)
{
    HagakiSettings s = SP_DefaultHagakiSettings(n);
    s.intSasi = 2;
    s.intKain = 2;
    return s;
}

// Our side: the address print run on the engine, to "LPT" (a PDF) or "SCR".
int ours(printing::P3Keis &e, const HagakiAddressTable &t, const QString &device)
{
    int pages = 0;
    e.hooks.pageHook = [&pages](const QStringList &) { ++pages; };
    const HagakiApiParm p = sheetParm();
    AddressPrintJob job;
    job.engine = &e;
    job.table = &t;
    job.parm = &p;
    job.kind = QStringLiteral("TK");
    SP_RunAddressPrint(job, device, sheetSettings(int(t.addresses.size())));
    return pages;
}

int oursToPdf(const QString &pdf, const HagakiAddressTable &t)
{
    printing::P3Keis e;
    e.pdfTarget = pdf;
    return ours(e, t, QStringLiteral("LPT"));
}

// The preview window of the program, stepped on with its next-page button;
// onSheet, when given, sees the engine at each sheet the window shows.
int oursInPreview(const HagakiAddressTable &t, const std::function<void(printing::P3Keis &)> &onSheet = {})
{
    printing::P3Keis e;
    printing::installPrintWindows(e);
    int shown = 0;
    printing::setPreviewRunner([&](QDialog &w) {
        ++shown;
        if (onSheet)
            onSheet(e);
        static_cast<printing::FRM_P3keis1 &>(w).cmdNEXTPAGE->click();
    });
    ours(e, t, QStringLiteral("SCR"));
    printing::setPreviewRunner({});
    return shown;
}

// ---- the plain writer

double roundEven(double v) { return std::nearbyint(v); }

// Draws the labels' items with plain QPainter calls on any device, in twips
// scaled to the device's resolution as the engine scales its own, with the
// frames in the engine's pen for that device (three pixels wide on the
// printer, one on the preview's paper).
class PlainWriter {
public:
    explicit PlainWriter(double frameWidth) : m_frameWidth(frameWidth) {}
    void begin(QPaintDevice *device)
    {
        m_painter.begin(device);
        m_painter.scale(device->logicalDpiX() / 1440.0, device->logicalDpiY() / 1440.0);
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    }
    void end() { m_painter.end(); }
    void font(const QString &family, float points)
    {
        const QString key = family + QString::number(points);
        auto f = m_fonts.find(key);
        if (f == m_fonts.end()) {
            QFont font(family);
            font.setPixelSize(std::max(1, int(std::lrint(points * 20.0))));
            f = m_fonts.insert(key, {font, QFontMetricsF(font).ascent()});
        }
        m_painter.setFont(f->font);
        m_ascent = f->ascent;
    }
    // One item at (down, across) mm from the sheet's margins of 1 mm.
    void text(double down, double across, const QString &t)
    {
        m_painter.drawText(QPointF(std::lrint((1 + across) * 56.7), std::lrint((1 + down) * 56.7) + m_ascent), t);
    }
    void frame(double down, double across, double down2, double across2)
    {
        QPen pen(Qt::black);
        pen.setCosmetic(true);
        pen.setWidthF(m_frameWidth);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRectF(QPointF((1 + across) * 56.7, (1 + down) * 56.7),
                                  QPointF((1 + across2) * 56.7, (1 + down2) * 56.7)).normalized());
        QPen ink(Qt::black);
        ink.setCosmetic(true);
        m_painter.setPen(ink);
    }

private:
    struct Font {
        QFont font;
        double ascent;
    };
    double m_frameWidth;
    QPainter m_painter;
    QHash<QString, Font> m_fonts;
    double m_ascent = 0;
};

// The labels of a table a sheet at a time, laid out by the label layout.
class SheetLayout {
public:
    explicit SheetLayout(const HagakiAddressTable &t)
        : m_table(t), m_settings(sheetSettings(int(t.addresses.size()))), m_p(std::make_unique<TakkuPrnParm>())
    {
        const HagakiApiParm a = sheetParm();
        m_p->intPrmY = a.intPrmY; m_p->intPrmT = a.intPrmT;
        m_p->sngPrmA = a.sngPrmA; m_p->sngPrmB = a.sngPrmB; m_p->sngPrmC = a.sngPrmC; m_p->sngPrmE = a.sngPrmE;
    }
    // The next sheet's labels; null after the last.
    const TakkuPrnParm *next()
    {
        const int perSheet = m_p->intPrmY * m_p->intPrmT;
        int n = 0;
        for (; n < perSheet && m_next < m_table.addresses.size(); ++m_next) {
            m_p->intLabelSu = qint16(++n);
            SP_LayoutLabelInto(m_table.addresses.at(m_next), m_table, m_settings, n, *m_p);
        }
        return n ? m_p.get() : nullptr;
    }

private:
    const HagakiAddressTable &m_table;
    const HagakiSettings m_settings;
    std::unique_ptr<TakkuPrnParm> m_p;
    qsizetype m_next = 0;
};

void plainSheet(PlainWriter &w, const TakkuPrnParm &p)
{
    const int cells = p.intPrmY * p.intPrmT;
    std::vector<double> X(cells + 1), Y(cells + 1);
    for (int r = 1; r <= p.intPrmT; ++r)
        for (int c = 1; c <= p.intPrmY; ++c) {
            const int g = (r - 1) * p.intPrmY + c;
            X[g] = p.sngPrmA + (r - 1) * (p.sngPrmC + p.sngPrmZ) - 7.5;
            Y[g] = p.sngPrmE + (c - 1) * (p.sngPrmB + p.sngPrmD) - 4;
        }
    const QString mincho = printing::fontFamilyFor(1, QString()), gothic = printing::fontFamilyFor(2, QString());
    const double zipMm = SP_PointToMm(p.sngZipSize), sndZipMm = SP_PointToMm(p.sngSndZipSize);
    for (int n = 1; n <= p.intLabelSu; ++n) {
        const int g = n;
        w.font(gothic, p.sngZipSize);
        const QString zip = p.strAdrZip[n];
        const QString z = textutil::toFullWidth(QStringLiteral("〒") + zip.left(3) + QStringLiteral("-") + zip.mid(3, 4));
        for (int k = 0; k < z.size(); ++k)
            w.text(X[g] + 4, Y[g] + 2 + k * zipMm, QString(z[k]));
        double before = 0;
        for (int j = 1; j <= p.intAdrSu[n]; ++j) {
            w.font(printing::fontFamilyFor(p.intFntKbn[n][j], p.strFnt[n][j]), p.sngSize[n][j]);
            const double lift = (j == 4 && p.strLine[n][3].trimmed().isEmpty()) ? 2 : 0;
            w.text(X[g] + 2 * zipMm + 2 + before - lift, Y[g] + 7, textutil::toFullWidth(p.strLine[n][j]));
            before += SP_PointToMm(p.sngSize[n][j]);
        }
        w.font(mincho, p.sngSndZipSize);
        const QString s =
            textutil::toFullWidth(QStringLiteral("〒") + p.strSndZip.left(3) + QStringLiteral("-") + p.strSndZip.mid(3, 4));
        for (int k = 0; k < s.size(); ++k)
            w.text(X[g] + 2 + p.sngSndDown, Y[g] + 2 + p.sngSndAcross + 7 + k * sndZipMm, QString(s[k]));
        double sBefore = 0;
        for (int j = 1; j <= p.intSndSu; ++j) {
            w.font(printing::fontFamilyFor(p.intSndFntKbn[j], p.strSndFnt[j]), p.sngSndSize[j]);
            w.text(X[g] + 2 * sndZipMm + sBefore + p.sngSndDown, Y[g] + 10 + p.sngSndAcross,
                   textutil::toFullWidth(p.strSndLine[j]));
            sBefore += SP_PointToMm(p.sngSndSize[j]);
        }
    }
    const double pitch = 0.5 + roundEven(cellMm(p.sngKaiBanSize) * 0.5);
    w.font(gothic, p.sngKaiBanSize);
    for (int n = 1; n <= p.intLabelSu; ++n) {
        const QString num = textutil::toHalfWidth(QStringLiteral("[") + p.strAdrKaiBan[n] + QStringLiteral("]"));
        for (int k = 0; k < num.size(); ++k)
            w.text(X[n] + p.sngPrmC - 8, Y[n] + 3 + k * pitch, QString(num[k]));
    }
    for (int g = 1; g <= cells; ++g)
        w.frame(X[g], Y[g], X[g] + p.sngPrmC, Y[g] + p.sngPrmB);
}

int plainToPdf(const QString &pdf, const HagakiAddressTable &t)
{
    textfile::AtomicFile file(pdf);
    file.open(QIODevice::WriteOnly);
    auto writer = std::make_unique<QPdfWriter>(&file);
    writer->setResolution(600);
    writer->setPageSize(QPageSize(QPageSize::A4));
    writer->setPageOrientation(QPageLayout::Portrait);
    writer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    PlainWriter w(3);
    w.begin(writer.get());
    SheetLayout sheets(t);
    int n = 0;
    while (const TakkuPrnParm *p = sheets.next()) {
        if (n++)
            writer->newPage();
        plainSheet(w, *p);
    }
    w.end();
    writer.reset();
    file.commit();
    return n;
}

// The preview's paper as the engine makes it for the zoom the window opens
// with (100 %): the sheet in screen pixels of 15 twips.
QImage previewPaper()
{
    const HagakiApiParm a = sheetParm();
    QImage paper(int(std::lrint(a.intPageW * 56.7 / 15)), int(std::lrint(a.intPageH * 56.7 / 15)),
                 QImage::Format_RGB32);
    paper.fill(Qt::white);
    return paper;
}

// The plain preview: each sheet drawn on the paper, cleared for the next one,
// and shown in a label, one sheet at a time.
int plainInPreview(const HagakiAddressTable &t)
{
    QImage paper = previewPaper();
    QLabel shown;
    PlainWriter w(1);
    SheetLayout sheets(t);
    int n = 0;
    while (const TakkuPrnParm *p = sheets.next()) {
        if (n++)
            paper.fill(Qt::white);
        w.begin(&paper);
        plainSheet(w, *p);
        w.end();
        shown.setPixmap(QPixmap::fromImage(paper));
    }
    return n;
}

// ---- what a side draws, recorded

// One thing drawn, in the paper's pixels: a contour of a filled outline (text
// comes as the outlines of its glyphs, so a line drawn as one run of glyphs
// and one drawn as several pieces of text compare alike), or a frame or line.
struct Drawn {
    bool frame = false;
    QRgb colour = 0;
    double penWidth = 0;
    QPolygonF points;
    QByteArray kinds; // of a contour: each point's element type (a point of a line, a curve's control point)
    QRectF bounds;
    QString text; // the text it belongs to, where the painter said it
};

class Recording : public QPaintEngine {
public:
    Recording() : QPaintEngine(QPaintEngine::AllFeatures) {}
    std::vector<Drawn> drawn;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &s) override
    {
        if (s.state() & QPaintEngine::DirtyTransform)
            m_transform = s.transform();
        if (s.state() & QPaintEngine::DirtyPen)
            m_pen = s.pen();
        if (s.state() & QPaintEngine::DirtyBrush)
            m_brush = s.brush();
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        m_text = item.text();
        QPaintEngine::drawTextItem(p, item); // the glyphs' outlines, through drawPath
        m_text.clear();
    }
    // Each contour as the font gives it, its points and curves' control points
    // in the paper's pixels.
    void drawPath(const QPainterPath &path) override
    {
        QPolygonF points;
        QByteArray kinds;
        for (int i = 0; i <= path.elementCount(); ++i) {
            if (i == path.elementCount() || (path.elementAt(i).isMoveTo() && i > 0)) {
                add(false, m_brush.color(), 0, points, kinds);
                points.clear();
                kinds.clear();
            }
            if (i < path.elementCount()) {
                const QPainterPath::Element &el = path.elementAt(i);
                points << m_transform.map(QPointF(el.x, el.y));
                kinds += char(el.type);
            }
        }
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override
    {
        add(false, m_brush.color(), 0, m_transform.map(QPolygonF(QList<QPointF>(points, points + count))));
    }
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(true, m_pen.color(), m_pen.widthF(), m_transform.map(QPolygonF(rects[i])));
    }
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(true, m_pen.color(), m_pen.widthF(), m_transform.map(QPolygonF({lines[i].p1(), lines[i].p2()})));
    }
    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override
    {
        add(false, QColor(), 0, m_transform.map(QPolygonF(r)));
    }

private:
    void add(bool frame, const QColor &colour, double width, const QPolygonF &points, const QByteArray &kinds = {})
    {
        if (!points.isEmpty())
            drawn.push_back({frame, colour.rgba(), width, points, kinds, points.boundingRect(), m_text});
    }
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    QString m_text;
};

// A device of the paper's size and resolution that records what is drawn on it.
class Recorder : public QPaintDevice {
public:
    explicit Recorder(const QImage &paper) : m_paper(paper) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    std::vector<Drawn> take() { return std::exchange(m_engine.drawn, {}); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_paper.width();
        case PdmHeight: return m_paper.height();
        case PdmWidthMM: return m_paper.widthMM();
        case PdmHeightMM: return m_paper.heightMM();
        case PdmNumColors: return m_paper.colorCount();
        case PdmDepth: return m_paper.depth();
        case PdmDpiX: return m_paper.logicalDpiX();
        case PdmDpiY: return m_paper.logicalDpiY();
        case PdmPhysicalDpiX: return m_paper.physicalDpiX();
        case PdmPhysicalDpiY: return m_paper.physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QImage &m_paper;
    mutable Recording m_engine;
};

// Where a thing drawn stands, in mm from the sheet's corner, and what it is.
QString describe(const Drawn &d)
{
    const double mm = 15 / 56.7;
    QString what = d.frame ? QStringLiteral("a frame") : QStringLiteral("a stroke");
    if (!d.text.isEmpty())
        what += QStringLiteral(" of \"") + d.text + QStringLiteral("\"");
    return what + QStringLiteral(" at %1 mm across, %2 mm down").arg(d.bounds.left() * mm, 0, 'f', 1)
                      .arg(d.bounds.top() * mm, 0, 'f', 1);
}

// Both sides drew the same things at the same places: every contour and frame
// of one side has one of the other with the same ink and pen, the same number
// of points and each point within a pixel. Empty when they did; else what
// differs first.
QString firstDifference(const std::vector<Drawn> &ours, const std::vector<Drawn> &plain)
{
    constexpr double Pixel = 1.0;
    std::vector<size_t> order(ours.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return ours[a].bounds.left() < ours[b].bounds.left(); });
    std::vector<bool> taken(ours.size(), false);
    const auto alike = [&](const Drawn &a, const Drawn &b) {
        if (a.frame != b.frame || a.colour != b.colour || a.penWidth != b.penWidth || a.kinds != b.kinds ||
            a.points.size() != b.points.size())
            return false;
        for (qsizetype k = 0; k < a.points.size(); ++k)
            if (std::abs(a.points[k].x() - b.points[k].x()) > Pixel || std::abs(a.points[k].y() - b.points[k].y()) > Pixel)
                return false;
        return true;
    };
    for (const Drawn &r : plain) {
        auto at = std::lower_bound(order.begin(), order.end(), r.bounds.left() - Pixel,
                                   [&](size_t i, double left) { return ours[i].bounds.left() < left; });
        bool found = false;
        for (; !found && at != order.end() && ours[*at].bounds.left() <= r.bounds.left() + Pixel; ++at)
            if (!taken[*at] && alike(ours[*at], r))
                taken[*at] = found = true;
        if (!found)
            return QStringLiteral("the plain drawing has ") + describe(r) + QStringLiteral(" that ours has not");
    }
    for (size_t i = 0; i < ours.size(); ++i)
        if (!taken[i])
            return QStringLiteral("ours has ") + describe(ours[i]) + QStringLiteral(" that the plain drawing has not");
    return QString();
}

// Sheets per job of the comparison: few enough that the engine's command log
// holds all their pages, so each page can be drawn again from it.
constexpr int ComparedSheets = 50;

size_t fingerprint(const QImage &paper) { return qHashBits(paper.constBits(), size_t(paper.sizeInBytes())); }

// Every sheet of the preview against the plain drawing of the same sheet. Our
// preview runs in jobs of ComparedSheets sheets, each sheet's paper the same
// as in one run of all the sheets, the run that was timed; at each sheet it
// shows, the engine draws the page again from its log, once on paper, which
// must be what the preview shows pixel for pixel, and once on a recorder. The
// plain side draws the same sheet on a recorder as it draws it on its paper.
bool samePreview(const HagakiAddressTable &t)
{
    std::vector<size_t> wholeRun;
    oursInPreview(t, [&](printing::P3Keis &e) { wholeRun.push_back(fingerprint(e.paper())); });
    const QImage paper = previewPaper();
    Recorder ourRecorder(paper), plainRecorder(paper);
    SheetLayout sheets(t);
    PlainWriter plain(1);
    int sheet = 0;
    qsizetype items = 0;
    QString differs;
    const qsizetype perJob = qsizetype(ComparedSheets) * 12;
    for (qsizetype from = 0; from < t.addresses.size() && differs.isEmpty(); from += perJob) {
        HagakiAddressTable job = t;
        job.addresses = t.addresses.mid(from, perJob);
        oursInPreview(job, [&](printing::P3Keis &e) {
            if (!differs.isEmpty())
                return;
            ++sheet;
            const TakkuPrnParm *p = sheets.next();
            if (!p) {
                differs = QStringLiteral("ours shows more sheets");
                return;
            }
            if (e.paper().size() != paper.size() || !e.pageHeld(e.currentPage())) {
                differs = QStringLiteral("the preview's paper is not the plain one's, or its page is not held");
                return;
            }
            if (size_t(sheet) > wholeRun.size() || fingerprint(e.paper()) != wholeRun[size_t(sheet) - 1]) {
                differs = QStringLiteral("the preview shows this sheet otherwise in one run of all the sheets");
                return;
            }
            QImage again = previewPaper();
            e.replayOnto(&again, e.currentPage(), e.currentPage(), 100);
            if (again != e.paper()) {
                differs = QStringLiteral("the page drawn again is not what the preview shows");
                return;
            }
            e.replayOnto(&ourRecorder, e.currentPage(), e.currentPage(), 100);
            plain.begin(&plainRecorder);
            plainSheet(plain, *p);
            plain.end();
            const std::vector<Drawn> a = ourRecorder.take(), b = plainRecorder.take();
            items += qsizetype(b.size());
            differs = firstDifference(a, b);
        });
    }
    if (differs.isEmpty() && sheets.next())
        differs = QStringLiteral("the plain drawing has more sheets");
    if (differs.isEmpty() && size_t(sheet) != wholeRun.size())
        differs = QStringLiteral("one run of all the sheets shows more");
    if (!differs.isEmpty()) {
        std::printf("preview, sheet %d: %s\n", sheet, qPrintable(differs));
        return false;
    }
    std::printf("preview drawn again: %d sheets, %lld contours and frames, the same on both sides\n", sheet,
                static_cast<long long>(items));
    return true;
}

// The text of each sheet of a PDF as pdftotext reads it, in reading order.
QStringList sheetTexts(const QString &pdf)
{
    bool ok = false;
    const QByteArray text = benchkit::toolOutput(
        QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")}, &ok);
    if (!ok) {
        std::printf("pdftotext could not read %s\n", qPrintable(pdf));
        return {};
    }
    QStringList sheets = QString::fromUtf8(text).split(QLatin1Char('\f'));
    sheets.removeLast(); // after the form feed that ends the last sheet
    return sheets;
}

// Every sheet of ours with the same text as the plain writer's, line by line;
// the first difference is printed.
bool sameLabels(const QString &oursPdf, const QString &plainPdf)
{
    const QStringList ours = sheetTexts(oursPdf), plain = sheetTexts(plainPdf);
    if (ours.isEmpty() || ours.size() != plain.size()) {
        std::printf("labels: %lld sheets of text, the plain writer %lld\n", static_cast<long long>(ours.size()),
                    static_cast<long long>(plain.size()));
        return false;
    }
    for (qsizetype s = 0; s < ours.size(); ++s) {
        if (ours[s] == plain[s])
            continue;
        const QStringList a = ours[s].split(QLatin1Char('\n')), b = plain[s].split(QLatin1Char('\n'));
        qsizetype l = 0;
        while (l < a.size() && l < b.size() && a[l] == b[l])
            ++l;
        std::printf("labels, sheet %lld, line %lld: \"%s\", the plain writer \"%s\"\n", static_cast<long long>(s + 1),
                    static_cast<long long>(l + 1), qPrintable(a.value(l)), qPrintable(b.value(l)));
        return false;
    }
    std::printf("labels read back: %lld sheets, %lld characters of text, the same on both sides\n",
                static_cast<long long>(ours.size()), static_cast<long long>(ours.join(QString()).size()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    benchkit::Verdict verdict(1.5);
    // "labelbench preview", "labelbench plainpreview" or "labelbench pdf": one run of that side only, for a profile.
    if (app.arguments().size() > 1) {
        const HagakiAddressTable t = addresses(500 * 12);
        if (app.arguments().at(1) == QLatin1String("preview"))
            std::printf("%d sheets shown\n", oursInPreview(t));
        else if (app.arguments().at(1) == QLatin1String("compare"))
            return samePreview(t) ? 0 : 1;
        else if (app.arguments().at(1) == QLatin1String("plainpreview"))
            std::printf("%d sheets shown plainly\n", plainInPreview(t));
        else
            std::printf("%d sheets printed\n", oursToPdf(dir.filePath("profile.pdf"), t));
        return 0;
    }

    // Memory: 1,000 then 10,000 labels, each once.
    const HagakiAddressTable t1 = addresses(1000), t10 = addresses(10000);
    const int smallPages = oursToPdf(dir.filePath("1000.pdf"), t1);
    const long small = peakKb();
    const int largePages = oursToPdf(dir.filePath("10000.pdf"), t10);
    const long large = peakKb();
    const qint64 size = QFileInfo(dir.filePath("10000.pdf")).size();
    std::printf("1,000 labels: %d sheets, peak %ld MB; 10,000 labels: %d sheets, peak %ld MB, PDF %lld KB\n",
                smallPages, small / 1024, largePages, large / 1024, size / 1024);
    const long growth = (large - small) / 1024;
    std::printf("memory growth from 1,000 to 10,000 labels: %ld MB\n", growth);
    if (largePages != 834 || growth > 40)
        verdict.fail();

    int plainSheets = 0;
    const benchkit::Pair pdf = benchkit::alternate(
        Rounds, [&] { oursToPdf(dir.filePath("ours.pdf"), t10); },
        [&] { plainSheets = plainToPdf(dir.filePath("plain.pdf"), t10); });
    std::printf("plain writer: %d sheets, PDF %lld KB\n", plainSheets, QFileInfo(dir.filePath("plain.pdf")).size() / 1024);
    benchkit::show("10,000 labels to PDF, engine / plain writer", pdf);
    verdict.add("labels to PDF", pdf,
                plainSheets == 834 && sameLabels(dir.filePath("ours.pdf"), dir.filePath("plain.pdf")));

    const HagakiAddressTable t500 = addresses(500 * 12);
    int shown = 0, plainShown = 0;
    const benchkit::Pair preview = benchkit::alternate(
        Rounds, [&] { shown = oursInPreview(t500); }, [&] { plainShown = plainInPreview(t500); });
    benchkit::show("500 sheets in the preview / plain preview", preview);
    verdict.add("preview", preview, shown == 500 && plainShown == 500 && samePreview(t500));
    return verdict.finish();
}
