// Hand-run figures of label printing: 10,000 addresses on A4 label sheets to a
// PDF through the page engine, against a plain writer that lays out the same
// labels and draws the same sheets to a PDF with one QPainter drawText per
// text item in the same fonts, sizes and places (an address line is one item;
// the postal codes and member numbers, which the layout places character by
// character at its own pitch, are one item per character), and the frames.
// Then the page preview stepping through 500 sheets against printing the same
// sheets to a PDF. Both sides run alternately, best of three each, on wall and
// processor time. The text of every sheet of both PDFs, as poppler's
// pdftotext reads it back after the timing, must be the same. Also prints the
// peak memory after 1,000 and 10,000 labels and fails when memory grew with
// the pages (the pages must not all be held).
#include "bench/benchkit.h"
#include "common/textutil.h"
#include "directmail/addressprint.h"
#include "printing/p3keis.h"
#include "printing/preview.h"
#include "printing/previewsource.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <memory>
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

// The preview window of the program, stepped on with its next-page button.
int oursInPreview(const HagakiAddressTable &t)
{
    printing::P3Keis e;
    printing::installPrintWindows(e);
    int shown = 0;
    printing::setPreviewRunner([&shown](QDialog &w) {
        ++shown;
        static_cast<printing::FRM_P3keis1 &>(w).cmdNEXTPAGE->click();
    });
    ours(e, t, QStringLiteral("SCR"));
    printing::setPreviewRunner({});
    return shown;
}

// ---- the plain writer

double roundEven(double v) { return std::nearbyint(v); }

class PlainWriter {
public:
    explicit PlainWriter(const QString &path) : m_file(path)
    {
        m_file.open(QIODevice::WriteOnly);
        m_pdf = std::make_unique<QPdfWriter>(&m_file);
        m_pdf->setResolution(600);
        m_pdf->setPageSize(QPageSize(QPageSize::A4));
        m_pdf->setPageOrientation(QPageLayout::Portrait);
        m_pdf->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        m_painter.begin(m_pdf.get());
        m_painter.scale(600 / 1440.0, 600 / 1440.0); // twips
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    }
    void newSheet()
    {
        if (m_sheets++)
            m_pdf->newPage();
    }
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
        pen.setWidthF(3);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRectF(QPointF((1 + across) * 56.7, (1 + down) * 56.7),
                                  QPointF((1 + across2) * 56.7, (1 + down2) * 56.7)).normalized());
        QPen ink(Qt::black);
        ink.setCosmetic(true);
        m_painter.setPen(ink);
    }
    int finish()
    {
        m_painter.end();
        m_pdf.reset();
        m_file.commit();
        return m_sheets;
    }

private:
    struct Font {
        QFont font;
        double ascent;
    };
    QSaveFile m_file;
    std::unique_ptr<QPdfWriter> m_pdf;
    QPainter m_painter;
    QHash<QString, Font> m_fonts;
    double m_ascent = 0;
    int m_sheets = 0;
};

void plainSheet(PlainWriter &w, const TakkuPrnParm &p)
{
    w.newSheet();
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
    const HagakiApiParm a = sheetParm();
    const HagakiSettings s = sheetSettings(int(t.addresses.size()));
    auto p = std::make_unique<TakkuPrnParm>();
    p->intPrmY = a.intPrmY; p->intPrmT = a.intPrmT;
    p->sngPrmA = a.sngPrmA; p->sngPrmB = a.sngPrmB; p->sngPrmC = a.sngPrmC; p->sngPrmE = a.sngPrmE;
    PlainWriter w(pdf);
    const int perSheet = a.intPrmY * a.intPrmT;
    int n = 0;
    for (const HagakiAddress &address : t.addresses) {
        p->intLabelSu = qint16(++n);
        SP_LayoutLabelInto(address, t, s, n, *p);
        if (n == perSheet) {
            plainSheet(w, *p);
            n = 0;
        }
    }
    if (n) {
        p->intLabelSu = qint16(n);
        plainSheet(w, *p);
    }
    return w.finish();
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
    // "labelbench preview" or "labelbench pdf": one run of that side only, for a profile.
    if (app.arguments().size() > 1) {
        const HagakiAddressTable t = addresses(500 * 12);
        if (app.arguments().at(1) == QLatin1String("preview"))
            std::printf("%d sheets shown\n", oursInPreview(t));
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
    int shown = 0;
    const benchkit::Pair preview = benchkit::alternate(
        Rounds, [&] { shown = oursInPreview(t500); }, [&] { oursToPdf(dir.filePath("500.pdf"), t500); });
    benchkit::show("500 sheets in the preview / to PDF", preview);
    verdict.add("preview", preview, shown == 500);
    return verdict.finish();
}
