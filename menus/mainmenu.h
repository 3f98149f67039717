#pragma once
// The main menu TAVM010: the hub from which the shop's staff reach every
// working program, the data maintenance and the packs. Two interchangeable
// forms, the picture menu FRM_TAVM0101 and the classic menu FRM_TAVM0102; the
// form, the background and the item chosen last survive in TAVM010.PRM.
#include "menus/menuparams.h"
#include "menus/sendstatus.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace mainmenu {

inline const QString ProgramCode = QStringLiteral("TAVM010");
inline const QString AlreadyRunning = QStringLiteral("システムは、すでに起動されています"); // as menuform::alreadyRunningMessage()
inline const QString MaintenanceRefused = QStringLiteral("保守が可能な者以外は使用できません");
inline const QString MaintenanceCode = QStringLiteral("TAVM910");

struct Item {
    QString name;           // objectName, "cmd" & program code
    QString caption;        // picture menu
    QString classicCaption; // classic menu
    QString group;          // picture menu group title; "" for none
    QString classicGroup;
    QString programCode;
    int tabIndex = 0;
    bool pack = false;      // shown at start with the "拡張機能" group
};
// Every item of the menu in the order of the screen.
const QList<Item> &items();
// The tab position of the Esc item on both forms.
inline constexpr int EscTabIndex = 30;

// The port shown in the output panel: converted to full-width characters.

// What the menu does outside itself; tests replace the program start.
struct Hooks {
    std::function<void(const QString &code)> startProgram; // empty: tav::SP_StartProgram
    std::function<ScheduledSendSources()> statusSources;   // empty: no status line
};

class Form;

// The menu for its whole run: the last item and the menu kind of TAVM010.PRM,
// the current form.
class MainMenu : public QObject {
    Q_OBJECT
public:
    explicit MainMenu(const Hooks &hooks);
    ~MainMenu() override;

    // SP_MainMenuMain after the frame's start routine: reads TAVM010.PRM and
    // shows the classic or the picture menu.
    void start();
    Form *currentForm() const { return m_current; }
    qint16 lastItem() const { return m_lastItem; }
    qint16 menuKind() const { return m_menuKind; }

    // Choosing an item of either form.
    void choose(const QString &itemName);
    // SP_LaunchFromMainMenu: saves TAVM010.PRM, unloads the forms, registers
    // the pair, writes the token and starts the program. Ends the program, but
    // for a program that could not be run: the menu is then shown again.
    void SP_LaunchFromMainMenu(const QString &programCode);
    // SP_ExitMainMenu: menu kind saved, back to the caller. Ends the program.
    [[noreturn]] void SP_ExitMainMenu();
    // Applies a menu kind to the picture menu (7 switches to the classic menu).
    void SP_SetMainMenuBackground(qint16 kind);
    void SP_ShowClassicMainMenu();
    void SP_ShowPictureMainMenu();
    // Refreshes lblJs and lblER of the current form.
    void SP_ShowScheduledSendStatus();

private:
    Form *loadForm(bool classic);
    void replaceCurrent(Form *next);

    Hooks m_hooks;
    QPointer<Form> m_current;
    qint16 m_lastItem = 0;
    qint16 m_menuKind = 0;
};

// One of the two forms; made by MainMenu.
class Form : public QWidget {
    Q_OBJECT
public:
    Form(MainMenu *menu, bool classic);
    bool isClassic() const { return m_classic; }
    // The load steps: second copy refused (EndProgram), placement, title,
    // output and debug panels.
    void load();
    void showPackItems();
    // Background 1 to 6 (picture menu only).
    void setBackground(int index);
    int background() const { return m_background; }
    QLabel *lblJs() const { return m_lblJs; }
    QLabel *lblER() const { return m_lblER; }
    QTimer *timer() const { return m_timer; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPicture();
    void buildClassic();
    void buildCommon();
    QWidget *makeItem(QWidget *parent, const Item &item, const QRect &rect);

    MainMenu *m_menu;
    bool m_classic;
    int m_background = 2;
    QLabel *m_back = nullptr;
    QLabel *m_lblJs = nullptr;
    QLabel *m_lblER = nullptr;
    QLabel *m_guide = nullptr;
    QTimer *m_timer = nullptr;
    QList<QWidget *> m_packWidgets;
};

} // namespace mainmenu
