// Starts one office instance, says so on stdout and waits to be killed: the
// tests check that the office goes with it. With "--second" the office is the
// second one of the program (a first one is started and ended before it);
// with a book's path the office holds that book open.
#include "excel/officeprocess.h"
#include "excel/spreadsheet.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.removeAll(QStringLiteral("--second")) > 0) {
        auto first = excel::createOfficeApplication();
        first->add();
        first->quit();
    }
    std::unique_ptr<excel::Application> office;
    try {
        office = excel::createOfficeApplication();
        if (args.isEmpty())
            office->add();
        else
            office->open(args.first());
    } catch (const excel::Error &e) {
        std::printf("failed %s\n", e.what());
        std::fflush(stdout);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
