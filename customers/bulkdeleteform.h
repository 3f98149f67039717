#pragma once
// The bulk deletion program TAVS700: the main screen FRM_TAVS7001 (notes,
// backup and restore links, conditions) and the result screen FRM_TAVS7002.
#include "customers/bulkdelete.h"
#include "data/classification.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace customers {

class BulkDeletionResultScreen : public QWidget {
    Q_OBJECT
public:
    BulkDeletionResultScreen();
    QListWidget *List1;
    QLabel *lblTyu;
    QPushButton *cmdOut, *cmdF12;
};

class BulkDeletionScreen : public QWidget {
    Q_OBJECT
public:
    BulkDeletionScreen();
    QLabel *Label7, *Label9;
    QListWidget *List1;
    QPushButton *cmdMiru, *cmdNew, *cmdMae, *cmdDM, *cmdEL, *cmdF12, *cmdEsc;
    BulkDeletionResultScreen *result = nullptr;

    ClassificationTable classifications;
    selection::ConditionRecord conditions;
    selection::ConditionRecord backup;
    QString source;
    int describedConditions = 0;

    void showConditions();
    // Both guard questions when no condition is set; "OK" or "NG".
    QString guard();
    void runDeletion();
    void saveSettings();
    void switchTo(const QString &programCode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

void SP_BulkDeletionMain();
BulkDeletionScreen *bulkDeletionScreen();

} // namespace customers
