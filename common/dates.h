#pragma once
// Dates of the shop's records: "YYYYMMDD" texts, fourteen-digit time stamps
// (date, hour, minute, second) and "HHMM" clock times. Display forms, month
// and day arithmetic, the default periods of the selection and log screens,
// customers' ages and weekday names. "Today" is the PC's clock at the call;
// every routine that needs it takes it as a last argument for tests.
#include <QDate>
#include <QString>
#include <cstdint>

class QWidget;

// "YYYY/MM/DD"; 10 spaces for a missing date; four spaces for a zero year.
QString SP_FormatDateSlash(const QString &date);
// The same as SP_FormatDateSlash.
QString SP_FormatDateOrBlank(const QString &date);
// "YYYY年MM月DD日"; 14 spaces (the same CP932 width) for a missing date.
QString SP_FormatDateKanji(const QString &date);
// "YYYY/MM/DD HH:MM:SS"; 19 spaces for a missing time stamp.
QString SP_FormatTimestamp(const QString &stamp);
// "HH:MM"; 5 spaces for a missing time.
QString SP_FormatTimeColon(const QString &hhmm);

// n months earlier / later by whole calendar months. The day is then brought
// into the month: February never passes 28, and 31 becomes 30 in April, June,
// September and November. A count of 0 or less: going back applies only the
// day rule, going forward leaves the date as it is.
QString SP_SubtractMonthsFromDate(const QString &date, int16_t n);
QString SP_AddMonthsToDate(const QString &date, int16_t n);

// What the end-date button of a period does with a start date (as the number
// YYYYMMDD, 0 when empty) and the months typed.
struct EndDatePlan {
    enum class Focus { None, Start, Months };
    QString status;      // "OK" or "NG"
    QString message;     // the message to show with "NG"
    Focus focus = Focus::None;
    int endNumber = 0;   // YYYYMMDD with "OK"; 0 (empty) when the start's day is not in the end's month
};
EndDatePlan planEndDateFromMonths(int startNumber, const QString &monthsText);

// Screen routine: fills the end date-entry control from the start date-entry
// control and the months control, or shows the error with the critical icon
// and puts the focus on the control at fault (the end date then stays as it
// was). Date-entry controls are read and set through their "number" property.
// Returns "OK" or "NG".
QString SP_EndDateFromMonths(QWidget *endDate, QWidget *startDate, QWidget *months);

struct Period {
    QString from; // YYYYMMDD
    QString to;   // YYYYMMDD
};
// from: the first day of this month moved n months; to: today.
Period SP_DefaultPeriod(int16_t n, const QDate &today = QDate::currentDate());
// from: as SP_DefaultPeriod; to: today moved n days.
Period SP_DatesByOffset(int16_t n, const QDate &today = QDate::currentDate());

// The date n days before a date, "YYYYMMDD"; empty when the text is not a
// real date.
QString SP_DaysBeforeDate(int16_t n, const QString &date);
// 2 when the date is older than today minus n days (expired), else 1.
int16_t SP_IsWithinDays(int16_t n, const QString &date, const QDate &today = QDate::currentDate());

// Completed years from the date to today; 0 for a null date. A 29 February
// birthday counts as 1 March in a common year.
int SP_AgeFromDate(const QDate &birth, const QDate &today = QDate::currentDate());

// The birth date as the age is computed from it: a month "00" taken as
// February ("02"), a day "00" as the first ("01").
QString SP_BirthDateForAge(const QString &birthDate);
// A customer's age, at most 99: from the birth date when it has a year, else
// the age recorded at the first visit plus the years since that visit, else
// 0. The caller's texts are left as they are.
int16_t SP_AgeOf(const QString &birthDate, const QString &firstVisitDate, const QString &ageAtFirstVisit,
                 const QDate &today = QDate::currentDate());

// "日" ... "土"; the full-width space when the text is not a real date.
QString SP_WeekdayName(const QString &date);
