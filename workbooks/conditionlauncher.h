#pragma once
// The screens of the launchers that select customers: the frame "抽出条件"
// with its summary list and the four buttons, the condition screen's two
// hooks, the F9 book chooser and the extraction of the hand-over.
#include "data/classification.h"
#include "selection/conditionrecord.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QListWidget;
class QPushButton;
class QLineEdit;

namespace tav {
class JobRequestRecord;
}

namespace workbooks {

struct LauncherReport;

class ConditionLauncherScreen : public QWidget {
    Q_OBJECT
public:
    // ownCode "TAVYP02"; screenMode of the condition screen ("P1" or "").
    ConditionLauncherScreen(const QString &ownCode, const QString &screenMode);
    QListWidget *List1 = nullptr;
    QPushButton *cmdNew = nullptr, *cmdMae = nullptr, *cmdDM = nullptr, *cmdEL = nullptr;

    ClassificationTable classifications;
    selection::ConditionRecord conditions, backup;
    QString source; // "設定", "前条件", "ＤＭ", "メール"
    QString lastDm, lastMail;
    QString dialogFolder;

    QString conditionPath() const;  // <work folder><own>.KQX
    QString memberListPath() const; // <work folder><own>.KEY
    void refreshConditionList();

    // The input check before F12 and the condition buttons.
    virtual QString checkInput() { return QStringLiteral("OK"); }
    // The launcher's own items put into conditions read from a campaign.
    virtual selection::ConditionRecord withOwnItems(const selection::ConditionRecord &r) { return r; }

    // The start of the launcher: the classifications and the condition
    // screen made ready, the settings loaded with F12 held off, the screen
    // placed and shown.
    void openLauncher(QPushButton *f12, const std::function<void()> &loadSettings);

protected:
    // The frame "抽出条件" of the screen with the buttons and List1 placed in it.
    void wireConditionButtons();
    // The F9 dialog on the book box.
    void chooseWorkbookFile(QLineEdit *box);
    // The conditions taken from the condition screen and extracted into the
    // member list; false (after the message) when nobody was found.
    bool extractMembers();
    // The screen hidden and the chosen report's job handed to its writer:
    // `fill` adds the launcher's own slots, `save` keeps the settings once
    // the writer is started.
    void handOverToWriter(const QList<LauncherReport> &reports, int report, const QString &typedBook,
                          bool addReportName, bool rawData,
                          const std::function<void(tav::JobRequestRecord &)> &fill, const std::function<void()> &save);

    QString m_own, m_mode;
};

} // namespace workbooks
