// The template books of the history writers: the column headings in row 1 of
// the model sheet and the condition sheet's heading style.
#include "workbooks/historybooks.h"

#include "excel/cells.h"
#include "excel/spreadsheet.h"

namespace workbooks {

namespace {

void buildHistoryTemplate(excel::Workbook &b, const HistoryWriterInfo &info)
{
    std::shared_ptr<excel::Sheet> s = b.sheet(1);
    s->setName(QString::fromUtf8(ModelSheetName));
    QStringList headings = {QStringLiteral("店番号"), QStringLiteral("端末番号"), QStringLiteral("会員番号"),
                            QStringLiteral("カナ氏名"), QStringLiteral("漢字氏名")};
    switch (info.kind) {
    case HistoryKind::Purchase:
        headings << QStringLiteral("No.") << QStringLiteral("購買日") << QStringLiteral("曜日") << QStringLiteral("時刻")
                 << QStringLiteral("取引区分") << QStringLiteral("購買額") << QStringLiteral("発行ポイント")
                 << QStringLiteral("交換ポイント") << QStringLiteral("現在ポイント");
        break;
    case HistoryKind::Dm:
        headings << QStringLiteral("ＤＭ番号") << QStringLiteral("発行日") << QStringLiteral("曜日")
                 << QStringLiteral("時刻") << QStringLiteral("ＤＭ内容");
        break;
    case HistoryKind::Mail:
        headings << QStringLiteral("メール番号") << QStringLiteral("送信日") << QStringLiteral("曜日")
                 << QStringLiteral("時刻") << QStringLiteral("メール件名");
        break;
    }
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

QList<excel::TemplateDefinition> historyTemplateDefinitions()
{
    QList<excel::TemplateDefinition> out;
    for (const HistoryWriterInfo &info : historyWriterInfos()) {
        const HistoryWriterInfo copy = info;
        out.append({info.program, [copy](excel::Workbook &b) { buildHistoryTemplate(b, copy); }});
    }
    return out;
}

} // namespace workbooks
