// TAVYP03: the ＤＭ analysis launcher of the Excel output pack.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/campaignlauncherform.h"

#include <QApplication>
#include <QWidget>

// Starts the DM variant of the campaign launcher; campaignLauncherScreen() is the same accessor
// TAVYP04 uses, and a null result from it skips the testdrive step.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP03"));
    return tav::runProgram(QStringLiteral("TAVYP03"), tav::ProgramKind::Working, [] {
        workbooks::StartDmAnalysisLauncher();
        if (QWidget *w = workbooks::campaignLauncherScreen())
            testdrive::drive(w, QStringLiteral("TAVYP03"));
    });
}
