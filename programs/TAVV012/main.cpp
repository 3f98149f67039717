// TAVV012: the workbook source of the customer import.
#include "common/frame.h"
#include "import/custimportforms.h"
#include "menus/testdrive.h"

#include <QApplication>
#include <QWidget>

// Starts the workbook import form and passes one window to testdrive, the first top-level widget
// found visible after the start call.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVV012"));
    return tav::runProgram(
        QStringLiteral("TAVV012"), tav::ProgramKind::Working,
        [] {
            // Has to run before the loop, which can only find windows that already exist.
            custimport::SP_StartTAVV012();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible()) {
                    testdrive::drive(w, QStringLiteral("TAVV012"));
                    break;
                }
        },
        false);
}
