#include "analysis/decile/periodtotals.h"

#include "common/database.h"

#include <QHash>
#include <QStringList>
#include <vector>

namespace analysis {

namespace {

// The order the database sorts texts in (their UTF-8 bytes), which is the
// order of the code points; UTF-16 units differ from it only above U+D7FF.
int compareAsStored(const QString &a, const QString &b)
{
    auto key = [](char16_t u) { return u < 0xD800 ? int(u) : u >= 0xE000 ? int(u) - 0x800 : int(u) + 0x2000; };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return key(a[i].unicode()) - key(b[i].unicode());
    return int(a.size() - b.size());
}

// What one customer bought within the period.
struct Totals {
    bool found = false;      // a row of the history in the period
    bool amountKnown = false; // an amount that was not empty among them
    qint64 amount = 0, visits = 0;
    bool latestKnown = false;
    QString latest; // date "|" time of the latest row
};

} // namespace

QString saveColumnsClause()
{
    return QStringLiteral("SaveM1SakRgk integer, SaveM1SakRik integer, SaveM1SakHby CHAR(8), SaveM1SakHbh CHAR(6)");
}

void SP_RecomputeTotalsInRange(Database &db, const QString &table, const PurchasePeriod &period)
{
    if (!period.on)
        return;
    const QString t = quoteId(table);
    // The customers of the work table, each totalled once however many rows
    // name it.
    std::vector<std::pair<qint64, qsizetype>> rows; // rowid, customer's totals
    QHash<QString, qsizetype> customerAt;
    std::vector<Totals> totals;
    {
        Statement q = db.prepare(QStringLiteral("SELECT rowid, M1KaiBan FROM ") + t);
        while (q.next()) {
            qsizetype at = -1;
            if (!q.isNull(1)) {
                auto it = customerAt.find(q.text(1));
                if (it == customerAt.end()) {
                    it = customerAt.insert(q.text(1), qsizetype(totals.size()));
                    totals.emplace_back();
                }
                at = it.value();
            }
            rows.emplace_back(q.int64(0), at);
        }
    }
        // One pass over the history in the order it is stored: cheaper than
    // grouping it in the database or looking it up customer by customer.
    // A purchase counts and adds its amount, a cancelled purchase and a return
    // (or its cancellation) add their signed amount, other rows add nothing.
    Statement history = db.prepare(
        QStringLiteral("SELECT M2CusCod, CASE WHEN M2FlgSyu = '1' OR M2FlgSyu = '3' OR (M2FlgSyu = '0' AND M2FlgHpn IN ('1', '2')) "
                       "THEN M2BuyGak ELSE 0 END, M2FlgSyu = '1'") +
        (period.replaceLastVisit ? QStringLiteral(", M2BuyYmd || '|' || M2BuyHks ") : QStringLiteral(" ")) +
        QStringLiteral("FROM \"M2_ポイント履歴\" NOT INDEXED WHERE M2BuyYmd >= ? AND M2BuyYmd <= ?"));
    history.bind(1, period.from).bind(2, period.to);
    while (history.next()) {
        if (history.isNull(0))
            continue;
        const auto it = customerAt.constFind(history.text(0));
        if (it == customerAt.constEnd())
            continue;
        Totals &c = totals[size_t(it.value())];
        c.found = true;
        if (!history.isNull(1)) {
            c.amountKnown = true;
            c.amount += history.int64(1);
        }
        c.visits += history.int64(2);
        if (period.replaceLastVisit && !history.isNull(3)) {
            const QString latest = history.text(3);
            if (!c.latestKnown || compareAsStored(latest, c.latest) > 0)
                c.latest = latest;
            c.latestKnown = true;
        }
    }
    history.reset();

    // Customers without a row in the period bought nothing then.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.PeriodTotals"));
    db.exec(QStringLiteral("CREATE TEMP TABLE PeriodTotals (id INTEGER PRIMARY KEY, amount, visits, found, latestDay, latestTime)"));
    Statement put = db.prepare(QStringLiteral("INSERT INTO temp.PeriodTotals VALUES (?, ?, ?, ?, ?, ?)"));
    for (const auto &[rowid, at] : rows) {
        static const Totals none;
        const Totals &c = at < 0 ? none : totals[size_t(at)];
        put.bind(1, rowid);
        if (!c.found)
            put.bind(2, 0);
        else if (c.amountKnown)
            put.bind(2, c.amount);
        else
            put.bindNull(2);
        put.bind(3, c.visits).bind(4, c.found ? 1 : 0);
        if (!c.found) {
            put.bind(5, period.to).bindNull(6); // the latest time stays as it was
        } else if (c.latestKnown) {
            const qsizetype bar = c.latest.indexOf(QLatin1Char('|'));
            put.bind(5, c.latest.left(bar)).bind(6, c.latest.mid(bar + 1));
        } else {
            put.bindNull(5).bindNull(6);
        }
        put.exec();
    }
}

std::vector<std::pair<QString, QString>> periodTotalsValues(const PurchasePeriod &period, const QString &row)
{
    const QString r = row.isEmpty() ? QString() : row + QLatin1Char('.');
    std::vector<std::pair<QString, QString>> v = {
        {QStringLiteral("SaveM1SakRgk"), r + QStringLiteral("M1SakRgk")}, {QStringLiteral("SaveM1SakRik"), r + QStringLiteral("M1SakRik")},
        {QStringLiteral("SaveM1SakHby"), r + QStringLiteral("M1SakHby")}, {QStringLiteral("SaveM1SakHbh"), r + QStringLiteral("M1SakHbh")},
        {QStringLiteral("M1SakRgk"), QStringLiteral("p.amount")},         {QStringLiteral("M1SakRik"), QStringLiteral("p.visits")}};
    if (period.replaceLastVisit) {
        v.emplace_back(QStringLiteral("M1SakHby"), QStringLiteral("p.latestDay"));
        v.emplace_back(QStringLiteral("M1SakHbh"),
                       QStringLiteral("CASE WHEN p.found THEN p.latestTime ELSE ") + r + QStringLiteral("M1SakHbh END"));
    }
    return v;
}

QString periodTotalsAssignments(const PurchasePeriod &period)
{
    QStringList sets;
    for (const auto &[column, value] : periodTotalsValues(period, QString()))
        sets << column + QStringLiteral(" = ") + value;
    return sets.join(QStringLiteral(", "));
}

} // namespace analysis
