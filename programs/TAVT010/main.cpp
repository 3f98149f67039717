// TAVT010: the card import, the point-card terminal's files into the point
// history and the customer master.
#include "import/cardform.h"
#include "menus/testdrive.h"
#include "common/frame.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVT010"));
    return tav::runProgram(QStringLiteral("TAVT010"), tav::ProgramKind::Working,
                           [] { testdrive::drive(cardform::SP_StartTAVT010(), QStringLiteral("TAVT010")); });
}
