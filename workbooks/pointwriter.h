#pragma once
// The run of a point-customer writer program (TAVYP02X, TAVYP03X, TAVYP05X,
// TAVYP06X): the job request of TAVYP02, the data step, the book built from
// the template, saved, the launcher started again and the book shown.
#include <QString>

namespace tav {
class JobRequestRecord;
}

namespace workbooks {

// The writer's whole run after the start routine; ends the program.
[[noreturn]] void SP_PointWriterMain(const QString &programCode);

// The entry of one writer on a job request (the program's entry procedure).
// What it saved, or "" when no book was saved.
QString SP_WritePointBook(const QString &programCode, const tav::JobRequestRecord &request);

} // namespace workbooks
