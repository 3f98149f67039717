#pragma once
// The customer programs that select customers host the condition screen the
// same way: F12 there takes the edited conditions back, Esc restores what was
// there before (unless the conditions came from the screen itself).
#include "common/formkit.h"
#include "common/frame.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"

#include <QGroupBox>
#include <QLatin1String>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <optional>

namespace customers {

// "ＤＭ設定から取得" / "メール設定から取得" of the export and the bulk deletion:
// the campaign picker, then the backup of the screen's conditions and the
// campaign's condition file. Empty when the picker was cancelled or had
// nothing to offer; the caller then changes nothing.
struct CampaignConditions {
    selection::ConditionRecord conditions;
    selection::ConditionRecord backup;
    QString source; // "ＤＭ" or "メール"
    QString mode;   // the condition screen's mode: "" or "P1"
};
std::optional<CampaignConditions> conditionsFromCampaign(bool mail, const selection::ConditionRecord &current,
                                                         QWidget *parent);

// The frame "抽出条件" of a selecting screen: cmdNew, cmdMae, cmdDM, cmdEL and
// the summary List1, wired to the condition screen. previousFile holds the
// conditions of the program's last run ("前条件に戻す").
// Screen needs: cmdNew, cmdMae, cmdDM, cmdEL, List1, conditions, backup, source.
template <class Screen> void addConditionFrame(Screen *s, const QRect &g, const QString &previousFile)
{
    QGroupBox *cond = kit::frame(s, QStringLiteral("fraCond"), QStringLiteral("抽出条件"), g);
    s->cmdNew = kit::button(cond, QStringLiteral("cmdNew"), QStringLiteral("設    定"), QRect(12, 24, 140, 30));
    s->cmdMae = kit::button(cond, QStringLiteral("cmdMae"), QStringLiteral("前条件に戻す"), QRect(12, 60, 140, 30));
    s->cmdDM = kit::button(cond, QStringLiteral("cmdDM"), QStringLiteral("ＤＭ設定から取得"), QRect(12, 96, 140, 30));
    s->cmdEL = kit::button(cond, QStringLiteral("cmdEL"), QStringLiteral("メール設定から取得"), QRect(12, 132, 140, 30));
    s->List1 = kit::list(cond, QStringLiteral("List1"), QRect(160, 24, g.width() - 172, g.height() - 34));
    auto guarded = [](auto fn) { return [fn] { tav::guarded(fn); }; };
    QObject::connect(s->cmdNew, &QPushButton::clicked, s, guarded([s] {
        s->source = QStringLiteral("設定");
        s->hide();
        selection::SP_RunConditionScreen(QStringLiteral("YS"), QString(), s->conditions);
    }));
    QObject::connect(s->cmdMae, &QPushButton::clicked, s, guarded([s, previousFile] {
        s->backup = selection::SP_RunConditionScreen(QStringLiteral("GT"), QString(), s->conditions);
        s->conditions = selection::SP_ReadConditionFile(previousFile);
        s->source = QStringLiteral("前条件");
        s->hide();
        selection::SP_RunConditionScreen(QStringLiteral("YS"), QString(), s->conditions);
    }));
    for (QPushButton *b : {s->cmdDM, s->cmdEL})
        QObject::connect(b, &QPushButton::clicked, s, guarded([s, b] {
            const auto picked = conditionsFromCampaign(b == s->cmdEL, s->conditions, s);
            if (!picked)
                return;
            s->conditions = picked->conditions;
            s->backup = picked->backup;
            s->source = picked->source;
            s->hide();
            selection::SP_RunConditionScreen(QStringLiteral("YS"), picked->mode, s->conditions);
        }));
}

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
             selection::SP_RestoreConditionsAfterCancel(s->source, s->backup, s->conditions);
             s->show();
         }});
}

} // namespace customers
