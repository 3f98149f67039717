/*
 * Builds the RFM and decile template books in code, from model sheets whose names, headings,
 * layout and charts the sheet writers expect. Each chart is created over a sample range, which
 * sets its number of series, and then bound by the same functions the writers use on the copies.
 * Headings must be written before the charts, because binding reads the titles from them. A
 * position changed here needs the same change in the writers.
 */
#include "analysis/workbooks/analysisbooks.h"

#include "excel/cells.h"

namespace analysisbooks {

namespace {

using excel::Sheet;
using excel::Workbook;

// The first call for a book passes true, so that the book's existing sheet is renamed and used
// instead of staying in front as a blank one.
std::shared_ptr<Sheet> nextSheet(Workbook &book, bool first, const QString &name)
{
    std::shared_ptr<Sheet> s = first ? book.sheet(1) : book.addSheet(name);
    s->setName(name);
    return s;
}

void conditionsModel(Workbook &book, bool first)
{
    auto s = nextSheet(book, first, QStringLiteral("抽出条件"));
    s->setFontSize(QStringLiteral("B1"), 16);
    s->setFontBold(QStringLiteral("B1"), true);
}

// The kind matters because RFM lists have 46 title columns and decile lists 44; the list writer
// reads exactly that width back from row 1.
void listModel(Workbook &book, ListKind kind)
{
    auto s = nextSheet(book, false, QStringLiteral("元シート"));
    const QStringList titles = customerListTitles(kind);
    s->setValues(excel::SP_RangeAddress(1, 1, 1, int(titles.size())), {QVariantList(titles.begin(), titles.end())});
    s->setFontBold(excel::SP_RangeAddress(1, 1, 1, int(titles.size())), true);
    s->setInteriorColorIndex(excel::SP_RangeAddress(1, 1, 1, int(titles.size())), 35);
}

// The charts of a value table, four in a row from firstRow, each over the
// label cells and its own columns (bound as the writer binds them), with the
// first column's heading above it.
void valueCharts(Sheet &s, const QList<ValueChart> &charts, int lastRow, int firstRow)
{
    for (int i = 0; i < charts.size(); ++i) {
        const ValueChart &v = charts[i];
        // Charts stand four to a row, 17 rows and 6 columns apart. With firstRow 21, i = 5 gives
        // top 38 and left 8, and its heading goes to row 37.
        const int top = firstRow + (i / 4) * 17, left = 2 + (i % 4) * 6;
        s.setValue(top - 1, left, s.value(2, v.columns.first()));
        // A block of as many columns as series, so the chart is made with them.
        s.addChart(v.name, excel::SP_RangeAddress(top, left, top + 14, left + 5),
                   excel::SP_RangeAddress(3, 2, lastRow, 2 + int(v.columns.size())), excel::chart_type::Pie);
        bindValueChart(s, v, 2, 3, lastRow);
    }
}

void rfmBook(Workbook &book)
{
    conditionsModel(book, true);

    auto p = nextSheet(book, false, QStringLiteral("元解析パラメータ"));
    p->setValue(QStringLiteral("B2"), QStringLiteral("RFM解析パラメータ"));
    p->setFontSize(QStringLiteral("B2"), 14);
    p->setFontBold(QStringLiteral("B2"), true);
    p->setValue(QStringLiteral("J4"), QStringLiteral("基準日"));
    p->setValues(QStringLiteral("B4:F7"), {{QString(), QStringLiteral("ランク５"), QStringLiteral("ランク４"), QStringLiteral("ランク３"),
                                            QStringLiteral("ランク２")},
                                           {QStringLiteral("R（日以内）")},
                                           {QStringLiteral("F（回以上）")},
                                           {QStringLiteral("M（万以上）")}});
    const QStringList views{QStringLiteral("Rの視点"), QStringLiteral("Fの視点"), QStringLiteral("Mの視点")};
    const QString letters[] = {QStringLiteral("R"), QStringLiteral("F"), QStringLiteral("M")};
    for (int v = 0; v < 3; ++v) {
        // The code blocks start at rows 12, 19 and 26, as in the parameter writer. The view name
        // goes two rows above each and the rank headings one row above.
        const int top = 12 + v * 7;
        p->setValue(top - 2, 2, views[v]);
        for (int o = 5; o >= 1; --o)
            p->setValue(top - 1, 3 + (5 - o) * 7, letters[v] + QString::number(o));
    }

    auto g = nextSheet(book, false, QStringLiteral("元Ｇ１"));
    g->setValue(QStringLiteral("B1"), QStringLiteral("グループ値"));
    g->setFontBold(QStringLiteral("B1"), true);
    g->setValues(QStringLiteral("B2:I8"),
                 {{QStringLiteral("グループ"), QStringLiteral("人数"), QStringLiteral("購買額"), QStringLiteral("来店回数"),
                   QStringLiteral("男性"), QStringLiteral("女性"), QStringLiteral("メール送付"), QStringLiteral("ＤＭ送付")},
                  {QStringLiteral("グループＡ")}, {QStringLiteral("グループＢ")}, {QStringLiteral("グループＣ")},
                  {QStringLiteral("グループＤ")}, {QStringLiteral("グループＥ")}, {QStringLiteral("未分類")}});
    // The left chart: men and women of each group.
    QList<ValueChart> charts = groupValueCharts();
    // Label column B with columns C and D makes two series, the number bindValueChart asks for;
    // binding then moves them to the men and women columns. takeFirst leaves the seven right
    // charts for valueCharts.
    g->addChart(charts.first().name, QStringLiteral("K2:Q18"), QStringLiteral("B3:D8"), analysis::TemplateLeftChartType);
    bindValueChart(*g, charts.takeFirst(), 2, 3, 8);
    valueCharts(*g, charts, 8, 21);

    listModel(book, ListKind::Rfm);

    auto a = nextSheet(book, false, QStringLiteral("元解析１"));
    a->setValue(QStringLiteral("B1"), QStringLiteral("RFM分析"));
    a->setFontBold(QStringLiteral("B1"), true);
    a->setValues(QStringLiteral("Q2:U2"), {{QStringLiteral("閾値"), QStringLiteral("ランク５"), QStringLiteral("ランク４"),
                                            QStringLiteral("ランク３"), QStringLiteral("ランク２")}});
    a->setValues(QStringLiteral("Q3:Q5"), {{QStringLiteral("R")}, {QStringLiteral("F")}, {QStringLiteral("M")}});
    // One model serves all three views, as the writer replaces these R, F and M headings. The rows
    // must equal those of viewpointHeadingRow, where b = 0 is block 5 at row 3; otherwise
    // bindViewpointChart would tie a chart to the wrong cells.
    const int heads[] = {3, 14, 25, 39, 50};
    for (int b = 0; b < 5; ++b) {
        const int h = heads[b];
        excel::Table t{{QStringLiteral("R%1").arg(5 - b), QStringLiteral("F5"), QStringLiteral("F4"), QStringLiteral("F3"),
                        QStringLiteral("F2"), QStringLiteral("F1")}};
        for (int m = 5; m >= 1; --m)
            t << QVariantList{QStringLiteral("M%1").arg(m)};
        a->setValues(excel::SP_RangeAddress(h, 2, h + 5, 7), t);
        a->addChart(QStringLiteral("GRAF_R%1").arg(5 - b), excel::SP_RangeAddress(h, 9, h + 9, 15),
                    excel::SP_RangeAddress(h + 1, 2, h + 5, 7), excel::chart_type::ColumnClustered);
        bindViewpointChart(*a, 5 - b);
    }
}

void decileBook(Workbook &book)
{
    conditionsModel(book, true);
    auto g = nextSheet(book, false, QStringLiteral("元Ｇ１"));
    g->setValue(QStringLiteral("B1"), QStringLiteral("デシル値"));
    g->setFontBold(QStringLiteral("B1"), true);
    // The two empty strings hold the places of columns D and E, so that the running count's
    // heading lands in F.
    excel::Table t{{QStringLiteral("デシル"), QStringLiteral("購買額"), QString(), QString(), QStringLiteral("人数累計"), QStringLiteral("来店回数"), QStringLiteral("男性"), QStringLiteral("女性"),
                    QStringLiteral("メール送付"), QStringLiteral("ＤＭ送付")}};
    for (int d = 1; d <= 10; ++d) {
        t << QVariantList{QStringLiteral("デシル%1").arg(d)};
    }
    g->setValues(QStringLiteral("B2:K12"), t);
    valueCharts(*g, decileValueCharts(), 12, 15);
    listModel(book, ListKind::Decile);
}

} // namespace

// Pairs each template name with the function that builds its book. Both books have a 元Ｇ１ sheet,
// but with different columns and charts, so a writer must be given the template of its own
// analysis.
QList<excel::TemplateDefinition> analysisTemplateDefinitions()
{
    return {{QStringLiteral("TAVFP80X"), rfmBook}, {QStringLiteral("TAVFR10X"), decileBook}};
}

} // namespace analysisbooks
