// TAVYP29X: the visits of the e-mail recipients on the days around each
// mail's planned date, one sheet per mail, started by TAVYP04.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/campaign/visittrend.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP29X"));
    return tav::runProgram(QStringLiteral("TAVYP29X"), tav::ProgramKind::Working,
                           [] { workbooks::SP_VisitTrendWriterMain(workbooks::mailVisitTrendKind()); });
}
