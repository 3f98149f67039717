#pragma once
// The figures the parameter screens show before a run: the smallest, largest,
// average and total purchase amount of the selected customers and how many
// they are.
#include <QString>
#include <QStringList>

class Database;

namespace analysis {

struct PurchaseStatistics {
    double maximum = 0, minimum = 0, average = 0, sum = 0, count = 0;
};
// Loads the member list into memberTable, joins the customers into
// customerTable and totals their purchase amounts.
PurchaseStatistics purchaseStatistics(Database &db, const QString &memberListPath, const QString &memberTable,
                                      const QString &customerTable);
// The texts of lblSgnMin, lblSgnMax, lblSgnSum, lblSgnAVG, lblSgnCnt.
QStringList statisticsTexts(const PurchaseStatistics &s);

} // namespace analysis
