#include "analysis/decile/periodtotals.h"

#include "common/database.h"

namespace analysis {

QString saveColumnsClause()
{
    return QStringLiteral("SaveM1SakRgk integer, SaveM1SakRik integer, SaveM1SakHby CHAR(8), SaveM1SakHbh CHAR(6)");
}

void SP_RecomputeTotalsInRange(Database &db, const QString &table, const PurchasePeriod &period)
{
    if (!period.on)
        return;
    const QString t = quoteId(table);
    db.exec(QStringLiteral("UPDATE ") + t +
            QStringLiteral(" SET SaveM1SakRgk = M1SakRgk, SaveM1SakRik = M1SakRik, SaveM1SakHby = M1SakHby, "
                           "SaveM1SakHbh = M1SakHbh"));
    // A purchase counts and adds its amount, a cancelled purchase and a return
    // (or its cancellation) add their signed amount, other rows add nothing.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.PeriodTotals"));
    Statement make = db.prepare(QStringLiteral(
        "CREATE TEMP TABLE PeriodTotals AS SELECT M2CusCod AS member, "
        "SUM(CASE WHEN M2FlgSyu = '1' OR M2FlgSyu = '3' OR (M2FlgSyu = '0' AND M2FlgHpn IN ('1', '2')) "
        "THEN M2BuyGak ELSE 0 END) AS amount, "
        "SUM(CASE WHEN M2FlgSyu = '1' THEN 1 ELSE 0 END) AS visits") +
        (period.replaceLastVisit ? QStringLiteral(", MAX(M2BuyYmd || '|' || M2BuyHks) AS latest ") : QStringLiteral(" ")) +
        QStringLiteral(
        // One pass over the history is cheaper than a look-up per customer.
        "FROM \"M2_ポイント履歴\" NOT INDEXED WHERE M2BuyYmd >= ? AND M2BuyYmd <= ? GROUP BY M2CusCod"));
    make.bind(1, period.from).bind(2, period.to);
    make.exec();
    // Customers without a row in the period bought nothing then.
    Statement none = db.prepare(QStringLiteral("UPDATE ") + t + QStringLiteral(" SET M1SakRgk = 0, M1SakRik = 0") +
                                (period.replaceLastVisit ? QStringLiteral(", M1SakHby = ?") : QString()));
    if (period.replaceLastVisit)
        none.bind(1, period.to);
    none.exec();
    db.exec(QStringLiteral("UPDATE ") + t + QStringLiteral(" SET M1SakRgk = p.amount, M1SakRik = p.visits") +
            (period.replaceLastVisit ? QStringLiteral(", M1SakHby = substr(p.latest, 1, instr(p.latest, '|') - 1), "
                                                      "M1SakHbh = substr(p.latest, instr(p.latest, '|') + 1)")
                                     : QString()) +
            QStringLiteral(" FROM temp.PeriodTotals AS p WHERE p.member = ") + t + QStringLiteral(".M1KaiBan"));
    db.exec(QStringLiteral("DROP TABLE temp.PeriodTotals"));
}

} // namespace analysis
