#pragma once
// Sheet names the spreadsheet accepts, and references to sheets that stay
// right whatever the name holds (digits first, blanks, quotes).
#include "excel/cells.h"

#include <QString>
#include <QStringList>

namespace workbooks {

inline constexpr int MaxSheetNameLength = 31;

// The name made usable: the characters : \ / ? * [ ] become "_", a quote at
// either end is dropped, at most 31 characters, "Sheet" for an empty result;
// when the name is taken (case does not matter) " (2)", " (3)", ... is put
// after it, cutting the name so that the whole stays within 31 characters.
QString validSheetName(const QString &wanted, const QStringList &taken = {});

using excel::a1Reference;
using excel::quotedSheetName;
using excel::r1c1Reference;

} // namespace workbooks
