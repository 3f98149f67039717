// 10,000 rows x 10 columns written and saved as .XLS through the suite's
// spreadsheet layer, against a minimal UNO client doing the same with one
// setDataArray, in the same run. Prints the office start time and the ratio;
// exits 1 when the layer takes more than 1.5 times as long.
#include "excel/officeprocess.h"
#include "excel/spreadsheet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <cstdio>

#include <cppuhelper/bootstrap.hxx>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>

using namespace com::sun::star;
using rtl::OUString;
using com::sun::star::uno::Any;
using com::sun::star::uno::Reference;
using com::sun::star::uno::Sequence;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

constexpr int Rows = 10000, Cols = 10;

OUString ou(const QString &s) { return OUString(reinterpret_cast<const sal_Unicode *>(s.utf16()), sal_Int32(s.size())); }

QString cellText(int r, int c) { return QStringLiteral("顧客%1-%2").arg(r).arg(c); }

// The minimal client: its own office, one setDataArray, one store. Returns
// the milliseconds of writing and saving.
qint64 minimalClient(const QString &target)
{
    excel::OfficeProcess office;
    office.start();
    ::setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc", 1);
    Reference<uno::XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
    Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
    Reference<uno::XComponentContext> ctx;
    for (int i = 0; i < 1200 && !ctx.is(); ++i) {
        try {
            ctx.set(resolver->resolve(ou(office.connectUrl())), UNO_QUERY_THROW);
        } catch (const connection::NoConnectException &) {
            QThread::msleep(50);
        }
    }
    Reference<frame::XDesktop2> desktop = frame::Desktop::create(ctx);
    Reference<frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
    beans::PropertyValue hidden;
    hidden.Name = "Hidden";
    hidden.Value <<= true;
    QElapsedTimer t;
    t.start();
    Reference<lang::XComponent> doc = loader->loadComponentFromURL("private:factory/scalc", "_blank", 0, Sequence<beans::PropertyValue>(&hidden, 1));
    Reference<sheet::XSpreadsheetDocument> sdoc(doc, UNO_QUERY_THROW);
    Reference<container::XIndexAccess> sheets(sdoc->getSheets(), UNO_QUERY_THROW);
    Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(0), UNO_QUERY_THROW);
    Sequence<Sequence<Any>> data(Rows);
    for (int r = 0; r < Rows; ++r) {
        Sequence<Any> row(Cols);
        for (int c = 0; c < Cols; ++c)
            row.getArray()[c] = c < 5 ? Any(double(r * Cols + c)) : Any(ou(cellText(r, c)));
        data.getArray()[r] = row;
    }
    Reference<sheet::XCellRangeData>(sheet->getCellRangeByPosition(0, 0, Cols - 1, Rows - 1), UNO_QUERY_THROW)->setDataArray(data);
    beans::PropertyValue args[2];
    args[0].Name = "FilterName";
    args[0].Value <<= OUString("MS Excel 97");
    args[1].Name = "Overwrite";
    args[1].Value <<= true;
    Reference<frame::XStorable>(doc, UNO_QUERY_THROW)
        ->storeToURL(ou(QString::fromUtf8(QUrl::fromLocalFile(target).toEncoded())), Sequence<beans::PropertyValue>(args, 2));
    const qint64 ms = t.elapsed();
    Reference<util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
    try {
        desktop->terminate();
    } catch (const uno::Exception &) {
    }
    office.end(3000);
    return ms;
}

struct LayerTimes {
    qint64 start = 0, work = 0;
};

LayerTimes throughTheLayer(const QString &target)
{
    LayerTimes times;
    QElapsedTimer t;
    t.start();
    auto app = excel::createOfficeApplication();
    times.start = t.elapsed();
    t.restart();
    auto book = app->add();
    excel::Table table;
    table.reserve(Rows);
    for (int r = 0; r < Rows; ++r) {
        QVariantList row;
        for (int c = 0; c < Cols; ++c)
            row << (c < 5 ? QVariant(double(r * Cols + c)) : QVariant(cellText(r, c)));
        table << row;
    }
    book->sheet(1)->setValues(QStringLiteral("A1:J%1").arg(Rows), table);
    book->saveAs(target, excel::FileFormat::Excel97);
    times.work = t.elapsed();
    app->quit();
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("LANG", "C.UTF-8");
    QTemporaryDir dir;
    constexpr double Limit = 1.5;
    try {
        qint64 best = -1, ours = -1, start = -1;
        for (int round = 0; round < 2; ++round) {
            const qint64 m = minimalClient(dir.filePath(QStringLiteral("minimal.xls")));
            const LayerTimes l = throughTheLayer(dir.filePath(QStringLiteral("layer.xls")));
            best = best < 0 ? m : std::min(best, m);
            ours = ours < 0 ? l.work : std::min(ours, l.work);
            start = start < 0 ? l.start : std::min(start, l.start);
        }
        const double ratio = double(ours) / double(std::max<qint64>(best, 1));
        std::printf("office start: %lld ms\nminimal UNO client: %lld ms\nthrough the layer: %lld ms\nratio: %.2f (limit %.1f)\n",
                    static_cast<long long>(start), static_cast<long long>(best), static_cast<long long>(ours), ratio, Limit);
        return ratio > Limit ? 1 : 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    } catch (const uno::Exception &e) {
        std::fprintf(stderr, "UNO: %s\n", OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr());
        return 2;
    }
}
