/*
 * Decides which control of a form gets the keyboard focus and moves it there. The functions that
 * set the focus first ask canTakeFocus, so a null, disabled or hidden control is passed over
 * quietly. SP_FocusFirstControl sorts the marked controls by the window's focus chain and hands
 * them to SP_FocusNamedControl until one accepts. The functions that look at the text measure it
 * in codec bytes and compare that with maxLength.
 */
#include "common/focus.h"
#include "common/codec.h"
#include "common/widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVariant>
#include <algorithm>

namespace focus {

int maxLength(const QLineEdit *field)
{
    if (auto *m = qobject_cast<const widgets::MaskedText *>(field))
        return m->maxBytes();
    return field->maxLength();
}

bool canTakeFocus(const QWidget *control)
{
    if (!control || !control->isEnabled() || control->focusPolicy() == Qt::NoFocus)
        return false;
    return widgets::isShownOn(control, control->window());
}

} // namespace focus

namespace {

bool isMarked(const QWidget *w)
{
    const QVariant tag = w->property("tag");
    return tag.isValid() && !tag.toString().isEmpty();
}

int arrayIndexOf(const QWidget *w)
{
    const QVariant index = w->property("index");
    return index.isValid() ? index.toInt() : NoArrayIndex;
}

// The controls of the form's own window (not of dialogs it owns).
QList<QWidget *> controlsOf(QWidget *form)
{
    QList<QWidget *> out;
    for (QWidget *w : form->findChildren<QWidget *>())
        if (w->window() == form->window())
            out << w;
    return out;
}

} // namespace

void SP_AutoTabWhenFull(QLineEdit *field, int qtKey)
{
    if (!field)
        return;
    // The release of a Tab can arrive in the field it has just moved to; without this exit a full
    // field there would be left at once.
    switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return;
    default:
        break;
    }
    const int max = focus::maxLength(field);
    // Wide fields of even length hold full-width text; they never move on by themselves.
    if (!(max <= 9 || max % 2 == 1))
        return;
    // The cursor position counted in bytes, like the limit.
    const int position = codec::byteWidth(field->text().left(field->cursorPosition()));
    // With a limit of 5 and the text "12345", a cursor at the end gives 5 and moves on, while a
    // cursor after the 3 gives 3 and stays.
    if (position != max)
        return;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &tab);
}

int SP_FocusNamedControl(QWidget *form, const QString &name, int arrayIndex)
{
    if (!form)
        return 0;
    for (QWidget *w : controlsOf(form)) {
        if (w->objectName() != name)
            continue;
        // A control without the index property reads as 9999, so it does not match a request for
        // index 0.
        if (arrayIndex != NoArrayIndex && arrayIndexOf(w) != arrayIndex)
            continue;
        if (focus::canTakeFocus(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return 1;
        }
    }
    return 0;
}

void SP_FocusFirstControl(QWidget *form)
{
    if (!form)
        return;
    // Position of every control in the form's tab order.
    QHash<QWidget *, int> order;
    int n = 0;
    // The focus chain is a ring, so the walk ends when it comes back to the form or meets a
    // control already counted.
    for (QWidget *w = form->nextInFocusChain(); w && w != form && !order.contains(w); w = w->nextInFocusChain())
        order.insert(w, n++);

    QList<QWidget *> marked;
    for (QWidget *w : controlsOf(form))
        if (isMarked(w))
            marked << w;
    std::stable_sort(marked.begin(), marked.end(), [&](QWidget *a, QWidget *b) {
        return order.value(a, INT_MAX) < order.value(b, INT_MAX);
    });
    for (QWidget *w : marked)
        if (SP_FocusNamedControl(form, w->objectName(), arrayIndexOf(w)) == 1)
            return;
}

void SP_FocusIfEnabled(QWidget *control)
{
    if (focus::canTakeFocus(control))
        control->setFocus(Qt::OtherFocusReason);
}

void SP_FocusAtTextEnd(QLineEdit *field)
{
    if (!focus::canTakeFocus(field))
        return;
    const int n = codec::byteWidth(field->text());
    const int max = focus::maxLength(field);
    // Five full-width characters of 2 bytes fill a limit of 10, and the focus then stays where it
    // was; a limit of 0 or less counts as none.
    if (max > 0 && n >= max)
        return; // a full field is left alone
    field->setFocus(Qt::OtherFocusReason);
    field->setCursorPosition(field->text().size());
}
