// TAVV020: mapping, checks and import of customers from an external file.
#include "common/frame.h"
#include "import/custimportforms.h"
#include "menus/testdrive.h"

#include <QApplication>
#include <QWidget>

// Starts the mapping form and drives the first visible top-level widget. The last argument to
// runProgram is true here, while the TAVV010, TAVV011 and TAVV012 programs pass false.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVV020"));
    return tav::runProgram(
        QStringLiteral("TAVV020"), tav::ProgramKind::Working,
        [] {
            custimport::SP_ImportMappingMain();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible()) {
                    testdrive::drive(w, QStringLiteral("TAVV020"));
                    break;
                }
        },
        true);
}
