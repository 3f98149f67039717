// TAVYP28X: the e-mail effectiveness workbook, started by TAVYP04.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/campaign/effectiveness.h"

#include <QApplication>

// Runs the same effectiveness writer as TAVYP18X, told apart by the program code, so a change to
// that writer affects both programs.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP28X"));
    return tav::runProgram(QStringLiteral("TAVYP28X"), tav::ProgramKind::Working,
                           [] { workbooks::SP_EffectivenessWriterMain(QStringLiteral("TAVYP28X")); });
}
