#pragma once
// The print programs of the campaign reports and list prints and of the shop
// sheet: each reads the job request, opens the report writer with its format,
// prints its body once and starts the program of the request again.
#include "reports/campaignreports.h"

#include <QString>

namespace reports {

struct CampaignProgramSetup {
    QString code;
    qint16 formatNumber = 1;
    QString progressCaption;
    bool waitWindow = false; // "準備中" while a preview is prepared
};
// The setup of a print program by its code (case ignored); empty code when unknown.
CampaignProgramSetup campaignProgramSetup(const QString &code);

// The described conditions of a campaign's condition file, as the content
// prints list them (section, item, mode text and value joined).
QStringList campaignConditionLines(CampaignKind kind, const QString &number);

// The whole run of one print program (after the program frame's start).
// The mail body reader comes from the program, for the prints that show bodies.
[[noreturn]] void SP_CampaignReportMain(const QString &code,
                                        const std::function<QStringList(const QString &)> &bodyLines = {});

} // namespace reports
