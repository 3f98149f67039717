// The number format the office reports for a cell: its general format, in the
// Japanese spelling the books carry, reads as no format at all.
#include "excel/spreadsheet.h"

#include <gtest/gtest.h>

using namespace excel;

TEST(OfficeNumberFormat, TheGeneralFormatInEitherSpellingIsNoFormat)
{
    auto app = createOfficeApplication();
    auto book = app->add();
    auto s = book->activeSheet();
    s->setNumberFormat(QStringLiteral("A1"), QStringLiteral("G/標準"));
    s->setNumberFormat(QStringLiteral("A2"), QStringLiteral("@"));
    s->setNumberFormat(QStringLiteral("A3"), QStringLiteral("#,##0"));
    EXPECT_EQ(s->numberFormat(QStringLiteral("A1")), QString());
    EXPECT_EQ(s->numberFormat(QStringLiteral("A2")), QStringLiteral("@"));
    EXPECT_EQ(s->numberFormat(QStringLiteral("A3")), QStringLiteral("#,##0"));
    EXPECT_EQ(s->numberFormat(QStringLiteral("A4")), QString()); // never formatted
    book->close();
}
