// TAVS700: deletes every customer of a selection.
#include "common/frame.h"
#include "customers/bulkdeleteform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVS700"), tav::ProgramKind::Working, customers::SP_BulkDeletionMain);
}
