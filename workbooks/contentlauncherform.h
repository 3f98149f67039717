#pragma once
// TAVYP01: the customer-content analysis launcher. The user picks one of the
// five customer reports and a book and selects the customers on the condition
// screen; F12 extracts them into TAVYP01.KEY and hands the job to the writer.
#include "workbooks/conditionlauncher.h"

class QCheckBox;
class QRadioButton;
namespace widgets {
class MaskedText;
class UpDown;
} // namespace widgets

namespace workbooks {

class ContentLauncherScreen : public ConditionLauncherScreen {
    Q_OBJECT
public:
    ContentLauncherScreen();
    QRadioButton *optPrnSybt[6] = {};
    widgets::MaskedText *txtExs, *txtOtFname;
    widgets::UpDown *UpdExs;
    QCheckBox *chkNama, *chkAddFuka;
    QPushButton *cmdF9, *cmdF12, *cmdEsc;
    QString storedReport;

    int selectedReport() const;
    QString checkInput() override { return SP_ContentLauncherCheckInput(); }
    QString SP_ContentLauncherCheckInput();
    void SP_ContentLauncherApplyReportOptions();
    void SP_ContentLauncherLoadSettings();
    void SP_ContentLauncherSaveSettings();
    void SP_ContentLauncherRun();
    void SP_ContentLauncherStartWriter(const QString &device);

protected:
};

void SP_ContentLauncherMain();
ContentLauncherScreen *contentLauncherScreen();

} // namespace workbooks
