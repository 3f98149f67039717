// TAVA010: the customer editor.
#include "common/frame.h"
#include "customers/customereditor.h"

#include <QApplication>

// Creates the QApplication before runProgram, which takes the setup function and supplies the exit
// code.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVA010"), tav::ProgramKind::Working, customers::SP_SetUpCustomerEditor);
}
