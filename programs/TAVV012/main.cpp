// TAVV012: the workbook source of the customer import.
#include "common/frame.h"
#include "import/custimportforms.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVV012"), tav::ProgramKind::Working, custimport::SP_StartTAVV012, false);
}
