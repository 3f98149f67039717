// TAVM000: the start-up program; every visit to the suite begins and ends here.
#include "menus/startup.h"
#include "menus/testdrive.h"

#include "common/context.h"
#include "common/database.h"
#include "common/frame.h"
#include "common/installer.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(startup::ProgramCode);
    startup::Hooks hooks;
    return tav::runProgram(
        startup::ProgramCode, tav::ProgramKind::Menu,
        [&hooks] {
            hooks.upgrade = startup::programUpgradeHooks();
            startup::SP_StartUpMain(hooks, installer::supportAddress(tav::ctx().paths.settingsFolder));
        },
        false);
}
