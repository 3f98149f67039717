// TAVV010: the source choice of the customer import.
#include "common/frame.h"
#include "import/custimportforms.h"
#include "menus/testdrive.h"

#include <QApplication>
#include <QWidget>

// Starts the source choice form inside the Qt application and hands its window to testdrive. The
// loop's break limits this to the first visible top-level widget.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVV010"));
    return tav::runProgram(
        QStringLiteral("TAVV010"), tav::ProgramKind::Working,
        [] {
            // The start call precedes the scan, because hidden widgets are skipped.
            custimport::SP_StartTAVV010();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible()) {
                    testdrive::drive(w, QStringLiteral("TAVV010"));
                    break;
                }
        },
        false);
}
