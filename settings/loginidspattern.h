#pragma once
// The list-and-detail screens shared by the three small-file editors of the
// data-maintenance menu (login IDs, classifications, label-sheet sizes): a list
// of numbered lines with F11 add / F12 open / Esc back to the menu, and a detail
// screen with F12 save / Esc back to the list. The editors' own logic lives in
// their modules; these are only the common pieces of the screens.
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace widgets {
class KeyPreview;
}

namespace maintlist {

// "選択されていません" CR, the hint what to click, CR, "実行をクリックしてください。".
QString notSelectedMessage(const QString &clickHint);
// "ID を入力していません"
QString noIdMessage();
// "ID が空白です" CR "削除していいですか" CR
QString deleteConfirmMessage();
// "ここを空白にすると削除されます"
QString deleteHint();
// Shown when a file could not be rewritten; the file keeps its former contents.
QString writeFailedMessage(const QString &path);
// Shown when the table is full (999 entries) and another would be added.
QString tableFullMessage(int limit);


// A screen of the editors: caption, title label, status bar, hard-copy symbol,
// optionally the output-port and debug panels, key preview; Esc presses cmdEsc.
class Screen : public QWidget {
    Q_OBJECT
public:
    Screen(const QString &objectName, const QString &caption, const QString &title, QSize size, bool panels);
    QLabel *lblTitle;
    QPushButton *cmdF12;
    QPushButton *cmdEsc;
    QStatusBar *stb_Guaid;
    widgets::KeyPreview *keys;
    // Centred, placed into the screen half, panels by the settings, title completed.
    void loadScreen();
    // A button whose click runs the handler through the frame's guard.
    QPushButton *addButton(const QString &name, const QString &caption, const QRect &geometry,
                           std::function<void()> onClick);
    QLabel *addLabel(const QString &text, const QRect &geometry, const QString &name = QString());

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void applyPanels(bool toggle);
    bool m_panels;
};

// The list screen: List1 in the fixed-pitch font; double-click runs onOpen.
class ListScreen : public Screen {
    Q_OBJECT
public:
    ListScreen(const QString &objectName, const QString &caption, const QString &title, bool withAdd, bool panels,
               std::function<void()> onAdd, std::function<void()> onOpen, std::function<void()> onExit);
    QListWidget *List1;
    QPushButton *cmdF11 = nullptr;
    // The selected line's text; empty when none is selected.
    QString selectedLine() const;
    void setLines(const QStringList &lines);
};

// Shows the list screen at the start of an editor: loaded, shown, F12 ready,
// filled, and the detail screen loaded behind it.
void openListScreen(ListScreen *list, Screen *detail, const std::function<void()> &fill);
// Hands over from one screen of an editor to the other, focus on its first input.
void switchScreen(QWidget *from, QWidget *to);

} // namespace maintlist
