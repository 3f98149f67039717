/*
 * Fills the sheets of an analysis book other than the customer list. Each writer names its stage,
 * has createSheet copy a model sheet and make it current in the writer state, then puts its
 * figures into the model's fixed cells. Charts are looked up by name on the copy and bound to its
 * cells, so positions, chart names and series counts must agree with the template. The viewpoint
 * sheets rest on a three-digit code, R then F then M, each from 1 to 5.
 */
#include "analysis/workbooks/analysisbooks.h"

#include "common/dates.h"
#include "excel/cells.h"

#include <algorithm>

namespace analysisbooks {

using analysis::CellCodeAt;
using excel::SP_RangeAddress;
using excel::Table;

// Copies the model in front of the output book's sheet1, so sheets stand in the order of the
// calls. On success w.sheet is the copy and w.row is 1; if the model or sheet1 is missing, the
// user is told and w.sheet stays as it was, so a caller must stop on false. Because sheet1 is
// needed, deleteDefaultSheets has to come after the last call.
bool createSheet(WriterState &w, const QString &model, const QString &name, const QString &missing)
{
    std::shared_ptr<excel::Sheet> src = w.tpl->sheet(model);
    std::shared_ptr<excel::Sheet> first;
    for (int i = 1; i <= w.out->sheetCount(); ++i)
        if (w.out->sheet(i)->name().compare(QStringLiteral("sheet1"), Qt::CaseInsensitive) == 0)
            first = w.out->sheet(i);
    if (!src || !first) {
        w.say(QStringLiteral("元ブック に ") + missing);
        return false;
    }
    w.sheet = src->copyBefore(*first);
    if (name != model)
        w.sheet->setName(name);
    w.row = 1;
    return true;
}

// Removes Sheet1, Sheet2 and so on up to Sheet16, stopping at the first missing number or the
// first sheet that cannot be deleted. Such an error is swallowed; Excel, for example, refuses to
// delete the last visible sheet of a book.
void deleteDefaultSheets(excel::Workbook &book)
{
    for (int n = 1; n <= 16; ++n) {
        std::shared_ptr<excel::Sheet> s = book.sheet(QStringLiteral("Sheet%1").arg(n));
        if (!s)
            return;
        try {
            s->remove();
        } catch (const excel::Error &) {
            return;
        }
    }
}

void writeConditionsSheet(WriterState &w, const ConditionsSheet &c)
{
    w.stage(c.title + QStringLiteral("１(抽出条件）"));
    if (!createSheet(w, QStringLiteral("抽出条件"), QStringLiteral("抽出条件"), QStringLiteral("抽出条件という名前のシートがない")))
        return;
    excel::Sheet &s = *w.sheet;
    Table head{{c.title}, {QStringLiteral("シート一覧(クリックでジャンプ）")}};
    s.setValues(QStringLiteral("B1:B2"), head);
    w.row = 2;
    for (const QString &name : c.index) {
        ++w.row;
        const QString cell = QStringLiteral("B%1").arg(w.row);
        s.addHyperlink(cell, excel::a1Reference(name, QStringLiteral("B1")), name);
        s.setFontSize(cell, 11);
    }
    w.row += 3;
    Table rows{{QStringLiteral("抽出条件")}};
    // From here rows and w.row must grow in step, since the range written at the end runs from top
    // to w.row. With four index names in B3:B6, top is 9; two conditions and the detail lines
    // without the last-visit line bring w.row to 14, and rows holds 14 - 9 + 1 = 6 entries.
    const int top = w.row;
    for (const QStringList &line : c.conditions) {
        ++w.row;
        rows.append(QVariantList(line.begin(), line.end()));
    }
    if (c.detail) {
        w.row += 2;
        rows.append(QVariantList{});
        rows.append(QVariantList{QStringLiteral("購買日付詳細指定")});
        ++w.row;
        rows.append(QVariantList{QString(), QStringLiteral("購買日付詳細"), QString(),
                                 SP_FormatDateOrBlank(c.detailFrom) + QStringLiteral("～") + SP_FormatDateOrBlank(c.detailTo)});
        if (c.replaceLastVisit) {
            ++w.row;
            rows.append(QVariantList{QString(), QStringLiteral("最終来店日を購買日付詳細範囲の日付とする。")});
        }
    }
    s.setNumberFormat(SP_RangeAddress(top, 2, w.row, 5), QStringLiteral("@"));
    s.setValues(SP_RangeAddress(top, 2, w.row, 5), rows);
    s.autoFitColumns(QStringLiteral("A1:E") + QString::number(w.row));
}

// Gives the Excel colour index for a group letter. The sixth group shares 15 with whatever else
// groupIndex does not place in 1 to 5.
int groupColourIndex(const QString &letter)
{
    switch (analysis::groupIndex(letter)) {
    case 1: return 3;
    case 2: return 45;
    case 3: return 10;
    case 4: return 8;
    case 5: return 24;
    default: return 15;
    }
}

namespace {

QString code3(int r, int f, int m) { return QString::number(r) + QString::number(f) + QString::number(m); }

// The code at (outer, middle, inner) of a view.
QString viewCode(Axis axis, int outer, int middle, int inner)
{
    switch (axis) {
    case Axis::R: return code3(outer, inner, middle); // blocks R, rows M, columns F
    case Axis::F: return code3(inner, outer, middle); // blocks F, rows M, columns R
    default: return code3(middle, inner, outer);      // blocks M, rows R, columns F
    }
}

QChar letterOf(Axis a) { return a == Axis::R ? u'R' : a == Axis::F ? u'F' : u'M'; }
// middleOf and innerOf name the row and column headings and must match the argument order in
// viewCode: in the M view the rows are R and the columns F.
QChar middleOf(Axis a) { return a == Axis::M ? u'R' : u'M'; }
QChar innerOf(Axis a) { return a == Axis::F ? u'R' : u'F'; }

// Values of one 5 x 5 block and the cells to colour, colour by colour.
void paintBlock(excel::Sheet &s, int top, int left, const std::function<QString(int m, int i)> &code,
                const analysis::Grouping &grouping, const std::function<QVariant(const QString &)> &value)
{
    // Rank 5 comes first both ways, so m = 4 and i = 2 land at row top + 1, column left + 3.
    // Without a value function the code itself is written.
    Table t;
    for (int m = 5; m >= 1; --m) {
        QVariantList row;
        for (int i = 5; i >= 1; --i)
            row << (value ? value(code(m, i)) : QVariant(code(m, i)));
        t << row;
    }
    s.setValues(SP_RangeAddress(top, left, top + 4, left + 4), t);
    for (int m = 5; m >= 1; --m)
        for (int i = 5; i >= 1; --i) {
            const QString c = code(m, i);
            if (analysis::SP_CellIndexOf(c) != 0)
                s.setInteriorColorIndex(SP_RangeAddress(top + 5 - m, left + 5 - i, top + 5 - m, left + 5 - i),
                                        groupColourIndex(analysis::SP_GroupOfCell(grouping, c)));
        }
}

Table thresholdRows(const analysis::ThresholdSet &t)
{
    Table rows;
    for (const analysis::Thresholds *a : {&t.r, &t.f, &t.m})
        rows << QVariantList{(*a)[5], (*a)[4], (*a)[3], (*a)[2]};
    return rows;
}

} // namespace

void writeRfmParameterSheet(WriterState &w, const QString &baseDate, const analysis::ThresholdSet &t,
                            const analysis::Grouping &grouping)
{
    w.stage(QStringLiteral("解析パラメータ"));
    if (!createSheet(w, QStringLiteral("元解析パラメータ"), QStringLiteral("RFM解析パラメータ"),
                     QStringLiteral("元解析パラメータシートがない")))
        return;
    excel::Sheet &s = *w.sheet;
    s.setNumberFormat(QStringLiteral("C5:F7"), QStringLiteral("@"));
    s.setValues(QStringLiteral("C5:F7"), thresholdRows(t));
    s.setNumberFormat(QStringLiteral("K4"), QStringLiteral("@"));
    s.setValue(QStringLiteral("K4"), SP_FormatDateOrBlank(baseDate));
    const int tops[] = {12, 19, 26};
    const Axis axes[] = {Axis::R, Axis::F, Axis::M};
    for (int v = 0; v < 3; ++v)
        for (int o = 5; o >= 1; --o) {
            // Blocks are five columns wide and start seven apart: rank 5 at column 3, rank 4 at
            // 10, rank 1 at 31. The template puts its rank headings over the same columns.
            const int left = 3 + (5 - o) * 7;
            s.setNumberFormat(SP_RangeAddress(tops[v], left, tops[v] + 4, left + 4), QStringLiteral("@"));
            paintBlock(s, tops[v], left, [&](int m, int i) { return viewCode(axes[v], o, m, i); }, grouping, {});
        }
}

// Chart names with the columns they show, shared by the template builder and the writer. The left
// chart must stay first, because the builder takes it off the front; 右１ to 右７ show columns 3 to 9,
// one each.
QList<ValueChart> groupValueCharts()
{
    QList<ValueChart> charts{{QStringLiteral("グラフ 1"), {6, 7}}};
    for (int i = 1; i <= 7; ++i)
        charts.append({QStringLiteral("右") + QChar(u'０' + i), {2 + i}});
    return charts;
}

QList<ValueChart> decileValueCharts()
{
    // Columns D and E are the template's, F a running total: no pie of theirs.
    const int columns[] = {3, 7, 8, 9, 10};
    QList<ValueChart> charts;
    for (int i = 1; i <= 5; ++i)
        charts.append({QStringLiteral("みぎ") + QChar(u'０' + i), {columns[i - 1]}});
    return charts;
}

// Points each series at this sheet's own cells: values from its column, labels from column 2, name
// from headRow. The headings must already be in the sheet, as the title is read from them. A
// series count other than the expected one throws before the chart is changed.
void bindValueChart(excel::Sheet &s, const ValueChart &v, int headRow, int firstRow, int lastRow)
{
    std::shared_ptr<excel::Chart> c = s.requiredChart(v.name);
    if (c->seriesCount() != v.columns.size())
        throw excel::Error(QStringLiteral("グラフ「") + v.name + QStringLiteral("」の系列の数がテンプレートと合いません"));
    const QString labels = excel::r1c1Reference(s.name(), firstRow, 2, lastRow, 2);
    QStringList headings;
    for (int i = 1; i <= v.columns.size(); ++i) {
        const int col = v.columns[i - 1];
        c->setSeriesValues(i, excel::r1c1Reference(s.name(), firstRow, col, lastRow, col));
        c->setSeriesXValues(i, labels);
        c->setSeriesName(i, excel::r1c1Reference(s.name(), headRow, col, headRow, col));
        headings << s.value(headRow, col).toString();
    }
    // Charts side by side look alike: each says what it shows, and one of
    // several figures (men and women) tells them apart by its legend. A pie or
    // doughnut tells its slices apart by colour alone, so its legend names them
    // (the groups, the deciles).
    c->setTitle(headings.join(QStringLiteral("・")));
    c->setHasLegend(v.columns.size() > 1 || c->type() == excel::chart_type::Pie || c->type() == excel::chart_type::Doughnut);
}

void writeGroupValueSheet(WriterState &w, const analysis::RfmGroupTallies &t, const QString &leftKind,
                          const QString &rightKind)
{
    w.stage(QStringLiteral("RFM分析１(グループ値）"));
    if (!createSheet(w, QStringLiteral("元Ｇ１"), QStringLiteral("グループ値"), QStringLiteral("元Ｇ１シートがない")))
        return;
    Table rows;
    for (int g = 1; g <= 6; ++g) {
        const analysis::RfmGroupTally &x = t[size_t(g)];
        rows << QVariantList{x.customers, x.amount, x.visits, x.male, x.female, x.mailSends, x.dmSends};
    }
    w.row = 8;
    w.sheet->setValues(QStringLiteral("C3:I8"), rows);
    for (const ValueChart &c : groupValueCharts()) {
        const int type = c.name == QStringLiteral("グラフ 1") ? leftChartType(leftKind) : rightChartType(rightKind);
        // A type of 0 keeps the template's chart type. The type is set before binding because
        // bindValueChart decides on the legend from it.
        if (type)
            w.sheet->requiredChart(c.name)->setType(type);
        bindValueChart(*w.sheet, c, 2, 3, 8);
    }
}

void writeDecileValueSheet(WriterState &w, const analysis::DecileTallies &t, const QString &kind)
{
    w.stage(QStringLiteral("デシル分析１(デシル毎）"));
    if (!createSheet(w, QStringLiteral("元Ｇ１"), QStringLiteral("デシル値"), QStringLiteral("元Ｇ１シートがない")))
        return;
    // Two ranges are written because columns D and E between them are left to the template. Column
    // F carries a running count of customers: deciles of 100, 100 and 90 give 100, 200 and 290.
    Table amounts, rest;
    qint64 running = 0;
    for (int d = 1; d <= 10; ++d) {
        const analysis::DecileTally &x = t[size_t(d)];
        running += x.customers;
        amounts << QVariantList{x.amount};
        rest << QVariantList{running, x.visits, x.male, x.female, x.mailSends, x.dmSends};
    }
    w.row = 12;
    w.sheet->setValues(QStringLiteral("C3:C12"), amounts);
    w.sheet->setValues(QStringLiteral("F3:K12"), rest);
    for (const ValueChart &c : decileValueCharts()) {
        w.sheet->requiredChart(c.name)->setType(rightChartType(kind));
        bindValueChart(*w.sheet, c, 2, 3, 12);
    }
}

QString viewpointSheetName(Axis axis, bool amounts)
{
    const QString letter = axis == Axis::R ? QStringLiteral("Ｒ") : axis == Axis::F ? QStringLiteral("Ｆ") : QStringLiteral("Ｍ");
    return letter + QStringLiteral("視点") + (amounts ? QStringLiteral("金額") : QStringLiteral("人数"));
}

// Rank 5 is the top block, and a number outside 1 to 5 gives 0. The rows must equal those the
// template is built with; note that ranks 3 and 2 are 14 rows apart, the others 11.
int viewpointHeadingRow(int block)
{
    static const int heads[] = {0, 50, 39, 25, 14, 3};
    return block >= 1 && block <= 5 ? heads[block] : 0;
}

// Series j shows row rank j: for block 5 the heading row is 3, so series 1 reads row 8 and series
// 5 reads row 4. The headings must be in the sheet first, since the title is copied from the
// heading cell.
std::shared_ptr<excel::Chart> bindViewpointChart(excel::Sheet &s, int block)
{
    const QString name = QStringLiteral("GRAF_R%1").arg(block);
    std::shared_ptr<excel::Chart> c = s.requiredChart(name);
    if (c->seriesCount() != 5)
        throw excel::Error(QStringLiteral("グラフ「") + name + QStringLiteral("」の系列の数がテンプレートと合いません"));
    const int h = viewpointHeadingRow(block);
    // The series run from the bottom row up, as a reversed series axis shows them.
    for (int j = 1; j <= 5; ++j) {
        const int row = h + 6 - j;
        c->setSeriesValues(j, excel::r1c1Reference(s.name(), row, 3, row, 7));
        c->setSeriesXValues(j, excel::r1c1Reference(s.name(), h, 3, h, 7));
        c->setSeriesName(j, excel::r1c1Reference(s.name(), row, 2, row, 2));
    }
    // The block's heading ("R5", "F3", ...) over its chart, the rows' headings in its legend.
    c->setTitle(s.value(h, 2).toString());
    c->setHasLegend(true);
    return c;
}

void writeViewpointSheet(WriterState &w, Axis axis, bool amounts, const analysis::RfmCellTallies &cells,
                         const analysis::Grouping &grouping, const analysis::ThresholdSet &t)
{
    w.stage(QStringLiteral("RFM分析１(") + letterOf(axis) + QLatin1Char(')'));
    if (!createSheet(w, QStringLiteral("元解析１"), viewpointSheetName(axis, amounts), QStringLiteral("元解析１シートがない")))
        return;
    excel::Sheet &s = *w.sheet;
    for (int o = 5; o >= 1; --o) {
        const int h = viewpointHeadingRow(o);
        Table heading{{QString(letterOf(axis)) + QString::number(o)}};
        for (int i = 5; i >= 1; --i)
            heading[0] << QString(innerOf(axis)) + QString::number(i);
        for (int m = 5; m >= 1; --m)
            heading << QVariantList{QString(middleOf(axis)) + QString::number(m)};
        // This range also covers the 25 figure cells, so paintBlock has to run after it.
        s.setValues(SP_RangeAddress(h, 2, h + 5, 7), heading);
        s.setValue(h - 1, 7, amounts ? QStringLiteral("(千円)") : QStringLiteral("(人)"));
        // Amounts are tallied in units of 10,000 yen; the sheet shows thousands.
        paintBlock(s, h + 1, 3, [&](int m, int i) { return viewCode(axis, o, m, i); }, grouping,
                   [&](const QString &code) -> QVariant {
                       const int idx = analysis::SP_CellIndexOf(code);
                       return amounts ? QVariant(cells.amount[size_t(idx)] * 10.0) : QVariant(cells.count[size_t(idx)]);
                   });
    }
    s.setNumberFormat(QStringLiteral("R3:U5"), QStringLiteral("@"));
    s.setValues(QStringLiteral("R3:U5"), thresholdRows(t));

    // Every chart of the sheet on one scale, the largest figure of all cells,
    // and each bar in the colour of its cell's group.
    double largest = 0;
    // The maximum does not depend on the axis, so the R, F and M sheets of the same figure get
    // equal scales.
    for (int idx = 1; idx <= 125; ++idx)
        largest = std::max(largest, amounts ? cells.amount[size_t(idx)] * 10.0 : double(cells.count[size_t(idx)]));
    for (int o = 5; o >= 1; --o) {
        std::shared_ptr<excel::Chart> c = bindViewpointChart(s, o);
        // With no figures at all the axis runs to 1, as a scale from 0 to 0 would have no length.
        c->setValueAxisScale(0, largest > 0 ? largest : 1);
        // Series m is row rank m, but point p is column rank 6 - p, because the columns run from
        // rank 5 down to rank 1.
        for (int m = 1; m <= 5; ++m)
            for (int p = 1; p <= 5; ++p)
                c->setPointColorIndex(m, p, groupColourIndex(analysis::SP_GroupOfCell(grouping, viewCode(axis, o, m, 6 - p))));
    }
}

} // namespace analysisbooks
