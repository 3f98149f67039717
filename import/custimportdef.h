#pragma once
// The customer import's shared pieces: the definition record TAVV000.PRM that
// the programs of the import chain hand on to one another, the intermediate
// copy TAVV000.CSV, the head of a CSV file read into a grid, and the two
// external sources (a text file, and a workbook through the spreadsheet layer).
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <memory>

namespace custimport {

inline constexpr int DefinitionRecordLength = 8192;
inline constexpr int FieldSlots = 23;   // customer fields of the mapping
inline constexpr int SavedFieldSlots = 96;

// Record 1 of TAVV000.PRM. Arrays are numbered from 1 (element 0 unused).
struct ImportDefinitionRecord {
    QString SourceKind;       // "1" workbook, "2" text file, "3" database file
    QString FirstRowIsHeader; // "1" / "0"
    QString WorkbookPath, TextFilePath, SheetName;
    std::array<qint16, FieldSlots + 1> FieldColumn{};
    qint16 FieldCount = 0;
    QStringList FieldCaption = QStringList(SavedFieldSlots + 1);
    QStringList FieldSourceEntry = QStringList(SavedFieldSlots + 1);
    QString MemberNumberHead, FirstVisitDate, ShopNumber, TerminalNumber;
    QStringList SexValue = QStringList(3), MailNoticeValue = QStringList(3), MailKindValue = QStringList(3),
                DmSendValue = QStringList(3);
    bool operator==(const ImportDefinitionRecord &) const = default;
};

// The record's bytes (counted CP932 texts and little-endian int16s one after
// the other); empty when it would not fit the 8,192-byte record.
QByteArray encodeDefinition(const ImportDefinitionRecord &rec);
// Reads what the bytes hold; a short or empty record gives empty texts and zeros.
ImportDefinitionRecord decodeDefinition(const QByteArray &bytes);

QString definitionPath();     // work folder & "TAVV000.PRM"
QString intermediateCsvPath(); // work folder & "TAVV000.CSV"
QString resultListPath();     // work folder & "インポート結果.TXT"

// Record 1 of the work folder's TAVV000.PRM; a missing file is created empty
// and reads as an empty record. ok is false when the file could not be opened.
struct ReadDefinition {
    ImportDefinitionRecord record;
    bool ok = false;
};
ReadDefinition SP_ReadImportDefinition();
// Writes record 1 whole (temporary file and rename). False when it could not
// be written or does not fit.
bool SP_WriteImportDefinition(const ImportDefinitionRecord &rec);

// Mapping and options emptied (fields 6 to 17); the source stays.
ImportDefinitionRecord SP_ClearImportMapping(ImportDefinitionRecord rec);
// FirstRowIsHeader, both paths and the sheet emptied; the kind stays.
ImportDefinitionRecord SP_ClearImportSource(ImportDefinitionRecord rec);

// The head of a CSV file: at most 100 rows, as many columns (at most 255) as
// its first line has fields.
inline constexpr int GridRows = 100;
inline constexpr int GridColumns = 255;
struct CsvGrid {
    QVector<QStringList> rows; // row r (1-based) is rows[r - 1], cells 0-based
    qint16 lineCount = 0;
    qint16 columnCount = 0;
    // Cell (r, c), both 1-based; empty outside the grid.
    QString cell(int r, int c) const;
};
CsvGrid SP_ReadCsvLines(const QString &path, int maxLines);

// What the preview list shows: column headers and rows of cells.
struct CsvPreview {
    QStringList keys;    // "Key001", ...
    QStringList headers; // first line's cells, or "1", "2", ...
    QVector<QStringList> rows;
};
CsvPreview csvPreview(const CsvGrid &grid, bool firstRowIsHeader);

// ---- Source choice (TAVV010) ---------------------------------------------------

// The record after the choice of kind ("1", "2", "3", or empty): a changed kind
// empties the source and the mapping.
ImportDefinitionRecord SP_SaveImportSourceChoice(ImportDefinitionRecord rec, const QString &kind);
// The source program of a kind: "TAVV012", "TAVV011", "TAVV013"; empty for none.
QString sourceProgramFor(const QString &kind);
QString noResultYetMessage(); // "まだ一度もインポートされていません"

// ---- Text-file source (TAVV011) -------------------------------------------------

QString fileMissingMessage(); // "そのファイルは存在しません。"
QString copyFailedMessage();  // the two lines shown when the copy cannot be made
// The name chosen in the file dialog, with ".CSV" added when its fourth
// character from the end is not ".".
QString withCsvExtension(const QString &fileName);
// "OK" when the trimmed path names an existing file, else "NG".
QString SP_CheckTextFile(const QString &path);
// Empty when the file reads as CP932 text; otherwise the message that says it
// does not and names the first line that shows it (a UTF-8 file, for one, would
// import as garbled names).
QString SP_CheckCp932TextFile(const QString &path);
// Copies the file byte for byte over TAVV000.CSV (temporary file and rename,
// so a failed copy leaves the old copy whole). False when it could not.
bool copyToIntermediate(const QString &path);
// The record after the text-file screen: another path empties the mapping.
ImportDefinitionRecord SP_SaveTextFileSource(ImportDefinitionRecord rec, const QString &path, bool firstRowIsHeader);

// ---- Workbook source (TAVV012) --------------------------------------------------

// The spreadsheet layer the workbook source works through (import/workbooksource.cpp);
// not available when the installation has no spreadsheet application.
class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;
    virtual bool available() const = 0;
    // The sheet names of a workbook; ok false when it cannot be opened.
    struct Sheets {
        QStringList names;
        bool ok = false;
    };
    virtual Sheets sheetNames(const QString &workbookPath) = 0;
    // Saves one sheet as a CSV file; "OK" or "NG".
    virtual QString saveSheetAsCsv(const QString &workbookPath, const QString &sheet, const QString &target) = 0;
};
std::unique_ptr<WorkbookReader> makeWorkbookReader();
QString noSpreadsheetMessage(); // the three lines shown when there is no spreadsheet application
QString noSheetMessage();       // "対象とするシートをクリックして選択してください"
ImportDefinitionRecord SP_SaveWorkbookSource(ImportDefinitionRecord rec, const QString &path, const QString &sheet,
                                             bool firstRowIsHeader);

} // namespace custimport
