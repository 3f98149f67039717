// TAVL040: the hidden dispatcher of timed sending; hands due entries to TAVL200.
#include "email/dispatcher.h"
#include "email/handover.h"
#include "email/sendclock.h"
#include "common/endprogram.h"
#include "common/frame.h"
#include "common/instance.h"
#include "common/msgbox.h"
#include "common/switching.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

void SP_TimedSendDispatcherMain()
{
    // The lock is taken before the start is confirmed, so that no moment
    // between the starter's end and this one's lock looks like a dead chain.
    const bool another = SP_IsAnotherInstanceRunning(QStringLiteral("TAVL040"));
    email::confirmChainStart(QStringLiteral("TAVL040"));
    // One dispatcher only: a second one ends at once.
    if (another)
        throw EndProgram();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("FRM_TAVL0401"));
    form->setWindowTitle(QStringLiteral("タイマー用ダミー"));
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        form->move(g.right() - form->width(), g.bottom() - form->height() - 400 / 15);
    }
    auto *timer = new QTimer(form);
    timer->setObjectName(QStringLiteral("Timer1"));
    auto busy = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, form, [busy] {
        tav::guarded([busy] {
            if (*busy)
                return;
            *busy = true;
            const email::DispatchResult r = email::SP_DispatchTimedSend([](int ms) { sendclock::pause(ms); });
            if (!r.message.isEmpty())
                msgbox::show(r.message);
            if (r.startAutoSender) {
                tav::SP_WriteLaunchToken(QStringLiteral("TAVL040"));
                email::startChainProgram(QStringLiteral("TAVL200"));
                throw EndProgram();
            }
            if (r.endProgram)
                throw EndProgram();
            *busy = false;
        });
    });
    timer->start(sendclock::interval(3000));
    // The form stays hidden, so the frame would see no window to wait for: wait here.
    QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    email::logMessagesForTests(QStringLiteral("TAVL040"));
    app.setQuitOnLastWindowClosed(false);
    return tav::runProgram(QStringLiteral("TAVL040"), tav::ProgramKind::Working, SP_TimedSendDispatcherMain, false);
}
