#include "common/testsupport/layoutcheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QWidget>

namespace tavtest {
namespace {

bool internalName(const QString &name) { return name.isEmpty() || name.startsWith(QLatin1String("qt_")); }

// Inside a control that draws its own parts (a list, a combo box, a spin box):
// its children are its business.
bool insideCompositeControl(const QWidget *w, const QWidget *form)
{
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(p) && !p->inherits("QScrollArea"))
            return true;
        if (p->inherits("QComboBox") || p->inherits("QAbstractSpinBox") || p->inherits("QCalendarWidget") ||
            p->inherits("QTabBar"))
            return true;
    }
    return false;
}

// The part of the form where w can be seen: its rectangle cut by every container up to the form.
QRect visibleRect(const QWidget *w, const QWidget *form)
{
    QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget())
        r &= QRect(p->mapTo(form, QPoint(0, 0)), p->size());
    return r & form->rect();
}

bool inScrolledContent(const QWidget *w, const QWidget *form)
{
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (p->objectName() == QLatin1String("qt_scrollarea_viewport"))
            return true;
    return false;
}

// Pixels the caption needs beyond the text itself.
int captionNeed(const QWidget *w, const QString &text)
{
    const int textWidth = w->fontMetrics().horizontalAdvance(text);
    if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)) {
        QStyleOptionButton o;
        o.initFrom(w);
        const QStyle::PixelMetric m =
            qobject_cast<const QCheckBox *>(w) ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth;
        return textWidth + w->style()->pixelMetric(m, &o, w) +
               w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &o, w);
    }
    if (qobject_cast<const QPushButton *>(w))
        return textWidth + 4;
    return textWidth;
}

QString captionOf(const QWidget *w)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text().remove(QLatin1Char('&'));
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->wordWrap() || l->textFormat() == Qt::RichText ? QString() : l->text();
    return QString();
}

} // namespace

QStringList layoutFaults(QWidget *form, const LayoutCheckOptions &options)
{
    // A laid-out form not yet shown has its controls placed first, as showing would.
    if (form->layout())
        form->layout()->activate();
    QList<QWidget *> controls;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (internalName(w->objectName()) || !w->isVisibleTo(form) || w->isWindow() || insideCompositeControl(w, form))
            continue;
        controls << w;
    }
    QStringList faults;
    for (QWidget *w : controls) {
        const QRect own(w->mapTo(form, QPoint(0, 0)), w->size());
        const QRect seen = visibleRect(w, form);
        if (!inScrolledContent(w, form) && seen != own && !options.allowedOutside.contains(w->objectName()))
            faults << QStringLiteral("outside: %1 in %2")
                          .arg(w->objectName(), w->parentWidget() ? w->parentWidget()->objectName() : QString());
        const QString caption = captionOf(w);
        if (!caption.isEmpty() && !options.allowedClipping.contains(w->objectName())) {
            const QString longest = caption.split(QLatin1Char('\n')).first();
            if (captionNeed(w, longest) > w->contentsRect().width())
                faults << QStringLiteral("caption cut: %1 %2").arg(w->objectName(), caption);
        }
    }
    const int formArea = form->width() * form->height();
    auto background = [&](QWidget *w) {
        const QRect r = visibleRect(w, form);
        return qobject_cast<QLabel *>(w) && r.width() * r.height() * 10 >= formArea * 9;
    };
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget *a = controls[i], *b = controls[j];
            if (background(a) || background(b))
                continue;
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            // A group box's caption and frame hold its own controls only.
            const QRect ra = visibleRect(a, form), rb = visibleRect(b, form);
            if (!ra.intersects(rb))
                continue;
            const QString pair = a->objectName() + QLatin1Char('|') + b->objectName();
            const QString back = b->objectName() + QLatin1Char('|') + a->objectName();
            if (options.allowedOverlaps.contains(pair) || options.allowedOverlaps.contains(back))
                continue;
            faults << QStringLiteral("overlap: %1 / %2").arg(a->objectName(), b->objectName());
        }
    }
    // Option buttons without a button group are exclusive with every other one
    // below their parent, nested containers included: a nested set (a pair of
    // sub-options in a frame of their own) makes a click on the chosen option
    // clear it. Such a set needs a button group of its own.
    for (QRadioButton *o : form->findChildren<QRadioButton *>()) {
        if (!o->autoExclusive() || o->group() || !o->parentWidget() || internalName(o->objectName()))
            continue;
        for (QRadioButton *other : o->parentWidget()->findChildren<QRadioButton *>()) {
            if (other->parentWidget() != o->parentWidget() && other->autoExclusive() && !other->group()) {
                faults << QStringLiteral("options mixed: %1 with %2").arg(o->objectName(), other->objectName());
                break;
            }
        }
    }
    return faults;
}

QStringList cutListLines(QListWidget *list)
{
    QStringList cut;
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const int visibleWidth = list->viewport()->width();
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem *item = list->item(row);
        const QString text = item->text();
        const QRect r = list->visualItemRect(item);
        const QFontMetrics fm(item->font().resolve(list->font()));
        const int need = fm.horizontalAdvance(text) + 2 * margin;
        const bool fits = need <= visibleWidth && r.width() >= need;
        // The fewest lines the text can take at the row's width: a row lower than that cuts it.
        const QRect wrapped = fm.boundingRect(QRect(0, 0, r.width() - 2 * margin, 1 << 20), Qt::TextWrapAnywhere, text);
        const bool wraps = r.width() <= visibleWidth && r.height() >= wrapped.height();
        const bool scrolls = r.width() >= need && list->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                             item->toolTip() == text;
        if (!fits && !wraps && !scrolls)
            cut << QStringLiteral("row %1: %2").arg(row).arg(text);
    }
    return cut;
}

std::string layoutFaultText(QWidget *form, const LayoutCheckOptions &options)
{
    return layoutFaults(form, options).join(QLatin1Char('\n')).toStdString();
}

} // namespace tavtest
