/*
 * Creates the controls of a screen, each with its parent, name and geometry set through placed,
 * and adds a few behaviours on top. WrappedLines draws the rows of a status list wrapped to the
 * visible width. ChoiceFilter and PadFilter are event filters that belong to their field: one
 * fills it from clicked labels and shows a note while it has the focus, the other pads its number
 * when the focus leaves. Callers keep no pointer to these helpers, because Qt's parent ownership
 * deletes them.
 */
#include "common/formkit.h"

#include "common/textutil.h"
#include "common/trim.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QtMath>

namespace kit {
namespace {

// An empty name leaves objectName unset. The control belongs to the parent it was constructed
// with.
template <class W> W *placed(W *w, const QString &name, const QRect &g)
{
    if (!name.isEmpty())
        w->setObjectName(name);
    w->setGeometry(g);
    return w;
}

} // namespace

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, const QRect &g)
{
    return placed(new QPushButton(caption, parent), name, g);
}

QLabel *label(QWidget *parent, const QString &name, const QString &caption, const QRect &g)
{
    return placed(new QLabel(caption, parent), name, g);
}

QListWidget *list(QWidget *parent, const QString &name, const QRect &g)
{
    return placed(new QListWidget(parent), name, g);
}

namespace {

// Lays each line out over the list's width, breaking between words and, where
// one word (a long address) is wider than the list, inside it. Measuring and
// drawing share the one layout, so a row is always as high as its text.
class WrappedLines : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height is rounded up so that a fraction of a pixel does not cut the last line: three
    // lines of 14.4 make 43.2 and give a row of 44. An empty text still gets the height of one
    // line.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        QTextLayout layout(o.text, o.font);
        const int m = margin(o);
        const qreal height = lay(layout, textWidth(o) - 2 * m);
        return QSize(textWidth(o), qMax(qCeil(height), o.fontMetrics.height()));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The text is taken out of a copy of the option, so the style draws only the background,
        // selection and other decoration. The wrapped text is then drawn over it; left in, it
        // would appear twice.
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const QString text = o.text;
        o.text.clear();
        const QWidget *w = o.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
        QTextLayout layout(text, o.font);
        const int m = margin(o);
        lay(layout, o.rect.width() - 2 * m);
        // The pen follows the state of the row and window, so that the text stays readable on the
        // selection colour in a disabled or inactive list as well.
        const QPalette::ColorGroup group = !(o.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (o.state & QStyle::State_Active) ? QPalette::Normal
                                                                              : QPalette::Inactive;
        painter->save();
        painter->setPen(o.palette.color(group, (o.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                  : QPalette::Text));
        layout.draw(painter, QPointF(o.rect.left() + m, o.rect.top()));
        painter->restore();
    }

private:
    // Taken off both sides of the row: with a viewport of 300 pixels and a margin of 3, lines wrap
    // at 294. Measuring and drawing must use the same value, or rows would break differently from
    // their height.
    static int margin(const QStyleOptionViewItem &o)
    {
        const QWidget *w = o.widget;
        return (w ? w->style() : QApplication::style())->pixelMetric(QStyle::PM_FocusFrameHMargin, &o, w) + 1;
    }
    // The rows span the list's visible width: there is no scrolling sideways.
    static int textWidth(const QStyleOptionViewItem &o)
    {
        if (auto *view = qobject_cast<const QAbstractItemView *>(o.widget))
            return view->viewport()->width();
        return o.rect.width();
    }
    // Fills the caller's layout with lines stacked from 0 downwards and returns their total
    // height; paint then draws that same layout. The width is held at 1 or more, since a very
    // narrow list can leave nothing after the margins.
    static qreal lay(QTextLayout &layout, int width)
    {
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(wrap);
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(1, width));
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }
};

} // namespace

QListWidget *statusList(QWidget *parent, const QString &name, const QRect &g)
{
    QListWidget *l = list(parent, name, g);
    l->setWordWrap(true);
    // Lays the rows out again when the list is resized, since their heights depend on its width.
    l->setResizeMode(QListView::Adjust);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list does not take ownership of a delegate, so it is also passed as the parent that
    // deletes it.
    l->setItemDelegate(new WrappedLines(l));
    return l;
}

QCheckBox *check(QWidget *parent, const QString &name, const QString &caption, const QRect &g)
{
    return placed(new QCheckBox(caption, parent), name, g);
}

QRadioButton *option(QWidget *parent, const QString &name, const QString &caption, const QRect &g)
{
    return placed(new QRadioButton(caption, parent), name, g);
}

// The owner deletes the group but not the buttons, which stay with their own parents. Adding a
// button takes it out of any group it was in before.
QButtonGroup *optionSet(QObject *owner, std::initializer_list<QRadioButton *> buttons)
{
    auto *g = new QButtonGroup(owner);
    for (QRadioButton *b : buttons)
        g->addButton(b);
    return g;
}

QGroupBox *frame(QWidget *parent, const QString &name, const QString &caption, const QRect &g)
{
    return placed(new QGroupBox(caption, parent), name, g);
}

widgets::MaskedText *input(QWidget *parent, const QString &name, int maxBytes, const QRect &g,
                           widgets::MaskedText::Kind kind)
{
    auto *t = placed(new widgets::MaskedText(parent), name, g);
    t->setMaxBytes(maxBytes);
    t->setKind(kind);
    return t;
}

widgets::DateEntry *date(QWidget *parent, const QString &name, const QRect &g)
{
    return placed(new widgets::DateEntry(parent), name, g);
}

QComboBox *combo(QWidget *parent, const QString &name, const QRect &g, bool editable)
{
    auto *c = placed(new QComboBox(parent), name, g);
    c->setEditable(editable);
    // Text typed and confirmed with Enter would otherwise be added to the list as a new entry.
    if (editable)
        c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

namespace {

// Watches both the field and its labels. The note may be null; otherwise it must live as long as
// the field can receive focus events. Its visibility changes only on those events, so the caller
// sets how it starts out.
class ChoiceFilter : public QObject {
public:
    ChoiceFilter(QLineEdit *field, QWidget *note, QList<QPair<QLabel *, QString>> labels)
        : QObject(field), m_field(field), m_note(note), m_labels(std::move(labels))
    {
        field->installEventFilter(this);
        for (const auto &l : m_labels)
            l.first->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && m_note && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            m_note->setVisible(event->type() == QEvent::FocusIn);
        if (event->type() == QEvent::MouseButtonPress)
            for (const auto &l : m_labels)
                if (watched == l.first) {
                    // A click on a label of a disabled field changes nothing but is still
                    // consumed. setText does not emit textEdited, so listeners that need to know
                    // of a choice must use textChanged.
                    if (m_field->isEnabled()) {
                        m_field->setText(l.second);
                        m_field->setFocus();
                    }
                    return true;
                }
        return false;
    }

private:
    QLineEdit *m_field;
    QWidget *m_note;
    QList<QPair<QLabel *, QString>> m_labels;
};

class PadFilter : public QObject {
public:
    PadFilter(QLineEdit *field, int digits) : QObject(field), m_field(field), m_digits(digits)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the field's own focus handling, so slots on editingFinished
        // already see the padded text. Text that is already right is not set again, as that would
        // clear the undo history and move the cursor.
        if (watched == m_field && event->type() == QEvent::FocusOut) {
            const QString padded = zeroPadded(m_field->text(), m_digits);
            if (padded != m_field->text())
                m_field->setText(padded);
        }
        return false;
    }

private:
    QLineEdit *m_field;
    int m_digits;
};

} // namespace

void choiceLabels(QLineEdit *field, QWidget *focusNote, const QList<QPair<QLabel *, QString>> &labels)
{
    new ChoiceFilter(field, focusNote, labels);
}

// Pads but does not shorten: with 5 digits 12 becomes "00012", while 123456 keeps its six digits.
QString zeroPadded(const QString &text, int digits)
{
    return QString::number(SP_ToLong(SP_TrimAll(text))).rightJustified(digits, u'0');
}

void zeroPaddedOnLeave(QLineEdit *field, int digits) { new PadFilter(field, digits); }

} // namespace kit
