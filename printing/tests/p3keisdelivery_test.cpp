// Pages reach the page hook only once the printer (here: its PDF file) has
// taken the document, and a target that cannot be opened is refused at "OPN".
#include "printing_fixture.h"
#include "common/msgbox.h"
#include "common/testsupport/testsupport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <sys/resource.h>

using namespace printing;

namespace {

struct Job {
    P3Keis e;
    QStringList reported;
    P3KeisParm p;
    explicit Job(const QString &pdf)
    {
        e.pdfTarget = pdf;
        e.hooks.pageHook = [this](const QStringList &keys) { reported << keys[0]; };
        PrintFormatRecord f;
        f.intPaperHeight = 148; f.intPaperWidth = 100; f.intPaperSize = 43; f.intOrientation = 1;
        e.setPrintFormat(f);
        p.strIOkbn = "LPT";
        p.strOpenMode = "OUT";
        p.intFirstPage = -1;
    }
    QString page(const QString &key, const QString &text)
    {
        p.strKMkubun = "MOJ";
        p.intFontKind = 1;
        p.sngFontSize = 12;
        p.sngY1 = 20; p.sngX1 = 10;
        e.call("PRN", text, p);
        p.strPageKey[0] = key;
        return e.call("KAI", " ", p);
    }
};

} // namespace

TEST_F(PrintingFixture, PagesAreReportedOnlyAfterTheDocumentIsHandedOver)
{
    Job j(path("three.pdf"));
    ASSERT_EQ(j.e.call("OPN", " ", j.p), "OK");
    for (const char *k : {"0000001", "0000002", "0000003"})
        j.page(k, QStringLiteral("宛名"));
    EXPECT_TRUE(j.reported.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("three.pdf"))); // nothing delivered yet
    j.page(" ", QStringLiteral("last")); // a blank key still is a page for the hook to see
    EXPECT_EQ(j.e.call("CLS", " ", j.p), "OK");
    EXPECT_EQ(j.reported, (QStringList{"0000001", "0000002", "0000003", " "}));
    EXPECT_TRUE(runTool("pdfinfo", {path("three.pdf")}).contains(QRegularExpression("Pages:\\s+4\\n")));
}

TEST_F(PrintingFixture, TargetThatCannotBeOpenedIsRefusedAtOpen)
{
    msgbox::Recorder rec(msgbox::Answer::Ok);
    Job j(path("no/such/folder/out.pdf"));
    EXPECT_EQ(j.e.call("OPN", " ", j.p), "NG");
    EXPECT_TRUE(rec.lastText().startsWith(QStringLiteral("印刷先を開けません。"))) << rec.lastText().toStdString();
    EXPECT_TRUE(j.reported.isEmpty());
}

TEST_F(PrintingFixture, DocumentThatCannotBeWrittenOutReportsNoPage)
{
    msgbox::Recorder rec(msgbox::Answer::Ok);
    Job j(path("full.pdf"));
    ASSERT_EQ(j.e.call("OPN", " ", j.p), "OK");
    for (int i = 1; i <= 30; ++i)
        j.page(QString::number(i), QString(200, QChar(u'宛')));
    // The disk fills up while the document is written out.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const QString closed = j.e.call("CLS", " ", j.p);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(closed, "NG");
    EXPECT_TRUE(j.reported.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("full.pdf")));
    EXPECT_TRUE(rec.lastText().startsWith(QStringLiteral("印刷できませんでした。")));
}
