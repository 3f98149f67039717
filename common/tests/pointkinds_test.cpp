/*
 * Checks how a history kind and a return code become display text, once as a short name and once
 * as a numbered label. Each test walks a table and compares the text, then its width in bytes. The
 * short name reads its codes as numbers while the label matches them as text, so "01" gives 買物 in
 * the first test and 不明 in the second.
 */
#include "common/codec.h"
#include "common/pointkinds.h"

#include <gtest/gtest.h>

TEST(PointKinds, ShortNames)
{
    struct Case { QString kind, ret, name; } cases[] = {
        {"1", "", "買物"}, {"2", "", "Ｐ使"}, {"3", "", "買消"}, {"4", "", "Ｐ消"}, {"9", "", "カ発"},
        {"0", "1", "返品"}, {"0", "2", "返消"}, {"0", "", "    "}, {"0", "3", "    "},
        {"6", "", "    "}, {"8", "", "    "}, {"B", "", "    "},  // labelled kinds without a short name
        {" 1", "", "買物"}, {"01", "", "買物"},                    // read as numbers
        {"", "1", "返品"}, {"", "", "    "}, {"0", " 2", "返消"}, {"0", "02", "返消"},
        {"1", "1", "買物"},                                         // the return code only counts for kind 0
    };
    for (const auto &c : cases) {
        const QString name = SP_HistoryKindName(c.kind, c.ret);
        EXPECT_EQ(name, c.name) << "[" << c.kind.toStdString() << "][" << c.ret.toStdString() << "]";
        // Two full-width characters or four blanks: 4 bytes either way.
        EXPECT_EQ(codec::byteWidth(name), 4);
    }
}

TEST(PointKinds, Labels)
{
    struct Case { QString kind, ret, label; } cases[] = {
        {"1", "", " 1:買物"}, {"2", "", " 2:Ｐ使"}, {"3", "", " 3:買消"}, {"4", "", " 4:Ｐ消"},
        {"6", "", " 6:来Ｐ"}, {"8", "", " 8:再発"}, {"9", "", " 9:カ発"}, {"B", "", " B:カ交"},
        {"0", "1", "01:返品"}, {"0", "2", "02:返消"}, {"0", "", "       "}, {"0", "01", "       "},
        {" 1", "", " 不明  "}, {"01", "", " 不明  "}, {"", "1", " 不明  "}, {"b", "", " 不明  "},
        {"5", "", " 不明  "},
    };
    for (const auto &c : cases) {
        const QString label = SP_HistoryKindLabel(c.kind, c.ret);
        EXPECT_EQ(label, c.label) << "[" << c.kind.toStdString() << "][" << c.ret.toStdString() << "]";
        // " 1:" takes 3 bytes and 買物 takes 4; 不明 reaches 7 with one blank before it and two after.
        EXPECT_EQ(codec::byteWidth(label), 7);
    }
}
