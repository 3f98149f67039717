#pragma once
// TAVP020, the options of the point-customer analyses: the analysis, the
// period of the customers' last visits (always part of the selection), the
// days without purchases of the day report, kept in TAVP020.PRM of the work
// folder between runs.
#include "reports/jobfields.h"

namespace reports {

struct PointAnalysisChoices {
    int report = 2;            // 2 to 6: TAVP120P, TAVP130P, TAVP140P, TAVP150P, TAVP160P
    bool skipZeroDays = false; // "購買額0の日付は印刷しない"
    int from = 20000101, to = 20300101; // YYYYMMDD, 0 when empty
    QString months;
};

// A missing file gives the month report, zero days printed, 2000/01/01 to
// 2030/01/01 and no months (the file is created). A stored date that is no
// real date counts as empty and so takes the default.
PointAnalysisChoices SP_PointAnalysisLoadSettings(const QString &path);
bool SP_PointAnalysisSaveSettings(const QString &path, const PointAnalysisChoices &choices);
QString SP_PointAnalysisReportProgram(int report);

struct PeriodCheck {
    enum class Field { None, From, To };
    QString status, message; // "OK" or "NG" with the message
    Field field = Field::None;
};
PeriodCheck SP_PointAnalysisValidate(int from, int to);

// The period as the last-visit item of the conditions, required.
selection::ConditionRecord withPeriod(selection::ConditionRecord conditions, int from, int to, const QString &months);

// The extraction into TAVP020.KEY and the job of the chosen analysis.
OptionRun SP_PointAnalysisRun(Database &db, const QString &device, const PointAnalysisChoices &choices,
                              const selection::ConditionRecord &conditions);

} // namespace reports
