// The office backend: a private, invisible Calc instance per application
// object, driven through UNO. Every UNO failure comes out as excel::Error; a
// lost connection (the office died) ends the instance at once.
#include "excel/spreadsheet.h"

#include "excel/officeprocess.h"
#include "excel/savedbook.h"
#include "excel/palette.h"
#include "excel/cells.h"
#include "common/codec.h"
#include "common/widgets.h"

#include <csignal>
#include <cstring>
#include <mutex>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QPoint>
#include <QTemporaryDir>
#include <QThread>
#include <QRegularExpression>
#include <QUrl>

#include <cppuhelper/bootstrap.hxx>
#include <rtl/textenc.h>
#include <rtl/ustrbuf.hxx>

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontStrikeout.hpp>
#include <com/sun/star/awt/FontUnderline.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/beans/Property.hpp>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/chart/XAxisXSupplier.hpp>
#include <com/sun/star/chart/XAxisYSupplier.hpp>
#include <com/sun/star/chart/XChartDocument.hpp>
#include <com/sun/star/chart/XDiagram.hpp>
#include <com/sun/star/chart2/ScaleData.hpp>
#include <com/sun/star/chart2/XAxis.hpp>
#include <com/sun/star/chart2/XChartDocument.hpp>
#include <com/sun/star/chart2/XChartTypeContainer.hpp>
#include <com/sun/star/chart2/XCoordinateSystem.hpp>
#include <com/sun/star/chart2/XCoordinateSystemContainer.hpp>
#include <com/sun/star/chart2/XDataSeries.hpp>
#include <com/sun/star/chart2/XDataSeriesContainer.hpp>
#include <com/sun/star/chart2/data/LabeledDataSequence.hpp>
#include <com/sun/star/chart2/data/XDataProvider.hpp>
#include <com/sun/star/chart2/data/XDataSequence.hpp>
#include <com/sun/star/chart2/data/XDataSink.hpp>
#include <com/sun/star/chart2/data/XDataSource.hpp>
#include <com/sun/star/chart2/data/XLabeledDataSequence.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XEmbeddedObjectSupplier.hpp>
#include <com/sun/star/document/XTypeDetection.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/CellDeleteMode.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XHeaderFooterContent.hpp>
#include <com/sun/star/sheet/XNamedRange.hpp>
#include <com/sun/star/sheet/XNamedRanges.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets2.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableChart.hpp>
#include <com/sun/star/table/XTableCharts.hpp>
#include <com/sun/star/table/XTableChartsSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/view/XPrintable.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

using namespace com::sun::star;
using rtl::OUString;
using com::sun::star::uno::Any;
using com::sun::star::uno::Reference;
using com::sun::star::uno::Sequence;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace excel {

namespace {

OUString ou(const QString &s)
{
    return OUString(reinterpret_cast<const sal_Unicode *>(s.utf16()), sal_Int32(s.size()));
}
QString qs(const OUString &s) { return QString(reinterpret_cast<const QChar *>(s.getStr()), s.getLength()); }

beans::PropertyValue prop(const char *name, const Any &value)
{
    beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

template <class T> Sequence<T> seq(std::initializer_list<T> items)
{
    return Sequence<T>(items.begin(), sal_Int32(items.size()));
}

QString fileUrl(const QString &path) { return QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()); }

// The one local UNO context of the process, made from the bootstrap of the
// office that is there; a start that cannot make it says the office cannot be
// used, and is tried again at the next start.
Reference<uno::XComponentContext> localContext()
{
    static std::mutex made;
    const std::lock_guard<std::mutex> lock(made);
    static Reference<uno::XComponentContext> ctx;
    if (officeProgramFolder().isEmpty())
        throw Error(QStringLiteral("表計算ソフトがインストールされていません"));
    if (ctx.is())
        return ctx;
    useOfficeBootstrap();
    try {
        ctx = cppu::defaultBootstrap_InitialComponentContext();
    } catch (const cppu::BootstrapException &e) {
        throw Error(QStringLiteral("表計算ソフトを起動できません: ") + qs(e.getMessage()));
    } catch (const uno::Exception &e) {
        throw Error(QStringLiteral("表計算ソフトを起動できません: ") + qs(e.Message));
    }
    return ctx;
}

QString columnLetters(int col) { return ColumnLetters(col); }

QString quotedSheet(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + n + QLatin1Char('\'');
}

// "='売上'!R4C4:R34C4" (or "=売上!R4C4:R34C4") as the office's "$'売上'.$D$4:$D$34".
QString calcRangeOfR1C1(const QString &r1c1)
{
    const QString sheet = sheetOfAddress(r1c1);
    QString ref = r1c1.mid(r1c1.lastIndexOf(QLatin1Char('!')) + 1);
    static const QRegularExpression re(QStringLiteral("^R(\\d+)C(\\d+)(?::R(\\d+)C(\\d+))?$"));
    const auto m = re.match(ref.trimmed().toUpper());
    if (!m.hasMatch() || sheet.isEmpty())
        throw Error(QStringLiteral("系列の参照が正しくありません: ") + r1c1);
    auto cell = [](const QString &r, const QString &c) {
        return QLatin1Char('$') + columnLetters(c.toInt()) + QLatin1Char('$') + r;
    };
    QString out = QLatin1Char('$') + quotedSheet(sheet) + QLatin1Char('.') + cell(m.captured(1), m.captured(2));
    if (m.capturedLength(3))
        out += QLatin1Char(':') + cell(m.captured(3), m.captured(4));
    return out;
}

// The office's "$'売上'.$D$4:$D$34" back as "='売上'!R4C4:R34C4".
QString r1c1OfCalcRange(const QString &calc)
{
    static const QRegularExpression re(
        QStringLiteral("^\\$?('(?:[^']|'')*'|[^.]+)\\.\\$?([A-Z]+)\\$?(\\d+)(?::\\$?([A-Z]+)\\$?(\\d+))?$"));
    const auto m = re.match(calc);
    if (!m.hasMatch())
        return calc;
    QString sheet = m.captured(1);
    if (sheet.startsWith(QLatin1Char('\'')))
        sheet = sheet.mid(1, sheet.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    auto colNo = [](const QString &l) {
        int n = 0;
        for (QChar c : l)
            n = n * 26 + (c.unicode() - 'A' + 1);
        return n;
    };
    QString out = QStringLiteral("=") + quotedSheet(sheet) + QStringLiteral("!R%1C%2").arg(m.captured(3)).arg(colNo(m.captured(2)));
    if (m.capturedLength(4))
        out += QStringLiteral(":R%1C%2").arg(m.captured(5)).arg(colNo(m.captured(4)));
    return out;
}

// Excel's sub-address "'売上'!A1" as the office's link target "#'売上'.A1".
QString calcLinkOfSubAddress(const QString &sub)
{
    const QString sheet = sheetOfAddress(sub);
    if (sheet.isEmpty())
        return QLatin1Char('#') + sub;
    return QLatin1Char('#') + quotedSheet(sheet) + QLatin1Char('.') + sub.mid(sub.lastIndexOf(QLatin1Char('!')) + 1);
}

QString subAddressOfCalcLink(QString url)
{
    if (!url.startsWith(QLatin1Char('#')))
        return url;
    url.remove(0, 1);
    const int dot = int(url.lastIndexOf(QLatin1Char('.')));
    if (dot < 0)
        return url;
    QString sheet = url.left(dot);
    if (!sheet.startsWith(QLatin1Char('\'')))
        sheet = quotedSheet(sheet);
    return sheet + QLatin1Char('!') + url.mid(dot + 1);
}

// Defined names that carry the names of a saved book's charts.
constexpr const char *ChartMarkPrefix = "TAVCHART";

constexpr double HundredthMmPerPoint = 2540.0 / 72.0;

lang::Locale japanese() { return lang::Locale("ja", "JP", ""); }

// The face of a Japanese shop's books ("ＭＳ Ｐゴシック" as this system has
// it): their cells, headers and charts.
QString shopFace() { return widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 11).family(); }

// Text in that face (or the one given) with the Japanese character set, both
// as the Western and the Asian font: a saved 97-2003 book names the face
// with character set 128 in its font records, and no Western face is left.
void setShopFace(const Reference<beans::XPropertySet> &text, const QString &face = shopFace())
{
    for (const char *n : {"CharFontName", "CharFontNameAsian"})
        text->setPropertyValue(OUString::createFromAscii(n), Any(ou(face)));
    for (const char *n : {"CharFontCharSet", "CharFontCharSetAsian"})
        text->setPropertyValue(OUString::createFromAscii(n), Any(sal_Int16(RTL_TEXTENCODING_MS_932)));
}

class OfficeApplication;

// Runs a UNO call and turns every failure into excel::Error.
template <class F> auto guarded(OfficeApplication *app, F f) -> decltype(f());

} // namespace

// ---- Application ---------------------------------------------------------------

namespace {

class OfficeApplication : public Application {
public:
    OfficeApplication()
    {
        // The office's pipe breaks when its office ends (killed, crashed, or
        // quit while a last release is on its way): the bridge must see an
        // error there instead of this program being ended by the signal.
        ::signal(SIGPIPE, SIG_IGN);
        Reference<uno::XComponentContext> local = localContext();
        m_process.start();
        Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
        QElapsedTimer t;
        t.start();
        while (true) {
            try {
                Reference<uno::XInterface> x = resolver->resolve(ou(m_process.connectUrl()));
                m_ctx.set(x, UNO_QUERY_THROW);
                m_desktop = frame::Desktop::create(m_ctx);
                break;
            } catch (const connection::NoConnectException &) {
            } catch (const uno::Exception &e) {
                m_process.end();
                throw Error(QStringLiteral("表計算ソフトに接続できません: ") + qs(e.Message));
            }
            if (!m_process.alive()) {
                m_process.end();
                throw Error(QStringLiteral("表計算ソフトが起動の途中で終了しました"));
            }
            if (t.elapsed() > 60000) {
                m_process.end();
                throw Error(QStringLiteral("表計算ソフトが応答しません"));
            }
            QThread::msleep(50);
        }
    }
    ~OfficeApplication() override { quit(); }

    void setDisplayAlerts(bool) override {} // the instance never asks anything
    void setVisible(bool) override {}       // and is never shown

    std::shared_ptr<Workbook> open(const QString &path, bool readOnly) override;
    std::shared_ptr<Workbook> add() override;
    std::shared_ptr<Workbook> workbook(const QString &name) override;
    std::shared_ptr<Workbook> activeWorkbook() override;
    QStringList workbookNames() const override;
    void closeAll() override;
    void quit() override
    {
        if (m_ended)
            return;
        m_ended = true;
        // The books are closed first, also those a caller still holds: an
        // office ended with books open leaves their lock files behind and
        // crashes on its way out.
        closeBooks();
        bool told = false;
        if (m_desktop.is() && m_process.alive()) {
            try {
                told = m_desktop->terminate();
            } catch (const uno::Exception &) {
            }
        }
        m_desktop.clear();
        m_ctx.clear();
        // The guard kills only what is still there after the office has had
        // its time to end by itself.
        m_process.end(told ? 20000 : 0);
    }
    void closeBooks();

    // The office went away: end what is left of it and say so.
    [[noreturn]] void lost(const QString &what)
    {
        m_ended = true;
        m_books.clear();
        m_desktop.clear();
        m_ctx.clear();
        m_process.end();
        throw Error(QStringLiteral("表計算ソフトとの接続が切れました: ") + what);
    }
    void live()
    {
        if (m_ended)
            throw Error(QStringLiteral("表計算ソフトは終了しています"));
    }

    class OfficeBook;
    void forget(OfficeBook *b);

    Reference<uno::XComponentContext> m_ctx;
    Reference<frame::XDesktop2> m_desktop;
    QList<std::shared_ptr<OfficeBook>> m_books;
    std::weak_ptr<OfficeBook> m_active;
    int m_untitled = 0;
    // A new book starts from an empty book loaded from a file: a book made in
    // memory has nowhere to keep embedded objects, so charts copied into it
    // would be lost.
    std::unique_ptr<QTemporaryDir> m_blankDir;
    QString blankBook();
    // The filter of the office that reads the file at url, as it detects it
    // by the file's content; empty when it takes it for nothing it reads.
    OUString detectedFilter(const OUString &url);
    bool m_ended = false;
    OfficeProcess m_process;
    // The temporary folder the office was started with (it writes books there first).
    QString m_officeTemp = QDir::tempPath();
};

template <class F> auto guarded(OfficeApplication *app, F f) -> decltype(f())
{
    app->live();
    try {
        return f();
    } catch (const lang::DisposedException &e) {
        app->lost(qs(e.Message));
    } catch (const uno::RuntimeException &e) {
        if (!app->m_process.alive())
            app->lost(qs(e.Message));
        throw Error(qs(e.Message));
    } catch (const uno::Exception &e) {
        throw Error(qs(e.Message));
    }
}

// ---- Sheet --------------------------------------------------------------------------

class OfficeChart;

// The charts of a sheet are the chart objects on its draw page, in their
// order there. A chart's name is its shape's name, which the suite sets to
// the name it gave the chart; the 97-2003 format keeps no names of chart
// objects, so a saved book carries them in defined names (see
// OfficeBook::markChartNames) and gets them back when it is opened.
QString clsidOf(const Reference<drawing::XShape> &shape)
{
    OUString clsid;
    Reference<beans::XPropertySet>(shape, UNO_QUERY_THROW)->getPropertyValue("CLSID") >>= clsid;
    return qs(clsid);
}

bool isChartShape(const Reference<drawing::XShape> &shape)
{
    if (!shape.is() || shape->getShapeType() != "com.sun.star.drawing.OLE2Shape")
        return false;
    return clsidOf(shape).compare(QLatin1String("12DCAE26-281F-416F-a234-c3086127382e"), Qt::CaseInsensitive) == 0;
}

QString persistNameOf(const Reference<drawing::XShape> &shape)
{
    OUString name;
    Reference<beans::XPropertySet>(shape, UNO_QUERY_THROW)->getPropertyValue("PersistName") >>= name;
    return qs(name);
}

// How long a busy office is given to hand out a live chart shape.
constexpr qint64 BusyShapeWaitMs = 5000;

// The shape at an index of a draw page. The office does not always hand out
// the same shape object for a drawing object, and while it is busy it now and
// then hands out one already cut off from its drawing object (an embedded
// object without a persist name, no class id, no model); asking for the index
// again gives a live one. Shapes are told apart by their persist names. On a
// loaded computer the office can stay busy for seconds, so the asking goes on
// for a while rather than for a number of times.
Reference<drawing::XShape> shapeAt(const Reference<drawing::XDrawPage> &page, sal_Int32 i)
{
    Reference<drawing::XShape> shape;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        shape.set(page->getByIndex(i), UNO_QUERY);
        if (!shape.is() || shape->getShapeType() != "com.sun.star.drawing.OLE2Shape"
            || (!persistNameOf(shape).isEmpty() && !clsidOf(shape).isEmpty()) || waited.elapsed() > BusyShapeWaitMs)
            return shape;
        QThread::msleep(10);
    }
}

QList<Reference<drawing::XShape>> chartShapes(const Reference<sheet::XSpreadsheet> &sheet)
{
    QList<Reference<drawing::XShape>> out;
    Reference<drawing::XDrawPage> page = Reference<drawing::XDrawPageSupplier>(sheet, UNO_QUERY_THROW)->getDrawPage();
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
        Reference<drawing::XShape> shape = shapeAt(page, i);
        if (isChartShape(shape))
            out << shape;
    }
    return out;
}

// The shape's name; a chart the suite did not make may have none, and is
// then known by its object's name.
QString chartNameOf(const Reference<drawing::XShape> &shape)
{
    Reference<beans::XPropertySet> p(shape, UNO_QUERY_THROW);
    OUString name;
    p->getPropertyValue("Name") >>= name;
    return name.isEmpty() ? persistNameOf(shape) : qs(name);
}

// The cell whose top left corner lies nearest to a point of the sheet (1/100 mm).
QPoint cellNearest(const Reference<sheet::XSpreadsheet> &sheet, const awt::Point &at)
{
    auto corner = [&](int col, int row) {
        awt::Point p;
        Reference<beans::XPropertySet>(sheet->getCellByPosition(col, row), UNO_QUERY_THROW)->getPropertyValue("Position") >>= p;
        return p;
    };
    // The last column (row) starting at or before the point, then the next
    // one when its start is nearer.
    auto search = [&](int last, auto coordinate) {
        int lo = 0, hi = last;
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (coordinate(mid) <= 0)
                lo = mid;
            else
                hi = mid - 1;
        }
        if (lo < last && std::abs(coordinate(lo + 1)) < std::abs(coordinate(lo)))
            ++lo;
        return lo;
    };
    const int col = search(1023, [&](int c) { return corner(c, 0).X - at.X; });
    const int row = search(65535, [&](int r) { return corner(0, r).Y - at.Y; });
    return QPoint(col, row);
}

class OfficeSheet : public Sheet {
public:
    OfficeSheet(OfficeApplication *app, OfficeApplication::OfficeBook *book, Reference<sheet::XSpreadsheet> s)
        : app(app), book(book), s(std::move(s))
    {
    }

    QString name() const override
    {
        return guarded(app, [&] { return qs(Reference<container::XNamed>(s, UNO_QUERY_THROW)->getName()); });
    }
    void setName(const QString &n) override
    {
        guarded(app, [&] { Reference<container::XNamed>(s, UNO_QUERY_THROW)->setName(ou(n)); });
    }
    int index() const override;
    void activate() override;
    void remove() override;
    std::shared_ptr<Sheet> copyBefore(Sheet &target) override { return copyTo(target, 0); }
    std::shared_ptr<Sheet> copyAfter(Sheet &target) override { return copyTo(target, 1); }

    void setValues(const QString &range, const Table &values) override;
    Table values(const QString &range) const override;
    CellRange usedRange() const override
    {
        return guarded(app, [&] {
            Reference<sheet::XSheetCellCursor> c = s->createCursor();
            Reference<sheet::XUsedAreaCursor> u(c, UNO_QUERY_THROW);
            u->gotoStartOfUsedArea(false);
            u->gotoEndOfUsedArea(true);
            const table::CellRangeAddress a = Reference<sheet::XCellRangeAddressable>(c, UNO_QUERY_THROW)->getRangeAddress();
            // An empty sheet reports its first cell as used.
            Reference<table::XCell> first = s->getCellByPosition(0, 0);
            if (a.EndColumn == 0 && a.EndRow == 0 && first->getType() == table::CellContentType_EMPTY)
                return CellRange{1, 1, 0, 0};
            return CellRange{1, 1, a.EndRow + 1, a.EndColumn + 1};
        });
    }
    void deleteRows(int firstRow, int count) override
    {
        guarded(app, [&] {
            table::CellRangeAddress a;
            a.Sheet = sheetIndex();
            a.StartRow = firstRow - 1;
            a.EndRow = firstRow + count - 2;
            a.StartColumn = 0;
            a.EndColumn = 1023;
            Reference<sheet::XCellRangeMovement>(s, UNO_QUERY_THROW)->removeRange(a, sheet::CellDeleteMode_ROWS);
        });
    }

    void setFontSize(const QString &range, double pt) override
    {
        setProps(range, {"CharHeight", "CharHeightAsian"}, Any(float(pt)));
    }
    void setFontBold(const QString &range, bool bold) override
    {
        setProps(range, {"CharWeight", "CharWeightAsian"}, Any(float(bold ? awt::FontWeight::BOLD : awt::FontWeight::NORMAL)));
    }
    void setFontName(const QString &range, const QString &family) override
    {
        // The suite's books are written in Japanese faces: with their
        // character set, as a Japanese book's font records have it.
        setProps(range, {"CharFontName", "CharFontNameAsian"}, Any(ou(family)));
        setProps(range, {"CharFontCharSet", "CharFontCharSetAsian"}, Any(sal_Int16(RTL_TEXTENCODING_MS_932)));
    }
    double fontSize(const QString &cell) const override
    {
        return guarded(app, [&] {
            float f = 0;
            props(cell)->getPropertyValue("CharHeight") >>= f;
            return double(f);
        });
    }
    void setFontColorIndex(const QString &range, int idx) override
    {
        if (idx < 0 || idx > 56)
            throw Error(QStringLiteral("色の番号が正しくありません"));
        // -1 is the office's automatic font colour.
        setProps(range, {"CharColor"}, Any(sal_Int32(idx == 0 ? -1 : sal_Int32(paletteColor(idx)))));
    }
    int fontColorIndex(const QString &cell) const override
    {
        return guarded(app, [&] {
            sal_Int32 rgb = -1;
            props(cell)->getPropertyValue("CharColor") >>= rgb;
            return rgb < 0 ? 0 : paletteIndexOf(quint32(rgb));
        });
    }
    void setInteriorColorIndex(const QString &range, int idx) override
    {
        if (idx < 0 || idx > 56)
            throw Error(QStringLiteral("色の番号が正しくありません"));
        guarded(app, [&] {
            Reference<beans::XPropertySet> p = props(range);
            if (idx == 0) {
                p->setPropertyValue("IsCellBackgroundTransparent", Any(true));
            } else {
                p->setPropertyValue("CellBackColor", Any(sal_Int32(paletteColor(idx))));
                p->setPropertyValue("IsCellBackgroundTransparent", Any(false));
            }
        });
    }
    int interiorColorIndex(const QString &cell) const override
    {
        return guarded(app, [&] {
            Reference<beans::XPropertySet> p = props(cell);
            bool transparent = true;
            p->getPropertyValue("IsCellBackgroundTransparent") >>= transparent;
            sal_Int32 rgb = -1;
            p->getPropertyValue("CellBackColor") >>= rgb;
            return transparent || rgb < 0 ? 0 : paletteIndexOf(quint32(rgb));
        });
    }
    void setNumberFormat(const QString &range, const QString &format) override;
    QString numberFormat(const QString &cell) const override;
    void autoFitColumns(const QString &range) override
    {
        guarded(app, [&] {
            Reference<table::XColumnRowRange> cr(cellRange(range), UNO_QUERY_THROW);
            Reference<beans::XPropertySet>(cr->getColumns(), UNO_QUERY_THROW)->setPropertyValue("OptimalWidth", Any(true));
        });
    }
    void addHyperlink(const QString &cell, const QString &subAddress, const QString &textToDisplay) override;
    QString hyperlink(const QString &cell) const override;

    QVariant pageSetup(const QString &property) const override;
    void setPageSetup(const QString &property, const QVariant &value) override;

    QStringList chartNames() const override
    {
        return guarded(app, [&] {
            QStringList n;
            for (const Reference<drawing::XShape> &shape : chartShapes(s))
                n << chartNameOf(shape);
            return n;
        });
    }
    std::shared_ptr<Chart> chart(const QString &name) override;
    std::shared_ptr<Chart> addChart(const QString &name, const QString &anchorRange, const QString &dataRange,
                                    int xlChartType) override;

    OfficeApplication *app;
    OfficeApplication::OfficeBook *book;
    Reference<sheet::XSpreadsheet> s;

    sal_Int16 sheetIndex() const
    {
        const table::CellRangeAddress a =
            Reference<sheet::XCellRangeAddressable>(s, UNO_QUERY_THROW)->getRangeAddress();
        return a.Sheet;
    }
    CellRange rangeOf(const QString &address) const;
    Reference<table::XCellRange> cellRange(const QString &address) const
    {
        const CellRange r = rangeOf(address);
        return s->getCellRangeByPosition(r.col - 1, r.row - 1, r.lastCol() - 1, r.lastRow() - 1);
    }
    Reference<beans::XPropertySet> props(const QString &address) const
    {
        return Reference<beans::XPropertySet>(cellRange(address), UNO_QUERY_THROW);
    }
    void setProps(const QString &range, std::initializer_list<const char *> names, const Any &v)
    {
        guarded(app, [&] {
            Reference<beans::XPropertySet> p = props(range);
            for (const char *n : names)
                p->setPropertyValue(OUString::createFromAscii(n), v);
        });
    }
    Reference<table::XTableCharts> charts() const
    {
        return Reference<table::XTableChartsSupplier>(s, UNO_QUERY_THROW)->getCharts();
    }
    Reference<beans::XPropertySet> pageStyle() const;
    QString pageStyleName() const;
    std::shared_ptr<Sheet> copyTo(Sheet &target, int after);
};

} // namespace

class OfficeApplication::OfficeBook : public Workbook {
public:
    OfficeBook(OfficeApplication *app, Reference<lang::XComponent> doc, QString name, QString path)
        : app(app), doc(std::move(doc)), bookName(std::move(name)), path(std::move(path))
    {
        sdoc.set(this->doc, UNO_QUERY_THROW);
    }
    ~OfficeBook() override { dispose(); }

    QString name() const override { return bookName; }
    QString fullName() const override { return path.isEmpty() ? bookName : path; }
    int sheetCount() const override
    {
        return guarded(app, [&] {
            return int(Reference<container::XIndexAccess>(sdoc->getSheets(), UNO_QUERY_THROW)->getCount());
        });
    }
    std::shared_ptr<Sheet> sheet(int index) override
    {
        return guarded(app, [&]() -> std::shared_ptr<Sheet> {
            Reference<container::XIndexAccess> ia(sdoc->getSheets(), UNO_QUERY_THROW);
            if (index < 1 || index > ia->getCount())
                return nullptr;
            Reference<sheet::XSpreadsheet> s(ia->getByIndex(index - 1), UNO_QUERY_THROW);
            return std::make_shared<OfficeSheet>(app, this, s);
        });
    }
    std::shared_ptr<Sheet> sheet(const QString &name) override
    {
        return guarded(app, [&]() -> std::shared_ptr<Sheet> {
            Reference<container::XIndexAccess> ia(sdoc->getSheets(), UNO_QUERY_THROW);
            for (sal_Int32 i = 0; i < ia->getCount(); ++i) {
                Reference<sheet::XSpreadsheet> s(ia->getByIndex(i), UNO_QUERY_THROW);
                if (qs(Reference<container::XNamed>(s, UNO_QUERY_THROW)->getName()).compare(name, Qt::CaseInsensitive) == 0)
                    return std::make_shared<OfficeSheet>(app, this, s);
            }
            return nullptr;
        });
    }
    // The active sheet is kept here (books have no view); the CSV save names it.
    std::shared_ptr<Sheet> activeSheet() override
    {
        const int n = sheetCount();
        if (activeIndex >= n)
            activeIndex = std::max(0, n - 1);
        return sheet(activeIndex + 1);
    }
    std::shared_ptr<Sheet> addSheet(const QString &name) override
    {
        return guarded(app, [&] {
            const QString n = uniqueSheetName(name);
            Reference<sheet::XSpreadsheets> ss = sdoc->getSheets();
            ss->insertNewByName(ou(n), sal_Int16(sheetCount()));
            return sheet(n);
        });
    }
    void defineName(const QString &name, const QString &sheetName, const QString &range) override
    {
        const auto r = parseAddress(range);
        if (!r || name.isEmpty())
            throw Error(QStringLiteral("名前を定義できません: ") + name);
        guarded(app, [&] {
            Reference<sheet::XNamedRanges> names(bookProps()->getPropertyValue("NamedRanges"), UNO_QUERY_THROW);
            const QString content = QLatin1Char('$') + quotedSheet(sheetName) + QLatin1Char('.') + absoluteAddress(*r);
            if (names->hasByName(ou(name)))
                names->removeByName(ou(name));
            names->addNewByName(ou(name), ou(content), table::CellAddress(0, 0, 0), 0);
        });
    }
    QStringList definedNames() const override
    {
        return guarded(app, [&] {
            Reference<container::XNameAccess> names(bookProps()->getPropertyValue("NamedRanges"), UNO_QUERY_THROW);
            QStringList out;
            for (const OUString &n : names->getElementNames())
                out << qs(n);
            return out;
        });
    }
    std::optional<NamedRange> namedRange(const QString &name) const override
    {
        return guarded(app, [&]() -> std::optional<NamedRange> {
            Reference<container::XNameAccess> names(bookProps()->getPropertyValue("NamedRanges"), UNO_QUERY_THROW);
            if (!names->hasByName(ou(name)))
                return std::nullopt;
            Reference<sheet::XNamedRange> nr(names->getByName(ou(name)), UNO_QUERY_THROW);
            const QString content = qs(nr->getContent());
            const int dot = int(content.lastIndexOf(QLatin1Char('.')));
            if (dot < 0)
                return std::nullopt;
            QString sheet = content.left(dot);
            if (sheet.startsWith(QLatin1Char('$')))
                sheet.remove(0, 1);
            if (sheet.startsWith(QLatin1Char('\'')))
                sheet = sheet.mid(1, sheet.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
            QString cells = content.mid(dot + 1);
            cells.replace(QRegularExpression(QStringLiteral(":\\$?'?[^.:]*'?\\.")), QStringLiteral(":"));
            const auto r = parseAddress(cells);
            if (!r)
                return std::nullopt;
            return NamedRange{sheet, *r};
        });
    }
    void saveAs(const QString &target, FileFormat format) override
    {
        // A link is followed to the book it leads to, which is saved where it
        // is; the link stays. The book is named as it was asked for.
        const QString named = QFileInfo(target).absoluteFilePath();
        const QString full = bookFileOf(target);
        const QString cannot = QStringLiteral("ブックを保存できません: ") + named;
        bool hasData = true;
        if (format == FileFormat::Csv) {
            // The office would put "?" for what CP932 cannot hold; refuse instead.
            auto active = activeSheet();
            const CellRange u = active->usedRange();
            hasData = u.rows > 0;
            if (u.rows > 0)
                for (const QVariantList &row : active->values(absoluteAddress(u)))
                    for (const QVariant &v : row)
                        if (v.typeId() == QMetaType::QString &&
                            codec::fromSjis(codec::toSjis(v.toString())) != v.toString())
                            throw Error(QStringLiteral("CP932で表せない文字があります: ") + v.toString());
        }
        removeLeftoversBeside(full);
        if (QFileInfo(full).isFile()) {
            if (const QString reason = bookRefusalReason(full); !reason.isEmpty())
                throw BookRefused(cannot, reason);
            // A 97-2003 save over a book of another kind would convert it
            // under its old name, cut to what the older format holds. A file
            // that is no book (the office reads anything else as text) is
            // replaced as before.
            if (format == FileFormat::Excel97 && (full == path ? !isExcel97Book() : holdsAnotherKindOfBook(full)))
                throw BookRefused(cannot, notExcel97Book());
        }
        if (bookHeldByAnotherOffice(full, app->m_process.profileFolder()))
            throw Error(cannot + QLatin1Char('\r') + bookInUse());
        // Written in a folder of this program's beside the target and renamed
        // from there, so a reader never sees half a book; the office's own
        // temporary files go there too, and a save cut off by a kill leaves
        // nothing but that folder, which the next save takes away.
        const QString folder = saveFolderBeside(full);
        if (const int error = makeSaveFolder(folder))
            throw Error(cannot + QLatin1Char('\r') + saveFailureReason(full, QString(), error));
        const struct FolderGone {
            QString folder;
            ~FolderGone() { QDir(folder).removeRecursively(); }
        } gone{folder};
        const QString temp = folder + QLatin1Char('/') + QFileInfo(full).fileName();
        guarded(app, [&] {
            Reference<frame::XStorable> st(doc, UNO_QUERY_THROW);
            const OUString url = ou(fileUrl(temp));
            const char *filter = format == FileFormat::Csv    ? "Text - txt - csv (StarCalc)"
                                 : format == FileFormat::Xlsx ? "Calc MS Excel 2007 XML"
                                 : format == FileFormat::Ods  ? "calc8"
                                                              : "MS Excel 97";
            Sequence<beans::PropertyValue> args = seq<beans::PropertyValue>(
                {prop("FilterName", Any(OUString::createFromAscii(filter))), prop("Overwrite", Any(true))});
            if (format == FileFormat::Csv) {
                // comma, double quote, MS-932, from line 1; texts quoted only when they must be
                // ... and the active sheet by its number
                const QString options = QStringLiteral("44,34,60,1,,0,false,true,true,false,false,%1").arg(activeIndex + 1);
                args = seq<beans::PropertyValue>({prop("FilterName", Any(OUString::createFromAscii(filter))),
                                                  prop("FilterOptions", Any(ou(options))),
                                                  prop("Overwrite", Any(true))});
            }
            // The 97-2003 format keeps the charts, not their names.
            const QStringList marks = format == FileFormat::Csv ? QStringList() : markChartNames();
            try {
                st->storeToURL(url, args);
            } catch (const io::IOException &e) {
                unmarkChartNames(marks);
                // The shop is told why in its words; the office's own text
                // (in English, naming the temporary file) helps no one there.
                throw Error(cannot + QLatin1Char('\r') +
                            saveFailureReason(full, qs(e.Message), 0, trialSize(args, format)));
            } catch (...) {
                unmarkChartNames(marks);
                throw;
            }
            unmarkChartNames(marks);
        });
        if (format == FileFormat::Excel97) {
            const QString fault = putSheetPrintSettings(temp, guarded(app, [&] { return printSettingsBySheet(); }));
            if (!fault.isEmpty()) {
                throw Error(cannot + QLatin1Char('\r') + fault);
            }
        }
        QString written = temp;
        if (format == FileFormat::Csv) {
            // A CSV of one chosen sheet comes out with the sheet's name put before the extension.
            const QString stem = temp.left(temp.lastIndexOf(QLatin1Char('.'))) + QLatin1Char('-');
            const QFileInfoList found = QDir(QFileInfo(temp).absolutePath())
                                            .entryInfoList({QFileInfo(stem).fileName() + QLatin1Char('*')},
                                                           QDir::Files | QDir::Hidden, QDir::Time);
            if (!found.isEmpty())
                written = found.first().absoluteFilePath();
        }
        // The office may report a save as done that its full temporary folder
        // cut short: the file is read back before it replaces an older book.
        const QString fault = savedBookFault(written, format, format == FileFormat::Csv ? -1 : sheetCount(), hasData);
        if (!fault.isEmpty()) {
            // A book cut short mostly means a disk ran full: the target's, or
            // the one of the office's temporary folder.
            const QString reason = diskNearlyFull(QFileInfo(full).absolutePath()) ? saveFailureReason(full, QString())
                                   : diskNearlyFull(app->m_officeTemp)
                                       ? QStringLiteral("一時フォルダのディスクに空きがありません")
                                       : fault;
            throw Error(cannot + QLatin1Char('\r') + reason);
        }
        // A book saved in place keeps the file mode and group it had (the
        // owner too where this user may give it): the office makes its files
        // as its own.
        struct stat older;
        if (::stat(QFile::encodeName(full).constData(), &older) == 0) {
            const QByteArray file = QFile::encodeName(written);
            if (::chown(file.constData(), older.st_uid, older.st_gid) != 0 &&
                ::chown(file.constData(), uid_t(-1), older.st_gid) != 0) {
                // a group this user is no member of: the book gets the user's
            }
            ::chmod(file.constData(), older.st_mode & 07777);
        }
        // Another office may have opened the book while this one was writing
        // (a big book takes seconds): it is looked at again just before the
        // replace, and the book is then left to it.
        if (bookHeldByAnotherOffice(full, app->m_process.profileFolder()))
            throw Error(cannot + QLatin1Char('\r') + bookInUse());
        if (::rename(QFile::encodeName(written).constData(), QFile::encodeName(full).constData()) != 0) {
            const int error = errno;
            throw Error(cannot + QLatin1Char('\r') + saveFailureReason(full, QString(), error));
        }
        if (format != FileFormat::Csv) {
            path = full;
            bookName = QFileInfo(named).fileName();
            readFilter = QString::fromLatin1(format == FileFormat::Xlsx ? "Calc MS Excel 2007 XML"
                                             : format == FileFormat::Ods ? "calc8"
                                                                         : "MS Excel 97");
        }
    }
    bool isExcel97Book() const override { return isExcel97Filter(readFilter); }
    bool holdsAnotherKindOfBook(const QString &file)
    {
        const QString filter = guarded(app, [&] { return qs(app->detectedFilter(ou(fileUrl(file)))); });
        return !filter.isEmpty() && !isExcel97Filter(filter) && filter != QLatin1String("Text - txt - csv (StarCalc)");
    }
    static bool isExcel97Filter(const QString &filter)
    {
        return filter == QLatin1String("MS Excel 97") || filter == QLatin1String("MS Excel 97 Vorlage/Template");
    }
    // Makes the folder of a save afresh; the error number when it cannot be made.
    static int makeSaveFolder(const QString &folder)
    {
        const QByteArray f = QFile::encodeName(folder);
        if (::mkdir(f.constData(), 0700) == 0)
            return 0;
        // One of this program's earlier saves that failed before its end.
        struct stat st;
        if (errno == EEXIST && ::lstat(f.constData(), &st) == 0 && S_ISDIR(st.st_mode) && QDir(folder).removeRecursively() &&
            ::mkdir(f.constData(), 0700) == 0)
            return 0;
        return errno ? errno : EEXIST;
    }
    // The room the book takes, found by saving it once more where the office
    // keeps its own files; 0 when that fails too or comes out cut short.
    qint64 trialSize(const Sequence<beans::PropertyValue> &args, FileFormat format)
    {
        if (format == FileFormat::Csv) // comes out under a name of its own
            return 0;
        const QString trial = app->m_process.profileFolder() + QStringLiteral("/trialsave");
        qint64 size = 0;
        try {
            Reference<frame::XStorable>(doc, UNO_QUERY_THROW)->storeToURL(ou(fileUrl(trial)), args);
            if (savedBookFault(trial, format).isEmpty())
                size = QFileInfo(trial).size();
        } catch (const uno::Exception &) {
        }
        QFile::remove(trial);
        return size;
    }
    void printOut(const QString &printer, int copies, bool collate) override
    {
        guarded(app, [&] {
            if (printer.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
                Reference<frame::XStorable> st(doc, UNO_QUERY_THROW);
                Sequence<beans::PropertyValue> args = seq<beans::PropertyValue>({prop("FilterName", Any(OUString("calc_pdf_Export"))),
                                                    prop("Overwrite", Any(true))});
                st->storeToURL(ou(fileUrl(printer)), args);
                return;
            }
            Reference<view::XPrintable> pr(doc, UNO_QUERY_THROW);
            if (!printer.isEmpty())
                pr->setPrinter(seq<beans::PropertyValue>({prop("Name", Any(ou(printer)))}));
            pr->print(seq<beans::PropertyValue>({prop("CopyCount", Any(sal_Int16(copies))), prop("Collate", Any(collate)),
                                                 prop("Wait", Any(true))}));
        });
    }
    void close() override
    {
        dispose();
        app->forget(this);
    }

    Reference<beans::XPropertySet> bookProps() const { return Reference<beans::XPropertySet>(doc, UNO_QUERY_THROW); }
    Reference<sheet::XNamedRanges> namedRanges() const
    {
        return Reference<sheet::XNamedRanges>(bookProps()->getPropertyValue("NamedRanges"), UNO_QUERY_THROW);
    }

    // Each named chart as a defined name "TAVCHART<n>_<name as UTF-16 hex>"
    // referring to the cell at the chart's top left corner; returns the names
    // made, which are removed again once the book is stored.
    QStringList markChartNames()
    {
        QStringList marks;
        Reference<sheet::XNamedRanges> names = namedRanges();
        Reference<container::XIndexAccess> ia(sdoc->getSheets(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < ia->getCount(); ++i) {
            Reference<sheet::XSpreadsheet> sheet(ia->getByIndex(i), UNO_QUERY_THROW);
            const QString sheetName = qs(Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
            for (const Reference<drawing::XShape> &shape : chartShapes(sheet)) {
                const QString chart = chartNameOf(shape);
                const QPoint cell = cellNearest(sheet, shape->getPosition());
                const QString mark = QStringLiteral("%1%2_%3")
                                         .arg(QLatin1String(ChartMarkPrefix))
                                         .arg(marks.size() + 1)
                                         .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(chart.utf16()),
                                                                             chart.size() * 2)
                                                                      .toHex()));
                const QString content = QLatin1Char('$') + quotedSheet(sheetName) + QLatin1Char('.') +
                                        absoluteAddress(CellRange{cell.y() + 1, cell.x() + 1, 1, 1});
                if (names->hasByName(ou(mark)))
                    names->removeByName(ou(mark));
                names->addNewByName(ou(mark), ou(content), table::CellAddress(0, 0, 0), 0);
                marks << mark;
            }
        }
        return marks;
    }
    void unmarkChartNames(const QStringList &marks)
    {
        Reference<sheet::XNamedRanges> names = namedRanges();
        for (const QString &m : marks)
            if (names->hasByName(ou(m)))
                names->removeByName(ou(m));
    }
    // The names of an opened book's charts back from its marks: each goes to
    // the chart nearest to its cell on its sheet.
    void restoreChartNames()
    {
        Reference<sheet::XNamedRanges> names = namedRanges();
        QSet<QString> claimed;
        for (const OUString &n : names->getElementNames()) {
            const QString mark = qs(n);
            if (!mark.startsWith(QLatin1String(ChartMarkPrefix)))
                continue;
            const auto where = namedRange(mark);
            unmarkChartNames({mark});
            const QByteArray hex = mark.mid(mark.indexOf(QLatin1Char('_')) + 1).toLatin1();
            const QByteArray utf16 = QByteArray::fromHex(hex);
            if (!where || utf16.isEmpty() || utf16.size() % 2)
                continue;
            const QString chart(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
            std::shared_ptr<Sheet> sh = sheet(where->sheet);
            if (!sh)
                continue;
            const Reference<sheet::XSpreadsheet> &sheet = static_cast<OfficeSheet &>(*sh).s;
            awt::Point corner;
            Reference<beans::XPropertySet>(sheet->getCellByPosition(where->range.col - 1, where->range.row - 1), UNO_QUERY_THROW)
                ->getPropertyValue("Position") >>= corner;
            Reference<drawing::XShape> best;
            qint64 bestDistance = 2000; // 2 cm at most
            for (const Reference<drawing::XShape> &shape : chartShapes(sheet)) {
                const QString key = where->sheet + QLatin1Char('\n') + chartNameOf(shape);
                if (claimed.contains(key))
                    continue;
                const awt::Point p = shape->getPosition();
                const qint64 d = std::abs(qint64(p.X) - corner.X) + std::abs(qint64(p.Y) - corner.Y);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = shape;
                }
            }
            if (!best.is())
                continue;
            Reference<beans::XPropertySet>(best, UNO_QUERY_THROW)->setPropertyValue("Name", Any(ou(chart)));
            claimed.insert(where->sheet + QLatin1Char('\n') + chart);
        }
    }
    QString uniqueSheetName(const QString &wanted)
    {
        Reference<container::XNameAccess> na(sdoc->getSheets(), UNO_QUERY_THROW);
        if (!na->hasByName(ou(wanted)))
            return wanted;
        for (int i = 2;; ++i) {
            const QString n = wanted + QLatin1Char('_') + QString::number(i);
            if (!na->hasByName(ou(n)))
                return n;
        }
    }
    void dispose()
    {
        if (!doc.is())
            return;
        try {
            Reference<util::XCloseable> c(doc, UNO_QUERY);
            if (c.is())
                c->close(true);
            else
                doc->dispose();
        } catch (const uno::Exception &) {
        }
        doc.clear();
        sdoc.clear();
    }

    OfficeApplication *app;
    Reference<lang::XComponent> doc;
    Reference<sheet::XSpreadsheetDocument> sdoc;
    QString bookName;
    QString path;
    // The office's filter the book was read with or last saved in; empty for a new book.
    QString readFilter;
    int activeIndex = 0;
    // Print quality, draft and black-and-white by page style: the office's
    // page styles have no place for them, the saved 97-2003 book does.
    QHash<QString, SheetPrintSettings> printSettings;

    // Each sheet's, in the book's order, for the save.
    QList<SheetPrintSettings> printSettingsBySheet()
    {
        QList<SheetPrintSettings> out;
        if (printSettings.isEmpty())
            return out;
        Reference<container::XIndexAccess> ia(sdoc->getSheets(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < ia->getCount(); ++i) {
            OUString style;
            Reference<beans::XPropertySet>(ia->getByIndex(i), UNO_QUERY_THROW)->getPropertyValue("PageStyle") >>= style;
            out << printSettings.value(qs(style));
        }
        return out;
    }
};

std::shared_ptr<Workbook> OfficeApplication::workbook(const QString &name)
{
    live();
    for (const auto &b : m_books)
        if (b->bookName.compare(name, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

std::shared_ptr<Workbook> OfficeApplication::activeWorkbook()
{
    live();
    return m_active.lock();
}

QStringList OfficeApplication::workbookNames() const
{
    QStringList n;
    for (const auto &b : m_books)
        n << b->bookName;
    return n;
}

void OfficeApplication::forget(OfficeBook *b)
{
    for (int i = 0; i < m_books.size(); ++i)
        if (m_books[i].get() == b) {
            m_books.removeAt(i);
            return;
        }
}

void OfficeApplication::closeAll()
{
    const auto books = m_books;
    for (const auto &b : books)
        b->close();
}

void OfficeApplication::closeBooks()
{
    const auto books = m_books;
    m_books.clear();
    for (const auto &b : books)
        b->dispose();
    if (m_blankDir)
        m_blankDir.reset();
}

std::shared_ptr<Workbook> OfficeApplication::open(const QString &path, bool readOnly)
{
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("ブックを開けません: ") + path);
    // A link is followed: the book it leads to is opened, its lock looked at
    // and the book saved there, and the link stays.
    const QString full = bookFileOf(path);
    // A book already open is not loaded a second time: the open gives it again.
    for (const auto &b : m_books)
        if (b->path == full) {
            m_active = b;
            return b;
        }
    if (!readOnly) {
        removeLeftoversBeside(full);
        if (const QString reason = bookRefusalReason(full); !reason.isEmpty())
            throw BookRefused(QStringLiteral("ブックを開けません: ") + path, reason);
        // A book another office holds open would be replaced under it, and that
        // office would later save its older copy over ours.
        if (bookHeldByAnotherOffice(full, m_process.profileFolder()))
            throw Error(QStringLiteral("ブックを開けません: ") + path + QLatin1Char('\r') + bookInUse());
    }
    return guarded(this, [&]() -> std::shared_ptr<Workbook> {
        // The book is loaded as a model without any view: nothing of it is
        // ever painted, and painting hidden views is where the office is frail.
        const OUString url = ou(fileUrl(full));
        const OUString filter = detectedFilter(url);
        if (filter.isEmpty())
            throw Error(QStringLiteral("ブックを開けません: ") + path);
        Reference<lang::XComponent> doc(
            m_ctx->getServiceManager()->createInstanceWithContext("com.sun.star.sheet.SpreadsheetDocument", m_ctx), UNO_QUERY_THROW);
        try {
            Reference<frame::XLoadable>(doc, UNO_QUERY_THROW)
                ->load(seq<beans::PropertyValue>({prop("URL", Any(url)), prop("FilterName", Any(filter)),
                                                  prop("ReadOnly", Any(readOnly)), prop("MacroExecutionMode", Any(sal_Int16(0)))}));
        } catch (const uno::Exception &) {
            doc->dispose();
            throw Error(QStringLiteral("ブックを開けません: ") + path);
        }
        Reference<sheet::XSpreadsheetDocument> sd(doc, UNO_QUERY);
        if (!sd.is()) {
            if (doc.is())
                doc->dispose();
            throw Error(QStringLiteral("ブックを開けません: ") + path);
        }
        auto b = std::make_shared<OfficeBook>(this, doc, QFileInfo(path).fileName(), full);
        b->readFilter = qs(filter);
        b->restoreChartNames();
        // What the book's sheets print with beyond the office's page styles
        // stays with them, and goes into the book again when it is saved.
        if (b->isExcel97Book())
            if (const auto kept = sheetPrintSettings(full)) {
                Reference<container::XIndexAccess> ia(b->sdoc->getSheets(), UNO_QUERY_THROW);
                for (sal_Int32 i = 0; i < std::min<sal_Int32>(ia->getCount(), sal_Int32(kept->size())); ++i) {
                    OUString style;
                    Reference<beans::XPropertySet>(ia->getByIndex(i), UNO_QUERY_THROW)->getPropertyValue("PageStyle") >>= style;
                    b->printSettings.insert(qs(style), kept->at(i));
                }
            }
        m_books.append(b);
        m_active = b;
        return b;
    });
}

OUString OfficeApplication::detectedFilter(const OUString &url)
{
    Reference<document::XTypeDetection> detection(
        m_ctx->getServiceManager()->createInstanceWithContext("com.sun.star.document.TypeDetection", m_ctx), UNO_QUERY_THROW);
    Sequence<beans::PropertyValue> descriptor = seq<beans::PropertyValue>({prop("URL", Any(url))});
    const OUString type = detection->queryTypeByDescriptor(descriptor, true);
    OUString filter;
    if (!type.isEmpty()) {
        Sequence<beans::PropertyValue> typeProps;
        Reference<container::XNameAccess>(detection, UNO_QUERY_THROW)->getByName(type) >>= typeProps;
        for (const beans::PropertyValue &pv : typeProps)
            if (pv.Name == "PreferredFilter")
                pv.Value >>= filter;
    }
    return filter;
}

QString OfficeApplication::blankBook()
{
    if (m_blankDir && QFileInfo::exists(m_blankDir->filePath(QStringLiteral("blank.ods"))))
        return m_blankDir->filePath(QStringLiteral("blank.ods"));
    m_blankDir = std::make_unique<QTemporaryDir>();
    const QString path = m_blankDir->filePath(QStringLiteral("blank.ods"));
    Reference<lang::XComponent> doc(
        m_ctx->getServiceManager()->createInstanceWithContext("com.sun.star.sheet.SpreadsheetDocument", m_ctx), UNO_QUERY_THROW);
    Reference<frame::XLoadable>(doc, UNO_QUERY_THROW)->initNew();
    // A new book of the application prints no header or footer; the office's
    // own (sheet name, "Page 1") would end up in every saved book.
    Reference<container::XNameAccess> pageStyles(
        Reference<style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
    for (const OUString &name : pageStyles->getElementNames()) {
        Reference<beans::XPropertySet> style(pageStyles->getByName(name), UNO_QUERY_THROW);
        style->setPropertyValue("HeaderIsOn", Any(false));
        style->setPropertyValue("FooterIsOn", Any(false));
    }
    // A Japanese shop's books: cells in its usual font (as this system has
    // it) and Japanese as the language, not the office's Western defaults.
    Reference<container::XNameAccess> cellStyles(
        Reference<style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("CellStyles"), UNO_QUERY_THROW);
    Reference<beans::XPropertySet> cells(cellStyles->getByName("Default"), UNO_QUERY_THROW);
    setShopFace(cells);
    Reference<beans::XPropertySet> docProps(doc, UNO_QUERY_THROW);
    docProps->setPropertyValue("CharLocale", Any(japanese()));
    docProps->setPropertyValue("CharLocaleAsian", Any(japanese()));
    Reference<frame::XStorable>(doc, UNO_QUERY_THROW)
        ->storeToURL(ou(fileUrl(path)), seq<beans::PropertyValue>({prop("FilterName", Any(OUString("calc8")))}));
    doc->dispose();
    return path;
}

std::shared_ptr<Workbook> OfficeApplication::add()
{
    return guarded(this, [&]() -> std::shared_ptr<Workbook> {
        const QString blank = blankBook();
        Reference<lang::XComponent> doc(
            m_ctx->getServiceManager()->createInstanceWithContext("com.sun.star.sheet.SpreadsheetDocument", m_ctx), UNO_QUERY_THROW);
        Reference<frame::XLoadable>(doc, UNO_QUERY_THROW)
            ->load(seq<beans::PropertyValue>({prop("URL", Any(ou(fileUrl(blank)))), prop("FilterName", Any(OUString("calc8")))}));
        // The office's own format keeps no character set of a font: the
        // cells' is given again.
        Reference<container::XNameAccess> cellStyles(
            Reference<style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("CellStyles"), UNO_QUERY_THROW);
        setShopFace(Reference<beans::XPropertySet>(cellStyles->getByName("Default"), UNO_QUERY_THROW));
        auto b = std::make_shared<OfficeBook>(this, doc, QStringLiteral("Book") + QString::number(++m_untitled), QString());
        // A new book has one sheet, as the writers expect.
        Reference<container::XIndexAccess> ia(b->sdoc->getSheets(), UNO_QUERY_THROW);
        Reference<sheet::XSpreadsheets> ss = b->sdoc->getSheets();
        while (ia->getCount() > 1)
            ss->removeByName(Reference<container::XNamed>(ia->getByIndex(ia->getCount() - 1), UNO_QUERY_THROW)->getName());
        m_books.append(b);
        m_active = b;
        return b;
    });
}

// ---- Sheet operations ---------------------------------------------------------------

namespace {

CellRange OfficeSheet::rangeOf(const QString &address) const
{
    if (auto r = parseAddress(address))
        return *r;
    if (auto n = book->namedRange(address))
        return n->range;
    throw Error(QStringLiteral("セル範囲が正しくありません: ") + address);
}

int OfficeSheet::index() const
{
    return guarded(app, [&] { return int(sheetIndex()) + 1; });
}

void OfficeSheet::activate()
{
    // Books have no view: the active sheet is the one remembered here.
    guarded(app, [&] { book->activeIndex = sheetIndex(); });
}

void OfficeSheet::remove()
{
    guarded(app, [&] {
        if (book->sheetCount() <= 1)
            throw Error(QStringLiteral("ブックの最後のシートは削除できません"));
        book->sdoc->getSheets()->removeByName(ou(name()));
    });
}

// A sheet copied into another book prints as it did (header, footer, paper,
// fitting, print area): the office would give the copy the target book's
// default page style, so a copy of the source's style goes with it. The name
// of that copy.
QString carryPageStyle(const Reference<sheet::XSpreadsheet> &from, const Reference<lang::XComponent> &fromDoc,
                    const Reference<sheet::XSpreadsheet> &to, const Reference<lang::XComponent> &toDoc)
{
    auto stylesOf = [](const Reference<lang::XComponent> &doc) {
        return Reference<container::XNameContainer>(
            Reference<style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("PageStyles"),
            UNO_QUERY_THROW);
    };
    OUString name;
    Reference<beans::XPropertySet>(from, UNO_QUERY_THROW)->getPropertyValue("PageStyle") >>= name;
    Reference<beans::XPropertySet> source(stylesOf(fromDoc)->getByName(name), UNO_QUERY_THROW);
    Reference<container::XNameContainer> targetStyles = stylesOf(toDoc);
    OUString copyName = name;
    for (int i = 2; targetStyles->hasByName(copyName); ++i)
        copyName = name + "_" + OUString::number(i);
    Reference<style::XStyle> style(
        Reference<lang::XMultiServiceFactory>(toDoc, UNO_QUERY_THROW)->createInstance("com.sun.star.style.PageStyle"),
        UNO_QUERY_THROW);
    targetStyles->insertByName(copyName, Any(style));
    Reference<beans::XPropertySet> target(style, UNO_QUERY_THROW);
    for (const beans::Property &p : source->getPropertySetInfo()->getProperties()) {
        if (p.Attributes & beans::PropertyAttribute::READONLY)
            continue;
        try {
            target->setPropertyValue(p.Name, source->getPropertyValue(p.Name));
        } catch (const uno::Exception &) {
            // a property only the source's kind of book has
        }
    }
    Reference<beans::XPropertySet>(to, UNO_QUERY_THROW)->setPropertyValue("PageStyle", Any(copyName));

    // The print area and the print titles belong to the sheet, and stay behind too.
    Reference<sheet::XPrintAreas> fromAreas(from, UNO_QUERY_THROW), toAreas(to, UNO_QUERY_THROW);
    const sal_Int16 toSheet = Reference<sheet::XCellRangeAddressable>(to, UNO_QUERY_THROW)->getRangeAddress().Sheet;
    Sequence<table::CellRangeAddress> areas = fromAreas->getPrintAreas();
    for (sal_Int32 i = 0; i < areas.getLength(); ++i)
        areas.getArray()[i].Sheet = toSheet;
    toAreas->setPrintAreas(areas);
    for (const bool rows : {true, false}) {
        table::CellRangeAddress a = rows ? fromAreas->getTitleRows() : fromAreas->getTitleColumns();
        a.Sheet = toSheet;
        if (rows ? fromAreas->getPrintTitleRows() : fromAreas->getPrintTitleColumns()) {
            rows ? toAreas->setTitleRows(a) : toAreas->setTitleColumns(a);
            rows ? toAreas->setPrintTitleRows(true) : toAreas->setPrintTitleColumns(true);
        }
    }
    return qs(copyName);
}

std::shared_ptr<Sheet> OfficeSheet::copyTo(Sheet &target, int after)
{
    auto *t = dynamic_cast<OfficeSheet *>(&target);
    if (!t || t->app != app)
        throw Error(QStringLiteral("シートをコピーできません"));
    return guarded(app, [&]() -> std::shared_ptr<Sheet> {
        const sal_Int16 pos = sal_Int16(t->sheetIndex() + after);
        const QString wanted = name();
        Reference<sheet::XSpreadsheets2> dest(t->book->sdoc->getSheets(), UNO_QUERY_THROW);
        const QString newName = t->book->uniqueSheetName(wanted);
        sal_Int32 at;
        if (t->book == book) {
            dest->copyByName(ou(wanted), ou(newName), pos);
            at = pos;
        } else {
            at = dest->importSheet(book->sdoc, ou(wanted), pos);
        }
        Reference<container::XIndexAccess> ia(dest, UNO_QUERY_THROW);
        Reference<sheet::XSpreadsheet> copy(ia->getByIndex(at), UNO_QUERY_THROW);
        if (t->book != book) {
            const QString style = carryPageStyle(s, book->doc, copy, t->book->doc);
            const auto kept = book->printSettings.find(pageStyleName());
            if (kept != book->printSettings.end())
                t->book->printSettings.insert(style, kept.value());
        }
        Reference<container::XNamed> named(copy, UNO_QUERY_THROW);
        if (qs(named->getName()) != newName && !t->book->sheet(newName))
            named->setName(ou(newName));
        auto result = std::make_shared<OfficeSheet>(app, t->book, copy);
        result->activate();
        return result;
    });
}

// A formula as the workbooks write it (Excel's notation, arguments apart by
// ",") in the notation the office's programming interface reads, where
// arguments stand apart by ";". Commas inside texts and quoted sheet names
// stay.
QString apiFormula(const QString &formula)
{
    QString out = formula;
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(',')) {
            out[i] = QLatin1Char(';');
        }
    }
    return out;
}

void OfficeSheet::setValues(const QString &range, const Table &values)
{
    const CellRange r = rangeOf(range);
    guarded(app, [&] {
        Reference<table::XCellRange> cells = s->getCellRangeByPosition(r.col - 1, r.row - 1, r.lastCol() - 1, r.lastRow() - 1);
        Sequence<Sequence<Any>> data(r.rows);
        QList<QPair<QPoint, QString>> formulas;
        auto *rows = data.getArray();
        for (int i = 0; i < r.rows; ++i) {
            Sequence<Any> row(r.cols);
            Any *cellsOut = row.getArray();
            for (int j = 0; j < r.cols; ++j) {
                QVariant v;
                if (i < values.size() && j < values[i].size())
                    v = values[i][j];
                const int type = v.typeId();
                if (!v.isValid() || v.isNull()) {
                    cellsOut[j] <<= OUString();
                } else if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong ||
                           type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float ||
                           type == QMetaType::Short) {
                    cellsOut[j] <<= v.toDouble();
                } else if (type == QMetaType::Bool) {
                    cellsOut[j] <<= (v.toBool() ? 1.0 : 0.0);
                } else {
                    // A text goes in as a text cell, whatever it looks like;
                    // one starting with "=" is a formula unless its own cell
                    // carries the text format.
                    const QString text = v.toString();
                    if (text.startsWith(QLatin1Char('=')) && text.size() > 1 &&
                        numberFormat(absoluteAddress(CellRange{r.row + i, r.col + j, 1, 1})) != QLatin1String("@")) {
                        formulas.append({QPoint(j, i), text});
                        cellsOut[j] <<= OUString();
                    } else {
                        cellsOut[j] <<= ou(text);
                    }
                }
            }
            rows[i] = row;
        }
        Reference<sheet::XCellRangeData>(cells, UNO_QUERY_THROW)->setDataArray(data);
        for (const auto &f : formulas)
            cells->getCellByPosition(f.first.x(), f.first.y())->setFormula(ou(apiFormula(f.second)));
    });
}

Table OfficeSheet::values(const QString &range) const
{
    const CellRange r = rangeOf(range);
    return guarded(app, [&] {
        Reference<table::XCellRange> cells = s->getCellRangeByPosition(r.col - 1, r.row - 1, r.lastCol() - 1, r.lastRow() - 1);
        const Sequence<Sequence<Any>> data = Reference<sheet::XCellRangeData>(cells, UNO_QUERY_THROW)->getDataArray();
        Table t;
        for (const Sequence<Any> &row : data) {
            QVariantList out;
            for (const Any &a : row) {
                double d;
                OUString str;
                if (a >>= d) {
                    if (std::floor(d) == d && std::abs(d) < 1e15)
                        out << QVariant(qint64(d));
                    else
                        out << d;
                } else if ((a >>= str) && !str.isEmpty()) {
                    out << qs(str);
                } else {
                    out << QVariant();
                }
            }
            t << out;
        }
        return t;
    });
}

void OfficeSheet::setNumberFormat(const QString &range, const QString &format)
{
    guarded(app, [&] {
        Reference<util::XNumberFormats> formats =
            Reference<util::XNumberFormatsSupplier>(book->doc, UNO_QUERY_THROW)->getNumberFormats();
        sal_Int32 key = formats->queryKey(ou(format), japanese(), false);
        if (key < 0)
            key = formats->addNew(ou(format), japanese());
        props(range)->setPropertyValue("NumberFormat", Any(key));
    });
}

QString OfficeSheet::numberFormat(const QString &cell) const
{
    return guarded(app, [&] {
        sal_Int32 key = 0;
        props(cell)->getPropertyValue("NumberFormat") >>= key;
        Reference<util::XNumberFormats> formats =
            Reference<util::XNumberFormatsSupplier>(book->doc, UNO_QUERY_THROW)->getNumberFormats();
        OUString code;
        formats->getByKey(key)->getPropertyValue("FormatString") >>= code;
        const QString c = qs(code);
        return c == QLatin1String("General") || c == QStringLiteral("G/標準") ? QString() : c;
    });
}

void OfficeSheet::addHyperlink(const QString &cell, const QString &subAddress, const QString &textToDisplay)
{
    const CellRange r = rangeOf(cell);
    guarded(app, [&] {
        Reference<lang::XMultiServiceFactory> f(book->doc, UNO_QUERY_THROW);
        Reference<beans::XPropertySet> field(f->createInstance("com.sun.star.text.TextField.URL"), UNO_QUERY_THROW);
        const QString shown = textToDisplay.startsWith(QLatin1Char('\'')) ? textToDisplay.mid(1) : textToDisplay;
        field->setPropertyValue("URL", Any(ou(calcLinkOfSubAddress(subAddress))));
        field->setPropertyValue("Representation", Any(ou(shown)));
        Reference<table::XCell> c = s->getCellByPosition(r.col - 1, r.row - 1);
        Reference<text::XText> text(c, UNO_QUERY_THROW);
        text->setString(OUString());
        Reference<text::XTextCursor> cursor = text->createTextCursor();
        text->insertTextContent(Reference<text::XTextRange>(cursor, UNO_QUERY_THROW),
                                Reference<text::XTextContent>(field, UNO_QUERY_THROW), false);
    });
}

QString OfficeSheet::hyperlink(const QString &cell) const
{
    const CellRange r = rangeOf(cell);
    return guarded(app, [&] {
        Reference<table::XCell> c = s->getCellByPosition(r.col - 1, r.row - 1);
        Reference<text::XTextFieldsSupplier> fs(c, UNO_QUERY_THROW);
        Reference<container::XEnumeration> e = fs->getTextFields()->createEnumeration();
        while (e->hasMoreElements()) {
            Reference<beans::XPropertySet> f(e->nextElement(), UNO_QUERY);
            OUString url;
            if (f.is() && (f->getPropertyValue("URL") >>= url))
                return subAddressOfCalcLink(qs(url));
        }
        return QString();
    });
}

// ---- Page setup -------------------------------------------------------------------

QString OfficeSheet::pageStyleName() const
{
    OUString styleName;
    Reference<beans::XPropertySet>(s, UNO_QUERY_THROW)->getPropertyValue("PageStyle") >>= styleName;
    return qs(styleName);
}

Reference<beans::XPropertySet> OfficeSheet::pageStyle() const
{
    Reference<container::XNameAccess> families =
        Reference<style::XStyleFamiliesSupplier>(book->doc, UNO_QUERY_THROW)->getStyleFamilies();
    Reference<container::XNameAccess> pages(families->getByName("PageStyles"), UNO_QUERY_THROW);
    return Reference<beans::XPropertySet>(pages->getByName(ou(pageStyleName())), UNO_QUERY_THROW);
}

// The look of a stretch of header text, as the codes of a 97-2003 header set it.
struct HeaderLook {
    bool on[7] = {}; // B I U E S X Y
    QString font;    // empty: the header's own
    int size = 0;    // points; 0: the header's own
};
constexpr char HeaderLookCodes[] = "BIUESXY";

// What a header's text is in where its codes name no font or size: the
// book's own font, as in the application, so the saved book's header names
// neither.
struct HeaderOwn {
    QString face;
    float size = 10;
};
HeaderOwn headerOwn(const Reference<lang::XComponent> &doc)
{
    Reference<container::XNameAccess> cellStyles(
        Reference<style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("CellStyles"), UNO_QUERY_THROW);
    Reference<beans::XPropertySet> standard(cellStyles->getByName("Default"), UNO_QUERY_THROW);
    HeaderOwn own;
    OUString face;
    standard->getPropertyValue("CharFontNameAsian") >>= face;
    standard->getPropertyValue("CharHeightAsian") >>= own.size;
    own.face = face.isEmpty() ? shopFace() : qs(face);
    return own;
}

// The fields of a header: the code, the office's service and, for the file
// name, the form it shows.
struct HeaderField {
    char code;
    const char *service;
    sal_Int16 fileFormat; // -1: not a file name; 1 folder, 2 name
};
constexpr HeaderField headerFields[] = {
    {'F', "com.sun.star.text.TextField.FileName", 2}, {'Z', "com.sun.star.text.TextField.FileName", 1},
    {'A', "com.sun.star.text.TextField.SheetName", -1}, {'P', "com.sun.star.text.TextField.PageNumber", -1},
    {'N', "com.sun.star.text.TextField.PageCount", -1}, {'D', "com.sun.star.text.TextField.DateTime", -1},
    {'T', "com.sun.star.text.TextField.DateTime", -1},
};

void setHeaderLook(const Reference<beans::XPropertySet> &range, const HeaderLook &look, const HeaderOwn &own)
{
    setShopFace(range, look.font.isEmpty() ? own.face : look.font);
    const Any weight(float(look.on[0] ? awt::FontWeight::BOLD : awt::FontWeight::NORMAL));
    const Any posture(look.on[1] ? awt::FontSlant_ITALIC : awt::FontSlant_NONE);
    for (const char *n : {"CharWeight", "CharWeightAsian"})
        range->setPropertyValue(OUString::createFromAscii(n), weight);
    for (const char *n : {"CharPosture", "CharPostureAsian"})
        range->setPropertyValue(OUString::createFromAscii(n), posture);
    range->setPropertyValue("CharUnderline", Any(sal_Int16(look.on[3] ? awt::FontUnderline::DOUBLE
                                                          : look.on[2] ? awt::FontUnderline::SINGLE
                                                                       : awt::FontUnderline::NONE)));
    range->setPropertyValue("CharStrikeout", Any(sal_Int16(look.on[4] ? awt::FontStrikeout::SINGLE : awt::FontStrikeout::NONE)));
    range->setPropertyValue("CharEscapement", Any(sal_Int16(look.on[5] ? 33 : look.on[6] ? -33 : 0)));
    range->setPropertyValue("CharEscapementHeight", Any(sal_Int8(look.on[5] || look.on[6] ? 58 : 100)));
    for (const char *n : {"CharHeight", "CharHeightAsian"})
        range->setPropertyValue(OUString::createFromAscii(n), Any(look.size > 0 ? float(look.size) : own.size));
}

// Header and footer texts carry the codes of a 97-2003 header: the office
// holds the fields as fields and the looks as the text's own.
void putHeaderText(const Reference<lang::XMultiServiceFactory> &factory, const Reference<text::XText> &text,
                   const QString &codes, const HeaderOwn &own)
{
    text->setString(OUString());
    Reference<text::XTextCursor> cursor = text->createTextCursor();
    Reference<text::XTextRange> at(cursor, UNO_QUERY_THROW);
    HeaderLook look;
    sal_Int32 length = 0;
    // What was put last takes the look in force.
    auto looked = [&](sal_Int32 from) {
        if (length == from)
            return;
        Reference<text::XTextCursor> c = text->createTextCursor();
        c->gotoStart(false);
        c->goRight(sal_Int16(from), false);
        c->gotoEnd(true);
        setHeaderLook(Reference<beans::XPropertySet>(c, UNO_QUERY_THROW), look, own);
    };
    for (const HeaderPiece &piece : headerPieces(codes)) {
        const sal_Int32 from = length;
        if (piece.code == 0) {
            cursor->gotoEnd(false);
            text->insertString(at, ou(piece.text), false);
            length += sal_Int32(piece.text.size());
            looked(from);
            continue;
        }
        if (const char *l = std::strchr(HeaderLookCodes, piece.code)) {
            look.on[l - HeaderLookCodes] = !look.on[l - HeaderLookCodes];
            if (piece.code == 'U' || piece.code == 'E')
                look.on[piece.code == 'U' ? 3 : 2] = false;
            if (piece.code == 'X' || piece.code == 'Y')
                look.on[piece.code == 'X' ? 6 : 5] = false;
            continue;
        }
        if (piece.code == '"') {
            // "name,style": the style's words in either language.
            const QString name = piece.text.section(QLatin1Char(','), 0, 0).trimmed();
            const QString style = piece.text.section(QLatin1Char(','), 1).trimmed();
            if (!name.isEmpty() && name != QLatin1String("-"))
                look.font = name;
            look.on[0] = style.contains(QLatin1String("Bold"), Qt::CaseInsensitive) || style.contains(QStringLiteral("太字"));
            look.on[1] = style.contains(QLatin1String("Italic"), Qt::CaseInsensitive) || style.contains(QStringLiteral("斜体"));
            continue;
        }
        if (piece.code == '#') {
            look.size = std::clamp(piece.text.toInt(), 1, 409);
            continue;
        }
        for (const HeaderField &f : headerFields) {
            if (f.code != piece.code)
                continue;
            Reference<text::XTextContent> field(factory->createInstance(OUString::createFromAscii(f.service)), UNO_QUERY_THROW);
            Reference<beans::XPropertySet> fp(field, UNO_QUERY);
            if (fp.is() && f.fileFormat >= 0)
                fp->setPropertyValue("FileFormat", Any(f.fileFormat));
            if (fp.is() && (f.code == 'D' || f.code == 'T'))
                fp->setPropertyValue("IsDate", Any(f.code == 'D'));
            cursor->gotoEnd(false);
            text->insertTextContent(at, field, false);
            ++length;
            looked(from);
        }
    }
}

// The codes of a field of a header; empty for a field a 97-2003 header has no code for.
QString headerFieldCodes(const Reference<beans::XPropertySet> &portion)
{
    Reference<lang::XServiceInfo> f(portion->getPropertyValue("TextField"), UNO_QUERY);
    if (!f.is())
        return QString();
    Reference<beans::XPropertySet> fp(f, UNO_QUERY);
    if (f->supportsService("com.sun.star.text.TextField.FileName")) {
        sal_Int16 form = 2;
        if (fp.is())
            fp->getPropertyValue("FileFormat") >>= form;
        return form == 0 ? QStringLiteral("&Z&F") : form == 1 ? QStringLiteral("&Z") : QStringLiteral("&F");
    }
    if (f->supportsService("com.sun.star.text.TextField.DateTime")) {
        bool date = true;
        if (fp.is())
            fp->getPropertyValue("IsDate") >>= date;
        return date ? QStringLiteral("&D") : QStringLiteral("&T");
    }
    for (const HeaderField &h : headerFields)
        if (h.fileFormat < 0 && h.code != 'D' && h.code != 'T' && f->supportsService(OUString::createFromAscii(h.service)))
            return headerCode(HeaderPiece{h.code, QString()});
    return QString();
}

// The look of a stretch of header text; the face and size only where they
// are not the header's own.
HeaderLook headerLookOf(const Reference<beans::XPropertySet> &portion, const HeaderOwn &own)
{
    HeaderLook look;
    float weight = 0, height = 0;
    awt::FontSlant slant = awt::FontSlant_NONE;
    sal_Int16 underline = 0, strike = 0, escapement = 0;
    OUString font;
    portion->getPropertyValue("CharWeightAsian") >>= weight;
    portion->getPropertyValue("CharPostureAsian") >>= slant;
    portion->getPropertyValue("CharUnderline") >>= underline;
    portion->getPropertyValue("CharStrikeout") >>= strike;
    portion->getPropertyValue("CharEscapement") >>= escapement;
    portion->getPropertyValue("CharFontNameAsian") >>= font;
    portion->getPropertyValue("CharHeightAsian") >>= height;
    look.on[0] = weight > awt::FontWeight::NORMAL;
    look.on[1] = slant != awt::FontSlant_NONE;
    look.on[2] = underline != awt::FontUnderline::NONE && underline != awt::FontUnderline::DOUBLE;
    look.on[3] = underline == awt::FontUnderline::DOUBLE;
    look.on[4] = strike != awt::FontStrikeout::NONE;
    look.on[5] = escapement > 0;
    look.on[6] = escapement < 0;
    if (qs(font) != own.face)
        look.font = qs(font);
    if (std::abs(height - own.size) > 0.01f)
        look.size = int(std::lround(height));
    return look;
}

// The codes that turn one look into the next.
QString headerLookCodes(HeaderLook &was, const HeaderLook &now, const HeaderOwn &own)
{
    QString out;
    if (now.font != was.font) {
        out += headerCode(HeaderPiece{'"', (now.font.isEmpty() ? own.face : now.font) + QStringLiteral(",標準")});
        was.on[0] = was.on[1] = false;
    }
    if (now.size != was.size && now.size > 0)
        out += headerCode(HeaderPiece{'#', QString::number(now.size)});
    for (int i = 0; i < 7; ++i)
        if (now.on[i] != was.on[i])
            out += headerCode(HeaderPiece{HeaderLookCodes[i], QString()});
    was = now;
    return out;
}

QString headerCodes(const Reference<text::XText> &text, const HeaderOwn &own)
{
    QString out;
    Reference<container::XEnumerationAccess> paras(text, UNO_QUERY);
    if (!paras.is())
        return headerCode(HeaderPiece{0, qs(text->getString())});
    Reference<container::XEnumeration> pe = paras->createEnumeration();
    bool firstPara = true;
    HeaderLook was;
    while (pe->hasMoreElements()) {
        Reference<container::XEnumerationAccess> para(pe->nextElement(), UNO_QUERY);
        if (!para.is())
            continue;
        if (!firstPara)
            out += QLatin1Char('\n');
        firstPara = false;
        Reference<container::XEnumeration> portions = para->createEnumeration();
        while (portions->hasMoreElements()) {
            Reference<beans::XPropertySet> portion(portions->nextElement(), UNO_QUERY);
            Reference<text::XTextRange> range(portion, UNO_QUERY);
            OUString kind;
            portion->getPropertyValue("TextPortionType") >>= kind;
            const QString field = kind == "TextField" ? headerFieldCodes(portion) : QString();
            const QString plain = range.is() && field.isEmpty() ? qs(range->getString()) : QString();
            if (field.isEmpty() && plain.isEmpty())
                continue;
            out += headerLookCodes(was, headerLookOf(portion, own), own);
            out += field.isEmpty() ? headerCode(HeaderPiece{0, plain}) : field;
        }
    }
    return out;
}

struct HeaderSpot {
    const char *content; // page style property
    const char *onFlag;
    int part;            // 0 left, 1 centre, 2 right
};
const QHash<QString, HeaderSpot> &headerSpots()
{
    static const QHash<QString, HeaderSpot> spots = {
        {QStringLiteral("LeftHeader"), {"RightPageHeaderContent", "HeaderIsOn", 0}},
        {QStringLiteral("CenterHeader"), {"RightPageHeaderContent", "HeaderIsOn", 1}},
        {QStringLiteral("RightHeader"), {"RightPageHeaderContent", "HeaderIsOn", 2}},
        {QStringLiteral("LeftFooter"), {"RightPageFooterContent", "FooterIsOn", 0}},
        {QStringLiteral("CenterFooter"), {"RightPageFooterContent", "FooterIsOn", 1}},
        {QStringLiteral("RightFooter"), {"RightPageFooterContent", "FooterIsOn", 2}},
    };
    return spots;
}

Reference<text::XText> partText(const Reference<sheet::XHeaderFooterContent> &c, int part)
{
    return part == 0 ? c->getLeftText() : part == 1 ? c->getCenterText() : c->getRightText();
}

// The office counts a header's room (a footer's) inside the top margin (the
// bottom one), a 97-2003 book outside it: the book's margin is where the page's
// body begins (ends), in 1/100 mm here.
sal_Int32 bodyEdge(const Reference<beans::XPropertySet> &st, bool top)
{
    sal_Int32 m = 0, h = 0;
    bool on = false;
    st->getPropertyValue(top ? OUString("TopMargin") : OUString("BottomMargin")) >>= m;
    st->getPropertyValue(top ? OUString("HeaderIsOn") : OUString("FooterIsOn")) >>= on;
    if (on)
        st->getPropertyValue(top ? OUString("HeaderHeight") : OUString("FooterHeight")) >>= h;
    return m + h;
}

// Puts the body's edge there. A header keeps its place and takes the room up
// to the body, in a fixed height (the office would size it by its text and
// move the body); one that would not fit keeps its height and moves closer to
// the paper's edge.
void setBodyEdge(const Reference<beans::XPropertySet> &st, bool top, sal_Int32 edge)
{
    const OUString margin = top ? OUString("TopMargin") : OUString("BottomMargin");
    const OUString height = top ? OUString("HeaderHeight") : OUString("FooterHeight");
    bool on = false;
    st->getPropertyValue(top ? OUString("HeaderIsOn") : OUString("FooterIsOn")) >>= on;
    if (!on) {
        st->setPropertyValue(margin, Any(edge));
        return;
    }
    sal_Int32 m = 0, h = 0;
    st->getPropertyValue(margin) >>= m;
    st->getPropertyValue(height) >>= h;
    st->setPropertyValue(top ? OUString("HeaderIsDynamicHeight") : OUString("FooterIsDynamicHeight"), Any(false));
    if (edge - m <= 0) {
        m = std::max<sal_Int32>(0, edge - h);
        st->setPropertyValue(margin, Any(m));
    }
    st->setPropertyValue(height, Any(sal_Int32(edge - m)));
}

// A header (footer) that comes or goes leaves the body where it was.
void keepBodyEdge(const Reference<beans::XPropertySet> &st, bool header, bool on)
{
    const OUString isOn = header ? OUString("HeaderIsOn") : OUString("FooterIsOn");
    bool was = false;
    st->getPropertyValue(isOn) >>= was;
    if (was == on)
        return;
    const sal_Int32 edge = bodyEdge(st, header);
    st->setPropertyValue(isOn, Any(on));
    setBodyEdge(st, header, edge);
}

QString titleRange(const table::CellRangeAddress &a, bool rows)
{
    if (rows)
        return QStringLiteral("$%1:$%2").arg(a.StartRow + 1).arg(a.EndRow + 1);
    return QStringLiteral("$%1:$%2").arg(columnLetters(a.StartColumn + 1), columnLetters(a.EndColumn + 1));
}

QVariant OfficeSheet::pageSetup(const QString &p) const
{
    return guarded(app, [&]() -> QVariant {
        if (p == QLatin1String("PrintQuality") || p == QLatin1String("Draft") || p == QLatin1String("BlackAndWhite")) {
            const SheetPrintSettings kept = book->printSettings.value(pageStyleName());
            if (p == QLatin1String("Draft"))
                return kept.draft.value_or(false);
            if (p == QLatin1String("BlackAndWhite"))
                return kept.blackAndWhite.value_or(false);
            const auto q = kept.quality.value_or(std::pair<int, int>(DefaultPrintQuality, DefaultPrintQuality));
            return QVariantList{q.first, q.second};
        }
        Reference<beans::XPropertySet> st = pageStyle();
        auto boolOf = [&](const char *n) {
            bool b = false;
            st->getPropertyValue(OUString::createFromAscii(n)) >>= b;
            return QVariant(b);
        };
        auto margin = [&](const char *n) {
            sal_Int32 v = 0;
            st->getPropertyValue(OUString::createFromAscii(n)) >>= v;
            return QVariant(std::round(v / HundredthMmPerPoint * 100) / 100);
        };
        if (headerSpots().contains(p)) {
            const HeaderSpot spot = headerSpots().value(p);
            Reference<sheet::XHeaderFooterContent> c(st->getPropertyValue(OUString::createFromAscii(spot.content)), UNO_QUERY_THROW);
            bool on = false;
            st->getPropertyValue(OUString::createFromAscii(spot.onFlag)) >>= on;
            return on ? headerCodes(partText(c, spot.part), headerOwn(book->doc)) : QString();
        }
        if (p == QLatin1String("LeftMargin")) return margin("LeftMargin");
        if (p == QLatin1String("RightMargin")) return margin("RightMargin");
        if (p == QLatin1String("TopMargin") || p == QLatin1String("BottomMargin"))
            return QVariant(std::round(bodyEdge(st, p == QLatin1String("TopMargin")) / HundredthMmPerPoint * 100) / 100);
        if (p == QLatin1String("HeaderMargin")) return margin("HeaderBodyDistance");
        if (p == QLatin1String("FooterMargin")) return margin("FooterBodyDistance");
        if (p == QLatin1String("PrintHeadings")) return boolOf("PrintHeaders");
        if (p == QLatin1String("PrintGridlines")) return boolOf("PrintGrid");
        if (p == QLatin1String("PrintComments")) {
            bool b = false;
            st->getPropertyValue("PrintAnnotations") >>= b;
            return b ? 1 : -4142;
        }
        if (p == QLatin1String("CenterHorizontally")) return boolOf("CenterHorizontally");
        if (p == QLatin1String("CenterVertically")) return boolOf("CenterVertically");
        if (p == QLatin1String("Orientation")) {
            bool land = false;
            st->getPropertyValue("IsLandscape") >>= land;
            return land ? 2 : 1;
        }
        if (p == QLatin1String("PaperSize")) {
            sal_Int32 w = 0, h = 0;
            st->getPropertyValue("Width") >>= w;
            st->getPropertyValue("Height") >>= h;
            const int sw = std::min(w, h), sh = std::max(w, h);
            for (const PaperSize &pp : paperSizes())
                if (std::abs(pp.width - sw) < 100 && std::abs(pp.height - sh) < 100)
                    return pp.code;
            return 256; // a size of its own
        }
        if (p == QLatin1String("FirstPageNumber")) {
            sal_Int16 n = 0;
            st->getPropertyValue("FirstPageNumber") >>= n;
            return n == 0 ? -4105 : int(n);
        }
        if (p == QLatin1String("Order")) {
            bool down = true;
            st->getPropertyValue("PrintDownFirst") >>= down;
            return down ? 1 : 2;
        }
        if (p == QLatin1String("Zoom")) {
            sal_Int16 z = 100;
            st->getPropertyValue("PageScale") >>= z;
            return int(z);
        }
        if (p == QLatin1String("FitToPagesWide") || p == QLatin1String("FitToPagesTall")) {
            sal_Int16 n = 0;
            st->getPropertyValue(p == QLatin1String("FitToPagesWide") ? OUString("ScaleToPagesX") : OUString("ScaleToPagesY")) >>= n;
            return int(n);
        }
        if (p == QLatin1String("PrintArea")) {
            const Sequence<table::CellRangeAddress> areas = Reference<sheet::XPrintAreas>(s, UNO_QUERY_THROW)->getPrintAreas();
            QStringList out;
            for (const table::CellRangeAddress &a : areas)
                out << absoluteAddress({a.StartRow + 1, a.StartColumn + 1, a.EndRow - a.StartRow + 1, a.EndColumn - a.StartColumn + 1});
            return out.join(QLatin1Char(','));
        }
        if (p == QLatin1String("PrintTitleRows") || p == QLatin1String("PrintTitleColumns")) {
            Reference<sheet::XPrintAreas> pa(s, UNO_QUERY_THROW);
            const bool rows = p == QLatin1String("PrintTitleRows");
            if (rows ? !pa->getPrintTitleRows() : !pa->getPrintTitleColumns())
                return QString();
            return titleRange(rows ? pa->getTitleRows() : pa->getTitleColumns(), rows);
        }
        throw Error(QStringLiteral("このページ設定は扱えません: ") + p);
    });
}

void OfficeSheet::setPageSetup(const QString &p, const QVariant &v)
{
    guarded(app, [&] {
        if (p == QLatin1String("PrintQuality")) {
            const auto q = printQualityOf(v);
            if (!q)
                throw Error(QStringLiteral("印刷品質が正しくありません"));
            book->printSettings[pageStyleName()].quality = *q;
            return;
        }
        if (p == QLatin1String("Draft")) {
            book->printSettings[pageStyleName()].draft = v.toBool();
            return;
        }
        if (p == QLatin1String("BlackAndWhite")) {
            book->printSettings[pageStyleName()].blackAndWhite = v.toBool();
            return;
        }
        Reference<beans::XPropertySet> st = pageStyle();
        auto setBool = [&](const char *n) { st->setPropertyValue(OUString::createFromAscii(n), Any(v.toBool())); };
        auto hundredthMm = [&] {
            bool ok = false;
            const double pt = v.toDouble(&ok);
            if (!ok || pt < 0)
                throw Error(QStringLiteral("余白が正しくありません"));
            return sal_Int32(std::lround(pt * HundredthMmPerPoint));
        };
        auto setMargin = [&](const char *n) { st->setPropertyValue(OUString::createFromAscii(n), Any(hundredthMm())); };
        if (headerSpots().contains(p)) {
            const HeaderSpot spot = headerSpots().value(p);
            const OUString contentName = OUString::createFromAscii(spot.content);
            Reference<sheet::XHeaderFooterContent> c(st->getPropertyValue(contentName), UNO_QUERY_THROW);
            // A header (footer) that is off has nothing in it, as the
            // application has it: the office's own hidden texts ("Page 1")
            // would come back with the first part the shop sets.
            bool wasOn = false;
            st->getPropertyValue(OUString::createFromAscii(spot.onFlag)) >>= wasOn;
            if (!wasOn)
                for (int part = 0; part < 3; ++part)
                    partText(c, part)->setString(OUString());
            putHeaderText(Reference<lang::XMultiServiceFactory>(book->doc, UNO_QUERY_THROW), partText(c, spot.part),
                          v.toString(), headerOwn(book->doc));
            // A header (footer) whose three parts are all empty is none at all,
            // as the application keeps it; the office would still print its room.
            const bool any = !qs(c->getLeftText()->getString()).isEmpty() ||
                             !qs(c->getCenterText()->getString()).isEmpty() ||
                             !qs(c->getRightText()->getString()).isEmpty() || !v.toString().isEmpty();
            // The cleared part is written back too, or it returns with the next part.
            st->setPropertyValue(contentName, Any(c));
            keepBodyEdge(st, QLatin1String(spot.onFlag) == QLatin1String("HeaderIsOn"), any);
            return;
        }
        if (p == QLatin1String("LeftMargin")) return setMargin("LeftMargin");
        if (p == QLatin1String("RightMargin")) return setMargin("RightMargin");
        if (p == QLatin1String("TopMargin") || p == QLatin1String("BottomMargin"))
            return setBodyEdge(st, p == QLatin1String("TopMargin"), hundredthMm());
        if (p == QLatin1String("HeaderMargin")) return setMargin("HeaderBodyDistance");
        if (p == QLatin1String("FooterMargin")) return setMargin("FooterBodyDistance");
        if (p == QLatin1String("PrintHeadings")) return setBool("PrintHeaders");
        if (p == QLatin1String("PrintGridlines")) return setBool("PrintGrid");
        if (p == QLatin1String("PrintComments")) {
            st->setPropertyValue("PrintAnnotations", Any(v.toInt() != -4142 && v.toInt() != 0));
            return;
        }
        if (p == QLatin1String("CenterHorizontally")) return setBool("CenterHorizontally");
        if (p == QLatin1String("CenterVertically")) return setBool("CenterVertically");
        if (p == QLatin1String("Orientation")) {
            const bool land = v.toInt() == 2;
            sal_Int32 w = 0, h = 0;
            st->getPropertyValue("Width") >>= w;
            st->getPropertyValue("Height") >>= h;
            st->setPropertyValue("IsLandscape", Any(land));
            if ((w > h) != land) {
                st->setPropertyValue("Width", Any(h));
                st->setPropertyValue("Height", Any(w));
            }
            return;
        }
        if (p == QLatin1String("PaperSize")) {
            const PaperSize *pp = paperSizeOf(v);
            if (!pp)
                throw Error(QStringLiteral("この用紙は扱えません"));
            bool land = false;
            st->getPropertyValue("IsLandscape") >>= land;
            st->setPropertyValue("Width", Any(sal_Int32(land ? pp->height : pp->width)));
            st->setPropertyValue("Height", Any(sal_Int32(land ? pp->width : pp->height)));
            return;
        }
        if (p == QLatin1String("FirstPageNumber")) {
            const int n = v.toInt();
            st->setPropertyValue("FirstPageNumber", Any(sal_Int16(n == -4105 || n < 0 ? 0 : n)));
            return;
        }
        if (p == QLatin1String("Order")) {
            st->setPropertyValue("PrintDownFirst", Any(v.toInt() != 2));
            return;
        }
        if (p == QLatin1String("Zoom")) {
            const auto z = zoomOf(v);
            if (!z)
                throw Error(QStringLiteral("拡大率が正しくありません"));
            st->setPropertyValue("PageScale", Any(sal_Int16(*z)));
            return;
        }
        if (p == QLatin1String("FitToPagesWide") || p == QLatin1String("FitToPagesTall")) {
            // A number of pages; 0 (or false) lets that direction follow the other one.
            const int n = v.typeId() == QMetaType::Bool ? 0 : v.toInt();
            if (n < 0 || n > 1000)
                throw Error(QStringLiteral("ページ数が正しくありません"));
            st->setPropertyValue(p == QLatin1String("FitToPagesWide") ? OUString("ScaleToPagesX") : OUString("ScaleToPagesY"),
                                 Any(sal_Int16(n)));
            return;
        }
        if (p == QLatin1String("PrintArea")) {
            Sequence<table::CellRangeAddress> areas;
            const QString text = v.toString();
            if (!text.isEmpty()) {
                const auto r = parseAddress(text);
                if (!r)
                    throw Error(QStringLiteral("印刷範囲が正しくありません: ") + text);
                table::CellRangeAddress a;
                a.Sheet = sheetIndex();
                a.StartRow = r->row - 1;
                a.StartColumn = r->col - 1;
                a.EndRow = r->lastRow() - 1;
                a.EndColumn = r->lastCol() - 1;
                areas = seq<table::CellRangeAddress>({a});
            }
            Reference<sheet::XPrintAreas>(s, UNO_QUERY_THROW)->setPrintAreas(areas);
            return;
        }
        if (p == QLatin1String("PrintTitleRows") || p == QLatin1String("PrintTitleColumns")) {
            Reference<sheet::XPrintAreas> pa(s, UNO_QUERY_THROW);
            const bool rows = p == QLatin1String("PrintTitleRows");
            const QString text = v.toString().remove(QLatin1Char('$'));
            if (text.isEmpty()) {
                rows ? pa->setPrintTitleRows(false) : pa->setPrintTitleColumns(false);
                return;
            }
            const QStringList parts = text.split(QLatin1Char(':'));
            table::CellRangeAddress a;
            a.Sheet = sheetIndex();
            if (rows) {
                a.StartRow = parts.value(0).toInt() - 1;
                a.EndRow = parts.value(parts.size() - 1).toInt() - 1;
                if (a.StartRow < 0 || a.EndRow < a.StartRow)
                    throw Error(QStringLiteral("印刷タイトルが正しくありません"));
                pa->setTitleRows(a);
                pa->setPrintTitleRows(true);
            } else {
                const auto first = parseAddress(parts.value(0) + QStringLiteral("1"));
                const auto last = parseAddress(parts.value(parts.size() - 1) + QStringLiteral("1"));
                if (!first || !last)
                    throw Error(QStringLiteral("印刷タイトルが正しくありません"));
                a.StartColumn = first->col - 1;
                a.EndColumn = last->col - 1;
                pa->setTitleColumns(a);
                pa->setPrintTitleColumns(true);
            }
            return;
        }
        throw Error(QStringLiteral("このページ設定は扱えません: ") + p);
    });
}

// ---- Charts ---------------------------------------------------------------------------

struct DiagramKind {
    int xl;
    const char *service;
    bool vertical; // bars lying
    bool percent;
    bool dim3d;
    bool symbols;
};
const DiagramKind diagramKinds[] = {
    {chart_type::Line, "com.sun.star.chart.LineDiagram", false, false, false, false},
    {chart_type::LineMarkers, "com.sun.star.chart.LineDiagram", false, false, false, true},
    {chart_type::ColumnClustered, "com.sun.star.chart.BarDiagram", false, false, false, false},
    {chart_type::ColumnStacked100, "com.sun.star.chart.BarDiagram", false, true, false, false},
    {chart_type::BarClustered, "com.sun.star.chart.BarDiagram", true, false, false, false},
    {chart_type::CylinderColumnClustered, "com.sun.star.chart.BarDiagram", false, false, true, false},
    {chart_type::Pie, "com.sun.star.chart.PieDiagram", false, false, false, false},
    {chart_type::Doughnut, "com.sun.star.chart.DonutDiagram", false, false, false, false},
};

class OfficeChart : public Chart {
public:
    OfficeChart(OfficeApplication *app, QString name, Reference<lang::XComponent> doc)
        : app(app), m_name(std::move(name)), doc(std::move(doc))
    {
        c1.set(this->doc, UNO_QUERY_THROW);
        c2.set(this->doc, UNO_QUERY_THROW);
    }
    QString name() const override { return m_name; }
    int type() const override
    {
        return guarded(app, [&] {
            const QString service = qs(c1->getDiagram()->getDiagramType());
            Reference<beans::XPropertySet> dp(c1->getDiagram(), UNO_QUERY);
            auto flag = [&](const char *n) {
                bool b = false;
                try {
                    dp->getPropertyValue(OUString::createFromAscii(n)) >>= b;
                } catch (const uno::Exception &) {
                }
                return b;
            };
            for (const DiagramKind &k : diagramKinds) {
                if (service != QLatin1String(k.service))
                    continue;
                if (QLatin1String(k.service) == QLatin1String("com.sun.star.chart.BarDiagram") &&
                    (flag("Vertical") != k.vertical || flag("Percent") != k.percent || flag("Dim3D") != k.dim3d))
                    continue;
                if (k.xl == chart_type::LineMarkers || k.xl == chart_type::Line) {
                    sal_Int32 symbol = 0;
                    try {
                        dp->getPropertyValue("SymbolType") >>= symbol;
                    } catch (const uno::Exception &) {
                    }
                    if ((symbol != -3) == k.symbols) // -3: none
                        return k.xl;
                    continue;
                }
                return k.xl;
            }
            return 0;
        });
    }
    void setType(int xl) override
    {
        const DiagramKind *kind = nullptr;
        for (const DiagramKind &k : diagramKinds)
            if (k.xl == xl)
                kind = &k;
        if (!kind)
            throw Error(QStringLiteral("このグラフの種類は扱えません: ") + QString::number(xl));
        guarded(app, [&] {
            const bool gx = majorGridlines(CategoryAxis), gy = majorGridlines(ValueAxis);
            Reference<lang::XMultiServiceFactory> f(c1, UNO_QUERY_THROW);
            Reference<chart::XDiagram> d(f->createInstance(OUString::createFromAscii(kind->service)), UNO_QUERY_THROW);
            c1->setDiagram(d);
            Reference<beans::XPropertySet> dp(d, UNO_QUERY_THROW);
            if (QLatin1String(kind->service) == QLatin1String("com.sun.star.chart.BarDiagram")) {
                dp->setPropertyValue("Vertical", Any(kind->vertical));
                dp->setPropertyValue("Percent", Any(kind->percent));
                dp->setPropertyValue("Dim3D", Any(kind->dim3d));
                if (kind->dim3d)
                    dp->setPropertyValue("SolidType", Any(sal_Int32(1))); // cylinder
            }
            if (QLatin1String(kind->service) == QLatin1String("com.sun.star.chart.LineDiagram"))
                dp->setPropertyValue("SymbolType", Any(sal_Int32(kind->symbols ? -2 : -3)));
            if (xl != chart_type::Pie && xl != chart_type::Doughnut) {
                setMajorGridlines(CategoryAxis, gx);
                setMajorGridlines(ValueAxis, gy);
            }
            useShopFace();
        });
    }
    int seriesCount() const override
    {
        return guarded(app, [&] { return int(seriesContainer()->getDataSeries().getLength()); });
    }
    void setSeriesValues(int series, const QString &r1c1) override
    {
        guarded(app, [&] {
            Reference<chart2::XDataSeries> ds = seriesAt(series, true);
            Reference<chart2::data::XDataSource> src(ds, UNO_QUERY_THROW);
            Sequence<Reference<chart2::data::XLabeledDataSequence>> seqs = src->getDataSequences();
            Reference<chart2::data::XDataSequence> values = sequence(calcRangeOfR1C1(r1c1), "values-y");
            bool placed = false;
            for (auto &lseq : seqs)
                if (roleOf(lseq) == QLatin1String("values-y")) {
                    lseq->setValues(values);
                    placed = true;
                }
            if (!placed) {
                Reference<chart2::data::XLabeledDataSequence> l(chart2::data::LabeledDataSequence::create(app->m_ctx), UNO_QUERY_THROW);
                l->setValues(values);
                seqs.realloc(seqs.getLength() + 1);
                seqs.getArray()[seqs.getLength() - 1] = l;
            }
            Reference<chart2::data::XDataSink>(ds, UNO_QUERY_THROW)->setData(seqs);
        });
    }
    void setSeriesXValues(int series, const QString &r1c1) override
    {
        // The category chart types take their x values from the category axis,
        // shared by every series.
        guarded(app, [&] {
            seriesAt(series, true);
            Reference<chart2::XAxis> axis = coordinateSystem()->getAxisByDimension(0, 0);
            chart2::ScaleData sd = axis->getScaleData();
            Reference<chart2::data::XLabeledDataSequence> l(chart2::data::LabeledDataSequence::create(app->m_ctx), UNO_QUERY_THROW);
            l->setValues(sequence(calcRangeOfR1C1(r1c1), "categories"));
            sd.Categories = l;
            axis->setScaleData(sd);
        });
    }
    QString seriesValues(int series) const override { return valuesReference(series, false); }
    QString seriesXValues(int series) const override
    {
        return guarded(app, [&] {
            if (!const_cast<OfficeChart *>(this)->seriesAt(series, false).is())
                return QString();
            const chart2::ScaleData sd = coordinateSystem()->getAxisByDimension(0, 0)->getScaleData();
            if (!sd.Categories.is() || !sd.Categories->getValues().is())
                return QString();
            return r1c1OfCalcRange(qs(sd.Categories->getValues()->getSourceRangeRepresentation()));
        });
    }
    void setMajorGridlines(int axis, bool on) override
    {
        guarded(app, [&] {
            Reference<beans::XPropertySet>(c1->getDiagram(), UNO_QUERY_THROW)->setPropertyValue(gridName(axis), Any(on));
        });
    }
    bool majorGridlines(int axis) const override
    {
        return guarded(app, [&] {
            bool on = false;
            try {
                Reference<beans::XPropertySet>(c1->getDiagram(), UNO_QUERY_THROW)->getPropertyValue(gridName(axis)) >>= on;
            } catch (const beans::UnknownPropertyException &) {
            }
            return on;
        });
    }
    // The office's charts have no data table; the wish is kept for the run.
    void setDataTable(bool on) override { m_dataTable = on; }
    bool hasDataTable() const override { return m_dataTable; }
    void setSeriesName(int series, const QString &r1c1) override
    {
        guarded(app, [&] {
            Reference<chart2::XDataSeries> ds = seriesAt(series, true);
            Sequence<Reference<chart2::data::XLabeledDataSequence>> seqs =
                Reference<chart2::data::XDataSource>(ds, UNO_QUERY_THROW)->getDataSequences();
            for (auto &l : seqs)
                if (roleOf(l) == QLatin1String("values-y")) {
                    l->setLabel(sequence(calcRangeOfR1C1(r1c1), "label"));
                    Reference<chart2::data::XDataSink>(ds, UNO_QUERY_THROW)->setData(seqs);
                    return;
                }
            throw Error(QStringLiteral("系列に値がないので名前を付けられません"));
        });
    }
    QString seriesName(int series) const override { return valuesReference(series, true); }
    void setValueAxisScale(double minimum, double maximum) override
    {
        if (!(minimum < maximum))
            throw Error(QStringLiteral("軸の最小値は最大値より小さくしてください"));
        guarded(app, [&] {
            Reference<chart2::XAxis> axis = coordinateSystem()->getAxisByDimension(1, 0);
            chart2::ScaleData sd = axis->getScaleData();
            sd.Minimum <<= minimum;
            sd.Maximum <<= maximum;
            axis->setScaleData(sd);
        });
    }
    std::optional<std::pair<double, double>> valueAxisScale() const override
    {
        return guarded(app, [&]() -> std::optional<std::pair<double, double>> {
            const chart2::ScaleData sd = coordinateSystem()->getAxisByDimension(1, 0)->getScaleData();
            double lo = 0, hi = 0;
            if (!(sd.Minimum >>= lo) || !(sd.Maximum >>= hi))
                return std::nullopt;
            return std::pair<double, double>(lo, hi);
        });
    }
    void setPointColorIndex(int series, int point, int colorIndex) override
    {
        const quint32 rgb = paletteColor(colorIndex);
        if (point < 1 || (rgb == 0 && colorIndex != 1))
            throw Error(QStringLiteral("要素の番号か色が正しくありません"));
        guarded(app, [&] {
            Reference<chart2::XDataSeries> ds = seriesAt(series, false);
            if (!ds.is())
                throw Error(QStringLiteral("系列の番号が正しくありません"));
            ds->getDataPointByIndex(point - 1)->setPropertyValue("Color", Any(sal_Int32(rgb)));
        });
    }
    int pointColorIndex(int series, int point) const override
    {
        return guarded(app, [&] {
            Reference<chart2::XDataSeries> ds = const_cast<OfficeChart *>(this)->seriesAt(series, false);
            if (!ds.is() || point < 1)
                return 0;
            Sequence<sal_Int32> own;
            Reference<beans::XPropertySet>(ds, UNO_QUERY_THROW)->getPropertyValue("AttributedDataPoints") >>= own;
            bool attributed = false;
            for (sal_Int32 i = 0; i < own.getLength(); ++i)
                attributed = attributed || own[i] == point - 1;
            if (!attributed)
                return 0;
            sal_Int32 rgb = 0;
            ds->getDataPointByIndex(point - 1)->getPropertyValue("Color") >>= rgb;
            return paletteIndexOf(quint32(rgb));
        });
    }
    void setTitle(const QString &text) override
    {
        guarded(app, [&] {
            Reference<beans::XPropertySet>(c1, UNO_QUERY_THROW)->setPropertyValue("HasMainTitle", Any(!text.isEmpty()));
            if (!text.isEmpty())
                Reference<beans::XPropertySet>(c1->getTitle(), UNO_QUERY_THROW)->setPropertyValue("String", Any(ou(text)));
            useShopFace();
        });
    }
    // The chart's texts (title, legend, axes, data labels) in the shop's face; the office
    // gives a new chart its Western one.
    void useShopFace()
    {
        Reference<beans::XPropertySet> chart(c1, UNO_QUERY_THROW);
        auto has = [&](const char *n) {
            bool on = false;
            chart->getPropertyValue(OUString::createFromAscii(n)) >>= on;
            return on;
        };
        if (has("HasMainTitle"))
            setShopFace(Reference<beans::XPropertySet>(c1->getTitle(), UNO_QUERY_THROW));
        if (has("HasLegend"))
            setShopFace(Reference<beans::XPropertySet>(c1->getLegend(), UNO_QUERY_THROW));
        Reference<chart::XAxisXSupplier> x(c1->getDiagram(), UNO_QUERY);
        Reference<chart::XAxisYSupplier> y(c1->getDiagram(), UNO_QUERY);
        Reference<beans::XPropertySet> diagram(c1->getDiagram(), UNO_QUERY);
        auto diagramHas = [&](const char *n) {
            bool on = false;
            if (diagram.is() && diagram->getPropertySetInfo()->hasPropertyByName(OUString::createFromAscii(n)))
                diagram->getPropertyValue(OUString::createFromAscii(n)) >>= on;
            return on;
        };
        if (x.is() && diagramHas("HasXAxis") && x->getXAxis().is())
            setShopFace(x->getXAxis());
        if (y.is() && diagramHas("HasYAxis") && y->getYAxis().is())
            setShopFace(y->getYAxis());
        for (const Reference<chart2::XDataSeries> &ds : seriesContainer()->getDataSeries())
            setShopFace(Reference<beans::XPropertySet>(ds, UNO_QUERY_THROW)); // its data labels
    }
    QString title() const override
    {
        return guarded(app, [&] {
            bool has = false;
            Reference<beans::XPropertySet>(c1, UNO_QUERY_THROW)->getPropertyValue("HasMainTitle") >>= has;
            OUString text;
            if (has)
                Reference<beans::XPropertySet>(c1->getTitle(), UNO_QUERY_THROW)->getPropertyValue("String") >>= text;
            return qs(text);
        });
    }
    void setHasLegend(bool on) override
    {
        guarded(app, [&] {
            Reference<beans::XPropertySet>(c1, UNO_QUERY_THROW)->setPropertyValue("HasLegend", Any(on));
            useShopFace();
        });
    }
    bool hasLegend() const override
    {
        return guarded(app, [&] {
            bool on = false;
            Reference<beans::XPropertySet>(c1, UNO_QUERY_THROW)->getPropertyValue("HasLegend") >>= on;
            return on;
        });
    }

private:
    static OUString gridName(int axis)
    {
        if (axis == CategoryAxis)
            return "HasXAxisGrid";
        if (axis == ValueAxis)
            return "HasYAxisGrid";
        throw Error(QStringLiteral("軸の番号が正しくありません"));
    }
    // The cells of a series' values, or of its name; "" when it has none.
    QString valuesReference(int series, bool label) const
    {
        return guarded(app, [&] {
            Reference<chart2::XDataSeries> ds = const_cast<OfficeChart *>(this)->seriesAt(series, false);
            if (!ds.is())
                return QString();
            for (const auto &l : Reference<chart2::data::XDataSource>(ds, UNO_QUERY_THROW)->getDataSequences()) {
                if (roleOf(l) != QLatin1String("values-y"))
                    continue;
                const Reference<chart2::data::XDataSequence> seq = label ? l->getLabel() : l->getValues();
                if (seq.is())
                    return r1c1OfCalcRange(qs(seq->getSourceRangeRepresentation()));
            }
            return QString();
        });
    }
    static QString roleOf(const Reference<chart2::data::XLabeledDataSequence> &l)
    {
        if (!l.is() || !l->getValues().is())
            return QString();
        Reference<beans::XPropertySet> p(l->getValues(), UNO_QUERY);
        OUString role;
        if (p.is())
            p->getPropertyValue("Role") >>= role;
        return qs(role);
    }
    Reference<chart2::XCoordinateSystem> coordinateSystem() const
    {
        Reference<chart2::XCoordinateSystemContainer> cc(c2->getFirstDiagram(), UNO_QUERY_THROW);
        return cc->getCoordinateSystems()[0];
    }
    Reference<chart2::XDataSeriesContainer> seriesContainer() const
    {
        Reference<chart2::XChartTypeContainer> tc(coordinateSystem(), UNO_QUERY_THROW);
        return Reference<chart2::XDataSeriesContainer>(tc->getChartTypes()[0], UNO_QUERY_THROW);
    }
    Reference<chart2::XDataSeries> seriesAt(int series, bool create)
    {
        if (series < 1)
            throw Error(QStringLiteral("系列の番号が正しくありません"));
        Reference<chart2::XDataSeriesContainer> sc = seriesContainer();
        while (create && sc->getDataSeries().getLength() < series) {
            Reference<chart2::XDataSeries> ds(
                app->m_ctx->getServiceManager()->createInstanceWithContext("com.sun.star.chart2.DataSeries", app->m_ctx),
                UNO_QUERY_THROW);
            sc->addDataSeries(ds);
            setShopFace(Reference<beans::XPropertySet>(ds, UNO_QUERY_THROW));
        }
        const auto all = sc->getDataSeries();
        return series <= all.getLength() ? all[series - 1] : Reference<chart2::XDataSeries>();
    }
    Reference<chart2::data::XDataSequence> sequence(const QString &calcRange, const char *role)
    {
        Reference<chart2::data::XDataSequence> seq =
            c2->getDataProvider()->createDataSequenceByRangeRepresentation(ou(calcRange));
        Reference<beans::XPropertySet>(seq, UNO_QUERY_THROW)->setPropertyValue("Role", Any(OUString::createFromAscii(role)));
        return seq;
    }

    OfficeApplication *app;
    QString m_name;
    Reference<lang::XComponent> doc;
    Reference<chart::XChartDocument> c1;
    Reference<chart2::XChartDocument> c2;
    bool m_dataTable = false;
};

std::shared_ptr<Chart> OfficeSheet::chart(const QString &name)
{
    return guarded(app, [&]() -> std::shared_ptr<Chart> {
        // A busy office may hand out a chart's shape without its name for a
        // moment, or the named shape before its chart model is set: a chart
        // not found is looked for again for a second before it is missing,
        // and one found without its model is asked for again for as long as
        // a shape cut off from its object is.
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            bool named = false;
            for (const Reference<drawing::XShape> &shape : chartShapes(s)) {
                if (chartNameOf(shape) != name)
                    continue;
                named = true;
                Reference<frame::XModel> model;
                Reference<beans::XPropertySet>(shape, UNO_QUERY_THROW)->getPropertyValue("Model") >>= model;
                if (model.is())
                    return std::make_shared<OfficeChart>(app, name, Reference<lang::XComponent>(model, UNO_QUERY_THROW));
            }
            if (waited.elapsed() > (named ? BusyShapeWaitMs : 1000)) {
                if (named)
                    throw Error(QStringLiteral("グラフを開けません: ") + name);
                return nullptr;
            }
            QThread::msleep(50);
        }
    });
}

std::shared_ptr<Chart> OfficeSheet::addChart(const QString &name, const QString &anchorRange, const QString &dataRange,
                                             int xlChartType)
{
    const CellRange data = rangeOf(dataRange);
    const CellRange anchor = rangeOf(anchorRange);
    auto c = guarded(app, [&] {
        // The anchor's place in 1/100 mm from the cells' own positions.
        Reference<beans::XPropertySet> first(s->getCellByPosition(anchor.col - 1, anchor.row - 1), UNO_QUERY_THROW);
        Reference<beans::XPropertySet> last(s->getCellByPosition(anchor.lastCol(), anchor.lastRow()), UNO_QUERY_THROW);
        awt::Point p1, p2;
        first->getPropertyValue("Position") >>= p1;
        last->getPropertyValue("Position") >>= p2;
        awt::Rectangle rect(p1.X, p1.Y, std::max(1000, p2.X - p1.X), std::max(1000, p2.Y - p1.Y));
        table::CellRangeAddress a;
        a.Sheet = sheetIndex();
        a.StartColumn = data.col - 1;
        a.StartRow = data.row - 1;
        a.EndColumn = data.lastCol() - 1;
        a.EndRow = data.lastRow() - 1;
        if (chartNames().contains(name))
            throw Error(QStringLiteral("同じ名前のグラフがあります: ") + name);
        // The object's name must be new in the book; the shape carries the name asked for.
        QString object = name;
        for (int i = 2; Reference<container::XNameAccess>(charts(), UNO_QUERY_THROW)->hasByName(ou(object)); ++i)
            object = name + QLatin1Char('_') + QString::number(i);
        // The new chart's shape is the one whose persist name is the object's
        // name. (Told apart from the shapes there before, a chart the busy
        // office had handed out cut off from its object then was taken for
        // the new one and given its name.)
        charts()->addNewByName(ou(object), rect, seq<table::CellRangeAddress>({a}), false, true);
        for (int attempt = 0; attempt < 10; ++attempt) {
            for (const Reference<drawing::XShape> &shape : chartShapes(s))
                if (persistNameOf(shape) == object)
                    Reference<beans::XPropertySet>(shape, UNO_QUERY_THROW)->setPropertyValue("Name", Any(ou(name)));
            if (std::shared_ptr<Chart> made = chart(name))
                return made;
            QThread::msleep(20);
        }
        throw Error(QStringLiteral("グラフを作成できません: ") + name);
    });
    c->setType(xlChartType);
    return c;
}

} // namespace

std::unique_ptr<Application> createOfficeApplication() { return std::make_unique<OfficeApplication>(); }

} // namespace excel
