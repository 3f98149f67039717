// TAVC100: writes selected customers to a CSV file.
#include "common/frame.h"
#include "customers/exportform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVC100"), tav::ProgramKind::Working, customers::SP_CustomerExportMain);
}
