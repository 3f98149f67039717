/*
 * Does the work that the maintenance menu handles without starting another program: counting the
 * rows of four tables, choosing the card terminal, opening the support page and asking for the
 * staff password. The SP_ functions are the entry points and act on the calling form through the
 * widgets passed in or found by object name. The terminal dialog is filled from the stored
 * settings, and only leaving it with F12 leads to a save. The password dialog leaves its result in
 * a shared status, which the function that opened it returns. A count or save that fails ends in a
 * text on the screen.
 */
#include "printing/hardcopy.h"
#include "common/panels.h"
#include "menus/maintenancetools.h"
#include "menus/menuform.h"
#include "menus/packextras.h"
#include "common/context.h"
#include "common/database.h"
#include "common/frame.h"
#include "common/login.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "common/window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace maintenance {
using widgets::twips;

// ---------------------------------------------------------------- record counts

QString formatRecordCount(qint64 n)
{
    // The sign is kept apart so that the loop below counts digits only.
    QString digits = QString::number(n < 0 ? -n : n);
    // Commas go in from the right, so an insertion does not shift the places still to come:
    // 1234567 gets one at 4, then at 1, and becomes "1,234,567". With three digits or fewer the
    // loop does not run.
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return (n < 0 ? QStringLiteral("-") : QString()) + digits + QStringLiteral(" 件");
}

QString countFailureText() { return QStringLiteral("件数取得不可"); }

TableCount SP_ShowTableCount(Database &db, const QString &table)
{
    TableCount c;
    c.table = table;
    try {
        // The alias given to the count is the column name read below, so the two have to stay the
        // same.
        Statement st = db.prepare(QStringLiteral(" SELECT COUNT(*) AS [件数] ") + QStringLiteral(" FROM ") +
                                  quoteId(QLatin1String(MasterSchema)) + QLatin1Char('.') + quoteId(table));
        // ok is set only after the count has been read. A DbError on the way leaves the failure
        // text instead and does not reach the caller.
        c.count = st.next() ? st.int32(QStringLiteral("件数")) : 0;
        c.ok = true;
        c.text = formatRecordCount(c.count);
    } catch (const DbError &) {
        c.text = countFailureText();
    }
    return c;
}

QList<TableCount> recordCounts(Database &db)
{
    struct Row { const char *table, *label, *countLabel; };
    // countLabel is the object name of a label in the menu's picKen frame; a table added here also
    // needs its label there to be seen.
    static const Row rows[] = {
        {"M1_お客様マスタ", "お客様情報", "lblKenM1"},
        {"M2_ポイント履歴", "ポイント履歴情報", "lblKenM2"},
        {"MB_お客様ＤＭ履歴", "ＤＭ履歴情報", "lblKenMB"},
        {"MC_お客様メール履歴", "メール履歴情報", "lblKenMC"},
    };
    QList<TableCount> out;
    // Each table is counted on its own, so one that cannot be read shows the failure text while
    // the others still get their numbers.
    for (const Row &r : rows) {
        TableCount c = SP_ShowTableCount(db, QString::fromUtf8(r.table));
        c.rowLabel = QString::fromUtf8(r.label);
        c.countLabel = QString::fromUtf8(r.countLabel);
        out << c;
    }
    return out;
}

void SP_ShowRecordCounts(QWidget *menuForm, Database &db)
{
    if (QWidget *box = menuForm->findChild<QWidget *>(QStringLiteral("picKen")))
        box->show();
    // All the queries finish before the first label changes; until then the labels keep their
    // earlier text. repaint() draws each new text at once, without waiting for the event loop.
    for (const TableCount &c : recordCounts(db)) {
        if (auto *l = menuForm->findChild<QLabel *>(c.countLabel)) {
            l->setText(c.text);
            l->repaint();
        }
    }
}

// ----------------------------------------------------------- terminal settings

TerminalSettingsForm::TerminalSettingsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_TAVM9104"));
    setWindowTitle(QStringLiteral("(TAVM9104) "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(twips(11865), twips(8595));

    auto *title = new QLabel(QStringLiteral("機器の設定"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐ明朝"), 18));
    title->setGeometry(40, 40, 400, 36);

    printing::addHardCopyImage(this, this, QRect(0, 0, twips(480), twips(480)));
    panels::addPanels(this);

    auto *l1 = new QLabel(QStringLiteral("対象機器を選択してください。"), this);
    l1->setObjectName(QStringLiteral("label1"));
    l1->setGeometry(60, 100, 500, 22);

    // The explicit groups keep the choice of terminal and the choice of composition independent of
    // each other. showSettings also needs the second one to clear both of its buttons.
    auto *kinds = new QButtonGroup(this);
    optKiki1 = new QRadioButton(QStringLiteral("ＣＲＷ－ＳＴＡ"), this);
    optKiki1->setObjectName(QStringLiteral("optKiki1"));
    optKiki1->setGeometry(80, 130, 300, 24);
    optKiki2 = new QRadioButton(QStringLiteral("ＴＣＰ３００ⅡＶ\n"), this);
    optKiki2->setObjectName(QStringLiteral("optKiki2"));
    optKiki2->setGeometry(80, 160, 300, 40);
    kinds->addButton(optKiki1);
    kinds->addButton(optKiki2);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("Picture1"));
    box->setFrameShape(QFrame::Box);
    box->setGeometry(60, 210, 670, 230);
    auto *l5 = new QLabel(QStringLiteral("一度選択した方式を変更すると、データの不整合を生じる場合がありますのでご注意ください。"), box);
    l5->setObjectName(QStringLiteral("Label5"));
    l5->setWordWrap(true);
    l5->setGeometry(10, 6, 650, 36);
    auto *opts = new QButtonGroup(this);
    optOpt1 = new QRadioButton(QStringLiteral("会員番号の頭に、店番を付加する（推奨）"), box);
    optOpt1->setObjectName(QStringLiteral("optOpt1"));
    optOpt1->setGeometry(10, 46, 640, 24);
    optOpt1->setChecked(true);
    // The example texts join two leading digits to the five-digit number: store 0098 and member
    // 12345 give 9812345, while the other composition gives 0012345.
    auto *l3 = new QLabel(QStringLiteral("該当お客様の登録店番を0098"), box);
    l3->setObjectName(QStringLiteral("Label3"));
    l3->setGeometry(40, 72, 600, 20);
    auto *l4 = new QLabel(QStringLiteral("TCP300ⅡVの会員番号を12345　とすると ルモの会員番号は 9812345"), box);
    l4->setObjectName(QStringLiteral("Label4"));
    l4->setGeometry(40, 94, 600, 20);
    optOpt2 = new QRadioButton(
        QStringLiteral("会員番号は、５桁のままで頭２桁は00（将来にわたって発番する機器を１台しか使用しない場合）"), box);
    optOpt2->setObjectName(QStringLiteral("optOpt2"));
    optOpt2->setGeometry(10, 130, 650, 24);
    auto *l2 = new QLabel(QStringLiteral("TCP300ⅡVの会員番号を12345　とすると ルモの会員番号は 0012345"), box);
    l2->setObjectName(QStringLiteral("Label2"));
    l2->setGeometry(40, 158, 600, 20);
    opts->addButton(optOpt1);
    opts->addButton(optOpt2);

    cmdF12 = menuform::addF12Button(this, QStringLiteral("F12:設定"));
    cmdESC = menuform::addEscLabel(this);
    cmdESC->installEventFilter(this);

    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdF12);
    // F12 and a click on the button both end in accept(), the result on which
    // SP_EditCardTerminalSettings saves.
    connect(cmdF12, &QPushButton::clicked, this, &QDialog::accept);
    // clicked comes from the user only, not from setChecked(), so showSettings has to call
    // enableTerminalOptions itself.
    connect(optKiki1, &QRadioButton::clicked, this, &TerminalSettingsForm::enableTerminalOptions);
    connect(optKiki2, &QRadioButton::clicked, this, &TerminalSettingsForm::enableTerminalOptions);
}

// A stored kind other than 2 is shown as the first terminal. The dialog is used again for later
// openings, so the buttons are set anew each time and a choice given up earlier does not linger.
void TerminalSettingsForm::showSettings(const tav::TerminalType &stored)
{
    (stored.kind == 2 ? optKiki2 : optKiki1)->setChecked(true);
    // Only the stored composition is shown chosen, none when the file holds
    // neither: a proposed one would be stored by F12 and change every member
    // number the next card import composes.
    if (stored.option == 1 || stored.option == 2) {
        (stored.option == 2 ? optOpt2 : optOpt1)->setChecked(true);
    } else {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while both are cleared. Otherwise the first composition, checked by the
        // constructor, would stay chosen.
        QButtonGroup *compositions = optOpt1->group();
        compositions->setExclusive(false);
        optOpt1->setChecked(false);
        optOpt2->setChecked(false);
        compositions->setExclusive(true);
    }
    enableTerminalOptions();
}

TerminalChoice TerminalSettingsForm::selection(const tav::TerminalType &stored) const
{
    // The stored values are the fallback where no button of a group is checked: with kind 2 and
    // option 0 stored and no composition chosen, F12 gives back 2 and 0.
    TerminalChoice c{stored.kind, stored.option};
    if (optKiki1->isChecked())
        c.kind = 1;
    else if (optKiki2->isChecked())
        c.kind = 2;
    // isChecked() does not depend on the button being enabled, so a composition greyed out for the
    // first terminal is still returned: 2 and 1 stored, then the first terminal chosen, gives 1
    // and 1.
    if (optOpt1->isChecked())
        c.option = 1;
    else if (optOpt2->isChecked())
        c.option = 2;
    return c;
}

void TerminalSettingsForm::enableTerminalOptions()
{
    // The composition matters only for the second terminal. Disabling keeps the check marks, so
    // the choice is still there on switching back.
    const bool on = !optKiki1->isChecked();
    optOpt1->setEnabled(on);
    optOpt2->setEnabled(on);
}

void TerminalSettingsForm::reject() { QDialog::reject(); }

void TerminalSettingsForm::showEvent(QShowEvent *event)
{
    // The dialog is shown many times but loaded once. The flag is set before the load, so a show
    // event during the load does not start another.
    if (!m_loaded) {
        m_loaded = true;
        tav::guarded([this] { menuform::loadMenuForm(this, QStringLiteral("TAVM910")); });
    }
    QDialog::showEvent(event);
}

bool TerminalSettingsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // cmdESC is watched for a mouse press, which closes the dialog like a cancel: exec() does
        // not return Accepted and nothing is saved.
        if (watched == cmdESC) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool SP_EditCardTerminalSettings(QWidget *menuForm, TerminalSettingsForm *form)
{
    // The settings are read anew at each opening and serve twice, to fill the dialog and as the
    // fallback in selection().
    const tav::TerminalType stored = tav::SP_GetTerminalType();
    form->showSettings(stored);
    const bool store = form->exec() == QDialog::Accepted;
    if (store) {
        const TerminalChoice c = form->selection(stored);
        // A failed save is reported with the path of the file, but the function still returns
        // true: the result tells that F12 was chosen, not that the file was written.
        if (!tav::SP_SaveCardTerminalSettings(c.kind, c.option))
            msgbox::show(QStringLiteral("機器の設定を保存できませんでした。") + QLatin1Char('\r') +
                             tav::ctx().paths.terminalSettingsFile,
                         msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), form);
    }
    // The menu's title is set again after F12 and after a cancel alike.
    if (menuForm) {
        menuForm->setWindowTitle(QStringLiteral("(TAVM9101) "));
        tav::SP_SetWindowTitle(menuForm);
    }
    return store;
}

// ------------------------------------------------------------ support page

void SP_OpenLatestVersionPage(QLabel *cmdLiveUp)
{
    // Without a label the page is still opened, only with no waiting caption and no owner window.
    // repaint() is needed because the call below comes before the event loop could draw the new
    // text.
    if (cmdLiveUp) {
        cmdLiveUp->setText(packextras::waitCaption());
        cmdLiveUp->repaint();
    }
    SP_ShellExecute(cmdLiveUp ? cmdLiveUp->window() : nullptr, packextras::supportPageAddress(), QString(),
                    QString());
    if (cmdLiveUp)
        cmdLiveUp->setText(QStringLiteral("最新版のチェック"));
}

// --------------------------------------------------------- maintenance staff

QString wrongStaffPasswordMessage() { return QStringLiteral("パスワードが違います"); }

StaffCheck checkMaintenanceStaffPassword(const QString &typed, const QString &masterCode,
                                         const QString &storedPassword)
{
    // Blanks are trimmed from both sides of each comparison. The master code, when there is one,
    // matches in any letter case, while the stored password has to match exactly: "abc" does not
    // match a stored "Abc".
    const QString t = SP_TrimAll(typed);
    if (!masterCode.isEmpty() && t.toUpper() == SP_TrimAll(masterCode).toUpper())
        return {QStringLiteral("OK"), QString()};
    if (t == SP_TrimAll(storedPassword))
        return {QStringLiteral("OK"), QString()};
    return {QStringLiteral("CAN"), wrongStaffPasswordMessage()};
}

// The status outlives the dialog and is handed out by reference, so the dialog writes it and
// SP_RunMaintenanceStaffCheck reads it after the dialog has closed.
QString &MaintenanceStaffCheckStatus()
{
    static QString s = QStringLiteral("CAN");
    return s;
}

IDCHK::IDCHK(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IDCHK"));
    setWindowTitle(QStringLiteral("IDチェック"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(twips(7065), twips(3510));
    setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 12));

    auto *l1 = new QLabel(QStringLiteral("保守員専用メニューにつき、一般のかたは利用できません。"), this);
    l1->setObjectName(QStringLiteral("Label1"));
    l1->setWordWrap(true);
    l1->setGeometry(70, 12, width() - 80, 44);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(40, 40));
    icon->setGeometry(14, 12, 44, 44);
    auto *l2 = new QLabel(QStringLiteral("保守員用パスワード"), this);
    l2->setObjectName(QStringLiteral("Label2"));
    l2->setGeometry(20, 76, 170, 26);
    txtPAS = new widgets::MaskedText(this);
    txtPAS->setObjectName(QStringLiteral("txtPAS"));
    txtPAS->setEchoMode(QLineEdit::Password);
    txtPAS->setGeometry(196, 76, 240, 26);
    cmdHosyu = new QPushButton(QStringLiteral("保守員として入る"), this);
    cmdHosyu->setObjectName(QStringLiteral("cmdHosyu"));
    cmdHosyu->setGeometry(40, height() - 56, 180, 36);
    // With autoDefault off on both buttons, Enter in the password field does not press one of
    // them.
    cmdHosyu->setAutoDefault(false);
    Command1 = new QPushButton(QStringLiteral("この画面を閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(width() - 220, height() - 56, 180, 36);
    Command1->setAutoDefault(false);

    connect(cmdHosyu, &QPushButton::clicked, this, &IDCHK::check);
    // This button leaves without looking at the password. It calls done() and not reject(),
    // because reject() runs the check.
    connect(Command1, &QPushButton::clicked, this, [this] {
        MaintenanceStaffCheckStatus() = QStringLiteral("CAN");
        done(QDialog::Rejected);
    });
}

// QDialog calls this for the Esc key, so Esc acts like cmdHosyu, and a wrong password leaves the
// box open.
void IDCHK::reject() { check(); }

void IDCHK::check()
{
    const StaffCheck c = checkMaintenanceStaffPassword(txtPAS->text(), login::masterLoginCode(),
                                                       tav::ctx().settings.maintenancePassword);
    // The status is stored before done() ends exec(), since the caller reads it right after. A
    // wrong password shows the message and leaves the dialog open for another try.
    MaintenanceStaffCheckStatus() = c.status;
    if (c.status == QLatin1String("OK")) {
        txtPAS->clear();
        done(QDialog::Accepted);
        return;
    }
    msgbox::show(c.message, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
}

void IDCHK::showEvent(QShowEvent *event)
{
    widgets::centreOnScreen(this);
    // This comes after the centring and so has the last word on the position.
    tav::SP_PlaceFormOnScreenHalf(this);
    QDialog::showEvent(event);
}

QString SP_RunMaintenanceStaffCheck(QWidget *parent)
{
    // The reset keeps an "OK" from an earlier check from being returned again. The box is made
    // anew for each check, so its password field starts empty.
    MaintenanceStaffCheckStatus() = QStringLiteral("CAN");
    IDCHK box(parent);
    box.exec();
    return MaintenanceStaffCheckStatus();
}

} // namespace maintenance
