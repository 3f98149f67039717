/*
 * Keeps mail campaigns as a database row plus files whose paths derive from the mail number. One
 * number check stands before opening, copying and the delete guard, and turns away missing rows
 * and analysis pack campaigns. Save and copy draw a number from the shared counter, then write the
 * files while a transaction is open and commit the row last, undoing the file changes if that
 * fails. Saving goes on to extract the target list and write the conditions after the commit, so a
 * failure there leaves the campaign itself stored.
 */
#include "email/mailcampaign.h"

#include "common/database.h"
#include "common/files.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/counters.h"
#include "data/tables.h"
#include "email/mailbody.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace email {

namespace {

const QString NoRow = QStringLiteral("該当№のデータはありません。");

QString ok() { return QStringLiteral("OK"); }
QString ng() { return QStringLiteral("NG"); }

bool rowExists(Database &db, const QString &number)
{
    Statement st = db.prepare(tables::selectByKeySql(tables::mailMasterTable()));
    st.bind(QStringLiteral("M6EmlBan"), number);
    return st.next();
}

void ensureFolderOf(const QString &path) { QDir().mkpath(QFileInfo(path).absolutePath()); }

// The body file as it was, to put back when the row cannot be committed.
struct BodyBackup {
    QString path;
    bool existed = false;
    QByteArray bytes;
    // Reads the old content at construction, so it has to be created before the body is written.
    explicit BodyBackup(const QString &p) : path(p)
    {
        QFile f(p);
        existed = f.exists() && f.open(QIODevice::ReadOnly);
        if (existed)
            bytes = f.readAll();
    }
    // A body that did not exist before is removed again, so a failed new campaign leaves no file
    // behind.
    void restore() const
    {
        if (existed)
            textfile::writeFileAtomic(path, bytes);
        else
            QFile::remove(path);
    }
};

} // namespace

// 42 becomes "00042". The width is a minimum, so a six-digit number would not be cut; the callers
// compare with MaxMailNumber first.
QString formatMailNumber(qint32 number) { return QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')); }

QString analysisPackRefusal(const QString &purpose)
{
    QString m = QStringLiteral("このメール番号は分析パックからのものです。");
    // The pointer to the analysis pack menu is added for purposes other than copying.
    if (purpose != QString::fromUtf8(ModeCopy))
        m += QStringLiteral("\r\rここでは、分析パック結果のメールは扱えませんので\r"
                            "分析パックメニューの分析結果からメール準備で行ってください。");
    return m;
}

MailCampaignRow readMailCampaignRow(Database &db, const QString &number)
{
    Statement st = db.prepare(tables::selectByKeySql(tables::mailMasterTable()));
    st.bind(QStringLiteral("M6EmlBan"), number);
    if (!st.next())
        return {ng(), MailMasterRecord{}};
    return {ok(), SP_GetMailMasterRecord(st)};
}

// Status starts as "NG" and turns to "OK" after the last check, so each early return is a refusal
// with its message.
MailNumberCheck SP_CheckMailNumber(Database &db, const QString &numberInput, const QString &purpose)
{
    MailNumberCheck c{ng(), QString(), MailMasterRecord{}};
    if (SP_TrimAll(numberInput).isEmpty()) {
        c.message = QStringLiteral("指定してください");
        return c;
    }
    const MailCampaignRow row = readMailCampaignRow(db, numberInput);
    if (row.status != ok()) {
        c.message = NoRow;
        return c;
    }
    // Filled before the analysis pack test, so the record is present even when that test refuses
    // the number.
    c.record = row.record;
    if (SP_AnalysisPackKind(row.record.M6KihMem) == QLatin1String("BUN")) {
        c.message = analysisPackRefusal(purpose);
        return c;
    }
    c.status = ok();
    return c;
}

OpenedMailCampaign SP_OpenMailCampaign(Database &db, const QString &numberInput, const QString &mode)
{
    OpenedMailCampaign o;
    const MailNumberCheck c = SP_CheckMailNumber(db, numberInput, mode);
    o.status = c.status;
    o.message = c.message;
    o.record = c.record;
    if (c.status != ok())
        return o;
    const QString path = SP_MailConditionFilePath(SP_TrimAll(numberInput));
    o.conditions = QFile::exists(path)
                       ? selection::SP_ReadConditionFile(path, QStringLiteral("EL"))
                       : selection::SP_ResetConditionsForMode(selection::ConditionRecord(), QStringLiteral("EL"));
    o.bodyText = joinMailBody(SP_ReadMailBody(SP_TrimAll(c.record.M6HbnFnm)).lines);
    return o;
}

qint32 SP_CountMailHistory(Database &db, const QString &number)
{
    Statement st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM \"") + tables::mailHistoryTable().name +
                              QStringLiteral("\" WHERE MCEmlBan = ?"));
    st.bind(1, number);
    // COUNT(*) gives a row even when nothing matches, so a campaign without history reads 0 from
    // the column; the other branch covers a query that gives no row.
    return st.next() ? st.int32(0) : 0;
}

QString historyNoticeMessage(qint32 historyCount)
{
    return QStringLiteral("すでにメールを下記件数送信しています。\r") +
           textutil::toFullWidth(SP_FormatRight(historyCount, QStringLiteral("###,##0")).trimmed()) +
           QStringLiteral(" 件\rこのメール番号を削除する事はできません");
}

// "OK" says that the number passed the check, not that it may be deleted: with history rows the
// status stays "OK" while deletable is false, so a caller has to look at both.
DeleteGuard SP_BeginDeleteMailCampaign(Database &db, const QString &numberInput)
{
    DeleteGuard g;
    const MailNumberCheck c = SP_CheckMailNumber(db, numberInput, QString());
    g.status = c.status;
    g.message = c.message;
    g.record = c.record;
    if (c.status != ok())
        return g;
    g.historyCount = SP_CountMailHistory(db, SP_TrimAll(numberInput));
    g.deletable = g.historyCount == 0;
    if (!g.deletable)
        g.message = historyNoticeMessage(g.historyCount);
    return g;
}

DbResult SP_DeleteMailCampaign(Database &db, const QString &number)
{
    const QString key = SP_TrimAll(number);
    // Opened before the count so that the count and the delete belong to one transaction. The
    // refusal below returns before the commit.
    Transaction tx(db);
    // Checked again inside the transaction: a send may have started meanwhile.
    if (const qint32 sent = SP_CountMailHistory(db, key); sent != 0)
        return {ng(), historyNoticeMessage(sent)};
    Statement st = db.prepare(QStringLiteral("DELETE FROM \"") + tables::mailMasterTable().name +
                              QStringLiteral("\" WHERE M6EmlBan = ?"));
    st.bind(1, key);
    // A number without a row deletes nothing and still ends in "OK".
    st.exec();
    tx.commit();
    return {ok(), QString()};
}

MailCampaignSaved SP_SaveMailCampaign(Database &db, const MailCampaignInput &in,
                                      const selection::ExtractionOptions &options)
{
    MailCampaignSaved r{ng(), QString(), QString(), MailMasterRecord{}, 0};
    const QString subject = SP_TrimAll(in.subject);
    // The number check recognises analysis pack campaigns by this same test on the stored subject.
    // A campaign saved with such a subject could not be opened here again.
    if (SP_AnalysisPackKind(subject) == QLatin1String("BUN")) {
        r.message = QStringLiteral("分析パック：という文字は使用できません");
        return r;
    }
    // Refused before anything is written: the file would hold "?" or lose lines.
    r.message = SP_CheckMailBodyText(in.bodyText);
    if (!r.message.isEmpty())
        return r;
    const QStringList lines = SP_SplitLines(in.bodyText);
    const bool isNew = in.mode == QString::fromUtf8(ModeNew);
    if (isNew) {
        // Drawn and committed on its own: after a clash the next save draws the following number.
        const qint32 n = SP_NextNumber(db, QLatin1String(MailNumberKey));
        // 99999 is still accepted. The counter has already moved by the time a higher number is
        // refused.
        if (n > MaxMailNumber) {
            r.message = QStringLiteral("メール番号が99999を超えるため発番できません。");
            return r;
        }
        r.number = formatMailNumber(n);
        // Tested before any file is touched: the body path comes from the number, so going on
        // would overwrite the body of the campaign that holds it.
        if (rowExists(db, r.number)) {
            r.message = QStringLiteral("発番エラー");
            return r;
        }
    } else {
        r.number = SP_TrimAll(in.shownNumber);
    }

    const QString bodyPath = SP_MailBodyFilePath(r.number);
    {
        // The braces end the transaction before the extraction below uses the same database.
        Transaction tx(db);
        MailMasterRecord rec;
        if (!isNew) {
            // Read inside the write so the last-send columns are the ones stored now.
            const MailCampaignRow row = readMailCampaignRow(db, r.number);
            if (row.status != ok()) {
                r.message = NoRow;
                return r;
            }
            // Starting from the stored row keeps the columns that are not assigned below.
            rec = row.record;
        }
        rec.M6EmlBan = r.number;
        rec.M6KihYot = in.plannedDate;
        rec.M6KihMem = subject;
        rec.M6TyuYts = SP_ToLong(in.plannedCountText);
        // Anything other than "2" is stored as "1", so an empty rule means all recipients.
        rec.M6TyuOvf = in.rule == QLatin1String("2") ? QStringLiteral("2") : QStringLiteral("1");
        rec.M6HbnFnm = bodyPath;
        if (isNew) {
            rec.M6PrnYMD.clear();
            rec.M6PrnHMS.clear();
            rec.M6PrnKaz = 0;
        }
        ensureFolderOf(bodyPath);
        // Must come before the write, which replaces the content it saves.
        const BodyBackup backup(bodyPath);
        // A failed write returns before the row is touched, and the atomic write has left the old
        // body in place, so nothing needs restoring.
        if (const QString w = SP_WriteMailBody(bodyPath, lines); w != ok()) {
            r.message = mailBodyWriteMessage(w, bodyPath);
            return r;
        }
        // The new body is already on disk here. Whatever is thrown up to and including the commit
        // brings the old one back and then goes on to the caller.
        try {
            Statement st = db.prepare(isNew ? tables::insertSql(tables::mailMasterTable())
                                            : tables::updateSql(tables::mailMasterTable()));
            SP_PutMailMasterRecord(st, rec);
            st.exec();
            tx.commit();
        } catch (...) {
            backup.restore();
            throw;
        }
        // Set after the commit; the extraction takes its rule and count from this stored row.
        r.record = rec;
    }

    // A fresh target list at every save, then the conditions it was drawn from.
    const QString listPath = SP_MailTargetFilePath(r.number);
    ensureFolderOf(listPath);
    selection::ExtractionOptions opt = options;
    // Replaces whatever screen mode the caller's options carried, which is why they are copied
    // first.
    opt.screenMode = QStringLiteral("EL");
    const bool sample = r.record.M6TyuOvf == QLatin1String("2");
    try {
        // With rule "2" and a planned count of 500 this asks for "RND" with 500; with rule "1" it
        // asks for "NOR" with 0, and the planned count plays no part.
        r.found = selection::SP_RunExtraction(db, QStringLiteral("CR"), in.conditions, listPath,
                                              sample ? QStringLiteral("RND") : QStringLiteral("NOR"),
                                              sample ? r.record.M6TyuYts : 0, opt)
                      .found;
    } catch (const DbError &e) {
        // The message is kept without returning, so the conditions are still written. The result
        // is then "NG" although number and record describe a stored campaign.
        r.message = e.message();
    } catch (const selection::MemberListError &e) {
        r.message = e.message();
    }
    const QString conditionPath = SP_MailConditionFilePath(r.number);
    ensureFolderOf(conditionPath);
    try {
        selection::SP_WriteConditionFile(conditionPath, in.conditions);
    } catch (const selection::ConditionFileError &e) {
        // Takes the place of an extraction message if both steps failed.
        r.message = e.message();
        return r;
    }
    if (!r.message.isEmpty())
        return r; // the extraction failed: the row and the conditions are saved, the list is not
    r.status = ok();
    return r;
}

MailCopySource SP_OpenMailCopy(Database &db, const QString &numberInput)
{
    const MailNumberCheck c = SP_CheckMailNumber(db, numberInput, QString::fromUtf8(ModeCopy));
    MailCopySource src{c.status, c.message, c.record, QString()};
    if (c.status == ok())
        src.bodyText = joinMailBody(SP_ReadMailBody(SP_TrimAll(c.record.M6HbnFnm)).lines);
    return src;
}

MailCampaignSaved SP_CopyMailCampaign(Database &db, const QString &sourceNumber)
{
    MailCampaignSaved r{ng(), QString(), QString(), MailMasterRecord{}, 0};
    // Checked before a number is drawn, so a refused source does not use one up.
    const MailNumberCheck c = SP_CheckMailNumber(db, sourceNumber, QString::fromUtf8(ModeCopy));
    if (c.status != ok()) {
        r.message = c.message;
        return r;
    }
    const qint32 n = SP_NextNumber(db, QLatin1String(MailNumberKey));
    if (n > MaxMailNumber) {
        r.message = QStringLiteral("メール番号が99999を超えるため発番できません。");
        return r;
    }
    r.number = formatMailNumber(n);
    // This must precede the file work: the cleanup below deletes files by the new number and would
    // otherwise take those of an existing campaign.
    if (rowExists(db, r.number)) {
        r.message = QStringLiteral("発番エラー");
        return r;
    }

    const QString source = SP_TrimAll(sourceNumber);
    const QString conditionPath = SP_MailConditionFilePath(r.number);
    const QString bodyPath = SP_MailBodyFilePath(r.number);
    ensureFolderOf(conditionPath);
    ensureFolderOf(bodyPath);
    // The source's conditions (the defaults when its file is missing or foreign).
    selection::ConditionRecord conditions;
    {
        const QString from = SP_MailConditionFilePath(source);
        conditions = QFile::exists(from) ? selection::SP_ReadConditionFile(from, QStringLiteral("EL"))
                                         : selection::SP_ResetConditionsForMode(selection::ConditionRecord(),
                                                                                QStringLiteral("EL"));
    }
    const QStringList lines =
        SP_SplitLines(joinMailBody(SP_ReadMailBody(SP_TrimAll(c.record.M6HbnFnm)).lines));

    // The whole source row is carried over; what follows replaces the key, the body path and the
    // last-send columns.
    MailMasterRecord rec = c.record;
    rec.M6EmlBan = r.number;
    rec.M6HbnFnm = bodyPath;
    rec.M6PrnYMD.clear();
    rec.M6PrnHMS.clear();
    rec.M6PrnKaz = 0;
    // Removing a file that was not written yet does no harm, so this serves a failure at any step
    // below.
    auto removeNewFiles = [&] {
        QFile::remove(conditionPath);
        QFile::remove(bodyPath);
    };
    try {
        // Both files are written before the commit, so the new row is not committed until its
        // conditions and body are in place.
        Transaction tx(db);
        selection::SP_WriteConditionFile(conditionPath, conditions);
        if (const QString w = SP_WriteMailBody(bodyPath, lines); w != ok()) {
            removeNewFiles();
            r.message = mailBodyWriteMessage(w, bodyPath);
            return r;
        }
        Statement st = db.prepare(tables::insertSql(tables::mailMasterTable()));
        SP_PutMailMasterRecord(st, rec);
        st.exec();
        tx.commit();
    } catch (const selection::ConditionFileError &e) {
        removeNewFiles();
        r.message = e.message();
        return r;
    } catch (...) {
        // Other errors, such as those of the database, clean up too but reach the caller as
        // exceptions, while a condition file error becomes a message with "NG".
        removeNewFiles();
        throw;
    }
    r.record = rec;
    r.status = ok();
    return r;
}

} // namespace email
