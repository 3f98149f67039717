#include "reports/contentselection.h"

#include "reports/jobfields.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

namespace reports {

QStringList contentConditionLines(const QString &workFolder, const ClassificationTable &table)
{
    const selection::ConditionRecord cond =
        selection::SP_ReadConditionFile(workFolder + QStringLiteral("TAVP010.KQX"), QString());
    return selection::SP_ConditionSummaryLines(selection::SP_DescribeConditions(cond, table), table);
}

Statement contentCustomerRows(Database &db, const QString &code, const QString &workFolder,
                              const tav::JobRequestRecord &job)
{
    const QString members = QStringLiteral("Work") + code + QStringLiteral("_1"),
                  rows = QStringLiteral("Work") + code + QStringLiteral("_2");
    selection::SP_LoadMemberListTable(db, workFolder + QStringLiteral("TAVP010.KEY"), members);
    selection::SP_JoinMemberListWithCustomers(db, members, rows);
    return db.prepare(QStringLiteral("SELECT * FROM ") + quoteId(rows) + QStringLiteral(" ORDER BY ") +
                      customerOrder(job.field(7), job.field(8)));
}

void printContentReport(Database &db, ReportPrintState &st, const QString &code, const QString &workFolder,
                        const ClassificationTable &table, const std::function<void()> &prepare,
                        const std::function<QString(const Statement &row)> &perCustomer)
{
    st.conditionLines = contentConditionLines(workFolder, table);
    st.sequence = 0;
    st.line = 999;
    st.page = 0;
    Statement rows = contentCustomerRows(db, code, workFolder, st.job);
    if (prepare)
        prepare();
    while (rows.next())
        if (perCustomer(rows) != QLatin1String("OK"))
            return;
}

QString trimRight(const QString &text)
{
    qsizetype e = text.size();
    while (e > 0 && text.at(e - 1) == u' ')
        --e;
    return text.left(e);
}

QString customerHeadingLine(const Statement &row)
{
    return QStringLiteral("     会員番号：") + row.text(QStringLiteral("M1KaiBan")) + u' ' +
           trimRight(row.text(QStringLiteral("M1KhNamZ"))) + QStringLiteral(" （") +
           trimRight(row.text(QStringLiteral("M1KhNamH"))) + QStringLiteral("）");
}

} // namespace reports
