// TAVR010: backup of the data folder into TAV_BACKUP/ of a chosen volume.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "settings/backupforms.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVR010"));
    backup::BackupProgram program;
    return tav::runProgram(QStringLiteral("TAVR010"), tav::ProgramKind::Working, [&] {
        program.start();
        testdrive::drive(program.driveForm(), QStringLiteral("TAVR010"));
    }, false);
}
