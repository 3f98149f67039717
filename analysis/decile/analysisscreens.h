#pragma once
// What the screens of both analysis programs share: the dressing of a form,
// the frames of the parameter screen (conditions, last-visit range, purchase-
// date detail, statistics), the two column lists of the output screen and the
// hosting of the condition screen.
#include "analysis/decile/outputitems.h"
#include "common/widgets.h"
#include "data/classification.h"
#include "selection/conditionrecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QWidget;

namespace analysis {

void onClick(QPushButton *b, const std::function<void()> &fn);
// Fixed size, caption, title band, status bar, function keys, Esc on the
// cancel button and Enter on a focused button.
void dressForm(QWidget *form, const QString &name, const QString &caption, const QString &title, int w, int h,
               QPushButton *esc, QPushButton *f9, QPushButton *f12);
// Panels, hard copy, placement.
void finishForm(QWidget *form);
void setBackground(QWidget *w, const QColor &c);
QString dateText(const widgets::DateEntry *d); // "" for an empty field
int today();
// A file of the work folder.
QString workFile(const char *name);
// Shows the check's message and focuses its field; true when it passed.
bool showCheck(const FieldCheck &c, QWidget *form);
// Opens a document of the program folder with its associated program; a
// document that is not there is said so.
void openExplanationDocument(QWidget *form, const QString &name);

class ConditionHost;

// The start of a run: the conditions on the condition screen, the extraction
// into <program>.KEY; 0 after saying that nobody was found.
qint32 extractForRun(ConditionHost &host, const QString &program, QWidget *form);
// The progress window of the scoring, with its cancel button polled.
std::function<bool(qint64 done, qint64 total)> showRunProgress();
// F12 of an output screen: the screen's check, the book name, then the
// question "処理してもよろしいですか？"; true to run.
bool confirmOutput(const FieldCheck &c, QWidget *form, QLineEdit *book);
// The first screen shown with F12 held off while the settings load; the
// condition screen will open on its first page.
void showFirstScreen(QWidget *screen, QPushButton *f12, const std::function<void()> &loadSettings);
// F9 of an output screen: the book dialog into the field.
void chooseBookFile(QWidget *form, widgets::MaskedText *box, QString &lastFolder, QString &lastFileName);

// The frames of a parameter screen, top left at (10, 40), 990 pixels wide.
struct ParameterFrames {
    QPushButton *cmdNew, *cmdMae, *cmdDM, *cmdEL, *cmdPinRai, *Command8, *Command3;
    QListWidget *List1;
    widgets::DateEntry *imdPinRai_F, *imdPinRai_T, *imdPinRai_2F, *imdPinRai_2T;
    widgets::MaskedText *txtPinRai_X;
    QSlider *sldPinRai;
    QCheckBox *chkKs1, *chkKs2 = nullptr;
    QList<QWidget *> detailControls;
    QWidget *picHelp2;
    void syncDetailControls();
};
struct ParameterCaptions {
    QString note;
    QStringList lastVisitPresets, detailPresets; // for A, A1, B, D, C
    bool replaceLastVisit = false;                // the RFM's chkKs2
};
// The condition, last-visit and detail frames (height 255); the statistics
// frame goes at statsTop.
ParameterFrames addParameterFrames(QWidget *form, const ParameterCaptions &c, int statsTop);

// The two column lists of an output screen and their four buttons.
struct ColumnLists {
    QListWidget *List2, *List3;
    QPushButton *cmdAllSet, *cmdM2KSen, *cmdK2MSen, *cmdAllCLEAR;
    QStringList catalogue;
    std::function<void()> touched; // after every list action
    QStringList excluded() const;
    void rebuild(); // List2 := the catalogue without List3
};
ColumnLists *addColumnLists(QWidget *frame, int left, int top, QObject *owner);

// The program's conditions and the condition screen around them, and the
// statistics of the selection ("各値を得る").
class ConditionHost {
public:
    // program: "TAVFP80" or "TAVFR10", naming the condition file, the member
    // list and the work tables of the statistics.
    ConditionHost(QWidget *form, const ParameterFrames &f, const QString &program, std::function<bool()> check);
    selection::ConditionRecord conditions, backup;
    QString source;
    ClassificationTable classes{};

    void load(); // the last run's conditions with the screen's last-visit range
    void putLastVisitRange();
    void applyLastVisitRange();
    void showConditions();
    void openNew();
    void openPrevious();
    void openCampaign(bool mail);
    void accepted();
    void cancelled();
    void previewStatistics();

private:
    QWidget *m_form;
    ParameterFrames m_f;
    QString m_program, m_file;
    std::function<bool()> m_check;
};

} // namespace analysis
