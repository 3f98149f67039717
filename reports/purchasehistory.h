#pragma once
// TAVP500P: for each customer of the TAVP010 selection, the point history
// newest first with the totals of purchases and points, each customer from a
// new page whose heading names him.
#include "data/records.h"
#include "data/classification.h"
#include "reports/reportframe.h"

class Database;

namespace reports {

QString purchaseHistoryLine(const PointHistoryRecord &h, qint32 sequence);

class PurchaseHistory {
public:
    PurchaseHistory(Database &db, ReportPrintState &state, ReportWriter writer);
    // customerLine: the heading's line that names the customer.
    QString SP_PrintPurchaseHeading();
    QString SP_PrintCustomerPurchases(const QString &member, const QString &customerLine);
    QString SP_PrintPurchaseLine(const PointHistoryRecord &h);
    QString SP_PrintPurchaseTotals();
    void SP_PrintPurchaseHistory(const QString &workFolder, const ClassificationTable &table);

private:
    Database &m_db;
    ReportPrintState &m_st;
    ReportWriter m_w;
    QString m_customerLine;
    qint64 m_amount = 0, m_issued = 0, m_used = 0;
};

void SP_StartPurchaseHistoryPrint();

} // namespace reports
