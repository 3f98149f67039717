// TAVYP40X: the customer list workbook, started by TAVYP01.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/customerlist.h"

#include <QApplication>

// Runs the customer list writer as the body of runProgram; the writer takes no arguments and no
// window is handed to testdrive::drive.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP40X"));
    return tav::runProgram(QStringLiteral("TAVYP40X"), tav::ProgramKind::Working,
                           [] { workbooks::SP_CustomerListWriterMain(); });
}
