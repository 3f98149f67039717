/*
 * Keeps the program's current printer, as a name and as a QPrinter made on first need, and runs
 * the settings dialog that changes it. The state sits in function statics that all callers share.
 * A chosen name passes through setCurrentByName, which checks it against the installed names,
 * updates an existing QPrinter and tells the listener. SP_ShowPrintSettings opens FRM_PrnSet,
 * which switches between its opening buttons and the printer list.
 */
#include "printing/printersettings.h"

#include "common/widgets.h"
#include "printing/pdfprinter.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <memory>

namespace printing {

namespace printers {

namespace {
// While this is empty, installedNames asks Qt for the printers.
std::function<QStringList()> &installedSource()
{
    static std::function<QStringList()> s;
    return s;
}
Commands &commands()
{
    static Commands c;
    return c;
}
// Null until current() is first called. The other functions test it first, so that changing the
// name or aborting doesn't create a printer object.
std::unique_ptr<QPrinter> &printerObject()
{
    static std::unique_ptr<QPrinter> p;
    return p;
}
QString &currentDeviceName()
{
    static QString n;
    return n;
}
// Separates a name not yet looked up from one already settled, whatever its text.
bool &currentNameKnown()
{
    static bool known = false;
    return known;
}
} // namespace

// The PDF entry comes last, also behind a replaced source. currentName, which falls back on the
// first entry, thus reaches it only when no other printer is listed.
QStringList installedNames()
{
    QStringList names = installedSource() ? installedSource()() : QPrinterInfo::availablePrinterNames();
    // PDF output is one more printer, the only one on a machine without any.
    names << pdfPrinterName();
    return names;
}

void setInstalledSource(std::function<QStringList()> source) { installedSource() = std::move(source); }

// A name chosen before the object existed is applied here. For PDF output, or with no name settled
// yet, the object keeps the printer Qt gave it.
QPrinter &current()
{
    auto &p = printerObject();
    if (!p) {
        p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (currentNameKnown() && !currentDeviceName().isEmpty() && !isPdfPrinter(currentDeviceName()))
            p->setPrinterName(currentDeviceName());
    }
    return *p;
}

// Looks the name up once and remembers it. With a replaced source the system default is not asked:
// a source giving "A" and "B" yields "A", and an empty one yields the PDF entry. The listener is
// not told of a name found this way.
QString currentName()
{
    if (!currentNameKnown()) {
        // Without a choice yet: the system's default printer, or the first one.
        QString name;
        if (!installedSource())
            name = QPrinterInfo::defaultPrinterName();
        const QStringList all = installedNames();
        if (name.isEmpty() && !all.isEmpty())
            name = all.first();
        currentDeviceName() = name;
        currentNameKnown() = true;
    }
    return currentDeviceName();
}

std::function<void(const QString &)> &changedListener()
{
    static std::function<void(const QString &)> l;
    return l;
}

void setCurrentChangedListener(std::function<void(const QString &name)> listener) { changedListener() = std::move(listener); }

// The name must match an installed one exactly, including case; otherwise nothing changes and the
// result is false. For PDF output only the name is switched, while the QPrinter keeps its former
// printer. The listener is called even when the name is the same as before.
bool setCurrentByName(const QString &name)
{
    const QStringList all = installedNames();
    for (const QString &n : all) {
        if (n == name) {
            currentDeviceName() = n;
            currentNameKnown() = true;
            if (printerObject() && !isPdfPrinter(n))
                printerObject()->setPrinterName(n);
            if (changedListener())
                changedListener()(n);
            return true;
        }
    }
    return false;
}

// Acts only on a document in progress; without a printer object, or with an idle one, it does
// nothing.
void abortCurrentDocument()
{
    if (printerObject() && printerObject()->printerState() == QPrinter::Active)
        printerObject()->abort();
}

void setCommands(Commands c) { commands() = std::move(c); }

void editPreferences(const QString &printer)
{
    // A replaced command takes over entirely, ahead of the PDF check, so it is also called for the
    // PDF entry.
    if (commands().editPreferences) {
        commands().editPreferences(printer);
        return;
    }
    // The CUPS options of the printer through Qt's page set-up, on the
    // program's own printer object when it is that printer. PDF output has
    // none: its paper comes from the print format.
    if (isPdfPrinter(printer))
        return;
    QPrinter &p = current();
    if (currentName() == printer) {
        QPageSetupDialog dlg(&p);
        dlg.exec();
    } else {
        // This object lives only as long as the dialog, so setting up another printer leaves the
        // program's own printer object as it was.
        QPrinter other(QPrinter::HighResolution);
        other.setPrinterName(printer);
        QPageSetupDialog dlg(&other);
        dlg.exec();
    }
}

void makeDefault(const QString &printer)
{
    if (commands().makeDefault) {
        commands().makeDefault(printer);
        return;
    }
    // PDF output is the suite's own: CUPS has no such printer to make the default.
    if (isPdfPrinter(printer))
        return;
    // The user's default printer of CUPS; the name goes as one argument.
    QProcess proc;
    proc.start(QStringLiteral("lpoptions"), {QStringLiteral("-d"), printer});
    // Waits without a time limit, so the default is settled before the caller goes on. Leaving at
    // once would destroy the QProcess and kill the command while it runs. If the command can't
    // start, the wait ends straight away.
    proc.waitForFinished(-1);
}

} // namespace printers

// The old selection is dropped first, so a text that isn't found leaves nothing selected and gives
// -1. In a list of "A" and "B", "B" gives 1 and "b" gives -1. Of equal entries the first wins.
int selectExact(QListWidget *list, const QString &text)
{
    list->setCurrentRow(-1);
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == text) {
            list->setCurrentRow(i);
            return i;
        }
    }
    return -1;
}

using widgets::twips;

FRM_PrnSet::FRM_PrnSet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_PrnSet"));
    setWindowTitle(QStringLiteral("印刷の設定"));
    // These flags leave a title bar without a close button, so the way out is the ESC button or
    // the Esc key.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(twips(8040), twips(2520));
    setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 12));

    picExit = new QWidget(this);
    picExit->setObjectName(QStringLiteral("picExit"));
    picExit->setGeometry(twips(30), 0, twips(1935), twips(2505));
    auto button = [this](const char *name, const QString &caption, int top, const QString &fontName, double pt) {
        auto *b = new QPushButton(caption, picExit);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(twips(30), twips(top), twips(1800), twips(375));
        QFont f = widgets::screenFont(fontName, 12);
        // The size is set again here because some captions use a fraction of a point, such as
        // 11.25.
        f.setPointSizeF(pt);
        b->setFont(f);
        b->setAutoDefault(false);
        return b;
    };
    cmdDOS = button("cmdDOS", QStringLiteral("プリンタの設定"), 30, QStringLiteral("ＭＳ Ｐ明朝"), 12);
    cmdEsc = button("cmdEsc", QStringLiteral("ESC:閉じる"), 450, QStringLiteral("ＭＳ Ｐ明朝"), 12);
    cmdSenSen = button("cmdSenSen", QStringLiteral("プリンタ選択"), 1650, QStringLiteral("ＭＳ 明朝"), 11.25);
    // This button spans 2025 to 2400 twips and cmdSenCan below it 2055 to 2430, so they overlap.
    // The two modes must never show both together.
    cmdPrnSel = button("cmdPrnSel", QStringLiteral("プリンタ選択"), 2025, QStringLiteral("ＭＳ 明朝"), 11.25);
    cmdSenCan = button("cmdSenCan", QStringLiteral("キャンセル"), 2055, QStringLiteral("ＭＳ Ｐ明朝"), 12);

    Label1 = new QLabel(QStringLiteral("現在のプリンタ"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips(2160), twips(90), twips(1680), twips(240));
    lblNowPrinter = new QLabel(this);
    lblNowPrinter->setObjectName(QStringLiteral("lblNowPrinter"));
    lblNowPrinter->setGeometry(twips(2190), twips(390), twips(2625) + 200, twips(315));
    QFont nf = widgets::screenFont(QStringLiteral("ＭＳ Ｐ明朝"), 15);
    nf.setPointSizeF(15.75);
    lblNowPrinter->setFont(nf);
    lstPrnSel = new QListWidget(this);
    lstPrnSel->setObjectName(QStringLiteral("lstPrnSel"));
    lstPrnSel->setGeometry(twips(2010), twips(780), twips(6045) - 2, twips(1740));

    connect(cmdDOS, &QPushButton::clicked, this, [this] { SP_EditPrinterPreferences(); });
    connect(cmdEsc, &QPushButton::clicked, this, [this] { SP_ClosePrintSettings(); });
    connect(cmdPrnSel, &QPushButton::clicked, this, [this] { SP_StartPrinterChoice(); });
    connect(cmdSenCan, &QPushButton::clicked, this, [this] { SP_CancelPrinterChoice(); });
    connect(cmdSenSen, &QPushButton::clicked, this, [this] { SP_ApplyPrinterChoice(); });
    connect(lstPrnSel, &QListWidget::itemDoubleClicked, this, [this] { SP_ApplyPrinterChoice(); });

    setFirstMode();
    widgets::centreOnScreen(this);
}

// Exact opposite of the switch in SP_StartPrinterChoice; a control added to one mode has to be set
// in both places.
void FRM_PrnSet::setFirstMode()
{
    cmdEsc->setVisible(true);
    cmdPrnSel->setVisible(true);
    cmdDOS->setVisible(true);
    cmdSenSen->setVisible(false);
    cmdSenCan->setVisible(false);
    lstPrnSel->setVisible(false);
}

void FRM_PrnSet::reject() { SP_ClosePrintSettings(); }

// Hiding ends the dialog's exec() and clears the screen for the page set-up. The dialog is not
// deleted, so the next showing reuses it, unlike after SP_ClosePrintSettings.
void FRM_PrnSet::SP_EditPrinterPreferences()
{
    hide();
    QApplication::processEvents();
    printers::editPreferences(strNowPrinter);
    QApplication::processEvents();
    printers::abortCurrentDocument();
}

void FRM_PrnSet::SP_ClosePrintSettings()
{
    hide();
    // Deferred because this runs inside the dialog's own click or key handler. Once it is deleted,
    // the guarded pointer is null and SP_ShowPrintSettings makes a new one.
    deleteLater(); // unloaded: the next display loads and centres it afresh
}

void FRM_PrnSet::SP_StartPrinterChoice()
{
    cmdEsc->setVisible(false);
    cmdPrnSel->setVisible(false);
    cmdDOS->setVisible(false);
    cmdSenSen->setVisible(true);
    cmdSenCan->setVisible(true);
    lstPrnSel->clear();
    lstPrnSel->move(lstPrnSel->x(), twips(10));
    lstPrnSel->setVisible(true);
    lstPrnSel->addItems(printers::installedNames());
    // Marks the present printer, so applying without another click picks it again. If it is no
    // longer listed nothing is selected, and applying changes nothing.
    selectExact(lstPrnSel, strNowPrinter);
}

void FRM_PrnSet::SP_CancelPrinterChoice() { setFirstMode(); }

void FRM_PrnSet::SP_ApplyPrinterChoice()
{
    // Nothing chosen in the list: there is no printer to make the default, so
    // the dialog closes and everything stays as it was.
    QListWidgetItem *item = lstPrnSel->currentItem();
    // A list can have a current item that isn't selected, so both are tested.
    const bool chosen = item && item->isSelected();
    hide();
    QApplication::processEvents();
    if (!chosen)
        return;
    strNowPrinter = item->text();
    // The user's default is changed first, then the program's own printer. The second step also
    // informs the listener, and a document still open is dropped after it.
    printers::makeDefault(strNowPrinter);
    printers::setCurrentByName(strNowPrinter);
    QApplication::processEvents();
    printers::abortCurrentDocument();
    lblNowPrinter->setText(strNowPrinter);
}

namespace {
std::function<void(FRM_PrnSet &)> &printSettingsRunner()
{
    static std::function<void(FRM_PrnSet &)> r;
    return r;
}
QPointer<FRM_PrnSet> &printSettingsDialog()
{
    static QPointer<FRM_PrnSet> d;
    return d;
}
} // namespace

void setPrintSettingsRunner(std::function<void(FRM_PrnSet &)> runner) { printSettingsRunner() = std::move(runner); }

// The parent counts only when the dialog is made; a kept dialog retains its first one.
void SP_ShowPrintSettings(QWidget *parent)
{
    auto &dlg = printSettingsDialog();
    if (!dlg)
        dlg = new FRM_PrnSet(parent);
    // Read at each showing, since SP_ChoosePrinter may have changed the printer in the meantime.
    dlg->strNowPrinter = printers::currentName();
    dlg->lblNowPrinter->setText(dlg->strNowPrinter);
    // A dialog hidden after applying a choice is still in list mode and has to be put back before
    // it is shown again.
    dlg->setFirstMode();
    if (printSettingsRunner())
        printSettingsRunner()(*dlg);
    else
        dlg->exec();
}

} // namespace printing
