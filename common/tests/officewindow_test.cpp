// The spreadsheet window the user's office profile remembers is made usable
// before a book is shown, and nothing else of the profile changes.
#include "common/officewindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The profile is kept in pieces so that cases can combine them and the checks can demand that head
// and tail survive unchanged.
const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
// A setting unrelated to windows; it must still be there after the window has been changed.
const QByteArray other = "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" oor:op=\"fuse\">"
                         "<value>false</value></prop></item>\n";
// The first four numbers of value are left, top, width and height: "40,30,800,600;1;0,0,0,0;" is
// read back as QRect(40, 30, 800, 600).
QByteArray windowItem(const char *value)
{
    return QByteArray("<item oor:path=\"/org.openoffice.Setup/Office/Factories/org.openoffice.Setup:Factory['com.sun.star.sheet."
                      "SpreadsheetDocument']\"><prop oor:name=\"ooSetupFactoryWindowAttributes\" oor:op=\"fuse\"><value>") +
           value + "</value></prop></item>\n";
}
const QByteArray tail = "</oor:items>\n";

// A file that cannot be opened reads as empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(OfficeWindow, ProfileIsFoundWhereTheOfficeKeepsIt)
{
    // A default-constructed environment is empty, so the variables of the machine running the test
    // play no part.
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), QStringLiteral("/home/tenpo"));
    EXPECT_EQ(SP_OfficeUserProfileFolder(env), QStringLiteral("/home/tenpo/.config/libreoffice/4/user"));
    // HOME is still set here, so this shows that XDG_CONFIG_HOME takes precedence and replaces
    // HOME plus "/.config".
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/srv/conf"));
    EXPECT_EQ(SP_OfficeUserProfileFolder(env), QStringLiteral("/srv/conf/libreoffice/4/user"));
}

TEST(OfficeWindow, TinyOrMissingWindowIsReplacedAndAUsableOneKept)
{
    const QRect given(10, 20, 1100, 850);
    // ok is the expected return value, after the window read back, and unchanged demands the same
    // bytes as before.
    const struct {
        const char *what;
        bool exists;
        QByteArray before;
        bool ok;
        QRect after;
        bool unchanged;
    } cases[] = {
        {"no profile yet", false, {}, true, given, false},
        {"a 24x26 window", true, head + other + windowItem("0,0,24,26;1;0,0,0,0;") + tail, true, given, false},
        {"a window too low", true, head + windowItem("5,5,900,120;1;0,0,0,0;") + other + tail, true, given, false},
        {"an empty value", true, head + windowItem("") + tail, true, given, false},
        {"no window yet", true, head + other + tail, true, given, false},
        {"the user's own usable window", true, head + other + windowItem("40,30,800,600;1;0,0,0,0;") + tail, true,
         QRect(40, 30, 800, 600), true},
        {"a file the office did not write", true, QByteArray("garbage"), false, QRect(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString profile = dir.filePath(QStringLiteral("libreoffice/4/user"));
        const QString file = profile + QStringLiteral("/registrymodifications.xcu");
        if (c.exists) {
            QDir().mkpath(profile);
            // f closes at the end of this block, which flushes the bytes before the call below
            // reads the file.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        EXPECT_EQ(SP_EnsureOfficeSpreadsheetWindow(profile, given), c.ok);
        EXPECT_EQ(SP_OfficeSpreadsheetWindow(profile), c.after);
        const QByteArray after = readAll(file);
        if (!c.exists) {
            // In Qt's permission flags 0x0077 covers group and others. The profile may hold
            // private data, so both the new file and the new folder above "user" must be closed to
            // them.
            EXPECT_EQ(QFile::permissions(file) & 0x0077, 0) << "readable by others";
            EXPECT_EQ(QFile::permissions(QFileInfo(profile).absolutePath()) & 0x0077, 0);
        }
        // Holds for a usable window and also for a file that is refused: garbage is left alone,
        // not overwritten.
        if (c.unchanged) {
            EXPECT_EQ(after, c.before);
        }
        if (c.ok) {
            // One window setting, the rest of the profile kept, still the office's file.
            EXPECT_EQ(after.count("ooSetupFactoryWindowAttributes"), 1);
            // FirstRun must neither vanish nor appear; for the missing profile both sides are
            // false.
            EXPECT_EQ(after.contains("FirstRun"), c.before.contains("FirstRun"));
            EXPECT_TRUE(after.startsWith(head));
            EXPECT_TRUE(after.endsWith(tail));
        }
    }
}
