#pragma once
// The one form kit every screen builds its controls with: a control of the
// given kind, named (objectName) as staff-facing tests and hard copies know it,
// placed at its geometry. Geometries are written in twips as the screen
// layouts give them (15 twips = 1 pixel) through tw().
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <initializer_list>

#include "common/widgets.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kit {

// A rectangle given in twips, in pixels.
constexpr QRect tw(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, const QRect &g);
QLabel *label(QWidget *parent, const QString &name, const QString &caption, const QRect &g);
QListWidget *list(QWidget *parent, const QString &name, const QRect &g);
// A list of status lines (a run's progress, a test's outcome): a line longer
// than the list wraps at its width, so an error with its advice reads whole.
QListWidget *statusList(QWidget *parent, const QString &name, const QRect &g);
QCheckBox *check(QWidget *parent, const QString &name, const QString &caption, const QRect &g);
QRadioButton *option(QWidget *parent, const QString &name, const QString &caption, const QRect &g);
// Makes the buttons one set of their own. Option buttons left without a set are
// one set with every other option anywhere below their parent, nested frames
// included: a nested set needs this, or a click on the chosen outer option
// clears it.
QButtonGroup *optionSet(QObject *owner, std::initializer_list<QRadioButton *> buttons);
QGroupBox *frame(QWidget *parent, const QString &name, const QString &caption, const QRect &g);
// A masked text field with its CP932 byte limit (0: none) and kind.
widgets::MaskedText *input(QWidget *parent, const QString &name, int maxBytes, const QRect &g,
                           widgets::MaskedText::Kind kind = widgets::MaskedText::Kind::Any);
widgets::DateEntry *date(QWidget *parent, const QString &name, const QRect &g);
// A drop-down list; editable ones take typed text too.
QComboBox *combo(QWidget *parent, const QString &name, const QRect &g, bool editable = false);

// Labels such as "1:先頭から" that put their choice into the field when
// clicked (while the field is enabled), and a note shown only while the field
// has the focus.
void choiceLabels(QLineEdit *field, QWidget *focusNote, const QList<QPair<QLabel *, QString>> &labels);
// A number field that is rewritten as its number with that many digits
// ("00012") when the focus leaves it; text that is no number becomes zeros.
void zeroPaddedOnLeave(QLineEdit *field, int digits);
QString zeroPadded(const QString &text, int digits);

} // namespace kit
