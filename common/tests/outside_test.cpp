/*
 * Checks how the program finds and starts outside programs, and the text, environment and settings
 * helpers around that. Small scripts in a temporary folder stand in for the office and the
 * browser, and a guard narrows PATH to that folder so that installed programs do not interfere.
 * Started programs run on their own, so tests wait for a log they write or for a time in which
 * nothing may happen. The last tests cover a book that cannot be shown and the environment a
 * visible office receives.
 */
#include "common/outside.h"

#include "common/endprogram.h"
#include "common/files.h"
#include "common/msgbox.h"
#include "common/testsupport/testsupport.h"
#include "common/tests/programs/startreport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// Puts PATH (or another variable) to a value for one test and back afterwards.
class EnvGuard {
public:
    // Members are initialised before the body runs, so the old value is saved before it is
    // overwritten. Only the pointer to the name is kept, so the name must outlive the guard;
    // string literals do.
    EnvGuard(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)),
        m_old(qgetenv(name)) { qputenv(name, value); }
    // A variable that was not set is removed again, not left behind as an empty one.
    ~EnvGuard() { m_had ? (void)qputenv(m_name, m_old) : (void)qunsetenv(m_name); }
private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// A failed ASSERT leaves only this helper, not the test that called it.
void makeExecutable(const QString &path, const QByteArray &script)
{
    ASSERT_TRUE(tavtest::writeAll(path, script));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(Outside, SpreadsheetAndBrowserAreFoundOnPath)
{
    QTemporaryDir tmp;
    makeExecutable(tmp.filePath("libreoffice"), "#!/bin/sh\n");
    makeExecutable(tmp.filePath("xdg-open"), "#!/bin/sh\n");
    EnvGuard path("PATH", QFile::encodeName(tmp.path()));
    EXPECT_EQ(ExcelAppPath("EXCEL.EXE"), tmp.filePath("libreoffice"));
    EXPECT_EQ(ExcelAppPath("excel.exe"), tmp.filePath("libreoffice"));
    // With both names present soffice is chosen, although libreoffice was found a moment ago.
    makeExecutable(tmp.filePath("soffice"), "#!/bin/sh\n");
    EXPECT_EQ(ExcelAppPath("EXCEL.EXE"), tmp.filePath("soffice"));
    EXPECT_EQ(ExcelAppPath("IEXPLORE.EXE"), tmp.filePath("xdg-open"));
    // Only known program names are translated; others give an empty path.
    EXPECT_EQ(ExcelAppPath("WINWORD.EXE"), "");
    // A file that is not executable does not count.
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("calc"), "x"));
    EXPECT_EQ(ExcelAppPath("CALC.EXE"), "");
}

TEST(Outside, TextHelpers)
{
    EXPECT_EQ(SP_CutAtNul(QString("C:\\x") + QChar(0) + QChar(0)), "C:\\x");
    EXPECT_EQ(SP_CutAtNul("abc"), "abc");
    // A NUL in first place leaves nothing, whatever follows it.
    EXPECT_EQ(SP_CutAtNul(QString(QChar(0)) + "abc"), "");
    // Positions count from 1: "Program " takes eight characters, so "Files" starts at 9.
    EXPECT_EQ(SP_InStrNoCase("Program Files", "files"), 9);
    // The last argument 0 makes the search mind case, so "files" is not found but "Files" is.
    EXPECT_EQ(SP_InStrNoCase(1, "Program Files", "files", 0), 0);
    EXPECT_EQ(SP_InStrNoCase(1, "Program Files", "Files", 0), 9);
    // The search starts at the third character, but the result still counts from the start of the
    // text: the next "a" is at 4.
    EXPECT_EQ(SP_InStrNoCase(3, "abcabc", "A"), 4);
    // A start beyond the six characters finds nothing and is no error.
    EXPECT_EQ(SP_InStrNoCase(8, "abcabc", "a"), 0);
    EXPECT_EQ(SP_InStrNoCase("abc", ""), 1);
}

TEST(Outside, EnvironmentIsSearchedWithoutRegardToCase)
{
    EnvGuard tmpVar("TMP", "/var/tmp/shop");
    // TMP is the beginning of this name, so the two variables show that whole names are compared,
    // not prefixes.
    EnvGuard longer("TMPX_TAV", "wrong");
    EXPECT_EQ(SP_GetEnvironment("tmp"), "/var/tmp/shop");
    EXPECT_EQ(SP_GetEnvironment("TMPX_tav"), "wrong");
    EXPECT_EQ(SP_GetEnvironment("TM"), "");
    EXPECT_EQ(SP_GetEnvironment("NO_SUCH_VARIABLE_OF_TAV"), "");
    qunsetenv("TEMP");
    // Without a TEMP variable the answer falls back to Qt's temporary folder.
    EXPECT_EQ(SP_GetEnvironment("Temp"), QDir::tempPath());
}

TEST(Outside, BrowserThatCannotStartEndsTheProgramWithItsMessage)
{
    QTemporaryDir tmp;
    // The folder is empty, so no opener can be found.
    EnvGuard path("PATH", QFile::encodeName(tmp.path()));
    try {
        SP_OpenUrlInBrowser("https://support.example.jp/");
        FAIL() << "no EndProgram";
    } catch (const EndProgram &e) {
        // The address follows a CR, so the user sees which page could not be opened.
        EXPECT_EQ(e.message(), QString::fromUtf8("インターネットエクスプローラが起動できません\r https://support.example.jp/"));
    }
}

TEST(Outside, BrowserGetsTheAddressAsOneArgument)
{
    QTemporaryDir tmp;
    const QString log = tmp.filePath("args");
    // The script ends each argument with "|". An address split at ";" or at the blank would show
    // more than one bar.
    makeExecutable(tmp.filePath("xdg-open"), "#!/bin/sh\nprintf '%s|' \"$@\" > " + QFile::encodeName(log) + "\n");
    EnvGuard path("PATH", QFile::encodeName(tmp.path()));
    SP_OpenUrlInBrowser("https://example.jp/?a=1;touch x&b=2");
    QElapsedTimer t;
    t.start();
    // The opener runs on its own, so its log is awaited for up to five seconds.
    while (!QFileInfo::exists(log) && t.elapsed() < 5000)
        QThread::msleep(20);
    // The shell creates the log before printf writes to it, so the file can exist while still
    // empty.
    QThread::msleep(50);
    EXPECT_EQ(tavtest::readAll(log), "https://example.jp/?a=1;touch x&b=2|");
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("x")));
}

TEST(Outside, ShellExecuteReportsMissingFilesAndNeverRunsADocument)
{
    QTemporaryDir tmp;
    // A missing file gives 2; a successful start gives 33 in the umask test below.
    EXPECT_EQ(SP_ShellExecute(nullptr, tmp.filePath("manual.pdf"), "", ""), 2);
    // An executable "document" goes to the desktop's association, which has
    // none here; it must not run.
    const QString out = tmp.filePath("ran");
    makeExecutable(tmp.filePath("tool"), "#!/bin/sh\ntouch " + QFile::encodeName(out) + "\n");
    makeExecutable(tmp.filePath("list.txt"), "#!/bin/sh\ntouch " + QFile::encodeName(out) + "\n");
    QDir().mkpath(tmp.filePath("work"));
    for (const char *name : {"tool", "list.txt"})
        SP_ShellExecute(nullptr, tmp.filePath(name), "\"a b\"", tmp.filePath("work"));
    // That nothing ran can be judged only after a script would have had time to leave its mark.
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(out));
}

// What the desktop's opener and the browser start is the user's: they get the
// umask the user started the program with, not the program's private one, and
// nothing else of the program: none of its open files, no signal it ignores
// or blocks. Addresses go the same way as documents.
TEST(Outside, ProgramsStartedForTheUserGetTheUsersUmaskAndNothingOfTheProgram)
{
    QTemporaryDir tmp;
    const QString log = tmp.filePath("started");
    ASSERT_TRUE(tavtest::writeStartReportProgram(tmp.filePath("xdg-open"), log));
    EnvGuard path("PATH", QFile::encodeName(tmp.path()));
    const QString document = tmp.filePath("一覧.xls");
    ASSERT_TRUE(tavtest::writeAll(document, "x"));
    // held has to stay in scope during all three starts, so that there is program state which
    // could leak into them.
    const tavtest::ProgramState held(tmp.path());
    ASSERT_TRUE(held.ok());
    // Order matters: 022 plays the user's umask and must be in force before keepNewFilesPrivate
    // replaces it. The started programs must report 0022, not the private value.
    const mode_t before = ::umask(022);
    keepNewFilesPrivate(); // as every program does when it starts
    EXPECT_EQ(SP_ShellExecute(nullptr, document, "", ""), 33);
    EXPECT_EQ(SP_ShellExecute(nullptr, "https://example.jp/faq/", "", ""), 33);
    SP_OpenUrlInBrowser("https://example.jp/");
    ::umask(before);
    const QMap<QString, tavtest::StartedState> seen = tavtest::waitForStarts(log, 3);
    // QMap returns its keys sorted: the document path begins with "/" and comes before "h", and
    // the shorter address comes before the one that extends it.
    EXPECT_EQ(seen.keys(), (QStringList{document, "https://example.jp/", "https://example.jp/faq/"}));
    tavtest::expectStartedWith(seen, "0022");
}

TEST(Outside, PerUserSettingsLiveInTheConfigFolder)
{
    QTemporaryDir tmp;
    // Sends the settings to the temporary folder, so the real user's settings are neither read nor
    // changed.
    EnvGuard config("XDG_CONFIG_HOME", QFile::encodeName(tmp.path()));
    // Nothing has been saved yet, so the default comes back.
    EXPECT_EQ(SP_GetSetting("Qxpoin", "MnuKey", "RunPath", "none"), "none");
    SP_SaveSetting("Qxpoin", "MnuKey", "RunPath", "/opt/tav/bin/");
    EXPECT_EQ(SP_GetSetting("Qxpoin", "MnuKey", "RunPath"), "/opt/tav/bin/");
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("TAV/Qxpoin.conf")));
}

TEST(Outside, BookThatCannotBeShownIsSaidOnceAndStaysSaved)
{
    QTemporaryDir tmp;
    const QString book = tmp.filePath(QStringLiteral("顧客一覧.XLS"));
    ASSERT_TRUE(tavtest::writeAll(book, "book"));
    // An office without any window-system plug-in beside its program.
    const QString fakeBin = tmp.filePath(QStringLiteral("bin")), started = tmp.filePath(QStringLiteral("started"));
    QDir().mkpath(fakeBin);
    makeExecutable(fakeBin + QStringLiteral("/soffice"), "#!/bin/sh\ntouch '" + QFile::encodeName(started) + "'\n");
    // Has to be looked up here, before the guards in the loop replace PATH.
    const QString office = ExcelAppPath("EXCEL.EXE");
    // Stays empty when no office is installed; the loop uses that to recognise the case it cannot
    // run.
    const QByteArray realOffice = office.isEmpty() ? QByteArray() : QFile::encodeName(QFileInfo(office).absolutePath());
    struct Case {
        const char *what;
        QByteArray path, display, wayland;
        const char *reason;
    };
    // Where the screen is not the point, DISPLAY is set, so that a missing screen cannot be the
    // reason given.
    const QList<Case> cases = {
        {"no office installed", QFile::encodeName(tmp.filePath(QStringLiteral("none"))), ":99", "", "インストールされていません"},
        {"no screen", realOffice, "", "", "画面のない環境"},
        {"an office without its desktop part", QFile::encodeName(fakeBin), ":99", "", "画面のない版"},
    };
    // The guard remembers the old value and sets an empty one; the next line removes the variable
    // altogether, and the guard restores it at the end.
    EnvGuard noLog("TAV_TEST_LOG", "");
    qunsetenv("TAV_TEST_LOG");
    for (const Case &c : cases) {
        if (c.path.isEmpty()) {
            // The real office is not installed on this machine: a fault where it must be.
            if (tavtest::peersRequired())
                ADD_FAILURE() << "no office, where every peer must be installed (CI): " << c.what;
            continue;
        }
        // Declared inside the loop, so the environment of one case is undone before the next
        // begins.
        EnvGuard path("PATH", c.path), display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", c.wayland);
        msgbox::Recorder boxes;
        EXPECT_FALSE(SP_ShowBookInSpreadsheet(book)) << c.what;
        ASSERT_EQ(boxes.shown.size(), 1) << c.what;
        // The message has three parts: a fixed first line, the reason for this case, and the path
        // of the book after a CR.
        EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("ブックを表計算ソフトで表示できませんでした。\r"))) << c.what;
        EXPECT_TRUE(boxes.shown[0].text.contains(QString::fromUtf8(c.reason))) << c.what;
        EXPECT_TRUE(boxes.shown[0].text.endsWith(QStringLiteral("\r") + book)) << c.what;
        EXPECT_EQ(tavtest::readAll(book), "book") << c.what;
    }
    EXPECT_FALSE(QFile::exists(started)) << "an office that cannot show a window was started";
}

TEST(Outside, VisibleOfficeGetsAUtf8JapaneseEnvironmentWithoutThePrivateProfile)
{
    struct Case {
        QStringList given;
        QStringList expected; // variables that must have these values ("NAME=" for absent)
    };
    // A Japanese UTF-8 LANG is enough by itself, so no LC_ variables are added; the private
    // profile and the windowless plug-ins go. Real plug-ins such as gtk3 and wayland stay. LC_ALL
    // overrides LANG and the other LC_ variables, so it has to be removed for the corrected ones
    // to take effect; its value lives on in categories such as LC_TIME.
    const QList<Case> cases = {
        {{"LANG=ja_JP.UTF-8", "UserInstallation=file:///work/TAVOFFICE/1/profile", "SAL_USE_VCLPLUGIN=svp",
          "QT_QPA_PLATFORM=offscreen", "HOME=/home/shop"},
         {"LANG=ja_JP.UTF-8", "LC_MESSAGES=", "LC_CTYPE=", "UserInstallation=", "SAL_USE_VCLPLUGIN=", "QT_QPA_PLATFORM=",
          "HOME=/home/shop"}},
        {{"LANG=C", "SAL_USE_VCLPLUGIN=gtk3", "QT_QPA_PLATFORM=wayland"},
         {"LC_CTYPE=C.UTF-8", "LC_MESSAGES=ja_JP.UTF-8", "SAL_USE_VCLPLUGIN=gtk3", "QT_QPA_PLATFORM=wayland"}},
        {{"LC_ALL=en_US.ISO-8859-1", "LANG=ja_JP.UTF-8"},
         {"LC_ALL=", "LC_CTYPE=C.UTF-8", "LC_MESSAGES=ja_JP.UTF-8", "LC_TIME=en_US.ISO-8859-1"}},
        {{"LC_ALL=ja_JP.utf8"}, {"LC_ALL=", "LC_CTYPE=ja_JP.utf8", "LC_MESSAGES=ja_JP.utf8"}},
    };
    for (const Case &c : cases) {
        QProcessEnvironment given;
        // Splits at the first "=" only, so a value may itself contain one.
        for (const QString &v : c.given)
            given.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        const QProcessEnvironment env = SP_ShowBookEnvironment(given);
        for (const QString &v : c.expected) {
            const QString name = v.section(QLatin1Char('='), 0, 0), value = v.section(QLatin1Char('='), 1);
            // An expected entry without a value means the variable must be absent; being present
            // but empty fails too.
            if (value.isEmpty())
                EXPECT_FALSE(env.contains(name)) << c.given.join(' ').toStdString() << " " << name.toStdString();
            else
                EXPECT_EQ(env.value(name), value) << c.given.join(' ').toStdString() << " " << name.toStdString();
        }
    }
}
