#pragma once
// The screen FRM_TAVP0201 of TAVP020: analysis, period of the last visits,
// further conditions, days without purchases and the graph mode.
#include "reports/optionscreen.h"
#include "reports/pointoptions.h"

#include <array>

class QCheckBox;
class QLabel;
class QRadioButton;
class QSlider;
namespace widgets {
class DateEntry;
class MaskedText;
class UpDown;
} // namespace widgets

namespace reports {

class PointOptionsScreen : public OptionScreen {
    Q_OBJECT
public:
    PointOptionsScreen();
    widgets::DateEntry *imdPinRai_F = nullptr, *imdPinRai_T = nullptr;
    QPushButton *cmdSetA = nullptr, *cmdSetA1 = nullptr, *cmdSetB = nullptr, *cmdSetD = nullptr, *cmdSetC = nullptr;
    widgets::MaskedText *txtPinRai_X = nullptr;
    widgets::UpDown *updPinRai = nullptr;
    QSlider *sldPinRai = nullptr;
    QPushButton *cmdPinRai = nullptr;
    std::array<QRadioButton *, 7> optPrnSybt{}; // 2 to 6
    QRadioButton *optPrnSybt_A = nullptr, *optPrnSybT_B = nullptr;
    QCheckBox *chkKani = nullptr;

    PointAnalysisChoices choices() const;
    void setChoices(const PointAnalysisChoices &c);
    void updateZeroDayOptions();
    // The period of the date fields into the conditions and the condition screen.
    void setPeriodConditions();
    bool validate();

protected:
    void run(const QString &device) override;
    void saveSettings() override;
};

void SP_StartPointAnalysis();
PointOptionsScreen *pointOptionsScreen(); // the running program's screen (tests)

} // namespace reports
