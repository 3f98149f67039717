#pragma once
// Checks and setters of input controls shared by every screen: selection codes
// typed into a field, digits-only fields, and the date boxes (a date-entry
// control holds its date in the Qt property "number", YYYYMMDD, 0 when empty).
//
// Each check comes in two halves: find...() reads the control and decides
// whether there is a problem and which message it gets, without any box;
// SP_...() does the same and then puts the focus on the control and shows the
// message with the critical icon, returning "NG".
//
// A control counts as shown when neither it nor a container up to its window
// has been hidden by the screen; a page of a tab widget that is merely not the
// current page does not hide its controls (the condition screen checks every
// page at once), and moving the focus brings that page to the front. A control
// counts as enabled as QWidget::isEnabled() says (a disabled container or tab
// page disables what it holds).
#include <QString>
#include <optional>

class QWidget;

struct InputProblem {
    QWidget *control = nullptr;
    QString message;
};

// The text a check reads from a control: a line edit's text, a combo box's
// current text, a list box's current item, a button's caption, a date box's
// number ("" when empty).
QString controlText(const QWidget *control);
// Shown on its form in the sense above.
bool controlShown(const QWidget *control);

// The codes a selection field may hold are a plain concatenation ("12" allows
// 1 and 2); mode "NULLOK" allows an empty field, every other mode does not.
std::optional<InputProblem> findSelectionProblem(QWidget *control, const QString &allowed, const QString &mode);
// Digits only; "0123456789" plus extra (",", "."). A disabled or hidden control,
// and an empty one, pass.
std::optional<InputProblem> findDigitsProblem(QWidget *control, const QString &extra = QString());

// The message of a selection or digit check for a text, without any control.
QString selectionMessage(const QString &text, const QString &allowed, const QString &mode);
QString digitsMessage(const QString &text, const QString &extra = QString());

// Brings the control's tab page to the front, puts the focus on it and shows the
// message with the critical icon.
void reportInputProblem(const InputProblem &problem);

// The box paths. SP_CheckSelection returns "NG" or, when the choice is fine, the
// status the caller passes in; the digit checks return "OK" or "NG".
QString SP_CheckSelection(QWidget *control, const QString &allowed, const QString &mode,
                          const QString &status = QStringLiteral("OK"));
QString SP_CheckDigitsOnly(QWidget *control);
QString SP_CheckDigitsOrComma(QWidget *control);
QString SP_CheckDigitsOrPoint(QWidget *control);

// Sets a date box's number from a "YYYYMMDD" text; a text that is not a date the
// box takes (empty, "0", letters, 20230230) leaves the box empty (0).
void SP_SetNumberText(QWidget *dateControl, const QString &text);
// Sets a date box to the day "MMDD" of the leap year 1996, so 0229 is taken;
// 0 when refused.
void SP_SetMonthDayNumber(QWidget *dateControl, const QString &monthDay);
