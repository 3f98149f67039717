/*
 * Runs the two screens for joining one customer into another: the first takes the survivor's and
 * the source's numbers, the second shows both records side by side for confirmation. The screens
 * hold only controls and pass each button or function key to a single CustomerMerge object, which
 * owns them and does the work. F12 on the first screen checks the numbers, fills the second screen
 * and swaps the windows; F12 there asks once more and calls mergeCustomers, which does the
 * database work. The number fields of the first screen stay the source of truth throughout, even
 * while it is hidden. Numbers and order choices are loaded from the settings file at start and
 * saved when the program ends or hands over to the card program.
 */
#include "customers/mergeform.h"

#include "common/formkit.h"
#include "common/database.h"
#include "common/focus.h"
#include "common/frame.h"
#include "common/inputcheck.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/waitwindow.h"
#include "common/widgets.h"
#include "customers/customerlogic.h"
#include "customers/merge.h"
#include "data/customersearchform.h"
#include "data/pickersform.h"
#include "data/records.h"
#include "printing/hardcopy.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

using widgets::DateEntry;
using widgets::MaskedText;

namespace customers {

namespace {

// Null until SP_CustomerMergeMain has created the object, so callers of customerMerge() have to
// allow for that.
CustomerMerge *g_merge = nullptr;


// The button is also the context object of the connection, so the handler disappears with its
// button. The callback is copied into the lambda because the reference passed in is gone by the
// time of a click. Every button handler of both screens passes through tav::guarded here.
void on(QPushButton *b, const std::function<void()> &f)
{
    QObject::connect(b, &QPushButton::clicked, b, [f] { tav::guarded(f); });
}

// Gives the text for the label beside a number. Without open databases it answers "未登録" instead of
// touching SP_Db(), so loadSettings can fill the labels in that state too.
QString nameOf(const QString &member)
{
    if (!SP_DatabasesOpen())
        return QStringLiteral("未登録");
    return SP_LookupCustomerName(SP_Db(), member).text;
}

void placeOnLoad(QWidget *form)
{
    widgets::placeFormOnLoad(form, true);
    panels::applyPanels(form);
}

} // namespace

CustomerMerge *customerMerge() { return g_merge; }

// Builds the controls, the tab order and the key bindings. It runs inside the constructor of
// CustomerMerge, before that object is complete, so the pointer may only be stored in the button
// lambdas here and not be called. The raw pointer stays valid for them because CustomerMerge
// deletes this screen in its destructor.
MergeNumberScreen::MergeNumberScreen(CustomerMerge *merge)
{
    setObjectName(QStringLiteral("FRM_TAVC0101"));
    setWindowTitle(QStringLiteral("(TAVC0101) "));
    // With these flags the window has a title but no close button, so the user leaves through ESC
    // and exitProgram, which saves the settings.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(widgets::twips(11400), widgets::twips(8400));
    widgets::FormGrid g{this};
    g.label(QStringLiteral("お客様情報の結合"), 300);
    g.row(36);
    g.label(QStringLiteral("会員番号"), 80);
    txtKaiBan = g.text(QStringLiteral("txtKaiBan"), 7, 80);
    lblFrmmemo = g.put(new QLabel(this), QStringLiteral("lblFrmmemo"), 260);
    g.row();
    g.label(QStringLiteral("こちらの番号に下記番号のデータが結合されます。"), 500);
    g.row();
    g.label(QStringLiteral("索引リストからの選択"), 160);
    txtJyunb = g.text(QStringLiteral("txtJyunb"), 1, 30);
    QLabel *l1[3];
    const QString caps[3] = {QStringLiteral("1:先頭から"), QStringLiteral("2:指定番号以降"), QStringLiteral("3:検索条件を指定して探す")};
    for (int i = 0; i < 3; ++i)
        l1[i] = g.put(new QLabel(caps[i], this), QStringLiteral("lbl%1Jyunb").arg(i + 1), i == 2 ? 190 : 110);
    g.row();
    cmdF2 = g.button(QStringLiteral("cmdF2"), QStringLiteral("F2:一覧表示"));
    g.label(QStringLiteral("お客様内容の印刷"), 120);
    cmdF7 = g.button(QStringLiteral("cmdF7"), QStringLiteral("F7:プレビュー"));
    cmdF8 = g.button(QStringLiteral("cmdF8"), QStringLiteral("F8:印刷"));
    g.row(40);
    g.label(QStringLiteral("会員番号"), 80);
    txtKaiBan2 = g.text(QStringLiteral("txtKaiBan2"), 7, 80);
    lblFrmmemo2 = g.put(new QLabel(this), QStringLiteral("lblFrmmemo2"), 260);
    g.row();
    g.label(QStringLiteral("こちらの番号は、上記の番号に結合されます。"), 500);
    g.row();
    g.label(QStringLiteral("この処理を行うとこちらの番号の会員は削除されます。"), 500);
    g.row();
    g.label(QStringLiteral("索引リストからの選択"), 160);
    txtJyunb2 = g.text(QStringLiteral("txtJyunb2"), 1, 30);
    QLabel *l2[3];
    for (int i = 0; i < 3; ++i)
        l2[i] = g.put(new QLabel(caps[i], this), QStringLiteral("lbl%1Jyunb2").arg(i + 1), i == 2 ? 190 : 110);
    g.row();
    cmdF3 = g.button(QStringLiteral("cmdF3"), QStringLiteral("F3:一覧表示"));
    g.label(QStringLiteral("お客様内容の印刷"), 120);
    cmdF4 = g.button(QStringLiteral("cmdF4"), QStringLiteral("F4:プレビュー"));
    cmdF5 = g.button(QStringLiteral("cmdF5"), QStringLiteral("F5:印刷"));
    g.row(40);
    // One hint label serves both groups of choices; it starts hidden and is handed to both
    // choiceLabels calls below.
    picHELP1 = g.put(new QLabel(QStringLiteral("内の言葉をｸﾘｯｸするとその値を入力できます"), this), QStringLiteral("picHELP1"), 400);
    picHELP1->hide();
    g.row(36);
    cmdF12 = g.button(QStringLiteral("cmdF12"), QStringLiteral("F12:実  行"), 130);
    cmdEsc = g.button(QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), 130);
    // The four input fields get the tab indexes 0 to 3 in reading order: survivor number, its list
    // choice, source number, its list choice. The setTabOrder calls below repeat the same order
    // for Qt, so a new field has to be added in both places.
    int tabOrder = 0;
    for (MaskedText *t : {txtKaiBan, txtJyunb, txtKaiBan2, txtJyunb2}) {
        t->setProperty("tag", QStringLiteral("IN"));
        t->setProperty("tabIndex", tabOrder++);
        t->setAutoTab(true);
        // The filter is installed on all four fields, but eventFilter acts only on the two number
        // fields.
        t->installEventFilter(this);
    }
    setTabOrder(txtKaiBan, txtJyunb);
    setTabOrder(txtJyunb, txtKaiBan2);
    setTabOrder(txtKaiBan2, txtJyunb2);
    // Pairs each caption with the digit it stands for: index 0, "1:先頭から", enters "1" and index 2
    // enters "3". These are the values that pick() accepts.
    QList<QPair<QLabel *, QString>> choices1, choices2;
    for (int i = 0; i < 3; ++i) {
        choices1.append({l1[i], QString::number(i + 1)});
        choices2.append({l2[i], QString::number(i + 1)});
    }
    kit::choiceLabels(txtJyunb, picHELP1, choices1);
    kit::choiceLabels(txtJyunb2, picHELP1, choices2);
    panels::addPanels(this);
    // Left of the output and debug panels, which take the top right corner.
    printing::addHardCopyImage(this, this, QRect(width() - 240, 8, 32, 32));

    // Function keys go through the buttons, so a key and a click share one handler. F2, F7 and F8
    // work on the survivor, F3, F4 and F5 on the source; cardOf takes 1 for the survivor and 2 for
    // the source.
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F2, cmdF2);
    keys->bind(Qt::Key_F3, cmdF3);
    keys->bind(Qt::Key_F4, cmdF4);
    keys->bind(Qt::Key_F5, cmdF5);
    keys->bind(Qt::Key_F7, cmdF7);
    keys->bind(Qt::Key_F8, cmdF8);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    on(cmdF2, [merge] { merge->pickSurvivor(); });
    on(cmdF3, [merge] { merge->pickSource(); });
    on(cmdF4, [merge] { merge->cardOf(2, QStringLiteral("SCR")); });
    on(cmdF5, [merge] { merge->cardOf(2, QStringLiteral("LPT")); });
    on(cmdF7, [merge] { merge->cardOf(1, QStringLiteral("SCR")); });
    on(cmdF8, [merge] { merge->cardOf(1, QStringLiteral("LPT")); });
    on(cmdF12, [merge] { merge->check(); });
    on(cmdEsc, [merge] { merge->exitProgram(); });
}

// Normalises a number field when the focus leaves it, so an empty field becomes "0000000". The
// event is passed on to the base class rather than consumed, because the field still needs its own
// focus handling.
bool MergeNumberScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == txtKaiBan || watched == txtKaiBan2)) {
        auto *t = static_cast<MaskedText *>(watched);
        t->setText(memberNumberOnLeave(t->text()));
    }
    return QWidget::eventFilter(watched, event);
}

// Lays out the same read-only fields twice, with the survivor in the left column (index 1) and the
// source in the right (index 2). Only F12 and ESC act here; the numbers themselves can be changed
// only on the first screen.
MergeConfirmScreen::MergeConfirmScreen(CustomerMerge *merge)
{
    setObjectName(QStringLiteral("FRM_TAVC0102"));
    setWindowTitle(QStringLiteral("(TAVC0102) "));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(widgets::twips(15000), widgets::twips(9000));
    // The control arrays are indexed from 1 to match the "which" argument of showConfirm, so slot
    // 0 is never filled by the loop.
    lblKaiBaN[0] = nullptr;
    for (int i = 1; i <= 2; ++i) {
        // The columns start 490 pixels apart: i = 1 gives x = 10 and i = 2 gives x = 500.
        widgets::FormGrid g{this, 10 + (i - 1) * 490, 10};
        g.label(QStringLiteral("お客様情報の結合"), 200);
        g.row();
        g.label(QStringLiteral("基本情報"), 100);
        g.row();
        // Both columns use the same object names, so a findChild by name alone cannot tell them
        // apart; the arrayIndex property does. Fields made directly with g.text, such as txtKhZIP2
        // and txtKikBan, need the property and the read-only flag set by hand.
        auto field = [&](const QString &caption, const QString &name, int bytes, int w = 0) {
            g.label(caption, 110);
            MaskedText *t = g.text(name, bytes, w);
            t->setProperty("arrayIndex", i);
            t->setReadOnly(true);
            return t;
        };
        auto date = [&](const QString &caption, const QString &name, int labelWidth = 110) {
            g.label(caption, labelWidth);
            auto *d = g.put(new DateEntry(this), name, 130);
            d->setProperty("arrayIndex", i);
            d->setReadOnly(true);
            return d;
        };
        g.label(QStringLiteral("会員番号"), 110);
        lblKaiBaN[i] = g.put(new QLabel(this), QStringLiteral("lblKaiBaN"), 100);
        lblKaiBaN[i]->setProperty("arrayIndex", i);
        g.row();
        imdKhSraB[i] = date(QStringLiteral("初回来店日"), QStringLiteral("imdKhSraB"));
        g.row();
        txtKhNamH[i] = field(QStringLiteral("（カナ）"), QStringLiteral("txtKhNamH"), 32, 300);
        g.row();
        txtKhNamZ[i] = field(QStringLiteral("お名前（漢字）"), QStringLiteral("txtKhNamZ"), 32, 300);
        g.row();
        txtKhSeib[i] = field(QStringLiteral("性別"), QStringLiteral("txtKhSeib"), 1);
        g.label(QStringLiteral("1:男"), 40);
        g.label(QStringLiteral("2:女"), 40);
        g.row();
        imdKhBart[i] = date(QStringLiteral("生年月日(M,T,S,H,R)"), QStringLiteral("imdKhBart"), 140);
        g.row();
        txtKhNenS[i] = field(QStringLiteral("年齢層"), QStringLiteral("txtKhNenS"), 2);
        g.label(QStringLiteral("歳位"), 40);
        g.label(QStringLiteral("(生年月日不明の時初回来店日時点)"), 220);
        g.row();
        txtKhZIP1[i] = field(QStringLiteral("郵便番号"), QStringLiteral("txtKhZIP1"), 3);
        txtKhZIP2[i] = g.text(QStringLiteral("txtKhZIP2"), 4);
        txtKhZIP2[i]->setProperty("arrayIndex", i);
        txtKhZIP2[i]->setReadOnly(true);
        g.row();
        txtKhADD1[i] = field(QStringLiteral("住所１"), QStringLiteral("txtKhADD1"), 40, 340);
        g.row();
        txtKhADD2[i] = field(QStringLiteral("住所２"), QStringLiteral("txtKhADD2"), 40, 340);
        g.row();
        txtKhADD3[i] = field(QStringLiteral("住所３"), QStringLiteral("txtKhADD3"), 40, 340);
        g.row();
        txtKhTEL1[i] = field(QStringLiteral("電話番号１"), QStringLiteral("txtKhTEL1"), 14);
        g.row();
        txtKhTEL2[i] = field(QStringLiteral("電話番号２"), QStringLiteral("txtKhTEL2"), 14);
        g.row();
        txtKhMemo[i] = field(QStringLiteral("メ  モ"), QStringLiteral("txtKhMemo"), 60, 340);
        g.row();
        txtMisBan[i] = field(QStringLiteral("登録店番/機番"), QStringLiteral("txtMisBan"), 4);
        txtKikBan[i] = g.text(QStringLiteral("txtKikBan"), 2);
        txtKikBan[i]->setProperty("arrayIndex", i);
        txtKikBan[i]->setReadOnly(true);
        g.row();
        // The warning belongs to the source column only, since that is the customer whose row
        // goes.
        if (i == 2)
            g.label(QStringLiteral("この処理を行うとこちらの番号の会員は削除されます。"), 420);
    }
    // The button row is placed from the bottom edge, so the resize above has to come first.
    widgets::FormGrid g{this, 10, height() - 50};
    cmdF12 = g.button(QStringLiteral("cmdF12"), QStringLiteral("F12:結 合"), 130);
    cmdEsc = g.button(QStringLiteral("cmdEsc"), QStringLiteral("ESC:処理せず前画面へ"), 180);
    panels::addPanels(this);
    // Left of the output and debug panels, which take the top right corner.
    printing::addHardCopyImage(this, this, QRect(width() - 240, 8, 32, 32));
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    on(cmdF12, [merge] { merge->merge(); });
    on(cmdEsc, [merge] { merge->back(); });
}

// Both screens are created once and then only shown and hidden, which is why showConfirm has to
// overwrite every field each time.
CustomerMerge::CustomerMerge(QObject *parent) : QObject(parent)
{
    m_first = new MergeNumberScreen(this);
    m_confirm = new MergeConfirmScreen(this);
    placeOnLoad(m_first);
    placeOnLoad(m_confirm);
}

// The screens are built without a parent widget, so nothing else deletes them.
CustomerMerge::~CustomerMerge()
{
    delete m_first;
    delete m_confirm;
}

// Fills the first screen from the settings file and looks up both names afresh, as the file keeps
// only numbers and order choices.
void CustomerMerge::loadSettings()
{
    const MergeSettings s = loadMergeSettings();
    m_first->txtKaiBan->setText(s.survivor);
    m_first->txtJyunb->setText(s.survivorOrder);
    m_first->txtKaiBan2->setText(s.source);
    m_first->txtJyunb2->setText(s.sourceOrder);
    m_first->lblFrmmemo->setText(nameOf(s.survivor));
    m_first->lblFrmmemo2->setText(nameOf(s.source));
}

void CustomerMerge::saveSettings()
{
    // The values are matched to MergeSettings by position, and all four are strings, so a swapped
    // pair would still compile. The order is survivor, its choice, source, its choice.
    saveMergeSettings({m_first->txtKaiBan->text(), m_first->txtJyunb->text(), m_first->txtKaiBan2->text(),
                       m_first->txtJyunb2->text()});
}

// The way back from the confirmation screen, used after a merge and when the user backs out. The
// input fields are left as they are.
void CustomerMerge::showFirst()
{
    m_confirm->hide();
    QApplication::processEvents();
    m_first->show();
    m_first->activateWindow();
    SP_FocusFirstControl(m_first);
}

void CustomerMerge::pickSurvivor() { pick(1); }
void CustomerMerge::pickSource() { pick(2); }

// Lets the user choose a member for one side (1 survivor, 2 source) and writes the number and name
// into that side's fields. Cancelling either dialog leaves both as they were.
void CustomerMerge::pick(int which)
{
    MaskedText *order = which == 1 ? m_first->txtJyunb : m_first->txtJyunb2;
    MaskedText *number = which == 1 ? m_first->txtKaiBan : m_first->txtKaiBan2;
    QLabel *name = which == 1 ? m_first->lblFrmmemo : m_first->lblFrmmemo2;
    // Stops here unless the choice field passes the check against "1", "2" and "3", so the code
    // below can treat anything other than "3" as a list mode.
    if (SP_CheckSelection(order, QStringLiteral("123"), QStringLiteral("NULLNG")) == QLatin1String("NG"))
        return;
    QString chosen;
    // Choice "3" opens the search by conditions. The others open the customer list with the digit
    // as its mode and the typed number as start key: with "2" and "0000123" the request has mode 2
    // and startKey "0000123".
    if (SP_TrimAll(order->text()) == QLatin1String("3")) {
        const custsearch::SearchOutcome r = SP_SearchCustomer(m_first);
        if (r.result == QLatin1String("CAN"))
            return;
        chosen = r.chosenMemberNo;
    } else {
        PickerRequest req;
        req.startKey = number->text();
        req.mode = SP_ToInt(order->text());
        const PickerRequest r = SP_PickFromCustomerList(req, m_first);
        if (r.result == QLatin1String("CAN"))
            return;
        chosen = r.chosenKey;
    }
    number->setText(chosen);
    name->setText(nameOf(chosen));
    SP_FocusFirstControl(m_first);
}

// Hands one customer's card to the card program, after making sure that the customer exists. Only
// "LPT" asks first; the "SCR" preview starts straight away.
void CustomerMerge::cardOf(int which, const QString &device)
{
    MaskedText *number = which == 1 ? m_first->txtKaiBan : m_first->txtKaiBan2;
    if (SP_ReadCustomer(SP_Db(), number->text()).status != QLatin1String("OK")) {
        msgbox::show(mergeNoSuchCustomerMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_first);
        number->setFocus();
        return;
    }
    if (device == QLatin1String("LPT")) {
        if (msgbox::show(QStringLiteral("印刷してもよろしいですか？"), msgbox::Icon::Question, msgbox::Buttons::OkCancel,
                         QString(), m_first) != msgbox::Answer::Ok)
            return;
    }
    // The card program prints and starts this program again, which shows the
    // same numbers from its settings file.
    tav::SP_HandOverJob(cardJobRequest(device, number->text()), QStringLiteral("TAVA010P"), [this] {
        saveSettings();
        SP_CloseDatabases();
    });
}

// Copies one record into column 1 or 2 of the confirmation screen. It changes only the display;
// merge() reads the customers again and takes nothing from these fields.
void CustomerMerge::showConfirm(int which, const CustomerRecord &rec)
{
    MergeConfirmScreen *c = m_confirm;
    c->lblKaiBaN[which]->setText(rec.M1KaiBan);
    // A stored date the control refuses is shown as 0, which also stops the date of a previously
    // shown customer from staying in the field.
    const auto setDate = [](DateEntry *d, const QString &text) {
        if (!d->trySetNumber(SP_ToLong(text)))
            d->setNumber(0);
    };
    setDate(c->imdKhSraB[which], rec.M1KhSraB);
    setDate(c->imdKhBart[which], rec.M1KhBart);
    c->txtKhNamH[which]->setText(toFullWidth(SP_TrimAll(rec.M1KhNamH)));
    c->txtKhNamZ[which]->setText(toFullWidth(SP_TrimAll(rec.M1KhNamZ)));
    c->txtKhADD1[which]->setText(toFullWidth(SP_TrimAll(rec.M1KhADD1)));
    c->txtKhADD2[which]->setText(toFullWidth(SP_TrimAll(rec.M1KhADD2)));
    c->txtKhADD3[which]->setText(toFullWidth(SP_TrimAll(rec.M1KhADD3)));
    c->txtKhMemo[which]->setText(toFullWidth(SP_TrimAll(rec.M1KhMemo)));
    c->txtMisBan[which]->setText(SP_TrimAll(rec.M1MisBan));
    c->txtKikBan[which]->setText(SP_TrimAll(rec.M1KikBan));
    c->txtKhSeib[which]->setText(SP_TrimAll(rec.M1KhSeib));
    c->txtKhNenS[which]->setText(SP_TrimAll(rec.M1KhNenS));
    c->txtKhTEL1[which]->setText(SP_TrimAll(rec.M1KhTEL1));
    c->txtKhTEL2[which]->setText(SP_TrimAll(rec.M1KhTEL2));
    // The postal code is stored as one string and split 3 + 4: "1234567" shows as "123" and
    // "4567". A code of three characters or fewer leaves the second field empty, since mid() past
    // the end returns an empty string.
    c->txtKhZIP1[which]->setText(SP_TrimAll(rec.M1KhZIPC.mid(0, 3)));
    c->txtKhZIP2[which]->setText(SP_TrimAll(rec.M1KhZIPC.mid(3, 4)));
}

// F12 on the first screen. The first problem found is shown and the focus goes to the field it
// names; the confirmation screen opens only when there is none.
void CustomerMerge::check()
{
    const auto problem = checkMergeNumbers(SP_Db(), m_first->txtKaiBan->text(), m_first->txtKaiBan2->text());
    if (problem) {
        msgbox::show(problem->message, problem->critical ? msgbox::Icon::Critical : msgbox::Icon::None,
                     msgbox::Buttons::Ok, QString(), m_first);
        // The problem carries an objectName, so the names given to the fields in the constructor
        // must match those used by checkMergeNumbers. With an unknown name the message still
        // appears but the focus is not moved.
        if (auto *w = m_first->findChild<QWidget *>(problem->control))
            w->setFocus();
        return;
    }
    showConfirm(1, SP_ReadCustomer(SP_Db(), SP_TrimAll(m_first->txtKaiBan->text())).record);
    showConfirm(2, SP_ReadCustomer(SP_Db(), SP_TrimAll(m_first->txtKaiBan2->text())).record);
    m_first->hide();
    m_confirm->show();
    m_confirm->activateWindow();
    m_confirm->cmdEsc->setFocus(); // the keys go to the screen now shown
    QApplication::processEvents();
}

// F12 on the confirmation screen: reads both customers again, asks, merges and reports. The
// numbers come from the first screen, which is hidden at this point but still holds what check()
// used.
void CustomerMerge::merge()
{
    Database &db = SP_Db();
    const QString survivor = m_first->txtKaiBan->text(), source = m_first->txtKaiBan2->text();
    const ReadCustomerResult a = SP_ReadCustomer(db, survivor);
    const ReadCustomerResult b = SP_ReadCustomer(db, source);
    if (a.status != QLatin1String("OK") || b.status != QLatin1String("OK")) {
        msgbox::show(mergeNoSuchCustomerMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_confirm);
        return;
    }
    // The question names the source, the customer about to disappear, and anything but OK returns
    // before the database is changed.
    if (msgbox::show(mergeQuestion(source, b.record.M1KhNamZ), msgbox::Icon::Question, msgbox::Buttons::OkCancel,
                     QString(), m_confirm) != msgbox::Answer::Ok)
        return;
    // Declared outside the block so that the result outlives the wait window, which is destroyed
    // at the closing brace, before any message box opens.
    MergeOutcome out;
    {
        OMATI_LONG wait;
        wait.lblMsg2->setText(QStringLiteral("結合処理"));
        wait.lblMsg3->setText(QStringLiteral("処理中"));
        wait.show();
        // mergeCustomers runs on this thread and blocks the event loop, so the wait window has to
        // be painted now.
        QApplication::processEvents();
        out = mergeCustomers(db, survivor, source);
    }
    if (out.status != QLatin1String("OK")) {
        // Nothing was changed; the confirmation screen stays for another try.
        msgbox::show(out.message, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), m_confirm);
        return;
    }
    // The first screen has to be visible before the box opens, because it is the parent of the
    // message.
    showFirst();
    msgbox::show(out.message, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_first);
}

// ESC on the confirmation screen. Nothing has been written by then, so going back only needs the
// user's consent and the change of windows.
void CustomerMerge::back()
{
    if (msgbox::show(mergeBackQuestion(), msgbox::Icon::Exclamation, msgbox::Buttons::OkCancel, QString(), m_confirm) !=
        msgbox::Answer::Ok)
        return;
    showFirst();
}

// ESC on the first screen. The clean-up is passed as a callback, and saveSettings reads the fields
// directly, so it needs the screens to exist but not to be visible.
void CustomerMerge::exitProgram()
{
    tav::SP_ExitProgram([this] {
        saveSettings();
        m_confirm->hide();
        m_first->hide();
    });
}

// Starts the program: creates the object, fills the first screen, then shows it.
void SP_CustomerMergeMain()
{
    g_merge = new CustomerMerge();
    // F12 stays disabled until the settings are loaded and the screen is up, because processEvents
    // below can already deliver input. The button is enabled again as the last step.
    g_merge->first()->cmdF12->setEnabled(false);
    g_merge->loadSettings();
    QApplication::processEvents();
    g_merge->first()->show();
    SP_FocusFirstControl(g_merge->first());
    g_merge->first()->cmdF12->setEnabled(true);
}

} // namespace customers
