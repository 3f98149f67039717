// The per-day point-customer book: the day list of the period, dropping the
// days without purchases, the day rows with their totals and chart series,
// and the question before more than 60 days.
#include "workbooks/dailybook.h"
#include "workbooks/pointbooks.h"
#include "workbooks/templates.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace workbooks;

TEST(DailyBook, DayListOfThePeriod)
{
    EXPECT_EQ(dayList(QStringLiteral("20100130"), QStringLiteral("20100202")),
              (QStringList{QStringLiteral("20100130"), QStringLiteral("20100131"), QStringLiteral("20100201"),
                           QStringLiteral("20100202")}));
    EXPECT_EQ(dayList(QStringLiteral("0"), QStringLiteral("20000102")).first(), QStringLiteral("20000101"));
    EXPECT_EQ(dayList(QStringLiteral("20100105"), QStringLiteral("20100101")), QStringList{QStringLiteral("20100105")});
    EXPECT_EQ(dayList(QStringLiteral("19900101"), QStringLiteral("20300101")).size(), MaxDays);

    EXPECT_EQ(dayCountText(60), QStringLiteral("　　　６０日"));
    EXPECT_EQ(dayCountText(61), QStringLiteral("　　　６１日"));
    EXPECT_EQ(dayCountText(1234), QStringLiteral("１，２３４日"));
}

TEST(DailyBook, ZeroDaysDroppedRowsTotalsAndCharts)
{
    PointBins b;
    b.days = {QStringLiteral("20100301"), QStringLiteral("20100302"), QStringLiteral("20100303"), QStringLiteral("20100304")};
    b.counts = {1, 2, 0, 0};
    b.totals = {1000 * kCurrencyScale, 0, -300 * kCurrencyScale, 0}; // day 2: bought and cancelled
    const PointBins kept = withoutZeroDays(b);
    EXPECT_EQ(kept.days, (QStringList{QStringLiteral("20100301"), QStringLiteral("20100303")}));
    EXPECT_EQ(kept.counts, (QList<qint32>{1, 0}));

    QTemporaryDir dir;
    auto app = excel::createMemoryApplication();
    for (const excel::TemplateDefinition &d : workbookTemplateDefinitions())
        if (d.program == QLatin1String("TAVYP04X"))
            excel::writeTemplateBook(*app, d, dir.path());
    WriterState w;
    ASSERT_TRUE(openWriterBooks(w, *app, excel::templateBookPath(dir.path(), QStringLiteral("TAVYP04X"))));
    ASSERT_FALSE(copyModelSheet(w, QStringLiteral("ポイント顧客日別購買額")));
    w.row += 2;
    std::shared_ptr<excel::Sheet> s = w.current;
    ASSERT_TRUE(writeDayRows(w, kept, {}));
    excel::ChartOptionsRecord options;
    options.dataTable = QStringLiteral("1");
    writeDayTotalsAndCharts(w, *s, options);
    EXPECT_EQ(s->values(QStringLiteral("C4:F5")),
              (excel::Table{{QStringLiteral("月"), 1.0, 1000.0, QStringLiteral("=E4/D4")},
                            {QStringLiteral("水"), 0.0, -300.0, 0.0}}));
    EXPECT_EQ(s->values(QStringLiteral("B6:E6")),
              (excel::Table{{QStringLiteral("合計"), QVariant(), QStringLiteral("=SUM(D4:D5)"), QStringLiteral("=SUM(E4:E5)")}}));
    EXPECT_EQ(s->interiorColorIndex(QStringLiteral("F6")), 34);
    std::shared_ptr<excel::Chart> c2 = pointChart(*s, 1);
    EXPECT_EQ(c2->seriesValues(2), QStringLiteral("='ポイント顧客日別購買額'!R4C6:R5C6"));
    EXPECT_EQ(c2->seriesXValues(1), QStringLiteral("='ポイント顧客日別購買額'!R4C2:R5C2"));
    EXPECT_TRUE(c2->hasDataTable());
}

TEST(DailyBook, QuestionBeforeManyDays)
{
    QString shown;
    setManyDaysRunner([&](FRM_TAVYP04X1 &f) {
        shown = f.lblKen->text();
        f.Command2->click();
    });
    EXPECT_FALSE(SP_ConfirmManyDays(61));
    EXPECT_EQ(shown, QStringLiteral("　　　６１日"));
    setManyDaysRunner([](FRM_TAVYP04X1 &f) { f.Command1->click(); });
    EXPECT_TRUE(SP_ConfirmManyDays(100));
    setManyDaysRunner([](FRM_TAVYP04X1 &f) { f.reject(); }); // closed otherwise
    EXPECT_FALSE(SP_ConfirmManyDays(100));
    setManyDaysRunner({});
}
