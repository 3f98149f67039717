#include "analysis/decile/periodtotals.h"

#include "common/database.h"

#include <QHash>
#include <QStringList>
#include <string_view>
#include <vector>

namespace analysis {

namespace {

// What one customer bought within the period.
struct Totals {
    bool found = false;      // a row of the history in the period
    bool amountKnown = false; // an amount that was not empty among them
    qint64 amount = 0, visits = 0;
    bool latestKnown = false;
    QByteArray latest; // date "|" time of the latest row, as stored (UTF-8)
};

// The customers of a pass, found by member number. The history names them by
// the hundred thousand: a number of up to seven bytes (every number the shop
// issues) is looked up as one integer made of its bytes and its length, which
// costs neither a text nor a comparison of texts per row; a longer one goes by
// its bytes.
class CustomerIndex {
public:
    // The place of the number, -1 when it is not there.
    qsizetype find(QByteArrayView number) const
    {
        if (number.size() <= 7) {
            const auto it = m_short.constFind(shortKey(number));
            return it == m_short.constEnd() ? -1 : it.value();
        }
        const auto it = m_long.constFind(number.toByteArray());
        return it == m_long.constEnd() ? -1 : it.value();
    }
    // The place of the number, given the next place when it is new.
    qsizetype add(QByteArrayView number, qsizetype next)
    {
        if (number.size() <= 7)
            return placeOf(m_short, shortKey(number), next);
        return placeOf(m_long, number.toByteArray(), next);
    }
    void reserve(qsizetype n) { m_short.reserve(n); }

private:
    template <typename Key>
    static qsizetype placeOf(QHash<Key, qsizetype> &places, const Key &key, qsizetype next)
    {
        auto it = places.find(key);
        if (it == places.end())
            it = places.insert(key, next);
        return it.value();
    }
    static quint64 shortKey(QByteArrayView b)
    {
        quint64 k = 0;
        for (const char c : b)
            k = k << 8 | quint8(c);
        return k << 8 | quint64(b.size());
    }
    QHash<quint64, qsizetype> m_short;
    QHash<QByteArray, qsizetype> m_long;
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
    CustomerIndex customerAt;
    std::vector<Totals> totals;
    {
        Statement count = db.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + t);
        if (count.next()) {
            rows.reserve(size_t(count.int64(0)));
            customerAt.reserve(count.int64(0));
        }
        Statement q = db.prepare(QStringLiteral("SELECT rowid, M1KaiBan FROM ") + t);
        while (q.next()) {
            qsizetype at = -1;
            if (!q.isNull(1)) {
                at = customerAt.add(q.utf8(1), qsizetype(totals.size()));
                if (at == qsizetype(totals.size()))
                    totals.emplace_back();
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
        const qsizetype at = customerAt.find(history.utf8(0));
        if (at < 0)
            continue;
        Totals &c = totals[size_t(at)];
        c.found = true;
        if (!history.isNull(1)) {
            c.amountKnown = true;
            c.amount += history.int64(1);
        }
        c.visits += history.int64(2);
        if (period.replaceLastVisit && !history.isNull(3)) {
            // The bytes of UTF-8 texts sort as the database sorts the texts.
            const QByteArrayView latest = history.utf8(3);
            if (!c.latestKnown || std::string_view(latest.data(), size_t(latest.size())) >
                                      std::string_view(c.latest.constData(), size_t(c.latest.size())))
                c.latest = latest.toByteArray();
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
            const QString latest = QString::fromUtf8(c.latest);
            const qsizetype bar = latest.indexOf(QLatin1Char('|'));
            put.bind(5, latest.left(bar)).bind(6, latest.mid(bar + 1));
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
