// The condition screen: the record on the controls and back, the hooks of F12
// and Esc, checks with the focus on the input at fault, enabling by the
// program's screen mode, the commands, and the template and help windows.
#include "common/msgbox.h"
#include "common/testsupport/layoutcheck.h"
#include "common/testsupport/testsupport.h"
#include "common/widgets.h"
#include "selection/conditionfile.h"
#include "selection/conditionhelp.h"
#include "selection/conditionscreen.h"
#include "selection/extractionwait.h"
#include "selectionfixture.h"
#include "selection/templatechooserform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace selection;

namespace {

// Two classifications with items and two without, so tests can tell a filled list from an empty
// one. The item counts differ (3 and 2), which shows whether a list was filled from its own entry.
ClassificationTable sampleTable()
{
    ClassificationTable t;
    t[0].name = QStringLiteral("色");
    t[0].itemCount = 3;
    for (int i = 0; i < 3; ++i) {
        // The code is i + 1 padded to two digits: i = 0 gives "01", i = 2 gives "03". The screen
        // shows code and name together, so the second item reads "02:青".
        t[0].itemCodes[size_t(i)] = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        t[0].itemNames[size_t(i)] = QStringList{"赤", "青", "緑"}[i];
    }
    t[1].name = QStringLiteral("趣味");
    t[1].itemCount = 2;
    t[1].itemCodes[0] = "01";
    t[1].itemNames[0] = "釣り";
    t[1].itemCodes[1] = "02";
    t[1].itemNames[1] = "登山";
    // Entries 2 and 3 get a count of zero and no name; lstZok3 must then stay empty.
    for (int n = 2; n < 4; ++n)
        t[size_t(n)].itemCount = 0;
    return t;
}

// Plays the host of the screen. The installation is a member, so it exists before SetUp and
// outlives TearDown. hostRecord is what the host holds: tests put a record in it, and the accept
// hook overwrites it with what the screen hands back.
struct ScreenFixture : ::testing::Test {
    SelectionInstallation inst;
    int accepted = 0, cancelled = 0;
    ConditionRecord hostRecord;

    void SetUp() override
    {
        resetConditionModule();
        setConditionClassificationTable(sampleTable());
        // The accept hook counts the call and then fetches the record with "GT", as a host would
        // after F12. The cancel hook just counts, so after Esc hostRecord is still what the test
        // put there.
        setConditionScreenHooks({[this] {
                                     ++accepted;
                                     hostRecord = SP_RunConditionScreen("GT", "", hostRecord);
                                 },
                                 [this] { ++cancelled; }});
        // Comes after the table is set, because this call is the one expected to fill the
        // classification lists from it.
        SP_RunConditionScreen("JB", "", ConditionRecord());
    }
    void TearDown() override
    {
        // The hooks hold a pointer to this fixture object, which is destroyed after each test.
        // They are replaced by empty ones here so that no later key press calls into a dead
        // fixture.
        resetConditionModule();
        setConditionScreenHooks({});
    }
    ConditionScreenForm *form() { return conditionScreen(); }
    // Shows the record as the host does and waits until the screen takes the keys.
    void open(const char *mode, const ConditionRecord &r)
    {
        SP_RunConditionScreen("YS", mode, r);
        form()->activateWindow();
        // Focus checks and key presses depend on this wait: QApplication::focusWidget() is null as
        // long as no window of the program is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form()));
    }
    // Finds a control by object name. A missing name, or a control of another type than T, is
    // reported with the name, but the null pointer is still returned, so the caller's next access
    // would crash the run. Keep names and types in step with the form.
    template <class T = QWidget> T *c(const QString &name)
    {
        T *w = form()->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLineEdit *text(const char *n) { return c<QLineEdit>(QString::fromLatin1(n)); }
    void clickOption(const char *name) { c<QRadioButton>(QString::fromLatin1(name))->click(); }
    ConditionRecord sample()
    {
        // Starts from the defaults and sets fields of several kinds. r[1] to r[3] are the option
        // and the two ends of the KihKai item, r[37] is a month and day without a year, r[77] is
        // the option of classification 1. Its item flags start at r[78], so r[79] ticks the second
        // item.
        ConditionRecord r = defaultConditions();
        r[0] = ConditionVersionTag;
        r[1] = "2";
        r[2] = "0000010";
        r[3] = "0000200";
        r[5] = "2";
        r[7] = "20240105";
        r[8] = "20240301";
        r[14] = "東京";
        r[22] = "1";
        r[37] = "0229";
        r[39] = "100";
        r[63] = "2";
        r[77] = "2";
        r[79] = "1";
        return r;
    }
};

} // namespace

TEST_F(ScreenFixture, JbFillsListsAndLeavesEverythingElse)
{
    EXPECT_EQ(c<QListWidget>("lstZok1")->count(), 3);
    EXPECT_EQ(c<QListWidget>("lstZok1")->item(1)->text(), QStringLiteral("02:青"));
    EXPECT_EQ(c<QListWidget>("lstZok3")->count(), 0);
    EXPECT_EQ(c<QWidget>("frmBun2")->property("title").toString(), QStringLiteral("趣味"));
    EXPECT_EQ(classificationNames()[0], QStringLiteral("色"));
    EXPECT_EQ(conditionItemNames()[1][1], QStringLiteral("登山"));
    EXPECT_FALSE(form()->isVisible());
    EXPECT_EQ(c<QLabel>("lblKen")->text(), QStringLiteral("件数"));
    // After the first call page 4 is in front, not page 0. Tests that need a control of another
    // page to take the focus must turn to that page first.
    EXPECT_EQ(c<QTabWidget>("SSTab1")->currentIndex(), 4);
    EXPECT_EQ(c<QWidget>("imgHDCopy")->objectName(), QStringLiteral("imgHDCopy"));
}

// Follows one record all the way round: host to controls, edits on the controls, F12, the accept
// hook, "GT", and back into hostRecord. It then checks that the same record went to the file of
// the last input.
TEST_F(ScreenFixture, ShowsTheRecordAndF12HandsTheEditBack)
{
    msgbox::Recorder boxes;
    hostRecord = sample();
    open("", hostRecord);
    ASSERT_TRUE(form()->isVisible());
    EXPECT_TRUE(c<QRadioButton>("optKihKai_2")->isChecked());
    EXPECT_EQ(text("txtKihKai_F")->text(), QStringLiteral("0000010"));
    EXPECT_TRUE(c<QRadioButton>("optKihSeI_A_2")->isChecked());
    // number() is the date as one integer, year * 10000 + month * 100 + day, so 5 January 2024
    // gives 20240105.
    EXPECT_EQ(c<widgets::DateEntry>("imdSeiFR")->number(), 20240105);
    // The record holds just "0229". The box needs a full date and puts 1996 in front, a leap year,
    // so that 29 February exists.
    EXPECT_EQ(c<widgets::DateEntry>("imdTosBar_A")->number(), 19960229);
    EXPECT_TRUE(c<QCheckBox>("chkTosTuk_2")->isChecked());
    EXPECT_EQ(c<QSlider>("sldPinGen_F")->value(), 100);
    EXPECT_TRUE(c<QRadioButton>("optDmkYNo_2")->isChecked());
    EXPECT_EQ(c<QListWidget>("lstZok1")->item(1)->checkState(), Qt::Checked);
    EXPECT_FALSE(c<QListWidget>("List1")->count() == 0);

    // The user edits: address with spaces, a new range, a classification item.
    clickOption("optKihAdr_2");
    text("txtKihAdr_A")->setText("  新宿 ");
    // This box never has the focus here, so the zero padding done on leaving a box does not run,
    // and "300" comes back from F12 as typed and not as "0000300".
    text("txtKihKai_T")->setText("300");
    // Row 2 is the third item. The flags of the first classification start at field 78, so this
    // tick must come back in field 78 + 2 = 80.
    c<QListWidget>("lstZok1")->item(2)->setCheckState(Qt::Checked);
    // The spaces around the address are cut when the record is read from the controls; the text
    // set above still had them.
    EXPECT_EQ(conditionScreenRecord()[14], QStringLiteral("新宿"));

    text("txtKihAdr_A")->setFocus();
    // The key goes to the text box and not to the form, so this also shows that F12 works while an
    // input has the focus.
    QTest::keyClick(text("txtKihAdr_A"), Qt::Key_F12);
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.lastText().toStdString();
    EXPECT_EQ(accepted, 1);
    EXPECT_FALSE(form()->isVisible());
    EXPECT_EQ(hostRecord[13], QStringLiteral("2"));
    EXPECT_EQ(hostRecord[14], QStringLiteral("新宿"));
    EXPECT_EQ(hostRecord[3], QStringLiteral("300"));
    EXPECT_EQ(hostRecord[80], QStringLiteral("1"));
    EXPECT_EQ(hostRecord[81], QStringLiteral("0")); // behind the list's last item
    EXPECT_EQ(hostRecord[37], QStringLiteral("0229"));
    EXPECT_EQ(hostRecord[0], QString::fromLatin1(ConditionVersionTag));
    // The last input is kept for the next showing.
    EXPECT_EQ(SP_ReadConditionFile(lastConditionsFilePath(), ""), hostRecord);

    // Any other action shows that last input, whatever record is passed.
    SP_RunConditionScreen("SR", "", defaultConditions());
    SP_RunConditionScreen("", "", defaultConditions());
    EXPECT_TRUE(form()->isVisible());
    EXPECT_EQ(text("txtKihAdr_A")->text(), QStringLiteral("新宿"));
    // Compares the full record, so a field that was lost or changed on the way through the file
    // and the controls shows up even if no line above looks at it.
    EXPECT_EQ(conditionScreenRecord(), hostRecord);
}

// Esc must undo a text edit and an option change, call the cancel hook once and leave the accept
// hook alone.
TEST_F(ScreenFixture, EscGivesTheBackupBackAndWritesNothing)
{
    hostRecord = sample();
    SP_RunConditionScreen("SR", "", hostRecord); // the host's record on the hidden screen
    open("P1", hostRecord);
    text("txtKihKai_F")->setText("999");
    clickOption("optKihKai_1");
    c<QWidget>("optKihKai_1")->setFocus();
    // Sent to a radio button, so that Esc is tested from a control other than a text box.
    QTest::keyClick(c<QWidget>("optKihKai_1"), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(accepted, 0);
    EXPECT_FALSE(form()->isVisible());
    EXPECT_TRUE(c<QRadioButton>("optKihKai_2")->isChecked());
    EXPECT_EQ(text("txtKihKai_F")->text(), QStringLiteral("0000010"));
    EXPECT_EQ(conditionScreenRecord()[2], QStringLiteral("0000010"));
    // The screen was opened in mode "P1"; cancelling has to clear the mode as well, or it would
    // stay in force after the window is gone.
    EXPECT_EQ(currentScreenMode(), QString());
    // Holds in two cases: the file does not exist, or it exists with zero bytes. Nothing but
    // written content makes it fail.
    EXPECT_FALSE(QFile::exists(lastConditionsFilePath()) && QFileInfo(lastConditionsFilePath()).size() > 0);
}

TEST_F(ScreenFixture, ClAndGtWithoutTheScreen)
{
    // sample() has "2" in field 63. The "DM" mode overrides it with "1" and sets field 62 to "3",
    // while "P1" below leaves field 62 at "1".
    const ConditionRecord r = SP_RunConditionScreen("CL", "DM", sample());
    EXPECT_EQ(r[62], QStringLiteral("3"));
    EXPECT_EQ(r[63], QStringLiteral("1"));
    EXPECT_EQ(SP_RunConditionScreen("CL", "P1", sample())[62], QStringLiteral("1"));
    EXPECT_FALSE(form()->isVisible());
    // The form is hidden here, so isVisible() would be false for each of its children.
    // isVisibleTo(form()) asks whether the control would show once the form does.
    EXPECT_TRUE(c<QWidget>("picHelp9")->isVisibleTo(form()));
    EXPECT_EQ(c<QLabel>("lblHelp9")->text(), QStringLiteral("ＤＭを拒否している人は対象になりません"));
    EXPECT_FALSE(c<QWidget>("cmdDebug")->isVisibleTo(form()));
}

// The record has two faults on different pages. The first F12 must report the first of them alone;
// once that is mended, the second F12 must reach the other.
TEST_F(ScreenFixture, ValidationStopsAtTheFirstFaultWithItsPageAndFocus)
{
    msgbox::Recorder boxes;
    ConditionRecord r = defaultConditions();
    r[33] = "2";
    // The range runs from -5 to 3. The minus sign is refused as not being a digit, and the focus
    // must go to the lower box that holds it.
    r[34] = "-5";
    r[35] = "3";
    r[98] = "2"; // classification 2 on, nothing chosen
    hostRecord = r;
    open("", r);
    c<QTabWidget>("SSTab1")->setCurrentIndex(1);
    text("txtTosNen_T")->setFocus();
    // Turns away from the page with the fault before F12. The check has to bring page 1 to the
    // front itself, since a control on a hidden page cannot take the focus.
    c<QTabWidget>("SSTab1")->setCurrentIndex(4);
    // The page change may have moved the focus, so the key is sent to whichever control has it
    // now.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    // One box for two faults: the check stops at the first. This is an ASSERT because shown[0] is
    // read below.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数字以外は指定できません(マイナスも指定できません)"));
    EXPECT_EQ(boxes.shown[0].icon, msgbox::Icon::Critical);
    EXPECT_EQ(c<QTabWidget>("SSTab1")->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), c<QWidget>("txtTosNen_F"));
    EXPECT_TRUE(form()->isVisible());
    EXPECT_EQ(accepted, 0);

    // With 2 to 3 the range is valid, so the check now runs on to classification 2, which is
    // switched on with no item ticked.
    text("txtTosNen_F")->setText("2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("趣味の項目を１つ以上してください"));
    EXPECT_EQ(c<QTabWidget>("SSTab1")->currentIndex(), 6);
    EXPECT_EQ(QApplication::focusWidget(), c<QWidget>("lstZok2"));
    EXPECT_EQ(accepted, 0);
}

// Runs the checks on a plain view without a window. Each case changes a few controls of a valid
// base and names the message, the control to focus and the page; a case that passes has empty
// texts and page -1.
TEST(ConditionValidation, CasesInTableOrder)
{
    struct Case {
        std::function<void(ConditionView &)> set;
        QString message;
        QString focus;
        int page;
    };
    auto base = [] {
        ConditionView v = SP_ConditionsToScreen(ResetConditions(ConditionRecord()), ConditionView());
        // Two unticked items for classification 1, so that switching it on gives the fault
        // "nothing chosen".
        v.lists[0] = {false, false};
        return v;
    };
    // The edge cases are worth knowing before a change. 0 to 0 counts as no range, and 10 to 5 is
    // refused as reversed, yet 5 to 0 passes, so an upper end of 0 is not compared. Spaces around
    // a number are allowed, and a postal code of two digits is enough. An item whose option is 1
    // is not checked at all, so "x" and "-1" pass there.
    const QList<Case> cases = {
        {[](ConditionView &v) { v.options["optTosNen"] = 2; v.texts["txtTosNen_F"] = "0"; v.texts["txtTosNen_T"] = "0"; },
         "範囲を指定してください", "txtTosNen_F", 1},
        {[](ConditionView &v) { v.options["optPinGen"] = 3; v.texts["txtPinGen_F"] = "10"; v.texts["txtPinGen_T"] = "5"; },
         "範囲の指定が間違っています。", "txtPinGen_F", 2},
        {[](ConditionView &v) { v.options["optPinGen"] = 3; v.texts["txtPinGen_F"] = " 5 "; v.texts["txtPinGen_T"] = "0"; },
         "", "", -1},
        {[](ConditionView &v) { v.options["optKihZip"] = 2; }, "指定してください", "txtKihZip_A", 0},
        {[](ConditionView &v) { v.options["optKihZip"] = 2; v.texts["txtKihZip_A"] = "12"; }, "", "", -1},
        {[](ConditionView &v) { v.options["optTosTuk"] = 2; }, "１つは指定してください", "chkTosTuk_1", 1},
        {[](ConditionView &v) { v.options["optEmlSbt"] = 2; v.options["optEmlOSR"] = 1; },
         "１つは指定してください", "chkEmlSbt_1", 4},
        {[](ConditionView &v) { v.options["optEmlSbt"] = 2; v.options["optEmlOSR"] = 1; v.checks["chkEmlSbt_2"] = true; },
         "メール送信許諾が　指定しない　の場合は指定できません", "chkEmlSbt_1", 4},
        {[](ConditionView &v) { v.options["optTosBar"] = 4; }, "指定してください", "imdTosBar_A", 1},
        {[](ConditionView &v) { v.options["optKihKai"] = 1; v.texts["txtKihKai_F"] = "x"; v.texts["txtKihKai_T"] = "-1"; },
         "", "", -1},
        {[](ConditionView &v) { v.options["optBun1"] = 2; }, "色の項目を１つ以上してください", "lstZok1", 6},
        {[](ConditionView &v) {
             // Two faults at once: the expected answer is that of optMisBan on page 0, not that of
             // optBun1 on page 6, whichever was set first.
             v.options["optMisBan"] = 2; // first in table order
             v.options["optBun1"] = 2;
         },
         "指定してください", "txtMisBan_A", 0},
    };
    for (int i = 0; i < cases.size(); ++i) {
        // A fresh view for each case, so the changes of one cannot leak into the next.
        ConditionView v = base();
        cases[i].set(v);
        const ValidationResult r = ValidateConditions(v, {"色", "趣味", "", ""});
        EXPECT_EQ(r.message, cases[i].message) << i;
        EXPECT_EQ(r.focus, cases[i].focus) << i;
        EXPECT_EQ(r.page, cases[i].page) << i;
        EXPECT_EQ(r.status, cases[i].message.isEmpty() ? "OK" : "NG") << i;
    }
}

// Sends awkward values to the controls and back. The record that returns is not the one sent:
// values the controls cannot show come back in the form the controls have.
TEST(ConditionTransfer, ValueFormsBothWays)
{
    ConditionRecord r = ResetConditions(ConditionRecord());
    r[0] = "TAG";
    r[5] = "";       // not "1": shows 女
    r[7] = "20230230"; // no such day: empty box
    r[37] = "";
    r[63] = "3";     // no such button: the group stays
    r[76] = " メモ ";
    // The view before the transfer. Its optDmkYNo stands at 1, and as "3" in field 63 matches no
    // button, this 1 must survive and come back as "1".
    ConditionView before;
    before.options["optDmkYNo"] = 1;
    const ConditionView v = SP_ConditionsToScreen(r, before);
    EXPECT_EQ(v.option("optKihSeI_A"), 2);
    EXPECT_EQ(v.dates["imdSeiFR"], 0);
    EXPECT_EQ(v.dates["imdTosBar_A"], 0);
    EXPECT_EQ(v.option("optDmkYNo"), 1);
    // The old record goes in as well, since the view does not supply all fields: the tag "TAG" in
    // field 0 has to come through from it.
    const ConditionRecord back = SP_ConditionsFromScreen(v, r);
    EXPECT_EQ(back[0], QStringLiteral("TAG"));
    EXPECT_EQ(back[5], QStringLiteral("2"));
    // An empty full date comes back as "0", but the empty month and day in field 37 comes back as
    // an empty text. The two kinds of date box differ here.
    EXPECT_EQ(back[7], QStringLiteral("0"));
    EXPECT_EQ(back[37], QString());
    EXPECT_EQ(back[63], QStringLiteral("1"));
    EXPECT_EQ(back[76], QStringLiteral("メモ"));
    // Fields 78 to 97 are the 20 item flags of classification 1. With no item ticked, the whole
    // run is written as "0", not left empty.
    for (int i = 78; i <= 97; ++i)
        EXPECT_EQ(back[i], QStringLiteral("0"));
}

// The result has two maps keyed by control name: enabled, and off for the grey background. A name
// that is absent from a map means that the refresh leaves that property of the control alone,
// which is why some checks use contains().
TEST(ConditionEnabling, ByItemModeAndScreenMode)
{
    ConditionView v = SP_ConditionsToScreen(ResetConditions(ConditionRecord()), ConditionView());
    v.options["optPinGen"] = 2;
    v.options["optPinRai"] = 3;
    v.options["optBun2"] = 4;
    ScreenEnabling e = SP_RefreshEnabling(v, "");
    EXPECT_TRUE(e.enabled["sldPinGen_T"]);
    EXPECT_FALSE(e.off["txtPinGen_F"]);
    EXPECT_FALSE(e.enabled["txtKihKai_F"]);
    EXPECT_TRUE(e.off["txtKihKai_F"]);
    EXPECT_FALSE(e.off.contains("optKihSeI_A_1")); // value buttons keep their colour
    EXPECT_TRUE(e.enabled["imdPinRai_F"]);
    EXPECT_FALSE(e.enabled["cmdBunKai0_0"]);
    EXPECT_TRUE(e.enabled["cmdBunKai1_1"]);
    EXPECT_FALSE(e.off["lstZok2"]);
    EXPECT_FALSE(e.enabled.contains("optDmkOSR_1"));

    // The view is the same as above, where option 3 enabled imdPinRai_F. The mode outranks the
    // option: in "P1" the boxes and buttons of this item are locked.
    e = SP_RefreshEnabling(v, "P1");
    EXPECT_FALSE(e.enabled["imdPinRai_F"]);
    EXPECT_TRUE(e.off["txtPinRai_X"]);
    EXPECT_FALSE(e.enabled["optPinRai_4"]);
    e = SP_RefreshEnabling(v, "DM");
    EXPECT_FALSE(e.enabled["optDmkOSR_3"]);
    EXPECT_FALSE(e.enabled["optDmkYNo_2"]);
    EXPECT_FALSE(e.enabled.contains("optEmlOSR_1"));
    // The lower-case "el" is not taken as the mode "EL": the e-mail permission buttons stay out of
    // the map, just as in a mode that does not concern them.
    e = SP_RefreshEnabling(v, "el");
    EXPECT_FALSE(e.enabled.contains("optEmlOSR_1"));
}

// The same rules on real controls: choosing an option must enable its inputs, change their colour
// and drop the old count.
TEST_F(ScreenFixture, RefreshEnablesTheControlsOnScreen)
{
    open("DM", defaultConditions());
    EXPECT_FALSE(c<QWidget>("txtPinUse_F")->isEnabled());
    EXPECT_FALSE(c<QWidget>("optDmkOSR_2")->isEnabled());
    // A mark to be wiped out. Choosing an option changes the conditions, so a count shown for the
    // old ones must go.
    c<QLabel>("lblKen")->setText("x");
    clickOption("optPinUse_2");
    EXPECT_TRUE(c<QWidget>("txtPinUse_F")->isEnabled());
    EXPECT_TRUE(c<QWidget>("cmdPinUse_T")->isEnabled());
    EXPECT_EQ(c<QWidget>("txtPinUse_F")->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(c<QWidget>("txtPinGen_F")->palette().color(QPalette::Base), ConditionScreenForm::offColour());
    EXPECT_EQ(c<QLabel>("lblKen")->text(), QString());
    EXPECT_EQ(conditionScreenRecord()[44], QStringLiteral("2"));
    // Months box: the slider follows, the count label stays.
    c<QLabel>("lblKen")->setText("x");
    c<QSlider>("sldKihHjm")->setValue(7);
    EXPECT_EQ(text("txtKihHjm_X")->text(), QStringLiteral("7"));
    EXPECT_EQ(c<QLabel>("lblKen")->text(), QStringLiteral("x"));
}

TEST_F(ScreenFixture, FormHelpersPresetsMinMaxAndLeavingBoxes)
{
    open("", defaultConditions());
    clickOption("optPinRai_2");
    c<QAbstractButton>("cmdSetA1")->click();
    const QDate today = QDate::currentDate();
    // Going to day 1 before stepping back a month avoids short months. On 15 March 2024 this gives
    // 1 February 2024, and the preset then runs from there to 15 March.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    EXPECT_EQ(c<widgets::DateEntry>("imdPinRai_F")->number(), first.toString("yyyyMMdd").toInt());
    EXPECT_EQ(c<widgets::DateEntry>("imdPinRai_T")->number(), today.toString("yyyyMMdd").toInt());
    clickOption("optDmkHKs_2");
    c<QAbstractButton>("cmdDmkHKs_F")->click();
    c<QAbstractButton>("cmdDmkHKs_T")->click();
    EXPECT_EQ(text("txtDmkHKs_F")->text(), QStringLiteral("0"));
    EXPECT_EQ(text("txtDmkHKs_T")->text(), QStringLiteral("999"));

    // The boxes used next are on page 0 and must be visible to take the focus.
    c<QTabWidget>("SSTab1")->setCurrentIndex(0);
    clickOption("optKihKai_2");
    clickOption("optMisBan_2");
    text("txtKihKai_F")->setFocus();
    text("txtKihKai_F")->setText("123");
    // Moving the focus away is what triggers the padding: "123" in the box just left becomes the
    // seven digits "0000123".
    text("txtMisBan_A")->setFocus();
    EXPECT_EQ(text("txtKihKai_F")->text(), QStringLiteral("0000123"));
    clickOption("optKihHjm_2"); // its date boxes take the focus while the item is used
    c<QWidget>("imdSeiFR")->setFocus();
    // This box was left without typing and shows its four digits as zeros.
    EXPECT_EQ(text("txtMisBan_A")->text(), QStringLiteral("0000"));
    // The help picture belongs to the date box that has the focus now; it must vanish as soon as
    // the focus moves to txtKihKai_T.
    EXPECT_TRUE(c<QWidget>("picHelp2")->isVisible());
    text("txtKihKai_T")->setFocus();
    EXPECT_FALSE(c<QWidget>("picHelp2")->isVisible());

    clickOption("optBun1_2");
    c<QAbstractButton>("cmdBunKai0_0")->click();
    EXPECT_EQ(conditionScreenRecord()[80], QStringLiteral("1"));
    // Ticking all items must not leave a row selected in the list.
    EXPECT_EQ(c<QListWidget>("lstZok1")->currentRow(), -1);
}

TEST_F(ScreenFixture, CountShowsFullWidthNumber)
{
    msgbox::Recorder boxes;
    inst.addCustomer("0000001");
    // This customer differs in M1KhSeib and is there to be left out, so the count must be 1 and
    // not 2.
    inst.addCustomer("0000002", [](CustomerRecord &r) { r.M1KhSeib = "2"; });
    ConditionRecord r = defaultConditions();
    r[4] = "3";
    r[5] = "1";
    open("", r);
    QStringList steps;
    QString stepShown;
    // The wait window shows the steps while the count runs.
    ExtractionOptions watch;
    // Runs inside the count, while the wait window is open. It notes each step and reads the label
    // of the window at that moment, because the window no longer exists once the call returns.
    watch.onStep = [&](const QString &step) {
        steps << step;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "Tyu_OMatI" && w->isVisible()) {
                stepShown = w->findChild<QLabel *>("lblKen")->text();
                EXPECT_EQ(tavtest::layoutFaultText(w), "");
            }
    };
    const ExtractionResult counted = SP_RunExtractionWithWindow(inst.db(), "KN", r, QString(), QString(), 0, watch);
    EXPECT_EQ(counted.found, 1);
    EXPECT_EQ(steps.first(), QStringLiteral("Step  1"));
    // The label was read after the last step was reported, so equality means that the window kept
    // up with the steps and did not stop at an early one.
    EXPECT_EQ(stepShown, steps.last());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QStringLiteral("Tyu_OMatI"));
    c<QAbstractButton>("cmdF1")->click();
    EXPECT_EQ(c<QLabel>("lblKen")->text(), QStringLiteral("該当 １ 人"));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("該当お客様数は、\r１ 人\rです。"));
    // The thousands separator is full width too, so 12345 becomes six full-width characters.
    EXPECT_EQ(fullWidthCount(12345), QStringLiteral("１２，３４５"));
    EXPECT_EQ(fullWidthCount(0), QStringLiteral("０"));
    EXPECT_TRUE(form()->isVisible());
}

// A value typed into a plain text box counts at once on F1 and shows in the
// summary, without any other click: the count reads the screen, not the last
// record a notice left.
TEST_F(ScreenFixture, TypedTextCountsOnF1AndShowsInTheSummary)
{
    struct Case {
        const char *option;
        QList<QPair<const char *, QString>> typed;
        QString summaryShows;
    };
    const QList<Case> cases = {
        {"optKihKai_3", {{"txtKihKai_F", "0000002"}, {"txtKihKai_T", "0000003"}}, "0000002"},
        {"optMisBan_3", {{"txtMisBan_A", "0007"}}, "0007"},
        {"optKihZip_3", {{"txtKihZip_A", "530"}}, "530"},
        {"optKihAdr_3", {{"txtKihAdr_A", QStringLiteral("大阪")}}, QStringLiteral("大阪")},
        {"optKhmemo_3", {{"txtKhmemo_A", QStringLiteral("常連")}}, QStringLiteral("常連")},
    };
    // The customer that none of the cases may count. The next two match all five, so each case
    // must give 2.
    inst.addCustomer("0000001");
    for (const char *n : {"0000002", "0000003"})
        inst.addCustomer(n, [](CustomerRecord &r) {
            r.M1MisBan = "0007";
            // Postal code, address and memo are longer than what is typed ("530" against
            // "5300001"), so these cases also need a match on part of the value.
            r.M1KhZIPC = "5300001";
            r.M1KhADD1 = QStringLiteral("大阪府");
            r.M1KhMemo = QStringLiteral("常連のお客様");
        });
    for (const Case &k : cases) {
        SCOPED_TRACE(k.option);
        msgbox::Recorder boxes;
        open("", defaultConditions());
        clickOption(k.option);
        for (const auto &t : k.typed) {
            text(t.first)->setFocus();
            for (const QChar ch : t.second) { // keys as an input method delivers them
                // Key code 0 with the character as its text: the line edit inserts the text, as it
                // would for a character without a key of its own, such as kanji.
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(QApplication::focusWidget(), &key);
            }
        }
        // Read before F1 is pressed, so the summary must already follow from the typing alone.
        QStringList summary;
        for (int i = 0; i < c<QListWidget>("List1")->count(); ++i)
            summary << c<QListWidget>("List1")->item(i)->text();
        EXPECT_TRUE(summary.join('|').contains(k.summaryShows)) << summary.join('|').toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        EXPECT_EQ(c<QLabel>("lblKen")->text(), QStringLiteral("該当 ２ 人"));
        // Closes the screen, so that the next case opens it again from the default conditions.
        c<QAbstractButton>("cmdEsc")->click();
    }
}

TEST_F(ScreenFixture, ClearAllKeepsValuesAndTheHostsItems)
{
    ConditionRecord r = sample();
    // An item that the "P1" mode keeps for the host: the clearing below must leave it at option 2
    // while optKihKai goes back to 1.
    r[47] = "2";
    r[48] = "20240101";
    {
        // Lives in its own block, so that its Cancel answer ends before the recorder with Ok takes
        // over.
        msgbox::Recorder cancel(msgbox::Answer::Cancel);
        open("P1", r);
        ClearAllConditions();
        EXPECT_TRUE(c<QRadioButton>("optKihKai_2")->isChecked());
    }
    msgbox::Recorder ok(msgbox::Answer::Ok);
    ClearAllConditions();
    EXPECT_EQ(ok.lastText(), QStringLiteral("すべてを指定しないにしてもよろしいですか？"));
    EXPECT_TRUE(c<QRadioButton>("optKihKai_1")->isChecked());
    EXPECT_TRUE(c<QRadioButton>("optPinRai_2")->isChecked());
    // Clearing resets the options, not the values: the number typed earlier stays in its box.
    EXPECT_EQ(text("txtKihKai_F")->text(), QStringLiteral("0000010"));
    EXPECT_EQ(conditionScreenRecord()[1], QStringLiteral("1"));

    open("DM", r);
    ClearAllConditions();
    // After the clearing the values forced by the "DM" mode must be in place again, not the plain
    // defaults.
    EXPECT_EQ(conditionScreenRecord()[62], QStringLiteral("3"));
    EXPECT_EQ(conditionScreenRecord()[63], QStringLiteral("1"));
}

TEST_F(ScreenFixture, TemplateSavedAndReadThroughTheChooser)
{
    msgbox::Recorder boxes(msgbox::Answer::Ok);
    const QString path = inst.work + "春.T01";
    TemplateChoice next{path, "WR"};
    setTemplateChooserFunction([&next](const QString &kind) {
        EXPECT_EQ(kind, QStringLiteral("T01"));
        return next;
    });
    ConditionRecord r = sample();
    open("", r);
    ConditionTemplateButton();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), ConditionFileRecordLength);

    // Opens with the defaults, so that 0000010 in the box afterwards can have come from no other
    // place than the template.
    open("EL", defaultConditions());
    next.action = "RE";
    ConditionTemplateButton();
    setTemplateChooserFunction({});
    EXPECT_TRUE(form()->isVisible());
    EXPECT_EQ(text("txtKihKai_F")->text(), QStringLiteral("0000010"));
    EXPECT_EQ(conditionScreenRecord()[63], QStringLiteral("2")); // the template's DM value kept
    EXPECT_EQ(conditionScreenRecord()[69], QStringLiteral("3")); // e-mail permission forced
    EXPECT_EQ(conditionScreenRecord()[70], QStringLiteral("1"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ScreenFixture, TemplateWindowReadsAndSaves)
{
    msgbox::Recorder boxes(msgbox::Answer::Ok);
    // The content does not matter: the window lists files by name and picks one, and the reading
    // is the caller's work.
    tavtest::writeAll(inst.work + "夏.T01", "x");
    tavtest::writeAll(inst.work + "秋.T01", "x");
    TemplateChooserForm f;
    f.open("T01", inst.work);
    auto *list = f.findChild<QListWidget *>("List1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(tavtest::layoutFaultText(&f), "");
    auto *name = f.findChild<QLineEdit *>("txtSyosiki");
    name->setText("冬");
    // Reading a name that has no file shows a message and leaves the action at "NG", so the caller
    // does nothing.
    f.findChild<QAbstractButton *>("cmdF6")->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("テンプレートにありません"));
    EXPECT_EQ(f.choice().action, QStringLiteral("NG"));
    // Saving accepts the same new name after the question is answered with Ok. No file is written
    // here; the choice just carries the action and the path.
    f.findChild<QAbstractButton *>("cmdF8")->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("テンプレートに保存します。いいですか？"));
    EXPECT_EQ(f.choice().action, QStringLiteral("WR"));
    EXPECT_EQ(f.choice().path, inst.work + "冬.T01");

    // Opening again must forget the earlier "WR", or a window closed without a choice would repeat
    // the last save.
    f.open("T01", inst.work);
    EXPECT_EQ(f.choice().action, QStringLiteral("NG"));
    // A real click at the middle of the first row. visualItemRect() is in coordinates of the
    // viewport, so the click has to go to the viewport and not to the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    const QString picked = name->text();
    // Either name is accepted, since the test does not depend on the order of the list.
    EXPECT_TRUE(picked == "夏" || picked == "秋") << picked.toStdString();
    f.findChild<QAbstractButton *>("cmdF6")->click();
    EXPECT_EQ(f.choice().action, QStringLiteral("RE"));
    EXPECT_EQ(f.choice().path, inst.work + picked + ".T01");

    // The leading star asks for the read-only form: saving is disabled, and the star stays in the
    // title.
    f.open("*T01", inst.work);
    EXPECT_FALSE(f.findChild<QWidget *>("cmdF8")->isEnabled());
    EXPECT_TRUE(f.windowTitle().endsWith("*.T01"));
}

TEST_F(ScreenFixture, HelpWindowOpensOnce)
{
    open("", defaultConditions());
    c<QAbstractButton>("cmdHelp")->click();
    QWidget *first = conditionHelpWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tavtest::layoutFaultText(first), "");
    EXPECT_EQ(first->windowTitle(), QStringLiteral("抽出条件の説明"));
    c<QAbstractButton>("cmdHelp")->click();
    // The second click must bring back the same window and not create another.
    EXPECT_EQ(conditionHelpWindow(), first);
    first->resize(300, 10);
    // Lets the pending resize and layout events run before the height is read.
    QApplication::processEvents();
    // The picture takes the window height less 20: 500 gives 480, and a height of 10 would give
    // -10, which is held at 0.
    EXPECT_EQ(first->findChild<QWidget *>("imgHDCopy")->height(), 0);
    first->resize(400, 500);
    QApplication::processEvents();
    EXPECT_EQ(first->findChild<QWidget *>("imgHDCopy")->height(), 480);
    first->findChild<QAbstractButton *>("Command1")->click();
    EXPECT_FALSE(first->isVisible());
}

TEST_F(ScreenFixture, FixedWindowOfItsSizeWithEveryControlReachable)
{
    open("", sample());
    EXPECT_EQ(form()->size(), QSize(1040, 680));
    EXPECT_EQ(form()->minimumSize(), form()->maximumSize()); // a fixed single border
    EXPECT_TRUE(form()->windowFlags() & Qt::Tool);           // no task-bar entry of its own
    EXPECT_FALSE(form()->windowFlags() & Qt::WindowMaximizeButtonHint);
    auto *tabs = c<QTabWidget>("SSTab1");
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        // A page is laid out when it is first shown, so the events have to run before its layout
        // is checked.
        QApplication::processEvents();
        SCOPED_TRACE(page);
        // Every page fits the window (a tall one scrolls inside), nothing covers
        // or cuts another control, and the hard-copy picture is clear of the buttons.
        EXPECT_EQ(tavtest::layoutFaultText(form()), "");
        for (const char *name : {"cmdF1", "cmdF12", "cmdEsc", "imgHDCopy"}) {
            // The control may sit inside other containers, so its corner is mapped to the form
            // before the rectangles are compared.
            QWidget *w = c<QWidget>(QString::fromLatin1(name));
            EXPECT_TRUE(form()->rect().contains(QRect(w->mapTo(form(), QPoint(0, 0)), w->size()))) << name;
        }
    }
}

// Both Return and Enter on the keypad must press the focused button. Each button's own effect
// proves the press.
TEST_F(ScreenFixture, EnterOnAFocusedButtonPressesIt)
{
    open("", sample());
    c<QTabWidget>("SSTab1")->setCurrentIndex(6);
    auto *all = c<QPushButton>("cmdBunKai0_0");
    all->setFocus();
    QTest::keyClick(all, Qt::Key_Return);
    for (int i = 0; i < c<QListWidget>("lstZok1")->count(); ++i)
        EXPECT_EQ(c<QListWidget>("lstZok1")->item(i)->checkState(), Qt::Checked);
    c<QTabWidget>("SSTab1")->setCurrentIndex(2);
    // Choosing the option first enables the button; a disabled one would not take the focus.
    clickOption("optPinGen_2");
    auto *max = c<QPushButton>("cmdPinGen_T");
    max->setFocus();
    QTest::keyClick(max, Qt::Key_Enter);
    EXPECT_EQ(text("txtPinGen_T")->text(), QStringLiteral("99999"));
    // Answers the question with Cancel. The box appearing is proof enough that the key pressed the
    // button.
    msgbox::Recorder boxes(msgbox::Answer::Cancel);
    auto *clear = c<QPushButton>("cmdAllDel");
    clear->setFocus();
    QTest::keyClick(clear, Qt::Key_Return);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("すべてを指定しないにしてもよろしいですか？"));
}

TEST_F(ScreenFixture, DateBoxesShowAndTakeTheirForms)
{
    open("", sample());
    EXPECT_EQ(c<widgets::DateEntry>("imdTosBar_A")->text(), QStringLiteral("02月29日"));
    EXPECT_EQ(c<widgets::DateEntry>("imdSeiFR")->text(), QStringLiteral("2024年01月05日"));
    c<QTabWidget>("SSTab1")->setCurrentIndex(1);
    // Enables the date box, and the line below enables the text box that takes the focus from it
    // later.
    clickOption("optTosTan_2");
    clickOption("optTosNen_2");
    auto *from = c<widgets::DateEntry>("imdTosTan_F");
    from->setFocus();
    from->selectAll();
    // An era date in short form: Reiwa 1 is 2019, so R2 is 2020 and the number becomes 20200203.
    QTest::keyClicks(from, "R2.2.3");
    // Leaving the box turns the typed text into a date and rewrites it in the long era form.
    text("txtTosNen_F")->setFocus();
    EXPECT_EQ(from->number(), 20200203);
    EXPECT_EQ(from->text(), QStringLiteral("令和 02年02月03日"));
    bool captionSaysReiwa = false;
    for (QLabel *l : form()->findChildren<QLabel *>())
        captionSaysReiwa |= l->text() == QStringLiteral("元号(M,T,S,H,R)");
    EXPECT_TRUE(captionSaysReiwa);
}

// The value lines are added after both statements, so the statement part reads the same with and
// without them.
TEST_F(ScreenFixture, DebugClipKeepsItsTextAndListsTheValuesAfterIt)
{
    EXPECT_EQ(conditionSqlClipText("A = ?", "B = ?", {"1"}, {"x", "y"}),
              QStringLiteral("抽出１\r\nA = ?\r\n抽出2(FOR DELETE)\r\nB = ?\r\n抽出１の値: 1\r\n抽出2の値: x, y"));
    EXPECT_EQ(conditionSqlClipText("A", "B"), QStringLiteral("抽出１\r\nA\r\n抽出2(FOR DELETE)\r\nB"));
}

TEST_F(ScreenFixture, AfterEscOnlyConditionsTakenFromAFileGiveWayToTheHostsBackup)
{
    const ConditionRecord before = defaultConditions(), edited = sample();
    struct Case { const char *source; bool restored; };
    // Inside this loop c is the case and hides the fixture's finder c().
    for (const Case &c : {Case{"設定", false}, Case{"前条件", true}, Case{"ＤＭ", true}, Case{"メール", true}}) {
        ConditionRecord held = edited;
        // Puts the edited record on the screen first, so that the last check below can tell
        // whether the screen followed a restore.
        SP_RunConditionScreen("SR", "", held);
        SP_RestoreConditionsAfterCancel(QString::fromUtf8(c.source), before, held);
        // held is changed in place by the call. before and edited are different records, so these
        // two checks together say which of them the host ended up with.
        EXPECT_EQ(held == before, c.restored) << c.source;
        EXPECT_EQ(held == edited, !c.restored) << c.source;
        // The screen shows what the host now holds.
        EXPECT_EQ(conditionScreenRecord() == held, true) << c.source;
    }
}
