// Which customers each condition item selects, how the modes combine, and that
// no value of a condition ever becomes part of the SQL text.
#include "selection/conditionquery.h"
#include "selectionfixture.h"

#include <gtest/gtest.h>
#include <map>

using namespace selection;

namespace {

// Turns condition records into a selection and an exclusion with SP_BuildConditionWhere and runs
// them against a master of four customers. addFourCustomers lays down the data, withItem switches
// on one item over the defaults, and select returns the last digits of the numbers found, so that
// a result reads as a short string such as 13. Other tests compare the SQL text and its parameters
// directly, which fixes the order of both. The day is fixed because the months since a mailing are
// counted back from it.
const QDate Today(2024, 7, 15);

// The expected strings below depend on these values, so a change here means working through the
// cases again. Customer 3 is the one with gaps: no birth date, first visit or address, and amounts
// left at the record's defaults.
void addFourCustomers(SelectionInstallation &inst)
{
    inst.addCustomer(QStringLiteral("0000001"), [](CustomerRecord &r) {
        r.M1KhSeib = "1"; r.M1KhSraB = "20200101"; r.M1KhZIPC = "1234567"; r.M1KhADD1 = "東京都港区";
        r.M1MisBan = "0001"; r.M1KhBart = "19800315"; r.M1KhMemo = "VIP"; r.M1SakPoG = 100; r.M1SakPoL = 1000;
        r.M1SakRik = 5; r.M1SakHby = "20240110"; r.M1SakRgk = 5000; r.M1SakDmk = 2; r.M1DmmOsr = "1";
        r.M1SakEka = 1; r.M1EmaOsr = "1"; r.M1EmaAdr = "a@x.jp"; r.M1EmaSbt = "1"; r.M1BunJC1 = "01";
        r.M1SakDmH = "20230101"; r.M1SakSfb = "20230101";
    });
    inst.addCustomer(QStringLiteral("0000002"), [](CustomerRecord &r) {
        r.M1KhSeib = "2"; r.M1KhSraB = "20210601"; r.M1KhZIPC = "5400001"; r.M1KhADD1 = "大阪府O'Hara町";
        r.M1MisBan = "0002"; r.M1KhBart = "19901225"; r.M1KhMemo = "50%引き"; r.M1SakPoG = 500; r.M1SakPoL = 200;
        r.M1SakRik = 20; r.M1SakHby = "20230505"; r.M1SakRgk = 20000; r.M1SakDmk = 0; r.M1DmmOsr = "2";
        r.M1SakEka = 5; r.M1EmaOsr = "2"; r.M1EmaAdr = ""; r.M1EmaSbt = "2"; r.M1BunJC1 = "03"; r.M1BunJC2 = "20";
        r.M1SakDmH = "20240601"; r.M1SakSfb = "20240601";
    });
    inst.addCustomer(QStringLiteral("0000003"), [](CustomerRecord &r) {
        r.M1KhSeib = "1"; r.M1KhSraB = ""; r.M1KhZIPC = "0600000"; r.M1KhADD1 = ""; r.M1MisBan = "0001";
        r.M1KhBart = ""; r.M1KhMemo = "a_b\\c"; r.M1SakHby = "20220101"; r.M1DmmOsr = "1"; r.M1EmaOsr = "1";
        r.M1EmaAdr = "c@x.jp"; r.M1EmaSbt = "";
    });
    // The address contains a quote and a DROP TABLE as ordinary data, so that a search can look
    // for such text and find it.
    inst.addCustomer(QStringLiteral("0000004"), [](CustomerRecord &r) {
        r.M1KhSeib = "2"; r.M1KhSraB = "20220202"; r.M1KhZIPC = "1000001";
        r.M1KhADD1 = "x'; DROP TABLE \"M1_お客様マスタ\";--"; r.M1MisBan = "0003"; r.M1KhBart = "20000229";
        r.M1KhMemo = "100%"; r.M1SakPoG = 50; r.M1SakPoL = 50; r.M1SakRik = 1; r.M1SakHby = "20240701";
        r.M1SakRgk = 1000; r.M1SakDmk = 9; r.M1DmmOsr = "1"; r.M1EmaOsr = "3"; r.M1EmaAdr = "bad";
        r.M1EmaSbt = "1"; r.M1BunJC1 = "20"; r.M1SakDmH = "20240701"; r.M1SakSfb = "20240701";
    });
}

// An empty condition means everybody, and the word WHERE must then be left out. One digit
// identifies a customer only while there are fewer than ten.
QStringList select(Database &db, const SqlCondition &where)
{
    QString sql = QStringLiteral("SELECT M1KaiBan FROM \"M1_お客様マスタ\"");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.sql;
    Statement st = db.prepare(sql + QStringLiteral(" ORDER BY M1KaiBan"));
    bindParams(st, where.params);
    QStringList out;
    while (st.next())
        out << st.text(0).right(1);
    return out;
}

// Describes one item in use. The map holds just the value slots that are filled, so a range with
// one limit missing is tested as open on that side.
struct ItemCase {
    const char *name;
    int modeSlot;
    std::map<int, QString> values;
    QString expected; // last digits of the selected member numbers
};

// Mode 3 makes the item required, 2 includes and 4 excludes. The other items keep their defaults
// and add no clause.
ConditionRecord withItem(int modeSlot, const std::map<int, QString> &values, const QString &mode = "3")
{
    ConditionRecord r = defaultConditions();
    r[modeSlot] = mode;
    for (const auto &[slotNo, v] : values)
        r[slotNo] = v;
    return r;
}

} // namespace

TEST(ConditionQuery, EachItemSelectsTheRightCustomers)
{
    SelectionInstallation inst;
    addFourCustomers(inst);
    // Several results rest on edges. A start date of zeros is no limit, so customer 3 with an
    // empty first visit is found up to 20211231, while an upper limit of 0 points does count and
    // finds customer 3 alone. Purchases are asked for in thousands: 5 to 5 means 5000. Six months
    // before the fixed day is 20240115, which finds customer 1, mailed on 20230101, and customer
    // 3, whose mailing date is not set. In texts *, ?, # and [ ] work as patterns, but % and _
    // stand for themselves.
    const std::vector<ItemCase> cases = {
        {"member range", 1, {{2, "0000002"}, {3, "0000003"}}, "23"},
        {"member from", 1, {{2, "0000003"}}, "34"},
        {"member to", 1, {{3, "0000001"}}, "1"},
        {"sex", 4, {{5, "2"}}, "24"},
        {"first visit", 6, {{7, "20200101"}, {8, "20201231"}}, "1"},
        {"first visit zero from", 6, {{7, "00000000"}, {8, "20211231"}}, "123"},
        {"postal code", 10, {{11, "123"}, {12, "45  "}}, "1"},
        {"address quote", 13, {{14, "O'Hara"}}, "2"},
        {"address hostile", 13, {{14, "'; DROP TABLE"}}, "4"},
        {"address percent literal", 13, {{14, "%"}}, ""},
        {"shop", 15, {{16, "0001"}}, "13"},
        {"birth date from", 17, {{18, "19850101"}}, "24"},
        {"birth date to", 17, {{18, "0"}, {19, "19851231"}}, "13"},
        {"birth months", 20, {{23, "1"}, {32, "1"}}, "12"},
        {"birth month feb", 20, {{22, "1"}}, "4"},
        {"birthday", 36, {{37, "0229"}}, "4"},
        {"current points", 38, {{39, "100"}, {40, "500"}}, "12"},
        {"current points to 0", 38, {{40, "0"}}, "3"},
        {"current points blanks", 38, {{39, " 50 "}}, "124"},
        {"current points not digits", 38, {{39, "1 0"}}, ""},
        {"current points reversed", 38, {{39, "5"}, {40, "0"}}, ""},
        {"lifetime points", 41, {{42, "500"}}, "1"},
        {"visits", 44, {{45, "10"}}, "2"},
        {"last visit", 47, {{49, "20231231"}}, "23"},
        {"purchase thousands", 51, {{52, "5"}, {53, "5"}}, "1"},
        {"purchase 6-20", 51, {{52, "6"}, {53, "20"}}, "2"},
        {"purchase from 1", 51, {{52, "1"}}, "124"},
        {"direct mails", 59, {{60, "1"}, {61, "3"}}, "1"},
        {"dm permits with address", 62, {{63, "1"}}, "14"},
        {"dm refuses", 62, {{63, "2"}}, "2"},
        {"e-mails", 66, {{67, "2"}}, "2"},
        {"mail permits with address", 69, {{70, "1"}}, "13"},
        {"mail wrong address", 69, {{70, "3"}}, "4"},
        {"months since dm", 57, {{58, "6"}}, "13"},
        {"months since mail 0", 64, {{65, "0"}}, "1234"},
        {"mail kinds pc unknown", 71, {{72, "1"}, {74, "1"}}, "134"},
        {"memo percent", 75, {{76, "50%"}}, "2"},
        {"memo underscore", 75, {{76, "_"}}, "3"},
        {"memo backslash", 75, {{76, "\\"}}, "3"},
        {"memo lone percent", 75, {{76, "%"}}, "24"},
        // The pattern characters a shop types keep their meaning.
        {"memo any text", 75, {{76, "*"}}, "1234"},
        {"memo one character", 75, {{76, "V?P"}}, "1"},
        {"memo one digit", 75, {{76, "1#0%"}}, "4"},
        {"memo character list", 75, {{76, "[vw]ip"}}, "1"},
        {"memo not in the list", 75, {{76, "[!5]0"}}, "4"},
        {"memo bracketed star", 75, {{76, "[*]"}}, ""},
        {"memo bracketed percent", 75, {{76, "[%]"}}, "24"},
        {"memo lone bracket", 75, {{76, "a_b["}}, ""},
        {"address any text", 13, {{14, "東京*港"}}, "1"},
        {"postal code digit", 10, {{11, "12#"}, {12, "4"}}, "1"},
        {"classification 1", 77, {{78, "1"}, {80, "1"}}, "12"},
        {"classification 1 item 20", 77, {{97, "1"}}, "4"},
        {"classification 2 item 20", 98, {{118, "1"}}, "2"},
    };
    for (const ItemCase &c : cases) {
        const ConditionWhere w = SP_BuildConditionWhere(withItem(c.modeSlot, c.values), Today);
        EXPECT_EQ(select(inst.db(), w.selection).join(QString()), c.expected) << c.name << ": " << w.selection.sql.toStdString();
        // The same item as an exclusion removes exactly those customers.
        const ConditionWhere x = SP_BuildConditionWhere(withItem(c.modeSlot, c.values, "4"), Today);
        EXPECT_TRUE(x.selection.isEmpty()) << c.name;
        // The exclusion is worded positively: it selects the customers to be taken away, so the
        // same expected digits serve both modes.
        EXPECT_EQ(select(inst.db(), x.exclusion).join(QString()), c.expected) << c.name;
    }
    // The hostile address has been searched for in both modes by now; the table still being in mst
    // shows that its text was not run.
    EXPECT_TRUE(inst.db().tableExists(QStringLiteral("M1_お客様マスタ"), QStringLiteral("mst")));
}

TEST(ConditionQuery, ModesCombineRequiredThenIncludeAndExclusionApart)
{
    SelectionInstallation inst;
    addFourCustomers(inst);
    ConditionRecord r = defaultConditions();
    EXPECT_TRUE(SP_BuildConditionWhere(r, Today).selection.isEmpty());
    EXPECT_TRUE(SP_BuildConditionWhere(r, Today).exclusion.isEmpty());

    // Include items alone leave the selection open: every customer.
    r[15] = "2"; r[16] = "0002";
    // With nothing required everyone is already in, so an include has nobody to add. Using its
    // clause alone would narrow the result to shop 0002.
    EXPECT_TRUE(SP_BuildConditionWhere(r, Today).selection.isEmpty());

    // Required sex 2 or include shop 0002.
    r[4] = "3"; r[5] = "2";
    ConditionWhere w = SP_BuildConditionWhere(r, Today);
    // Required items come first and includes follow after OR. The parameters must keep the order
    // of the question marks.
    EXPECT_EQ(w.selection.sql, QStringLiteral("M1KhSeib = ? OR M1MisBan = ?"));
    EXPECT_EQ(w.selection.params, (QList<QVariant>{QString("2"), QString("0002")}));

    // Sex 1 and shop 0001 both required, with an include: (1 and 3) or shop 0003.
    r = defaultConditions();
    r[4] = "3"; r[5] = "1"; r[15] = "3"; r[16] = "0001"; r[62] = "2"; r[63] = "1";
    w = SP_BuildConditionWhere(r, Today);
    // AND binds tighter than OR in SQL, so the required part needs no brackets. It finds 1 and 3;
    // the include, mail permitted and an address present, finds 1 and 4.
    EXPECT_EQ(w.selection.sql, QStringLiteral("M1KhSeib = ? AND M1MisBan = ? OR M1DmmOsr = ? AND TRIM(M1KhADD1) <> ''"));
    EXPECT_EQ(select(inst.db(), w.selection).join(QString()), QStringLiteral("134"));

    // Two exclusions are joined by OR, without a connector in front.
    r[75] = "4"; r[76] = "VIP"; r[38] = "4"; r[39] = "500";
    w = SP_BuildConditionWhere(r, Today);
    // Clauses follow the order of the items in the record and not the order of setting: points in
    // slot 38 come before the memo in slot 75. Customer 2 has the 500 points and customer 1 the
    // memo VIP.
    EXPECT_EQ(w.exclusion.sql, QStringLiteral("M1SakPoG >= ? OR M1KhMemo LIKE ? ESCAPE '\\'"));
    EXPECT_EQ(select(inst.db(), w.exclusion).join(QString()), QStringLiteral("12"));

    // A mode with a blank before it takes part in no pass.
    r = defaultConditions();
    // Modes are compared as they stand, whereas a value such as " 50 " has its blanks taken off.
    r[4] = " 3";
    EXPECT_TRUE(SP_BuildConditionWhere(r, Today).selection.isEmpty());
}

TEST(ConditionQuery, ValuesAreBoundNeverSpliced)
{
    const QStringList hostile = {QStringLiteral("abc"), QStringLiteral("'"), QStringLiteral("';--"),
                                 QStringLiteral("x' OR '1'='1"), QStringLiteral("%_\\"), QStringLiteral("\"; DROP TABLE t;--")};
    // Each entry is a mode slot with the value slots it reads. A range gets the same text at both
    // ends.
    const std::vector<std::pair<int, std::vector<int>>> items = {
        {1, {2, 3}}, {4, {5}}, {10, {11, 12}}, {13, {14}}, {15, {16}}, {36, {37}}, {62, {63}}, {69, {70}}, {75, {76}}};
    for (const auto &[mode, valueSlots] : items) {
        QString first;
        for (const QString &v : hostile) {
            ConditionRecord r = defaultConditions();
            r[mode] = "3";
            for (int s : valueSlots)
                r[s] = v;
            const ConditionWhere w = SP_BuildConditionWhere(r, Today);
            // The SQL made for the ordinary word abc is the measure. If a later value changes the
            // text at all, it has gone into the SQL instead of a parameter.
            if (first.isEmpty())
                first = w.selection.sql;
            EXPECT_EQ(w.selection.sql, first) << mode << " " << v.toStdString();
            if (v.size() > 2) { // "'" alone is part of ESCAPE '\'
                EXPECT_FALSE(w.selection.sql.contains(v)) << mode;
            }
        }
    }
    // %, _ and the backslash each get a backslash in front so that they match themselves. The bare
    // % at either end lets the text stand anywhere in the column.
    EXPECT_EQ(containsClause("M1KhMemo", QStringLiteral("5%_\\x")).params, QList<QVariant>{QStringLiteral("%5\\%\\_\\\\x%")});
}

TEST(ConditionQuery, RangesDatesAndMonthsSinceAMailing)
{
    // A null QVariant leaves that side out. Only the form with two limits has brackets, which hold
    // its AND together among other clauses.
    EXPECT_EQ(AppendRangeClause("M1SakPoG", qint64(100), QVariant()).sql, QStringLiteral("M1SakPoG >= ?"));
    EXPECT_EQ(AppendRangeClause("M1SakPoG", QVariant(), qint64(500)).sql, QStringLiteral("M1SakPoG <= ?"));
    EXPECT_EQ(AppendRangeClause("M1SakPoG", qint64(100), qint64(500)).sql,
              QStringLiteral("( M1SakPoG >= ? AND M1SakPoG <= ? )"));

    ConditionRecord r = withItem(51, {{52, "5"}, {53, "20"}});
    // Thousands are multiplied out before binding, 5 to 5000 and 20 to 20000, and bound as whole
    // numbers, not as text.
    EXPECT_EQ(SP_BuildConditionWhere(r, Today).selection.params, (QList<QVariant>{qint64(5000), qint64(20000)}));
    r = withItem(6, {{7, "00000000"}, {8, "20240101"}});
    EXPECT_EQ(SP_BuildConditionWhere(r, Today).selection.sql, QStringLiteral("M1KhSraB <= ?"));
    r = withItem(20, {{21, "1"}, {23, "1"}, {32, "1"}});
    const ConditionWhere w = SP_BuildConditionWhere(r, Today);
    // The months are slots 21 to 32, so the slot less 20 is the month: 21, 23 and 32 give 01, 03
    // and 12. The brackets keep the ORs together when a required item is joined on with AND.
    EXPECT_EQ(w.selection.sql, QStringLiteral("( substr(M1KhBart, 5, 2) = ? OR substr(M1KhBart, 5, 2) = ? OR "
                                              "substr(M1KhBart, 5, 2) = ? )"));
    EXPECT_EQ(w.selection.params, (QList<QVariant>{QString("01"), QString("03"), QString("12")}));

    // The day is carried over to the earlier month but held to 28 in February, even in a leap year
    // such as 2024.
    EXPECT_EQ(monthsBeforeToday("3", QDate(2024, 5, 31)), QStringLiteral("20240228"));
    // Other months keep the day, even one they do not have. As text, 20240431 still sorts between
    // 20240430 and 20240501.
    EXPECT_EQ(monthsBeforeToday("3", QDate(2024, 7, 31)), QStringLiteral("20240431"));
    EXPECT_EQ(monthsBeforeToday("1", QDate(2024, 1, 15)), QStringLiteral("20231215"));
    // The limit of 28 also applies when no month is taken off, which here gives the day before
    // today.
    EXPECT_EQ(monthsBeforeToday("0", QDate(2024, 2, 29)), QStringLiteral("20240228"));
    // A text that is not a number counts as 0 months and gives today.
    EXPECT_EQ(monthsBeforeToday("x", QDate(2024, 7, 9)), QStringLiteral("20240709"));
}
