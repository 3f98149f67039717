// TAVD010: direct-mail campaign preparation.
#include "common/frame.h"
#include "directmail/campaignforms.h"
#include "menus/testdrive.h"

#include <QApplication>

// Begins the test drive before the program frame runs; the frame's callback opens campaign
// preparation first, because the drive is given its number afterwards.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVD010"));
    return tav::runProgram(QStringLiteral("TAVD010"), tav::ProgramKind::Working, [] {
        directmail::SP_DmPreparationMain();
        testdrive::drive(directmail::dmPreparation().number, QStringLiteral("TAVD010"));
    });
}
