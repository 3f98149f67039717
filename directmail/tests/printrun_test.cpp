// The address file of a print run, the print settings file and the history
// written for what reached the printer.
#include "dmfixture.h"

#include "common/files.h"
#include "common/textfile.h"
#include "directmail/campaign.h"
#include "data/labelsheets.h"
#include "directmail/printrun.h"
#include "selection/memberlist.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace directmail;

namespace {

// Writes the target file directly, bypassing the selection, so a test decides exactly who is on
// the list. A failed ASSERT leaves this helper but not the calling test.
void writeList(const QString &dm, const QStringList &members)
{
    ASSERT_TRUE(tavtest::writeAll(SP_DmTargetFilePath(dm), selection::memberListBytes(members)));
}

// The member numbers in the order of the table, which is the order of printing the tests compare.
QStringList members(const HagakiAddressTable &t)
{
    QStringList out;
    for (const HagakiAddress &a : t.addresses) out << a.strAdrKaiBan;
    return out;
}

// Adds a bare history row without going through the recorder, so the customer and campaign rows
// stay untouched. The day is a parameter because a blank one must not count as printed.
void addHistory(DmInstallation &inst, const QString &dm, const QString &member, const QString &day)
{
    Statement st = inst.db().prepare("INSERT INTO \"MB_お客様ＤＭ履歴\" (MBDmmBan, MBKaiBan, MBPrnYMD, MBPrnHMS) VALUES (?1, ?2, ?3, '120000')");
    st.bind(1, dm).bind(2, member).bind(3, day);
    st.exec();
}

} // namespace

// Writes the address file and reads it back, so the quoting of the writer and the splitting of the
// reader are checked against each other.
TEST(PrintRun, AddressFileKeepsEveryAddressWholeAndTheSenderOnTheFirstLine)
{
    DmInstallation inst;
    inst.addCustomer("0000001", [](CustomerRecord &r) {
        r.M1KhZIPC = "1000001";
        // Commas and quotes inside the values would shift the fields if lines were simply split at
        // commas. The full-width blanks at the end must be gone after the round trip.
        r.M1KhADD1 = QStringLiteral("東京都港区1-2,3　　");
        r.M1KhADD2 = QStringLiteral("\"青山\"ハイツ");
        r.M1KhNamZ = QStringLiteral("山田,花子");
    });
    inst.addCustomer("0000002", [](CustomerRecord &r) { r.M1KhADD1 = QStringLiteral("大阪府"); r.M1KhNamZ = "B"; });
    // The list is deliberately out of order: 0000001 must still come first in the file. The
    // unknown member is left out without an error, so three entries give two lines.
    writeList("00001", {"0000002", "0000001", "0000099"}); // 0000099 has no customer row
    const QString csv = inst.work + "TAVD020.CSV";
    const DmAddressFile f = SP_BuildDmAddressFile(inst.db(), "00001", "0001", "1", "", "", "", csv);
    ASSERT_EQ(f.status, "OK");
    EXPECT_EQ(f.linesWritten, 2);
    const QStringList lines = *textfile::readLines(csv);
    // A value without commas or quotes is written bare. This second line ends after the member
    // number, as the sender's data stand on the first line.
    EXPECT_EQ(lines[1], QStringLiteral(",大阪府,,,B,様,0000002,"));

    const LoadedAddresses back = SP_LoadAddressFile(csv);
    ASSERT_EQ(back.result, "ARI");
    ASSERT_EQ(back.table.addresses.size(), 2);
    const HagakiAddress &a = back.table.addresses[0];
    EXPECT_EQ(a.strAdr1, QStringLiteral("東京都港区1-2,3"));
    EXPECT_EQ(a.strAdr2, QStringLiteral("\"青山\"ハイツ"));
    EXPECT_EQ(a.strAdrNam, QStringLiteral("山田,花子"));
    EXPECT_EQ(a.strAdrKei, QStringLiteral("様"));
    EXPECT_EQ(a.strAdrKaiBan, "0000001");
    EXPECT_EQ(back.table.strSndZip, "1500001");
    EXPECT_EQ(back.table.strSndAdr1, QStringLiteral("東京都渋谷区神宮前1-1"));
    EXPECT_EQ(back.table.strSndNam, QStringLiteral("本店"));
    EXPECT_EQ(back.table.addresses[1].strAdr1, QStringLiteral("大阪府"));

    // A file of an older installation (no quotes) reads as it always did.
    ASSERT_TRUE(textfile::writeLines(csv, {",a,b,c,N,様,0000007,"}));
    EXPECT_EQ(SP_LoadAddressFile(csv).table.addresses[0].strAdr3, "c");
    EXPECT_EQ(SP_LoadAddressFile(inst.work + "none.csv").result, "NG");
    // There is no shop 0009 in the installation, so the file cannot be built without a sender.
    EXPECT_EQ(SP_BuildDmAddressFile(inst.db(), "00001", "0009", "1", "", "", "", csv).status, "NG");
}

// Ten customers are on the list, with history that makes just 1 and 3 count as printed for
// campaign 00001.
TEST(PrintRun, RangeOptionsSelectTheRightCustomers)
{
    DmInstallation inst;
    inst.addNumbered(10);
    QStringList all;
    for (int i = 1; i <= 10; ++i) all << QString::number(i).rightJustified(7, '0');
    writeList("00001", all);
    addHistory(inst, "00001", "0000001", "20250101");
    addHistory(inst, "00001", "0000003", "20250101");
    addHistory(inst, "00001", "0000004", " "); // a row without a date is not printed
    // History of another campaign must not matter, so member 2 still counts as unprinted for
    // 00001.
    addHistory(inst, "00002", "0000002", "20250101");
    struct Case {
        const char *range, *n, *from, *to, *expected;
    };
    // Range 2 leaves out the printed members 1 and 3. Range 3 takes the first n of what remains:
    // with n = 3 that is 2, 4 and 5. Range 4 goes by from and to and ignores history, so the
    // printed member 3 is included; an empty from starts at the beginning.
    const Case cases[] = {
        {"1", "", "", "", "0000001,0000002,0000003,0000004,0000005,0000006,0000007,0000008,0000009,0000010"},
        {"2", "", "", "", "0000002,0000004,0000005,0000006,0000007,0000008,0000009,0000010"},
        {"3", "3", "", "", "0000002,0000004,0000005"},
        {"4", "", "3", "4", "0000003,0000004"},
        {"4", "", "", "2", "0000001,0000002"},
    };
    const QString csv = inst.work + "TAVD020.CSV";
    // Every case writes to the same path, so each build has to replace the lines of the one
    // before.
    for (const Case &c : cases) {
        SP_BuildDmAddressFile(inst.db(), "00001", "0001", c.range, c.n, c.from, c.to, csv);
        EXPECT_EQ(members(SP_LoadAddressFile(csv).table).join(","), QString::fromLatin1(c.expected)) << c.range;
    }
}

// Three recorders stand for three print runs on one database. In each run the pages are recorded
// before the campaign, because the campaign's row is updated from what the run delivered.
TEST(PrintRun, HistoryOncePerCustomerAndCampaignAndThePrintedCountAcrossRuns)
{
    DmInstallation inst;
    inst.addNumbered(3);
    inst.db().exec("INSERT INTO \"M4_ＤＭマスタ\" (M4DmmBan, M4PrnKaz) VALUES ('00005', 0)");
    // The recorder takes its clock as a function, which lets the test fix the date and time it
    // expects in the rows.
    DmHistoryRecorder first(inst.db(), "00005", [] { return QDateTime(QDate(2025, 3, 1), QTime(9, 5, 7)); });
    QStringList keys(99);
    keys[0] = "0000001";
    // The trailing blank must not keep the key from matching customer 0000002, whose row is
    // checked below.
    keys[1] = "0000002 ";
    keys[2] = "  ";
    keys[3] = "0000003"; // after the first blank key: not on the page
    first.SP_RecordDmHistoryForPage(keys);
    first.SP_RecordDmPrintInCampaign();
    EXPECT_EQ(inst.one("SELECT COUNT(*) FROM \"MB_お客様ＤＭ履歴\" WHERE MBDmmBan = '00005'"), "2");
    EXPECT_EQ(inst.one("SELECT M1SakDmk || ' ' || M1SakDmH FROM \"M1_お客様マスタ\" WHERE M1KaiBan = '0000002'"), "1 20250301");
    // Two customers were recorded on the page, and the time 9:05:07 is stored as 090507.
    EXPECT_EQ(inst.one("SELECT M4PrnKaz || ' ' || M4PrnYMD || ' ' || M4PrnHMS FROM \"M4_ＤＭマスタ\""), "2 20250301 090507");

    // A second run prints 2 and 3: only 3 is new, and the count keeps the first run's.
    DmHistoryRecorder second(inst.db(), "00005", [] { return QDateTime(QDate(2025, 3, 2), QTime(10, 0, 0)); });
    QStringList page(99);
    page[0] = "0000002";
    page[1] = "0000003";
    second.SP_RecordDmHistoryForPage(page);
    second.SP_RecordDmPrintInCampaign();
    // The first run counted 2 and this one adds just member 3, so the total is 3. The date moves
    // on to the second run's.
    EXPECT_EQ(inst.one("SELECT M4PrnKaz || ' ' || M4PrnYMD FROM \"M4_ＤＭマスタ\""), "3 20250302");
    // Member 2 was printed again for the same campaign, but the customer's own counter stays at 1.
    EXPECT_EQ(inst.one("SELECT M1SakDmk FROM \"M1_お客様マスタ\" WHERE M1KaiBan = '0000002'"), "1");

    // A pass that delivered nothing leaves the campaign's print date alone.
    DmHistoryRecorder idle(inst.db(), "00005", [] { return QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0)); });
    idle.SP_RecordDmPrintInCampaign();
    EXPECT_EQ(inst.one("SELECT M4PrnYMD FROM \"M4_ＤＭマスタ\""), "20250302");
}

// Goes through the input checks, then the settings file, then the job request, with one set of
// inputs changed step by step.
TEST(PrintRun, InputChecksSettingsFileAndHandOver)
{
    DmInstallation inst;
    inst.addNumbered(2);
    inst.db().exec("INSERT INTO \"M4_ＤＭマスタ\" (M4DmmBan) VALUES ('00001')");
    DmPrintInputs in;
    in.dmNumber = "00001";
    // Both choices are marked as made, so that the checks below reach the target count and the
    // range.
    in.shopChosen = in.labelChosen = true;
    in.range = 1;
    EXPECT_EQ(SP_ValidateDmPrintInputs(inst.db(), in)->message, QStringLiteral("まだＤＭの準備がなされていません(対象件数が０です）"));
    EXPECT_TRUE(QFile::exists(SP_DmTargetFilePath("00001"))); // created empty
    // The list now has two members, which gets the cases past the zero-count check and sets the
    // limit for their ranges.
    writeList("00001", {"0000001", "0000002"});
    // n has two uses: it is the count for range 3 and the start for range 4. An empty message
    // means that the input must be accepted.
    struct Case {
        int range;
        const char *n, *from, *to, *message;
    };
    // With two targets, a start of 7 lies past the end of the list and is refused. An end of 5 or
    // a count of 12 also exceeds the list, yet both are accepted.
    const Case cases[] = {
        {3, "0", "", "", "件数を指定してください"},
        {3, "", "", "", "件数を指定してください"},
        {4, "", "", "", "範囲を指定してください"},
        {4, "7", "", "", "範囲の指定が間違っています"},
        {4, "", "", "5", ""},
        {3, "12", "", "", ""},
    };
    for (const Case &c : cases) {
        in.range = c.range;
        in.n = c.range == 3 ? c.n : "";
        in.from = c.range == 4 ? c.n : "";
        in.to = c.to;
        const auto p = SP_ValidateDmPrintInputs(inst.db(), in);
        EXPECT_EQ(p ? p->message : QString(), QString::fromUtf8(c.message)) << c.range << c.n << c.to;
    }
    in.range = 1;
    in.labelChosen = false;
    ASSERT_EQ(SP_WriteLabelSheetFile({{"A4", "A4 12面", "21.5", "86.4", "42.3", "0", "18.6", "2", "6"}}), "OK");
    EXPECT_EQ(SP_ValidateDmPrintInputs(inst.db(), in)->message, QStringLiteral("タックの種類を選択してください"));
    // The label is still not chosen, but the message is about the number, so the number is checked
    // first.
    in.dmNumber = "00000";
    EXPECT_EQ(SP_ValidateDmPrintInputs(inst.db(), in)->message, QStringLiteral("該当№のデータはありません。"));

    const QString prm = inst.work + "TAVD020.PRM";
    DmPrintSettingsRecord r = SP_LoadDmPrintSettingsFile(prm);
    EXPECT_EQ(labelPositionIndex(r.labelPosition), 0);
    // A position of -1 is stored as "-0" and read back as index 0, as the last check of this
    // record shows.
    r = {"00001", "1", "0001", "3", "5", "", "", "2", labelPositionText(-1)};
    ASSERT_TRUE(SP_SaveDmPrintSettingsFile(r, prm));
    const QByteArray bytes = tavtest::readAll(prm);
    EXPECT_EQ(bytes.size(), 2560);
    // The number fills 12 bytes, then come 1, 0001 and 3. The 5 and the two empty limits share 12
    // bytes, so 11 blanks follow the 5, and 2 and -0 end the 33 bytes compared.
    EXPECT_EQ(bytes.left(33), QByteArray("00001       1000135") + QByteArray(11, ' ') + "2-0");
    EXPECT_EQ(labelPositionIndex(SP_LoadDmPrintSettingsFile(prm).labelPosition), 0);

    in = {"00001", true, true, 3, "5", "", ""};
    const tav::JobRequestRecord job = targetListRequest(in, "SCR");
    EXPECT_EQ(job.field(1), "TAVD020");
    EXPECT_EQ(job.field(5), "00001");
    EXPECT_EQ(job.field(6), "00001");
    // The range choice travels in field 12 and its count in field 13, next to the campaign number
    // in fields 5 and 6.
    EXPECT_EQ(job.field(12), "3");
    EXPECT_EQ(job.field(13), "5");
}
