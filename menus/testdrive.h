#pragma once
// Lets the process tests of the menus drive the real programs without a
// person at the screen. Nothing happens unless the test sets the variables:
//   TAV_TEST_SCRIPT    a file of lines "<program code> <action>; <action>...";
//                      each start of a program takes the first line of its code
//   TAV_TEST_LOG       every start of a menu program is noted there
//   TAV_TEST_MESSAGES  the message boxes are written there instead of shown
// Actions: "login <id> <password>" answers the login dialog when it appears;
// "click <control>" clicks a button or an item label of the form;
// "key esc" presses Esc as a person does, on the control that has the focus.
#include <QString>

class QWidget;

namespace testdrive {

// Message boxes into the messages file, start noted in the log.
void begin(const QString &programCode);
void log(const QString &line);
// The next script line of the program code (removed from the script); "" when none.
QString nextActions(const QString &programCode);
// Runs the program's next actions on the form once the event loop runs.
void drive(QWidget *form, const QString &programCode);

} // namespace testdrive
