#include "workbooks/templates.h"
#include "workbooks/historybooks.h"
#include "workbooks/contentbooks.h"
#include "workbooks/pointbins.h"
#include "workbooks/pointbooks.h"
#include "workbooks/sheetnames.h"
#include "workbooks/writerframe.h"

#include "excel/cells.h"
#include "excel/spreadsheet.h"

namespace workbooks {

namespace {

QStringList binLabels(PointBinKind kind)
{
    QStringList l;
    switch (kind) {
    case PointBinKind::Month:
        for (int m = 1; m <= 12; ++m)
            l << QStringLiteral("%1月").arg(m);
        break;
    case PointBinKind::Weekday:
        l = QStringList{QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                        QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土")};
        break;
    case PointBinKind::Hour:
        l << QStringLiteral("～9時");
        for (int h = 10; h <= 23; ++h)
            l << QStringLiteral("%1時").arg(h);
        break;
    case PointBinKind::Day:
        break;
    case PointBinKind::Age:
        l << QStringLiteral("不明") << QStringLiteral("1～10歳") << QStringLiteral("11～20歳");
        for (int a = 21; a <= 66; a += 5)
            l << QStringLiteral("%1～%2歳").arg(a).arg(a + 4);
        l << QStringLiteral("71～80歳") << QStringLiteral("81歳～");
        break;
    }
    return l;
}

void buildDailyTemplate(excel::Workbook &b, const PointWriterInfo &info)
{
    std::shared_ptr<excel::Sheet> s = b.sheet(1);
    s->setName(QString::fromUtf8(ModelSheetName));
    s->setValue(1, 2, info.sheetTitle);
    s->setFontSize(QStringLiteral("B1"), 14);
    s->setFontBold(QStringLiteral("B1"), true);
    s->setValues(QStringLiteral("B3:F3"), {{QStringLiteral("日付"), QStringLiteral("曜日"), QStringLiteral("来店回数"),
                                           QStringLiteral("購買額"), QStringLiteral("平均購買額")}});
    s->setFontBold(QStringLiteral("B3:F3"), true);
    s->setInteriorColorIndex(QStringLiteral("B3:F3"), 15);
    s->setValues(QStringLiteral("B4:F5"), {{QStringLiteral("2000/01/01"), QStringLiteral("土"), 0, 0, 0},
                                           {QStringLiteral("2000/01/02"), QStringLiteral("日"), 0, 0, 0}});
    s->addChart(QString::fromUtf8(PointChart1), QStringLiteral("H3:P18"), QStringLiteral("B4:D5"),
                excel::chart_type::ColumnClustered);
    s->addChart(QString::fromUtf8(PointChart2), QStringLiteral("H20:P35"), QStringLiteral("B4:D5"),
                excel::chart_type::Line);
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<excel::Chart> c = pointChart(*s, i);
        c->setSeriesValues(1, r1c1Reference(s->name(), 4, 4, 5, 4));
        c->setSeriesValues(2, r1c1Reference(s->name(), 4, i == 0 ? 5 : 6, 5, i == 0 ? 5 : 6));
        c->setSeriesXValues(1, r1c1Reference(s->name(), 4, 2, 5, 2));
    }
    s->setValues(QStringLiteral("B4:F5"), {{}, {}});
    s->setNumberFormat(QStringLiteral("D4:F400"), QStringLiteral("#,##0"));
    b.addSheet(QString::fromUtf8(ConditionSheetName));
    s->activate();
}

void buildPointTemplate(excel::Workbook &b, const PointWriterInfo &info)
{
    if (info.kind == PointBinKind::Day) {
        buildDailyTemplate(b, info);
        return;
    }
    std::shared_ptr<excel::Sheet> s = b.sheet(1);
    s->setName(QString::fromUtf8(ModelSheetName));
    s->setValue(1, 2, info.sheetTitle);
    s->setFontSize(QStringLiteral("B1"), 14);
    s->setFontBold(QStringLiteral("B1"), true);
    s->setValues(QStringLiteral("B3:E3"), {{QStringLiteral("区分"), QStringLiteral("来店回数"), QStringLiteral("購買額"),
                                           QStringLiteral("平均購買額")}});
    s->setFontBold(QStringLiteral("B3:E3"), true);
    s->setInteriorColorIndex(QStringLiteral("B3:E3"), 15);
    const QStringList labels = binLabels(info.kind);
    const int last = PointFirstBinRow + info.bins - 1;
    excel::Table column;
    for (const QString &label : labels)
        column << QVariantList{label};
    s->setValues(QStringLiteral("B4:B%1").arg(last), column);
    s->setNumberFormat(QStringLiteral("C4:D%1").arg(last), QStringLiteral("#,##0"));
    s->setNumberFormat(QStringLiteral("E4:E%1").arg(last), QStringLiteral("#,##0"));
    s->addChart(QString::fromUtf8(PointChart1), QStringLiteral("G3:N18"), QStringLiteral("B4:C%1").arg(last),
                excel::chart_type::ColumnClustered);
    s->addChart(QString::fromUtf8(PointChart2), QStringLiteral("G20:N35"), QStringLiteral("B4:C%1").arg(last),
                excel::chart_type::Line);
    bindPointCharts(*s, info.bins);
    std::shared_ptr<excel::Sheet> c = b.addSheet(QString::fromUtf8(ConditionSheetName));
    c->setFontSize(QStringLiteral("C1"), 14);
    c->setFontBold(QStringLiteral("C1"), true);
    s->activate();
}

void buildCustomerListTemplate(excel::Workbook &b)
{
    std::shared_ptr<excel::Sheet> s = b.sheet(1);
    s->setName(QString::fromUtf8(ModelSheetName));
    const QStringList headings = {
        QStringLiteral("店番号"), QStringLiteral("端末番号"), QStringLiteral("会員番号"), QStringLiteral("初回来店日"),
        QStringLiteral("性別"), QStringLiteral("生年月日"), QStringLiteral("年代"), QStringLiteral("年齢"),
        QStringLiteral("ＤＭ案内"), QStringLiteral("ＤＭ回数"), QStringLiteral("最終ＤＭ日"), QStringLiteral("メール案内"),
        QStringLiteral("メール回数"), QStringLiteral("最終メール日"), QStringLiteral("メール種別"), QStringLiteral("メールアドレス"),
        QStringLiteral("分類１"), QStringLiteral("分類２"), QStringLiteral("分類３"), QStringLiteral("分類４"),
        QStringLiteral("累計購買額"), QStringLiteral("来店回数"), QStringLiteral("最終来店日"), QStringLiteral("最終来店時刻"),
        QStringLiteral("最終購買額"), QStringLiteral("現在ポイント"), QStringLiteral("累計ポイント"), QStringLiteral("今回発行ポイント"),
        QStringLiteral("今回交換ポイント"), QStringLiteral("顧客ランク"), QStringLiteral("カナ氏名"), QStringLiteral("漢字氏名"),
        QStringLiteral("郵便番号"), QStringLiteral("住所１"), QStringLiteral("住所２"), QStringLiteral("住所３"),
        QStringLiteral("電話番号１"), QStringLiteral("電話番号２"), QStringLiteral("メモ")};
    QVariantList row;
    for (const QString &h : headings)
        row << h;
    s->setValues(QStringLiteral("A1:AM1"), {row});
    s->setFontBold(QStringLiteral("A1:AM1"), true);
    s->setInteriorColorIndex(QStringLiteral("A1:AM1"), 15);
    b.addSheet(QString::fromUtf8(ConditionSheetName));
    s->activate();
}

} // namespace

void buildHeadingListTemplate(excel::Workbook &b, const QStringList &headings)
{
    std::shared_ptr<excel::Sheet> s = b.sheet(1);
    s->setName(QString::fromUtf8(ModelSheetName));
    QVariantList row;
    for (const QString &h : headings)
        row << h;
    const QString range = excel::SP_RangeAddress(1, 1, 1, int(headings.size()));
    s->setValues(range, {row});
    s->setFontBold(range, true);
    s->setInteriorColorIndex(range, 15);
    s->autoFitColumns(range);
    std::shared_ptr<excel::Sheet> c = b.addSheet(QString::fromUtf8(ConditionSheetName));
    c->setFontSize(QStringLiteral("C1"), 14);
    c->setFontBold(QStringLiteral("C1"), true);
    s->activate();
}

QList<excel::TemplateDefinition> workbookTemplateDefinitions()
{
    QList<excel::TemplateDefinition> out;
    for (const PointWriterInfo &info : pointWriterInfos()) {
        const PointWriterInfo copy = info;
        out.append({info.program, [copy](excel::Workbook &b) { buildPointTemplate(b, copy); }});
    }
    out.append({QStringLiteral("TAVYP40X"), buildCustomerListTemplate});
    return out;
}

void addWorkbookTemplates()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    excel::addTemplateDefinitions(workbookTemplateDefinitions());
    excel::addTemplateDefinitions(historyTemplateDefinitions());
    excel::addTemplateDefinitions({customerContentTemplate()});
}

} // namespace workbooks
