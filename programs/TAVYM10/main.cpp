// TAVYM10: the menu of the Excel output pack.
#include "menus/packmenus.h"
#include "menus/testdrive.h"
#include "common/frame.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYM10"));
    return tav::runProgram(QStringLiteral("TAVYM10"), tav::ProgramKind::Menu, packmenu::StartExcelPackMenu, false);
}
