// TAVP140P: the purchases of the selected point customers by day of the visit period, started by TAVP020.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "reports/pointreport.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVP140P"));
    return tav::runProgram(QStringLiteral("TAVP140P"), tav::ProgramKind::Working,
                           [] { reports::SP_StartPointReport(reports::PointReportKind::Day); });
}
