// Starts one office instance, says so on stdout and waits to be killed: the
// tests check that the office goes with it. With "--second" the office is the
// second one of the program (a first one is started and ended before it);
// with a book's path the office holds that book open; with "--save" and a
// book's path it fills the book with many rows, says "saving" and saves it in
// place (to be killed while it does).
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
    const bool save = args.removeAll(QStringLiteral("--save")) > 0;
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
        if (save) {
            auto book = office->activeWorkbook();
            excel::Table rows;
            for (int r = 0; r < 60000; ++r)
                rows << QVariantList{QStringLiteral("顧客%1").arg(r), r, r * 1.5, QStringLiteral("000%1").arg(r)};
            book->activeSheet()->setValues(QStringLiteral("A1:D60000"), rows);
            std::printf("saving\n");
            std::fflush(stdout);
            book->saveAs(args.first(), excel::FileFormat::Excel97);
        }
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
