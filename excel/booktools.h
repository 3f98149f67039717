#pragma once
// The four workbook tools: combine the sheets of several books into one,
// print several books, add a sheet index to a book, and give every sheet of
// several books one page setup. Here are their settings files, the checks of
// their screens and their work in the spreadsheet; the screens are in
// toolscreens.h.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>

namespace excel {

class Application;

inline constexpr int ToolSettingsLength = 32640;
inline constexpr int MaxToolBooks = 64;
inline constexpr int PageSetupValueCount = 27;

// work folder & "<program>.PRM"
QString toolSettingsPath(const QString &program);
// The template book of the tools in the program folder ("TAVYS03X" or "TAVYS04X").
QString toolTemplatePath(const QString &program);

struct CombineBooksSettingsRecord {
    QString OutputBookName, ExcludedSheetName1, ExcludedSheetName2;
    QStringList BookPaths; // trimmed, without the blank entries
    QString ExclusionMode; // "1" exact, "2" partial
};
std::optional<CombineBooksSettingsRecord> SP_ReadCombineBooksSettings();
bool SP_WriteCombineBooksSettings(const CombineBooksSettingsRecord &r);

struct PrintBooksSettingsRecord {
    QString HeaderFooterChoice; // "1" header, "2" footer, "3" none
    QStringList BookPaths;
};
std::optional<PrintBooksSettingsRecord> SP_ReadPrintBooksSettings();
bool SP_WritePrintBooksSettings(const PrintBooksSettingsRecord &r);

std::optional<QString> SP_ReadSheetIndexSettings(); // the book name
bool SP_WriteSheetIndexSettings(const QString &bookName);

struct PageSetupToolSettingsRecord {
    QString Marker;                  // "DUZ" after a save
    std::array<QString, 4> GroupFlags; // page, margins, header/footer, sheet: "1"/"0"
    QStringList BookPaths;
    QList<QVariant> PageSetupValues; // 27, in the order of pageSetupProperties(); invalid = empty
};
std::optional<PageSetupToolSettingsRecord> SP_ReadPageSetupToolSettings();
bool SP_WritePageSetupToolSettings(const PageSetupToolSettingsRecord &r);

// Which group carries each of the 27 values (0 page, 1 margins, 2 header/footer, 3 sheet),
// and the order each group is written in.
int pageSetupGroupOf(const QString &property);
const QStringList &pageSetupGroupOrder(int group);

// ---- Checks -----------------------------------------------------------------------

struct ToolCheck {
    QString status = QStringLiteral("OK");
    QString message;   // shown when "NG"
    int selectRow = -1; // list entry to select
};
// More than 64, none, or a book that no longer exists.
ToolCheck checkBookList(const QStringList &books);
// The combine tool's output name: not empty, not one of the listed books.
ToolCheck checkCombineOutputName(const QString &typed, const QStringList &books);

// ---- Runs -------------------------------------------------------------------------

// What a run asks of the screen while it works: progress and messages go
// through the progress window and the message boxes.
enum class RunEnd {
    Done,           // finished (possibly cut short by cancel or a limit)
    TemplateMissing,
    BookNotOpened,  // the target book of the index tool
    IndexNotCopied, // the index model sheet could not be copied
    Cancelled,      // the page setup dialog was cancelled
    NotSaved,       // the book made could not be saved (the user was told why)
};

bool IsExcludedSheet(const QString &name, const QString &exclusion1, const QString &exclusion2, const QString &mode);

struct CombineRun {
    QString outputName; // trimmed, with its folder
    QString exclusion1, exclusion2, mode;
    QStringList books;  // list order
};
struct CombineResult {
    RunEnd end = RunEnd::Done;
    QString bookPath; // the saved book
};
CombineResult CombineBookSheets(Application &app, const CombineRun &run);

// Prints the books in the given order: header/footer choice 1, 2 or 3. The
// printer: empty for the default one; a name ending in ".pdf" makes a PDF per
// book (the book's name put before the extension when several are printed).
// Returns the PDF files made, in the order printed.
QStringList PrintBooks(Application &app, const QStringList &books, int choice, const QString &printer);
// What the user is told after printing into PDF files: their folder and names.
QString printedPdfMessage(const QStringList &files);

struct IndexResult {
    RunEnd end = RunEnd::Done;
};
IndexResult AddSheetIndex(Application &app, const QString &bookPath);

// The page setup the user accepts, starting from the values given (the
// template sheet's own when empty); false when cancelled.
using PageSetupDialog = std::function<bool(QList<QVariant> &values)>;
struct PageSetupRun {
    QStringList books; // processing order
    std::array<bool, 4> groups{};
    QList<QVariant> storedValues; // from the settings (valid only with the marker)
    bool haveStored = false;
};
struct PageSetupResult {
    RunEnd end = RunEnd::Done;
    QList<QVariant> acceptedValues; // the 27 values after the dialog
    QStringList unsaved;            // why each book that could not be saved was not
};
PageSetupResult ApplyPageSetupToBooks(Application &app, const PageSetupRun &run, const PageSetupDialog &dialog);

// The messages of the runs.
QString openFailedMessage();     // "パスワードがキャンセルされました。" ...
QString templateMissingMessage(const QString &templatePath);
// A listed book that is no 97-2003 book (.xlsx, .ods, whatever its name
// says): named, and not set up.
QString notExcel97BookMessage(const QString &bookPath);
// A book the spreadsheet refuses to write (BookRefused): named, with why.
QString refusedBookMessage(const QString &bookPath, const QString &reason);
// The end of a page-setup run whose books could not all be saved: each such
// book named with why (the save's error), and nothing said done.
QString pageSetupUnsavedMessage(const QStringList &saveErrors);

} // namespace excel
