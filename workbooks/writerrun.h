#pragma once
// The run every single-book writer goes through: the spreadsheet check, the
// writer's data step, the progress window, the output and template books,
// the writer's sheets, then the save, the launcher started again and the book
// shown. The writer gives only its data step and its sheets.
#include "workbooks/writerframe.h"

#include <QString>
#include <functional>

namespace tav {
class JobRequestRecord;
}

namespace workbooks {

enum class BuildEnd { Save, Discard };

struct WriterRun {
    QString program;         // its template is <program>.EXL
    QString progressCaption; // lblKey1 while the sheets are built
    // Before any spreadsheet object exists; false ends the run (its message shown).
    std::function<bool()> dataStep;
    // Builds the sheets; Discard ends without saving.
    std::function<BuildEnd(WriterState &)> build;
};

// Runs a step over the databases and the member list: the message of the
// database or member-list error that stopped it, "" when it went through.
QString dataStepFailure(const std::function<void()> &step);

// The cancel flag of the progress window is set.
bool runCancelled();

// The whole entry of a writer; the saved book, or "" when none was saved.
QString runSingleBookWriter(const tav::JobRequestRecord &request, const WriterRun &run);

} // namespace workbooks
