#pragma once
// The remembered state of a menu between runs (picture or classic form, the
// background, the item chosen last), and the emphasis of items on its forms.
// Items are the controls whose names begin with "cmd"; their tab position is
// the dynamic property "tabIndex" (int) set by the form.
#include <QString>

class QWidget;

struct MenuParameterRecord {
    qint16 lastItem = 0; // tab position of the item chosen last
    qint16 menuKind = 0; // 1-6 picture menu with that background, 7 classic, 0 picture with background 2
};

inline constexpr int MenuParameterRecordLength = 256;

// The parameter file of a menu in the work folder: work folder & code & ".PRM".
QString menuParameterPath(const QString &menuCode);
// Reads record 1; a missing file is created empty and reads as 0 and 0.
MenuParameterRecord loadMenuParameters(const QString &path);
// At a launch: both fields ("000" and "0"); bytes 5 to 256 keep their value.
bool saveMenuParametersAtLaunch(const QString &path, const MenuParameterRecord &rec);
// At the exit: only the menu kind; the stored last item stays.
bool saveMenuKindAtExit(const QString &path, qint16 menuKind);

// The background a stored kind shows on the picture menu (1 to 6); 0 gives 2.
int pictureBackgroundOf(qint16 menuKind);
bool isClassicMenu(qint16 menuKind);

// Picture menu: the first item (in control order) at the tab position gets bold
// blue text.
void SP_MarkLastItemPicture(QWidget *form, qint16 lastItem);
// Classic menu: every control at the tab position gets a bold font and the focus.
void SP_MarkLastItemClassic(QWidget *form, qint16 lastItem);
// Picture menu: the hovered item shows blue on its own background, all other
// items plain; the maker's label shpEn shows in a random colour.
void SP_HighlightHoveredItem(QWidget *form, const QString &controlName);
