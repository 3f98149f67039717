#pragma once
// The shop's customer classifications (分類１ to 分類４) and their items, kept in
// S3BUNRU.DAT in the data subfolder: one CP932 line per classification, 42
// quoted fields (code, name, then code and name of items 1 to 20), CR LF.
#include <QString>
#include <array>

constexpr int ClassificationItems = 20;
constexpr int ClassificationEntries = 8; // the screens use entries 1 to 4

struct ClassificationRecord {
    QString code;
    QString name;
    std::array<QString, ClassificationItems> itemCodes;
    std::array<QString, ClassificationItems> itemNames;
    // Position (1-20) of the last item with a name; 20 when none has one.
    qint16 itemCount = ClassificationItems;
};

// Entry n of the file is element n - 1.
using ClassificationTable = std::array<ClassificationRecord, ClassificationEntries>;

// Position (0-19) of the first item whose code is `code`, -1 when none has it.
// Items the shop has not set up have empty codes, so an empty code is no
// item's: a customer without a classification matches nothing.
int classificationItemIndex(const ClassificationRecord &record, const QString &code);
// "code:item name" when `code` is one of the record's item codes, else "".
QString classificationItemText(const ClassificationRecord &record, const QString &code);

// Path of the file: data subfolder & "S3BUNRU.DAT".
QString classificationFilePath();

// The table with the file's lines put in; entries the file has no line for keep
// what they held in `current`. A missing file gives `current` unchanged.
ClassificationTable SP_ReadClassificationFile(const ClassificationTable &current = ClassificationTable());

// Rewrites the file from the whole table (each line's code is its position).
// "OK", or "NG" when the file could not be written; it then keeps its former contents.
QString SP_WriteClassificationFile(const ClassificationTable &table);

// The line written for entry n (1-based), without its line end.
QString classificationLine(int n, const ClassificationRecord &record);
