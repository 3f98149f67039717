#include "common/textutil.h"

#include "common/codec.h"

#include <gtest/gtest.h>

namespace {
QString u(const char *utf8) { return QString::fromUtf8(utf8); }
} // namespace

TEST(TextUtil, ByteLengthCountsCp932Bytes)
{
    EXPECT_EQ(SP_ByteLength(u("買物")), 4);
    EXPECT_EQ(SP_ByteLength(u("ｶ")), 1);
    EXPECT_EQ(SP_ByteLength(u("A①～")), 5);
    EXPECT_EQ(SP_ByteLength(""), 0);
}

TEST(TextUtil, PadNeverCuts)
{
    EXPECT_EQ(SP_PadToByteWidth(u("山田"), 6), u("山田  "));
    EXPECT_EQ(SP_PadToByteWidth(u("山田太郎"), 6), u("山田太郎"));
    EXPECT_EQ(SP_PadToByteWidth("abc", 3), "abc");
}

TEST(TextUtil, FitToByteWidthClosesColumnsWithASpace)
{
    struct Case { const char *in; int width; const char *out; } cases[] = {
        {"山田太", 5, "山田 "},       // the third character would straddle the edge
        {"山田太", 4, "山田"},
        {"山田", 6, "山田  "},        // shorter: padded
        {"abcdef", 4, "abc "},       // width - 1 reached: closed with a space
        {"a山田", 4, "a山 "},
        {"a山田", 3, "a山"},
        {"山田", 1, " "},            // a double-byte character never fits one byte
        {"ｱｲｳｴｵ", 3, "ｱｲ "},
        {"", 3, "   "},
        {"abc", 0, ""},
    };
    for (const auto &c : cases) {
        const QString got = SP_FitToByteWidth(u(c.in), c.width);
        EXPECT_EQ(got, u(c.out)) << c.in << " / " << c.width;
        EXPECT_EQ(codec::byteWidth(got), qMax(0, c.width)) << c.in << " / " << c.width;
    }
}

TEST(TextUtil, MidBytesByBytePositions)
{
    EXPECT_EQ(SP_MidBytes(u("AB山田C"), 3, 2), u("山"));
    EXPECT_EQ(SP_MidBytes(u("AB山田C"), 5), u("田C"));
    EXPECT_EQ(SP_MidBytes(u("AB山田C"), 4, 2), u("  ")); // halves of 山 and 田
    EXPECT_EQ(SP_MidBytes(u("AB"), 5, 2), u(""));
}

TEST(TextUtil, SplitLines)
{
    struct Case { QString in; QStringList out; } cases[] = {
        {"one\r\ntwo  \r\n", {"one", "two"}},            // no empty line after the last CR LF
        {"one\r\n\r\nx", {"one", "", "x"}},               // a last line of one character stays
        {u("  lead　\r\n"), {"  lead"}},                  // leading blanks stay, trailing go
        {"a\r\rb", {"a", "", "b"}},                       // CR CR is an empty line, nothing lost
        {"a\rb\nc", {"a", "b", "c"}},                     // lone CR or LF (text typed on this desktop)
        {"  ", {""}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SP_SplitLines(c.in), c.out) << c.in.toStdString();
}

TEST(TextUtil, ConversionsNeverFail)
{
    struct Case { const char *text; qint16 i; qint32 l; qint64 cur; } cases[] = {
        // text           int     long          currency (1/10000)
        {"123",           123,    123,          1230000},
        {"  42 ",         42,     42,           420000},
        {"",              0,      0,            0},
        {"abc",           0,      0,            0},
        {"12abc",         0,      0,            0},
        {"2.5",           2,      2,            25000},   // a half goes to the even number
        {"3.5",           4,      4,            35000},
        {"-2.5",          -2,     -2,           -25000},
        {"0.5",           0,      0,            5000},
        {"1.5",           2,      2,            15000},
        {"2.5000001",     3,      3,            25000},
        {"2.49",          2,      2,            24900},
        {"0.00005",       0,      0,            0},       // four places, a half to even
        {"0.00015",       0,      0,            2},
        {"0.00016",       0,      0,            2},
        {"32767",         32767,  32767,        327670000},
        {"32767.5",       0,      32768,        327675000}, // rounds past the 16-bit range
        {"-32768",        -32768, -32768,       -327680000},
        {"40000",         0,      40000,        400000000},
        {"2147483647",    0,      2147483647,   21474836470000},
        {"2147483648",    0,      0,            21474836480000},
        {"-2147483648",   0,      -2147483647 - 1, -21474836480000},
        {"922337203685477.5807", 0, 0,          std::numeric_limits<qint64>::max()},
        {"922337203685477.5808", 0, 0,          0},
        {"-922337203685477.5808", 0, 0,         std::numeric_limits<qint64>::min()},
        {"1,234",         1234,   1234,         12340000},
        {"+7",            7,      7,            70000},
        {"(5)",           -5,     -5,           -50000},
        {"\\1,000",       1000,   1000,         10000000},
        {"￥500",         500,    500,          5000000},
        {"１２３",        123,    123,          1230000},  // full-width digits typed with the IME
        {"－８",          -8,     -8,           -80000},
        {"1E3",           1000,   1000,         10000000},
        {"1.5e1",         15,     15,           150000},
        {"1e999",         0,      0,            0},
        {".5",            0,      0,            5000},
        {"5.",            5,      5,            50000},
        {".",             0,      0,            0},
        {"-",             0,      0,            0},
        {"1 000",         0,      0,            0},
        {",5",            0,      0,            0},
        {"1.2.3",         0,      0,            0},
        {"--1",           0,      0,            0},
        {"&H10",          0,      0,            0},
    };
    for (const auto &c : cases) {
        const QString t = u(c.text);
        EXPECT_EQ(SP_ToInt(t), c.i) << c.text;
        EXPECT_EQ(SP_ToLong(t), c.l) << c.text;
        EXPECT_EQ(SP_ToCurrency(t), c.cur) << c.text;
    }
}

TEST(TextUtil, FormatRight)
{
    struct Case { long long value; const char *format; const char *out; } cases[] = {
        {5, "###", "  5"},
        {0, "###", "   "},            // "#" shows nothing for zero
        {0, "##0", "  0"},
        {1200, "##,##0", " 1,200"},
        {1234567, "#,###,##0", "1,234,567"},
        {-1234, "###,##0", " -1,234"},
        {123456789, "##,##0", "123,456,789"}, // longer than the format: unchanged
        {12, "##", "12"},
        {7, "00", "07"},
        {3, "####0", "    3"},
        {25, "#%", "2500%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SP_FormatRight(c.value, u(c.format)), u(c.out)) << c.value << " " << c.format;

    EXPECT_EQ(SP_FormatRight(qint16(9), "##"), " 9");
    EXPECT_EQ(SP_FormatRight(2.5, "#"), "3");     // formats round a half away from zero
    EXPECT_EQ(SP_FormatRight(-0.4, "##0"), "  0"); // no "-0"
    EXPECT_EQ(SP_FormatRight(1234.5, "#,##0.00"), "1,234.50");
    EXPECT_EQ(SP_FormatRight(1.5, "0.##"), " 1.5");
    EXPECT_EQ(SP_FormatRightCurrency(SP_ToCurrency("98765.4321"), "###,##0"), " 98,765");
    EXPECT_EQ(SP_FormatRight(1500, u("#,##0円")), u("1,500円"));
    EXPECT_EQ(SP_FormatRight(-3, "0;(0)"), "  (3)");
    EXPECT_EQ(textutil::currencyText(SP_ToCurrency("-12.3400")), "-12.34");
    EXPECT_EQ(textutil::currencyText(SP_ToCurrency("0")), "0");
}

TEST(TextUtil, CheckRange)
{
    const QString ask = u("範囲を指定してください");
    const QString wrong = u("範囲の指定が間違っています。");
    struct Case { const char *from, *to; QString msg; } cases[] = {
        {"", "", ask},
        {"  ", "　", ask},
        {"0", "0", ask},
        {"abc", "", ask},       // nothing that converts is no range either
        {"10", "", ""},         // one end is enough
        {"", "5", ""},
        {"10", "5", wrong},
        {"5", "10", ""},
        {"10", "10", ""},
        {"1.5", "1.25", wrong}, // compared as currency, not as whole numbers
        {"20240101", "20231231", wrong},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SP_CheckRange(u(c.from), u(c.to)), c.msg) << c.from << " - " << c.to;
}

TEST(TextUtil, SortPairsLeavesInputsAndKeepsPairs)
{
    const QStringList keys{"b", "B", "a", "c", "a"};
    const QStringList values{"1", "2", "3", "4", "5"};
    const SortedPairs up = SP_SortPairsAscending(keys, values, 5);
    EXPECT_EQ(up.keys, (QStringList{"B", "a", "a", "b", "c"})); // by character code: upper case first
    EXPECT_EQ(up.values, (QStringList{"2", "3", "5", "1", "4"}));
    const SortedPairs down = SP_SortPairsDescending(keys, values, 5);
    EXPECT_EQ(down.keys, (QStringList{"c", "b", "a", "a", "B"}));
    EXPECT_EQ(down.values, (QStringList{"4", "1", "3", "5", "2"}));
    EXPECT_EQ(keys, (QStringList{"b", "B", "a", "c", "a"})); // the caller's lists stay

    // Only the first n take part; n of 0 or 1 changes nothing; n past the end is safe.
    const SortedPairs part = SP_SortPairsAscending(keys, values, 3);
    EXPECT_EQ(part.keys, (QStringList{"B", "a", "b", "c", "a"}));
    EXPECT_EQ(SP_SortPairsAscending(keys, values, 1).keys, keys);
    EXPECT_EQ(SP_SortPairsDescending(keys, values, 99).keys.size(), 5);

    // Time stamps, newest first, as the send-log lists show them.
    const SortedPairs times = SP_SortPairsDescending({"20240101093000", "20240315120000", "20231231235959"},
                                                     {"x", "y", "z"}, 3);
    EXPECT_EQ(times.values, (QStringList{"y", "x", "z"}));
    // Full-width and half-width forms are different keys.
    EXPECT_EQ(SP_SortPairsAscending({u("Ａ"), "A"}, {"1", "2"}, 2).values, (QStringList{"2", "1"}));
}

TEST(TextUtil, FullWidthJoinsVoicedMarks)
{
    struct Case { const char *in, *out; } cases[] = {
        {"ｶﾞﾊﾟｳﾞA1-", "ガパヴＡ１－"}, {"ﾔﾏﾀﾞ ﾊﾟﾝ", "ヤマダ　パン"}, {"山田", "山田"},
        {"ｱﾞ", "ア゛"}, {"SCR", "ＳＣＲ"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textutil::toFullWidth(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
