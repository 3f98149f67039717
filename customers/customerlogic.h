#pragma once
// The customer editor's rules apart from its screens: the member number as the
// staff type it, the editor's parameter file, the birth date in era form, the
// full-width form of names and addresses, the input checks before a save, and
// the writes to the customer master.
#include "data/records.h"

#include <QString>
#include <optional>
#include "common/textutil.h"

// Names and addresses are kept in full width.
using textutil::toFullWidth;

class Database;

namespace customers {

// ------------------------------------------------------------ member number
// The number as txtKaiBan shows it once it is left: short numbers get the
// shop-number tail in front when shop-prefixed member numbers are in use.
QString normaliseMemberNumber(const QString &typed, bool shopPrefixed, const QString &shopTail);
// txtYoku as it is left: two digits.
QString normaliseShopTail(const QString &typed);
// Terminal kind 2 with member-number mode 1.
bool usesShopPrefixedNumbers(int terminalKind, int memberNumberMode);

// ----------------------------------------------------------- parameter file
struct EditorParameters {
    QString memberNumber; // txtKaiBan
    QString orderChoice;  // txtJyunb: "1", "2", "3"
    QString shopTail;     // txtYoku
};
QString parameterFilePath(); // TAVA010.PRM in the work folder
inline constexpr int ParameterRecordLength = 2560;
// A missing or short file gives an empty number, order "1" and tail "01".
EditorParameters loadEditorParameters(const QString &path = parameterFilePath());
bool saveEditorParameters(const EditorParameters &p, const QString &path = parameterFilePath());

// --------------------------------------------------------------- birth date
struct BirthBoxes {
    QString era, year, month, day; // txtKhBart_gg, _yy, _mm, _dd
    bool operator==(const BirthBoxes &) const = default;
};
BirthBoxes birthDateToBoxes(const QString &stored);
QString boxesToBirthDate(const BirthBoxes &b);

// ----------------------------------------------------------- text forms
// Shop and terminal numbers as they are left: digits zero-filled to the
// width, anything else unchanged.
QString zeroFilled(const QString &text, int width);
// Hiragana or katakana only (and the long-vowel mark).
bool isKanaText(const QString &text);
// The kana name after one more piece of the kanji name was converted: the
// present text trimmed, double full-width spaces made single, a full-width
// space, the reading in full-width characters.
QString kanaWithReading(const QString &present, const QString &reading);
// "###,##0" amounts and "###,###" points (0 shows empty).
QString amountText(qint64 value);
QString pointText(qint64 value);

// ------------------------------------------------------------ input checks
// What the edit screen holds for the checks.
struct CustomerInput {
    QString sex, era, year, month, day, mailNotice, dmNotice, kanjiName, address1, mailAddress, mailKind, ageBand;
    bool ageBandActive = true; // enabled and shown
};
struct FieldProblem {
    QString control; // objectName of the field that gets the focus
    QString message;
};
// Steps that stop before the e-mail address is looked at; nothing when they pass.
std::optional<FieldProblem> findCustomerInputProblem(const CustomerInput &in);

// The questions of the e-mail steps.
QString mailSyntaxQuestion();
QString domainCaseQuestion();
QString mailKindSuggestion(const QString &kind); // "1:PC   と思われます。" ...
QString blankKindQuestion(const QString &kind);
QString differentKindQuestion(const QString &entered, const QString &kind);

// ----------------------------------------------------------------- writes
// Adds the customer or overwrites its row, in one transaction.
void saveCustomerRow(Database &db, const CustomerRecord &rec);
// The edit screen's save: in one transaction the row is read again and only
// the columns the screen collects are written, each only where the screen's
// value differs from the one shown when the customer was opened. Totals, send
// counts and dates that the card import or a campaign changed meanwhile stay.
// A customer not in the master is added whole.
void saveEditedCustomer(Database &db, const CustomerRecord &edited, const CustomerRecord &opened);
// The customer row, then its point, direct-mail and e-mail history, in one
// transaction: all go or nothing does.
void deleteCustomerCascade(Database &db, const QString &memberNumber);
bool customerExists(Database &db, const QString &memberNumber);

// ------------------------------------------------------------ address fill
struct AddressSplit {
    QString line1;
    std::optional<QString> line2; // set when line 2 is overwritten
};
// Up to half of line 1's byte length in characters goes whole into line 1.
AddressSplit splitAddress(const QString &address, int line1MaxBytes);

} // namespace customers
