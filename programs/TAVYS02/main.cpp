// TAVYS02: a workbook tool of the Excel output pack.
#include "common/frame.h"
#include "excel/toolscreens.h"
#include "menus/testdrive.h"

#include <QApplication>
#include <QWidget>

// Starts the TAVYS02 tool screen and passes the first visible top-level widget to testdrive,
// stopping there even if further windows are open.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYS02"));
    return tav::runProgram(
        QStringLiteral("TAVYS02"), tav::ProgramKind::Working,
        [] {
            // Comes before the scan, since only windows already shown are considered.
            excel::SP_MainTAVYS02();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible()) {
                    testdrive::drive(w, QStringLiteral("TAVYS02"));
                    break;
                }
        },
        false);
}
