#include "reports/campaignreports.h"

#include "common/database.h"
#include "common/dates.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/analysissource.h"
#include "selection/memberlist.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace reports {

namespace {

const QString OK = QStringLiteral("OK");

// A negative count gives an empty string, so callers may pass a computed width.
QString sp(int n) { return QString(std::max(n, 0), QLatin1Char(' ')); }
QString rule(int n) { return QString(n, QChar(0x2500)); }
QString num(qint64 v, const char *format) { return SP_FormatRight(static_cast<long long>(v), QString::fromLatin1(format)); }
// Converts the finished number text to full-width characters, for numbers that stand inside
// Japanese heading text.
QString fullNum(qint64 v, const char *format) { return textutil::toFullWidth(num(v, format)); }
bool blank(const QString &s) { return SP_TrimAll(s).isEmpty(); }
bool isDm(CampaignKind k) { return k == CampaignKind::DirectMail; }

// Database names for one campaign kind: first the columns of the campaign master, then those of
// the customer history. The members are filled by position in columnsOf, so a new one must be
// added at the same place in both lists.
struct Columns {
    QString table, number, plannedDate, memo, plannedCount, overflow, lastDate, lastTime, lastCount, bodyFile;
    QString history, historyNumber, historyMember, historyDate;
};

const Columns &columnsOf(CampaignKind kind)
{
    // Both sets are built once and live until the program ends, so callers can keep the returned
    // reference. The body file name is left empty for DM, and campaignRange then skips that
    // column.
    static const Columns dm{QStringLiteral("M4_ＤＭマスタ"), QStringLiteral("M4DmmBan"), QStringLiteral("M4KihYot"),
                            QStringLiteral("M4KihMem"), QStringLiteral("M4TyuYts"), QStringLiteral("M4TyuOvf"),
                            QStringLiteral("M4PrnYMD"), QStringLiteral("M4PrnHMS"), QStringLiteral("M4PrnKaz"),
                            QString(), QStringLiteral("MB_お客様ＤＭ履歴"), QStringLiteral("MBDmmBan"),
                            QStringLiteral("MBKaiBan"), QStringLiteral("MBPrnYMD")};
    static const Columns mail{QStringLiteral("M6_メールマスタ"), QStringLiteral("M6EmlBan"), QStringLiteral("M6KihYot"),
                              QStringLiteral("M6KihMem"), QStringLiteral("M6TyuYts"), QStringLiteral("M6TyuOvf"),
                              QStringLiteral("M6PrnYMD"), QStringLiteral("M6PrnHMS"), QStringLiteral("M6PrnKaz"),
                              QStringLiteral("M6HbnFnm"), QStringLiteral("MC_お客様メール履歴"), QStringLiteral("MCEmlBan"),
                              QStringLiteral("MCKaiBan"), QStringLiteral("MCPrnYMD")};
    return isDm(kind) ? dm : mail;
}

// Work table for the visits of a single campaign. DM and mail both use this name, so its content
// is valid only until the next buildCampaignVisitTable call.
const QString VisitTable = QStringLiteral("WorkDM抽出A");

// "YYYY/MM/DD" cut from a "YYYYMMDD" text.
QString cutDate(const QString &d) { return d.mid(0, 4) + u'/' + d.mid(4, 2) + u'/' + d.mid(6, 2); }

QString noBlanks(const QString &s) { return SP_TrimAll(s); }

// Prints a line unless it is blank; "OK" for a skipped one.
QString printUnlessBlank(CampaignReport &r, const QString &text)
{
    return blank(text) ? OK : SP_PrintReportLine(r.st, r.w, text);
}

} // namespace

// Reads the whole range into memory, so the reports can rebuild work tables and run other queries
// while they walk through the campaigns. Both bounds are included, and a first number above the
// last gives an empty list.
QList<CampaignRow> campaignRange(Database &db, CampaignKind kind, const QString &first, const QString &last,
                                 bool byDate)
{
    const Columns &c = columnsOf(kind);
    // By date, campaigns planned for the same day are ordered by number, which keeps the sequence
    // the same from run to run.
    const QString order = byDate ? quoteId(c.plannedDate) + QStringLiteral(", ") + quoteId(c.number) : quoteId(c.number);
    // Table and column names cannot be bound as parameters, so they are quoted into the text. The
    // range values are bound.
    Statement q = db.prepare(QStringLiteral("SELECT * FROM ") + quoteId(c.table) + QStringLiteral(" WHERE ") +
                             quoteId(c.number) + QStringLiteral(" BETWEEN ? AND ? ORDER BY ") + order);
    q.bind(1, first).bind(2, last);
    QList<CampaignRow> rows;
    while (q.next()) {
        CampaignRow row;
        row.number = q.text(c.number);
        row.plannedDate = q.text(c.plannedDate);
        row.memo = q.text(c.memo);
        row.overflow = q.text(c.overflow);
        row.lastDate = q.text(c.lastDate);
        row.lastTime = q.text(c.lastTime);
        row.plannedCount = q.int32(c.plannedCount);
        row.lastCount = q.int32(c.lastCount);
        // Only the mail master has a body file column; for DM the field stays empty.
        if (!c.bodyFile.isEmpty())
            row.bodyFile = q.text(c.bodyFile);
        rows << row;
    }
    return rows;
}

QString printPageHeader(CampaignReport &r, const QString &titleLiteral, const QStringList &headings)
{
    const bool first = r.st.page == 0;
    ++r.st.page;
    // Called once per report, before the first output.
    if (first)
        r.firstPage();
    // The page change is sent with the line reached on the old page, so it has to come before the
    // line is set back to 1. The first page needs no change.
    if (!first && r.w(QStringLiteral("KAI"), r.st.line, 1, 0, QString()) == QLatin1String("BR"))
        return QStringLiteral("BR");
    r.st.line = 1;
    r.w(QStringLiteral("PRN"), 1, 2, 0, reportTitleLine(titleLiteral, r.clock(), r.st.page));
    for (const QString &h : headings) {
        ++r.st.line;
        r.w(QStringLiteral("PRN"), r.st.line, 1, 0, h);
    }
    return OK;
}

QString dateWithWeekday(const QString &date)
{
    return SP_FormatDateSlash(date) + u'(' + SP_WeekdayName(date) + u')';
}

// ------------------------------------------------------------ send history

QString sendHistoryLine(qint32 seq, const CampaignRow &row)
{
    // The blanks between the fields match the column heading in SP_PrintSendHistory. A change of
    // width here needs the same change there and in sendHistoryTotals.
    return num(seq, "###0") + u':' + sp(1) + row.number + sp(2) + dateWithWeekday(row.plannedDate) + sp(2) +
           num(row.plannedCount, "###,##0") + sp(2) + dateWithWeekday(row.lastDate) + sp(3) +
           num(row.lastCount, "###,##0") + sp(2) + noBlanks(row.memo) + sp(1);
}

QString sendHistoryTotals(qint64 planned, qint64 last)
{
    // The totals use a mask two characters wider than the rows, room for seven digits instead of
    // six, because they add up many campaigns.
    return sp(16) + QStringLiteral("合計") + sp(7) + num(planned, "#,###,##0") + sp(17) + num(last, "#,###,##0") +
           sp(7);
}

QString SP_PrintSendHistory(CampaignReport &r, Database &db, CampaignKind kind)
{
    const bool dm = isDm(kind);
    const QString title = dm ? QStringLiteral(" (TAVP170P) ＤＭ発送履歴") : QStringLiteral(" (TAVP270P) メール発送履歴");
    const QStringList headings = {
        QString(), QString(), QString(),
        dm ? QStringLiteral("  SEQ DM番号 発送予定日(曜) 予定枚数   最終印刷日   最終印刷数  メモ")
           : QStringLiteral("  SEQ ML番号 送信予定日(曜) 予定数     最終送信日   最終送信数  見出し"),
        rule(65)};
    r.st.page = 0;
    // No page is this long, so the first row finds the page full and prints the first header.
    r.st.line = 999;
    qint32 seq = 0;
    qint64 planned = 0, last = 0;
    // Sorted by planned date, not by number, so the list reads as a calendar of the campaigns.
    const QList<CampaignRow> rows = campaignRange(db, kind, r.st.job.field(5), r.st.job.field(6), true);
    if (rows.isEmpty())
        return QStringLiteral("NG");
    for (const CampaignRow &row : rows) {
        r.idle();
        // Four lines are kept free so that the row, the closing rule and the totals still fit on
        // the page. The last two are printed without a check of their own.
        if (r.st.line + 4 > r.st.linesPerPage)
            printPageHeader(r, title + sp(75), headings);
        ++seq;
        // Totals are added up before the row is printed, so they include a row whose printing ends
        // the loop.
        planned += row.plannedCount;
        last += row.lastCount;
        if (SP_PrintReportLine(r.st, r.w, sendHistoryLine(seq, row)) != OK)
            break;
    }
    SP_PrintReportLine(r.st, r.w, rule(65));
    SP_PrintReportLine(r.st, r.w, sendHistoryTotals(planned, last));
    // An empty result means that the report ran; "NG" is kept for an empty range.
    return QString();
}

// ----------------------------------------------------------- effectiveness

void buildCampaignVisitTable(Database &db, CampaignKind kind, const QString &number)
{
    // Joins the campaign's history with the visit history by member number and stores the result.
    // No date is tested here: the table holds the visits of those members from any time, and each
    // caller applies its own window.
    const Columns &c = columnsOf(kind);
    // Creating the table would fail while the one from the previous campaign still exists.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoteId(VisitTable));
    Statement make = db.prepare(QStringLiteral("CREATE TABLE ") + quoteId(VisitTable) + QStringLiteral(" AS SELECT * FROM ") +
                                quoteId(c.history) + QStringLiteral(" INNER JOIN ") + quoteId(QStringLiteral("M2_ポイント履歴")) +
                                QStringLiteral(" ON ") + quoteId(c.historyMember) + QStringLiteral(" = M2CusCod WHERE ") +
                                quoteId(c.historyNumber) + QStringLiteral(" = ?"));
    make.bind(1, number);
    make.exec();
}

qint32 SP_CountCampaignVisitors(Database &db, CampaignKind kind, const QString &number, const QString &start,
                                const QString &end)
{
    // The count below reads the work table, which must first be filled for this campaign.
    buildCampaignVisitTable(db, kind, number);
    // A member who came several times in the window is one visitor.
    Statement q = db.prepare(QStringLiteral("SELECT COUNT(DISTINCT M2CusCod) FROM ") + quoteId(VisitTable) +
                             QStringLiteral(" WHERE M2BuyYmd >= ? AND M2BuyYmd <= ?"));
    // Both ends belong to the window, so a visit on the planned date counts. Dates written as
    // "YYYYMMDD" compare as text in calendar order.
    q.bind(1, start).bind(2, end);
    return q.next() ? q.int32(0) : 0;
}

QString effectivenessLine(qint32 seq, const EffectivenessRow &row)
{
    const qint32 finalCount = row.campaign.lastCount;
    // With 30 visitors from a final count of 200 the ratio is 15.0%, and 170 stayed away. With 60
    // visitors from 50 it is 120.0%, and the difference is -10. A campaign that was never run has
    // a final count of 0 and shows 0.0 instead of dividing by zero.
    const float ratio = finalCount == 0 ? 0.0f : float(row.visitors) / float(finalCount) * 100.0f;
    // The final count less the visitors, negative when earlier runs reached
    // more members than the last one counted.
    const qint64 stayedAway = qint64(finalCount) - row.visitors;
    return num(seq, "###0") + u':' + sp(1) + row.campaign.number + sp(2) + dateWithWeekday(row.campaign.plannedDate) +
           sp(2) + num(row.campaign.plannedCount, "###,##0") + sp(4) + num(finalCount, "###,##0") + sp(3) +
           num(row.visitors, "###,##0") + sp(4) + SP_FormatRight(double(ratio), QStringLiteral("##0.0")) + u'%' +
           sp(1) + num(stayedAway, "###,##0") + sp(1) + noBlanks(row.campaign.memo);
}

QString SP_RunEffectivenessReport(CampaignReport &r, Database &db, CampaignKind kind)
{
    // Works in two passes. The visitors of all campaigns are counted first, while the wait window
    // can still show progress; the pages are printed afterwards from the collected table.
    const bool dm = isDm(kind);
    r.st.page = 0;
    r.st.line = 999;
    r.step(QStringLiteral("Step １"));
    // Length of the visit window in months, counted from the planned date of each campaign.
    const qint16 months = SP_ToInt(r.st.job.field(10));
    const QString first = r.st.job.field(5), last = r.st.job.field(6);
    const QList<CampaignRow> rows = campaignRange(db, kind, first, last, true);
    if (rows.isEmpty())
        return QStringLiteral("NG");
    QList<EffectivenessRow> table;
    for (const CampaignRow &row : rows) {
        r.idle();
        // The table does not hold the current campaign yet, so its size plus one is the number
        // being worked on.
        const QString n = num(table.size() + 1, "###,##0");
        // DM shows the progress in the step label, mail in the count label.
        if (dm)
            r.step(QStringLiteral("DM ") + n);
        else
            r.count(n);
        EffectivenessRow e{row, 0};
        // The window starts at the planned date, not at the date of the last run.
        e.visitors = SP_CountCampaignVisitors(db, kind, row.number, row.plannedDate,
                                              SP_AddMonthsToDate(row.plannedDate, months));
        table << e;
    }
    const QString title = dm ? QStringLiteral(" (TAVP180P) ＤＭ有効率") : QStringLiteral(" (TAVP280P) メール有効率");
    const QStringList headings = {
        (dm ? QStringLiteral("  対象ＤＭ番号 ") : QStringLiteral("  対象メール番号 ")) + first + QStringLiteral(" ～ ") + last,
        (dm ? QStringLiteral("      ＤＭ有効期間 ＤＭ発送予定日から ")
            : QStringLiteral("      メール有効期間 メール送信予定日から ")) +
            fullNum(months, "#0") + QStringLiteral(" ヵ月間の来店数（同一会員番号で複数回来店は１回とカウント）"),
        QString(),
        dm ? QStringLiteral("  SEQ DM番号 発送予定日(曜) 予定枚数   最終枚数  来店者数  来店比率      *1 メモ (*1は 最終枚数(最終印刷件数) － 来店者数)")
           : QStringLiteral("  SEQ ML番号 送信予定日(曜)   予定数     最終数  来店者数  来店比率      *1 見出し (*1は 最終数(最終印刷件数) － 来店者数)"),
        rule(65)};
    // The rows are known not to be empty here, so the first header can be printed ahead of the
    // loop.
    printPageHeader(r, title + sp(77), headings);
    // The visitor total adds the figures of the campaigns. A member who came after two campaigns
    // is counted once in each and so twice in the total.
    qint64 planned = 0, finals = 0, visitors = 0;
    for (const EffectivenessRow &e : table) {
        planned += e.campaign.plannedCount;
        finals += e.campaign.lastCount;
        visitors += e.visitors;
    }
    qint32 seq = 0;
    for (const EffectivenessRow &e : table) {
        if (r.st.line + 4 > r.st.linesPerPage)
            printPageHeader(r, title + sp(77), headings);
        printUnlessBlank(r, effectivenessLine(++seq, e));
    }
    SP_PrintReportLine(r.st, r.w, rule(65));
    printUnlessBlank(r, sp(16) + QStringLiteral("合計") + sp(7) + num(planned, "#,###,##0") + sp(2) +
                            num(finals, "#,###,##0") + sp(1) + num(visitors, "#,###,##0") + sp(3));
    return QString();
}

// ----------------------------------------------------------- visitor trend

QList<DayCount> visitTrendDays(Database &db, CampaignKind kind, const QString &number, const QString &start,
                               const QString &end)
{
    // Returns one entry for each day of the window, with 0 for days without visits, so the caller
    // gets an unbroken run of days. An invalid start date gives an empty list.
    QList<DayCount> days;
    const QDate from = QDate::fromString(start, QStringLiteral("yyyyMMdd"));
    if (!from.isValid())
        return days;
    // The end is tested after the day has been added, so the start day is always in the list. From
    // 20240301 to 20240303 it holds three days.
    for (QDate d = from;; d = d.addDays(1)) {
        days << DayCount{d.toString(QStringLiteral("yyyyMMdd")), 0};
        if (d.addDays(1).toString(QStringLiteral("yyyyMMdd")) > end)
            break;
    }
    // The work table must hold this campaign's visits before they are grouped by day.
    buildCampaignVisitTable(db, kind, number);
    // Every visit counts: a member who came twice that day counts twice.
    Statement q = db.prepare(QStringLiteral("SELECT M2BuyYmd, COUNT(*) FROM ") + quoteId(VisitTable) +
                             QStringLiteral(" WHERE M2BuyYmd >= ? AND M2BuyYmd <= ? GROUP BY M2BuyYmd"));
    q.bind(1, start).bind(2, end);
    while (q.next()) {
        const QDate d = QDate::fromString(q.text(0), QStringLiteral("yyyyMMdd"));
        // Distance in days from the start, which is also the position in the list because no day
        // is left out.
        const qint64 index = from.daysTo(d);
        // The query compares dates as text, so a value such as "20240230" can lie inside the range
        // without being a real date. Such rows are left out.
        if (d.isValid() && index >= 0 && index < days.size())
            days[int(index)].visits = q.int32(1);
    }
    return days;
}

QString visitTrendDayLine(int relativeDay, const DayCount &day, float scale)
{
    // The scale is the number of visits per bar mark. At a scale of 2.0, 5 visits give 2.5 and so
    // 2 marks, while 7 visits give 3.5 and so 4.
    const int length = int(std::nearbyint(float(day.visits) / scale)); // halves to even
    // Filled up with blanks and then cut, so the bar field is exactly 55 characters wide whatever
    // the count.
    const QString bar = (QString(std::clamp(length, 0, 99), QLatin1Char('|')) + sp(99)).left(55);
    return num(relativeDay, "####") + u':' + sp(1) + dateWithWeekday(day.date) + sp(2) + num(day.visits, "###,##0") +
           sp(4) + bar;
}

QString SP_RunVisitTrendReport(CampaignReport &r, Database &db, CampaignKind kind)
{
    const bool dm = isDm(kind);
    r.st.page = 0;
    r.st.line = 999;
    r.step(QStringLiteral("Step １"));
    // Sorted by campaign number, unlike the send history and the effectiveness report.
    const QList<CampaignRow> rows = campaignRange(db, kind, r.st.job.field(5), r.st.job.field(6), false);
    // Number of days shown on each side of the planned date.
    const qint16 n = SP_ToInt(r.st.job.field(11));
    if (rows.isEmpty())
        return QStringLiteral("NG");
    qint32 dayLines = 0, campaigns = 0;
    const QString title = dm ? QStringLiteral(" (TAVP190P) ＤＭ来店者推移") : QStringLiteral(" (TAVP290P) メール来店者推移");
    for (const CampaignRow &row : rows) {
        r.idle();
        r.count(num(++campaigns, "###,##0"));
        const QDate planned = QDate::fromString(row.plannedDate, QStringLiteral("yyyyMMdd"));
        if (!planned.isValid())
            continue; // no window around a campaign without a planned date
        // With 7 days and a planned date of 20240310 the window runs from 20240303 to 20240317,
        // which makes 15 lines.
        const QString start = planned.addDays(-n).toString(QStringLiteral("yyyyMMdd"));
        const QString end = planned.addDays(n).toString(QStringLiteral("yyyyMMdd"));
        const QList<DayCount> days = visitTrendDays(db, kind, row.number, start, end);
        qint64 total = 0;
        qint32 largest = 0;
        for (const DayCount &d : days) {
            total += d.visits;
            largest = std::max(largest, d.visits);
        }
        // A campaign without visits in its window gets no page at all.
        if (total == 0)
            continue;
        // The busiest day fills the 55 marks of the bar. With at most 110 visits a day one mark
        // stands for 2 visits; with at most 11, one visit gets 5 marks. Each campaign has its own
        // scale, so bars on different pages cannot be compared.
        float scale = float(largest) / 55.0f;
        if (scale == 0.0f)
            scale = 999999.0f;
        const QString slash = SP_FormatDateSlash(row.plannedDate);
        const QStringList headings = {
            (dm ? QStringLiteral("  対象ＤＭ番号 ") : QStringLiteral("  対象メール番号 ")) + row.number + u':' + row.memo,
            dm ? QStringLiteral("      ＤＭ発送予定日(") + slash + QStringLiteral(") の前後") + fullNum(n, "#0") +
                     QStringLiteral("日の来店数")
               : QStringLiteral("      メール送信予定日(") + slash + u' ' + SP_WeekdayName(row.plannedDate) +
                     QStringLiteral(") の前後") + fullNum(n, "#0") + QStringLiteral("日の来店数"),
            sp(35) + (dm ? QStringLiteral("発送予定数 ") : QStringLiteral("送信予定数 ")) +
                fullNum(row.plannedCount, "#,##0") + QStringLiteral("   最終印刷件数 ") + fullNum(row.lastCount, "#,##0"),
            dm ? QStringLiteral("      発送予定日(曜) 来店者数   ") : QStringLiteral("      送信予定日(曜) 来店者数   "),
            rule(45)};
        // Each campaign starts on a new page, because its headings name the campaign and its
        // dates.
        printPageHeader(r, title + sp(34), headings);
        bool failed = false;
        for (int j = 0; j < days.size(); ++j) {
            if (r.st.line + 4 > r.st.linesPerPage)
                printPageHeader(r, title + sp(34), headings);
            ++dayLines;
            // The planned day is printed with other style arguments than the days around it, which
            // marks the middle of the window.
            const bool plannedDay = days[j].date == row.plannedDate;
            // The index becomes a day relative to the planned date: with 7 days, index 0 is -7 and
            // index 14 is 7.
            const QString line = visitTrendDayLine(j - n, days[j], scale);
            const QString res = blank(line) ? OK
                                            : SP_PrintReportLine(r.st, r.w, line, plannedDay ? 2 : 1,
                                                                 plannedDay ? 0xC00000 : 0);
            // The two kinds react differently to a refused line. Mail leaves the day loop and ends
            // the report after this campaign, while DM goes on with the days and lets the result
            // of the totals line decide.
            if (res != OK && !dm) {
                failed = true;
                break;
            }
        }
        SP_PrintReportLine(r.st, r.w, rule(45));
        const QString totals =
            printUnlessBlank(r, sp(12) + QStringLiteral("合計") + sp(4) + num(total, "#,###,##0") + sp(3));
        const QString status = dm ? totals : (failed ? QStringLiteral("NG") : OK);
        if (status != OK)
            break;
    }
    // "NG" here also covers a range in which every campaign was skipped for lack of a planned date
    // or of visits.
    return dayLines == 0 ? QStringLiteral("NG") : QString();
}

// -------------------------------------------------------- campaign content

QString campaignContentLine(ContentVariant v, qint32 seq, const CampaignRow &row)
{
    // The four variants share this line. Mail uses its own spacing and number mask, and the
    // overflow column appears only in Dm and Mail, whose headings have it.
    const bool mail = v == ContentVariant::Mail;
    const bool withOverflow = v == ContentVariant::Dm || v == ContentVariant::Mail;
    QString s = num(seq, "###0") + u':' + row.number + (mail ? sp(6) : sp(2));
    // A missing date is replaced by blanks, so the columns after it keep their place.
    s += blank(row.plannedDate) ? sp(14) : cutDate(row.plannedDate) + u'(' + SP_WeekdayName(row.plannedDate) + u')';
    s += mail ? QString() : sp(4);
    s += mail ? num(row.plannedCount, "###,##0") : num(row.plannedCount, "##,###");
    s += sp(2);
    // Only "1" selects the first text; any other value, a blank one included, shows the second.
    if (withOverflow)
        s += row.overflow == QLatin1String("1") ? QStringLiteral("1:そのまま       ") : QStringLiteral("2:予定数にあわす ");
    // The seconds are dropped: "093015" becomes "09:30".
    const QString hhmm = row.lastTime.mid(0, 2) + u':' + row.lastTime.mid(2, 2);
    // The blanks stand in for date and time. For DM the 17 are made up of 10 for the date, 1
    // blank, 5 for the time and 1 blank; mail has 4 more for the weekday in brackets.
    if (blank(row.lastDate))
        s += mail ? sp(21) : sp(17);
    else if (mail)
        s += cutDate(row.lastDate) + u'(' + SP_WeekdayName(row.lastDate) + u')' + sp(1) + hhmm + sp(1);
    else
        s += cutDate(row.lastDate) + sp(1) + hhmm + sp(1);
    return s + sp(7) + num(row.lastCount, "##,###") + sp(1);
}

namespace {

// What sets the content prints apart. The reserve is the number of lines that must be free besides
// the conditions before a campaign is started, and firstIndent places the first part of the memo.
struct ContentLayout {
    QString title, heading;
    int reserve;
    bool conditions, closingBlank, body;
    int firstIndent;
};

ContentLayout contentLayout(ContentVariant v)
{
    switch (v) {
    case ContentVariant::Dm:
        return {QStringLiteral(" (TAVD010P) DM番号内容"),
                QStringLiteral(" SEQ DM番号 発送予定日    発送予定数  予定枚数超処理   最終印刷日時      最終印刷件数"), 5, true,
                true, false, 35};
    case ContentVariant::Mail:
        return {QStringLiteral(" (TAVL010P) メール番号内容"),
                QStringLiteral(" SEQ メール番号 送信予定日 送信予定数  予定数超処理     最終送信日時           最終送信件数"), 2,
                true, true, true, 16};
    case ContentVariant::DmPack:
        return {QStringLiteral(" (TAVFD10P) DM番号内容"),
                QStringLiteral(" SEQ DM番号 発送予定日    発送予定数  最終印刷日時      最終印刷件数"), 5, false, false, false, 35};
    case ContentVariant::MailPack:
        // MailPack takes the return after the switch, which also gives the function a result on
        // every path.
        break;
    }
    return {QStringLiteral(" (TAVFL10P) メール番号内容"),
            QStringLiteral(" SEQ メール番号 送信予定日    送信予定数  最終送信日時      最終送信件数"), 5, false, true, true, 35};
}

QStringList sourceLines(const QString &number, CampaignKind kind)
{
    // Names the workbook, sheet and column that a campaign's members were taken from. These lines
    // take the place of the extraction conditions.
    const AnalysisSource s = SP_ReadAnalysisSourceFile(SP_AnalysisTargetFilePath(number, kind));
    return {sp(5) + QStringLiteral("外部データ:") + s.workbook, sp(5) + QStringLiteral("シート名  :") + s.sheet,
            sp(5) + QStringLiteral("項　目　名:") + s.column};
}

} // namespace

QString SP_PrintCampaignContents(CampaignReport &r, Database &db, ContentVariant v, const ContentSources &src)
{
    const ContentLayout layout = contentLayout(v);
    const CampaignKind kind =
        (v == ContentVariant::Dm || v == ContentVariant::DmPack) ? CampaignKind::DirectMail : CampaignKind::Mail;
    r.st.page = 0;
    r.st.line = 999;
    const QList<CampaignRow> rows = campaignRange(db, kind, r.st.job.field(5), r.st.job.field(6), false);
    if (rows.isEmpty())
        return QStringLiteral("NG");
    const QString title = layout.title + sp(31);
    const QStringList headings = {sp(1), QString(), layout.heading, QString()};
    // The first header is printed here. Later campaigns get theirs in the loop, because the line
    // is set to 999 after each one.
    printPageHeader(r, title, headings);
    qint32 seq = 0;
    for (const CampaignRow &row : rows) {
        r.idle();
        // Read before the page check, which needs their number. With 10 conditions and a reserve
        // of 5, a campaign needs 15 free lines.
        const QStringList conditions =
            layout.conditions && src.conditionLines ? src.conditionLines(row.number) : QStringList();
        if (r.st.line + conditions.size() + layout.reserve > r.st.linesPerPage)
            printPageHeader(r, title, headings);
        QString res = SP_PrintReportLine(r.st, r.w, campaignContentLine(v, ++seq, row));
        if (res != OK)
            return QString();
        const QString memo = row.memo;
        // The memo is split after 24 characters. One of 30 characters gives lines of 24 and 6; one
        // of up to 24 leaves the second part empty, and that line is skipped.
        if ((res = printUnlessBlank(r, sp(layout.firstIndent) + memo.left(24) + sp(2))) != OK ||
            (res = printUnlessBlank(r, sp(35) + memo.mid(24) + sp(2))) != OK)
            return QString();
        if (layout.conditions) {
            // The memo also tells how the members were chosen. For the kind "BUN" they came from
            // an external data file, so its source is listed instead of conditions.
            if (SP_AnalysisPackKind(memo) != QLatin1String("BUN")) {
                if (SP_PrintReportLine(r.st, r.w, sp(5) + QStringLiteral("抽出条件")) != OK)
                    return QString();
                for (const QString &c : conditions)
                    if (printUnlessBlank(r, sp(5) + c) != OK)
                        break;
            } else {
                for (const QString &l : sourceLines(row.number, kind))
                    SP_PrintReportLine(r.st, r.w, l);
            }
        } else {
            // The pack variants have no conditions, so they show the data source for every
            // campaign.
            for (const QString &l : sourceLines(row.number, kind))
                if (printUnlessBlank(r, l) != OK)
                    return QString();
        }
        if (layout.closingBlank)
            SP_PrintReportLine(r.st, r.w, sp(1));
        if (layout.body) {
            SP_PrintReportLine(r.st, r.w, sp(5) + QStringLiteral("本文内容 "));
            // The reader is optional: without one the heading is printed with no text below it.
            const QStringList body = src.bodyLines ? src.bodyLines(SP_TrimAll(row.bodyFile)) : QStringList();
            for (const QString &b : body) {
                // Bodies can be longer than a page, so the space is checked for each line and the
                // headings are repeated.
                if (r.st.line + 3 > r.st.linesPerPage)
                    printPageHeader(r, title, headings);
                if (blank(b))
                    continue;
                r.plainRuledLines();
                if (SP_PrintReportLine(r.st, r.w, sp(5) + b) != OK)
                    break;
            }
        }
        // Marks the page as full, so the next campaign starts on a new one.
        r.st.line = 999;
    }
    return QString();
}

// ------------------------------------------------------------ target lists

QString targetRangeText(CampaignKind kind, const tav::JobRequestRecord &job)
{
    // Describes in the heading which members the job selects, using the same option field as
    // targetDecision. Option 1, which takes everyone, has no text. Option 5 is described for mail
    // only.
    const bool dm = isDm(kind);
    const QString option = SP_TrimAll(job.field(12));
    auto n = [&](int slot) { return num(SP_ToLong(job.field(slot)), "#0"); };
    if (option == QLatin1String("2"))
        return dm ? QStringLiteral("未印刷全て") : QStringLiteral("未送信全て");
    if (option == QLatin1String("3"))
        return dm ? QStringLiteral("未印刷を ") + n(13) + QStringLiteral(" 件印刷")
                  : QStringLiteral("未送信を ") + n(13) + QStringLiteral(" 件送信");
    if (option == QLatin1String("4"))
        return QStringLiteral("範囲指定 ") + n(14) + QStringLiteral(" ～ ") + n(15);
    if (option == QLatin1String("5") && !dm)
        return QStringLiteral("未送信の自動送信 ") + n(19) + QStringLiteral("件づつ") + n(20) + QStringLiteral("分間隔で送信");
    return QString();
}

QString targetLine(CampaignKind kind, qint32 seq, const CustomerRecord &c)
{
    // The fields up to the member number are common to both kinds. DM continues with the postal
    // address, mail with the e-mail address.
    QString s = num(seq, "####") + u':' + sp(1) + c.M1KaiBan + sp(3);
    if (isDm(kind)) {
        // The name is fitted by byte width, not by character count, since Japanese characters take
        // two columns in print. The postal code "1234567" is shown as "123-4567".
        s += num(c.M1SakDmk, "###,##0") + sp(1) + SP_FormatDateSlash(c.M1SakDmH) + sp(1) +
             SP_FormatDateSlash(c.M1SakHby) + sp(1) + SP_FitToByteWidth(SP_TrimAll(c.M1KhNamZ), 14) + sp(1) +
             c.M1KhZIPC.mid(0, 3) + u'-' + c.M1KhZIPC.mid(3, 4) + sp(1);
        // Empty address parts are kept in the list, so the separators still show which part is
        // missing.
        const QStringList address = {SP_TrimAll(c.M1KhADD1), SP_TrimAll(c.M1KhADD2), SP_TrimAll(c.M1KhADD3)};
        return s + SP_FitToByteWidth(address.join(QStringLiteral("｜")), 60);
    }
    return s + num(c.M1SakEka, "###,##0") + sp(1) + SP_FormatDateSlash(c.M1SakSfb) + sp(1) +
           SP_FormatDateSlash(c.M1SakHby) + sp(1) + SP_FitToByteWidth(SP_TrimAll(c.M1KhNamZ), 32) + sp(1) +
           SP_TrimAll(c.M1EmaAdr);
}

namespace {

// "OK" print, "NG" skip, "OV" stop: the same range choice the print or send run makes.
QString targetDecision(Database &db, CampaignKind kind, const tav::JobRequestRecord &job, const QString &number,
                       const QString &member, qint32 position, qint32 printed)
{
    // The order of the tests matters: options 1 and 4 are settled without reading the history, and
    // option 3 checks its limit before the lookup.
    const QString option = SP_TrimAll(job.field(12));
    if (option == QLatin1String("1"))
        return OK;
    if (option == QLatin1String("4")) {
        // The position counts the customers of the campaign from 1, skipped ones included. With a
        // range of 10 to 20, customer 9 is skipped and customer 21 ends the list.
        if (position < SP_ToLong(job.field(14)))
            return QStringLiteral("NG");
        if (position > SP_ToLong(job.field(15)))
            return QStringLiteral("OV");
        return OK;
    }
    // With a limit of 100 the member after the hundredth printed one gives "OV". Members skipped
    // because they were already served do not use up the limit.
    if (option == QLatin1String("3") && printed >= SP_ToLong(job.field(13)))
        return QStringLiteral("OV");
    if (option == QLatin1String("2") || option == QLatin1String("3") || option == QLatin1String("5")) {
        const Columns &c = columnsOf(kind);
        // Runs once for each member, so the prepared statement is kept and reused.
        Statement &q = db.cached(QStringLiteral("SELECT ") + quoteId(c.historyDate) + QStringLiteral(" FROM ") +
                                 quoteId(c.history) + QStringLiteral(" WHERE ") + quoteId(c.historyNumber) +
                                 QStringLiteral(" = ? AND ") + quoteId(c.historyMember) + QStringLiteral(" = ?"));
        q.bind(1, number).bind(2, member);
        // A history row with a blank date counts as not yet printed or sent, so the member stays
        // in the list. The value is read before the reset, which gives up the current row.
        const bool done = q.next() && !blank(q.text(0));
        q.reset();
        if (done)
            return QStringLiteral("NG");
    }
    return OK;
}

} // namespace

QString SP_PrintTargetLists(CampaignReport &r, Database &db, CampaignKind kind)
{
    const bool dm = isDm(kind);
    r.st.page = 0;
    r.st.line = 999;
    r.step(QStringLiteral("Step １"));
    const QList<CampaignRow> rows = campaignRange(db, kind, r.st.job.field(5), r.st.job.field(6), false);
    if (rows.isEmpty())
        return QStringLiteral("NG");
    const QString title = (dm ? QStringLiteral(" (TAVD100P) ＤＭ対象者一覧表  ") : QStringLiteral(" (TAVL100P) メール対象者一覧表  ")) + sp(70);
    // DM and mail use separate work tables. Within a run they are filled anew for each campaign.
    const QString memberTable = dm ? QStringLiteral("WorkDM印刷_1") : QStringLiteral("WorkML印刷_1");
    const QString customerTable = dm ? QStringLiteral("WorkDM印刷_2") : QStringLiteral("WorkML印刷_2");
    // Both counters run on through all campaigns, so the sequence does not start again with a new
    // campaign, and the limit of option 3 applies to the whole run.
    qint32 seq = 0, printed = 0;
    for (const CampaignRow &row : rows) {
        r.idle();
        const QString path = dm ? SP_DmTargetFilePath(row.number) : SP_MailTargetFilePath(row.number);
        // The member list must be loaded before the join, which reads it to build the customer
        // table queried below.
        const qint32 records = selection::SP_LoadMemberListTable(db, path, memberTable);
        selection::SP_JoinMemberListWithCustomers(db, memberTable, customerTable);
        r.step(QStringLiteral("Step ２"));
        const QStringList headings = {
            (dm ? QStringLiteral("  対象ＤＭ番号 ") : QStringLiteral("  対象メール番号 ")) + row.number + u':' +
                targetRangeText(kind, r.st.job),
            (dm ? QStringLiteral("      ＤＭ発送予定日 ") : QStringLiteral("      メール送信予定日 ")) +
                SP_FormatDateSlash(row.plannedDate) + QStringLiteral("  メモ ") + row.memo,
            sp(33) + (dm ? QStringLiteral("発送予定数 ") : QStringLiteral("送信予定数 ")) + fullNum(row.plannedCount, "#,##0"),
            dm ? QStringLiteral("      会員番号 送付回数 最終送付日 最終来店日 名前           〒       住所")
               : QStringLiteral("      会員番号 送信回数 最終送信日 最終来店日 名前                             メールアドレス"),
            rule(65)};
        printPageHeader(r, title, headings);
        // Sorting by member number gives each customer a fixed position, on which the range of
        // option 4 depends.
        Statement q = db.prepare(QStringLiteral("SELECT * FROM ") + quoteId(customerTable) + QStringLiteral(" ORDER BY M1KaiBan"));
        qint32 position = 0;
        while (q.next()) {
            // Counted before the decision, so skipped customers move the position on as well.
            ++position;
            r.count(num(position, "###,##0") + u'/' + num(records, "###,##0"));
            r.idle();
            const CustomerRecord c = SP_GetCustomerRecord(q);
            const QString decision = targetDecision(db, kind, r.st.job, row.number, c.M1KaiBan, position, printed);
            // "OV" ends this campaign only; the loop goes on with the next one.
            if (decision == QLatin1String("OV"))
                break;
            if (decision != OK)
                continue;
            if (r.st.line + 4 > r.st.linesPerPage)
                printPageHeader(r, title, headings);
            ++printed;
            if (SP_PrintReportLine(r.st, r.w, targetLine(kind, ++seq, c)) == QLatin1String("BR"))
                break;
        }
    }
    // Depends on the members printed, not on the campaigns found: a run that skipped everyone
    // returns "NG" even though headers were printed.
    return printed == 0 ? QStringLiteral("NG") : QString();
}

// --------------------------------------------------------------- shop sheet

QString SP_PrintShopInformation(CampaignReport &r, Database &db)
{
    r.st.page = 0;
    r.st.line = 999;
    Statement q = db.prepare(QStringLiteral("SELECT * FROM ") + quoteId(QStringLiteral("M3_店番マスタ")) +
                             QStringLiteral(" WHERE M3ShpCod BETWEEN ? AND ? ORDER BY M3ShpCod"));
    // Fields 5 and 6 hold shop codes here, where the other reports have campaign numbers.
    q.bind(1, r.st.job.field(5)).bind(2, r.st.job.field(6));
    const QString title = QStringLiteral(" (TAVE010P) 店番情報") + sp(37);
    const QStringList headings = {QString(), QStringLiteral(" SEQ 店番  店名"), QString()};
    qint32 seq = 0;
    while (q.next()) {
        const ShopRecord s = SP_GetShopRecord(q);
        // Each shop starts on a new page, while the sequence number runs on.
        printPageHeader(r, title, headings);
        // A line marked always is printed even when blank; the others only with text.
        const QList<std::pair<QString, bool>> lines = {
            {num(++seq, "###0") + u':' + s.M3ShpCod + sp(2) + s.M3ShpNam + sp(2), true},
            {sp(12) + QStringLiteral("〒") + s.M3ShpZip.mid(0, 3) + u'-' + s.M3ShpZip.mid(3, 4) + sp(1) + s.M3ShpAd1 + sp(2), true},
            {sp(21) + s.M3ShpAd2 + sp(2), false},
            {sp(21) + s.M3ShpAd3 + sp(2), false},
            {sp(11) + s.M3ShpDw1 + sp(4) + s.M3ShpDw2 + sp(2), false},
            {sp(11) + s.M3ShpMem.left(24) + sp(2), false},
            {sp(11) + s.M3ShpMem.mid(24) + sp(2), false},
            {sp(11) + QStringLiteral("Ｅメール（差出人情報）"), true},
            {sp(21) + QStringLiteral("送信サーバ：") + s.M3EmaSMP, true},
            {sp(21) + QStringLiteral("Emailｱﾄﾞﾚｽ：") + s.M3EmaAdr, true},
            {sp(21) + QStringLiteral("アカウント：") + s.M3EmaPOP, true},
            {sp(21) + QStringLiteral("パスワード：") + QString(SP_TrimAll(s.M3EmaPsw).size(), u'*'), true},
            {sp(11) + QStringLiteral("Ｅメールの署名"), true}};
        // A refused line ends the whole report, not just this shop.
        for (const auto &[text, always] : lines) {
            if (!always && blank(text))
                continue;
            const QString res = SP_PrintReportLine(r.st, r.w, text);
            if (res != OK)
                return QString();
        }
        // The signature is free text of any length, so it is printed line by line with its own
        // page check. Blank lines in it are dropped.
        for (const QString &l : SP_SplitLines(s.M3EmaSym)) {
            if (blank(l))
                continue;
            if (r.st.line + 3 > r.st.linesPerPage)
                printPageHeader(r, title, headings);
            // Called before each signature line, as for the mail bodies, because such text may
            // contain characters that look like ruled lines.
            r.plainRuledLines();
            if (SP_PrintReportLine(r.st, r.w, sp(21) + l) != OK)
                break;
        }
        SP_PrintReportLine(r.st, r.w, sp(2));
    }
    return QString();
}

} // namespace reports
