/*
 * Runs whole card imports against a fresh installation and checks what ends up in the history
 * table, the customer table, the result lines, the log and the work folder. Each test writes a
 * data file and its companion to the card folder (.DAT with .MNG for kind 1, .csv with .bin for
 * kind 2), builds a request with a fixed run time and passes it to ImportTerminalFile. The later
 * tests fork a child that dies before or just after its commit, then import again in the parent to
 * see how the files named after the child's process id are settled.
 */
#include "import/cardimport.h"

#include "common/codec.h"
#include "common/testsupport/testsupport.h"
#include "common/recordfile.h"
#include "common/textfile.h"
#include "data/records.h"
#include "data/tables.h"
#include "data/tests/fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace cardimport;

namespace {

// Lays out one kind-1 record. Bytes 0 to 23 hold six big-endian 32-bit numbers in parameter order,
// 32 and 40 start 16-bit ones, 46 to 54 are single bytes, 60 is ret and 62 to 77 the name. Bytes
// not set stay zero. Year, month, minute and second are fixed, so two records of one member fall
// on the same time exactly when dd and hh agree, and the second is then skipped.
QByteArray binRecord(qint32 member, qint32 amount, qint32 issued, qint32 current, qint32 lifetime, qint32 used,
                     quint8 op, quint8 ret, quint8 dd, quint8 hh, const QString &name, qint16 visits = 1)
{
    QByteArray r(CardRecordLength, '\0');
    qToBigEndian(member, r.data());
    qToBigEndian(amount, r.data() + 4);
    qToBigEndian(issued, r.data() + 8);
    qToBigEndian(current, r.data() + 12);
    qToBigEndian(lifetime, r.data() + 16);
    qToBigEndian(used, r.data() + 20);
    // This 7 comes back as the customer's M1MisBan, 0007. The history row takes its M2MisBan from
    // the file name instead, so the two can be told apart in the checks.
    qToBigEndian(qint16(7), r.data() + 32);
    qToBigEndian(visits, r.data() + 40);
    // Goes to bytes 46 to 54: year, month, day, hour, minute, second, the value read back as
    // M1KikBan, the rank and the operation. With dd 5 and hh 9 the record reads 2024/03/05
    // 09:30:00. Tests that spoil a record rely on these places: 47 is the month, 48 the day and 53
    // the rank.
    const quint8 b[] = {24, 3, dd, hh, 30, 0, 2, 1, op};
    for (int i = 0; i < 9; ++i)
        r[46 + i] = char(b[i]);
    r[60] = char(ret);
    // leftJustified pads but does not cut, so a name of more than 16 Shift-JIS bytes would
    // lengthen the record and shift those behind it in the file. Half-width kana take one byte
    // each: ｽｽﾞｷ fills 4 bytes and 12 blanks follow.
    r.replace(62, 16, codec::toSjis(name).leftJustified(16, ' '));
    return r;
}

// Has to return void because it uses an ASSERT macro. A failed open marks the test as failed but
// leaves only this helper, so the caller carries on. The destructor of f flushes and closes the
// file, which makes it readable for the import as soon as the call returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file large enough for its lines to go to the log: ten members from
// firstMember, each on many days and hours.
QByteArray largeCardFile(qint32 firstMember, const char *name)
{
    QByteArray file;
    // Member, day and hour run with periods 10, 28 and 20, so the combination repeats after 140
    // records: record 140 has the member, day and hour of record 0. Whatever LargeFileRecords is,
    // at most 140 records are new and the rest count as already imported, though each still gets
    // its line.
    for (int i = 0; i < LargeFileRecords; ++i)
        file += binRecord(firstMember + i % 10, 100, 1, 1, 1, 0, 1, 0, 1 + i % 28, 1 + i % 20, name);
    return file;
}

// Adds a card folder to the data installation and holds the short cuts the tests share for
// requests and for reading the database back. Each object brings its own folders and tables, so a
// test that needs an empty start creates another one.
struct CardInstallation : DataInstallation {
    QString card;
    CardInstallation()
    {
        // The slash at the end matters: tests form paths by plain concatenation, such as card +
        // "000102.DAT".
        card = dir.path() + "/card/";
        QDir().mkpath(card);
    }
    // kind chooses the file format, 1 for binary records and 2 for text lines. mode 0 takes the
    // member number as it stands, while mode 1 composes it from the line's first and third fields,
    // so 12 and 345 give 1200345.
    CardImportRequest request(int kind, const QString &file, int mode = 0)
    {
        CardImportRequest r;
        r.terminalKind = kind;
        r.memberMode = mode;
        r.sourceFolder = card;
        r.fileName = file;
        r.workFolder = work;
        // A fixed time instead of the clock lets tests compare whole customer rows between runs
        // and expect exact stamps: 20240309 and 101112 in the customer, 2024/03/09 10:11 in the
        // log header.
        r.now = QDateTime(QDate(2024, 3, 9), QTime(10, 11, 12));
        return r;
    }
    // Meant for queries that yield one row with a number first, such as SELECT COUNT(*), which
    // gives a row even for an empty table.
    int count(const QString &sql)
    {
        Statement st = db().prepare(sql);
        st.next();
        return st.int32(0);
    }
    // Any status but OK becomes nullopt, so a missing customer and a failed read look the same
    // here. Tests assert the optional before they look into it.
    std::optional<CustomerRecord> customer(const QString &no)
    {
        auto r = SP_ReadCustomer(db(), no);
        if (r.status != "OK")
            return std::nullopt;
        return r.record;
    }
};

} // namespace

TEST(CardImport, ListsOnlyFilesWithCompanion)
{
    CardInstallation inst;
    writeFile(inst.card + "000102.DAT", "");
    writeFile(inst.card + "000102.MNG", "");
    // Has no .MNG beside it, so it must be missing from the list. R1.csv likewise has no .bin,
    // which leaves the kind-2 list empty.
    writeFile(inst.card + "000103.DAT", "");
    writeFile(inst.card + "R1.csv", "");
    EXPECT_EQ(SP_ListFilesWithCompanion(inst.card, dataPattern(1), companionExtension(1)), QStringList{"000102.DAT"});
    EXPECT_TRUE(SP_ListFilesWithCompanion(inst.card, dataPattern(2), companionExtension(2)).isEmpty());
    EXPECT_EQ(CheckCardFileSelected(0).message, "取り込むファイルが選択されていません");
    EXPECT_EQ(CheckCardFileSelected(1).status, "OK");
}

// Four records cover the main outcomes: a new member, the same member at the same time, a
// cancellation for a known customer and an operation that is not imported. That makes 4 records
// read and 2 added, with a result line for each of the 4.
TEST(CardImport, Kind1RunUpdatesHistoryAndCustomersOnce)
{
    CardInstallation inst;
    {
        // An existing customer with a name, a first visit and a purchase total.
        Statement st = inst.db().prepare(tables::insertSql(tables::customerTable()));
        CustomerRecord c = SP_ClearCustomerRecord();
        c.M1KaiBan = "0000002";
        c.M1KhNamZ = QStringLiteral("既存　様");
        c.M1KhSraB = "20200101";
        c.M1KhTEL1 = "0312345678";
        // Smaller than the cancelled 800 on purpose: 500 - 800 would be -300, and the total is
        // expected to stop at 0.
        c.M1SakRgk = 500;
        SP_PutCustomerRecord(st, c);
        st.exec();
    }
    // The two records of member 1 differ in amount, points and visits but share the time, so the
    // second must leave no trace: the customer keeps 1000 and 3 visits from the first instead of
    // reaching 1300 or falling back to 1 visit.
    QByteArray file = binRecord(1, 1000, 10, 110, 400, 0, 1, 0, 5, 9, QStringLiteral("ｽｽﾞｷ"), 3) +
                      binRecord(1, 300, 3, 113, 403, 0, 1, 0, 5, 9, QStringLiteral("ｽｽﾞｷ")) + // same time: skipped
                      binRecord(2, 800, 8, 58, 80, 0, 3, 0, 6, 10, QStringLiteral("ﾍﾝｺｳ"), 9) + // cancellation
                      binRecord(2, 0, 0, 0, 0, 0, 5, 0, 7, 11, QStringLiteral("X")); // not imported
    writeFile(inst.card + "001205.DAT", file);
    writeFile(inst.card + "001205.MNG", "m");

    CardImportResult r = ImportTerminalFile(inst.db(), inst.request(1, "001205.DAT"));
    ASSERT_EQ(r.status, "OK") << r.message.toStdString();
    EXPECT_EQ(r.records, 4);
    EXPECT_EQ(r.added, 2);
    ASSERT_EQ(r.lines.size(), 4);
    EXPECT_EQ(r.lines[0], QStringLiteral("0000001　スズキ様　 2024/03/05 09:30:00 1　取り込みました"));
    EXPECT_EQ(r.lines[1], QStringLiteral("0000001　スズキ様　 2024/03/05 09:30:00 1　既に取り込み済みでした"));
    EXPECT_EQ(r.lines[3], QStringLiteral("0000002　Ｘ様　 2024/03/07 11:30:00 5　種別5は、取り込みません"));
    // The run works with copies in the work folder and leaves the originals on the card, which is
    // why the same file can be imported a second time below.
    EXPECT_TRUE(QFile::exists(inst.work + "001205.DAT"));
    EXPECT_TRUE(QFile::exists(inst.work + "001205.MNG"));

    Statement h = inst.db().prepare(tables::selectSql(tables::pointHistoryTable()) + " ORDER BY M2CusCod");
    ASSERT_TRUE(h.next());
    PointHistoryRecord p = SP_GetPointHistoryRecord(h);
    EXPECT_EQ(p.M2CusCod, "0000001");
    // The card holds the name in half-width kana, and a kind-1 import stores it full-width. ｽ, ﾞ
    // and the rest become スズキ, with the separate voicing mark joined to its letter, so four
    // characters turn into three.
    EXPECT_EQ(p.M2CusNam, QStringLiteral("スズキ"));
    // The history row gets these two from the file name: 001205 splits into 0012 and 05. The
    // customer row of the same record gets 0007 and 02, from the bytes at 32 and 52.
    EXPECT_EQ(p.M2MisBan, "0012");
    EXPECT_EQ(p.M2KikBan, "05");
    EXPECT_EQ(p.M2BuyYmd, "20240305");
    EXPECT_EQ(p.M2BuyYob, "3"); // Tuesday
    EXPECT_EQ(p.M2BuyHks, "093000");
    EXPECT_EQ(p.M2BuyHjt, "09");
    EXPECT_EQ(p.M2BuyGak, 1000);
    EXPECT_EQ(p.M2FlgSyu, "1");
    EXPECT_EQ(p.M2FlgHpn, "0");
    EXPECT_EQ(p.M2FlgRnk, "1");
    EXPECT_EQ(p.M2PitCur, 110);
    EXPECT_EQ(p.M2PitKon, 10);
    EXPECT_EQ(p.M2PitLif, 400);
    EXPECT_EQ(p.M2PitUse, "0");
    ASSERT_TRUE(h.next());
    p = SP_GetPointHistoryRecord(h);
    // Operation 3 turns the signs round: the record holds 800 and 8 as positive numbers, and the
    // history stores -800 and -8.
    EXPECT_EQ(p.M2BuyGak, -800);
    EXPECT_EQ(p.M2PitKon, -8);
    EXPECT_FALSE(h.next());

    auto c1 = inst.customer("0000001");
    ASSERT_TRUE(c1);
    EXPECT_EQ(c1->M1KhNamZ, QStringLiteral("スズキ"));
    EXPECT_EQ(c1->M1KhSraB, "20240305");
    EXPECT_EQ(c1->M1SakHby, "20240305");
    EXPECT_EQ(c1->M1SakHbh, "093000");
    EXPECT_EQ(c1->M1MisBan, "0007");
    EXPECT_EQ(c1->M1KikBan, "02");
    EXPECT_EQ(c1->M1CtlYMD, "20240309");
    EXPECT_EQ(c1->M1CtlHMS, "101112");
    EXPECT_EQ(c1->M1SakRgk, 1000);
    EXPECT_EQ(c1->M1SakGak, 1000);
    EXPECT_EQ(c1->M1SakRik, 3);
    EXPECT_EQ(c1->M1SakPoG, 110);
    EXPECT_EQ(c1->M1SakPoL, 400);
    EXPECT_EQ(c1->M1SakPoZ, 10);
    EXPECT_EQ(c1->M1SakRak, "1");
    // The card carries no phone number, so a customer created by the import has an empty one,
    // while the known customer below keeps the one already entered.
    EXPECT_EQ(c1->M1KhTEL1, "");

    auto c2 = inst.customer("0000002");
    ASSERT_TRUE(c2);
    EXPECT_EQ(c2->M1KhNamZ, QStringLiteral("既存　様")); // not overwritten
    EXPECT_EQ(c2->M1KhSraB, "20200101");
    EXPECT_EQ(c2->M1KhTEL1, "0312345678");
    EXPECT_EQ(c2->M1SakGak, -800);
    EXPECT_EQ(c2->M1SakRgk, 0); // a cancellation above the total stops at 0
    // Comes from the cancellation record. The later record of member 2 has 1 visit and the name X,
    // but operation 5 is not imported and so changes nothing in the customer.
    EXPECT_EQ(c2->M1SakRik, 9);
    EXPECT_EQ(c2->M1Ct2YMD, "20240309");

    // The same file again adds nothing and leaves the customers alone.
    CardImportResult again = ImportTerminalFile(inst.db(), inst.request(1, "001205.DAT"));
    ASSERT_EQ(again.status, "OK");
    EXPECT_EQ(again.added, 0);
    EXPECT_TRUE(again.lines[0].endsWith(QStringLiteral("既に取り込み済みでした")));
    EXPECT_EQ(inst.count(QStringLiteral("SELECT COUNT(*) FROM \"M2_ポイント履歴\"")), 2);
    EXPECT_EQ(inst.customer("0000001")->M1SakRgk, 1000);
    // With nothing added the question has its own wording in place of a count of 0.
    EXPECT_EQ(kind1DeleteQuestion(again.added),
              QStringLiteral("既に取り込み済みのデータばかりでした！対象ファイルを削除してもよろしいですか？"));
    EXPECT_EQ(kind1DeleteQuestion(2), QStringLiteral("2 件 取り込みました！対象ファイルを削除してもよろしいですか？"));

    // Given the data file's name alone, the call also removes the companion from the card.
    EXPECT_TRUE(deleteCardFiles(inst.card, "001205.DAT"));
    EXPECT_FALSE(QFile::exists(inst.card + "001205.DAT"));
    EXPECT_FALSE(QFile::exists(inst.card + "001205.MNG"));
}

// Six records of six different members, so none is skipped as a repeat. Five go in, four of them
// with a warning at the end of their line; the sixth has a bad date as well, but its operation 5
// keeps it out.
TEST(CardImport, LinesOfRecordsThatWentInAlteredCarryAWarning)
{
    CardInstallation inst;
    QByteArray clean = binRecord(1, 100, 1, 1, 1, 0, 1, 0, 5, 9, "A");
    QByteArray badDate = binRecord(2, 100, 1, 1, 1, 0, 1, 0, 5, 9, "B");
    badDate[47] = 2; // 24-02-30
    badDate[48] = 30;
    // Hour 25 is written as it stands, since the byte can hold it. An impossible date and an
    // impossible time give the same warning text.
    QByteArray badTime = binRecord(3, 100, 1, 1, 1, 0, 1, 0, 5, 25, "C");
    QByteArray longRank = binRecord(4, 100, 1, 1, 1, 0, 1, 0, 5, 9, "D");
    // The history keeps one character for the rank, so a 12 has to be cut, and the line says so.
    longRank[53] = char(12);
    QByteArray badBytes = binRecord(5, 100, 1, 1, 1, 0, 1, 0, 5, 9, "E");
    // Byte 63 is the second of the name. In Shift-JIS 0x81 opens a two-byte character, and the
    // blank at 64 cannot complete one, so the name cannot be decoded in full.
    badBytes[63] = char(0x81); // a lead byte followed by a blank
    QByteArray notImported = binRecord(6, 100, 1, 1, 1, 0, 5, 0, 5, 9, "F");
    notImported[47] = 2;
    notImported[48] = 30;
    writeFile(inst.card + "000101.DAT", clean + badDate + badTime + longRank + badBytes + notImported);
    writeFile(inst.card + "000101.MNG", "");
    const CardImportResult r = ImportTerminalFile(inst.db(), inst.request(1, "000101.DAT"));
    ASSERT_EQ(r.status, "OK") << r.message.toStdString();
    EXPECT_EQ(r.added, 5); // everything the terminal gave still goes in
    ASSERT_EQ(r.lines.size(), 6);
    const QString warn = QStringLiteral("　【注意】");
    EXPECT_TRUE(r.lines[0].endsWith(QStringLiteral("取り込みました"))) << r.lines[0].toStdString();
    EXPECT_TRUE(r.lines[1].endsWith(warn + QStringLiteral("日付・時刻が正しくありません"))) << r.lines[1].toStdString();
    EXPECT_TRUE(r.lines[2].endsWith(warn + QStringLiteral("日付・時刻が正しくありません"))) << r.lines[2].toStdString();
    EXPECT_TRUE(r.lines[3].endsWith(warn + QStringLiteral("ランクを1桁に切り詰めました"))) << r.lines[3].toStdString();
    EXPECT_TRUE(r.lines[4].endsWith(warn + QStringLiteral("読めない文字があります"))) << r.lines[4].toStdString();
    EXPECT_TRUE(r.lines[4].contains(QStringLiteral("取り込みました")));
    // The warning speaks of what was stored. This record was not stored, so its 02-30 date is
    // passed over without one.
    EXPECT_FALSE(r.lines[5].contains(warn)) << r.lines[5].toStdString();

    // A kind-2 name longer than the history's column.
    ASSERT_TRUE(textfile::writeLines(inst.card + "R0002.csv", {"12,3,345,ﾔﾏﾀﾞﾊﾅｺﾔﾏﾀﾞﾊﾅｺﾔﾏﾀﾞﾊﾅｺ,00,1500,,,15,320,240105,143005,7"}));
    recfile::Record comp(CompanionRecordLength, ' ');
    comp.setText(40, 4, "0099");
    comp.setText(44, 2, "04");
    ASSERT_TRUE(recfile::writeRecord(inst.card + "R0002.bin", comp));
    const CardImportResult k2 = ImportTerminalFile(inst.db(), inst.request(2, "R0002.csv", 1));
    ASSERT_EQ(k2.lines.size(), 1);
    EXPECT_TRUE(k2.lines[0].endsWith(warn + QStringLiteral("氏名を16文字に切り詰めました"))) << k2.lines[0].toStdString();
}

TEST(CardImport, OneFileGivesTheCustomersThatItsRecordsOneByOneWould)
{
    // The same records as one file, and as one file per record.
    QList<QByteArray> records;
    // Twelve records on twelve days, four for each of three members, with every fourth a
    // cancellation, so that the order counts. Member 1 gets 100, -400, 700 and 1000: the total
    // goes 100, 0, 700, 1700 because it stops at 0, while adding the net sum at once would give
    // 1400. An import that gathers a member's records must still apply them one after another.
    for (int i = 0; i < 12; ++i)
        records << binRecord(1 + i % 3, 100 * (i + 1), i, 10 * i, 20 * i, i % 2, i % 4 == 3 ? 3 : 1, 0, 1 + i, 9,
                             i % 3 == 2 ? QStringLiteral("ｻﾄｳ") : QStringLiteral("ｽｽﾞｷ"), qint16(i + 1));
    // Imports the records into a new installation, in one run or in twelve, and returns the
    // customer table as text, one string per row ordered by member number. Two such lists are
    // equal only when the selected columns agree in each row.
    auto run = [&](bool oneFile, bool withKnown) {
        auto inst = std::make_unique<CardInstallation>();
        // Member 3 is known already, without a name or first visit; without
        // it the one file is a first import, which adds members unlooked-for.
        if (withKnown) {
            CustomerRecord known = SP_ClearCustomerRecord();
            known.M1KaiBan = QStringLiteral("0000003");
            known.M1SakRgk = 5000;
            known.M1KhMemo = QStringLiteral("電話あり");
            Statement ins = inst->db().prepare(tables::insertSql(tables::customerTable()));
            SP_PutCustomerRecord(ins, known);
            ins.exec();
        }
        const int files = oneFile ? 1 : int(records.size());
        for (int f = 0; f < files; ++f) {
            QByteArray bytes;
            for (int i = 0; i < records.size(); ++i)
                if (oneFile || i == f)
                    bytes += records[i];
            // The separate runs reuse one file name, so the history rows get the same values from
            // it as in the single run. Each pass overwrites the file with the next record.
            writeFile(inst->card + "000701.DAT", bytes);
            writeFile(inst->card + "000701.MNG", "");
            EXPECT_EQ(ImportTerminalFile(inst->db(), inst->request(1, "000701.DAT")).status, "OK");
        }
        QStringList rows;
        Statement st = inst->db().prepare(tables::selectSql(tables::customerTable()) + " ORDER BY M1KaiBan");
        while (st.next()) {
            QStringList cols;
            for (int c = 0; c < st.columnCount(); ++c)
                cols << st.text(c);
            rows << cols.join('|');
        }
        return rows;
    };
    const QStringList together = run(true, true), apart = run(false, true);
    ASSERT_EQ(together.size(), 3);
    EXPECT_EQ(together, apart);
    // Index 2 is member 3, as the rows are sorted. The memo was entered by hand, so it shows that
    // the import updated the known row instead of replacing it.
    EXPECT_TRUE(together[2].contains(QStringLiteral("電話あり")));
    const QStringList first = run(true, false);
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first, run(false, false));
    EXPECT_FALSE(first[2].contains(QStringLiteral("電話あり")));
}

// A first import of more members than the run keeps in mind: a member met
// again after the run let them go is found and updated, not added twice.
TEST(CardImport, FirstImportMeetingAMemberAgainAfterTheRunLetThemGo)
{
    CardInstallation inst;
    QByteArray file;
    const int members = 200001;
    file.reserve(qsizetype(members + 1) * CardRecordLength);
    for (int m = 1; m <= members; ++m)
        file += binRecord(m, 100, 1, 1, 1, 0, 1, 0, 1, 9, "A");
    // Member 1 once more, a day later, so the record is not taken for a repeat. The customer must
    // show both records: 100 + 250 = 350 in total, first visit 03/01, last purchase 03/02 and the
    // 2 visits of the second record.
    file += binRecord(1, 250, 2, 3, 4, 0, 1, 0, 2, 9, "A", 2);
    writeFile(inst.card + "000701.DAT", file);
    writeFile(inst.card + "000701.MNG", "");
    const CardImportResult r = ImportTerminalFile(inst.db(), inst.request(1, "000701.DAT"));
    ASSERT_EQ(r.status, "OK") << r.message.toStdString();
    EXPECT_EQ(r.added, members + 1);
    // One row per member although the file has one record more. A second row for member 1 would
    // make this members + 1.
    EXPECT_EQ(inst.count("SELECT COUNT(*) FROM \"M1_お客様マスタ\""), members);
    const std::optional<CustomerRecord> c = inst.customer("0000001");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->M1SakRgk, 350);
    EXPECT_EQ(c->M1SakRik, 2);
    EXPECT_EQ(c->M1SakHby, "20240302");
    EXPECT_EQ(c->M1KhSraB, "20240301");
}

// New members go in without a look-up whatever the table holds already: a
// customer the shop typed in before the first card, or one on the card. Only
// a row the run cannot tell is new is read: the customer's own, or a member's
// second record. The new members' rows do not depend on what else is there.
TEST(CardImport, NewMembersAreAddedUnlookedForWhateverTheTableHolds)
{
    struct Case {
        const char *table;
        const char *present; // the hand-entered customer, or none
        bool onCard;
        int lookups;
    };
    // Member 5's second record costs one look-up in each case. In the last case the row typed in
    // for member 7 costs another, which makes 2. A customer who is not on the card, 0000900, costs
    // none.
    const Case cases[] = {
        {"empty", nullptr, false, 1},
        {"one customer off the card", "0000900", false, 1},
        {"one customer on the card", "0000007", true, 2},
    };
    QByteArray file;
    for (int m = 1; m <= 20; ++m)
        file += binRecord(m, 100 * m, m, 10 + m, 20 + m, 0, 1, 0, 1, 9, QStringLiteral("ｽｽﾞｷ"));
    file += binRecord(5, 300, 3, 40, 50, 0, 1, 0, 2, 9, QStringLiteral("ｽｽﾞｷ"), 2); // met again
    QStringList newRows; // of the first case
    for (const Case &c : cases) {
        CardInstallation inst;
        if (c.present) {
            CustomerRecord known = SP_ClearCustomerRecord();
            known.M1KaiBan = QString::fromLatin1(c.present);
            known.M1KhNamZ = QStringLiteral("既存　様");
            known.M1SakRgk = 5000;
            Statement ins = inst.db().prepare(tables::insertSql(tables::customerTable()));
            SP_PutCustomerRecord(ins, known);
            ins.exec();
        }
        writeFile(inst.card + "000701.DAT", file);
        writeFile(inst.card + "000701.MNG", "");
        const CardImportResult r = ImportTerminalFile(inst.db(), inst.request(1, "000701.DAT"));
        ASSERT_EQ(r.status, "OK") << c.table << r.message.toStdString();
        // Counts history rows, not customers: 20 first records and member 5's second one.
        EXPECT_EQ(r.added, 21) << c.table;
        EXPECT_EQ(r.customerLookups, c.lookups) << c.table;
        QStringList rows;
        Statement st = inst.db().prepare(tables::selectSql(tables::customerTable()) + " ORDER BY M1KaiBan");
        while (st.next()) {
            QStringList cols;
            for (int col = 0; col < st.columnCount(); ++col)
                cols << st.text(col);
            // contains compares whole columns, so a row is left out only when one of its columns
            // equals the hand-entered number. The customer on the card is checked here instead:
            // the name stays and 5000 plus member 7's 700 gives 5700. The one off the card is
            // merely left out.
            if (!c.present || !cols.contains(QString::fromLatin1(c.present)))
                rows << cols.join('|');
            else if (c.onCard)
                EXPECT_TRUE(cols.contains(QStringLiteral("既存　様")) && cols.contains("5700")) << c.table;
        }
        // The first case, with an empty table, sets the pattern. The later ones must give the same
        // rows, less member 7's when that customer was there before.
        if (newRows.isEmpty())
            newRows = rows;
        EXPECT_EQ(rows.size(), c.onCard ? 19 : 20) << c.table;
        for (const QString &row : rows)
            EXPECT_TRUE(newRows.contains(row)) << c.table << " " << row.toStdString();
    }
}

// Covers a purchase (00), a use of points (01), a code that is not imported (23) and a card issue
// (20). Member numbers are composed, with 345 padded to five digits behind the 12.
TEST(CardImport, Kind2RunWithComposedMembersAndLifetimePoints)
{
    CardInstallation inst;
    const QStringList lines{
        "12,3,345,ﾊﾅｺ,00,1500,,,15,320,240105,143005,7",
        "12,3,345,ﾊﾅｺ,01,0,,,100,220,240106,100000,8",
        "12,3,345,ﾊﾅｺ,23,0,,,0,0,240107,100000,8",
        "12,3,346,ﾀﾛｳ,20,0,,,0,50,240107,110000,1",
    };
    ASSERT_TRUE(textfile::writeLines(inst.card + "R0001.csv", lines));
    recfile::Record comp(CompanionRecordLength, ' ');
    // The history rows take M2MisBan and M2KikBan from these places in the companion, 0099 and 04.
    // The customers take theirs from the line's first two fields, 0012 and 03.
    comp.setText(40, 4, "0099");
    comp.setText(44, 2, "04");
    ASSERT_TRUE(recfile::writeRecord(inst.card + "R0001.bin", comp));

    CardImportResult r = ImportTerminalFile(inst.db(), inst.request(2, "R0001.csv", 1));
    ASSERT_EQ(r.status, "OK") << r.message.toStdString();
    EXPECT_EQ(r.added, 3);
    EXPECT_TRUE(r.lines[2].endsWith(QStringLiteral("種別23は、取り込みません")));

    Statement h = inst.db().prepare(tables::selectSql(tables::pointHistoryTable()) +
                                    " WHERE M2CusCod = '1200345' AND M2BuyYmd = '20240106'");
    ASSERT_TRUE(h.next());
    PointHistoryRecord p = SP_GetPointHistoryRecord(h);
    EXPECT_EQ(p.M2MisBan, "0099");
    EXPECT_EQ(p.M2KikBan, "04");
    EXPECT_EQ(p.M2FlgSyu, "2");
    EXPECT_EQ(p.M2FlgHpn, "0");
    // Code 01 has 100 in the field where a purchase has its issued points. Here it is stored as
    // -100 used and 0 issued. The name stays in half-width kana, unlike in a kind-1 import.
    EXPECT_EQ(p.M2PitUse, "-100");
    EXPECT_EQ(p.M2PitKon, 0);
    EXPECT_EQ(p.M2CusNam, QStringLiteral("ﾊﾅｺ"));

    auto hanako = inst.customer("1200345");
    ASSERT_TRUE(hanako);
    EXPECT_EQ(hanako->M1MisBan, "0012");
    EXPECT_EQ(hanako->M1KikBan, "03");
    EXPECT_EQ(hanako->M1SakRgk, 1500);
    EXPECT_EQ(hanako->M1SakPoG, 220);
    // The first line raises the 15 to its 320 current points. The second leaves 220 current, and
    // the lifetime figure does not go down with it.
    EXPECT_EQ(hanako->M1SakPoL, 320); // 15 issued, but never below the 320 current points
    EXPECT_EQ(hanako->M1SakPoK, -100);
    // The line of 01/07 has code 23 and is not imported, so the date stays at 01/06.
    EXPECT_EQ(hanako->M1SakHby, "20240106");
    auto taro = inst.customer("1200346");
    ASSERT_TRUE(taro);
    EXPECT_EQ(taro->M1SakPoZ, 50); // card issue: the card's current points
    EXPECT_EQ(taro->M1SakPoL, 50);
    EXPECT_EQ(kind2EndMessage(3), QStringLiteral("3 件 取り込みました！"));
}

// One bad record undoes the whole file. The first two lines are sound and would be stored on their
// own, yet both tables must be empty afterwards and the connection must be out of its transaction,
// ready for the next import.
TEST(CardImport, FailingFileIsRolledBackCompletely)
{
    CardInstallation inst;
    const QStringList lines{
        "1,1,10,A,00,1500,,,15,320,240105,143005,7",
        "1,1,11,B,00,1500,,,15,320,240105,143005,7",
        "1,1,12,C,00,99999999999,,,15,320,240105,143005,7", // beyond any purchase amount
    };
    ASSERT_TRUE(textfile::writeLines(inst.card + "R2.csv", lines));
    ASSERT_TRUE(recfile::writeRecord(inst.card + "R2.bin", recfile::Record(CompanionRecordLength, ' ')));
    CardImportResult r = ImportTerminalFile(inst.db(), inst.request(2, "R2.csv"));
    EXPECT_EQ(r.status, "NG");
    // The message counts records from 1, so the third line is 3 件目.
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("取込中にエラーが発生しました\r3 件目")))
        << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("購入金額 が大きすぎます (99999999999)"))) << r.message.toStdString();
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(inst.count(QStringLiteral("SELECT COUNT(*) FROM \"M2_ポイント履歴\"")), 0);
    EXPECT_EQ(inst.count(QStringLiteral("SELECT COUNT(*) FROM \"M1_お客様マスタ\"")), 0);
    EXPECT_FALSE(inst.db().inTransaction());

    // A member number that does not fit is refused, not cut to another member's.
    ASSERT_TRUE(textfile::writeLines(inst.card + "R3.csv", {"1,1,10,A,00,100,,,1,1,240105,143005,7",
                                                           "1,1,12345678,B,00,100,,,1,1,240105,143005,7"}));
    ASSERT_TRUE(recfile::writeRecord(inst.card + "R3.bin", recfile::Record(CompanionRecordLength, ' ')));
    CardImportResult tooLong = ImportTerminalFile(inst.db(), inst.request(2, "R3.csv"));
    EXPECT_EQ(tooLong.status, "NG");
    EXPECT_TRUE(tooLong.message.contains(QStringLiteral("2 件目 (12345678): 会員番号が7桁を超えています")))
        << tooLong.message.toStdString();
    EXPECT_EQ(inst.count(QStringLiteral("SELECT COUNT(*) FROM \"M2_ポイント履歴\"")), 0);

    // A missing companion on the card stops the run before anything.
    QFile::remove(inst.card + "R2.bin");
    EXPECT_EQ(ImportTerminalFile(inst.db(), inst.request(2, "R2.csv")).message,
              QStringLiteral("ログファイルコピー時にエラーが発生しました"));
}

TEST(CardImport, LargeFileGoesToLogAndExports)
{
    CardInstallation inst;
    QByteArray file;
    // Odd records have operation 5 and are not imported, and the even ones repeat after 140
    // records, so at most 70 are added. The log therefore holds far more lines than the TOR
    // export, which must have exactly r.added.
    for (int i = 0; i < LargeFileRecords; ++i)
        file += binRecord(100 + i % 10, 100, 1, 1, 1, 0, i % 2 ? 5 : 1, 0, 1 + i % 28, 1 + i % 20, "A");
    writeFile(inst.card + "000101.DAT", file);
    writeFile(inst.card + "000101.MNG", "");
    int progressCalls = 0;
    CardImportRequest req = inst.request(1, "000101.DAT");
    req.progress = [&](int, int) { ++progressCalls; };
    CardImportResult r = ImportTerminalFile(inst.db(), req);
    ASSERT_EQ(r.status, "OK") << r.message.toStdString();
    EXPECT_TRUE(r.toLog);
    // Progress is reported once per 20 records, not for each one.
    EXPECT_EQ(progressCalls, LargeFileRecords / 20);
    auto log = textfile::readLines(inst.work + LogFileName);
    ASSERT_TRUE(log);
    // Five heading lines, then one line for each record, including those that were skipped or not
    // imported.
    ASSERT_EQ(log->size(), 5 + LargeFileRecords);
    EXPECT_EQ(log->at(0), QStringLiteral("カード取込ログ       2024/03/09 10:11"));
    EXPECT_EQ(log->at(1), QStringLiteral("操作種別の説明"));
    EXPECT_EQ(log->at(4), QString());

    const QString result = inst.work + ResultFileName;
    EXPECT_EQ(exportLogFile(inst.work + LogFileName, result, "TOR"), "OK");
    auto tor = textfile::readLines(result);
    ASSERT_TRUE(tor);
    // An export with TOR keeps just the lines of records that were added, without the log's
    // heading. A source file that does not exist gives NO, as the last check shows.
    EXPECT_EQ(tor->size(), r.added);
    EXPECT_EQ(exportLogFile(inst.work + "none.TXT", result, "ALL"), "NO");
}

TEST(CardImport, LogAndWorkCopyAreReplacedOnlyByAWholeRun)
{
    CardInstallation inst;
    const QByteArray file = largeCardFile(100, "A");
    writeFile(inst.card + "000101.DAT", file);
    writeFile(inst.card + "000101.MNG", "");
    ASSERT_EQ(ImportTerminalFile(inst.db(), inst.request(1, "000101.DAT")).status, "OK");
    const QDir work(inst.work);
    EXPECT_EQ(work.entryList({"*.part"}, QDir::Files), QStringList());
    QFile log(inst.work + LogFileName), copy(inst.work + "000101.DAT");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray before = log.readAll();
    log.close();
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), file);
    copy.close();

    // The last record of a second large file stops the run: the log stays the
    // last whole run's and no temporary file is left behind.
    QByteArray failing = file;
    // Eight digits, so the run fails at its very last record, when the log lines of the records
    // before it have already been produced. That is the moment at which a log written straight to
    // its final name would have replaced the old one.
    failing += binRecord(12345678, 100, 1, 1, 1, 0, 1, 0, 2, 2, "B");
    writeFile(inst.card + "000101.DAT", failing);
    const CardImportResult r = ImportTerminalFile(inst.db(), inst.request(1, "000101.DAT"));
    EXPECT_EQ(r.status, "NG");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), before);
    EXPECT_EQ(work.entryList({"*.part"}, QDir::Files), QStringList());
}

TEST(CardImport, LastImportRecordAndResultExport)
{
    CardInstallation inst;
    const QString path = lastImportPath();
    // Reading a record that is not there yet gives a count of 0 with no date, and also creates the
    // file.
    EXPECT_EQ(lastImportLabel(readLastCardImport(path)), QStringLiteral("前回の取り込み日時　　　0 件"));
    EXPECT_TRUE(QFile::exists(path));
    const QDateTime when(QDate(2024, 3, 9), QTime(8, 7, 6));
    ASSERT_TRUE(SP_SaveLastCardImport(path, when, 12, "/media/card/"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    EXPECT_EQ(b.size(), LastImportRecordLength);
    // The layout is fixed: 8 bytes of date and 8 of time, a little-endian 16-bit count at 16, the
    // mark /LNG at 18 and a little-endian 32-bit count at 22.
    EXPECT_EQ(b.left(16), "2024030908:07:06");
    EXPECT_EQ(qFromLittleEndian<qint16>(b.constData() + 16), 12);
    EXPECT_EQ(b.mid(18, 4), "/LNG");
    EXPECT_EQ(qFromLittleEndian<qint32>(b.constData() + 22), 12);
    LastCardImportRecord rec = readLastCardImport(path);
    EXPECT_EQ(rec.driveRoot, "/media/card/");
    EXPECT_EQ(lastImportLabel(rec), QStringLiteral("前回の取り込み日時　2024/03/09 08:07:06　　12 件"));
    // A large count keeps the previous 16-bit count; the label shows the 32-bit one.
    ASSERT_TRUE(SP_SaveLastCardImport(path, when, 40000, "/media/card/"));
    rec = readLastCardImport(path);
    EXPECT_EQ(rec.count16, 12);
    EXPECT_TRUE(lastImportLabel(rec).endsWith(QStringLiteral("　　40000 件")));

    const QStringList lines{QStringLiteral("0000001　A様　 2024/03/05 09:30:00 1　取り込みました"),
                            QStringLiteral("0000001　A様　 2024/03/05 09:30:00 1　既に取り込み済みでした")};
    const QString out = inst.work + LogFileName;
    ASSERT_TRUE(writeResultExport(out, when, 1, addedResultText(1), lines, "TOR"));
    auto tor = textfile::readLines(out);
    ASSERT_TRUE(tor);
    ASSERT_EQ(tor->size(), 6);
    EXPECT_EQ(tor->at(4), QStringLiteral("1 件 取り込みました！"));
    // TOR drops the second line, which reports a record already imported. ALL keeps both, and they
    // start at index 6.
    EXPECT_EQ(tor->at(5), lines[0]);
    ASSERT_TRUE(writeResultExport(out, when, 2, QString(), lines, "ALL"));
    auto all = textfile::readLines(out);
    ASSERT_EQ(all->size(), 1 + 5 + 2);
    EXPECT_EQ(all->mid(6), lines);
}

// A large run killed while its commit waits for another program that reads
// the master: the rows never went in, so the log must stay the last run's.
// The killed run's temporary log is left behind and goes at the next run,
// while the part of a program still running stays.
TEST(CardImport, KilledRunLeavesTheLastLogAndItsPartGoesAtTheNextRun)
{
    CardInstallation inst;
    const QByteArray first = largeCardFile(100, "A"), second = largeCardFile(200, "B");
    writeFile(inst.card + "000101.DAT", first);
    writeFile(inst.card + "000101.MNG", "");
    ASSERT_EQ(ImportTerminalFile(inst.db(), inst.request(1, "000101.DAT")).status, "OK");
    const QString logPath = inst.work + LogFileName;
    const QByteArray lastLog = tavtest::readAll(logPath);
    ASSERT_FALSE(lastLog.isEmpty());
    const QString history = QStringLiteral("SELECT COUNT(*) FROM \"M2_ポイント履歴\"");
    const int rowsBefore = inst.count(history);
    writeFile(inst.card + "000102.DAT", second);
    writeFile(inst.card + "000102.MNG", "");

    // The run is a process of its own, started before the reader takes its
    // lock, on its own connection; it says when its commit has to wait.
    int go[2], waiting[2];
    // The two pipes set the order. The child waits on go until the reader holds its lock, and the
    // parent waits on waiting until the child's commit is blocked, so the kill falls between the
    // writes and the commit.
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(waiting), 0);
    const CardImportRequest req = inst.request(1, "000102.DAT");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c;
        // The child leaves through _exit here and below, so it does not run the destructors of
        // objects copied from the parent, such as inst, nor go on with the remaining tests.
        if (read(go[0], &c, 1) != 1)
            _exit(2);
        auto db = Database::open(inst.master);
        // As long as the parent's poll, so the import is still waiting for the lock when the kill
        // comes instead of giving up with an error.
        db->setBusyTimeout(60000);
        Database::setBusyHook([&](bool w) {
            if (w && write(waiting[1], "w", 1) != 1)
                _exit(3);
        });
        ImportTerminalFile(*db, req);
        _exit(0);
    }
    auto reader = Database::open(inst.master);
    // A plain BEGIN takes no lock in SQLite. The select below takes the shared one, and the open
    // transaction keeps it after the statement is gone, which is what holds up the child's commit.
    reader->exec(QStringLiteral("BEGIN"));
    {
        Statement st = reader->prepare(history);
        ASSERT_TRUE(st.next());
    }
    ASSERT_EQ(write(go[1], "g", 1), 1);
    pollfd p{waiting[0], POLLIN, 0};
    const bool waited = poll(&p, 1, 60000) == 1;
    kill(child, SIGKILL);
    // Collecting the child is needed as well as killing it: until then its process id still
    // exists, and its files are to be seen as those of a process that is gone.
    waitpid(child, nullptr, 0);
    reader->exec(QStringLiteral("ROLLBACK"));
    reader.reset();
    // Checked only after the child is dead and the reader's lock released, so a failure here
    // leaves neither behind.
    ASSERT_TRUE(waited) << "the run never waited for its commit";

    EXPECT_TRUE(tavtest::readAll(logPath) == lastLog) << "the log of a run that was rolled back";
    EXPECT_EQ(inst.count(history), rowsBefore);
    const QString killedPart = logPath + QStringLiteral(".%1.part").arg(child);
    EXPECT_TRUE(QFile::exists(killedPart));

    // The next run, with another import still writing its log; a work copy
    // the killed run had been writing goes too.
    const QString killedCopy = inst.work + QStringLiteral("000102.DAT.%1.part").arg(child);
    writeFile(killedCopy, second.left(CardRecordLength));
    QProcess live;
    // A real process supplies an id that is in use. It has to start before livePart is written,
    // since a part older than its process counts as left over from an earlier owner of the id.
    live.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(live.waitForStarted());
    const QString livePart = logPath + QStringLiteral(".%1.part").arg(live.processId());
    writeFile(livePart, "writing");
    // A part named after a process id that a later process was given.
    const QString reusedPart = inst.work + QStringLiteral("000102.DAT.%1.part").arg(live.processId());
    writeFile(reusedPart, "old");
    {
        QFile f(reusedPart);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // An hour before the sleep process started, so that process cannot have written it. The id
        // alone would make the part look live; the file time tells the two apart.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // A single record is too few to go to the log, so this run tidies the work folder without
    // replacing the log itself.
    writeFile(inst.card + "000103.DAT", binRecord(300, 100, 1, 1, 1, 0, 1, 0, 1, 1, "C"));
    writeFile(inst.card + "000103.MNG", "");
    EXPECT_EQ(ImportTerminalFile(inst.db(), inst.request(1, "000103.DAT")).status, "OK");
    EXPECT_FALSE(QFile::exists(killedPart));
    EXPECT_FALSE(QFile::exists(killedCopy));
    EXPECT_TRUE(QFile::exists(livePart));
    EXPECT_FALSE(QFile::exists(reusedPart)) << "the part of a process that started after it was written";
    live.kill();
    live.waitForFinished();
}

namespace {

// Runs req, a large run of 000101.DAT after a run whose log is "the log of an
// earlier run", in a process of its own that ends the moment its commit is
// done (the master's journal deleted), before its log is put in place.
void runKilledAfterItsCommit(CardInstallation &inst, const CardImportRequest &req, pid_t *child)
{
    writeFile(inst.card + "000101.DAT", largeCardFile(100, "A"));
    writeFile(inst.card + "000101.MNG", "");
    writeFile(inst.work + LogFileName, "the log of an earlier run");
    *child = fork();
    ASSERT_GE(*child, 0);
    if (*child == 0) {
        // With a rollback journal SQLite commits a transaction by deleting the journal, so at this
        // point the rows are stored and the log still has its temporary name. If the import ran to
        // its end instead, the child would exit with 3 and the status check below would fail.
        tavtest::exitAtSqliteStep(tavtest::SqliteStep::AfterDelete, "TAV_MST.MDB-journal");
        auto db = Database::open(inst.master);
        ImportTerminalFile(*db, req);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(*child, &status, 0), *child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace

// A large run killed just after its commit, before its log was put in place:
// the rows are stored, so the next run puts that log in place rather than
// removing it (a run killed before its commit is the case above).
TEST(CardImport, RunKilledAfterItsCommitHasItsLogPutInPlaceByTheNextRun)
{
    CardInstallation inst;
    const QString logPath = inst.work + LogFileName;
    const CardImportRequest req = inst.request(1, "000101.DAT");
    pid_t child = 0;
    ASSERT_NO_FATAL_FAILURE(runKilledAfterItsCommit(inst, req, &child));
    const QString history = QStringLiteral("SELECT COUNT(*) FROM \"M2_ポイント履歴\"");
    const int stored = inst.count(history);
    ASSERT_GT(stored, 0);
    const QByteArray killedLog = tavtest::readAll(logPath + QStringLiteral(".%1.part").arg(child));
    // Makes sure the part really is the killed run's log, starting with the heading for its run
    // time, before later checks compare against it.
    ASSERT_TRUE(killedLog.startsWith(codec::toSjis(logHeader(req.now)).constData()));
    EXPECT_EQ(tavtest::readAll(logPath), "the log of an earlier run");

    writeFile(inst.card + "000103.DAT", binRecord(300, 100, 1, 1, 1, 0, 1, 0, 1, 1, "C"));
    writeFile(inst.card + "000103.MNG", "");
    EXPECT_EQ(ImportTerminalFile(inst.db(), inst.request(1, "000103.DAT")).status, "OK");
    EXPECT_TRUE(tavtest::readAll(logPath) == killedLog) << "the killed run's log is put in place";
    // The small run adds its own single row. Its line does not go to the log, so the file at
    // logPath can be compared with the killed run's part byte for byte.
    EXPECT_EQ(inst.count(history), stored + 1);
    EXPECT_EQ(QDir(inst.work).entryList({"*.part", "*.run"}, QDir::Files), QStringList());
}

// A large run killed just after its commit, and the next run finds another
// program holding the master: the database cannot tell whether the killed
// run's rows are stored, so that run's log stays for a later run to decide
// on, and the run stops with the reason before it writes a log of its own.
// Once the master is free, the next run puts the killed run's log in place.
TEST(CardImport, AKilledRunsLogTheDatabaseCannotYetTellAboutStaysForALaterRun)
{
    CardInstallation inst;
    const QString logPath = inst.work + LogFileName;
    const CardImportRequest req = inst.request(1, "000101.DAT");
    pid_t child = 0;
    ASSERT_NO_FATAL_FAILURE(runKilledAfterItsCommit(inst, req, &child));
    const QString killedPart = logPath + QStringLiteral(".%1.part").arg(child);
    const QByteArray killedLog = tavtest::readAll(killedPart);
    ASSERT_TRUE(killedLog.startsWith(codec::toSjis(logHeader(req.now)).constData()));
    const QString history = QStringLiteral("SELECT COUNT(*) FROM \"M2_ポイント履歴\"");
    const int stored = inst.count(history);

    // A run as large, whose lines would go to the log, while another
    // program holds the master.
    writeFile(inst.card + "000102.DAT", largeCardFile(200, "B"));
    writeFile(inst.card + "000102.MNG", "");
    {
        auto db = Database::open(inst.master);
        // Short, so the import gives up after a fraction of a second. The holder lets go only
        // after the import returns, so a longer wait would gain nothing.
        db->setBusyTimeout(200);
        auto holder = Database::open(inst.master);
        // In SQLite's journal mode an exclusive transaction shuts out readers too, so the import
        // cannot even ask whether the killed run's rows are there. It is rolled back before the
        // checks, which read the same database.
        holder->exec(QStringLiteral("BEGIN EXCLUSIVE"));
        const CardImportResult r = ImportTerminalFile(*db, inst.request(1, "000102.DAT"));
        holder->exec(QStringLiteral("ROLLBACK"));
        EXPECT_EQ(r.status, "NG");
        EXPECT_TRUE(r.message.contains(databaseBusyNotice())) << r.message.toStdString();
    }
    EXPECT_TRUE(tavtest::readAll(killedPart) == killedLog) << "the killed run's log was lost";
    // The .run file bears the killed process's id like the part, and both must outlast the refused
    // run. They are gone once a later run has settled the matter.
    EXPECT_TRUE(QFile::exists(inst.work + LogFileName + QStringLiteral(".%1.run").arg(child)));
    EXPECT_EQ(tavtest::readAll(logPath), "the log of an earlier run");
    EXPECT_EQ(inst.count(history), stored);

    writeFile(inst.card + "000103.DAT", binRecord(300, 100, 1, 1, 1, 0, 1, 0, 1, 1, "C"));
    writeFile(inst.card + "000103.MNG", "");
    EXPECT_EQ(ImportTerminalFile(inst.db(), inst.request(1, "000103.DAT")).status, "OK");
    EXPECT_TRUE(tavtest::readAll(logPath) == killedLog) << "the killed run's log is put in place";
    EXPECT_EQ(QDir(inst.work).entryList({"*.part", "*.run"}, QDir::Files), QStringList());
}
