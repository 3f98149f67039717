// TAVYP18X: the direct-mail effectiveness workbook, started by TAVYP03.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/campaign/effectiveness.h"

#include <QApplication>

// Runs the effectiveness writer that TAVYP28X also uses; the program code passed in is the only
// thing that tells the two runs apart.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP18X"));
    return tav::runProgram(QStringLiteral("TAVYP18X"), tav::ProgramKind::Working,
                           [] { workbooks::SP_EffectivenessWriterMain(QStringLiteral("TAVYP18X")); });
}
