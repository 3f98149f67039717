// The customer editor's screens on a real master database.
#include "customers/customereditor.h"

#include "common/database.h"
#include "common/msgbox.h"
#include "common/widgets.h"
#include "data/receptionpickform.h"
#include "data/records.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "common/trim.h"
#include <QFile>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace customers;

namespace {

QString column(Database &db, const QString &sql, const QString &member)
{
    Statement st = db.prepare(sql);
    st.bind(1, member);
    return st.next() ? st.text(0) : QStringLiteral("<none>");
}

// The birthday and the two totals are the values that later tests expect on the screen and, after
// a save, in the table.
void addCustomer(Database &db, const QString &member, const QString &name)
{
    CustomerRecord r = SP_ClearCustomerRecord();
    r.M1KaiBan = member;
    r.M1KhNamZ = name;
    r.M1EmaOsr = "2";
    r.M1DmmOsr = "2";
    r.M1KhBart = "19700315";
    r.M1SakPoG = 1234;
    r.M1SakRgk = 50000;
    saveCustomerRow(db, r);
}

// Members are built in this order and destroyed in reverse, so the editor goes while the database
// and the message recorder still exist. The recorder answers OK unless a test sets another answer.
struct EditorTest : ::testing::Test {
    DataInstallation inst;
    msgbox::Recorder boxes{msgbox::Answer::Ok};
    CustomerEditor editor;
    // The button decides what happens to the number: F11 adds, F12 changes, F10 deletes, F4 and F9
    // step to a neighbour.
    void open(const QString &member, QPushButton *button)
    {
        editor.number()->show();
        editor.number()->txtKaiBan->setText(member);
        button->click();
    }
};

} // namespace

TEST_F(EditorTest, RegistersANewCustomer)
{
    open("0000042", editor.number()->cmdF11);
    ASSERT_TRUE(editor.edit()->isVisible());
    EXPECT_EQ(editor.mode(), "追加");
    EditScreen *e = editor.edit();
    EXPECT_EQ(e->lblKaiBaN->text(), "0000042");
    // Typed with a half-width blank and half-width kana; the save turns both into full width, as
    // the row read back shows.
    e->txtKhNamZ->setText("山田 ﾊﾅｺ");
    e->txtKhADD1->setText("東京都");
    e->txtEmaOsr->setText("2");
    e->txtDmmOsr->setText("1");
    // Era S with year 45 is 1970, since Showa year 1 is 1926; the table receives 19700315.
    e->txtKhBart_gg->setText("S");
    e->txtKhBart_yy->setText("45");
    e->txtKhBart_mm->setText("03");
    e->txtKhBart_dd->setText("15");
    e->txtKhZIP1->setText("100");
    e->txtKhZIP2->setText("0001");
    e->cmdF12->click();
    // No box at all means that every check of the save passed.
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.lastText().toStdString();
    EXPECT_FALSE(e->isVisible());
    EXPECT_TRUE(editor.number()->isVisible());
    const QString sql = "SELECT M1KhNamZ || '|' || M1KhBart || '|' || M1KhZIPC || '|' || M1SakPoG FROM "
                        "M1_お客様マスタ WHERE M1KaiBan = ?";
    // The two postcode boxes arrive joined as 1000001, and a new customer starts with 0 points.
    EXPECT_EQ(SP_TrimAll(column(inst.db(), sql, "0000042")), QStringLiteral("山田　ハナコ|19700315|1000001|0"));
    EXPECT_EQ(editor.number()->lblFrmmemo->text(), QStringLiteral("山田　ハナコ"));
}

TEST_F(EditorTest, ShowsAndChangesKeepingTotals)
{
    addCustomer(inst.db(), "0000007", "佐藤");
    open("0000007", editor.number()->cmdF12);
    EditScreen *e = editor.edit();
    ASSERT_TRUE(e->isVisible());
    EXPECT_EQ(e->txtKhNamZ->text(), "佐藤");
    EXPECT_EQ(e->txtKhBart_gg->text(), "S");
    EXPECT_EQ(e->txtKhBart_yy->text(), "45");
    // The screen shows the totals with separators, but the save below must leave plain 1234 and
    // 50000 in the table.
    EXPECT_EQ(e->txtSakPoG->text(), "1,234");
    EXPECT_EQ(e->txtSakRgk->text(), "50,000");
    e->txtKhNamZ->setText("佐藤次郎");
    e->cmdF12->click();
    const QString sql = "SELECT M1KhNamZ || '|' || M1SakPoG || '|' || M1SakRgk FROM M1_お客様マスタ WHERE M1KaiBan = ?";
    // SP_TrimAll works on the ends of the joined text; remove(' ') also takes out blanks standing
    // before the separators.
    EXPECT_EQ(SP_TrimAll(column(inst.db(), sql, "0000007")).remove(' '), QStringLiteral("佐藤次郎|1234|50000"));
}

TEST_F(EditorTest, ASaveKeepsWhatTheCardImportChangedMeanwhile)
{
    addCustomer(inst.db(), "0000008", "田中");
    open("0000008", editor.number()->cmdF12);
    EditScreen *e = editor.edit();
    ASSERT_TRUE(e->isVisible());
    // While the screen is open a card import adds a visit.
    Statement st = inst.db().prepare("UPDATE M1_お客様マスタ SET M1SakPoG = 1300, M1SakRgk = 52000, M1SakRik = 9, "
                                     "M1SakHby = '20240601', M1MisBan = '0007' WHERE M1KaiBan = ?");
    // The row changes behind the open screen, which still shows 1234 points and 50,000. Writing
    // back everything loaded at the opening would undo the visit.
    st.bind(1, QStringLiteral("0000008"));
    st.exec();
    e->txtKhNamZ->setText("田中一郎");
    e->txtKhTEL1->setText("03-1111-2222");
    e->cmdF12->click();
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.lastText().toStdString();
    const QString sql = "SELECT M1KhNamZ || '|' || M1KhTEL1 || '|' || M1SakPoG || '|' || M1SakRgk || '|' || M1SakRik "
                        "|| '|' || M1SakHby || '|' || M1MisBan FROM M1_お客様マスタ WHERE M1KaiBan = ?";
    // The typed name and telephone come from the screen, the other five values from the import.
    EXPECT_EQ(SP_TrimAll(column(inst.db(), sql, "0000008")).remove(' '),
              QStringLiteral("田中一郎|03-1111-2222|1300|52000|9|20240601|0007"));
}

TEST_F(EditorTest, NumberScreenRefusals)
{
    addCustomer(inst.db(), "0000007", "佐藤");
    // Zero is refused before anything is looked up as a customer number.
    open("0000000", editor.number()->cmdF11);
    EXPECT_EQ(boxes.lastText(), "０ は指定できません");
    open("0000007", editor.number()->cmdF11);
    EXPECT_EQ(boxes.lastText(), "該当№のデータはすでに存在します。");
    open("0000008", editor.number()->cmdF12);
    EXPECT_EQ(boxes.lastText(), "該当№のデータはありません。");
    // 0000007 is the only customer, so there is none before it to step to.
    open("0000007", editor.number()->cmdF4);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("前はありません"));
    EXPECT_FALSE(editor.edit()->isVisible());
    // Short numbers are filled with zeros on the left to seven digits.
    editor.number()->txtKaiBan->setText("123");
    editor.normaliseNumber();
    EXPECT_EQ(editor.number()->txtKaiBan->text(), "0000123");
}

TEST_F(EditorTest, StepsToTheNextCustomer)
{
    addCustomer(inst.db(), "0000007", "佐藤");
    addCustomer(inst.db(), "0000009", "鈴木");
    editor.number()->txtKaiBan->setText("0000007");
    editor.number()->lblFrmmemo->setText("佐藤");
    // Goes to the next existing number, so 8, which has no customer, is passed over.
    open("0000007", editor.number()->cmdF9);
    ASSERT_TRUE(editor.edit()->isVisible());
    EXPECT_EQ(editor.edit()->lblKaiBaN->text(), "0000009");
    EXPECT_EQ(editor.mode(), "修正");
    // The number changed under the name: the name of customer 7 does not stay beside it.
    EXPECT_EQ(editor.number()->txtKaiBan->text(), "0000009");
    EXPECT_EQ(editor.number()->lblFrmmemo->text(), "");
}

TEST_F(EditorTest, DeletesCustomerAndHistoryTogether)
{
    addCustomer(inst.db(), "0000007", "佐藤");
    inst.db().exec("INSERT INTO MB_お客様ＤＭ履歴 (MBDmmBan, MBKaiBan, MBPrnYMD, MBPrnHMS) VALUES ('0001', '0000007', '20240101', '120000')");
    inst.db().exec("INSERT INTO MC_お客様メール履歴 (MCEmlBan, MCKaiBan, MCPrnYMD, MCPrnHMS) VALUES ('0001', '0000007', '20240101', '120000')");
    open("0000007", editor.number()->cmdF10);
    ASSERT_TRUE(editor.edit()->isVisible());
    // The deletion view only shows the customer: the fields are locked and the note about F10
    // appears.
    EXPECT_FALSE(editor.edit()->txtKhNamZ->isEnabled());
    // isVisibleTo asks whether the panel would show within the edit screen, whatever the state of
    // the screen itself.
    EXPECT_TRUE(editor.edit()->picDEL->isVisibleTo(editor.edit()));
    QStringList notes;
    for (QLabel *l : editor.edit()->picDEL->findChildren<QLabel *>())
        notes << l->text();
    EXPECT_TRUE(notes.contains(QStringLiteral("F10 で削除します。"))) << notes.join('|').toStdString();
    // Index 1 is the window of the DM history; index 0, used further down, is that of the points.
    editor.edit()->cmdBigDM->click(); // the enlarged DM history stays open through the deletion
    ASSERT_NE(editor.historyWindow(1), nullptr);
    ASSERT_TRUE(editor.historyWindow(1)->isVisible());
    // The first F10 is answered with Cancel and must leave the customer in place before the second
    // one deletes.
    boxes.answer = [](const msgbox::Shown &) { return msgbox::Answer::Cancel; };
    editor.edit()->cmdF10->click();
    EXPECT_EQ(boxes.lastText(), "削除してもよろしいですか？");
    EXPECT_TRUE(customerExists(inst.db(), "0000007"));
    boxes.answer = [](const msgbox::Shown &) { return msgbox::Answer::Ok; };
    editor.edit()->cmdF10->click();
    EXPECT_FALSE(customerExists(inst.db(), "0000007"));
    // The rows of both history tables go with the customer, so none is left without an owner.
    EXPECT_EQ(column(inst.db(), "SELECT COUNT(*) FROM MB_お客様ＤＭ履歴 WHERE MBKaiBan = ?", "0000007"), "0");
    EXPECT_EQ(column(inst.db(), "SELECT COUNT(*) FROM MC_お客様メール履歴 WHERE MCKaiBan = ?", "0000007"), "0");
    EXPECT_TRUE(editor.number()->isVisible());
    EXPECT_TRUE(editor.historyWindow(1)->isVisible());
}

TEST_F(EditorTest, NoLabelOfTheEditScreenLiesUnderAButtonOrIsCut)
{
    addCustomer(inst.db(), "0000007", "佐藤");
    // Opened by F10 so that the deletion note is part of the layout being checked.
    open("0000007", editor.number()->cmdF10);
    EditScreen *e = editor.edit();
    ASSERT_TRUE(e->isVisible());
    const QList<QPushButton *> buttons = e->findChildren<QPushButton *>();
    for (QLabel *l : e->findChildren<QLabel *>()) {
        // Hidden labels, labels without text and labels that carry a picture cannot hide any
        // wording and are skipped.
        if (!l->isVisibleTo(e) || l->text().isEmpty() || l->pixmap().isNull() == false)
            continue;
        // Labels and buttons can sit in different containers, so both rectangles are converted to
        // coordinates of the edit screen before they are compared.
        const QRect lr(l->mapTo(e, QPoint(0, 0)), l->size());
        for (QPushButton *b : buttons) {
            // A button placed inside the label overlaps it by design and does not count.
            if (!b->isVisibleTo(e) || b->parentWidget() == l || l->isAncestorOf(b))
                continue;
            const QRect br(b->mapTo(e, QPoint(0, 0)), b->size());
            EXPECT_FALSE(lr.intersects(br)) << l->text().toStdString() << " / " << b->objectName().toStdString();
        }
    }
    for (const char *name : {"lblPoTitle", "lblDMTitle", "lblMLTitle"}) {
        auto *l = e->findChild<QLabel *>(QLatin1String(name));
        ASSERT_NE(l, nullptr) << name;
        // sizeHint is the width the text needs; a larger value than the actual width would mean a
        // cut title.
        EXPECT_LE(l->sizeHint().width(), l->width()) << name;
    }
}

TEST_F(EditorTest, AHistoryWindowClosedWithItsButtonIsPlacedAgainWhenOpenedAgain)
{
    addCustomer(inst.db(), "0000007", "佐藤");
    open("0000007", editor.number()->cmdF12);
    editor.edit()->cmdBigPO->click();
    QWidget *w = editor.historyWindow(0);
    ASSERT_NE(w, nullptr);
    const QPoint placed = w->pos();
    w->move(placed + QPoint(37, 41)); // the user moves it away
    // Closes the window by its own button, after which the next opening has to put it at the first
    // position and not where the user left it.
    w->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    EXPECT_FALSE(w->isVisible());
    editor.edit()->cmdBigPO->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->pos(), placed);
}

TEST_F(EditorTest, ValidationMessageAndFocus)
{
    open("0000042", editor.number()->cmdF11);
    EditScreen *e = editor.edit();
    // focusWidget() only reports a widget of the active window, so the screen is activated before
    // the focus is checked.
    QApplication::setActiveWindow(e);
    e->activateWindow();
    e->txtEmaOsr->setText("2");
    // With DM sending set to 1 the name becomes compulsory; the later change to 2 lifts that, so
    // only the address is left to question.
    e->txtDmmOsr->setText("1");
    e->cmdF12->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("ＤＭ送付をする場合\r名前は省略できません"));
    EXPECT_EQ(QApplication::focusWidget(), e->txtKhNamZ);
    EXPECT_FALSE(customerExists(inst.db(), "0000042"));
    // A capital domain is offered in lower case, and the save waits for another F12.
    e->txtDmmOsr->setText("2");
    e->txtEmaAdr->setText("hanako@Example.COM");
    e->txtEmaSbt->setText("1");
    // Accepts the offered spelling with Yes and answers other boxes with OK.
    boxes.answer = [](const msgbox::Shown &s) {
        return s.buttons == msgbox::Buttons::YesNo ? msgbox::Answer::Yes : msgbox::Answer::Ok;
    };
    // This press only corrects the address; the customer is stored by the second one, once the
    // user has seen the change.
    e->cmdF12->click();
    EXPECT_EQ(e->txtEmaAdr->text(), "hanako@example.com");
    EXPECT_FALSE(customerExists(inst.db(), "0000042"));
    e->cmdF12->click();
    EXPECT_TRUE(customerExists(inst.db(), "0000042"));
}

TEST_F(EditorTest, ReceptionControlsAndEscAsks)
{
    open("0000042", editor.number()->cmdF11);
    EditScreen *e = editor.edit();
    EXPECT_EQ(e->cmdMgt->text(), QStringLiteral("アドレス設定(空白で一覧から)"));
    EXPECT_TRUE(e->txtMgt->isVisibleTo(e));
    EXPECT_EQ(receptionpick::ReceptionTakenFlag, 0);
    // Cancel keeps the edit screen open; OK below drops the entry and returns to the number
    // screen.
    boxes.answer = [](const msgbox::Shown &) { return msgbox::Answer::Cancel; };
    e->cmdESC->click();
    EXPECT_TRUE(e->isVisible());
    boxes.answer = [](const msgbox::Shown &) { return msgbox::Answer::Ok; };
    e->cmdESC->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("処理せずに前画面へ戻ります\rよろしいですか？"));
    EXPECT_FALSE(e->isVisible());
    EXPECT_TRUE(editor.number()->isVisible());
}

TEST_F(EditorTest, ParameterFileRoundTrip)
{
    const QString path = inst.work + "TAVA010.PRM";
    // Read before the test has saved anything, so these are the defaults: no number, order 1, shop
    // 01.
    EditorParameters p = loadEditorParameters(path);
    EXPECT_EQ(p.memberNumber, "");
    EXPECT_EQ(p.orderChoice, "1");
    EXPECT_EQ(p.shopTail, "01");
    ASSERT_TRUE(saveEditorParameters({"0000123", "3", "05"}, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The record has a fixed length however short its content. It starts with seven digits of
    // number, one of order and two of shop: 0000123, 3 and 05 make 0000123305.
    EXPECT_EQ(bytes.size(), ParameterRecordLength);
    EXPECT_EQ(bytes.left(10), QByteArray("0000123305"));
    p = loadEditorParameters(path);
    EXPECT_EQ(p.memberNumber, "0000123");
    EXPECT_EQ(p.orderChoice, "3");
    EXPECT_EQ(p.shopTail, "05");
}
