#pragma once
// What the office backend's files share: the office application, its
// books and sheets as they sit on the UNO objects, and the small helpers
// every part of the backend uses. Only the backend's own files include it.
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

namespace excel::office {

inline OUString ou(const QString &s)
{
    return OUString(reinterpret_cast<const sal_Unicode *>(s.utf16()), sal_Int32(s.size()));
}
inline QString qs(const OUString &s) { return QString(reinterpret_cast<const QChar *>(s.getStr()), s.getLength()); }

inline beans::PropertyValue prop(const char *name, const Any &value)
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

inline QString fileUrl(const QString &path) { return QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()); }

// The one local UNO context of the process, made from the bootstrap of the
// office that is there; a start that cannot make it says the office cannot be
// used, and is tried again at the next start.
inline Reference<uno::XComponentContext> localContext()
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

inline QString columnLetters(int col) { return ColumnLetters(col); }

inline QString quotedSheet(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + n + QLatin1Char('\'');
}

// "='売上'!R4C4:R34C4" (or "=売上!R4C4:R34C4") as the office's "$'売上'.$D$4:$D$34".
inline QString calcRangeOfR1C1(const QString &r1c1)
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
inline QString r1c1OfCalcRange(const QString &calc)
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
inline QString calcLinkOfSubAddress(const QString &sub)
{
    const QString sheet = sheetOfAddress(sub);
    if (sheet.isEmpty())
        return QLatin1Char('#') + sub;
    return QLatin1Char('#') + quotedSheet(sheet) + QLatin1Char('.') + sub.mid(sub.lastIndexOf(QLatin1Char('!')) + 1);
}

inline QString subAddressOfCalcLink(QString url)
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

inline lang::Locale japanese() { return lang::Locale("ja", "JP", ""); }

// The face of a Japanese shop's books ("ＭＳ Ｐゴシック" as this system has
// it): their cells, headers and charts.
inline QString shopFace() { return widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 11).family(); }

// Text in that face (or the one given) with the Japanese character set, both
// as the Western and the Asian font: a saved 97-2003 book names the face
// with character set 128 in its font records, and no Western face is left.
inline void setShopFace(const Reference<beans::XPropertySet> &text, const QString &face = shopFace())
{
    for (const char *n : {"CharFontName", "CharFontNameAsian"})
        text->setPropertyValue(OUString::createFromAscii(n), Any(ou(face)));
    for (const char *n : {"CharFontCharSet", "CharFontCharSetAsian"})
        text->setPropertyValue(OUString::createFromAscii(n), Any(sal_Int16(RTL_TEXTENCODING_MS_932)));
}

class OfficeApplication;

// Runs a UNO call and turns every failure into excel::Error.
template <class F> auto guarded(OfficeApplication *app, F f) -> decltype(f());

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
                m_process.notePipes();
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

// The charts of a sheet (officecharts.cpp).
class OfficeChart;
QString clsidOf(const Reference<drawing::XShape> &shape);
QString persistNameOf(const Reference<drawing::XShape> &shape);
Reference<drawing::XShape> shapeAt(const Reference<drawing::XDrawPage> &page, sal_Int32 i);
// A chart shape as it was read in one look at the sheet's draw page: its
// object's persist name, the chart's name (the shape's name, or the persist
// name for a chart without one) and its place.
struct ChartShape {
    Reference<drawing::XShape> shape;
    QString persist;
    QString name;
    awt::Point position;
};
QList<ChartShape> chartShapes(const Reference<sheet::XSpreadsheet> &sheet);
void nameChartShape(const Reference<sheet::XSpreadsheet> &sheet, const QString &persist, const QString &name);
QPoint cellNearest(const Reference<sheet::XSpreadsheet> &sheet, const awt::Point &at);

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
            for (const ChartShape &c : chartShapes(s))
                n << c.name;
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
    int sheetCount() const override;
    std::shared_ptr<Sheet> sheet(int index) override;
    std::shared_ptr<Sheet> sheet(const QString &name) override;
    // The active sheet is kept here (books have no view); the CSV save names it.
    std::shared_ptr<Sheet> activeSheet() override;
    std::shared_ptr<Sheet> addSheet(const QString &name) override;
    void defineName(const QString &name, const QString &sheetName, const QString &range) override;
    QStringList definedNames() const override;
    std::optional<NamedRange> namedRange(const QString &name) const override;
    void saveAs(const QString &target, FileFormat format) override;
    bool isExcel97Book() const override { return isExcel97Filter(readFilter); }
    bool holdsAnotherKindOfBook(const QString &file);
    static bool isExcel97Filter(const QString &filter);
    // Makes the folder of a save afresh; the error number when it cannot be made.
    // The room the book takes, found by saving it once more where the office
    // keeps its own files; 0 when that fails too or comes out cut short.
    qint64 trialSize(const Sequence<beans::PropertyValue> &args, FileFormat format);
    void printOut(const QString &printer, int copies, bool collate) override;
    void close() override;

    Reference<beans::XPropertySet> bookProps() const { return Reference<beans::XPropertySet>(doc, UNO_QUERY_THROW); }
    Reference<sheet::XNamedRanges> namedRanges() const;

    // Each named chart as a defined name "TAVCHART<n>_<name as UTF-16 hex>"
    // referring to the cell at the chart's top left corner; returns the names
    // made, which are removed again once the book is stored.
    QStringList markChartNames();
    void unmarkChartNames(const QStringList &marks);
    // The names of an opened book's charts back from its marks: each goes to
    // the chart nearest to its cell on its sheet.
    void restoreChartNames();
    QString uniqueSheetName(const QString &wanted);
    void dispose();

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
    // The lock our office made beside the book when it opened it for
    // writing, as it was then: on a full disk it holds no byte and names no
    // office, yet it is ours while it stays that file unchanged.
    std::optional<FileStamp> ownLock;
    bool lockIsOwn(const QString &bookFile) const;
    // Puts back a folder code alone ("&Z") of each sheet's header and footer
    // as the opened 97-2003 book holds them (texts, in the book's order): the
    // office reads it as the folder with the file's name, and would print and
    // save it so.
    void keepLoneFolderCodes(const QList<SheetHeaderTexts> &texts);

    // Each sheet's, in the book's order, for the save.
    QList<SheetPrintSettings> printSettingsBySheet();
};

} // namespace excel::office
