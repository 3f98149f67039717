// TAVYP02: the point-customer analysis launcher of the Excel output pack.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/pointlauncherform.h"

#include <QApplication>
#include <QWidget>

// Starts the launcher, then drives the screen that pointLauncherScreen() reports; the pointer is
// fetched after the start call and tested, so null skips the drive.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP02"));
    return tav::runProgram(QStringLiteral("TAVYP02"), tav::ProgramKind::Working, [] {
        workbooks::SP_PointLauncherMain();
        if (QWidget *w = workbooks::pointLauncherScreen())
            testdrive::drive(w, QStringLiteral("TAVYP02"));
    });
}
