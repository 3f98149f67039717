#pragma once
// TAVP400P: the customers of the TAVP010 selection as a list, one entry of up
// to four tiers per customer, in the order chosen on the option screen.
#include "data/classification.h"
#include "data/records.h"
#include "reports/reportframe.h"

class Database;

namespace reports {

inline constexpr qint32 DarkBlue = 192 << 16; // Windows colour value of RGB(0, 0, 192)

QString customerListTier1(const CustomerRecord &c, qint32 sequence, const QDate &today = QDate::currentDate());
QString customerListTier2(const CustomerRecord &c);
QString customerListTier3(const CustomerRecord &c);
QString customerListTier4(const CustomerRecord &c, const ClassificationTable &table);

class CustomerList {
public:
    CustomerList(ReportPrintState &state, ReportWriter writer, ClassificationTable table);
    QString SP_PrintCustomerListHeading();
    QString SP_PrintCustomerListEntry(const CustomerRecord &c);
    // The customers of TAVP010's member list in the job's order.
    void SP_PrintCustomerList(Database &db, const QString &workFolder);

private:
    bool tier(const QString &slotValue) const { return slotValue == QLatin1String("1"); }
    ReportPrintState &m_st;
    ReportWriter m_w;
    ClassificationTable m_table;
};

// TAVP400P's start function.
void SP_StartCustomerListPrint();

} // namespace reports
