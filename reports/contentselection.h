#pragma once
// What the five customer content reports (TAVP400P, TAVP410P, TAVP500P,
// TAVP510P, TAVP520P) share: the conditions of TAVP010's last extraction for
// the first page, and the extracted customers that still exist, in the order
// chosen on the option screen.
#include "common/database.h"
#include "data/classification.h"
#include "reports/reportframe.h"

#include <functional>

namespace reports {

// The condition lines of TAVP010.KQX in the work folder.
QStringList contentConditionLines(const QString &workFolder, const ClassificationTable &table);

// TAVP010.KEY loaded into Work<code>_1, joined with the customer master into
// Work<code>_2, whose rows come back in the job's order (slots 7 and 8).
Statement contentCustomerRows(Database &db, const QString &code, const QString &workFolder,
                              const tav::JobRequestRecord &job);

// The common body: the state set for the first page, the prepare step, then
// each customer row handed on until one answers other than "OK".
void printContentReport(Database &db, ReportPrintState &st, const QString &code, const QString &workFolder,
                        const ClassificationTable &table, const std::function<void()> &prepare,
                        const std::function<QString(const Statement &row)> &perCustomer);

// "     会員番号：" with the member number and both names, the customer line of
// the history reports' headings.
QString customerHeadingLine(const Statement &row);
// Trailing half-width blanks removed.
QString trimRight(const QString &text);

} // namespace reports
