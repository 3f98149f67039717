// TAVYP10X: one sheet per DM campaign of a number range, started by TAVYP03.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/campaign/numbercontent.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP10X"));
    return tav::runProgram(QStringLiteral("TAVYP10X"), tav::ProgramKind::Working,
                           [] { workbooks::SP_NumberContentWriterMain(workbooks::dmNumberContentKind()); });
}
