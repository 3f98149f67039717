// TAVP020: the options of the point-customer analyses.
#include "common/frame.h"
#include "reports/pointoptionsform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVP020"), tav::ProgramKind::Working, reports::SP_StartPointAnalysis);
}
