#include "common/endprogram.h"
#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/switching.h"
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"
#include "common/files.h"
#include "common/outside.h"
#include "common/tests/programs/startreport.h"
#include "installation_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <unistd.h>

using tavtest::endMessage;
using tavtest::readAll;

namespace {


} // namespace

TEST(ReturnTable, RegisterLookupAndClearAtTheSlotOffsets)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    const QString path = tav::returnTablePath();
    tav::SP_RegisterCaller("TAVM010", "TAVA010");
    tav::SP_RegisterCaller("TAVM010", "TAVA010");
    tav::SP_RegisterCaller("TAVA010", "TAVP410PXY"); // cut to 8
    tav::SP_RegisterCaller("TAVM910", "TAVA010");    // same callee: its slot is refreshed
    QByteArray b = readAll(path);
    ASSERT_EQ(b.size(), 4864);
    EXPECT_EQ(b.mid(0, 6), "DUZDUZ");
    EXPECT_NE(b.mid(6, 3), "DUZ");
    EXPECT_EQ(b.mid(768, 16), "TAVM910 TAVA010 ");
    EXPECT_EQ(b.mid(2816, 16), "TAVA010 TAVP410P");

    EXPECT_EQ(tav::SP_LookupCaller("TAVA010"), "TAVM910");
    EXPECT_EQ(tav::SP_LookupCaller("TAVA010"), "TAVM910"); // not consumed
    EXPECT_EQ(tav::SP_LookupCaller("TAVP410P"), "TAVA010");
    EXPECT_EQ(tav::SP_LookupCaller("TAVP410PZZ"), "TAVA010"); // compared as 8 characters
    EXPECT_EQ(tav::SP_LookupCaller("TAVC010"), "");

    ASSERT_TRUE(tav::SP_ClearReturnTable());
    EXPECT_EQ(readAll(path), QByteArray(4864, ' '));
    EXPECT_EQ(tav::SP_LookupCaller("TAVA010"), "");

    // A table with no free slot and no slot for the callee ends the program.
    recfile::Record full(4864, ' ');
    for (int i = 1; i <= 256; ++i)
        ASSERT_TRUE(tav::registerCallerIn(full, "TAVM010", QString("P%1").arg(i)));
    EXPECT_FALSE(tav::registerCallerIn(full, "TAVM010", "TAVX999"));
    EXPECT_TRUE(tav::registerCallerIn(full, "TAVM910", "P7"));
    ASSERT_TRUE(recfile::writeRecord(path, full));
    EXPECT_FALSE(endMessage([] { tav::SP_RegisterCaller("TAVM010", "TAVX999"); }).isEmpty());
    EXPECT_EQ(tav::SP_LookupCaller("P7"), "TAVM910");
}

TEST(LaunchToken, WrittenCheckedAndDeleted)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    tav::SP_WriteLaunchToken("TAVM010");
    EXPECT_EQ(readAll(tav::launchTokenPath()), "TAVM010\r\n");

    const QString refuse = "メニューからしか起動できません";
    EXPECT_EQ(tav::launchTokenRefusal("TAVA010", 0, false), refuse);
    EXPECT_EQ(tav::launchTokenRefusal("TAVA010", 1, false), refuse);
    EXPECT_EQ(tav::launchTokenRefusal("TAVA010", 2, false), "");
    EXPECT_EQ(tav::launchTokenRefusal("MN", 0, false), "");
    EXPECT_EQ(tav::launchTokenRefusal("TAVA010", 0, true), "");

    tav::SP_DeleteLaunchToken();
    tav::SP_DeleteLaunchToken(); // absent: ignored
    EXPECT_FALSE(QFile::exists(tav::launchTokenPath()));
    tav::ctx().ownCode = "TAVA010";
    EXPECT_EQ(endMessage([] { tav::SP_LoadSystemSettings(); }), refuse);
    tav::ctx().ownCode = "MN";
    EXPECT_EQ(endMessage([] { tav::SP_LoadSystemSettings(); }), "");

    tav::ctx().settings.workFolder = inst.dir.path() + "/gone/";
    EXPECT_EQ(endMessage([] { tav::SP_WriteLaunchToken("TAVM010"); }),
              "実行に必要なフォルダ(" + inst.dir.path() + "/gone/) が見つかりません\r処理続行不可能");
}

TEST(StartProgram, MissingProgramsAndCodesThatNameNoProgram)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    const QString prog = inst.layout.programFolder;
    EXPECT_EQ(tav::programExecutable("TAVA010"), prog + "TAVA010");
    // a code written with a lower-case letter finds the program of the upper-case code
    ASSERT_TRUE(tavtest::writeAll(prog + "TAVD010P", "#!/bin/sh\n"));
    EXPECT_EQ(tav::programExecutable("TAVD010p"), prog + "TAVD010P");
    for (const char *bad : {"", "..", "../bin/sh", "/bin/sh", "a\\b"})
        EXPECT_EQ(tav::programExecutable(bad), "") << bad;

    EXPECT_EQ(endMessage([] { tav::SP_StartProgram("TAVX999"); }), "ｴﾗｰ53:TAVX999がありません");
    EXPECT_EQ(endMessage([] { tav::SP_StartProgramNoEnd("TAVX999"); }), "ｴﾗｰ53:TAVX999がありません");
    EXPECT_EQ(endMessage([] { tav::SP_StartProgram("../../bin/true"); }), "ｴﾗｰ53:../../bin/trueがありません");
    EXPECT_EQ(endMessage([] { tav::SP_StartProgram(""); }), ""); // returns without a message

    // A file that is not executable counts as missing.
    ASSERT_TRUE(tavtest::writeAll(prog + "TAVX998", "text"));
    msgbox::Recorder rec;
    EXPECT_EQ(tav::SP_TryStartProgram("TAVX998"), tav::StartResult::Missing);
    EXPECT_EQ(rec.lastText(), "ｴﾗｰ53:TAVX998がありません");
}

// A program that is there but cannot be run (a file that is no program, a
// script whose interpreter is missing) is no missing program: whichever way
// it is started, the shop is told that it could not be started and why, and
// the program that started it goes on (SP_StartProgram returns to its
// caller, which decides; the menus stay).
TEST(StartProgram, AProgramThatIsThereButCannotRunIsToldWithWhy)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    const QString prog = inst.layout.programFolder;
    const struct {
        const char *code;
        QByteArray content;
        int error;
        const char *reason;
    } cases[] = {
        {"TAVX997", "not a program\n", ENOEXEC, "実行できる形式のファイルではありません"},
        {"TAVX996", "#!/no/such/shell\n", ENOENT, "ファイルか、その実行に必要なファイルが見つかりません"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QString exe = prog + c.code;
        ASSERT_TRUE(tavtest::writeAll(exe, c.content));
        ASSERT_TRUE(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString told = tav::programNotStartedMessage(c.code, exe, c.error);
        EXPECT_TRUE(told.startsWith(QString::fromLatin1(c.code) + QStringLiteral("を起動できません(") + QString::fromUtf8(c.reason) + ")\r"))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(exe));
        EXPECT_TRUE(tavtest::readsAsJapanese(told)) << told.toStdString();
        QString whyNot;
        EXPECT_EQ(tav::startProgramProcess(c.code, &whyNot), tav::StartResult::Failed);
        EXPECT_EQ(whyNot, told);
        msgbox::Recorder rec;
        EXPECT_EQ(tav::SP_TryStartProgram(c.code), tav::StartResult::Failed);
        EXPECT_EQ(endMessage([&] { tav::SP_StartProgram(c.code); }), "");
        EXPECT_EQ(endMessage([&] { tav::SP_StartProgramNoEnd(c.code); }), "");
        QStringList texts;
        for (const auto &s : rec.shown)
            texts << s.text;
        EXPECT_EQ(texts, (QStringList{told, told, told}));
    }
    // An empty code still fails without a word: an exit with no caller.
    msgbox::Recorder rec;
    EXPECT_EQ(endMessage([] { tav::SP_StartProgram(""); }), "");
    EXPECT_TRUE(rec.shown.isEmpty());
}

// A program that used the office gave itself the office's bootstrap for its
// connection (URE_BOOTSTRAP): nothing it starts gets it, seen in the started
// processes' own environments. Neither a program of the suite (the menu it
// returns to), nor a command it waits for, nor the user's visible office, nor
// a program given an environment of its own.
TEST(StartProgram, NothingStartedGetsTheBootstrapOfTheOfficeConnection)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    const QString seen = inst.dir.path() + "/seen";
    // Each start copies its own environment (its /proc/<pid>/environ) beside the log.
    auto recorder = [&](const QString &path, const QString &as) {
        ASSERT_TRUE(tavtest::writeAll(path, "#!/bin/sh\ncp /proc/$$/environ '" + QFile::encodeName(seen + "." + as) + "'\n"));
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };
    recorder(inst.layout.programFolder + "TAVU001", "program");
    const QString command = inst.dir.path() + "/command", given = inst.dir.path() + "/given";
    recorder(command, "waited");
    recorder(given, "given");
    // A desktop office on a screen: its window-system plug-in beside it.
    const QString office = inst.dir.path() + "/office";
    recorder(office + "/soffice", "office");
    ASSERT_TRUE(tavtest::writeAll(office + "/libvclplug_gen.so", ""));
    const QString book = inst.dir.path() + "/一覧.xls";
    ASSERT_TRUE(tavtest::writeAll(book, "book"));

    const tavtest::ScopedEnv bootstrap("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc");
    const tavtest::ScopedEnv path("PATH", QFile::encodeName(office) + ":/usr/bin:/bin");
    const tavtest::ScopedEnv display("DISPLAY", ":99");
    const tavtest::ScopedEnv noLog("TAV_TEST_LOG", QByteArray());
    // The visible office's window settings go to a profile of the test's own.
    const tavtest::ScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(inst.dir.path() + "/config"));
    EXPECT_EQ(tav::startProgramProcess("TAVU001"), tav::StartResult::Started);
    EXPECT_TRUE(tav::SP_RunAndWait(command, 0, false, false));
    EXPECT_TRUE(SP_ShowBookInSpreadsheet(book));
    StartForUser withItsOwn{given, {}, {}, QProcessEnvironment::systemEnvironment()};
    EXPECT_TRUE(startForUser(withItsOwn));
    for (const char *as : {"program", "waited", "office", "given"}) {
        SCOPED_TRACE(as);
        const QString file = seen + "." + as;
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(file) && t.elapsed() < 20000)
            QThread::msleep(20);
        QThread::msleep(100); // the copy made whole
        const QList<QByteArray> environment = readAll(file).split('\0');
        EXPECT_TRUE(environment.contains("DISPLAY=:99"));
        for (const QByteArray &e : environment)
            EXPECT_FALSE(e.startsWith("URE_BOOTSTRAP=")) << e.toStdString();
    }
}

TEST(StartProgram, RunAndWaitWaitsForTheCommand)
{
    TempInstallation inst;
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(tav::SP_RunAndWait("sleep 0.3", 0, false, false));
    EXPECT_GE(t.elapsed(), 280);
    t.restart();
    EXPECT_FALSE(tav::SP_RunAndWait("sleep 3", 100, false, true));
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(tav::SP_RunAndWait("sleep 2", 0, true, false)); // running is enough
    EXPECT_FALSE(tav::SP_RunAndWait("no-such-command-of-the-shop", 0, false, false));
    EXPECT_FALSE(tav::SP_RunAndWait("", 0, false, false));
}

// A program started from a menu is the user's as the menu is: it gets the
// umask the menu was started with, not the menu's private one (and so takes
// it for the user's in turn), and nothing else of the menu: none of its open
// files, no signal it ignores or blocks. A command run and waited for too.
TEST(StartProgram, ProgramsStartedFromAMenuGetTheUmaskTheMenuWasStartedWith)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    const QString log = inst.dir.path() + "/started", command = inst.dir.path() + "/report";
    ASSERT_TRUE(tavtest::writeStartReportProgram(inst.layout.programFolder + "TAVU001", log));
    ASSERT_TRUE(tavtest::writeStartReportProgram(command, log));
    const tavtest::ProgramState held(inst.dir.path());
    ASSERT_TRUE(held.ok());
    const mode_t before = ::umask(022);
    keepNewFilesPrivate(); // as every program does when it starts
    EXPECT_EQ(tav::startProgramProcess("TAVU001"), tav::StartResult::Started);
    EXPECT_TRUE(tav::SP_RunAndWait(command + " waited", 0, false, false));
    ::umask(before);
    const QMap<QString, tavtest::StartedState> seen = tavtest::waitForStarts(log, 2);
    EXPECT_EQ(seen.keys(), (QStringList{"", "waited"}));
    tavtest::expectStartedWith(seen, "0022");
}

// Real processes: two small programs on an installation made by the installer.
class ProgramChain : public ::testing::Test {
protected:
    TempInstallation inst;
    QString log, messages;

    void SetUp() override
    {
        ASSERT_TRUE(inst.ok);
        for (const char *code : {"TAVT001", "TAVT002"}) {
            const QString from = builtProgramsFolder() + "/" + code;
            const QString to = inst.layout.programFolder + code;
            ASSERT_TRUE(::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ||
                        QFile::copy(from, to));
        }
        log = inst.dir.path() + "/log.txt";
        messages = inst.dir.path() + "/messages.txt";
        qputenv("TAV_TEST_LOG", log.toUtf8());
        qputenv("TAV_TEST_MESSAGES", messages.toUtf8());
        inst.load();
    }
    void TearDown() override
    {
        // The chains end by themselves: a program still running fails the test.
        const QStringList left = tavtest::endProcessesWithEnvironment("TAV_TEST_LOG", log.toUtf8(), 15000);
        EXPECT_TRUE(left.isEmpty()) << "programs still running after the test: " << left.join(", ").toStdString();
        qunsetenv("TAV_TEST_LOG");
        qunsetenv("TAV_TEST_MESSAGES");
        qunsetenv("TAV_TEST_MODE");
    }
    QStringList lines(const QString &path) { return textfile::readLines(path).value_or(QStringList()); }
    // Waits until the messages file has a line (the chains end with a message).
    QStringList waitForMessage()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            QStringList m = lines(messages);
            if (!m.isEmpty()) {
                QThread::msleep(100);
                return lines(messages);
            }
            QThread::msleep(20);
        }
        return {};
    }
    // The main menu's part: the pair, the token, the start.
    void startFromMenu(const QString &code)
    {
        tav::SP_RegisterCaller("TAVM010", code);
        tav::SP_WriteLaunchToken("TAVM010");
        ASSERT_EQ(tav::startProgramProcess(code), tav::StartResult::Started);
    }
};

TEST_F(ProgramChain, WorkingProgramsSwitchAndReturnThroughTheReturnTable)
{
    startFromMenu("TAVT001");
    const QStringList m = waitForMessage();
    // Back at the first program, which returns to the menu: not in this program folder.
    EXPECT_EQ(m, QStringList{"TAVT001: ｴﾗｰ53:TAVM010がありません"});
    EXPECT_EQ(lines(log), (QStringList{"TAVT001 start 1 token=ARI", "TAVT002 start token=ARI", "TAVT002 exit",
                                       "TAVT001 start 2 token=ARI", "TAVT001 exit"}));
    const QByteArray table = readAll(tav::returnTablePath());
    EXPECT_EQ(table.mid(0, 6), "DUZDUZ");
    EXPECT_EQ(table.mid(768, 16), "TAVM010 TAVT001 ");
    EXPECT_EQ(table.mid(2816, 16), "TAVT001 TAVT002 ");
    // The program that returned to the menu took the token away.
    EXPECT_FALSE(QFile::exists(tav::launchTokenPath()));
}

TEST_F(ProgramChain, JobRequestHandsOverToTheReportProgramAndBack)
{
    tav::ctx().settings.outputPort = "PR2";
    QByteArray sys = readAll(inst.settingsFile());
    sys.replace(4, 3, "PR2");
    sys.replace(7, 5, "PRN-1");
    ASSERT_TRUE(tavtest::writeAll(inst.settingsFile(), sys));
    qputenv("TAV_TEST_MODE", "report");
    startFromMenu("TAVT001");
    const QStringList m = waitForMessage();
    EXPECT_EQ(m, QStringList{"TAVT001: ｴﾗｰ53:TAVM010がありません"});
    const QStringList l = lines(log);
    ASSERT_EQ(l.size(), 5);
    EXPECT_EQ(l.at(1), "TAVT002 start token=ARI");
    EXPECT_EQ(l.at(2), "TAVT002 report TAVT001|PR2|OUT|PRN-1|20240101|顧客一覧|||||||||||||||||最後");
    EXPECT_EQ(l.at(3), "TAVT001 start 2 token=ARI");

    // The request on file: 2-byte lengths and CP932 bytes from offset 0.
    const QByteArray req = readAll(tav::ctx().settings.workFolder + "Fctykn1.SYS");
    ASSERT_EQ(req.size(), 4096);
    EXPECT_EQ(req.left(9), QByteArray("\x07\x00TAVT001", 9));
    EXPECT_EQ(req.mid(9, 5), QByteArray("\x03\x00PR2", 5));
    // The report program is not in the return table.
    EXPECT_EQ(tav::SP_LookupCaller("TAVT002"), "");
}

TEST_F(ProgramChain, ProgramStartedWithoutTheTokenRefuses)
{
    tav::SP_DeleteLaunchToken();
    ASSERT_EQ(tav::startProgramProcess("TAVT002"), tav::StartResult::Started);
    EXPECT_EQ(waitForMessage(), QStringList{"TAVT002: メニューからしか起動できません"});
    EXPECT_TRUE(lines(log).isEmpty());
}
