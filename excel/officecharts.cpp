// Charts of the office backend.
#include "excel/officebackend.h"

namespace excel::office {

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

static bool isChartClass(const QString &clsid)
{
    return clsid.compare(QLatin1String("12DCAE26-281F-416F-a234-c3086127382e"), Qt::CaseInsensitive) == 0;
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

// The chart shapes of a sheet in one consistent look. A shape handed out
// live can be cut off from its object a moment later (its properties then
// read empty) while a fresh look at its index gives a live one again: each
// shape is read whole and checked again afterwards, and a look in which one
// was cut off at any moment is taken again. A chart the suite did not make
// may have no name of its own and is then known by its object's name.
QList<ChartShape> chartShapes(const Reference<sheet::XSpreadsheet> &sheet)
{
    Reference<drawing::XDrawPage> page = Reference<drawing::XDrawPageSupplier>(sheet, UNO_QUERY_THROW)->getDrawPage();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Past the wait, the last look leaves out what stays cut off.
        const bool last = waited.elapsed() > BusyShapeWaitMs;
        QList<ChartShape> out;
        bool whole = true;
        for (sal_Int32 i = 0; whole && i < page->getCount(); ++i) {
            Reference<drawing::XShape> shape = shapeAt(page, i);
            if (!shape.is() || shape->getShapeType() != "com.sun.star.drawing.OLE2Shape")
                continue;
            // Each property is read once and judged as read: a shape cut off
            // between two readings must not pass for another kind of object.
            const QString clsid = clsidOf(shape);
            ChartShape c{shape, persistNameOf(shape), QString(), {}};
            if (clsid.isEmpty() || c.persist.isEmpty()) {
                whole = last;
                continue;
            }
            if (!isChartClass(clsid))
                continue;
            c.position = shape->getPosition();
            OUString name;
            Reference<beans::XPropertySet>(shape, UNO_QUERY_THROW)->getPropertyValue("Name") >>= name;
            c.name = name.isEmpty() ? c.persist : qs(name);
            // Still live after it was read: what was read is its own.
            if (persistNameOf(shape) == c.persist && isChartClass(clsidOf(shape)))
                out << c;
            else
                whole = last;
        }
        if (whole || last)
            return out;
        QThread::msleep(10);
    }
}

// Names the chart whose object has the persist name. A name given to a shape
// that was cut off meanwhile is lost, so the name is looked for afterwards
// and given again until it holds.
void nameChartShape(const Reference<sheet::XSpreadsheet> &sheet, const QString &persist, const QString &name)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        bool found = false;
        for (const ChartShape &c : chartShapes(sheet)) {
            if (c.persist != persist)
                continue;
            found = true;
            if (c.name == name)
                return;
            Reference<beans::XPropertySet>(c.shape, UNO_QUERY_THROW)->setPropertyValue("Name", Any(ou(name)));
        }
        if (waited.elapsed() > (found ? BusyShapeWaitMs : 1000))
            throw Error(QStringLiteral("グラフに名前を付けられません: ") + name);
        if (!found)
            QThread::msleep(20);
    }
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
            for (const ChartShape &c : chartShapes(s)) {
                if (c.name != name)
                    continue;
                named = true;
                Reference<frame::XModel> model;
                Reference<beans::XPropertySet>(c.shape, UNO_QUERY_THROW)->getPropertyValue("Model") >>= model;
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
        nameChartShape(s, object, name);
        if (std::shared_ptr<Chart> made = chart(name))
            return made;
        throw Error(QStringLiteral("グラフを作成できません: ") + name);
    });
    c->setType(xlChartType);
    return c;
}

} // namespace excel::office
