// TAVYP01: the customer-content analysis launcher of the Excel output pack.
#include "common/frame.h"
#include "menus/testdrive.h"
#include "workbooks/contentlauncherform.h"

#include <QApplication>
#include <QWidget>

// Starts the launcher and asks it for its own screen pointer, so no scan of the top-level widgets
// is needed; a null pointer means nothing is driven.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testdrive::begin(QStringLiteral("TAVYP01"));
    return tav::runProgram(QStringLiteral("TAVYP01"), tav::ProgramKind::Working, [] {
        workbooks::SP_ContentLauncherMain();
        if (QWidget *w = workbooks::contentLauncherScreen())
            testdrive::drive(w, QStringLiteral("TAVYP01"));
    });
}
