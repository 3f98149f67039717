/*
 * Builds a form's window title from terminal and login data, moves a form into one half of a wide
 * screen and keeps a form on top. The title and the left edge are computed from arguments alone;
 * the SP_ functions fetch the current data and apply the result. Moving and raising are done under
 * X11 and skipped on other platforms.
 */
#include "common/window.h"
#include "common/codec.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tav {
namespace {
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}
} // namespace

QString windowTitleFor(const QString &designCaption, const TerminalType &terminal, const LoginRecord &login)
{
    QString t = QStringLiteral("Qxsystem Lumo v1 ") + designCaption + QStringLiteral("  ");
    t += QLatin1Char(' ') + terminal.name;
    if (terminal.kind == 2) {
        if (terminal.option == 1)
            t += QStringLiteral(" **");
        else if (terminal.option == 2)
            t += QStringLiteral(" ..");
    }
    t += QStringLiteral("    id = ") + codec::padRightBytes(login.loginId, 8);
    if (login.level == QLatin1String("2"))
        t += QStringLiteral("  (保守可)");
    return t;
}

// With a screen of 28800 twips and a form of 9000, the half is 14400: "HIDA" gives (14400 - 9000)
// / 2 = 2700, "MIGI" 2700 + 14400 = 17100. At 19200 or less the form is not moved.
std::optional<double> halfPlacementLeft(double screenWidthTwips, double formWidthTwips, const QString &screenHalf)
{
    if (screenWidthTwips <= 19200)
        return std::nullopt;
    const double half = screenWidthTwips / 2;
    if (screenHalf == QLatin1String("MIGI"))
        return (half - formWidthTwips) / 2 + half;
    if (screenHalf == QLatin1String("HIDA"))
        return (half - formWidthTwips) / 2;
    return std::nullopt;
}

void SP_SetWindowTitle(QWidget *form)
{
    if (!form)
        return;
    const TerminalType terminal = SP_GetTerminalType();
    const LoginRecord login = SP_LoadLoginRecord();
    // The current title serves as the caption, so call this once, while the form still bears its
    // own.
    form->setWindowTitle(windowTitleFor(form->windowTitle(), terminal, login));
}

void SP_PlaceFormOnScreenHalf(QWidget *form)
{
    if (!form || !onX11())
        return;
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const double screenW = double(screen->geometry().width()) * TwipsPerPixel;
    const double formW = double(form->frameGeometry().width()) * TwipsPerPixel;
    std::optional<double> left = halfPlacementLeft(screenW, formW, ctx().settings.screenHalf);
    // The computed edge counts from the screen's left side, so the screen's origin is added.
    if (left)
        form->move(screen->geometry().x() + qRound(*left / TwipsPerPixel), form->y());
}

void SP_MakeTopmost(QWidget *form)
{
    if (!form || !onX11())
        return;
    const QRect g = form->geometry();
    // Set before show(), so that the form appears without taking the focus.
    form->setAttribute(Qt::WA_ShowWithoutActivating, true);
    form->setWindowFlag(Qt::WindowStaysOnTopHint, true); // hides the window: shown again below
    form->setGeometry(g);
    form->show();
}

} // namespace tav
