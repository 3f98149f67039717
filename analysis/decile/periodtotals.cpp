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
        "SUM(CASE WHEN M2FlgSyu = '1' THEN 1 ELSE 0 END) AS visits, "
        "MAX(M2BuyYmd || '|' || M2BuyHks) AS latest "
        "FROM \"M2_ポイント履歴\" WHERE M2CusCod IN (SELECT M1KaiBan FROM ") + t +
        QStringLiteral(") AND M2BuyYmd >= ? AND M2BuyYmd <= ? GROUP BY M2CusCod"));
    make.bind(1, period.from).bind(2, period.to);
    make.exec();
    db.exec(QStringLiteral("CREATE INDEX temp.PeriodTotalsKey ON PeriodTotals (member)"));
    QString set = QStringLiteral(
        "M1SakRgk = COALESCE((SELECT amount FROM PeriodTotals WHERE member = M1KaiBan), 0), "
        "M1SakRik = COALESCE((SELECT visits FROM PeriodTotals WHERE member = M1KaiBan), 0)");
    if (period.replaceLastVisit)
        set += QStringLiteral(
            ", M1SakHbh = COALESCE((SELECT substr(latest, instr(latest, '|') + 1) FROM PeriodTotals WHERE member = M1KaiBan), M1SakHbh)"
            ", M1SakHby = COALESCE((SELECT substr(latest, 1, instr(latest, '|') - 1) FROM PeriodTotals WHERE member = M1KaiBan), ?)");
    Statement up = db.prepare(QStringLiteral("UPDATE ") + t + QStringLiteral(" SET ") + set);
    if (period.replaceLastVisit)
        up.bind(1, period.to);
    up.exec();
    db.exec(QStringLiteral("DROP TABLE temp.PeriodTotals"));
}

} // namespace analysis
