// The template books of the send-history writers: the column headings in row
// 1 of the model sheet and the condition sheet's heading style.
#include "workbooks/campaign/sendhistory.h"

#include "excel/cells.h"
#include "excel/spreadsheet.h"

namespace workbooks {

namespace {

void buildSendHistoryTemplate(excel::Workbook &b, const SendHistoryWriterInfo &info)
{
    std::shared_ptr<excel::Sheet> s = b.sheet(1);
    s->setName(QString::fromUtf8(ModelSheetName));
    const QStringList headings =
        info.mail ? QStringList{QStringLiteral("No."), QStringLiteral("メール番号"), QStringLiteral("送信予定日"),
                                QStringLiteral("曜日"), QStringLiteral("予定数"), QStringLiteral("最終送信日"),
                                QStringLiteral("曜日"), QStringLiteral("送信数"), QStringLiteral("件名")}
                  : QStringList{QStringLiteral("No."), QStringLiteral("ＤＭ番号"), QStringLiteral("発行予定日"),
                                QStringLiteral("曜日"), QStringLiteral("予定数"), QStringLiteral("最終発行日"),
                                QStringLiteral("曜日"), QStringLiteral("発行数"), QStringLiteral("予定数超過時"),
                                QStringLiteral("ＤＭ内容")};
    QVariantList row;
    for (const QString &h : headings)
        row << h;
    const QString range = excel::SP_RangeAddress(1, 1, 1, info.cells);
    s->setValues(range, {row});
    s->setFontBold(range, true);
    s->setInteriorColorIndex(range, 15);
    s->autoFitColumns(range);
    std::shared_ptr<excel::Sheet> c = b.addSheet(QString::fromUtf8(ConditionSheetName));
    c->setFontSize(QStringLiteral("C1"), 14);
    c->setFontBold(QStringLiteral("C1"), true);
    s->activate();
}

} // namespace

QList<excel::TemplateDefinition> sendHistoryTemplateDefinitions()
{
    QList<excel::TemplateDefinition> out;
    for (const SendHistoryWriterInfo *info : {&dmSendHistoryInfo(), &mailSendHistoryInfo()})
        out.append({info->program, [info](excel::Workbook &b) { buildSendHistoryTemplate(b, *info); }});
    return out;
}

} // namespace workbooks
