// TAVZT20: the collector's monthly log.
#include "collection/viewerforms.h"
#include "common/frame.h"

#include <QApplication>

// Passes the log viewer's start function straight to runProgram, without any testdrive calls.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVZT20"), tav::ProgramKind::Working, collect::SP_LogViewerMain, false);
}
