// The monthly point-customer data step for 10,000 selected customers over
// 1,000,000 point-history rows, against one hand-written SQL statement making
// the same monthly bins, in the same run; then the whole book with the office.
// The step and the statement run alternately, best of five each, on wall and
// processor time; exits 1 when the step takes more than twice as long as the
// statement or their bins differ.
#include "bench/benchkit.h"
#include "data/records.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "excel/chartoptions.h"
#include "excel/spreadsheet.h"
#include "excel/templatebooks.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"
#include "workbooks/pointbins.h"
#include "workbooks/pointbooks.h"
#include "workbooks/templates.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

using namespace workbooks;

// Builds its own installation with customers, history, member list and condition file, then takes
// two measurements from it. The step and the statement share the captured bins, sqlTotal and same:
// each statement run checks its rows against the bins the latest step run left. Those last bins
// then feed the book, so the book's time holds no data step.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first
    // for the run to need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    constexpr int Members = 10000, RowsPerMember = 100;
    constexpr double Limit = 2.0;
    DataInstallation inst;
    Database &db = inst.db();
    {
        Transaction tr(db);
        Statement &c = db.cached(tables::insertSql(tables::customerTable()));
        Statement &h = db.cached(tables::insertSql(tables::pointHistoryTable()));
        for (int m = 1; m <= Members * 2; ++m) { // half of them selected
            CustomerRecord r = SP_ClearCustomerRecord();
            r.M1KaiBan = QStringLiteral("%1").arg(m, 7, 10, QLatin1Char('0'));
            SP_PutCustomerRecord(c, r);
            c.exec();
            // Odd numbers get a customer row but no history, so the 10,000 even ones hold all
            // 1,000,000 history rows.
            if (m % 2)
                continue;
            for (int i = 0; i < RowsPerMember; ++i) {
                PointHistoryRecord p;
                p.M2CusCod = r.M1KaiBan;
                // The month cycles fastest and the day steps up after every twelve rows: i = 0
                // gives 20100101, i = 12 gives 20100201's neighbour 20100102, and i = 99 gives
                // 20100409. No member has two rows on one date.
                p.M2BuyYmd = QStringLiteral("2010%1%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i / 12 + 1, 2, 10, QLatin1Char('0'));
                p.M2BuyHks = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
                p.M2BuyHjt = QStringLiteral("12");
                p.M2BuyYob = QStringLiteral("3");
                p.M2BuyGak = 100 + i;
                // Of each member's 100 rows, 15 get flag 3 and 85 get flag 1. Both add to the
                // amount but only flag 1 counts as a visit, so swapping the two sums would show up
                // as a difference.
                p.M2FlgSyu = i % 7 == 0 ? QStringLiteral("3") : QStringLiteral("1");
                p.M2FlgHpn = QStringLiteral("0");
                SP_PutPointHistoryRecord(h, p);
                h.exec();
            }
        }
        tr.commit();
    }
    QStringList selected;
    // Starts at 2 in steps of 2 to pick exactly the members with history, in the same seven-digit
    // form as M1KaiBan.
    for (int m = 2; m <= Members * 2; m += 2)
        selected << QStringLiteral("%1").arg(m, 7, 10, QLatin1Char('0'));
    QFile list(pointLauncherMemberListPath());
    list.open(QIODevice::WriteOnly);
    list.write(selection::memberListBytes(selected));
    list.close();
    selection::SP_WriteConditionFile(pointLauncherConditionPath(), selection::ResetConditions(selection::ConditionRecord()));
    const PointWriterInfo &info = *pointWriterInfo(QStringLiteral("TAVYP02X"));

    PointBins bins;
    qint64 sqlTotal = 0;
    bool same = true;
    const benchkit::Pair p = benchkit::alternate(
        5, [&] { bins = SP_BuildPointBins(db, info, ClassificationTable()); },
        [&] {
            // WorkTAVYP02P_1 is not filled here, so the step must have run before this statement.
            Statement q = db.prepare(QStringLiteral(
                "SELECT CAST(substr(h.M2BuyYmd, 5, 2) AS INTEGER) AS k, "
                "SUM(CASE WHEN h.M2FlgSyu IN ('1', '3') OR (h.M2FlgSyu = '0' AND h.M2FlgHpn IN ('1', '2')) THEN h.M2BuyGak ELSE 0 END), "
                "SUM(CASE WHEN h.M2FlgSyu = '1' THEN 1 ELSE 0 END) "
                "FROM WorkTAVYP02P_1 AS m JOIN \"M2_ポイント履歴\" AS h ON h.M2CusCod = m.TmpKaiBan "
                "WHERE k BETWEEN 1 AND 12 GROUP BY k ORDER BY k"));
            // Cleared on each run, so the final answer reflects the last comparison alone.
            sqlTotal = 0;
            same = true;
            while (q.next()) {
                const int k = q.int32(0);
                sqlTotal += q.int64(1);
                // Month 1 sits at index 0, and the step's totals are scaled by kCurrencyScale
                // while the SQL sums are not. For January each member has nine rows worth 1,332,
                // two of them with flag 3, so the statement gives 13,320,000 and 70,000 visits.
                same = same && bins.totals.value(k - 1) == q.int64(1) * kCurrencyScale && bins.counts.value(k - 1) == q.int32(2);
            }
        });

    QElapsedTimer t;
    t.start();
    {
        auto app = excel::createOfficeApplication();
        // The template has to be on disk before openWriterBooks looks for it.
        for (const excel::TemplateDefinition &d : workbookTemplateDefinitions())
            if (d.program == info.program)
                excel::writeTemplateBook(*app, d, inst.work);
        WriterState w;
        openWriterBooks(w, *app, excel::templateBookPath(inst.work, info.program));
        copyModelSheet(w, info.sheetTitle);
        w.row += 2;
        bindPointCharts(*w.current, info.bins);
        writeBinRows(w, info, bins, {});
        applyChartOptions(*w.current, excel::ChartOptionsRecord{});
        ConditionSheetRun run;
        run.title = info.conditionTitle;
        writePointConditionSheet(w, run);
        deleteDefaultSheets(w);
        saveOutputBook(w, inst.work + QStringLiteral("bench.xls"));
        closeWriterSession(w);
    }
    // Read after the block closes, so the time also covers releasing the writer state and the
    // office object.
    const qint64 book = t.elapsed();

    std::printf("bins agree: %s\nbook with the office (start, template, save): %lld ms\n", same && sqlTotal ? "yes" : "NO",
                static_cast<long long>(book));
    benchkit::show("monthly bins: data step / one SQL statement", p);
    benchkit::Verdict verdict(Limit);
    // With no rows from the statement, same would stay true; requiring a nonzero sqlTotal keeps an
    // empty result from passing as agreement.
    verdict.add(p, same && sqlTotal);
    return verdict.finish();
}
