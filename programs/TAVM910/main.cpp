// TAVM910: the data-maintenance menu.
#include "menus/maintenancemenu.h"
#include "menus/menuform.h"
#include "common/frame.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    menuform::useDatabaseModule();
    return tav::runProgram(QStringLiteral("TAVM910"), tav::ProgramKind::Menu, maintenancemenu::SP_MaintenanceMenuMain,
                           false);
}
