#pragma once
// The conditions in force, in words: one line per item in use (section, item
// caption, mode text, value), grouped required, include, exclude; and the
// renderings for the condition screen, the programs' lists, the workbooks'
// condition sheet and the printed reports.
#include "data/classification.h"
#include "selection/conditionrecord.h"

#include <QList>
#include <QStringList>

class QListWidget;

namespace selection {

struct DescriptionLine {
    QString section; // padded to 14 bytes
    QString item;    // padded to 16 bytes
    QString mode;    // the 16-byte mode text
    QString value;
};

struct ConditionDescription {
    QList<DescriptionLine> lines;
    int count() const { return int(lines.size()); }
};

// Names of item i (1 to 20) of classification n (1 to 4): names[n - 1][i - 1].
using ClassificationItemNames = std::array<std::array<QString, 20>, 4>;
ClassificationItemNames classificationItemNames(const ClassificationTable &table);

// "指定（含める）  ", "指定（かつ）    ", "除外する        "; empty for any other mode.
QString SP_ConditionModeText(const QString &mode);

// The description of the record; the captions of classification lines are the
// classification names of the table.
ConditionDescription SP_DescribeConditions(const ConditionRecord &record, const ClassificationTable &table);

// The value of a line as shown: a classification line ("n" and 20 flags)
// expanded to "ii:name " for each chosen item.
QString describedValue(const DescriptionLine &line, const ClassificationItemNames &names);

// The condition screen's summary: section ":" item, mode text, value; a
// separator line where the mode changes to include or to exclude.
QStringList conditionSummaryWithSeparators(const ConditionDescription &d, const ClassificationItemNames &names);
// The same lines without separators.
QStringList conditionSummary(const ConditionDescription &d, const ClassificationItemNames &names);
// Fills a list box with conditionSummary.
void SP_ListConditionSummary(QListWidget *list, const ConditionDescription &d, const ClassificationItemNames &names);
// Four columns per line (section, item, mode text, value), for the condition sheet.
QList<QStringList> SP_DescribeConditionsAsTable(const ConditionDescription &d, const ClassificationTable &table);
// The lines of a printed report's condition block: section, item, mode text and value joined by blanks.
QStringList SP_ConditionSummaryLines(const ConditionDescription &d, const ClassificationTable &table);

} // namespace selection
