// TAVC010: joins two customers into one.
#include "common/frame.h"
#include "customers/mergeform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVC010"), tav::ProgramKind::Working, customers::SP_CustomerMergeMain);
}
