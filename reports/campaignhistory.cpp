/*
 * Prints the DM or mail history of each selected customer, one customer after another.
 * SP_StartCampaignHistoryPrint runs the report inside the program frame, and SP_PrintHistory hands
 * a callback to printContentReport that turns a customer row into a call of
 * SP_PrintCustomerHistory. That method prints the heading first and then reads the history rows,
 * with SP_PrintHistoryLine repeating the heading when a page fills up. The DM and mail editions
 * differ only in the texts and the query from twin and in the memo lookup. Page, line and sequence
 * live in the shared ReportPrintState.
 */
#include "reports/campaignhistory.h"

#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/records.h"
#include "data/tables.h"
#include "reports/contentselection.h"

namespace reports {

namespace {

QString sp(int n) { return QString(n, QLatin1Char(' ')); }

// Holds what differs between the two editions: program code, page title, column heading, progress
// caption and history query.
struct Twin {
    QString code, title, header, caption, select;
};

// Both queries take the member number as their single parameter and return campaign number, date
// and time in that order. SP_PrintCustomerHistory reads the columns by position, so the order must
// stay the same in both.
Twin twin(CampaignHistoryKind kind)
{
    if (kind == CampaignHistoryKind::Mail)
        return {QStringLiteral("TAVP520P"), QStringLiteral(" (TAVP520P) ポイント顧客メール履歴") + sp(29),
                QStringLiteral(" SEQ ﾒｰﾙ番号    最終送信日時    メールマスタのメモ"),
                QStringLiteral("ポイント顧客メール履歴を印刷しています。"),
                QStringLiteral("SELECT MCEmlBan, MCPrnYMD, MCPrnHMS FROM ") + quoteId(tables::mailHistoryTable().name) +
                    QStringLiteral(" WHERE MCKaiBan = ? ORDER BY MCEmlBan DESC, MCKaiBan ASC")};
    return {QStringLiteral("TAVP510P"), QStringLiteral(" (TAVP510P) ポイント顧客ＤＭ履歴") + sp(29),
            QStringLiteral(" SEQ DM番号    最終印刷日時     DMマスタのメモ"),
            QStringLiteral("ポイント顧客ＤＭ履歴を印刷しています。"),
            QStringLiteral("SELECT MBDmmBan, MBPrnYMD, MBPrnHMS FROM ") + quoteId(tables::dmHistoryTable().name) +
                QStringLiteral(" WHERE MBKaiBan = ? ORDER BY MBDmmBan DESC, MBKaiBan ASC")};
}

} // namespace

QString campaignHistoryLine(const CampaignHistoryRow &row, const QString &memo, qint32 sequence)
{
    // The time is cut to hours and minutes before formatting: "093015" is passed on as "0930".
    return SP_FormatRight(int(sequence), QStringLiteral("###0")) + u':' + row.campaign + u' ' +
           SP_FormatDateSlash(row.date) + u' ' + SP_WeekdayName(row.date) + u' ' +
           SP_FormatTimeColon(row.time.left(4)) + sp(2) + memo;
}

// The database and the print state are kept as references, so both must outlive this object.
CampaignHistory::CampaignHistory(CampaignHistoryKind kind, Database &db, ReportPrintState &state, ReportWriter writer)
    : m_kind(kind), m_db(db), m_st(state), m_w(std::move(writer))
{
}

QString CampaignHistory::SP_PrintHistoryHeading()
{
    const Twin t = twin(m_kind);
    // The customer line comes first on every heading, so a continuation page still names its
    // customer.
    QStringList lines{m_customerLine};
    lines << conditionBlock(m_st.conditionLines) << QString() << t.header << QString();
    if (SP_PrintPageHeading(m_st, m_w, t.title, lines) != QLatin1String("OK"))
        return QStringLiteral("BR");
    // The selection conditions belong to the first page only. Emptying the list here keeps them
    // out of later headings.
    if (m_st.page == 1)
        m_st.conditionLines.clear();
    return QStringLiteral("OK");
}

QString CampaignHistory::SP_PrintHistoryLine(const CampaignHistoryRow &row)
{
    if (m_st.line + m_st.conditionLines.size() + 4 > m_st.linesPerPage)
        SP_PrintHistoryHeading();
    const LookupResult memo = m_kind == CampaignHistoryKind::Mail ? SP_LookupMailMemo(m_db, row.campaign)
                                                           : SP_LookupDmMemo(m_db, row.campaign);
    // Counted up only after a possible new heading, which leaves the sequence alone, so numbering
    // runs on across a customer's pages.
    ++m_st.sequence;
    const QString line = campaignHistoryLine(row, memo.text, m_st.sequence);
    return SP_TrimAll(line).isEmpty() ? QStringLiteral("OK") : SP_PrintReportLine(m_st, m_w, line);
}

QString CampaignHistory::SP_PrintCustomerHistory(const QString &member, const QString &customerLine)
{
    m_customerLine = customerLine;
    const QString r = SP_PrintHistoryHeading();
    if (r != QLatin1String("OK"))
        return r;
    // Numbering starts again at 1 for each customer.
    m_st.sequence = 0;
    Statement q = m_db.prepare(twin(m_kind).select);
    q.bind(1, member);
    while (q.next())
        if (SP_PrintHistoryLine({q.text(0), q.text(1), q.text(2)}) != QLatin1String("OK"))
            break;
    // A break ends this customer's lines; the next customer's page end stops the report.
    return QStringLiteral("OK");
}

void CampaignHistory::SP_PrintHistory(const QString &workFolder, const ClassificationTable &table)
{
    printContentReport(m_db, m_st, twin(m_kind).code, workFolder, table, {}, [this](const Statement &row) {
        return SP_PrintCustomerHistory(row.text(QStringLiteral("M1KaiBan")), customerHeadingLine(row));
    });
}

void SP_StartCampaignHistoryPrint(CampaignHistoryKind kind)
{
    const Twin t = twin(kind);
    runReportProgram({t.code, 1, t.caption}, [kind](ReportPrintState &st) {
        CampaignHistory report(kind, SP_Db(), st, programWriter());
        report.SP_PrintHistory(tav::ctx().settings.workFolder, SP_ReadClassificationFile());
    });
}

} // namespace reports
