// The template books of the history writers: the column headings in row 1 of
// the model sheet and the condition sheet's heading style.
#include "workbooks/historybooks.h"
#include "workbooks/templates.h"

namespace workbooks {

namespace {

// The first five headings are common to the three books and stand over the cells of customerCells.
void buildHistoryTemplate(excel::Workbook &b, const HistoryWriterInfo &info)
{
    QStringList headings = {QStringLiteral("店番号"), QStringLiteral("端末番号"), QStringLiteral("会員番号"),
                            QStringLiteral("カナ氏名"), QStringLiteral("漢字氏名")};
    switch (info.kind) {
    case HistoryKind::Purchase:
        // Nine more headings make 14 for purchases, and five more make 10 for the campaigns. Their
        // order has to follow purchaseHistoryCells and campaignHistoryCells, because the rows are
        // placed by position and not by heading.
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
    buildHeadingListTemplate(b, headings);
}

} // namespace

QList<excel::TemplateDefinition> historyTemplateDefinitions()
{
    QList<excel::TemplateDefinition> out;
    for (const HistoryWriterInfo &info : historyWriterInfos()) {
        // The builder is called after this loop has ended, so it carries its own copy of the info.
        const HistoryWriterInfo copy = info;
        // The program code names the template, so each writer's entry is found by the code it runs
        // under.
        out.append({info.program, [copy](excel::Workbook &b) { buildHistoryTemplate(b, copy); }});
    }
    return out;
}

} // namespace workbooks
