/*
 * Checks SP_HIDUKE, which converts dates between western years and Japanese eras and writes them
 * in full-width text, and eraToWide, which widens plain text. Rows of arguments and expected
 * results go through one helper that compares the text, the year and the era letter. Bad dates
 * come back as text in the result, while bad conversion codes and formats end in an EndProgram
 * exception, which is why those have a test of their own.
 */
#include "common/endprogram.h"
#include "common/era.h"

#include <gtest/gtest.h>

namespace {
// The first four strings are the arguments in call order; out, year and era are the three parts of
// the result.
struct Case {
    const char *fcd, *date, *opt, *fmt, *out;
    int year;
    const char *era;
};

void expectCases(const std::vector<Case> &cases)
{
    // EXPECT lets the remaining rows run after a failure.
    for (const auto &c : cases) {
        const HidukeResult r = SP_HIDUKE(c.fcd, QString::fromUtf8(c.date), c.opt, c.fmt);
        // Failures are reported at the lines of this helper, so the text has to name the row.
        const std::string what = std::string(c.fcd) + " " + c.date + " " + c.opt + " " + c.fmt;
        EXPECT_EQ(r.date, QString::fromUtf8(c.out)) << what << " gave " << r.date.toStdString();
        EXPECT_EQ(r.year, c.year) << what;
        EXPECT_EQ(r.era, QString::fromUtf8(c.era)) << what;
    }
}
} // namespace

TEST(Era, WorkedExamples)
{
    // Upper-case letters in the format give bare numbers, lower-case ones pad to two places with a
    // full-width space, and a leading point replaces the kanji by points. Option "1" writes 末 for
    // the day. Year 1 reads 元. H23 is 1988 + 23 = 2011.
    expectCases({
        {"W2S", "H230115", "0", "YMD", "２０１１年１月１５日", 2011, "H"},
        {"S2W", "19890107", "0", "YMD", "昭和６４年１月７日", 64, "S"},
        {"S2W", "19890108", "0", "ymd", "平成　元年　１月　８日", 1, "H"},
        {"S2W", "20110131", "1", ".YMD", "平成２３．１．末", 23, "H"},
        {"S2S", "00000000", "0", "YMD", "　　　　年　　月　　日", 0, "G"},
        {"S2W", "19650412", "0", "ymd", "昭和４０年　４月１２日", 40, "S"},
    });
}

TEST(Era, ChangesOfEraOnTheirFirstDay)
{
    // The year alone does not decide the era: 1989 is S64 up to 7 January and H1 from the 8th, so
    // the whole date must be compared. The way back only adds the era's base year, hence S70 gives
    // 1925 + 70 = 1995 although that era ended with 64.
    expectCases({
        {"S2W", "18680101", "0", "YMD", "明治元年１月１日", 1, "M"},
        {"S2W", "19120101", "0", "YMD", "明治４５年１月１日", 45, "M"},
        {"S2W", "19120729", "0", "YMD", "明治４５年７月２９日", 45, "M"},
        {"S2W", "19120730", "0", "YMD", "大正元年７月３０日", 1, "T"},
        {"S2W", "19260101", "0", "YMD", "大正１５年１月１日", 15, "T"},
        {"S2W", "19261224", "0", "YMD", "大正１５年１２月２４日", 15, "T"},
        {"S2W", "19261225", "0", "YMD", "昭和元年１２月２５日", 1, "S"},
        {"S2W", "19890107", "0", "YMD", "昭和６４年１月７日", 64, "S"},
        {"S2W", "19890108", "0", "YMD", "平成元年１月８日", 1, "H"},
        {"S2W", "19900101", "0", "YMD", "平成２年１月１日", 2, "H"},
        {"S2W", "20190430", "0", "YMD", "平成３１年４月３０日", 31, "H"},
        {"S2W", "20190501", "0", "YMD", "令和元年５月１日", 1, "R"},
        {"S2W", "20200101", "0", "YMD", "令和２年１月１日", 2, "R"},
        {"S2W", "20230815", "0", "ymd", "令和　５年　８月１５日", 5, "R"},
        {"W2S", "R050815", "0", "YMD", "２０２３年８月１５日", 2023, "R"},
        {"W2S", "R010501", "0", "YMD", "２０１９年５月１日", 2019, "R"},
        {"W2S", "M450101", "0", "YMD", "１９１２年１月１日", 1912, "M"},
        {"W2S", "T150101", "0", "YMD", "１９２６年１月１日", 1926, "T"},
        {"W2S", "S640107", "0", "YMD", "１９８９年１月７日", 1989, "S"},
        {"W2S", "S700101", "0", "YMD", "１９９５年１月１日", 1995, "S"}, // the era's span is not tested
    });
}

TEST(Era, FormsAndPieces)
{
    // Year and era are filled in even when the format leaves them out. S2S reports a single space
    // as era, which differs from the "G" of a bad date. W2W writes the era year in the text but
    // returns the western one: R01 gives 令和元年 and 2019. With option "1" the day given is not
    // looked at, so 00 works as well as 15.
    expectCases({
        {"S2W", "20110115", "0", "YM", "平成２３年１月", 23, "H"},
        {"S2W", "20110115", "0", "MD", "１月１５日", 23, "H"}, // year and era kept without the year text
        {"S2W", "20110115", "0", "md", "　１月１５日", 23, "H"},
        {"S2W", "20110115", "0", ".YM", "平成２３．１．", 23, "H"},
        {"S2W", "20110115", "0", ".md", "　１．１５", 23, "H"},
        {"S2W", "20110015", "0", "YMD", "平成２３年月１５日", 23, "H"},   // a zero month is empty
        {"S2W", "20110015", "0", "ymd", "平成２３年　　月１５日", 23, "H"},
        {"S2W", "20110215", "1", "YMD", "平成２３年２月末日", 23, "H"},
        {"S2W", "20110200", "1", "ymd", "平成２３年　２月末日", 23, "H"},
        {"S2S", "20110115", "0", "YMD", "２０１１年１月１５日", 2011, " "},
        {"S2S", "20110105", "0", ".ymd", "２０１１．　１．　５", 2011, " "},
        {"S2S", "20111345", "0", "YMD", "２０１１年１３月４５日", 2011, " "}, // no calendar test
        {"W2W", "R010501", "0", "YMD", "令和元年５月１日", 2019, "R"},
        {"W2W", "S640107", "0", "ymd", "昭和６４年　１月　７日", 1989, "S"},
        {"W2W", "H010108", "0", "ymd", "平成　元年　１月　８日", 1989, "H"},
    });
}

TEST(Era, BadDatesComeBackInTheResult)
{
    // Year 0 with era "G" marks a bad date, and the input is repeated in full-width characters.
    // The blank forms belong to the exact list of formats, so the mixed "Ymd" gets the error text
    // instead. The year is tested before the codes: S2X with a zero year returns normally, while a
    // bad code with a good date stops the program.
    expectCases({
        // not a number
        {"S2W", "2011/01/15", "0", "YMD", "和暦／西暦で■■年月日不正■■(２０１１／０１／１５)", 0, "G"},
        {"W2S", "H23011a", "0", "YMD", "和暦／西暦で■■年月日不正■■(Ｈ２３０１１ａ)", 0, "G"},
        // an era letter outside the table (upper case only)
        {"W2S", "h230115", "0", "YMD", "■■年月日不正■■(ｈ２３０１１５)", 0, "G"},
        {"W2S", "X230115", "0", "YMD", "■■年月日不正■■(Ｘ２３０１１５)", 0, "G"},
        // zero or missing year: the blank form of the format exactly as given
        {"S2W", "00000000", "0", "YMD", "　　　　年　　月　　日", 0, "G"},
        {"S2W", "00000000", "0", "ymd", "　　　　年　　月　　日", 0, "G"},
        {"S2W", "00000315", "0", "YM", "　　　　年　　月", 0, "G"},
        {"S2W", "00000315", "0", "ym", "　　　　年　　月", 0, "G"},
        {"S2W", "", "0", "MD", "　　月　　日", 0, "G"},
        {"W2S", "H000115", "0", "md", "　　月　　日", 0, "G"},
        {"W2S", "H", "0", ".YMD", "　　　　．　　．　　", 0, "G"},
        {"W2W", "Sxx0115", "0", ".ymd", "　　　　．　　．　　", 0, "G"},
        {"S2S", "0000", "0", ".YM", "　　．　　", 0, "G"},
        {"S2S", "0000", "0", ".MD", "　　．　　", 0, "G"},
        {"S2S", "0000", "0", ".ym", "　　．　　", 0, "G"},
        {"S2S", "0000", "0", ".md", "　　．　　", 0, "G"},
        {"S2S", "00000000", "0", "Ymd", "■■年月日不正■■(００００００００)", 0, "G"},
        // a zero year with a code outside the list: no stop, the error text stays
        {"S2X", "00000000", "0", "YMD", "■■年月日不正■■(００００００００)", 0, "G"},
        {"X2W", "H000101", "0", "YMD", "　　　　年　　月　　日", 0, "G"},
    });
}

TEST(Era, CallingFaultsStopTheProgram)
{
    // The date must be a good one here, as a zero year would return before the code is refused.
    try {
        SP_HIDUKE("S2Z", "20110115", "0", "YMD");
        // FAIL leaves the test function, so a missing stop also skips the blocks after it.
        FAIL() << "no stop";
    } catch (const EndProgram &e) {
        // The leading space is part of the message, and the refused argument stands in brackets.
        EXPECT_EQ(e.message(), " SP_HIDUKE strInFcd 不正 (S2Z)");
    }
    try {
        SP_HIDUKE("S2W", "20110115", "0", "ymdx");
        FAIL() << "no stop";
    } catch (const EndProgram &e) {
        EXPECT_EQ(e.message(), " SP_HIDUKE strInFmt 不正 (ymdx)");
    }
    try {
        SP_HIDUKE("W2S", "H230115", "0", ".Y");
        FAIL() << "no stop";
    } catch (const EndProgram &e) {
        EXPECT_EQ(e.message(), " SP_HIDUKE strInFmt 不正 (.Y)");
    }
}

TEST(Era, WideForm)
{
    // Printable ASCII moves up by hex FEE0, so A at 0041 becomes Ａ at FF21. The space does not fit
    // that pattern and has to be mapped separately to 3000. Text that is already wide passes
    // unchanged.
    EXPECT_EQ(eraToWide("A1 /z~"), QString::fromUtf8("Ａ１　／ｚ～"));
    EXPECT_EQ(eraToWide(QString::fromUtf8("平成")), QString::fromUtf8("平成"));
}
