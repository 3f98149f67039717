#pragma once
// The card import screen FRM_TAVT0101: the memory card's drive, its terminal
// files, F12 to import the chosen one, the result list and its export, Esc
// back to the menu.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace cardform {

// The drives offered in Drive1: the mounted volumes' folders (ending with "/").
// Tests put their own card folder here.
extern std::function<QStringList()> drivesHook;
// The export choice dialog FRM_TAVT0102 ("TOR", "ALL", "CAN"); tests answer it here.
extern std::function<QString()> choiceHook;
// Opening an exported file with its associated program (SP_ShellExecute by default).
extern std::function<qint16(QWidget *, const QString &)> openHook;

QString SP_ChooseExport(QWidget *parent); // shows FRM_TAVT0102

class CardImportForm : public QWidget {
public:
    CardImportForm();

    void SP_ShowLastCardImport();
    void SP_RefreshCardFileList();
    void SP_ImportSelectedCardFile();
    void SP_ExportCardImportResults();
    void exportLogFile();
    QString resultText() const { return m_resultText; }

protected:

private:
    QString driveRoot() const;
    void openExported(const QString &path);

    int m_kind = 1, m_mode = 0;
    QString m_driveRoot, m_resultText;
    bool m_running = false;
    QComboBox *m_drive;
    QLabel *m_last, *m_count, *m_port;
    QListWidget *m_files, *m_results;
    QProgressBar *m_bar;
    QWidget *m_big, *m_outPanel, *m_debugPanel;
    QPushButton *m_f12, *m_esc, *m_out, *m_out2;
};

// The program's start: the screen loaded, the last import shown, the screen
// shown; returns it.
QWidget *SP_StartTAVT010();
// Esc: back to the caller (ends the program).
[[noreturn]] void SP_ExitTAVT010();

} // namespace cardform
