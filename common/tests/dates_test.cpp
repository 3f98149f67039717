/*
 * Checks date helpers that mostly work on eight-digit yyyymmdd text, with tables of inputs and
 * expected results. A day that the target month lacks is treated in three ways: month arithmetic
 * cuts it back, the end-date plan cuts it only in February and otherwise gives no date, and day
 * counting follows the real calendar. Tests that depend on the current day pass a fixed one, apart
 * from one check against the real clock. The on-screen test runs the end-date rules through line
 * edits and recorded message boxes.
 */
#include "common/codec.h"
#include "common/dates.h"
#include "common/msgbox.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

TEST(Dates, DisplayForms)
{
    // A zero piece turns into spaces of its own width, so 00000315 loses its year but keeps both
    // separators. With nothing in the date the separators go too: ten spaces for the slash form,
    // fourteen for the kanji form, which is eight digits plus three kanji of two bytes each.
    struct Case { QString in, slash, kanji; } cases[] = {
        {"20110115", "2011/01/15", "2011年01月15日"},
        {"00000315", "    /03/15", "    年03月15日"},
        {"00000000", "          ", "              "},
        {"0", "          ", "              "},
        {"", "          ", "              "},
        {"2011", "2011//", "2011年月日"},          // short text gives short pieces
        {"20111345", "2011/13/45", "2011年13月45日"}, // no calendar test
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SP_FormatDateSlash(c.in), c.slash) << c.in.toStdString();
        // Both slash functions are held to the same column, so a change to one must be made to the
        // other.
        EXPECT_EQ(SP_FormatDateOrBlank(c.in), c.slash) << c.in.toStdString();
        EXPECT_EQ(SP_FormatDateKanji(c.in), c.kanji) << c.in.toStdString();
    }
    // The blank of the kanji form is as wide as its filled form.
    EXPECT_EQ(codec::byteWidth(SP_FormatDateKanji("20110115")), codec::byteWidth(SP_FormatDateKanji("")));

    EXPECT_EQ(SP_FormatTimestamp("20110115093005"), "2011/01/15 09:30:05");
    // Nineteen is the width of the filled form: ten for the date, one space, eight for the time.
    EXPECT_EQ(SP_FormatTimestamp("00000000000000"), QString(19, ' '));
    EXPECT_EQ(SP_FormatTimestamp(""), QString(19, ' '));
    EXPECT_EQ(SP_FormatTimeColon("0930"), "09:30");
    // "0000" counts as no time, so midnight shows as five spaces and not as 00:00.
    EXPECT_EQ(SP_FormatTimeColon("0000"), "     ");
}

TEST(Dates, MonthArithmetic)
{
    // The months are counted first, then the day is cut to 28 in February and to 30 in the short
    // months. 20110115 less 13 goes twelve months back to 201001 and one more to 200912. Forward,
    // a count below 1 returns the text untouched, even 20110230; backward, such a count moves no
    // month but still cuts the day.
    struct Case { QString date; int n; bool add; QString result; } cases[] = {
        {"20110331", 1, false, "20110228"},
        {"20120331", 1, false, "20120228"}, // leap year, still 28
        {"20110531", 1, false, "20110430"},
        {"20110115", 1, false, "20101215"},
        {"20110115", 13, false, "20091215"},
        {"20111130", 3, true, "20120228"},
        {"20110415", 12, true, "20120415"},
        {"20111215", 1, true, "20120115"},
        {"20110401", 1, true, "20110501"},
        {"20110831", 1, true, "20110930"},
        {"20110131", 0, true, "20110131"},
        {"20110230", 0, false, "20110228"}, // zero count back: only the day rule
        {"20240229", 0, true, "20240229"},  // no months forward: the date unchanged
        {"20110230", 0, true, "20110230"},
        {"20110531", -1, true, "20110531"},
        {"20110631", -2, false, "20110630"}, // negative count: only the day rule
        {"20110731", 1, true, "20110831"},
    };
    for (const auto &c : cases) {
        // The counts in the table run from -2 to 13, so narrowing them to 16 bits changes none.
        const QString got = c.add ? SP_AddMonthsToDate(c.date, int16_t(c.n)) : SP_SubtractMonthsFromDate(c.date, int16_t(c.n));
        EXPECT_EQ(got, c.result) << c.date.toStdString() << (c.add ? " + " : " - ") << c.n;
    }
}

TEST(Dates, EndDatePlan)
{
    // Dates are yyyymmdd numbers here and 0 means no date. The months are rounded before they are
    // tested: 2.5 becomes 2 and 3.5 becomes 4, while 0.4 becomes 0 and is refused like "0". With
    // NG, focus names the field the user has to correct.
    struct Case { int start; QString months; QString status; EndDatePlan::Focus focus; int end; } cases[] = {
        {20110401, "1", "OK", EndDatePlan::Focus::None, 20110501},
        {20111130, "3", "OK", EndDatePlan::Focus::None, 20120228},
        {20110115, "2.5", "OK", EndDatePlan::Focus::None, 20110315}, // a half goes to the even count
        {20110115, "3.5", "OK", EndDatePlan::Focus::None, 20110515},
        // the day is kept; February takes 28, a month without the day leaves the end empty
        {20110131, "1", "OK", EndDatePlan::Focus::None, 20110228},
        {20120130, "1", "OK", EndDatePlan::Focus::None, 20120228}, // leap year, still 28
        {20110331, "1", "OK", EndDatePlan::Focus::None, 0},
        {20110831, "1", "OK", EndDatePlan::Focus::None, 0},
        {20111031, "13", "OK", EndDatePlan::Focus::None, 0},
        {20110330, "1", "OK", EndDatePlan::Focus::None, 20110430},
        {20110531, "2", "OK", EndDatePlan::Focus::None, 20110731},
        {20111231, "1", "OK", EndDatePlan::Focus::None, 20120131},
        {0, "3", "NG", EndDatePlan::Focus::Start, 0},
        {20110115, "", "NG", EndDatePlan::Focus::Months, 0},
        {20110115, "0", "NG", EndDatePlan::Focus::Months, 0},
        {20110115, "-2", "NG", EndDatePlan::Focus::Months, 0},
        {20110115, "abc", "NG", EndDatePlan::Focus::Months, 0},
        {20110115, "0.4", "NG", EndDatePlan::Focus::Months, 0},
    };
    for (const auto &c : cases) {
        // The plan is not interchangeable with SP_AddMonthsToDate: 20110831 and one month give
        // 20110930 there, but an OK with end 0 here.
        const EndDatePlan p = planEndDateFromMonths(c.start, c.months);
        EXPECT_EQ(p.status, c.status) << c.start << " " << c.months.toStdString();
        EXPECT_EQ(p.focus, c.focus) << c.start << " " << c.months.toStdString();
        EXPECT_EQ(p.endNumber, c.end) << c.start << " " << c.months.toStdString();
        // One message serves both the missing start and the bad month count. A null QString equals
        // an empty one, so OK needs only an empty text.
        EXPECT_EQ(p.message, c.status == "NG" ? QString("指定してください") : QString());
    }
}

TEST(Dates, EndDateFromMonthsOnScreen)
{
    QWidget form;
    // The edits and the layout are children of the form, which deletes them when it goes out of
    // scope.
    auto *start = new QLineEdit(&form);
    auto *end = new QLineEdit(&form);
    auto *months = new QLineEdit(&form);
    auto *layout = new QVBoxLayout(&form);
    layout->addWidget(start);
    layout->addWidget(end);
    layout->addWidget(months);
    form.show();

    // The dates travel in the "number" property as yyyymmdd integers, the month count as the
    // edit's text.
    start->setProperty("number", 20110401);
    // A marker far from any expected result, so that a written end, a cleared end and an untouched
    // end can be told apart.
    end->setProperty("number", 20990101);
    months->setText("1");
    {
        // Each call gets a Recorder in a block of its own, so its list holds the boxes of that
        // call alone.
        msgbox::Recorder rec;
        EXPECT_EQ(SP_EndDateFromMonths(end, start, months), "OK");
        EXPECT_TRUE(rec.shown.isEmpty());
        EXPECT_EQ(end->property("number").toInt(), 20110501);
    }

    start->setProperty("number", 20110331);
    end->setProperty("number", 20990101);
    {
        msgbox::Recorder rec;
        EXPECT_EQ(SP_EndDateFromMonths(end, start, months), "OK"); // no 31 April
        EXPECT_TRUE(rec.shown.isEmpty());
        // The status is OK and no box appears, yet the old end is replaced by 0: the marker must
        // not survive a start date that has no matching end.
        EXPECT_EQ(end->property("number").toInt(), 0);
    }

    start->setProperty("number", 20110401);
    end->setProperty("number", 20990101);
    months->setText("");
    {
        msgbox::Recorder rec;
        EXPECT_EQ(SP_EndDateFromMonths(end, start, months), "NG");
        // An ASSERT, since last() below may not be called on an empty list.
        ASSERT_EQ(rec.shown.size(), 1);
        EXPECT_EQ(rec.lastText(), "指定してください");
        EXPECT_EQ(rec.shown.last().icon, msgbox::Icon::Critical);
        // The form remembers which child was last given the focus, so this holds even if the
        // window system never activates the window.
        EXPECT_EQ(form.focusWidget(), months);
        EXPECT_EQ(end->property("number").toInt(), 20990101); // left as it was
    }

    start->setProperty("number", 0);
    months->setText("3");
    {
        msgbox::Recorder rec;
        EXPECT_EQ(SP_EndDateFromMonths(end, start, months), "NG");
        ASSERT_EQ(rec.shown.size(), 1);
        EXPECT_EQ(rec.lastText(), "指定してください");
        EXPECT_EQ(form.focusWidget(), start);
        // The marker set before the previous block is still there: two refusals in a row have not
        // touched the end.
        EXPECT_EQ(end->property("number").toInt(), 20990101);
    }
}

TEST(Dates, Periods)
{
    const QDate today(2011, 3, 17);
    // The start is the first day of the month n months away. For -20, March 2011 goes back to July
    // 2009.
    struct Case { int n; QString from, toDefault, toOffset; } cases[] = {
        {0, "20110301", "20110317", "20110317"},
        {-1, "20110201", "20110317", "20110316"},
        {-2, "20110101", "20110317", "20110315"},
        {-6, "20100901", "20110317", "20110311"},
        {-12, "20100301", "20110317", "20110305"},
        {-20, "20090701", "20110317", "20110225"},
    };
    for (const auto &c : cases) {
        const Period p = SP_DefaultPeriod(int16_t(c.n), today);
        EXPECT_EQ(p.from, c.from) << c.n;
        EXPECT_EQ(p.to, c.toDefault) << c.n;
        // One count has two units here: months for the start, days for the end. With -20 the end
        // is 20 days before 17 March, which is 25 February.
        const Period o = SP_DatesByOffset(int16_t(c.n), today);
        EXPECT_EQ(o.from, c.from) << c.n;
        EXPECT_EQ(o.to, c.toOffset) << c.n;
    }
    // -12 in any month: the first of the same month a year earlier.
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(SP_DefaultPeriod(-12, QDate(2012, m, 28)).from, QDate(2011, m, 1).toString("yyyyMMdd"));
    // The real clock when no day is given.
    EXPECT_EQ(SP_DefaultPeriod(0).to, QDate::currentDate().toString("yyyyMMdd"));
}

TEST(Dates, DaysBeforeAndWithin)
{
    EXPECT_EQ(SP_DaysBeforeDate(1, "20110301"), "20110228");
    // Day counting knows the leap day, unlike the month arithmetic, where February ends at 28.
    EXPECT_EQ(SP_DaysBeforeDate(1, "20120301"), "20120229");
    EXPECT_EQ(SP_DaysBeforeDate(30, "20110115"), "20101216");
    EXPECT_EQ(SP_DaysBeforeDate(0, "20110115"), "20110115");
    EXPECT_EQ(SP_DaysBeforeDate(1, "20110230"), ""); // not a real date
    EXPECT_EQ(SP_DaysBeforeDate(1, "00000000"), "");

    const QDate today(2011, 3, 17);
    // Code 1 is within, 2 is not. A future date is within even for zero days, an empty one is not,
    // and a timestamp counts by its date part. Thirty days before 17 March 2011 is 15 February,
    // the last date that passes.
    struct Case { int n; QString date; int code; } cases[] = {
        {0, "20110317", 1}, {0, "20110316", 2}, {0, "20110318", 1},
        {30, "20110215", 1}, {30, "20110214", 2}, // the limit day itself is still within
        {30, "20110317093000", 1}, {0, "", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SP_IsWithinDays(int16_t(c.n), c.date, today), c.code) << c.n << " " << c.date.toStdString();
}

TEST(Dates, AgeFromDate)
{
    // An unknown birth date gives 0, the same value as a child in its first year.
    EXPECT_EQ(SP_AgeFromDate(QDate(), QDate(2011, 3, 17)), 0);
    EXPECT_EQ(SP_AgeFromDate(QDate(1970, 3, 17), QDate(2011, 3, 17)), 41); // on the birthday itself
    EXPECT_EQ(SP_AgeFromDate(QDate(1970, 3, 18), QDate(2011, 3, 17)), 40);
    // Someone born on 29 February gets a year older on 1 March when the year has no such day.
    EXPECT_EQ(SP_AgeFromDate(QDate(1988, 2, 29), QDate(2011, 2, 28)), 22);
    EXPECT_EQ(SP_AgeFromDate(QDate(1988, 2, 29), QDate(2011, 3, 1)), 23);
    EXPECT_EQ(SP_AgeFromDate(QDate(1988, 2, 29), QDate(2012, 2, 29)), 24);
    // 2011 less 2012 is -1, and as 1 January has passed by March no further year comes off.
    EXPECT_EQ(SP_AgeFromDate(QDate(2012, 1, 1), QDate(2011, 3, 17)), -1); // future birth date
}

TEST(Dates, AgeOf)
{
    const QDate today(2011, 3, 17);
    // Without a usable birth date, the difference of the calendar years is added to the age at the
    // first visit, whatever the month: 30 and 2011 - 2005 give 36. Rounding comes after the
    // addition: 30.5 + 7 is 37.5 and gives 38, where rounding first would give 30 + 7 = 37. An
    // empty age or first visit gives 0.
    struct Case { QString birth, firstVisit, ageAt; int age; } cases[] = {
        {"19700317", "", "", 41},
        {"19700318", "20050101", "20", 40},     // the birth date wins
        {"19700000", "", "", 41},               // as if born 1 February
        {"19700300", "", "", 41},               // as if born 1 March
        {"19710200", "", "", 40},
        {"19100101", "", "", 99},               // 101 years: at most 99
        {"20120101", "", "", -1},               // no lower limit
        {"00000315", "20050601", "30", 36},     // no year: first-visit age + years since
        {"00000000", "20050601", "30", 36},
        {"", "20050601", "80", 86},
        {"", "19900601", "80", 99},
        {"", "20050601", "", 0},
        {"", "00000000", "30", 0},
        {"", "", "30", 0},
        {"", "20050601", "30.5", 36},           // rounded, a half to the even number
        {"", "20040601", "30.5", 38},
        {"19700230", "20050601", "30", 36},     // no real birth date: the first visit decides
    };
    for (const auto &c : cases) {
        // A named copy, so that the check after the call can tell whether the function wrote to
        // its argument.
        QString birth = c.birth;
        EXPECT_EQ(SP_AgeOf(birth, c.firstVisit, c.ageAt, today), c.age) << c.birth.toStdString();
        EXPECT_EQ(birth, c.birth); // the caller's text is kept
    }
    // Month and day are filled in separately, a zero month with 02 and a zero day with 01. The
    // year is left alone, so 00000000 becomes 00000201, which is still no real date.
    EXPECT_EQ(SP_BirthDateForAge("19700000"), "19700201");
    EXPECT_EQ(SP_BirthDateForAge("19700500"), "19700501");
    EXPECT_EQ(SP_BirthDateForAge("19700015"), "19700215");
    EXPECT_EQ(SP_BirthDateForAge("00000000"), "00000201");
}

TEST(Dates, WeekdayName)
{
    // Whatever is not a real date gives one full-width space, as wide as a weekday's kanji, so
    // columns stay aligned.
    struct Case { QString date, name; } cases[] = {
        {"20110116", "日"}, {"20110117", "月"}, {"20110118", "火"}, {"20110119", "水"},
        {"20110120", "木"}, {"20110121", "金"}, {"20110122", "土"}, {"20120229", "水"},
        {"00000000", "　"}, {"20110230", "　"}, {"00000115", "　"}, {"", "　"}, {"2011011a", "　"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SP_WeekdayName(c.date), c.name) << c.date.toStdString();
}
