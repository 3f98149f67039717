// The template chooser's lists, filter and button checks over real files.
#include "common/testsupport/testsupport.h"
#include "selection/templatechooser.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace selection;

// Six files go in, but the pattern *T01 leaves other.F01 out, so five templates are listed.
TEST(TemplateChooser, ListsFiltersAndDeletes)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    for (const char *n : {"a", "c", "b", "ab", "ｂ"})
        tavtest::writeAll(folder + QString::fromUtf8(n) + ".T01", "x");
    tavtest::writeAll(folder + "other.F01", "x");
    TemplateChooser t;
    t.open("*T01", folder);
    EXPECT_TRUE(t.readOnly());
    EXPECT_TRUE(t.caption().endsWith(")   *.T01"));
    EXPECT_EQ(t.all().size(), 5);
    // After this sort the full-width ｂ is first and c second, so row index 1 carries the number
    // 0002. The name starts at column 30 of a line.
    t.sortByName();
    EXPECT_EQ(t.shown().first().name, QStringLiteral("ｂ"));
    EXPECT_EQ(t.listLines().at(1).mid(30), QStringLiteral("c"));
    EXPECT_EQ(t.listLines().at(1).left(7), QStringLiteral("0002 | "));

    // A joining word without a second condition is refused with a message; an empty answer means
    // the filter was applied.
    EXPECT_EQ(t.filter("b", "", "And"), QStringLiteral("条件を指定してください"));
    EXPECT_EQ(t.filter("b", "", ""), QString());
    EXPECT_EQ(t.shown().size(), 2); // "b" and "ab", not the full-width one
    EXPECT_EQ(t.checkRead("c").message, QStringLiteral("テンプレートにありません"));
    EXPECT_EQ(t.checkRead("  ").message, QStringLiteral("設定して下さい"));
    EXPECT_TRUE(t.checkSave("new").ok);
    t.remove("ab");
    EXPECT_FALSE(QFile::exists(folder + "ab.T01"));
    t.releaseFilter();
    EXPECT_EQ(t.shown().size(), 4);
    // A filter that matches nothing leaves the list empty, even after it is released.
    t.filter("zzz", "", "");
    t.releaseFilter();
    EXPECT_TRUE(t.shown().isEmpty());
    EXPECT_EQ(t.pathOf(" a "), folder + "a.T01");
}
