// TAVS100: the login IDs, kept from the data-maintenance menu.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "settings/loginidsforms.h"

#include <QApplication>

// Creates the login ID editor inside the frame's start routine but holds its pointer in main, so
// the editor lives on after that routine returns.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVS100"));
    loginids::Editor *editor = nullptr;
    const int rc = tav::runProgram(QStringLiteral("TAVS100"), tav::ProgramKind::Working, [&] {
        editor = new loginids::Editor;
        editor->SP_LoginIdMaintenanceMain();
        testdrive::drive(editor->list(), QStringLiteral("TAVS100"));
    }, false);
    // Still null if the routine never created it, and deleting null does nothing.
    delete editor;
    return rc;
}
