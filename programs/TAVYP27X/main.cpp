// TAVYP27X: the e-mail send history workbook, started by TAVYP04.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/campaign/sendhistory.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP27X"));
    return tav::runProgram(QStringLiteral("TAVYP27X"), tav::ProgramKind::Working,
                           [] { workbooks::SP_SendHistoryWriterMain(QStringLiteral("TAVYP27X")); });
}
