#pragma once
// The two small dialogs of a print job: FRM_P3keis2 shows which program prints,
// two lines and the page while pages go to the printer, with a break button;
// FRM_P3keis3 lets the user pick another installed printer.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace printing {

struct WindowHooks;

class FRM_P3keis2 : public QDialog {
    Q_OBJECT
public:
    explicit FRM_P3keis2(QWidget *parent = nullptr);
    QLabel *lblTAI1;
    QLabel *lblTAI2;
    QLabel *lblPage;
    QLabel *lblPT;
    QPushButton *cmdBreak;
    // What a confirmed break does to the job (the engine's stop request).
    std::function<void()> breakConfirmed;
    // True when the job's output is the printer, whose document is then abandoned.
    std::function<bool()> outputIsPrinter;

protected:
    void reject() override; // Esc = "ESC:中断"
};

// The break question of the progress dialog; on OK the job stops.
QString printBreakQuestion();
void SP_ConfirmPrintBreak(FRM_P3keis2 &dlg);

class FRM_P3keis3 : public QDialog {
    Q_OBJECT
public:
    explicit FRM_P3keis3(QWidget *parent = nullptr);
    QLabel *lbl1;
    QListWidget *lstPrn;
    QPushButton *cmdSen;
    QPushButton *cmdCan;
    QLabel *lblFunc; // "RUN" chosen, "CAN" cancelled

protected:
    void reject() override; // Esc = "キャンセル"
};

// The program's progress dialog (made at the job's opening, gone at its close).
FRM_P3keis2 *progressDialog();
// Lets the engine's progress calls reach the dialog; `onBreak` is the engine's
// stop request, `printerOutput` tells whether the job goes to the printer.
void installProgressHooks(WindowHooks &hooks, std::function<void()> onBreak, std::function<bool()> printerOutput);

// The program's printer choice dialog (loaded on first use, then only hidden).
FRM_P3keis3 &printerChoiceDialog();
void setPrinterChoiceRunner(std::function<void(FRM_P3keis3 &)> runner); // tests; default exec()
// Lists the printers, shows the choice; the chosen printer becomes the
// program's printer. True when the user chose ("RUN").
bool SP_ChoosePrinter();

} // namespace printing
