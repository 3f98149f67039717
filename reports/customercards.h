#pragma once
// TAVP410P: one customer card per customer of the TAVP010 selection, each on
// a page of its own with a heading, after a page of the conditions when the
// extraction had any.
#include "data/customercard.h"
#include "reports/reportframe.h"

class Database;

namespace reports {

class CustomerCards {
public:
    CustomerCards(Database &db, ReportPrintState &state, ReportWriter writer, ClassificationTable table, int lineWidth);
    QString SP_PrintConditionPage();
    QString SP_PrintCardHeading();
    QString SP_PrintCustomerCardBody(const CustomerRecord &c);
    void SP_PrintCustomerDetails(const QString &workFolder);

private:
    Database &m_db;
    ReportPrintState &m_st;
    ReportWriter m_w;
    ClassificationTable m_table;
    cards::CardPrint m_card;
};

void SP_StartCustomerDetailsPrint();

} // namespace reports
