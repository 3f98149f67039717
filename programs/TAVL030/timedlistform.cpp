/*
 * Shows the timed-send schedule in three lists and lets the user tick which waiting entries are to
 * be sent. load() fills the lists from the schedule file, apply() hands the ticks back to the
 * schedule and leaves for the menu, and the recovery window reloads the lists once its work
 * succeeds. The slots are free functions that reach the windows through two file-level pointers,
 * so SP_TimedSendListMain must set both before a button can be pressed.
 */
#include "timedlistform.h"

#include "email/autosendstate.h"
#include "email/handover.h"
#include "email/sendclock.h"
#include "email/timedsendlist.h"
#include "common/context.h"
#include "common/csv.h"
#include "common/database.h"
#include "common/endprogram.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/switching.h"
#include "common/waitwindow.h"
#include "common/widgets.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace email;

namespace timedlist {

namespace {

ListScreen *g_screen = nullptr;
email::MailForm *g_recovery = nullptr;

// Wraps a slot so that it runs inside tav::guarded, because Qt does not support exceptions such as
// EndProgram passing through its event loop. The wrapper takes no arguments, and Qt then drops
// those of the signal; details() therefore asks the list for its current item.
auto guard(std::function<void()> fn)
{
    return [fn] { tav::guarded(fn); };
}

// Leaves by throwing EndProgram, so it never returns and nothing placed after a call to it runs.
[[noreturn]] void exitToMenu()
{
    SP_CloseDatabases();
    g_screen->hide();
    tav::SP_DeleteLaunchToken();
    tav::SP_StartProgram(QStringLiteral("TAVM010"));
    throw EndProgram();
}

void apply()
{
    // Unticked entries go along too, with false, since removing a tick is how a request is
    // cancelled. Counting starts at 1 because row 0 is not an entry.
    QList<QPair<QString, bool>> entries;
    for (int i = 1; i < g_screen->List1->count(); ++i) {
        QListWidgetItem *it = g_screen->List1->item(i);
        // The first five characters, trimmed, are the entry's key; load() cuts the text the same
        // way to look up the state, so both must change together. For example, "   12" becomes
        // "12".
        entries << qMakePair(it->text().left(5).trimmed(), it->checkState() == Qt::Checked);
    }
    if (entries.isEmpty()) {
        msgbox::show(QStringLiteral("実行するものが１つも選択されていません"), msgbox::Icon::Critical);
        return;
    }
    // The result only decides whether TAVL040 is started; the program goes back to the menu in
    // either case.
    const bool start = SP_ApplyTimedSendRequests(entries, sendclock::now());
    tav::SP_WriteLaunchToken(QStringLiteral("TAVL030"));
    if (start)
        startChainProgram(QStringLiteral("TAVL040"));
    exitToMenu();
}

void details()
{
    QListWidgetItem *it = g_screen->List1->currentItem();
    if (!it)
        return;
    // Row 0 has no details: a click on it just takes off any tick and leaves the labels as they
    // were.
    if (g_screen->List1->row(it) == 0) {
        it->setCheckState(Qt::Unchecked);
        return;
    }
    // value() gives an empty string for a field that is not there, so a short line leaves labels
    // blank instead of reading past the end.
    const QStringList f = splitCsvFields(it->text());
    g_screen->lblFrmmemo->setText(f.value(4) + QLatin1Char(' ') + f.value(6));
    g_screen->lblHani->setText(f.value(5));
    g_screen->lblDay->setText(f.value(2) + QLatin1Char(' ') + f.value(3));
    g_screen->lblCmn->setText(f.value(7));
}

void recover()
{
    const QString refused = SP_IsAutoSendRunning() == 1 ? SP_RecoverTimedSend() : QString();
    if (!refused.isEmpty()) {
        msgbox::show(refused);
        return;
    }
    if (msgbox::show(QStringLiteral("復旧を実行します。よろしいですか？"), msgbox::Icon::Question, msgbox::Buttons::OkCancel) !=
        msgbox::Answer::Ok)
        return;
    // An empty result means success. Any other text is the message to show, and the recovery
    // window then stays open.
    const QString r = SP_RecoverTimedSend();
    if (!r.isEmpty()) {
        msgbox::show(r);
        return;
    }
    // Rebuilds the lists from the schedule as recovery left it; ticks changed but not yet applied
    // with F12 are lost.
    g_screen->load();
    msgbox::show(QStringLiteral("処理は終了しました"));
    g_recovery->hide();
}

void exportLog()
{
    const TimedLogExport e = SP_ExportTimedSendLog();
    if (e.path.isEmpty()) {
        msgbox::show(e.message);
        return;
    }
    openExportedFile(g_screen, e.path);
}

} // namespace

ListScreen::ListScreen() : MailForm(QStringLiteral("FRM_TAVL0301"), QStringLiteral("時刻指定送信"), 940, 680)
{
    kit::label(this, QStringLiteral("lblTitle"), QStringLiteral("時刻指定送信"), QRect(16, 8, 300, 28))
        ->setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 14));
    auto *note = kit::label(this, QString(),
                            QStringLiteral("予定にチェックがついているものが、指定時刻に実行されます。またチェックをはずしたものは"
                                           "指定実行をキャンセルする事ができます（F12:実行/状態変更で、指示した場合のみ）"),
                            QRect(16, 40, 860, 40));
    note->setWordWrap(true);
    kit::label(this, QString(), QStringLiteral("予定一覧：チェックありのもについて指定時刻以降にメールが送信されます"),
               QRect(16, 84, 700, 20));
    List1 = kit::list(this, QStringLiteral("List1"), QRect(16, 106, 908, 180));
    const char *captions[] = {"メール番号", "送信範囲", "送信日時", ""};
    // The three arrays run in parallel, and the loop stores each new label in its member through
    // the pointer. Rows are 24 pixels apart, so the fourth (i = 3) lies at 292 + 72 = 364.
    QLabel **labels[] = {&lblFrmmemo, &lblHani, &lblDay, &lblCmn};
    const char *names[] = {"lblFrmmemo", "lblHani", "lblDay", "lblCmn"};
    for (int i = 0; i < 4; ++i) {
        kit::label(this, QString(), QString::fromUtf8(captions[i]), QRect(16, 292 + i * 24, 100, 20));
        *labels[i] = kit::label(this, QString::fromLatin1(names[i]), QString(), QRect(120, 292 + i * 24, 800, 20));
    }
    kit::label(this, QString(), QStringLiteral("実行中"), QRect(16, 392, 200, 20));
    List3 = kit::list(this, QStringLiteral("List3"), QRect(16, 414, 908, 60));
    kit::label(this, QString(), QStringLiteral("実行済み"), QRect(16, 480, 200, 20));
    List2 = kit::list(this, QStringLiteral("List2"), QRect(16, 502, 908, 110));
    for (QListWidget *l : {List1, List2, List3})
        l->setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 10));
    cmdFUKYU = kit::button(this, QStringLiteral("cmdFUKYU"), QStringLiteral("処理の復旧"), QRect(16, 626, 130, 40));
    cmdLog = kit::button(this, QStringLiteral("cmdLog"), QStringLiteral("時刻指定送信ログ取出し"), QRect(156, 626, 190, 40));
    lblFAQ = faqLabel(this, QRect(360, 636, 160, 20));
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:実行/状態変更"), QRect(634, 626, 150, 40));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), QRect(794, 626, 130, 40));
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    connect(List1, &QListWidget::itemClicked, this, guard(details));
    connect(cmdF12, &QPushButton::clicked, this, guard(apply));
    connect(cmdEsc, &QPushButton::clicked, this, guard([] { exitToMenu(); }));
    // The pointer is read at the click, not here: the recovery window is created only after this
    // constructor has returned.
    connect(cmdFUKYU, &QPushButton::clicked, this, [] {
        g_recovery->show();
        g_recovery->raise();
    });
    connect(cmdLog, &QPushButton::clicked, this, guard(exportLog));
}

void ListScreen::load()
{
    OMATI_LONG wait;
    wait.lblMsg1->setText(QStringLiteral("準備中です。しばらくお待ちください"));
    widgets::centreOnScreen(&wait);
    wait.show();
    // Lets the wait window paint before the loading below keeps the event loop busy.
    QApplication::processEvents();
    // addItems appends, so without clearing, the reload after a recovery would show the entries
    // twice.
    for (QListWidget *l : {List1, List2, List3})
        l->clear();
    // Read once, so that the lists and the ticks all come from the same state of the schedule.
    const ::Schedule s = SP_LoadSchedule(tav::ctx().paths.sendSchedule);
    wait.lblMsg1->setText(QStringLiteral("あとしばらくお待ちください"));
    // State 4 goes to the list of finished entries and state 3 to the running one. States 1 and 2
    // share List1, where state 1 must be added first because its first line is the row 0 that the
    // other functions skip.
    List2->addItems(SP_ListScheduleEntries(s, 4, QStringLiteral("IRU")));
    wait.lblMsg1->setText(QStringLiteral("もうしばらくお待ちください"));
    List3->addItems(SP_ListScheduleEntries(s, 3, QStringLiteral("NO")));
    wait.lblMsg1->setText(QStringLiteral("あとすこしお待ちください"));
    List1->addItems(SP_ListScheduleEntries(s, 1, QStringLiteral("IRU")));
    List1->addItems(SP_ListScheduleEntries(s, 2, QStringLiteral("NO")));
    for (int i = 0; i < List1->count(); ++i) {
        QListWidgetItem *it = List1->item(i);
        if (i > 0)
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // Only state "2" gets a tick: an entry in state "1" is listed but not requested.
        const bool requested = i > 0 && SP_GetScheduleEntryState(s, it->text().left(5).trimmed()) == QLatin1String("2");
        it->setCheckState(requested ? Qt::Checked : Qt::Unchecked);
    }
    wait.hide();
}

// Used for the first display. load() leaves the detail labels alone, so the reload after a
// recovery keeps the text of the entry last clicked.
void ListScreen::prepare()
{
    load();
    lblFrmmemo->setText(QStringLiteral("予定一覧のリスト部をクリックすると、その内容を表示します。"));
    lblHani->clear();
    lblDay->clear();
    lblCmn->clear();
}

void SP_TimedSendListMain()
{
    g_screen = new ListScreen;
    auto *r = new MailForm(QStringLiteral("FRM_TAVL0302"), QStringLiteral("時刻指定送信:復旧処理"), 520, 200);
    auto *text = kit::label(r, QString(),
                            QStringLiteral("処理途中でのwindowsの終了等で、処理が途中になってしまった現象を、この復旧処理で解消します。"),
                            QRect(16, 16, 440, 60));
    text->setWordWrap(true);
    auto *run = kit::button(r, QStringLiteral("Command1"), QStringLiteral("復旧実行"), QRect(220, 140, 130, 40));
    auto *back = kit::button(r, QStringLiteral("cmdEsc"), QStringLiteral("ESC:前画面"), QRect(370, 140, 130, 40));
    (new widgets::KeyPreview(r))->bind(Qt::Key_Escape, back);
    QObject::connect(run, &QPushButton::clicked, r, guard(recover));
    QObject::connect(back, &QPushButton::clicked, r, &QWidget::hide);
    g_recovery = r;
    // Both windows exist and are placed before the lists are filled, and the screen is shown last,
    // so it appears with its entries already in it.
    g_screen->place();
    r->place();
    g_screen->prepare();
    QApplication::processEvents();
    g_screen->show();
}

} // namespace timedlist
