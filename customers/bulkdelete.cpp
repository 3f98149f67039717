/*
 * Carries out a bulk deletion on the data side and builds the texts around it, without opening any
 * window. SP_BulkDeletionExtract fills a member list file, and SP_BulkDeletionDeleteListed turns
 * that file into two work tables, hands the second to SP_BulkDeletionDeleteAll and compacts the
 * database after a successful run. All deletes share one transaction, and the log lines are
 * collected in memory while it runs, so the log file is touched only after the commit. Failures
 * come back as status "NG" with a message, except in the extraction, whose exceptions reach the
 * caller.
 */
#include "customers/bulkdelete.h"

#include "common/context.h"
#include "common/csv.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/records.h"
#include "selection/memberlist.h"

#include <QDir>

namespace customers {

QString bulkDeletionGuardFirstQuestion()
{
    return QStringLiteral("条件を指定していない為、全件が削除されます。\r全件削除でよろしいのですか？");
}

QString bulkDeletionGuardSecondQuestion()
{
    return QStringLiteral("本当に\r全件削除でよろしいのですか？");
}

// Thousands are grouped first and the result is then widened, so the separator becomes full width
// together with the digits.
QString bulkDeletionConfirmQuestion(qint32 hits)
{
    return textutil::toFullWidth(textutil::formatNumber(qint64(hits), QStringLiteral("#,##0")))
        + QStringLiteral("件削除します。\rよろしいですか？");
}

QStringList bulkDeletionLogHeading(const QDateTime &start)
{
    return {QStringLiteral("一括削除ログ ") + start.toString(QStringLiteral("yyyy/MM/dd HH:mm")),
            QStringLiteral("会員番号,初回来店日,お名前,住所,メールアドレス")};
}

// The running number and its colon form a field of their own ahead of the five values named in the
// heading: the twelfth customer's line starts with "12:,". Name, address and mail address are
// trimmed before quoting, so padding never ends up inside quotes.
QString bulkDeletionLogLine(int runningNumber, const CustomerRecord &c)
{
    // A comma inside a name or address would shift the columns of the log;
    // such a value is quoted, every ordinary line stays as it always was.
    return QString::number(runningNumber) + QStringLiteral(":,") + csvField(c.M1KaiBan) + QLatin1Char(',')
        + SP_FormatDateSlash(c.M1KhSraB) + QLatin1Char(',') + csvField(SP_TrimAll(c.M1KhNamZ)) + QLatin1Char(',')
        + csvField(SP_TrimAll(c.M1KhADD1)) + QLatin1Char(',') + csvField(SP_TrimAll(c.M1EmaAdr));
}

// The folder setting is joined without a separator, so it has to end with one.
QString bulkDeletionLogPath()
{
    return tav::ctx().settings.workFolder + QStringLiteral("一括削除結果.TXT");
}

// The list written to memberListPath is what the deletion later works from; the returned count
// only serves the caller's no-hit test and question.
qint32 SP_BulkDeletionExtract(Database &db, const selection::ConditionRecord &conditions,
                              const QString &memberListPath, const selection::ExtractionOptions &options)
{
    return selection::SP_RunExtraction(db, QStringLiteral("CR"), conditions, memberListPath, QStringLiteral("NOR"), 0,
                                       options)
        .found;
}

BulkDeletionResult SP_BulkDeletionDeleteAll(Database &db, const QString &workTable, qint32 members,
                                            const QString &logPath, const QDateTime &start,
                                            const std::function<void(qint32, qint32)> &progress)
{
    BulkDeletionResult result;
    QStringList lines = bulkDeletionLogHeading(start);
    try {
        Transaction tx(db);
        const QString mst = QString::fromLatin1(MasterSchema) + QLatin1Char('.');
        // Each table is paired with the column that holds the member number in it. The loop below
        // prepares one delete per pair, so a further history table needs only a further entry
        // here.
        const std::pair<const char *, const char *> targets[] = {
            {"M1_お客様マスタ", "M1KaiBan"},
            {"M2_ポイント履歴", "M2CusCod"},
            {"MB_お客様ＤＭ履歴", "MBKaiBan"},
            {"MC_お客様メール履歴", "MCKaiBan"},
        };
        std::vector<Statement> deletes;
        for (const auto &t : targets)
            deletes.push_back(db.prepare(QStringLiteral("DELETE FROM %1%2 WHERE %3 = ?1")
                                             .arg(mst, quoteId(QString::fromUtf8(t.first)),
                                                  quoteId(QString::fromUtf8(t.second)))));
        // The loop walks the work table while the deletes hit other tables, so the rows being read
        // do not change under it. The order by member number is also the order of the log.
        Statement rows = db.prepare(QStringLiteral("SELECT * FROM main.%1 ORDER BY M1KaiBan").arg(quoteId(workTable)));
        qint32 done = 0;
        while (rows.next()) {
            const CustomerRecord c = SP_GetCustomerRecord(rows);
            // A customer without history is no error: a delete that matches no row simply removes
            // nothing.
            for (Statement &d : deletes) {
                d.bind(1, c.M1KaiBan);
                d.exec();
            }
            ++done;
            if (progress)
                progress(done, members);
            lines << bulkDeletionLogLine(done, c);
        }
        // Dropping the select ends the read before the commit.
        rows = Statement();
        // Any DbError up to here skips the commit. The count and the lines are copied into the
        // result only afterwards, so an "NG" result reports 0 deleted and carries no lines.
        tx.commit();
        result.deleted = done;
    } catch (const DbError &e) {
        result.status = QStringLiteral("NG");
        result.message = QStringLiteral("削除中にエラーが発生しました。削除は取り消されました。\r") + e.message();
        return result;
    }
    result.status = QStringLiteral("OK");
    result.lines = lines;
    QStringList trimmed;
    for (const QString &l : lines)
        trimmed << SP_TrimAll(l);
    // The file gets trimmed copies, while result.lines keeps the lines as built. A failed write
    // does not undo the deletion: status stays "OK", and the message alone tells of the missing
    // log.
    result.logWritten = textfile::writeLines(logPath, trimmed);
    if (!result.logWritten)
        result.message = textfile::failedWriteMessage(QStringLiteral("削除は終了しましたが、処理結果を書き込めませんでした\r") + logPath);
    return result;
}

BulkDeletionResult SP_BulkDeletionDeleteListed(Database &db, const QString &memberListPath, const QString &logPath,
                                               const QDateTime &start,
                                               const std::function<void(qint32, qint32)> &progress,
                                               const std::function<void()> &finishing)
{
    const QString members = QStringLiteral("WorkTAVS700P_1");
    const QString rows = QStringLiteral("WorkTAVS700P_2");
    qint32 count = 0;
    try {
        count = selection::SP_LoadMemberListTable(db, memberListPath, members);
        selection::SP_JoinMemberListWithCustomers(db, members, rows);
    } catch (const DbError &e) {
        return {QStringLiteral("NG"), QStringLiteral("削除中にエラーが発生しました。削除は取り消されました。\r") + e.message()};
    } catch (const selection::MemberListError &e) {
        return {QStringLiteral("NG"), QStringLiteral("削除中にエラーが発生しました。削除は取り消されました。\r") + e.message()};
    }
    // The total given to progress is the number of members loaded from the list, while the running
    // count follows the joined customer rows.
    BulkDeletionResult result = SP_BulkDeletionDeleteAll(db, rows, count, logPath, start, progress);
    if (result.status == QLatin1String("OK")) {
        if (finishing)
            finishing();
        SP_CompactMasterDatabase();
    } // a failed compaction leaves the committed database as it is
    return result;
}

// The folder may come with or without a closing slash.
QString writeWorkCopy(const QStringList &lines, const QString &folder)
{
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString path = dir + QStringLiteral("WORK.TXT");
    return textfile::writeLines(path, lines) ? path : QString();
}

} // namespace customers
