// TAVS900: the label-sheet sizes, kept from the data-maintenance menu.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "settings/labelsheeteditforms.h"

#include <QApplication>

// Opens the label-size editor from the frame's start routine and returns the frame's result as the
// exit code, once the editor is gone.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVS900"));
    labelsheetedit::Editor *editor = nullptr;
    const int rc = tav::runProgram(QStringLiteral("TAVS900"), tav::ProgramKind::Working, [&] {
        editor = new labelsheetedit::Editor;
        editor->SP_LabelSizeMaintenanceMain();
        testdrive::drive(editor->list(), QStringLiteral("TAVS900"));
    }, false);
    // Comes after runProgram, whose result is kept in rc, and before app is destroyed, as widgets
    // need it.
    delete editor;
    return rc;
}
