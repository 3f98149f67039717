#pragma once
// TAVYP02: the point-customer analysis launcher. The user sets a last-visit
// period (and, if wanted, further conditions), picks a report and a book; F12
// extracts the customers into TAVYP02.KEY and hands the job to the writer.
#include "workbooks/conditionlauncher.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
namespace widgets {
class DateEntry;
class MaskedText;
class UpDown;
} // namespace widgets

namespace workbooks {

class PointLauncherScreen : public ConditionLauncherScreen {
    Q_OBJECT
public:
    PointLauncherScreen();
    widgets::DateEntry *imdPinRai_F, *imdPinRai_T;
    QPushButton *cmdSetA, *cmdSetA1, *cmdSetB, *cmdSetD, *cmdSetC, *cmdPinRai;
    widgets::MaskedText *txtPinRai_X;
    widgets::UpDown *updPinRai;
    QSlider *sldPinRai;
    QWidget *picHelp2;
    QRadioButton *optPrnSybt[11] = {};
    QRadioButton *optPrnSybt_A, *optPrnSybT_B;
    widgets::MaskedText *txtOtFname;
    QPushButton *cmdF9, *cmdF12, *cmdEsc;
    QCheckBox *chkAddFuka, *chkNama;

    QString storedReport;

    int selectedReport() const; // 0 when none
    void SP_PointLauncherApplyLastVisitRange();
    void SP_PointLauncherRefreshConditionList();
    void SP_PointLauncherEnableZeroDayOption();
    QString SP_PointLauncherCheckInput();
    QString checkInput() override { return SP_PointLauncherCheckInput(); }
    selection::ConditionRecord withOwnItems(const selection::ConditionRecord &r) override;
    void SP_PointLauncherLoadSettings();
    void SP_PointLauncherSaveSettings();
    void SP_RunPointCustomerLauncher();
    void StartExcelWriter(const QString &device);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The start routine of TAVYP02.
void SP_PointLauncherMain();
PointLauncherScreen *pointLauncherScreen();

} // namespace workbooks
