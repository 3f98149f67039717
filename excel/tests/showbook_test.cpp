// The finished book is shown in a visible office window: on a display of its
// own (Xvfb), the window with the book appears at a size to work in (also on a
// profile that remembers a tiny window), its picture is not blank, and every
// process the test started is ended.
#include "common/files.h"
#include "common/outside.h"
#include "excel/officeprocess.h"
#include "excel/spreadsheet.h"

#include "common/testsupport/testsupport.h"
#include "common/tests/programs/startreport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

// Sets environment variables for one test and puts them back afterwards.
class Env {
public:
    void set(const char *name, const QByteArray &value)
    {
        keep(name);
        qputenv(name, value);
    }
    void unset(const char *name)
    {
        keep(name);
        qunsetenv(name);
    }
    ~Env()
    {
        for (auto it = m_old.rbegin(); it != m_old.rend(); ++it)
            it->had ? (void)qputenv(it->name, it->value) : (void)qunsetenv(it->name);
    }

private:
    struct Old {
        const char *name;
        bool had;
        QByteArray value;
    };
    void keep(const char *name) { m_old.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)}); }
    std::vector<Old> m_old;
};

// The processes whose environment carries the marker (what the shown office
// started, however it forked), by process id.
QList<pid_t> markedProcesses(const QByteArray &marker)
{
    QList<pid_t> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        QFile env(QStringLiteral("/proc/%1/environ").arg(entry));
        if (env.open(QIODevice::ReadOnly) && env.readAll().split('\0').contains(marker))
            found << pid;
    }
    return found;
}

// Ends the marked processes and the display when the test ends, however it
// ends; the office's pipes, which it leaves when it is killed, go with it.
struct Cleanup {
    QByteArray marker;
    QProcess *display = nullptr;
    ~Cleanup() { endAll(); }
    // True when nothing that the test started is left.
    bool endAll()
    {
        QList<qint64> office;
        for (pid_t pid : markedProcesses(marker))
            office << pid;
        const QStringList pipes = excel::officePipesOf(office);
        for (int sig : {SIGTERM, SIGKILL}) {
            for (pid_t pid : markedProcesses(marker))
                ::kill(pid, sig);
            for (int i = 0; i < 100 && !markedProcesses(marker).isEmpty(); ++i)
                QThread::msleep(100);
        }
        const bool none = markedProcesses(marker).isEmpty();
        for (const QString &pipe : pipes)
            QFile::remove(pipe);
        if (display && display->state() != QProcess::NotRunning) {
            display->terminate();
            if (!display->waitForFinished(5000)) {
                display->kill();
                display->waitForFinished(2000);
            }
        }
        return none && (!display || display->state() == QProcess::NotRunning);
    }
};

// The top-level window whose title holds the text, the largest of them (the
// office first maps small windows of the same title); id 0 when there is none yet.
struct SeenWindow {
    quint64 id = 0;
    QSize size;
};
SeenWindow windowTitled(const QString &display, const QString &title)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-children")});
    p.waitForFinished(10000);
    static const QRegularExpression windowLine(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(.*)\":.*\\s(\\d+)x(\\d+)[+-]"));
    SeenWindow seen;
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const auto m = windowLine.match(line);
        const QSize size(m.captured(3).toInt(), m.captured(4).toInt());
        if (m.hasMatch() && m.captured(2).contains(title) && (!seen.id || size.width() * size.height() > seen.size.width() * seen.size.height()))
            seen = {m.captured(1).toULongLong(nullptr, 16), size};
    }
    return seen;
}

// The office's settings file as a user's profile has it after the office once
// closed a window it had left at 24 x 26 on a desktop without a window manager.
void rememberTinyWindow(const QString &profile)
{
    QDir().mkpath(profile);
    QFile f(profile + QStringLiteral("/registrymodifications.xcu"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
            "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" oor:op=\"fuse\"><value>false</value></prop></item>\n"
            "<item oor:path=\"/org.openoffice.Setup/Office/Factories/org.openoffice.Setup:Factory['com.sun.star.sheet.SpreadsheetDocument']\">"
            "<prop oor:name=\"ooSetupFactoryWindowAttributes\" oor:op=\"fuse\"><value>0,0,24,26;1;0,0,0,0;</value></prop></item>\n"
            "</oor:items>\n");
}

} // namespace

TEST(ShowBook, FinishedBookOpensInAVisibleCalcWindow)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        TAV_SKIP_FOR_MISSING_PEER("Xvfb and xwininfo are needed to watch the window");
    // The user's own office gets the umask the user started the program
    // with, not the program's private one.
    const mode_t userUmask = ::umask(022);
    keepNewFilesPrivate(); // as every program does when it starts
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("分析/uriage.xls"));
    QDir().mkpath(QFileInfo(book).absolutePath());
    {
        auto app = excel::createOfficeApplication();
        auto b = app->add();
        b->activeSheet()->setValues(QStringLiteral("A1:C3"), {{QStringLiteral("会員番号"), QStringLiteral("氏名"), QStringLiteral("金額")},
                                                              {QStringLiteral("0000001"), QStringLiteral("山田"), 1200},
                                                              {QStringLiteral("0000002"), QStringLiteral("佐藤"), 800}});
        b->saveAs(book, excel::FileFormat::Excel97);
        app->quit();
    }

    // The first book shown on a new profile, and a profile whose office left
    // its last window tiny: both open in a window to work in.
    const struct {
        const char *what;
        bool tinyRemembered;
    } cases[] = {{"new profile", false}, {"profile remembering a 24x26 window", true}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString home = dir.filePath(QStringLiteral("home%1").arg(++n));
        // A book of its own: the office ended at the end of a case leaves its lock beside the book.
        const QString shown = dir.filePath(QStringLiteral("分析%1/uriage.xls").arg(n));
        QDir().mkpath(QFileInfo(shown).absolutePath());
        ASSERT_TRUE(QFile::copy(book, shown));
        QDir().mkpath(home + QStringLiteral("/.config"));
        if (c.tinyRemembered)
            rememberTinyWindow(home + QStringLiteral("/.config/libreoffice/4/user"));

        QProcess xvfb;
        Cleanup cleanup;
        cleanup.marker = "TAV_SHOWN_BOOK_TEST=" + QUuid::createUuid().toByteArray(QUuid::Id128);
        cleanup.display = &xvfb;
        // A free display of its own: the server picks the number and says it. Its
        // warnings go nowhere: a full pipe would stop the server. It does not
        // reset when its last client leaves, as a desktop's server does not: a
        // reset after each look for the window refuses the office's first
        // connection now and then, and the office then starts without a screen.
        xvfb.setStandardErrorFile(QProcess::nullDevice());
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-noreset")});
        ASSERT_TRUE(xvfb.waitForReadyRead(20000)) << "the display did not start";
        const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readAllStandardOutput().trimmed());

        Env env;
        env.set("DISPLAY", display.toLatin1());
        env.unset("WAYLAND_DISPLAY");
        env.unset("TAV_TEST_LOG");
        env.set("HOME", QFile::encodeName(home)); // the user's profile goes there
        env.set("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        env.set("TMPDIR", QFile::encodeName(home)); // the office's temporary files are the test's
        env.set(cleanup.marker.split('=').first().constData(), cleanup.marker.split('=').last());
        ASSERT_EQ(SP_DesktopOfficeMissing(ExcelAppPath(QStringLiteral("EXCEL.EXE")), QProcessEnvironment::systemEnvironment()), QString());

        qint64 pid = 0;
        {
            // A file this program holds open goes over to no process of the office.
            const tavtest::ProgramState held(dir.path());
            ASSERT_TRUE(held.ok());
            ASSERT_TRUE(SP_ShowBookInSpreadsheet(shown, &pid));
        }
        EXPECT_GT(pid, 0);
        SeenWindow window;
        QElapsedTimer t;
        t.start();
        while (!(window = windowTitled(display, QStringLiteral("uriage.xls"))).id && t.elapsed() < 120000)
            QThread::msleep(500);
        ASSERT_NE(window.id, 0u) << "no window with the book appeared";
        // The office sizes its window right after mapping it: given a moment,
        // a window still small stays so.
        t.restart();
        while ((window.size.width() < 400 || window.size.height() < 300) && t.elapsed() < 20000) {
            QThread::msleep(500);
            window = windowTitled(display, QStringLiteral("uriage.xls"));
        }
        ASSERT_GE(window.size.width(), 400) << window.size.width() << "x" << window.size.height();
        ASSERT_GE(window.size.height(), 300) << window.size.width() << "x" << window.size.height();
        QThread::msleep(3000); // let it paint

        const QString shot = dir.filePath(QStringLiteral("shot%1.png").arg(n));
        QProcess grab;
        QProcessEnvironment grabEnv = QProcessEnvironment::systemEnvironment();
        grabEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        grab.setProcessEnvironment(grabEnv);
        grab.start(QStringLiteral(TAV_BUILD_BIN_DIR "/tavexcel_screengrab"),
                   {QString::number(window.id, 16).prepend(QStringLiteral("0x")), shot});
        ASSERT_TRUE(grab.waitForFinished(30000));
        EXPECT_EQ(grab.exitCode(), 0) << grab.readAllStandardError().toStdString();
        const QImage picture(shot);
        ASSERT_FALSE(picture.isNull());
        EXPECT_GE(picture.width(), 400);
        EXPECT_GE(picture.height(), 300);
        // Not blank: menus, grid and cells give many colours, none covering almost all of it.
        QHash<QRgb, int> colours;
        int samples = 0;
        for (int y = 0; y < picture.height(); y += 3)
            for (int x = 0; x < picture.width(); x += 3, ++samples)
                ++colours[picture.pixel(x, y)];
        int most = 0;
        for (int count : colours)
            most = std::max(most, count);
        EXPECT_GE(colours.size(), 16);
        EXPECT_LT(most, samples * 95 / 100);

        // The user's own profile, never the private one of the invisible instances.
        EXPECT_TRUE(QDir(home + QStringLiteral("/.config/libreoffice")).exists());
        EXPECT_FALSE(markedProcesses(cleanup.marker).isEmpty());
        for (pid_t p : markedProcesses(cleanup.marker)) {
            const QList<QByteArray> status = tavtest::readAll(QStringLiteral("/proc/%1/status").arg(p)).split('\n');
            for (const QByteArray &line : status)
                if (line.startsWith("Umask:"))
                    EXPECT_EQ(line.mid(6).trimmed(), QByteArray("0022")) << "process " << p;
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(p));
            for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                EXPECT_FALSE(QFileInfo(fds.filePath(fd)).symLinkTarget().endsWith(QLatin1String(tavtest::HeldOpenName)))
                    << "process " << p << " holds the program's file as " << fd.toStdString();
        }
        EXPECT_TRUE(cleanup.endAll()) << "a process the test started is still running";
    }
    ::umask(userUmask);
}
