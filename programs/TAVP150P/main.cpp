// TAVP150P: the purchases of the selected point customers by hour band, started by TAVP020.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "reports/pointreport.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVP150P"));
    return tav::runProgram(QStringLiteral("TAVP150P"), tav::ProgramKind::Working,
                           [] { reports::SP_StartPointReport(reports::PointReportKind::Hour); });
}
