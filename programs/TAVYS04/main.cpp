// TAVYS04: a workbook tool of the Excel output pack.
#include "common/frame.h"
#include "excel/toolscreens.h"
#include "menus/testdrive.h"

#include <QApplication>
#include <QWidget>

// Starts the TAVYS04 tool screen and drives the first top-level widget that is visible once the
// start call has returned.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYS04"));
    return tav::runProgram(
        QStringLiteral("TAVYS04"), tav::ProgramKind::Working,
        [] {
            excel::SP_MainTAVYS04();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible()) {
                    // Not reached when the tool leaves no visible window, and then the body simply
                    // ends.
                    testdrive::drive(w, QStringLiteral("TAVYS04"));
                    break;
                }
        },
        false);
}
