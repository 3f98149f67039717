// TAVL010: prepares e-mail campaigns (number, subject, body, conditions, target list).
#include "common/frame.h"
#include "email/handover.h"
#include "email/prepforms.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    email::logMessagesForTests(QStringLiteral("TAVL010"));
    return tav::runProgram(QStringLiteral("TAVL010"), tav::ProgramKind::Working, mailprep::SP_StartMailPreparation);
}
