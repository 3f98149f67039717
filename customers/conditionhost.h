#pragma once
// The customer programs that select customers host the condition screen the
// same way: F12 there takes the edited conditions back, Esc restores what was
// there before (unless the conditions came from the screen itself).
#include "selection/conditionscreen.h"

#include <QLatin1String>
#include <QString>

namespace customers {

// Screen needs: conditions, backup, source, showConditions(), show().
template <class Screen> void hostConditionScreen(Screen *s)
{
    selection::setConditionScreenHooks(
        {[s] {
             s->conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), QString(), s->conditions);
             s->showConditions();
             s->show();
         },
         [s] {
             if (s->source != QLatin1String("設定")) {
                 s->conditions = s->backup;
                 selection::SP_RunConditionScreen(QStringLiteral("SR"), QString(), s->conditions);
             }
             s->show();
         }});
}

} // namespace customers
