// The choice messages of the shop and label-sheet lists: with nothing set up,
// they name the screen that sets it up.
#include "data/setupnotices.h"
#include "data/labelsheets.h"
#include "fixture.h"

#include <gtest/gtest.h>

TEST(SetupNotices, AnEmptyListNamesTheScreenThatFillsIt)
{
    DataInstallation inst;
    tav::ctx().paths.dataSubfolder = inst.data + QStringLiteral("DATA/");
    EXPECT_EQ(SP_ShopChoiceMessage(inst.db()),
              QStringLiteral("店が登録されていません。\r「各種設定」メニューの「店情報設定」で店を登録してください"));
    EXPECT_EQ(SP_LabelSheetChoiceMessage(), QStringLiteral("タックシール用紙が登録されていません。\r"
                                                           "「保守メニュー」の「タックシール用紙設定」で用紙を登録してください"));
    inst.db().exec(QStringLiteral("INSERT INTO \"M3_店番マスタ\" (M3ShpCod, M3ShpNam) VALUES ('0001', '本店')"));
    ASSERT_EQ(SP_WriteLabelSheetFile({{"A4", "A4 12面", "21.5", "86.4", "42.3", "0", "18.6", "2", "6"}}), "OK");
    EXPECT_EQ(SP_ShopChoiceMessage(inst.db()), QStringLiteral("店を選択してください"));
    EXPECT_EQ(SP_LabelSheetChoiceMessage(), QStringLiteral("タックの種類を選択してください"));
}
