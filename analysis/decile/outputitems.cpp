/*
 * Supplies the list of column items, narrows it by the excluded ones and checks the two ends of a
 * date range. An item is one text made of number, colon and name, and exclusion compares that
 * whole text, so the number alone does not identify it here. The functions share no state and can
 * be called in any order.
 */
#include "analysis/decile/outputitems.h"

#include <QSet>

namespace analysis {

QStringList outputItemCatalogue(const std::array<QString, 4> &classificationNames)
{
    QStringList items{
        QStringLiteral("000:最終購買額"),      QStringLiteral("010:現在(累計)ポイント"), QStringLiteral("020:生涯ポイント"),
        QStringLiteral("030:最終発行ポイント"), QStringLiteral("040:最終交換ポイント"),   QStringLiteral("050:ランク"),
        QStringLiteral("060:初回来店日"),      QStringLiteral("070:性別"),               QStringLiteral("080:生年月日"),
        QStringLiteral("090:年齢層（初回来店時点）"), QStringLiteral("100:推定年齢"),    QStringLiteral("110:お名前（カナ）"),
        QStringLiteral("120:お名前（漢字）"),  QStringLiteral("130:郵便番号"),           QStringLiteral("140:住所１"),
        QStringLiteral("150:住所２"),          QStringLiteral("160:住所３"),             QStringLiteral("170:電話番号１"),
        QStringLiteral("180:電話番号２"),      QStringLiteral("190:メモ"),               QStringLiteral("200:ＤＭ発送"),
        QStringLiteral("210:ＤＭ送付回数"),    QStringLiteral("220:ＤＭ最終送付日"),     QStringLiteral("230:メールお知らせ"),
        QStringLiteral("240:EMAIL送付回数"),   QStringLiteral("250:EMAIL最終送付日"),    QStringLiteral("260:メール種類"),
        QStringLiteral("270:メールアドレス")};
    // The last four numbers continue the series in tens: i = 0 gives 280 and i = 3 gives 310.
    for (int i = 0; i < 4; ++i)
        items << QString::number(280 + 10 * i) + QLatin1Char(':') + classificationNames[size_t(i)];
    return items;
}

QStringList itemsToOutput(const QStringList &catalogue, const QStringList &excluded)
{
    // The set only answers membership; order comes from the catalogue loop. Repeated exclusions,
    // or ones that match no item, change nothing.
    const QSet<QString> out(excluded.begin(), excluded.end());
    QStringList items;
    for (const QString &item : catalogue)
        if (!out.contains(item))
            items << item;
    return items;
}

FieldCheck checkDateRange(int from, int to, const QString &fromField, const QString &toField)
{
    // When both dates are empty, the from field is the one reported.
    if (from == 0)
        return {QStringLiteral("NG"), QStringLiteral("省略できません"), fromField};
    if (to == 0)
        return {QStringLiteral("NG"), QStringLiteral("省略できません"), toField};
    // As YYYYMMDD numbers, dates compare in calendar order: 20240131 is less than 20240201. Equal
    // dates pass as a range of one day.
    if (from > to)
        return {QStringLiteral("NG"), QStringLiteral("範囲の指定が間違っています。"), fromField};
    return {};
}


} // namespace analysis
