// TAVYP52X: the e-mail history workbook, started by TAVYP01.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/historybooks.h"

#include <QApplication>

// Runs the history writer shared with TAVYP51X; the two programs differ in the code they pass, so
// it must stay TAVYP52X.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP52X"));
    return tav::runProgram(QStringLiteral("TAVYP52X"), tav::ProgramKind::Working,
                           [] { workbooks::SP_HistoryWriterMain(QStringLiteral("TAVYP52X")); });
}
