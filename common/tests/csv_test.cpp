/*
 * Checks that CSV lines split into the expected fields, that a reused field list keeps nothing of
 * an earlier line, and that text from either writer function reads back unchanged.
 */
#include "common/csv.h"

#include <gtest/gtest.h>

TEST(Csv, SplitsQuotedAndPlainFields)
{
    // A trailing comma opens no further field ("a,b," gives two), yet an empty line gives one
    // empty field.
    struct Case { const char *line; QStringList fields; } cases[] = {
        {R"(a,"b,c",d)", {"a", "b,c", "d"}},
        {R"("x""y")", {"x\"y"}},
        {R"("x""")", {"x\""}},
        {R"("","")", {"", ""}},
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {"", {""}},
        {"a&$b", {"a&$b"}},                     // no marker of ours turns text into a quote
        {R"("a,""b",c)", {"a,\"b", "c"}},      // a quote right after a protected comma stays
        {R"("x,""",y)", {"x,\"", "y"}},
        {R"(a"b,c,d"e,f)", {"ab,c,de", "f"}},   // a stray quote keeps the commas inside
        {"\"1\",\"山田\",\"\"", {"1", QString::fromUtf8("山田"), ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitCsvFields(QString::fromUtf8(c.line)), c.fields) << c.line;
}

TEST(Csv, EmptiesSlotsOfAnEarlierLongerLine)
{
    QStringList fields(11);
    fields[0] = "keep";
    int count = 0;
    // Values start at index 1, so five values fill slots 1 to 5 and slot 0 stays the caller's.
    SP_SplitCsvLine("1,2,3,4,5", fields, count);
    EXPECT_EQ(count, 5);
    SP_SplitCsvLine("x,y", fields, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(fields.size(), 11);
    EXPECT_EQ(fields[0], "keep");
    EXPECT_EQ(fields[2], "y");
    for (int i = 3; i < 11; ++i)
        EXPECT_TRUE(fields[i].isEmpty());
    // Twenty commas and "z" make 21 fields; the list has to grow so that index 21 exists.
    SP_SplitCsvLine(QString(20, QLatin1Char(',')) + "z", fields, count); // more fields than slots
    EXPECT_EQ(count, 21);
    EXPECT_EQ(fields[21], "z");
}

TEST(Csv, EveryTextSurvivesAWriteAndARead)
{
    const QStringList texts = {"",       "plain",  "a,\"b",   "\"",     ",\"",    "\"\"",    "\",\"",   "&$",
                               "x&$y",   "a\"b",   "\"start", "end\"",   ",",      ",,",      "a,",     ",b",
                               QString::fromUtf8("山田,\"花子\""), QString::fromUtf8("メモ：\"１\",\"２\""), " "};
    for (const QString &t : texts) {
        for (auto writer : {&csvField, &csvQuoted}) {
            // The known fields around the text show at once if a comma or quote leaks into a
            // neighbour.
            const QString line = QStringLiteral("1,") + writer(t) + QStringLiteral(",") + writer(t) + QStringLiteral(",z");
            EXPECT_EQ(splitCsvFields(line), (QStringList{"1", t, t, "z"})) << line.toStdString();
            // Alone on a line, "a," survives only when quoted, since a bare trailing comma would
            // be lost.
            EXPECT_EQ(splitCsvFields(writer(t)), QStringList{t}) << writer(t).toStdString();
        }
    }
}
