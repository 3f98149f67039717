#pragma once
// TAVP010, the print options of the customer content reports: the report, the
// order of the customers and the lines of the customer list, kept in
// TAVP010.PRM of the work folder between runs.
#include "reports/jobfields.h"

namespace reports {

struct ContentPrintChoices {
    int report = 1;         // 1 to 5: TAVP400P, TAVP410P, TAVP500P, TAVP510P, TAVP520P
    int sort = 1;           // 1 to 14, the sort columns of the job
    bool ascending = false; // "昇順"
    bool line2 = false, line3 = false, line4 = false;
};

// A missing or empty file gives report 1, sort 1, "降順" and no lines (the file is created).
ContentPrintChoices SP_ContentAnalysisLoadSettings(const QString &path);
bool SP_ContentAnalysisSaveSettings(const QString &path, const ContentPrintChoices &choices);
QString SP_ContentAnalysisReportProgram(int report);
QString SP_ContentAnalysisSortIndex(int sort); // "01" to "14"

// The extraction into TAVP010.KEY and the job of the chosen report.
OptionRun SP_ContentAnalysisRun(Database &db, const QString &device, const ContentPrintChoices &choices,
                                const selection::ConditionRecord &conditions);

} // namespace reports
