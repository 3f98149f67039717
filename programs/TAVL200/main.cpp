// TAVL200: sends a campaign's unsent mails in batches from the notification area.
#include "common/frame.h"
#include "email/handover.h"
#include "autosendform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    email::logMessagesForTests(QStringLiteral("TAVL200"));
    app.setQuitOnLastWindowClosed(false);
    return tav::runProgram(QStringLiteral("TAVL200"), tav::ProgramKind::Working, autosendform::SP_AutoSenderMain,
                           false);
}
