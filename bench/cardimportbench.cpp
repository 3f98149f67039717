// The card import of a kind-1 terminal file against a bare SQLite program in
// the same run: the bare program reads the same records, decodes them, adds
// the history rows it has not seen and upserts the customer rows, in one
// transaction, and the two databases must come out the same, every column of
// every row. Each member has a name of their own. Both sides start from a
// copy of the same database, made before the timing. The sides run
// alternately, best of five each, on wall and processor time. Prints both,
// the ratios and each case's own memory growth; exits 1 when the import takes
// more than 1.5 times the bare program, its memory grows with the records, or
// the databases differ. The cases: members coming back (ten visits each), a
// first import where every record brings a new member, the same with one
// customer the shop typed in before, and a month's card of known and new
// members into a full table (see main).
#include "bench/benchkit.h"
#include "common/codec.h"
#include "common/database.h"
#include "common/textutil.h"
#include "data/records.h"
#include "data/tables.h"
#include "import/cardimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <ctime>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

using cardimport::CardRecordLength;

// Every member a name of their own, as on a shop's real cards: the family
// name and a given name spelt from the member's number.
QByteArray memberName(int member)
{
    static const QString kana = QStringLiteral("ｱｲｳｴｵｶｷｸｹｺ");
    QString given;
    for (char c : QByteArray::number(member))
        given += kana.at(c - '0');
    return codec::toSjis(QStringLiteral("ﾔﾏﾀﾞ ") + given).leftJustified(16, ' ', true);
}

// Record i of a card for members whose visits on it come after firstVisit
// earlier ones.
QByteArray record(int i, int members, int firstVisit)
{
    QByteArray r(CardRecordLength, '\0');
    const int member = i % members + 1;
    const int visit = firstVisit + i / members; // each member's n-th visit, a distinct day and time
    qToBigEndian<qint32>(member, r.data());
    qToBigEndian<qint32>(1000 + i % 5000, r.data() + 4);
    qToBigEndian<qint32>(10 + i % 50, r.data() + 8);
    qToBigEndian<qint32>(i % 900, r.data() + 12);
    qToBigEndian<qint32>(i % 90000, r.data() + 16);
    qToBigEndian<qint32>(0, r.data() + 20);
    qToBigEndian<qint16>(7, r.data() + 32);
    qToBigEndian<qint16>(qint16(visit + 1), r.data() + 40);
    const quint8 b[] = {24, quint8(1 + visit / 28 % 12), quint8(1 + visit % 28), quint8(9 + member % 10),
                        quint8(member / 10 % 60), quint8(member / 600 % 60), 1, quint8(member % 5), 1};
    for (int k = 0; k < 9; ++k)
        r[46 + k] = char(b[k]);
    r.replace(62, 16, memberName(member));
    return r;
}

void writeCard(const QString &folder, int records, int members, int firstVisit = 0)
{
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("000701.DAT"));
    f.open(QIODevice::WriteOnly);
    for (int i = 0; i < records; ++i)
        f.write(record(i, members, firstVisit));
    QFile mng(folder + QStringLiteral("000701.MNG"));
    mng.open(QIODevice::WriteOnly);
    mng.write(QByteArray(256, '\0'));
}

// Both sides stamp the rows with the same moment, so every column compares.
const QDateTime RunStamp(QDate(2024, 3, 9), QTime(10, 11, 12));

// Into the database at dbPath, made before.
double viaImport(const QString &dbPath, const QString &card, const QString &work, qint32 &added)
{
    auto db = Database::open(dbPath);
    cardimport::CardImportRequest req;
    req.terminalKind = 1;
    req.sourceFolder = card;
    req.fileName = QStringLiteral("000701.DAT");
    req.workFolder = work;
    req.now = RunStamp;
    QElapsedTimer t;
    t.start();
    const cardimport::CardImportResult r = cardimport::ImportTerminalFile(*db, req);
    const double s = t.nsecsElapsed() / 1e9;
    if (r.status != QLatin1String("OK"))
        std::fprintf(stderr, "import: %s\n", qPrintable(r.message));
    added = r.added;
    return s;
}

// The same fields the import stores, read straight from the record.
struct Bare {
    char member[16], ymd[16], hms[16], hour[8], yob[8], shop[8], rank[8];
    const char *name;
    int amount, issued, current, lifetime, visits;
    int op;
};

// The names met, by their raw field: a member comes back on many records, and
// converting the same sixteen bytes each time is work a careful program keeps
// once, bounded as the import bounds its own.
class NameCache {
public:
    const char *text(const char *raw)
    {
        const QByteArray key = QByteArray::fromRawData(raw, 16);
        auto it = m_names.constFind(key);
        if (it == m_names.constEnd()) {
            if (m_names.size() >= (1 << 17))
                m_names.clear();
            const QByteArray owned(raw, 16);
            it = m_names.insert(owned, textutil::toFullWidth(codec::fromSjis(owned).trimmed()).toUtf8());
        }
        return it->constData();
    }

private:
    QHash<QByteArray, QByteArray> m_names;
};

void decode(const unsigned char *r, Bare &b, NameCache &names)
{
    auto be32 = [&](int o) { return qFromBigEndian<qint32>(r + o); };
    auto be16 = [&](int o) { return qFromBigEndian<qint16>(r + o); };
    std::snprintf(b.member, sizeof b.member, "%07d", be32(0));
    b.amount = be32(4);
    b.issued = be32(8);
    b.current = be32(12);
    b.lifetime = be32(16);
    std::snprintf(b.shop, sizeof b.shop, "%04d", be16(32));
    b.visits = be16(40);
    std::snprintf(b.ymd, sizeof b.ymd, "20%02d%02d%02d", r[46], r[47], r[48]);
    std::snprintf(b.hms, sizeof b.hms, "%02d%02d%02d", r[49], r[50], r[51]);
    std::snprintf(b.hour, sizeof b.hour, "%02d", r[49]);
    std::snprintf(b.rank, sizeof b.rank, "%d", r[53]);
    b.op = r[54];
    const QDate d(2000 + r[46], r[47], r[48]);
    std::snprintf(b.yob, sizeof b.yob, "%d", d.dayOfWeek() % 7 + 1);
    b.name = names.text(reinterpret_cast<const char *>(r) + 62);
}

// The customer upsert of the bare program: a new customer gets every column,
// the ones the card does not carry empty or 0 as the import writes them; a
// known one keeps the first visit and name the shop gave unless they are blank.
QByteArray bareCustomerUpsert()
{
    const std::pair<const char *, const char *> given[] = {
        {"M1KaiBan", "?1"},  {"M1CtlYMD", "'20240309'"}, {"M1CtlHMS", "'101112'"}, {"M1Ct2YMD", "'20240309'"},
        {"M1Ct2HMS", "'101112'"}, {"M1KhSraB", "?2"}, {"M1KhNamZ", "?3"}, {"M1MisBan", "?4"}, {"M1KikBan", "'01'"},
        {"M1SakHby", "?2"}, {"M1SakHbh", "?5"}, {"M1SakRak", "?6"}, {"M1SakRik", "?7"}, {"M1SakPoG", "?8"},
        {"M1SakPoL", "?9"}, {"M1SakGak", "?10"}, {"M1SakRgk", "max(0, ?10)"}, {"M1SakPoZ", "?11"},
        {"M1SakPoK", "0"}};
    QByteArray cols, values;
    for (const tables::Column &c : tables::customerTable().columns) {
        QByteArray v = c.type == tables::ColType::Text ? "''" : "0";
        for (const auto &g : given)
            if (c.name == QLatin1String(g.first))
                v = g.second;
        cols += (cols.isEmpty() ? "" : ", ") + c.name.toUtf8();
        values += (values.isEmpty() ? "" : ", ") + v;
    }
    return "INSERT INTO \"M1_お客様マスタ\" (" + cols + ") VALUES (" + values +
           ") ON CONFLICT (M1KaiBan) DO UPDATE SET M1Ct2YMD = excluded.M1Ct2YMD, M1Ct2HMS = "
           "excluded.M1Ct2HMS, M1KhSraB = CASE WHEN trim(coalesce(M1KhSraB, ''), ' 　') = '' THEN "
           "excluded.M1KhSraB ELSE M1KhSraB END, M1KhNamZ = CASE WHEN trim(coalesce(M1KhNamZ, ''), ' 　') = '' "
           "THEN excluded.M1KhNamZ ELSE M1KhNamZ END, M1MisBan = excluded.M1MisBan, M1KikBan = excluded.M1KikBan, M1SakHby = "
           "excluded.M1SakHby, M1SakHbh = excluded.M1SakHbh, M1SakRak = excluded.M1SakRak, M1SakRik = "
           "excluded.M1SakRik, M1SakPoG = excluded.M1SakPoG, M1SakPoL = excluded.M1SakPoL, M1SakGak = "
           "excluded.M1SakGak, M1SakRgk = max(0, M1SakRgk + excluded.M1SakGak), M1SakPoZ = "
           "excluded.M1SakPoZ, M1SakPoK = 0";
}

double viaBare(const QString &dbPath, const QString &card, qint32 &added)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *hist = nullptr, *cust = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR IGNORE INTO \"M2_ポイント履歴\" VALUES (?1, ?2, '0007', '01', ?3, ?4, ?5, ?6, ?7, "
                       "'0', '1', ?8, ?9, ?10, ?11, '0', '')",
                       -1, &hist, nullptr);
    const QByteArray custSql = bareCustomerUpsert();
    sqlite3_prepare_v2(db, custSql.constData(), -1, &cust, nullptr);
    std::FILE *in = std::fopen(QFile::encodeName(card + QStringLiteral("000701.DAT")).constData(), "rb");
    unsigned char r[CardRecordLength];
    Bare b;
    NameCache names;
    while (std::fread(r, 1, sizeof r, in) == sizeof r) {
        decode(r, b, names);
        sqlite3_bind_text(hist, 1, b.member, -1, SQLITE_STATIC);
        sqlite3_bind_text(hist, 2, b.name, -1, SQLITE_STATIC);
        sqlite3_bind_text(hist, 3, b.ymd, -1, SQLITE_STATIC);
        sqlite3_bind_text(hist, 4, b.yob, -1, SQLITE_STATIC);
        sqlite3_bind_text(hist, 5, b.hms, -1, SQLITE_STATIC);
        sqlite3_bind_text(hist, 6, b.hour, -1, SQLITE_STATIC);
        sqlite3_bind_int64(hist, 7, b.amount);
        sqlite3_bind_text(hist, 8, b.rank, -1, SQLITE_STATIC);
        sqlite3_bind_int64(hist, 9, b.current);
        sqlite3_bind_int64(hist, 10, b.issued);
        sqlite3_bind_int64(hist, 11, b.lifetime);
        sqlite3_step(hist);
        sqlite3_reset(hist);
        if (sqlite3_changes(db) == 0)
            continue;
        ++added;
        sqlite3_bind_text(cust, 1, b.member, -1, SQLITE_STATIC);
        sqlite3_bind_text(cust, 2, b.ymd, -1, SQLITE_STATIC);
        sqlite3_bind_text(cust, 3, b.name, -1, SQLITE_STATIC);
        sqlite3_bind_text(cust, 4, b.shop, -1, SQLITE_STATIC);
        sqlite3_bind_text(cust, 5, b.hms, -1, SQLITE_STATIC);
        sqlite3_bind_text(cust, 6, b.rank, -1, SQLITE_STATIC);
        sqlite3_bind_int64(cust, 7, b.visits);
        sqlite3_bind_int64(cust, 8, b.current);
        sqlite3_bind_int64(cust, 9, b.lifetime);
        sqlite3_bind_int64(cust, 10, b.amount);
        sqlite3_bind_int64(cust, 11, b.issued);
        sqlite3_step(cust);
        sqlite3_reset(cust);
    }
    std::fclose(in);
    sqlite3_finalize(hist);
    sqlite3_finalize(cust);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double s = t.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return s;
}

// The history and the customer rows of both databases, every column, as
// stored (a null is no empty text).
bool sameTables(const QString &a, const QString &b)
{
    auto db = Database::open(a);
    db->attach(b, QStringLiteral("other"));
    for (const tables::Table *t : {&tables::pointHistoryTable(), &tables::customerTable()}) {
        const QString n = quoteId(t->name);
        auto count = [&](const QString &sql) {
            Statement q = db->prepare(sql);
            return q.next() ? q.int64(0) : -1;
        };
        const qint64 rows = count(QStringLiteral("SELECT COUNT(*) FROM main.") + n);
        if (rows != count(QStringLiteral("SELECT COUNT(*) FROM other.") + n))
            return false;
        for (const QString &order : {QStringLiteral("main.%1 EXCEPT SELECT * FROM other.%1"),
                                     QStringLiteral("other.%1 EXCEPT SELECT * FROM main.%1")})
            if (count(QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM ") + order.arg(n) + QStringLiteral(")")) != 0)
                return false;
    }
    return true;
}

// A line of /proc/self/status in kB: "VmRSS" now, "VmHWM" the peak since
// the last reset.
long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field) && line.at(qsizetype(std::strlen(field))) == ':')
            return line.mid(qsizetype(std::strlen(field)) + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a case's own memory count: what earlier cases freed goes back to
// the system, so this case cannot grow unseen into it, and the peak starts
// again from what the process holds now. -1 when the peak cannot be reset.
long startMemoryCount()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly) || f.write("5") != 1)
        return -1;
    f.close();
    return statusKb("VmHWM");
}

// What the customer table holds when the card comes.
enum class Start {
    Empty,
    OneCustomer, // one the shop typed in before their first card, member 1 of the card, with a
                 // total of earlier purchases and no name
    Full,        // the members of earlier cards: all but the card's last tenth
};
// The full table: the members' earlier visits, one card of them.
constexpr int EarlierVisits = 3;

// One case: a card file of records for members, each member on records /
// members of them.
struct Case {
    const char *name;
    int records, members;
    Start start = Start::Empty;
};

// Copies the database both sides start from, on disk before the timing: a
// side's commit syncs its file, and must not pay for the copy's writing. A
// copy made already is kept for its side's next run.
bool copySynced(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to))
        return true;
    if (!QFile::copy(from, to))
        return false;
    const int fd = ::open(QFile::encodeName(to).constData(), O_RDWR);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// The database a case starts from, at path.
bool prepareStart(const Case &c, const QString &path, const QString &scratch)
{
    QFile::remove(path);
    if (!tables::createMasterDatabase(path))
        return false;
    if (c.start == Start::OneCustomer) {
        auto db = Database::open(path);
        CustomerRecord known = SP_ClearCustomerRecord();
        known.M1KaiBan = QStringLiteral("0000001");
        // Brought over with the purchases of the shop's old records and no
        // name yet: the card's name goes in, its amount onto that total.
        known.M1KhNamZ = QStringLiteral("　");
        known.M1SakRgk = 254000;
        known.M1KhTEL1 = QStringLiteral("0312345678");
        known.M1KhMemo = QStringLiteral("カード発行前に登録");
        Statement ins = db->prepare(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(ins, known);
        ins.exec();
    } else if (c.start == Start::Full) {
        const int known = c.members - c.members / 10;
        const QString card = scratch + QStringLiteral("/earlier-card/"), work = scratch + QStringLiteral("/earlier-work/");
        QDir().mkpath(work);
        writeCard(card, known * EarlierVisits, known);
        qint32 added = 0;
        viaImport(path, card, work, added);
        QDir(card).removeRecursively();
        QDir(work).removeRecursively();
        if (added != known * EarlierVisits)
            return false;
    }
    return true;
}

// Runs the case, best of five alternating rounds, and of as many as make
// twenty seconds a side for a short case: on a loaded machine a second or two
// a run is still much the other work on it, and three runs of a long case can
// all meet a busy moment. Fails when the sides' tables differ or the memory
// grew with the records.
void runCase(const Case &c, benchkit::Verdict &verdict)
{
    QTemporaryDir dir;
    dir.setAutoRemove(!qEnvironmentVariableIsSet("BENCH_KEEP")); // the databases for a look afterwards
    if (!dir.autoRemove())
        std::printf("files in %s\n", qPrintable(dir.path()));
    const QString card = dir.path() + QStringLiteral("/card/"), work = dir.path() + QStringLiteral("/work/");
    QDir().mkpath(work);
    const QString startDb = dir.path() + QStringLiteral("/start.db");
    if (!prepareStart(c, startDb, dir.path())) {
        std::printf("%s: the database to start from could not be made\n", c.name);
        verdict.differs(c.name);
        return;
    }
    writeCard(card, c.records, c.members, c.start == Start::Full ? EarlierVisits : 0);
    const long before = startMemoryCount();
    qint32 addedBare = 0, addedImport = 0;
    bool copied = true;
    const QString bareDb = dir.path() + QStringLiteral("/bare.db"), importDb = dir.path() + QStringLiteral("/import.db");
    // Each side's run takes its fresh copy by renaming it (its only timed
    // part), so the last run of each leaves its result for the comparison.
    auto fresh = [](const QString &db) { return db + QStringLiteral(".fresh"); };
    auto take = [&](const QString &db) {
        copied = std::rename(QFile::encodeName(fresh(db)).constData(), QFile::encodeName(db).constData()) == 0 && copied;
    };
    const benchkit::Pair p = benchkit::alternate(
        5,
        [&] {
            take(importDb);
            addedImport = 0;
            viaImport(importDb, card, work, addedImport);
        },
        [&] {
            take(bareDb);
            addedBare = 0;
            viaBare(bareDb, card, addedBare);
        },
        [&] { copied = copySynced(startDb, fresh(importDb)) && copySynced(startDb, fresh(bareDb)) && copied; }, 20);
    const long after = statusKb("VmHWM");
    const bool same = copied && addedImport == addedBare && sameTables(bareDb, importDb);
    const bool counted = before >= 0 && after >= 0;
    std::printf("%s: card import of %d records for %d members: added %d / %d, tables %s; memory growth %ld MB "
                "(peak %ld MB, %ld MB before the runs)\n",
                c.name, c.records, c.members, addedImport, addedBare, same ? "the same" : "DIFFER",
                (after - before) / 1024, after / 1024, before / 1024);
    if (!counted)
        std::printf("%s: the memory peak could not be reset or read\n", c.name);
    const std::string what = std::string(c.name) + ": card import / bare insert and upsert";
    benchkit::show(what.c_str(), p);
    // Memory: what this case's runs took beyond the card file held by neither side.
    verdict.add(c.name, p, same && counted && after - before < 200 * 1024);
    std::fflush(stdout);
}

} // namespace

// cardimportbench [case...]         the cases named (all by default): "visits"
//                                   (1,000,000 records, ten for each of 100,000
//                                   members), "new" (100,000 records, each a new
//                                   member), "new1m" (1,000,000 new members),
//                                   "nearlyempty" (a first import of 100,000 new
//                                   members into a table of one customer, who is
//                                   on the card with a total already and no
//                                   name), "month" (a month's card, three
//                                   visits each of 110,000 members, into the
//                                   table of the 99,000 who came before)
// cardimportbench records members [import|bare]
//                                   a case of one's own; with a side, that side
//                                   once, for a profile
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Case cases[] = {{"visits", 1000000, 100000},
                          {"new", 100000, 100000},
                          {"new1m", 1000000, 1000000},
                          {"nearlyempty", 100000, 100000, Start::OneCustomer},
                          {"month", 330000, 110000, Start::Full}};
    std::vector<Case> chosen;
    if (argc > 1 && std::atoi(argv[1]) > 0) {
        const int records = std::atoi(argv[1]);
        const int members = argc > 2 ? std::atoi(argv[2]) : std::max(1, records / 10);
        if (argc > 3) {
            QTemporaryDir dir;
            const QString card = dir.path() + QStringLiteral("/card/"), work = dir.path() + QStringLiteral("/work/");
            QDir().mkpath(work);
            writeCard(card, records, members);
            qint32 added = 0;
            const bool bare = std::strcmp(argv[3], "bare") == 0;
            tables::createMasterDatabase(dir.path() + QStringLiteral("/one.db"));
            const double s = bare ? viaBare(dir.path() + QStringLiteral("/one.db"), card, added)
                                  : viaImport(dir.path() + QStringLiteral("/one.db"), card, work, added);
            std::printf("%s: %.2f s, %d added\n", argv[3], s, added);
            return 0;
        }
        chosen.push_back({"own", records, members});
    } else {
        for (int a = 1; a < argc; ++a) {
            const Case *c = std::find_if(std::begin(cases), std::end(cases),
                                         [&](const Case &k) { return std::strcmp(k.name, argv[a]) == 0; });
            if (c == std::end(cases)) {
                std::fprintf(stderr, "no case %s (visits, new, new1m, nearlyempty, month)\n", argv[a]);
                return 2;
            }
            chosen.push_back(*c);
        }
        if (chosen.empty())
            chosen.assign(std::begin(cases), std::end(cases));
    }
    benchkit::Verdict verdict(1.5);
    for (const Case &c : chosen)
        runCase(c, verdict);
    return verdict.finish();
}
