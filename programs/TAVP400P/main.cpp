// TAVP400P: the customer list, started by TAVP010 through a job request.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "reports/customerlist.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVP400P"));
    return tav::runProgram(QStringLiteral("TAVP400P"), tav::ProgramKind::Working, reports::SP_StartCustomerListPrint);
}
