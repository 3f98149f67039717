// TAVP190P: a campaign or shop print, started through a job request.
#include "common/frame.h"
#include "reports/campaignprograms.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVP190P"), tav::ProgramKind::Working,
                           [] { reports::SP_CampaignReportMain(QStringLiteral("TAVP190P")); });
}
