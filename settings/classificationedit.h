#pragma once
// Keeping the shop's four customer classifications of S3BUNRU.DAT: the list
// lines, the check of the detail screen, the two sample sets and the store and
// rewrite of the whole file (all eight records, every field quoted).
#include "data/classification.h"

#include <QString>
#include <QStringList>
#include <array>

namespace classificationedit {

// Classifications the screens show and edit.
inline constexpr int Shown = 4;

using ItemNames = std::array<QString, ClassificationItems>;

// What the detail screen holds.
struct DetailInput {
    QString name;
    ItemNames items;
};

// "n:" + classification name.
QString listLine(int n, const ClassificationRecord &record);
QStringList listLines(const ClassificationTable &table);
// The classification number (1 to 4) of a list line; 0 when it has none.
int numberOfLine(const QString &line);

DetailInput inputFor(const ClassificationRecord &record);

QString notSelectedMessage();
QString nameMissingMessage(); // item names without a classification name
QString occupationQuestion();
QString interestQuestion();
QString clearQuestion();

DetailInput occupationSample();
DetailInput interestSample();

struct Check {
    QString result; // "OK" or "NG"
    QString message;
    QString focus;
};
Check checkInput(const DetailInput &input);

// The table with classification n (1-based) taken from the input: name and
// item names trimmed, item codes "01" to "20".
ClassificationTable store(const ClassificationTable &table, int n, const DetailInput &input);

struct SaveResult {
    QString status; // "OK"; "NG" with the message, the file unchanged
    QString message;
    ClassificationTable table; // the file read again
};
SaveResult save(const ClassificationTable &table, int n, const DetailInput &input);

// The file read into empty records.
ClassificationTable readTable();

} // namespace classificationedit
