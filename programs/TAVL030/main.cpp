// TAVL030: the timed-send list; requests entries and starts the dispatcher TAVL040.
#include "common/frame.h"
#include "email/handover.h"
#include "timedlistform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    email::logMessagesForTests(QStringLiteral("TAVL030"));
    return tav::runProgram(QStringLiteral("TAVL030"), tav::ProgramKind::Working, timedlist::SP_TimedSendListMain);
}
