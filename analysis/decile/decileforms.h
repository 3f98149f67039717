/*
 * Declares the two screens and the DecileProgram that owns the flow between them. Each screen gets
 * the program's pointer and calls back into it on a click, while the program reads the screens'
 * public widgets directly to load, check, save and run.
 */
#pragma once
// The screens of the decile program: the parameter screen and the output
// screen, and the program that moves between them and runs.
#include "analysis/decile/analysisscreens.h"
#include "analysis/decile/decile.h"
#include "analysis/decile/decilesettings.h"

#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace analysis {

class DecileProgram;

class DecileParameterScreen : public QWidget {
public:
    explicit DecileParameterScreen(DecileProgram *program);
    QPushButton *cmdEsc, *cmdF12;
    ParameterFrames frames;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class DecileOutputScreen : public QWidget {
public:
    explicit DecileOutputScreen(DecileProgram *program);
    QCheckBox *chkP20, *chkP25;
    // In these three arrays the index equals the number kept in the settings; slot 0 stays null,
    // so loops start at 1.
    std::array<QRadioButton *, 7> optG3{}; // 1..6
    std::array<QRadioButton *, 3> optJR{}; // 1..2
    std::array<QCheckBox *, 11> chkGrp{};  // 1..10
    ColumnLists *lists;
    widgets::MaskedText *txtOtFname;
    QPushButton *cmdF9, *cmdEsc, *cmdF12;

protected:
};

class DecileProgram {
public:
    DecileProgram();
    void start();
    void exitProgram(); // SP_ExitTAVFR10
    void loadSettings();
    void saveSettings();
    // Shows the message itself when a date range fails; callers need only stop on false.
    bool checkParameters();
    void goToOutputScreen();
    void backToFirstScreen();
    void runFromOutputScreen();

    DecileParameterScreen *first() const { return m_first; }
    DecileOutputScreen *output() const { return m_output; }
    const ClassificationTable &classes() const { return m_classes; }
    ConditionHost *host = nullptr;
    // Filled by runFromOutputScreen just before the analysis, except the last folder and name,
    // which loadSettings already sets.
    DecileRunSettings run;

private:
    void runAnalysis();
    DecileParameterScreen *m_first = nullptr;
    DecileOutputScreen *m_output = nullptr;
    ClassificationTable m_classes{};
    // Kept from load to save, so that parts without a widget survive.
    DecileParameterRecord m_record;
};

// Writes the book of a run and ends the program.
using DecileWorkbookWriter = std::function<void(DecileProgram &program, const DecileResult &result, qint64 customers)>;
void setDecileWorkbookWriter(DecileWorkbookWriter writer);

DecileProgram *StartDecileAnalysis();

} // namespace analysis
