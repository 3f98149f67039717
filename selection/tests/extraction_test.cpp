// The extraction's work tables and member list, sampling, condition files,
// the record's defaults and comparison, and descriptions.
#include "common/codec.h"
#include "common/dates.h"
#include "common/testsupport/testsupport.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"
#include "selection/extraction.h"
#include "selectionfixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace selection;

namespace {
// Runs extractions, member-list loads, condition files and descriptions and compares the returned
// counts, work tables and file bytes with values worked out by hand. Customers are added first,
// then a ConditionRecord is filled slot by slot and passed on, and the result is read back through
// the named work table or the list file. Day and clock are fixed, so ages and stamps do not depend
// on when the tests run. Within a test, runs share the database and the file path, so some
// expectations rest on what an earlier run left behind.
const QDate Today(2024, 7, 15);
// Hour, minute and second have one digit each, so the stamp 20240715090507 also shows that they
// are padded with zeros.
const QDateTime Stamp(QDate(2024, 7, 15), QTime(9, 5, 7));

// Fixes the day that ages are reckoned from and the clock that stamps list records. The random
// source keeps its default, so a test that samples sets its own. With the empty mode, customers
// who refuse mail stay in.
ExtractionOptions opts(const QString &mode = QString())
{
    ExtractionOptions o;
    o.screenMode = mode;
    o.today = Today;
    o.clock = [] { return Stamp; };
    return o;
}

// Rows come in the order the statement gives them, so a caller comparing a joined string needs an
// ORDER BY unless the table's own order is what it checks.
QStringList column(Database &db, const QString &sql)
{
    Statement st = db.prepare(sql);
    QStringList out;
    while (st.next())
        out << st.text(0);
    return out;
}

// Values follow from the number i: customer 3 is 0000003 with sex 1, an amount of 300 and age 23.
// A higher number means both a better purchase rank and a higher age.
void addNumbered(SelectionInstallation &inst, int n)
{
    for (int i = 1; i <= n; ++i)
        inst.addCustomer(QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')), [i](CustomerRecord &r) {
            r.M1SakRgk = i * 100;
            r.M1KhSeib = i % 2 ? "1" : "2";
            r.M1KhBart = QString::number(2004 - i) + QStringLiteral("0101"); // age 20 + i
        });
}
} // namespace

TEST(Extraction, EveryCustomerWrittenInMemberOrderByteForByte)
{
    SelectionInstallation inst;
    // Added out of order and with one short number, so that sorting and padding both show. As
    // text, 12 comes after 0000003.
    for (const char *n : {"0000003", "0000001", "12"})
        inst.addCustomer(QString::fromLatin1(n));
    const QString list = inst.work + "TAVA010.KEY";
    const ExtractionResult r = SP_RunExtraction(inst.db(), "CR", defaultConditions(), list, "NOR", 0, opts());
    EXPECT_EQ(r.found, 3);
    EXPECT_EQ(r.currentTable, QStringLiteral("Work抽出A"));
    QByteArray expected;
    // A record is 48 bytes: the number padded to 7, a blank, the 14-digit stamp and 26 blanks.
    // Nothing separates the records, so the file size alone gives the count.
    for (const char *n : {"0000001", "0000003", "12     "})
        expected += QByteArray(n) + " 20240715090507" + QByteArray(26, ' ');
    EXPECT_EQ(tavtest::readAll(list), expected);
    EXPECT_EQ(SP_OpenMemberList(list), 3);
    EXPECT_EQ(readMemberList(list).at(2).memberNumber, QStringLiteral("12"));
    EXPECT_EQ(column(inst.db(), "SELECT M1KaiBan FROM \"Work抽出A\" ORDER BY 1").join(","), "0000001,0000003,12");
}

TEST(Extraction, ExclusionRefusersRankAndAge)
{
    SelectionInstallation inst;
    addNumbered(inst, 10);
    inst.db().exec("UPDATE \"M1_お客様マスタ\" SET M1DmmOsr = '2' WHERE M1KaiBan = '0000001'");
    // In SQL, NULL <> '2' is not true, so a plain comparison would drop this customer together
    // with the refuser. The default conditions must find 10 - 1 = 9.
    inst.db().exec("UPDATE \"M1_お客様マスタ\" SET M1DmmOsr = NULL WHERE M1KaiBan = '0000002'");
    const QString list = inst.work + "X.KEY";

    // Screen mode DM drops the refuser but keeps the customer without a value.
    ConditionRecord c = defaultConditions();
    c[1] = "4"; c[3] = "0000003"; // exclude numbers up to 3, except the open end
    ExtractionResult r = SP_RunExtraction(inst.db(), "KN", c, list, "NOR", 0, opts("DM"));
    EXPECT_EQ(r.found, 7);
    r = SP_RunExtraction(inst.db(), "KN", defaultConditions(), list, "NOR", 0, opts("DM"));
    EXPECT_EQ(r.found, 9);
    // Both runs so far used KN, which counts without writing a list.
    EXPECT_FALSE(QFile::exists(list));

    // Rank 1-4 over the whole master (10, 9, 8, 7) and sex 1 required: 9 and 7.
    c = defaultConditions();
    // Slots 54 to 56 are the rank item's mode and limits, 4 and 5 the mode and value for sex.
    // Ranking within sex 1 alone would give 9, 7, 5 and 3 instead.
    c[54] = "3"; c[55] = "1"; c[56] = "4"; c[4] = "3"; c[5] = "1";
    r = SP_RunExtraction(inst.db(), "CR", c, list, "NOR", 0, opts());
    EXPECT_EQ(r.currentTable, QStringLiteral("Work抽出3"));
    // There is no ORDER BY here: the rank table itself is expected to give the highest purchase
    // first.
    EXPECT_EQ(column(inst.db(), "SELECT TmpKaiBan FROM \"Work抽出2\"").join(","), "0000010,0000009,0000008,0000007");
    EXPECT_EQ(column(inst.db(), "SELECT M1KaiBan FROM \"Work抽出3\" ORDER BY 1").join(","), "0000007,0000009");
    // NG does not mean that the run failed. Two customers were found, but the record has no age
    // item in use.
    EXPECT_EQ(r.status, QStringLiteral("NG"));
    QStringList numbers;
    for (const MemberListRecord &m : readMemberList(list))
        numbers << m.memberNumber;
    EXPECT_EQ(numbers.join(","), "0000007,0000009");

    // Ages 22 to 24 required: customers 2 to 4, with the age used.
    c = defaultConditions();
    c[33] = "3"; c[34] = "22"; c[35] = "24";
    r = SP_RunExtraction(inst.db(), "KN", c, list, "NOR", 0, opts());
    EXPECT_EQ(r.status, QStringLiteral("OK"));
    // The table name tells which joins took place: A without rank or age, 3 after the rank join, 5
    // after the age join.
    EXPECT_EQ(r.currentTable, QStringLiteral("Work抽出5"));
    EXPECT_EQ(column(inst.db(), "SELECT M1KaiBan || ':' || TmpCulkNr FROM \"Work抽出5\" ORDER BY 1").join(","),
              "0000002:22,0000003:23,0000004:24");
    EXPECT_TRUE(QFile::exists(list)); // counting leaves the list alone

    // Rank and age both required: the second join keeps the customer columns.
    c[54] = "3"; c[55] = "1"; c[56] = "8";
    // The age item is still set in c. Ranks 1 to 8 are customers 10 down to 3 and ages 22 to 24
    // are customers 2 to 4, so 3 and 4 meet both.
    r = SP_RunExtraction(inst.db(), "KN", c, list, "NOR", 0, opts());
    EXPECT_EQ(r.found, 2);
    // Age exclusion; rank include adds nobody new.
    c = defaultConditions();
    c[33] = "4"; c[34] = "25";
    c[54] = "2"; c[55] = "1"; c[56] = "2";
    // Age 25 and over takes out customers 5 to 10. The rank include names 10 and 9, but an
    // exclusion outweighs an include, so 1 to 4 remain.
    EXPECT_EQ(SP_RunExtraction(inst.db(), "KN", c, list, "NOR", 0, opts()).found, 4);

    // Nobody matches: no list afterwards.
    c = defaultConditions();
    c[16] = "9999"; c[15] = "3";
    // The list of the last CR run still exists at this point. This run has to remove it, or the
    // former members would pass for the new result.
    r = SP_RunExtraction(inst.db(), "CR", c, list, "NOR", 0, opts());
    EXPECT_EQ(r.found, 0);
    EXPECT_FALSE(QFile::exists(list));
}

// The sex item alone keeps the five odd numbers. Customer 10 can only come in through an include,
// so a count of 6 means it was added and 5 that a refusal or exclusion took it out again.
TEST(Extraction, IncludedMembersMeetExclusionsRefusalsAndRequiredItemsThatMatchNobody)
{
    SelectionInstallation inst;
    addNumbered(inst, 10);
    // Customer 10: top purchase rank, age 30, sex 2, shop 0010, refuses mail of both kinds.
    inst.db().exec("UPDATE \"M1_お客様マスタ\" SET M1DmmOsr = '2', M1EmaOsr = '2', M1MisBan = '0010' "
                   "WHERE M1KaiBan = '0000010'");
    const QString list = inst.work + "I.KEY";
    struct Case {
        const char *what;
        QString mode;
        std::vector<std::pair<int, const char *>> values;
        qint32 found;
    };
    // Rank 1 to 1 and age 30 to 30 both name customer 10 alone. In the last two cases the rank or
    // age table is empty, and a required item must then give 0; taking the empty table for no
    // condition would let customers through.
    const std::vector<Case> cases = {
        {"rank include, DM refuser", "DM", {{4, "3"}, {5, "1"}, {54, "2"}, {55, "1"}, {56, "1"}}, 5},
        {"rank include, e-mail refuser", "EL", {{4, "3"}, {5, "1"}, {54, "2"}, {55, "1"}, {56, "1"}}, 5},
        {"age include, excluded shop", "", {{4, "3"}, {5, "1"}, {33, "2"}, {34, "30"}, {35, "30"}, {15, "4"}, {16, "0010"}}, 5},
        {"age include, kept", "", {{4, "3"}, {5, "1"}, {33, "2"}, {34, "30"}, {35, "30"}}, 6},
        {"required rank beyond the customers", "", {{54, "3"}, {55, "50"}, {56, "60"}}, 0},
        {"required age nobody has", "", {{4, "3"}, {5, "1"}, {33, "3"}, {34, "90"}, {35, "95"}}, 0},
    };
    for (const Case &k : cases) {
        ConditionRecord c = defaultConditions();
        for (const auto &[n, v] : k.values)
            c[n] = QString::fromLatin1(v);
        const ExtractionResult r = SP_RunExtraction(inst.db(), "CR", c, list, "NOR", 0, opts(k.mode));
        EXPECT_EQ(r.found, k.found) << k.what;
        QStringList numbers;
        for (const MemberListRecord &m : readMemberList(list))
            numbers << m.memberNumber;
        EXPECT_EQ(numbers.contains("0000010"), k.found == 6) << k.what;
    }
}

// SP_AgeOf is the yardstick: a row belongs in the table exactly when the age it gives lies in the
// range, and TmpCulkNr must hold that same age. The test shows that the two agree, not which age
// an odd date ought to have.
TEST(Extraction, AgeTableHoldsEveryCustomerWhoseAgeIsInTheRange)
{
    SelectionInstallation inst;
    // Birth dates plain and odd, with a first visit and recorded age to fall back on.
    const char *births[] = {"19840715", "19840716", "19850229", "19840229", "20000100", "20000001", "00000000",
                            "00001231", "19240101", "18990101", "20250101", "2000013",  "ABCDEFGH", "19841331",
                            "19840731", "19840630", "19840531", "20040715", "20040716", ""};
    // On the fixed day 19840715 has just turned 40 while 19840716 is still 39, which puts them on
    // either side of the 40 to 40 range.
    int n = 0;
    for (const char *b : births)
        inst.addCustomer(QStringLiteral("%1").arg(++n, 7, 10, QLatin1Char('0')), [b](CustomerRecord &r) {
            r.M1KhBart = QString::fromLatin1(b);
            r.M1KhSraB = QStringLiteral("20100401");
            r.M1KhNenS = QStringLiteral("25");
        });
    struct Range {
        int from, to;
    } ranges[] = {{40, 40}, {39, 41}, {20, 20}, {0, 19}, {0, 0}, {99, 99}, {30, 99}, {1, 98}, {50, 30}};
    for (const Range &g : ranges) {
        ConditionRecord c = defaultConditions();
        c[33] = "3";
        c[34] = QString::number(g.from);
        c[35] = QString::number(g.to);
        // Each pass uses the same table name, so the call must replace the rows of the former
        // range.
        BuildAgeWorkTable(inst.db(), c, "AgeCheck", Today);
        QStringList want;
        Statement st = inst.db().prepare("SELECT M1KaiBan, M1KhBart, M1KhSraB, M1KhNenS FROM \"M1_お客様マスタ\" ORDER BY 1");
        while (st.next()) {
            const int age = SP_AgeOf(st.text(1), st.text(2), st.text(3), Today);
            // An upper limit of 0 means open and is taken as 99, so 0 to 0 asks for ages 0 to 99.
            // The reversed pair 50 to 30 matches no age and must give an empty table.
            if (age >= g.from && age <= (g.to == 0 ? 99 : g.to))
                want << st.text(0) + ":" + QString::number(age);
        }
        EXPECT_EQ(column(inst.db(), "SELECT TmpKaiBan || ':' || TmpCulkNr FROM AgeCheck ORDER BY 1"), want)
            << g.from << "-" << g.to;
    }
}

// The status answers whether anyone in the whole master has an age in the range, while found is
// counted after the other items have been applied.
TEST(Extraction, AgeItemHoldsForTheWholeMasterWhenTheOtherItemsKeepNobodyOfThoseAges)
{
    SelectionInstallation inst;
    addNumbered(inst, 10); // ages 21 to 30, odd numbers of sex 1
    const QString list = inst.work + "A.KEY";
    // Age 22 is customer 2 alone, who has sex 2: nobody is found, yet the status is OK. Excluding
    // 21 to 23 takes 1 and 3 from the five odd numbers and leaves 3. Nobody is 40 to 50, so the
    // status is NG even where the exclusion keeps all 5.
    struct Case {
        const char *mode, *from, *to;
        qint32 found;
        const char *status;
    } cases[] = {{"3", "22", "22", 0, "OK"}, {"3", "21", "23", 2, "OK"}, {"4", "21", "23", 3, "OK"},
                 {"3", "40", "50", 0, "NG"}, {"4", "40", "50", 5, "NG"}};
    for (const Case &k : cases) {
        ConditionRecord c = defaultConditions();
        c[4] = "3"; c[5] = "1";
        c[33] = k.mode; c[34] = k.from; c[35] = k.to;
        const ExtractionResult r = SP_RunExtraction(inst.db(), "KN", c, list, "NOR", 0, opts());
        EXPECT_EQ(r.found, k.found) << k.mode << " " << k.from;
        EXPECT_EQ(r.status, QString::fromLatin1(k.status)) << k.mode << " " << k.from;
    }
}

TEST(Extraction, RandomSampleHasThePlannedCountInMemberOrder)
{
    SelectionInstallation inst;
    addNumbered(inst, 50);
    const QString list = inst.work + "S.KEY";
    ExtractionOptions o = opts();
    int k = 0;
    // 37 and 50 share no factor, so 50 calls in a row give 50 different values (0, 0.74, 0.48 and
    // so on) and exactly 10 rows can be kept. The lambda refers to k, which must outlive the runs.
    o.random = [&k] { return double((k++ * 37) % 50) / 50.0; };
    ExtractionResult r = SP_RunExtraction(inst.db(), "CR", defaultConditions(), list, "RND", 10, o);
    EXPECT_EQ(r.found, 50);
    EXPECT_EQ(r.written, 10);
    EXPECT_EQ(tavtest::readAll(list).size(), 10 * 48);
    const QStringList sorted = column(inst.db(), "SELECT M1KaiBan FROM \"Sort前\" ORDER BY M1KaiBan");
    EXPECT_EQ(sorted.size(), 10);
    QStringList listed;
    for (const MemberListRecord &m : readMemberList(list))
        listed << m.memberNumber;
    // The list holds the sampled members in number order, not in the order of the values drawn.
    EXPECT_EQ(listed, sorted);

    // Every number tied: all rows that tie with the last place stay.
    o.random = [] { return 0.5; };
    // The cut goes by value and not by row count: all 50 rows share 0.5 with the tenth, so asking
    // for 10 writes 50.
    EXPECT_EQ(SP_RunExtraction(inst.db(), "CR", defaultConditions(), list, "RND", 10, o).written, 50);
    // Fewer than wanted: no sampling.
    inst.db().exec("DROP TABLE \"Sort前\"");
    // Sort前 is dropped beforehand because the runs above made it. Asking for 100 of 50 must
    // neither bring it back nor add the column RANS.
    EXPECT_EQ(SP_RunExtraction(inst.db(), "CR", defaultConditions(), list, "RND", 100, o).written, 50);
    EXPECT_FALSE(inst.db().tableExists("Sort前"));
    EXPECT_FALSE(inst.db().columnNames("Work抽出A").contains("RANS"));
}

TEST(MemberLists, LoadJoinAndCount)
{
    SelectionInstallation inst;
    addNumbered(inst, 3);
    const QString list = inst.work + "L.KEY";
    // 0000099 has no customer. The load keeps it and counts 3; the join with the master drops it.
    tavtest::writeAll(list, memberListBytes({"0000001", "0000003", "0000099"}));
    EXPECT_EQ(SP_LoadMemberListTable(inst.db(), list, "WorkT_1"), 3);
    // A second load replaces the rows instead of adding to them.
    EXPECT_EQ(SP_LoadMemberListTable(inst.db(), list, "WorkT_1"), 3);
    EXPECT_EQ(column(inst.db(), "SELECT COUNT(*) FROM WorkT_1").first(), "3");
    SP_JoinMemberListWithCustomers(inst.db(), "WorkT_1", "WorkT_2");
    EXPECT_EQ(column(inst.db(), "SELECT M1KaiBan FROM WorkT_2 ORDER BY 1").join(","), "0000001,0000003");

    // A member listed twice fails on the key; the former table stays whole.
    tavtest::writeAll(list, memberListBytes({"0000001", "0000001"}));
    EXPECT_THROW(SP_LoadMemberListTable(inst.db(), list, "WorkT_1"), DbError);
    EXPECT_EQ(column(inst.db(), "SELECT COUNT(*) FROM WorkT_1").first(), "3");

    // The file name is built from the number, 00042 giving EM00042.DAT in ELDT, and the file must
    // be there after a count of 0.
    EXPECT_EQ(SP_CountMailTargetList("00042"), 0);
    EXPECT_TRUE(QFile::exists(inst.data + "ELDT/EM00042.DAT"));
}

// The member table holds the numbers as the list's reader gives them: spaces
// after a number taken off, a NUL ending it, full-width digits decoded, and a
// last record cut short still counting.
TEST(MemberLists, LoadedNumbersAreTheListsNumbers)
{
    SelectionInstallation inst;
    const QString list = inst.work + "L.KEY";
    QByteArray bytes = memberListBytes({"0000001", "12", QString::fromUtf8("１２３"), "A 1"});
    // The length 7 has to be given because a plain literal would end at the NUL. The field holds
    // 77, NUL, 9 and three blanks, and the 9 must not become part of the number.
    bytes += QByteArray("77\0" "9    ", 7) + QByteArray(41, ' ');
    bytes += QByteArray("0000005") + QByteArray(20, ' '); // 27 bytes: half a record and more
    tavtest::writeAll(list, bytes);
    EXPECT_EQ(SP_LoadMemberListTable(inst.db(), list, "WorkT_1"), 6);
    QStringList read;
    for (const MemberListRecord &m : readMemberList(list))
        read << m.memberNumber;
    EXPECT_EQ(read.join(","), QString::fromUtf8("0000001,12,１２３,A 1,77,0000005"));
    // Ordering by rowid gives the order of loading. Sorting by number would move 0000005 ahead of
    // 12.
    EXPECT_EQ(column(inst.db(), "SELECT TmpKaiBan FROM WorkT_1 ORDER BY rowid").join(","), read.join(","));
}

TEST(ConditionFiles, BytesRoundTripAndFallBacks)
{
    SelectionInstallation inst;
    const QString path = inst.work + "TAVA010.KQX";
    ConditionRecord r = defaultConditions();
    r[0] = "OLD";
    r[14] = QStringLiteral("ａ");
    // Slot 0 is the format tag. Writing puts V10DUZ there whatever the caller had and returns the
    // record as stored, so the read below is compared with that and not with r.
    const ConditionRecord stamped = SP_WriteConditionFile(path, r);
    EXPECT_EQ(stamped[0], QStringLiteral("V10DUZ"));
    const QByteArray bytes = tavtest::readAll(path);
    ASSERT_EQ(bytes.size(), 8192);
    // Each slot is a two-byte length, low byte first, followed by that many bytes of text. The
    // file is filled up to a fixed 8192 bytes.
    EXPECT_EQ(bytes.left(10), QByteArray("\x06\x00V10DUZ\x01\x00", 10));
    // Slots 1-13: six hold "1", seven are empty; slot 14 is length 2 and the CP932 bytes.
    EXPECT_EQ(bytes.mid(8 + 6 * 3 + 7 * 2, 4), QByteArray("\x02\x00", 2) + codec::toSjis(QStringLiteral("ａ")));
    EXPECT_EQ(SP_ReadConditionFile(path), stamped);

    // Tag only: every other slot empty, nothing reset.
    QByteArray tagOnly = QByteArray("\x06\x00V10DUZ", 8) + QByteArray(320, '\0');
    // The 320 NULs read as 160 lengths of zero. As the tag is the current one, slot 1 stays empty
    // instead of getting its default.
    tavtest::writeAll(path, tagOnly);
    const ConditionRecord t = SP_ReadConditionFile(path);
    EXPECT_EQ(t[0], QStringLiteral("V10DUZ"));
    EXPECT_TRUE(t[1].isEmpty());

    // A foreign tag gives the defaults; the file is not changed.
    tavtest::writeAll(path, QByteArray("\x06\x00V09XXX", 8));
    EXPECT_EQ(SP_ReadConditionFile(path, "DM")[62], QStringLiteral("3"));
    EXPECT_EQ(tavtest::readAll(path), QByteArray("\x06\x00V09XXX", 8));

    // Missing: defaults of the mode, an empty file left behind.
    const QString missing = inst.work + "NEW.T01";
    const ConditionRecord d = SP_ReadConditionFile(missing, "DM");
    EXPECT_EQ(d[62], QStringLiteral("3"));
    EXPECT_EQ(d[63], QStringLiteral("1"));
    EXPECT_TRUE(QFile::exists(missing));
    EXPECT_EQ(QFileInfo(missing).size(), 0);
    EXPECT_THROW(SP_ReadConditionFile(inst.work + "nofolder/X.KQX"), ConditionFileError);

    // Too long to store: refused, the file as it was.
    ConditionRecord big = defaultConditions();
    // 9000 one-byte characters exceed the 8192 bytes of the whole file.
    big[76] = QString(9000, u'x');
    SP_WriteConditionFile(path, defaultConditions());
    const QByteArray before = tavtest::readAll(path);
    EXPECT_THROW(SP_WriteConditionFile(path, big), ConditionFileError);
    EXPECT_EQ(tavtest::readAll(path), before);
}

TEST(ConditionRecord, DefaultsRepairAndComparison)
{
    ConditionRecord r;
    r[0] = "";
    EXPECT_EQ(SP_ResetConditionsForMode(r, "P1")[62], QStringLiteral("1"));
    EXPECT_EQ(SP_ResetConditionsForMode(r, "EL")[69], QStringLiteral("3"));
    // A reset does not fill in a tag: the empty slot 0 stays empty.
    EXPECT_EQ(ResetConditions(r)[0], QString());

    // An older record without the mail-kind, memo and classification items.
    ConditionRecord old = defaultConditions();
    old[5] = "2";
    // These are mode slots. Blank ones are repaired singly, 71 and 140 coming back as 1, and the
    // memo text in 76 goes because its mode is missing. The sex value in slot 5 survives.
    for (int n : {71, 75, 77, 98, 119, 140})
        old[n] = "";
    old[76] = "keep?";
    ConditionRecord fixed = SP_NormaliseConditions(old);
    EXPECT_EQ(fixed[5], QStringLiteral("2"));
    EXPECT_EQ(fixed[71], QStringLiteral("1"));
    EXPECT_EQ(fixed[76], QString());
    EXPECT_EQ(fixed[140], QStringLiteral("1"));
    // Slot 47, the mode of the last-visit item, is not repaired singly. A blank there, here a
    // full-width and a plain space, resets the whole record.
    old[47] = QStringLiteral("　 ");
    EXPECT_EQ(SP_NormaliseConditions(old), ResetConditions(old));

    ConditionRecord a = defaultConditions(), b = defaultConditions();
    // Differences in slots 0, 9 and 50 and an emptied month flag in 21 do not count.
    b[9] = "3"; b[50] = "6"; b[0] = "x"; b[21] = "";
    EXPECT_EQ(SP_CompareConditions(a, b), QStringLiteral("OK"));
    b[7] = "0";
    EXPECT_EQ(SP_CompareConditions(a, b), QStringLiteral("NG"));
    // Values are compared as text, so 1 and 01 differ.
    b = a; a[2] = "1"; b[2] = "01";
    EXPECT_EQ(SP_CompareConditions(a, b), QStringLiteral("NG"));
    // Copying a again makes slot 2 agree, which leaves slot 126 as the only difference.
    b = a; b[120 + 6] = "1";
    EXPECT_EQ(SP_CompareConditions(a, b), QStringLiteral("NG"));
}

TEST(ConditionDescriptions, GroupedLinesAndRenderings)
{
    ClassificationTable table;
    // Index 2 is the third classification, with its mode in slot 119 and its items in 120 to 139.
    // itemNames[1] therefore belongs to slot 121 and itemNames[19] to slot 139.
    table[2].name = QStringLiteral("職業");
    table[2].itemNames[1] = QStringLiteral("管理職");
    table[2].itemNames[19] = QStringLiteral("学生");
    ConditionRecord r = defaultConditions();
    r[119] = "4"; r[121] = "1"; r[139] = "1";
    r[15] = "2"; r[16] = "0001";
    r[4] = "3"; r[5] = "1";
    r[6] = "3"; r[7] = "20230101"; r[8] = "0";
    r[51] = "3"; r[52] = "5"; r[53] = "20";
    // Lines are grouped by mode and not by slot: the required items first, then the included shop,
    // then the excluded classification.
    const ConditionDescription d = SP_DescribeConditions(r, table);
    ASSERT_EQ(d.count(), 5);
    EXPECT_EQ(d.lines[0].item, QStringLiteral("性別            "));
    // An upper date of 0 is open. The 14 blanks take the width of a written date, full-width
    // characters counting as two.
    EXPECT_EQ(d.lines[1].value, QStringLiteral("2023年01月01日～") + QString(14, u' '));
    EXPECT_EQ(d.lines[2].value, QStringLiteral("5千円～20千円"));
    EXPECT_EQ(d.lines[3].mode, QStringLiteral("指定（含める）  "));
    EXPECT_EQ(d.lines[4].item, QStringLiteral("職業            "));
    // The value is the classification's number, 3, and one digit for each of its 20 items, with
    // the 2nd and 20th set. Names are put in by the renderings below.
    EXPECT_EQ(d.lines[4].value, QStringLiteral("3") + "01000000000000000001");
    const QStringList screen = conditionSummaryWithSeparators(d, classificationItemNames(table));
    // Five lines and two separators, one ahead of the include group and one ahead of the
    // exclusions.
    ASSERT_EQ(screen.size(), 7);
    EXPECT_EQ(screen[0], QStringLiteral("基本情報      :性別             指定（かつ）     男"));
    EXPECT_EQ(screen[3], QString(94, u'-') + QStringLiteral("下記で指定の人を付加") + QString(38, u'-'));
    EXPECT_EQ(screen[5], QString(94, u'-') + QStringLiteral("下記で指定の人を除外") + QString(39, u'-'));
    EXPECT_TRUE(screen[6].endsWith(QStringLiteral("02:管理職 20:学生 ")));
    const QStringList printed = SP_ConditionSummaryLines(d, table);
    EXPECT_EQ(printed[0], QStringLiteral("基本情報       性別             指定（かつ）     男"));
    EXPECT_EQ(SP_DescribeConditionsAsTable(d, table)[4][3], QStringLiteral("02:管理職 20:学生 "));
    EXPECT_EQ(SP_DescribeConditions(defaultConditions(), table).count(), 0);
}
