// TAVFP80: RFM analysis of the selected customers into a workbook.
#include "analysis/rfm/rfmforms.h"
#include "analysis/workbooks/analysisrun.h"
#include "common/frame.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVFP80"), tav::ProgramKind::Working, [] {
        analysis::setRfmWorkbookWriter(analysisbooks::SP_WriteRfmWorkbook);
        analysis::StartRfmAnalysis();
    });
}
