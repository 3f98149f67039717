#pragma once
// The chart options a launcher asks for before a report with charts: line or
// column chart, gridlines on the value (Y) and category (X) axes, data table.
// They live in EXCELOP.PRM of the work folder, where the writer reads them.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace excel {

inline constexpr int ChartOptionsRecordLength = 4096;

struct ChartOptionsRecord {
    QString marker;    // "DUZ" once saved
    QString chartType; // "1" line, "2" clustered column
    QString yGrid;     // "1" on
    QString xGrid;
    QString dataTable;
    QByteArray rest;   // the bytes after the fields, written back as read
};

QString chartOptionsPath(); // work folder & "EXCELOP.PRM"
// Record 1 of EXCELOP.PRM; a missing file is created empty (no field is then "1").
ChartOptionsRecord SP_LoadChartOptions();
bool saveChartOptions(const ChartOptionsRecord &record);

class Chart;
// Major gridlines on the category (X) and value (Y) axes where the options
// ask for them; the chart's other gridlines stay.
void applyChartGridlines(Chart &chart, const ChartOptionsRecord &options);

// Four one-character flags: chart type, Y gridlines, X gridlines, data table;
// "1" offers the choice.
struct ChartOptionOffer {
    QString chartType, yGrid, xGrid, dataTable;
};

class Frm_excelGopt : public QDialog {
    Q_OBJECT
public:
    explicit Frm_excelGopt(QWidget *parent = nullptr);
    QWidget *picSyu, *picOPT;
    QRadioButton *optGS1, *optGS2;
    QCheckBox *chkMY, *chkMX, *chkDT;
    QLabel *imgGS1, *imgGS2, *imgMY, *imgMX, *imgDT;
    QPushButton *cmdEsc, *cmdF12;
    QString status; // "OK" for F12, "CAN" for Esc
    bool narrowed = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;
};

// Shows the dialog with the saved choices and saves the new ones unless
// cancelled. "OK" or "CAN".
QString SP_ShowChartOptions(const ChartOptionOffer &offer);

// For tests: how the dialog is shown (modally by default).
void setChartOptionsRunner(std::function<void(Frm_excelGopt &)> runner);

} // namespace excel
