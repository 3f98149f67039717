#pragma once
// The data-maintenance menu TAVM910 (FRM_TAVM9101): open only to a login with
// the maintenance right; its program items start the maintenance programs, its
// small items work inside the menu (record counts, card terminal, support page,
// add-on import, info box, special maintenance behind the staff password).
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace maintenance {
class TerminalSettingsForm;
}
namespace addon {
class AddOnImportForm;
}

namespace maintenancemenu {

inline constexpr const char *Code = "TAVM910";
inline constexpr int ParameterRecordLength = 256;

// work folder & "TAVM910.PRM"
QString parameterPath();
// The last item: the number of the record's first three characters (its
// leading digits; 0 when there are none). A missing file is created empty.
qint16 loadLastItem(const QString &path);
// Stores the last item as three digits ("000") in bytes 1-3; the rest of the
// record keeps its bytes.
bool saveLastItem(const QString &path, qint16 lastItem);

// "この処理には保守可能権限が必要です"
QString noMaintenanceRightMessage();
bool hasMaintenanceRight(const QString &level);

struct Item {
    QString name;    // objectName
    QString caption;
    int tabIndex;
    QString program; // program started; empty for the items handled in the menu
};
// The items of the menu with their tab positions.
const QList<Item> &items();

// FRM_TAVM9101.
class MaintenanceMenuForm : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceMenuForm(QWidget *parent = nullptr);
    ~MaintenanceMenuForm() override;
    // The form load: placement, second copy refused, title, panels.
    void load();
    QLabel *item(const QString &name) const;
    void chooseProgramItem(const QString &name);
    void chooseSpecialMaintenance();
    void showRecordCounts();
    void editTerminalSettings();
    void openAddOnImport();
    void showInfoBox();
    void openLatestVersion();
    maintenance::TerminalSettingsForm *terminalForm();
    addon::AddOnImportForm *addOnForm() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    maintenance::TerminalSettingsForm *m_terminal = nullptr;
    QPointer<addon::AddOnImportForm> m_addOn;
};

// The start routine: refuses a login without the maintenance right (back to
// the caller), otherwise shows the menu with the last item emphasised.
void SP_MaintenanceMenuMain();
// Saves the last item, closes forms and databases, records the menu as caller,
// writes the launch token and starts the program. Ends the program, but for a
// program that could not be run: the menu is then shown again, its databases
// open.
void SP_LaunchFromMaintenanceMenu(const QString &programCode, qint16 lastItem);
// Back to the caller; ends the program.
[[noreturn]] void SP_ExitTAVM910();
// The first "cmd" control at the tab position gets bold blue text.
void SP_MarkLastMaintenanceItem(QWidget *form, qint16 lastItem);
// Every "cmd" control gets the button-text colour, the named one blue.
void SP_HighlightMaintenanceItem(QWidget *form, const QString &controlName);

// The menu form of the run (nullptr before the start routine made it).
MaintenanceMenuForm *menuForm();

} // namespace maintenancemenu
