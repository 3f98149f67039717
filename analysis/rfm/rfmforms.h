#pragma once
// The screens of the RFM program: the parameter screen with its cell grid and
// the output screen, and the program that moves between them and runs.
#include "analysis/decile/analysisscreens.h"
#include "analysis/rfm/rfmsettings.h"
#include "common/widgets.h"
#include "data/classification.h"
#include "selection/conditionrecord.h"
#include "selection/templatechooserform.h"

#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;

namespace analysis {

class RfmProgram;

class RfmParameterScreen : public QWidget {
public:
    explicit RfmParameterScreen(RfmProgram *program);
    QPushButton *cmdNew, *cmdMae, *cmdDM, *cmdEL, *cmdEsc, *cmdF12;
    QListWidget *List1;
    widgets::DateEntry *imdPinRai_F, *imdPinRai_T, *imdKijyun, *imdPinRai_2F, *imdPinRai_2T;
    widgets::MaskedText *txtPinRai_X;
    QSlider *sldPinRai;
    QCheckBox *chkKs1, *chkKs2;
    std::array<widgets::MaskedText *, 6> txtPrmR{}, txtPrmF{}, txtPrmM{}; // 1..5
    std::array<QRadioButton *, 7> lblGrp{};                                // 1..6 = A..E, X
    std::array<QLabel *, 126> lblR54321{};                                 // 1..125
    QWidget *picHelp2;
    ParameterFrames frames;

    // The grouping as the grid's colours show it.
    Grouping readCellGroups() const;
    void paintCellGroups(const Grouping &g);
    void paintCell(int index);
    QString paintLetter() const;
    ThresholdSet thresholds() const;
    void setThresholds(const ThresholdSet &t);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RfmProgram *m_program;
};

// FRM_TAVFP802: the same 125 cells seen by R, by F and by M; painting on
// any grid paints the cell's code on all three.
class RfmViewpointScreen : public QWidget {
public:
    explicit RfmViewpointScreen(RfmProgram *program);
    std::array<QLabel *, 126> lblR54321{}, lblF54321{}, lblM54321{}; // 1..125
    std::array<QRadioButton *, 7> lblGrp{};
    QPushButton *cmdF12;
    void open(RfmParameterScreen *from); // SP_ShowOtherViewpoints
    void apply(RfmParameterScreen *to);  // SP_ApplyOtherViewpoints
    void paint(int grid, int index);     // grid 0 R, 1 F, 2 M

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// FRM_TAVFP804: the thresholds of one axis moved together by 1 or 10.
class RfmThresholdScreen : public QWidget {
public:
    explicit RfmThresholdScreen(RfmProgram *program);
    std::array<widgets::MaskedText *, 6> txtPrmR{}, txtPrmF{}, txtPrmM{}; // 1..5
    QPushButton *cmdF12;
    void open(RfmParameterScreen *from); // SP_OpenThresholdHelper
    void apply(RfmParameterScreen *to);  // SP_ApplyThresholdHelper
};

class RfmOutputScreen : public QWidget {
public:
    explicit RfmOutputScreen(RfmProgram *program);
    // chkP10, chkP20, chkP25, chkP30, chkP31, chkP40, chkP41, chkP50, chkP51
    std::array<QCheckBox *, 9> sheets{};
    std::array<QRadioButton *, 4> optG2{};  // 1..3
    std::array<QRadioButton *, 7> optG3{};  // 1..6
    std::array<QRadioButton *, 4> optJR{};  // 1..3
    std::array<QCheckBox *, 7> chkGrp{};    // 1..6 = A..E, X
    QListWidget *List2, *List3;
    QPushButton *cmdAllSet, *cmdM2KSen, *cmdK2MSen, *cmdAllCLEAR, *cmdF9, *cmdEsc, *cmdF12;
    widgets::MaskedText *txtOtFname;

    ColumnLists *lists;
    QStringList excludedItems() const;
    void rebuildOutputList(); // SP_RfmRebuildOutputList

protected:

private:
    RfmProgram *m_program;
};

class RfmProgram {
public:
    RfmProgram();
    void start();
    void exitProgram(); // SP_ExitTAVFP80
    void goToOutputScreen();
    void backToFirstScreen();
    void runFromOutputScreen();
    bool checkBaseDate();
    void loadSettings();
    void saveSettings();

    RfmParameterScreen *first() const { return m_first; }
    RfmOutputScreen *output() const { return m_output; }
    RfmViewpointScreen *viewpoints() const { return m_viewpoints; }
    RfmThresholdScreen *thresholdHelper() const { return m_helper; }
    const QStringList &catalogue() const { return m_catalogue; }
    const ClassificationTable &classes() const { return m_classes; }
    RfmRunSettings run;
    ConditionHost *host = nullptr;

private:
    void runAnalysis();

    RfmParameterScreen *m_first = nullptr;
    RfmOutputScreen *m_output = nullptr;
    RfmViewpointScreen *m_viewpoints = nullptr;
    RfmThresholdScreen *m_helper = nullptr;
    ClassificationTable m_classes{};
    QStringList m_catalogue;
    RfmParameterRecord m_record;
};

// Writes the book of a scored run and ends the program.
using RfmWorkbookWriter = std::function<void(RfmProgram &program, const RfmResult &result, qint64 customers)>;
void setRfmWorkbookWriter(RfmWorkbookWriter writer);
const RfmWorkbookWriter &rfmWorkbookWriter();

// The template chooser of the two template buttons (tests put another in).
using RfmTemplateChooser = std::function<selection::TemplateChoice(const QString &kind)>;
void setRfmTemplateChooser(RfmTemplateChooser chooser);

// The program's entry: loads the screens and shows the parameter screen.
RfmProgram *StartRfmAnalysis();
RfmProgram *rfmProgram();

} // namespace analysis
