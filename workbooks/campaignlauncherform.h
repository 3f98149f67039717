#pragma once
// TAVYP03 and TAVYP04: the DM and e-mail analysis launchers. The user picks one
// of four campaign reports, a range of campaign numbers and the report's
// options; F12 checks them, writes the job request and starts the writer.
#include "workbooks/campaignlauncher.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
namespace widgets {
class MaskedText;
class UpDown;
} // namespace widgets

namespace workbooks {

class CampaignLauncherScreen : public QWidget {
    Q_OBJECT
public:
    explicit CampaignLauncherScreen(const CampaignLauncherKind &kind);
    const CampaignLauncherKind &kind;
    QRadioButton *optPrnSybt[11] = {};
    widgets::MaskedText *txtFrom, *txtTo, *txtJyunb, *txtExs, *txtYum, *txtZeg, *txtOtFname;
    widgets::UpDown *UpdExs, *updYum, *UpdZEG;
    QLabel *lblFrmmemo, *lblFrmmemoA;
    QPushButton *Command1, *Command2, *Command3, *Command4, *cmdF2, *cmdF3, *cmdF9, *cmdF12, *cmdEsc;
    QCheckBox *chkNama, *chkAddFuka;
    QString storedReport, dialogFolder;

    int selectedReport() const;
    void loadSettings();
    void saveSettings();
    void applyReportOptions();
    void pickFromNumber();
    void pickToNumber();
    void chooseWorkbookFile();
    QString checkInput();
    void run();
    // The hand-over; when the writer is missing its message is shown and the
    // screen comes back.
    void startWriter(const QString &device);
    void exitLauncher();

protected:

private:
    QString memoOf(const QString &number) const;
};

// The start routine of the program; the screen stays shown afterwards.
void StartCampaignLauncher(const CampaignLauncherKind &kind);
CampaignLauncherScreen *campaignLauncherScreen();

} // namespace workbooks

namespace workbooks {
void StartMailAnalysisLauncher(); // TAVYP04
void StartDmAnalysisLauncher();   // TAVYP03
} // namespace workbooks
