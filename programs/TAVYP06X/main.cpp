// TAVYP06X: a point-customer workbook writer, started by TAVYP02.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/pointwriter.h"

#include <QApplication>

// Runs the point writer under its own program code, which is passed in as an argument; no window
// is handed to testdrive::drive.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP06X"));
    return tav::runProgram(QStringLiteral("TAVYP06X"), tav::ProgramKind::Working,
                           [] { workbooks::SP_PointWriterMain(QStringLiteral("TAVYP06X")); });
}
