/*
 * Builds the text lines of a customer's direct-mail, mail and point history, reads keys back out
 * of those lines, and removes chosen rows in two steps. HistoryDeletion::run reads the history,
 * folds the rows that would remain into counts and totals, and keeps the totals with the keys and
 * a snapshot. confirm compares the snapshot again, deletes by key and rewrites the customer row,
 * so it needs a successful run before it and works once per run. The line layout and the key
 * readers depend on the same character positions and have to change together.
 */
#include "customers/historydelete.h"

#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/recordfile.h"
#include "common/trim.h"
#include "data/purchase.h"
#include "data/tables.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace customers {

namespace {

QString q(const tables::Table &t) { return quoteId(t.name); }

// Pads to four digits, so 7 becomes "0007"; the key readers count characters from the line start
// and rely on this width.
QString seq(int n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

// The SQL has to return date, campaign number and memo in this order and take the member as ?1.
// The number is padded or cut to five characters and starts at index 16, after 4 + 1 + 10 + 1
// characters.
QStringList campaignLines(Database &db, const QString &sql, const QString &member)
{
    Statement st = db.prepare(sql);
    st.bind(1, member);
    QStringList out;
    int n = 0;
    while (st.next())
        out << seq(++n) + QLatin1Char(' ') + SP_FormatDateSlash(st.text(0)) + QLatin1Char(' ') +
                   st.text(1).leftJustified(5, QLatin1Char(' '), true) + QLatin1Char(' ') + st.text(2);
    return out;
}

// Count and last date of the campaign rows that remain without the keys.
HistoryCount recount(Database &db, const tables::Table &t, const QString &campaignColumn, const QString &memberColumn,
                     const QString &dateColumn, const QString &member, const QStringList &deleted)
{
    // Table and column names cannot be bound, so they go in as text; the member is bound.
    Statement st = db.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?1")
                                  .arg(campaignColumn, dateColumn, q(t), memberColumn));
    st.bind(1, member);
    HistoryCount c;
    while (st.next()) {
        // One key covers the member's rows with that campaign number together, as in
        // deleteCampaignRows, so the count agrees with what the deletion leaves.
        if (deleted.contains(st.text(0)))
            continue;
        ++c.count;
        // Year-first dates compare correctly as text: "20240305" > "20240110". With no row left
        // the date stays empty.
        if (st.text(1) > c.lastDate)
            c.lastDate = st.text(1);
    }
    return c;
}

void deleteCampaignRows(Database &db, const tables::Table &t, const QString &campaignColumn,
                        const QString &memberColumn, const QString &member, const QStringList &keys)
{
    Statement del = db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?1 AND %3 = ?2").arg(q(t), campaignColumn, memberColumn));
    // One prepared statement serves the whole key list; a key whose row is gone simply deletes
    // nothing.
    for (const QString &k : keys) {
        del.clearBindings();
        del.bind(1, k).bind(2, member);
        del.exec();
    }
}

// Every history row of the member, each as one line of all its columns.
QStringList historySnapshot(Database &db, const QString &member)
{
    // The three tables name their member column differently, hence the pairs.
    const std::pair<const tables::Table *, const char *> tablesOf[] = {
        {&tables::dmHistoryTable(), "MBKaiBan"}, {&tables::mailHistoryTable(), "MCKaiBan"}, {&tables::pointHistoryTable(), "M2CusCod"}};
    QStringList out;
    for (const auto &[t, column] : tablesOf) {
        out << t->name;
        // A fixed row order makes two snapshots comparable line by line.
        Statement st = db.prepare(tables::selectSql(*t) + QStringLiteral(" WHERE %1 = ?1 ORDER BY 1, 2, 3").arg(QLatin1String(column)));
        st.bind(1, member);
        while (st.next()) {
            QStringList cols;
            for (int i = 0; i < st.columnCount(); ++i)
                cols << st.text(i);
            // The separator keeps column borders distinct; without it "ab", "c" and "a", "bc"
            // would join to the same line.
            out << cols.join(QChar(0x1f));
        }
    }
    return out;
}

} // namespace

QStringList dmHistoryLines(Database &db, const QString &member)
{
    // The LEFT JOIN keeps a history row whose campaign has left the master; it just has no memo.
    return campaignLines(db,
                         QStringLiteral("SELECT h.MBPrnYMD, h.MBDmmBan, m.M4KihMem FROM %1 h LEFT JOIN %2 m ON m.M4DmmBan = h.MBDmmBan "
                                        "WHERE h.MBKaiBan = ?1 ORDER BY h.MBPrnYMD DESC, h.MBDmmBan DESC")
                             .arg(q(tables::dmHistoryTable()), q(tables::dmMasterTable())),
                         member);
}

QStringList mailHistoryLines(Database &db, const QString &member)
{
    // Sorted by the mail master's date and number before the history row's own date, unlike the
    // direct-mail list.
    return campaignLines(db,
                         QStringLiteral("SELECT h.MCPrnYMD, h.MCEmlBan, m.M6KihMem FROM %1 h LEFT JOIN %2 m ON m.M6EmlBan = h.MCEmlBan "
                                        "WHERE h.MCKaiBan = ?1 ORDER BY m.M6PrnYMD DESC, m.M6EmlBan DESC, h.MCPrnYMD DESC")
                             .arg(q(tables::mailHistoryTable()), q(tables::mailMasterTable())),
                         member);
}

QString pointOperationLabel(const QString &kind, const QString &returnFlag)
{
    // kinds and labels are parallel lists and must stay in step. A label fills seven half-width
    // columns, " 1:買物" being 3 + 2 x 2, although it is five characters long; the keys are
    // unaffected because date and time stand before it.
    static const QStringList kinds = {"1", "2", "3", "4", "6", "8", "9", "B"};
    static const QStringList labels = {" 1:買物", " 2:Ｐ使", " 3:買消", " 4:Ｐ消", " 6:来Ｐ", " 8:再発", " 9:カ発", " B:カ交"};
    const int i = kinds.indexOf(kind);
    if (i >= 0)
        return labels[i];
    // Kind 0 is told apart by the return flag; with another flag the label is seven blanks.
    if (kind == QLatin1String("0")) {
        if (returnFlag == QLatin1String("1"))
            return QStringLiteral("01:返品");
        if (returnFlag == QLatin1String("2"))
            return QStringLiteral("02:返消");
        return QString(7, QLatin1Char(' '));
    }
    return QStringLiteral(" 不明  ");
}

QStringList pointHistoryLines(Database &db, const QString &member)
{
    const tables::Table &t = tables::pointHistoryTable();
    Statement st = db.prepare(tables::selectSql(t) + QStringLiteral(" WHERE M2CusCod = ?1 ORDER BY M2BuyYmd DESC, M2BuyHks DESC"));
    st.bind(1, member);
    QStringList out;
    int n = 0;
    while (st.next()) {
        const PointHistoryRecord r = SP_GetPointHistoryRecord(st);
        // Padding to six characters keeps the slices below two wide, so a short time leaves blanks
        // and does not shift the columns.
        const QString time = r.M2BuyHks.leftJustified(6, QLatin1Char(' '), true);
        // Shop and terminal keep their columns even when a row lacks them, so the
        // date and time are always read back from the same places.
        out << seq(++n) + QLatin1Char(' ') + r.M2MisBan.leftJustified(4, QLatin1Char(' '), true) + QLatin1Char(' ') +
                   r.M2KikBan.leftJustified(2, QLatin1Char(' '), true) + QLatin1Char(' ') +
                   SP_FormatDateSlash(r.M2BuyYmd) + QLatin1Char(' ') + time.mid(0, 2) + QLatin1Char(':') +
                   time.mid(2, 2) + QLatin1Char(':') + time.mid(4, 2) + QLatin1Char(' ') +
                   pointOperationLabel(r.M2FlgSyu, r.M2FlgHpn) + QLatin1Char(' ') + SP_FormatRight(r.M2BuyGak, "###,###") +
                   QLatin1Char(' ') + SP_FormatRight(r.M2PitCur, "#,###,###") + QLatin1Char(' ') +
                   SP_FormatRight(r.M2PitKon, "#,###,###") + QLatin1Char(' ') +
                   SP_FormatRight(SP_ToLong(r.M2PitUse), "#,###,###") + QStringLiteral("  ") + r.M2KetCod + QLatin1Char(' ');
    }
    return out;
}

// Index 16 is where campaignLines puts the number; trimming takes off its padding, so "0001
// 2024/05/01 12    memo" gives "12".
QString campaignKeyOfLine(const QString &line) { return SP_TrimAll(line.mid(16, 5)); }

// Skips the slashes and colons: "2024/05/01" at index 13 and "13:45:09" at index 24 give
// "20240501" and "134509".
PointKey pointKeyOfLine(const QString &line)
{
    return {line.mid(13, 4) + line.mid(18, 2) + line.mid(21, 2), line.mid(24, 2) + line.mid(27, 2) + line.mid(30, 2)};
}

// Most values are simply replaced, so after the last call they are those of the newest row;
// purchase total and use count are carried on from t. Rows in another order would give a wrong
// last visit, rank and points.
RecomputedTotals SP_HistoryDeletionAccumulateRow(const RecomputedTotals &t, const PointHistoryRecord &row)
{
    RecomputedTotals r = t;
    r.lastVisitDate = row.M2BuyYmd;
    r.lastVisitTime = row.M2BuyHks;
    r.rank = row.M2FlgRnk;
    r.currentPoints = row.M2PitCur;
    r.lifetimePoints = row.M2PitLif;
    r.issuedPoints = row.M2PitKon;
    r.exchangedPoints = SP_ToLong(row.M2PitUse);
    r.lastAmount = row.M2BuyGak;
    // The amount is converted to Currency before scaling, so the multiplication is done in that
    // type.
    const PurchaseTotals p = SP_AccumulatePurchase(row.M2FlgSyu, row.M2FlgHpn, Currency(row.M2BuyGak) * kCurrencyScale,
                                                   PurchaseTotals{t.purchaseTotal, t.useCount});
    r.purchaseTotal = p.total;
    r.useCount = p.count;
    return r;
}

// The last visit date has no text here; the screen puts it into a date box straight from
// RecomputedTotals.
TotalsTexts totalsTexts(const RecomputedTotals &t)
{
    TotalsTexts x;
    x.hour = t.lastVisitTime.mid(0, 2);
    x.minute = t.lastVisitTime.mid(2, 2);
    x.rank = SP_TrimAll(t.rank);
    x.currentPoints = SP_TrimAll(SP_FormatRight(t.currentPoints, "###,###"));
    x.lifetimePoints = SP_TrimAll(SP_FormatRight(t.lifetimePoints, "###,###"));
    x.issuedPoints = SP_TrimAll(SP_FormatRight(t.issuedPoints, "###,###"));
    x.exchangedPoints = SP_TrimAll(SP_FormatRight(t.exchangedPoints, "###,###"));
    x.lastAmount = SP_TrimAll(SP_FormatRight(t.lastAmount, "###,##0"));
    x.useCount = SP_TrimAll(SP_FormatRight(t.useCount, "####"));
    x.purchaseTotal = SP_TrimAll(SP_FormatRightCurrency(t.purchaseTotal, "###,##0"));
    return x;
}

QString historyConfirmQuestion() { return QStringLiteral("履歴を削除してもよろしいですか？"); }
QString historyCancelQuestion() { return QStringLiteral("履歴の削除は中止します。よろしいですか？"); }
QString historyBackQuestion() { return QStringLiteral("処理せずに前画面へ戻ります\rよろしいですか？"); }
// The text promises unchanged data, which holds for both steps: run writes nothing and confirm
// rolls back when it throws.
QString historyFailedMessage(const QString &reason)
{
    return QStringLiteral("履歴を削除できませんでした。データは変更されていません。\r") + reason;
}

// Thrown by confirm as a DbError, so the staff see it appended to historyFailedMessage.
QString historyChangedMessage()
{
    return QStringLiteral("確認中に他のプログラムがこのお客様の履歴を変更しました。\rもう一度、履歴を選んでから削除してください。");
}

DeletionRunResult HistoryDeletion::run(const QString &member, const QStringList &dmKeys, const QStringList &mailKeys,
                                       const std::vector<PointKey> &pointKeys)
{
    // Closed first, so that a run that throws cannot leave an earlier result open to confirm.
    m_open = false;
    // One read transaction, so the snapshot and the recomputation see the same rows.
    Transaction read(m_db);
    DeletionRunResult r;
    r.dm = recount(m_db, tables::dmHistoryTable(), "MBDmmBan", "MBKaiBan", "MBPrnYMD", member, dmKeys);
    r.mail = recount(m_db, tables::mailHistoryTable(), "MCEmlBan", "MCKaiBan", "MCPrnYMD", member, mailKeys);
    const tables::Table &t = tables::pointHistoryTable();
    // Ascending by date and time, because the fold keeps the values of the last row it gets.
    Statement rows = m_db.prepare(tables::selectSql(t) + QStringLiteral(" WHERE M2CusCod = ?1 ORDER BY M2BuyYmd || M2BuyHks"));
    rows.bind(1, member);
    RecomputedTotals totals;
    while (rows.next()) {
        const PointHistoryRecord row = SP_GetPointHistoryRecord(rows);
        // Date and time together are the key, as in the DELETE of confirm, so rows of the member
        // sharing both are left out together.
        if (std::find(pointKeys.begin(), pointKeys.end(), PointKey{row.M2BuyYmd, row.M2BuyHks}) != pointKeys.end())
            continue;
        totals = SP_HistoryDeletionAccumulateRow(totals, row);
    }
    // Lets go of the select before its transaction ends.
    rows = Statement();
    // The customer row holds the total as a 32-bit whole number: 2147483647 passes, 2147483648
    // throws. Checking here means confirm can narrow the value without overflow, and the run stays
    // closed.
    if (totals.purchaseTotal / kCurrencyScale > std::numeric_limits<qint32>::max() ||
        totals.purchaseTotal / kCurrencyScale < std::numeric_limits<qint32>::min())
        throw DbError(QStringLiteral("合計がけた数を超えます。"));
    // Taken in the same transaction as the totals, so it describes the very rows they were worked
    // out from.
    m_snapshot = historySnapshot(m_db, member);
    read.rollback();
    m_member = member;
    m_dmKeys = dmKeys;
    m_mailKeys = mailKeys;
    m_pointKeys = pointKeys;
    m_totals = totals;
    // Set last, once everything confirm needs is stored.
    m_open = true;
    r.totals = totals;
    return r;
}

void HistoryDeletion::confirm(qint16 mailCount, const QString &mailDate, qint16 dmCount, const QString &dmDate)
{
    if (!m_open)
        return;
    // Closed before the first statement that can throw, so a failed confirmation cannot be
    // repeated on old totals.
    m_open = false;
    Transaction tx(m_db);
    // Compared inside the writing transaction, before the first delete; the exception leaves tx
    // uncommitted.
    if (historySnapshot(m_db, m_member) != m_snapshot)
        throw DbError(historyChangedMessage());
    deleteCampaignRows(m_db, tables::dmHistoryTable(), "MBDmmBan", "MBKaiBan", m_member, m_dmKeys);
    deleteCampaignRows(m_db, tables::mailHistoryTable(), "MCEmlBan", "MCKaiBan", m_member, m_mailKeys);
    Statement del = m_db.prepare(QStringLiteral("DELETE FROM %1 WHERE M2CusCod = ?1 AND M2BuyYmd = ?2 AND M2BuyHks = ?3")
                                     .arg(q(tables::pointHistoryTable())));
    for (const PointKey &k : m_pointKeys) {
        del.clearBindings();
        del.bind(1, m_member).bind(2, k.date).bind(3, k.time);
        del.exec();
    }
    // The row is read afresh, so fields not set below keep what other programs saved since run.
    const ReadCustomerResult cur = SP_ReadCustomer(m_db, m_member);
    CustomerRecord r = cur.status == QLatin1String("OK") ? cur.record : SP_ClearCustomerRecord();
    // Needed for the cleared record, which has no member number yet.
    r.M1KaiBan = m_member;
    // Counts and dates of mail and direct mail come from the caller, the values from M1SakHby on
    // from run. If no point row remained, those are empty or zero.
    r.M1SakEka = mailCount;
    r.M1SakDmk = dmCount;
    r.M1SakSfb = mailDate;
    r.M1SakDmH = dmDate;
    r.M1SakHby = m_totals.lastVisitDate;
    r.M1SakHbh = m_totals.lastVisitTime;
    r.M1SakRak = m_totals.rank;
    r.M1SakPoG = m_totals.currentPoints;
    r.M1SakPoL = m_totals.lifetimePoints;
    r.M1SakPoZ = m_totals.issuedPoints;
    r.M1SakPoK = m_totals.exchangedPoints;
    r.M1SakGak = m_totals.lastAmount;
    r.M1SakRgk = qint32(m_totals.purchaseTotal / kCurrencyScale);
    r.M1SakRik = m_totals.useCount;
    // A customer who vanished meanwhile comes back with the recomputed values.
    Statement st = m_db.prepare(cur.status == QLatin1String("OK") ? tables::updateSql(tables::customerTable())
                                                                  : tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(st, r);
    st.exec();
    tx.commit();
}

// Nothing has been written since run, so closing the run is enough.
void HistoryDeletion::cancel() { m_open = false; }

// The file name is joined without a separator, so the work folder setting has to end with one.
QString historyDeletionSettingsPath() { return tav::ctx().settings.workFolder + QStringLiteral("TAVS010.PRM"); }

HistoryDeletionSettings loadHistoryDeletionSettings(const QString &path)
{
    HistoryDeletionSettings s;
    // Member number at 0, seven long, and list choice at 7, one long; the save function writes the
    // same places. Without a readable record the member stays empty and the choice falls back to
    // "1".
    if (auto rec = recfile::readRecord(path, 2560, 1, true)) {
        s.member = SP_TrimAll(rec->text(0, 7));
        s.order = SP_TrimAll(rec->text(7, 1));
    }
    if (s.order.isEmpty())
        s.order = QStringLiteral("1");
    return s;
}

bool saveHistoryDeletionSettings(const HistoryDeletionSettings &s, const QString &path)
{
    return recfile::updateRecord(path, 2560, 1, [&](recfile::Record &rec) {
        rec.setText(0, 7, s.member);
        rec.setText(7, 1, s.order);
    });
}

} // namespace customers
