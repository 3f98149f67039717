// TAVD020: prints the addresses of a direct-mail campaign on postcards or label sheets.
#include "common/frame.h"
#include "directmail/dmprintform.h"
#include "menus/testdrive.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVD020"));
    return tav::runProgram(QStringLiteral("TAVD020"), tav::ProgramKind::Working, [] {
        directmail::SP_DmPrintMain();
        testdrive::drive(directmail::dmPrintScreen(), QStringLiteral("TAVD020"));
    });
}
