// TAVP120P: the purchases of the selected point customers by calendar month, started by TAVP020.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "reports/pointreport.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVP120P"));
    return tav::runProgram(QStringLiteral("TAVP120P"), tav::ProgramKind::Working,
                           [] { reports::SP_StartPointReport(reports::PointReportKind::Month); });
}
