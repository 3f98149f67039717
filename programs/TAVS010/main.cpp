// TAVS010: deletes chosen history rows of one customer.
#include "common/frame.h"
#include "customers/historydeleteform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVS010"), tav::ProgramKind::Working, customers::SP_HistoryDeletionMain);
}
