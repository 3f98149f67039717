#pragma once
// A temporary installation for the collection tests: work, data and settings
// folders with the installation's key file, and the engine pointed at the
// test's servers.
#include "collection/mailsession.h"
#include "common/context.h"
#include "common/frame.h"
#include "common/installer.h"
#include "common/secrets.h"
#include "common/settings.h"

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

struct CollectInstallation {
    QTemporaryDir dir;
    QString program, work, data, settings;

    CollectInstallation()
    {
        program = dir.path() + "/bin/";
        QDir().mkpath(program);
        installer::createInstallation(dir.path() + "/TAV", program);
        attach(program);
        auto &c = tav::ctx();
        work = c.settings.workFolder;
        data = c.settings.dataFolder;
        settings = c.paths.settingsFolder;
    }
    // Points this process at the installation of the program folder (a test's
    // child process works in its parent's installation).
    static void attach(const QString &program)
    {
        tav::resetContext();
        tav::setProgramFolder(program);
        auto &c = tav::ctx();
        c.programFolder = program;
        c.ownCode = "MN";
        c.programCode = "TAVZA10";
        tav::SP_LoadSystemSettings();
    }
    ~CollectInstallation()
    {
        tav::setProgramFolder(QString());
        tav::resetContext();
    }
};

// Pack settings for a mailbox on dovecot and replies through the SMTP peer.
inline tav::MailPackSettings packFor(int pop3Port, int smtpPort)
{
    tav::MailPackSettings p;
    p.collectionId = "A";
    p.validityDays = 30;
    p.checkInterval = 30;
    p.pop3Server = "127.0.0.1";
    p.pop3Port = pop3Port;
    p.pop3Account = "shop";
    p.pop3Password = "pw-Secret1";
    p.smtpServer = "127.0.0.1";
    p.smtpPort = smtpPort;
    p.smtpAuth = "0";
    p.ownAddress = "shop@example.jp";
    p.forwardAddress = "office@example.jp";
    p.replySubject = "受付完了のお知らせ";
    p.replyBody = "受付番号　★１★\r\nありがとうございます。";
    p.repeatOption = "1";
    p.repeatSubject = "メールありがとうございます";
    p.repeatBody = "既にお送りしました(★２★)";
    return p;
}

// Handles this thread's events until done() holds or ms have passed, asleep
// while none come. (Polling without sleep takes a core from the servers the
// test waits for, worst on a loaded machine.)
inline void runEventsUntil(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer deadline; // wakes the loop when nothing else does
    deadline.setSingleShot(true);
    deadline.start(ms);
    while (!done() && deadline.isActive())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

// Starts a run and polls it as the programs do, until it has ended.
inline collect::MailSessionControl runSession(const QString &mode, const QString &id = "A", int ms = 30000,
                                              qint16 debugFlag = 0)
{
    collect::MailSessionControl &c = collect::mailSessionControl();
    c.CollectionId = id;
    c.DebugFlag = debugFlag;
    collect::Sp_GatRcvSnd_Main(mode, c);
    runEventsUntil(
        [&] {
            if (c.Status != "TYU" && !c.Status.isEmpty())
                return true;
            collect::Sp_GatRcvSnd_Main("END", c);
            return false;
        },
        ms);
    return c;
}
