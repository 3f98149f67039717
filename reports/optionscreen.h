#pragma once
// What the two option screens of the reports (TAVP010, TAVP020) share: the
// condition buttons with their summary list, the hand-over to the condition
// screen and back, the three command buttons, the panels and the hard copy.
#include "data/classification.h"
#include "reports/jobfields.h"
#include "selection/conditionrecord.h"

#include <QWidget>
#include <functional>

class QGroupBox;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace reports {

class OptionScreen : public QWidget {
    Q_OBJECT
public:
    // code: "TAVP010"; conditionMode: the condition screen's mode ("" or "P1").
    OptionScreen(const QString &code, const QString &conditionMode);

    QListWidget *List1 = nullptr;
    QPushButton *cmdNew = nullptr, *cmdMae = nullptr, *cmdDM = nullptr, *cmdEL = nullptr;
    QPushButton *cmdF7 = nullptr, *cmdF12 = nullptr, *cmdEsc = nullptr;
    QStatusBar *stb_Guaid = nullptr;

    ClassificationTable classifications;
    selection::ConditionRecord conditions, backup;
    QString source; // "設定", "前条件", "ＤＭ", "メール"

    void showConditions();
    QString workFile(const char *suffix) const;
    // The program start after the screen is built: classifications, the
    // condition screen prepared, settings loaded, the screen shown.
    void start(const std::function<void()> &loadSettings);

protected:
    // Builds the title band, the condition frame at g (in pixels), the command
    // buttons at the bottom, panels, hard copy and keys; wires the buttons.
    void buildCommon(const QString &title, const QRect &conditionFrame);
    // Run before every condition button and F7/F12; false stops the action.
    std::function<bool()> check;
    // Applied to conditions taken from a campaign (TAVP020 puts its period in).
    std::function<selection::ConditionRecord(const selection::ConditionRecord &)> adjustCampaignConditions;
    virtual void run(const QString &device) = 0;
    virtual void saveSettings() = 0;
    // The hand-over of an extraction that found customers, or its message.
    void handOver(const OptionRun &r);

    QString m_code, m_mode;
};

} // namespace reports
