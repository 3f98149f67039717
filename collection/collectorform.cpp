/*
 * Builds the collector's window and tray icon and drives the collection runs from two timers.
 * Timer1 starts a run at the set interval; Timer2 then asks every half second whether it has
 * finished, and writes the outcome to the list and the log. The busy flag spans both, so runs do
 * not overlap and the program cannot be ended from its button during one. A second start finds the
 * first collector through a local socket, has it show its window and ends. Ending goes by throwing
 * EndProgram, which is why the slots that can throw run inside tav::guarded.
 */
#include "collection/collectorform.h"
#include "collection/collector.h"
#include "collection/collectorflag.h"
#include "collection/collectorlog.h"
#include "common/context.h"
#include "common/endprogram.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/instance.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/recordfile.h"
#include "common/switching.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>

namespace collect {

namespace {

// Draws the envelope in code, so no image file is needed: orange while a run is going on, blue
// otherwise.
QIcon collectorIcon(bool busy)
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(busy ? QColor(230, 120, 0) : QColor(40, 110, 200));
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(2, 6, 28, 20, 3, 3);
    g.setPen(QPen(Qt::white, 2));
    g.drawLine(4, 9, 16, 18);
    g.drawLine(16, 18, 28, 9);
    return QIcon(p);
}

void writeRunningMarker(const QString &status)
{
    // The record is filled with blanks first, so nothing of an earlier text stays behind. Clearing
    // writes three blanks over RUN and leaves the file in place; SP_IsCollectorRunning then reads
    // something other than RUN and gives 0.
    recfile::Record rec(128, ' ');
    rec.setText(0, 3, status);
    recfile::writeRecord(collectorRunningFlagPath(), rec, 1);
}

} // namespace

void SP_SetCollectorRunning() { writeRunningMarker(QStringLiteral("RUN")); }
void SP_ClearCollectorRunning() { writeRunningMarker(QStringLiteral("   ")); }

bool startWithA10(const QString &programCode)
{
    const QString exe = tav::programExecutable(programCode);
    const QFileInfo fi(exe);
    // An unknown program code (empty path), a missing file and one without execute permission all
    // end in the same message, and nothing is started.
    if (exe.isEmpty() || !fi.isFile() || !fi.isExecutable()) {
        msgbox::show(tav::missingProgramMessage(programCode), msgbox::Icon::Critical);
        return false;
    }
    // As the menus start the programs: the user's umask, nothing of the collector.
    return startForUser({exe, {QStringLiteral("A10")}, tav::ctx().programFolder});
}

// Lays out the widgets only. Apart from the visibility of Command6, their signals are connected in
// Collector::start, which also fills the labels.
FRM_TAVZA101::FRM_TAVZA101(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM_TAVZA101"));
    setWindowTitle(QStringLiteral("TAVZA101 qx メール収集(この画面は 状況タブの[トレイへ格納]で見えなくなります）"));
    // CustomizeWindowHint with the title alone leaves out the close button, so the window is put
    // away with Command6 and ended on the last tab.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::Tool);
    setFixedSize(widgets::twips(6930), widgets::twips(4980));
    QFont f(QStringLiteral("IPAPMincho"));
    f.setPointSizeF(11.25);
    setFont(f);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(kit::tw(30, 0, 6900, 4980));
    const int top = 0; // the tab pages start below the tab strip

    QWidget *t0 = new QWidget;
    QGroupBox *Frame1 = kit::frame(t0, QStringLiteral("Frame1"), QString(), kit::tw(60, top, 6645, 4500));
    auto lbl = [&](const QString &text, int x, int y, int w = 1300) {
        return kit::label(Frame1, QString(), text, kit::tw(x, y, w, 255));
    };
    lbl(QStringLiteral("起動時刻"), 1725, 210);
    lblStsKidouJikoku = kit::label(Frame1, QStringLiteral("lblStsKidouJikoku"), QString(), kit::tw(2940, 210, 3000, 255));
    lbl(QStringLiteral("表示時刻"), 1725, 480);
    lblNow = kit::label(Frame1, QStringLiteral("lblNow"), QString(), kit::tw(2940, 480, 3000, 255));
    lbl(QStringLiteral("起動からの経過時間"), 615, 750, 2300);
    lblStsKeika = kit::label(Frame1, QStringLiteral("lblStsKeika"), QString(), kit::tw(2940, 750, 3000, 255));
    lbl(QStringLiteral("最新発行受付番号"), 765, 1020, 2100);
    lblStsUkeno = kit::label(Frame1, QStringLiteral("lblStsUkeno"), QString(), kit::tw(2940, 1020, 1500, 255));
    QLabel *brown = lbl(QStringLiteral("起動後の各種情報"), 450, 1380, 2300);
    brown->setStyleSheet(QStringLiteral("color: #8b4513"));
    lbl(QStringLiteral("受信件数"), 2940, 1380, 1100);
    lblStsRcvSu = kit::label(Frame1, QStringLiteral("lblStsRcvSu"), QString(), kit::tw(4140, 1380, 900, 255));
    lblStsRcvSu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl(QStringLiteral("送信件数"), 2940, 1650, 1100);
    lblStsSndSu = kit::label(Frame1, QStringLiteral("lblStsSndSu"), QString(), kit::tw(4140, 1650, 900, 255));
    lblStsSndSu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblDbg = kit::label(Frame1, QStringLiteral("lblDbg"),
                        QStringLiteral("受信後メールを削除しないと設定されている(この情報は起動時のみ更新されている）"),
                        kit::tw(30, 1920, 6600, 255));
    lblDbg->setStyleSheet(QStringLiteral("color: red"));
    // Hidden until Collector::start has read the debug setting, which is looked at that one time.
    lblDbg->setVisible(false);
    lblNowE = kit::label(Frame1, QStringLiteral("lblNowE"), QString(), kit::tw(30, 2190, 4000, 255));
    Chk0noDisp = kit::check(Frame1, QStringLiteral("Chk0noDisp"), QStringLiteral("件数０の時は表示しない"),
                            kit::tw(4080, 2190, 2520, 255));
    QFont checkFont = Chk0noDisp->font();
    checkFont.setPointSizeF(9.75);
    Chk0noDisp->setFont(checkFont);
    // Runs that moved nothing are hidden by default. The box is read at the end of each run, so a
    // change counts from the next result and does not touch lines already listed.
    Chk0noDisp->setChecked(true);
    List2 = kit::statusList(Frame1, QStringLiteral("List2"), kit::tw(0, 2460, 6645, 2010));
    QFont m(QStringLiteral("IPAMincho"));
    m.setPointSize(9);
    List2->setFont(m);
    // The order of the addTab calls matters: the status tab must stay at index 0 and the end tab
    // at index 3, because the Collector selects them by number and Command6 shows at index 0 only.
    SSTab1->addTab(t0, QStringLiteral("状況"));

    QWidget *t1 = new QWidget;
    QGroupBox *Frame2 = kit::frame(t1, QStringLiteral("Frame2"), QString(), kit::tw(60, top, 6645, 4500));
    cmdSettei = kit::button(Frame2, QStringLiteral("cmdSettei"), QStringLiteral("設定"), kit::tw(450, 420, 1605, 435));
    cmdTor = kit::button(Frame2, QStringLiteral("cmdTor"), QStringLiteral("収集結果表示"), kit::tw(450, 1005, 1605, 435));
    cmdLog = kit::button(Frame2, QStringLiteral("cmdLog"), QStringLiteral("ログの表示"), kit::tw(450, 1560, 1605, 435));
    SSTab1->addTab(t1, QStringLiteral("各種処理"));

    QWidget *t2 = new QWidget;
    QGroupBox *Frame3 = kit::frame(t2, QStringLiteral("Frame3"), QString(), kit::tw(60, top, 6645, 4500));
    QLabel *pic = kit::label(Frame3, QStringLiteral("Picture1"), QString(), kit::tw(240, 240, 480, 480));
    pic->setPixmap(collectorIcon(false).pixmap(32, 32));
    kit::label(Frame3, QString(), QStringLiteral("dezurevaviva"), kit::tw(900, 240, 3000, 300));
    QLabel *title = kit::label(Frame3, QString(), QStringLiteral("ルモ メール収集パック"), kit::tw(30, 720, 6585, 450));
    QFont big = title->font();
    big.setPointSizeF(14.25);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    lblVer = kit::label(Frame3, QStringLiteral("lblVer"), QString(), kit::tw(900, 1320, 4800, 300));
    lblVer->setAlignment(Qt::AlignCenter);
    // The link is not opened by the label itself; linkActivated hands its address to
    // SP_OpenUrlInBrowser.
    Label6 = kit::label(Frame3, QStringLiteral("Label6"),
                        QStringLiteral("<a href=\"https://www.example.jp/\" style=\"color: blue\">https://www.example.jp/</a>"),
                        kit::tw(900, 1800, 4800, 300));
    Label6->setAlignment(Qt::AlignCenter);
    Label6->setCursor(Qt::PointingHandCursor);
    List1 = kit::list(Frame3, QStringLiteral("List1"), kit::tw(30, 2880, 6435, 1590));
    QFont v(QStringLiteral("IPAMincho"));
    v.setPointSizeF(9.75);
    List1->setFont(v);
    SSTab1->addTab(t2, QStringLiteral("バージョン情報"));

    QWidget *t3 = new QWidget;
    QGroupBox *Frame4 = kit::frame(t3, QStringLiteral("Frame4"), QString(), kit::tw(60, top, 6645, 4500));
    kit::label(Frame4, QString(), QStringLiteral("メール収集処理を終了するには、下記のボタンをクリックしてください。"),
               kit::tw(30, 1110, 6585, 300));
    cmdEnd = kit::button(Frame4, QStringLiteral("cmdEnd"), QStringLiteral("処理の終了"), kit::tw(2370, 1560, 1605, 435));
    SSTab1->addTab(t3, QStringLiteral("処理の終了"));

    // "トレイへ格納" sits in the strip beside the tabs, on the status tab only.
    Command6 = kit::button(this, QStringLiteral("Command6"), QStringLiteral("トレイへ格納"), kit::tw(5430, 30, 1455, 300));
    QFont small = Command6->font();
    small.setPointSizeF(9.75);
    Command6->setFont(small);
    // The button is a sibling of the tab widget and overlaps its strip, so it has to lie on top to
    // be seen and clicked.
    Command6->raise();
    connect(SSTab1, &QTabWidget::currentChanged, Command6, [this](int i) { Command6->setVisible(i == 0); });

    // The menu belongs to the form and doubles as the context menu of the tray icon when there is
    // one.
    mnuMain = new QMenu(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    auto action = [this](const QString &name, const QString &text) {
        QAction *a = mnuMain->addAction(text);
        a->setObjectName(name);
        return a;
    };
    mnuM1 = action(QStringLiteral("mnuM1"), QStringLiteral("状況表示"));
    mnuMain->addSeparator();
    mnuM2 = action(QStringLiteral("mnuM2"), QStringLiteral("収集結果の表示"));
    mnuM4 = action(QStringLiteral("mnuM4"), QStringLiteral("ログの表示"));
    mnuMain->addSeparator();
    mnuM3 = action(QStringLiteral("mnuM3"), QStringLiteral("設定"));
    mnuMain->addSeparator();
    mnuEnd = action(QStringLiteral("mnuEnd"), QStringLiteral("終了"));
}

// Shown when no usable collection ID is set. The caller reads the choice from answer, not from the
// result of exec.
FRM_TAVZA102::FRM_TAVZA102(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_TAVZA102"));
    setWindowTitle(QStringLiteral("TAVZA102"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(widgets::twips(3165), widgets::twips(1560));
    kit::label(this, QString(), QStringLiteral("設定が行われていません。"), kit::tw(120, 60, 2900, 255));
    kit::label(this, QString(), QStringLiteral("設定を行って再起動してください。"), kit::tw(120, 330, 2900, 255));
    cmdSET = kit::button(this, QStringLiteral("cmdSET"), QStringLiteral("設定を行う"), kit::tw(720, 660, 1695, 360));
    cmdESC = kit::button(this, QStringLiteral("cmdESC"), QStringLiteral("終了する"), kit::tw(720, 1080, 1695, 360));
    // The answer is set before the dialog closes, so it is in place when exec returns.
    connect(cmdSET, &QPushButton::clicked, this, [this] { answer = QStringLiteral("OK"); hide(); accept(); });
    connect(cmdESC, &QPushButton::clicked, this, [this] { answer = QStringLiteral("CAN"); hide(); reject(); });
    widgets::placeFormOnLoad(this, true);
}

Collector::Collector(bool logon) : logonStart(logon) {}

Collector::~Collector()
{
    // There is no tray icon when the desktop has no notification area or when start ended early.
    if (tray)
        tray->hide();
}

// A line that cannot be written costs a message and the collector goes on; a log that cannot be
// opened ends the program. Callers must therefore expect EndProgram from here.
void Collector::log(const QString &text)
{
    switch (SP_WriteCollectorLog(text)) {
    case LogWrite::Written:
        return;
    case LogWrite::CannotWrite:
        msgbox::show(collectorLogWriteMessage(), msgbox::Icon::Critical);
        return;
    case LogWrite::CannotOpen:
        throw EndProgram(collectorLogOpenMessage());
    }
}

void Collector::setIcon(bool busyIcon)
{
    if (tray)
        tray->setIcon(collectorIcon(busyIcon));
}

// Brings the collector up in a fixed order: settings, single instance check, window, tray icon,
// connections, log, running marker and last the poll timer. Each of the first two steps can end
// the program before a window exists.
void Collector::start()
{
    pack = tav::SP_LoadMailPackSettings();
    if (!collectionIdUsable(pack.collectionId)) {
        FRM_TAVZA102 dialog;
        dialog.exec();
        // Whatever the answer is, this start ends here: the new settings are read by the next one.
        // Any answer but CAN opens the settings program first.
        if (dialog.answer != QLatin1String("CAN")) {
            if (logonStart) // started by the desktop: the settings program still needs its token
                tav::SP_WriteLaunchToken(QStringLiteral("TAVZA10"));
            tav::SP_StartProgram(QStringLiteral("TAVZS10"));
        }
        throw EndProgram();
    }
    // Set before the first status refresh, which works out the elapsed time from it.
    startedAt = QDateTime::currentDateTime();
    if (SP_IsAnotherInstanceRunning(QStringLiteral("TAVZA10"))) {
        SP_ShowRunningCollector();
        throw EndProgram(); // the first collector goes on, in view
    }
    // Created only after the instance check, so a second start never puts up a window of its own.
    form = new FRM_TAVZA101;
    widgets::centreOnScreen(form);
    form->SSTab1->setCurrentIndex(0);
    // The setting is in seconds and QTimer counts in milliseconds: 60 becomes 60000. The timer is
    // not started yet.
    Timer1.setInterval(pack.checkInterval * 1000);
    form->List2->clear();
    form->List2->addItem(startLine(QDateTime::currentDateTime(), false));
    SP_RefreshCollectorStatus();
    form->lblDbg->setVisible(tav::ctx().settings.collectionDebug == QLatin1String("1"));

    const bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    if (trayAvailable) {
        tray = new QSystemTrayIcon(collectorIcon(false), form);
        tray->setToolTip(QStringLiteral("QX メール収集"));
        tray->setContextMenu(form->mnuMain);
        connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            // Trigger is the plain click. The context click is left to the menu set above.
            if (r == QSystemTrayIcon::Trigger)
                SP_ShowCollectorStatusTab();
        });
        tray->show();
    }
    // Version tab from verdata_t.dat of the program folder; anything missing is passed over.
    if (const auto lines = textfile::readLines(tav::ctx().programFolder + QStringLiteral("verdata_t.dat"), 30001)) {
        // The first line goes to the version label and the rest to the list below it.
        if (!lines->isEmpty()) {
            form->lblVer->setText(lines->first().trimmed());
            form->List1->addItems(lines->mid(1));
        }
    }
    connect(form->Command6, &QPushButton::clicked, this, &Collector::putAway);
    // Comes after the form exists, since a second start makes this collector show it.
    listenForSecondStart();
    connect(form->cmdSettei, &QPushButton::clicked, this, [this] { openProgram(QStringLiteral("TAVZS10")); });
    connect(form->cmdTor, &QPushButton::clicked, this, [this] { openProgram(QStringLiteral("TAVZT10")); });
    connect(form->cmdLog, &QPushButton::clicked, this, [this] { openProgram(QStringLiteral("TAVZT20")); });
    connect(form->mnuM3, &QAction::triggered, this, [this] { openProgram(QStringLiteral("TAVZS10")); });
    connect(form->mnuM2, &QAction::triggered, this, [this] { openProgram(QStringLiteral("TAVZT10")); });
    connect(form->mnuM4, &QAction::triggered, this, [this] { openProgram(QStringLiteral("TAVZT20")); });
    connect(form->mnuM1, &QAction::triggered, this, &Collector::SP_ShowCollectorStatusTab);
    connect(form->mnuEnd, &QAction::triggered, this, &Collector::SP_ShowCollectorEndTab);
    // Confirming the end throws EndProgram, and an exception must not travel through Qt's signal
    // delivery, so it is caught inside the slot. The timers below are wrapped for the same reason:
    // their work can write to the log.
    connect(form->cmdEnd, &QPushButton::clicked, this, [this] { tav::guarded([this] { SP_ConfirmCollectorEnd(); }); });
    connect(&Timer1, &QTimer::timeout, this, [this] { tav::guarded([this] { SP_OnCollectorPollTimer(); }); });
    connect(&Timer2, &QTimer::timeout, this, [this] { tav::guarded([this] { SP_OnCollectorResultTimer(); }); });
    connect(form->Label6, &QLabel::linkActivated, this,
            [](const QString &url) { tav::guarded([&] { SP_OpenUrlInBrowser(url); }); });

    // Without a notification area the window stays in view: it is the only way in.
    if (!logonStart || !trayAvailable)
        form->show();
    else
        m_hiddenStart = true;
    // The start time is the one taken at the top, so the log agrees with 起動時刻 on the status tab.
    log(startLine(startedAt, logonStart));
    if (!trayAvailable) {
        // The shop sees here why "トレイへ格納" only minimises the window.
        const QString why = QStringLiteral("通知領域が使えないため、アイコンなしで動作しています");
        form->List2->addItem(why);
        log(why);
    }
    // Written only after the log lines above: if the log cannot be opened, log throws and no RUN
    // is left behind by this start.
    SP_SetCollectorRunning();
    // A QTimer with interval 0 would fire on every pass of the event loop, so with 0 it stays off.
    if (Timer1.interval() > 0)
        Timer1.start();
}

// Needs the form, startedAt and pack, so start calls it after all three are set. The totals count
// since this start and are kept in memory only.
void Collector::SP_RefreshCollectorStatus()
{
    const QDateTime now = QDateTime::currentDateTime();
    form->lblNow->setText(now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    form->lblStsKidouJikoku->setText(startedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    form->lblStsKeika->setText(elapsedText(startedAt, now));
    form->lblStsRcvSu->setText(SP_FormatRight(int(totalReceived), QStringLiteral("##,##0")));
    form->lblStsSndSu->setText(SP_FormatRight(int(totalSent), QStringLiteral("##,##0")));
    form->lblStsUkeno->setText(latestReceptionNumber(pack.collectionId));
    form->lblNowE->setText(pack.ownAddress);
}

void Collector::SP_OnCollectorPollTimer()
{
    // The clock and the counts are brought up to date even when a run is still going on and the
    // rest is skipped.
    SP_RefreshCollectorStatus();
    if (busy == 1)
        return;
    setIcon(true);
    pack = tav::SP_LoadMailPackSettings(); // what the settings program saved counts from now on
    // Setting the interval of a running QTimer restarts its wait, so it is done only when the
    // value has changed. A new value of 0 is passed over and the old interval stays.
    if (pack.checkInterval > 0 && Timer1.interval() != pack.checkInterval * 1000)
        Timer1.setInterval(pack.checkInterval * 1000);
    // Raised before the run is started and lowered by SP_OnCollectorResultTimer, so a poll that
    // falls in between returns early.
    busy = 1;
    MailSession &engine = mailSession();
    // The engine and the control record are shared objects, filled here for this run. The same
    // control record is read back when the result is fetched.
    engine.pack = pack;
    MailSessionControl &c = mailSessionControl();
    c.CollectionId = pack.collectionId;
    c.DebugFlag = 0;
    Sp_GatRcvSnd_Main(QStringLiteral("HON"), c);
    // The outcome is not waited for here: Timer2 asks for it, and the window stays usable
    // meanwhile.
    Timer2.start(500);
}

void Collector::addListLine(const QString &line)
{
    form->List2->addItem(line);
    // Selecting the new last row scrolls the list down to it.
    form->List2->setCurrentRow(form->List2->count() - 1);
}

// Runs every 500 ms after a poll has started a run, and does its work once, on the first tick that
// finds the run finished.
void Collector::SP_OnCollectorResultTimer()
{
    MailSessionControl &c = mailSessionControl();
    Sp_GatRcvSnd_Main(QStringLiteral("END"), c);
    // TYU or an empty status counts as not finished: Timer2 goes on and the next tick asks again.
    if (c.Status == QLatin1String("TYU") || c.Status.isEmpty())
        return;
    // Stopped before the counts are added, so that one run cannot be added to the totals twice.
    Timer2.stop();
    totalReceived += c.ReceivedCount;
    totalSent += c.SentCount;
    // Taken once, so the summary and all mail lines of the run carry the same time.
    const QTime now = QTime::currentTime();
    const QString summary = runSummaryLine(c, now);
    // Keeps a collector that runs for weeks from growing its list without end. The check comes
    // before the new lines, so one run's lines stay together and may carry the list a little past
    // 2000. The log is not touched.
    if (form->List2->count() >= 2000) {
        form->List2->clear();
        form->List2->addItem(QStringLiteral("表示クリア"));
    }
    // List and log decide separately: a failed run that moved nothing is shown in the list, but
    // gives no summary line in the log.
    if (summaryShown(c, form->Chk0noDisp->isChecked()))
        addListLine(summary);
    if (summaryLogged(c))
        log(loggedSummaryLine(c, now));
    for (const MailResult &r : SP_GetMailSessionResults())
        for (const QString &line : perMailLines(r, now)) {
            // The list takes every line of the mail, the log only those of a mail that is new or
            // was tried again.
            addListLine(line);
            if (mailLinesLogged(r))
                log(line);
        }
    // Lowered only after the results have been read. A message box raised by log may let Timer1
    // fire meanwhile, and that poll must not start a new run over these results.
    busy = 0;
    SP_RefreshCollectorStatus();
    setIcon(false);
}

void Collector::putAway()
{
    // Hiding is allowed only with a visible tray icon, as otherwise nothing would be left to bring
    // the window back.
    if (tray && tray->isVisible())
        form->hide();
    else
        form->showMinimized();
}

void Collector::listenForSecondStart()
{
    const QString path = SP_InstanceChannelPath(QStringLiteral("TAVZA10"));
    m_secondStarts = new QLocalServer(form);
    // Only processes of the same user may connect.
    m_secondStarts->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path); // left by a collector that was killed (we hold the lock now)
    // Without the channel the collector works on as usual; a second start then gets no answer and
    // simply ends.
    if (!m_secondStarts->listen(path))
        return;
    connect(m_secondStarts, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so all pending ones are taken.
        while (QLocalSocket *s = m_secondStarts->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            // Answered before the window is shown, so the second start, which waits only two
            // seconds, is not held up by it. disconnectFromServer closes the socket once the text
            // has gone out, and the disconnected signal then deletes it.
            s->write("OK\n");
            s->flush();
            s->disconnectFromServer();
            SP_ShowCollectorStatusTab();
        }
    });
}

// Run by the second start. Connecting is enough to make the first collector show itself; the
// result tells whether it answered OK, with up to two seconds each for the connection and the
// reply.
bool SP_ShowRunningCollector()
{
    QLocalSocket s;
    s.connectToServer(SP_InstanceChannelPath(QStringLiteral("TAVZA10")));
    if (!s.waitForConnected(2000))
        return false;
    return s.waitForReadyRead(2000) && s.readAll().startsWith("OK");
}

void Collector::SP_ShowCollectorStatusTab()
{
    form->SSTab1->setCurrentIndex(0);
    // show alone would leave a minimised window minimised, as putAway leaves it when there is no
    // tray icon.
    if (form->isMinimized())
        form->showNormal();
    form->show();
    form->raise();
    form->activateWindow();
}

// Behind the 終了 entry of the menu: it only leads to the end tab, and the end itself is confirmed
// with the button there.
void Collector::SP_ShowCollectorEndTab()
{
    form->SSTab1->setCurrentIndex(3);
    form->show();
    form->raise();
}

// Refuses while a run is going on, then asks. Only after OK is anything undone.
void Collector::SP_ConfirmCollectorEnd()
{
    if (busy == 1) {
        msgbox::show(QStringLiteral("現在送受信処理中で終了できません。しばらくたってから行ってください"));
        return;
    }
    if (msgbox::show(QStringLiteral("メール収集処理を中止します。よろしいですか？"), msgbox::Icon::Question,
                     msgbox::Buttons::OkCancel)
        != msgbox::Answer::Ok)
        return;
    if (tray)
        tray->hide();
    // The marker must be cleared before the throw, since nothing after it is reached. Another
    // program reading it then sees the collector as stopped.
    SP_ClearCollectorRunning();
    throw EndProgram();
}

void Collector::openProgram(const QString &code)
{
    tav::guarded([&] {
        // The caller and the launch token are written before the program starts, so that it can
        // find them when it comes up.
        tav::SP_RegisterCaller(QStringLiteral("TAVZA10"), code);
        tav::SP_WriteLaunchToken(QStringLiteral("TAVZA10"));
        startWithA10(code);
        // The window is put away even if the program could not be started; startWithA10 has then
        // already shown its message.
        putAway();
    });
}

static Collector *theCollector = nullptr;

// Answers true once at most: the first call after a hidden start uses the flag up, and later calls
// give false.
bool SP_CollectorWaitsHidden()
{
    if (!theCollector || !theCollector->m_hiddenStart)
        return false;
    theCollector->m_hiddenStart = false;
    return true;
}

void SP_CollectorMain(const QStringList &arguments)
{
    const bool logon = !arguments.isEmpty() && arguments.first() == QLatin1String("FROMST");
    // The window is often hidden in the tray. Without this, Qt would end the program when the last
    // visible window closes, such as a message box.
    QApplication::setQuitOnLastWindowClosed(false);
    delete theCollector;
    // Stored before start is called, because start may leave by EndProgram and the object must
    // stay reachable.
    theCollector = new Collector(logon);
    theCollector->start();
}

} // namespace collect
