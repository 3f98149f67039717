#pragma once
// Title bar and placement of the suite's windows: the design caption completed
// with the product, the card terminal and the logged-in user; the chosen half of
// a very wide screen; small windows kept above the others.
#include "common/context.h"
#include "common/settings.h"

#include <QString>
#include <optional>

class QWidget;

namespace tav {

inline constexpr int TwipsPerPixel = 15;

// The completed caption for a design caption.
QString windowTitleFor(const QString &designCaption, const TerminalType &terminal, const LoginRecord &login);
// Left edge in twips for the screen half, or nullopt when the form stays where it is.
std::optional<double> halfPlacementLeft(double screenWidthTwips, double formWidthTwips, const QString &screenHalf);

// Completes the form's caption (terminal settings and login record read afresh).
void SP_SetWindowTitle(QWidget *form);
// Moves the form into the chosen half of a very wide screen (X11 only).
void SP_PlaceFormOnScreenHalf(QWidget *form);
// Keeps the form above all other windows, shown without taking the focus (X11 only).
void SP_MakeTopmost(QWidget *form);

} // namespace tav
