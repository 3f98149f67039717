#include "data/listdates.h"

#include "common/dates.h"
#include "common/era.h"

#include <QRegularExpression>

namespace listdates {
namespace {

struct EraName {
    QChar letter;
    const char *name;
};
const EraName kEras[] = {{QLatin1Char('M'), "明治"}, {QLatin1Char('T'), "大正"}, {QLatin1Char('S'), "昭和"},
                         {QLatin1Char('H'), "平成"}, {QLatin1Char('R'), "令和"}};

} // namespace

QString slash(const QString &date) { return SP_FormatDateSlash(date); }
QString kanji(const QString &date) { return SP_FormatDateKanji(date); }
QString timestamp(const QString &stamp) { return SP_FormatTimestamp(stamp); }
QString daysBefore(int n, const QString &date) { return SP_DaysBeforeDate(int16_t(n), date); }
QString today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }

QString birthDateListText(const QString &date)
{
    QString text = SP_HIDUKE(QStringLiteral("S2W"), date, QStringLiteral("0"), QStringLiteral("ymd")).date;
    const qsizetype gan = text.indexOf(QStringLiteral("元年"));
    if (gan > 0)
        text.remove(gan - 1, 1); // the space that keeps "元年" as wide as a number
    // The era name stays wide; numbers and spaces become half-width.
    return text.left(2) + text.mid(2).normalized(QString::NormalizationForm_KC);
}

int eraInputToNumber(const QString &typed)
{
    QString t = typed.normalized(QString::NormalizationForm_KC).trimmed().toUpper();
    if (t.isEmpty())
        return 0;
    QChar letter;
    for (const EraName &e : kEras) {
        const QString name = QString::fromUtf8(e.name);
        if (t.startsWith(name)) {
            letter = e.letter;
            t = t.mid(name.size());
            break;
        }
        if (t.at(0) == e.letter) {
            letter = e.letter;
            t = t.mid(1);
            break;
        }
    }
    if (letter.isNull())
        return 0;
    t.replace(QStringLiteral("元"), QStringLiteral("1."));
    static const QRegularExpression digitsOnly(QStringLiteral("^\\s*(\\d{2})(\\d{2})(\\d{2})\\s*$"));
    static const QRegularExpression separated(QStringLiteral("^\\D*(\\d{1,2})\\D+(\\d{1,2})\\D+(\\d{1,2})\\D*$"));
    QRegularExpressionMatch mt = digitsOnly.match(t);
    if (!mt.hasMatch())
        mt = separated.match(t);
    if (!mt.hasMatch())
        return -1;
    const int y = mt.captured(1).toInt(), m = mt.captured(2).toInt(), d = mt.captured(3).toInt();
    auto two = [](int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
    const HidukeResult r = SP_HIDUKE(QStringLiteral("W2S"), letter + two(y) + two(m) + two(d), QStringLiteral("0"),
                                     QStringLiteral("YMD"));
    const QDate date(r.year, m, d);
    if (y <= 0 || r.year == 0 || !date.isValid())
        return -1;
    return date.year() * 10000 + date.month() * 100 + date.day();
}

} // namespace listdates
