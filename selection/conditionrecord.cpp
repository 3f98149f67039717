/*
 * Builds the default condition record, repairs incomplete ones and compares two of them, working
 * purely by slot number. The slot tables in the header decide which slots are modes and which are
 * flags, and the functions here lean on them. The repair falls back on the plain reset when a
 * basic item is blank. The one piece of shared state is the screen mode, kept in a function-local
 * static.
 */
#include "selection/conditionrecord.h"

#include "common/trim.h"

#include <algorithm>

namespace selection {

bool isFlagSlot(int n)
{
    return std::any_of(FlagGroups.begin(), FlagGroups.end(),
                       [n](const FlagGroup &g) { return n >= g.first && n < g.first + g.count; });
}

bool isModeSlot(int n)
{
    return std::find(ModeSlots.begin(), ModeSlots.end(), n) != ModeSlots.end();
}

ConditionRecord ResetConditions(const ConditionRecord &record)
{
    ConditionRecord r;
    r[slot::Tag] = record[slot::Tag];
    for (int n = 1; n < ConditionSlots; ++n) {
        if (isModeSlot(n))
            r[n] = QStringLiteral("1");
        else if (isFlagSlot(n))
            r[n] = QStringLiteral("0");
    }
    // These three are neither mode nor flag slots, so the loop leaves them empty; each needs its
    // first choice set by hand.
    r[5] = QStringLiteral("1");
    r[slot::DmPermission] = QStringLiteral("1");
    r[slot::MailPermission] = QStringLiteral("1");
    return r;
}

namespace {
QString &screenModeStore()
{
    static QString mode;
    return mode;
}

// The leading number of a text as the flag comparison reads it: blanks
// skipped, an optional sign, the digits; 0 when there are none.
qint64 leadingNumber(const QString &text)
{
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 v = 0;
    // Reading stops once the value reaches 1,000,000,000,000, which keeps the multiplication far
    // from overflowing; later digits are ignored.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && v < 1000000000000LL; ++i)
        v = v * 10 + (text[i].unicode() - u'0');
    return negative ? -v : v;
}
} // namespace

const QString &currentScreenMode() { return screenModeStore(); }
void setCurrentScreenMode(const QString &mode) { screenModeStore() = mode; }

ConditionRecord SP_ResetConditionsForMode(const ConditionRecord &record, const QString &screenMode)
{
    ConditionRecord r = ResetConditions(record);
    if (screenMode == QLatin1String("DM")) {
        r[slot::DmPermissionMode] = QStringLiteral("3");
        r[slot::DmPermission] = QStringLiteral("1");
    } else if (screenMode == QLatin1String("EL")) {
        r[slot::MailPermissionMode] = QStringLiteral("3");
        r[slot::MailPermission] = QStringLiteral("1");
    }
    return r;
}

ConditionRecord SP_NormaliseConditions(const ConditionRecord &record)
{
    ConditionRecord r = record;
    auto blank = [&r](int n) { return SP_TrimAll(r[n]).isEmpty(); };
    // Items 1 to 22 have been in every version: without them the record is not ours.
    bool fullReset = false;
    for (int n : ModeSlots) {
        // Relies on ModeSlots being in ascending order; the later items are repaired one by one
        // below.
        if (n > slot::MailPermissionMode)
            break;
        if (blank(n))
            fullReset = true;
    }
    if (blank(71)) {
        r[71] = QStringLiteral("1");
        for (int n = 72; n <= 74; ++n)
            r[n] = QStringLiteral("0");
    }
    if (blank(75)) {
        r[75] = QStringLiteral("1");
        r[76].clear();
    }
    for (int c = 1; c <= 4; ++c) {
        // For c = 2 the mode slot is 77 + 21 = 98 and the flags are 99 to 118.
        const int m = classificationModeSlot(c);
        if (blank(m)) {
            r[m] = QStringLiteral("1");
            for (int n = m + 1; n <= m + 20; ++n)
                r[n] = QStringLiteral("0");
        }
    }
    // Comes last because it replaces the repairs above as well; of the old record the tag alone
    // survives.
    if (fullReset)
        r = ResetConditions(r);
    return r;
}

QString SP_CompareConditions(const ConditionRecord &a, const ConditionRecord &b)
{
    for (int n = 1; n < ConditionSlots; ++n) {
        if (n == slot::FirstVisitMonths || n == slot::LastVisitMonths)
            continue;
        if (isFlagSlot(n)) {
            // An empty flag, "0" and " 0" all read as 0 and agree, while in the other slots "" and
            // "0" differ.
            if (leadingNumber(a[n]) != leadingNumber(b[n]))
                return QStringLiteral("NG");
        } else if (a[n] != b[n]) {
            return QStringLiteral("NG");
        }
    }
    return QStringLiteral("OK");
}

} // namespace selection
