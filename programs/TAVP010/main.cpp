// TAVP010: the print options of the customer content reports.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "reports/contentoptionsform.h"

#include <QApplication>

// Starts the content analysis inside the frame and only then asks for its options screen, which
// goes to testdrive::drive under the program's code.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVP010"));
    return tav::runProgram(QStringLiteral("TAVP010"), tav::ProgramKind::Working, [] {
        reports::SP_StartContentAnalysis();
        testdrive::drive(reports::contentOptionsScreen(), QStringLiteral("TAVP010"));
    });
}
