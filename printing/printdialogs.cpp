/*
 * Runs the progress window of a print job and the printer choice. The engine's hooks drive the
 * progress window: opening makes or reuses it, the line and page hooks update it while it exists,
 * and closing disposes of it. A break travels from the button, or Esc, through
 * SP_ConfirmPrintBreak to the callbacks handed over at opening. The choice dialog merely hides
 * itself and leaves its answer in lblFunc, which SP_ChoosePrinter reads before passing the name
 * on.
 */
#include "printing/printdialogs.h"

#include "common/msgbox.h"
#include "common/widgets.h"
#include "printing/p3keis.h"
#include "printing/printersettings.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace printing {

using widgets::twips;

FRM_P3keis2::FRM_P3keis2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_P3keis2"));
    setWindowTitle(QStringLiteral("印刷処理中"));
    setFixedSize(twips(4815), twips(1590));
    const QFont mincho = widgets::screenFont(QStringLiteral("ＭＳ Ｐ明朝"), 11);
    // Takes its figures in twips and converts them here, so the calls below can give plain layout
    // numbers.
    auto label = [this](const char *name, int l, int t, int w, int h) {
        auto *lb = new QLabel(this);
        lb->setObjectName(QString::fromLatin1(name));
        lb->setGeometry(twips(l), twips(t), twips(w), twips(h));
        return lb;
    };
    lblTAI1 = label("lblTAI1", 210, 120, 4395, 285);
    lblTAI2 = label("lblTAI2", 210, 450, 4395, 525);
    lblTAI1->setFont(mincho);
    lblTAI2->setFont(mincho);
    lblTAI2->setWordWrap(true);
    lblPage = label("lblPage", 3570, 1170, 840, 285);
    lblPage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPT = label("lblPT", 4410, 1170, 300, 285);
    lblPT->setText(QStringLiteral("頁"));
    cmdBreak = new QPushButton(QStringLiteral("ESC:中断"), this);
    cmdBreak->setObjectName(QStringLiteral("cmdBreak"));
    cmdBreak->setGeometry(twips(1380), twips(1110), twips(2145), twips(405));
    cmdBreak->setAutoDefault(false);
    connect(cmdBreak, &QPushButton::clicked, this, [this] { SP_ConfirmPrintBreak(*this); });
    new widgets::KeyPreview(this); // Enter on a focused button clicks it
    widgets::placeFormOnLoad(this, false);
}

// Esc doesn't close the window by itself; it goes through the button and its question. Once
// hideProgressBreak has hidden the button, Esc does nothing. isVisibleTo looks at the button's own
// state, whether or not the dialog is on screen.
void FRM_P3keis2::reject()
{
    if (cmdBreak->isVisibleTo(this))
        cmdBreak->click();
}

QString printBreakQuestion() { return QStringLiteral("印刷を中断してもよろしいですか？"); }

// Any answer but OK returns before anything is touched, and the job goes on.
void SP_ConfirmPrintBreak(FRM_P3keis2 &dlg)
{
    if (msgbox::show(printBreakQuestion(), msgbox::Icon::Question, msgbox::Buttons::OkCancel,
                     QStringLiteral("中断確認"), &dlg) != msgbox::Answer::Ok)
        return;
    // The stop request goes out before the window is hidden and the document dropped. Both
    // callbacks may be empty, in which case their step is skipped.
    if (dlg.breakConfirmed)
        dlg.breakConfirmed();
    dlg.hide();
    if (dlg.outputIsPrinter && dlg.outputIsPrinter())
        printers::abortCurrentDocument();
    // Lets the hidden window vanish from the screen before control goes back to the job.
    QApplication::processEvents();
}

FRM_P3keis3::FRM_P3keis3(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_P3keis3"));
    setWindowTitle(QStringLiteral("プリンターの選択"));
    setFixedSize(twips(6000), twips(4200));
    lbl1 = new QLabel(QStringLiteral("指定したいプリンタをクリックして、選択ボタンを押してください"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setWordWrap(true);
    lbl1->setGeometry(twips(120), twips(90), twips(5760), twips(480));
    lstPrn = new QListWidget(this);
    lstPrn->setObjectName(QStringLiteral("lstPrn"));
    lstPrn->setGeometry(twips(120), twips(600), twips(5760), twips(2760));
    cmdSen = new QPushButton(QStringLiteral("選択"), this);
    cmdSen->setObjectName(QStringLiteral("cmdSen"));
    cmdSen->setGeometry(twips(1200), twips(3540), twips(1500), twips(450));
    cmdCan = new QPushButton(QStringLiteral("キャンセル"), this);
    cmdCan->setObjectName(QStringLiteral("cmdCan"));
    cmdCan->setGeometry(twips(3300), twips(3540), twips(1500), twips(450));
    lblFunc = new QLabel(QStringLiteral("Label1"), this);
    lblFunc->setObjectName(QStringLiteral("lblFunc"));
    lblFunc->setVisible(false);
    for (QPushButton *b : {cmdSen, cmdCan})
        b->setAutoDefault(false);
    // Hiding ends exec() with the same result for both buttons, so the answer has to travel in
    // lblFunc.
    connect(cmdSen, &QPushButton::clicked, this, [this] {
        lblFunc->setText(QStringLiteral("RUN"));
        hide();
    });
    connect(cmdCan, &QPushButton::clicked, this, [this] {
        lblFunc->setText(QStringLiteral("CAN"));
        hide();
    });
    new widgets::KeyPreview(this); // Enter on a focused button clicks it
    widgets::placeFormOnLoad(this, false);
}

// Esc must pass through the cancel button to set "CAN". The dialog is reused, so a plain close
// would leave the previous answer, perhaps "RUN", to be read again.
void FRM_P3keis3::reject() { cmdCan->click(); }

namespace {
// The pointer clears itself if the dialog is deleted elsewhere, so the hooks can test it for a
// live window.
QPointer<FRM_P3keis2> &progress()
{
    static QPointer<FRM_P3keis2> p;
    return p;
}
std::function<void(FRM_P3keis3 &)> &choiceRunner()
{
    static std::function<void(FRM_P3keis3 &)> r;
    return r;
}
} // namespace

FRM_P3keis2 *progressDialog() { return progress(); }

// The callbacks are kept by value in the open hook and given to the dialog at each opening. The
// other hooks do nothing while no dialog exists.
void installProgressHooks(WindowHooks &hooks, std::function<void()> onBreak, std::function<bool()> printerOutput)
{
    hooks.openProgress = [onBreak, printerOutput](const QString &caption, int page, const QString &line1,
                                                  const QString &line2) {
        if (!progress())
            progress() = new FRM_P3keis2;
        FRM_P3keis2 *d = progress();
        d->breakConfirmed = onBreak;
        d->outputIsPrinter = printerOutput;
        d->setWindowTitle(caption.trimmed());
        d->lblPage->setText(QString::number(page));
        d->lblTAI1->setText(line1.trimmed());
        d->lblTAI2->setText(line2.trimmed());
        // A window still open from before may have had its button hidden by hideProgressBreak;
        // this brings the button back, and Esc with it.
        d->cmdBreak->setVisible(true);
        d->show();
        // Draws the window at once, as the job may not return to the event loop for some time.
        QApplication::processEvents();
    };
    hooks.setProgressLines = [](const QString &line1, const QString &line2) {
        if (progress()) {
            progress()->lblTAI1->setText(line1.trimmed());
            progress()->lblTAI2->setText(line2.trimmed());
        }
    };
    hooks.setProgressPage = [](int page) {
        if (progress())
            progress()->lblPage->setText(QString::number(page));
    };
    hooks.hideProgressBreak = [] {
        if (progress())
            progress()->cmdBreak->setVisible(false);
    };
    hooks.closeProgress = [] {
        if (progress()) {
            progress()->hide();
            // Deletion waits for the event loop, because this may run inside one of the dialog's
            // own handlers. Clearing the pointer now makes the next opening build a new dialog
            // instead of reusing the one about to go.
            progress()->deleteLater();
            progress() = nullptr;
        }
    };
}

FRM_P3keis3 &printerChoiceDialog()
{
    static QPointer<FRM_P3keis3> d;
    if (!d)
        d = new FRM_P3keis3;
    return *d;
}

void setPrinterChoiceRunner(std::function<void(FRM_P3keis3 &)> runner) { choiceRunner() = std::move(runner); }

// The list is filled afresh for each showing, so printers added since the last one appear. True
// means the choice button was pressed, not that the printer changed.
bool SP_ChoosePrinter()
{
    FRM_P3keis3 &dlg = printerChoiceDialog();
    dlg.lstPrn->clear();
    dlg.lstPrn->addItems(printers::installedNames());
    dlg.lstPrn->setCurrentRow(-1);
    if (choiceRunner())
        choiceRunner()(dlg);
    else
        dlg.exec();
    if (dlg.lblFunc->text() == QLatin1String("CAN"))
        return false;
    QListWidgetItem *item = dlg.lstPrn->currentItem();
    // With no row selected an empty name is passed, which setCurrentByName turns down unless the
    // list holds such an entry; the current printer then stays.
    printers::setCurrentByName(item && item->isSelected() ? item->text() : QString());
    printers::abortCurrentDocument(); // the new printer starts clean
    return true;
}

} // namespace printing
