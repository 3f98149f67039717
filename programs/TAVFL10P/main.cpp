// TAVFL10P: the content of e-mail campaigns with their bodies, started through a job request.
#include "common/frame.h"
#include "email/mailbody.h"
#include "reports/campaignprograms.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVFL10P"), tav::ProgramKind::Working, [] {
        reports::SP_CampaignReportMain(QStringLiteral("TAVFL10P"),
                                       [](const QString &path) { return email::SP_ReadMailBody(path).lines; });
    });
}
