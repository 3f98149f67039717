#pragma once
// Moving the focus through a screen that is filled in from the keyboard.
// Input controls are marked with a non-empty dynamic property "tag"; members of
// a control array share their objectName and carry their index in the dynamic
// property "index".
#include <QString>

class QLineEdit;
class QWidget;

// Index meaning "not a member of a control array".
inline constexpr int NoArrayIndex = 9999;

// Called on a field's key release: when the cursor stands at the field's
// maximum length (CP932 bytes), the field moves on as if Tab had been typed.
// Tab and the arrow keys never move on; a field of even maximum length of 10 or
// more never moves on by itself.
void SP_AutoTabWhenFull(QLineEdit *field, int qtKey);
// Focus to the first marked, enabled and shown control in tab order.
void SP_FocusFirstControl(QWidget *form);
// Focus to the named control (and array index unless NoArrayIndex) when it is
// enabled and shown; 1 when it took the focus, else 0.
int SP_FocusNamedControl(QWidget *form, const QString &name, int arrayIndex = NoArrayIndex);
// Focus to the control when it is enabled and shown.
void SP_FocusIfEnabled(QWidget *control);
// Focus with the cursor after the text, when the field has room left.
void SP_FocusAtTextEnd(QLineEdit *field);

namespace focus {
// The maximum length of a field in CP932 bytes (masked text) or characters.
int maxLength(const QLineEdit *field);
// True when the control can be given the focus on its form: enabled, shown
// within the form, accepting focus.
bool canTakeFocus(const QWidget *control);
} // namespace focus
