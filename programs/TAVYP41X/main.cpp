// TAVYP41X: the customer content books, one sheet per customer, started by TAVYP01.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/contentbooks.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP41X"));
    return tav::runProgram(QStringLiteral("TAVYP41X"), tav::ProgramKind::Working,
                           [] { workbooks::SP_CustomerContentWriterMain(); });
}
