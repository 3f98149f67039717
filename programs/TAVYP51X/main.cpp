// TAVYP51X: the direct-mail history workbook, started by TAVYP01.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/historybooks.h"

#include <QApplication>

// Runs the history writer shared with TAVYP52X; the program code argument is what selects this
// program's run, so it must stay TAVYP51X.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP51X"));
    return tav::runProgram(QStringLiteral("TAVYP51X"), tav::ProgramKind::Working,
                           [] { workbooks::SP_HistoryWriterMain(QStringLiteral("TAVYP51X")); });
}
