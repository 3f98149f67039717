// The template books of the effectiveness writers: the column headings in row
// 1 of the model sheet and the condition sheet's title style.
#include "workbooks/campaign/effectiveness.h"

#include "excel/cells.h"
#include "excel/spreadsheet.h"

namespace workbooks {

namespace {

// Builds both variants of the data sheet from one column plan. Direct mail and e-mail have the
// same ten columns in the same order and differ only in the wording of five headings, so a column
// added here appears in both books.
void buildEffectivenessTemplate(excel::Workbook &b, const EffectivenessWriterInfo &info)
{
    std::shared_ptr<excel::Sheet> s = b.sheet(1);
    s->setName(QString::fromUtf8(ModelSheetName));
    const bool dm = info.kind == CampaignKind::DirectMail;
    const QStringList headings{QStringLiteral("No."),
                               dm ? QStringLiteral("ＤＭ番号") : QStringLiteral("メール番号"),
                               dm ? QStringLiteral("発送予定日") : QStringLiteral("送信予定日"),
                               QStringLiteral("曜日"),
                               dm ? QStringLiteral("発送予定数") : QStringLiteral("送信予定数"),
                               dm ? QStringLiteral("発送数") : QStringLiteral("送信数"),
                               QStringLiteral("来店者数"),
                               QStringLiteral("有効率"),
                               QStringLiteral("未来店数"),
                               dm ? QStringLiteral("ＤＭ内容") : QStringLiteral("メール件名")};
    QVariantList row;
    for (const QString &h : headings)
        row << h;
    // The address is taken from the length of the list: ten headings give columns 1 to 10 of row
    // 1. The values, the bold type, the fill and the column fitting below all use it.
    const QString header = excel::SP_RangeAddress(1, 1, 1, int(headings.size()));
    s->setValues(header, {row});
    s->setFontBold(header, true);
    s->setInteriorColorIndex(header, 15);
    s->autoFitColumns(header);
    std::shared_ptr<excel::Sheet> c = b.addSheet(QString::fromUtf8(ConditionSheetName));
    c->setFontSize(QStringLiteral("B1"), 14);
    c->setFontBold(QStringLiteral("B1"), true);
    // Done last, after the condition sheet has been added, so that the model sheet is the active
    // one.
    s->activate();
}

} // namespace

QList<excel::TemplateDefinition> effectivenessTemplateDefinitions()
{
    QList<excel::TemplateDefinition> out;
    for (const EffectivenessWriterInfo &info : effectivenessWriterInfos()) {
        // The builder holds its own copy because it is run after this loop has moved on.
        const EffectivenessWriterInfo copy = info;
        out.append({info.program, [copy](excel::Workbook &b) { buildEffectivenessTemplate(b, copy); }});
    }
    return out;
}

} // namespace workbooks
