#include "data/listdates.h"

#include <QRegularExpression>

namespace listdates {
namespace {

bool isZero(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return !ok || v == 0;
}

QString pieces(const QString &date, const QString &afterYear, const QString &afterMonth, const QString &afterDay,
               int blankWidth)
{
    if (isZero(date))
        return QString(blankWidth, QLatin1Char(' '));
    QString year = date.mid(0, 4);
    if (isZero(year))
        year = QStringLiteral("    ");
    return year + afterYear + date.mid(4, 2) + afterMonth + date.mid(6, 2) + afterDay;
}

struct Era {
    QChar letter;
    const char *name;
    int offset;
};
const Era kEras[] = {{QLatin1Char('M'), "明治", 1867},
                     {QLatin1Char('T'), "大正", 1911},
                     {QLatin1Char('S'), "昭和", 1925},
                     {QLatin1Char('H'), "平成", 1988}};

const Era &eraOf(int year, int month, int day)
{
    if (year <= 1911)
        return kEras[0];
    if (year <= 1925)
        return kEras[1];
    if (year <= 1988 || (year == 1989 && month * 100 + day <= 107))
        return kEras[2];
    return kEras[3];
}

// Two places, right-aligned with a half-width space; zero is empty.
QString two(int n) { return n == 0 ? QStringLiteral("  ") : QString::number(n).rightJustified(2, QLatin1Char(' ')); }

} // namespace

QString slash(const QString &date) { return pieces(date, QStringLiteral("/"), QStringLiteral("/"), QString(), 10); }

QString kanji(const QString &date)
{
    return pieces(date, QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日"), 14);
}

QString timestamp(const QString &stamp)
{
    if (isZero(stamp))
        return QString(19, QLatin1Char(' '));
    return slash(stamp.left(8)) + QLatin1Char(' ') + stamp.mid(8, 2) + QLatin1Char(':') + stamp.mid(10, 2) +
           QLatin1Char(':') + stamp.mid(12, 2);
}

QString daysBefore(int n, const QString &date)
{
    const QDate d = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
    return d.isValid() ? d.addDays(-qint64(n)).toString(QStringLiteral("yyyyMMdd")) : QString();
}

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }

QString birthDateListText(const QString &date)
{
    const int year = date.mid(0, 4).toInt();
    if (year == 0)
        return QStringLiteral("　　  年  月  日");
    const int month = date.mid(4, 2).toInt();
    const int day = date.mid(6, 2).toInt();
    const Era &era = eraOf(year, month, day);
    const int eraYear = year - era.offset;
    const QString yearPart = eraYear == 1 ? QStringLiteral("元年") : two(eraYear) + QStringLiteral("年");
    return QString::fromUtf8(era.name) + yearPart + two(month) + QStringLiteral("月") + two(day) +
           QStringLiteral("日");
}

int eraInputToNumber(const QString &typed)
{
    QString t = typed.normalized(QString::NormalizationForm_KC).trimmed().toUpper();
    if (t.isEmpty())
        return 0;
    const Era *era = nullptr;
    for (const Era &e : kEras) {
        const QString name = QString::fromUtf8(e.name);
        if (t.startsWith(name)) {
            era = &e;
            t = t.mid(name.size());
            break;
        }
        if (t.at(0) == e.letter) {
            era = &e;
            t = t.mid(1);
            break;
        }
    }
    if (!era)
        return 0;
    t.replace(QStringLiteral("元"), QStringLiteral("1."));
    int y = 0, m = 0, d = 0;
    static const QRegularExpression digitsOnly(QStringLiteral("^\\s*(\\d{2})(\\d{2})(\\d{2})\\s*$"));
    static const QRegularExpression separated(QStringLiteral("^\\D*(\\d{1,2})\\D+(\\d{1,2})\\D+(\\d{1,2})\\D*$"));
    QRegularExpressionMatch mt = digitsOnly.match(t);
    if (!mt.hasMatch())
        mt = separated.match(t);
    if (!mt.hasMatch())
        return -1;
    y = mt.captured(1).toInt();
    m = mt.captured(2).toInt();
    d = mt.captured(3).toInt();
    const QDate date(y + era->offset, m, d);
    if (y <= 0 || !date.isValid())
        return -1;
    return date.year() * 10000 + date.month() * 100 + date.day();
}

} // namespace listdates
