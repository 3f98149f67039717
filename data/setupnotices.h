#pragma once
// What a screen says when the staff must choose a shop or a label sheet from
// a list: when the list is empty because nothing was ever set up, the message
// names the screen where it is set up instead of asking for a choice.
#include <QString>

class Database;

// "店を選択してください", or where to register a shop when M3_店番マスタ is empty.
QString SP_ShopChoiceMessage(Database &db);
// "タックの種類を選択してください", or where to set up label sheets when S2TACKS.DAT holds none.
QString SP_LabelSheetChoiceMessage();
