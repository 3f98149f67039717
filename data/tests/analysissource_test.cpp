/*
 * Writes an analysis source file, checks its exact CP932 bytes and reads it back, also with too
 * few and too many lines.
 */
#include "data/analysissource.h"

#include "common/testsupport/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AnalysisSource, ThreeLinesWrittenTrimmedAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("BUN00001.EXF");
    ASSERT_EQ(SP_WriteAnalysisSourceFile(path, " /home/店/RFM分析.xls ", "　顧客 ", "会員番号"), "OK");
    // Half-width spaces at the ends are gone, but the full-width one (81 40) in front of 顧客 stays.
    EXPECT_EQ(tavtest::readAll(path), QByteArray("/home/\x93\x58/RFM\x95\xaa\x90\xcd.xls\r\n\x81\x40\x8c\xda\x8b\x71\r\n"
                                                 "\x89\xef\x88\xf5\x94\xd4\x8d\x86\r\n"));
    const AnalysisSource s = SP_ReadAnalysisSourceFile(path);
    EXPECT_EQ(s.result, "OK");
    EXPECT_EQ(s.sheet, QStringLiteral("　顧客"));
    ASSERT_TRUE(tavtest::writeAll(path, "a\r\nb\r\n"));
    const AnalysisSource two = SP_ReadAnalysisSourceFile(path);
    // Fewer than three lines fail as a whole, while a fourth is ignored.
    EXPECT_EQ(two.result, "NG");
    EXPECT_TRUE(two.workbook.isEmpty() && two.sheet.isEmpty());
    ASSERT_TRUE(tavtest::writeAll(path, "a\r\nb\r\nc\r\nd\r\n"));
    EXPECT_EQ(SP_ReadAnalysisSourceFile(path).column, "c");
    EXPECT_EQ(SP_ReadAnalysisSourceFile(dir.filePath("none.EXF")).result, "NG");
}
