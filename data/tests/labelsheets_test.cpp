#include "data/labelsheets.h"
#include "common/context.h"
#include "common/testsupport/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tavtest::sjis;

namespace {
class LabelSheetFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        tav::resetContext();
        tav::ctx().paths.dataSubfolder = dir.path() + "/DATA/";
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/DATA"));
        path = dir.path() + "/DATA/S2TACKS.DAT";
    }
    void TearDown() override { tav::resetContext(); }
    QTemporaryDir dir;
    QString path;
};

LabelSheetDefinition sheet(const QString &id, const QString &name)
{
    return {id, name, "20.3", "83.8", "42.3", "3.8", "20.3", "2", "6"};
}
} // namespace

TEST_F(LabelSheetFile, MissingFileGivesAnEmptyTable)
{
    EXPECT_TRUE(SP_ReadLabelSheetFile().isEmpty());
}

TEST_F(LabelSheetFile, ReadsTrimmedFieldsShortAndEmptyLines)
{
    QByteArray bytes = " A12 ," + sjis("Ａ４　１２面") + ",20.3,83.8,42.3,3.8,20.3,2,6\r\n";
    bytes += "B1,\"" + sjis("名前,カンマ") + "\",10\r\n";
    bytes += "\r\n";
    bytes += "C1,last,1,2,3,4,5,1,1"; // no line end on the last line
    ASSERT_TRUE(tavtest::writeAll(path, bytes));

    const QList<LabelSheetDefinition> s = SP_ReadLabelSheetFile();
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s[0].id, "A12");
    EXPECT_EQ(s[0].name, QStringLiteral("Ａ４　１２面"));
    EXPECT_EQ(s[0].a, "20.3");
    EXPECT_EQ(s[0].e, "20.3");
    EXPECT_EQ(s[0].across, "2");
    EXPECT_EQ(s[0].down, "6");
    EXPECT_EQ(s[1].name, QStringLiteral("名前,カンマ"));
    EXPECT_EQ(s[1].a, "10");
    EXPECT_EQ(s[1].b, "");
    EXPECT_EQ(s[1].down, "");
    EXPECT_EQ(s[2].id, ""); // an empty line is a definition too
    EXPECT_EQ(s[3].down, "1");
}

TEST_F(LabelSheetFile, ReadsAtMost999Lines)
{
    QByteArray bytes;
    for (int i = 1; i <= 1000; ++i)
        bytes += "ID" + QByteArray::number(i) + ",n,1,2,3,4,5,1,1\r\n";
    ASSERT_TRUE(tavtest::writeAll(path, bytes));
    const QList<LabelSheetDefinition> s = SP_ReadLabelSheetFile();
    ASSERT_EQ(s.size(), 999);
    EXPECT_EQ(s.last().id, "ID999");
}

TEST_F(LabelSheetFile, WritesBareOrQuotedFieldsAndDropsBlankIds)
{
    QList<LabelSheetDefinition> s{sheet("A12", QStringLiteral("Ａ４　１２面")), sheet("  ", "gone"),
                                  sheet("Q", QStringLiteral("幅83.8,高\"42\"")), sheet("Z", "")};
    ASSERT_EQ(SP_WriteLabelSheetFile(s), "OK");
    const QByteArray expected = "A12," + sjis("Ａ４　１２面") + ",20.3,83.8,42.3,3.8,20.3,2,6\r\n" +
                                "Q,\"" + sjis("幅83.8,高\"\"42\"\"") + "\",20.3,83.8,42.3,3.8,20.3,2,6\r\n" +
                                "Z,,20.3,83.8,42.3,3.8,20.3,2,6\r\n";
    EXPECT_EQ(tavtest::readAll(path), expected);

    const QList<LabelSheetDefinition> back = SP_ReadLabelSheetFile();
    ASSERT_EQ(back.size(), 3); // the blanked one is gone, the others keep their order
    EXPECT_EQ(back[0].id, "A12");
    EXPECT_EQ(back[1].id, "Q");
    EXPECT_EQ(back[1].name, QStringLiteral("幅83.8,高\"42\""));
    EXPECT_EQ(back[2].id, "Z");
    EXPECT_EQ(back[2].b, "83.8");

    // Names with a quote right after a comma, or the text "&$", come back whole.
    const QStringList names = {QStringLiteral("大,\"特\"判"), QStringLiteral(",\""), QStringLiteral("A&$B")};
    QList<LabelSheetDefinition> odd;
    for (int i = 0; i < names.size(); ++i)
        odd << sheet(QString::number(i + 1), names[i]);
    ASSERT_EQ(SP_WriteLabelSheetFile(odd), "OK");
    const QList<LabelSheetDefinition> oddBack = SP_ReadLabelSheetFile();
    ASSERT_EQ(oddBack.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(oddBack[i].name, names[i]);
        EXPECT_EQ(oddBack[i].down, "6");
    }
}

TEST_F(LabelSheetFile, AFailedWriteSaysSoAndKeepsTheFile)
{
    ASSERT_TRUE(tavtest::writeAll(path, "OLD,x,1,2,3,4,5,1,1\r\n"));
    tav::ctx().paths.dataSubfolder = dir.path() + "/NODATA/";
    EXPECT_EQ(SP_WriteLabelSheetFile({sheet("NEW", "y")}), "NG");
    EXPECT_EQ(tavtest::readAll(path), "OLD,x,1,2,3,4,5,1,1\r\n");
}

TEST(LabelSheets, FindGivesTheFirstEntryOfTheTrimmedId)
{
    const QList<LabelSheetDefinition> s{sheet("A", "1"), sheet("B12", "2"), sheet("B12", "3")};
    EXPECT_EQ(SP_FindLabelSheet("B12", s), 2);
    EXPECT_EQ(SP_FindLabelSheet("B12   ", s), 2);
    EXPECT_EQ(SP_FindLabelSheet(QStringLiteral("　A"), s), 1);
    EXPECT_EQ(SP_FindLabelSheet("b12", s), 0); // exact text
    EXPECT_EQ(SP_FindLabelSheet("", s), 0);
    EXPECT_EQ(SP_FindLabelSheet("A", {}), 0);
}
