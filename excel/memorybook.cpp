// The in-memory spreadsheet: books live in this process; a saved book is a
// JSON file that a later open (also by another program of the suite) reads
// back, so programs can be tried end to end without the office. A CSV save
// writes the real CP932 text; printing writes a PDF of the cells.
#include "excel/spreadsheet.h"
#include "excel/officeprocess.h"
#include "excel/savedbook.h"

#include "common/codec.h"
#include "common/csv.h"
#include "common/textfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QPdfWriter>
#include <QPageSize>

#include <algorithm>
#include <cmath>

namespace excel {

namespace {

constexpr double DefaultFontSize = 10.0;

struct CellData {
    QVariant value;
    double fontSize = DefaultFontSize;
    bool bold = false;
    QString fontName;
    int color = 0;
    int fontColor = 0;
    QString format;
    QString link;
    QString linkText;
    bool isEmpty() const
    {
        return !value.isValid() && fontSize == DefaultFontSize && !bold && fontName.isEmpty() && color == 0 && fontColor == 0 &&
               format.isEmpty() && link.isEmpty();
    }
};

struct ChartData {
    QString name;
    QString anchor;
    int type = chart_type::ColumnClustered;
    QList<QPair<QString, QString>> series; // values, x values
    bool grid[3] = {false, false, false};
    bool dataTable = false;
    QMap<int, QString> names;                  // series -> name cell
    std::optional<std::pair<double, double>> scale;
    QMap<QPair<int, int>, int> pointColors;    // (series, point) -> colour index
    QString title;
    bool legend = false;
};

// Page setup as the office holds it: by page style, which the sheets of a
// book share (a new sheet and a copy inside the book take the same one, a
// sheet copied into another book a copy of its own); the print area and the
// print titles are the sheet's own. A book saved as a 97-2003 book keeps the
// setup per sheet, so each sheet of an opened book has a style of its own.
struct PageStyle {
    QString name;
    QVariantMap values;
};

bool sheetOwnPageSetup(const QString &property)
{
    return property == QLatin1String("PrintArea") || property == QLatin1String("PrintTitleRows") ||
           property == QLatin1String("PrintTitleColumns");
}

struct SheetData {
    QString name;
    QMap<QPair<int, int>, CellData> cells;
    QVariantMap pageSetup; // the sheet's own part
    std::shared_ptr<PageStyle> style;
    QList<std::shared_ptr<ChartData>> charts;
    QMap<int, double> widths;
    QVariantMap &pageValues(const QString &property) { return sheetOwnPageSetup(property) ? pageSetup : style->values; }
    QVariantMap allPageSetup() const
    {
        QVariantMap all = style->values;
        for (auto it = pageSetup.begin(); it != pageSetup.end(); ++it)
            all.insert(it.key(), it.value());
        return all;
    }
};

struct BookData {
    QString name;
    QString path;
    QList<std::shared_ptr<SheetData>> sheets;
    QList<std::shared_ptr<PageStyle>> styles;
    int active = 0;
    QMap<QString, Workbook::NamedRange> names;
    bool open = true;
    bool excel97 = false; // read from a 97-2003 book, or last saved as one
};

Error noSheet() { return Error(QStringLiteral("シートがありません")); }

QVariantMap defaultPageSetup()
{
    QVariantMap m;
    for (const QString &p : pageSetupProperties())
        m.insert(p, QString());
    for (const QString &p : printFitProperties())
        m.insert(p, QString());
    m[QStringLiteral("FitToPagesWide")] = 0;
    m[QStringLiteral("FitToPagesTall")] = 0;
    m[QStringLiteral("LeftMargin")] = 51.0;
    m[QStringLiteral("RightMargin")] = 51.0;
    m[QStringLiteral("TopMargin")] = 54.0;
    m[QStringLiteral("BottomMargin")] = 54.0;
    m[QStringLiteral("HeaderMargin")] = 22.0;
    m[QStringLiteral("FooterMargin")] = 22.0;
    for (const char *b : {"PrintHeadings", "PrintGridlines", "PrintComments", "CenterHorizontally",
                          "CenterVertically", "Draft", "BlackAndWhite"})
        m[QLatin1String(b)] = false;
    m[QStringLiteral("Orientation")] = 1;
    m[QStringLiteral("PaperSize")] = 9;
    m[QStringLiteral("FirstPageNumber")] = -4105;
    m[QStringLiteral("Order")] = 1;
    m[QStringLiteral("Zoom")] = 100;
    m[QStringLiteral("PrintQuality")] = QVariantList{DefaultPrintQuality, DefaultPrintQuality};
    return m;
}

std::shared_ptr<PageStyle> findStyle(const BookData &book, const QString &name)
{
    for (const auto &st : book.styles)
        if (st->name == name)
            return st;
    return nullptr;
}

// A new style of the book from the values given, under the name or, when
// that is taken, the name with a number put after it.
std::shared_ptr<PageStyle> addStyle(BookData &book, const QString &name, const QVariantMap &values)
{
    auto st = std::make_shared<PageStyle>();
    st->name = name;
    for (int i = 2; findStyle(book, st->name); ++i)
        st->name = name + QLatin1Char('_') + QString::number(i);
    for (auto it = values.begin(); it != values.end(); ++it)
        if (!sheetOwnPageSetup(it.key()))
            st->values.insert(it.key(), it.value());
    book.styles.append(st);
    return st;
}

// A new sheet of the book, with the book's default page style.
std::shared_ptr<SheetData> newSheet(BookData &book, const QString &name)
{
    auto s = std::make_shared<SheetData>();
    s->name = name;
    const QVariantMap defaults = defaultPageSetup();
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (sheetOwnPageSetup(it.key()))
            s->pageSetup.insert(it.key(), it.value());
    const QString standard = QStringLiteral("Default");
    s->style = findStyle(book, standard);
    if (!s->style)
        s->style = addStyle(book, standard, defaults);
    return s;
}

CellRange rangeOf(const BookData &book, const QString &address)
{
    if (auto r = parseAddress(address))
        return *r;
    auto it = book.names.find(address);
    if (it != book.names.end())
        return it->range;
    throw Error(QStringLiteral("セル範囲が正しくありません: ") + address);
}

QString uniqueName(const BookData &book, const QString &wanted)
{
    auto taken = [&](const QString &n) {
        return std::any_of(book.sheets.begin(), book.sheets.end(),
                           [&](const auto &s) { return s->name.compare(n, Qt::CaseInsensitive) == 0; });
    };
    if (!taken(wanted))
        return wanted;
    for (int i = 2;; ++i) {
        const QString n = wanted + QStringLiteral("_") + QString::number(i);
        if (!taken(n))
            return n;
    }
}

// ---- JSON form of a saved book -------------------------------------------------

QJsonValue toJson(const QVariant &v)
{
    if (!v.isValid())
        return QJsonValue();
    if (v.typeId() == QMetaType::QVariantList)
        return QJsonArray::fromVariantList(v.toList());
    return QJsonValue::fromVariant(v);
}

QJsonObject bookToJson(const BookData &b)
{
    QJsonArray sheets;
    for (const auto &s : b.sheets) {
        QJsonArray cells;
        for (auto it = s->cells.begin(); it != s->cells.end(); ++it) {
            const CellData &c = it.value();
            QJsonObject o{{"r", it.key().first}, {"c", it.key().second}, {"v", toJson(c.value)}};
            if (c.fontSize != DefaultFontSize) o["size"] = c.fontSize;
            if (c.bold) o["bold"] = true;
            if (!c.fontName.isEmpty()) o["font"] = c.fontName;
            if (c.color) o["color"] = c.color;
            if (!c.format.isEmpty()) o["fmt"] = c.format;
            if (!c.link.isEmpty()) o["link"] = c.link;
            cells.append(o);
        }
        QJsonArray charts;
        for (const auto &ch : s->charts) {
            QJsonArray series;
            for (const auto &p : ch->series)
                series.append(QJsonArray{p.first, p.second});
            QJsonObject o{{"name", ch->name}, {"anchor", ch->anchor}, {"type", ch->type},
                          {"series", series}, {"gx", ch->grid[1]}, {"gy", ch->grid[2]},
                          {"table", ch->dataTable}};
            QJsonObject names;
            for (auto it = ch->names.begin(); it != ch->names.end(); ++it)
                names[QString::number(it.key())] = it.value();
            if (!names.isEmpty())
                o["names"] = names;
            if (ch->scale)
                o["scale"] = QJsonArray{ch->scale->first, ch->scale->second};
            QJsonArray colours;
            for (auto it = ch->pointColors.begin(); it != ch->pointColors.end(); ++it)
                colours.append(QJsonArray{it.key().first, it.key().second, it.value()});
            if (!colours.isEmpty())
                o["points"] = colours;
            if (!ch->title.isEmpty())
                o["title"] = ch->title;
            if (ch->legend)
                o["legend"] = true;
            charts.append(o);
        }
        QJsonObject ps;
        const QVariantMap page = s->allPageSetup();
        for (auto it = page.begin(); it != page.end(); ++it)
            ps[it.key()] = toJson(it.value());
        sheets.append(QJsonObject{{"name", s->name}, {"cells", cells}, {"charts", charts}, {"page", ps}});
    }
    QJsonObject names;
    for (auto it = b.names.begin(); it != b.names.end(); ++it)
        names[it.key()] = QJsonObject{{"sheet", it->sheet}, {"range", absoluteAddress(it->range)}};
    return QJsonObject{{"memorybook", 1}, {"sheets", sheets}, {"names", names}, {"active", b.active}};
}

QVariant fromJson(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return QVariant();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::floor(d) == d && std::abs(d) < 1e15)
            return QVariant(qint64(d));
        return d;
    }
    return v.toVariant();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A book file of this backend carries the format it was saved in (one
// without it was written as a 97-2003 book).
bool savedAsExcel97(const QJsonObject &book)
{
    return book.value(QLatin1String("format")).toInt(int(FileFormat::Excel97)) == int(FileFormat::Excel97);
}
// Whether the file is a book of another kind than a 97-2003 book, judged by
// its content: one of this backend saved in another format, or a zipped book
// (.xlsx, .ods) as the office writes them. A file that is no book at all is
// not one.
bool fileHoldsAnotherKindOfBook(const QByteArray &bytes)
{
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    return o.contains(QLatin1String("memorybook")) ? !savedAsExcel97(o) : bytes.startsWith("PK\x03\x04");
}

std::shared_ptr<BookData> bookFromJson(const QJsonObject &o)
{
    auto b = std::make_shared<BookData>();
    b->excel97 = savedAsExcel97(o);
    for (const QJsonValue &sv : o["sheets"].toArray()) {
        const QJsonObject so = sv.toObject();
        auto s = newSheet(*b, so["name"].toString());
        for (const QJsonValue &cv : so["cells"].toArray()) {
            const QJsonObject co = cv.toObject();
            CellData c;
            c.value = fromJson(co["v"]);
            c.fontSize = co["size"].toDouble(DefaultFontSize);
            c.bold = co["bold"].toBool();
            c.fontName = co["font"].toString();
            c.color = co["color"].toInt();
            c.format = co["fmt"].toString();
            c.link = co["link"].toString();
            s->cells.insert({co["r"].toInt(), co["c"].toInt()}, c);
        }
        for (const QJsonValue &chv : so["charts"].toArray()) {
            const QJsonObject cho = chv.toObject();
            auto ch = std::make_shared<ChartData>();
            ch->name = cho["name"].toString();
            ch->anchor = cho["anchor"].toString();
            ch->type = cho["type"].toInt();
            for (const QJsonValue &p : cho["series"].toArray())
                ch->series.append({p.toArray()[0].toString(), p.toArray()[1].toString()});
            ch->grid[1] = cho["gx"].toBool();
            ch->grid[2] = cho["gy"].toBool();
            ch->dataTable = cho["table"].toBool();
            const QJsonObject names = cho["names"].toObject();
            for (auto it = names.begin(); it != names.end(); ++it)
                ch->names.insert(it.key().toInt(), it.value().toString());
            if (cho["scale"].isArray())
                ch->scale = std::pair<double, double>(cho["scale"].toArray()[0].toDouble(), cho["scale"].toArray()[1].toDouble());
            for (const QJsonValue &p : cho["points"].toArray())
                ch->pointColors.insert({p.toArray()[0].toInt(), p.toArray()[1].toInt()}, p.toArray()[2].toInt());
            ch->title = cho["title"].toString();
            ch->legend = cho["legend"].toBool();
            s->charts.append(ch);
        }
        const QJsonObject ps = so["page"].toObject();
        s->style = addStyle(*b, QStringLiteral("PageStyle_") + s->name, s->style->values);
        for (auto it = ps.begin(); it != ps.end(); ++it)
            s->pageValues(it.key())[it.key()] = fromJson(it.value());
        b->sheets.append(s);
    }
    const QJsonObject names = o["names"].toObject();
    for (auto it = names.begin(); it != names.end(); ++it) {
        const QJsonObject no = it.value().toObject();
        if (auto r = parseAddress(no["range"].toString()))
            b->names.insert(it.key(), Workbook::NamedRange{no["sheet"].toString(), *r});
    }
    b->active = std::clamp(o["active"].toInt(), 0, std::max(0, int(b->sheets.size()) - 1));
    return b;
}

QString shownText(const QVariant &v)
{
    if (!v.isValid())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (std::floor(d) == d && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

// ---- Handles ---------------------------------------------------------------------

class MemChart : public Chart {
public:
    explicit MemChart(std::shared_ptr<ChartData> d) : d(std::move(d)) {}
    QString name() const override { return d->name; }
    int type() const override { return d->type; }
    void setType(int t) override { d->type = t; }
    int seriesCount() const override { return int(d->series.size()); }
    void setSeriesValues(int i, const QString &r) override { at(i).first = r; }
    void setSeriesXValues(int i, const QString &r) override { at(i).second = r; }
    QString seriesValues(int i) const override { return i >= 1 && i <= d->series.size() ? d->series[i - 1].first : QString(); }
    QString seriesXValues(int i) const override { return i >= 1 && i <= d->series.size() ? d->series[i - 1].second : QString(); }
    void setMajorGridlines(int axis, bool on) override { d->grid[axisIndex(axis)] = on; }
    bool majorGridlines(int axis) const override { return d->grid[axisIndex(axis)]; }
    void setDataTable(bool on) override { d->dataTable = on; }
    bool hasDataTable() const override { return d->dataTable; }
    void setSeriesName(int i, const QString &r) override
    {
        at(i);
        d->names[i] = r;
    }
    QString seriesName(int i) const override { return d->names.value(i); }
    void setValueAxisScale(double minimum, double maximum) override
    {
        if (!(minimum < maximum))
            throw Error(QStringLiteral("軸の最小値は最大値より小さくしてください"));
        d->scale = std::pair<double, double>(minimum, maximum);
    }
    std::optional<std::pair<double, double>> valueAxisScale() const override { return d->scale; }
    void setPointColorIndex(int i, int point, int colorIndex) override
    {
        if (i < 1 || i > d->series.size())
            throw Error(QStringLiteral("系列の番号が正しくありません"));
        if (point < 1 || colorIndex < 1 || colorIndex > 56)
            throw Error(QStringLiteral("要素の番号か色が正しくありません"));
        d->pointColors[{i, point}] = colorIndex;
    }
    int pointColorIndex(int i, int point) const override { return d->pointColors.value({i, point}); }
    void setTitle(const QString &text) override { d->title = text; }
    QString title() const override { return d->title; }
    void setHasLegend(bool on) override { d->legend = on; }
    bool hasLegend() const override { return d->legend; }

private:
    static int axisIndex(int axis)
    {
        if (axis != CategoryAxis && axis != ValueAxis)
            throw Error(QStringLiteral("軸の番号が正しくありません"));
        return axis;
    }
    QPair<QString, QString> &at(int i)
    {
        if (i < 1)
            throw Error(QStringLiteral("系列の番号が正しくありません"));
        while (d->series.size() < i)
            d->series.append(QPair<QString, QString>());
        return d->series[i - 1];
    }
    std::shared_ptr<ChartData> d;
};

class MemSheet : public Sheet {
public:
    MemSheet(std::shared_ptr<BookData> b, std::shared_ptr<SheetData> s) : b(std::move(b)), s(std::move(s)) {}

    QString name() const override { return s->name; }
    void setName(const QString &name) override
    {
        if (name.trimmed().isEmpty() || name.size() > 31)
            throw Error(QStringLiteral("シート名が正しくありません"));
        for (const auto &o : b->sheets)
            if (o != s && o->name.compare(name, Qt::CaseInsensitive) == 0)
                throw Error(QStringLiteral("同じ名前のシートがあります"));
        s->name = name;
    }
    int index() const override { return int(b->sheets.indexOf(s)) + 1; }
    void activate() override
    {
        const int i = int(b->sheets.indexOf(s));
        if (i < 0)
            throw noSheet();
        b->active = i;
    }
    void remove() override
    {
        const int i = int(b->sheets.indexOf(s));
        if (i < 0)
            throw noSheet();
        if (b->sheets.size() == 1)
            throw Error(QStringLiteral("ブックの最後のシートは削除できません"));
        b->sheets.removeAt(i);
        if (b->active >= b->sheets.size() || b->active > i)
            b->active = std::max(0, b->active - 1);
    }
    std::shared_ptr<Sheet> copyBefore(Sheet &target) override { return copyTo(target, 0); }
    std::shared_ptr<Sheet> copyAfter(Sheet &target) override { return copyTo(target, 1); }

    void setValues(const QString &range, const Table &values) override
    {
        const CellRange r = rangeOf(*b, range);
        for (int i = 0; i < r.rows; ++i)
            for (int j = 0; j < r.cols; ++j) {
                QVariant v;
                if (i < values.size() && j < values[i].size())
                    v = values[i][j];
                if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
                    v = QVariant();
                CellData &c = s->cells[{r.row + i, r.col + j}];
                c.value = v;
                if (c.isEmpty())
                    s->cells.remove({r.row + i, r.col + j});
            }
    }
    Table values(const QString &range) const override
    {
        const CellRange r = rangeOf(*b, range);
        Table t;
        for (int i = 0; i < r.rows; ++i) {
            QVariantList row;
            for (int j = 0; j < r.cols; ++j)
                row << s->cells.value({r.row + i, r.col + j}).value;
            t << row;
        }
        return t;
    }
    CellRange usedRange() const override
    {
        CellRange u{1, 1, 0, 0};
        for (auto it = s->cells.begin(); it != s->cells.end(); ++it) {
            if (!it->value.isValid())
                continue;
            u.rows = std::max(u.rows, it.key().first);
            u.cols = std::max(u.cols, it.key().second);
        }
        return u;
    }
    void deleteRows(int firstRow, int count) override
    {
        QMap<QPair<int, int>, CellData> kept;
        for (auto it = s->cells.begin(); it != s->cells.end(); ++it) {
            const int r = it.key().first;
            if (r >= firstRow && r < firstRow + count)
                continue;
            kept.insert({r >= firstRow + count ? r - count : r, it.key().second}, it.value());
        }
        s->cells = kept;
    }

    void setFontSize(const QString &range, double pt) override { each(range, [&](CellData &c) { c.fontSize = pt; }); }
    void setFontBold(const QString &range, bool on) override { each(range, [&](CellData &c) { c.bold = on; }); }
    void setFontName(const QString &range, const QString &f) override { each(range, [&](CellData &c) { c.fontName = f; }); }
    double fontSize(const QString &cell) const override { return at(cell).fontSize; }
    void setFontColorIndex(const QString &range, int idx) override
    {
        if (idx < 0 || idx > 56)
            throw Error(QStringLiteral("色の番号が正しくありません"));
        each(range, [&](CellData &c) { c.fontColor = idx; });
    }
    int fontColorIndex(const QString &cell) const override { return at(cell).fontColor; }
    void setInteriorColorIndex(const QString &range, int idx) override
    {
        if (idx < 0 || idx > 56)
            throw Error(QStringLiteral("色の番号が正しくありません"));
        each(range, [&](CellData &c) { c.color = idx; });
    }
    int interiorColorIndex(const QString &cell) const override { return at(cell).color; }
    void setNumberFormat(const QString &range, const QString &f) override { each(range, [&](CellData &c) { c.format = f; }); }
    QString numberFormat(const QString &cell) const override { return at(cell).format; }
    void autoFitColumns(const QString &range) override
    {
        const CellRange r = rangeOf(*b, range);
        for (int col = r.col; col <= r.lastCol(); ++col) {
            int widest = 0;
            for (auto it = s->cells.begin(); it != s->cells.end(); ++it)
                if (it.key().second == col)
                    widest = std::max(widest, codec::byteWidth(shownText(it->value)));
            s->widths[col] = widest;
        }
    }
    void addHyperlink(const QString &cell, const QString &sub, const QString &text) override
    {
        each(cell, [&](CellData &c) {
            c.link = sub;
            c.value = text.startsWith(QLatin1Char('\'')) ? text.mid(1) : text;
        });
    }
    QString hyperlink(const QString &cell) const override { return at(cell).link; }

    QVariant pageSetup(const QString &p) const override
    {
        if (!s->pageValues(p).contains(p))
            throw Error(QStringLiteral("ページ設定の項目がありません: ") + p);
        return s->pageValues(p).value(p);
    }
    void setPageSetup(const QString &p, const QVariant &v) override
    {
        QVariantMap &values = s->pageValues(p);
        if (!values.contains(p))
            throw Error(QStringLiteral("ページ設定の項目がありません: ") + p);
        if (p == QLatin1String("PrintArea") && !v.toString().isEmpty()) {
            const auto r = parseAddress(v.toString());
            if (!r)
                throw Error(QStringLiteral("印刷範囲が正しくありません: ") + v.toString());
            values[p] = absoluteAddress(*r);
            return;
        }
        // Held as the office's book holds them: two resolutions, and flags.
        if (p == QLatin1String("PrintQuality")) {
            const auto q = printQualityOf(v);
            if (!q)
                throw Error(QStringLiteral("印刷品質が正しくありません"));
            values[p] = QVariantList{q->first, q->second};
            return;
        }
        if (p == QLatin1String("Draft") || p == QLatin1String("BlackAndWhite")) {
            values[p] = v.toBool();
            return;
        }
        // The papers and the zoom the office takes, and no others.
        if (p == QLatin1String("PaperSize")) {
            const PaperSize *paper = paperSizeOf(v);
            if (!paper)
                throw Error(QStringLiteral("この用紙は扱えません"));
            values[p] = paper->code;
            return;
        }
        if (p == QLatin1String("Zoom")) {
            const auto zoom = zoomOf(v);
            if (!zoom)
                throw Error(QStringLiteral("拡大率が正しくありません"));
            values[p] = *zoom;
            return;
        }
        values[p] = v;
    }

    QStringList chartNames() const override
    {
        QStringList n;
        for (const auto &c : s->charts)
            n << c->name;
        return n;
    }
    std::shared_ptr<Chart> chart(const QString &name) override
    {
        for (const auto &c : s->charts)
            if (c->name == name)
                return std::make_shared<MemChart>(c);
        return nullptr;
    }
    std::shared_ptr<Chart> addChart(const QString &name, const QString &anchor, const QString &data, int type) override
    {
        if (chart(name))
            throw Error(QStringLiteral("同じ名前のグラフがあります: ") + name);
        const CellRange r = rangeOf(*b, data);
        auto c = std::make_shared<ChartData>();
        c->name = name;
        c->anchor = anchor;
        c->type = type;
        const QString prefix = QStringLiteral("='") + s->name + QStringLiteral("'!");
        auto r1c1 = [](int r1, int c1, int r2, int c2) {
            return QStringLiteral("R%1C%2:R%3C%4").arg(r1).arg(c1).arg(r2).arg(c2);
        };
        for (int col = r.col + 1; col <= r.lastCol(); ++col)
            c->series.append({prefix + r1c1(r.row, col, r.lastRow(), col),
                              prefix + r1c1(r.row, r.col, r.lastRow(), r.col)});
        s->charts.append(c);
        return std::make_shared<MemChart>(c);
    }

    std::shared_ptr<BookData> b;
    std::shared_ptr<SheetData> s;

private:
    template <class F> void each(const QString &range, F f)
    {
        const CellRange r = rangeOf(*b, range);
        for (int i = r.row; i <= r.lastRow(); ++i)
            for (int j = r.col; j <= r.lastCol(); ++j)
                f(s->cells[{i, j}]);
    }
    CellData at(const QString &cell) const
    {
        const CellRange r = rangeOf(*b, cell);
        return s->cells.value({r.row, r.col});
    }
    std::shared_ptr<Sheet> copyTo(Sheet &target, int after)
    {
        auto *t = dynamic_cast<MemSheet *>(&target);
        if (!t || !t->b->open)
            throw Error(QStringLiteral("シートをコピーできません"));
        const int at = int(t->b->sheets.indexOf(t->s));
        if (at < 0)
            throw noSheet();
        auto copy = std::make_shared<SheetData>(*s);
        for (auto &c : copy->charts)
            c = std::make_shared<ChartData>(*c);
        copy->name = uniqueName(*t->b, s->name);
        if (t->b != b)
            copy->style = addStyle(*t->b, s->style->name, s->style->values);
        t->b->sheets.insert(at + after, copy);
        t->b->active = at + after;
        return std::make_shared<MemSheet>(t->b, copy);
    }
};

class MemApplication;

class MemBook : public Workbook {
public:
    MemBook(MemApplication *app, std::shared_ptr<BookData> d) : app(app), d(std::move(d)) {}
    QString name() const override { return d->name; }
    QString fullName() const override { return d->path.isEmpty() ? d->name : d->path; }
    int sheetCount() const override { return int(d->sheets.size()); }
    std::shared_ptr<Sheet> sheet(int index) override
    {
        if (index < 1 || index > d->sheets.size())
            return nullptr;
        return std::make_shared<MemSheet>(d, d->sheets[index - 1]);
    }
    std::shared_ptr<Sheet> sheet(const QString &name) override
    {
        for (const auto &s : d->sheets)
            if (s->name.compare(name, Qt::CaseInsensitive) == 0)
                return std::make_shared<MemSheet>(d, s);
        return nullptr;
    }
    std::shared_ptr<Sheet> activeSheet() override { return sheet(d->active + 1); }
    std::shared_ptr<Sheet> addSheet(const QString &name) override
    {
        auto s = newSheet(*d, uniqueName(*d, name));
        d->sheets.append(s);
        return std::make_shared<MemSheet>(d, s);
    }
    void defineName(const QString &name, const QString &sheetName, const QString &range) override
    {
        const auto r = parseAddress(range);
        if (!r || !sheet(sheetName) || name.isEmpty())
            throw Error(QStringLiteral("名前を定義できません: ") + name);
        d->names.insert(name, NamedRange{sheetName, *r});
    }
    QStringList definedNames() const override { return d->names.keys(); }
    bool isExcel97Book() const override { return d->excel97; }
    std::optional<NamedRange> namedRange(const QString &name) const override
    {
        auto it = d->names.find(name);
        if (it == d->names.end())
            return std::nullopt;
        return *it;
    }
    void saveAs(const QString &path, FileFormat format) override;
    void printOut(const QString &printer, int copies, bool collate) override;
    void close() override;

    MemApplication *app;
    std::shared_ptr<BookData> d;
};

class MemApplication : public Application {
public:
    void setDisplayAlerts(bool) override {}
    void setVisible(bool) override {}
    std::shared_ptr<Workbook> open(const QString &path, bool readOnly) override
    {
        live();
        // A link is followed to the book it leads to, as the office's book does.
        const QString full = bookFileOf(path);
        QFile f(full);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("ブックを開けません: ") + path);
        if (!readOnly) {
            removeLeftoversBeside(full);
            if (const QString reason = bookRefusalReason(full); !reason.isEmpty())
                throw BookRefused(QStringLiteral("ブックを開けません: ") + path, reason);
            if (bookHeldByAnotherOffice(full))
                throw Error(QStringLiteral("ブックを開けません: ") + path + QLatin1Char('\r') + bookInUse());
        }
        const QByteArray bytes = f.readAll();
        std::shared_ptr<BookData> b;
        if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
            b = std::make_shared<BookData>();
            auto s = newSheet(*b, QFileInfo(path).completeBaseName());
            int r = 0;
            for (const QByteArray &line : textfile::splitLines(bytes)) {
                ++r;
                const QStringList fields = splitCsvFields(codec::fromSjis(line));
                for (int c = 0; c < fields.size(); ++c)
                    if (!fields[c].isEmpty())
                        s->cells[{r, c + 1}].value = fields[c];
            }
            b->sheets.append(s);
        } else {
            const QJsonDocument doc = QJsonDocument::fromJson(bytes);
            const QJsonObject o = doc.object();
            if (!o.contains(QLatin1String("memorybook")) || o["password"].toBool())
                throw Error(QStringLiteral("ブックを開けません: ") + path);
            b = bookFromJson(o);
            if (b->sheets.isEmpty())
                throw Error(QStringLiteral("ブックを開けません: ") + path);
        }
        b->path = full;
        b->name = QFileInfo(path).fileName();
        books.append(b);
        active = b;
        return std::make_shared<MemBook>(this, b);
    }
    std::shared_ptr<Workbook> add() override
    {
        live();
        auto b = std::make_shared<BookData>();
        b->name = QStringLiteral("Book") + QString::number(++untitled);
        b->sheets.append(newSheet(*b, QStringLiteral("Sheet1")));
        books.append(b);
        active = b;
        return std::make_shared<MemBook>(this, b);
    }
    std::shared_ptr<Workbook> workbook(const QString &name) override
    {
        live();
        for (const auto &b : books)
            if (b->name.compare(name, Qt::CaseInsensitive) == 0)
                return std::make_shared<MemBook>(this, b);
        return nullptr;
    }
    std::shared_ptr<Workbook> activeWorkbook() override
    {
        live();
        auto b = active.lock();
        if (!b || !b->open)
            return nullptr;
        return std::make_shared<MemBook>(this, b);
    }
    QStringList workbookNames() const override
    {
        QStringList n;
        for (const auto &b : books)
            n << b->name;
        return n;
    }
    void closeAll() override
    {
        for (const auto &b : books)
            b->open = false;
        books.clear();
    }
    void quit() override
    {
        closeAll();
        ended = true;
    }
    void live() const
    {
        if (ended)
            throw Error(QStringLiteral("表計算ソフトは終了しています"));
    }

    QList<std::shared_ptr<BookData>> books;
    std::weak_ptr<BookData> active;
    int untitled = 0;
    bool ended = false;
};

// As the office's book says it: the book asked for, and why.
Error cannotSave(const QString &path)
{
    return Error(QStringLiteral("ブックを保存できません: ") + QFileInfo(path).absoluteFilePath() + QLatin1Char('\r') +
                 saveFailureReason(path, QString()));
}

void MemBook::saveAs(const QString &asked, FileFormat format)
{
    app->live();
    const QString cannot = QStringLiteral("ブックを保存できません: ") + QFileInfo(asked).absoluteFilePath();
    const QString path = bookFileOf(asked);
    removeLeftoversBeside(path);
    if (QFileInfo(path).isFile()) {
        if (const QString reason = bookRefusalReason(path); !reason.isEmpty())
            throw BookRefused(cannot, reason);
        if (format == FileFormat::Excel97 &&
            (path == d->path ? !d->excel97 : fileHoldsAnotherKindOfBook(fileBytes(path))))
            throw BookRefused(cannot, notExcel97Book());
    }
    if (bookHeldByAnotherOffice(path))
        throw Error(cannot + QLatin1Char('\r') + bookInUse());
    if (format == FileFormat::Csv) {
        const auto &s = d->sheets.value(d->active);
        if (!s)
            throw noSheet();
        MemSheet view(d, s);
        const CellRange u = view.usedRange();
        QStringList lines;
        for (int r = 1; r <= u.rows; ++r) {
            QStringList fields;
            for (int c = 1; c <= u.cols; ++c)
                fields << csvField(shownText(s->cells.value({r, c}).value));
            lines << fields.join(QLatin1Char(','));
        }
        QByteArray bytes;
        for (const QString &l : lines) {
            if (codec::fromSjis(codec::toSjis(l)) != l)
                throw Error(QStringLiteral("CP932で表せない文字があります"));
            bytes += codec::toSjis(l) + "\r\n";
        }
        if (!textfile::writeFileAtomic(path, bytes))
            throw cannotSave(asked);
        return;
    }
    QJsonObject o = bookToJson(*d);
    o.insert(QLatin1String("format"), int(format));
    if (!textfile::writeFileAtomic(path, QJsonDocument(o).toJson(QJsonDocument::Compact)))
        throw cannotSave(asked);
    d->path = path;
    d->name = QFileInfo(asked).fileName();
    d->excel97 = format == FileFormat::Excel97;
}

// A header's codes as the page prints them; the looks are not drawn.
QString headerText(const QString &codes, const QString &path, const QString &sheet, int page, int pages)
{
    const QDateTime now = QDateTime::currentDateTime();
    QString out;
    for (const HeaderPiece &piece : headerPieces(codes)) {
        switch (piece.code) {
        case 0: out += piece.text; break;
        case 'F': out += QFileInfo(path).fileName(); break;
        case 'Z': out += QDir::toNativeSeparators(QFileInfo(path).absolutePath()) + QDir::separator(); break;
        case 'A': out += sheet; break;
        case 'P': out += QString::number(page); break;
        case 'N': out += QString::number(pages); break;
        case 'D': out += now.toString(QStringLiteral("yyyy/MM/dd")); break;
        case 'T': out += now.toString(QStringLiteral("H:mm")); break;
        default: break;
        }
    }
    return out;
}

void MemBook::printOut(const QString &printer, int copies, bool collate)
{
    app->live();
    Q_UNUSED(collate);
    if (!printer.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        throw Error(QStringLiteral("プリンタがありません: ") + printer);
    QPdfWriter pdf(printer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(72);
    QPainter p(&pdf);
    const int pages = int(d->sheets.size()) * std::max(1, copies);
    int page = 0;
    for (int copy = 0; copy < std::max(1, copies); ++copy)
        for (const auto &s : d->sheets) {
            if (page++)
                pdf.newPage();
            const QVariantMap ps = s->allPageSetup();
            auto band = [&](const char *l, const char *c, const char *r, int y) {
                const QRect line(40, y, 515, 14);
                const QString path = d->path.isEmpty() ? d->name : d->path;
                p.drawText(line, Qt::AlignLeft, headerText(ps.value(QLatin1String(l)).toString(), path, s->name, page, pages));
                p.drawText(line, Qt::AlignHCenter, headerText(ps.value(QLatin1String(c)).toString(), path, s->name, page, pages));
                p.drawText(line, Qt::AlignRight, headerText(ps.value(QLatin1String(r)).toString(), path, s->name, page, pages));
            };
            band("LeftHeader", "CenterHeader", "RightHeader", 20);
            int y = 60;
            MemSheet view(d, s);
            const CellRange u = view.usedRange();
            for (int r = 1; r <= u.rows && y < 780; ++r, y += 14) {
                QStringList cells;
                for (int c = 1; c <= u.cols; ++c)
                    cells << shownText(s->cells.value({r, c}).value);
                p.drawText(40, y, cells.join(QLatin1Char(' ')));
            }
            band("LeftFooter", "CenterFooter", "RightFooter", 800);
        }
}

void MemBook::close()
{
    d->open = false;
    app->books.removeAll(d);
}

} // namespace

std::unique_ptr<Application> createMemoryApplication() { return std::make_unique<MemApplication>(); }

} // namespace excel
