#pragma once
// The list-and-detail screens shared by the three small-file editors of the
// data-maintenance menu (login IDs, classifications, label-sheet sizes): a list
// of numbered lines with F11 add / F12 open / Esc back to the menu, and a detail
// screen with F12 save / Esc back to the list. The editors' own logic lives in
// their modules; these are only the common pieces of the screens.
#include <QPointer>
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

// The memo of a login ID or a label-sheet size: 255 characters.
inline constexpr int MemoMaxChars = 255;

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

private:
    void applyPanels();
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

// The two screens of an editor: made by the editor, released with it (the
// frame may have released them already at the program's end).
template <class Detail> class Screens {
public:
    ~Screens()
    {
        delete m_detail.data();
        delete m_list.data();
    }
    ListScreen *list() const { return m_list.data(); }
    Detail *detail() const { return m_detail.data(); }

protected:
    void openList(const std::function<void()> &fill) { openListScreen(m_list.data(), m_detail.data(), fill); }
    void toDetail() { switchScreen(m_list.data(), m_detail.data()); }
    void toList() { switchScreen(m_detail.data(), m_list.data()); }
    QPointer<ListScreen> m_list;
    QPointer<Detail> m_detail;
};

// The entry of the selected line for the detail screen: 0 after the message
// when no line is selected, 0 silently when find() knows no entry for it.
int selectedEntry(ListScreen *list, const QString &notSelected, const std::function<int(const QString &line)> &find);

// What an editor's check says of the detail screen's input.
struct Verdict {
    QString result;  // "OK", "NG", or "ASK" for the deletion question
    QString message;
    QString focus;   // objectName of the input that takes the focus
    bool critical = false;
};
struct Saved {
    QString status;  // "OK"; "NG" with the message, the file unchanged
    QString message;
};
// The save of a detail screen: the check, the deletion question when it asks
// (OK runs the check again as confirmed), its message and focus; then save(),
// which refreshes the list itself. A failed save shows its message and puts
// the focus on retryFocus (when given); the input stays for another try.
// True when saved.
bool checkAndSave(Screen *detail, const std::function<Verdict(bool deleteConfirmed)> &check,
                  const std::function<Saved()> &save, const QString &retryFocus);

} // namespace maintlist
