#include "reports/pointoptions.h"

#include "common/context.h"
#include "common/dates.h"
#include "common/recordfile.h"
#include "common/textutil.h"

#include <QDate>

namespace reports {

namespace {
constexpr int ParameterRecordLength = 2560;

int dateNumber(const QString &text)
{
    const int n = SP_ToLong(text);
    return QDate::fromString(QString::number(n), QStringLiteral("yyyyMMdd")).isValid() ? n : 0;
}
QString dateText(int n) { return n == 0 ? QString() : QString::number(n); }
} // namespace

PointAnalysisChoices SP_PointAnalysisLoadSettings(const QString &path)
{
    PointAnalysisChoices c;
    const std::optional<recfile::Record> r = recfile::readRecord(path, ParameterRecordLength, 1, true);
    if (!r)
        return c;
    const int report = SP_ToInt(r->text(0, 2));
    if (report >= 2 && report <= 6)
        c.report = report;
    const QStringList v = recfile::readVarTexts(*r, 4, 2);
    c.from = v.size() > 0 ? dateNumber(v[0]) : 0;
    c.to = v.size() > 1 ? dateNumber(v[1]) : 0;
    c.months = v.size() > 2 ? v[2] : QString();
    c.skipZeroDays = v.size() > 3 && v[3] == QLatin1String("1");
    if (c.from == 0)
        c.from = 20000101;
    if (c.to == 0)
        c.to = 20300101;
    return c;
}

bool SP_PointAnalysisSaveSettings(const QString &path, const PointAnalysisChoices &c)
{
    recfile::Record r(ParameterRecordLength);
    r.setText(0, 2, QStringLiteral("%1").arg(c.report, 2, 10, QLatin1Char('0')));
    if (!recfile::writeVarTexts(r, {dateText(c.from), dateText(c.to), c.months,
                                    c.skipZeroDays ? QStringLiteral("1") : QStringLiteral("2")},
                                2))
        return false;
    return recfile::writeRecord(path, r);
}

QString SP_PointAnalysisReportProgram(int report)
{
    static const char *const programs[] = {"TAVP120P", "TAVP130P", "TAVP140P", "TAVP150P", "TAVP160P"};
    return report >= 2 && report <= 6 ? QString::fromLatin1(programs[report - 2]) : QString();
}

PeriodCheck SP_PointAnalysisValidate(int from, int to)
{
    if (from == 0)
        return {QStringLiteral("NG"), QStringLiteral("省略できません"), PeriodCheck::Field::From};
    if (to == 0)
        return {QStringLiteral("NG"), QStringLiteral("省略できません"), PeriodCheck::Field::To};
    const QString range = SP_CheckRange(QString::number(from), QString::number(to));
    if (!range.isEmpty())
        return {QStringLiteral("NG"), range, PeriodCheck::Field::From};
    return {QStringLiteral("OK"), QString(), PeriodCheck::Field::None};
}

selection::ConditionRecord withPeriod(selection::ConditionRecord c, int from, int to, const QString &months)
{
    c[47] = QString::fromLatin1(selection::ModeRequired);
    c[48] = dateText(from);
    c[49] = dateText(to);
    c[50] = months;
    return c;
}

OptionRun SP_PointAnalysisRun(Database &db, const QString &device, const PointAnalysisChoices &c,
                              const selection::ConditionRecord &conditions)
{
    ReportJobFields f;
    f.emptyDays = c.skipZeroDays ? QStringLiteral("1") : QStringLiteral("2");
    return extractForReport(db, QStringLiteral("TAVP020"), device, conditions,
                            tav::ctx().settings.workFolder + QStringLiteral("TAVP020.KEY"), f,
                            SP_PointAnalysisReportProgram(c.report));
}

} // namespace reports
