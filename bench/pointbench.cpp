// The point customers by month over 1,000,000 point-history rows of 100,000
// selected customers: the report's join of its member table with the
// customers and its aggregation against one hand-written GROUP BY statement
// over the same member table giving the same twelve bins, in the same run, the sides
// alternately, best of five each, on wall and processor time. Exits 1 when
// the report takes more than twice as long or the bins differ.
#include "bench/benchkit.h"
#include "common/database.h"
#include "data/records.h"
#include "data/tables.h"
#include "reports/pointreport.h"
#include "selection/memberlist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int Customers = 100000;
constexpr int RowsPerCustomer = 10;
constexpr int Runs = 5;

QString member(int i) { return QString::number(i).rightJustified(7, QLatin1Char('0')); }

void fill(Database &db)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> month(1, 12), day(1, 28), kind(0, 4), amount(-2000, 20000);
    Transaction tx(db);
    Statement c = db.prepare(tables::insertSql(tables::customerTable()));
    CustomerRecord r = SP_ClearCustomerRecord();
    Statement h = db.prepare(QStringLiteral("INSERT INTO \"M2_ポイント履歴\" (M2CusCod, M2BuyYmd, M2BuyHks, M2BuyYob,"
                                            " M2BuyHjt, M2FlgSyu, M2FlgHpn, M2BuyGak) VALUES (?, ?, ?, '1', '12', ?, ?, ?)"));
    for (int i = 1; i <= Customers; ++i) {
        r.M1KaiBan = member(i);
        SP_PutCustomerRecord(c, r);
        c.exec();
        for (int k = 0; k < RowsPerCustomer; ++k) {
            const int kd = kind(rng);
            h.bind(1, member(i))
                .bind(2, QStringLiteral("20%1%2%3").arg(10 + k).arg(month(rng), 2, 10, QLatin1Char('0')).arg(day(rng), 2, 10, QLatin1Char('0')))
                .bind(3, QStringLiteral("%1").arg(k, 6, 10, QLatin1Char('0')))
                .bind(4, QString::number(kd))
                .bind(5, kd == 0 ? QStringLiteral("1") : QString())
                .bind(6, amount(rng));
            h.exec();
            h.reset();
        }
        c.reset();
    }
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/TAV_MST.MDB");
    tables::createMasterDatabase(path);
    auto db = Database::open(path);
    fill(*db);
    QStringList members;
    for (int i = 1; i <= Customers; ++i)
        members << member(i);
    const QString list = dir.path() + QStringLiteral("/TAVP020.KEY");
    QFile f(list);
    f.open(QIODevice::WriteOnly);
    f.write(selection::memberListBytes(members));
    f.close();
    selection::SP_LoadMemberListTable(*db, list, QStringLiteral("WorkTAVP120P_1"));

    reports::PointAggregate report;
    std::vector<std::pair<qint64, qint64>> hand(12);
    const benchkit::Pair p = benchkit::alternate(
        Runs,
        [&] {
            // The report joins the member table with the customers as it
            // runs, as the statement does within itself.
            selection::SP_JoinMemberListWithCustomers(*db, QStringLiteral("WorkTAVP120P_1"), QStringLiteral("WorkTAVP120P_2"));
            report = reports::aggregatePointHistory(*db, reports::PointReportKind::Month, QStringLiteral("WorkTAVP120P_2"), {});
        },
        [&] {
            std::fill(hand.begin(), hand.end(), std::pair<qint64, qint64>());
            Statement q = db->prepare(QStringLiteral(
                "SELECT CAST(substr(M2BuyYmd, 5, 2) AS INTEGER) AS m, SUM(M2FlgSyu = '1'),"
                " SUM(CASE WHEN M2FlgSyu IN ('1', '3') OR (M2FlgSyu = '0' AND M2FlgHpn IN ('1', '2')) THEN M2BuyGak ELSE 0 END)"
                " FROM \"M2_ポイント履歴\" WHERE M2CusCod IN (SELECT TmpKaiBan FROM WorkTAVP120P_1) GROUP BY m"));
            while (q.next())
                if (q.int64(0) >= 1 && q.int64(0) <= 12)
                    hand[size_t(q.int64(0) - 1)] = {q.int64(1), q.int64(2)};
        });
    bool same = report.bins.size() == 12;
    for (int m = 0; same && m < 12; ++m)
        same = report.bins[m].visits == hand[size_t(m)].first && report.bins[m].total == hand[size_t(m)].second;
    std::printf("bins %s\n", same ? "equal" : "DIFFER");
    benchkit::show("point customers by month: report / GROUP BY", p);
    benchkit::Verdict verdict(2.0);
    verdict.add("point customers by month", p, same);
    return verdict.finish();
}
