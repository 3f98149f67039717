// TAVS200: the customer classifications, kept from the data-maintenance menu.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "settings/classificationeditforms.h"

#include <QApplication>

// Runs the classification editor under the frame, which must return before the editor is deleted,
// because its list form is in use until then.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVS200"));
    classificationedit::Editor *editor = nullptr;
    const int rc = tav::runProgram(QStringLiteral("TAVS200"), tav::ProgramKind::Working, [&] {
        editor = new classificationedit::Editor;
        editor->SP_ClassificationMaintenanceMain();
        testdrive::drive(editor->list(), QStringLiteral("TAVS200"));
    }, false);
    // The pointer is set before the maintenance routine runs, so an early end there still leaves
    // the editor to be freed here.
    delete editor;
    return rc;
}
