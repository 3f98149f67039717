#pragma once
// The export program TAVC100: the main screen FRM_TAVC1001 with the available
// and chosen columns, the output file and the condition summary.
#include "customers/export.h"

#include <QWidget>
#include <optional>

class QListWidget;
class QPushButton;
namespace widgets {
class MaskedText;
}

namespace customers {

class ExportScreen : public QWidget {
    Q_OBJECT
public:
    ExportScreen();
    QListWidget *List1, *List2, *List3;
    QPushButton *cmdAllSet, *cmdM2KSen, *cmdK2MSen, *cmdAllCLEAR, *cmdNew, *cmdMae, *cmdDM, *cmdEL, *cmdF12, *cmdEsc, *cmdInSansyo;
    widgets::MaskedText *txtOtFname;

    QStringList table;      // ExportColumnTable
    ClassificationTable classifications;
    selection::ConditionRecord conditions;
    selection::ConditionRecord backup;
    QString source;
    QString dialogFolder; // where the next file dialog opens

    QStringList chosen() const;
    void setChosen(const QStringList &items);
    void addColumn();
    void removeColumn();
    void showConditions();
    void runExport();
    void saveSettings();

protected:
};

// The program's start: settings, lists, conditions, the screen shown.
void SP_CustomerExportMain();
// The screen of the running program (tests).
ExportScreen *customerExportScreen();

} // namespace customers
