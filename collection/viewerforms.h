#pragma once
// The screens of the two viewers: FRM_TAVZT102 (TAVZT10, collection results)
// and FRM_TAVZT202 (TAVZT20, collector log), with their programs.
#include "collection/viewers.h"
#include "common/settings.h"

#include <QObject>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace collect {

// The controls both viewers share: day and month choices, the export panel
// and the back button.
struct ViewerControls {
    QPushButton *cmdJmp0, *cmdJmp1, *cmdJmp2, *cmdJmp3, *cmdTuk0, *cmdTuk1, *cmdTuk2, *cmdTuk3, *cmdOut, *cmdESC;
    QComboBox *listHi, *listYM;
    QListWidget *List1;
    QLabel *lblSts, *imgHDCopy;
    // Fills the day captions, the days "01" to "31" and the months; nothing chosen.
    void fillChoices();
    // Positions the list on the first line of the day from firstLine; false when none.
    bool showDay(const QString &dd, int firstLine);
};

class FRM_TAVZT102 : public QWidget, public ViewerControls {
    Q_OBJECT
public:
    explicit FRM_TAVZT102(QWidget *parent = nullptr);
    QRadioButton *optN3, *optN1, *optN2;
    QCheckBox *chkJkn1;
    QPushButton *cmdAll;
};

class FRM_TAVZT202 : public QWidget, public ViewerControls {
    Q_OBJECT
public:
    explicit FRM_TAVZT202(QWidget *parent = nullptr);
};

class ResultsViewer : public QObject {
    Q_OBJECT
public:
    void start();
    FRM_TAVZT102 *form = nullptr;
    tav::MailPackSettings pack;
    void showList(const QStringList &entries);
    void showMonth(const QString &yyyymm);
    void SP_ShowCollectionUnfiltered();
    void showDay(const QString &dd);
    void SP_ExportCollectionList();
    void SP_ExitTAVZT10();
    QString statusFilter() const;
};

class LogViewer : public QObject {
    Q_OBJECT
public:
    void start();
    FRM_TAVZT202 *form = nullptr;
    CollectorLogMonth loaded;
    bool SP_FillLogList(const QString &yyyymm);
    void showMonth(const QString &yyyymm);
    void showDay(const QString &dd);
    void SP_ExportCollectorLog();
    void SP_ExitTAVZT20();
};

void SP_ResultsViewerMain();
void SP_LogViewerMain();

} // namespace collect
