#pragma once
// The window in which the user's own office shows a finished book. The office
// keeps the place and size of its last spreadsheet window in the user's
// profile and opens the next one there; a window once left tiny (a desktop
// without a window manager maps it before it has its size) would come back
// tiny every time, so the book is shown in a window of a usable size.
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

// The user's office profile for that environment:
// $XDG_CONFIG_HOME/libreoffice/4/user, else $HOME/.config/libreoffice/4/user.
QString SP_OfficeUserProfileFolder(const QProcessEnvironment &environment);
// The spreadsheet window the profile remembers; an empty rectangle when it has none.
QRect SP_OfficeSpreadsheetWindow(const QString &profileFolder);
// Smaller than this, a window shows no sheet to work on.
inline constexpr int UsableWindowWidth = 400, UsableWindowHeight = 300;
// Gives the profile the window when the one it remembers is missing or smaller
// than usable; a usable one stays as the user left it, and so does every other
// setting of the profile. A profile not made yet gets only this setting. False
// when the profile's settings cannot be read or written (nothing is changed then).
bool SP_EnsureOfficeSpreadsheetWindow(const QString &profileFolder, const QRect &window);
// The window a shown book gets: most of the screen the program runs on, or
// 1024 x 768 where no screen is known.
QRect SP_UsableOfficeWindow();
