// TAVP510P: the customers' direct-mail histories, started by TAVP010 through a job request.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "reports/campaignhistory.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVP510P"));
    return tav::runProgram(QStringLiteral("TAVP510P"), tav::ProgramKind::Working,
                           [] { reports::SP_StartCampaignHistoryPrint(reports::CampaignHistoryKind::DirectMail); });
}
