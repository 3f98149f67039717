/*
 * Runs one mail job behind a small status window. SP_AutoSenderMain takes the instance lock,
 * rebuilds and opens the databases, builds the sender from the job request and queues the first
 * onTick. A tick lets the sender work, then either restarts both timers or passes an end state to
 * end; between ticks onRefresh redraws the clock and watches the running flag. end logs the
 * result, gives up the flag, databases and lock, and for a timed run starts TAVL040 before it
 * throws EndProgram. A start that fails leaves through giveUp instead.
 */
#include "autosendform.h"

#include "email/autosendstate.h"
#include "email/handover.h"
#include "email/sendclock.h"
#include "email/sendlog.h"
#include "email/sendrun.h"
#include "common/context.h"
#include "common/database.h"
#include "common/endprogram.h"
#include "common/frame.h"
#include "common/instance.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/switching.h"
#include "common/textutil.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace email;

namespace autosendform {

namespace {

// Null until the window exists, so a failed database rebuild reaches giveUp with nothing to hide.
StatusWindow *g_window = nullptr;

// Draws an envelope: a filled box with two flap lines from its top corners to a point below the
// middle. Callers pass orange at start-up and during a batch, green while waiting.
QIcon trayPicture(const QColor &colour)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setBrush(colour);
    g.setPen(Qt::black);
    g.drawRect(1, 3, 13, 10);
    g.drawLine(1, 3, 8, 9);
    g.drawLine(14, 3, 8, 9);
    return QIcon(p);
}

QString count(qint32 n) { return SP_FormatRight(long(n), QStringLiteral("##,##0")).trimmed(); }

// Ends a run that never got going: the flag cleared, back to the send screen.
[[noreturn]] void giveUp(const QString &message)
{
    if (g_window)
        g_window->hide();
    // Cleared before the box opens, so the flag does not stay set while the message waits for OK.
    SP_ClearAutoSendRunning();
    if (!message.isEmpty())
        msgbox::show(message, msgbox::Icon::Critical);
    tav::SP_StartProgram(QStringLiteral("TAVL020"));
    throw EndProgram();
}

} // namespace

StatusWindow::StatusWindow()
{
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // end leaves by throwing EndProgram, and Qt does not support exceptions passing out of a slot
    // into its event loop, so slots that can reach it run inside guarded.
    connect(Timer1, &QTimer::timeout, this, [this] { tav::guarded([this] { onTick(); }); });
    connect(Timer2, &QTimer::timeout, this, [this] { tav::guarded([this] { onRefresh(); }); });
    // Without a notification area the window only goes down to the task bar, so it can come back.
    connect(Command6, &QPushButton::clicked, this, [this] {
        if (tray)
            hide();
        else
            showMinimized();
    });
    connect(cmdEnd, &QPushButton::clicked, this, [this] { tav::guarded([this] { end(QStringLiteral("GAM")); }); });
}

void StatusWindow::addLine(const QString &line)
{
    List2->addItem(line);
    List2->scrollToBottom();
    refresh();
    // Keeps the window painted during a batch, which runs on this same thread. Timers and clicks
    // are delivered here too, which is why onTick stops the timers and disables cmdEnd first.
    QApplication::processEvents();
}

void StatusWindow::refresh()
{
    const QDateTime now = sendclock::now();
    const qint64 secs = started.secsTo(now);
    lblStsKidouJikoku->setText(started.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    // 3725 seconds gives 3725 / 3600 = 1, 3725 / 60 % 60 = 2 and 3725 % 60 = 5, shown as
    // 01時間02分05秒. Hours are not carried over into days.
    lblStsKeika->setText(QStringLiteral("%1時間%2分%3秒")
                             .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                             .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(secs % 60, 2, 10, QLatin1Char('0')));
    lblNow->setText(now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    if (!sender)
        return;
    const qint32 errors =
        sender->otherErrors() + sender->domainErrors() + sender->addressErrors() + sender->refusedMails();
    lblStsSndSu->setText(count(sender->sent()));
    lblStsErSSu->setText(count(errors));
    lblStsZanSu->setText(count(sender->remaining()));
}

void StatusWindow::onTick()
{
    if (sender->busy())
        return;
    lblImaJky->setText(QStringLiteral("送信処理中"));
    Timer1->stop();
    Timer2->stop();
    for (QWidget *w : std::initializer_list<QWidget *>{lblD1, lblD2, lblNow, lblStsKeika})
        w->hide();
    lbl5fun->show();
    cmdEnd->setEnabled(false);
    if (tray)
        tray->setIcon(trayPicture(QColor(255, 160, 0)));
    // An empty answer means the run goes on after a pause; any other text is the state it ends in.
    const QString ended = sender->tick();
    lbl5fun->hide();
    if (!ended.isEmpty()) {
        end(ended);
        return;
    }
    if (tray)
        tray->setIcon(trayPicture(QColor(0, 170, 0)));
    lblImaJky->setText(QStringLiteral("送信待ち"));
    cmdEnd->setEnabled(true);
    // Started only now, so the pause counts from the end of the batch, however long that took.
    Timer1->start(sendclock::interval(60000));
    Timer2->start(sendclock::interval(2000));
    for (QWidget *w : std::initializer_list<QWidget *>{lblD1, lblD2, lblNow, lblStsKeika})
        w->show();
    refresh();
}

void StatusWindow::onRefresh()
{
    if (refreshing)
        return;
    refreshing = true;
    refresh();
    refreshing = false;
    // A running flag that no longer reads 1 ends the run as TYU, though not while the sender is
    // busy.
    if (!sender->busy() && SP_IsAutoSendRunning() != 1)
        end(QStringLiteral("TYU"));
}

// Throws EndProgram in every case but one: it returns to the caller when the GAM question is
// declined. A record that could not be written skips that question, and its message replaces the
// other texts.
void StatusWindow::end(const QString &state)
{
    const bool timed = sender && sender->job().timed;
    // A record that could not be written: the shop has to mend the work
    // folder, timed or not, before anything is sent again.
    const bool stopped = sender && !sender->stopMessage().isEmpty();
    // Read before the timers stop, so that declining restarts them only if they were running.
    const bool wasWaiting = Timer1->isActive();
    // No batch may start while the question waits.
    Timer1->stop();
    Timer2->stop();
    if (state == QLatin1String("GAM") && !stopped &&
        msgbox::show(QStringLiteral("自動送信処理を中止します。よろしいですか？"), msgbox::Icon::Question,
                     msgbox::Buttons::OkCancel) != msgbox::Answer::Ok) {
        if (wasWaiting) {
            Timer1->start(sendclock::interval(60000));
            Timer2->start(sendclock::interval(2000));
        }
        return;
    }
    QString told;
    msgbox::Icon icon = msgbox::Icon::Critical;
    if (state == QLatin1String("DNS") && !timed) {
        told = QStringLiteral("送信すべきデータはありませんでした。");
        icon = msgbox::Icon::None;
    }
    if (stopped) {
        told = sender->stopMessage();
    } else if (state == QLatin1String("LER") && !timed) {
        // Once a mail has gone out the sender details have worked, so only a run that sent none is
        // told to check them.
        told = sender->sent() > 0
                   ? QStringLiteral("接続エラーで送信できませんでした。\r\rしばらくしてからやり直してください\r")
                   : QStringLiteral("接続エラーで送信できませんでした。\r店番情報の差出人情報を調べてください。\r\r"
                                    "差出人情報が正しい場合は\rしばらくしてからやり直してください\r");
        if (sender && !sender->lineErrorDetail().isEmpty())
            told += QLatin1Char('\r') + sender->lineErrorDetail();
    }
    SP_AppendSendLogSingleLine(sender ? sender->endLine(state) : AutoSender::endText(state));
    SP_ClearAutoSendRunning();
    SP_CloseDatabases();
    if (tray)
        tray->hide();
    hide();
    if (timed) {
        // A record that could not be written has a word of its own: the
        // dispatcher hands the entry over again once the record can be written.
        if (stopped)
            SP_WriteDispatchState(QStringLiteral("REC"));
        else if (SP_IsTimedRunEnd(state))
            SP_WriteDispatchState(state);
        // The dispatch state and the token are both written before TAVL040 starts, so it cannot
        // run ahead of them.
        tav::SP_WriteLaunchToken(QStringLiteral("TAVL200"));
        startChainProgram(QStringLiteral("TAVL040"));
    }
    // The run has let go of the flag, the databases and the chain: a message
    // waiting for OK holds up no other sending, timed or from the send screen.
    SP_ReleaseWorkDatabase();
    // While this lock is held a newly started TAVL200 ends at once as a second copy, so it goes
    // before the box opens.
    releaseInstanceLock(QStringLiteral("TAVL200"));
    if (!told.isEmpty())
        msgbox::show(told, icon);
    if (!timed && state == QLatin1String("DNS"))
        tav::SP_StartProgram(QStringLiteral("TAVL020"));
    throw EndProgram();
}

void SP_AutoSenderMain()
{
    // Locked before the start is confirmed: the dispatcher that started it
    // ends then, and the chain is never seen without a live program.
    const bool another = SP_IsAnotherInstanceRunning(QStringLiteral("TAVL200"));
    confirmChainStart(QStringLiteral("TAVL200"));
    // A second copy leaves the running one and its flag alone.
    if (another)
        throw EndProgram(QStringLiteral("送信処理中です。しばらくお待ちください。"));
    auto &paths = tav::ctx().paths;
    // Changed in the shared context before the rebuild, which takes no path as an argument.
    paths.workDatabase = sendWorkDatabasePath(paths.workDatabase);
    const DbResult rebuilt = SP_RebuildSendWorkDatabase();
    if (rebuilt.status != QLatin1String("OK"))
        giveUp(rebuilt.message);
    SP_OpenDatabases();
    const auto request = tav::SP_OpenJobRequest(tav::JobLayout::Sending);
    // Without a job request an empty record of the same layout is used, and prepare below judges
    // the resulting job.
    const AutoSendJob job = autoSendJobFrom(request ? *request : tav::JobRequestRecord(tav::JobLayout::Sending));
    // onRefresh ends the run when this flag does not read 1, so it is set before any timer starts.
    SP_SetAutoSendRunning();
    // Every mail the server accepts is in the send log before its history row.
    tav::setDatabaseStopKept(email::sentMailsKeptNotice());

    auto *w = new StatusWindow;
    g_window = w;
    w->started = sendclock::now();
    w->sender = std::make_unique<AutoSender>(SP_Db(), job);
    w->sender->onProgress = [w](const QString &line) { w->addLine(line); };
    w->Timer1->setInterval(sendclock::interval(60000));
    w->List2->addItem(QStringLiteral("***自動送信処理開始 ") + w->started.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) +
                      QStringLiteral(" ***"));
    w->lblStsUkeno->setText(w->sender->parameterText());
    w->lblNowE->setText(QStringLiteral("メール番号:") + job.mailNumber);

    // SHOP and MAIL leave through giveUp and DNS through end. Both throw, so the log header is
    // written only for a run that goes ahead.
    const QString prepared = w->sender->prepare();
    if (prepared == QLatin1String("SHOP"))
        giveUp(QStringLiteral("差出人情報ファイルにエラーがあります"));
    if (prepared == QLatin1String("MAIL"))
        giveUp(QStringLiteral("メール番号の情報にエラーがあります"));
    for (const QString &member : w->sender->unconfirmed())
        w->addLine(QStringLiteral("送信未確認（前回の送信が途中で終わりました。届いたかご確認ください）：") + member);
    if (prepared == QLatin1String("DNS"))
        w->end(QStringLiteral("DNS"));
    w->sender->writeLogHeader();

    // Bottom right of the screen, 400 twips above its foot.
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        // Integer division makes 400 / 15 a gap of 26 pixels, at 15 twips to the pixel.
        w->move(g.right() - w->width(), g.bottom() - w->height() - 400 / 15);
    }
    w->lblImaJky->setText(QStringLiteral("準備中"));
    w->show();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // Made only where a notification area exists; otherwise tray stays null, which the other
        // methods test for.
        w->tray = new QSystemTrayIcon(trayPicture(QColor(255, 160, 0)), w);
        w->tray->setToolTip(QStringLiteral("QX メール収集"));
        w->mnuMain = new QMenu(w);
        w->mnuMain->setObjectName(QStringLiteral("mnuMain"));
        QAction *show = w->mnuMain->addAction(QStringLiteral("状況表示"));
        show->setObjectName(QStringLiteral("mnuM1"));
        QObject::connect(show, &QAction::triggered, w, [w] {
            w->show();
            w->raise();
        });
        w->tray->setContextMenu(w->mnuMain);
        QObject::connect(w->tray, &QSystemTrayIcon::activated, w, [w](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger) {
                w->show();
                w->raise();
            }
        });
        w->tray->show();
    }
    w->refresh();
    // The first batch starts from the event loop without waiting out the Timer1 interval; onTick
    // then starts both timers itself.
    QTimer::singleShot(0, w, [w] { tav::guarded([w] { w->onTick(); }); });
}

} // namespace autosendform
