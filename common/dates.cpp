#include "common/dates.h"

#include "common/inputcheck.h"
#include "common/msgbox.h"
#include "common/textutil.h"

#include <QVariant>
#include <algorithm>
#include <QWidget>

namespace {

// A missing date: empty, "00000000" or anything whose number is 0. Read as
// an amount so that fourteen-digit time stamps fit.
bool isZero(QStringView text)
{
    // A stored date or time of digits only straight (lists show one per line).
    if (!text.isEmpty() && text.size() <= 14 &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('0'); });
    return SP_ToCurrency(text.toString()) == 0;
}

// A currency value as a whole number, a half to the even number.
qint64 wholeOf(Currency c)
{
    qint64 q = c / kCurrencyScale;
    const qint64 r = c % kCurrencyScale;
    const qint64 twice = 2 * (r < 0 ? -r : r);
    const int sign = r < 0 ? -1 : 1;
    if (twice > kCurrencyScale || (twice == kCurrencyScale && (q % 2) != 0))
        q += sign;
    return q;
}

// The display form of a date text: the pieces as they stand, a zero year as
// four spaces so that month and day still line up in a list.
QString datePieces(const QString &date, const QString &afterYear, const QString &afterMonth,
                   const QString &afterDay, int blankWidth)
{
    if (isZero(date))
        return QString(blankWidth, QLatin1Char(' '));
    const QStringView d(date), year = d.mid(0, 4);
    QString out;
    out.reserve(date.size() + afterYear.size() + afterMonth.size() + afterDay.size() + 4);
    if (isZero(year))
        out += QLatin1String("    ");
    else
        out += year;
    out += afterYear;
    out += d.mid(4, 2);
    out += afterMonth;
    out += d.mid(6, 2);
    out += afterDay;
    return out;
}

bool allDigits(const QString &s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

// The date value of a date text, read back from its "YYYY/MM/DD" form;
// invalid when the text is not a real date.
QDate dateOf(const QString &date)
{
    // The stored form "YYYYMMDD" read straight (the extraction reads a date
    // of every customer); it reads as its slashed form does.
    if (date.size() == 8 && allDigits(date)) {
        auto num = [&](int from, int n) {
            int v = 0;
            for (int i = from; i < from + n; ++i)
                v = v * 10 + (date.at(i).unicode() - '0');
            return v;
        };
        const int y = num(0, 4);
        return y == 0 ? QDate() : QDate(y, num(4, 2), num(6, 2));
    }
    const QStringList parts = SP_FormatDateSlash(date).split(QLatin1Char('/'));
    if (parts.size() != 3)
        return QDate();
    const QString &y = parts[0], &m = parts[1], &d = parts[2];
    if (y.size() != 4 || m.size() < 1 || m.size() > 2 || d.size() < 1 || d.size() > 2 || !allDigits(y) ||
        !allDigits(m) || !allDigits(d))
        return QDate();
    return QDate(y.toInt(), m.toInt(), d.toInt());
}

QString zeroPadded(int v, int width)
{
    const QString digits = QStringLiteral("%1").arg(v < 0 ? -qint64(v) : qint64(v), width, 10, QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

QString shiftMonths(const QString &date, int n, bool forward)
{
    int year = SP_ToInt(date.mid(0, 4));
    int month = SP_ToInt(date.mid(4, 2));
    int day = SP_ToInt(date.mid(6, 2));
    for (int i = 0; i < n; ++i) {
        if (forward) {
            if (++month > 12) {
                ++year;
                month = 1;
            }
        } else {
            if (--month <= 0) {
                --year;
                month = 12;
            }
        }
    }
    // 29 February is never produced, leap years included.
    if (month == 2 && day > 28)
        day = 28;
    else if ((month == 4 || month == 6 || month == 9 || month == 11) && day == 31)
        day = 30;
    return zeroPadded(year, 4) + zeroPadded(month, 2) + zeroPadded(day, 2);
}

QString ymd(const QDate &d)
{
    return d.toString(QStringLiteral("yyyyMMdd"));
}

QDate firstOfMonth(int16_t n, const QDate &today)
{
    return QDate(today.year(), today.month(), 1).addMonths(n);
}

int16_t capAge(qint64 age)
{
    if (age >= 100)
        return 99;
    if (age < -32768)
        return -32768;
    return int16_t(age);
}

} // namespace

QString SP_FormatDateSlash(const QString &date)
{
    return datePieces(date, QStringLiteral("/"), QStringLiteral("/"), QString(), 10);
}

QString SP_FormatDateOrBlank(const QString &date)
{
    return SP_FormatDateSlash(date);
}

QString SP_FormatDateKanji(const QString &date)
{
    return datePieces(date, QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日"), 14);
}

QString SP_FormatTimestamp(const QString &stamp)
{
    // A stored "YYYYMMDDHHMMSS" straight (the card import stamps every line
    // of its result list); it reads as the general form below does.
    if (stamp.size() == 14 && allDigits(stamp)) {
        auto zeros = [&](int from, int n) {
            for (int i = from; i < from + n; ++i)
                if (stamp.at(i) != QLatin1Char('0'))
                    return false;
            return true;
        };
        if (zeros(0, 14))
            return QString(19, QLatin1Char(' '));
        QString out;
        out.reserve(19);
        if (zeros(0, 8)) {
            out.append(QString(10, QLatin1Char(' ')));
        } else {
            out.append(zeros(0, 4) ? QStringLiteral("    ") : stamp.left(4));
            out.append(QLatin1Char('/')).append(QStringView(stamp).mid(4, 2));
            out.append(QLatin1Char('/')).append(QStringView(stamp).mid(6, 2));
        }
        out.append(QLatin1Char(' ')).append(QStringView(stamp).mid(8, 2));
        out.append(QLatin1Char(':')).append(QStringView(stamp).mid(10, 2));
        out.append(QLatin1Char(':')).append(QStringView(stamp).mid(12, 2));
        return out;
    }
    if (isZero(stamp))
        return QString(19, QLatin1Char(' '));
    return SP_FormatDateSlash(stamp.left(8)) + QLatin1Char(' ') + stamp.mid(8, 2) + QLatin1Char(':') +
           stamp.mid(10, 2) + QLatin1Char(':') + stamp.mid(12, 2);
}

QString SP_FormatTimeColon(const QString &hhmm)
{
    if (isZero(hhmm))
        return QString(5, QLatin1Char(' '));
    return hhmm.mid(0, 2) + QLatin1Char(':') + hhmm.mid(2, 2);
}

QString SP_SubtractMonthsFromDate(const QString &date, int16_t n)
{
    return shiftMonths(date, n, false);
}

QString SP_AddMonthsToDate(const QString &date, int16_t n)
{
    // No months to add: the date as given, even a 29 February.
    if (n <= 0)
        return date;
    return shiftMonths(date, n, true);
}

EndDatePlan planEndDateFromMonths(int startNumber, const QString &monthsText)
{
    EndDatePlan plan;
    plan.status = QStringLiteral("NG");
    plan.message = QStringLiteral("指定してください");
    if (startNumber == 0) {
        plan.focus = EndDatePlan::Focus::Start;
        return plan;
    }
    const qint64 months = wholeOf(SP_ToCurrency(monthsText));
    // A count beyond what the month field holds is refused like an empty one.
    if (months <= 0 || months > 32767) {
        plan.focus = EndDatePlan::Focus::Months;
        return plan;
    }
    const QString start = zeroPadded(startNumber, 8);
    QString end = shiftMonths(start, int(months), true);
    // Only February's end is fixed up (to the 28th); a 31st that lands in a
    // month of 30 days leaves the end empty, for the user to choose the day.
    if (end.mid(4, 2) != QLatin1String("02"))
        end = end.left(6) + start.mid(6, 2);
    plan.status = QStringLiteral("OK");
    plan.message.clear();
    plan.endNumber = dateOf(end).isValid() ? end.toInt() : 0;
    return plan;
}

QString SP_EndDateFromMonths(QWidget *endDate, QWidget *startDate, QWidget *months)
{
    const EndDatePlan plan =
        planEndDateFromMonths(startDate->property("number").toInt(), months->property("text").toString());
    if (plan.status != QLatin1String("OK")) {
        QWidget *at = plan.focus == EndDatePlan::Focus::Start ? startDate : months;
        at->setFocus();
        msgbox::show(plan.message, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), at->window());
        return plan.status;
    }
    SP_SetNumberText(endDate, QString::number(plan.endNumber));
    return plan.status;
}

Period SP_DefaultPeriod(int16_t n, const QDate &today)
{
    return {ymd(firstOfMonth(n, today)), ymd(today)};
}

Period SP_DatesByOffset(int16_t n, const QDate &today)
{
    return {ymd(firstOfMonth(n, today)), ymd(today.addDays(n))};
}

QString SP_DaysBeforeDate(int16_t n, const QString &date)
{
    const QDate d = dateOf(date);
    if (!d.isValid())
        return QString();
    return ymd(d.addDays(-qint64(n)));
}

int16_t SP_IsWithinDays(int16_t n, const QString &date, const QDate &today)
{
    const QString limit = ymd(today.addDays(-qint64(n)));
    return date < limit ? 2 : 1;
}

int SP_AgeFromDate(const QDate &birth, const QDate &today)
{
    if (!birth.isValid())
        return 0;
    int age = today.year() - birth.year();
    QDate birthday(today.year(), birth.month(), birth.day());
    if (!birthday.isValid()) // 29 February in a common year
        birthday = QDate(today.year(), 3, 1);
    if (birthday > today)
        --age;
    return age;
}

QString SP_BirthDateForAge(const QString &birthDate)
{
    QString s = birthDate;
    if (s.mid(4, 2) == QLatin1String("00"))
        s.replace(4, 2, QStringLiteral("02"));
    if (s.mid(6, 2) == QLatin1String("00"))
        s.replace(6, 2, QStringLiteral("01"));
    return s;
}

int16_t SP_AgeOf(const QString &birthDate, const QString &firstVisitDate, const QString &ageAtFirstVisit,
                 const QDate &today)
{
    const QString birth = SP_BirthDateForAge(birthDate);
    if (!isZero(birth) && !isZero(birth.left(4))) {
        const QDate d = dateOf(birth);
        // A birth date that is no real date tells nothing; the first visit may.
        if (d.isValid())
            return capAge(SP_AgeFromDate(d, today));
    }
    if (isZero(firstVisitDate))
        return 0;
    const Currency atFirst = SP_ToCurrency(ageAtFirstVisit);
    if (atFirst == 0)
        return 0;
    const qint64 years = today.year() - SP_ToInt(firstVisitDate.left(4));
    return capAge(wholeOf(atFirst + years * kCurrencyScale));
}

QString SP_WeekdayName(const QString &date)
{
    const QDate d = dateOf(date);
    if (!d.isValid())
        return QStringLiteral("　");
    static const QString names = QStringLiteral("日月火水木金土");
    return names.mid(d.dayOfWeek() % 7, 1);
}
