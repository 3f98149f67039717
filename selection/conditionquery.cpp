/*
 * Translates a condition record into SQL conditions on customer columns, with the values kept
 * apart as parameters. A static table maps mode slots to clause builders, and runPass joins the
 * clauses of one mode. SP_BuildConditionWhere runs it for required and include items into one text
 * and for exclude items into another. Placeholders are positional, so text and parameters must be
 * appended in the same order throughout.
 */
#include "selection/conditionquery.h"

#include "common/database.h"
#include "common/textutil.h"
#include "data/customersearch.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace selection {

void SqlCondition::append(const QString &text) { sql += text; }

void SqlCondition::append(const SqlCondition &other)
{
    // The other condition's parameters go to the end just as its text does, which keeps the n-th
    // "?" matched with the n-th value.
    sql += other.sql;
    params += other.params;
}

// Binds to consecutive positions starting at first, so a statement with earlier placeholders of
// its own passes the next free one. Strings are bound as text and everything else as a 64-bit
// integer.
void bindParams(Statement &st, const QList<QVariant> &params, int first)
{
    int pos = first;
    for (const QVariant &v : params) {
        if (v.typeId() == QMetaType::QString)
            st.bind(pos, v.toString());
        else
            st.bind(pos, v.toLongLong());
        ++pos;
    }
}

SqlCondition containsClause(const QString &column, const QString &value)
{
    const custsearch::SqlPattern p = custsearch::translatePattern(QLatin1Char('*') + value + QLatin1Char('*'));
    return SqlCondition{custsearch::patternTest(column, p, QStringLiteral("?")), {p.pattern}};
}

// Gives a yyyymmdd text. From 31 March 2024, one month back is "20240228": February is capped at
// 28 in leap years too. Other months keep the day, so 31 May less one month is "20240431"; that is
// no calendar date, but compared as text it still sorts after all of April. A count of zero or
// less takes no months off.
QString monthsBeforeToday(const QString &monthsText, const QDate &today)
{
    const int n = SP_ToInt(monthsText);
    int year = today.year(), month = today.month(), day = today.day();
    for (int i = 0; i < n; ++i) {
        // Stepping back from January reaches month 0, which becomes December of the previous year.
        if (--month == 0) {
            --year;
            month = 12;
        }
    }
    if (month == 2 && day > 28)
        day = 28;
    return QStringLiteral("%1%2%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

namespace {

// A clause for an item whose values cannot be read (a file written elsewhere):
// it matches no customer, so a required item leaves nobody and an include or
// exclude item changes nothing.
const QString NoMatch = QStringLiteral("1 = 0");

SqlCondition clause(const QString &sql, const QList<QVariant> &params = {}) { return SqlCondition{sql, params}; }

QString trimBlanks(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

// A number bound: open (invalid QVariant) when blank, the integer when it is a
// run of digits, nullopt when it is anything else.
std::optional<QVariant> numberBound(const QString &text, qint64 factor = 1)
{
    const QString t = trimBlanks(text);
    if (t.isEmpty())
        return QVariant();
    // Twelve digits keep the product within qint64 even with the factor of 1000 used for purchase
    // amounts.
    if (t.size() > 12)
        return std::nullopt;
    // Signs, decimal points and full-width digits all make the bound unreadable, as opposed to
    // open.
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return QVariant(t.toLongLong() * factor);
}

// A date bound: open when its numeric value is zero.
QVariant dateBound(const QString &text)
{
    if (SP_ToLong(text) == 0)
        return QVariant();
    return QVariant(text);
}

// Unlike a number bound this is not trimmed: only an empty text is open, and a text of blanks
// counts as a bound.
QVariant textBound(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// With both ends open the range has no text at all. Passing that on would leave an AND or OR with
// nothing beside it, so the item becomes a clause that matches nobody.
SqlCondition rangeOrNoMatch(const SqlCondition &c) { return c.isEmpty() ? clause(NoMatch) : c; }

SqlCondition numberRange(const QString &column, const QString &from, const QString &to, qint64 factor = 1)
{
    const auto a = numberBound(from, factor), b = numberBound(to, factor);
    // One unreadable end spoils the whole item, even if the other end is a good number.
    if (!a || !b)
        return clause(NoMatch);
    return rangeOrNoMatch(AppendRangeClause(column, *a, *b));
}

SqlCondition dateRange(const QString &column, const QString &from, const QString &to)
{
    return rangeOrNoMatch(AppendRangeClause(column, dateBound(from), dateBound(to)));
}

// "( t1 OR t2 ... )" over the flags that are "1"; term(i) gives the value of flag i.
SqlCondition flagTerms(const ConditionRecord &r, int firstFlag, int count, const QString &lhs,
                       const std::function<QString(int)> &value)
{
    QStringList terms;
    QList<QVariant> params;
    for (int i = 0; i < count; ++i) {
        if (r[firstFlag + i] == QLatin1String("1")) {
            terms << lhs + QStringLiteral(" = ?");
            // value takes a number counted from 1 while flags are counted from 0. For birth
            // months, slot 28 is i = 7 and gives "08".
            params << QVariant(value(i + 1));
        }
    }
    if (terms.isEmpty())
        return clause(NoMatch);
    // The brackets hold the OR terms together when the clause is joined to others with AND.
    return clause(QStringLiteral("( ") + terms.join(QStringLiteral(" OR ")) + QStringLiteral(" )"), params);
}

QString twoDigits(int i) { return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')); }

// The date is handed to all builders, though only the items counted in elapsed months use it.
struct ItemBuilder {
    int modeSlot;
    std::function<SqlCondition(const ConditionRecord &, const QDate &)> build;
};

// The order of the entries fixes the order of clauses and parameters within a pass. Each builder
// must return a non-empty clause, because runPass writes the joining word before calling it.
const std::vector<ItemBuilder> &builders()
{
    static const std::vector<ItemBuilder> list = [] {
        std::vector<ItemBuilder> b;
        b.push_back({1, [](const ConditionRecord &r, const QDate &) {
                         return rangeOrNoMatch(AppendRangeClause(QStringLiteral("M1KaiBan"), textBound(r[2]), textBound(r[3])));
                     }});
        b.push_back({4, [](const ConditionRecord &r, const QDate &) {
                         return clause(QStringLiteral("M1KhSeib = ?"), {r[5]});
                     }});
        b.push_back({6, [](const ConditionRecord &r, const QDate &) {
                         return dateRange(QStringLiteral("M1KhSraB"), r[7], r[8]);
                     }});
        // The two parts are joined without the hyphen used in the description: "100" and "0001"
        // search for "1000001", and the first part alone searches for "100".
        b.push_back({10, [](const ConditionRecord &r, const QDate &) {
                         return containsClause(QStringLiteral("M1KhZIPC"), trimBlanks(r[11] + r[12]));
                     }});
        b.push_back({13, [](const ConditionRecord &r, const QDate &) {
                         return containsClause(QStringLiteral("M1KhADD1"), r[14]);
                     }});
        b.push_back({15, [](const ConditionRecord &r, const QDate &) {
                         return clause(QStringLiteral("M1MisBan = ?"), {r[16]});
                     }});
        b.push_back({17, [](const ConditionRecord &r, const QDate &) {
                         return dateRange(QStringLiteral("M1KhBart"), r[18], r[19]);
                     }});
        // Characters 5 and 6 of the birth date are the month, so the flags are compared as
        // two-digit texts.
        b.push_back({20, [](const ConditionRecord &r, const QDate &) {
                         return flagTerms(r, 21, 12, QStringLiteral("substr(M1KhBart, 5, 2)"), twoDigits);
                     }});
        b.push_back({36, [](const ConditionRecord &r, const QDate &) {
                         return clause(QStringLiteral("( substr(M1KhBart, 5, 4) = ? )"), {r[37]});
                     }});
        b.push_back({38, [](const ConditionRecord &r, const QDate &) {
                         return numberRange(QStringLiteral("M1SakPoG"), r[39], r[40]);
                     }});
        b.push_back({41, [](const ConditionRecord &r, const QDate &) {
                         return numberRange(QStringLiteral("M1SakPoL"), r[42], r[43]);
                     }});
        b.push_back({44, [](const ConditionRecord &r, const QDate &) {
                         return numberRange(QStringLiteral("M1SakRik"), r[45], r[46]);
                     }});
        b.push_back({47, [](const ConditionRecord &r, const QDate &) {
                         return dateRange(QStringLiteral("M1SakHby"), r[48], r[49]);
                     }});
        // Typed in thousands of yen, stored in yen.
        b.push_back({51, [](const ConditionRecord &r, const QDate &) {
                         return numberRange(QStringLiteral("M1SakRgk"), r[52], r[53], 1000);
                     }});
        b.push_back({59, [](const ConditionRecord &r, const QDate &) {
                         return numberRange(QStringLiteral("M1SakDmk"), r[60], r[61]);
                     }});
        // A customer who permits direct mail counts only with an address to send it to.
        b.push_back({62, [](const ConditionRecord &r, const QDate &) {
                         SqlCondition c = clause(QStringLiteral("M1DmmOsr = ?"), {r[63]});
                         // The extra test needs no brackets: AND binds tighter than OR, so it
                         // stays attached to the permission test even between OR terms.
                         if (r[63] == QLatin1String("1"))
                             c.append(QStringLiteral(" AND TRIM(M1KhADD1) <> ''"));
                         return c;
                     }});
        b.push_back({66, [](const ConditionRecord &r, const QDate &) {
                         return numberRange(QStringLiteral("M1SakEka"), r[67], r[68]);
                     }});
        b.push_back({69, [](const ConditionRecord &r, const QDate &) {
                         SqlCondition c = clause(QStringLiteral("M1EmaOsr = ?"), {r[70]});
                         if (r[70] == QLatin1String("1"))
                             c.append(QStringLiteral(" AND TRIM(M1EmaAdr) <> ''"));
                         return c;
                     }});
        b.push_back({57, [](const ConditionRecord &r, const QDate &today) {
                         return clause(QStringLiteral("M1SakDmH <= ?"), {monthsBeforeToday(r[58], today)});
                     }});
        b.push_back({64, [](const ConditionRecord &r, const QDate &today) {
                         return clause(QStringLiteral("M1SakSfb <= ?"), {monthsBeforeToday(r[65], today)});
                     }});
        b.push_back({71, [](const ConditionRecord &r, const QDate &) {
                         // Indexed by the flag number less one. Being static, the list can be read
                         // by the inner lambda without a capture.
                         static const QStringList kinds = {QStringLiteral("1"), QStringLiteral("2"), QString()};
                         return flagTerms(r, 72, 3, QStringLiteral("M1EmaSbt"), [](int i) { return kinds[i - 1]; });
                     }});
        b.push_back({75, [](const ConditionRecord &r, const QDate &) {
                         return containsClause(QStringLiteral("M1KhMemo"), r[76]);
                     }});
        for (int n = 1; n <= 4; ++n) {
            const int m = classificationModeSlot(n);
            // Flags start in the slot after the mode slot, and the digit n completes the column
            // name. Both numbers are captured by value because the builder outlives the loop.
            b.push_back({m, [n, m](const ConditionRecord &r, const QDate &) {
                             return flagTerms(r, m + 1, 20, QStringLiteral("M1BunJC%1").arg(n), twoDigits);
                         }});
        }
        return b;
    }();
    return list;
}

void runPass(const ConditionRecord &r, const QString &passMode, const QDate &today, SqlCondition &text)
{
    for (const ItemBuilder &b : builders()) {
        // The mode is compared exactly as stored, so a slot with extra blanks takes part in no
        // pass.
        if (r[b.modeSlot] != passMode)
            continue;
        // Tests the whole text, not just this pass, so the first include item is joined by OR to
        // the required ones before it.
        if (!text.isEmpty())
            text.append(passMode == QLatin1String(ModeRequired) ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
        text.append(b.build(r, today));
    }
}

} // namespace

// Both bounds are inclusive. An invalid QVariant means an open end; with two of them the result is
// empty and the caller must deal with it.
SqlCondition AppendRangeClause(const QString &column, const QVariant &from, const QVariant &to)
{
    const bool a = from.isValid(), b = to.isValid();
    if (a && b)
        return clause(QStringLiteral("( %1 >= ? AND %1 <= ? )").arg(column), {from, to});
    if (a)
        return clause(column + QStringLiteral(" >= ?"), {from});
    if (b)
        return clause(column + QStringLiteral(" <= ?"), {to});
    return {};
}

// Example: sex "1" required, birth month 8 included and one first-visit date excluded give the
// selection "M1KhSeib = ? OR ( substr(M1KhBart, 5, 2) = ? )" with "1" and "08", and a date range
// as the exclusion. The exclusion describes the customers to remove and is not negated here.
// Either text can have an OR at its top level, so it needs brackets before being combined with
// other conditions.
ConditionWhere SP_BuildConditionWhere(const ConditionRecord &record, const QDate &today)
{
    ConditionWhere w;
    // Required items must come first: "a AND b OR c" is read as "(a AND b) OR c", which is how an
    // included customer gets in without meeting the required items.
    runPass(record, QLatin1String(ModeRequired), today, w.selection);
    // Without a required item every customer is taken already, the included ones too.
    if (!w.selection.isEmpty())
        runPass(record, QLatin1String(ModeInclude), today, w.selection);
    runPass(record, QLatin1String(ModeExclude), today, w.exclusion);
    return w;
}

} // namespace selection
