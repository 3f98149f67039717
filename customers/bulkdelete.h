#pragma once
// Bulk deletion: every customer of a selection deleted with the point, DM and
// e-mail history, all in one transaction, and the run's log kept in the work
// folder as 一括削除結果.TXT. A failure part-way rolls the whole run back and
// leaves the previous log as it was.
#include "selection/conditionrecord.h"
#include "selection/extraction.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class Database;
struct CustomerRecord;

namespace customers {

// Questions of the guard when no condition is set: the first (critical icon)
// and, after Yes, the second (question icon).
QString bulkDeletionGuardFirstQuestion();
QString bulkDeletionGuardSecondQuestion();
// "１，２３４件削除します。" CR "よろしいですか？"
QString bulkDeletionConfirmQuestion(qint32 hits);
inline constexpr const char *BulkDeletionNoHitMessage = "指定条件での件数は０件でした\r";
inline constexpr const char *BulkDeletionNeverRunMessage = "まだ一度も一括削除されていません";

// The two heading lines of the log, and one customer line.
QStringList bulkDeletionLogHeading(const QDateTime &start);
QString bulkDeletionLogLine(int runningNumber, const CustomerRecord &customer);

// <work folder>一括削除結果.TXT
QString bulkDeletionLogPath();

// The extraction of the run into the member list (action "CR", every hit);
// the number of hits. Throws DbError / MemberListError.
qint32 SP_BulkDeletionExtract(Database &db, const selection::ConditionRecord &conditions,
                              const QString &memberListPath,
                              const selection::ExtractionOptions &options = selection::ExtractionOptions());

struct BulkDeletionResult {
    QString status;    // "OK" committed, "NG" rolled back
    QString message;   // for "NG": what went wrong, and that nothing was deleted
    QStringList lines; // the result list (the log)
    qint32 deleted = 0;
    bool logWritten = false;
};

// Deletes the customers of the work table (rows of M1_お客様マスタ) and their
// histories in one transaction, building the log; after the commit writes
// the log file. progress(done, total) after each customer.
BulkDeletionResult SP_BulkDeletionDeleteAll(Database &db, const QString &workTable, qint32 members,
                                            const QString &logPath, const QDateTime &start,
                                            const std::function<void(qint32, qint32)> &progress = {});

// Steps 9 and on of the run: member list into WorkTAVS700P_1 / _2, the
// deletion, then the compaction of the master database (its result not used);
// finishing() just before the compaction.
BulkDeletionResult SP_BulkDeletionDeleteListed(Database &db, const QString &memberListPath, const QString &logPath,
                                               const QDateTime &start,
                                               const std::function<void(qint32, qint32)> &progress = {},
                                               const std::function<void()> &finishing = {});

// The lines written untrimmed to WORK.TXT in the folder; the path, or "" when
// it could not be written.
QString writeWorkCopy(const QStringList &lines, const QString &folder);

} // namespace customers
