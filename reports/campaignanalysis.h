#pragma once
// The DM and e-mail analysis option screens TAVP030 and TAVP040: their last
// inputs in TAVP030.PRM / TAVP040.PRM, the checks before a report is started,
// and the job request handed to the chosen print program.
#include "common/files.h"
#include "common/jobrequest.h"

#include <QString>

namespace reports {

// Texts and names that differ between the two screens.
struct AnalysisScreenNames {
    QString code, form, caption, heading, rangeFrame, numberLabel, firstField, lastField, settingsFile;
    QString reportCaptions[4]; // options 7 to 10
    QString reportPrograms[4];
};
const AnalysisScreenNames &analysisScreenNames(CampaignKind kind);

struct AnalysisInputs {
    int report = 10; // 7 to 10; 0 none
    QString first, order, last, months, days;
};

// The last inputs; a missing file gives empty fields, order "1" and report 10.
AnalysisInputs SP_AnalysisLoadSettings(CampaignKind kind);
// Writes the inputs; a report of 0 keeps the one stored before. False when
// the file could not be written.
bool SP_AnalysisSaveSettings(CampaignKind kind, const AnalysisInputs &in);

struct AnalysisCheck {
    QString status = QStringLiteral("OK");
    QString message;
    QString field; // objectName of the control that gets the focus
};
AnalysisCheck SP_AnalysisValidate(CampaignKind kind, const AnalysisInputs &in);

// The print program of a report option; empty for none.
QString SP_AnalysisReportProgram(CampaignKind kind, int report);

// The request: slots 1-6, 10 and 11; "LPT" is replaced by the settings' port.
tav::JobRequestRecord analysisJob(CampaignKind kind, const AnalysisInputs &in, const QString &device);

} // namespace reports
