// TAVL020: sends a prepared e-mail campaign, test-sends it, and schedules timed sending.
#include "common/frame.h"
#include "email/handover.h"
#include "email/sendforms.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    email::logMessagesForTests(QStringLiteral("TAVL020"));
    return tav::runProgram(QStringLiteral("TAVL020"), tav::ProgramKind::Working, mailsend::SP_MailSendMain);
}
