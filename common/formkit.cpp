#include "common/formkit.h"

#include <QCheckBox>
#include <QComboBox>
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

} // namespace kit
