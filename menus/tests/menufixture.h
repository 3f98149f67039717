#pragma once
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"
#include <QTest>
#include <QProcess>
#include <QDeadlineTimer>
// A temporary installation for the menu tests, made by the installer with the
// real master database, with a user of each level in the login-ID file. The
// per-user settings and the single-copy locks go to folders of the test.
#include "common/context.h"
#include "common/frame.h"
#include "common/installer.h"
#include "common/jobrequest.h"
#include "common/login.h"
#include "common/settings.h"
#include "common/switching.h"
#include "data/tables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct MenuInstallation {
    QTemporaryDir dir;
    // The per-user settings, the single-copy locks of this test only (tests
    // run side by side) and the drive, named no longer once the folder is
    // gone, so that nothing started later makes them again.
    tavtest::ScopedEnv configEnv{"XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8()};
    tavtest::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", (dir.path() + QStringLiteral("/runtime")).toUtf8()};
    tavtest::ScopedEnv driveEnv{"TAV_DRIVE", (dir.path() + QStringLiteral("/")).toUtf8()};
    installer::Layout layout;
    bool ok = false;

    MenuInstallation()
    {
        const QString runtime = dir.path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString prog = dir.path() + QStringLiteral("/bin/");
        QDir().mkpath(prog);
        const installer::Result r = installer::createInstallation(
            dir.path() + QStringLiteral("/TAV"), prog,
            [](const QString &path, QString *error) { return tables::createMasterDatabase(path, error); });
        ok = r.ok;
        layout = r.layout;
        tav::resetContext();
        tav::setProgramFolder(prog);
        tav::ctx().programFolder = prog;
        tav::ctx().ownCode = QStringLiteral("MN");
        tav::ctx().programCode = QStringLiteral("TAVM000");
        if (!ok)
            return;
        tav::SP_LoadSystemSettings();
        LoginUserEntry boss{QStringLiteral("2"), QStringLiteral("BOSS"), QStringLiteral("pass2"), QString(), false, QString()};
        LoginUserEntry clerk{QStringLiteral("1"), QStringLiteral("CLERK"), QStringLiteral("pass1"), QString(), false, QString()};
        ok = SP_WriteUserFile({boss, clerk}) == QLatin1String("OK");
    }
    ~MenuInstallation()
    {
        tav::setProgramFolder(QString());
        tav::resetContext();
    }
    QString work(const QString &name) const { return layout.workFolder + name; }
    QString program(const QString &code) const { return layout.programFolder + code; }
    // An executable file under the program code, for menus that check before they start.
    void fakeProgram(const QString &code) const
    {
        QFile f(program(code));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
};

// Real programs of the suite copied into a MenuInstallation and driven through
// TAV_TEST_SCRIPT (menus/testdrive.h); they log their steps and messages to files.
struct ProgramRun {
    MenuInstallation &inst;
    QString script, log, messages;

    explicit ProgramRun(MenuInstallation &installation) : inst(installation)
    {
        script = inst.dir.path() + "/script";
        log = inst.dir.path() + "/log";
        messages = inst.dir.path() + "/messages";
        QDir().mkpath(inst.dir.path() + "/runtime");
        QFile::setPermissions(inst.dir.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Every program the run started, and every one they started in turn, has
    // ended with the test: one still running after a short while is ended and
    // fails the test (it would go on in a folder about to be deleted).
    ~ProgramRun()
    {
        const QStringList left = tavtest::endProcessesWithEnvironment("TAV_TEST_SCRIPT", script.toUtf8(), 15000);
        EXPECT_TRUE(left.isEmpty()) << "programs still running after the test: " << left.join(", ").toStdString()
                                    << "\n" << lines(log).join('\n').toStdString();
    }
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;
    // Copies built programs into the installation's program folder (as, when given).
    bool copyProgram(const QString &code, const QString &as = QString()) const
    {
        const QString bin = tavtest::binDir();
        return QFile::copy(bin + "/" + code, inst.program(as.isEmpty() ? code : as));
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TAV_TEST_SCRIPT", script);
        env.insert("TAV_TEST_LOG", log);
        env.insert("TAV_TEST_MESSAGES", messages);
        env.insert("TAV_TEST_MODE", "exit");
        env.insert("TAV_DRIVE", inst.dir.path() + "/");
        env.insert("XDG_CONFIG_HOME", inst.dir.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", inst.dir.path() + "/runtime"); // single-copy locks of this test
        return env;
    }
    void start(QProcess &p, const QString &code) const
    {
        p.setProcessEnvironment(environment());
        p.setProgram(inst.program(code));
        // The programs started later inherit these: a pipe closed under them would end them.
        p.setStandardOutputFile(inst.dir.path() + "/stdout", QIODevice::Append);
        p.setStandardErrorFile(inst.dir.path() + "/stderr", QIODevice::Append);
        p.start();
    }
    QStringList lines(const QString &path) const { return textfile::readLines(path).value_or(QStringList()); }
    // Waits until the file has the line; the programs run detached from the test.
    bool waitFor(const QString &path, const QString &line, int ms = 20000) const
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (lines(path).contains(line))
                return true;
            QTest::qWait(25);
        }
        return false;
    }
    // Hands the job request to a writer as its launcher does and waits until
    // the writer has ended.
    bool runWriter(const QString &code, const tav::JobRequestRecord &request, int ms = 90000) const
    {
        if (!tav::WriteJobRequest(request))
            return false;
        tav::SP_WriteLaunchToken(QStringLiteral("MN"));
        QProcess p;
        start(p, code);
        return p.waitForFinished(ms);
    }
};
