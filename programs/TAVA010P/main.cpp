// TAVA010P: the customer card print, started through a job request.
#include "common/frame.h"
#include "customers/cardprint.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVA010P"), tav::ProgramKind::Working, customers::SP_StartCustomerCardPrint);
}
