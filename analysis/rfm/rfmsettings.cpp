/*
 * Reads and writes the remembered screen state as a fixed-length record of texts, and holds the
 * checks and the stepping of the parameter screens' dates and thresholds. Reading and writing both
 * walk the record through eachText, so the order written there is the order of the texts in the
 * file. The checks work on their arguments alone and stop at the first failure, returning its
 * message and the name of the field concerned.
 */
#include "analysis/rfm/rfmsettings.h"

#include "analysis/decile/decilesettings.h"


namespace analysis {

namespace {

// The members after the reserved bytes, in file order.
template <class Fn> void eachText(RfmParameterRecord &r, Fn fn)
{
    // A text is found again by its position alone, so changing the order here or below would shift
    // the later texts of files already saved.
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

// Must equal the number of fn calls eachText makes, 209 in all: 4 visit and date texts, 3 x 5
// thresholds, the paint, 125 cells and so on in the same order.
constexpr int TextCount = 4 + 15 + 1 + 125 + 5 + 6 + 1 + 6 + 2 + 40 + 4;

} // namespace

RfmParameterRecord readRfmParameterFile(const QString &path)
{
    RfmParameterRecord r;
    const QStringList texts = readParameterTexts(path, RfmParameterLength, TextCount, &r.reserved);
    int i = 0;
    eachText(r, [&](QString &s) { s = i < texts.size() ? texts.at(i++) : QString(); });
    return r;
}

bool writeRfmParameterFile(const QString &path, const RfmParameterRecord &record)
{
    RfmParameterRecord r = record;
    QStringList texts;
    eachText(r, [&](QString &s) { texts << s; });
    return writeParameterTexts(path, RfmParameterLength, r.reserved, texts);
}

FieldCheck checkBaseDate(const RfmDates &d, int today)
{
    auto ng = [](const QString &message, const char *field) {
        return FieldCheck{QStringLiteral("NG"), message, QString::fromLatin1(field)};
    };
    const QString required = QStringLiteral("省略できません");
    if (FieldCheck r = checkDateRange(d.lastVisitFrom, d.lastVisitTo, QStringLiteral("imdPinRai_F"), QStringLiteral("imdPinRai_T"));
        r.result != QLatin1String("OK"))
        return r;
    if (d.baseDate == 0)
        return ng(required, "imdKijyun");
    // Dates are YYYYMMDD numbers, so integer comparison follows the calendar; a base date equal to
    // the end of the range passes.
    if (d.lastVisitTo > d.baseDate)
        return ng(QStringLiteral("基準日は最終来店日以降としてください"), "imdKijyun");
    if (d.baseDate > today)
        return ng(QStringLiteral("基準日には、本日より後の日付は指定できません"), "imdKijyun");
    if (!d.detail)
        return {};
    return checkDateRange(d.detailFrom, d.detailTo, QStringLiteral("imdPinRai_2F"), QStringLiteral("imdPinRai_2T"));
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
            // Each rank is held against the one below, and equal values fail too. R with 30, 60,
            // 90, 180 for ranks 5 to 2 passes; with rank 3 also at 180, 180 >= 180 reports
            // txtPrmR_2.
            const double upper = thresholdValue(a.v[size_t(i)]), lower = thresholdValue(a.v[size_t(i - 1)]);
            if (a.falling ? upper >= lower : upper <= lower)
                return {QStringLiteral("NG"),
                        QStringLiteral("ランク%1より").arg(QChar(u'０' + i)) + QLatin1Char('\r') +
                            (a.falling ? QStringLiteral("大きな値を設定してください") : QStringLiteral("小さな値を設定してください")),
                        QStringLiteral("%1_%2").arg(QLatin1String(a.name)).arg(i - 1)};
        }
    return {};
}

void stepThresholds(Thresholds &t, int step)
{
    for (int i = 5; i >= 2; --i) {
        double v = thresholdValue(t[size_t(i)]) + step;
        // With step -10, 30 becomes 20 and 5 becomes 0.
        if (step < 0 && v < 0)
            v = 0;
        t[size_t(i)] = QString::number(v, 'g', 15);
    }
    t[1] = t[2];
}

} // namespace analysis
