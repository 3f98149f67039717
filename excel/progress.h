#pragma once
// The progress window of the workbook programs: what is being done, the count
// of done items over the total with a bar, and the cancel button "中断". The
// counters update the window only on every n-th call, so a loop over many rows
// can call them for each row.
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace excel {

class Frm_excelRun : public QDialog {
    Q_OBJECT
public:
    // cancellable false: the version without the cancel button (and lblD1).
    explicit Frm_excelRun(bool cancellable = true, QWidget *parent = nullptr);
    QLabel *lblKey1, *lblKey2, *lblKey3, *lblD1, *lblKen4, *lblKen1, *lblKen2;
    QProgressBar *proBAR, *proBAR2;
    QPushButton *Command1; // nullptr in the version without cancel

protected:
    void reject() override {} // no close button
};

// The program's progress window, made on first use (cancellable unless the
// program asked otherwise before).
Frm_excelRun *SP_ProgressWindow();
void SP_SetProgressCancellable(bool cancellable);
// Shows it (modeless) and lets the screen paint.
void SP_ShowProgressWindow();
// Unloads it.
void SP_UnloadProgressWindow();

// The run's cancel flag: "CAN" once the user confirmed the cancel question.
QString &RunCancelFlag();

// done/total and the bar on every interval-th call.
void SP_ShowProgressCount(qint32 done, qint32 total, qint32 interval);
// The single count on every interval-th call.
void SP_ShowProgressCountEvery(qint32 count, qint32 interval);
// The cancel button: asks, and on Yes sets the flag.
void ConfirmCancelRun();

// "##,###" (zero: empty) and "###,##0" (zero: "0").
QString formatCountHash(qint64 n);
QString formatCountZero(qint64 n);

// Centres a window on the screen; on a desktop wider than 19,200 twips in
// the screen's left half, so that it does not straddle two monitors.
void placeCentredOnWideScreenLeft(QWidget *window);

// Resets the shared call count (a new program; tests).
void resetProgressCounter();

} // namespace excel
