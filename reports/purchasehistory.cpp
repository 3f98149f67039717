/*
 * Prints purchase lists customer by customer. printContentReport hands over a row per customer,
 * and the lambda turns it into a member number and a heading line for SP_PrintCustomerPurchases,
 * which opens a page, reads the history and prints the lines and totals. Page, line and sequence
 * live in the shared ReportPrintState, while the sums and the heading line are members, so one
 * customer must be finished before the next begins.
 */
#include "reports/purchasehistory.h"

#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/pointkinds.h"
#include "common/textutil.h"
#include "data/tables.h"
#include "reports/contentselection.h"

namespace reports {

namespace {

QString sp(int n) { return QString(n, QLatin1Char(' ')); }
QString amount(qint64 v) { return SP_FormatRight(static_cast<long long>(v), QStringLiteral("###,###,##0")); }

QString weekday(const QString &code)
{
    // digitValue is -1 for a non-digit, so only "1" to "7" pick a character: "1" gives 日, "7"
    // gives 土. Other codes give one full-width blank, which keeps the columns behind it in place.
    const int n = code.size() == 1 ? code.at(0).digitValue() : -1;
    return n >= 1 && n <= 7 ? QStringLiteral("日月火水木金土").mid(n - 1, 1) : QStringLiteral("　");
}

} // namespace

QString purchaseHistoryLine(const PointHistoryRecord &h, qint32 sequence)
{
    return SP_FormatRight(int(sequence), QStringLiteral("###0")) + u':' + h.M2MisBan + u' ' + h.M2KikBan + u' ' +
           SP_FormatDateSlash(h.M2BuyYmd) + u' ' + SP_FormatTimeColon(h.M2BuyHks.left(4)) + u' ' +
           weekday(h.M2BuyYob) + sp(3) + SP_HistoryKindName(h.M2FlgSyu, h.M2FlgHpn) + u' ' + amount(h.M2BuyGak) +
           u' ' + amount(h.M2PitKon) + u' ' + amount(SP_ToLong(h.M2PitUse)) + u' ' + amount(h.M2PitCur) + u' ';
}

PurchaseHistory::PurchaseHistory(Database &db, ReportPrintState &state, ReportWriter writer)
    : m_db(db), m_st(state), m_w(std::move(writer))
{
}

QString PurchaseHistory::SP_PrintPurchaseHeading()
{
    QStringList lines{m_customerLine};
    // this report repeats the conditions on every page
    lines << conditionBlock(m_st.conditionLines) << QString()
          << QStringLiteral(" SEQ 店番 機     購買日時     曜   状態      購買額  発行ポイント 交換ポイント 現ポイント")
          << QString();
    return SP_PrintPageHeading(m_st, m_w, QStringLiteral(" (TAVP500P) ポイント顧客購買履歴") + sp(29), lines);
}

QString PurchaseHistory::SP_PrintPurchaseLine(const PointHistoryRecord &h)
{
    // With 60 lines per page and 5 conditions a row still fits when the last printed line is 51
    // (51 + 4 + 5 = 60); at 52 a new page starts.
    if (m_st.line + 4 + m_st.conditionLines.size() > m_st.linesPerPage)
        SP_PrintPurchaseHeading();
    // Added before printing, so a row whose line is answered with "BR" or "NG" still counts in the
    // totals.
    m_amount += h.M2BuyGak;
    m_issued += h.M2PitKon;
    m_used += SP_ToLong(h.M2PitUse);
    ++m_st.sequence;
    return SP_PrintReportLine(m_st, m_w, purchaseHistoryLine(h, m_st.sequence));
}

QString PurchaseHistory::SP_PrintPurchaseTotals()
{
    if (m_st.line + 1 > m_st.linesPerPage)
        SP_PrintPurchaseHeading();
    return SP_PrintReportLine(m_st, m_w,
                              sp(32) + QStringLiteral("   合計 ") + amount(m_amount) + u' ' + amount(m_issued) + u' ' +
                                  amount(m_used) + u' ');
}

QString PurchaseHistory::SP_PrintCustomerPurchases(const QString &member, const QString &customerLine)
{
    // Stored first because the heading reads it from the member, also on the customer's later
    // pages.
    m_customerLine = customerLine;
    const QString r = SP_PrintPurchaseHeading();
    if (r != QLatin1String("OK"))
        return r;
    // The sequence is raised before a line is printed, so each customer's first row is number 1.
    m_st.sequence = 0;
    m_amount = m_issued = m_used = 0;
    Statement q = m_db.prepare(QStringLiteral("SELECT * FROM ") + quoteId(tables::pointHistoryTable().name) +
                               QStringLiteral(" WHERE M2CusCod = ? ORDER BY M2BuyYmd DESC, M2BuyHks DESC"));
    q.bind(1, member);
    bool any = false;
    while (q.next()) {
        any = true;
        if (SP_PrintPurchaseLine(SP_GetPointHistoryRecord(q)) != QLatin1String("OK"))
            break;
    }
    // A customer without history gets a heading and no totals. After a stopped loop the totals
    // line is still handed to the writer, and its answer goes back to the caller.
    return any ? SP_PrintPurchaseTotals() : QStringLiteral("OK");
}

void PurchaseHistory::SP_PrintPurchaseHistory(const QString &workFolder, const ClassificationTable &table)
{
    printContentReport(m_db, m_st, QStringLiteral("TAVP500P"), workFolder, table, {}, [this](const Statement &row) {
        return SP_PrintCustomerPurchases(row.text(QStringLiteral("M1KaiBan")), customerHeadingLine(row));
    });
}

void SP_StartPurchaseHistoryPrint()
{
    runReportProgram({QStringLiteral("TAVP500P"), 1, QStringLiteral("ポイント顧客購買履歴を印刷しています。")},
                     [](ReportPrintState &st) {
                         PurchaseHistory report(SP_Db(), st, programWriter());
                         report.SP_PrintPurchaseHistory(tav::ctx().settings.workFolder, SP_ReadClassificationFile());
                     });
}

} // namespace reports
