#pragma once
// What every workbook writer does the same way: the output book and the
// template book in one spreadsheet application, the model-sheet copy, the
// condition sheet's copy, row and block writes in bulk, removing the sheets
// the new book came with, and saving the book without losing an older one
// until the new one is there.
#include "excel/spreadsheet.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace workbooks {

inline constexpr const char *ModelSheetName = "元シート";
inline constexpr const char *ConditionSheetName = "抽出条件";
inline constexpr int RowBufferCells = 100;
inline constexpr int BlockBufferRows = 100;
inline constexpr int BlockBufferColumns = 10;

struct WriterState {
    excel::Application *app = nullptr;
    std::shared_ptr<excel::Workbook> output, templ;
    QString outputName, templateName, templatePath;
    std::shared_ptr<excel::Sheet> current;
    qint32 row = 0;
    QStringList defaultSheets; // the sheets of the new output book
};

// The program folder's template book of a writer ("<program>.EXL").
QString writerTemplatePath(const QString &programCode);

// "必要な下記ファイルがありません。" CR path CR "処理は続行できません。" CR.
QString templateMissingMessage(const QString &templatePath);
// The message of a failed model-sheet or condition-sheet copy: the error, CR,
// and what the template lacks.
QString modelSheetMissingMessage(const QString &error);
QString conditionSheetMissingMessage(const QString &error);

// A new output book and the template opened beside it; false when the
// template cannot be opened (the output book stays open).
bool openWriterBooks(WriterState &w, excel::Application &app, const QString &templatePath);

// Copies the template's model sheet into the output book before the book's
// first own sheet and names it (made valid and unique in the book). The copy
// becomes the current sheet and the row counter 1. The error text when the
// template has no model sheet.
std::optional<QString> copyModelSheet(WriterState &w, const QString &title);
// The same for the condition sheet model, which keeps its name.
std::optional<QString> copyConditionSheet(WriterState &w);

// Values of one row from column firstCol on, in one write (at most 100 cells).
void writeRow(excel::Sheet &sheet, int row, int firstCol, const QVariantList &cells);
// Rows of a block from (row, firstCol) on, in one write.
void writeBlock(excel::Sheet &sheet, int row, int firstCol, int cols, const excel::Table &rows);
// The rows of a block from firstRow on, one write per group of columns (from
// 1). A text group gets the text format first, so that the spreadsheet keeps
// its number-like texts (numbers with leading zeros, memos) as they are.
struct ColumnGroup {
    int first, last;
    bool text;
};
void writeBlockInGroups(excel::Sheet &sheet, int firstRow, const excel::Table &rows, const QList<ColumnGroup> &groups);

// Before each item of a writer's loop: false once the row counter is past the
// limit (after the message "<limit> 件を超えたためこれで中止します") or when the
// run is cancelled.
bool itemMayFollow(qint32 row, qint32 rowLimit, const std::function<bool()> &cancelled,
                   const std::function<void(const QString &)> &message);

// Removes the sheets the new output book came with; the first sheet is then
// activated.
void deleteDefaultSheets(WriterState &w);

// Saves the output book in the 97-2003 format at the path: written under a
// temporary name in the same folder first, then put in place of any older
// file. A name typed without an extension gets ".xls", as the spreadsheet's
// own save gives it. The path saved; Error when it cannot be saved (an older
// book then stays as it was).
QString saveOutputBook(WriterState &w, const QString &path);

// Closes both books without saving and ends the application.
void closeWriterSession(WriterState &w);

// The note on the condition sheet of a book whose run was interrupted.
QString incompleteNote();

} // namespace workbooks
