// TAVZM10: the menu of the e-mail address collection pack.
#include "menus/packmenus.h"
#include "collection/collectorflag.h"
#include "menus/testdrive.h"
#include "common/frame.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVZM10"));
    return tav::runProgram(QStringLiteral("TAVZM10"), tav::ProgramKind::Menu,
                           [] { packmenu::StartMailPackMenu(SP_IsCollectorRunning); }, false);
}
