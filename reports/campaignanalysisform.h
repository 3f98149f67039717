#pragma once
// The DM and e-mail analysis option screens FRM_TAVP0301 and FRM_TAVP0401:
// a campaign number range, one of four reports with its extra input, and the
// hand-over to the print program.
#include "reports/campaignanalysis.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
namespace widgets {
class MaskedText;
class UpDown;
}

namespace reports {

class CampaignAnalysisScreen : public QWidget {
    Q_OBJECT
public:
    explicit CampaignAnalysisScreen(CampaignKind kind);
    CampaignKind kind() const { return m_kind; }

    widgets::MaskedText *txtFirst, *txtLast, *txtJyunb, *txtYum, *txtZeg;
    QLabel *lblFrmmemo, *lblFrmmemoA, *lbl1Jyunb, *lbl2Jyunb, *picHELP1;
    QPushButton *Command1, *Command2, *Command3, *Command4, *cmdF2, *cmdF3, *cmdF7, *cmdF12, *cmdEsc;
    QRadioButton *optPrnSybt[4]; // indices 7 to 10
    widgets::UpDown *updYum, *UpdZEG;
    QCheckBox *chkKani;

    AnalysisInputs inputs() const;
    void showInputs(const AnalysisInputs &in);
    // Enables the months for report 8, the days and the graph box for report 9.
    void enableFields();

    void preview();  // F7
    void print();    // F12
    void pickFirst(); // F2
    void pickLast();  // F3
    void exitProgram(); // Esc
    // Saves the inputs, writes the request and starts the print program (never returns).
    [[noreturn]] void run(const QString &device);

protected:

private:
    bool validate();
    void saveSettings();
    QString memoOf(const QString &number) const;
    CampaignKind m_kind;
    int m_storedReport = 10;
};

// The start routine of TAVP030 and TAVP040 (after the program frame's start).
void SP_CampaignAnalysisMain(CampaignKind kind);

} // namespace reports
