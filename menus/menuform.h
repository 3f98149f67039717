#pragma once
// Steps every menu form of the suite shares: the form load (centred, moved to
// the chosen screen half, title completed), the two panels at the top right
// (the output port in full-width characters, the debug mark) and their toggle
// on a click of the form background, the refusal of a second copy, and the
// launch and exit sequences through the return table and the launch token.
#include <QLabel>
#include <QString>
#include <functional>

class QPushButton;
class QWidget;

namespace menuform {

// "システムは、すでに起動されています"
QString alreadyRunningMessage();

// Centre on the screen, the screen half, the window title (from the design
// caption the form carries as its window title).
void placeAndTitle(QWidget *form);
// Ends the program (EndProgram with the message above) when another copy of
// the program code runs.
void refuseSecondInstance(const QString &programCode);
// The whole form load of a menu form: placement and title, second copy refused,
// panels set.
void loadMenuForm(QWidget *form, const QString &programCode);

// Launch sequence: saveParameters (the menu's own file, may be empty), then
// the menu recorded as caller of target, the launch token written, the target
// started. Starting ends the program (EndProgram), and so does a target that
// is missing (its message shown). A target that is there but could not be
// run has been told with why, and launch returns: the menu stays for the
// shop's next choice (the caller shows it again).
void launch(const QString &menuCode, const QString &target, const std::function<void()> &saveParameters = {});
// Exit sequence: beforeStart (files, forms, databases), then the caller from
// the return table started; ends the program in every case. The launch token
// is neither written nor deleted.
[[noreturn]] void exitToCaller(const QString &menuCode, const std::function<void()> &beforeStart = {});

// The menus' items: labels that take clicks and report the mouse moving over them.
class ItemLabel : public QLabel {
    Q_OBJECT
public:
    explicit ItemLabel(const QString &text, QWidget *parent = nullptr);
signals:
    void clicked();
    void hovered();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

// The bottom row of the menus' dialogs: the F12 button (objectName cmdF12) at
// the bottom right, and the yellow "Esc:前画面" label (cmdESC) at the bottom left.
QPushButton *addF12Button(QWidget *form, const QString &caption);
QLabel *addEscLabel(QWidget *form);

} // namespace menuform
