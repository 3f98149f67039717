// Starts one office instance, says its process group on stdout and waits to be
// killed: the tests check that the office goes with it.
#include "excel/officeprocess.h"
#include "excel/spreadsheet.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto office = excel::createOfficeApplication();
    office->add();
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
