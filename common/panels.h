#pragma once
// The two small panels at the top right of the suite's screens: the output
// port when it is not "LPT" (in full-width characters) and the debug mark, and
// their toggle on a click of the form background.
#include <QString>

class QWidget;

namespace panels {

// The port as the panel shows it: ASCII letters and digits in full width ("SCR" -> "ＳＣＲ").
QString fullWidthPort(const QString &port);
// pnlOUT is shown for every port but "LPT".
bool showsOutputPanel(const QString &outputPort);
// pnlDEBUG is shown when the debug switch is 1.
bool showsDebugPanel(qint16 debugSwitch);

// Builds pnlOUT ("ﾌﾟﾘﾝﾀｰ出力先" and lblOUT in red bold) and pnlDEBUG
// ("デバッグモード" in red bold) at the top right of the form, both hidden;
// a click on the form background then toggles them (toggleOnBackgroundClick).
void addPanels(QWidget *form);
// Sets the panels from the settings of the program context.
void applyPanels(QWidget *form);
// Forms that place their own panels: a click on the background toggles them.
void toggleOnBackgroundClick(QWidget *form);
// A click on the form background: a visible panel hides, a hidden one comes
// back only when the settings would show it.
void togglePanels(QWidget *form);

} // namespace panels
