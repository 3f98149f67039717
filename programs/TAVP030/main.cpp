// TAVP030: the DM analysis options; hands the chosen report to its print program.
#include "common/frame.h"
#include "reports/campaignanalysisform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVP030"), tav::ProgramKind::Working,
                           [] { reports::SP_CampaignAnalysisMain(CampaignKind::DirectMail); });
}
