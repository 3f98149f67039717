#include "selection/extraction.h"

#include "common/database.h"
#include "common/dates.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "selection/conditionquery.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <optional>
#include <vector>
#include <QSet>

namespace selection {

namespace {

const QString WorkA = QStringLiteral("Work抽出A");
const QString Work2 = QStringLiteral("Work抽出2");
const QString Work3 = QStringLiteral("Work抽出3");
const QString Work4 = QStringLiteral("Work抽出4");
const QString Work5 = QStringLiteral("Work抽出5");
const QString WorkT = QStringLiteral("Work抽出T");
const QString WorkN = QStringLiteral("Work抽出N");
const QString SortTable = QStringLiteral("Sort前");

QString master() { return quoteId(QString::fromUtf8(CustomerMasterTable)); }

void dropTable(Database &db, const QString &table)
{
    db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteId(table)));
}

// The key index of a work table; index names are per database, so each
// table's FRMKEY carries the table's name.
QString keyIndexSql(const QString &table)
{
    return QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (M1KaiBan)")
        .arg(quoteId(table + QStringLiteral("_FRMKEY")), quoteId(table));
}

qint64 countRows(Database &db, const QString &table)
{
    Statement st = db.prepare(QStringLiteral("SELECT COUNT(*) AS \"件数\" FROM %1").arg(quoteId(table)));
    return st.next() ? st.int64(0) : 0;
}

// For the run, a work-database page cache that holds its work tables, so
// copying the selection does not spill pages to the file half-way, and no
// waiting for the disk at the commit: the work database is scratch that the
// menu makes anew at every start, and the master (attached) keeps its own
// safety. The connection's settings come back after the run.
class WorkTablesForRun {
public:
    WorkTablesForRun(Database &db, bool masterReadAgain) : m_db(db)
    {
        m_cache = value(QStringLiteral("main.cache_size"), -2000);
        m_sync = value(QStringLiteral("main.synchronous"), 2);
        db.exec(QStringLiteral("PRAGMA main.cache_size = -65536"));
        // The rank, age and selection steps each read the whole customer
        // master; with its pages kept, only the first reads them from the file.
        // The selection alone reads it once, and a cache that large would only
        // cost the memory it takes.
        if (masterReadAgain) {
            try {
                m_masterCache = value(QStringLiteral("%1.cache_size").arg(QLatin1String(MasterSchema)), -2000);
                db.exec(QStringLiteral("PRAGMA %1.cache_size = -65536").arg(QLatin1String(MasterSchema)));
                m_masterCacheChanged = true;
            } catch (const DbError &) {
                // The master is not attached under its usual name; it keeps its cache.
            }
        }
        // A caller that runs the extraction inside its own transaction (a
        // campaign saved with its list) keeps the safety level it has.
        m_syncChanged = !db.inTransaction();
        if (m_syncChanged) {
            db.exec(QStringLiteral("PRAGMA main.synchronous = OFF"));
            // Nor a rollback journal file made and removed for every run.
            Statement st = db.prepare(QStringLiteral("PRAGMA main.journal_mode"));
            if (st.next())
                m_journal = st.text(0);
            st.reset();
            if (m_journal.compare(QLatin1String("memory"), Qt::CaseInsensitive) == 0)
                m_journal.clear();
            if (!m_journal.isEmpty())
                db.exec(QStringLiteral("PRAGMA main.journal_mode = MEMORY"));
        }
    }
    ~WorkTablesForRun()
    {
        try {
            m_db.exec(QStringLiteral("PRAGMA main.cache_size = %1").arg(m_cache));
            if (m_masterCacheChanged)
                m_db.exec(QStringLiteral("PRAGMA %1.cache_size = %2").arg(QLatin1String(MasterSchema)).arg(m_masterCache));
            if (m_syncChanged)
                m_db.exec(QStringLiteral("PRAGMA main.synchronous = %1").arg(m_sync));
            if (!m_journal.isEmpty())
                m_db.exec(QStringLiteral("PRAGMA main.journal_mode = %1").arg(m_journal));
        } catch (const DbError &) {
        }
    }

private:
    qint64 value(const QString &pragma, qint64 fallback)
    {
        Statement st = m_db.prepare(QStringLiteral("PRAGMA ") + pragma);
        return st.next() ? st.int64(0) : fallback;
    }
    Database &m_db;
    qint64 m_cache = -2000, m_sync = 2, m_masterCache = -2000;
    bool m_syncChanged = false, m_masterCacheChanged = false;
    QString m_journal; // the journal mode before, empty when left alone
};

// Narrows the selection's condition by a rank or age item of the given mode,
// its members in itemTable (empty when the item table could not be built).
void narrowByItem(QString &keep, const QString &mode, const QString &itemTable, bool throughMaster = false)
{
    if (mode == QLatin1String(ModeUnused))
        return;
    if (itemTable.isEmpty()) {
        // A required item that matches nobody leaves nobody.
        if (mode == QLatin1String(ModeRequired))
            keep = QStringLiteral("(%1 AND 0)").arg(keep); // its values stay bound
        return;
    }
    // With most of the master in the item table, reading the master through
    // and testing each row is cheaper than finding each listed member in it.
    const QString in = QStringLiteral("%1 IN (SELECT TmpKaiBan FROM %2)")
                           .arg(throughMaster ? QStringLiteral("+M1KaiBan") : QStringLiteral("M1KaiBan"), quoteId(itemTable));
    if (mode == QLatin1String(ModeInclude))
        keep = QStringLiteral("(%1 OR %2)").arg(keep, in);
    else if (mode == QLatin1String(ModeRequired))
        // Found member by member, the item's own table leads; read through
        // the master, the cheaper tests go first.
        keep = (throughMaster ? QStringLiteral("(%1 AND %2)") : QStringLiteral("(%2 AND %1)")).arg(keep, in);
    else if (mode == QLatin1String(ModeExclude))
        keep = QStringLiteral("(%1 AND NOT %2)").arg(keep, in);
}

// The rank or age item's columns joined to the current table's rows.
QString joinItemTable(Database &db, const QString &current, const QString &itemTable, const QString &joinTable)
{
    const QStringList have = db.columnNames(current);
    QStringList cols{QStringLiteral("c.*")};
    for (const QString &col : db.columnNames(itemTable))
        if (!have.contains(col))
            cols << QStringLiteral("i.") + quoteId(col);
    db.exec(QStringLiteral("CREATE TABLE %1 AS SELECT %2 FROM %3 AS c INNER JOIN %4 AS i ON c.M1KaiBan = i.TmpKaiBan")
                .arg(quoteId(joinTable), cols.join(QStringLiteral(", ")), quoteId(current), quoteId(itemTable)));
    try {
        db.exec(keyIndexSql(joinTable));
    } catch (const DbError &) {
        // A member number twice in the selection; the table works without its key.
    }
    return joinTable;
}

// The member numbers of a work table in member order when every one is plain
// (up to eight ASCII characters): each as its bytes in one integer, the first
// byte highest and zeros after the last, sorted here as the database sorts
// the texts. Nothing when any number is not plain.
std::optional<std::vector<quint64>> plainNumberKeys(Database &db, const QString &table)
{
    std::vector<quint64> keys;
    Statement st = db.prepare(QStringLiteral("SELECT M1KaiBan, typeof(M1KaiBan) = 'text' FROM %1").arg(quoteId(table)));
    while (st.next()) {
        const QByteArrayView number = st.utf8(0);
        bool plain = st.int64(1) != 0 && number.size() <= 8;
        quint64 key = 0;
        for (qsizetype i = 0; plain && i < 8; ++i) {
            const quint8 c = i < number.size() ? quint8(number[i]) : 0;
            plain = i >= number.size() || (c > 0 && c < 0x80);
            key = key << 8 | c;
        }
        if (!plain)
            return std::nullopt;
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The bytes of a plain number's key.
QByteArrayView keyBytes(const quint64 &key, char (&bytes)[8])
{
    qsizetype n = 0;
    for (; n < 8 && quint8(key >> (56 - 8 * n)) != 0; ++n)
        bytes[n] = char(key >> (56 - 8 * n));
    return QByteArrayView(bytes, n);
}

// The member numbers of a work table in member order; anything but plain
// numbers the database sorts.
QStringList memberNumbers(Database &db, const QString &table)
{
    QStringList out;
    if (const auto keys = plainNumberKeys(db, table)) {
        out.reserve(qsizetype(keys->size()));
        char bytes[8];
        for (const quint64 key : *keys)
            out << QString::fromUtf8(keyBytes(key, bytes));
        return out;
    }
    Statement st = db.prepare(QStringLiteral("SELECT M1KaiBan FROM %1 ORDER BY M1KaiBan").arg(quoteId(table)));
    while (st.next())
        out << st.text(0);
    return out;
}

// The list file of a work table's members in member order, plain numbers
// written straight from their bytes; its record count in members.
QByteArray memberListOf(Database &db, const QString &table, const Clock &clock, qint32 &members)
{
    if (const auto keys = plainNumberKeys(db, table)) {
        members = qint32(keys->size());
        char bytes[8];
        return memberListBytes(qsizetype(keys->size()), [&](qsizetype i) { return keyBytes((*keys)[size_t(i)], bytes); }, clock);
    }
    const QStringList numbers = memberNumbers(db, table);
    members = qint32(numbers.size());
    return memberListBytes(numbers, clock);
}

// Gives every selected row a random number and keeps the wanted count of the
// lowest in Sort前, with every row that ties with the last place.
QStringList sampleMembersAtRandom(Database &db, const QString &current, qint32 wanted,
                                  const std::function<double()> &random)
{
    const QString cur = quoteId(current);
    db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN RANS integer").arg(cur));
    QList<qint64> rows;
    {
        Statement st = db.prepare(QStringLiteral("SELECT rowid FROM %1").arg(cur));
        while (st.next())
            rows << st.int64(0);
    }
    Statement upd = db.prepare(QStringLiteral("UPDATE %1 SET RANS = ? WHERE rowid = ?").arg(cur));
    for (qint64 row : rows) {
        const double r = random ? random() : QRandomGenerator::global()->generateDouble();
        upd.bind(1, qint64(qRound64(r * 5000000.0 + 1.0)));
        upd.bind(2, row);
        upd.exec();
    }
    dropTable(db, SortTable);
    db.exec(QStringLiteral("CREATE TABLE %1 (M1KaiBan CHAR(7))").arg(quoteId(SortTable)));
    if (wanted >= 1) {
        Statement ins = db.prepare(QStringLiteral("INSERT INTO %1 (M1KaiBan) SELECT M1KaiBan FROM %2 "
                                                  "WHERE RANS <= (SELECT RANS FROM %2 ORDER BY RANS LIMIT 1 OFFSET ?)")
                                       .arg(quoteId(SortTable), cur));
        ins.bind(1, qint64(wanted) - 1);
        ins.exec();
    }
    return memberNumbers(db, SortTable);
}

constexpr int NoPlainAge = -100000;

// The age of a plain birth date "YYYYMMDD" (digits, a real day of a year from
// 1), as the age routine gives it: the years since, one less before this
// year's birthday, at most 99 (a 29 February birthday counts from 1 March in a
// common year, which comparing month and day gives alike). NoPlainAge for any
// other text, whose age the routine works out with its fall-backs; the
// extraction reads every customer's birth date, and most are plain.
int plainBirthDateAge(const QString &birth, int year, int monthDay)
{
    if (birth.size() != 8)
        return NoPlainAge;
    int digits[8];
    for (int i = 0; i < 8; ++i) {
        const char16_t c = birth.at(i).unicode();
        if (c < u'0' || c > u'9')
            return NoPlainAge;
        digits[i] = c - u'0';
    }
    const int y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int m = digits[4] * 10 + digits[5], d = digits[6] * 10 + digits[7];
    if (y == 0 || !QDate::isValid(y, m, d))
        return NoPlainAge;
    const int age = year - y - (m * 100 + d > monthDay ? 1 : 0);
    return age >= 100 ? 99 : age;
}

} // namespace

ItemStepResult BuildPurchaseRankWorkTable(Database &db, const ConditionRecord &record, const QString &table)
{
    dropTable(db, WorkT);
    dropTable(db, table);
    ItemStepResult r{QStringLiteral("NG"), 0};
    if (record[slot::RankMode] == QLatin1String(ModeUnused))
        return r;
    {
        Statement st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(master()));
        if (!st.next() || st.int64(0) == 0)
            return r;
        r.customers = st.int64(0);
    }
    db.exec(QStringLiteral("CREATE TABLE %1 (TmpKaiBan CHAR(7))").arg(quoteId(table)));
    qint64 from = SP_ToLong(record[slot::RankFrom]);
    qint64 to = SP_ToLong(record[slot::RankTo]);
    if (from <= 0)
        from = 1;
    if (to == 0)
        to = 999999;
    if (to >= from) {
        // Equal totals are told apart by member number, so a run is repeatable.
        Statement ins = db.prepare(QStringLiteral("INSERT INTO %1 (TmpKaiBan) SELECT M1KaiBan FROM %2 "
                                                  "ORDER BY M1SakRgk DESC, M1KaiBan LIMIT ? OFFSET ?")
                                       .arg(quoteId(table), master()));
        ins.bind(1, to - from + 1);
        ins.bind(2, from - 1);
        ins.exec();
    }
    r.members = qint32(countRows(db, table));
    if (r.members > 0)
        r.status = QStringLiteral("OK");
    return r;
}

ItemStepResult BuildAgeWorkTable(Database &db, const ConditionRecord &record, const QString &table, const QDate &today,
                                 const SqlCondition &within)
{
    dropTable(db, WorkN);
    dropTable(db, table);
    ItemStepResult r{QStringLiteral("NG"), 0};
    if (record[slot::AgeMode] == QLatin1String(ModeUnused))
        return r;
    {
        Statement any = db.prepare(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(master()));
        if (!any.next())
            return r;
    }
    db.exec(QStringLiteral("CREATE TABLE %1 (TmpKaiBan CHAR(7), TmpKhBart CHAR(8), TmpKhSraB CHAR(8), "
                           "TmpKhNenS CHAR(2), TmpCulkNr INTEGER)")
                .arg(quoteId(table)));
    const int from = SP_ToInt(record[slot::AgeFrom]);
    int to = SP_ToInt(record[slot::AgeTo]);
    if (to == 0)
        to = 99;
    const int todayMonthDay = today.month() * 100 + today.day();
    auto ageOf = [&](const Statement &st) {
        const QString birth = st.text(1);
        const int age = plainBirthDateAge(birth, today.year(), todayMonthDay);
        return age == NoPlainAge ? int(SP_AgeOf(birth, st.text(2), st.text(3), today)) : age;
    };
    // The customers in the master's own order, as a whole read gives them.
    const QString read = QStringLiteral("SELECT M1KaiBan, M1KhBart, M1KhSraB, M1KhNenS FROM %1").arg(master());
    Statement st = db.prepare(within.isEmpty() ? read : read + QStringLiteral(" WHERE ") + within.sql + QStringLiteral(" ORDER BY rowid"));
    bindParams(st, within.params);
    Statement ins = db.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?)").arg(quoteId(table)));
    while (st.next()) {
        const int age = ageOf(st);
        if (age >= from && age <= to) {
            ins.bind(1, st.text(0));
            ins.bind(2, st.text(1));
            ins.bind(3, st.text(2));
            ins.bind(4, st.text(3));
            ins.bind(5, age);
            ins.exec();
            ++r.members;
        }
    }
    bool inRange = r.members > 0;
    if (!inRange && !within.isEmpty()) {
        // Nobody of the selection, but the item holds when anybody of the
        // master is of those ages.
        Statement all = db.prepare(read);
        while (!inRange && all.next()) {
            const int age = ageOf(all);
            inRange = age >= from && age <= to;
        }
    }
    if (inRange)
        r.status = QStringLiteral("OK");
    return r;
}

ExtractionResult SP_RunExtraction(Database &db, const QString &action, const ConditionRecord &record,
                                  const QString &listPath, const QString &sampling, qint32 wanted,
                                  const ExtractionOptions &options)
{
    ExtractionResult result;
    auto step = [&options](int n) {
        if (options.onStep)
            options.onStep(QStringLiteral("Step  %1").arg(n));
    };
    const bool countOnly = action == QLatin1String("KN");
    if (action == QLatin1String("CR"))
        QFile::remove(listPath);

    const ConditionWhere where = SP_BuildConditionWhere(record, options.today);
    QByteArray list;
    qint32 listed = 0;
    bool writeList = false;
    {
        const WorkTablesForRun settings(db, record[slot::RankMode] != QLatin1String(ModeUnused) ||
                                                record[slot::AgeMode] != QLatin1String(ModeUnused));
        Transaction tr(db);
        for (const QString &t : {WorkA, Work2, Work3, Work4, Work5})
            dropTable(db, t);

        // Every item narrows one statement over the customer master, so only the
        // customers that stay are copied, and of them only the member number, the
        // one column the later steps and the list read: the exclusions and
        // refusals test every row alike inside the statement.
        step(1);
        const QString rankMode = record[slot::RankMode], ageMode = record[slot::AgeMode];
        const ItemStepResult rank = BuildPurchaseRankWorkTable(db, record, Work2);
        const bool rankOk = rank.status == QLatin1String("OK");
        QString keep = where.selection.isEmpty() ? QStringLiteral("1") : QStringLiteral("(") + where.selection.sql + QStringLiteral(")");
        QList<QVariant> params = where.selection.params;
        narrowByItem(keep, rankMode, rankOk ? Work2 : QString(), qint64(rank.members) * 2 >= rank.customers);
        QString rest;
        if (!where.exclusion.isEmpty()) {
            rest += QStringLiteral(" AND NOT ifnull((") + where.exclusion.sql + QStringLiteral("), 0)");
            params += where.exclusion.params;
        }
        // Only customers who permit the mailing; a customer without a value stays.
        if (options.screenMode == QLatin1String("DM"))
            rest += QStringLiteral(" AND NOT ifnull(M1DmmOsr <> '1', 0)");
        else if (options.screenMode == QLatin1String("EL"))
            rest += QStringLiteral(" AND NOT ifnull(M1EmaOsr <> '1', 0)");
        // A required or excluded age only matters for the customers the other
        // items keep, so only their ages are worked out; an included age adds
        // customers of its own and needs everybody's.
        SqlCondition ageWithin;
        if (ageMode == QLatin1String(ModeRequired) || ageMode == QLatin1String(ModeExclude))
            ageWithin = SqlCondition{keep + rest, params};
        result.status = BuildAgeWorkTable(db, record, Work4, options.today, ageWithin).status;
        const bool ageOk = result.status == QLatin1String("OK");
        narrowByItem(keep, ageMode, ageOk ? Work4 : QString());
        keep += rest;
        Statement copy = db.prepare(QStringLiteral("CREATE TABLE %1 AS SELECT M1KaiBan FROM %2 WHERE ").arg(quoteId(WorkA), master()) + keep);
        bindParams(copy, params);
        copy.exec();

        // The key of the member numbers is made only for a join on them; the
        // list sorts them by itself.
        step(2);
        QString current = WorkA;
        if ((rankOk && rankMode == QLatin1String(ModeRequired)) || (ageOk && ageMode == QLatin1String(ModeRequired)))
            db.exec(keyIndexSql(WorkA));

        step(3);
        if (rankOk && rankMode == QLatin1String(ModeRequired))
            current = joinItemTable(db, current, Work2, Work3);

        step(4);
        if (ageOk && ageMode == QLatin1String(ModeRequired))
            current = joinItemTable(db, current, Work4, Work5);

        step(5);
        step(6);
        step(7);
        result.found = qint32(countRows(db, current));
        result.currentTable = current;

        if (!countOnly && result.found > 0) {
            step(8);
            if (sampling == QLatin1String("RND") && result.found > wanted) {
                const QStringList sampled = sampleMembersAtRandom(db, current, wanted, options.random);
                listed = qint32(sampled.size());
                list = memberListBytes(sampled, options.clock);
            } else {
                list = memberListOf(db, current, options.clock, listed);
            }
            writeList = true;
        }
        tr.commit();
    }
    if (writeList) {
        QFile::remove(listPath);
        // The list is made again from the master at every run; it is not
        // worth waiting for the disk.
        if (!textfile::writeRebuiltFileAtomic(listPath, list))
            throw MemberListError(textfile::failedWriteMessage(QStringLiteral("対象者リストに書き込めません: ") + listPath));
        result.written = listed;
    }
    return result;
}

} // namespace selection
