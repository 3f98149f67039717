// TAVV020: mapping, checks and import of customers from an external file.
#include "common/frame.h"
#include "import/custimportforms.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVV020"), tav::ProgramKind::Working, custimport::SP_ImportMappingMain, true);
}
