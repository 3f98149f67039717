/*
 * Exercises fixed-length records and CP932 text files on real files in temporary folders. The
 * record tests go from fields in memory to reading and changing one record of a file, and fill the
 * unused bytes with a known pattern so that a stray write shows. The text tests cover splitting,
 * writing, appending and replacing a whole file, including the failures that must return false.
 */
#include "common/recordfile.h"
#include "common/textfile.h"
#include "common/testsupport/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using recfile::Record;
using tavtest::sjis;

TEST(RecordFile, FixedFieldsAreCp932PaddedAndCut)
{
    Record r(16, 'x');
    r.setText(0, 6, QString::fromUtf8("あいう"));
    // Half-width katakana take one byte each, so ｶﾅ and "abc" fill the 5 bytes and "def" is cut.
    r.setText(6, 5, QString::fromUtf8("ｶﾅabcdef"));
    r.setInt16(12, -2);
    EXPECT_EQ(r.bytes().left(6), sjis("あいう"));
    EXPECT_EQ(r.bytes().mid(6, 5), sjis("ｶﾅabc"));
    EXPECT_EQ(r.bytes().mid(11, 1), QByteArray("x"));          // not owned by any field
    EXPECT_EQ(r.bytes().mid(12, 2), QByteArray("\xFE\xFF", 2)); // little-endian
    EXPECT_EQ(r.int16(12), -2);
    // Two characters use 4 of the 5 bytes and a blank fills the fifth. Byte 5 lies outside this
    // field and keeps the second half of the う written before.
    r.setText(0, 5, QString::fromUtf8("あいう"));                // the third character would split
    EXPECT_EQ(r.bytes().left(6), sjis("あい ") + sjis("う").right(1));
}

TEST(RecordFile, VariableTextsAreLengthPrefixed)
{
    Record r(32, '\x7F');
    ASSERT_TRUE(recfile::writeVarTexts(r, {QStringLiteral("AB"), QString(), QString::fromUtf8("あ")}));
    // The prefix is a little-endian count of bytes, not characters: あ counts 2. The literal is
    // split because "\x00AB" would be read as one hex escape.
    EXPECT_EQ(r.bytes().left(10), QByteArray("\x02\x00" "AB" "\x00\x00" "\x02\x00", 8) + sjis("あ"));
    EXPECT_EQ(r.bytes().at(10), '\x7F');
    EXPECT_EQ(recfile::readVarTexts(r, 3), (QStringList{"AB", "", QString::fromUtf8("あ")}));
    EXPECT_FALSE(recfile::writeVarTexts(r, {QString(40, QLatin1Char('z'))}));
    // The refused write above left the three texts in place. The fourth length is read from the
    // filler as 0x7F7F, 32639, far past the 32 bytes.
    EXPECT_EQ(recfile::readVarTexts(r, 5).size(), 3); // garbage length past the end stops the list
}

TEST(RecordFile, ReadModifyWriteKeepsForeignBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("F.QXS");
    QByteArray original(300, '\0');
    for (int i = 0; i < original.size(); ++i)
        original[i] = char(i * 7);
    ASSERT_TRUE(tavtest::writeAll(path, original));

    // Record 2 of length 100 gets one field changed; nothing else moves.
    ASSERT_TRUE(recfile::updateRecord(path, 100, 2, [](Record &r) { r.setText(10, 3, "KN"); }));
    QByteArray after = tavtest::readAll(path);
    QByteArray expected = original;
    // Record numbers start at 1, so record 2 begins at byte 100 and its field at 110; "KN" is
    // padded to 3 bytes.
    expected.replace(110, 3, "KN ");
    EXPECT_EQ(after, expected);

    auto rec = recfile::readRecord(path, 100, 3);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->bytes(), original.mid(200, 100));
    // Record 5 would begin at byte 400 of a 300-byte file: that reads as zeros and is no failure.
    auto beyond = recfile::readRecord(path, 100, 5);
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->bytes(), QByteArray(100, '\0'));
}

TEST(RecordFile, MissingFileIsCreatedOnlyWhenAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("TAVZRUN.PRM");
    EXPECT_FALSE(recfile::readRecord(path, 128));
    auto rec = recfile::readRecord(path, 128, 1, true);
    ASSERT_TRUE(rec);
    // A new record holds NULs, and text() returns them untrimmed.
    EXPECT_EQ(rec->text(0, 3), QString(3, QChar(0)));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(recfile::readRecord(dir.filePath("no/such/folder/X"), 128, 1, true));
}

TEST(TextFile, SplitsEveryKindOfLineEnd)
{
    // A lone CR ends a line too, so "a\r\r\nb" has an empty line between its CR and its CRLF. A
    // line end at the very end adds no further line.
    struct Case { QByteArray in; QList<QByteArray> out; } cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\r\r", {"", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textfile::splitLines(c.in), c.out) << c.in.toStdString();
}

TEST(TextFile, WritesCp932LinesAtomically)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("L.DAT");
    ASSERT_TRUE(textfile::writeLines(path, {QString::fromUtf8("あ,1"), "b"}));
    EXPECT_EQ(tavtest::readAll(path), sjis("あ,1\r\nb\r\n"));
    ASSERT_TRUE(textfile::appendLine(path, "c"));
    EXPECT_EQ(textfile::readLines(path).value(), (QStringList{QString::fromUtf8("あ,1"), "b", "c"}));
    EXPECT_FALSE(textfile::writeLines(dir.filePath("missing/L.DAT"), {"x"}));
}

TEST(TextFile, RebuiltFileIsReplacedWholeThroughATemporaryName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("A.KEY");
    ASSERT_TRUE(textfile::writeRebuiltFileAtomic(path, QByteArray(4800, 'x')));
    // The second content is much shorter, so any rest of the 4800 bytes would show.
    ASSERT_TRUE(textfile::writeRebuiltFileAtomic(path, "0000001"));
    EXPECT_EQ(tavtest::readAll(path), QByteArray("0000001"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"A.KEY"});
    // A folder in the way: false, and nothing is left behind.
    QDir(dir.path()).mkdir("B.KEY");
    EXPECT_FALSE(textfile::writeRebuiltFileAtomic(dir.filePath("B.KEY"), "x"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"A.KEY"});
    EXPECT_FALSE(textfile::writeRebuiltFileAtomic(dir.filePath("missing/A.KEY"), "x"));
}
