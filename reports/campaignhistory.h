#pragma once
// TAVP510P and TAVP520P: for each customer of the TAVP010 selection, the
// direct-mail campaigns printed for him or the e-mail campaigns sent to him,
// newest campaign first, with the memo of the campaign; each customer from a
// new page whose heading names him.
#include "data/classification.h"
#include "reports/reportframe.h"

class Database;

namespace reports {

enum class CampaignHistoryKind { DirectMail, Mail };

struct CampaignHistoryRow {
    QString campaign, date, time; // number, "YYYYMMDD", "HHMMSS"
};
// memo: the campaign's memo from its master, or "未登録".
QString campaignHistoryLine(const CampaignHistoryRow &row, const QString &memo, qint32 sequence);

class CampaignHistory {
public:
    CampaignHistory(CampaignHistoryKind kind, Database &db, ReportPrintState &state, ReportWriter writer);
    QString SP_PrintHistoryHeading();
    QString SP_PrintCustomerHistory(const QString &member, const QString &customerLine);
    QString SP_PrintHistoryLine(const CampaignHistoryRow &row);
    void SP_PrintHistory(const QString &workFolder, const ClassificationTable &table);

private:
    CampaignHistoryKind m_kind;
    Database &m_db;
    ReportPrintState &m_st;
    ReportWriter m_w;
    QString m_customerLine;
};

void SP_StartCampaignHistoryPrint(CampaignHistoryKind kind);

} // namespace reports
