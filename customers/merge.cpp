/*
 * Merges one customer, the source, into another, the survivor, and deletes the source's record.
 * The history rows move first, then the campaign histories are recounted, and last the customer
 * totals are combined, all inside one transaction. Point rows that collide with the survivor's own
 * are handed from the move to the totals step, which takes them off the source's sums. Around this
 * stand the check of the two typed numbers, the screen messages, the remembered settings and the
 * job request for the card.
 */
#include "customers/merge.h"

#include "common/context.h"
#include "common/database.h"
#include "common/jobrequest.h"
#include "common/recordfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/purchase.h"
#include "data/tables.h"

#include <limits>
#include <stdexcept>

namespace customers {

namespace {

QString tableName(const tables::Table &t) { return quoteId(t.name); }

bool customerExists(Database &db, const QString &member)
{
    Statement st = db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE M1KaiBan = ?1").arg(tableName(tables::customerTable())));
    st.bind(1, member);
    return st.next();
}

// Adds in 64 bits so that two 32-bit values cannot wrap before the range test. 2147483600 + 100
// gives 2147483700, above the limit of 2147483647, and throws; mergeCustomers turns that into an
// "NG" outcome.
qint32 checkedSum(qint64 a, qint64 b, const char *what)
{
    const qint64 s = a + b;
    if (s > std::numeric_limits<qint32>::max() || s < std::numeric_limits<qint32>::min())
        throw std::overflow_error(what);
    return qint32(s);
}

// Only the upper bound is tested, because the counts passed in come from counting rows. 32767
// passes and 32768 throws.
qint16 checkedCount(qint32 n, const char *what)
{
    if (n > std::numeric_limits<qint16>::max())
        throw std::overflow_error(what);
    return qint16(n);
}

// One history table of a campaign kind: DM or e-mail.
struct HistoryTable {
    // Must stay a reference to the shared table object: moveHistory compares its address to decide
    // which record type to read and write.
    const tables::Table &table;
    QString campaignColumn, memberColumn, dateColumn;
};
HistoryTable dmTable() { return {tables::dmHistoryTable(), "MBDmmBan", "MBKaiBan", "MBPrnYMD"}; }
HistoryTable mailTable() { return {tables::mailHistoryTable(), "MCEmlBan", "MCKaiBan", "MCPrnYMD"}; }

// Moves the source's rows of one campaign history to the survivor. If the source has campaigns 3
// and 5 and the survivor has 5, row 3 is copied under the survivor's number, row 5 is skipped, and
// both source rows are then deleted.
void moveHistory(Database &db, const HistoryTable &h, const QString &survivor, const QString &source)
{
    const QString name = tableName(h.table);
    Statement read = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1 ORDER BY %4")
                                    .arg(h.campaignColumn, name, h.memberColumn, h.campaignColumn));
    read.bind(1, source);
    // The campaign numbers are all collected before the first insert, so the scan does not run
    // over the table while it is being changed.
    QStringList campaigns;
    while (read.next())
        campaigns << read.text(0);
    if (campaigns.isEmpty())
        return;
    // A campaign the survivor already has keeps the survivor's own row.
    Statement exists = db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?1 AND %3 = ?2").arg(name, h.campaignColumn, h.memberColumn));
    Statement insert = db.prepare(tables::insertSql(h.table));
    Statement row = db.prepare(tables::selectByKeySql(h.table));
    for (const QString &c : campaigns) {
        // The prepared statement is used again for each campaign and must be reset before new
        // values are bound.
        exists.reset();
        exists.clearBindings();
        exists.bind(1, c).bind(2, survivor);
        if (exists.next())
            continue;
        row.reset();
        row.clearBindings();
        row.bind(h.campaignColumn, c).bind(h.memberColumn, source);
        if (!row.next())
            continue;
        // The whole record is read and written back with only the member number replaced, so the
        // other fields of the history row come along.
        if (&h.table == &tables::dmHistoryTable()) {
            DmHistoryRecord r = SP_GetDmHistoryRecord(row);
            r.MBKaiBan = survivor;
            SP_PutDmHistoryRecord(insert, r);
        } else {
            MailHistoryRecord r = SP_GetMailHistoryRecord(row);
            r.MCKaiBan = survivor;
            SP_PutMailHistoryRecord(insert, r);
        }
        insert.exec();
    }
    // This also removes the rows that were skipped as duplicates, leaving no history under the
    // source's number.
    Statement del = db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(name, h.memberColumn));
    del.bind(1, source);
    del.exec();
}

// Counts the survivor's rows and finds the latest date in one pass. A row with an empty date still
// counts but cannot become the last date. The result covers the source's rows only if the move has
// already been done.
Recount recount(Database &db, const HistoryTable &h, const QString &survivor)
{
    Statement st = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1").arg(h.dateColumn, tableName(h.table), h.memberColumn));
    st.bind(1, survivor);
    Recount r;
    while (st.next()) {
        ++r.count;
        const QString d = st.text(0);
        if (d > r.lastDate) // by character code, as the dates are stored
            r.lastDate = d;
    }
    return r;
}

} // namespace

QString mergeNoSuchCustomerMessage() { return QStringLiteral("該当№のデータはありません。"); }
QString mergeDoneMessage() { return QStringLiteral("結合を行いました"); }
// Expects the number and name of the source, since that is the customer whose data the question
// announces as deleted.
QString mergeQuestion(const QString &sourceField, const QString &sourceKanjiName)
{
    return QStringLiteral("会員番号:") + sourceField + QStringLiteral("\r") + sourceKanjiName +
           QStringLiteral("\rのデータは削除されます。よろしいですか？");
}
QString mergeBackQuestion() { return QStringLiteral("処理せずに前画面へ戻ります\rよろしいですか？"); }
QString mergeFailedMessage(const QString &reason)
{
    return QStringLiteral("結合できませんでした。データは変更されていません。\r") + reason;
}

// Pads the number with leading zeros to seven digits, so "42" becomes "0000042". Seven is a
// minimum width: a longer number is not cut.
QString memberNumberOnLeave(const QString &typed)
{
    return QStringLiteral("%1").arg(qint64(SP_ToLong(SP_TrimAll(typed))), 7, 10, QLatin1Char('0'));
}

// Returns the first problem found, together with the name of the field it belongs to, or nullopt
// when the merge may go on. The numbers are compared as text after trimming, so "42" and "0000042"
// count as different here.
std::optional<MergeCheckProblem> checkMergeNumbers(Database &db, const QString &survivor, const QString &source)
{
    const QString a = SP_TrimAll(survivor), b = SP_TrimAll(source);
    if (a.isEmpty())
        return MergeCheckProblem{QStringLiteral("txtKaiBan"), QStringLiteral("指定してください")};
    if (b.isEmpty())
        return MergeCheckProblem{QStringLiteral("txtKaiBan2"), QStringLiteral("指定してください")};
    if (a == b)
        return MergeCheckProblem{QStringLiteral("txtKaiBan2"), QStringLiteral("２つとも同じ番号は指定できません")};
    // The database is asked only once both numbers are present and differ.
    if (!customerExists(db, a))
        return MergeCheckProblem{QStringLiteral("txtKaiBan"), mergeNoSuchCustomerMessage(), false};
    if (!customerExists(db, b))
        return MergeCheckProblem{QStringLiteral("txtKaiBan2"), mergeNoSuchCustomerMessage(), false};
    return std::nullopt;
}

// Moves the point history and returns the source rows that could not be moved because the survivor
// has a row with the same date and time. The caller needs them to correct the totals, as they are
// gone from the table afterwards.
std::vector<PointHistoryRecord> SP_MovePointHistory(Database &db, const QString &survivor, const QString &source)
{
    const tables::Table &t = tables::pointHistoryTable();
    Statement read = db.prepare(tables::selectSql(t) + QStringLiteral(" WHERE M2CusCod = ?1 ORDER BY M2BuyYmd, M2BuyHks"));
    read.bind(1, source);
    // All rows are held in memory before any insert into the same table.
    std::vector<PointHistoryRecord> rows;
    while (read.next())
        rows.push_back(SP_GetPointHistoryRecord(read));
    std::vector<PointHistoryRecord> dropped;
    if (rows.empty())
        return dropped;
    Statement exists = db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE M2CusCod = ?1 AND M2BuyYmd = ?2 AND M2BuyHks = ?3")
                                      .arg(tableName(t)));
    Statement insert = db.prepare(tables::insertSql(t));
    for (PointHistoryRecord r : rows) {
        exists.reset();
        exists.clearBindings();
        exists.bind(1, survivor).bind(2, r.M2BuyYmd).bind(3, r.M2BuyHks);
        if (exists.next()) {
            dropped.push_back(r); // the survivor's own visit at that moment stays
            continue;
        }
        // The old member number has to be saved before the next line overwrites it. A row of
        // 0000020 merged into 0000010 ends with M2CusCod 0000010 and M2KetCod 0000020.
        r.M2KetCod = r.M2CusCod;
        r.M2CusCod = survivor;
        SP_PutPointHistoryRecord(insert, r);
        insert.exec();
    }
    // Deletes moved and dropped rows alike; from here on the dropped ones exist only in the
    // returned vector.
    Statement del = db.prepare(QStringLiteral("DELETE FROM %1 WHERE M2CusCod = ?1").arg(tableName(t)));
    del.bind(1, source);
    del.exec();
    return dropped;
}

void SP_MoveDmHistory(Database &db, const QString &survivor, const QString &source)
{
    moveHistory(db, dmTable(), survivor, source);
}
void SP_MoveMailHistory(Database &db, const QString &survivor, const QString &source)
{
    moveHistory(db, mailTable(), survivor, source);
}
Recount SP_RecountDmHistory(Database &db, const QString &survivor) { return recount(db, dmTable(), survivor); }
Recount SP_RecountMailHistory(Database &db, const QString &survivor) { return recount(db, mailTable(), survivor); }

// Writes the combined record under the survivor's number and deletes the source. The recounts must
// have been taken after the histories moved, because they replace the stored counts instead of
// being added to them.
void SP_MergeCustomerTotals(Database &db, const QString &survivor, const QString &source, const Recount &dm,
                            const Recount &mail, const std::vector<PointHistoryRecord> &dropped)
{
    const ReadCustomerResult src = SP_ReadCustomer(db, source);
    const ReadCustomerResult sur = SP_ReadCustomer(db, survivor);
    // Throwing here makes mergeCustomers leave its transaction before the commit.
    if (src.status != QLatin1String("OK") || sur.status != QLatin1String("OK"))
        throw DbError(mergeNoSuchCustomerMessage());
    // The rows left out do not count twice: what the purchase rules counted
    // for each (a visit only for a purchase, the signed amount of a purchase,
    // cancellation or return) and the points it moved come off what the
    // source brings.
    CustomerRecord s = src.record;
    for (const PointHistoryRecord &d : dropped) {
        // A blank or non-numeric M2PitUse converts to 0.
        const qint64 issued = d.M2PitKon, used = d.M2PitUse.toLongLong();
        // Starting from empty totals yields the share of this one row. The amount is scaled up for
        // the call, and the result is divided by the same scale again below.
        const PurchaseTotals counted =
            SP_AccumulatePurchase(d.M2FlgSyu, d.M2FlgHpn, Currency(d.M2BuyGak) * kCurrencyScale, PurchaseTotals{});
        s.M1SakRgk = checkedSum(s.M1SakRgk, -(counted.total / kCurrencyScale), "M1SakRgk");
        s.M1SakRik = checkedSum(s.M1SakRik, -qint64(counted.count), "M1SakRik");
        // The signs reverse the row's effect. For a dropped purchase of 1500 with 15 points issued
        // and 100 used, counted as one visit, M1SakRgk falls by 1500, M1SakRik by 1 and M1SakPoL
        // by 15, while M1SakPoG rises by 100 - 15 = 85.
        s.M1SakPoG = checkedSum(s.M1SakPoG, used - issued, "M1SakPoG");
        s.M1SakPoL = checkedSum(s.M1SakPoL, -issued, "M1SakPoL");
    }
    CustomerRecord r = sur.record;
    // With 5 mails for the survivor, 3 for the source and one campaign in common, the recount
    // gives 7, where adding the stored counts would give 8.
    r.M1SakEka = checkedCount(mail.count, "M1SakEka");
    r.M1SakSfb = mail.lastDate;
    r.M1SakDmk = checkedCount(dm.count, "M1SakDmk");
    r.M1SakDmH = dm.lastDate;
    r.M1SakRgk = checkedSum(r.M1SakRgk, s.M1SakRgk, "M1SakRgk");
    r.M1SakRik = checkedSum(r.M1SakRik, s.M1SakRik, "M1SakRik");
    // The five fields are taken over together so that they all describe the same customer's visit.
    // On a tie the survivor keeps its own.
    if (r.M1SakHby + r.M1SakHbh < s.M1SakHby + s.M1SakHbh) {
        r.M1SakHby = s.M1SakHby;
        r.M1SakHbh = s.M1SakHbh;
        r.M1SakGak = s.M1SakGak;
        r.M1SakPoZ = s.M1SakPoZ;
        r.M1SakPoK = s.M1SakPoK;
    }
    r.M1SakPoG = checkedSum(r.M1SakPoG, s.M1SakPoG, "M1SakPoG");
    r.M1SakPoL = checkedSum(r.M1SakPoL, s.M1SakPoL, "M1SakPoL");
    Statement upd = db.prepare(tables::updateSql(tables::customerTable()));
    SP_PutCustomerRecord(upd, r);
    upd.exec();
    // The source's record goes last, after its values have been read and written into the
    // survivor.
    Statement del = db.prepare(QStringLiteral("DELETE FROM %1 WHERE M1KaiBan = ?1").arg(tableName(tables::customerTable())));
    del.bind(1, source);
    del.exec();
}

// Expects two different, already trimmed numbers; checkMergeNumbers is the place where equal ones
// are turned away. Database errors and overflows do not escape but come back as "NG" with a
// message.
MergeOutcome mergeCustomers(Database &db, const QString &survivor, const QString &source)
{
    try {
        // Tested before the transaction begins, so a missing customer gives "NAS" with nothing
        // written.
        if (!customerExists(db, survivor) || !customerExists(db, source))
            return {QStringLiteral("NAS"), mergeNoSuchCustomerMessage()};
        Transaction tr(db);
        // The order matters: the recounts must see the moved rows, and the totals need both the
        // recounts and the dropped visits. An exception in any step skips the commit.
        const std::vector<PointHistoryRecord> dropped = SP_MovePointHistory(db, survivor, source);
        SP_MoveDmHistory(db, survivor, source);
        SP_MoveMailHistory(db, survivor, source);
        const Recount dm = SP_RecountDmHistory(db, survivor);
        const Recount mail = SP_RecountMailHistory(db, survivor);
        SP_MergeCustomerTotals(db, survivor, source, dm, mail, dropped);
        tr.commit();
        return {QStringLiteral("OK"), mergeDoneMessage()};
    } catch (const DbError &e) {
        return {QStringLiteral("NG"), mergeFailedMessage(e.message())};
    } catch (const std::overflow_error &) {
        return {QStringLiteral("NG"), mergeFailedMessage(QStringLiteral("合計がけた数を超えます。"))};
    }
}

// The file name is appended directly, so the work folder setting has to end with its own
// separator.
QString mergeSettingsPath() { return tav::ctx().settings.workFolder + QStringLiteral("TAVC010.PRM"); }

// The record holds the survivor's number at 0, its order at 7, the source's number at 8 and its
// order at 15, sixteen positions in all. Without a record the numbers stay empty.
MergeSettings loadMergeSettings(const QString &path)
{
    MergeSettings s;
    if (auto rec = recfile::readRecord(path, MergeSettingsRecordLength, 1, true)) {
        s.survivor = SP_TrimAll(rec->text(0, 7));
        s.survivorOrder = SP_TrimAll(rec->text(7, 1));
        s.source = SP_TrimAll(rec->text(8, 7));
        s.sourceOrder = SP_TrimAll(rec->text(15, 1));
    }
    // Applies both when no record was read and when the stored value is blank.
    if (s.survivorOrder.isEmpty())
        s.survivorOrder = QStringLiteral("1");
    if (s.sourceOrder.isEmpty())
        s.sourceOrder = QStringLiteral("1");
    return s;
}

// Offsets and lengths must match those in loadMergeSettings, or the fields are read back shifted.
bool saveMergeSettings(const MergeSettings &s, const QString &path)
{
    return recfile::updateRecord(path, MergeSettingsRecordLength, 1, [&](recfile::Record &rec) {
        rec.setText(0, 7, s.survivor);
        rec.setText(7, 1, s.survivorOrder);
        rec.setText(8, 7, s.source);
        rec.setText(15, 1, s.sourceOrder);
    });
}

bool writeCardJobRequest(const QString &device, const QString &memberNumber)
{
    return tav::WriteJobRequest(cardJobRequest(device, memberNumber));
}

tav::JobRequestRecord cardJobRequest(const QString &device, const QString &memberNumber)
{
    const auto &c = tav::ctx();
    QString dev = device;
    // With the debug switch at 1, "LPT" is redirected to "SCR"; other devices pass unchanged.
    if (dev == QLatin1String("LPT") && c.settings.debugSwitch == 1)
        dev = QStringLiteral("SCR");
    // When no request can be opened, an empty record serves as the start. Clearing comes before
    // the fields are set, so that no values of an earlier job remain and the new ones are not
    // wiped.
    tav::JobRequestRecord req = tav::SP_ClearJobRequest(tav::SP_OpenJobRequest(tav::JobLayout::Report).value_or(tav::JobRequestRecord()));
    req.setField(1, QStringLiteral("TAVC010"));
    req.setField(2, dev);
    req.setField(3, QStringLiteral("OUT"));
    req.setField(4, c.settings.outputTarget);
    req.setField(5, memberNumber);
    req.setField(6, memberNumber);
    return req;
}

} // namespace customers
