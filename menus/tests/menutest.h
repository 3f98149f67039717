#pragma once
// A temporary installation for the menu tests: made by the installer, settings
// loaded as a menu loads them, a login record, an empty work database, the
// frame hooked to the database module, and stand-in programs (small scripts
// that note their start) for the programs a menu starts.
#include "common/tests/installation_fixture.h"
#include "menus/menuform.h"
#include "common/database.h"
#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/settings.h"
#include "common/testsupport/testsupport.h"
#include "data/tables.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

struct MenuRunInstallation : TempInstallation {
    QTemporaryDir runtime;
    // Each test process has its own instance locks; the folder is named no
    // longer once it is gone, so that nothing started later makes it again.
    tavtest::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit()};

    explicit MenuRunInstallation(const QString &level = QStringLiteral("2"))
    {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        load();
        setLevel(level);
        tables::createMasterDatabase(tav::ctx().paths.masterDatabase);
        Database::open(tav::ctx().paths.workDatabase, true)->exec(QStringLiteral("PRAGMA user_version = 1"));
    }

    ~MenuRunInstallation()
    {
        // A program a test's last step started (the caller a menu goes back
        // to) may still be writing its start line while the folder goes: it
        // goes once nothing more lands in it.
        for (int tries = 0; !dir.remove() && tries < 100; ++tries)
            QThread::msleep(20);
    }

    void setLevel(const QString &level)
    {
        tav::ctx().login = {QStringLiteral("TANAKA"), level};
        tav::SP_SaveLoginRecord();
    }
    // Debug switch and output port in the system settings record.
    void setSettings(qint16 debugSwitch, const QString &port)
    {
        recfile::updateRecord(settingsFile(), tav::sysrec::Length, 1, [&](recfile::Record &r) {
            r.setInt16(tav::sysrec::DebugSwitch, debugSwitch);
            r.setText(tav::sysrec::OutputPort, tav::sysrec::OutputPortW, port);
        });
    }
    QString program() const { return layout.programFolder; }
    QString work() const { return layout.workFolder; }
    QString startedLog() const { return dir.path() + QStringLiteral("/started.log"); }
    // A program of the program folder that notes its start and ends.
    void addStandIn(const QString &code)
    {
        const QString path = program() + code;
        tavtest::writeAll(path, QByteArray("#!/bin/sh\necho ") + code.toLatin1() + " >> '" +
                                    startedLog().toLocal8Bit() + "'\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ReadOwner);
    }
    // The programs started so far (waits a little for a stand-in to write).
    QStringList started(int expected = 1) const
    {
        QElapsedTimer t;
        t.start();
        QStringList lines;
        do {
            lines = QString::fromLocal8Bit(tavtest::readAll(startedLog())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (lines.size() >= expected)
                break;
            QThread::msleep(20);
        } while (t.elapsed() < 5000);
        return lines;
    }
};

// Runs a menu program in this process as its main() would: the start routine,
// then script from the event loop once the first screen is up. Returns when the
// program ends (the exit routine, a launch); a run that does not end within the
// time-out fails.
inline int runMenuProgram(const QString &code, const std::function<void()> &start,
                          const std::function<void()> &script, int timeoutMs = 10000)
{
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::exit(99);
    });
    guard.start(timeoutMs);
    QTimer kick;
    kick.setSingleShot(true);
    QObject::connect(&kick, &QTimer::timeout, [&] { tav::guarded(script); });
    const int rc = tav::runProgram(code, tav::ProgramKind::Menu, [&] {
        start();
        kick.start(0);
    }, false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(timedOut) << "the menu did not end";
    return rc;
}

// The visible modal dialog, after events have run.
template <class T> T *activeModal(const QString &name)
{
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget()))
            if (w->objectName() == name)
                return w;
        QThread::msleep(10);
    }
    return nullptr;
}

// Runs fn once a modal dialog is up (from inside its event loop); after two
// seconds without one it runs all the same, so that the test fails rather than hangs.
inline void whenModal(const std::function<void()> &fn)
{
    auto *t = new QTimer;
    t->setInterval(5);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(t, &QTimer::timeout, [t, fn, ticks] {
        if (!QApplication::activeModalWidget() && ++*ticks < 400)
            return;
        t->stop();
        t->deleteLater();
        tav::guarded(fn);
    });
    t->start();
}

// A key typed on a form as the user would: it goes to the focused control of
// the form (the form itself when none of its controls has the focus).
inline void typeKey(QWidget *form, Qt::Key key)
{
    QWidget *target = QApplication::focusWidget();
    if (!target || (target != form && !form->isAncestorOf(target))) {
        form->activateWindow();
        form->setFocus();
        QCoreApplication::processEvents();
        target = QApplication::focusWidget();
        if (!target || (target != form && !form->isAncestorOf(target)))
            target = form;
    }
    QTest::keyClick(target, key);
}
