// TAVP500P: the customers' purchase histories, started by TAVP010 through a job request.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "reports/purchasehistory.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVP500P"));
    return tav::runProgram(QStringLiteral("TAVP500P"), tav::ProgramKind::Working, [] { reports::SP_StartPurchaseHistoryPrint(); });
}
