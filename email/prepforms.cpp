/*
 * Builds the mail preparation windows and holds the actions behind their buttons.
 * SP_StartMailPreparation creates the windows once and stores them in the struct returned by
 * screens(); after that they are hidden and shown again, so old contents stay until something
 * resets them. A campaign is chosen by number on the selection screen, loaded into the definition
 * screen and written back by saveCampaign. The body text passes from the definition screen to the
 * editor and back as plain text, while the extraction conditions travel through the condition
 * screen and its hooks. Handlers look the other windows up through screens() when they run, so
 * start-up must be complete before the user can click.
 */
#include "email/prepforms.h"

#include "email/mailbody.h"
#include "email/mailcampaign.h"
#include "email/mailprep.h"
#include "email/substitution.h"
#include "common/context.h"
#include "common/database.h"
#include "common/files.h"
#include "common/focus.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "data/classification.h"
#include "selection/conditiondescription.h"
#include "selection/conditionscreen.h"

#include <QApplication>
#include <QGroupBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextCursor>

using namespace email;

namespace mailprep {

namespace {

// Filled once at start-up, before the selection screen is shown. refreshSummary needs it to turn
// stored conditions into readable lines, and the condition screen is handed the same table.
ClassificationTable g_classifications;

// Wraps a handler so that it runs through tav::guarded. The function is copied into the returned
// closure, so the connection does not depend on the caller's temporary. The closure takes no
// arguments, which lets Qt drop those of the signal, such as the checked flag of clicked or the
// item of itemClicked.
auto guard(std::function<void()> fn)
{
    return [fn] { tav::guarded(fn); };
}

void say(const QString &text, msgbox::Icon icon = msgbox::Icon::None)
{
    msgbox::show(text, icon);
}

// Only the Ok answer gives true. Whatever else the box returns counts as a refusal, so callers can
// simply return on false.
bool ask(const QString &text, msgbox::Icon icon = msgbox::Icon::Question)
{
    return msgbox::show(text, icon, msgbox::Buttons::OkCancel) == msgbox::Answer::Ok;
}

// The name is the Qt object name given to the widget in the constructor, so renaming a field there
// also breaks this lookup. findChild searches nested frames as well, and an unknown name leaves
// the focus where it is.
void focusNamed(QWidget *form, const QString &name)
{
    if (auto *w = form->findChild<QWidget *>(name))
        SP_FocusIfEnabled(w);
}

// Read-only boxes get the information background so that they look different from fields that take
// input.
QPlainTextEdit *textBox(QWidget *parent, const QString &name, const QRect &g, bool readOnly)
{
    auto *t = new QPlainTextEdit(parent);
    t->setObjectName(name);
    t->setGeometry(g);
    t->setReadOnly(readOnly);
    if (readOnly)
        paintInfoBackground(t);
    return t;
}

// Shows the hint of a button in the editor's hint line while the mouse is over it.
class Hint : public QObject {
public:
    // The watched widget becomes the parent, so Qt destroys the filter together with it and the
    // caller need not keep the pointer. The label is only borrowed and must live as long as the
    // widget can receive events.
    Hint(QWidget *w, QLabel *line, const QString &text) : QObject(w), m_line(line), m_text(text)
    {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Enter)
            m_line->setText(m_text);
        // Returning false passes the event on, so the widget still reacts to the mouse as usual.
        return false;
    }

private:
    QLabel *m_line;
    // An empty text is valid and blanks the hint line.
    QString m_text;
};

// The close button hides the window and does not delete it, so the returned pointer stays usable
// and the same window can be shown again.
QWidget *helpWindow(const QString &name, const QString &title, const QString &text)
{
    auto *w = new MailForm(name, title, 560, 360);
    auto *l = kit::label(w, QStringLiteral("lblHelp"), text, QRect(16, 16, 528, 280));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto *close = kit::button(w, QStringLiteral("Command1"), QStringLiteral("閉じる"), QRect(440, 310, 104, 34));
    QObject::connect(close, &QPushButton::clicked, w, &QWidget::hide);
    return w;
}

// Serves both the definition screen and the copy screen, which is why it hides the two of them;
// hiding a window that is already hidden does nothing. Pending events are handled in between, so
// that the old window is gone before the selection screen appears.
void backToSelection()
{
    Screens &s = screens();
    s.copy->hide();
    s.definition->hide();
    QApplication::processEvents();
    s.selection->show();
    SP_FocusFirstControl(s.selection);
}

// Copies a record into the form, using mailCampaignView for the display values. The number label
// comes from d->number and not from the record, so the caller has to set that member first.
void showCampaign(DefinitionScreen *d, const MailMasterRecord &rec, const QString &bodyText)
{
    const MailCampaignView v = mailCampaignView(rec);
    d->lblEmlBan->setText(d->number);
    d->imdKihYot->setNumber(v.plannedDate);
    (v.rule == QLatin1String("1") ? d->optTyuOvf_1 : d->optTyuOvf_2)->setChecked(true);
    d->txtKihMem->setText(v.subject);
    d->txtTyuYts->setText(v.plannedCount);
    d->lblNowKen->setText(v.targetCount);
    d->lblPrnDate->setText(v.lastSend);
    d->lblPrnKaz->setText(v.lastCount);
    setBoxText(d->txtHonBun, bodyText);
}

// Last step of new, modify, copy and delete. The conditions must already be in the definition
// screen, because the summary list is built from them here, and the mode is applied before the
// window becomes visible.
void openDefinition(const QString &mode)
{
    Screens &s = screens();
    s.definition->setMode(mode);
    s.definition->refreshSummary();
    s.selection->hide();
    s.definition->show();
    SP_FocusFirstControl(s.definition);
}

// Starts from an empty condition record that is reset for mail use. The number stays empty until
// saving, when SP_SaveMailCampaign returns the one to show.
void newCampaign()
{
    DefinitionScreen *d = screens().definition;
    d->conditions = selection::SP_ResetConditionsForMode(selection::ConditionRecord(), QStringLiteral("EL"));
    d->clear();
    d->number.clear();
    // Handed to SP_ValidateMailCampaign with the other inputs. It turns true as soon as the
    // condition screen is opened with F11, whether or not anything is changed there.
    d->conditionsSeen = false;
    openDefinition(QString::fromUtf8(ModeNew));
}

// Used for a plain modification and, with ModeCopy, for the campaign that makeCopy has just
// created. The number is read from the selection screen in both cases.
void modifyCampaign(const QString &mode)
{
    SelectionScreen *sel = screens().selection;
    const OpenedMailCampaign o = SP_OpenMailCampaign(SP_Db(), sel->row.number->text(), mode);
    // The check comes before the definition screen is touched, so a refused number leaves the
    // earlier contents alone and returns the focus to the number field.
    if (o.status != QLatin1String("OK")) {
        say(o.message);
        SP_FocusIfEnabled(sel->row.number);
        return;
    }
    DefinitionScreen *d = screens().definition;
    d->clear();
    d->number = o.record.M6EmlBan;
    d->conditions = o.conditions;
    showCampaign(d, o.record, o.bodyText);
    openDefinition(mode);
}

// Shows the campaign before anything is removed; the deletion itself happens in removeCampaign
// after a confirmation. A campaign that exists but may not be deleted is still displayed, only
// without its delete button.
void deleteCampaign()
{
    SelectionScreen *sel = screens().selection;
    const DeleteGuard g = SP_BeginDeleteMailCampaign(SP_Db(), sel->row.number->text());
    if (g.status != QLatin1String("OK")) {
        say(g.message);
        SP_FocusIfEnabled(sel->row.number);
        return;
    }
    DefinitionScreen *d = screens().definition;
    d->clear();
    d->number = g.record.M6EmlBan;
    // The guard's record fills the fields, while the conditions and the body text come from this
    // second read.
    const OpenedMailCampaign o = SP_OpenMailCampaign(SP_Db(), d->number, QString::fromUtf8(ModeModify));
    d->conditions = o.conditions;
    showCampaign(d, g.record, o.bodyText);
    openDefinition(QString::fromUtf8(ModeDelete));
    // Has to follow openDefinition, because setMode makes picDEL visible in delete mode and would
    // undo an earlier hide. The message comes last so that the user sees the campaign it refers
    // to.
    if (!g.deletable) {
        d->picDEL->hide();
        say(g.message);
    }
}

// Preview and print build the same job and differ in the flag passed on. Only real printing asks
// for confirmation first.
void printSheet(bool preview)
{
    SelectionScreen *sel = screens().selection;
    const MailNumberCheck c = SP_CheckMailNumber(SP_Db(), sel->row.number->text(), QString());
    if (c.status != QLatin1String("OK")) {
        say(c.message);
        SP_FocusIfEnabled(sel->row.number);
        return;
    }
    if (!preview && !ask(QStringLiteral("印刷してもよろしいですか？")))
        return;
    sel->hide();
    QApplication::processEvents();
    // Saving the settings is passed as a callback and not done here, so SP_HandOverJob decides
    // when it runs. The callback reads the number and the order from the selection screen at that
    // moment.
    tav::SP_HandOverJob(campaignSheetJob(sel->row.number->text(), preview), QStringLiteral("TAVL010P"),
                        [sel] { sel->saveSettings(); });
}

// Only displays the source campaign. Nothing is created until F12 on the copy screen calls
// makeCopy, so leaving before that changes no data.
void openCopy()
{
    Screens &s = screens();
    const MailCopySource src = SP_OpenMailCopy(SP_Db(), s.selection->row.number->text());
    if (src.status != QLatin1String("OK")) {
        say(src.message);
        SP_FocusIfEnabled(s.selection->row.number);
        return;
    }
    s.copy->lblEmlBan->setText(src.record.M6EmlBan);
    // toInt gives 0 for text that is not a number, so a date stored as blanks is trimmed to an
    // empty string and set as 0, the same value clear() uses on the definition screen.
    s.copy->imdKihYot->setNumber(SP_TrimAll(src.record.M6KihYot).toInt());
    s.copy->txtKihMem->setText(SP_TrimAll(src.record.M6KihMem));
    setBoxText(s.copy->txtHonBun, src.bodyText);
    s.selection->hide();
    s.copy->show();
    SP_FocusFirstControl(s.copy);
}

// Copies in the database first and then opens the new campaign for editing. The source number
// comes from the label on the copy screen, so it is the campaign the user was shown.
void makeCopy()
{
    Screens &s = screens();
    const MailCampaignSaved c = SP_CopyMailCampaign(SP_Db(), s.copy->lblEmlBan->text());
    if (c.status != QLatin1String("OK")) {
        say(c.message);
        return;
    }
    // modifyCampaign takes its number from this field, so the new number must be written here
    // before the call. Otherwise the source campaign would be opened for editing in place of its
    // copy.
    s.selection->row.number->setText(c.number);
    showMailSubject(s.selection->row);
    s.copy->hide();
    modifyCampaign(QString::fromUtf8(ModeCopy));
}

// Connected to the escape button of the definition screen and of the copy screen. Refusing the
// question keeps the current window and its entries.
void leaveDefinition()
{
    if (!ask(QStringLiteral("処理せずに前画面へ戻ります\rよろしいですか？"), msgbox::Icon::Exclamation))
        return;
    backToSelection();
}

// Works in two stages: the form is first collected for validation, and only an accepted form is
// turned into the input for the database. Either failure leaves the screen open with the entries
// intact.
void saveCampaign()
{
    DefinitionScreen *d = screens().definition;
    CampaignCheckInput ci;
    ci.mode = d->mode;
    ci.plannedDate = d->imdKihYot->number();
    ci.subject = d->txtKihMem->text();
    ci.bodyText = boxText(d->txtHonBun);
    ci.plannedCountText = d->txtTyuYts->text();
    // The first rule is the fallback, so "2" is sent only when the second option is really
    // checked.
    ci.rule = d->optTyuOvf_2->isChecked() ? QStringLiteral("2") : QStringLiteral("1");
    ci.conditionsSeen = d->conditionsSeen;
    const CampaignCheck check = SP_ValidateMailCampaign(ci);
    if (check.status != QLatin1String("OK")) {
        say(check.message);
        // The validator names the field at fault by its object name. An empty name means the
        // message belongs to no single field, and the focus stays put.
        if (!check.focus.isEmpty())
            focusNamed(d, check.focus);
        return;
    }
    MailCampaignInput in;
    in.mode = d->mode;
    in.shownNumber = d->number;
    // A date of 0 stands for no date and is passed on as an empty string; a nonzero value becomes
    // its decimal digits.
    in.plannedDate = ci.plannedDate ? QString::number(ci.plannedDate) : QString();
    in.subject = ci.subject;
    in.plannedCountText = ci.plannedCountText;
    in.rule = ci.rule;
    in.bodyText = ci.bodyText;
    in.conditions = d->conditions;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MailCampaignSaved saved = SP_SaveMailCampaign(SP_Db(), in);
    // The normal pointer is restored before the status is looked at, so the error box below does
    // not appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (saved.status != QLatin1String("OK")) {
        say(saved.message, msgbox::Icon::Critical);
        return;
    }
    SelectionScreen *sel = screens().selection;
    // For a new campaign this is where the assigned number first becomes visible. Putting it into
    // the selection screen lets the user go straight on to print or modify the same campaign.
    sel->row.number->setText(saved.number);
    showMailSubject(sel->row);
    backToSelection();
}

// Deletes the campaign held in d->number, which deleteCampaign set, and not whatever the selection
// field contains.
void removeCampaign()
{
    DefinitionScreen *d = screens().definition;
    if (!ask(QString::fromUtf8(DeleteConfirmation)))
        return;
    const DbResult r = SP_DeleteMailCampaign(SP_Db(), d->number);
    if (r.status != QLatin1String("OK")) {
        // Sent since the screen opened: as the guard would have said.
        d->picDEL->hide();
        say(r.message);
        return;
    }
    // The number stays in the selection field, so its subject is looked up again now that the
    // campaign has been deleted.
    showMailSubject(screens().selection->row);
    backToSelection();
}

// Replaces the whole body with the contents of a text file; the old text is not kept or merged.
void importBody()
{
    BodyEditor *e = screens().editor;
    const DialogResult d = SP_ShowOpenDialog(e, e->importFolder, QString(), QStringLiteral("*.TXT"), QStringLiteral("TXT"));
    if (d.status != QLatin1String("OK"))
        return;
    // Kept in the editor window as the starting folder of the next import. A cancelled dialog
    // returns earlier and leaves it unchanged.
    e->importFolder = d.folder;
    // Folder and file name are joined without adding a separator, so the folder has to end with
    // one.
    const MailBodyReadResult r = SP_ReadMailBody(d.folder + d.fileName, QStringLiteral("NO"));
    setBoxText(e->txtHonBun, joinMailBody(r.lines));
    if (r.lines.isEmpty())
        say(QStringLiteral("そのファイルには中身がありませんでした"));
}

// Shows how the special characters in the body would be replaced, in a separate window. The
// editor's own text is not changed. When the body has no such mark, only a message appears and the
// editor stays open.
void previewMarks()
{
    BodyEditor *e = screens().editor;
    const SubstitutionPreview p = SP_PreviewSubstitutionCodes(boxText(e->txtHonBun));
    if (!p.anyMark) {
        say(p.message);
        return;
    }
    QWidget *h = screens().help3;
    // The two object names looked up here must match those given to the window in
    // SP_StartMailPreparation, since the results are used directly.
    h->findChild<QLabel *>(QStringLiteral("lbl1"))->setText(p.countLabel);
    setBoxText(h->findChild<QPlainTextEdit *>(QStringLiteral("txtHonBun")), p.text);
    e->hide();
    h->show();
}

} // namespace

// The struct is created on the first call and lives until the program ends. It hands out the same
// object on each call, so a pointer stored at start-up is seen by all handlers.
Screens &screens()
{
    static Screens s;
    return s;
}

// ---------------------------------------------------------------- selection

SelectionScreen::SelectionScreen()
    : MailForm(QStringLiteral("FRM_TAVL0101"), QStringLiteral("(TAVL0101) "), 660, 420)
{
    kit::label(this, QStringLiteral("lblTitle"), QStringLiteral("メールの準備"), QRect(16, 8, 300, 28))
        ->setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 14));
    // The returned row groups the number field, the order field and the pick button, which the
    // handlers use through this member.
    row = addMailNumberRow(this, QStringLiteral("txtEmlBan"), 16, 56);
    kit::label(this, QStringLiteral("lblNote"), QStringLiteral("新規に登録する場合は自動的にメール番号が付番されます。（入力は不要です）"),
               QRect(16, 186, 620, 20));
    cmdF11 = kit::button(this, QStringLiteral("cmdF11"), QStringLiteral("F11:新規入力"), QRect(16, 220, 140, 40));
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:修　正"), QRect(164, 220, 140, 40));
    cmdF10 = kit::button(this, QStringLiteral("cmdF10"), QStringLiteral("F10:削　除"), QRect(312, 220, 140, 40));
    cmdF5 = kit::button(this, QStringLiteral("cmdF5"), QStringLiteral("F5:複　写"), QRect(460, 220, 140, 40));
    auto *print = kit::frame(this, QString(), QStringLiteral("メール番号内容の印刷"), QRect(16, 270, 300, 70));
    cmdF7 = kit::button(print, QStringLiteral("cmdF7"), QStringLiteral("F7:プレビュー"), QRect(12, 24, 134, 36));
    cmdF8 = kit::button(print, QStringLiteral("cmdF8"), QStringLiteral("F8:印刷"), QRect(154, 24, 134, 36));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), QRect(500, 350, 140, 40));
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("stb_Guaid"));
    bar->setGeometry(0, 398, 660, 22);

    // The keys are bound to the buttons themselves, so the click connections below serve keyboard
    // and mouse alike. Disabling a button, as start-up does with F12, is therefore enough to hold
    // back its action.
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F2, row.pick);
    keys->bind(Qt::Key_F5, cmdF5);
    keys->bind(Qt::Key_F7, cmdF7);
    keys->bind(Qt::Key_F8, cmdF8);
    keys->bind(Qt::Key_F10, cmdF10);
    keys->bind(Qt::Key_F11, cmdF11);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);

    connect(row.pick, &QPushButton::clicked, this, guard([this] { pickMailNumber(this, row); }));
    connect(cmdF11, &QPushButton::clicked, this, guard(newCampaign));
    connect(cmdF12, &QPushButton::clicked, this, guard([] { modifyCampaign(QString::fromUtf8(ModeModify)); }));
    connect(cmdF10, &QPushButton::clicked, this, guard(deleteCampaign));
    connect(cmdF5, &QPushButton::clicked, this, guard(openCopy));
    connect(cmdF7, &QPushButton::clicked, this, guard([] { printSheet(true); }));
    connect(cmdF8, &QPushButton::clicked, this, guard([] { printSheet(false); }));
    // Saving and hiding are passed as a callback, so they take place only when SP_ExitProgram runs
    // it.
    connect(cmdEsc, &QPushButton::clicked, this, guard([this] {
        tav::SP_ExitProgram([this] {
            saveSettings();
            hide();
        });
    }));
}

// Stores the number and the order that SP_StartMailPreparation puts back at the next start. Called
// on exit and when a print job is handed over.
void SelectionScreen::saveSettings()
{
    SP_SaveMailPrepSettings(row.number->text(), row.order->text());
}

// --------------------------------------------------------------- definition

DefinitionScreen::DefinitionScreen()
    : MailForm(QStringLiteral("FRM_TAVL0102"), QStringLiteral("(TAVL0102) "), 820, 680)
{
    kit::label(this, QStringLiteral("lblTitle"), QStringLiteral("メールの準備"), QRect(16, 8, 200, 28))
        ->setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 14));
    // Left empty here; setMode writes the current mode into it.
    lblKubun = kit::label(this, QStringLiteral("lblKubun"), QString(), QRect(220, 10, 60, 24));
    lblKubun->setFrameShape(QFrame::Box);
    lblKubun->setAlignment(Qt::AlignCenter);
    kit::label(this, QString(), QStringLiteral("メール番号"), QRect(16, 44, 80, 22));
    lblEmlBan = kit::label(this, QStringLiteral("lblEmlBan"), QString(), QRect(100, 44, 120, 22));
    LBLg1 = kit::label(this, QStringLiteral("LBLg1"),
                       QStringLiteral("設定完了時点で発番します。発番した番号は前画面のメール番号に設定されます。"),
                       QRect(226, 44, 520, 22));

    auto *basic = kit::frame(this, QString(), QStringLiteral("基本情報"), QRect(16, 72, 788, 300));
    kit::label(basic, QString(), QStringLiteral("送信予定日"), QRect(12, 28, 90, 22));
    imdKihYot = kit::date(basic, QStringLiteral("imdKihYot"), QRect(106, 24, 120, 26));
    auto *help2 = kit::label(basic, QStringLiteral("picHelp2"), QStringLiteral("F4キーでカレンダーから入力できます"),
                             QRect(236, 28, 300, 20));
    // Hidden at first and shown only while the date field has the focus, through the filter
    // installed further down.
    help2->hide();
    kit::label(basic, QString(), QStringLiteral("見出し"), QRect(12, 62, 90, 22));
    txtKihMem = kit::input(basic, QStringLiteral("txtKihMem"), 96, QRect(106, 58, 670, 26));
    auto *help3 = kit::frame(basic, QStringLiteral("picHelp3"), QString(), QRect(106, 86, 520, 26));
    kit::label(help3, QString(), QStringLiteral("見出しでも、★Ａ★等の特殊文字が使用できます。"), QRect(4, 4, 380, 18));
    auto *explain = kit::label(help3, QStringLiteral("Label1"), QStringLiteral("説明"), QRect(400, 4, 60, 18));
    explain->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
    help3->hide();
    kit::label(basic, QString(), QStringLiteral("本  文"), QRect(12, 120, 90, 22));
    cmdBig = kit::button(basic, QStringLiteral("cmdBig"), QStringLiteral("編集"), QRect(12, 148, 80, 34));
    txtHonBun = textBox(basic, QStringLiteral("txtHonBun"), QRect(106, 118, 670, 150), true);
    txtHonBun->setToolTip(QStringLiteral("左にある「編集」ボタンで表示される編集画面で編集します。"));
    lblSet = kit::label(basic, QStringLiteral("lblSet"), QStringLiteral("編集ボタンで編集する事ができます。"),
                        QRect(106, 272, 400, 20));
    lblSet->hide();

    auto *ext = kit::frame(this, QString(), QStringLiteral("抽出情報"), QRect(16, 378, 788, 190));
    auto *now = kit::frame(ext, QString(), QStringLiteral("現在の抽出情報"), QRect(12, 22, 440, 160));
    kit::label(now, QString(), QStringLiteral("抽出条件"), QRect(8, 22, 80, 20));
    List1 = kit::list(now, QStringLiteral("List1"), QRect(8, 44, 424, 108));
    cmdF11 = kit::button(ext, QStringLiteral("cmdF11"), QStringLiteral("F11:抽出条件設定"), QRect(462, 30, 160, 36));
    kit::label(ext, QString(), QStringLiteral("送信予定数"), QRect(462, 78, 90, 22));
    txtTyuYts = kit::input(ext, QStringLiteral("txtTyuYts"), 7, QRect(556, 74, 100, 26));
    kit::label(ext, QString(), QStringLiteral("抽出結果が予定数を超えた場合の処理"), QRect(462, 106, 320, 20));
    // The two radio buttons share one parent, so Qt treats them as an exclusive group. Checking
    // one clears the other, and the code elsewhere only ever needs to set one of them.
    optTyuOvf_1 = kit::option(ext, QStringLiteral("optTyuOvf_1"), QStringLiteral("そのまま"), QRect(470, 128, 100, 22));
    optTyuOvf_2 = kit::option(ext, QStringLiteral("optTyuOvf_2"), QStringLiteral("ランダムに予定枚数にあわす"),
                              QRect(574, 128, 210, 22));
    kit::label(ext, QString(), QStringLiteral("条件変更前の抽出件数"), QRect(462, 158, 160, 20));
    lblNowKen = kit::label(ext, QStringLiteral("lblNowKen"), QString(), QRect(626, 158, 100, 20));

    auto *last = kit::frame(this, QString(), QStringLiteral("最終送信情報"), QRect(16, 574, 500, 56));
    kit::label(last, QString(), QStringLiteral("最終送信日時"), QRect(12, 24, 90, 22));
    lblPrnDate = kit::label(last, QStringLiteral("lblPrnDate"), QString(), QRect(104, 24, 150, 22));
    kit::label(last, QString(), QStringLiteral("最終送信件数"), QRect(262, 24, 90, 22));
    lblPrnKaz = kit::label(last, QStringLiteral("lblPrnKaz"), QString(), QRect(356, 24, 100, 22));

    // This frame and picDEL below occupy nearly the same spot. setMode shows one and hides the
    // other, so a mode that showed both would draw them on top of each other.
    picRUN = kit::frame(this, QStringLiteral("picRUN"), QString(), QRect(526, 584, 138, 48));
    cmdF12 = kit::button(picRUN, QStringLiteral("cmdF12"), QStringLiteral("F12:設定完了"), QRect(4, 6, 130, 36));
    picDEL = kit::frame(this, QStringLiteral("picDEL"), QString(), QRect(526, 580, 138, 74));
    cmdF10 = kit::button(picDEL, QStringLiteral("cmdF10"), QStringLiteral("F10:削除"), QRect(4, 6, 130, 36));
    kit::label(picDEL, QString(), QStringLiteral("F10 で削除します。"), QRect(4, 48, 130, 18));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:処理せず前画面へ"), QRect(668, 590, 140, 36));
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("stb_Guaid"));
    bar->setGeometry(0, 658, 820, 22);

    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F10, cmdF10);
    keys->bind(Qt::Key_F11, cmdF11);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);

    // Ties a help widget to the focus of a field. The filter object is a child of the field and is
    // destroyed with it, which is why its pointer is not kept.
    auto hintOnFocus = [](QWidget *field, QWidget *hint) {
        struct F : QObject {
            QWidget *hint;
            F(QWidget *f, QWidget *h) : QObject(f), hint(h) { f->installEventFilter(this); }
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::FocusIn)
                    hint->show();
                else if (e->type() == QEvent::FocusOut)
                    hint->hide();
                return false;
            }
        };
        new F(field, hint);
    };
    hintOnFocus(imdKihYot, help2);
    hintOnFocus(txtKihMem, help3);
    struct Over : QObject {
        QLabel *label;
        bool show;
        Over(QWidget *w, QLabel *l, bool s) : QObject(w), label(l), show(s)
        {
            // Without mouse tracking Qt sends move events only while a button is held down, and
            // the label would then miss plain movement.
            w->setMouseTracking(true);
            w->installEventFilter(this);
        }
        bool eventFilter(QObject *, QEvent *e) override
        {
            // Enter alone is not enough: moving from a child widget back onto its parent gives the
            // parent no new Enter event, but it does receive move events.
            if (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove)
                label->setVisible(show);
            return false;
        }
    };
    // Mouse events of a text box arrive at its viewport, so the filter is installed there. The
    // second filter, on the surrounding frame, hides the label again once the mouse moves off the
    // text.
    new Over(txtHonBun->viewport(), lblSet, true);
    new Over(basic, lblSet, false);
    // A plain label has no clicked signal, so releasing the mouse button over it is caught here
    // and treated as a click.
    struct Click : QObject {
        Click(QWidget *w) : QObject(w) { w->installEventFilter(this); }
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonRelease)
                screens().help2->show();
            return false;
        }
    };
    new Click(explain);

    // Hands the current body to the editor. The text comes back when the editor is closed with its
    // escape button, and nothing reaches the database before F12 on this screen.
    connect(cmdBig, &QPushButton::clicked, this, guard([this] {
        BodyEditor *e = screens().editor;
        e->txtHonBun->setPlainText(txtHonBun->toPlainText());
        e->show();
        hide();
    }));
    connect(cmdF11, &QPushButton::clicked, this, guard([this] {
        hide();
        QApplication::processEvents();
        conditionsSeen = true;
        // The return value is not used here. The edited conditions are fetched later by the first
        // hook set in SP_StartMailPreparation, which also brings this window back.
        selection::SP_RunConditionScreen(QStringLiteral("YS"), QStringLiteral("EL"), conditions);
    }));
    connect(cmdF12, &QPushButton::clicked, this, guard(saveCampaign));
    connect(cmdF10, &QPushButton::clicked, this, guard(removeCampaign));
    connect(cmdEsc, &QPushButton::clicked, this, guard(leaveDefinition));
}

// Adapts the shared window to new, modify, copy or delete. Because the window is reused, each
// property is set in both directions and nothing depends on the previous mode.
void DefinitionScreen::setMode(const QString &m)
{
    mode = m;
    const bool del = m == QString::fromUtf8(ModeDelete);
    lblKubun->setText(m);
    for (QWidget *w : std::initializer_list<QWidget *>{imdKihYot, txtKihMem, txtTyuYts, optTyuOvf_1, optTyuOvf_2}) {
        w->setEnabled(!del);
        if (del)
            paintInfoBackground(w);
        else
            w->setPalette(QApplication::palette());
    }
    picDEL->setVisible(del);
    picRUN->setVisible(!del);
    cmdF11->setEnabled(!del);
    LBLg1->setVisible(m == QString::fromUtf8(ModeNew));
    // In the other modes the label keeps the number that showCampaign has written.
    if (m == QString::fromUtf8(ModeNew))
        lblEmlBan->setText(QStringLiteral("自動発番されます"));
}

// Resets only the visible fields. The number, the conditions and the mode are left alone, so the
// callers set those themselves. For an existing campaign showCampaign then overwrites the
// placeholder in the number label.
void DefinitionScreen::clear()
{
    lblEmlBan->setText(QStringLiteral("自動発番されます"));
    imdKihYot->setNumber(0);
    txtKihMem->clear();
    txtHonBun->clear();
    txtTyuYts->clear();
    optTyuOvf_1->setChecked(true);
    lblPrnDate->clear();
    lblPrnKaz->clear();
    lblNowKen->clear();
}

// Rebuilds the list from the conditions member and does not follow it automatically, so it has to
// be called after the conditions change.
void DefinitionScreen::refreshSummary()
{
    selection::SP_ListConditionSummary(List1, selection::SP_DescribeConditions(conditions, g_classifications),
                                       selection::classificationItemNames(g_classifications));
}

// -------------------------------------------------------------- body editor

BodyEditor::BodyEditor() : MailForm(QStringLiteral("FRM_TAVL0105"), QStringLiteral("本文の編集"), 980, 560)
{
    auto *panel = kit::frame(this, QStringLiteral("Picture1"), QString(), QRect(8, 8, 120, 520));
    cmdEsc = kit::button(panel, QStringLiteral("cmdEsc"), QStringLiteral("戻る"), QRect(8, 10, 104, 36));
    cmdSyoM = kit::button(panel, QStringLiteral("cmdSyoM"), QStringLiteral("署名挿入"), QRect(8, 60, 104, 36));
    cmdCls = kit::button(panel, QStringLiteral("cmdCls"), QStringLiteral("本文ｸﾘｱ"), QRect(8, 110, 104, 36));
    kit::label(panel, QString(), QStringLiteral("他の本文から"), QRect(8, 160, 104, 18));
    cmdCopy = kit::button(panel, QStringLiteral("cmdCopy"), QStringLiteral("複写"), QRect(8, 180, 104, 36));
    kit::label(panel, QString(), QStringLiteral("外部ファイル"), QRect(8, 234, 104, 18));
    cmdGetG = kit::button(panel, QStringLiteral("cmdGetG"), QStringLiteral("取り込み"), QRect(8, 254, 104, 36));
    Command3 = kit::button(panel, QStringLiteral("Command3"), QStringLiteral("説明表示"), QRect(8, 294, 104, 30));
    kit::label(panel, QString(), QStringLiteral("特殊文字"), QRect(8, 342, 104, 18));
    Command1 = kit::button(panel, QStringLiteral("Command1"), QStringLiteral("使用確認"), QRect(8, 362, 104, 36));
    Command2 = kit::button(panel, QStringLiteral("Command2"), QStringLiteral("説明表示"), QRect(8, 402, 104, 30));
    txtHonBun = textBox(this, QStringLiteral("txtHonBun"), QRect(136, 8, 600, 500), false);
    txtHonBun->setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 11));
    lblMsg = kit::label(this, QStringLiteral("lblMsg"), QString(), QRect(136, 514, 600, 22));
    addMobilePreviews(this, txtHonBun, 746, 80);

    // Pairs each button with the text shown while the mouse is over it. The strings are plain char
    // literals and therefore go through fromUtf8 below.
    const struct {
        QPushButton *b;
        const char *hint;
    } hints[] = {{cmdCls, "本文をクリアします"},
                 {cmdCopy, "すでに作成しているメール情報から本文を複写します"},
                 {cmdEsc, "編集を終了し、前の画面に戻ります"},
                 {cmdGetG, "ワードパッド等で作成した内容（テキストファイル）を取り込みます。"},
                 {cmdSyoM, "店番情報で入力した署名を、本文の一番最後に挿入します"},
                 {Command1, "★Ａ★等の特殊文字を変換して表示します"}};
    for (const auto &h : hints)
        new Hint(h.b, lblMsg, QString::fromUtf8(h.hint));
    // Leave events are not handled by Hint, so a text stays until another hint replaces it.
    // Entering the panel or the text box from outside sets an empty one and blanks the line.
    new Hint(panel, lblMsg, QString());
    new Hint(txtHonBun, lblMsg, QString());
    // the body's own limit of 30000 characters
    connect(txtHonBun, &QPlainTextEdit::textChanged, this, [this] {
        // Cutting the text raises textChanged again, but the nested call finds exactly 30000
        // characters and stops. For example, pasting up to 30005 characters drops the last five.
        // The length counts UTF-16 units, so a character outside the basic plane counts as two.
        if (txtHonBun->toPlainText().size() > 30000) {
            QTextCursor c = txtHonBun->textCursor();
            txtHonBun->setPlainText(txtHonBun->toPlainText().left(30000));
            // Replacing the text would otherwise lose the typing position, so the cursor is put at
            // the end.
            c.movePosition(QTextCursor::End);
            txtHonBun->setTextCursor(c);
        }
    });

    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_Escape, cmdEsc);
    // This is the only step that carries the edited body back to the definition screen. There is
    // no way to leave while dropping the changes; they are discarded only by leaving the
    // definition screen without saving.
    connect(cmdEsc, &QPushButton::clicked, this, guard([this] {
        DefinitionScreen *d = screens().definition;
        d->txtHonBun->setPlainText(txtHonBun->toPlainText());
        d->show();
        hide();
    }));
    connect(cmdCls, &QPushButton::clicked, this, guard([this] {
        if (msgbox::show(QStringLiteral("本文をクリアしてもよろしいですか？"), msgbox::Icon::None,
                         msgbox::Buttons::OkCancel) == msgbox::Answer::Ok)
            txtHonBun->clear();
    }));
    connect(cmdGetG, &QPushButton::clicked, this, guard(importBody));
    connect(Command1, &QPushButton::clicked, this, guard(previewMarks));
    connect(Command2, &QPushButton::clicked, this, [] { screens().help2->show(); });
    connect(Command3, &QPushButton::clicked, this, [] { screens().help1->show(); });
    // The editor is not hidden here, because open() does that itself and only when there is
    // something to choose from.
    connect(cmdCopy, &QPushButton::clicked, this, guard([] { screens().bodyCopy->open(); }));
    connect(cmdSyoM, &QPushButton::clicked, this, guard([] { screens().signature->open(); }));
}

// ----------------------------------------------------- copy and signature lists

PickDialog::PickDialog(bool isSignature)
    : MailForm(isSignature ? QStringLiteral("FRM_TAVL0104") : QStringLiteral("FRM_TAVL0103"),
               isSignature ? QStringLiteral("署名の挿入") : QStringLiteral("本文の複写"), 640, 440),
      signature(isSignature)
{
    kit::label(this, QStringLiteral("Label1"), isSignature ? QStringLiteral("署名の挿入") : QStringLiteral("本文の複写"),
               QRect(16, 8, 300, 26))
        ->setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 14));
    // Holds campaign numbers or shop codes, depending on the signature flag. The item text itself
    // is the key used for the lookup.
    List1 = kit::list(this, QStringLiteral("List1"), QRect(16, 44, 120, 330));
    // The text stops short of the hard-copy picture in the top right corner.
    txtHonBun = textBox(this, QStringLiteral("txtHonBun"), QRect(146, 44, 440, 330), true);
    cmdOk = kit::button(this, QStringLiteral("cmdOk"), isSignature ? QStringLiteral("挿入実行") : QStringLiteral("複写実行"),
                        QRect(346, 388, 134, 40));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("キャンセル"), QRect(490, 388, 134, 40));
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_Escape, cmdEsc);
    // A single click only previews, while a double click does the same as the execute button and
    // still asks for confirmation.
    connect(List1, &QListWidget::itemClicked, this, guard([this] { preview(); }));
    connect(List1, &QListWidget::itemDoubleClicked, this, guard([this] { accept(); }));
    connect(cmdOk, &QPushButton::clicked, this, guard([this] { accept(); }));
    connect(cmdEsc, &QPushButton::clicked, this, guard([this] { leave(); }));
}

// Fills the list afresh on each opening, since campaigns and shops may have changed since the last
// time.
void PickDialog::open()
{
    List1->clear();
    txtHonBun->clear();
    // The campaign being edited is left out; a new one has no body of its
    // own yet, so the number still in the selection screen hides nothing.
    const bool adding = screens().definition->mode == QString::fromUtf8(ModeNew);
    const QString editing = adding ? QString() : screens().selection->row.number->text();
    const QStringList entries = signature ? signatureShopCodes(SP_Db()) : bodyCopyNumbers(editing);
    // Returning before the editor is hidden keeps the user in the editor when the list would be
    // empty.
    if (entries.isEmpty()) {
        say(signature ? QStringLiteral("店マスタにはなにも登録されていません") : QStringLiteral("複写できる本文はありません"));
        return;
    }
    List1->addItems(entries);
    // The stored row may no longer exist. With 5 remembered and only three entries now, nothing is
    // selected and the preview stays empty; -1, meaning no selection, is skipped in the same way.
    if (remembered >= 0 && remembered < List1->count()) {
        List1->setCurrentRow(remembered);
        // Setting the row in code does not raise itemClicked, so the preview has to be requested
        // explicitly.
        preview();
    }
    screens().editor->hide();
    show();
}

void PickDialog::preview()
{
    QListWidgetItem *item = List1->currentItem();
    if (!item)
        return;
    if (!signature) {
        setBoxText(txtHonBun, bodyCopyText(item->text()));
        return;
    }
    // A shop may yield no signature, so the result is tested before it is used.
    if (const auto sig = shopSignature(SP_Db(), item->text()))
        setBoxText(txtHonBun, *sig);
}

// Applies the selected entry to the editor, after a question. Without a selection, or when the
// user refuses, the dialog stays open and the body is unchanged.
void PickDialog::accept()
{
    QListWidgetItem *item = List1->currentItem();
    if (!item)
        return;
    BodyEditor *e = screens().editor;
    if (!signature) {
        if (!ask(QStringLiteral("本文を複写してもよろしいですか？")))
            return;
        // A copied body replaces the current one completely, unlike a signature, which is added to
        // it.
        setBoxText(e->txtHonBun, bodyCopyText(item->text()));
    } else {
        if (!ask(QStringLiteral("署名を最終行の後ろに挿入してもよろしいですか？")))
            return;
        const auto sig = shopSignature(SP_Db(), item->text());
        if (!sig)
            return;
        // The signature is joined directly to the end with no line break in between: a body "abc"
        // and a signature "xyz" give "abcxyz".
        setBoxText(e->txtHonBun, boxText(e->txtHonBun) + *sig);
    }
    // The editor has to be visible again before it can take the focus, so this comes ahead of the
    // cursor handling below.
    leave();
    if (signature) {
        QApplication::processEvents();
        e->txtHonBun->setFocus();
        // Puts the cursor after the inserted signature, so that the end of the body is in view.
        e->txtHonBun->moveCursor(QTextCursor::End);
    }
}

// Common way out for cancel and for a completed choice, so the row is remembered in both cases.
// With no current row the value is -1, which open() ignores.
void PickDialog::leave()
{
    remembered = List1->currentRow();
    hide();
    screens().editor->show();
}

// -------------------------------------------------------------- copy screen

CopyScreen::CopyScreen() : MailForm(QStringLiteral("FRM_TAVL0106"), QStringLiteral("(TAVL0106) "), 760, 520)
{
    kit::label(this, QStringLiteral("lblTitle"), QStringLiteral("メールの準備"), QRect(16, 8, 200, 28))
        ->setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 14));
    auto *kubun = kit::label(this, QStringLiteral("lblKubun"), QStringLiteral("複写"), QRect(220, 10, 60, 24));
    kubun->setFrameShape(QFrame::Box);
    kubun->setAlignment(Qt::AlignCenter);
    kit::label(this, QString(), QStringLiteral("メール番号"), QRect(16, 48, 80, 22));
    lblEmlBan = kit::label(this, QStringLiteral("lblEmlBan"), QString(), QRect(100, 48, 80, 22));
    kit::label(this, QStringLiteral("Label3"), QStringLiteral("上記メール番号を複写して、新しいメール番号を作成します。"),
               QRect(16, 76, 600, 22));
    kit::label(this, QString(), QStringLiteral("送信予定日"), QRect(16, 112, 90, 22));
    imdKihYot = kit::date(this, QStringLiteral("imdKihYot"), QRect(110, 108, 120, 26));
    kit::label(this, QString(), QStringLiteral("見出し"), QRect(16, 146, 90, 22));
    txtKihMem = kit::input(this, QStringLiteral("txtKihMem"), 96, QRect(110, 142, 630, 26));
    kit::label(this, QStringLiteral("Label10"), QStringLiteral("見出しでも、★Ａ★等の特殊文字が使用できます。"),
               QRect(110, 170, 500, 20));
    kit::label(this, QString(), QStringLiteral("本  文"), QRect(16, 198, 90, 22));
    txtHonBun = textBox(this, QStringLiteral("txtHonBun"), QRect(110, 196, 630, 250), true);
    // These fields only display the source. makeCopy passes just the number to the database, so
    // changes typed here would have no effect on the copy.
    for (QWidget *w : std::initializer_list<QWidget *>{imdKihYot, txtKihMem, txtHonBun}) {
        w->setEnabled(false);
        paintInfoBackground(w);
    }
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:複写実行"), QRect(450, 462, 140, 40));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:処理せず前画面へ"), QRect(600, 462, 140, 40));
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    connect(cmdF12, &QPushButton::clicked, this, guard(makeCopy));
    connect(cmdEsc, &QPushButton::clicked, this, guard(leaveDefinition));
}

// ------------------------------------------------------------------- start

void SP_StartMailPreparation()
{
    Screens &s = screens();
    // The windows are created without a parent and are not deleted here; the pointers stay in use
    // for as long as the program runs. Their click handlers call screens() only when triggered, so
    // one window may refer to another that is created later.
    s.selection = new SelectionScreen;
    s.definition = new DefinitionScreen;
    s.editor = new BodyEditor;
    s.bodyCopy = new PickDialog(false);
    s.signature = new PickDialog(true);
    s.copy = new CopyScreen;
    s.help1 = helpWindow(QStringLiteral("FRM_Help1"), QStringLiteral("取り込みの説明"),
                         QStringLiteral("ワードパッド等の他のプログラムで作成した本文は、取り込む前に"
                                        "「テキスト形式」（*.txt）で保存してください。\n\n"
                                        "保存のときに、ファイルの種類を「テキスト ドキュメント」にします。"));
    // The same window serves the underlined label on the definition screen and the explanation
    // button in the editor.
    s.help2 = helpWindow(QStringLiteral("FRM_Help2"), QStringLiteral("特殊文字の変換"),
                         QStringLiteral("見出しや本文に特殊文字を書くと、送信のときにお客様のデータに変わります。\n"
                                        "例）「★Ａ★様 いつもありがとうございます」→「山田 太郎様 いつもありがとうございます」\n\n"
                                        "★Ａ★ 氏名（漢字）\n★Ｂ★ 姓（漢字）\n★Ｃ★ 氏名（カナ）\n★Ｄ★ 姓（カナ）\n"
                                        "★Ｋ★ 会員番号\n★Ｌ★ カード番号\n★Ｅ★ メールアドレス\n\n"
                                        "星の間の文字は大文字・小文字、全角・半角のどれでも同じ意味になります。"));
    // Filled by previewMarks, which finds the label and the text box by their object names.
    auto *h3 = new MailForm(QStringLiteral("FRM_Help3"), QStringLiteral("本文確認"), 640, 480);
    kit::label(h3, QStringLiteral("lbl1"), QString(), QRect(16, 12, 400, 22));
    textBox(h3, QStringLiteral("txtHonBun"), QRect(16, 40, 570, 380), true);
    auto *back = kit::button(h3, QStringLiteral("cmdEsc"), QStringLiteral("戻る"), QRect(520, 430, 104, 36));
    (new widgets::KeyPreview(h3))->bind(Qt::Key_Escape, back);
    // Returns to the editor, which previewMarks has hidden.
    QObject::connect(back, &QPushButton::clicked, h3, [h3] {
        h3->hide();
        screens().editor->show();
    });
    s.help3 = h3;
    for (QWidget *w : {static_cast<QWidget *>(s.selection), static_cast<QWidget *>(s.definition),
                       static_cast<QWidget *>(s.editor), static_cast<QWidget *>(s.bodyCopy),
                       static_cast<QWidget *>(s.signature), static_cast<QWidget *>(s.copy), s.help1, s.help2, s.help3})
        static_cast<MailForm *>(w)->place();

    // Must be read before a definition screen is opened, because the summary list uses this table,
    // and before it is passed to the condition screen in the next step.
    g_classifications = SP_ReadClassificationFile();
    selection::setConditionClassificationTable(g_classifications);
    selection::SP_RunConditionScreen(QStringLiteral("JB"), QString(), s.definition->conditions);
    // The definition screen hides itself when F11 opens the condition screen, so both hooks bring
    // it back. The first also takes over the edited conditions and redraws the summary; the second
    // leaves the old conditions as they were.
    selection::setConditionScreenHooks(
        {[] {
             DefinitionScreen *d = screens().definition;
             d->conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), QStringLiteral("EL"), d->conditions);
             d->refreshSummary();
             d->show();
         },
         [] { screens().definition->show(); }});

    // Kept disabled while the saved number is restored and waiting events are handled, so that an
    // early F12 cannot start a modification before the screen is ready.
    s.selection->cmdF12->setEnabled(false);
    const MailPrepSettings settings = SP_LoadMailPrepSettings();
    s.selection->row.number->setText(settings.mailNumber);
    s.selection->row.order->setText(settings.order);
    // Looks up the subject for the restored number, so it has to come after the field is filled.
    showMailSubject(s.selection->row);
    QApplication::processEvents();
    s.selection->show();
    s.selection->cmdF12->setEnabled(true);
    QApplication::processEvents();
}

} // namespace mailprep
