#include "data/setupnotices.h"

#include "common/database.h"
#include "data/labelsheets.h"
#include "data/tables.h"

QString SP_ShopChoiceMessage(Database &db)
{
    Statement any = db.prepare(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoteId(tables::shopTable().name)));
    if (any.next())
        return QStringLiteral("店を選択してください");
    return QStringLiteral("店が登録されていません。\r「各種設定」メニューの「店情報設定」で店を登録してください");
}

QString SP_LabelSheetChoiceMessage()
{
    if (!SP_ReadLabelSheetFile().isEmpty())
        return QStringLiteral("タックの種類を選択してください");
    return QStringLiteral("タックシール用紙が登録されていません。\r「保守メニュー」の「タックシール用紙設定」で用紙を登録してください");
}
