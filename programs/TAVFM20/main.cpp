// TAVFM20: the menu of the analysis pack.
#include "menus/packmenus.h"
#include "menus/testdrive.h"
#include "common/frame.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVFM20"));
    return tav::runProgram(QStringLiteral("TAVFM20"), tav::ProgramKind::Menu, packmenu::StartAnalysisMenu, false);
}
