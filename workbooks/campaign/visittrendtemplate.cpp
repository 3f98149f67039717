// The template books TAVYP19X.EXL and TAVYP29X.EXL: the campaign sheet
// "元シート" (link back to the index in B1, the campaign and its window in A2
// and A3, the two counts beside them, the day list from row 6 on and a line
// chart of the visits) and the index model "抽出条件".
#include "workbooks/campaign/visittrend.h"
#include "workbooks/sheetnames.h"

#include "excel/spreadsheet.h"

namespace workbooks {

namespace {

void buildVisitTrendTemplate(excel::Workbook &b, const VisitTrendKind &kind)
{
    const QString model = QString::fromUtf8(ModelSheetName);
    std::shared_ptr<excel::Sheet> s = b.sheet(1);
    s->setName(model);
    s->addHyperlink(QStringLiteral("B1"), a1Reference(QString::fromUtf8(ConditionSheetName), QStringLiteral("A1")),
                    QStringLiteral("目次へ"));

    b.defineName(kind.numberCell, model, QStringLiteral("A2"));
    b.defineName(kind.rangeCell, model, QStringLiteral("A3"));
    s->setFontBold(QStringLiteral("A2"), true);
    s->setNumberFormat(QStringLiteral("A2:A3"), QStringLiteral("@"));
    s->setValues(QStringLiteral("G2:G3"), {{kind.plannedCountCell}, {kind.finalCountCell}});
    b.defineName(kind.plannedCountCell, model, QStringLiteral("H2"));
    b.defineName(kind.finalCountCell, model, QStringLiteral("H3"));
    s->setNumberFormat(QStringLiteral("H2:H3"), QStringLiteral("#,##0"));

    s->setValues(QStringLiteral("A5:E5"), {{QStringLiteral("前後日"), QStringLiteral("日付"), QStringLiteral("曜日"),
                                           QStringLiteral("来店数"), QStringLiteral("備考")}});
    s->setFontBold(QStringLiteral("A5:E5"), true);
    s->setInteriorColorIndex(QStringLiteral("A5:E5"), 15);

    // The chart is made over two sample rows, then the rows are emptied again.
    s->setValues(QStringLiteral("A6:D7"), {{-1, QStringLiteral("2000/01/01"), QStringLiteral("土"), 0},
                                           {0, QStringLiteral("2000/01/02"), QStringLiteral("日"), 0}});
    s->addChart(QString::fromUtf8(VisitTrendChart), QStringLiteral("G5:P24"), QStringLiteral("C6:D7"),
                excel::chart_type::Line);
    std::shared_ptr<excel::Chart> c = s->requiredChart(QString::fromUtf8(VisitTrendChart));
    c->setSeriesValues(1, r1c1Reference(model, VisitTrendFirstDayRow, 4, VisitTrendFirstDayRow + 1, 4));
    c->setSeriesXValues(1, r1c1Reference(model, VisitTrendFirstDayRow, 1, VisitTrendFirstDayRow + 1, 1));
    // The widths fit the day list (the planned day in bold) before any
    // longer header text is there.
    s->setFontBold(QStringLiteral("A6:E7"), true);
    s->autoFitColumns(QStringLiteral("A5:E7"));
    s->setFontBold(QStringLiteral("A6:E7"), false);
    s->setValues(QStringLiteral("A6:D7"), {{}, {}});
    s->setValue(1, 3, kind.title);
    s->setFontBold(QStringLiteral("C1"), true);
    s->setFontSize(QStringLiteral("C1"), 14);

    std::shared_ptr<excel::Sheet> index = b.addSheet(QString::fromUtf8(ConditionSheetName));
    index->setFontBold(QStringLiteral("C1"), true);
    index->setFontSize(QStringLiteral("C1"), 14);
    s->activate();
}

} // namespace

QList<excel::TemplateDefinition> visitTrendTemplateDefinitions()
{
    return {{dmVisitTrendKind().program, [](excel::Workbook &b) { buildVisitTrendTemplate(b, dmVisitTrendKind()); }},
            {mailVisitTrendKind().program,
             [](excel::Workbook &b) { buildVisitTrendTemplate(b, mailVisitTrendKind()); }}};
}

} // namespace workbooks
