// Hand-run figures of label printing: 10,000 addresses on A4 label sheets to a
// PDF through the page engine. Prints the time and the peak memory after 1,000
// and after 10,000 labels, and fails when memory grew with the pages (the
// pages must not all be held) or the print took too long.
#include "directmail/addressprint.h"
#include "printing/p3keis.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace directmail;

namespace {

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

double run(const QString &pdf, int n, long *kb, int *pages)
{
    printing::P3Keis e;
    e.pdfTarget = pdf;
    *pages = 0;
    e.hooks.pageHook = [pages](const QStringList &) { ++*pages; };
    HagakiApiParm p;
    p.intPageH = 297; p.intPageW = 210;
    p.intPageK1 = p.intPageK2 = p.intPageK3 = p.intPageK4 = 1;
    p.sngPrmA = 21.5f; p.sngPrmE = 18.6f; p.intPrmY = 2; p.intPrmT = 6; p.sngPrmB = 86.4f; p.sngPrmC = 42.3f;
    const HagakiAddressTable t = addresses(n);
    HagakiSettings s = SP_DefaultHagakiSettings(n);
    s.intSasi = 2;
    s.intKain = 2;
    AddressPrintJob job;
    job.engine = &e;
    job.table = &t;
    job.parm = &p;
    job.kind = QStringLiteral("TK");
    QElapsedTimer timer;
    timer.start();
    SP_RunAddressPrint(job, QStringLiteral("LPT"), s);
    const double seconds = timer.elapsed() / 1000.0;
    *kb = peakKb();
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    long small = 0, large = 0;
    int smallPages = 0, largePages = 0;
    const double t1 = run(dir.filePath("1000.pdf"), 1000, &small, &smallPages);
    const double t2 = run(dir.filePath("10000.pdf"), 10000, &large, &largePages);
    const qint64 size = QFileInfo(dir.filePath("10000.pdf")).size();
    std::printf("1,000 labels:  %.2f s, %d sheets, peak %ld MB\n", t1, smallPages, small / 1024);
    std::printf("10,000 labels: %.2f s, %d sheets, peak %ld MB, PDF %lld KB\n", t2, largePages, large / 1024,
                size / 1024);
    const long growth = (large - small) / 1024;
    std::printf("memory growth from 1,000 to 10,000 labels: %ld MB\n", growth);
    if (largePages != 834 || growth > 40 || t2 > 120) {
        std::printf("FAIL\n");
        return 1;
    }
    return 0;
}
