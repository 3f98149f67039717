/*
 * Gives the menu forms their common life cycle, from load through launching another program to
 * returning to the caller, plus the clickable labels and bottom-row controls they are built from.
 * A form is loaded once through loadMenuForm; after that, launch and exitToCaller are the two ways
 * on to another program. Both work through the return table, and both report the end of the
 * program by throwing EndProgram, so code placed after them must not be relied on to run.
 */
#include "menus/menuform.h"

#include <QMouseEvent>
#include <QPushButton>
#include "common/context.h"
#include "common/panels.h"
#include "common/endprogram.h"
#include "common/frame.h"
#include "common/instance.h"
#include "common/switching.h"
#include "common/widgets.h"
#include "common/window.h"

#include <QFrame>
#include <QHBoxLayout>

namespace menuform {

QString alreadyRunningMessage() { return QStringLiteral("システムは、すでに起動されています"); }

void placeAndTitle(QWidget *form)
{
    widgets::centreOnScreen(form);
    tav::SP_PlaceFormOnScreenHalf(form);
    tav::SP_SetWindowTitle(form);
}

void refuseSecondInstance(const QString &programCode)
{
    if (SP_IsAnotherInstanceRunning(programCode))
        throw EndProgram(alreadyRunningMessage(), false);
}

// The second-copy check stands before the title and the panels, so a refused copy throws before
// either is set.
void loadMenuForm(QWidget *form, const QString &programCode)
{
    widgets::centreOnScreen(form);
    tav::SP_PlaceFormOnScreenHalf(form);
    refuseSecondInstance(programCode);
    tav::SP_SetWindowTitle(form);
    panels::applyPanels(form);
}

void launch(const QString &menuCode, const QString &target, const std::function<void()> &saveParameters)
{
    // Saving comes first because a successful start does not return here; parameters saved later
    // would be lost.
    if (saveParameters)
        saveParameters();
    tav::SP_RegisterCaller(menuCode, target);
    tav::SP_WriteLaunchToken(menuCode);
    // Back here only when the target could not be run, the shop told why.
    tav::SP_StartProgram(target);
    // A blank target has nothing to come back from, so the program ends here without a message.
    if (target.trimmed().isEmpty())
        throw EndProgram(QString(), false);
}

void exitToCaller(const QString &menuCode, const std::function<void()> &beforeStart)
{
    if (beforeStart)
        beforeStart();
    tav::SP_StartProgram(tav::SP_LookupCaller(menuCode));
    throw EndProgram(QString(), false);
}

ItemLabel::ItemLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // Without tracking, Qt sends move events only while a button is held, and hovered would not
    // fire on plain hovering.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void ItemLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void ItemLabel::mouseMoveEvent(QMouseEvent *event)
{
    emit hovered();
    QLabel::mouseMoveEvent(event);
}

QPushButton *addF12Button(QWidget *form, const QString &caption)
{
    auto *b = new QPushButton(caption, form);
    b->setObjectName(QStringLiteral("cmdF12"));
    // Uses the form's size at the time of the call, so size the form first: 800 x 600 puts the
    // button at 650, 550.
    b->setGeometry(form->width() - 150, form->height() - 50, 130, 34);
    return b;
}

QLabel *addEscLabel(QWidget *form)
{
    auto *l = new QLabel(QStringLiteral("Esc:前画面"), form);
    l->setObjectName(QStringLiteral("cmdESC"));
    l->setGeometry(20, form->height() - 46, 110, 26);
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 0));
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(p);
    return l;
}

} // namespace menuform
