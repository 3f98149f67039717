/*
 * Runs the windows of the mail send program: the send screen, the log viewer, the timed-send
 * schedule, the test-send dialog and the body display. SP_MailSendMain makes them once and keeps
 * them in the pointers below, through which the free functions reach them. To send, a button's
 * slot checks the inputs and then the sender, and passes a command code to runCommand, which
 * writes the job request and either sends here or starts another program. The sender check has to
 * come before a send, because it stores the settings that runSend uses. Most windows replace one
 * another by hiding and showing, so their contents outlive a change of screen.
 */
#include "email/sendforms.h"

#include "email/handover.h"
#include "email/mailbody.h"
#include "email/mailcampaign.h"
#include "email/sendclock.h"
#include "email/sendrun.h"
#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/endprogram.h"
#include "common/focus.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/switching.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/waitwindow.h"
#include "common/widgets.h"
#include "data/mailaddress.h"
#include "data/tables.h"
#include "selection/memberlist.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using namespace email;
using namespace tav;

namespace mailsend {

namespace {

// Guarded: the program's end unloads every window, and the running notice is
// shown before this run's screens are made.
QPointer<SendScreen> g_send;
QPointer<LogViewer> g_viewer;
QPointer<ScheduleDialog> g_schedule;
QPointer<TestDialog> g_test;
QPointer<BodyDisplay> g_body;

// Slots here can throw EndProgram, and Qt does not carry exceptions through its event loop, so
// slots that may throw are run inside tav::guarded. The function is copied into the slot, which
// may therefore outlive the code that connected it.
auto guard(std::function<void()> fn)
{
    return [fn] { tav::guarded(fn); };
}

void say(const QString &text, msgbox::Icon icon = msgbox::Icon::None) { msgbox::show(text, icon); }

// Closing the box in any way other than OK counts as no.
bool ask(const QString &text)
{
    return msgbox::show(text, msgbox::Icon::Question, msgbox::Buttons::OkCancel) == msgbox::Answer::Ok;
}

// The search goes through nested children too, so a field inside a frame is found by its object
// name. A name that fits no child is passed over without a message; renaming a control therefore
// means renaming it in the verdicts that point to it.
void focusNamed(QWidget *form, const QString &name)
{
    if (auto *w = form->findChild<QWidget *>(name))
        SP_FocusIfEnabled(w);
}

// Turns a verdict into a plain yes or no for the caller. On OK nothing is shown; otherwise the
// field named by the verdict gets the focus before the message opens, and the caller is expected
// to stop.
bool report(QWidget *form, const InputVerdict &v)
{
    if (v.status == QLatin1String("OK"))
        return true;
    if (!v.focus.isEmpty())
        focusNamed(form, v.focus);
    say(v.message, v.critical ? msgbox::Icon::Critical : msgbox::Icon::None);
    return false;
}

bool validate()
{
    return report(g_send, SP_ValidateMailSendInputs(SP_Db(), g_send->inputs()));
}

// The settings are stored in the send screen only when the check succeeds. After a failure the
// ones from an earlier check remain there, so a caller must stop on false and not go on to read
// them.
bool checkSender()
{
    const SenderCheck c = SP_CheckSender(SP_Db(), g_send->inputs().shopItem);
    if (c.status != QLatin1String("OK")) {
        say(c.message, msgbox::Icon::Critical);
        return false;
    }
    g_send->senderSettings = c.settings;
    return true;
}

// Stacks the texts in rows 22 pixels apart from y = 12; an empty text keeps its row as a gap. The
// caller has to leave room for the buttons: 14 texts end at 12 + 14 * 22 = 320, 18 texts at 408.
// The parent is null while the send screen has not been made, which gives a window of its own. The
// caller frees the dialog, or it stays until its parent goes.
QDialog *noticeDialog(const QString &name, const QString &title, const QStringList &texts, int width, int height)
{
    auto *d = new QDialog(g_send);
    d->setObjectName(name);
    d->setWindowTitle(title);
    d->resize(width, height);
    int y = 12;
    for (const QString &t : texts) {
        kit::label(d, QString(), t, QRect(16, y, width - 32, 20));
        y += 22;
    }
    return d;
}

// Goes back to the calling program without saveAll, because the running notice appears before
// g_send exists and there are no inputs to keep. The attribute holds as long as the function ends
// by throwing; a path that returned would be undefined behaviour.
[[noreturn]] void exitWithoutSaving()
{
    const QString caller = SP_LookupCaller(QStringLiteral("TAVL020"));
    SP_DeleteLaunchToken();
    SP_StartProgram(caller);
    throw EndProgram();
}

// Shown in place of the send screen while an automatic send is running. It never returns to its
// caller: it ends either by handing over to the timed-send list or through exitWithoutSaving, so
// the screens after the call in SP_MailSendMain are not made.
void runningNotice()
{
    QDialog *d = noticeDialog(QStringLiteral("FRM_JidoSnTyu"), QStringLiteral("メールの送信"),
                              {QStringLiteral("現在自動送信処理が稼働中です。"),
                               QStringLiteral("メール送信処理は現在自動送信処理が終了するまで実行できません。"),
                               QStringLiteral("自動送信処理が終了するまでしばらくお待ちください。"), QString(),
                               QStringLiteral("自動送信処理を終了する方法１"),
                               QStringLiteral("タスクトレイの自動更新のアイコン"),
                               QStringLiteral("をクリックして、自動送信処理の終了を行う。"),
                               QStringLiteral("メニューに戻って、数秒後再度この処理を選択する。"), QString(),
                               QStringLiteral("自動送信処理を終了する方法２"),
                               QStringLiteral("下記「自動送信の強制終了」をクリックして、終了する。"),
                               QStringLiteral("メニューに戻って、再度この処理を選択する。"),
                               QStringLiteral("なお、強制的に処理を行うには自動送信処理を終了する必要があります。"),
                               QStringLiteral("予定変更等の処理のため時刻指定送信の起動は可能です。")},
                              640, 420);
    auto *f4 = kit::button(d, QStringLiteral("cmdF4"), QStringLiteral("時刻指定送信の起動"), QRect(16, 360, 180, 40));
    auto *f12 = kit::button(d, QStringLiteral("cmdF12"), QStringLiteral("自動送信の強制終了"), QRect(206, 360, 180, 40));
    auto *esc = kit::button(d, QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), QRect(484, 360, 140, 40));
    // The timed-send list takes over: the token written for it stays, and
    // neither the menu nor anything else starts beside it.
    static bool handedOver = false;
    // A static keeps its value from one call to the next, so it has to be cleared by hand. Being
    // static, it can be set by the slot, which captures nothing.
    handedOver = false;
    QObject::connect(f4, &QPushButton::clicked, d, guard([] {
        SP_WriteLaunchToken(QStringLiteral("TAVL020"));
        handedOver = true;
        try {
            SP_StartProgram(QStringLiteral("TAVL030")); // ends this program once TAVL030 runs
        } catch (const EndProgram &e) {
            handedOver = e.message().isEmpty(); // a message: TAVL030 is missing
            throw;
        }
        handedOver = false; // the start failed: the notice stays
    }));
    // The notice stays open after this. The program goes on only when the operator leaves with ESC
    // and picks mail sending again from the menu, as the message says.
    QObject::connect(f12, &QPushButton::clicked, d, guard([] {
        SP_ForceEndAutoSend();
        say(QStringLiteral("自動送信終了の処理を行いました。\rメニューに戻って、メール送信を起動してください。"));
    }));
    QObject::connect(esc, &QPushButton::clicked, d, guard([] { exitWithoutSaving(); }));
    widgets::centreOnScreen(d);
    // Closing the window by its frame also ends exec() and, with handedOver unset, has the same
    // effect as ESC: the token is deleted and the calling program is started.
    d->exec();
    if (handedOver)
        throw EndProgram(QString(), false);
    exitWithoutSaving();
}

// Asks before the automatic send while the send screen is already hidden; the caller shows that
// screen again on false. F12 accepts, and ESC or closing the window rejects.
bool confirmAutoSend()
{
    QDialog *d = noticeDialog(QStringLiteral("FRM_JidoSnTyu2"), QStringLiteral("メールの送信"),
                              {QStringLiteral("自動送信処理を起動します。"), QStringLiteral("「F12:送信」をクリックしてください。"),
                               QString(), QStringLiteral("注意事項"), QStringLiteral("自動送信起動後は、メニューは表示されません。"),
                               QStringLiteral("メール送信以外の処理を行いたい場合は、ルモを再度起動してください。"), QString(),
                               QStringLiteral("自動送信起動後の操作"), QStringLiteral("自動送信処理状況を見えなくするには"),
                               QStringLiteral("自動送信処理状況画面左下の「トレイへ格納」をクリックしてください。"),
                               QStringLiteral("見えなくなった自動送信処理状況を見るには"),
                               QStringLiteral("画面右下のタスクトレイのアイコンをクリックしてください。"),
                               QStringLiteral("自動送信処理の中止を行うには"),
                               QStringLiteral("自動送信処理状況の「処理の終了」ボタンをクリックしてください。"),
                               QStringLiteral("自動送信処理が終了したかどうかを知るには"),
                               QStringLiteral("画面右下のタスクトレイのアイコンが消えていれば処理は終了しています。"),
                               QStringLiteral("自動送信処理終了後、送信状況を見るには"),
                               QStringLiteral("メール送信画面の「F1:送信ログの表示」をクリックしてください。")},
                              640, 480);
    auto *f12 = kit::button(d, QStringLiteral("cmdF12"), QStringLiteral("F12:送信"), QRect(330, 424, 140, 40));
    auto *esc = kit::button(d, QStringLiteral("cmdEsc"), QStringLiteral("ESC:キャンセル"), QRect(484, 424, 140, 40));
    auto *keys = new widgets::KeyPreview(d);
    keys->bind(Qt::Key_F12, f12);
    keys->bind(Qt::Key_Escape, esc);
    QObject::connect(f12, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(esc, &QPushButton::clicked, d, &QDialog::reject);
    widgets::centreOnScreen(d);
    const bool ok = d->exec() == QDialog::Accepted;
    // The parent is the send screen, which lives on, so without this a dialog would pile up at
    // each attempt.
    d->deleteLater();
    return ok;
}

QString subjectOf(const QString &number) { return SP_TrimAll(SP_LookupMailMemo(SP_Db(), number).text); }

void saveAll() { g_send->save(); }

// Carries out a real or a test send from the job request that runCommand has just written. The
// header texts and the sender settings do not come from that request but from the screen and from
// the last checkSender, so both must still be as they were checked. On a normal end the send
// screen is shown again before the result is reported.
void runSend(bool test)
{
    // Opened before anything is hidden, so that on failure the operator is still in front of the
    // send screen.
    const auto job = tav::SP_OpenJobRequest(tav::JobLayout::Sending);
    if (!job)
        return;
    SendRunRequest req = sendRunRequestFromJob(*job);
    const MailSendInputs in = g_send->inputs();
    const RunHeaderTexts texts = runHeaderTexts(in, g_send->row.subject->text(), test, g_send->senderSettings);
    req.mailText = texts.mail;
    req.conditionText = texts.condition;
    req.senderText = texts.sender;
    req.settings = g_send->senderSettings;
    // These are copied for a real send as well; whether it is a test is decided further down by
    // the function that is called.
    req.state.testDestination = g_send->params.testChoice;
    req.state.testAddress = g_send->params.testAddress;
    g_send->hide();
    QApplication::processEvents();
    OMATI_LONG wait;
    wait.setWindowTitle(QStringLiteral("送信の準備中"));
    wait.lblMsg1->setText(QStringLiteral("メールサーバーと通信中です"));
    wait.lblMsg3->clear();
    wait.lblMsg2->setText(QStringLiteral("Step １"));
    widgets::centreOnScreen(&wait);
    wait.show();
    QApplication::processEvents();
    SendRunHooks hooks;
    // Both hooks refer to the local wait window and must not be kept beyond this function. The
    // send blocks this thread, so the new text appears only because the events are processed here.
    hooks.step = [&wait](const QString &s) {
        wait.lblMsg2->setText(s);
        QApplication::processEvents();
    };
    hooks.progress = [&wait](qint32 seq, qint32 total) {
        // The padding is cut from both numbers before they are joined, so mail 12 of 1500 reads
        // 12/1,500.
        wait.lblMsg3->setText(SP_FormatRight(long(seq), QStringLiteral("###,##0")).trimmed() + QLatin1Char('/') +
                              SP_FormatRight(long(total), QStringLiteral("###,##0")).trimmed());
        QApplication::processEvents();
    };
    hooks.notify = [](const QString &t) { say(t); };
    // While a server is awaited (up to its time-out) the windows stay painted;
    // no click can start other work meanwhile.
    req.transport.whileWaiting = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    // A busy stop of the real run tells what its log and mark keep; the test
    // send records nothing, so it keeps the default.
    if (!test)
        tav::setDatabaseStopKept(sentMailsKeptNotice());
    const SendRunResult r = test ? SP_RunTestSend(SP_Db(), req, hooks) : SP_RunMailSend(SP_Db(), req, hooks);
    // Cleared as soon as the run is over, since the notice speaks of this run's mails and would be
    // wrong for a stop in later database work.
    tav::setDatabaseStopKept({});
    wait.hide();
    // A failed log ends the program at this point: the send screen stays hidden and r.message is
    // not shown.
    if (!r.logFailure.isEmpty())
        throw EndProgram(r.logFailure);
    g_send->show();
    say(r.message);
}

// Writes the job and picks who carries it out: SCR and LPT go to TAVL100P, SOU with option 5 goes
// to TAVL200, and the remaining cases, SOU with options 1 to 4 and TES, are sent by this program
// in runSend. The callers have validated the inputs already, and nothing is checked again here.
void runCommand(const QString &command)
{
    const MailSendInputs in = g_send->inputs();
    const auto previous = tav::SP_OpenJobRequest(tav::JobLayout::Sending);
    // The earlier request is the starting point if it can be opened; otherwise an empty one of the
    // same layout is used.
    const tav::JobRequestRecord job = mailSendJob(previous ? *previous : tav::JobRequestRecord(tav::JobLayout::Sending), in,
                                                  command, subjectOf(in.mailNumber));
    // This branch relies on the call not coming back. Going on from here with SCR or LPT would
    // reach runSend(false) at the end, which is a real send.
    if (command == QLatin1String("SCR") || command == QLatin1String("LPT"))
        tav::SP_HandOverJob(job, QStringLiteral("TAVL100P"), saveAll);
    tav::WriteJobRequest(job);
    if (command == QLatin1String("SOU") && in.option == QLatin1String("5")) {
        // The inputs are saved before TAVL200 is started, so its start finds the current ones on
        // file. As with printing, control must not come back from SP_ExitProgram, or the mails
        // would be sent from here as well.
        g_send->hide();
        saveAll();
        startChainProgram(QStringLiteral("TAVL200"));
        tav::SP_ExitProgram(saveAll);
    }
    // A test send comes here whatever the range option is, so with option 5 it is still sent by
    // this program and not by TAVL200.
    runSend(command == QLatin1String("TES"));
}

// The sender is checked only once the inputs have passed, so the operator gets one message at a
// time. Option 5 is confirmed in a dialog of its own, which explains the automatic send; the other
// options need a plain OK.
void startSend()
{
    if (!validate() || !checkSender())
        return;
    if (g_send->option() == QLatin1String("5")) {
        // Shown again only when the operator cancels; after a confirmation runCommand leaves this
        // program for TAVL200.
        g_send->hide();
        if (!confirmAutoSend()) {
            g_send->show();
            return;
        }
        runCommand(QStringLiteral("SOU"));
        return;
    }
    if (ask(QStringLiteral("メール送信してもよろしいですか？")))
        runCommand(QStringLiteral("SOU"));
}

// The dialog is filled from the last test choice and address, and what the operator leaves in it
// is taken over into params, from where save() writes it with the other settings.
void startTestSend()
{
    if (!validate() || !checkSender())
        return;
    TestDialog *d = g_test;
    (g_send->params.testChoice == QLatin1String("2") ? d->optM2 : d->optM1)->setChecked(true);
    // setChecked does not emit clicked, so the dialog's own slots have not run and the address
    // field must be brought in line with the chosen option here.
    d->txtM2->setEnabled(d->optM2->isChecked());
    d->lblM1->setText(g_send->senderSettings.senderAddress);
    d->txtM2->setText(g_send->params.testAddress);
    // Set beforehand, so that closing the window by its frame counts as a cancel too; only the
    // send button of the dialog changes it to RUN.
    d->result = QStringLiteral("CAN");
    d->exec();
    // Taken over before the result is looked at, so a choice or address entered and then cancelled
    // is offered again next time.
    g_send->params.testChoice = d->optM1->isChecked() ? QStringLiteral("1") : QStringLiteral("2");
    g_send->params.testAddress = SP_TrimAll(d->txtM2->text());
    if (d->result != QLatin1String("RUN"))
        return;
    if (gmailRefusesTest(g_send->senderSettings.accountName, g_send->params.testChoice, g_send->params.testAddress)) {
        say(QStringLiteral("Gmailを使用する場合は、店情報のアドレスには送れません。"));
        return;
    }
    runCommand(QStringLiteral("TES"));
}

// Looks up the number now standing in the field, saved or not. The campaign row gives only the
// name under which the body is stored, so the body itself is read in a second step. The send
// screen stays visible beside the display.
void showBody()
{
    const MailCampaignRow row = readMailCampaignRow(SP_Db(), SP_TrimAll(g_send->row.number->text()));
    if (row.status != QLatin1String("OK")) {
        say(QStringLiteral("該当№のデータはありません。"));
        SP_FocusIfEnabled(g_send->row.number);
        return;
    }
    setBoxText(g_body->txtHonBun, joinMailBody(SP_ReadMailBody(SP_TrimAll(row.record.M6HbnFnm)).lines));
    g_body->show();
}

// Only option 5 is let through, because a schedule entry takes its mails per batch and its minutes
// between batches from that option's two fields. Inputs and sender are checked here, before the
// dialog opens, while the operator can still correct them.
void openSchedule()
{
    if (g_send->option() != QLatin1String("5")) {
        say(QStringLiteral("この処理は、送信範囲が 未送信のものをn件づつm分毎に送信 の時のみ行えます"));
        return;
    }
    if (!validate() || !checkSender())
        return;
    g_send->lblSts->show();
    // The loop below processes events, so a click or key could start this function again or launch
    // the timed send in the middle of the preparation. Both buttons stay disabled until the lists
    // are filled.
    g_send->cmdF3->setEnabled(false);
    g_send->cmdF4->setEnabled(false);
    for (const char *w : {"準備中です。しばらくお待ちください", "あとしばらくお待ちください", "もうしばらくお待ちください",
                          "あとすこしお待ちください"}) {
        g_send->lblSts->setText(QString::fromUtf8(w));
        QApplication::processEvents();
    }
    g_schedule->fill(true);
    const MailSendInputs in = g_send->inputs();
    // The subject is taken from beside the number, not from the database, so it has to have been
    // refreshed when the number changed.
    g_schedule->lblFrmmemo->setText(in.mailNumber + QLatin1Char(' ') + g_send->row.subject->text());
    g_schedule->lblHani->setText(QStringLiteral("5:未送信のものを") + in.jdoKEn + QStringLiteral("件づつ") + in.jdoFun +
                                 QStringLiteral("分毎に自動送信"));
    g_send->lblSts->hide();
    g_send->cmdF3->setEnabled(true);
    g_send->cmdF4->setEnabled(true);
    g_send->hide();
    g_schedule->show();
}

// Combines two windows: date, hour and minute come from the schedule dialog, while number, shop,
// batch size and interval come from the send screen. That screen is hidden while the dialog is
// open, so these are still the values that openSchedule checked.
void addScheduleEntry()
{
    const MailSendInputs in = g_send->inputs();
    const qint32 count = selection::SP_CountMailTargetList(SP_TrimAll(in.mailNumber));
    // An empty text means the number of mails is within the limit. Otherwise the text goes into
    // the notice, and the function ends without touching the schedule.
    const QString limit = timedSendLimitText(count);
    if (!limit.isEmpty()) {
        QDialog *d = noticeDialog(QStringLiteral("FRM_TAVL0205"), QStringLiteral("メールの送信"),
                                  {QStringLiteral("時刻指定送信で送信できるメール数は５００件までです。"),
                                   QStringLiteral("Webで送信をご使用ください。")},
                                  480, 160);
        kit::label(d, QStringLiteral("lblNowKen"), limit, QRect(16, 64, 440, 22));
        auto *esc = kit::button(d, QStringLiteral("cmdESC"), QStringLiteral("ESC:この画面を閉じる"), QRect(300, 108, 164, 36));
        (new widgets::KeyPreview(d))->bind(Qt::Key_Escape, esc);
        QObject::connect(esc, &QPushButton::clicked, d, &QDialog::accept);
        d->exec();
        d->deleteLater();
        return;
    }
    // Disabled while the entry is added, so that an impatient second click does not add it again.
    g_schedule->cmdADD->setEnabled(false);
    QApplication::processEvents();
    ScheduleAddInput a;
    a.date = g_schedule->imdYMD->number();
    a.hour = g_schedule->cmbHH->currentText();
    a.minute = g_schedule->cmbMM->currentText();
    a.mailNumber = in.mailNumber;
    a.shopItem = in.shopItem;
    a.n = in.jdoKEn;
    a.m = in.jdoFun;
    // The time comes from sendclock and not from the system, so a test with a clock of its own
    // judges the entry by that clock.
    const InputVerdict v = SP_AddScheduleEntry(SP_Db(), g_schedule->schedule, a, sendclock::now());
    g_schedule->cmdADD->setEnabled(true);
    QApplication::processEvents();
    // After a refusal the dialog stays open with its values, so the operator can correct them and
    // try again.
    if (!report(g_schedule, v))
        return;
    g_send->show();
    g_schedule->hide();
    // Reached only after an entry has been added, so neither opening nor leaving the dialog
    // removes old entries.
    SP_PurgeOldScheduleEntries(tav::ctx().paths.sendSchedule, sendclock::now().date());
}

// Writes the lines as they stand in the list, not the schedule behind it. Both export buttons of
// the dialog use the same file name. An empty path ends the export without a message from here.
void exportList(QWidget *owner, QListWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    const QString path = SP_ExportAutoSendList(lines, QStringLiteral("ルモメール自動送信ログ.TXT"));
    if (path.isEmpty())
        return;
    openExportedFile(owner, path);
}

} // namespace

// ---------------------------------------------------------------- send screen

SendScreen::SendScreen() : MailForm(QStringLiteral("FRM_TAVL0201"), QStringLiteral("(TAVL0201) "), 800, 600)
{
    kit::label(this, QStringLiteral("lblTitle"), QStringLiteral("メールの送信"), QRect(16, 8, 300, 28))
        ->setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 14));
    row = addMailNumberRow(this, QStringLiteral("txtMailBan"), 16, 48);
    cmdA1 = kit::button(this, QStringLiteral("cmdA1"), QStringLiteral("準備の番号"), QRect(544, 46, 110, 30));
    cmdA1->setToolTip(QStringLiteral("メール準備で使用した番号が自動セットされます。"));
    cmdHonDisp = kit::button(this, QStringLiteral("cmdHonDisp"), QStringLiteral("本文内容表示"), QRect(544, 90, 110, 30));

    auto *sender = kit::frame(this, QString(), QStringLiteral("差出人情報"), QRect(16, 178, 640, 60));
    kit::label(sender, QString(), QStringLiteral("店番号"), QRect(12, 26, 60, 22));
    cmbShop = new QComboBox(sender);
    cmbShop->setObjectName(QStringLiteral("cmbShop"));
    cmbShop->setGeometry(80, 22, 400, 28);

    auto *range = kit::frame(this, QString(), QStringLiteral("送信範囲"), QRect(16, 246, 640, 200));
    const char *caps[] = {"全て（送信済み/未送信にかかわらず全て送信）", "未送信のもの全て", "未送信のものを", "範囲を指定",
                          "未送信のものを"};
    // The index starts at 1 so that it equals the option's digit in the settings. Rows are 34
    // apart: option 3 lands at 24 + 2 * 34 = 92, option 4 at 126 and option 5 at 160, level with
    // their input fields. Options 1 and 2 have no fields and may be 400 wide; the others end at
    // 142, just before the first field at 146.
    for (int i = 1; i <= 5; ++i)
        optTai[i] = kit::option(range, QStringLiteral("optTai_%1").arg(i), QString::fromUtf8(caps[i - 1]),
                                QRect(12, 24 + (i - 1) * 34, i <= 2 ? 400 : 130, 26));
    txtKEn = kit::input(range, QStringLiteral("txtKEn"), 3, QRect(146, 92, 50, 26), widgets::MaskedText::Kind::DigitsOnly);
    updKEn = new widgets::UpDown(range);
    updKEn->setObjectName(QStringLiteral("updKEn"));
    updKEn->setGeometry(198, 92, 20, 26);
    kit::label(range, QString(), QStringLiteral("件送信"), QRect(224, 96, 60, 20));
    txtKeFr = kit::input(range, QStringLiteral("txtKeFr"), 4, QRect(146, 126, 60, 26));
    kit::label(range, QString(), QStringLiteral("～"), QRect(210, 130, 20, 20));
    txtKeTo = kit::input(range, QStringLiteral("txtKeTo"), 4, QRect(232, 126, 60, 26));
    kit::label(range, QString(), QStringLiteral("送信済み/未送信にかかわらず範囲指定ものを送信"), QRect(300, 130, 330, 20));
    txtJdoKEn = kit::input(range, QStringLiteral("txtJdoKEn"), 3, QRect(146, 160, 50, 26));
    UpdJdoKEn = new widgets::UpDown(range);
    UpdJdoKEn->setObjectName(QStringLiteral("UpdJdoKEn"));
    UpdJdoKEn->setGeometry(198, 160, 20, 26);
    kit::label(range, QString(), QStringLiteral("件づつ"), QRect(224, 164, 50, 20));
    txtJdoFun = kit::input(range, QStringLiteral("txtJdoFun"), 3, QRect(278, 160, 50, 26));
    updJdoFun = new widgets::UpDown(range);
    updJdoFun->setObjectName(QStringLiteral("updJdoFun"));
    updJdoFun->setGeometry(330, 160, 20, 26);
    kit::label(range, QString(), QStringLiteral("分毎に自動送信"), QRect(356, 164, 130, 20));
    const std::pair<widgets::UpDown *, widgets::MaskedText *> pairs[] = {
        {updKEn, txtKEn}, {UpdJdoKEn, txtJdoKEn}, {updJdoFun, txtJdoFun}};
    // The range 0 to 999 fits the three characters that these fields hold; a wider one would need
    // longer fields as well.
    for (const auto &[u, t] : pairs) {
        u->setBuddy(t);
        u->setRange(0, 999);
        u->setIncrement(1);
    }
    // clicked comes only from the operator, not from setChecked, so load() calls enableRangeInputs
    // itself.
    for (int i = 1; i <= 5; ++i)
        connect(optTai[i], &QRadioButton::clicked, this, [this] { enableRangeInputs(); });

    lblSts = kit::label(this, QStringLiteral("lblSts"), QString(), QRect(16, 452, 400, 22));
    lblSts->hide();
    cmdF1 = kit::button(this, QStringLiteral("cmdF1"), QStringLiteral("F1:送信ログの表示"), QRect(670, 90, 120, 40));
    auto *timed = kit::frame(this, QString(), QStringLiteral("時刻指定送信"), QRect(670, 170, 122, 140));
    cmdF3 = kit::button(timed, QStringLiteral("cmdF3"), QStringLiteral("F3:時刻指定送信の予定設定/解除"), QRect(6, 24, 110, 50));
    cmdF3->setStyleSheet(QStringLiteral("text-align: center"));
    cmdF4 = kit::button(timed, QStringLiteral("cmdF4"), QStringLiteral("F4:時刻指定送信の起動"), QRect(6, 80, 110, 50));
    // Breaks the caption in two after の, since it is too long for a button 110 wide. From
    // F4:時刻指定送信の起動 the first part up to の becomes the upper line and 起動 the lower one. This works
    // for captions with a single の; a caption without one would appear twice.
    for (QPushButton *b : {cmdF3, cmdF4}) {
        b->setText(b->text().replace(QStringLiteral("の"), QStringLiteral("の\n")).section(QLatin1Char('\n'), 0, 0) +
                   QLatin1Char('\n') + b->text().section(QStringLiteral("の"), 1));
    }
    auto *print = kit::frame(this, QString(), QStringLiteral("一覧表の印刷"), QRect(16, 480, 290, 70));
    cmdF7 = kit::button(print, QStringLiteral("cmdF7"), QStringLiteral("F7:プレビュー"), QRect(10, 24, 130, 38));
    cmdF8 = kit::button(print, QStringLiteral("cmdF8"), QStringLiteral("F8:印刷"), QRect(150, 24, 130, 38));
    cmdF9 = kit::button(this, QStringLiteral("cmdF9"), QStringLiteral("F9:テスト送信"), QRect(330, 504, 140, 40));
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:送信"), QRect(490, 504, 140, 40));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), QRect(650, 504, 140, 40));

    auto *keys = new widgets::KeyPreview(this);
    const std::pair<int, QPushButton *> binds[] = {{Qt::Key_F1, cmdF1}, {Qt::Key_F2, row.pick}, {Qt::Key_F3, cmdF3},
                                                   {Qt::Key_F4, cmdF4}, {Qt::Key_F7, cmdF7},   {Qt::Key_F8, cmdF8},
                                                   {Qt::Key_F9, cmdF9}, {Qt::Key_F12, cmdF12}, {Qt::Key_Escape, cmdEsc}};
    for (const auto &[k, b] : binds)
        keys->bind(k, b);

    // A number typed and left shows its subject, as a chosen one does: the
    // send log's run header takes the subject from beside the number.
    connect(row.number, &QLineEdit::editingFinished, this, guard([this] { showMailSubject(row); }));
    connect(row.pick, &QPushButton::clicked, this, guard([this] { pickMailNumber(this, row); }));
    // The number must be in the field before showMailSubject is called, as the row is all it is
    // given. The cut to five characters is the same as in load().
    connect(cmdA1, &QPushButton::clicked, this, guard([this] {
        row.number->setText(preparedMailNumber().left(5));
        showMailSubject(row);
        SP_FocusFirstControl(this);
    }));
    connect(cmdHonDisp, &QPushButton::clicked, this, guard(showBody));
    connect(cmdF1, &QPushButton::clicked, this, guard([this] {
        g_viewer->prepare();
        hide();
        QApplication::processEvents();
        g_viewer->lblSts->setText(QStringLiteral("表示したい月のボタンをクリックしてください。"));
        // An empty table has no month, so the viewer's export button answers that there is nothing
        // to export until a month has been loaded.
        g_viewer->table = SendLogLineTable();
        g_viewer->show();
    }));
    connect(cmdF3, &QPushButton::clicked, this, guard(openSchedule));
    // The inputs are saved and the databases closed before TAVL030 is started, so it begins with
    // the current settings and without this program holding the data open. The token names this
    // program, as in the running notice.
    connect(cmdF4, &QPushButton::clicked, this, guard([this] {
        save();
        SP_CloseDatabases();
        SP_WriteLaunchToken(QStringLiteral("TAVL020"));
        hide();
        QApplication::processEvents();
        SP_StartProgram(QStringLiteral("TAVL030"));
    }));
    // Preview and printing check the inputs but not the sender, since no mail goes out. Printing
    // asks first; a preview costs no paper and does not.
    connect(cmdF7, &QPushButton::clicked, this, guard([] {
        if (validate())
            runCommand(QStringLiteral("SCR"));
    }));
    connect(cmdF8, &QPushButton::clicked, this, guard([] {
        if (validate() && ask(QStringLiteral("印刷してもよろしいですか？")))
            runCommand(QStringLiteral("LPT"));
    }));
    connect(cmdF9, &QPushButton::clicked, this, guard(startTestSend));
    connect(cmdF12, &QPushButton::clicked, this, guard(startSend));
    // Leaving by ESC keeps the inputs, checked or not, and load() offers them at the next start.
    connect(cmdEsc, &QPushButton::clicked, this, guard([] { tav::SP_ExitProgram(saveAll); }));
}

// Gives the digit 1 to 5, the form in which the settings and the verdicts use it, or an empty text
// when nothing is chosen. Radio buttons with the same parent exclude one another, so at most one
// can match.
QString SendScreen::option() const
{
    for (int i = 1; i <= 5; ++i)
        if (optTai[i]->isChecked())
            return QString::number(i);
    return QString();
}

// A snapshot of the raw texts, untrimmed and including the fields of options that are not chosen.
// Callers take a new one when they need it; a later edit does not reach a copy already taken.
MailSendInputs SendScreen::inputs() const
{
    MailSendInputs in;
    in.mailNumber = row.number->text();
    // With no shop chosen the item is empty, and it is left to the checks to refuse it.
    in.shopItem = cmbShop->currentIndex() >= 0 ? cmbShop->currentText() : QString();
    in.option = option();
    in.kEn = txtKEn->text();
    in.keFr = txtKeFr->text();
    in.keTo = txtKeTo->text();
    in.jdoKEn = txtJdoKEn->text();
    in.jdoFun = txtJdoFun->text();
    return in;
}

// Enables the fields of the chosen option and disables the rest; with no option chosen all are
// disabled. With option 3, for example, only txtKEn and its arrows can be used. Line edits also
// change colour, white when open for input, while the arrows are merely switched.
void SendScreen::enableRangeInputs()
{
    const QString o = option();
    const std::pair<QWidget *, QString> inputsOf[] = {
        {txtKEn, "3"}, {updKEn, "3"}, {txtKeFr, "4"}, {txtKeTo, "4"}, {txtJdoKEn, "5"}, {txtJdoFun, "5"},
        {UpdJdoKEn, "5"}, {updJdoFun, "5"}};
    for (const auto &[w, opt] : inputsOf) {
        const bool on = o == opt;
        w->setEnabled(on);
        if (qobject_cast<QLineEdit *>(w)) {
            if (on) {
                QPalette p = w->palette();
                p.setColor(QPalette::Base, Qt::white);
                w->setPalette(p);
            } else {
                paintInfoBackground(w);
            }
        }
    }
}

// Fills the screen from the saved settings. Subject and enabled fields are derived from the number
// and the option, so they are refreshed after these have been set.
void SendScreen::load()
{
    params = SP_LoadMailSendSettings();
    row.number->setText(params.mailNumber.left(5));
    row.order->setText(params.order);
    txtKEn->setText(params.kEn);
    txtKeFr->setText(params.keFr);
    txtKeTo->setText(params.keTo);
    const int o = params.option.toInt();
    // toInt gives 0 for an empty or unreadable text, so this and any digit outside 1 to 5 fall
    // back to option 1.
    optTai[o >= 1 && o <= 5 ? o : 1]->setChecked(true);
    showMailSubject(row);
    cmbShop->clear();
    Statement st = SP_Db().prepare(QStringLiteral("SELECT M3ShpCod, M3ShpNam FROM ") + quoteId(tables::shopTable().name) +
                                   QStringLiteral(" ORDER BY M3ShpCod"));
    int chosen = -1;
    while (st.next()) {
        // Compared before the item is added, so count() is the index that the item is about to
        // get.
        if (st.text(0) == params.shopCode)
            chosen = cmbShop->count();
        cmbShop->addItem(st.text(0) + QLatin1Char(' ') + st.text(1));
    }
    // Qt selects the first item by itself when an empty combo box is filled. Setting the index
    // afterwards undoes that: a saved shop no longer in the table gives -1, and the operator has
    // to choose instead of sending under another shop.
    cmbShop->setCurrentIndex(chosen);
    txtJdoKEn->setText(params.jdoKEn);
    txtJdoFun->setText(params.jdoFun);
    enableRangeInputs();
}

// Writes over the fields shown on this screen and leaves the others in params alone, so the test
// choice and address that startTestSend put there are saved along with them.
void SendScreen::save()
{
    const MailSendInputs in = inputs();
    params.mailNumber = in.mailNumber;
    params.order = row.order->text();
    // The item is built in load() as code, blank, name, and the first four characters are taken as
    // the code: an item 0001 ABC gives 0001. A change to the item's layout has to be followed
    // here.
    params.shopCode = in.shopItem.left(4);
    params.option = in.option;
    params.kEn = in.kEn;
    params.keFr = in.keFr;
    params.keTo = in.keTo;
    params.jdoKEn = in.jdoKEn;
    params.jdoFun = in.jdoFun;
    SP_SaveMailSendSettings(params);
}

// ---------------------------------------------------------------- log viewer

LogViewer::LogViewer() : MailForm(QStringLiteral("FRM_TAVL0202"), QStringLiteral("(TAVL0202) "), 980, 640)
{
    pic1 = kit::frame(this, QStringLiteral("pic1"), QString(), QRect(8, 8, 964, 110));
    kit::label(pic1, QString(), QStringLiteral("月指定"), QRect(8, 6, 80, 18));
    const char *months[] = {"当月分", "前月分", "前々月分"};
    for (int i = 0; i < 3; ++i)
        cmdTuk[i] = kit::button(pic1, QStringLiteral("cmdTuk%1").arg(i), QString::fromUtf8(months[i]),
                                QRect(8 + i * 96, 26, 90, 32));
    cmdTuk[3] = kit::button(pic1, QStringLiteral("cmdTuk3"), QStringLiteral("→で指定する年月分"), QRect(296, 26, 150, 32));
    listYM = kit::list(pic1, QStringLiteral("listYM"), QRect(450, 26, 90, 78));
    kit::label(pic1, QString(), QStringLiteral("指定日の最新に位置づけ"), QRect(560, 6, 200, 18));
    for (int i = 0; i < 3; ++i)
        cmdJmp[i] = kit::button(pic1, QStringLiteral("cmdJmp%1").arg(i), QString(), QRect(560 + i * 58, 26, 54, 32));
    cmdJmp[3] = kit::button(pic1, QStringLiteral("cmdJmp3"), QStringLiteral("→で指定する日"), QRect(736, 26, 120, 32));
    listHi = kit::list(pic1, QStringLiteral("listHi"), QRect(860, 26, 56, 78));
    cmdOut = kit::button(pic1, QStringLiteral("cmdOut"), QStringLiteral("外部へ取り出し"), QRect(8, 68, 140, 32));
    lblSts = kit::label(pic1, QStringLiteral("lblSts"), QStringLiteral("表示したい月のボタンをクリックしてください。"),
                        QRect(160, 74, 280, 22));
    // Lies in exactly the same place as pic1. One of the two is hidden while the other is shown,
    // so every slot that swaps them has to do both.
    pic2 = kit::frame(this, QStringLiteral("pic2"), QString(), QRect(8, 8, 964, 110));
    kit::label(pic2, QString(), QStringLiteral("下記に表示されている、送信ログ内容をファイルとして取り出します。"), QRect(8, 8, 700, 20));
    kit::label(pic2, QString(), QStringLiteral("取り出し後は、.拡張子TXT に関連付けされているプログラムを起動し、表示します。"),
               QRect(8, 30, 700, 20));
    kit::label(pic2, QString(), QStringLiteral("保存等は起動されたプログラムで行ってください。"), QRect(8, 52, 700, 20));
    cmdOutRun = kit::button(pic2, QStringLiteral("cmdOutRun"), QStringLiteral("取り出し実行"), QRect(700, 66, 120, 34));
    cmdOutCan = kit::button(pic2, QStringLiteral("cmdOutCan"), QStringLiteral("キャンセル"), QRect(830, 66, 120, 34));
    pic2->hide();
    List1 = kit::list(this, QStringLiteral("List1"), QRect(8, 124, 964, 460));
    List1->setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 10));
    cmdESC = kit::button(this, QStringLiteral("cmdESC"), QStringLiteral("ESC:閉じる"), QRect(832, 592, 140, 40));
    (new widgets::KeyPreview(this))->bind(Qt::Key_Escape, cmdESC);

    for (int i = 0; i < 3; ++i)
        connect(cmdTuk[i], &QPushButton::clicked, this, guard([this, i] {
            // The offset 0, -1 or -2 stands for this month and the two before it; the first six
            // characters of the start date are the yyyymm that showMonth expects.
            showMonth(SP_DatesByOffset(qint16(-i), sendclock::now().date()).from.left(6));
        }));
    connect(cmdTuk[3], &QPushButton::clicked, this, guard([this] {
        if (!listYM->currentItem()) {
            say(QStringLiteral("年月を指定してください"));
            return;
        }
        // The list shows year and month with a slash, so 2024/05 is passed on as 202405.
        showMonth(listYM->currentItem()->text().remove(QLatin1Char('/')));
    }));
    for (int i = 0; i < 3; ++i)
        connect(cmdJmp[i], &QPushButton::clicked, this, guard([this, i] {
            // The day is looked for in the month that is loaded, as two digits without a month.
            // With an earlier month on display, today's button therefore finds the same day of
            // that month.
            showDay(sendclock::now().date().addDays(-i).toString(QStringLiteral("dd")), true);
        }));
    connect(cmdJmp[3], &QPushButton::clicked, this, guard([this] {
        if (!listHi->currentItem()) {
            say(QStringLiteral("日を指定してください"));
            return;
        }
        showDay(listHi->currentItem()->text(), false);
    }));
    // This only swaps the panels; the export itself waits for the button on the second panel. The
    // test on the month keeps the operator from getting there before anything has been loaded.
    connect(cmdOut, &QPushButton::clicked, this, guard([this] {
        if (table.month.isEmpty()) {
            say(QStringLiteral("取り出すデータはありません"));
            return;
        }
        pic1->hide();
        pic2->show();
    }));
    connect(cmdOutCan, &QPushButton::clicked, this, [this] {
        pic2->hide();
        pic1->show();
    });
    connect(cmdOutRun, &QPushButton::clicked, this, guard([this] {
        // The export is made from the loaded month and not from the lines in the list. If it or
        // the opening of the file fails, the second panel stays, so the operator can try again or
        // cancel.
        const ExportResult r = SP_ExportSendLog(table.month);
        if (r.path.isEmpty()) {
            say(r.message);
            return;
        }
        if (!openExportedFile(this, r.path))
            return;
        pic2->hide();
        pic1->show();
    }));
    connect(cmdESC, &QPushButton::clicked, this, [this] {
        hide();
        QApplication::processEvents();
        g_send->show();
    });
}

// Called each time the viewer is opened, so the dates on the buttons follow the clock and no lines
// of an earlier visit remain. The days always run from 01 to 31, whatever the month; one without
// data is answered by showDay. Their two digits match the dd form used by the day buttons.
void LogViewer::prepare()
{
    List1->clear();
    listHi->clear();
    listYM->clear();
    const QDate today = sendclock::now().date();
    for (int i = 0; i < 3; ++i)
        cmdJmp[i]->setText(today.addDays(-i).toString(QStringLiteral("dd")) + QStringLiteral("日"));
    for (int d = 1; d <= 31; ++d)
        listHi->addItem(QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')));
    listYM->addItems(sendLogMonthChoices(today));
}

// Loads the month into the table and rebuilds the list from it. If loading fails, the list and the
// status line stay as they were, so the two still agree with each other.
void LogViewer::showMonth(const QString &yyyymm)
{
    const LoadMonthResult r = SP_LoadSendLogMonth(table, yyyymm);
    if (r.status != QLatin1String("OK")) {
        say(r.message);
        return;
    }
    List1->clear();
    const SendLogListing l = sendLogListing(table);
    // Made only when the listing asks for it, and gone before the notice opens, so that it does
    // not stand in the way of the message. Without it reset() has nothing to do.
    std::unique_ptr<KEIKADS2> progress;
    if (l.showProgress) {
        progress = std::make_unique<KEIKADS2>();
        progress->show();
        QApplication::processEvents();
    }
    List1->addItems(l.lines);
    progress.reset();
    if (!l.notice.isEmpty())
        say(l.notice, msgbox::Icon::Critical);
    lblSts->setText(QStringLiteral("表示中年月   ") + yyyymm.left(4) + QLatin1Char('/') + yyyymm.mid(4, 2));
}

// Searches the lines on display for the header of the day, so a month must have been loaded. When
// the day is missing, the selection does not move.
void LogViewer::showDay(const QString &dd, bool selectLastFirst)
{
    QStringList shown;
    for (int i = 0; i < List1->count(); ++i)
        shown << List1->item(i)->text();
    const int found = findDayHeader(shown, dd);
    if (found < 0) {
        say(QStringLiteral("その日のデータはありませんでした"));
        return;
    }
    // Qt scrolls only as far as needed to make a row visible. Coming from the last row it scrolls
    // upwards and stops with the header at the top of the view, so the day's lines appear below
    // it.
    if (selectLastFirst)
        List1->setCurrentRow(List1->count() - 1);
    List1->setCurrentRow(found);
}

// ------------------------------------------------------------ schedule dialog

ScheduleDialog::ScheduleDialog()
    : MailForm(QStringLiteral("FRM_TAVL0203"), QStringLiteral("メールの送信:時刻指定送信の予定設定/解除"), 940, 660)
{
    kit::label(this, QString(), QStringLiteral("メール番号"), QRect(16, 16, 90, 22));
    lblFrmmemo = kit::label(this, QStringLiteral("lblFrmmemo"), QString(), QRect(110, 16, 600, 22));
    kit::label(this, QString(), QStringLiteral("送信範囲"), QRect(16, 44, 90, 22));
    lblHani = kit::label(this, QStringLiteral("lblHani"), QString(), QRect(110, 44, 600, 22));
    kit::label(this, QString(), QStringLiteral("送信日時"), QRect(16, 76, 90, 22));
    imdYMD = kit::date(this, QStringLiteral("imdYMD"), QRect(110, 72, 120, 26));
    // Editable, so a time outside the listed choices can be typed; the text goes as it is to
    // SP_AddScheduleEntry, which has to judge it.
    cmbHH = new QComboBox(this);
    cmbHH->setObjectName(QStringLiteral("cmbHH"));
    cmbHH->setEditable(true);
    cmbHH->setGeometry(240, 72, 60, 26);
    kit::label(this, QString(), QStringLiteral("時"), QRect(304, 76, 20, 20));
    cmbMM = new QComboBox(this);
    cmbMM->setObjectName(QStringLiteral("cmbMM"));
    cmbMM->setEditable(true);
    cmbMM->setGeometry(326, 72, 60, 26);
    kit::label(this, QString(), QStringLiteral("分"), QRect(390, 76, 20, 20));
    cmdADD = kit::button(this, QStringLiteral("cmdADD"), QStringLiteral("予定追加"), QRect(430, 68, 120, 34));
    kit::label(this, QString(), QStringLiteral("メール番号の違う予定はいくつでも指定する事ができます。"), QRect(16, 108, 600, 20));
    kit::label(this, QString(), QStringLiteral("現在登録済み設定（未実行分）"), QRect(16, 134, 300, 20));
    List1 = kit::list(this, QStringLiteral("List1"), QRect(16, 156, 908, 150));
    Command2 = kit::button(this, QStringLiteral("Command2"), QStringLiteral("↑指定したものの予定を解除"), QRect(16, 310, 220, 32));
    cmdOut2 = kit::button(this, QStringLiteral("cmdOut2"), QStringLiteral("↓外部へ取り出し"), QRect(244, 310, 160, 32));
    kit::label(this, QString(), QStringLiteral("実行中"), QRect(16, 350, 200, 20));
    List3 = kit::list(this, QStringLiteral("List3"), QRect(16, 372, 908, 60));
    kit::label(this, QString(), QStringLiteral("実行済み"), QRect(16, 440, 200, 20));
    List2 = kit::list(this, QStringLiteral("List2"), QRect(16, 462, 908, 120));
    cmdOut = kit::button(this, QStringLiteral("cmdOut"), QStringLiteral("↓外部へ取り出し"), QRect(16, 586, 160, 32));
    kit::label(this, QString(), QStringLiteral("設定したメール送信は、前画面から時刻指定送信を起動しておく事により実行できます。"),
               QRect(16, 626, 640, 20));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:前画面へ"), QRect(784, 612, 140, 40));
    lblFAQ = faqLabel(this, QRect(600, 592, 170, 20));
    for (QListWidget *l : {List1, List2, List3})
        l->setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 10));
    (new widgets::KeyPreview(this))->bind(Qt::Key_Escape, cmdEsc);
    connect(cmdADD, &QPushButton::clicked, this, guard(addScheduleEntry));
    connect(Command2, &QPushButton::clicked, this, guard([this] {
        // A line begins with the entry's number, right or left aligned in five characters;
        // anything that changes the layout of the lines has to keep these. With no line chosen the
        // number is empty.
        const QString n = List1->currentItem() ? List1->currentItem()->text().left(5).trimmed() : QString();
        if (n.isEmpty()) {
            // Called with the empty number just for its message, so that the wording stays in one
            // place.
            say(SP_CancelScheduleEntry(n));
            return;
        }
        if (!ask(QStringLiteral("設定を解除してもよろしいですか？")))
            return;
        // An empty answer means the change has been saved. The lists are filled again in either
        // case, so they show what the file really holds.
        if (const QString unsaved = SP_CancelScheduleEntry(n); !unsaved.isEmpty())
            say(unsaved);
        fill(false);
    }));
    connect(cmdOut2, &QPushButton::clicked, this, guard([this] { exportList(this, List1); }));
    connect(cmdOut, &QPushButton::clicked, this, guard([this] { exportList(this, List2); }));
    connect(cmdEsc, &QPushButton::clicked, this, [this] {
        hide();
        g_send->show();
    });
}

// Reads the schedule file again and spreads it over the three lists: groups 1 and 2 wait in List1,
// group 3 is running in List3, group 4 is done in List2. The schedule read here is also the one
// that a later addition works on. With all false the running list is left alone, as after a
// cancellation, which concerns waiting entries.
void ScheduleDialog::fill(bool all)
{
    schedule = SP_LoadSchedule(tav::ctx().paths.sendSchedule);
    List1->clear();
    List2->clear();
    List2->addItems(SP_ListScheduleEntries(schedule, 4, QStringLiteral("IRU")));
    if (all) {
        List3->clear();
        List3->addItems(SP_ListScheduleEntries(schedule, 3, QStringLiteral("NO")));
    }
    List1->addItems(SP_ListScheduleEntries(schedule, 1, QStringLiteral("IRU")));
    List1->addItems(SP_ListScheduleEntries(schedule, 2, QStringLiteral("NO")));
    for (QListWidget *l : {List1, List2, List3}) {
        // The last lines are brought into view, and no line starts out selected.
        l->scrollToBottom();
        l->clearSelection();
    }
}

// ---------------------------------------------------------------- test dialog

TestDialog::TestDialog()
{
    setObjectName(QStringLiteral("FRM_TAVL0204"));
    setWindowTitle(QStringLiteral("テスト送信：送信先のメールアドレスの指定"));
    resize(560, 220);
    optM1 = kit::option(this, QStringLiteral("optM1"), QStringLiteral("店情報のアドレス"), QRect(16, 16, 200, 24));
    lblM1 = kit::label(this, QStringLiteral("lblM1"), QString(), QRect(40, 44, 500, 22));
    optM2 = kit::option(this, QStringLiteral("optM2"), QStringLiteral("下記で指定するアドレス"), QRect(16, 76, 220, 24));
    txtM2 = kit::input(this, QStringLiteral("txtM2"), 64, QRect(40, 104, 500, 26));
    cmdF9 = kit::button(this, QStringLiteral("cmdF9"), QStringLiteral("テスト送信実行"), QRect(250, 160, 140, 40));
    cmdESC = kit::button(this, QStringLiteral("cmdESC"), QStringLiteral("ESC:キャンセル"), QRect(400, 160, 140, 40));
    new widgets::KeyPreview(this);
    connect(optM1, &QRadioButton::clicked, this, [this] { txtM2->setEnabled(false); });
    connect(optM2, &QRadioButton::clicked, this, [this] { txtM2->setEnabled(true); });
    connect(cmdF9, &QPushButton::clicked, this, [this] {
        // The checks apply only to an address typed by the operator; the shop's own address has
        // been through checkSender. An empty address is refused and the dialog stays open, while
        // one that merely looks wrong can still be used after a question.
        if (optM2->isChecked()) {
            if (SP_TrimAll(txtM2->text()).isEmpty()) {
                say(QStringLiteral("メールアドレスを入力してください"));
                txtM2->setFocus();
                return;
            }
            if (SP_CheckMailAddressSyntax(txtM2->text()) != QLatin1String("OK") &&
                msgbox::show(QStringLiteral("メールアドレスが間違っている可能性があります。このまま送信してもよろしいですか？"),
                             msgbox::Icon::Question, msgbox::Buttons::YesNo) != msgbox::Answer::Yes)
                return;
        }
        // Must be set before the dialog closes, since startTestSend reads it as soon as exec()
        // returns.
        result = QStringLiteral("RUN");
        accept();
    });
    connect(cmdESC, &QPushButton::clicked, this, [this] {
        result = QStringLiteral("CAN");
        reject();
    });
}

// --------------------------------------------------------------- body display

BodyDisplay::BodyDisplay() : MailForm(QStringLiteral("FRM_TAVL0209"), QStringLiteral("(TAVL0209) "), 900, 560)
{
    txtHonBun = new QPlainTextEdit(this);
    txtHonBun->setObjectName(QStringLiteral("txtHonBun"));
    txtHonBun->setGeometry(8, 8, 600, 500);
    addMobilePreviews(this, txtHonBun, 620, 60);
    auto *close = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("この画面を閉じる"), QRect(740, 514, 150, 38));
    // Hidden and not destroyed, because the same window is filled and shown again at the next
    // request.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
}

// ----------------------------------------------------------------------- start

SendScreen *sendScreen() { return g_send; }
// Null until SP_MailSendMain has made the dialog, and null again once it has been destroyed, since
// the pointer behind it is a QPointer.
ScheduleDialog *scheduleDialog() { return g_schedule; }

// Starts the program. The test for a running automatic send comes first, because its notice never
// returns and no screen is to be made in that case. Then all windows are made together, as their
// slots reach one another through the global pointers.
void SP_MailSendMain()
{
    if (SP_IsAutoSendRunning() == 1)
        runningNotice();
    g_send = new SendScreen;
    g_viewer = new LogViewer;
    g_schedule = new ScheduleDialog;
    g_test = new TestDialog;
    g_body = new BodyDisplay;
    for (MailForm *f : std::initializer_list<MailForm *>{g_send, g_viewer, g_schedule, g_body})
        f->place();
    // Not a MailForm like the others in the loop, so it has no place() and is centred instead.
    widgets::centreOnScreen(g_test);
    // Held back until the settings are loaded and the screen has been shown, so that an early
    // click or F12 cannot start a send from a half-filled screen.
    g_send->cmdF12->setEnabled(false);
    g_send->load();
    QApplication::processEvents();
    g_send->show();
    g_send->cmdF12->setEnabled(true);
    QApplication::processEvents();
    g_schedule->cmbHH->clear();
    // Offers the hours 8 to 21 and below the minutes 0 to 59, without leading zeros, so eight
    // o'clock is 8 and 0.
    for (int h = 8; h <= 21; ++h)
        g_schedule->cmbHH->addItem(QString::number(h));
    g_schedule->cmbMM->clear();
    for (int m = 0; m <= 59; ++m)
        g_schedule->cmbMM->addItem(QString::number(m));
}

} // namespace mailsend
