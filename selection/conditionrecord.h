#pragma once
// The customer selection conditions: 161 text slots, slot 0 the version tag,
// 28 items each with a mode slot and its value slots. Stored in condition files
// (conditionfile.h), turned into queries (conditionquery.h), run by the
// extraction (extraction.h) and described (conditiondescription.h).
#include <QString>
#include <array>

namespace selection {

inline constexpr int ConditionSlots = 161;
inline constexpr const char *ConditionVersionTag = "V10DUZ";

// Condition modes as stored in an item's mode slot.
inline constexpr const char *ModeUnused = "1";
inline constexpr const char *ModeInclude = "2";
inline constexpr const char *ModeRequired = "3";
inline constexpr const char *ModeExclude = "4";

// Mode slots of the 28 items in slot order.
inline constexpr std::array<int, 28> ModeSlots = {1,  4,  6,  10, 13, 15, 17, 20, 33, 36, 38, 41, 44,  47,
                                                  51, 54, 57, 59, 62, 64, 66, 69, 71, 75, 77, 98, 119, 140};
// First slot of each flag group and its length.
struct FlagGroup {
    int first;
    int count;
};
inline constexpr std::array<FlagGroup, 6> FlagGroups = {
    FlagGroup{21, 12}, FlagGroup{72, 3}, FlagGroup{78, 20}, FlagGroup{99, 20}, FlagGroup{120, 20}, FlagGroup{141, 20}};
// Mode slot of classification n (1 to 4); its 20 flags follow it.
inline constexpr int classificationModeSlot(int n) { return 77 + (n - 1) * 21; }

// Named slots used by the engine.
namespace slot {
inline constexpr int Tag = 0;
inline constexpr int AgeMode = 33, AgeFrom = 34, AgeTo = 35;
inline constexpr int RankMode = 54, RankFrom = 55, RankTo = 56;
inline constexpr int DmPermissionMode = 62, DmPermission = 63;
inline constexpr int MailPermissionMode = 69, MailPermission = 70;
inline constexpr int FirstVisitMonths = 9, LastVisitMonths = 50;
} // namespace slot

struct ConditionRecord {
    std::array<QString, ConditionSlots> values;

    QString &operator[](int i) { return values[size_t(i)]; }
    const QString &operator[](int i) const { return values[size_t(i)]; }
    bool operator==(const ConditionRecord &) const = default;
};

bool isFlagSlot(int n);
bool isModeSlot(int n);

// The defaults in slots 1 to 160; slot 0 kept.
ConditionRecord ResetConditions(const ConditionRecord &record);

// The screen mode the program last gave the condition screen: "DM", "EL",
// "P1" or empty. The condition screen sets it; the readers, the defaults and
// the extraction read it when the caller does not name one.
const QString &currentScreenMode();
void setCurrentScreenMode(const QString &mode);

// The defaults, then what the screen mode forces: "DM" only customers who
// permit direct mail, "EL" only those who permit e-mail.
ConditionRecord SP_ResetConditionsForMode(const ConditionRecord &record,
                                          const QString &screenMode = currentScreenMode());

// A record of an older version repaired: the items it lacked become not used;
// a record without its basic items is reset to the plain defaults.
ConditionRecord SP_NormaliseConditions(const ConditionRecord &record);

// "OK" when both records agree in every compared slot, else "NG". The tag and
// the screen-only month counts are not compared; flags compare by number.
QString SP_CompareConditions(const ConditionRecord &a, const ConditionRecord &b);

} // namespace selection
