// The edit screen's modes, keys, focus movement and option labels.
#include "customers/customereditor.h"
#include "common/testsupport/layoutcheck.h"

#include "common/context.h"
#include "common/msgbox.h"
#include "common/widgets.h"
#include "data/tests/fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace customers;

namespace {

// Each test gets its own data installation and editor. The member order matters: inst is built
// before editor and destroyed after it, and e is only a pointer taken from editor. The recorder
// answers Ok until a test sets another answer.
struct EditScreenTest : ::testing::Test {
    DataInstallation inst;
    msgbox::Recorder boxes{msgbox::Answer::Ok};
    CustomerEditor editor;
    EditScreen *e = editor.edit();
    void SetUp() override
    {
        // Member 0000007 is the one stored row. The tests that open 0000042 use a number that this
        // fixture does not store.
        CustomerRecord r = SP_ClearCustomerRecord();
        r.M1KaiBan = "0000007";
        r.M1KhNamZ = "佐藤";
        r.M1KhSeib = "1";
        r.M1EmaOsr = "2";
        r.M1DmmOsr = "2";
        r.M1KhBart = "19700315";
        saveCustomerRow(inst.db(), r);
    }
    // Enters the edit screen the way a user does, through the number screen; the button passed in
    // decides the mode. The window is then activated and the events processed, because
    // QApplication::focusWidget() only reports a widget of the active window.
    void open(const QString &member, QPushButton *button)
    {
        editor.number()->show();
        editor.number()->txtKaiBan->setText(member);
        button->click();
        QApplication::setActiveWindow(e);
        e->activateWindow();
        QApplication::processEvents();
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // Processes the events right away, so that whatever the focus change queues has run before the
    // next key is sent.
    void focus(QWidget *w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(EditScreenTest, DeleteModeLocksAndChangeModeOpensAgain)
{
    open("0000007", editor.number()->cmdF10);
    EXPECT_EQ(tavtest::layoutFaultText(e), "");
    EXPECT_EQ(tavtest::layoutFaultText(editor.number()), "");
    // Pins the count, so the loops over modeInputs() cannot pass on an empty or shortened list.
    ASSERT_EQ(e->modeInputs().size(), 27);
    EXPECT_EQ(e->lblKubun->text(), "削除");
    const QColor tint = QApplication::palette().color(QPalette::ToolTipBase);
    for (QWidget *w : e->modeInputs()) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(w->palette().color(QPalette::Base), tint) << w->objectName().toStdString();
    }
    // isVisibleTo(e) asks whether the widget would show if e were shown, so the result does not
    // depend on the state of the window itself.
    EXPECT_FALSE(e->picRUN->isVisibleTo(e));
    EXPECT_TRUE(e->picDEL->isVisibleTo(e));
    EXPECT_FALSE(e->cmdF2->isEnabled());
    EXPECT_FALSE(e->cmdHelP_K->isEnabled());
    EXPECT_FALSE(e->txtMgt->isVisibleTo(e));
    EXPECT_FALSE(e->lblMGT->isVisibleTo(e));
    // F12 has no button to press in this mode: nothing happens, no message.
    QTest::keyClick(e, Qt::Key_F12);
    EXPECT_TRUE(boxes.shown.isEmpty());
    // Clicking an option label of a locked input does nothing.
    QTest::mouseClick(e->lbl1DmmOsr, Qt::LeftButton);
    EXPECT_EQ(e->txtDmmOsr->text(), "2");
    boxes.answer = [](const msgbox::Shown &) { return msgbox::Answer::Ok; };
    // Esc asks before leaving, and the Ok set above confirms it, so that the number screen can be
    // used again.
    e->cmdESC->click();

    // Leaves a value behind on purpose: the next open() has to empty it, which is checked further
    // down.
    e->txtMgt->setText("0012");
    // Drops the question that Esc has just recorded. Otherwise the check after F10 would find a
    // message that F10 did not cause.
    boxes.shown.clear();
    open("0000007", editor.number()->cmdF12);
    EXPECT_EQ(e->lblKubun->text(), "修正");
    for (QWidget *w : e->modeInputs()) {
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(w->palette().color(QPalette::Base), QColor(Qt::white));
    }
    EXPECT_TRUE(e->picRUN->isVisibleTo(e));
    EXPECT_FALSE(e->picDEL->isVisibleTo(e));
    EXPECT_TRUE(e->txtMgt->isVisibleTo(e));
    EXPECT_EQ(e->txtMgt->text(), "");
    // F10 in the change mode does nothing.
    QTest::keyClick(e, Qt::Key_F10);
    EXPECT_TRUE(boxes.shown.isEmpty());
    // The row is still stored, so F10 neither asked nor deleted.
    EXPECT_TRUE(customerExists(inst.db(), "0000007"));
}

TEST_F(EditScreenTest, LeavingFieldsZeroFillsAndMovesOn)
{
    open("0000042", editor.number()->cmdF11);
    focus(e->txtMisBan);
    QTest::keyClicks(e->txtMisBan, "5");
    // Return leaves the field, which fills "5" up to "0005" and passes the focus on.
    QTest::keyClick(e->txtMisBan, Qt::Key_Return);
    EXPECT_EQ(e->txtMisBan->text(), "0005");
    EXPECT_EQ(focused(), e->txtKikBan);
    // The second digit fills this field, so the focus moves without Return.
    QTest::keyClicks(e->txtKikBan, "12");
    EXPECT_EQ(e->txtKikBan->text(), "12");
    EXPECT_EQ(focused(), e->txtKhNamZ);
    focus(e->txtKhBart_gg);
    // The small letter is raised while typing. The input check accepts only capital era letters,
    // so this keeps a typed "s" valid.
    QTest::keyClicks(e->txtKhBart_gg, "s");
    EXPECT_EQ(focused(), e->txtKhBart_yy);
    EXPECT_EQ(e->txtKhBart_gg->text(), "S");
    // Arrow keys in a full one-character input never move on by themselves.
    focus(e->txtKhSeib);
    e->txtKhSeib->setText("1");
    QTest::keyClick(e->txtKhSeib, Qt::Key_Left);
    QTest::keyClick(e->txtKhSeib, Qt::Key_Right);
    EXPECT_EQ(focused(), e->txtKhSeib);
    EXPECT_TRUE(e->picHELP1->isVisible());
    // The help panels follow the focus: picHELP1 belongs to the field just left and has to
    // disappear with it.
    focus(e->txtKhZIP2);
    EXPECT_FALSE(e->picHELP1->isVisible());
    QTest::keyClicks(e->txtKhZIP2, "0001");
    EXPECT_EQ(focused(), e->txtKhADD1);
    EXPECT_TRUE(e->picHelpHan->isVisible());
    // Full-width only, and a wide field never moves on by itself.
    QTest::keyClicks(e->txtKhADD1, "abc");
    EXPECT_EQ(e->txtKhADD1->text(), "");
    // Set directly, because typed half-width letters are refused here, as the check above shows.
    e->txtKhADD1->setText(QString(20, QChar(0x3042)));
    e->txtKhADD1->end(false);
    QTest::keyClick(e->txtKhADD1, Qt::Key_End);
    EXPECT_EQ(focused(), e->txtKhADD1);
    focus(e->cmbZok[0]);
    EXPECT_TRUE(e->picBun->isVisible());
    EXPECT_FALSE(e->picHelpHan->isVisible());
}

TEST_F(EditScreenTest, FunctionKeyLeavesTheFieldBeforeTheSave)
{
    open("0000007", editor.number()->cmdF12);
    focus(e->txtKikBan);
    // setText() bypasses typing and leaving, so the field still holds the unpadded "3" when F12
    // arrives.
    e->txtKikBan->setText("3");
    QTest::keyClick(focused(), Qt::Key_F12);
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.lastText().toStdString();
    // Reads the stored row and not the screen. "03" shows that the field was left, and so padded,
    // before the save; in the other order "3" would have been stored.
    Statement st = inst.db().prepare("SELECT M1KikBan FROM M1_お客様マスタ WHERE M1KaiBan = '0000007'");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text(0), "03");
}

TEST_F(EditScreenTest, OptionLabelsTypeTheirValue)
{
    open("0000042", editor.number()->cmdF11);
    const struct {
        QLabel *label;
        widgets::MaskedText *input;
        const char *caption, *value;
    } cases[] = {{e->lbl1KhSeib, e->txtKhSeib, "1:男", "1"},        {e->lbl2KhSeib, e->txtKhSeib, "2:女", "2"},
                 {e->lbl3EmaOsr, e->txtEmaOsr, "3:誤", "3"},        {e->lbl2EmaSbt, e->txtEmaSbt, "2:携帯", "2"},
                 {e->lbl3EmaSbt, e->txtEmaSbt, "空白:不明", ""},    {e->lbl2DmmOsr, e->txtDmmOsr, "2:しない", "2"}};
    for (const auto &c : cases) {
        // Starts from a value that no label gives, so that the label with the empty value also has
        // to make a visible change.
        c.input->setText("9");
        QTest::mouseClick(c.label, Qt::LeftButton);
        EXPECT_EQ(c.label->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.input->text(), QString::fromUtf8(c.value)) << c.caption;
        EXPECT_EQ(focused(), c.input) << c.caption;
    }
    // The caption on the label is shortened to "3:誤", so the full wording is kept in the tooltip.
    EXPECT_EQ(e->lbl3EmaOsr->toolTip(), "3:メールアドレス誤り");
    EXPECT_EQ(e->cmdESC->text(), "ESC:処理せず前画面へ");
    // Esc anywhere asks before leaving.
    boxes.answer = [](const msgbox::Shown &) { return msgbox::Answer::Cancel; };
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("処理せずに前画面へ戻ります\rよろしいですか？"));
}

TEST_F(EditScreenTest, KanaNameTakesEachReading)
{
    open("0000042", editor.number()->cmdF11);
    focus(e->txtKhNamZ);
    // Plays one input method conversion: kana as preedit text, then kanji as preedit text, then
    // the commit. The commit carries only the kanji, so the reading has to be picked up from the
    // first event.
    auto convert = [this](const QString &kana, const QString &kanji) {
        QInputMethodEvent pre(kana, {});
        QApplication::sendEvent(e->txtKhNamZ, &pre);
        QInputMethodEvent conv(kanji, {});
        QApplication::sendEvent(e->txtKhNamZ, &conv);
        QInputMethodEvent commit;
        commit.setCommitString(kanji);
        QApplication::sendEvent(e->txtKhNamZ, &commit);
        QApplication::processEvents();
    };
    convert("やまだ", "山田");
    convert("たろう", "太郎");
    EXPECT_EQ(e->txtKhNamZ->text(), "山田太郎");
    // Each reading is added behind a full-width space, the first one included, which is why the
    // text starts with one.
    EXPECT_EQ(e->txtKhNamH->text(), "　やまだ　たろう");
    // The trailing blank goes, the double space shrinks to one and the new reading is widened,
    // while the half-width kana already there stay as they are.
    EXPECT_EQ(kanaWithReading("ﾔﾏﾀﾞ　　ﾊﾅｺ ", "ｺ"), "ﾔﾏﾀﾞ　ﾊﾅｺ　コ");
}

TEST_F(EditScreenTest, StatusPanelsFollowTheSettingsAndToggle)
{
    // The fixture's editor already exists at this point, so a second one is built after the
    // settings are changed.
    tav::ctx().settings.outputPort = "COM1";
    tav::ctx().settings.debugSwitch = 0;
    CustomerEditor other;
    EditScreen *s = other.edit();
    EXPECT_TRUE(s->pnlOUT->isVisibleTo(s));
    // The port name is shown in full-width characters.
    EXPECT_EQ(s->lblOUT->text(), "ＣＯＭ１");
    EXPECT_FALSE(s->pnlDEBUG->isVisibleTo(s));
    for (QWidget *p : {s->picHELP1, s->picHelpHan, s->picHelp2, s->picBun})
        EXPECT_FALSE(p->isVisibleTo(s));
    s->show();
    // Clicks the form near its lower left corner. The first click hides the output panel and the
    // second brings it back; the debug panel stays hidden throughout, as its switch is 0.
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(5, s->height() - 5));
    EXPECT_FALSE(s->pnlOUT->isVisibleTo(s));
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(5, s->height() - 5));
    EXPECT_TRUE(s->pnlOUT->isVisibleTo(s));
    EXPECT_FALSE(s->pnlDEBUG->isVisibleTo(s));
}
