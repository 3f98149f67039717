/*
 * Keeps a menu's last item and kind in the first four characters of a fixed-length record, and
 * applies that state to the form's controls. Loading turns the characters into numbers,
 * pictureBackgroundOf and isClassicMenu decide which form they mean, and the marking functions
 * find the item through its "tabIndex" property. Launch and exit write different parts of the same
 * record, so neither disturbs what it does not own.
 */
#include "menus/menuparams.h"
#include "common/context.h"
#include "common/recordfile.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPalette>
#include <QRandomGenerator>
#include <QWidget>

namespace {

// The value of the leading digits of a field; 0 when there are none.
qint16 leadingValue(const QString &text)
{
    // Stops at the first character that is not a digit: "12 " gives 12, "A12" gives 0. The cap is
    // tested after every digit, so the int cannot overflow however long the field is.
    int v = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        v = v * 10 + (c.unicode() - '0');
        if (v > 32767)
            return 32767;
    }
    return qint16(v);
}

QList<QWidget *> controlsInOrder(QWidget *form)
{
    return form->findChildren<QWidget *>();
}

int tabIndexOf(const QWidget *w)
{
    // Controls without the property give -1, which a loaded last item can never equal, because
    // leadingValue yields nothing below 0.
    QVariant v = w->property("tabIndex");
    return v.isValid() ? v.toInt() : -1;
}

void setTextColour(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    // Labels draw with WindowText and buttons with ButtonText, so setting all three roles lets one
    // call serve either kind of item.
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

void setBold(QWidget *w)
{
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

} // namespace

QString menuParameterPath(const QString &menuCode)
{
    return tav::ctx().settings.workFolder + menuCode + QStringLiteral(".PRM");
}

MenuParameterRecord loadMenuParameters(const QString &path)
{
    MenuParameterRecord rec;
    auto r = recfile::readRecord(path, MenuParameterRecordLength, 1, true);
    if (!r)
        return rec;
    rec.lastItem = leadingValue(r->text(0, 3));
    rec.menuKind = leadingValue(r->text(3, 1));
    return rec;
}

bool saveMenuParametersAtLaunch(const QString &path, const MenuParameterRecord &rec)
{
    return recfile::updateRecord(path, MenuParameterRecordLength, 1, [&](recfile::Record &r) {
        // Pads to three digits and keeps the last three, so the field never spills into the kind:
        // 7 is stored as "007", 1234 as "234".
        r.setText(0, 3, QStringLiteral("%1").arg(int(rec.lastItem), 3, 10, QLatin1Char('0')).right(3));
        r.setText(3, 1, QString::number(rec.menuKind % 10));
    });
}

bool saveMenuKindAtExit(const QString &path, qint16 menuKind)
{
    return recfile::updateRecord(path, MenuParameterRecordLength, 1, [&](recfile::Record &r) {
        r.setText(3, 1, QString::number(menuKind % 10));
    });
}

int pictureBackgroundOf(qint16 menuKind)
{
    // Kinds 8 and 9 are never written by a menu; they show like a first run.
    return (menuKind >= 1 && menuKind <= 6) ? menuKind : 2;
}

bool isClassicMenu(qint16 menuKind)
{
    return menuKind == 7;
}

void SP_MarkLastItemPicture(QWidget *form, qint16 lastItem)
{
    for (QWidget *w : controlsInOrder(form)) {
        // A control at the same tab position whose name lacks the "cmd" prefix is passed over and
        // the search goes on.
        if (tabIndexOf(w) == lastItem && w->objectName().startsWith(QLatin1String("cmd"))) {
            setBold(w);
            setTextColour(w, QColor(0, 0, 255));
            return;
        }
    }
}

void SP_MarkLastItemClassic(QWidget *form, qint16 lastItem)
{
    // There is no name test and no early return here; when several controls share the position,
    // the last one that accepts focus ends up with it.
    for (QWidget *w : controlsInOrder(form)) {
        if (tabIndexOf(w) == lastItem) {
            setBold(w);
            if (w->focusPolicy() != Qt::NoFocus)
                w->setFocus();
        }
    }
}

void SP_HighlightHoveredItem(QWidget *form, const QString &controlName)
{
    const QList<QWidget *> controls = controlsInOrder(form);
    const QColor buttonText = QApplication::palette().color(QPalette::ButtonText);
    // Every item is reset before one is highlighted, so no record of the previously hovered item
    // is needed. An unknown controlName leaves all items plain. Bold is not touched, so the mark
    // of the last item survives in its font but not in its colour.
    for (QWidget *w : controls) {
        if (w->objectName().startsWith(QLatin1String("cmd"))) {
            setTextColour(w, buttonText);
            w->setAutoFillBackground(false);
        }
    }
    for (QWidget *w : controls) {
        if (w->objectName() == controlName) {
            setTextColour(w, QColor(0, 0, 255));
            w->setAutoFillBackground(true);
            break;
        }
    }
    if (QWidget *en = form->findChild<QWidget *>(QStringLiteral("shpEn"))) {
        QRandomGenerator rng(quint32(QDateTime::currentMSecsSinceEpoch()));
        // Each part lies between 50 and 255: a draw of 0.2 gives 50 + 51 = 101, while 0.9 gives
        // 279, cut to 255.
        auto part = [&rng]() { return qMin(255, 50 + int(rng.generateDouble() * 255)); };
        const int r = part(), g = part(), b = part();
        setTextColour(en, QColor(r, g, b));
        en->setVisible(true);
    }
}
