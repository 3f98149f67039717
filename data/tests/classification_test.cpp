/*
 * Tests reading and writing S3BUNRU.DAT, a CP932 text file of quoted fields with one line for each
 * of eight classifications. The fixture points the global context's data folder at a temporary
 * directory, which is how the read and write functions find the file. Reading starts from the
 * table passed in and replaces only the entries the file has lines for. Writing is checked byte
 * for byte and then by reading back.
 */
#include "data/classification.h"
#include "common/context.h"
#include "common/testsupport/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using tavtest::sjis;

namespace {
class ClassificationFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        tav::resetContext();
        tav::ctx().paths.dataSubfolder = dir.path() + "/DATA/";
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/DATA"));
        path = dir.path() + "/DATA/S3BUNRU.DAT";
    }
    // The context is global to the test program, so it is reset again to keep the temporary path
    // out of later tests.
    void TearDown() override { tav::resetContext(); }
    QTemporaryDir dir;
    QString path;
};

// A line as the settings program writes it, for a name and some item names.
QByteArray line(const char *code, const char *name, std::initializer_list<const char *> items)
{
    // Each field ends with a comma, the last one too, so line("01", "a", {}) gives "01","a", and
    // the items are numbered from 01.
    QByteArray b = QByteArray("\"") + code + "\"," + "\"" + sjis(name) + "\",";
    int j = 0;
    for (const char *item : items)
        b += "\"" + QByteArray::number(++j).rightJustified(2, '0') + "\",\"" + sjis(item) + "\",";
    return b;
}
} // namespace

TEST_F(ClassificationFile, MissingFileKeepsTheTable)
{
    ClassificationTable t;
    t[1].name = "kept";
    const ClassificationTable r = SP_ReadClassificationFile(t);
    EXPECT_EQ(r[1].name, "kept");
    // A table with no named item counts 20, even when no file was read.
    EXPECT_EQ(r[0].itemCount, 20);
}

TEST_F(ClassificationFile, ReadsCodesNamesAndItemCounts)
{
    QByteArray bytes;
    bytes += line("01", "来店動機", {"チラシ", "紹介", "", "", "通りがかり"}) + "\r\n";
    bytes += line("02", "  趣味　", {" 釣り ", "　ゴルフ"}) + "\r\n";
    bytes += "\"03\",\"" + sjis("職業") + "\"\r\n"; // only code and name
    // Codes 04 to 10 bring the file to ten lines, two more than the table holds.
    for (int n = 4; n <= 10; ++n)
        bytes += line(QByteArray::number(n).rightJustified(2, '0').constData(), "x", {"y"}) + "\r\n";
    ASSERT_TRUE(tavtest::writeAll(path, bytes));

    ClassificationTable before;
    ClassificationTable t = SP_ReadClassificationFile(before);
    EXPECT_EQ(t[0].code, "01");
    EXPECT_EQ(t[0].name, QStringLiteral("来店動機"));
    EXPECT_EQ(t[0].itemCodes[4], "05");
    EXPECT_EQ(t[0].itemNames[4], QStringLiteral("通りがかり"));
    EXPECT_EQ(t[0].itemNames[2], "");
    EXPECT_EQ(t[0].itemCount, 5); // empty items inside the range are kept

    // Spaces around values, half- and full-width, are removed.
    EXPECT_EQ(t[1].name, QStringLiteral("趣味"));
    EXPECT_EQ(t[1].itemNames[0], QStringLiteral("釣り"));
    EXPECT_EQ(t[1].itemNames[1], QStringLiteral("ゴルフ"));
    EXPECT_EQ(t[1].itemCount, 2);

    EXPECT_EQ(t[2].name, QStringLiteral("職業"));
    for (const QString &n : t[2].itemNames)
        EXPECT_TRUE(n.isEmpty());
    EXPECT_EQ(t[2].itemCount, 20); // no named item counts 20, not 0

    EXPECT_EQ(t[7].code, "08");
    // Lines after the eighth are not read (the table has eight entries).
    bytes.clear();
    ASSERT_TRUE(tavtest::writeAll(path, line("01", "a", {}) + "\r\n"));
    t[5].name = "from before";
    // The filled table goes in as the starting state, so entries the file lacks can be seen to
    // survive.
    t = SP_ReadClassificationFile(t);
    EXPECT_EQ(t[0].name, "a");
    EXPECT_EQ(t[5].name, "from before"); // no line for it: kept
}

TEST_F(ClassificationFile, WritesFortyTwoQuotedFieldsPerLineAtTheByteLevel)
{
    ClassificationTable t;
    t[0].code = "99"; // whatever the code held, the position is written
    t[0].name = QStringLiteral("来店動機");
    for (int j = 0; j < 20; ++j)
        t[0].itemCodes[j] = QStringLiteral("%1").arg(j + 1, 2, 10, QLatin1Char('0'));
    // ① is in CP932 but not in plain Shift_JIS, so it shows which of the two the writer uses.
    t[0].itemNames[0] = QStringLiteral("チラシ①");
    t[1].code = "xx";
    ASSERT_EQ(SP_WriteClassificationFile(t), "OK");

    const QByteArray bytes = tavtest::readAll(path);
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting at the LF after the eighth line leaves a ninth, empty piece; the other pieces keep
    // their CR.
    ASSERT_EQ(lines.size(), 9); // eight lines, each ended by CR LF
    EXPECT_TRUE(lines.last().isEmpty());
    QByteArray first = "\"01\",\"" + sjis("来店動機") + "\",\"01\",\"" + sjis("チラシ①") + "\",";
    for (int j = 2; j <= 20; ++j)
        first += "\"" + QByteArray::number(j).rightJustified(2, '0') + "\",\"\",";
    EXPECT_EQ(lines.at(0), first + "\r");
    QByteArray empty = "\"02\",\"\",";
    for (int j = 1; j <= 20; ++j)
        empty += "\"\",\"\",";
    EXPECT_EQ(lines.at(1), empty + "\r");
    EXPECT_TRUE(lines.at(7).startsWith("\"08\","));
    // Code, name and 20 pairs make 42 fields with 41 separators of the form "," between them. The
    // comma at the end of the line is followed by no quote and is not counted.
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(lines.at(n).count("\",\"") + 1, 42) << n;

    const ClassificationTable back = SP_ReadClassificationFile();
    EXPECT_EQ(back[0].code, "01");
    EXPECT_EQ(back[1].code, "02");
    EXPECT_EQ(back[0].itemNames[0], QStringLiteral("チラシ①"));
    // All 20 item codes are set, yet the count is 1: it follows the last item with a name.
    EXPECT_EQ(back[0].itemCount, 1);
}

TEST_F(ClassificationFile, CommasAndQuotesSurviveAWriteAndARead)
{
    ClassificationTable t;
    const QStringList tricky{QStringLiteral("A,B"), QStringLiteral("\"引用\""), QStringLiteral("a\"b,c"),
                             QStringLiteral("\""), QStringLiteral(",")};
    t[0].name = tricky.at(2);
    for (int j = 0; j < tricky.size(); ++j)
        t[0].itemNames[j] = tricky.at(j);
    ASSERT_EQ(SP_WriteClassificationFile(t), "OK");
    // A quote inside a field is doubled, so a"b,c is written "a""b,c". The empty fields are the
    // unset item codes.
    EXPECT_TRUE(tavtest::readAll(path).startsWith("\"01\",\"a\"\"b,c\",\"\",\"A,B\",\"\",\"\"\"" + sjis("引用") + "\"\"\","));
    const ClassificationTable back = SP_ReadClassificationFile();
    EXPECT_EQ(back[0].name, tricky.at(2));
    for (int j = 0; j < tricky.size(); ++j)
        EXPECT_EQ(back[0].itemNames[j], tricky.at(j)) << j;
    EXPECT_EQ(back[0].itemCount, 5);
}

TEST_F(ClassificationFile, AFailedWriteSaysSoAndKeepsTheFile)
{
    ASSERT_TRUE(tavtest::writeAll(path, line("01", "old", {}) + "\r\n"));
    // The folder NODATA does not exist, so the write cannot create its file there.
    tav::ctx().paths.dataSubfolder = dir.path() + "/NODATA/";
    ClassificationTable t;
    t[0].name = "new";
    EXPECT_EQ(SP_WriteClassificationFile(t), "NG");
    tav::ctx().paths.dataSubfolder = dir.path() + "/DATA/";
    EXPECT_EQ(tavtest::readAll(path), line("01", "old", {}) + "\r\n");
}
