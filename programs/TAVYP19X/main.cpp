// TAVYP19X: the visits of the DM recipients on the days around each DM's
// planned date, one sheet per DM, started by TAVYP03.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/campaign/visittrend.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP19X"));
    return tav::runProgram(QStringLiteral("TAVYP19X"), tav::ProgramKind::Working,
                           [] { workbooks::SP_VisitTrendWriterMain(workbooks::dmVisitTrendKind()); });
}
