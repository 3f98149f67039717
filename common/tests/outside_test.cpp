#include "common/outside.h"

#include "common/endprogram.h"
#include "common/testsupport/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Puts PATH (or another variable) to a value for one test and back afterwards.
class EnvGuard {
public:
    EnvGuard(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)),
        m_old(qgetenv(name)) { qputenv(name, value); }
    ~EnvGuard() { m_had ? (void)qputenv(m_name, m_old) : (void)qunsetenv(m_name); }
private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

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
    makeExecutable(tmp.filePath("soffice"), "#!/bin/sh\n");
    EXPECT_EQ(ExcelAppPath("EXCEL.EXE"), tmp.filePath("soffice"));
    EXPECT_EQ(ExcelAppPath("IEXPLORE.EXE"), tmp.filePath("xdg-open"));
    EXPECT_EQ(ExcelAppPath("WINWORD.EXE"), "");
    // A file that is not executable does not count.
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("calc"), "x"));
    EXPECT_EQ(ExcelAppPath("CALC.EXE"), "");
}

TEST(Outside, TextHelpers)
{
    EXPECT_EQ(SP_CutAtNul(QString("C:\\x") + QChar(0) + QChar(0)), "C:\\x");
    EXPECT_EQ(SP_CutAtNul("abc"), "abc");
    EXPECT_EQ(SP_CutAtNul(QString(QChar(0)) + "abc"), "");
    EXPECT_EQ(SP_InStrNoCase("Program Files", "files"), 9);
    EXPECT_EQ(SP_InStrNoCase(1, "Program Files", "files", 0), 0);
    EXPECT_EQ(SP_InStrNoCase(1, "Program Files", "Files", 0), 9);
    EXPECT_EQ(SP_InStrNoCase(3, "abcabc", "A"), 4);
    EXPECT_EQ(SP_InStrNoCase(8, "abcabc", "a"), 0);
    EXPECT_EQ(SP_InStrNoCase("abc", ""), 1);
}

TEST(Outside, EnvironmentIsSearchedWithoutRegardToCase)
{
    EnvGuard tmpVar("TMP", "/var/tmp/shop");
    EnvGuard longer("TMPX_TAV", "wrong");
    EXPECT_EQ(SP_GetEnvironment("tmp"), "/var/tmp/shop");
    EXPECT_EQ(SP_GetEnvironment("TMPX_tav"), "wrong");
    EXPECT_EQ(SP_GetEnvironment("TM"), "");
    EXPECT_EQ(SP_GetEnvironment("NO_SUCH_VARIABLE_OF_TAV"), "");
    qunsetenv("TEMP");
    EXPECT_EQ(SP_GetEnvironment("Temp"), QDir::tempPath());
}

TEST(Outside, BrowserThatCannotStartEndsTheProgramWithItsMessage)
{
    QTemporaryDir tmp;
    EnvGuard path("PATH", QFile::encodeName(tmp.path()));
    try {
        SP_OpenUrlInBrowser("https://support.example.jp/");
        FAIL() << "no EndProgram";
    } catch (const EndProgram &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("インターネットエクスプローラが起動できません\r https://support.example.jp/"));
    }
}

TEST(Outside, BrowserGetsTheAddressAsOneArgument)
{
    QTemporaryDir tmp;
    const QString log = tmp.filePath("args");
    makeExecutable(tmp.filePath("xdg-open"), "#!/bin/sh\nprintf '%s|' \"$@\" > " + QFile::encodeName(log) + "\n");
    EnvGuard path("PATH", QFile::encodeName(tmp.path()));
    SP_OpenUrlInBrowser("https://example.jp/?a=1;touch x&b=2");
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(log) && t.elapsed() < 5000)
        QThread::msleep(20);
    QThread::msleep(50);
    EXPECT_EQ(tavtest::readAll(log), "https://example.jp/?a=1;touch x&b=2|");
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("x")));
}

TEST(Outside, ShellExecuteReportsMissingFilesAndNeverRunsADocument)
{
    QTemporaryDir tmp;
    EXPECT_EQ(SP_ShellExecute(nullptr, tmp.filePath("manual.pdf"), "", ""), 2);
    // An executable "document" goes to the desktop's association, which has
    // none here; it must not run.
    const QString out = tmp.filePath("ran");
    makeExecutable(tmp.filePath("tool"), "#!/bin/sh\ntouch " + QFile::encodeName(out) + "\n");
    makeExecutable(tmp.filePath("list.txt"), "#!/bin/sh\ntouch " + QFile::encodeName(out) + "\n");
    QDir().mkpath(tmp.filePath("work"));
    for (const char *name : {"tool", "list.txt"})
        SP_ShellExecute(nullptr, tmp.filePath(name), "\"a b\"", tmp.filePath("work"));
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST(Outside, PerUserSettingsLiveInTheConfigFolder)
{
    QTemporaryDir tmp;
    EnvGuard config("XDG_CONFIG_HOME", QFile::encodeName(tmp.path()));
    EXPECT_EQ(SP_GetSetting("Qxpoin", "MnuKey", "RunPath", "none"), "none");
    SP_SaveSetting("Qxpoin", "MnuKey", "RunPath", "/opt/tav/bin/");
    EXPECT_EQ(SP_GetSetting("Qxpoin", "MnuKey", "RunPath"), "/opt/tav/bin/");
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("TAV/Qxpoin.conf")));
}
