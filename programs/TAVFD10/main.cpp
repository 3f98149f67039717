// TAVFD10: direct-mail campaigns from a sheet of an analysis workbook.
#include "analysis/targets/targetsforms.h"
#include "common/frame.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVFD10"), tav::ProgramKind::Working,
                           [] { targets::SP_TargetsFromAnalysisMain(CampaignKind::DirectMail, {}); });
}
