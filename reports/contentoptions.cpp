/*
 * Maps the print choices to a fixed-position settings record and back, and hands them with the
 * customer conditions to the extraction that makes the print job. Loading lets only report and
 * sort numbers in range through, so a loaded value can be used directly as a table or button
 * index. File and job share the same two-digit sort text and 1/2 direction code.
 */
#include "reports/contentoptions.h"

#include "common/context.h"
#include "common/recordfile.h"
#include "common/textutil.h"

namespace reports {

namespace {
constexpr int ParameterRecordLength = 2560;
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
} // namespace

ContentPrintChoices SP_ContentAnalysisLoadSettings(const QString &path)
{
    ContentPrintChoices c;
    const std::optional<recfile::Record> r = recfile::readRecord(path, ParameterRecordLength, 1, true);
    if (!r)
        return c;
    const int report = SP_ToInt(r->text(0, 2));
    // A number outside the range, such as sort 15, leaves the default of 1 standing.
    if (report >= 1 && report <= 5)
        c.report = report;
    const int sort = SP_ToInt(r->text(2, 2));
    if (sort >= 1 && sort <= 14)
        c.sort = sort;
    c.ascending = r->text(4, 1) == QLatin1String("1");
    c.line2 = SP_ToInt(r->text(5, 1)) == 1;
    c.line3 = SP_ToInt(r->text(6, 1)) == 1;
    c.line4 = SP_ToInt(r->text(7, 1)) == 1;
    return c;
}

bool SP_ContentAnalysisSaveSettings(const QString &path, const ContentPrintChoices &c)
{
    // The record is read first and changed in place, so whatever it holds from position 8 on
    // survives. Report 3, sort 12, ascending with only line2 set is written as "03121100".
    recfile::Record r = recfile::readRecord(path, ParameterRecordLength, 1, true).value_or(recfile::Record(ParameterRecordLength));
    r.setText(0, 2, twoDigits(c.report));
    r.setText(2, 2, twoDigits(c.sort));
    r.setText(4, 1, c.ascending ? QStringLiteral("1") : QStringLiteral("2"));
    r.setText(5, 1, flag(c.line2));
    r.setText(6, 1, flag(c.line3));
    r.setText(7, 1, flag(c.line4));
    return recfile::writeRecord(path, r);
}

QString SP_ContentAnalysisReportProgram(int report)
{
    // Indexed by report minus one: 3 gives TAVP500P. The range test keeps other numbers out of the
    // array and returns an empty string.
    static const char *const programs[] = {"TAVP400P", "TAVP410P", "TAVP500P", "TAVP510P", "TAVP520P"};
    return report >= 1 && report <= 5 ? QString::fromLatin1(programs[report - 1]) : QString();
}

QString SP_ContentAnalysisSortIndex(int sort) { return twoDigits(sort); }

OptionRun SP_ContentAnalysisRun(Database &db, const QString &device, const ContentPrintChoices &c,
                                const selection::ConditionRecord &conditions)
{
    ReportJobFields f;
    f.sortColumn = SP_ContentAnalysisSortIndex(c.sort);
    f.sortDirection = c.ascending ? QStringLiteral("1") : QStringLiteral("2");
    f.tier2 = flag(c.line2);
    f.tier3 = flag(c.line3);
    f.tier4 = flag(c.line4);
    return extractForReport(db, QStringLiteral("TAVP010"), device, conditions,
                            tav::ctx().settings.workFolder + QStringLiteral("TAVP010.KEY"), f,
                            SP_ContentAnalysisReportProgram(c.report));
}

} // namespace reports
