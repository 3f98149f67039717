/*
 * Moves table rows into plain record structs and back, driven by one definition per table. A
 * definition pairs column names with member pointers and cut widths; getRecord and putRecord walk
 * it, so most public Get and Put functions are one-line calls. The shop differs: its password is
 * unprotected on reading and protected on storing. Definitions are built at first use and checked
 * against the table description, so both must list the same columns in the same order. Key
 * lookups, a cached customer read and the search for the latest campaign number complete the set.
 */
#include "data/records.h"
#include "common/codec.h"
#include "common/context.h"
#include "common/database.h"
#include "common/secrets.h"
#include "common/trim.h"
#include "data/tables.h"

#include <limits>
#include <stdexcept>
#include <variant>

namespace {

// M2PitUse: an integer column held as decimal text in the record.
template <class R> struct IntText {
    // Wrapped in a type of its own, because a bare QString member pointer would be taken for a
    // text column and bound without the number check.
    QString R::*member;
};

// The alternative held tells getRecord and putRecord how to convert the value. A new alternative
// needs a branch in both, as one without a branch is passed over silently.
template <class R> using Member = std::variant<QString R::*, qint16 R::*, qint32 R::*, IntText<R>>;

template <class R> struct NamedMember {
    const char *name;
    Member<R> member;
};

// names, members and widths run in parallel: index i means the same column in all three. The
// constructor throws logic_error when the count, a name or the order differs from the table, which
// shows at the first use of the definition.
template <class R> struct RecordDef {
    const tables::Table *table;
    std::vector<QString> names;
    std::vector<Member<R>> members;
    std::vector<int> widths; // 0: no cut

    RecordDef(const tables::Table &t, std::initializer_list<NamedMember<R>> list) : table(&t)
    {
        if (list.size() != t.columns.size())
            throw std::logic_error("record and table differ");
        size_t i = 0;
        for (const NamedMember<R> &m : list) {
            const tables::Column &c = t.columns[i++];
            if (c.name != QString::fromUtf8(m.name))
                throw std::logic_error("record and table differ");
            names.push_back(c.name);
            members.push_back(m.member);
            // Only text columns get a width; for other types 0 tells putRecord not to cut.
            widths.push_back(c.type == tables::ColType::Text ? c.width : 0);
        }
    }
};

// Makes the column name and the member pointer from one token, so the two cannot drift apart: F(R,
// M4DmmBan) gives {"M4DmmBan", &R::M4DmmBan}.
#define F(R, col) NamedMember<R>{#col, &R::col}

[[noreturn]] void missingColumn(const QString &name)
{
    throw DbError(QStringLiteral("列 %1 がありません").arg(name));
}

// Starts from a default record and overwrites it column by column, so a Null leaves the member's
// initial value, for example "0" in M2PitUse. A column that the statement does not select is an
// error, whereas putRecord skips what its statement lacks.
template <class R> R getRecord(const RecordDef<R> &def, const Statement &row)
{
    R r{};
    // Holds one result position per entry of def.names, so i indexes the members as well. A
    // negative position means the row has no such column.
    const std::vector<int> &cols = row.columnsFor(&def, def.names);
    for (size_t i = 0; i < cols.size(); ++i) {
        const int c = cols[i];
        if (c < 0)
            missingColumn(def.names[i]);
        if (row.isNull(c))
            continue;
        const Member<R> &m = def.members[i];
        if (auto p = std::get_if<QString R::*>(&m))
            r.*(*p) = row.text(c);
        else if (auto p = std::get_if<qint16 R::*>(&m))
            r.*(*p) = qint16(row.int64(c));
        else if (auto p = std::get_if<qint32 R::*>(&m))
            r.*(*p) = qint32(row.int64(c));
        else if (auto p = std::get_if<IntText<R>>(&m))
            r.*(p->member) = QString::number(row.int64(c));
    }
    return r;
}

template <class R> void putRecord(const RecordDef<R> &def, Statement &st, const R &r)
{
    const std::vector<int> &params = st.parametersFor(&def, def.names);
    for (size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        // 0 marks a column for which the statement has no parameter. Skipping it lets a caller's
        // own UPDATE name just some of the columns.
        if (p == 0)
            continue;
        const Member<R> &m = def.members[i];
        if (auto q = std::get_if<QString R::*>(&m)) {
            const QString &v = r.*(*q);
            st.bind(p, def.widths[i] > 0 ? fitColumn(v, def.widths[i]) : v);
        } else if (auto q = std::get_if<qint16 R::*>(&m)) {
            st.bind(p, qint64(r.*(*q)));
        } else if (auto q = std::get_if<qint32 R::*>(&m)) {
            st.bind(p, qint64(r.*(*q)));
        } else if (auto q = std::get_if<IntText<R>>(&m)) {
            bool ok = false;
            // Parsed in 64 bits so that the range check below can see values beyond 32 bits:
            // "3000000000" parses, exceeds 2147483647 and is reported as an overflow, while "abc"
            // fails both attempts and is reported as not convertible.
            qint64 v = (r.*(q->member)).toLongLong(&ok);
            if (!ok)
                v = SP_TrimAll(r.*(q->member)).toLongLong(&ok);
            if (!ok)
                throw DbError(QStringLiteral("%1: 数値に変換できません").arg(def.names[i]));
            if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                throw DbError(QStringLiteral("%1: オーバーフローしました").arg(def.names[i]));
            st.bind(p, v);
        }
    }
}

const RecordDef<CustomerRecord> &customerDef()
{
    using R = CustomerRecord;
    // A function-local static is built once, at the first call, and keeps its address for the
    // whole run; getRecord and putRecord pass that address on together with the names.
    static const RecordDef<R> d(
        tables::customerTable(),
        {F(R, M1KaiBan), F(R, M1CtlYMD), F(R, M1CtlHMS), F(R, M1Ct2YMD), F(R, M1Ct2HMS), F(R, M1KhSraB),
         F(R, M1MisBan), F(R, M1KikBan), F(R, M1KhNamH), F(R, M1KhNamZ), F(R, M1KhSeib), F(R, M1KhBart),
         F(R, M1KhNenS), F(R, M1KhZIPC), F(R, M1KhADD1), F(R, M1KhADD2), F(R, M1KhADD3), F(R, M1KhTEL1),
         F(R, M1KhTEL2), F(R, M1KhMemo), F(R, M1EmaOsr), F(R, M1EmaAdr), F(R, M1DmmOsr), F(R, M1SakEka),
         F(R, M1SakSfb), F(R, M1SakDmk), F(R, M1SakDmH), F(R, M1SakRgk), F(R, M1SakRik), F(R, M1SakHby),
         F(R, M1SakHbh), F(R, M1SakGak), F(R, M1SakRak), F(R, M1SakPoG), F(R, M1SakPoL), F(R, M1SakPoZ),
         F(R, M1SakPoK), F(R, M1EmaSbt), F(R, M1BunJh1), F(R, M1BunJC1), F(R, M1BunJh2), F(R, M1BunJC2),
         F(R, M1BunJh3), F(R, M1BunJC3), F(R, M1BunJh4), F(R, M1BunJC4)});
    return d;
}

const RecordDef<PointHistoryRecord> &pointHistoryDef()
{
    using R = PointHistoryRecord;
    // M2PitUse is text in the record but an integer in the table, hence the explicit IntText entry
    // in place of F.
    static const RecordDef<R> d(tables::pointHistoryTable(),
                                {F(R, M2CusCod), F(R, M2CusNam), F(R, M2MisBan), F(R, M2KikBan), F(R, M2BuyYmd),
                                 F(R, M2BuyYob), F(R, M2BuyHks), F(R, M2BuyHjt), F(R, M2BuyGak), F(R, M2FlgHpn),
                                 F(R, M2FlgSyu), F(R, M2FlgRnk), F(R, M2PitCur), F(R, M2PitKon), F(R, M2PitLif),
                                 NamedMember<R>{"M2PitUse", IntText<R>{&R::M2PitUse}}, F(R, M2KetCod)});
    return d;
}

const RecordDef<ShopRecord> &shopDef()
{
    using R = ShopRecord;
    // Built in a lambda so that the password's width can still be changed before the definition
    // becomes const.
    static const RecordDef<R> d = [] {
        RecordDef<R> def(tables::shopTable(),
                         {F(R, M3ShpCod), F(R, M3ShpNam), F(R, M3ShpZip), F(R, M3ShpAd1), F(R, M3ShpAd2),
                          F(R, M3ShpAd3), F(R, M3ShpDw1), F(R, M3ShpDw2), F(R, M3ShpMem), F(R, M3EmaSMP),
                          F(R, M3EmaPOP), F(R, M3EmaAdr), F(R, M3EmaPsw), F(R, M3EmaSym), F(R, M3SMTP2008),
                          F(R, M3PORT2008)});
        // The protected form is longer than the password; the password itself is
        // cut to the column's width before it is protected.
        def.widths[size_t(tables::shopTable().columnIndex(QStringLiteral("M3EmaPsw")))] = 0;
        return def;
    }();
    return d;
}

const RecordDef<DmMasterRecord> &dmMasterDef()
{
    using R = DmMasterRecord;
    static const RecordDef<R> d(tables::dmMasterTable(),
                                {F(R, M4DmmBan), F(R, M4KihYot), F(R, M4KihMem), F(R, M4TyuYts), F(R, M4TyuOvf),
                                 F(R, M4PrnYMD), F(R, M4PrnHMS), F(R, M4PrnKaz)});
    return d;
}

const RecordDef<MailMasterRecord> &mailMasterDef()
{
    using R = MailMasterRecord;
    static const RecordDef<R> d(tables::mailMasterTable(),
                                {F(R, M6EmlBan), F(R, M6KihYot), F(R, M6KihMem), F(R, M6HbnFnm), F(R, M6TyuYts),
                                 F(R, M6TyuOvf), F(R, M6PrnYMD), F(R, M6PrnHMS), F(R, M6PrnKaz)});
    return d;
}

const RecordDef<DmHistoryRecord> &dmHistoryDef()
{
    using R = DmHistoryRecord;
    static const RecordDef<R> d(tables::dmHistoryTable(),
                                {F(R, MBDmmBan), F(R, MBKaiBan), F(R, MBPrnYMD), F(R, MBPrnHMS)});
    return d;
}

const RecordDef<MailHistoryRecord> &mailHistoryDef()
{
    using R = MailHistoryRecord;
    static const RecordDef<R> d(tables::mailHistoryTable(),
                                {F(R, MCEmlBan), F(R, MCKaiBan), F(R, MCPrnYMD), F(R, MCPrnHMS)});
    return d;
}

// Folder and name are joined without a separator, so one of them has to bring it. The path is made
// anew on each call and follows the current settings folder.
QString keyFile() { return tav::ctx().paths.settingsFolder + QLatin1String(secrets::KeyFileName); }

// Table and column names enter the SQL through quoteId, the key only as a bound value. A row that
// is found gives OK even when its value is empty, so callers must go by the status and not by the
// text.
LookupResult lookup(Database &db, const tables::Table &t, const QString &keyColumn, const QString &valueColumn,
                    const QString &key)
{
    Statement st = db.prepare(QStringLiteral("SELECT ") + quoteId(valueColumn) + QStringLiteral(" FROM ") +
                              quoteId(t.name) + QStringLiteral(" WHERE ") + quoteId(keyColumn) +
                              QStringLiteral(" = ?1"));
    st.bind(1, key);
    if (!st.next())
        return {QStringLiteral("NG"), QStringLiteral("未登録")};
    return {QStringLiteral("OK"), SP_TrimAll(st.text(0))};
}

// The engine sorts on the stored values and LIMIT 1 keeps the top row. Numbers stored as text rank
// by value as long as they have equal length, as "0010" above "0009".
LatestNumber latest(Database &db, const tables::Table &t, const QString &numberColumn, const QString &memoColumn)
{
    Statement st = db.prepare(QStringLiteral("SELECT ") + quoteId(numberColumn) + QStringLiteral(", ") +
                              quoteId(memoColumn) + QStringLiteral(" FROM ") + quoteId(t.name) +
                              QStringLiteral(" ORDER BY ") + quoteId(numberColumn) + QStringLiteral(" DESC LIMIT 1"));
    if (!st.next())
        return {QString(), QStringLiteral("未登録")};
    return {st.text(0), SP_TrimAll(st.text(1))};
}

} // namespace

// Cuts to width UTF-16 units. When the cut falls inside a surrogate pair, the lone first half is
// dropped too, so the result can be one unit short: width 3 on "ab" plus one paired character
// (size 4) gives "ab".
QString fitColumn(const QString &text, int width)
{
    // Column widths count characters, as the shop's databases always have.
    if (text.size() <= width)
        return text;
    QString cut = text.left(width);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

CustomerRecord SP_ClearCustomerRecord() { return CustomerRecord{}; }

CustomerRecord SP_GetCustomerRecord(const Statement &row) { return getRecord(customerDef(), row); }
void SP_PutCustomerRecord(Statement &st, const CustomerRecord &rec) { putRecord(customerDef(), st, rec); }
PointHistoryRecord SP_GetPointHistoryRecord(const Statement &row) { return getRecord(pointHistoryDef(), row); }
void SP_PutPointHistoryRecord(Statement &st, const PointHistoryRecord &rec) { putRecord(pointHistoryDef(), st, rec); }
DmMasterRecord SP_GetDmMasterRecord(const Statement &row) { return getRecord(dmMasterDef(), row); }
void SP_PutDmMasterRecord(Statement &st, const DmMasterRecord &rec) { putRecord(dmMasterDef(), st, rec); }
MailMasterRecord SP_GetMailMasterRecord(const Statement &row) { return getRecord(mailMasterDef(), row); }
void SP_PutMailMasterRecord(Statement &st, const MailMasterRecord &rec) { putRecord(mailMasterDef(), st, rec); }
DmHistoryRecord SP_GetDmHistoryRecord(const Statement &row) { return getRecord(dmHistoryDef(), row); }
void SP_PutDmHistoryRecord(Statement &st, const DmHistoryRecord &rec) { putRecord(dmHistoryDef(), st, rec); }
MailHistoryRecord SP_GetMailHistoryRecord(const Statement &row) { return getRecord(mailHistoryDef(), row); }
void SP_PutMailHistoryRecord(Statement &st, const MailHistoryRecord &rec) { putRecord(mailHistoryDef(), st, rec); }

ShopRecord SP_GetShopRecord(const Statement &row)
{
    ShopRecord r = getRecord(shopDef(), row);
    r.M3EmaPsw = secrets::unprotect(r.M3EmaPsw, keyFile());
    return r;
}

void SP_PutShopRecord(Statement &st, const ShopRecord &rec)
{
    // Protecting works on a copy, so the caller's record keeps the password in clear.
    ShopRecord stored = rec;
    bool ok = true;
    stored.M3EmaPsw = secrets::protect(fitColumn(rec.M3EmaPsw, 32), keyFile(), &ok);
    // Thrown before putRecord runs, so a failure binds nothing of this record to the statement.
    if (!ok)
        throw DbError(QStringLiteral("パスワードを保護できません（鍵ファイル %1）").arg(keyFile()));
    putRecord(shopDef(), st, stored);
}

LookupResult SP_LookupCustomerName(Database &db, const QString &memberNumber)
{
    return lookup(db, tables::customerTable(), QStringLiteral("M1KaiBan"), QStringLiteral("M1KhNamZ"), memberNumber);
}

LookupResult SP_LookupShopName(Database &db, const QString &shopCode)
{
    return lookup(db, tables::shopTable(), QStringLiteral("M3ShpCod"), QStringLiteral("M3ShpNam"), shopCode);
}

LookupResult SP_LookupDmMemo(Database &db, const QString &campaignNumber)
{
    return lookup(db, tables::dmMasterTable(), QStringLiteral("M4DmmBan"), QStringLiteral("M4KihMem"), campaignNumber);
}

LookupResult SP_LookupMailMemo(Database &db, const QString &campaignNumber)
{
    return lookup(db, tables::mailMasterTable(), QStringLiteral("M6EmlBan"), QStringLiteral("M6KihMem"),
                  campaignNumber);
}

ReadCustomerResult SP_ReadCustomer(Database &db, const QString &memberNumber)
{
    // Kept prepared on the connection: programs read customers by key in loops.
    static const QString sql = tables::selectByKeySql(tables::customerTable());
    Statement &st = db.cached(sql);
    st.bind(QStringLiteral("M1KaiBan"), memberNumber);
    ReadCustomerResult r{QStringLiteral("NG"), CustomerRecord{}};
    if (st.next())
        r = {QStringLiteral("OK"), SP_GetCustomerRecord(st)};
    // The statement stays in the connection's cache; the reset ends its read and readies it for
    // the next key. The record is filled before this, while the row is still current.
    st.reset();
    return r;
}

LatestNumber SP_GetLatestDmNumber(Database &db)
{
    return latest(db, tables::dmMasterTable(), QStringLiteral("M4DmmBan"), QStringLiteral("M4KihMem"));
}

LatestNumber SP_GetLatestMailNumber(Database &db)
{
    return latest(db, tables::mailMasterTable(), QStringLiteral("M6EmlBan"), QStringLiteral("M6KihMem"));
}
