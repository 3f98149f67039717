// TAVFM20: the menu of the analysis pack.
#include "menus/packmenus.h"
#include "common/frame.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVFM20"), tav::ProgramKind::Menu, packmenu::StartAnalysisMenu, false);
}
