#pragma once
// The screens of the launchers that select customers: the frame "抽出条件"
// with its summary list and the four buttons, the condition screen's two
// hooks, the F9 book chooser and the extraction of the hand-over.
#include "data/classification.h"
#include "selection/conditionrecord.h"

#include <QString>
#include <QWidget>

class QListWidget;
class QPushButton;
class QLineEdit;

namespace workbooks {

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

protected:
    // The frame "抽出条件" of the screen with the buttons and List1 placed in it.
    void wireConditionButtons();
    // The F9 dialog on the book box.
    void chooseWorkbookFile(QLineEdit *box);
    // The conditions taken from the condition screen and extracted into the
    // member list; false (after the message) when nobody was found.
    bool extractMembers();

    QString m_own, m_mode;
};

} // namespace workbooks
