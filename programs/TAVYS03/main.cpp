// TAVYS03: a workbook tool of the Excel output pack.
#include "common/frame.h"
#include "excel/toolscreens.h"
#include "menus/testdrive.h"

#include <QApplication>
#include <QWidget>

// Starts the TAVYS03 tool screen, then looks it up among the top-level widgets, because the start
// call's result is not used to reach it.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYS03"));
    return tav::runProgram(
        QStringLiteral("TAVYS03"), tav::ProgramKind::Working,
        [] {
            excel::SP_MainTAVYS03();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible()) {
                    // Only one window is driven; the break ends the scan.
                    testdrive::drive(w, QStringLiteral("TAVYS03"));
                    break;
                }
        },
        false);
}
