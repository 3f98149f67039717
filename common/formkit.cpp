#include "common/formkit.h"

#include "common/textutil.h"
#include "common/trim.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace kit {
namespace {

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

QCheckBox *check(QWidget *parent, const QString &name, const QString &caption, const QRect &g)
{
    return placed(new QCheckBox(caption, parent), name, g);
}

QRadioButton *option(QWidget *parent, const QString &name, const QString &caption, const QRect &g)
{
    return placed(new QRadioButton(caption, parent), name, g);
}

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
    if (editable)
        c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

namespace {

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

QString zeroPadded(const QString &text, int digits)
{
    return QString::number(SP_ToLong(SP_TrimAll(text))).rightJustified(digits, u'0');
}

void zeroPaddedOnLeave(QLineEdit *field, int digits) { new PadFilter(field, digits); }

} // namespace kit
