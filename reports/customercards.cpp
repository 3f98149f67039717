#include "reports/customercards.h"

#include "common/context.h"
#include "common/database.h"
#include "printing/p3keis.h"
#include "reports/contentselection.h"

namespace reports {

namespace {
QString sp(int n) { return QString(n, QLatin1Char(' ')); }
QString stamp(const QDateTime &now) { return now.toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")); }
} // namespace

CustomerCards::CustomerCards(Database &db, ReportPrintState &state, ReportWriter writer, ClassificationTable table,
                             int lineWidth)
    : m_db(db), m_st(state), m_w(std::move(writer)), m_table(table),
      m_card(db, std::move(table), lineWidth,
             [this](const QString &fcd, int lineNo, int font, const QString &text) {
                 // A card longer than the page goes on on the next page, under a heading.
                 if (fcd == QLatin1String("PRN") && lineNo > m_st.linesPerPage && m_st.linesPerPage > 0) {
                     const QString r = SP_PrintCardHeading();
                     if (r != QLatin1String("OK"))
                         return r;
                     lineNo = ++m_st.line;
                     m_card.line = qint16(lineNo);
                 }
                 m_st.line = qint16(lineNo);
                 return m_w(fcd, qint16(lineNo), qint16(font), 0, text);
             },
             state.now)
{
}

QString CustomerCards::SP_PrintConditionPage()
{
    m_st.line = 1;
    m_w(QStringLiteral("PRN"), 1, 2, 0, QStringLiteral(" (TAVP410P) ポイント顧客内容") + sp(33) + stamp(m_st.now));
    QStringList lines{QString(), QStringLiteral("     抽出条件"), QString()};
    for (int i = 0; i < m_st.conditionLines.size() && i < 99; ++i)
        lines << QStringLiteral("     ") + m_st.conditionLines[i];
    for (const QString &l : lines)
        SP_PrintReportLine(m_st, m_w, l);
    return QStringLiteral("OK");
}

QString CustomerCards::SP_PrintCardHeading()
{
    return SP_PrintPageHeading(m_st, m_w, QStringLiteral(" [TAVA410P] ポイント顧客内容") + sp(31),
                               {QString(), QStringLiteral(" SEQ 会員番号 お名前（漢字） お名前（カナ）"), QString()});
}

QString CustomerCards::SP_PrintCustomerCardBody(const CustomerRecord &c)
{
    m_card.line = m_st.line;
    m_card.sequence = m_st.sequence;
    const QString r = m_card.SP_PrintCustomerCardBody(c);
    m_st.sequence = m_card.sequence;
    return r;
}

void CustomerCards::SP_PrintCustomerDetails(const QString &workFolder)
{
    printContentReport(
        m_db, m_st, QStringLiteral("TAVP410P"), workFolder, m_table,
        [this] {
            if (!m_st.conditionLines.isEmpty()) {
                SP_PrintConditionPage();
                m_w(QStringLiteral("KAI"), m_st.line, 1, 0, QString());
            }
        },
        [this](const Statement &row) {
            const CustomerRecord c = SP_GetCustomerRecord(row);
            SP_PrintCardHeading();
            const QString r = SP_PrintCustomerCardBody(c);
            m_st.line = 999;
            return r;
        });
}

void SP_StartCustomerDetailsPrint()
{
    runReportProgram({QStringLiteral("TAVP410P"), 1, QStringLiteral("ポイント顧客内容を印刷しています。")},
                     [](ReportPrintState &st) {
                         CustomerCards report(SP_Db(), st, programWriter(), SP_ReadClassificationFile(),
                                              printing::engine().activeFormat().intFormatExtra);
                         report.SP_PrintCustomerDetails(tav::ctx().settings.workFolder);
                     });
}

} // namespace reports
