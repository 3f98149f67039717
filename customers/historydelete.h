#pragma once
// Removing chosen history rows of one customer and bringing the customer's
// counts, last dates, points and purchase totals back in line with the rows
// that remain. The run is two-phase: the deletion only reads and works out
// what would remain while the staff look at the recomputed values, so other
// programs can go on saving; confirming deletes and writes the customer row in
// one short transaction that first checks the customer's history is still as
// it was read, withdrawing changes nothing.
#include "common/textutil.h"
#include "data/records.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class Database;

namespace customers {

// ------------------------------------------------------------ list lines
// One line per history row of the member, newest first, numbered "0001" on.
// The campaign number stands at characters 17 to 21; the point lines carry
// shop 6-9, terminal 11-12, date 14-23 and time 25-32.
QStringList dmHistoryLines(Database &db, const QString &member);
QStringList mailHistoryLines(Database &db, const QString &member);
QStringList pointHistoryLines(Database &db, const QString &member);
// The 7-character label of an operation kind and return flag.
QString pointOperationLabel(const QString &kind, const QString &returnFlag);

// Keys read back from the line texts.
QString campaignKeyOfLine(const QString &line);
struct PointKey {
    QString date; // "YYYYMMDD"
    QString time; // "HHMMSS"
    bool operator==(const PointKey &) const = default;
};
PointKey pointKeyOfLine(const QString &line);

// ---------------------------------------------------------- recomputation
struct RecomputedTotals {
    QString lastVisitDate, lastVisitTime, rank;
    qint32 currentPoints = 0, lifetimePoints = 0, issuedPoints = 0, exchangedPoints = 0, lastAmount = 0;
    Currency purchaseTotal = 0;
    qint32 useCount = 0;
    bool operator==(const RecomputedTotals &) const = default;
};
// Folds one remaining row (rows come oldest first).
RecomputedTotals SP_HistoryDeletionAccumulateRow(const RecomputedTotals &t, const PointHistoryRecord &row);

struct HistoryCount {
    qint32 count = 0;
    QString lastDate;
};

// What the detail screen shows after the deletion run.
struct DeletionRunResult {
    HistoryCount dm, mail;
    RecomputedTotals totals;
};

// The detail-screen texts of the recomputed values.
struct TotalsTexts {
    QString hour, minute, rank, currentPoints, lifetimePoints, issuedPoints, exchangedPoints, lastAmount, useCount,
        purchaseTotal;
};
TotalsTexts totalsTexts(const RecomputedTotals &t);

// Messages of the run.
QString historyConfirmQuestion(); // "履歴を削除してもよろしいですか？"
QString historyCancelQuestion();  // "履歴の削除は中止します。よろしいですか？"
QString historyBackQuestion();    // "処理せずに前画面へ戻ります\rよろしいですか？"
QString historyFailedMessage(const QString &reason);

// The message when another program changed the customer's history between
// the run and the confirmation.
QString historyChangedMessage();

// One deletion run on the program's connection. Nothing is written and no
// transaction is open from run() until confirm(); cancel() just forgets it.
class HistoryDeletion {
public:
    explicit HistoryDeletion(Database &db) : m_db(db) {}
    HistoryDeletion(const HistoryDeletion &) = delete;
    HistoryDeletion &operator=(const HistoryDeletion &) = delete;

    // Reads the member's history and works out the counts and totals of the
    // rows that remain without the marked ones (keys no longer there are
    // skipped). A database error is thrown.
    DeletionRunResult run(const QString &member, const QStringList &dmKeys, const QStringList &mailKeys,
                          const std::vector<PointKey> &pointKeys);
    // In one transaction: checks that the history is as run() read it, deletes
    // the marked rows, writes the customer row from the counts the screen holds
    // and the recomputed totals, commits. A database error or a change by
    // another program rolls back and is thrown (DbError); the run is then over.
    void confirm(qint16 mailCount, const QString &mailDate, qint16 dmCount, const QString &dmDate);
    void cancel();
    bool open() const { return m_open; }

private:
    Database &m_db;
    bool m_open = false;
    QString m_member;
    QStringList m_dmKeys, m_mailKeys;
    std::vector<PointKey> m_pointKeys;
    QStringList m_snapshot; // every history row of the member as run() read it
    RecomputedTotals m_totals;
};

// -------------------------------------------------------------- settings
struct HistoryDeletionSettings {
    QString member, order;
    bool operator==(const HistoryDeletionSettings &) const = default;
};
QString historyDeletionSettingsPath(); // TAVS010.PRM in the work folder
HistoryDeletionSettings loadHistoryDeletionSettings(const QString &path = historyDeletionSettingsPath());
bool saveHistoryDeletionSettings(const HistoryDeletionSettings &s, const QString &path = historyDeletionSettingsPath());

} // namespace customers
