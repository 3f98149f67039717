// TAVD010: direct-mail campaign preparation.
#include "common/frame.h"
#include "directmail/campaignforms.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVD010"), tav::ProgramKind::Working, directmail::SP_DmPreparationMain);
}
