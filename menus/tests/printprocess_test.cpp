// The print programs as a new shop runs them: no printer installed, the
// customer card and the customer list printed to PDF files and read back, and
// the card's preview (what F7 of the customer screen asks for) shown on a real
// X screen, paged and broken off with the keys.
#include "menus/tests/menufixture.h"

#include "common/database.h"
#include "common/jobrequest.h"
#include "common/switching.h"
#include "common/testsupport/testsupport.h"
#include "data/records.h"
#include "data/tables.h"
#include "printing/printformat.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QDeadlineTimer>
#include <QTest>

namespace {

struct PrintRun {
    MenuInstallation inst;
    ProgramRun run{inst};
    QString pdfFolder;

    bool ready()
    {
        if (!inst.ok || !printing::SP_WriteDefaultPrintFormatFile(tav::ctx().paths.printFormatFile))
            return false;
        if (SP_RebuildWorkDatabase().status != QLatin1String("OK"))
            return false;
        SP_OpenDatabases();
        Database &db = SP_Db();
        for (int i = 1; i <= 3; ++i) {
            CustomerRecord c;
            c.M1KaiBan = QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
            c.M1MisBan = QStringLiteral("0001");
            c.M1KikBan = QStringLiteral("01");
            c.M1KhNamZ = QStringList{"山田花子", "鈴木一郎", "佐藤次郎"}[i - 1];
            c.M1KhNamH = QStringLiteral("ﾃｽﾄ");
            c.M1KhSraB = QStringLiteral("20240105");
            c.M1SakPoG = 100 * i;
            Statement st = db.prepare(tables::insertSql(tables::customerTable()));
            SP_PutCustomerRecord(st, c);
            st.exec();
        }
        SP_CloseDatabases();
        pdfFolder = inst.dir.path() + "/pdf";
        QDir().mkpath(pdfFolder);
        return true;
    }
    // Starts a report program on its job request and waits for its end.
    QString print(const QString &code, const tav::JobRequestRecord &job, const QProcessEnvironment &extra = {})
    {
        if (!run.copyProgram(code))
            return QStringLiteral("not built");
        tav::SP_WriteLaunchToken(QStringLiteral("MN"));
        if (!tav::WriteJobRequest(job))
            return QStringLiteral("no job");
        QProcess p;
        QProcessEnvironment env = run.environment();
        env.insert("TAV_PDF_OUTPUT", pdfFolder);
        env.remove("TAV_TEST_MODE");
        for (const QString &k : extra.keys())
            env.insert(k, extra.value(k));
        p.setProcessEnvironment(env);
        p.setProgram(inst.program(code));
        p.setStandardErrorFile(inst.dir.path() + "/stderr", QIODevice::Append);
        p.start();
        if (!p.waitForFinished(60000)) {
            p.kill();
            return QStringLiteral("did not end");
        }
        return QString();
    }
    QString pdfText(const QString &prefix) const
    {
        const QStringList files = QDir(pdfFolder).entryList({prefix + "_*.pdf"}, QDir::Files);
        if (files.size() != 1)
            return QString();
        QProcess p;
        p.start("pdftotext", {"-layout", pdfFolder + "/" + files.first(), "-"});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

tav::JobRequestRecord cardJob(const QString &device)
{
    tav::JobRequestRecord job(tav::JobLayout::Report);
    job.setField(2, device); // field 1 empty: no caller to start again
    job.setField(3, QStringLiteral("OUT"));
    job.setField(5, QStringLiteral("0000001"));
    job.setField(6, QStringLiteral("0000002"));
    return job;
}

} // namespace

TEST(PrintProcess, CardAndListGoToPdfWithoutAPrinter)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this computer has a printer";
    PrintRun r;
    ASSERT_TRUE(r.ready());
    ASSERT_EQ(r.print("TAVA010P", cardJob("LPT")), QString());
    const QString card = r.pdfText("TAVA010P");
    EXPECT_TRUE(card.contains(QStringLiteral("ポイント顧客内容"))) << card.toStdString();
    EXPECT_TRUE(card.contains(QStringLiteral("山田花子")));
    EXPECT_TRUE(card.contains(QStringLiteral("鈴木一郎")));
    EXPECT_FALSE(card.contains(QStringLiteral("佐藤次郎"))); // outside the range asked for

    // The list of the members chosen: 48-byte records of the member list.
    QByteArray members;
    for (const char *m : {"0000001", "0000002", "0000003"})
        members += QByteArray(m).leftJustified(48, ' ');
    ASSERT_TRUE(tavtest::writeAll(tav::ctx().settings.workFolder + "TAVP010.KEY", members));
    tav::JobRequestRecord list(tav::JobLayout::Report);
    list.setField(2, QStringLiteral("LPT"));
    list.setField(3, QStringLiteral("OUT"));
    list.setField(7, QStringLiteral("01"));
    list.setField(8, QStringLiteral("1"));
    ASSERT_EQ(r.print("TAVP400P", list), QString());
    const QString text = r.pdfText("TAVP400P");
    EXPECT_TRUE(text.contains(QStringLiteral("ポイント顧客一覧"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("0001-01-0000003"))) << text.toStdString();
}

namespace {

// An X server of this test alone, on a display number nobody else uses.
struct XServer {
    QProcess server;
    QString display;
    bool start()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            return false;
        for (int n = 200 + int(QCoreApplication::applicationPid() % 300); n < 1000; n += 7) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            display = QStringLiteral(":%1").arg(n);
            // No reset when the last client leaves: a reset after each xdotool
            // look would now and then refuse the program's own connection.
            server.start("Xvfb", {display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
            if (!server.waitForStarted(5000))
                return false;
            for (int i = 0; i < 50; ++i) {
                QTest::qWait(100);
                if (server.state() != QProcess::Running)
                    break;
                if (xdotool({"getdisplaygeometry"}).contains("1280"))
                    return true;
            }
        }
        return false;
    }
    QString xdotool(const QStringList &args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The window of that name once it is on the screen.
    QString waitForWindow(const QString &name, int ms = 20000) const
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            const QString id = xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"}).section('\n', 0, 0);
            if (!id.isEmpty())
                return id;
            QTest::qWait(100);
        }
        return QString();
    }
    ~XServer()
    {
        server.terminate();
        server.waitForFinished(5000);
    }
};

} // namespace

TEST(PrintProcess, CardPreviewShowsOnTheScreenAndPagesWithTheKeys)
{
    XServer x;
    if (!x.start())
        TAV_SKIP_FOR_MISSING_PEER("no X server for the screen test");
    PrintRun r;
    ASSERT_TRUE(r.ready());
    ASSERT_TRUE(r.run.copyProgram("TAVA010P"));
    tav::SP_WriteLaunchToken(QStringLiteral("MN"));
    ASSERT_TRUE(tav::WriteJobRequest(cardJob("SCR"))); // what F7 of the customer screen hands over
    QProcess p;
    QProcessEnvironment env = r.run.environment();
    env.remove("TAV_TEST_MODE");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display);
    p.setProcessEnvironment(env);
    p.setProgram(r.inst.program("TAVA010P"));
    p.setStandardErrorFile(r.inst.dir.path() + "/stderr", QIODevice::Append);
    p.start();
    const QString window = x.waitForWindow("FRM_P3keis1");
    ASSERT_FALSE(window.isEmpty()) << tavtest::readAll(r.inst.dir.path() + "/stderr").toStdString();
    // Page Down on the first card's page goes on to the second, Esc asks to break off, Enter answers OK.
    x.xdotool({"windowactivate", "--sync", window});
    x.xdotool({"key", "--window", window, "Next"});
    QTest::qWait(500);
    EXPECT_EQ(p.state(), QProcess::Running); // the second page waits in the preview
    x.xdotool({"key", "--window", window, "Escape"});
    ASSERT_FALSE(x.waitForWindow(".*", 100).isEmpty());
    QTest::qWait(500);
    x.xdotool({"key", "Return"});
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    if (p.state() != QProcess::NotRunning)
        p.kill();
}

