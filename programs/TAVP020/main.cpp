// TAVP020: the options of the point-customer analyses.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "reports/pointoptionsform.h"

#include <QApplication>

// Starts the point analysis inside the frame; the options screen is fetched after that start,
// never before, and passed on to testdrive::drive.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVP020"));
    return tav::runProgram(QStringLiteral("TAVP020"), tav::ProgramKind::Working, [] {
        reports::SP_StartPointAnalysis();
        testdrive::drive(reports::pointOptionsScreen(), QStringLiteral("TAVP020"));
    });
}
