// TAVM910: the data-maintenance menu.
#include "menus/maintenancemenu.h"
#include "menus/testdrive.h"
#include "common/frame.h"

#include <QApplication>

// Hands the menu's start function to the shared program frame; the QApplication comes first
// because Qt widgets cannot exist without it.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVM910"));
    return tav::runProgram(QStringLiteral("TAVM910"), tav::ProgramKind::Menu, maintenancemenu::SP_MaintenanceMenuMain,
                           false);
}
