// TAVR100: restore of the data folder from a backup archive.
#include "collection/collectorflag.h"
#include "common/frame.h"
#include "menus/testdrive.h"
#include "settings/backupforms.h"

#include <QApplication>

// Keeps the RestoreProgram in main so that it outlasts the frame's run, and gives it
// SP_IsCollectorRunning as a function to call, not as a value read once.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVR100"));
    backup::RestoreProgram program(SP_IsCollectorRunning);
    return tav::runProgram(QStringLiteral("TAVR100"), tav::ProgramKind::Working, [&] {
        program.start();
        testdrive::drive(program.driveForm(), QStringLiteral("TAVR100"));
    }, false);
}
