#pragma once
// The spreadsheet application as the workbook programs drive it: an
// application holds open books, a book holds sheets, names and charts, a sheet
// holds cells. Two backends stand behind it: the office (a private, invisible
// Calc instance per application object) and an in-memory one for fast tests.
//
// Every call that fails raises excel::Error, as the application's own calls do;
// callers catch it where their run skips a book or ends.
//
// Cells and ranges are addressed in A1 notation ("B5", "B5:W5", "$A$1") or by a
// defined name of the book; rows and columns count from 1.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace excel {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// A book that is not to be written, for a reason its user can see to: it is
// not the kind of book its name says, its lock names no office, it has other
// names. The text names the book and the reason; reason() is the reason alone.
class BookRefused : public Error {
public:
    BookRefused(const QString &text, const QString &reason) : Error(text + QLatin1Char('\r') + reason), m_reason(reason) {}
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

// One rectangular block of cells.
struct CellRange {
    int row = 1, col = 1, rows = 1, cols = 1;
    int lastRow() const { return row + rows - 1; }
    int lastCol() const { return col + cols - 1; }
    bool operator==(const CellRange &) const = default;
};
// "B5", "B5:W5", "$A$1:$C$3", "Sheet!A1" (the sheet part is dropped); nullopt
// when the text is no A1 address.
std::optional<CellRange> parseAddress(const QString &address);
// The sheet name of "'売上'!A1" or "売上!A1"; empty when the address has none.
QString sheetOfAddress(const QString &address);
// "$B$5:$W$5" (one cell: "$B$5").
QString absoluteAddress(const CellRange &range);

// Values of a block, rows of cells. A cell holds an empty QVariant, a number
// (double or integer) or a text; a text that starts with "=" is a formula
// (a text, when its cell carries the text format "@").
// A cell keeps the type it was given in the saved book too: a text stays a
// text whatever it looks like ("0000001", "555", " 1,234"), a number stays a
// number, whatever number formats the cells carry.
using Table = QList<QVariantList>;

// What typing the text into a cell would give: a number when the text reads
// as one (blanks around it, a sign, thousands separators and a decimal point
// allowed), otherwise the text. For the cells that are meant to be numbers
// but are made as formatted texts.
QVariant typedValue(const QString &text);

// Saved file formats (the application's own codes).
enum class FileFormat { Excel97 = -4143, Csv = 6, Xlsx = 51, Ods = 60 };

// Chart types used by the workbooks (the application's own codes).
namespace chart_type {
inline constexpr int Line = 4;
inline constexpr int Pie = 5;
inline constexpr int ColumnClustered = 51;
inline constexpr int ColumnStacked100 = 53;
inline constexpr int BarClustered = 57;
inline constexpr int LineMarkers = 65;
inline constexpr int CylinderColumnClustered = 92;
inline constexpr int Doughnut = -4120;
} // namespace chart_type

// Axis numbers of a chart.
inline constexpr int CategoryAxis = 1;
inline constexpr int ValueAxis = 2;

class Chart {
public:
    virtual ~Chart() = default;
    virtual QString name() const = 0;
    virtual int type() const = 0;
    virtual void setType(int xlChartType) = 0;
    // Series are counted from 1. References are R1C1 texts such as
    // "=売上!R4C4:R34C4"; a series that does not exist yet is added.
    virtual int seriesCount() const = 0;
    virtual void setSeriesValues(int series, const QString &r1c1) = 0;
    virtual void setSeriesXValues(int series, const QString &r1c1) = 0;
    virtual QString seriesValues(int series) const = 0;
    virtual QString seriesXValues(int series) const = 0;
    virtual void setMajorGridlines(int axis, bool on) = 0;
    virtual bool majorGridlines(int axis) const = 0;
    virtual void setDataTable(bool on) = 0;
    virtual bool hasDataTable() const = 0;
    // The legend name of a series, taken from one cell ("=売上!R3C2").
    virtual void setSeriesName(int series, const QString &r1c1) = 0;
    virtual QString seriesName(int series) const = 0;
    // The primary value axis from minimum to maximum instead of its own scale;
    // nullopt while it scales itself.
    virtual void setValueAxisScale(double minimum, double maximum) = 0;
    virtual std::optional<std::pair<double, double>> valueAxisScale() const = 0;
    // The fill of one point (a bar, a slice) of a series, both counted from 1,
    // from the 56-colour palette; 0 while the point has the series' colour.
    virtual void setPointColorIndex(int series, int point, int colorIndex) = 0;
    virtual int pointColorIndex(int series, int point) const = 0;
    // The title above the chart; an empty text takes the title away.
    virtual void setTitle(const QString &text) = 0;
    virtual QString title() const = 0;
    // The legend beside the plot that names the series.
    virtual void setHasLegend(bool on) = 0;
    virtual bool hasLegend() const = 0;
};

class Sheet {
public:
    virtual ~Sheet() = default;
    virtual QString name() const = 0;
    virtual void setName(const QString &name) = 0;
    // Position of the sheet in its book, from 1.
    virtual int index() const = 0;
    virtual void activate() = 0;
    // Deletes the sheet; refused (Error) when it is the book's last one.
    virtual void remove() = 0;
    // Copies the sheet into a book (this one or another) before or after the
    // given sheet and returns the copy, which becomes the active sheet of that
    // book. A name already taken there gets a number put after it.
    virtual std::shared_ptr<Sheet> copyBefore(Sheet &target) = 0;
    virtual std::shared_ptr<Sheet> copyAfter(Sheet &target) = 0;

    // Values in bulk; the table's shape is the range's shape (a shorter row
    // leaves the remaining cells empty). Each cell keeps the type it is given
    // (see Table).
    virtual void setValues(const QString &range, const Table &values) = 0;
    // What the cells hold; the office gives a formula's result, the memory
    // backend (which does not calculate) the formula itself.
    virtual Table values(const QString &range) const = 0;
    void setValue(int row, int col, const QVariant &value);
    QVariant value(int row, int col) const;
    void setValue(const QString &cell, const QVariant &value);
    QVariant value(const QString &cell) const;
    // Rows and columns up to the last used cell (0 x 0 for an empty sheet).
    virtual CellRange usedRange() const = 0;
    // Deletes the cells of the rows and shifts the rows below up.
    virtual void deleteRows(int firstRow, int count) = 0;

    // Formatting of a range.
    virtual void setFontSize(const QString &range, double points) = 0;
    virtual void setFontBold(const QString &range, bool bold) = 0;
    virtual void setFontName(const QString &range, const QString &family) = 0;
    virtual double fontSize(const QString &cell) const = 0;
    // Font colour from the 56-colour palette; 0 is the automatic colour.
    virtual void setFontColorIndex(const QString &range, int colorIndex) = 0;
    virtual int fontColorIndex(const QString &cell) const = 0;
    // Interior colour from the 56-colour palette (1 to 56), solid; 0 clears it.
    virtual void setInteriorColorIndex(const QString &range, int colorIndex) = 0;
    virtual int interiorColorIndex(const QString &cell) const = 0;
    virtual void setNumberFormat(const QString &range, const QString &format) = 0;
    virtual QString numberFormat(const QString &cell) const = 0;
    // Fits the width of the range's columns to their contents.
    virtual void autoFitColumns(const QString &range) = 0;

    // A link in a cell to a place inside the book ("'売上'!A1").
    virtual void addHyperlink(const QString &cell, const QString &subAddress, const QString &textToDisplay) = 0;
    // The link of a cell: its sub-address; empty when the cell has none.
    virtual QString hyperlink(const QString &cell) const = 0;

    // Page setup by the application's property names (LeftHeader, TopMargin,
    // Orientation, PaperSize, Zoom, PrintTitleRows, ...; pageSetupProperties()).
    // Margins are points. Setting a property the backend cannot carry raises Error.
    virtual QVariant pageSetup(const QString &property) const = 0;
    virtual void setPageSetup(const QString &property, const QVariant &value) = 0;

    // Charts on the sheet by the names addChart gave them, in the sheet's
    // order. The names stay with the charts when the sheet is copied and when
    // the book is saved (in any format but CSV) and opened again; a chart the
    // suite did not make is known by the name its book gives it.
    virtual QStringList chartNames() const = 0;
    // nullptr when the sheet has no chart of that name.
    virtual std::shared_ptr<Chart> chart(const QString &name) = 0;
    // The chart of that name; Error naming the sheet and the chart when there is none.
    std::shared_ptr<Chart> requiredChart(const QString &name);
    // A chart over the data block (first column the categories, each further
    // column one series), placed over the anchor range. The name must be new
    // on the sheet.
    virtual std::shared_ptr<Chart> addChart(const QString &name, const QString &anchorRange,
                                            const QString &dataRange, int xlChartType) = 0;
};

class Workbook {
public:
    virtual ~Workbook() = default;
    // File name without the folder ("売上.xls"); "Book1" style for a new book.
    virtual QString name() const = 0;
    virtual QString fullName() const = 0;
    virtual int sheetCount() const = 0;
    // By position from 1, or by name; nullptr when there is none.
    virtual std::shared_ptr<Sheet> sheet(int index) = 0;
    virtual std::shared_ptr<Sheet> sheet(const QString &name) = 0;
    QStringList sheetNames();
    virtual std::shared_ptr<Sheet> activeSheet() = 0;
    // A new empty sheet after the last one.
    virtual std::shared_ptr<Sheet> addSheet(const QString &name) = 0;

    // Defined names of the book, referring to a range of one sheet.
    virtual void defineName(const QString &name, const QString &sheetName, const QString &range) = 0;
    virtual QStringList definedNames() const = 0;
    // Sheet and range of a name; nullopt when the book has no such name.
    struct NamedRange {
        QString sheet;
        CellRange range;
    };
    virtual std::optional<NamedRange> namedRange(const QString &name) const = 0;

    // Whether the book was read from a 97-2003 book, as its content shows
    // (whatever its name says); false for a new book. A book saved since is
    // of the format it was saved in.
    virtual bool isExcel97Book() const = 0;

    // Saves under path in the format; a file there is replaced. CSV saves the
    // active sheet as CP932 text. The book then carries the new name (not for CSV).
    // A 97-2003 save does not replace a file of another kind (BookRefused).
    virtual void saveAs(const QString &path, FileFormat format) = 0;
    // Prints the whole book on the printer (empty: the default printer); a
    // printer name ending in ".pdf" prints into that PDF file.
    virtual void printOut(const QString &printer, int copies = 1, bool collate = true) = 0;
    // Closes the book without saving it.
    virtual void close() = 0;
};

class Application {
public:
    virtual ~Application() = default;
    virtual void setDisplayAlerts(bool on) = 0;
    virtual void setVisible(bool on) = 0;
    // Opens a book (.xls, .xlsx, .ods, .csv); Error when it cannot be opened.
    // The opened book becomes the active one.
    virtual std::shared_ptr<Workbook> open(const QString &path, bool readOnly = false) = 0;
    // A new book with one sheet.
    virtual std::shared_ptr<Workbook> add() = 0;
    virtual std::shared_ptr<Workbook> workbook(const QString &name) = 0;
    virtual std::shared_ptr<Workbook> activeWorkbook() = 0;
    virtual QStringList workbookNames() const = 0;
    // Closes every open book without saving.
    virtual void closeAll() = 0;
    // Ends the application; the object is of no further use.
    virtual void quit() = 0;
};

// The page-setup property names a sheet carries.
const QStringList &pageSetupProperties();
// Further page-setup properties of what a sheet prints, kept apart from the
// ones above (which the page-setup tool carries from book to book): the print
// area ("$A$1:$P$40", "" for all that is used) and the pages the print is fitted
// to across and down (0: not fitted in that direction).
const QStringList &printFitProperties();

// The print quality as horizontal and vertical dots per inch, from what
// PrintQuality is given: a number, or a list of one or two numbers (a printer's
// own grade, -1 draft to -4 high, counts too); nullopt for anything else.
std::optional<std::pair<int, int>> printQualityOf(const QVariant &value);
// What a sheet prints with until its print quality is set.
inline constexpr int DefaultPrintQuality = 300;

// A paper a sheet can print on: its PaperSize code (the one the 97-2003 book
// stores), its size upright in 1/100 mm and its name on the page setup screen.
// Every backend takes exactly these codes and refuses any other.
struct PaperSize {
    int code;
    int width, height;
    const char *name;
};
const QList<PaperSize> &paperSizes();
// The paper of a PaperSize value; nullptr when no sheet can print on it.
const PaperSize *paperSizeOf(const QVariant &code);
// A header or footer text in the codes a 97-2003 book keeps, in pieces: plain
// text (code 0); a field (F file name, Z its folder, A sheet, P page, N pages,
// D date, T time); a look turned on or off (B bold, I italic, U underline, E
// double underline, S strike-through, X superscript, Y subscript); a font
// ('"', text "name,style") or a size in points ('#', text the number). "&&" is
// an "&" of the text; an "&" before anything else is text.
struct HeaderPiece {
    char code = 0;
    QString text;
};
QList<HeaderPiece> headerPieces(const QString &codes);
// The piece back in codes.
QString headerCode(const HeaderPiece &piece);
// The Zoom a sheet takes: a whole percentage from 10 to 400, the range the
// 97-2003 book holds; nullopt for anything else.
std::optional<int> zoomOf(const QVariant &value);

// ---- Backends -----------------------------------------------------------------

enum class Backend { Office, Memory };
// The backend the programs use: the office, unless TAV_SPREADSHEET=memory is set
// in the environment (tests of the programs without the office).
Backend currentBackend();

// True when the application is there: the office's program is on PATH (or the
// memory backend is in use).
bool isInstalled();

// A new application of the current backend; Error when it cannot be created.
std::unique_ptr<Application> createApplication();
std::unique_ptr<Application> createMemoryApplication();
std::unique_ptr<Application> createOfficeApplication();

// Office instances of this user's suite programs that are still running
// although the program that started them has ended (our own instances only;
// a user's own office, and the office of a program still at work, are never
// counted).
int runningInstanceCount();
// Ends one such left-over instance; false when none runs.
bool quitOneRunningInstance();

} // namespace excel
