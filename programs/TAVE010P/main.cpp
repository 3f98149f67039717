// TAVE010P: a campaign or shop print, started through a job request.
#include "common/frame.h"
#include "reports/campaignprograms.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVE010P"), tav::ProgramKind::Working,
                           [] { reports::SP_CampaignReportMain(QStringLiteral("TAVE010P")); });
}
