/*
 * Drives the input widgets with key and mouse events on real forms, and checks the helpers that
 * judge or fit a form's layout. The input field tests share Form, a small window with a column of
 * controls, so that Enter, arrow and function keys have somewhere to move the focus. Focus is part
 * of what is tested: a DateEntry takes typed text when it is left, and KeyPreview builds on that
 * by moving the focus to a button before clicking it. The form must therefore be shown and active
 * before keys are sent.
 */
#include "common/widgets.h"
#include "common/era.h"
#include "common/formkit.h"
#include "common/testsupport/layoutcheck.h"
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QCheckBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Types text as the keyboard would, one key per character (also Japanese text).
void type(QWidget *w, const QString &text)
{
    // QTest::keyClicks maps characters to keys through Latin-1, which Japanese text does not fit.
    // These events carry the character as their text and no real key code, and go straight to w,
    // whether or not it has the focus.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

struct Form {
    // Declared first because the controls below are created as its children; it also deletes them
    // when the form goes. The order of creation is the focus order: txtA, imdDate, txtB, cmdF12.
    QWidget w;
    widgets::MaskedText *a = new widgets::MaskedText(&w);
    widgets::DateEntry *date = new widgets::DateEntry(&w);
    widgets::MaskedText *b = new widgets::MaskedText(&w);
    QPushButton *f12 = new QPushButton("F12:実行", &w);
    Form()
    {
        a->setObjectName("txtA");
        date->setObjectName("imdDate");
        b->setObjectName("txtB");
        f12->setObjectName("cmdF12");
        auto *lay = new QVBoxLayout(&w);
        // The casts give the list one element type; without them the loop could not deduce it from
        // three different pointer types.
        for (QWidget *c : {static_cast<QWidget *>(a), static_cast<QWidget *>(date), static_cast<QWidget *>(b),
                           static_cast<QWidget *>(f12)})
            lay->addWidget(c);
        w.show();
        // Focus is only given inside an active window. Without the wait,
        // QApplication::focusWidget() could still be null when a test sends its first key.
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

} // namespace

TEST(MaskedText, LengthLimitCountsCp932Bytes)
{
    Form f;
    f.a->setMaxBytes(5);
    f.a->setFocus();
    // Two bytes each: あい makes 4, and う would make 6, over the limit of 5.
    type(f.a, QString::fromUtf8("あいう"));
    EXPECT_EQ(f.a->text(), QString::fromUtf8("あい")); // a third full-width character would make 6 bytes
    // One byte is left after あい, so x goes in and y is refused.
    QTest::keyClicks(f.a, "xy");
    EXPECT_EQ(f.a->text(), QString::fromUtf8("あいx"));
    f.a->clear();
    type(f.a, QString::fromUtf8("ｱｲｳｴｵｶ")); // half-width katakana take one byte each
    EXPECT_EQ(f.a->text(), QString::fromUtf8("ｱｲｳｴｵ"));
}

TEST(MaskedText, KindsRefuseOtherCharacters)
{
    Form f;
    f.a->setKind(widgets::MaskedText::Kind::DigitsOnly);
    f.a->setFocus();
    // The full-width ３ is refused like the letter and the hyphen; the 3 in the result is the
    // half-width one typed last.
    type(f.a, QString::fromUtf8("1a2-３3"));
    EXPECT_EQ(f.a->text(), "123");
    f.b->setKind(widgets::MaskedText::Kind::FullWidthOnly);
    f.b->setFocus();
    // The letter, the half-width space and the half-width katakana are dropped, and typing goes on
    // after each of them.
    type(f.b, QString::fromUtf8("山a田 ｱ太"));
    EXPECT_EQ(f.b->text(), QString::fromUtf8("山田太"));
}

TEST(MaskedText, EnterAndDownMoveOnUpMovesBack)
{
    Form f;
    f.a->setFocus();
    QTest::keyClick(f.a, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.date);
    QTest::keyClick(f.date, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), f.b);
    QTest::keyClick(f.b, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), f.date);
    // With this off, Down leaves the focus where it is.
    f.a->setDownMovesOn(false);
    f.a->setFocus();
    QTest::keyClick(f.a, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), f.a);
}

TEST(MaskedText, MovesOnWhenTypedFull)
{
    Form f;
    f.a->setMaxBytes(3);
    f.a->setAutoTab(true);
    f.a->setFocus();
    QTest::keyClicks(f.a, "12");
    EXPECT_EQ(QApplication::focusWidget(), f.a);
    // The third byte fills the box, and that keystroke itself moves the focus; after two bytes it
    // still stays.
    QTest::keyClicks(f.a, "3");
    EXPECT_EQ(QApplication::focusWidget(), f.date);

    // Without autoTab a full field stays.
    f.b->setMaxBytes(2);
    f.b->setFocus();
    QTest::keyClicks(f.b, "12");
    EXPECT_EQ(QApplication::focusWidget(), f.b);
}

// Ctrl+A selects the whole text and the next key typed replaces it, in a full
// box that moves on when typed full as in any other: selecting is no typing.
TEST(MaskedText, SelectAllThenTypingReplacesTheText)
{
    struct Case {
        int maxBytes;
        bool autoTab;
        QString before, typed, after;
    };
    for (const Case &c : {Case{1, true, "1", "2", "2"}, Case{7, true, "1234567", "9", "9"},
                          Case{7, false, "1234567", "9", "9"}, Case{4, true, "12", "3", "3"},
                          Case{10, false, QStringLiteral("山田"), QStringLiteral("鈴"), QStringLiteral("鈴")}}) {
        SCOPED_TRACE(c.before.toStdString());
        // A new form for each case, so that no focus, text or limit is carried over from the one
        // before.
        Form f;
        f.a->setMaxBytes(c.maxBytes);
        f.a->setAutoTab(c.autoTab);
        f.a->setText(c.before);
        f.a->setFocus();
        QTest::keyClick(f.a, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(f.a->selectedText(), c.before);
        EXPECT_EQ(QApplication::focusWidget(), f.a);
        // Typed into whichever widget has the focus, as a user would: had Ctrl+A moved on, the
        // character would land in another field and the text check below would fail.
        type(QApplication::focusWidget(), c.typed);
        EXPECT_EQ(f.a->text(), c.after);
    }
}

TEST(DateEntry, NumberRefusalAndDisplay)
{
    Form f;
    // 0 stands for an empty date and shows as empty text; other dates are numbers of the form
    // year, month, day, such as 20240229.
    EXPECT_EQ(f.date->property("number").toInt(), 0);
    EXPECT_EQ(f.date->text(), "");
    f.date->setProperty("number", 20240229);
    EXPECT_EQ(f.date->number(), 20240229);
    EXPECT_EQ(f.date->text(), "2024/02/29");
    EXPECT_FALSE(f.date->trySetNumber(20230229)); // no 29 February in 2023
    // Month 13 is refused through the property too, and the earlier date stays.
    f.date->setProperty("number", 20241301);
    EXPECT_EQ(f.date->number(), 20240229);

    f.date->setDisplayForm(widgets::DateForm::Kanji);
    EXPECT_EQ(f.date->text(), QString::fromUtf8("2024年02月29日"));
    f.date->setDisplayForm(widgets::DateForm::MonthDay);
    EXPECT_EQ(f.date->text(), QString::fromUtf8("02月29日"));

    // The era form: era name, then era year, month and day of two digits each;
    // a screen may plug in its own.
    f.date->setDisplayForm(widgets::DateForm::Era);
    // 2024 is the sixth year of 令和, which began in 2019: 2024 - 2018 = 6.
    EXPECT_EQ(f.date->text(), QString::fromUtf8("令和 06年02月29日"));
    widgets::setDateDisplayFunction([](int n, widgets::DateForm form) {
        return form == widgets::DateForm::Era ? QStringLiteral("ERA%1").arg(n) : widgets::defaultDateDisplayText(n, form);
    });
    // Going to another form and back has the text built again, now by the plugged-in function.
    f.date->setDisplayForm(widgets::DateForm::Slash);
    f.date->setDisplayForm(widgets::DateForm::Era);
    EXPECT_EQ(f.date->text(), "ERA20240229");
    // An empty function brings back the default. The function is set for the program and not for
    // one field, so leaving it in would change the texts in later tests.
    widgets::setDateDisplayFunction({});
    f.date->setProperty("number", 0);
    EXPECT_EQ(f.date->text(), "");
}

TEST(DateEntry, TypedDatesAndRefusal)
{
    struct Case { const char *typed; int number; };
    // 0 is an empty input and -1 a refused one. An era year is added to the year before the era
    // began: S40 is 1925 + 40 = 1965, H05 is 1988 + 5 = 1993. Eight digits are needed without
    // separators, so 202401 is refused.
    const Case cases[] = {{"20240131", 20240131}, {"2024/1/31", 20240131}, {"2024-12-01", 20241201},
                          {"", 0}, {"20240230", -1}, {"2024/13/01", -1}, {"202401", -1}, {"00000101", -1},
                          // era dates, 令和 with the others
                          {"R6/1/31", 20240131}, {"r060131", 20240131}, {"令和6年1月31日", 20240131},
                          {"H05.01.15", 19930115}, {"S40.4.12", 19650412}, {"T15.12.1", 19261201},
                          {"M45.1.1", 19120101}, {"R6/2/30", -1}, {"X6/1/31", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(widgets::parseDateInput(c.typed), c.number) << c.typed;

    Form f;
    f.date->setNumber(20240110);
    QSignalSpy refused(f.date, &widgets::DateEntry::refused);
    // Attached after setNumber above, so that first date is not counted among the changes.
    QSignalSpy changed(f.date, &widgets::DateEntry::numberChanged);
    f.date->setFocus();
    EXPECT_EQ(f.date->text(), "2024/01/10"); // typed western while it has the focus
    f.date->selectAll();
    QTest::keyClicks(f.date, "20230229");
    // Enter tries to take the date. 2023 has no 29 February, so refused is emitted once and
    // neither the number nor the focus changes.
    QTest::keyClick(f.date, Qt::Key_Return);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(f.date->number(), 20240110);
    EXPECT_EQ(QApplication::focusWidget(), f.date); // stays for another try
    f.date->selectAll();
    QTest::keyClicks(f.date, "20230228");
    f.b->setFocus(); // leaving the field takes what was typed
    EXPECT_EQ(f.date->number(), 20230228);
    // Only the accepted date counts as a change; the refused one sent no signal.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.date->text(), "2023/02/28");
}

TEST(DateEntry, F4OpensCalendarThatSetsTheDate)
{
    Form f;
    f.date->setNumber(20240110);
    f.date->setFocus();
    QTest::keyClick(f.date, Qt::Key_F4);
    QCalendarWidget *cal = f.date->calendar();
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->selectedDate(), QDate(2024, 1, 10));
    // Stands for the user's choice of a day in the calendar.
    emit cal->activated(QDate(2024, 3, 5));
    EXPECT_EQ(f.date->number(), 20240305);
    // Lets events posted by the choice run while the form still exists.
    QApplication::processEvents();
}

TEST(KeyPreview, FunctionKeyMovesFocusToItsButtonThenClicks)
{
    Form f;
    int clicks = 0;
    // -1 is no date number, so a click that never came cannot be mistaken for one with an empty
    // date.
    int numberAtClick = -1;
    QObject::connect(f.f12, &QPushButton::clicked, [&] {
        ++clicks;
        numberAtClick = f.date->number();
    });
    auto *preview = new widgets::KeyPreview(&f.w);
    preview->bind(Qt::Key_F12, f.f12);

    f.date->setFocus();
    f.date->selectAll();
    QTest::keyClicks(f.date, "20240501");
    // The order matters: moving the focus to the button makes the date field take 20240501, and
    // only then is the button clicked. Clicking first would run the action with the old number.
    QTest::keyClick(f.date, Qt::Key_F12);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(numberAtClick, 20240501); // the field was left, and took its date, before the action
    EXPECT_EQ(QApplication::focusWidget(), f.f12);

    // A disabled button gets neither the click nor the focus, so txtA keeps it.
    f.f12->setEnabled(false);
    f.a->setFocus();
    QTest::keyClick(f.a, Qt::Key_F12);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), f.a);
    f.f12->setEnabled(true);
    // Enabled but hidden, the button is still not clicked by its key.
    f.f12->hide();
    QTest::keyClick(f.a, Qt::Key_F12);
    EXPECT_EQ(clicks, 1);
}

TEST(DateEntry, EraBoxIsTypedAndShownInItsEra)
{
    Form f;
    f.date->setDisplayForm(widgets::DateForm::Era);
    f.date->setNumber(19650412);
    EXPECT_EQ(f.date->text(), QString::fromUtf8("昭和 40年04月12日"));
    f.date->setFocus();
    // With the focus the box shows a short form that can be typed over, here the era letter with
    // year, month and day; the era name returns when it is left.
    EXPECT_EQ(f.date->text(), "S40.04.12");
    f.date->selectAll();
    // The era typed may differ from the one shown: R1 is 2018 + 1 = 2019.
    QTest::keyClicks(f.date, "R1.5.1");
    f.b->setFocus();
    EXPECT_EQ(f.date->number(), 20190501);
    EXPECT_EQ(f.date->text(), QString::fromUtf8("令和 01年05月01日"));
}

TEST(KeyPreview, EnterOnAFocusedCommandButtonClicksIt)
{
    Form f;
    auto *check = new QCheckBox("chk", &f.w);
    check->show();
    int clicks = 0;
    QObject::connect(f.f12, &QPushButton::clicked, [&] { ++clicks; });
    // With autoDefault off, a click on Enter cannot come from Qt's own handling of default buttons
    // in dialogs.
    f.f12->setAutoDefault(false);
    // No key is bound here: Enter on a focused button works without bind.
    new widgets::KeyPreview(&f.w);
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        f.f12->setFocus();
        QTest::keyClick(f.f12, Qt::Key(key));
    }
    EXPECT_EQ(clicks, 2);
    f.f12->setEnabled(false);
    // Sent to the form itself, since a disabled button cannot keep the focus; no click may follow.
    QTest::keyClick(&f.w, Qt::Key_Return);
    EXPECT_EQ(clicks, 2);
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Return); // a check box does not take Enter as a click
    EXPECT_FALSE(check->isChecked());
}

TEST(FormServices, ShownOnFormCountsHiddenTabPages)
{
    QWidget form;
    auto *tabs = new QTabWidget(&form);
    auto *page0 = new QWidget;
    auto *page1 = new QWidget;
    tabs->addTab(page0, "0");
    tabs->addTab(page1, "1");
    auto *onFront = new QPushButton(page0);
    // Here isVisible() is false for both buttons, as the form has not been shown, so the answer
    // has to come from the tab page.
    auto *onBack = new QPushButton(page1);
    // Before the form is on screen, a control counts as shown where its page is in front.
    EXPECT_TRUE(widgets::isShownOn(onFront, &form));
    form.show();
    EXPECT_TRUE(widgets::isShownOn(onFront, &form));
    EXPECT_FALSE(widgets::isShownOn(onBack, &form));
}

TEST(UpDown, StepsItsBoxWithinBounds)
{
    QWidget form;
    auto *box = new widgets::MaskedText(&form);
    auto *upd = new widgets::UpDown(&form);
    upd->setBuddy(box);
    upd->setRange(1, 99);
    box->setText("98");
    upd->stepUp();
    EXPECT_EQ(box->text(), "99");
    // At the upper bound a further step changes nothing and does not wrap round to 1.
    upd->stepUp();
    EXPECT_EQ(box->text(), "99");
    // Text that is not a number is no obstacle: stepping down from it gives the lower bound, 1.
    box->setText("x");
    upd->stepDown();
    EXPECT_EQ(box->text(), "1");
    QTest::mouseClick(upd->upButton(), Qt::LeftButton);
    EXPECT_EQ(box->text(), "2");
}

TEST(LayoutCheck, FindsCoveredCutAndOutsideControls)
{
    QWidget form;
    form.resize(300, 200);
    auto *a = new QPushButton("F1: 件数確認", &form);
    a->setObjectName("cmdA");
    a->setGeometry(10, 10, 120, 24);
    auto *b = new QLabel(&form);
    // cmdA covers x 10 to 129 and y 10 to 33, so the two share the area from x 100 and y 20.
    b->setObjectName("imgB");
    b->setGeometry(100, 20, 30, 30); // over the right of cmdA
    auto *cut = new QRadioButton(QString::fromUtf8("指定（かつ）"), &form);
    cut->setObjectName("optCut");
    cut->setGeometry(10, 100, 40, 20);
    auto *out = new QLabel("x", &form);
    out->setObjectName("lblOut");
    // Reaches 280 + 40 = 320 and 190 + 20 = 210, past the form's 300 by 200.
    out->setGeometry(280, 190, 40, 20);
    form.show();
    const QStringList faults = tavtest::layoutFaults(&form);
    EXPECT_TRUE(faults.contains("overlap: cmdA / imgB")) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults.contains(QString::fromUtf8("caption cut: optCut 指定（かつ）")));
    EXPECT_TRUE(faults.contains("outside: lblOut in "));
    // The exact count shows that nothing else on the form is reported.
    EXPECT_EQ(faults.size(), 3);
    tavtest::LayoutCheckOptions allowed;
    // The pair is given the other way round from the report, cmdA / imgB: the order of the names
    // does not matter.
    allowed.allowedOverlaps = {"imgB|cmdA"};
    allowed.allowedClipping = {"optCut"};
    EXPECT_EQ(tavtest::layoutFaults(&form, allowed), QStringList{"outside: lblOut in "});
}

// A status list shows every line whole within its width: long ones wrap (an
// unbroken address too), short ones stay one row; a plain list cuts them.
TEST(StatusList, LongLinesWrapWithinTheList)
{
    const QStringList lines{
        QString::fromUtf8("***自動送信処理開始 2026/12/24 10:00:00 ***"),
        QString::fromUtf8("送信未確認（前回の送信が途中で終わりました。届いたかご確認ください）：00001 000012"),
        QString::fromUtf8("10:00:00,接続のエラー(自動回復),Winsock1 Error 受信時のエラー(0;接続を拒否されました) "
                          "POP3サーバーに接続できませんでした。POP3サーバー名とポート番号を確認してください。"),
        "very-long-mailbox-name-without-any-break@a-rather-long-domain-name.example.ne.jp"};
    QWidget form;
    form.resize(520, 420);
    QListWidget *plain = kit::list(&form, "List1", QRect(12, 12, 300, 180));
    QListWidget *status = kit::statusList(&form, "List2", QRect(12, 200, 300, 200));
    plain->addItems(lines);
    status->addItems(lines);
    form.show();
    // Lets the pending layout run, so that the rows are measured at their final width.
    QApplication::processEvents();
    EXPECT_EQ(tavtest::cutListLines(plain).size(), 3) << tavtest::cutListLines(plain).join('\n').toStdString();
    EXPECT_EQ(tavtest::cutListLines(status).join('\n').toStdString(), "");
    const int lineHeight = status->fontMetrics().height();
    // Less than two line heights means one row of text, and at least two means that the line has
    // wrapped.
    EXPECT_LT(status->visualItemRect(status->item(0)).height(), 2 * lineHeight);
    for (int row = 1; row < lines.size(); ++row)
        EXPECT_GE(status->visualItemRect(status->item(row)).height(), 2 * lineHeight) << row;
    EXPECT_EQ(tavtest::layoutFaultText(&form), "");
}

TEST(FormServices, AFormLargerThanTheScreenScrollsOverItsDesignSize)
{
    const QSize room(800, 560);
    QWidget big;
    // A fixed size is the harder case: the limits must give way before the form can shrink to 800
    // by 560.
    big.setFixedSize(room.width() + 300, room.height() + 300);
    auto *far = new QPushButton("F12", &big);
    far->setObjectName("cmdF12");
    far->setGeometry(big.width() - 100, big.height() - 40, 90, 30);
    EXPECT_TRUE(widgets::fitFormToArea(&big, room));
    EXPECT_LE(big.width(), room.width());
    EXPECT_LE(big.height(), room.height());
    auto *area = big.findChild<QScrollArea *>("fitArea");
    ASSERT_NE(area, nullptr);
    // 1100 - 100 = 1000 is room.width() + 200, and 860 - 40 = 820 is room.height() + 260: controls
    // keep their coordinates and are scrolled, not moved or scaled.
    EXPECT_EQ(far->geometry(), QRect(room.width() + 200, room.height() + 260, 90, 30)); // its design place
    big.show();
    area->ensureWidgetVisible(far);
    // Measured in the form's own coordinates, the button must lie wholly inside the smaller window
    // after scrolling.
    EXPECT_TRUE(big.rect().contains(QRect(far->mapTo(&big, QPoint(0, 0)), far->size())));

    QWidget small;
    small.resize(300, 200);
    auto *near = new QPushButton("F1", &small);
    small.setFixedSize(300, 200);
    // A form that fits is left alone: its controls keep their parent, and no scroll area comes
    // between.
    EXPECT_FALSE(widgets::fitFormToArea(&small, room));
    EXPECT_EQ(near->parentWidget(), &small);
    EXPECT_EQ(small.size(), QSize(300, 200));
}
