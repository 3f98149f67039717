// TAVM010: the main menu, the hub of the suite.
#include "menus/mainmenu.h"
#include "menus/testdrive.h"

#include "common/context.h"
#include "common/frame.h"
#include "email/autosendstate.h"

#include <QApplication>

namespace {

// The sending programs' state as the status line reads it, afresh at every tick.
ScheduledSendSources scheduledSendSources()
{
    ScheduledSendSources src;
    src.dispatchState = [] { return SP_ReadDispatchState(); };
    src.autoSendRunning = [] { return SP_IsAutoSendRunning(); };
    src.retryCount = [] { return SP_ReadRetryCount(); };
    src.stalled = [] { return SP_IsTimedSendStalled(); };
    src.waitStopped = [] { return SP_IsTimedSendWaitStopped(); };
    src.waitingEntries = [] {
        return SP_SelectScheduleEntriesByState(SP_LoadSchedule(tav::ctx().paths.sendSchedule), QStringLiteral("2"));
    };
    return src;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(mainmenu::ProgramCode);
    mainmenu::Hooks hooks;
    hooks.statusSources = scheduledSendSources;
    mainmenu::MainMenu menu(hooks);
    return tav::runProgram(mainmenu::ProgramCode, tav::ProgramKind::Menu, [&menu] { menu.start(); }, false);
}
