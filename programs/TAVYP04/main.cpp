// TAVYP04: the メール analysis launcher of the Excel output pack.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/campaignlauncherform.h"

#include <QApplication>
#include <QWidget>

// Starts the mail variant of the campaign launcher; its screen comes from the accessor shared with
// TAVYP03, and nothing is driven when that returns null.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP04"));
    return tav::runProgram(QStringLiteral("TAVYP04"), tav::ProgramKind::Working, [] {
        workbooks::StartMailAnalysisLauncher();
        if (QWidget *w = workbooks::campaignLauncherScreen())
            testdrive::drive(w, QStringLiteral("TAVYP04"));
    });
}
