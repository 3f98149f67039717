#pragma once
// Joining two customers into one: the survivor keeps its row and takes the
// source's point, direct-mail and e-mail history and its totals; the source's
// row goes. Everything runs in one transaction, so a failure leaves both
// customers exactly as they were.
#include "data/records.h"

#include <QString>
#include <optional>
#include <vector>

class Database;

namespace customers {

// -------------------------------------------------------------- messages
QString mergeNoSuchCustomerMessage();                  // "該当№のデータはありません。"
QString mergeDoneMessage();                            // "結合を行いました"
QString mergeQuestion(const QString &sourceField, const QString &sourceKanjiName);
QString mergeBackQuestion();                           // leaving the confirmation screen
QString mergeFailedMessage(const QString &reason);     // the merge was rolled back

// Checks of F12 on the first screen, in their order. control is the objectName
// of the field that gets the focus; critical says whether the box has the
// critical icon (the missing-customer box has none).
struct MergeCheckProblem {
    QString control;
    QString message;
    bool critical = true;
};
std::optional<MergeCheckProblem> checkMergeNumbers(Database &db, const QString &survivor, const QString &source);

// The number field as it is left: seven digits, "0000000" when no number.
QString memberNumberOnLeave(const QString &typed);

// ------------------------------------------------------------- the merge
struct Recount {
    qint32 count = 0;
    QString lastDate; // "" when there is no row
};

struct MergeOutcome {
    QString status;  // "OK", "NAS" (a customer is missing, nothing started), "NG" (rolled back)
    QString message; // what to show for "NAS" and "NG"
};

// The whole merge in one transaction (a savepoint when the caller holds one).
MergeOutcome mergeCustomers(Database &db, const QString &survivor, const QString &source);

// The steps, for the merge above; they expect its transaction.
// Returns the source's rows left out because the survivor has a visit at the
// same moment; the totals step takes their amounts out of the source's.
std::vector<PointHistoryRecord> SP_MovePointHistory(Database &db, const QString &survivor, const QString &source);
void SP_MoveDmHistory(Database &db, const QString &survivor, const QString &source);
void SP_MoveMailHistory(Database &db, const QString &survivor, const QString &source);
Recount SP_RecountDmHistory(Database &db, const QString &survivor);
Recount SP_RecountMailHistory(Database &db, const QString &survivor);
// Throws std::overflow_error when a count or a sum does not fit its column.
void SP_MergeCustomerTotals(Database &db, const QString &survivor, const QString &source, const Recount &dm,
                            const Recount &mail, const std::vector<PointHistoryRecord> &dropped = {});

// ------------------------------------------------------ settings and card
struct MergeSettings {
    QString survivor, survivorOrder, source, sourceOrder;
    bool operator==(const MergeSettings &) const = default;
};
QString mergeSettingsPath(); // TAVC010.PRM in the work folder
inline constexpr int MergeSettingsRecordLength = 2560;
// A missing file gives empty numbers and order choices "1".
MergeSettings loadMergeSettings(const QString &path = mergeSettingsPath());
bool saveMergeSettings(const MergeSettings &s, const QString &path = mergeSettingsPath());

// Writes the job request for the customer card of one member: device "SCR" or
// "LPT" ("LPT" turns into "SCR" in debug mode).
bool writeCardJobRequest(const QString &device, const QString &memberNumber);
}
#include "common/jobrequest.h"
namespace customers {
tav::JobRequestRecord cardJobRequest(const QString &device, const QString &memberNumber);

} // namespace customers
