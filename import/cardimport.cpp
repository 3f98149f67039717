#include "import/cardimport.h"

#include "common/codec.h"
#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/instance.h"
#include "common/recordfile.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/records.h"
#include "data/tables.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace cardimport {

namespace {

const QString Imported = QStringLiteral("取り込みました");
const QString AlreadyImported = QStringLiteral("既に取り込み済みでした");
const QString AllDuplicates = QStringLiteral("既に取り込み済みのデータばかりでした！");
const QString CopyError = QStringLiteral("ログファイルコピー時にエラーが発生しました");
const QString OpenError = QStringLiteral("ログファイルオープン時にエラーが発生しました");
const QString ImportError = QStringLiteral("取込中にエラーが発生しました");

QString trimSpaces(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// A value that must fit the 32-bit columns of the point history and customer.
qint32 fit32(qint64 v, const char *what)
{
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        throw DbError(QStringLiteral("%1 が大きすぎます (%2)").arg(QString::fromUtf8(what)).arg(v));
    return qint32(v);
}

// The names the import writes in the work folder: its log and the copies of
// the card's data files and their companions.
bool isImportFileName(const QString &name)
{
    if (name == LogFileName)
        return true;
    for (const char *ext : {".DAT", ".MNG", ".csv", ".bin"})
        if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            return true;
    return false;
}

// The file beside a large run's temporary log that says the log is whole and
// names the first and last history rows the run added (none when it added
// nothing): a run killed after its commit left a log whose rows are stored.
QString runFilePath(const QString &folder, qint64 pid)
{
    return folder + LogFileName + QStringLiteral(".%1.run").arg(pid);
}

const char RunFileEnd[] = "end";

// Whether the database holds the run a run file describes: its log was
// written whole and the rows it names were committed (a rolled-back run's
// rows were not there before it, so they are not there after it). Nothing
// when the database cannot say now (another program holds it), with why in
// error.
std::optional<bool> runIsStored(Database &db, const QString &runFile, QString &error)
try {
    const std::optional<QStringList> lines = textfile::readLines(runFile);
    if (!lines || lines->isEmpty() || lines->last() != QLatin1String(RunFileEnd))
        return false;
    const tables::Table &t = tables::pointHistoryTable();
    Statement seek = db.prepare(QStringLiteral("SELECT 1 FROM ") + quoteId(t.name) +
                                QStringLiteral(" WHERE M2CusCod = ? AND M2BuyYmd = ? AND M2BuyHks = ?"));
    const int widths[] = {t.column(QStringLiteral("M2CusCod"))->width, t.column(QStringLiteral("M2BuyYmd"))->width,
                          t.column(QStringLiteral("M2BuyHks"))->width};
    for (qsizetype i = 0; i + 1 < lines->size(); ++i) {
        const QStringList key = lines->at(i).split(QLatin1Char('\t'));
        if (key.size() != 3)
            return false;
        for (int k = 0; k < 3; ++k)
            seek.bind(k + 1, fitColumn(key.at(k), widths[k]));
        const bool found = seek.next();
        seek.reset();
        if (!found)
            return false;
    }
    return true;
} catch (const DbError &e) {
    error = e.message();
    return std::nullopt;
}

// A run that was killed (the program ended from outside, the machine switched
// off) leaves its temporary files behind; the next run removes them, except a
// whole log of a run the database holds (killed between its commit and the
// log's renaming), which is put in place. Those of a program still running,
// an import going on in another window, stay its own; a file named after a
// process id that a later process was given is a killed run's. A killed
// run's log the database cannot yet tell about stays for the next run to
// decide on, and this run stops before it writes a log (whose writing would
// take that one away, or come before it): empty when the run may go on, else
// why the database could not tell.
QString removeLeftParts(Database &db, const QString &folder)
{
    QString undecided;
    static const QRegularExpression leftName(QStringLiteral("^(.+)\\.([0-9]{1,10})\\.(part|run)$"));
    QDir dir(folder);
    std::vector<std::pair<QDateTime, QString>> logs; // to put in place, by when they were written
    QSet<qint64> keep;                                 // runs whose run files are still needed
    QHash<QString, qint64> storedRuns;                 // the logs to put in place, with their runs
    for (const QString &name : dir.entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = leftName.match(name);
        if (!m.hasMatch() || !isImportFileName(m.captured(1)))
            continue;
        const qint64 pid = m.captured(2).toLongLong();
        const QDateTime written = QFileInfo(dir.filePath(name)).lastModified();
        if (pid <= 0 || SP_ProcessMayHaveWritten(pid, written))
            continue;
        QString error;
        const std::optional<bool> stored =
            m.captured(1) == LogFileName ? runIsStored(db, runFilePath(folder, pid), error) : false;
        if (!stored) {
            keep.insert(pid); // asked again at the next run
            undecided = error.isEmpty() ? databaseBusyNotice() : error;
        } else if (*stored) {
            logs.emplace_back(written, dir.filePath(name));
            storedRuns.insert(dir.filePath(name), pid);
        } else {
            dir.remove(name);
        }
    }
    // Logs go in place in the order they were written: with one still
    // undecided, all of them wait for the next run.
    if (!undecided.isEmpty()) {
        for (const qint64 pid : std::as_const(storedRuns))
            keep.insert(pid);
        logs.clear();
    }
    std::sort(logs.begin(), logs.end());
    for (const auto &log : logs)
        if (std::rename(QFile::encodeName(log.second).constData(),
                        QFile::encodeName(folder + LogFileName).constData()) != 0)
            QFile::remove(log.second);
    // The run files go once their logs are dealt with.
    for (const QString &name : dir.entryList({LogFileName + QStringLiteral(".*.run")}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = leftName.match(name);
        const qint64 pid = m.hasMatch() ? m.captured(2).toLongLong() : 0;
        if (pid > 0 && !keep.contains(pid) &&
            !SP_ProcessMayHaveWritten(pid, QFileInfo(dir.filePath(name)).lastModified()))
            dir.remove(name);
    }
    return undecided;
}

// Copies in pieces through a temporary name, so a large card file never sits
// in memory whole.
bool copyReplacing(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    textfile::ReplacingFile out(to);
    if (!out.open())
        return false;
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buf.constData(), n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

// The columns a card import keeps up to date on a known customer; the rest of
// the row (what the staff typed on the customer screen) is left alone.
const char *const CardColumns[] = {"M1Ct2YMD", "M1Ct2HMS", "M1KhSraB", "M1KhNamZ", "M1MisBan", "M1KikBan",
                                   "M1SakHby", "M1SakHbh", "M1SakRak", "M1SakRik", "M1SakPoG", "M1SakPoL",
                                   "M1SakGak", "M1SakRgk", "M1SakPoZ", "M1SakPoK", "M1KaiBan"};
// Their places in CardColumns.
enum CardColumn {
    UCt2YMD, UCt2HMS, UKhSraB, UKhNamZ, UMisBan, UKikBan, USakHby, USakHbh, USakRak, USakRik, USakPoG, USakPoL,
    USakGak, USakRgk, USakPoZ, USakPoK, UKaiBan, CardColumnCount,
    UCtlYMD = CardColumnCount, UCtlHMS // a new customer's row only
};
static_assert(std::size(CardColumns) == CardColumnCount);
// The history's columns, all of them.
const char *const HistoryColumns[] = {"M2CusCod", "M2CusNam", "M2MisBan", "M2KikBan", "M2BuyYmd", "M2BuyYob",
                                      "M2BuyHks", "M2BuyHjt", "M2BuyGak", "M2FlgHpn", "M2FlgSyu", "M2FlgRnk",
                                      "M2PitCur", "M2PitKon", "M2PitLif", "M2PitUse", "M2KetCod"};
enum HistoryColumn {
    HCusCod, HCusNam, HMisBan, HKikBan, HBuyYmd, HBuyYob, HBuyHks, HBuyHjt, HBuyGak, HFlgHpn, HFlgSyu, HFlgRnk,
    HPitCur, HPitKon, HPitLif, HPitUse, HKetCod, HistoryColumnCount
};
static_assert(std::size(HistoryColumns) == HistoryColumnCount);

QString cardColumnsUpdateSql()
{
    QStringList sets;
    for (const char *c : CardColumns)
        if (qstrcmp(c, "M1KaiBan") != 0)
            sets << QLatin1String(c) + QStringLiteral(" = :") + QLatin1String(c);
    return QStringLiteral("UPDATE ") + quoteId(tables::customerTable().name) + QStringLiteral(" SET ") +
           sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE M1KaiBan = :M1KaiBan");
}

// Adds a history row unless its member, date and time are there already, in
// one statement where the history's key index allows it.
std::optional<Statement> prepareAddHistory(Database &db)
{
    try {
        return db.prepare(tables::insertSql(tables::pointHistoryTable()) +
                          QStringLiteral(" ON CONFLICT (M2CusCod, M2BuyYmd, M2BuyHks) DO NOTHING"));
    } catch (const DbError &) {
        return std::nullopt; // a history without its key index: seek, then insert
    }
}

// Binds the parameters of one of the run's statements, each named by a column
// and its text cut to the column as the record routines cut it, and only when
// the parameter does not hold that value already: bindings outlive the
// statement's reset, so what stays the same from record to record (shop,
// terminal, today's stamps, empty columns) is bound once per run.
class Binder {
public:
    Binder(Statement &st, const tables::Table &t, const QStringList &columns) : m_st(&st)
    {
        for (const QString &name : columns) {
            const tables::Column *c = t.column(name);
            Held h;
            h.param = c ? st.parameterIndex(name) : 0;
            h.width = c && c->type == tables::ColType::Text ? c->width : 0;
            m_held.push_back(h);
        }
    }
    void text(int i, const QString &value)
    {
        Held &h = m_held[size_t(i)];
        if (h.param == 0)
            return;
        const QString cut = h.width > 0 ? fitColumn(value, h.width) : value;
        if (h.bound && h.isText && h.text == cut)
            return;
        m_st->bind(h.param, cut);
        h.bound = h.isText = true;
        h.text.resize(0);
        h.text.append(cut);
    }
    void number(int i, qint64 value)
    {
        Held &h = m_held[size_t(i)];
        if (h.param == 0 || (h.bound && !h.isText && h.number == value))
            return;
        m_st->bind(h.param, value);
        h.bound = true;
        h.isText = false;
        h.number = value;
    }

private:
    struct Held {
        int param = 0, width = 0;
        bool bound = false, isText = false;
        QString text;
        qint64 number = 0;
    };
    Statement *m_st;
    std::vector<Held> m_held;
};

template <size_t N> QStringList names(const char *const (&list)[N])
{
    QStringList out;
    for (const char *c : list)
        out << QLatin1String(c);
    return out;
}

// The history insert binds every column of the table: one left out would be
// stored Null.
QStringList historyColumns()
{
    const QStringList list = names(HistoryColumns);
    if (qsizetype(tables::pointHistoryTable().columns.size()) != list.size())
        throw std::logic_error("history columns differ");
    for (const tables::Column &c : tables::pointHistoryTable().columns)
        if (!list.contains(c.name))
            throw std::logic_error("history columns differ");
    return list;
}

// A new customer's row in one statement that leaves a member already there
// alone (so the run can add first and seek only when the member was there),
// where the customer table's key index allows it.
struct CustomerInsert {
    Statement st;
    bool skipsKnown;
};
CustomerInsert prepareInsertCustomer(Database &db)
{
    const QString sql = tables::insertSql(tables::customerTable());
    try {
        return {db.prepare(sql + QStringLiteral(" ON CONFLICT (M1KaiBan) DO NOTHING")), true};
    } catch (const DbError &) {
        return {db.prepare(sql), false};
    }
}

// The statements of a run, prepared once for all its records.
struct RunStatements {
    Statement seekHistory, insertHistory;
    std::optional<Statement> addHistory;
    Statement seekCustomer, updateCustomer;
    CustomerInsert insertCustomer;
    Binder history, update, insert;
    explicit RunStatements(Database &db)
        : seekHistory(db.prepare(QStringLiteral("SELECT 1 FROM ") + quoteId(tables::pointHistoryTable().name) +
                                 QStringLiteral(" WHERE M2CusCod = ? AND M2BuyYmd = ? AND M2BuyHks = ?"))),
          insertHistory(db.prepare(tables::insertSql(tables::pointHistoryTable()))), addHistory(prepareAddHistory(db)),
          seekCustomer(db.prepare(QStringLiteral("SELECT M1SakRgk, M1SakPoL, M1KhSraB, M1KhNamZ FROM ") +
                                  quoteId(tables::customerTable().name) + QStringLiteral(" WHERE M1KaiBan = ?"))),
          updateCustomer(db.prepare(cardColumnsUpdateSql())), insertCustomer(prepareInsertCustomer(db)),
          history(addHistory ? *addHistory : insertHistory, tables::pointHistoryTable(), historyColumns()),
          update(updateCustomer, tables::customerTable(), names(CardColumns)),
          insert(insertCustomer.st, tables::customerTable(),
                 names(CardColumns) << QStringLiteral("M1CtlYMD") << QStringLiteral("M1CtlHMS"))
    {
        // A new row holds a cleared record but for what the card gives: the
        // rest is bound once for the run (bindings outlive the resets).
        SP_PutCustomerRecord(insertCustomer.st, SP_ClearCustomerRecord());
    }
};

// What the run knows of a customer's row once it has written it: within the
// run's transaction no other program changes the row, so the member's next
// record needs no read. One entry per member of the file, not per record, and
// never more than KnownCustomersHeld (then it starts afresh), so memory does
// not grow with the file.
struct KnownCustomer {
    qint32 total = 0, life = 0;
    QString firstVisit, name;
};
inline constexpr int KnownCustomersHeld = 200000;

// The known customers by member number. A number of up to seven ASCII digits
// (what the terminals give) is looked up by its value and length, which is
// much quicker than by its text; any other number by its text.
class KnownCustomers {
public:
    // The entry stays valid until the next insert, so a member met again is
    // written over in place rather than looked up a second time.
    KnownCustomer *find(const QString &member)
    {
        const qint64 key = numberKey(member);
        if (key >= 0) {
            const auto k = m_byNumber.find(key);
            return k == m_byNumber.end() ? nullptr : &*k;
        }
        const auto k = m_byText.find(member);
        return k == m_byText.end() ? nullptr : &*k;
    }
    void insert(const QString &member, const KnownCustomer &c)
    {
        if (m_byNumber.size() + m_byText.size() >= KnownCustomersHeld) {
            m_byNumber.clear();
            m_byText.clear();
        }
        if (const qint64 key = numberKey(member); key >= 0)
            m_byNumber.insert(key, c);
        else
            m_byText.insert(member, c);
    }

private:
    static qint64 numberKey(const QString &member)
    {
        if (member.isEmpty() || member.size() > 7)
            return -1;
        qint64 v = 0;
        for (QChar c : member) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
            v = v * 10 + (c.unicode() - '0');
        }
        return v * 8 + member.size(); // "007" and "0007" stay apart
    }
    QHash<qint64, KnownCustomer> m_byNumber;
    QHash<QString, KnownCustomer> m_byText;
};

struct RunContext {
    Database &db;
    int kind;
    QString shop, terminal;
    QDateTime now;
    RunStatements st;
    QString today, nowHms;
    QString visit; // "20" and the record's date, written over for each record
    KnownCustomers known;
    int lookups = 0; // customer rows read from the table
    RunContext(Database &d, int k, const QDateTime &n)
        : db(d), kind(k), now(n), st(d), today(n.date().toString(QStringLiteral("yyyyMMdd"))),
          nowHms(n.time().toString(QStringLiteral("HHmmss")))
    {
    }
};

// Adds the transaction's history row unless its member, date and time are
// there already. True when it was added.
bool InsertPointHistory(RunContext &run, const CardTransaction &tx)
{
    // A longer number would be cut to another member's number.
    if (tx.slot(1).size() > 7)
        throw DbError(QStringLiteral("会員番号が7桁を超えています"));
    const QString &ymd = run.visit;
    if (!run.st.addHistory) {
        Statement &seek = run.st.seekHistory;
        seek.bind(1, tx.slot(1)).bind(2, ymd).bind(3, tx.slot(16));
        const bool found = seek.next();
        seek.reset();
        if (found)
            return false;
    }
    const Signs s = SignsForOperation(run.kind, tx);
    const HistoryFlags f = historyFlagsFor(run.kind, tx);
    // The values of a PointHistoryRecord as the record routines bind them.
    Binder &b = run.st.history;
    b.text(HCusCod, tx.slot(1));
    b.text(HCusNam, tx.slot(25));
    b.text(HMisBan, run.shop);
    b.text(HKikBan, run.terminal);
    b.text(HBuyYmd, ymd);
    b.text(HBuyYob, tx.slot(28));
    b.text(HBuyHks, tx.slot(16));
    b.text(HBuyHjt, tx.slot(29));
    b.number(HBuyGak, fit32(numericValue(tx.slot(2)) * s.amount, "購入金額"));
    b.text(HFlgHpn, f.returnFlag);
    b.text(HFlgSyu, f.kind);
    b.text(HFlgRnk, tx.slot(18));
    b.number(HPitCur, fit32(numericValue(tx.slot(4)), "現在ポイント"));
    b.number(HPitKon, fit32(numericValue(tx.slot(3)) * s.issued, "発行ポイント"));
    b.number(HPitLif, fit32(numericValue(tx.slot(5)), "累計ポイント"));
    b.number(HPitUse, fit32(numericValue(tx.slot(6)) * s.used, "使用ポイント"));
    b.text(HKetCod, QString());
    (run.st.addHistory ? *run.st.addHistory : run.st.insertHistory).exec();
    return !run.st.addHistory || run.db.changes() > 0;
}

// What the customer's row held before the record: nothing for a new member.
struct Before {
    bool found = false;
    qint32 total = 0, life = 0;
    QString firstVisit, name;
};

// Binds the card's columns of the customer's row for the record (those of the
// update, and of a new row also its creation stamp) and gives what the run
// then knows of the row.
KnownCustomer bindCardColumns(RunContext &run, const CardTransaction &tx, const Before &before, Binder &b)
{
    const QString &visit = run.visit;
    const QString &firstVisit =
        before.found && !SP_TrimAll(before.firstVisit).isEmpty() ? before.firstVisit : visit;
    const QString &name = before.found && !SP_TrimAll(before.name).isEmpty() ? before.name : tx.slot(25);
    // In this order, so a record with several values too large names the same one as ever.
    const qint32 visits = fit32(numericValue(tx.slot(13)), "利用回数");
    const qint32 current = fit32(numericValue(tx.slot(4)), "現在ポイント");
    qint32 life = fit32(numericValue(tx.slot(5)), "累計ポイント");
    const Signs s = SignsForOperation(run.kind, tx);
    const qint32 amount = fit32(numericValue(tx.slot(2)) * s.amount, "購入金額");
    const qint32 total = fit32(std::max<qint64>(0, qint64(before.total) + amount), "購入累計");
    const qint32 issued = fit32(numericValue(tx.slot(3)) * s.issued, "発行ポイント");
    const qint32 used = fit32(numericValue(tx.slot(6)) * s.used, "使用ポイント");
    if (run.kind == 2) {
        // The terminal keeps no lifetime points: they grow by what it issues.
        life = fit32(qint64(issued) + before.life, "累計ポイント");
        if (life < current)
            life = current;
    }
    b.text(UCt2YMD, run.today);
    b.text(UCt2HMS, run.nowHms);
    b.text(UKhSraB, firstVisit);
    b.text(UKhNamZ, name);
    b.text(UMisBan, tx.slot(9));
    b.text(UKikBan, tx.slot(17));
    b.text(USakHby, visit);
    b.text(USakHbh, tx.slot(16));
    b.text(USakRak, tx.slot(18));
    b.number(USakRik, visits);
    b.number(USakPoG, current);
    b.number(USakPoL, life);
    b.number(USakGak, amount);
    b.number(USakRgk, total);
    b.number(USakPoZ, issued);
    b.number(USakPoK, used);
    b.text(UKaiBan, tx.slot(1));
    if (!before.found) {
        b.text(UCtlYMD, run.today);
        b.text(UCtlHMS, run.nowHms);
    }
    // As stored: the texts cut to their columns as the record routines cut them.
    static const int visitWidth = tables::customerTable().column(QStringLiteral("M1KhSraB"))->width;
    static const int nameWidth = tables::customerTable().column(QStringLiteral("M1KhNamZ"))->width;
    return {total, life, fitColumn(firstVisit, visitWidth), fitColumn(name, nameWidth)};
}

void UpdateCustomerFromCard(RunContext &run, const CardTransaction &tx)
{
    const QString &member = tx.slot(1);
    KnownCustomer *const k = run.known.find(member);
    Before before;
    if (k) {
        before = {true, k->total, k->life, k->firstVisit, k->name};
    } else if (run.st.insertCustomer.skipsKnown) {
        // Added at once unless the row is there: a first import brings new
        // members only, and every later card new members among those the
        // shop has, who cost the look-up the adding leaves to do. A new member
        // is kept in mind from their second record on, found then the same way.
        bindCardColumns(run, tx, before, run.st.insert);
        run.st.insertCustomer.st.exec();
        if (run.db.changes() > 0)
            return;
    }
    if (!k) {
        Statement &seek = run.st.seekCustomer;
        seek.bind(1, member);
        ++run.lookups;
        if (seek.next())
            before = {true, seek.isNull(0) ? 0 : qint32(seek.int64(0)), seek.isNull(1) ? 0 : qint32(seek.int64(1)),
                      seek.isNull(2) ? QString() : seek.text(2), seek.isNull(3) ? QString() : seek.text(3)};
        seek.reset();
    }
    Binder &b = before.found ? run.st.update : run.st.insert;
    const KnownCustomer now = bindCardColumns(run, tx, before, b);
    if (before.found) {
        run.st.updateCustomer.exec();
    } else {
        run.st.insertCustomer.st.exec();
        if (run.st.insertCustomer.skipsKnown && run.db.changes() == 0)
            throw DbError(QStringLiteral("会員番号 %1 を追加できません").arg(member));
    }
    if (k)
        *k = now;
    else
        run.known.insert(member, now);
}

// What of a record went in other than the terminal wrote it: a date or time
// that is no real one, a rank or name longer than its column (cut to fit), a
// byte that is no CP932 character. The record is imported as the terminal gave
// it; its line in the result list says so, for the shop to look at.
QStringList importWarnings(int kind, const CardTransaction &tx)
{
    QStringList w;
    auto number = [](const QString &digits, int from) {
        const QChar a = digits.at(from), b = digits.at(from + 1);
        if (!a.isDigit() || !b.isDigit())
            return -1;
        if (a.unicode() < 0x80 && b.unicode() < 0x80)
            return (a.unicode() - '0') * 10 + (b.unicode() - '0');
        return QStringView(digits).mid(from, 2).toInt(); // other scripts' digits read as 0
    };
    const QString &d = tx.slot(15), &t = tx.slot(16);
    const bool dateOk = d.size() == 6 && QDate::isValid(2000 + number(d, 0), number(d, 2), number(d, 4));
    const bool timeOk = t.size() == 6 && QTime::isValid(number(t, 0), number(t, 2), number(t, 4));
    if (!dateOk || !timeOk)
        w << QStringLiteral("日付・時刻が正しくありません");
    if (tx.slot(18).size() > 1)
        w << QStringLiteral("ランクを1桁に切り詰めました");
    static const int nameWidth = tables::pointHistoryTable().column(QStringLiteral("M2CusNam"))->width;
    if (tx.slot(25).size() > nameWidth)
        w << QStringLiteral("氏名を%1文字に切り詰めました").arg(nameWidth);
    // The slots that carry text of the terminal's file (the others are
    // numbers and hex dumps the decoder writes itself): of a kind-1 record
    // only the name, the rest being numbers there too.
    static const std::vector<int> kind1Text{25}, kind2Text{25, 2, 3, 4, 6, 10, 13, 15, 16, 19};
    for (int n : kind == 1 ? kind1Text : kind2Text)
        if (tx.slot(n).contains(QChar(0xFFFD))) {
            w << QStringLiteral("読めない文字があります");
            break;
        }
    return w;
}

// The result line of a record added to line, as resultLine gives it.
void appendResultLine(QString &line, const CardTransaction &tx, bool imported, bool added)
{
    line += tx.slot(1);
    line += QStringLiteral("　");
    line += tx.slot(25);
    line += QStringLiteral("様　 ");
    const QString &d = tx.slot(15), &t = tx.slot(16);
    auto sixDigits = [](const QString &s) {
        if (s.size() != 6)
            return false;
        for (QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    };
    if (sixDigits(d) && sixDigits(t)) {
        // "20YY/MM/DD hh:mm:ss" as the stamp's formatting gives it for these digits.
        const QChar stamp[] = {QLatin1Char('2'), QLatin1Char('0'), d[0], d[1], QLatin1Char('/'), d[2], d[3],
                               QLatin1Char('/'), d[4], d[5], QLatin1Char(' '), t[0], t[1], QLatin1Char(':'),
                               t[2], t[3], QLatin1Char(':'), t[4], t[5]};
        line.append(stamp, qsizetype(std::size(stamp)));
    } else {
        line += SP_FormatTimestamp(QStringLiteral("20") + d + t);
    }
    line += QLatin1Char(' ');
    line += tx.slot(19);
    line += QStringLiteral("　");
    if (!imported) {
        line += QStringLiteral("種別");
        line += tx.slot(19);
        line += QStringLiteral("は、取り込みません");
    } else {
        line += added ? Imported : AlreadyImported;
    }
}

} // namespace

QString companionExtension(int terminalKind)
{
    return terminalKind == 2 ? QStringLiteral("bin") : QStringLiteral("MNG");
}

QString dataPattern(int terminalKind)
{
    return terminalKind == 2 ? QStringLiteral("*.csv") : QStringLiteral("*.DAT");
}

QString companionPath(const QString &folder, const QString &fileName, const QString &ext)
{
    if (fileName.size() < 3)
        return {};
    const QString name = fileName.left(fileName.size() - 3) + ext;
    QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

QStringList SP_ListFilesWithCompanion(const QString &folder, const QString &pattern, const QString &ext)
{
    QDir dir(folder);
    QStringList names = dir.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (names.size() > MaxListedFiles)
        names = names.mid(0, MaxListedFiles);
    QStringList kept;
    for (const QString &n : names) {
        const QString comp = companionPath(folder, n, ext);
        QFile f(comp);
        if (!comp.isEmpty() && f.open(QIODevice::ReadOnly))
            kept << n;
    }
    return kept;
}

Check CheckCardFileSelected(int position)
{
    if (position == 0)
        return {QStringLiteral("NG"), QStringLiteral("取り込むファイルが選択されていません")};
    return {QStringLiteral("OK"), {}};
}

QString resultLine(const CardTransaction &tx, bool imported, bool added)
{
    QString line;
    appendResultLine(line, tx, imported, added);
    return line;
}

QString logHeader(const QDateTime &now)
{
    return trimSpaces(QStringLiteral("カード取込ログ       ") + now.toString(QStringLiteral("yyyy/MM/dd HH:mm")));
}

QStringList WriteOperationLegend(int terminalKind, const QString &resultText)
{
    QStringList l{QStringLiteral("操作種別の説明")};
    if (terminalKind == 2) {
        l << QStringLiteral("00 商品売上操作       01 ﾎﾟｲﾝﾄ交換操作         02 商品返品操作")
          << QStringLiteral("10 商品売上の訂正操作 11 ﾎﾟｲﾝﾄ交換の訂正操作   12 商品返品の訂正操作")
          << QStringLiteral("20 会員ｶｰﾄﾞ発行操作   21 会員ｶｰﾄﾞ再発行操作    22 会員ｶｰﾄﾞ交換操作")
          << QStringLiteral("23 会員ｶｰﾄﾞ無効化操作 99 来店ﾎﾟｲﾝﾄ加算操作");
    } else {
        l << QStringLiteral("1:買い物                2:ポイント使用    3:買い物取り消し")
          << QStringLiteral("4:ポイント使用取り消し  9:カード発行のみ  0:それ以外（返品）") << trimSpaces(resultText);
    }
    return l;
}

namespace {

// The records of the work copy, read one at a time: kind 1 from the file as
// it goes, kind 2 from its lines.
class RecordSource {
public:
    RecordSource(int kind, int memberMode) : m_kind(kind), m_mode(memberMode) {}
    bool open(const QString &path, int &records)
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        if (m_kind == 1) {
            records = binaryRecordCount(m_file.size());
            return true;
        }
        const QByteArray bytes = m_file.readAll();
        if (m_file.error() != QFileDevice::NoError)
            return false;
        m_file.close();
        for (const QByteArray &l : textfile::splitLines(bytes)) {
            if (m_lines.size() >= MaxCsvLines)
                break;
            m_lines << codec::fromSjis(l);
        }
        records = int(m_lines.size());
        return true;
    }
    // Record n (from 1), asked for in order; false when it cannot be read.
    bool read(int n, CardTransaction &tx)
    {
        if (m_kind == 2) {
            tx = ParseCsvCardRecord(m_lines.at(n - 1), m_mode);
            return true;
        }
        char buf[CardRecordLength];
        const qint64 got = m_file.read(buf, CardRecordLength);
        if (got <= 0)
            return false;
        // A short last record reads its missing bytes as NUL.
        m_decoder.decode(buf, got, tx);
        return true;
    }

private:
    int m_kind, m_mode;
    BinaryRecordDecoder m_decoder{BinaryRecordDecoder::ImportSlots};
    QFile m_file;
    QStringList m_lines;
};

} // namespace

CardImportResult ImportTerminalFile(Database &db, const CardImportRequest &req)
{
    CardImportResult r;
    auto fail = [&](const QString &message) {
        r.status = QStringLiteral("NG");
        r.message = message;
        r.lines.clear();
        r.added = 0;
        return r;
    };
    const QString ext = companionExtension(req.terminalKind);
    const QString source = req.sourceFolder + req.fileName;
    const QString local = req.workFolder + req.fileName;
    const QString localBase = local.left(local.size() - 3);
    const QString sourceCompanion = companionPath(req.sourceFolder, req.fileName, ext);
    if (const QString undecided = removeLeftParts(db, req.workFolder); !undecided.isEmpty())
        return fail(ImportError + QStringLiteral("\r") + undecided);
    if (req.fileName.size() < 3 || sourceCompanion.isEmpty() || !copyReplacing(source, local) ||
        !copyReplacing(sourceCompanion, localBase + ext))
        return fail(CopyError);

    RecordSource records(req.terminalKind, req.memberMode);
    if (!records.open(local, r.records))
        return fail(OpenError);

    QString shop, terminal;
    if (req.terminalKind == 2) {
        const CsvCompanion comp = ReadCsvCompanion(localBase);
        if (comp.status != QLatin1String("OK"))
            return fail(ImportError);
        shop = comp.shop;
        terminal = comp.terminal;
    } else {
        shop = req.fileName.left(4);
        terminal = req.fileName.mid(4, 2);
    }
    r.toLog = r.records >= LargeFileRecords;

    // A large run's lines go straight to the log under a temporary name,
    // written whole before the commit (a log that cannot be written leaves the
    // database as it was) and put in the old log's place only after it: a run
    // stopped before its commit leaves the last run's log, not lines of rows
    // that were never stored.
    textfile::ReplacingFile log(req.workFolder + LogFileName);
    QByteArray pending;
    auto writeLog = [&](const QString &line) {
        pending += codec::toSjis(line);
        pending += "\r\n";
        if (pending.size() >= (1 << 16)) {
            if (log.write(pending) != pending.size())
                return false;
            pending.clear();
        }
        return true;
    };
    if (r.toLog) {
        if (!log.open())
            return fail(OpenError);
        writeLog(logHeader(req.now));
        for (const QString &l : WriteOperationLegend(req.terminalKind, QString()))
            writeLog(l);
    }

    // The run file goes with the run, whichever way it ends; only a kill leaves it.
    const QString runFile = runFilePath(req.workFolder, QCoreApplication::applicationPid());
    struct RunFileGuard {
        const QString &path;
        ~RunFileGuard() { QFile::remove(path); }
    } runFileGuard{runFile};
    QString addedKeys[2]; // the first and the last history row added, as the run file names them

    try {
        Transaction tr(db);
        RunContext run(db, req.terminalKind, req.now);
        run.shop = shop;
        run.terminal = terminal;
        CardTransaction tx;
        QString line;
        for (int i = 1; i <= r.records; ++i) {
            if (!records.read(i, tx))
                return fail(ImportError); // rolled back by tr
            run.visit.resize(0);
            run.visit += QLatin1String("20");
            run.visit += tx.slot(15);
            const bool imported = IsImportedOperation(req.terminalKind, tx);
            bool added = false;
            if (imported) {
                try {
                    added = InsertPointHistory(run, tx);
                    if (added) {
                        ++r.added;
                        UpdateCustomerFromCard(run, tx);
                        if (r.toLog) {
                            QString &key = addedKeys[r.added == 1 ? 0 : 1];
                            key.resize(0);
                            key += tx.slot(1);
                            key += QLatin1Char('\t');
                            key += run.visit;
                            key += QLatin1Char('\t');
                            key += tx.slot(16);
                        }
                    }
                } catch (const DbError &e) {
                    return fail(ImportError + QStringLiteral("\r") + QStringLiteral("%1 件目 (%2): ")
                                                                         .arg(i)
                                                                         .arg(tx.slot(1)) +
                                e.message());
                }
            }
            line.resize(0);
            appendResultLine(line, tx, imported, added);
            if (added) {
                const QStringList warnings = importWarnings(req.terminalKind, tx);
                if (!warnings.isEmpty())
                    line += QStringLiteral("　【注意】") + warnings.join(QStringLiteral("、"));
            }
            if (r.toLog) {
                if (!writeLog(line))
                    return fail(OpenError);
            } else {
                r.lines << line;
                line = QString();
            }
            if (r.toLog && req.progress && (i % 20 == 0 || i == r.records))
                req.progress(i, r.records);
        }
        if (r.toLog && ((!pending.isEmpty() && log.write(pending) != pending.size()) || !log.finish()))
            return fail(OpenError);
        if (r.toLog) {
            // Not needed for the run itself: a run file that cannot be written
            // costs the log only if the program is killed before it is placed.
            // Written as it goes: a part of it, without its end line, names no run.
            QByteArray bytes;
            for (const QString &key : addedKeys)
                if (!key.isEmpty())
                    bytes += codec::toSjis(key) + "\r\n";
            bytes += RunFileEnd;
            bytes += "\r\n";
            QFile f(runFile);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(bytes);
        }
        tr.commit();
        r.customerLookups = run.lookups;
    } catch (const DbError &e) {
        return fail(ImportError + QStringLiteral("\r") + e.message());
    }
    // The rows are stored whatever becomes of the log: one that cannot be put
    // in place loses this run's list, not the run.
    if (r.toLog)
        log.place();
    r.status = QStringLiteral("OK");
    return r;
}

QString largeCardWarning(int records)
{
    return QStringLiteral("現在カードには ") + textutil::formatNumber(qint64(records), QStringLiteral("##,##0")) +
           QStringLiteral(" 件のデータがあります。\r処理速度等に問題が生じますので削除される事をおすすめします。\r");
}

QString kind1DeleteQuestion(qint32 added)
{
    if (added > 0)
        return QString::number(added) + QStringLiteral(" 件 取り込みました！対象ファイルを削除してもよろしいですか？");
    return AllDuplicates + QStringLiteral("対象ファイルを削除してもよろしいですか？");
}

QString addedResultText(qint32 added)
{
    if (added > 0)
        return textutil::formatNumber(qint64(added), QStringLiteral("##,###0")) + QStringLiteral(" 件 取り込みました！");
    return AllDuplicates;
}

QString kind2EndMessage(qint32 added)
{
    return added > 0 ? QString::number(added) + QStringLiteral(" 件 取り込みました！") : AllDuplicates;
}

bool deleteCardFiles(const QString &sourceFolder, const QString &fileName)
{
    const QString comp = companionPath(sourceFolder, fileName, QStringLiteral("MNG"));
    bool ok = QFile::remove(sourceFolder + fileName);
    if (!comp.isEmpty())
        ok = QFile::remove(comp) && ok;
    return ok;
}

QString lastImportPath()
{
    return tav::ctx().settings.dataFolder + QStringLiteral("DATA/DENSOU.LOG");
}

LastCardImportRecord readLastCardImport(const QString &path)
{
    LastCardImportRecord r;
    auto rec = recfile::readRecord(path, LastImportRecordLength, 1, true);
    if (!rec)
        return r;
    auto text = [&](int off, int w) { return rec->text(off, w).remove(QChar(0)); };
    r.date = text(0, 8);
    r.time = text(8, 8);
    r.count16 = rec->int16(16);
    r.drive = text(18, 1);
    r.marker = text(19, 3);
    r.count32 = rec->int32(22);
    r.driveRoot = text(26, 256).trimmed();
    return r;
}

bool SP_SaveLastCardImport(const QString &path, const QDateTime &now, qint32 added, const QString &driveRoot)
{
    return recfile::updateRecord(path, LastImportRecordLength, 1, [&](recfile::Record &rec) {
        rec.setText(0, 8, now.date().toString(QStringLiteral("yyyyMMdd")));
        rec.setText(8, 8, now.time().toString(QStringLiteral("HH:mm:ss")));
        if (added < 30000)
            rec.setInt16(16, qint16(added));
        rec.setText(18, 1, driveRoot.trimmed().left(1));
        rec.setText(19, 3, QStringLiteral("LNG"));
        rec.setInt32(22, added);
        // The card's folder in full: a drive letter alone names no folder here.
        rec.setText(26, 256, driveRoot);
    });
}

QString lastImportLabel(const LastCardImportRecord &rec)
{
    QString when;
    if (!rec.date.trimmed().isEmpty()) {
        const QString &d = rec.date, &t = rec.time;
        when = d.mid(0, 4) + QLatin1Char('/') + d.mid(4, 2) + QLatin1Char('/') + d.mid(6, 2) + QLatin1Char(' ') +
               t.mid(0, 2) + QLatin1Char(':') + t.mid(3, 2) + QLatin1Char(':') + t.mid(6, 2);
    }
    const qint64 count = rec.marker == QLatin1String("LNG") ? qint64(rec.count32) : qint64(rec.count16);
    return QStringLiteral("前回の取り込み日時　") + when + QStringLiteral("　　") + QString::number(count) +
           QStringLiteral(" 件");
}

QStringList exportLines(const QStringList &lines, const QString &choice)
{
    QStringList out;
    for (const QString &l : lines) {
        if (choice == QLatin1String("ALL") || (choice == QLatin1String("TOR") && l.contains(Imported)))
            out << trimSpaces(l);
    }
    return out;
}

bool writeResultExport(const QString &path, const QDateTime &now, int terminalKind, const QString &resultText,
                       const QStringList &lines, const QString &choice)
{
    QStringList out{logHeader(now)};
    out << WriteOperationLegend(terminalKind, resultText) << exportLines(lines, choice);
    return textfile::writeLines(path, out);
}

QString exportLogFile(const QString &logPath, const QString &resultPath, const QString &choice)
{
    auto lines = textfile::readLines(logPath, MaxCsvLines);
    if (!lines)
        return QStringLiteral("NO");
    return textfile::writeLines(resultPath, exportLines(*lines, choice)) ? QStringLiteral("OK") : QStringLiteral("NG");
}

} // namespace cardimport
