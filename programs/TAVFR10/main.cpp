// TAVFR10: decile analysis of the selected customers into a workbook.
#include "analysis/decile/decileforms.h"
#include "analysis/workbooks/analysisrun.h"
#include "common/frame.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVFR10"), tav::ProgramKind::Working, [] {
        analysis::setDecileWorkbookWriter(analysisbooks::WriteDecileWorkbook);
        analysis::StartDecileAnalysis();
    });
}
