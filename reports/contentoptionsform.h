#pragma once
// The screen FRM_TAVP0101 of TAVP010: report, order, lines of the customer
// list and the conditions of the customers to print.
#include "reports/contentoptions.h"
#include "reports/optionscreen.h"

#include <array>

class QCheckBox;
class QRadioButton;

namespace reports {

class ContentOptionsScreen : public OptionScreen {
    Q_OBJECT
public:
    ContentOptionsScreen();
    std::array<QRadioButton *, 6> optPrnSybt{};  // 1 to 5
    std::array<QRadioButton *, 15> optPrnJyun{}; // 1 to 14
    QRadioButton *optSjyun1 = nullptr, *optSjyun2 = nullptr;
    QCheckBox *chk2 = nullptr, *chk3 = nullptr, *chk4 = nullptr;

    ContentPrintChoices choices() const;
    void setChoices(const ContentPrintChoices &c);
    void updateRowOptions();

protected:
    void run(const QString &device) override;
    void saveSettings() override;
};

// TAVP010's start: the screen with the choices and conditions of the last run.
void SP_StartContentAnalysis();
ContentOptionsScreen *contentOptionsScreen(); // the running program's screen (tests)

} // namespace reports
