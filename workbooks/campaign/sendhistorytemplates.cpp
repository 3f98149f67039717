// The template books of the send-history writers: the column headings in row
// 1 of the model sheet and the condition sheet's heading style.
#include "workbooks/campaign/sendhistory.h"
#include "workbooks/templates.h"

namespace workbooks {

namespace {

QStringList sendHistoryHeadings(const SendHistoryWriterInfo &info)
{
    if (info.mail)
        return {QStringLiteral("No."),    QStringLiteral("メール番号"), QStringLiteral("送信予定日"),
                QStringLiteral("曜日"),   QStringLiteral("予定数"),     QStringLiteral("最終送信日"),
                QStringLiteral("曜日"),   QStringLiteral("送信数"),     QStringLiteral("件名")};
    return {QStringLiteral("No."),    QStringLiteral("ＤＭ番号"), QStringLiteral("発行予定日"),
            QStringLiteral("曜日"),   QStringLiteral("予定数"),   QStringLiteral("最終発行日"),
            QStringLiteral("曜日"),   QStringLiteral("発行数"),   QStringLiteral("予定数超過時"),
            QStringLiteral("ＤＭ内容")};
}

} // namespace

QList<excel::TemplateDefinition> sendHistoryTemplateDefinitions()
{
    QList<excel::TemplateDefinition> out;
    for (const SendHistoryWriterInfo *info : {&dmSendHistoryInfo(), &mailSendHistoryInfo()})
        out.append({info->program, [info](excel::Workbook &b) { buildHeadingListTemplate(b, sendHistoryHeadings(*info)); }});
    return out;
}

} // namespace workbooks
