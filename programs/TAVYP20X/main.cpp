// TAVYP20X: one sheet per e-mail campaign of a number range, started by TAVYP04.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/campaign/numbercontent.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP20X"));
    return tav::runProgram(QStringLiteral("TAVYP20X"), tav::ProgramKind::Working,
                           [] { workbooks::SP_NumberContentWriterMain(workbooks::mailNumberContentKind()); });
}
