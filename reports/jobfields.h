#pragma once
// The job fields the option screens TAVP010 and TAVP020 hand to the report
// programs in the job request, and the sort columns of the customer reports.
#include "common/jobrequest.h"
#include "selection/conditionrecord.h"

class Database;

namespace reports {

struct ReportJobFields {
    QString caller, device, outputMode, outputTarget; // slots 1-4
    QString memberList;                               // slot 5, full path
    QString sortColumn;                               // slot 7, "01".."14"
    QString sortDirection;                            // slot 8, "1" ascending
    QString emptyDays;                                // slot 9, "1" leaves them out
    QString tier2, tier3, tier4;                      // slots 16-18, "1" print
};

ReportJobFields readReportJob(const tav::JobRequestRecord &job);
// The request a screen writes: slots 1-17 emptied first (18-23 keep what the
// previous request had), header, then the fields of the job.
tav::JobRequestRecord fillReportJob(const tav::JobRequestRecord &previous, const ReportJobFields &fields);

struct SortColumn {
    QString caption, column; // empty for a number outside 1 to 14
};
SortColumn sortColumnOf(const QString &slot7);
// ORDER BY text for the customer rows: the chosen column in the slot's
// direction, then member number; member number alone for an unknown column.
QString customerOrder(const QString &slot7, const QString &slot8);

// The message of an option screen whose extraction found nobody.
QString noCustomersMessage();

// What an option screen's F7 or F12 leads to: "OK" with the report program
// and the filled request, or "NG" with the message to show.
struct OptionRun {
    QString status, message, program;
    tav::JobRequestRecord job;
};
// Extracts the customers of the conditions into the member list and, when it
// found any, fills a new report job (what other jobs left in the request
// file does not travel on): slots 1-4 as every launching screen fills
// them (device "LPT" becomes the settings' output port), slot 5 the list, the
// program's fields from the given ones. An extraction that fails finds nobody.
OptionRun extractForReport(Database &db, const QString &ownCode, const QString &device,
                           const selection::ConditionRecord &conditions, const QString &listPath,
                           ReportJobFields fields, const QString &program);

} // namespace reports
