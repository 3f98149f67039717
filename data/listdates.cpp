#include "data/listdates.h"

#include "common/dates.h"
#include "common/era.h"


namespace listdates {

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

int eraInputToNumber(const QString &typed) { return SP_EraInputToNumber(typed); }

} // namespace listdates
