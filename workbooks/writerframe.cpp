/*
 * Carries a workbook writer from opening its two books to closing them, with a WriterState passed
 * through the calls. openWriterBooks has to come first, since it fills in the books and the names
 * of the output book's own sheets. The copy functions then put template sheets in front of those
 * own sheets and set the current sheet and row. deleteDefaultSheets belongs after the copies,
 * followed by saveOutputBook and closeWriterSession. Spreadsheet errors become a false result or a
 * text in some steps and pass to the caller in others, such as the save.
 */
#include "workbooks/writerframe.h"
#include "workbooks/sheetnames.h"

#include "common/frame.h"
#include "excel/cells.h"
#include "excel/templatebooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace workbooks {

using excel::Error;

QString writerTemplatePath(const QString &programCode)
{
    return excel::templateBookPath(tav::programFolder(), programCode);
}

QString templateMissingMessage(const QString &templatePath)
{
    return QStringLiteral("必要な下記ファイルがありません。\r") + templatePath + QStringLiteral("\r処理は続行できません。\r");
}

QString modelSheetMissingMessage(const QString &error)
{
    return error + QStringLiteral("\r元ブック に 元シートがない");
}

QString conditionSheetMissingMessage(const QString &error)
{
    return error + QStringLiteral("\r元ブック に 抽出条件という名前のシートがない");
}

bool openWriterBooks(WriterState &w, excel::Application &app, const QString &templatePath)
{
    // The state is filled before the template is tried, so that after a false result
    // closeWriterSession can still close the output book and quit the application.
    w.app = &app;
    w.output = app.add();
    w.outputName = w.output->name();
    w.defaultSheets = w.output->sheetNames();
    w.templatePath = templatePath;
    try {
        // A missing file is thrown as an Error to share the catch below with a failed open.
        if (!QFile::exists(templatePath))
            throw Error(templatePath);
        w.templ = app.open(templatePath, true);
    } catch (const Error &) {
        w.templ.reset();
        return false;
    }
    w.templateName = w.templ->name();
    return true;
}

namespace {

std::shared_ptr<excel::Sheet> copyIntoOutput(WriterState &w, const QString &modelName)
{
    std::shared_ptr<excel::Sheet> model = w.templ ? w.templ->sheet(modelName) : nullptr;
    if (!model)
        throw Error(QStringLiteral("9 シート %1 がありません").arg(modelName));
    // Anchoring on the first own sheet keeps the copies in call order: A, then B, gives A, B, own
    // sheets. With no such sheet the copy goes to the end; sheet numbers start at 1, so the count
    // is the last one.
    std::shared_ptr<excel::Sheet> before =
        w.defaultSheets.isEmpty() ? nullptr : w.output->sheet(w.defaultSheets.first());
    if (before)
        return model->copyBefore(*before);
    return model->copyAfter(*w.output->sheet(w.output->sheetCount()));
}

} // namespace

std::optional<QString> copyModelSheet(WriterState &w, const QString &title)
{
    try {
        std::shared_ptr<excel::Sheet> copy = copyIntoOutput(w, QString::fromUtf8(ModelSheetName));
        // The copy is already in the book, so its present name is taken out of the list; otherwise
        // it would count as a clash with itself.
        QStringList others = w.output->sheetNames();
        others.removeAll(copy->name());
        copy->setName(validSheetName(title, others));
        w.current = copy;
        w.row = 1;
        return std::nullopt;
    } catch (const Error &e) {
        return e.text();
    }
}

std::optional<QString> copyConditionSheet(WriterState &w)
{
    try {
        std::shared_ptr<excel::Sheet> copy = copyIntoOutput(w, QString::fromUtf8(ConditionSheetName));
        // Reached only when the copy succeeded; after an error the current sheet and row stay as
        // they were.
        w.current = copy;
        w.row = 1;
        return std::nullopt;
    } catch (const Error &e) {
        return e.text();
    }
}

void writeRow(excel::Sheet &sheet, int row, int firstCol, const QVariantList &cells)
{
    if (cells.isEmpty())
        return;
    // The same n sizes both the address and the values: 120 cells give a range of 100 and the last
    // 20 are left out.
    const int n = std::min(int(cells.size()), RowBufferCells);
    sheet.setValues(excel::absoluteAddress({row, firstCol, 1, n}), {cells.mid(0, n)});
}

void writeBlock(excel::Sheet &sheet, int row, int firstCol, int cols, const excel::Table &rows)
{
    if (rows.isEmpty())
        return;
    sheet.setValues(excel::absoluteAddress({row, firstCol, int(rows.size()), cols}), rows);
}

void writeBlockInGroups(excel::Sheet &sheet, int firstRow, const excel::Table &rows, const QList<ColumnGroup> &groups)
{
    if (rows.isEmpty())
        return;
    // The last row is inclusive: 3 rows from row 5 end at row 7.
    const int lastRow = firstRow + int(rows.size()) - 1;
    for (const ColumnGroup &g : groups) {
        if (g.text)
            sheet.setNumberFormat(excel::SP_RangeAddress(firstRow, g.first, lastRow, g.last), QStringLiteral("@"));
        excel::Table part;
        // Group columns count from 1 and list positions from 0, so group 3 to 5 takes mid(2, 3)
        // and is written from column 3. Each row must therefore start with the value for column 1.
        for (const QVariantList &row : rows)
            part << row.mid(g.first - 1, g.last - g.first + 1);
        writeBlock(sheet, firstRow, g.first, g.last - g.first + 1, part);
    }
}

bool itemMayFollow(qint32 row, qint32 rowLimit, const std::function<bool()> &cancelled,
                   const std::function<void(const QString &)> &message)
{
    // A row equal to the limit still passes: with limit 500, row 501 is the first refused. The
    // limit is tested before the cancel flag, and either callback may be empty.
    if (row > rowLimit) {
        if (message)
            message(QStringLiteral("%1 件を超えたためこれで中止します").arg(rowLimit));
        return false;
    }
    return !(cancelled && cancelled());
}

void deleteDefaultSheets(WriterState &w)
{
    for (const QString &name : w.defaultSheets) {
        std::shared_ptr<excel::Sheet> s = w.output->sheet(name);
        // A workbook must keep at least one sheet, so the last one stays even if nothing was
        // copied in.
        if (s && w.output->sheetCount() > 1)
            s->remove();
    }
    w.defaultSheets.clear();
    if (auto first = w.output->sheet(1))
        first->activate();
}

QString saveOutputBook(WriterState &w, const QString &wanted)
{
    const QString path = excel::bookPathWithExtension(wanted);
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        throw Error(QStringLiteral("フォルダを作成できません: ") + target.absolutePath());
    // The save writes beside the book and puts it in place of an older one in
    // one step; a failure names the book asked for.
    w.output->saveAs(path, excel::FileFormat::Excel97);
    return path;
}

void closeWriterSession(WriterState &w)
{
    try {
        if (w.templ)
            w.templ->close();
        if (w.output)
            w.output->close();
    } catch (const Error &) {
    }
    // The sheet and book references are dropped before the application quits. The application
    // itself belongs to the caller; clearing the pointer makes a second call do nothing.
    w.current.reset();
    w.templ.reset();
    w.output.reset();
    if (w.app) {
        try {
            w.app->quit();
        } catch (const Error &) {
        }
    }
    w.app = nullptr;
}

QString incompleteNote()
{
    return QStringLiteral("※処理を中断したため、途中までのデータです");
}

} // namespace workbooks
