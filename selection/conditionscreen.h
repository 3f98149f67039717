#pragma once
// The condition screen FRM_DMSentk1 every selecting program carries, and the
// module state behind it: the record the screen edits, its backup, the
// classification names and the description lines. The program drives it with
// SP_RunConditionScreen and hears the result through its ConditionScreenHooks.
#include "data/classification.h"
#include "selection/conditiondescription.h"
#include "selection/conditionrecord.h"
#include "selection/conditionscreenlogic.h"
#include "selection/templatechooserform.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QSlider;
class QTabWidget;
namespace widgets {
class DateEntry;
class MaskedText;
class KeyPreview;
} // namespace widgets

namespace selection {

// The two procedures every program that shows the screen supplies: after an
// accepted F12 (screen hidden, last input saved) and after Esc (backup put back,
// screen hidden). Empty ones do nothing.
struct ConditionScreenHooks {
    std::function<void()> SP_ConditionsAccepted;
    std::function<void()> SP_ConditionsCancelled;
};
void setConditionScreenHooks(const ConditionScreenHooks &hooks);

// The common part of a host's Esc hook. Conditions the host took from a file
// ("前条件", "ＤＭ", "メール") give way to the backup it kept before the button,
// which goes back on the screen too; after "設定" (or any other source) the
// host's record stays as it is.
void SP_RestoreConditionsAfterCancel(const QString &source, const ConditionRecord &backup, ConditionRecord &conditions);

using TemplateChooserFunction = std::function<TemplateChoice(const QString &kind)>;
// Empty: the chooser window FRM_TEMPLATE.
void setTemplateChooserFunction(TemplateChooserFunction fn);

// The classification table "JB" fills the lists from; without one the
// program's S3BUNRU.DAT is read.
void setConditionClassificationTable(const ClassificationTable &table);

class ConditionScreenForm;

// The screen, created hidden on first use.
ConditionScreenForm *conditionScreen();
// Ends the screen and forgets the module state (a program's end; tests).
void resetConditionModule();

// Actions "JB", "CL", "GT", "SR", "YS", anything else (last input). Returns the
// caller's record as the action leaves it: the screen's record for "GT", the
// mode's defaults for "CL", the record passed in otherwise.
ConditionRecord SP_RunConditionScreen(const QString &action, const QString &mode, const ConditionRecord &record);

// Brings a page of the screen to the front (0 "基本情報" ... 6 "分類情報").
void SP_ShowConditionPage(int page);

void SP_LoadLastConditions();
void SP_SaveLastConditions();
void SP_MarkConditionsChanged();
void SP_RefreshConditionScreen();
void SP_ConditionsToScreen();
void SP_ConditionsFromScreen();

// Module state.
const ConditionRecord &conditionScreenRecord();
const ConditionRecord &conditionBackupRecord();
const ConditionDescription &conditionScreenDescription();
const std::array<QString, 4> &classificationNames();
const ClassificationItemNames &conditionItemNames();
bool conditionNoticesSuppressed();

// Checks on the screen: the message shown, the item's page in front and the
// focus on the input at fault when "NG".
QString ValidateConditionsOnScreen();

// Commands of the screen's buttons.
void CountMatchingCustomers();
void ConfirmConditionScreen();
void CancelConditionScreen();
void ClearAllConditions();
void ConditionTemplateButton();
void ReadConditionTemplate(const QString &path);
void CopyConditionSqlToClipboard();
void SP_CheckAllListItems(QListWidget *list);
void SP_UncheckAllListItems(QListWidget *list);

class ConditionScreenForm : public QWidget {
    Q_OBJECT
public:
    explicit ConditionScreenForm(QWidget *parent = nullptr);

    ConditionView view() const;
    void setView(const ConditionView &view);
    void applyEnabling(const ScreenEnabling &enabling);
    void fillClassification(int n, const QString &name, const QStringList &lines);
    void showSummary(const QStringList &lines);
    QListWidget *classificationList(int n) const;
    QTabWidget *tabs() const { return m_tabs; }
    QWidget *control(const QString &name) const;
    // The "off" colour of inputs not in use, and the colour of those in use.
    static QColor offColour();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QWidget *buildPage(int page);
    QWidget *itemFrame(int index, const QString &caption, const QString &group, QWidget *page);
    widgets::MaskedText *text(const QString &name, int maxBytes, QWidget *parent);
    widgets::DateEntry *date(const QString &name, int form, QWidget *parent);
    QAbstractButton *button(const QString &name, const QString &caption, QWidget *parent);
    void numberBox(const QString &item, const QString &side, const QString &up, int maxBytes, int lo, int hi,
                   int large, QWidget *parent, const QString &unit);
    void valueGroup(const QString &group, const QStringList &captions, QWidget *parent);
    void preset(const QString &name, const QString &caption, int n, const QString &from, const QString &to,
                QWidget *parent);

    QTabWidget *m_tabs = nullptr;
    QHash<QString, QButtonGroup *> m_groups;
    QHash<QString, widgets::MaskedText *> m_texts;
    QHash<QString, widgets::DateEntry *> m_dates;
    QHash<QString, QCheckBox *> m_checks;
    QHash<QString, QSlider *> m_sliders; // by box name
    QListWidget *m_lists[4] = {};
    QListWidget *m_summary = nullptr;
    bool m_syncing = false;
};

} // namespace selection
