// TAVZT10: the reception numbers the collector issued.
#include "collection/viewerforms.h"
#include "common/frame.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVZT10"), tav::ProgramKind::Working, collect::SP_ResultsViewerMain, false);
}
