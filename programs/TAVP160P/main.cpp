// TAVP160P: the purchases of the selected point customers by age band, started by TAVP020.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "reports/pointreport.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVP160P"));
    return tav::runProgram(QStringLiteral("TAVP160P"), tav::ProgramKind::Working,
                           [] { reports::SP_StartPointReport(reports::PointReportKind::Age); });
}
