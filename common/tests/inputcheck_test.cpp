/*
 * Tests of the checks on what was typed or chosen in a screen, from plain text up to the message
 * box. selectionMessage and digitsMessage judge a text and give an empty string when it is good;
 * controlText and findDigitsProblem apply to a control, and the SP_Check functions also show the
 * box, focus the field and return "OK" or "NG". Form supplies real controls on two tab pages, and
 * BoxWatch answers the boxes while noting where the focus was. The last test covers the setters
 * that put a text into a date box.
 */
#include "common/inputcheck.h"

#include "common/msgbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// The expected wordings are compared whole, so a changed message in the checks fails here.
const char *kChoose = "選択してください";
const char *kNotAllowed = "その値は選択できません";
const char *kDigits = "数字以外は指定できません(マイナスも指定できません)";

// A date box as the screens have it: the date in "number", impossible dates and
// years before 1900 refused (the value stays as it was).
class DateBox : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int number READ number WRITE setNumber)
public:
    using QLineEdit::QLineEdit;
    // The class is local to this test, so the checks can reach the value only through the Qt
    // property "number". That needs Q_OBJECT, and with it the moc file included at the end.
    int number() const { return m_number; }
    void setNumber(int n)
    {
        // The number is split as yyyymmdd: 20240229 gives 2024, 2 and 29. Zero skips the test
        // because it stands for no date. A refused number returns before anything is changed, so
        // the old date stays, and a caller who wants the box empty must set 0 first.
        if (n != 0 && (n < 19000101 || !QDate(n / 10000, n / 100 % 100, n % 100).isValid()))
            return;
        m_number = n;
        // The shown text has slashes and the number has none, which lets a test tell which of the
        // two was read.
        setText(n == 0 ? QString() : QDate(n / 10000, n / 100 % 100, n % 100).toString("yyyy/MM/dd"));
    }

private:
    int m_number = 0;
};

// A form with a tab widget of two pages and a few controls on each.
struct Form {
    // The window is the only widget held by value. The others are created without a parent and
    // become its descendants through the layouts and the tab widget, so they are deleted with it.
    QWidget window;
    QTabWidget *tabs;
    QWidget *page1, *page2;
    QLineEdit *txtJyunb, *txtKaiBan, *txtTyuYts, *txtRitu;
    QComboBox *cmbKhSeib;
    QListWidget *lstZok1;
    QLineEdit *txtOnPage2;

    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        tabs = new QTabWidget;
        layout->addWidget(tabs);
        page1 = new QWidget;
        page2 = new QWidget;
        auto *l1 = new QVBoxLayout(page1);
        auto *l2 = new QVBoxLayout(page2);
        l1->addWidget(txtJyunb = named<QLineEdit>("txtJyunb"));
        l1->addWidget(txtKaiBan = named<QLineEdit>("txtKaiBan"));
        l1->addWidget(txtTyuYts = named<QLineEdit>("txtTyuYts"));
        l1->addWidget(txtRitu = named<QLineEdit>("txtRitu"));
        l1->addWidget(cmbKhSeib = named<QComboBox>("cmbKhSeib"));
        l1->addWidget(lstZok1 = named<QListWidget>("lstZok1"));
        // The one field on the second page, which is not current when the form opens. Its object
        // name differs from the member's name.
        l2->addWidget(txtOnPage2 = named<QLineEdit>("txtKhNenS"));
        tabs->addTab(page1, u("基本"));
        tabs->addTab(page2, u("来店"));
        window.show();
        window.activateWindow();
        // Lets the show and activation events be handled before a test looks at visibility or
        // focus.
        QApplication::processEvents();
    }
    // The widget returned has no parent yet; the caller must add it to a layout, which hands over
    // its ownership.
    template <class W> W *named(const char *name)
    {
        auto *w = new W;
        w->setObjectName(name);
        return w;
    }
};

// Records the boxes and, for each, which control had the focus while it was up.
struct BoxWatch {
    msgbox::Recorder rec;
    // Runs parallel to rec.shown: entry i is the focus during box i.
    QList<QWidget *> focusWhileShown;
    explicit BoxWatch(QWidget *form)
    {
        // Called while a box is up, so it sees whether the field was focused before the message
        // and not just after it. The lambda holds this and form, so the object must stay where it
        // is and the form must outlive it; the tests therefore declare the Form first.
        rec.answer = [this, form](const msgbox::Shown &) {
            // The window's own focus child is asked for, not the application's, so the result does
            // not depend on the window being active.
            focusWhileShown << form->focusWidget();
            return msgbox::Answer::Ok;
        };
    }
};

} // namespace

TEST(InputCheck, SelectionMessages)
{
    // An empty msg means the choice is accepted. Blanks are treated differently by mode: NULLNG
    // reports them as nothing chosen, while NULLOK lets only a truly empty text through and looks
    // a blank up among the allowed codes, where it is not found.
    struct Case { const char *text, *allowed, *mode, *msg; } cases[] = {
        {"1", "123", "NULLNG", ""},
        {"4", "123", "NULLNG", kNotAllowed},
        {"", "123", "NULLNG", kChoose},
        {"　", "123", "NULLNG", kChoose},  // blanks count as empty
        {"", "123", "NULLOK", ""},
        {" ", "123", "NULLOK", kNotAllowed}, // the untrimmed text must occur
        {"12", "123", "NULLNG", ""},        // a substring test, as the codes are concatenated
        {"13", "123", "NULLNG", kNotAllowed},
        {"a", "A", "NULLNG", kNotAllowed},   // case-sensitive
        {"x", "", "", kNotAllowed},
    };
    for (const auto &c : cases)
        EXPECT_EQ(selectionMessage(u(c.text), u(c.allowed), u(c.mode)), u(c.msg)) << c.text << "/" << c.mode;
}

TEST(InputCheck, DigitMessages)
{
    // The second column lists characters allowed besides the digits. Blanks around the number are
    // ignored, as in "  12 ", but one inside it, as in "1 2", is refused.
    struct Case { const char *text, *extra; bool ok; } cases[] = {
        {"0123456789", "", true},
        {"", "", true},
        {"  12 ", "", true},
        {"-1", "", false},
        {"1,000", "", false},
        {"1,000", ",", true},
        {"1.5", ",", false},
        {"1.5", ".", true},
        {"１２", "", false},  // full-width digits are refused; the field wants half-width
        {"1 2", "", false},
        {"12a", "", false},
    };
    // QString() compares equal to any empty string, so a good text must simply give no message.
    for (const auto &c : cases)
        EXPECT_EQ(digitsMessage(u(c.text), u(c.extra)), c.ok ? QString() : u(kDigits)) << c.text;
}

TEST(InputCheck, ControlTextOfEachKind)
{
    Form f;
    f.txtJyunb->setText("2");
    EXPECT_EQ(controlText(f.txtJyunb), "2");
    f.cmbKhSeib->setEditable(true);
    f.cmbKhSeib->addItems({"1", "2"});
    f.cmbKhSeib->setCurrentIndex(1);
    EXPECT_EQ(controlText(f.cmbKhSeib), "2");
    f.lstZok1->addItems({"A", "B"});
    // Nothing is selected yet, and a list without a chosen line reads as empty.
    EXPECT_EQ(controlText(f.lstZok1), "");
    f.lstZok1->setCurrentRow(1);
    EXPECT_EQ(controlText(f.lstZok1), "B");
    // For option buttons and check boxes the text is the caption, whether or not they are checked.
    QRadioButton opt(u("男"));
    QCheckBox chk(u("送付"));
    EXPECT_EQ(controlText(&opt), u("男"));
    EXPECT_EQ(controlText(&chk), u("送付"));
    DateBox imd;
    // A date box without a date reads as empty, not as "0".
    EXPECT_EQ(controlText(&imd), "");
    imd.setNumber(20240229);
    EXPECT_EQ(controlText(&imd), "20240229"); // the number, not the shown "2024/02/29"
}

TEST(InputCheck, DigitChecksSkipDisabledAndHiddenButNotOtherTabPages)
{
    Form f;
    // Both fields hold a bad text throughout, so a check that finds no problem below has skipped
    // the field.
    for (QLineEdit *e : {f.txtKaiBan, f.txtOnPage2})
        e->setText("12x");
    // An assertion that ends the test, because the next lines dereference the result.
    ASSERT_TRUE(findDigitsProblem(f.txtKaiBan));
    EXPECT_EQ(findDigitsProblem(f.txtKaiBan)->control, f.txtKaiBan);
    EXPECT_EQ(findDigitsProblem(f.txtKaiBan)->message, u(kDigits));

    // The second page is not the current one, yet its fields are checked.
    ASSERT_EQ(f.tabs->currentIndex(), 0);
    // isVisible() is false for a field on a page behind another, just as for a hidden one, so the
    // check cannot go by it alone.
    EXPECT_FALSE(f.txtOnPage2->isVisible());
    EXPECT_TRUE(findDigitsProblem(f.txtOnPage2));

    f.txtKaiBan->setEnabled(false);
    EXPECT_FALSE(findDigitsProblem(f.txtKaiBan));
    f.txtKaiBan->setEnabled(true);
    f.page1->setEnabled(false); // a disabled container disables its fields
    EXPECT_FALSE(findDigitsProblem(f.txtKaiBan));
    f.page1->setEnabled(true);
    f.txtKaiBan->hide();
    EXPECT_FALSE(findDigitsProblem(f.txtKaiBan));
    f.txtKaiBan->show();
    f.tabs->hide(); // the whole tab widget hidden by the screen
    EXPECT_FALSE(findDigitsProblem(f.txtKaiBan));
    EXPECT_FALSE(findDigitsProblem(f.txtOnPage2));
    f.tabs->show();
    EXPECT_TRUE(findDigitsProblem(f.txtKaiBan));

    // A form that has not been shown yet checks its fields too.
    QWidget unshown;
    // This field is not visible either, but only because its window was never shown; that must not
    // count as hidden.
    auto *e = new QLineEdit(&unshown);
    e->setText("1-2");
    EXPECT_TRUE(findDigitsProblem(e));
}

TEST(InputCheck, SelectionBoxPathFocusesTheField)
{
    Form f;
    // The focus starts on another field, so that its move to the checked one can be seen.
    f.txtKaiBan->setFocus();
    BoxWatch watch(&f.window);

    f.txtJyunb->setText("");
    EXPECT_EQ(SP_CheckSelection(f.txtJyunb, "123", "NULLNG"), "NG");
    f.txtJyunb->setText("4");
    f.txtKaiBan->setFocus();
    // The fourth argument is the status the caller has so far. A bad choice gives "NG" even when
    // that was "OK".
    EXPECT_EQ(SP_CheckSelection(f.txtJyunb, "123", "NULLNG", "OK"), "NG");
    ASSERT_EQ(watch.rec.shown.size(), 2);
    EXPECT_EQ(watch.rec.shown[0].text, u(kChoose));
    EXPECT_EQ(watch.rec.shown[1].text, u(kNotAllowed));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(watch.rec.shown[i].icon, msgbox::Icon::Critical);
        EXPECT_EQ(watch.rec.shown[i].buttons, msgbox::Buttons::Ok);
        EXPECT_EQ(watch.focusWhileShown[i], f.txtJyunb);
    }

    // A good choice shows nothing and hands back the caller's status.
    f.txtJyunb->setText("3");
    f.txtKaiBan->setFocus();
    // An earlier "NG" survives a good choice, so several checks can be chained and the first
    // failure is kept. Without a status passed in, the result is "OK".
    EXPECT_EQ(SP_CheckSelection(f.txtJyunb, "123", "NULLNG", "NG"), "NG");
    EXPECT_EQ(SP_CheckSelection(f.txtJyunb, "123", "NULLNG"), "OK");
    f.txtJyunb->setText("");
    EXPECT_EQ(SP_CheckSelection(f.txtJyunb, "123", "NULLOK"), "OK");
    EXPECT_EQ(watch.rec.shown.size(), 2);
    // The passing checks left the focus where it was.
    EXPECT_EQ(f.window.focusWidget(), f.txtKaiBan);

    // A list box's chosen line is checked the same way.
    f.lstZok1->addItems({"1", "9"});
    // Row 1 is "9", which does not occur in "12".
    f.lstZok1->setCurrentRow(1);
    EXPECT_EQ(SP_CheckSelection(f.lstZok1, "12", "NULLNG"), "NG");
    EXPECT_EQ(watch.focusWhileShown.last(), f.lstZok1);
}

TEST(InputCheck, DigitBoxPathsFocusTheField)
{
    Form f;
    BoxWatch watch(&f.window);
    // The good values use the separator the check allows and the bad ones use the other, so mixing
    // up the comma and point checks would fail: "1,200" passes for the comma and "1.200" does not.
    struct Case {
        QString (*check)(QWidget *);
        QLineEdit *field;
        const char *bad, *good;
    } cases[] = {
        {SP_CheckDigitsOnly, f.txtKaiBan, "12-3", " 0123 "},
        {SP_CheckDigitsOrComma, f.txtTyuYts, "1.200", "1,200"},
        {SP_CheckDigitsOrPoint, f.txtRitu, "1,5", "1.5"},
    };
    for (const auto &c : cases) {
        f.txtJyunb->setFocus();
        c.field->setText(c.good);
        EXPECT_EQ(c.check(c.field), "OK") << c.good;
        EXPECT_EQ(f.window.focusWidget(), f.txtJyunb);
        c.field->setText(c.bad);
        // The recorder is shared by all the cases, so boxes are counted from here and not from
        // zero.
        const qsizetype before = watch.rec.shown.size();
        EXPECT_EQ(c.check(c.field), "NG") << c.bad;
        ASSERT_EQ(watch.rec.shown.size(), before + 1);
        EXPECT_EQ(watch.rec.lastText(), u(kDigits));
        EXPECT_EQ(watch.rec.shown.last().icon, msgbox::Icon::Critical);
        EXPECT_EQ(watch.focusWhileShown.last(), c.field) << c.bad;
        // The focus stays on the bad field after the box is closed, ready for correction.
        EXPECT_EQ(f.window.focusWidget(), c.field);
        // Disabled, the same text passes silently.
        c.field->setEnabled(false);
        EXPECT_EQ(c.check(c.field), "OK");
        c.field->setEnabled(true);
        EXPECT_EQ(watch.rec.shown.size(), before + 1);
    }
}

TEST(InputCheck, DigitBoxPathBringsTheTabPageForward)
{
    Form f;
    BoxWatch watch(&f.window);
    f.txtOnPage2->setText("２０");
    ASSERT_EQ(f.tabs->currentIndex(), 0);
    // The page has to come forward along with the focus, or the message would concern a field the
    // user cannot see.
    EXPECT_EQ(SP_CheckDigitsOnly(f.txtOnPage2), "NG");
    EXPECT_EQ(f.tabs->currentIndex(), 1);
    EXPECT_TRUE(f.txtOnPage2->isVisible());
    EXPECT_EQ(watch.focusWhileShown.last(), f.txtOnPage2);
}

TEST(InputCheck, DateSettersLeaveRefusedDatesEmpty)
{
    DateBox imd;
    struct Case { const char *text; int number; } cases[] = {
        {"20240315", 20240315},
        {"", 0},
        {"0", 0},
        {"abc", 0},
        {"20230229", 0},  // not a leap year
        {"20241301", 0},
        {"2024/03/15", 0},
        {"18991231", 0},  // the box itself refuses it
        {" 20240101 ", 20240101},
    };
    for (const auto &c : cases) {
        // A date is put in first so that a setter which merely left the box alone would be caught.
        // For "18991231" the box refuses the number and keeps its old value, so the result 0 shows
        // that it was emptied beforehand.
        imd.setNumber(20000101); // something there before
        SP_SetNumberText(&imd, u(c.text));
        EXPECT_EQ(imd.number(), c.number) << c.text;
        // The shown text must be empty exactly when the number is 0.
        EXPECT_EQ(imd.text().isEmpty(), c.number == 0) << c.text;
    }

    // Month and day are placed in 1996, a leap year, so that 29 February is accepted: "0229"
    // becomes 19960229. "0230" exists in no year and empties the box, although a good date was in
    // it.
    SP_SetMonthDayNumber(&imd, "0229");
    EXPECT_EQ(imd.number(), 19960229);
    SP_SetMonthDayNumber(&imd, "0230");
    EXPECT_EQ(imd.number(), 0);
    SP_SetMonthDayNumber(&imd, "1231");
    EXPECT_EQ(imd.number(), 19961231);
    SP_SetMonthDayNumber(&imd, "");
    EXPECT_EQ(imd.number(), 0);
}

#include "inputcheck_test.moc"
