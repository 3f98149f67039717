#pragma once
// The program's current printer and the print settings dialog FRM_PrnSet.
// Every print of a program goes to one printer object; the hard copy, the
// preview's printer choice and the print settings dialog change which printer
// that is (by its CUPS device name) and it stays so for the program's run.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPrinter;
class QPushButton;
class QWidget;

namespace printing {

namespace printers {

// Device names of the installed printers, in the system's order.
QStringList installedNames();
// Replaces the list of installed printers (tests); an empty function restores CUPS.
void setInstalledSource(std::function<QStringList()> source);

// The program's printer object. Made on first use on the system's default printer.
QPrinter &current();
QString currentName();
// The first installed printer named exactly `name` becomes the current one.
// False (and no change) when none matches.
bool setCurrentByName(const QString &name);
// Told the new name whenever the current printer changes (the page engine follows it).
void setCurrentChangedListener(std::function<void(const QString &name)> listener);
// Abandons a document open on the current printer, so the next job starts clean.
void abortCurrentDocument();

// The printer utility of the desktop: the printing preferences of a printer and
// the system's default printer. Both are waited for. Replaceable for tests.
struct Commands {
    std::function<void(const QString &printer)> editPreferences;
    std::function<void(const QString &printer)> makeDefault;
};
void setCommands(Commands commands); // empty members restore the real ones
void editPreferences(const QString &printer);
void makeDefault(const QString &printer);

} // namespace printers

// Selects in a list the first entry whose text equals `text` exactly; none when
// nothing matches. Returns the row or -1.
int selectExact(QListWidget *list, const QString &text);

// FRM_PrnSet "印刷の設定": looks at the current printer, opens its printing
// preferences or makes another printer the current and default one.
class FRM_PrnSet : public QDialog {
    Q_OBJECT
public:
    explicit FRM_PrnSet(QWidget *parent = nullptr);

    QWidget *picExit;
    QPushButton *cmdDOS;
    QPushButton *cmdEsc;
    QPushButton *cmdSenSen;
    QPushButton *cmdPrnSel;
    QPushButton *cmdSenCan;
    QLabel *Label1;
    QLabel *lblNowPrinter;
    QListWidget *lstPrnSel;
    QString strNowPrinter;

    void setFirstMode();
    // The five procedures behind the buttons.
    void SP_EditPrinterPreferences();
    void SP_ClosePrintSettings();
    void SP_StartPrinterChoice();
    void SP_CancelPrinterChoice();
    void SP_ApplyPrinterChoice();

protected:
    void reject() override; // Esc = "ESC:閉じる"
};

// Shows the print settings dialog for the current printer; returns when it
// has closed. Afterwards the caller reads printers::currentName() again.
void SP_ShowPrintSettings(QWidget *parent = nullptr);
// The dialog's modal display, replaceable for tests (default: exec()).
void setPrintSettingsRunner(std::function<void(FRM_PrnSet &)> runner);

} // namespace printing
