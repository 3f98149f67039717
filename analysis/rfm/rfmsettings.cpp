#include "analysis/rfm/rfmsettings.h"

#include "common/recordfile.h"

#include <QSet>

namespace analysis {

namespace {

// The members after the reserved bytes, in file order.
template <class Fn> void eachText(RfmParameterRecord &r, Fn fn)
{
    for (QString *s : {&r.lastVisitFrom, &r.lastVisitTo, &r.months, &r.baseDate})
        fn(*s);
    for (auto *a : {&r.prmR, &r.prmF, &r.prmM})
        for (int i = 1; i <= 5; ++i)
            fn((*a)[size_t(i)]);
    fn(r.paint);
    for (int i = 1; i <= 125; ++i)
        fn(r.groups[size_t(i)]);
    for (QString *s : {&r.parameterSheet, &r.groupSheet, &r.leftChart, &r.rightChart, &r.listSheet})
        fn(*s);
    for (QString &s : r.viewpointSheets)
        fn(s);
    fn(r.listOrder);
    for (int i = 1; i <= 6; ++i)
        fn(r.listedGroups[size_t(i)]);
    fn(r.bookPath);
    fn(r.excludedCount);
    for (int i = 1; i <= 40; ++i)
        fn(r.excluded[size_t(i)]);
    for (QString *s : {&r.detail, &r.replaceLastVisit, &r.detailFrom, &r.detailTo})
        fn(*s);
}

constexpr int TextCount = 4 + 15 + 1 + 125 + 5 + 6 + 1 + 6 + 2 + 40 + 4;

} // namespace

RfmParameterRecord readRfmParameterFile(const QString &path)
{
    RfmParameterRecord r;
    const std::optional<recfile::Record> rec = recfile::readRecord(path, RfmParameterLength, 1);
    if (!rec)
        return r;
    r.reserved = rec->raw(0, 2);
    const QStringList texts = recfile::readVarTexts(*rec, TextCount, 2);
    int i = 0;
    eachText(r, [&](QString &s) { s = i < texts.size() ? texts.at(i++) : QString(); });
    return r;
}

bool writeRfmParameterFile(const QString &path, const RfmParameterRecord &record)
{
    RfmParameterRecord r = record;
    QStringList texts;
    eachText(r, [&](QString &s) { texts << s; });
    recfile::Record rec(RfmParameterLength);
    rec.setRaw(0, r.reserved.leftJustified(2, '\0', true));
    return recfile::writeVarTexts(rec, texts, 2) && recfile::writeRecord(path, rec, 1);
}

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
    for (int i = 0; i < 4; ++i)
        items << QString::number(280 + 10 * i) + QLatin1Char(':') + classificationNames[size_t(i)];
    return items;
}

QStringList itemsToOutput(const QStringList &catalogue, const QStringList &excluded)
{
    const QSet<QString> out(excluded.begin(), excluded.end());
    QStringList items;
    for (const QString &item : catalogue)
        if (!out.contains(item))
            items << item;
    return items;
}

FieldCheck checkBaseDate(const RfmDates &d, int today)
{
    auto ng = [](const QString &message, const char *field) {
        return FieldCheck{QStringLiteral("NG"), message, QString::fromLatin1(field)};
    };
    const QString required = QStringLiteral("省略できません");
    const QString wrongRange = QStringLiteral("範囲の指定が間違っています。");
    if (d.lastVisitFrom == 0)
        return ng(required, "imdPinRai_F");
    if (d.lastVisitTo == 0)
        return ng(required, "imdPinRai_T");
    if (d.lastVisitFrom > d.lastVisitTo)
        return ng(wrongRange, "imdPinRai_F");
    if (d.baseDate == 0)
        return ng(required, "imdKijyun");
    if (d.lastVisitTo > d.baseDate)
        return ng(QStringLiteral("基準日は最終来店日以降としてください"), "imdKijyun");
    if (d.baseDate > today)
        return ng(QStringLiteral("基準日には、本日より後の日付は指定できません"), "imdKijyun");
    if (!d.detail)
        return {};
    if (d.detailFrom == 0)
        return ng(required, "imdPinRai_2F");
    if (d.detailTo == 0)
        return ng(required, "imdPinRai_2T");
    if (d.detailFrom > d.detailTo)
        return ng(wrongRange, "imdPinRai_2F");
    return {};
}

FieldCheck checkThresholdOrder(const ThresholdSet &t)
{
    struct Axis {
        const Thresholds &v;
        const char *name;
        bool falling;
    };
    for (const Axis &a : {Axis{t.r, "txtPrmR", true}, Axis{t.f, "txtPrmF", false}, Axis{t.m, "txtPrmM", false}})
        for (int i = 3; i <= 5; ++i) {
            const double upper = thresholdValue(a.v[size_t(i)]), lower = thresholdValue(a.v[size_t(i - 1)]);
            if (a.falling ? upper >= lower : upper <= lower)
                return {QStringLiteral("NG"),
                        QStringLiteral("ランク%1より").arg(QChar(u'０' + i)) + QLatin1Char('\r') +
                            (a.falling ? QStringLiteral("大きな値を設定してください") : QStringLiteral("小さな値を設定してください")),
                        QStringLiteral("%1_%2").arg(QLatin1String(a.name)).arg(i - 1)};
        }
    return {};
}

} // namespace analysis
