#pragma once
// What every report program shares: its print state, the one-line print
// routine with the user-break answer, the title line, the condition block and
// the program run on the report writer.
#include "common/jobrequest.h"
#include "printing/reportjob.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

class OMATI_LONG;

namespace reports {

// The clock of the title lines (tests fix it; the computer's clock otherwise).
using ReportClock = std::function<QDateTime()>;
void setReportClock(ReportClock clock);
QDateTime reportNow();

struct ReportPrintState {
    tav::JobRequestRecord job;
    qint16 line = 999;       // last printed line on the page
    qint16 linesPerPage = 0;
    qint16 page = 0;
    qint32 sequence = 0;
    QStringList conditionLines; // printed under the title of page 1
    QDateTime now = reportNow();
    // "NG" from a body that found nothing to print: the job is closed without
    // a page feed after "条件にあてはまるデータはありませんでした".
    QString status;
};

// Writer call with the line number, font selector and text colour to use.
using ReportWriter = std::function<QString(const QString &fcd, qint16 line, qint16 font, qint32 colour, const QString &text)>;
// The program's report writer (printing::reportWriterParm).
ReportWriter programWriter();

// "OK", "BR" or "NG": raises the current line and prints the text on it.
QString SP_PrintReportLine(ReportPrintState &st, const ReportWriter &w, const QString &text, qint16 font = 1,
                           qint32 colour = 0);

// title literal + "YYYY年MM月DD日 HH:MM:SS" + four blanks + "<page>頁".
QString reportTitleLine(const QString &literal, const QDateTime &now, int page);
// "     抽出条件" (or an empty line without conditions) and the lines, five blanks in front, at most 99.
QStringList conditionBlock(const QStringList &conditionLines);

// The top of a new page: the page counter raised, the page before ended
// ("KAI"), the title line (literal, date and time, page number) on line 1 in
// font 2, then the lines under it. "BR" when the user broke off at the page
// end (nothing printed), else "OK"; the answers of the lines are not examined.
QString SP_PrintPageHeading(ReportPrintState &st, const ReportWriter &w, const QString &titleLiteral,
                            const QStringList &lines);

// The message of a report that stopped on a database error.
QString reportFailureMessage(const QString &error);

struct ReportProgramSetup {
    QString code;
    qint16 formatNumber = 1;
    QString progressCaption;
    bool waitWindow = false; // "準備中" while a preview is prepared
    bool noDataMessage = true; // a body's "NG" is said to the user
};

// The wait window "準備中" of the point-customer reports, shown on first use;
// the program run removes it at the end.
OMATI_LONG &reportWaitWindow();
void closeReportWaitWindow();
// The program run: settings and databases are open (program frame); reads the
// request, opens the writer, runs the body, closes the job and starts the caller.
// A database error in the body closes the job, starts the caller and ends the
// program with reportFailureMessage.
[[noreturn]] void runReportProgram(const ReportProgramSetup &setup,
                                   const std::function<void(ReportPrintState &)> &body);

} // namespace reports
