#pragma once
// The "説明" window of the condition screen: how required, included and
// excluded items combine, with a worked example on five members.
class QWidget;

namespace selection {

// Frm_TYuHelp1, created on first use and shown modeless; "閉じる" or Esc hides it.
QWidget *showConditionHelp(QWidget *near = nullptr);
// The window when it exists, else nullptr.
QWidget *conditionHelpWindow();

} // namespace selection
