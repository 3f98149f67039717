// TAVP410P: the customer cards, started by TAVP010 through a job request.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "reports/customercards.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVP410P"));
    return tav::runProgram(QStringLiteral("TAVP410P"), tav::ProgramKind::Working, [] { reports::SP_StartCustomerDetailsPrint(); });
}
