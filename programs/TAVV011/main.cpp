// TAVV011: the text-file source of the customer import.
#include "common/frame.h"
#include "import/custimportforms.h"
#include "menus/testdrive.h"

#include <QApplication>
#include <QWidget>

// Starts the text-file import form, then finds its window by scanning the top-level widgets, as
// the start call hands back no pointer that is used here.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVV011"));
    return tav::runProgram(
        QStringLiteral("TAVV011"), tav::ProgramKind::Working,
        [] {
            custimport::SP_StartTAVV011();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible()) {
                    // If no top-level widget is visible, this call is skipped.
                    testdrive::drive(w, QStringLiteral("TAVV011"));
                    break;
                }
        },
        false);
}
