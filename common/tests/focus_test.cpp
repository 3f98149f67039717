/*
 * Tests of the helpers that move the keyboard focus between a form's fields. They build a small
 * form, activate its window, put the focus and cursor in a known place, call a helper and compare
 * QApplication::focusWidget() with the field expected. The window has to be active first, because
 * Qt reports no application focus widget without an active window. Fields carry their selection
 * data as object name and dynamic properties ("tag", "index").
 */
#include "common/focus.h"
#include "common/widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Waits until the window system has really activated the window, since the focus checks depend on
// it. It returns void because ASSERT_TRUE can only be used in such a function.
void activate(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// The parent must already have a layout, through which the field is added. An empty tag makes a
// field that the search for the first control passes over. Names may repeat, as they do for
// control arrays.
widgets::MaskedText *field(QWidget *parent, const char *name, const char *tag = "1")
{
    auto *f = new widgets::MaskedText(parent);
    f->setObjectName(name);
    f->setProperty("tag", tag);
    parent->layout()->addWidget(f);
    return f;
}

} // namespace

TEST(Focus, AutoTabByMaximumLengthAndKey)
{
    struct Case { int max; bool movesOn; };
    // Each field is filled to its maximum. Lengths 10 and 20 keep the focus even then, while their
    // neighbours 9 and 11 move on, so these are single exceptions and not a range.
    const Case cases[] = {{8, true}, {9, true}, {11, true}, {1, true}, {10, false}, {20, false}};
    for (const Case &c : cases) {
        QWidget form;
        new QVBoxLayout(&form);
        auto *a = field(&form, "txtA");
        auto *b = field(&form, "txtB");
        activate(form);
        a->setMaxBytes(c.max);
        a->setFocus();
        a->setText(QString(c.max, 'x'));
        a->setCursorPosition(c.max);
        // The field is full with the cursor at its end, so only the key can hold the focus back
        // here: Left and Tab must not trigger the move, X may.
        SP_AutoTabWhenFull(a, Qt::Key_Left);
        SP_AutoTabWhenFull(a, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), a) << c.max;
        SP_AutoTabWhenFull(a, Qt::Key_X);
        EXPECT_EQ(QApplication::focusWidget(), c.movesOn ? static_cast<QWidget *>(b) : a) << c.max;
    }
}

TEST(Focus, AutoTabCountsBytesAndZeroLength)
{
    QWidget form;
    new QVBoxLayout(&form);
    auto *a = field(&form, "txtA");
    auto *b = field(&form, "txtB");
    activate(form);
    a->setMaxBytes(5);
    a->setFocus();
    // Each kanji counts two bytes, 2 + 2 + 1 = 5, not the three it takes in UTF-8. The cursor
    // position still counts characters.
    a->setText(QString::fromUtf8("漢字x"));
    a->setCursorPosition(3); // 3 characters, 5 bytes: full
    SP_AutoTabWhenFull(a, Qt::Key_X);
    EXPECT_EQ(QApplication::focusWidget(), b);

    auto *plain = new QLineEdit(&form);
    form.layout()->addWidget(plain);
    plain->setMaxLength(0); // a field of length 0 is full with the cursor at its start
    plain->setFocus();
    SP_AutoTabWhenFull(plain, Qt::Key_A);
    EXPECT_NE(QApplication::focusWidget(), plain);
}

TEST(Focus, FirstMarkedControlInTabOrder)
{
    QWidget form;
    new QVBoxLayout(&form);
    auto *unmarked = field(&form, "txtX", "");
    auto *c = field(&form, "txtC");
    auto *a = field(&form, "txtA");
    auto *b = field(&form, "txtB");
    // The tab order X, A, B, C differs from the order of creation X, C, A, B, so a search by
    // creation would wrongly give C first.
    QWidget::setTabOrder(unmarked, a);
    QWidget::setTabOrder(a, b);
    QWidget::setTabOrder(b, c);
    activate(form);
    unmarked->setFocus();

    SP_FocusFirstControl(&form);
    EXPECT_EQ(QApplication::focusWidget(), a);
    a->setEnabled(false);
    SP_FocusFirstControl(&form);
    EXPECT_EQ(QApplication::focusWidget(), b);
    b->hide();
    // Qt passes the focus on when the widget holding it is hidden, so it is put back on a known
    // field before the next search.
    unmarked->setFocus();
    SP_FocusFirstControl(&form);
    EXPECT_EQ(QApplication::focusWidget(), c);
    c->setEnabled(false);
    unmarked->setFocus();
    SP_FocusFirstControl(&form); // none can: the focus stays
    EXPECT_EQ(QApplication::focusWidget(), unmarked);
}

TEST(Focus, NamedControlAndArrayIndex)
{
    QWidget form;
    new QVBoxLayout(&form);
    auto *first = field(&form, "txtArr");
    first->setProperty("index", 0);
    auto *second = field(&form, "txtArr");
    second->setProperty("index", 1);
    auto *other = field(&form, "txtOther");
    activate(form);

    // Both fields share one name and the index picks between them. The result is 1 when a control
    // took the focus, 0 when none did.
    EXPECT_EQ(SP_FocusNamedControl(&form, "txtArr", 1), 1);
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(SP_FocusNamedControl(&form, "txtArr", 0), 1);
    EXPECT_EQ(QApplication::focusWidget(), first);
    first->setEnabled(false);
    EXPECT_EQ(SP_FocusNamedControl(&form, "txtArr"), 1); // a disabled match does not stop the search
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(SP_FocusNamedControl(&form, "txtNone"), 0);
    other->hide();
    EXPECT_EQ(SP_FocusNamedControl(&form, "txtOther"), 0);
    // The field is enabled but hidden, and that alone keeps the focus where it was.
    SP_FocusIfEnabled(other);
    EXPECT_EQ(QApplication::focusWidget(), second);
}

TEST(Focus, ControlOnHiddenTabPageIsPassedOver)
{
    QWidget form;
    auto *lay = new QVBoxLayout(&form);
    auto *tabs = new QTabWidget(&form);
    lay->addWidget(tabs);
    auto *page0 = new QWidget;
    auto *page1 = new QWidget;
    new QVBoxLayout(page0);
    new QVBoxLayout(page1);
    tabs->addTab(page0, "0");
    tabs->addTab(page1, "1");
    auto *back = field(page1, "txtBack");
    auto *front = field(page0, "txtFront");
    // The field on the page not shown comes first in the tab order, so a search that ignored
    // visibility would stop there.
    QWidget::setTabOrder(back, front);
    activate(form);
    SP_FocusFirstControl(&form);
    EXPECT_EQ(QApplication::focusWidget(), front);
}

TEST(Focus, AtTextEnd)
{
    QWidget form;
    new QVBoxLayout(&form);
    auto *a = field(&form, "txtA");
    auto *b = field(&form, "txtB");
    activate(form);
    // The two kanji fill 4 of 6 bytes. There is room left, so the field takes the focus with the
    // cursor after the second character.
    a->setMaxBytes(6);
    a->setText(QString::fromUtf8("漢字"));
    a->setCursorPosition(0);
    b->setFocus();
    SP_FocusAtTextEnd(a);
    EXPECT_EQ(QApplication::focusWidget(), a);
    EXPECT_EQ(a->cursorPosition(), 2);

    a->setText(QString::fromUtf8("漢字xx")); // 6 bytes: full
    a->setCursorPosition(0);
    b->setFocus();
    // A full field is left entirely alone: neither the focus nor its cursor moves.
    SP_FocusAtTextEnd(a);
    EXPECT_EQ(QApplication::focusWidget(), b);
    EXPECT_EQ(a->cursorPosition(), 0);
}
