#pragma once
// Shop records of TAVE010: the shop code screen's settings file TAVE010.PRM,
// the rules between the detail screen and a row of M3_店番マスタ, saving and
// deleting a row, the split of a looked-up address into the address lines and
// the job request that hands one shop's sheet to TAVE010P.
// No screens here: the forms read their controls into ShopDetailFields and
// show what these routines return.
#include "common/jobrequest.h"
#include "data/records.h"

#include <QString>
#include <optional>

class Database;

namespace shopsettings {

inline constexpr const char *ProgramCode = "TAVE010";
inline constexpr const char *PrintProgramCode = "TAVE010P";
inline constexpr int SettingsRecordLength = 2048;

// Modes of the detail screen.
QString modeAdd();    // "追加"
QString modeUpdate(); // "修正"
QString modeDelete(); // "削除"

// Messages of the shop screens.
QString specifyMessage();      // "指定してください"
QString zeroCodeMessage();     // "０ は指定できません"
QString codeExistsMessage();   // "該当№のデータはすでに存在します。"
QString codeMissingMessage();  // "該当№のデータはありません。"
QString printQuestion();       // "印刷してもよろしいですか？"
QString deleteQuestion();      // "削除してもよろしいですか？"
QString backQuestion();        // "処理せずに前画面へ戻ります" CR "よろしいですか？"
QString postalMissingMessage(); // "該当の郵便番号はありません"
QString unknownShopName();     // "未登録"

// The shop code as the code field shows it once left: its 16-bit value with
// four digits ("12" -> "0012"; letters and "" -> "0000").
QString normaliseShopCode(const QString &typed);

// TAVE010.PRM in the work folder.
QString settingsPath();
struct ShopScreenSettings {
    QString shopCode; // trimmed
    QString order;    // "1" or "2"; "1" when empty
};
// Reads record 1 (the file is created empty when missing).
ShopScreenSettings SP_LoadShopScreenSettings();
// Writes the code (12) and the order (1) into record 1; false when it could not.
bool SP_SaveShopScreenSettings(const ShopScreenSettings &settings);

// What the detail screen holds, as typed.
struct ShopDetailFields {
    QString name, zip1, zip2, address1, address2, address3, phone1, phone2, memo;
    QString smtpServer, account, senderAddress, password, signature;
    QString smtpCode; // "0", "1", "2" (the chosen button)
    QString port;
    bool operator==(const ShopDetailFields &) const = default;
};

// A new shop: every field empty, authentication "1", port "587".
ShopDetailFields emptyShopDetail();
// Screen to row: the code and the fields with their trimming rules.
ShopRecord screenToShopRecord(const QString &shopCode, const ShopDetailFields &fields);
// Row to screen. smtpCode is the stored code as it is ("" reads as "1"); the
// screen leaves its buttons alone for a code other than "0", "1" and "2".
ShopDetailFields shopRecordToScreen(const ShopRecord &record);

// The row of that code, or nothing.
std::optional<ShopRecord> findShop(Database &db, const QString &shopCode);
// Writes the row in one transaction: an update of the row of that code, or a
// new row when it is not (or no longer) there. Throws DbError on failure.
void saveShop(Database &db, const ShopRecord &record);
// Deletes the row of that code; false when there was none.
bool deleteShop(Database &db, const QString &shopCode);

// The address text of a chosen postal entry: city and town trimmed, with the
// prefecture in front for F3 (withPrefecture).
QString postalAddressText(const QString &prefecture, const QString &city, const QString &town,
                          bool withPrefecture);
// Where a looked-up address goes: shorter than half of address line 1 (20
// characters) it goes whole into line 1; else line 1 takes the first 20
// characters and line 2 the rest. Line 2 is left alone in the first case.
struct AddressSplit {
    QString line1;
    std::optional<QString> line2;
    bool focusLine2 = false;
};
AddressSplit splitLookedUpAddress(const QString &address, int line1MaxBytes = 40);

// The job request of the shop sheet: cleared, then caller, device ("LPT"
// becomes the settings' output port), "OUT", output target, first and last code.
tav::JobRequestRecord shopPrintRequest(const tav::JobRequestRecord &current, const QString &shopCode,
                                       const QString &device);

} // namespace shopsettings
