// TAVYP17X: the direct-mail send history workbook, started by TAVYP03.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/campaign/sendhistory.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP17X"));
    return tav::runProgram(QStringLiteral("TAVYP17X"), tav::ProgramKind::Working,
                           [] { workbooks::SP_SendHistoryWriterMain(QStringLiteral("TAVYP17X")); });
}
