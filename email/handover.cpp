/*
 * Confirms the start of one program to another through a marker file in the work folder: the
 * starter creates it, launches the program and polls until the file is gone, and the started
 * program deletes it. Both sides build the path from the program code, so they must pass the same
 * one. A message box handler for test runs, driven by two environment variables, stands beside
 * this.
 */
#include "email/handover.h"
#include "common/context.h"
#include "common/msgbox.h"
#include "common/switching.h"
#include "common/textfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace email {

namespace {

QString markerPath(const QString &programCode)
{
    return tav::ctx().settings.workFolder + programCode + QStringLiteral(".STA");
}

} // namespace

bool startChainProgram(const QString &programCode, int waitMs)
{
    const QString marker = markerPath(programCode);
    QFile f(marker);
    // The marker must exist before the launch: made afterwards, it could appear once the started
    // program had already tried to remove it, and the wait would run out.
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.close();
    tav::SP_StartProgramNoEnd(programCode);
    QElapsedTimer t;
    t.start();
    while (QFile::exists(marker) && t.elapsed() < waitMs) {
        // Pending events are handled between the 50 ms pauses so that the starter's windows keep
        // reacting during the wait.
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    // The loop ends on either condition, so the file is asked for again: a marker removed just as
    // the time ran out still counts as confirmed.
    const bool confirmed = !QFile::exists(marker);
    QFile::remove(marker);
    return confirmed;
}

void logMessagesForTests(const QString &programCode)
{
    const QString file = qEnvironmentVariable("TAV_TEST_MESSAGES");
    if (file.isEmpty())
        return;
    const QString hold = qEnvironmentVariable("TAV_TEST_MESSAGES_HOLD");
    // The captures are copies because the handler outlives this call.
    msgbox::setHandler([file, hold, programCode](const msgbox::Shown &s) {
        textfile::appendLine(file, programCode + QStringLiteral(": ") + QString(s.text).replace(QLatin1Char('\r'), QStringLiteral("<CR>")));
        if (!hold.isEmpty() && QFile::exists(hold)) {
            const QString waiting = hold + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid());
            textfile::appendLine(waiting, programCode);
            while (QFile::exists(hold))
                QThread::msleep(50);
            QFile::remove(waiting);
        }
        return s.buttons == msgbox::Buttons::YesNo || s.buttons == msgbox::Buttons::YesNoCancel ? msgbox::Answer::Yes
                                                                                                  : msgbox::Answer::Ok;
    });
}

void confirmChainStart(const QString &programCode)
{
    QFile::remove(markerPath(programCode));
}

} // namespace email
