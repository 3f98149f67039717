#pragma once
// The direct-mail and e-mail campaign reports and list prints: send history,
// effectiveness, visitor trend, campaign content, target lists and the shop
// sheet. Each body prints through the report writer in the common page
// pattern (page feed before every page but the first, title line in the
// format's second font, heading lines) and answers "NG" when it found nothing
// to print, so that the frame closes the job without a page.
#include "common/files.h"
#include "data/records.h"
#include "reports/reportframe.h"

#include <QDateTime>
#include <functional>

class Database;

namespace reports {

// What a body needs beside the print state: the writer, the clock of the page
// headers, the wait window's step and count lines, and the switch that makes
// ruled-line characters of typed text print as text.
struct CampaignReport {
    ReportPrintState &st;
    ReportWriter w;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    std::function<void(const QString &)> step = [](const QString &) {};
    std::function<void(const QString &)> count = [](const QString &) {};
    std::function<void()> plainRuledLines = [] {};
    std::function<void()> idle = [] {};
    // The first page begins: the wait window gives way to the pages.
    std::function<void()> firstPage = [] {};
};

// One row of M4_ＤＭマスタ or M6_メールマスタ.
struct CampaignRow {
    QString number, plannedDate, memo, overflow, lastDate, lastTime, bodyFile;
    qint32 plannedCount = 0, lastCount = 0;
};
// The campaigns numbered first to last (text comparison, both included), by
// planned date then number when byDate, else by number.
QList<CampaignRow> campaignRange(Database &db, CampaignKind kind, const QString &first, const QString &last,
                                 bool byDate);

// Page count, page feed before every page but the first, the title line
// (literal, date and time, page) in the second font, then the heading lines.
// "BR" when the page feed met a user break.
QString printPageHeader(CampaignReport &r, const QString &titleLiteral, const QStringList &headings);
// "YYYY/MM/DD(曜)" of a "YYYYMMDD" text; ten blanks and a full-width blank
// for an empty date.
QString dateWithWeekday(const QString &date);

// ---- send history: one line per campaign, totals of the two counts
QString sendHistoryLine(qint32 seq, const CampaignRow &row);
QString sendHistoryTotals(qint64 planned, qint64 last);
QString SP_PrintSendHistory(CampaignReport &r, Database &db, CampaignKind kind);

// ---- effectiveness: recipients who came back within N months
// (Re)makes WorkDM抽出A: the campaign's recipients joined with their visits.
void buildCampaignVisitTable(Database &db, CampaignKind kind, const QString &number);
// Distinct members of WorkDM抽出A with a visit from start to end (both included).
qint32 SP_CountCampaignVisitors(Database &db, CampaignKind kind, const QString &number, const QString &start,
                                const QString &end);
struct EffectivenessRow {
    CampaignRow campaign;
    qint32 visitors = 0;
};
QString effectivenessLine(qint32 seq, const EffectivenessRow &row);
QString SP_RunEffectivenessReport(CampaignReport &r, Database &db, CampaignKind kind);

// ---- visitor trend: visits per day around the planned date
struct DayCount {
    QString date; // "YYYYMMDD"
    qint32 visits = 0;
};
// Every day from start to end inclusive (only start when start is later),
// with the visits of the campaign's recipients that day.
QList<DayCount> visitTrendDays(Database &db, CampaignKind kind, const QString &number, const QString &start,
                               const QString &end);
QString visitTrendDayLine(int relativeDay, const DayCount &day, float scale);
QString SP_RunVisitTrendReport(CampaignReport &r, Database &db, CampaignKind kind);

// ---- campaign content, one campaign a page
enum class ContentVariant { Dm, Mail, DmPack, MailPack }; // TAVD010P, TAVL010P, TAVFD10P, TAVFL10P
struct ContentSources {
    // The described conditions of the campaign's condition file, one text a line.
    std::function<QStringList(const QString &number)> conditionLines;
    // The lines of a mail body file (none when it cannot be read).
    std::function<QStringList(const QString &path)> bodyLines;
};
QString campaignContentLine(ContentVariant v, qint32 seq, const CampaignRow &row);
QString SP_PrintCampaignContents(CampaignReport &r, Database &db, ContentVariant v, const ContentSources &src);

// ---- target lists of one campaign, limited as the print or send run is
QString targetRangeText(CampaignKind kind, const tav::JobRequestRecord &job);
QString targetLine(CampaignKind kind, qint32 seq, const CustomerRecord &c);
QString SP_PrintTargetLists(CampaignReport &r, Database &db, CampaignKind kind);

// ---- shop sheet, one shop a page; the password only as asterisks
QString SP_PrintShopInformation(CampaignReport &r, Database &db);

} // namespace reports
