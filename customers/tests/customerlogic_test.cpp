/*
 * Exercises the plain customer rules as free functions: number padding, era dates, width
 * conversion, amount texts, the input check and the address split. No database or window is
 * involved, so literals go in and the returned value is compared. The date test runs both
 * conversions against the same table, and the input test alters one valid input row by row.
 */
#include "customers/customerlogic.h"

#include <gtest/gtest.h>

using namespace customers;

TEST(CustomerLogic, MemberNumberAsLeft)
{
    // The flag adds the shop prefix. Without it "123" is only zero-filled to seven digits; with it
    // "123" is filled to five, "00123", and "01" goes in front.
    EXPECT_EQ(normaliseMemberNumber("123", false, "01"), "0000123");
    EXPECT_EQ(normaliseMemberNumber("123", true, "01"), "0100123");
    // Five and six digits get no prefix even with the flag on, only zeros up to seven.
    EXPECT_EQ(normaliseMemberNumber("99999", true, "01"), "0099999");
    EXPECT_EQ(normaliseMemberNumber("012345", true, "01"), "0012345");
    EXPECT_EQ(normaliseMemberNumber("", false, "01"), "0000000");
    // Seven is a minimum width: eight digits come back uncut.
    EXPECT_EQ(normaliseMemberNumber("12345678", false, "01"), "12345678");
    EXPECT_EQ(normaliseShopTail("7"), "07");
    EXPECT_EQ(normaliseShopTail("x"), "00");
}

TEST(CustomerLogic, BirthDateRoundTrips)
{
    // The rows sit on era borders, where an error of one day shows: 19890107 is still S 64 and
    // 19890108 is H 1. An unknown month and day stay "00", while an unknown year empties both era
    // and year.
    struct Case { const char *stored, *era, *year, *month, *day; } cases[] = {
        {"19700315", "S", "45", "03", "15"}, {"19890107", "S", "64", "01", "07"},
        {"19890108", "H", "1", "01", "08"},  {"19120101", "M", "45", "01", "01"},
        {"19120730", "T", "1", "07", "30"},  {"19261201", "T", "15", "12", "01"},
        {"20190501", "R", "1", "05", "01"},  {"20190430", "H", "31", "04", "30"},
        {"19700000", "S", "45", "00", "00"}, {"00000315", "", "", "03", "15"},
    };
    for (const auto &c : cases) {
        const BirthBoxes b = birthDateToBoxes(c.stored);
        EXPECT_EQ(b, (BirthBoxes{c.era, c.year, c.month, c.day})) << c.stored;
        EXPECT_EQ(boxesToBirthDate(b), c.stored);
    }
    // Hand-typed boxes may hold a small era letter and a single-digit month.
    EXPECT_EQ(boxesToBirthDate({"s", "45", "3", "15"}), "19700315");
    // Empty does not round-trip: empty boxes are stored as eight zeros, but an empty stored text
    // gives four empty boxes.
    EXPECT_EQ(boxesToBirthDate({}), "00000000");
    EXPECT_EQ(birthDateToBoxes(""), (BirthBoxes{"", "", "", ""}));
}

TEST(CustomerLogic, FullWidthAndNumbers)
{
    // A half-width kana and its sound mark merge into one character, so 11 characters become 9.
    EXPECT_EQ(toFullWidth(QStringLiteral("ﾔﾏﾀﾞ ﾊﾟﾝ A1")), QStringLiteral("ヤマダ　パン　Ａ１"));
    EXPECT_EQ(toFullWidth(QStringLiteral("山田")), QStringLiteral("山田"));
    // Zero is printed for an amount but left blank for points.
    EXPECT_EQ(amountText(0), "0");
    EXPECT_EQ(pointText(0), "");
    EXPECT_EQ(amountText(1234567), "1,234,567");
    EXPECT_EQ(pointText(1234567), "1,234,567");
}

TEST(CustomerLogic, InputChecksStopAtTheFirstField)
{
    // Both notices need a value, since an empty one is itself a problem, so the base sets them to
    // "2".
    auto base = [] {
        CustomerInput in;
        in.mailNotice = "2";
        in.dmNotice = "2";
        in.ageBand = "30";
        return in;
    };
    EXPECT_FALSE(findCustomerInputProblem(base()));
    struct Case { std::function<void(CustomerInput &)> set; const char *control, *message; } cases[] = {
        {[](CustomerInput &i) { i.sex = "3"; }, "txtKhSeib", "その値は選択できません"},
        {[](CustomerInput &i) { i.era = "h"; i.year = "1"; }, "txtKhBart_gg", "その値は選択できません"},
        {[](CustomerInput &i) { i.year = "a"; }, "txtKhBart_yy", "数字以外入力できません\r"},
        {[](CustomerInput &i) { i.month = "13"; }, "txtKhBart_mm", "あり得ない月です\r"},
        {[](CustomerInput &i) { i.day = "32"; }, "txtKhBart_dd", "あり得ない日です\r"},
        {[](CustomerInput &i) { i.era = "S"; }, "txtKhBart_yy", "元号が入力されていますので、年も入力してください\r"},
        {[](CustomerInput &i) { i.year = "45"; }, "txtKhBart_gg", "年が入力されていますので、元号も入力してください\r"},
        {[](CustomerInput &i) { i.era = "H"; i.year = "01"; i.month = "02"; i.day = "30"; }, "txtKhBart_mm", "日付が不正です\r"},
        {[](CustomerInput &i) { i.mailNotice = ""; }, "txtEmaOsr", "選択してください"},
        {[](CustomerInput &i) { i.dmNotice = "3"; }, "txtDmmOsr", "その値は選択できません"},
        {[](CustomerInput &i) { i.dmNotice = "1"; }, "txtKhNamZ", "ＤＭ送付をする場合\r名前は省略できません"},
        {[](CustomerInput &i) { i.dmNotice = "1"; i.kanjiName = "山田"; }, "txtKhADD1", "ＤＭ送付をする場合\r住所１は省略できません"},
        {[](CustomerInput &i) { i.mailNotice = "1"; }, "txtEmaAdr", "メールお知らせをする場合\rメールアドレスは省略できません"},
        {[](CustomerInput &i) { i.mailKind = "3"; }, "txtEmaSbt", "その値は選択できません"},
        {[](CustomerInput &i) { i.ageBand = "2a"; }, "txtKhNenS", "数字以外は指定できません(マイナスも指定できません)"},
    };
    for (const auto &c : cases) {
        CustomerInput in = base();
        c.set(in);
        const auto p = findCustomerInputProblem(in);
        // Stops the test here when no problem is found, as p is dereferenced below.
        ASSERT_TRUE(p) << c.control;
        EXPECT_EQ(p->control, c.control);
        EXPECT_EQ(p->message, QString::fromUtf8(c.message));
    }
    CustomerInput ok = base();
    ok.sex = " ";
    ok.era = "S";
    ok.year = "64";
    ok.month = "01";
    ok.day = "07";
    EXPECT_FALSE(findCustomerInputProblem(ok));
    // With era and year given, month "00" and an empty day still pass.
    ok.month = "00";
    ok.day = "";
    EXPECT_FALSE(findCustomerInputProblem(ok));
}

TEST(CustomerLogic, AddressSplitAtHalfTheLine)
{
    // The width of 40 counts half-width columns, so a line holds 20 wide characters.
    EXPECT_EQ(splitAddress(QString(19, QChar(u'あ')), 40).line1.size(), 19);
    EXPECT_FALSE(splitAddress(QString(19, QChar(u'あ')), 40).line2);
    const AddressSplit exact = splitAddress(QString(20, QChar(u'あ')), 40);
    EXPECT_EQ(exact.line1.size(), 20);
    // At exactly 20 the second line is present but empty, unlike at 19, where it has no value at
    // all.
    EXPECT_EQ(exact.line2, QString());
    EXPECT_EQ(*splitAddress(QString(25, QChar(u'あ')), 40).line2, QString(5, QChar(u'あ')));
}
