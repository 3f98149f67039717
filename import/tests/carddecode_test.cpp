/*
 * Checks the decoding of card records, binary and CSV, against records built by hand. BinRec lays
 * out a binary record byte by byte, the tests decode it and compare the numbered slots of the
 * resulting transaction. Further tests cover record counting, byte and hex helpers, the companion
 * file and the tables that turn an operation code into signs and history flags.
 */
#include "import/carddecode.h"

#include "common/codec.h"
#include "common/recordfile.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace cardimport;

namespace {

// Month and day start at 1, so a record with nothing set still holds a real date, 2000-01-01.
struct BinRec {
    qint32 member = 0, amount = 0, issued = 0, current = 0, lifetime = 0, used = 0;
    qint16 shop = 0, visits = 0;
    quint8 yy = 0, mm = 1, dd = 1, hh = 0, mi = 0, ss = 0, terminal = 0, rank = 0, op = 0, ret = 0;
    QByteArray name;
    QByteArray bytes() const
    {
        // Starts from zero bytes, so every offset not written below reads as 0; tests patch such
        // bytes afterwards.
        QByteArray r(CardRecordLength, '\0');
        // The numbers are stored high byte first: 12345, or 0x3039, becomes 00 00 30 39.
        auto put32 = [&](int off, qint32 v) { qToBigEndian(v, r.data() + off); };
        auto put16 = [&](int off, qint16 v) { qToBigEndian(v, r.data() + off); };
        put32(0, member);
        put32(4, amount);
        put32(8, issued);
        put32(12, current);
        put32(16, lifetime);
        put32(20, used);
        put16(32, shop);
        put16(40, visits);
        // These nine bytes go to offsets 46 to 54 in this order, so op lies at 54.
        const quint8 b[] = {yy, mm, dd, hh, mi, ss, terminal, rank, op};
        for (int i = 0; i < 9; ++i)
            r[46 + i] = char(b[i]);
        r[60] = char(ret);
        // A name must not exceed 16 bytes: leftJustified does not cut, and a longer one would make
        // replace lengthen the record.
        QByteArray n = name.leftJustified(16, ' ');
        r.replace(62, 16, n);
        return r;
    }
};

} // namespace

// Gives nearly every field a value of its own, so that a wrong offset or byte order shows up in a
// slot.
TEST(CardDecode, BinaryRecordByteByByte)
{
    BinRec b;
    b.member = 12345;
    b.amount = 1980;
    b.issued = 19;
    b.current = 250;
    b.lifetime = 900;
    b.used = 0;
    b.shop = 7;
    b.visits = 12;
    b.yy = 9, b.mm = 4, b.dd = 1, b.hh = 8, b.mi = 5, b.ss = 3;
    b.terminal = 3, b.rank = 2, b.op = 1;
    b.name = codec::toSjis(QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ"));
    QByteArray r = b.bytes();
    // BinRec has no members for these offsets. Bytes 24 to 27 come back as slot 7, byte 55 as slot
    // 20 and the number at 58 as slot 22.
    r[24] = '\x01', r[25] = '\x0A', r[26] = '\xFF', r[27] = '\x00';
    r[55] = char(5);
    qToBigEndian<qint16>(-2, r.data() + 58);

    CardTransaction t = decodeBinaryRecord(r);
    // Member numbers are filled up to seven digits, the shop in slot 9 to four.
    EXPECT_EQ(t.slot(1), "0012345");
    EXPECT_EQ(t.slot(2), "1980");
    EXPECT_EQ(t.slot(3), "19");
    EXPECT_EQ(t.slot(4), "250");
    EXPECT_EQ(t.slot(5), "900");
    EXPECT_EQ(t.slot(6), "0");
    EXPECT_EQ(t.slot(7), "01 0A FF 00");
    EXPECT_EQ(t.slot(9), "0007");
    EXPECT_EQ(t.slot(13), "12");
    EXPECT_EQ(t.slot(15), "090401");
    EXPECT_EQ(t.slot(16), "080503");
    EXPECT_EQ(t.slot(17), "03");
    EXPECT_EQ(t.slot(18), "2");
    EXPECT_EQ(t.slot(19), "1");
    EXPECT_EQ(t.slot(20), "5");
    EXPECT_EQ(t.slot(22), "-2");
    EXPECT_EQ(t.slot(23), "0");
    // Half-width katakana with the voiced mark joined, the blanks trimmed.
    EXPECT_EQ(t.slot(25), QStringLiteral("ヤマダ　タロウ"));
    // 48 bytes give two hex digits each with a space between them: 48 * 3 - 1 = 143 characters.
    EXPECT_EQ(t.slot(26).size(), 48 * 3 - 1);
    EXPECT_EQ(t.slot(27), "00 00");
    EXPECT_EQ(t.slot(28), "4"); // 2009-04-01 was a Wednesday
    EXPECT_EQ(t.slot(29), "08");
}

// A reused decoder must not let one record show in the next. Each record is therefore also decoded
// alone, and all 29 slots have to agree.
TEST(CardDecode, OneDecoderForAWholeFileGivesWhatEachRecordAloneGives)
{
    // Records whose texts grow and shrink from one to the next, names met
    // again, days that change and come back, a short last record.
    QList<QByteArray> records;
    const char *names[] = {"ﾔﾏﾀﾞ ﾀﾛｳ", "A", "", "ｽｽﾞｷ ﾊﾅｺ ﾀﾛｳ ﾀﾛ", "ﾔﾏﾀﾞ ﾀﾛｳ", nullptr};
    for (int i = 0; i < 12; ++i) {
        BinRec b;
        // Changes between a full seven-digit number and zero-padded negative ones; i = 1 gives -7.
        b.member = i % 3 == 0 ? 1234567 : -i * 7;
        // The smallest qint32 is written as a subtraction because 2147483648 by itself does not
        // fit an int.
        b.amount = i % 2 ? 1 : -2147483647 - 1;
        b.issued = i * 1000003;
        b.current = -i;
        b.lifetime = i % 4 ? 9 : 2147483647;
        b.used = i;
        b.shop = qint16(i % 2 ? 32767 : -5);
        b.visits = qint16(i);
        // Day 31 also meets shorter months: i = 5 gives 31 June 2024, which counts as 1 July, a
        // Monday, so slot 28 is 2.
        b.yy = quint8(i % 3 ? 24 : 255), b.mm = quint8(1 + i % 14), b.dd = quint8(i % 5 ? 1 : 31);
        // Hours run past 23 on purpose of range, up to 231 for i = 11, and terminal wraps at 256:
        // i = 7 gives 280, stored as 24.
        b.hh = quint8(i * 21), b.mi = quint8(i), b.ss = 59;
        b.terminal = quint8(i * 40), b.rank = quint8(i % 2 ? 9 : 123), b.op = quint8(i), b.ret = quint8(200 - i);
        // The last: a lead byte without its second byte.
        b.name = names[i % 6] ? codec::toSjis(QString::fromUtf8(names[i % 6])) : QByteArray("\x81 ");
        QByteArray r = b.bytes();
        // Fills the tail from byte 78 to the end differently for each record, so that leftover hex
        // text would be noticed.
        for (int k = 78; k < 128; ++k)
            r[k] = char(i * 13 + k);
        records << r;
    }
    // Cut after byte 49: the date and the hour are still there, while minutes, name and tail are
    // missing.
    records << records.first().left(50);
    // More names than the decoder keeps: the names after it starts afresh.
    for (int i = 0; i < 5000; ++i) {
        BinRec b;
        b.name = QByteArray::number(i);
        records << b.bytes();
    }
    BinaryRecordDecoder decoder;
    // The import's decoder writes the slots it reads alike and leaves the others.
    BinaryRecordDecoder importing(BinaryRecordDecoder::ImportSlots);
    // Both transactions live through the whole loop, so text left over from an earlier record
    // would show up in the comparison.
    CardTransaction tx, importTx;
    for (qsizetype n = 0; n < records.size(); ++n) {
        const QByteArray &r = records.at(n);
        decoder.decode(r.constData(), r.size(), tx);
        importing.decode(r.constData(), r.size(), importTx);
        const CardTransaction alone = decodeBinaryRecord(r);
        for (int s = 1; s <= 29; ++s) {
            ASSERT_EQ(tx.slot(s), alone.slot(s)) << "record " << n << " slot " << s;
            // Bit s of ImportSlots stands for slot s. A slot whose bit is clear must still be
            // empty after all records, as importTx began empty.
            const bool read = BinaryRecordDecoder::ImportSlots & (1u << s);
            ASSERT_EQ(importTx.slot(s), read ? alone.slot(s) : QString()) << "record " << n << " slot " << s;
        }
        // The short record is left out, because the offsets read here lie beyond its 50 bytes.
        if (r.size() == CardRecordLength) {
            // A few slots against what they mean.
            EXPECT_EQ(tx.slot(2), QString::number(qFromBigEndian<qint32>(r.constData() + 4)));
            EXPECT_EQ(tx.slot(9), zeroPad(qFromBigEndian<qint16>(r.constData() + 32), 4));
            EXPECT_EQ(tx.slot(26), BytesToHexText(r.mid(78, 48)));
            // Works out the day apart from the decoder by adding months and days to 1 January,
            // which carries days past the month's end over. Qt counts Sunday as 7, and 7 % 7 + 1
            // makes it 1.
            const QDate day = QDate(2000 + quint8(r[46]), 1, 1).addMonths(quint8(r[47]) - 1).addDays(quint8(r[48]) - 1);
            EXPECT_EQ(tx.slot(28), QString::number(day.dayOfWeek() % 7 + 1));
        }
    }
    // tx still holds the last record, whose name "4999" comes out in full-width digits.
    EXPECT_EQ(tx.slot(25), QStringLiteral("４９９９"));
}

// The count is the size divided by 128, rounded: 191 bytes are 1.49 records and give 1, 321 bytes
// are 2.51 and give 3.
TEST(CardDecode, BinaryRecordCountAndBounds)
{
    EXPECT_EQ(binaryRecordCount(0), 0);
    EXPECT_EQ(binaryRecordCount(256), 2);
    EXPECT_EQ(binaryRecordCount(128 + 63), 1);
    EXPECT_EQ(binaryRecordCount(128 + 64), 2); // 1.5 goes to the even 2
    EXPECT_EQ(binaryRecordCount(128 * 2 + 64), 2); // 2.5 goes to the even 2
    EXPECT_EQ(binaryRecordCount(128 * 2 + 65), 3);

    BinRec a;
    a.member = 1;
    BinRec b;
    b.member = -5;
    // 128 + 70 = 198 bytes, or 1.55 records, count as 2. Record 2 can thus be decoded, while 3 and
    // 0 are refused, as numbers start at 1.
    QByteArray file = a.bytes() + b.bytes().left(70); // a partial last record
    EXPECT_EQ(ParseBinaryCardRecord(file, 1).tx.slot(1), "0000001");
    DecodeResult second = ParseBinaryCardRecord(file, 2);
    EXPECT_EQ(second.status, "OK");
    // The sign comes in addition to the seven digits.
    EXPECT_EQ(second.tx.slot(1), "-0000005");
    EXPECT_EQ(second.tx.slot(25), ""); // name bytes beyond the end read as NUL
    EXPECT_EQ(ParseBinaryCardRecord(file, 3).status, "NG");
    EXPECT_EQ(ParseBinaryCardRecord(file, 0).status, "NG");
}

TEST(CardDecode, SwapsAndHexText)
{
    EXPECT_EQ(SwapBytes16(qint16(0x0102)), qint16(0x0201));
    EXPECT_EQ(SwapBytes32(qint32(0x01020304)), qint32(0x04030201));
    EXPECT_EQ(BytesToHexText(QByteArray("\x01\x0A\xFF", 3)), "01 0A FF");
    EXPECT_EQ(BytesToHexText(QByteArray()), "");
    // Blanks are skipped and reading stops at the first other character, so the 3 after the "a"
    // does not count.
    EXPECT_EQ(numericValue(" 1 2a3"), 12);
    EXPECT_EQ(numericValue(""), 0);
    EXPECT_EQ(numericValue("-40"), -40);
}

TEST(CardDecode, CsvLineAndMemberComposition)
{
    // The quoted field holds doubled quotes, each pair standing for one quote in slot 25.
    const QString line = QStringLiteral("12,3,345,\"山田 \"\"花子\"\"\",00,1500,x,y,15,320,240105,143005,7");
    struct Case {
        // In mode 1 the shop 12 goes before 345 filled up to five digits, giving "1200345"; modes
        // 0 and 2 only fill 345 up to seven.
        int mode;
        const char *member;
    } cases[] = {{1, "1200345"}, {0, "0000345"}, {2, "0000345"}};
    for (const Case &c : cases) {
        CardTransaction t = ParseCsvCardRecord(line, c.mode);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(t.slot(1), c.member);
        EXPECT_EQ(t.slot(9), "0012");
        EXPECT_EQ(t.slot(17), "03");
        EXPECT_EQ(t.slot(25), QStringLiteral("山田 \"花子\""));
        EXPECT_EQ(t.slot(19), "00");
        EXPECT_EQ(t.slot(2), "1500");
        EXPECT_EQ(t.slot(3), "15");
        EXPECT_EQ(t.slot(4), "320");
        EXPECT_EQ(t.slot(5), " ");
        EXPECT_EQ(t.slot(6), "15");
        EXPECT_EQ(t.slot(10), "y");
        EXPECT_EQ(t.slot(13), "7");
        EXPECT_EQ(t.slot(15), "240105");
        EXPECT_EQ(t.slot(16), "143005");
        EXPECT_EQ(t.slot(26), QString(48, ' '));
        EXPECT_EQ(t.slot(28), "6"); // 2024-01-05 was a Friday
        EXPECT_EQ(t.slot(29), "14");
    }
    // Card issue: the issued points are the card's current points.
    CardTransaction issue = ParseCsvCardRecord("1,1,9,A,20,0,,,0,100,240105,090000,1", 0);
    // The ninth field is 0 here, so the 100 can only have come from the tenth.
    EXPECT_EQ(issue.slot(3), "100");
    // A short line decodes with the missing fields empty.
    CardTransaction shortLine = ParseCsvCardRecord("5,2,77", 0);
    EXPECT_EQ(shortLine.slot(1), "0000077");
    EXPECT_EQ(shortLine.slot(19), "");
    EXPECT_EQ(shortLine.slot(2), "");
}

// base ends in a dot and the reader finds the "bin" file beside it. A missing file and one that is
// too short both give NG.
TEST(CardDecode, CompanionFile)
{
    QTemporaryDir dir;
    const QString base = dir.path() + "/R0001.";
    EXPECT_EQ(ReadCsvCompanion(base).status, "NG");
    {
        // The inner block closes the file, so its 45 bytes are on disk before the next read.
        QFile shortFile(base + "bin");
        ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
        shortFile.write(QByteArray(45, ' '));
    }
    EXPECT_EQ(ReadCsvCompanion(base).status, "NG");
    recfile::Record rec(CompanionRecordLength, ' ');
    rec.setText(40, 4, "0012");
    rec.setText(44, 2, "03");
    ASSERT_TRUE(recfile::writeRecord(base + "bin", rec));
    CsvCompanion c = ReadCsvCompanion(base);
    EXPECT_EQ(c.status, "OK");
    EXPECT_EQ(c.shop, "0012");
    EXPECT_EQ(c.terminal, "03");
}

TEST(CardDecode, OperationTables)
{
    // Only the operation and the return flag are set, the two slots the tables vary.
    auto tx = [](const char *op, const char *ret = "0") {
        CardTransaction t;
        t.slot(19) = op;
        t.slot(23) = ret;
        return t;
    };
    // One row per operation of kind 1 with the signs for amount, issued and used points. For "0"
    // the return flag decides: "1" takes back, "2" adds again, "0" is not imported.
    struct K1 {
        const char *op, *ret;
        bool imported;
        int amount, issued, used;
    } k1[] = {{"1", "0", true, 1, 1, 0},  {"2", "0", true, 0, 0, -1}, {"3", "0", true, -1, -1, 0},
              {"4", "0", true, 0, 0, 1},  {"9", "0", true, 0, 1, 0},  {"8", "0", true, 0, 0, 0},
              {"6", "0", true, 0, 1, 0},  {"0", "1", true, -1, -1, 0}, {"0", "2", true, 1, 1, 0},
              {"0", "0", false, 0, 0, 0}, {"5", "0", false, 0, 0, 0}};
    for (const K1 &c : k1) {
        SCOPED_TRACE(std::string(c.op) + "/" + c.ret);
        CardTransaction t = tx(c.op, c.ret);
        EXPECT_EQ(IsImportedOperation(1, t), c.imported);
        // Signs and flags are compared for imported operations only.
        if (!c.imported)
            continue;
        Signs s = SignsForOperation(1, t);
        EXPECT_EQ(s.amount, c.amount);
        EXPECT_EQ(s.issued, c.issued);
        EXPECT_EQ(s.used, c.used);
        EXPECT_EQ(historyFlagsFor(1, t).kind, c.op);
        EXPECT_EQ(historyFlagsFor(1, t).returnFlag, c.ret);
    }
    // Kind 2 has two-character codes, which are translated into the kind and return flag of the
    // history: "02" becomes "0" with "1". The code must match exactly, so "0" and " 00" are
    // refused.
    struct K2 {
        const char *code;
        bool imported;
        const char *kind, *ret;
        int amount, issued, used;
    } k2[] = {{"00", true, "1", "0", 1, 1, 0},   {"01", true, "2", "0", 0, 0, -1}, {"02", true, "0", "1", -1, -1, 0},
              {"10", true, "3", "0", -1, -1, 0}, {"11", true, "4", "0", 0, 0, 1},  {"12", true, "0", "2", 1, 1, 0},
              {"20", true, "9", "0", 0, 1, 0},   {"21", true, "8", "0", 0, 0, 0},  {"22", true, "B", "0", 0, 0, 0},
              {"99", true, "6", "0", 0, 1, 0},   {"23", false, "", "", 0, 0, 0},   {"0", false, "", "", 0, 0, 0},
              {" 00", false, "", "", 0, 0, 0}};
    for (const K2 &c : k2) {
        SCOPED_TRACE(c.code);
        CardTransaction t = tx(c.code);
        EXPECT_EQ(IsImportedOperation(2, t), c.imported);
        if (!c.imported)
            continue;
        Signs s = SignsForOperation(2, t);
        EXPECT_EQ(s.amount, c.amount);
        EXPECT_EQ(s.issued, c.issued);
        EXPECT_EQ(s.used, c.used);
        EXPECT_EQ(historyFlagsFor(2, t).kind, c.kind);
        EXPECT_EQ(historyFlagsFor(2, t).returnFlag, c.ret);
    }
}
