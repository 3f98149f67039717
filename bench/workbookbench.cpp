// The office through the suite's spreadsheet layer against a minimal UNO
// client that writes the same cells with one setDataArray and saves the book
// as .XLS, each on an office of its own, the two sides taking turns over
// several rounds (best of each kept):
//  - 10,000 rows x 10 columns through Sheet::setValues;
//  - the customer list book (TAVYP40X) of 10,000 and 50,000 customers of a
//    realistic shop (names, addresses, telephone numbers, dates, points),
//    the writer reading them from the database as it does in a run;
//  - the customer list sheet of an RFM book of 50,000 customers (the sheet
//    that grows with the customers), from a scored work table.
// Each side saves the same book: the reference writes the sheets of our book
// by their names (the customer rows and the RFM list's rows read from the
// database and made on its own, the headings and the condition sheet as a
// first run of ours left them), into a document without a frame, as ours
// makes them. After
// the timing both saved books of every case are read back with python3-xlrd:
// the sheet names and every cell's value and type must be the same.
// Wall and processor time (this process and the office's) are judged; the
// ratios (ours / reference) are printed last, and the exit status is 1 when
// one is above its limit: 1.5 for every case, and the customer list must
// grow linearly (50,000 customers at most 1.25 times five times 10,000), or
// when the saved books differ.
// Run by hand: build/bench/workbookbench.
#include "bench/benchkit.h"
#include "excel/officeprocess.h"
#include "excel/spreadsheet.h"
#include "excel/templatebooks.h"

#include "analysis/workbooks/analysisbooks.h"
#include "common/dates.h"
#include "common/textutil.h"
#include "data/records.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"
#include "workbooks/customerlist.h"
#include "workbooks/templates.h"
#include "workbooks/writerframe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <unistd.h>

#include <cppuhelper/bootstrap.hxx>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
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

constexpr double Limit = 1.5;
constexpr double GrowthLimit = 1.25;

OUString ou(const QString &s) { return OUString(reinterpret_cast<const sal_Unicode *>(s.utf16()), sal_Int32(s.size())); }

// ---- time -----------------------------------------------------------------------

struct Cost {
    qint64 wallMs = -1;
    double cpuSeconds = -1;
    void keepBest(const Cost &c)
    {
        wallMs = wallMs < 0 ? c.wallMs : std::min(wallMs, c.wallMs);
        cpuSeconds = cpuSeconds < 0 ? c.cpuSeconds : std::min(cpuSeconds, c.cpuSeconds);
    }
};

double ownCpu()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Processor time of the office instances running now: every process of the
// process groups registered in the instance folder.
double officeCpu()
{
    QList<int> groups;
    QDir base(excel::officeInstanceFolder());
    for (const QString &sub : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(base.filePath(sub) + QStringLiteral("/tav-instance"));
        if (f.open(QIODevice::ReadOnly))
            groups << f.readAll().split(' ').value(0).toInt();
    }
    const double tick = double(::sysconf(_SC_CLK_TCK));
    double total = 0;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!pid.at(0).isDigit())
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        // Fields after the command in parentheses: state ppid pgrp ... utime(14) stime(15).
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 13 && groups.contains(fields.at(2).toInt()))
            total += (fields.at(11).toDouble() + fields.at(12).toDouble()) / tick;
    }
    return total;
}

// Measures one side from here to done().
class Meter {
public:
    Meter() : m_cpu(ownCpu() + officeCpu()) { m_wall.start(); }
    Cost done() const { return {m_wall.elapsed(), ownCpu() + officeCpu() - m_cpu}; }

private:
    QElapsedTimer m_wall;
    double m_cpu;
};

// ---- the minimal client -------------------------------------------------------------

// A sheet of a book: its name and its cells from A1.
struct SheetCells {
    QString name;
    excel::Table cells;
};
using BookCells = QList<SheetCells>;

// Its own office, one new book, its sheets named, one setDataArray of the
// cells of each, one store.
Cost minimalClient(const BookCells &book, const QString &target)
{
    excel::OfficeProcess office;
    office.start();
    excel::useOfficeBootstrap();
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
    const Meter meter;
    // A document without a frame, view or controller, as ours makes them.
    Reference<lang::XComponent> doc(
        ctx->getServiceManager()->createInstanceWithContext("com.sun.star.sheet.SpreadsheetDocument", ctx), UNO_QUERY_THROW);
    Reference<frame::XLoadable>(doc, UNO_QUERY_THROW)->initNew();
    Reference<sheet::XSpreadsheetDocument> sdoc(doc, UNO_QUERY_THROW);
    Reference<container::XIndexAccess> sheets(sdoc->getSheets(), UNO_QUERY_THROW);
    for (int s = 0; s < int(book.size()); ++s) {
        const excel::Table &cells = book[s].cells;
        if (s == 0 && !book[s].name.isEmpty()) // else the new book's own name
            Reference<container::XNamed>(sheets->getByIndex(0), UNO_QUERY_THROW)->setName(ou(book[s].name));
        else if (s > 0)
            sdoc->getSheets()->insertNewByName(ou(book[s].name), sal_Int16(s));
        Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(s), UNO_QUERY_THROW);
        const int rows = int(cells.size());
        int cols = 0;
        for (const QVariantList &r : cells)
            cols = std::max(cols, int(r.size()));
        if (rows == 0 || cols == 0)
            continue;
        Sequence<Sequence<Any>> data(rows);
        for (int r = 0; r < rows; ++r) {
            Sequence<Any> row(cols);
            for (int c = 0; c < cols; ++c) {
                const QVariant v = cells[r].value(c);
                if (v.typeId() == QMetaType::QString)
                    row.getArray()[c] <<= ou(v.toString());
                else if (v.isValid())
                    row.getArray()[c] <<= v.toDouble();
                else
                    row.getArray()[c] <<= OUString();
            }
            data.getArray()[r] = row;
        }
        Reference<sheet::XCellRangeData>(sheet->getCellRangeByPosition(0, 0, cols - 1, rows - 1), UNO_QUERY_THROW)
            ->setDataArray(data);
    }
    beans::PropertyValue args[2];
    args[0].Name = "FilterName";
    args[0].Value <<= OUString("MS Excel 97");
    args[1].Name = "Overwrite";
    args[1].Value <<= true;
    Reference<frame::XStorable>(doc, UNO_QUERY_THROW)
        ->storeToURL(ou(QString::fromUtf8(QUrl::fromLocalFile(target).toEncoded())), Sequence<beans::PropertyValue>(args, 2));
    const Cost cost = meter.done();
    Reference<util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
    try {
        desktop->terminate();
    } catch (const uno::Exception &) {
    }
    office.end(3000);
    return cost;
}

// ---- the plain block ------------------------------------------------------------------

constexpr int PlainRows = 10000, PlainCols = 10;

excel::Table plainCells()
{
    excel::Table table;
    table.reserve(PlainRows);
    for (int r = 0; r < PlainRows; ++r) {
        QVariantList row;
        for (int c = 0; c < PlainCols; ++c)
            row << (c < 5 ? QVariant(double(r * PlainCols + c)) : QVariant(QStringLiteral("顧客%1-%2").arg(r).arg(c)));
        table << row;
    }
    return table;
}

Cost plainThroughTheLayer(const excel::Table &cells, const QString &target)
{
    auto app = excel::createOfficeApplication();
    const Meter meter;
    auto book = app->add();
    book->sheet(1)->setValues(QStringLiteral("A1:J%1").arg(PlainRows), cells);
    book->saveAs(target, excel::FileFormat::Excel97);
    const Cost cost = meter.done();
    app->quit();
    return cost;
}

// Every sheet of a book as it is now, its cells from A1 to the last used one.
BookCells bookCells(excel::Workbook &book)
{
    BookCells out;
    for (int i = 1; i <= book.sheetCount(); ++i) {
        const std::shared_ptr<excel::Sheet> sheet = book.sheet(i);
        const excel::CellRange used = sheet->usedRange();
        excel::Table cells;
        if (used.rows > 0 && used.cols > 0)
            cells = sheet->values(excel::absoluteAddress({1, 1, used.lastRow(), used.lastCol()}));
        out.append({sheet->name(), cells});
    }
    return out;
}

// ---- the customer list ------------------------------------------------------------

// A shop's customers as the card import and the customer screens leave them.
QStringList makeCustomers(Database &db, int count)
{
    static const QStringList family = {QStringLiteral("佐藤"), QStringLiteral("鈴木"), QStringLiteral("高橋"),
                                       QStringLiteral("田中"), QStringLiteral("伊藤"), QStringLiteral("渡辺")};
    static const QStringList familyKana = {QStringLiteral("ｻﾄｳ"), QStringLiteral("ｽｽﾞｷ"), QStringLiteral("ﾀｶﾊｼ"),
                                           QStringLiteral("ﾀﾅｶ"), QStringLiteral("ｲﾄｳ"), QStringLiteral("ﾜﾀﾅﾍﾞ")};
    static const QStringList given = {QStringLiteral("太郎"), QStringLiteral("花子"), QStringLiteral("一郎"),
                                      QStringLiteral("美咲"), QStringLiteral("健太")};
    static const QStringList town = {QStringLiteral("東京都港区芝公園"), QStringLiteral("神奈川県横浜市中区山下町"),
                                     QStringLiteral("大阪府大阪市北区梅田"), QStringLiteral("愛知県名古屋市中村区名駅")};
    std::mt19937 rnd(20261219);
    auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
    auto date = [&](int fromYear, int years) {
        return QStringLiteral("%1%2%3")
            .arg(fromYear + pick(years))
            .arg(1 + pick(12), 2, 10, QLatin1Char('0'))
            .arg(1 + pick(28), 2, 10, QLatin1Char('0'));
    };
    QStringList members;
    Transaction tx(db);
    Statement st = db.prepare(tables::insertSql(tables::customerTable()));
    for (int i = 1; i <= count; ++i) {
        CustomerRecord c = SP_ClearCustomerRecord();
        const int f = pick(int(family.size()));
        c.M1MisBan = QStringLiteral("001");
        c.M1KikBan = QStringLiteral("0%1").arg(1 + pick(3));
        c.M1KaiBan = QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
        c.M1KhSraB = date(2005, 20);
        c.M1KhSeib = QString::number(1 + pick(2));
        c.M1KhBart = date(1940, 60);
        c.M1KhNenS = QString::number(2 + pick(6));
        c.M1DmmOsr = QString::number(1 + pick(2));
        c.M1SakDmk = pick(40);
        c.M1SakDmH = date(2024, 2);
        c.M1EmaOsr = QString::number(1 + pick(2));
        c.M1SakEka = pick(60);
        c.M1SakSfb = date(2024, 2);
        c.M1EmaSbt = QString::number(1 + pick(2));
        c.M1EmaAdr = QStringLiteral("member%1@example.jp").arg(i);
        c.M1BunJC1 = QStringLiteral("0%1").arg(pick(4));
        c.M1BunJC2 = QStringLiteral("0%1").arg(pick(3));
        c.M1SakRgk = pick(2000000);
        c.M1SakRik = pick(300);
        c.M1SakHby = date(2025, 1);
        c.M1SakHbh = QStringLiteral("%1%2").arg(9 + pick(12), 2, 10, QLatin1Char('0')).arg(pick(60), 2, 10, QLatin1Char('0'));
        c.M1SakGak = pick(30000);
        c.M1SakPoG = pick(5000);
        c.M1SakPoL = pick(20000);
        c.M1SakPoZ = pick(300);
        c.M1SakPoK = pick(500);
        c.M1SakRak = QString::number(1 + pick(5));
        c.M1KhNamH = familyKana.at(f) + QStringLiteral(" ﾀﾛｳ");
        c.M1KhNamZ = family.at(f) + QStringLiteral("　") + given.at(pick(int(given.size())));
        c.M1KhZIPC = QStringLiteral("%1").arg(pick(9999999), 7, 10, QLatin1Char('0'));
        c.M1KhADD1 = town.at(pick(int(town.size())));
        c.M1KhADD2 = QStringLiteral("%1丁目%2番%3号").arg(1 + pick(9)).arg(1 + pick(30)).arg(1 + pick(20));
        c.M1KhADD3 = pick(3) == 0 ? QStringLiteral("グランドハイツ%1号室").arg(101 + pick(900)) : QString();
        c.M1KhTEL1 = QStringLiteral("03-%1-%2").arg(1000 + pick(9000)).arg(1000 + pick(9000));
        c.M1KhTEL2 = pick(2) ? QStringLiteral("090-%1-%2").arg(1000 + pick(9000)).arg(1000 + pick(9000)) : QString();
        c.M1KhMemo = pick(4) == 0 ? QStringLiteral("誕生日にＤＭ希望") : QString();
        SP_PutCustomerRecord(st, c);
        st.exec();
        st.reset();
        members << c.M1KaiBan;
    }
    tx.commit();
    return members;
}

// The RFM analysis's scored work table: the customers with their RFM code,
// group and days since the last visit.
void scoreCustomers(Database &db)
{
    db.exec(QStringLiteral("DROP TABLE IF EXISTS WorkRfmBench"));
    db.exec(QStringLiteral("CREATE TABLE WorkRfmBench AS SELECT *, "
                           "CAST(1 + abs(random()) % 5 AS TEXT) || CAST(1 + abs(random()) % 5 AS TEXT) || "
                           "CAST(1 + abs(random()) % 5 AS TEXT) AS \"RFM値\", "
                           "substr('ABCDEX', 1 + abs(random()) % 6, 1) AS \"グループ\", "
                           "abs(random()) % 400 AS \"日数\" FROM ") +
            quoteId(tables::customerTable().name));
}

ClassificationTable shopClasses()
{
    ClassificationTable t;
    const QStringList names = {QStringLiteral("職業"), QStringLiteral("来店きっかけ")};
    for (int k = 0; k < 2; ++k) {
        t[size_t(k)].name = names.at(k);
        for (int i = 0; i < 4; ++i) {
            t[size_t(k)].itemCodes[size_t(i)] = QStringLiteral("0%1").arg(i);
            t[size_t(k)].itemNames[size_t(i)] = QStringLiteral("項目%1").arg(i);
        }
    }
    return t;
}

struct Shop {
    DataInstallation inst;
    QTemporaryDir programs;
    QStringList members;
    ClassificationTable classes = shopClasses();
    QDate today{2026, 12, 19};
    explicit Shop(int count)
    {
        members = makeCustomers(inst.db(), count);
        selection::SP_WriteConditionFile(workbooks::customerLauncherConditionPath(),
                                         selection::ResetConditions(selection::ConditionRecord()));
        auto app = excel::createOfficeApplication();
        for (const excel::TemplateDefinition &d : workbooks::workbookTemplateDefinitions())
            if (d.program == QLatin1String("TAVYP40X"))
                excel::writeTemplateBook(*app, d, programs.path() + QStringLiteral("/"));
        for (const excel::TemplateDefinition &d : analysisbooks::analysisTemplateDefinitions())
            if (d.program == QLatin1String("TAVFP80X"))
                excel::writeTemplateBook(*app, d, programs.path() + QStringLiteral("/"));
        scoreCustomers(inst.db());
    }
    void select(int count)
    {
        QFile f(workbooks::customerLauncherMemberListPath());
        if (!f.open(QIODevice::WriteOnly) || f.write(selection::memberListBytes(members.mid(0, count))) < 0)
            throw excel::Error(QStringLiteral("会員リストを書けません"));
    }
    // The rows the writer puts on the list sheet under its headings, one per
    // customer.
    excel::Table cells(int count)
    {
        excel::Table t;
        Statement q = inst.db().prepare(
            QStringLiteral("SELECT * FROM %1 ORDER BY M1KaiBan LIMIT ?1").arg(quoteId(tables::customerTable().name)));
        q.bind(1, count);
        while (q.next())
            t << workbooks::customerListRow(SP_GetCustomerRecord(q), classes, today);
        return t;
    }
};

// A book as the reference writes it: the sheets of our book (its headings,
// its condition sheet) with the reference's own rows under the headings of
// the list sheet.
BookCells referenceBook(const BookCells &ours, const QString &listSheet, const excel::Table &rows)
{
    BookCells book = ours;
    for (SheetCells &sheet : book)
        if (sheet.name == listSheet) {
            sheet.cells = sheet.cells.mid(0, 1) + rows;
            return book;
        }
    throw excel::Error(QStringLiteral("シート「%1」がありません").arg(listSheet));
}

// The rows of the RFM customer list as the reference makes them from the
// scored work table on its own: in member order, each customer's shop,
// terminal and member number, RFM code, group and days, totals and last
// visit (the run asks for no detail columns), then the customer's catalogue
// values as the shop sees them on the customer screen.
excel::Table rfmRows(Shop &shop)
{
    auto classValue = [&](int item, const QString &code) {
        const QString c = code.trimmed();
        if (c.isEmpty() || c.toInt() == 0)
            return QString();
        const ClassificationRecord &r = shop.classes[size_t(item)];
        for (size_t i = 0; i < r.itemCodes.size(); ++i)
            if (!r.itemCodes[i].isEmpty() && r.itemCodes[i] == c)
                return c + QLatin1Char(':') + r.itemNames[i];
        return QString();
    };
    auto either = [](const QString &flag, const QString &one, const QString &two, const QString &other) {
        return flag == QLatin1String("1") ? one : flag == QLatin1String("2") ? two : other;
    };
    const QString none3 = QStringLiteral("　　　");
    excel::Table t;
    Statement q = shop.inst.db().prepare(QStringLiteral("SELECT * FROM WorkRfmBench ORDER BY M1KaiBan"));
    while (q.next()) {
        const CustomerRecord c = SP_GetCustomerRecord(q);
        t << QVariantList{c.M1MisBan,
                          c.M1KikBan,
                          c.M1KaiBan,
                          q.text(QStringLiteral("RFM値")),
                          q.text(QStringLiteral("グループ")),
                          q.int64(QStringLiteral("日数")),
                          c.M1SakRgk,
                          c.M1SakRik,
                          SP_FormatDateSlash(c.M1SakHby),
                          SP_FormatTimeColon(c.M1SakHbh),
                          c.M1SakGak,
                          c.M1SakPoG,
                          c.M1SakPoL,
                          c.M1SakPoZ,
                          c.M1SakPoK,
                          c.M1SakRak,
                          SP_FormatDateSlash(c.M1KhSraB),
                          either(c.M1KhSeib, QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("　")),
                          SP_FormatDateSlash(c.M1KhBart),
                          c.M1KhNenS,
                          SP_FormatRight(int(SP_AgeOf(c.M1KhBart, c.M1KhSraB, c.M1KhNenS)), QStringLiteral("#0")),
                          c.M1KhNamH.trimmed(),
                          c.M1KhNamZ.trimmed(),
                          c.M1KhZIPC.trimmed(),
                          c.M1KhADD1.trimmed(),
                          c.M1KhADD2.trimmed(),
                          c.M1KhADD3.trimmed(),
                          c.M1KhTEL1.trimmed(),
                          c.M1KhTEL2.trimmed(),
                          c.M1KhMemo.trimmed(),
                          either(c.M1DmmOsr, QStringLiteral("　する"), QStringLiteral("しない"), none3),
                          SP_FormatRight(int(c.M1SakDmk), QStringLiteral("#,##0")),
                          SP_FormatDateSlash(c.M1SakDmH),
                          either(c.M1EmaOsr, QStringLiteral("　する"), QStringLiteral("しない"), none3),
                          SP_FormatRight(int(c.M1SakEka), QStringLiteral("#,##0")),
                          SP_FormatDateSlash(c.M1SakSfb),
                          either(c.M1EmaSbt, QStringLiteral("PC"), QStringLiteral("携帯"), QString()),
                          c.M1EmaAdr.trimmed(),
                          classValue(0, c.M1BunJC1),
                          classValue(1, c.M1BunJC2),
                          classValue(2, c.M1BunJC3),
                          classValue(3, c.M1BunJC4)};
    }
    return t;
}

// keep, when given, gets our book's sheets as they were saved.
Cost customerListThroughTheWriter(Shop &shop, int count, const QString &target, BookCells *keep = nullptr)
{
    shop.select(count);
    auto app = excel::createOfficeApplication();
    const Meter meter;
    workbooks::WriterState w;
    if (!workbooks::openWriterBooks(w, *app, excel::templateBookPath(shop.programs.path() + QStringLiteral("/"),
                                                                    QStringLiteral("TAVYP40X"))))
        throw excel::Error(QStringLiteral("ひな形を開けません"));
    workbooks::CustomerListOptions o;
    o.today = shop.today;
    workbooks::writeCustomerList(w, shop.inst.db(), shop.classes, o);
    workbooks::deleteDefaultSheets(w);
    w.output->saveAs(target, excel::FileFormat::Excel97);
    const Cost cost = meter.done();
    if (keep)
        *keep = bookCells(*w.output);
    app->quit();
    return cost;
}

Cost rfmListThroughTheWriter(Shop &shop, int count, const QString &target, BookCells *keep = nullptr)
{
    auto app = excel::createOfficeApplication();
    const Meter meter;
    analysisbooks::WriterState w;
    w.out = app->add();
    w.tpl = app->open(excel::templateBookPath(shop.programs.path() + QStringLiteral("/"), QStringLiteral("TAVFP80X")), true);
    analysisbooks::CustomerListOptions o;
    o.wanted.fill(true);
    o.classes = shop.classes;
    analysisbooks::writeCustomerListSheet(w, shop.inst.db(), QStringLiteral("WorkRfmBench"), o, count);
    analysisbooks::deleteDefaultSheets(*w.out);
    w.out->saveAs(target, excel::FileFormat::Excel97);
    const Cost cost = meter.done();
    if (keep)
        *keep = bookCells(*w.out);
    app->quit();
    return cost;
}

// Both saved books of each case (name, ours, the reference's) read back with
// xlrd: the same sheet names, and in each sheet the same cells, each of the
// same type (text, number, date, ...) and value. An empty text counts as an
// empty cell. Prints one line per case; false when one differs.
bool sameBooks(const QStringList &cases)
{
    static const char *const script = R"(
import sys, xlrd
kinds = {xlrd.XL_CELL_TEXT: 'text', xlrd.XL_CELL_NUMBER: 'number', xlrd.XL_CELL_DATE: 'date',
         xlrd.XL_CELL_BOOLEAN: 'boolean', xlrd.XL_CELL_ERROR: 'error'}
def read(path):
    book = []
    for sheet in xlrd.open_workbook(path).sheets():
        cells = {}
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype in kinds and not (cell.ctype == xlrd.XL_CELL_TEXT and cell.value == ''):
                    cells[(r, c)] = (kinds[cell.ctype], cell.value)
        book.append((sheet.name, cells))
    return book
differ = 0
args = sys.argv[1:]
for i in range(0, len(args), 3):
    what, ours, reference = args[i:i + 3]
    a, b = read(ours), read(reference)
    found = []
    if [n for n, _ in a] != [n for n, _ in b]:
        found.append('sheets %s, the reference %s' % ([n for n, _ in a], [n for n, _ in b]))
    else:
        for (name, x), (_, y) in zip(a, b):
            found += ['%s!%s %r, the reference %r' % (name, xlrd.cellname(*k), x.get(k), y.get(k))
                      for k in sorted(set(x) | set(y)) if x.get(k) != y.get(k)]
    if found:
        differ += 1
        print('%s: the saved books differ in %d places: %s' % (what, len(found), '; '.join(found[:3])))
    else:
        print('%s: the saved books are the same, %d sheets, %d cells' % (what, len(a), sum(len(x) for _, x in a)))
sys.exit(1 if differ else 0)
)";
    bool ok = false;
    const QByteArray out = benchkit::toolOutput(
        QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + cases, &ok);
    std::printf("%s", out.constData());
    return ok;
}

struct Result {
    QString name;
    Cost reference, ours;
    double wallRatio() const { return double(ours.wallMs) / double(std::max<qint64>(reference.wallMs, 1)); }
    double cpuRatio() const { return ours.cpuSeconds / std::max(reference.cpuSeconds, 1e-3); }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("LANG", "C.UTF-8");
    QTemporaryDir dir;
    constexpr int Rounds = 3;
    constexpr int Small = 10000, Large = 50000;
    try {
        Shop shop(Large);
        const excel::Table plain = plainCells();
        // The books of the first runs of ours give the reference the sheets
        // our books have: the headings and the condition sheet of the
        // customer list, and the RFM writer's whole sheet.
        auto saved = [&](const char *side, int c) {
            return dir.filePath(QStringLiteral("%1-%2.xls").arg(QLatin1String(side)).arg(c));
        };
        BookCells listBook, rfmHeadings;
        customerListThroughTheWriter(shop, Small, saved("ours", 1), &listBook);
        rfmListThroughTheWriter(shop, Large, saved("ours", 3), &rfmHeadings);
        const BookCells rfmBook = referenceBook(rfmHeadings, QStringLiteral("RFM顧客一覧"), rfmRows(shop));
        const BookCells plainBook{{QString(), plain}};
        const BookCells smallBook = referenceBook(listBook, QStringLiteral("ポイント顧客一覧"), shop.cells(Small)),
                        largeBook = referenceBook(listBook, QStringLiteral("ポイント顧客一覧"), shop.cells(Large));
        constexpr int Cases = 4;
        Result results[Cases] = {{QStringLiteral("10,000 x 10 cells")},
                                 {QStringLiteral("customer list, 10,000 customers")},
                                 {QStringLiteral("customer list, 50,000 customers")},
                                 {QStringLiteral("RFM customer list sheet, 50,000 customers")}};
        for (int round = 0; round < Rounds; ++round) {
            // The sides take turns, the reference first in even rounds.
            const std::function<void()> sides[2][Cases] = {
                {[&] { results[0].reference.keepBest(minimalClient(plainBook, saved("reference", 0))); },
                 [&] { results[1].reference.keepBest(minimalClient(smallBook, saved("reference", 1))); },
                 [&] { results[2].reference.keepBest(minimalClient(largeBook, saved("reference", 2))); },
                 [&] { results[3].reference.keepBest(minimalClient(rfmBook, saved("reference", 3))); }},
                {[&] { results[0].ours.keepBest(plainThroughTheLayer(plain, saved("ours", 0))); },
                 [&] { results[1].ours.keepBest(customerListThroughTheWriter(shop, Small, saved("ours", 1))); },
                 [&] { results[2].ours.keepBest(customerListThroughTheWriter(shop, Large, saved("ours", 2))); },
                 [&] { results[3].ours.keepBest(rfmListThroughTheWriter(shop, Large, saved("ours", 3))); }}};
            for (int c = 0; c < Cases; ++c) {
                const int first = (round + c) % 2;
                sides[first][c]();
                sides[1 - first][c]();
            }
            std::fprintf(stderr, "round %d done\n", round + 1);
        }
        QStringList cases;
        for (int c = 0; c < Cases; ++c)
            cases << results[c].name << saved("ours", c) << saved("reference", c);
        const bool same = sameBooks(cases);
        bool within = true;
        for (const Result &r : results) {
            std::printf("%s: reference %lld ms / %.2f s cpu, ours %lld ms / %.2f s cpu\n", qPrintable(r.name),
                        static_cast<long long>(r.reference.wallMs), r.reference.cpuSeconds,
                        static_cast<long long>(r.ours.wallMs), r.ours.cpuSeconds);
            within = within && r.wallRatio() <= Limit && r.cpuRatio() <= Limit;
        }
        const double growth = double(results[2].ours.wallMs) / (5.0 * double(std::max<qint64>(results[1].ours.wallMs, 1)));
        within = within && growth <= GrowthLimit;
        std::printf("customer list growth 10,000 -> 50,000 (per customer): %.2f (limit %.2f)\n", growth, GrowthLimit);
        for (const Result &r : results)
            std::printf("%s: wall ratio %.2f, cpu ratio %.2f (limit %.1f)\n", qPrintable(r.name), r.wallRatio(),
                        r.cpuRatio(), Limit);
        return within && same ? 0 : 1;
    } catch (const excel::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 2;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    } catch (const uno::Exception &e) {
        std::fprintf(stderr, "UNO: %s\n", OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr());
        return 2;
    }
}
