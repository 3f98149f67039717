#pragma once
// What the condition screen decides, apart from its widgets: which control
// holds which slot of the condition record, which inputs are switched on for
// the modes chosen and the program's screen mode, the checks before a count or
// an accept, and the texts of its commands. The form (conditionscreen.h) holds
// a ConditionView of its controls and applies what these functions return.
#include "selection/conditionrecord.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>

namespace selection {

// The state of the screen's inputs, by control objectName. Control arrays are
// named "<name>_<index>" (chkTosTuk_1 ... chkTosTuk_12).
struct ConditionView {
    QMap<QString, int> options;     // option group -> selected button (1..4), 0 none
    QMap<QString, QString> texts;   // text boxes (txt...)
    QMap<QString, int> dates;       // date boxes (imd...), YYYYMMDD, 0 empty
    QMap<QString, bool> checks;     // check boxes (chkTosTuk_k, chkEmlSbt_k)
    std::array<QList<bool>, 4> lists; // check marks of lstZok1..4, one per list line

    int option(const QString &group) const { return options.value(group, 0); }
    bool operator==(const ConditionView &) const = default;
};

// The names the form builds its controls from.
struct ModeGroup {
    const char *group;
    int slot;
    int page;
};
// The 28 mode groups in the order the screen is filled.
const QList<ModeGroup> &modeGroups();
struct ValueBox {
    const char *name;
    int slot;
};
const QList<ValueBox> &textBoxes();
const QList<ValueBox> &dateBoxes(); // without the birthday box imdTosBar_A (slot 37)
QStringList allTextBoxNames();
QStringList allDateBoxNames(); // the seven date boxes

// The record on the screen: every mode group, box, check box and list. A slot
// that selects no button leaves its group as it stood; list lines beyond the
// classification's items are not on the screen. The record is repaired first.
ConditionView SP_ConditionsToScreen(const ConditionRecord &record, const ConditionView &current);
// The screen into slots 1 to 160; slot 0 and the slot of a group with nothing
// selected keep the record's text.
ConditionRecord SP_ConditionsFromScreen(const ConditionView &view, const ConditionRecord &record);

// Enabled state and colour of the inputs after a refresh.
struct ScreenEnabling {
    QMap<QString, bool> enabled; // control objectName -> Enabled
    QMap<QString, bool> off;     // coloured inputs -> true: the "off" colour, false: white
};
ScreenEnabling SP_RefreshEnabling(const ConditionView &view, const QString &screenMode);

// The first failing check before a count or an accept.
struct ValidationResult {
    QString status = QStringLiteral("NG"); // "OK" or "NG"
    QString message;
    int page = -1;
    QString focus; // objectName of the input at fault
};
ValidationResult ValidateConditions(const ConditionView &view, const std::array<QString, 4> &classificationNames);

// "該当 １２，３４５ 人" and the box after a count.
QString fullWidthCount(qint32 n);
QString countLabelText(qint32 n);
QString countMessageText(qint32 n);

// The modes "すべてを指定しないに" sets: every group to button 1, the last-visit
// item kept under "P1", the mode's permission item required under "DM"/"EL".
ConditionView clearAllConditions(const ConditionView &view, const QString &screenMode);

// A template read onto the screen: the screen mode's own items put back.
ConditionRecord adjustTemplateForMode(const ConditionRecord &read, const ConditionRecord &backup,
                                      const QString &screenMode);

// The debug clipboard text of the selection and exclusion texts.
// The bound values follow the two texts, each list on a line of its own.
QString conditionSqlClipText(const QString &selection, const QString &exclusion,
                             const QStringList &selectionValues = {}, const QStringList &exclusionValues = {});

// The refusal notice of the screen mode ("" for modes without one).
QString refusalNotice(const QString &screenMode);

} // namespace selection
