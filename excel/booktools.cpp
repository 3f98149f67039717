/*
 * Runs four workbook tools: joining the sheets of several books, printing books, putting a linked
 * index in front of a book, and giving many books one page setup. Each tool has a settings record
 * of fixed length with its own read and write function; the page-setup record is a stream of typed
 * fields, the others are laid out by offset or as texts. The list and name checks return a message
 * with the row it concerns. The runs share the Application passed in, the progress window and the
 * cancel flag, which each run clears before its work on the books.
 */
#include "excel/booktools.h"

#include "common/codec.h"
#include "common/context.h"
#include "common/files.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/textfile.h"
#include "common/trim.h"
#include "excel/cells.h"
#include "excel/officeprocess.h"
#include "excel/progress.h"
#include "excel/savedbook.h"
#include "excel/spreadsheet.h"
#include "excel/templatebooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace excel {

namespace {

constexpr int PathWidth = 255;

// Entry i starts at offset + i * 255. In the combine record the list starts at 511, so the second
// path is at 766 and the 64th ends just before 16831, where the exclusion mode follows. Blank
// entries are dropped, so a path's place in the result can be lower than its slot in the record.
QStringList readBookPaths(const recfile::Record &rec, int offset)
{
    QStringList books;
    for (int i = 0; i < MaxToolBooks; ++i) {
        const QString p = SP_TrimAll(rec.text(offset + i * PathWidth, PathWidth));
        if (!p.isEmpty())
            books << p;
    }
    return books;
}

// Blanks all 64 entries, then the list; a longer list keeps its first 64.
void writeBookPaths(recfile::Record &rec, int offset, const QStringList &books)
{
    // Slots past the end of the list are blanked too. The record may have been loaded from the
    // file, and paths of an earlier, longer list would otherwise stay in it.
    for (int i = 0; i < MaxToolBooks; ++i)
        rec.setText(offset + i * PathWidth, PathWidth, i < books.size() ? books[i] : QString());
}

std::optional<recfile::Record> readSettings(const QString &program)
{
    return recfile::readRecord(toolSettingsPath(program), ToolSettingsLength, 1, true);
}

// Lets waiting paint and input events through in the middle of a run, which keeps the thread busy
// until it returns.
void events() { QCoreApplication::processEvents(); }

// ---- Variable-length fields of the page-setup tool's record ---------------------

enum VarType : qint16 { VtEmpty = 0, VtI2 = 2, VtI4 = 3, VtR8 = 5, VtText = 8, VtBool = 11, VtI4List = 0x2003 };

// Appends fields one behind the other with no offsets or separators, so FieldReader has to take
// them in exactly the same order. Integers go low byte first. A text is its length and then its
// Shift_JIS bytes: "DUZ" becomes 03 00 44 55 5A.
class FieldWriter {
public:
    explicit FieldWriter(QByteArray &out) : out(out) {}
    void i16(qint16 v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
    void text(const QString &t)
    {
        // The length counts encoded bytes, not characters: two kanji are stored with a length of
        // 4.
        const QByteArray b = codec::toSjis(t);
        i16(qint16(b.size()));
        out.append(b);
    }
    void value(const QVariant &v)
    {
        // A missing value is the tag alone, two zero bytes, and reads back as an invalid QVariant,
        // so the values behind it keep their positions.
        if (!v.isValid() || v.isNull()) {
            i16(VtEmpty);
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            i16(VtBool);
            // True is stored as -1, the bytes FF FF. The reader accepts any number other than 0 as
            // true.
            i16(v.toBool() ? -1 : 0);
            return;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short: {
            i16(VtI4);
            const qint32 n = v.toInt();
            for (int k = 0; k < 4; ++k)
                out.append(char((n >> (8 * k)) & 0xFF));
            return;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            i16(VtR8);
            const double d = v.toDouble();
            // The eight bytes are copied as they lie in memory, and the reader copies them back
            // the same way.
            out.append(reinterpret_cast<const char *>(&d), 8);
            return;
        }
        case QMetaType::QVariantList: {
            // The print quality: a list of numbers, stored as a count and 32-bit values.
            const QVariantList l = v.toList();
            // The list {600, 600} becomes 03 20 for the tag, 02 00 for the count, then 58 02 00 00
            // twice.
            i16(VtI4List);
            i16(qint16(l.size()));
            for (const QVariant &x : l) {
                const qint32 n = x.toInt();
                for (int k = 0; k < 4; ++k)
                    out.append(char((n >> (8 * k)) & 0xFF));
            }
            return;
        }
        default:
            // Types without a case of their own, strings among them, are stored as their text and
            // come back as a string.
            i16(VtText);
            text(v.toString());
        }
    }

private:
    QByteArray &out;
};

// Walks through the bytes that FieldWriter laid down. The first read past the end, or an unknown
// tag, sets ok to false, and nothing here sets it back. Later reads still stay within the array
// and return zero, empty or invalid values, so a caller can read a whole record and look at ok
// once at the end.
class FieldReader {
public:
    explicit FieldReader(const QByteArray &in) : in(in) {}
    bool ok = true;
    qint16 i16()
    {
        if (pos + 2 > in.size()) {
            ok = false;
            return 0;
        }
        // The bytes go through quint8 because a plain char above 7F may be negative and would fill
        // the high bits when widened. E8 03 gives 1000 this way.
        const qint16 v = qint16(quint8(in[pos]) | (quint8(in[pos + 1]) << 8));
        pos += 2;
        return v;
    }
    qint32 i32()
    {
        if (pos + 4 > in.size()) {
            ok = false;
            return 0;
        }
        qint32 v = 0;
        for (int k = 0; k < 4; ++k)
            v |= qint32(quint8(in[pos + k])) << (8 * k);
        pos += 4;
        return v;
    }
    QString text()
    {
        const int n = i16();
        // A negative length or one reaching past the end fails without moving the position. A
        // length of 0 is valid and gives an empty text.
        if (n < 0 || pos + n > in.size()) {
            ok = false;
            return QString();
        }
        const QString t = codec::fromSjis(in.mid(pos, n));
        pos += n;
        return t;
    }
    QVariant value()
    {
        switch (i16()) {
        case VtEmpty:
            return QVariant();
        // Accepted on reading only: FieldWriter stores whole numbers under the four-byte tag.
        case VtI2:
            return int(i16());
        case VtI4:
            return int(i32());
        case VtR8: {
            if (pos + 8 > in.size()) {
                ok = false;
                return QVariant();
            }
            double d;
            memcpy(&d, in.constData() + pos, 8);
            pos += 8;
            return d;
        }
        case VtText:
            return text();
        case VtBool:
            return i16() != 0;
        case VtI4List: {
            const int n = i16();
            QVariantList l;
            // Testing ok ends the loop early on a damaged count. With a count of 30000 and 8 bytes
            // left, the third read fails and the loop stops there. A negative count gives an empty
            // list.
            for (int i = 0; i < n && ok; ++i)
                l << int(i32());
            return l;
        }
        default:
            // The length of an unknown type cannot be told, so the start of the next field is lost
            // and the rest of the record with it.
            ok = false;
            return QVariant();
        }
    }

private:
    const QByteArray &in;
    int pos = 0;
};

bool showOpenFailure(Application &app)
{
    app.setVisible(false);
    msgbox::show(openFailedMessage());
    return false;
}

// Opens a book that the tool saves in place in the 97-2003 format under its
// own name; nullptr, with the user told why, when it cannot be opened or is
// another kind of book whatever its name says (it would be converted and cut
// to what the older format holds), which is then left as it is.
std::shared_ptr<Workbook> openForSaveInPlace(Application &app, const QString &path)
{
    std::shared_ptr<Workbook> book;
    try {
        book = app.open(path);
    } catch (const BookRefused &e) {
        // A refusal that carries its own reason is told with it; the handler below gives the
        // general text for the other errors.
        app.setVisible(false);
        msgbox::show(refusedBookMessage(path, e.reason()));
        return nullptr;
    } catch (const Error &) {
        showOpenFailure(app);
        return nullptr;
    }
    if (!book->isExcel97Book()) {
        // Closed without a save before the message comes up, so the file on disk is not touched.
        book->close();
        msgbox::show(notExcel97BookMessage(path));
        return nullptr;
    }
    return book;
}

} // namespace

QString toolSettingsPath(const QString &program)
{
    return tav::ctx().settings.workFolder + program + QStringLiteral(".PRM");
}

QString toolTemplatePath(const QString &program) { return templateBookPath(tav::programFolder(), program); }

QString openFailedMessage()
{
    return QStringLiteral("パスワードがキャンセルされました。\nこのブックは処理しません。\n");
}

QString notExcel97BookMessage(const QString &bookPath) { return refusedBookMessage(bookPath, notExcel97Book()); }

QString refusedBookMessage(const QString &bookPath, const QString &reason)
{
    // The full stop is added here, so a reason has to be passed in without one.
    return QFileInfo(bookPath).fileName() + QLatin1Char('\n') + reason + QStringLiteral("。\nこのブックは処理しません。\n");
}

QString pageSetupUnsavedMessage(const QStringList &saveErrors)
{
    return QStringLiteral("次のブックは保存できなかったため、ページ設定は反映されていません。\r\r") +
           saveErrors.join(QStringLiteral("\r\r"));
}

QString templateMissingMessage(const QString &templatePath)
{
    return QStringLiteral("必要な下記ファイルがありません。\r") + templatePath + QStringLiteral("\r処理は続行できません。\r");
}

// ---- Settings files ----------------------------------------------------------------

std::optional<CombineBooksSettingsRecord> SP_ReadCombineBooksSettings()
{
    const auto rec = readSettings(QStringLiteral("TAVYS01"));
    if (!rec)
        return std::nullopt;
    // The fields lie end to end: the output name at 0, the two exclusions at 255 and 383, the
    // paths from 511 and the mode at 16831. A change of one width moves everything behind it, and
    // SP_WriteCombineBooksSettings uses the same numbers.
    CombineBooksSettingsRecord r;
    r.OutputBookName = SP_TrimAll(rec->text(0, 255));
    r.ExcludedSheetName1 = SP_TrimAll(rec->text(255, 128));
    r.ExcludedSheetName2 = SP_TrimAll(rec->text(383, 128));
    r.BookPaths = readBookPaths(*rec, 511);
    r.ExclusionMode = rec->text(16831, 1);
    return r;
}

bool SP_WriteCombineBooksSettings(const CombineBooksSettingsRecord &r)
{
    // Starts from the stored record, so bytes that no field below covers are carried over. With no
    // record, or one of another length, a new one is used.
    recfile::Record rec = readSettings(QStringLiteral("TAVYS01")).value_or(recfile::Record(ToolSettingsLength));
    if (rec.length() != ToolSettingsLength)
        rec = recfile::Record(ToolSettingsLength);
    rec.setText(0, 255, r.OutputBookName);
    rec.setText(255, 128, r.ExcludedSheetName1);
    rec.setText(383, 128, r.ExcludedSheetName2);
    writeBookPaths(rec, 511, r.BookPaths);
    rec.setText(16831, 1, r.ExclusionMode);
    return recfile::writeRecord(toolSettingsPath(QStringLiteral("TAVYS01")), rec);
}

std::optional<PrintBooksSettingsRecord> SP_ReadPrintBooksSettings()
{
    const auto rec = readSettings(QStringLiteral("TAVYS02"));
    if (!rec)
        return std::nullopt;
    PrintBooksSettingsRecord r;
    r.HeaderFooterChoice = rec->text(0, 1);
    r.BookPaths = readBookPaths(*rec, 1);
    return r;
}

bool SP_WritePrintBooksSettings(const PrintBooksSettingsRecord &r)
{
    // As in the combine settings, the stored record is the base. The choice and the paths fill it
    // up to byte 16320; what lies behind is written back as it was read.
    recfile::Record rec = readSettings(QStringLiteral("TAVYS02")).value_or(recfile::Record(ToolSettingsLength));
    if (rec.length() != ToolSettingsLength)
        rec = recfile::Record(ToolSettingsLength);
    rec.setText(0, 1, r.HeaderFooterChoice);
    writeBookPaths(rec, 1, r.BookPaths);
    return recfile::writeRecord(toolSettingsPath(QStringLiteral("TAVYS02")), rec);
}

std::optional<QString> SP_ReadSheetIndexSettings()
{
    const auto rec = readSettings(QStringLiteral("TAVYS03"));
    if (!rec)
        return std::nullopt;
    // A record without any text gives an empty name, which differs from the missing optional
    // returned when there is no record.
    return recfile::readVarTexts(*rec, 1).value(0);
}

bool SP_WriteSheetIndexSettings(const QString &bookName)
{
    // Built from a new record, so nothing of an earlier one is carried over. If the name cannot be
    // put into it, the function returns before the file is written.
    recfile::Record rec(ToolSettingsLength);
    if (!recfile::writeVarTexts(rec, {bookName}))
        return false;
    return recfile::writeRecord(toolSettingsPath(QStringLiteral("TAVYS03")), rec);
}

std::optional<PageSetupToolSettingsRecord> SP_ReadPageSetupToolSettings()
{
    const auto rec = readSettings(QStringLiteral("TAVYS04"));
    if (!rec)
        return std::nullopt;
    PageSetupToolSettingsRecord r;
    // The fields have no fixed places, so this order has to match SP_WritePageSetupToolSettings:
    // marker, group flags, 64 paths, then the values.
    FieldReader f(rec->bytes());
    r.Marker = f.text();
    for (QString &flag : r.GroupFlags)
        flag = f.text();
    for (int i = 0; i < MaxToolBooks; ++i) {
        // Blank entries are read as well, since each takes up the two bytes of its length. Leaving
        // one out would shift everything behind it.
        const QString p = SP_TrimAll(f.text());
        if (!p.isEmpty())
            r.BookPaths << p;
    }
    for (int i = 0; i < PageSetupValueCount; ++i)
        r.PageSetupValues << f.value();
    // One failed read discards all page-setup values, also those read before it, but the list is
    // refilled to its full count so that positions stay usable. Flags and paths keep what was
    // read.
    if (!f.ok) {
        // A record never written (or cut short) holds nothing usable.
        r.PageSetupValues.clear();
        for (int i = 0; i < PageSetupValueCount; ++i)
            r.PageSetupValues << QVariant();
        if (r.Marker != QLatin1String("DUZ"))
            r.Marker.clear();
    }
    return r;
}

bool SP_WritePageSetupToolSettings(const PageSetupToolSettingsRecord &r)
{
    QByteArray bytes;
    FieldWriter w(bytes);
    w.text(r.Marker);
    for (const QString &flag : r.GroupFlags)
        w.text(flag);
    // Always 64 entries, with empty texts after the end of the list, because the reader expects
    // that many. Paths beyond the 64th are left out.
    for (int i = 0; i < MaxToolBooks; ++i)
        w.text(r.BookPaths.value(i));
    for (int i = 0; i < PageSetupValueCount; ++i)
        w.value(r.PageSetupValues.value(i));
    // The length is known only after encoding. A stream that does not fit is refused here, before
    // the file is written, and the settings stored earlier remain.
    if (bytes.size() > ToolSettingsLength)
        return false;
    recfile::Record rec(ToolSettingsLength);
    rec.setRaw(0, bytes);
    return recfile::writeRecord(toolSettingsPath(QStringLiteral("TAVYS04")), rec);
}

int pageSetupGroupOf(const QString &p)
{
    // Looks the name up in the four lists of pageSetupGroupOrder; a name found in none of them
    // gives -1.
    for (int g = 0; g < 4; ++g)
        if (pageSetupGroupOrder(g).contains(p))
            return g;
    return -1;
}

const QStringList &pageSetupGroupOrder(int group)
{
    // The position in this array is the group number used for run.groups in ApplyPageSetupToBooks,
    // and the order within a group is the order in which the properties are set. The lists are
    // static, so the returned reference stays valid after the call; a number outside 0 to 3 gives
    // the empty list.
    static const QStringList groups[4] = {
        {QStringLiteral("Orientation"), QStringLiteral("Draft"), QStringLiteral("PaperSize"), QStringLiteral("FirstPageNumber"),
         QStringLiteral("Order"), QStringLiteral("Zoom"), QStringLiteral("PrintQuality")},
        {QStringLiteral("LeftMargin"), QStringLiteral("RightMargin"), QStringLiteral("TopMargin"), QStringLiteral("BottomMargin"),
         QStringLiteral("HeaderMargin"), QStringLiteral("FooterMargin"), QStringLiteral("CenterHorizontally"),
         QStringLiteral("CenterVertically")},
        {QStringLiteral("LeftHeader"), QStringLiteral("CenterHeader"), QStringLiteral("RightHeader"), QStringLiteral("LeftFooter"),
         QStringLiteral("CenterFooter"), QStringLiteral("RightFooter")},
        {QStringLiteral("PrintTitleRows"), QStringLiteral("PrintTitleColumns"), QStringLiteral("PrintHeadings"),
         QStringLiteral("PrintGridlines"), QStringLiteral("PrintComments"), QStringLiteral("BlackAndWhite")},
    };
    static const QStringList none;
    return group >= 0 && group < 4 ? groups[group] : none;
}

// ---- Checks -------------------------------------------------------------------------

ToolCheck checkBookList(const QStringList &books)
{
    // 64 books pass and 65 are refused. Row -1 marks a complaint about the list as a whole, while
    // a missing file is reported with its own row, the first one found.
    if (books.size() > MaxToolBooks)
        return {QStringLiteral("NG"), QStringLiteral("６４ブックまでしか指定できません"), -1};
    if (books.isEmpty())
        return {QStringLiteral("NG"), QStringLiteral("対象ブックが１つも指定されていません。"), -1};
    for (int i = 0; i < books.size(); ++i)
        if (SP_FileExists(books[i]) == QLatin1String("NAS"))
            return {QStringLiteral("NG"), QStringLiteral("そのファイルは存在しません。対象から外してください"), i};
    return {};
}

namespace {

// The file a combine run writes for its output name: a final ".XLS" in any
// case gives way to ".xls", as the 97-2003 save names the book.
QString combinedBookPath(const QString &outputName)
{
    // "Result.XLS" and "Result" both give "Result.xls". Only the last four characters are
    // compared, so "Result.xlsx" becomes "Result.xlsx.xls".
    QString base = outputName;
    if (base.right(4).toUpper() == QLatin1String(".XLS"))
        base.chop(4);
    return base + QStringLiteral(".xls");
}

// A path with its folder resolved (links, ".", "//"), for a file that may not
// exist yet.
QString resolvedPath(const QString &path)
{
    const QFileInfo f(path);
    const QString folder = QFileInfo(f.absolutePath()).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist; the path is then only tidied as
    // text. Otherwise just the folder is resolved: with /a/link pointing to /b, /a/link/out.xls
    // becomes /b/out.xls.
    return folder.isEmpty() ? QDir::cleanPath(f.absoluteFilePath()) : folder + QLatin1Char('/') + f.fileName();
}

// Whether two names stand for one file: the same device and inode where both
// exist (a link to it, another hard link), else the same resolved path.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    // stat follows links, so a link compares equal to its target. If either file cannot be
    // examined, as with an output not written yet, the paths decide.
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return resolvedPath(a) == resolvedPath(b);
}

} // namespace

ToolCheck checkCombineOutputName(const QString &typed, const QStringList &books)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return {QStringLiteral("NG"), QStringLiteral("指定してください。"), -1};
    // The run saves the combined book over the output, so the output is
    // compared as the file the run will write, in whatever spelling the name
    // or the list has it: the same file, not a name that looks alike (a
    // name differing in case is another file here).
    const QString written = combinedBookPath(completedOutputBookName(name));
    for (int i = 0; i < books.size(); ++i)
        if (sameFile(written, books[i]))
            return {QStringLiteral("NG"),
                    QStringLiteral("出力するブック名と同じものがあります。対象から外すか、出力するブック名を変更してください"), i};
    return {};
}


// ---- Combine ----------------------------------------------------------------------

bool IsExcludedSheet(const QString &sheetName, const QString &ex1, const QString &ex2, const QString &mode)
{
    // Plain spaces at both ends of the sheet name do not count; the exclusion names are taken as
    // given. With the exclusion "Sheet1", a sheet named "Sheet10" stays under mode "1", which
    // wants the whole name, and is excluded under any other mode, where a part is enough.
    QString name = sheetName;
    while (name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    if (mode == QLatin1String("1"))
        return name == ex1 || name == ex2;
    // Every name contains the empty string, so without the emptiness tests one unused exclusion
    // would match every sheet.
    return (!ex1.isEmpty() && name.contains(ex1)) || (!ex2.isEmpty() && name.contains(ex2));
}

namespace {

struct IndexRow {
    // nameHere is the sheet's name inside the combined book and the target of its link. It can
    // differ from sourceName, the name shown to the user, when a copy was given another name.
    QString nameHere, sourceBook, sourceName;
};

// Once the index list has this many entries, the combine run copies no further sheet. The last
// entry is then on row 10001, below the two heading rows.
constexpr int MaxIndexRows = 9999;

void writeIndexSheet(Sheet &index, const QList<IndexRow> &rows)
{
    // Rows 1 and 2 hold the title and the column heads, so entry i goes on row i + 3 and three
    // entries fill B3:C5. AddSheetIndex uses the same row arithmetic.
    index.setValues(QStringLiteral("A1:C2"), {{QStringLiteral("※※　目　　次　※※")},
                                              {QStringLiteral("クリックすると該当シートに移動します"), QStringLiteral("ブック名"),
                                               QStringLiteral("シート名")}});
    if (!rows.isEmpty()) {
        const QString bc = QStringLiteral("B3:C%1").arg(rows.size() + 2);
        // "@" is the text format. It is set before the values go in, so that a sheet called 001 is
        // entered into a cell already marked as text.
        index.setNumberFormat(bc, QStringLiteral("@"));
        Table t;
        for (const IndexRow &r : rows)
            t << QVariantList{r.sourceBook, r.sourceName};
        index.setValues(bc, t);
        index.setFontSize(QStringLiteral("A3:A%1").arg(rows.size() + 2), 11);
    }
    for (int i = 0; i < rows.size(); ++i) {
        const QString cell = QStringLiteral("A%1").arg(i + 3);
        // The link goes by the name in this book, not the source name. The apostrophe in front of
        // the shown text is the spreadsheet sign for plain text.
        index.addHyperlink(cell, a1Reference(rows[i].nameHere, QStringLiteral("B1")),
                           QStringLiteral("'") + rows[i].nameHere);
    }
    index.autoFitColumns(QStringLiteral("A1:IV1"));
}

// Saves the book a tool made or changed as a 97-2003 book and closes it;
// false, with the user told which book and why, when it cannot be saved.
bool saveAndClose(Application &app, Workbook &book, const QString &path)
{
    // The book is closed on both paths, so a caller must not go on using it, whatever the result.
    try {
        book.saveAs(path, FileFormat::Excel97);
    } catch (const Error &e) {
        book.close();
        app.setVisible(false);
        msgbox::show(e.text(), msgbox::Icon::Exclamation);
        return false;
    }
    book.close();
    return true;
}

// The folder of a combine run's working copy, gone when the run ends.
struct WorkingCopy {
    QString folder;
    // Runs on every way out of CombineBookSheets, including the early returns. The recursive
    // removal happens only for a path that isSaveFolder recognises.
    ~WorkingCopy()
    {
        if (isSaveFolder(folder))
            QDir(folder).removeRecursively();
    }
};

QString reasonInBrackets(const QString &reason) { return QLatin1Char('(') + reason + QLatin1Char(')'); }

// Why the combined book cannot be saved under the output name; empty when
// nothing speaks against it. A folder of that name, another office holding
// the book (named), a lock naming no office, other names of the book, a
// book this user may not write.
QString outputRefusal(const QString &outPath)
{
    const QString target = bookFileOf(outPath);
    const QFileInfo file(target);
    if (file.isDir())
        return reasonInBrackets(fileErrorReason(EISDIR, QString()));
    // A lock holds the name with or without a book under it: the office that
    // wrote it would save its book over the combined one.
    if (const QString reason = bookRefusalReason(target); !reason.isEmpty())
        return QLatin1Char('\r') + reason;
    if (bookHeldByAnotherOffice(target))
        return QLatin1Char('\r') + bookInUse() + reasonInBrackets(bookHolder(target));
    // With no book under the name there is no file permission to test. Whether the folder takes
    // new files shows when the working folder is made beside the output.
    if (!file.exists())
        return QString();
    if (::access(QFile::encodeName(target).constData(), W_OK) != 0) {
        // errno is copied at once because the calls that follow may change it. Errors other than
        // the three below raise no objection here and are left to the save.
        const int error = errno;
        // a book whose own mode refuses this account is told as the writers tell it
        if (error == EROFS || error == EACCES || error == EPERM)
            return reasonInBrackets(textfile::writeErrorReason(error == EROFS ? EROFS : EPERM));
    }
    return QString();
}

QStringList worksheetNames(Workbook &book)
{
    QStringList names = book.sheetNames();
    if (names.size() > 32000)
        names = names.mid(0, 32000);
    return names;
}

} // namespace

CombineResult CombineBookSheets(Application &app, const CombineRun &run)
{
    // The template is opened first, so a missing one ends the run before anything is written. Then
    // the first book is copied, cleared of excluded sheets, extended by the sheets of the other
    // books, given an index and saved. A cancel only stops the gathering: the index is still made
    // and the sheets collected so far are saved.
    CombineResult result;
    std::shared_ptr<Workbook> templ;
    try {
        templ = app.open(toolTemplatePath(QStringLiteral("TAVYS03X")), true);
    } catch (const Error &e) {
        msgbox::show(QStringLiteral("0 ") + e.text() + QStringLiteral("\r元ブック がない"));
        result.end = RunEnd::TemplateMissing;
        return result;
    }
    const QString outPath = combinedBookPath(run.outputName);

    // An output that cannot take the combined book is refused before
    // anything is written, with why.
    const QString cannotCopy = QStringLiteral("ファイルをコピーできません: ") + outPath;
    if (const QString refusal = outputRefusal(outPath); !refusal.isEmpty()) {
        msgbox::show(cannotCopy + refusal);
        result.end = RunEnd::BookNotOpened;
        return result;
    }
    // The combined book starts as a copy of the first book, made and filled
    // in a folder of this program's beside the output, and saved over the
    // output only once it is whole: a run that fails at any step leaves the
    // output as it was (a kill leaves only that folder, which the next save
    // there takes away).
    const WorkingCopy work{saveFolderBeside(bookFileOf(outPath), QStringLiteral("combine"))};
    // An empty book list gives an empty path here, which fails to open and ends the run with the
    // copy message.
    QFile first(run.books.value(0));
    bool read = first.open(QIODevice::ReadOnly);
    const QByteArray firstBook = read ? first.readAll() : QByteArray();
    // readAll returns what it got when a read breaks off, so the error state is checked as well; a
    // shortened book would otherwise be taken as the base.
    read = read && first.error() == QFileDevice::NoError;
    const int folderError = read ? makeSaveFolder(work.folder) : 0;
    // error may be overwritten by the write below, while folderError keeps its value, so the
    // message can tell a refused folder from a failed write.
    int error = folderError;
    const QString copy = work.folder + QLatin1Char('/') + QFileInfo(outPath).fileName();
    // A throwaway copy in a folder that goes at the end: no wait for the disk.
    if (!read || error || !textfile::writeRebuiltFileAtomic(copy, firstBook, &error)) {
        // A full disk is named: the shop can make room and run it again; a
        // folder's refusal is told as a folder's.
        const QString reason = folderError ? fileErrorReason(error, textfile::writeErrorReason(error))
                                           : textfile::writeErrorReason(error);
        msgbox::show(read ? cannotCopy + reasonInBrackets(reason) : cannotCopy);
        result.end = RunEnd::BookNotOpened;
        return result;
    }
    // Declared after work and therefore released before it: the run gives up its handle on the
    // copy before the folder is removed.
    std::shared_ptr<Workbook> combined;
    try {
        combined = app.open(copy);
    } catch (const Error &) {
        showOpenFailure(app);
        result.end = RunEnd::BookNotOpened;
        return result;
    }

    if (!run.exclusion1.isEmpty() || !run.exclusion2.isEmpty()) {
        // Removing a sheet moves the later ones down by one, so each pass removes at most one and
        // the next starts again from sheet 1. If sheets 2 and 3 are both excluded, the second of
        // them is found at position 2 on the following pass. A pass that removes nothing ends the
        // search.
        for (int pass = 0; pass < 1000; ++pass) {
            bool deleted = false;
            for (int i = 1; i <= combined->sheetCount(); ++i) {
                auto s = combined->sheet(i);
                if (IsExcludedSheet(s->name(), run.exclusion1, run.exclusion2, run.mode)) {
                    // The book's last sheet stays: a book cannot be left without one.
                    if (combined->sheetCount() == 1)
                        break;
                    s->remove();
                    deleted = true;
                    break;
                }
            }
            if (!deleted)
                break;
        }
    }

    QList<IndexRow> rows;
    QString lastPlaced;
    // The first book's sheets are already in place, so they only get their index entries. The last
    // of them becomes the anchor behind which the next copy is put.
    for (const QString &n : worksheetNames(*combined)) {
        rows << IndexRow{n, run.books.value(0), n};
        lastPlaced = n;
    }

    Frm_excelRun *w = SP_ProgressWindow();
    w->lblKen1->show();
    w->proBAR->show();
    bool limit = false;
    // Cleared before the loop, because a cancel left from an earlier run would stop this one at
    // its first book.
    RunCancelFlag().clear();
    const int n = int(run.books.size());
    // Starts at 1 since book 0 is the base. The count shown is b + 1, so with three books the
    // display goes from 2 to 3.
    for (int b = 1; b < n && !limit; ++b) {
        SP_ShowProgressCount(b + 1, n, 1);
        if (RunCancelFlag() == QLatin1String("CAN"))
            break;
        const QString path = run.books[b];
        std::shared_ptr<Workbook> book;
        try {
            book = app.open(path, true);
        } catch (const Error &) {
            showOpenFailure(app);
            continue;
        }
        app.setVisible(false);
        for (const QString &sheetName : worksheetNames(*book)) {
            if (RunCancelFlag() == QLatin1String("CAN"))
                break;
            const bool excluded = IsExcludedSheet(sheetName, run.exclusion1, run.exclusion2, run.mode);
            w->lblKey2->setText(path + QLatin1Char(' ') + sheetName);
            events();
            if (excluded)
                continue;
            try {
                // A full index list is thrown as an Error so that it ends in the same handler as a
                // copy that fails. The text is not shown; the handler only sets limit.
                if (rows.size() >= MaxIndexRows)
                    throw Error(QStringLiteral("limit"));
                // Putting each copy behind the last one keeps the order of the book list and of
                // the sheets within a book. The name is read back from the copy, because the index
                // link and the next anchor need the name it has there.
                auto copy = book->sheet(sheetName)->copyAfter(*combined->sheet(lastPlaced));
                rows << IndexRow{copy->name(), path, sheetName};
                lastPlaced = copy->name();
            } catch (const Error &) {
                limit = true;
                break;
            }
        }
        if (limit) {
            msgbox::show(QStringLiteral("作成するブックのシート数が制限に達しました。\r\r処理を終了します。"),
                         msgbox::Icon::Exclamation);
            break;
        }
        book->close();
    }

    // A run that met the limit gets no index. If making the index fails, the error is shown and
    // the combined sheets are still saved.
    if (!limit) {
        try {
            auto index = templ->sheet(QString::fromUtf8(IndexModelSheet));
            if (!index)
                throw Error(QStringLiteral("シート一覧という名前のシートがありません"));
            auto copy = index->copyBefore(*combined->sheet(1));
            writeIndexSheet(*copy, rows);
        } catch (const Error &e) {
            msgbox::show(QStringLiteral("0 ") + e.text());
        }
    }
    combined->sheet(1)->activate();
    // The save puts the book in the output's place whole, or leaves the
    // output as it was.
    if (!saveAndClose(app, *combined, outPath))
        result.end = RunEnd::NotSaved;
    else
        result.bookPath = outPath;
    return result;
}

// ---- Print -------------------------------------------------------------------------

QStringList PrintBooks(Application &app, const QStringList &books, int choice, const QString &printer)
{
    // A book that cannot be opened or printed is passed over and the next one follows. The result
    // lists only PDF files found on disk after printing, so it can be shorter than the book list
    // or empty.
    QStringList pdfs;
    Frm_excelRun *w = SP_ProgressWindow();
    w->lblKen1->show();
    w->proBAR->show();
    RunCancelFlag().clear();
    const int n = int(books.size());
    for (int i = 0; i < n; ++i) {
        SP_ShowProgressCount(i + 1, n, 1);
        if (RunCancelFlag() == QLatin1String("CAN"))
            break;
        std::shared_ptr<Workbook> book;
        try {
            book = app.open(books[i], true);
        } catch (const Error &) {
            continue; // skipped without a message
        }
        try {
            // Choice 1 fills the header and 2 the footer; any other value prints the book with the
            // setup it has.
            if (choice == 1 || choice == 2) {
                const QStringList spots = choice == 1
                                              ? QStringList{QStringLiteral("LeftHeader"), QStringLiteral("CenterHeader"), QStringLiteral("RightHeader")}
                                              : QStringList{QStringLiteral("LeftFooter"), QStringLiteral("CenterFooter"), QStringLiteral("RightFooter")};
                for (int s = 1; s <= book->sheetCount(); ++s) {
                    auto sheet = book->sheet(s);
                    sheet->activate();
                    // The codes stand for the file name, the sheet name and the page out of all
                    // pages, so the second of five pages shows 2/5 on the right.
                    sheet->setPageSetup(spots[0], QStringLiteral("&F"));
                    sheet->setPageSetup(spots[1], QStringLiteral("&A"));
                    sheet->setPageSetup(spots[2], QStringLiteral("&P/&N"));
                }
            }
            // Several books sent to one PDF name would replace each other, so the book's name is
            // added: "list.pdf" with "May.xls" gives "list_May.pdf". A single book keeps the name
            // as given, and a target not ending in .pdf is never changed.
            QString target = printer;
            if (target.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && n > 1)
                target = target.left(target.size() - 4) + QLatin1Char('_') + QFileInfo(books[i]).completeBaseName() +
                         QStringLiteral(".pdf");
            book->printOut(target, 1, true);
            if (target.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && QFileInfo::exists(target))
                pdfs << target;
        } catch (const Error &) {
        }
        book->close(); // without saving: the books on disk stay as they were
    }
    return pdfs;
}

QString printedPdfMessage(const QStringList &files)
{
    if (files.isEmpty())
        return QStringLiteral("PDFファイルに印刷したブックはありません。");
    // The folder of the first file stands for all of them: PrintBooks derives every PDF name from
    // the same target and changes only the file name.
    QString text = QStringLiteral("次のフォルダにPDFファイルを作成しました。") + QLatin1Char('\r') +
                   SP_SplitPath(files.first()).folder;
    for (const QString &f : files)
        text += QLatin1Char('\r') + QFileInfo(f).fileName();
    return text;
}

// ---- Sheet index ---------------------------------------------------------------------

IndexResult AddSheetIndex(Application &app, const QString &bookPath)
{
    IndexResult result;
    Frm_excelRun *w = SP_ProgressWindow();
    w->lblKen1->show();
    w->proBAR->show();
    RunCancelFlag().clear();
    std::shared_ptr<Workbook> book = openForSaveInPlace(app, bookPath);
    if (!book) {
        result.end = RunEnd::BookNotOpened;
        return result;
    }
    // Taken before the index sheet is put in, so the index does not list itself.
    const QStringList names = worksheetNames(*book);
    const QString templPath = toolTemplatePath(QStringLiteral("TAVYS03X"));
    std::shared_ptr<Workbook> templ;
    try {
        templ = app.open(templPath, true);
    } catch (const Error &) {
        msgbox::show(templateMissingMessage(templPath));
        book->close();
        result.end = RunEnd::TemplateMissing;
        return result;
    }
    std::shared_ptr<Sheet> index;
    try {
        auto model = templ->sheet(QString::fromUtf8(IndexModelSheet));
        // A template without the model sheet takes the same way out as a copy that fails: the book
        // is closed without a save and stays as it was on disk.
        if (!model)
            throw Error(QStringLiteral("no model"));
        index = model->copyBefore(*book->sheet(1));
    } catch (const Error &) {
        msgbox::show(QStringLiteral("作成するブックのシート数がExcelの制限に達しました。\r\r処理を終了します。"),
                     msgbox::Icon::Exclamation);
        book->close();
        result.end = RunEnd::IndexNotCopied;
        return result;
    }
    index->activate();
    index->setValues(QStringLiteral("A1:A2"),
                     {{QStringLiteral("※※　目　　次　※※")}, {QStringLiteral("クリックすると該当シートに移動します")}});
    const int n = int(names.size());
    if (n > 0)
        index->setFontSize(QStringLiteral("A3:A%1").arg(n + 2), 11);
    for (int i = 0; i < n; ++i) {
        SP_ShowProgressCount(i + 1, n, 1);
        index->addHyperlink(QStringLiteral("A%1").arg(i + 3), a1Reference(names[i], QStringLiteral("A1")),
                            QStringLiteral("'") + names[i]);
    }
    index->autoFitColumns(QStringLiteral("A1:IV1"));
    // The index was copied in front of the first sheet, so it is sheet 1 now and the saved book
    // opens on it.
    book->sheet(1)->activate();
    if (!saveAndClose(app, *book, bookPath))
        result.end = RunEnd::NotSaved;
    return result;
}

// ---- Page setup ------------------------------------------------------------------------

PageSetupResult ApplyPageSetupToBooks(Application &app, const PageSetupRun &run, const PageSetupDialog &dialog)
{
    // The active sheet of the template serves as a trial sheet. Stored values are set on it and
    // read back for the dialog, and the accepted choices go through it once more before they are
    // applied. No target book is opened until the dialog has been accepted.
    PageSetupResult result;
    const QString templPath = toolTemplatePath(QStringLiteral("TAVYS04X"));
    std::shared_ptr<Workbook> templ;
    try {
        templ = app.open(templPath, true);
    } catch (const Error &) {
        msgbox::show(templateMissingMessage(templPath));
        result.end = RunEnd::TemplateMissing;
        return result;
    }
    auto sheet = templ->activeSheet();
    const QStringList &props = pageSetupProperties();
    if (run.haveStored)
        for (int i = 0; i < PageSetupValueCount; ++i)
            try {
                sheet->setPageSetup(props[i], run.storedValues.value(i));
            } catch (const Error &) {
                // a value the application refuses is skipped
            }
    QList<QVariant> values;
    for (int i = 0; i < PageSetupValueCount; ++i) {
        // The stored value, or an invalid one without stored settings, stays in the list when the
        // sheet cannot report the property. Every property thus has an entry at its own position.
        QVariant v = run.haveStored ? run.storedValues.value(i) : QVariant();
        try {
            v = sheet->pageSetup(props[i]);
        } catch (const Error &) {
        }
        values << v;
    }
    // The progress window is out of the way while the dialog is open and comes back only after it
    // has been accepted.
    SP_ProgressWindow()->hide();
    if (!dialog(values)) {
        templ->close();
        result.end = RunEnd::Cancelled;
        return result;
    }
    // What the sheet carries after the dialog; a value it cannot take stays as chosen.
    for (int i = 0; i < PageSetupValueCount; ++i) {
        try {
            sheet->setPageSetup(props[i], values[i]);
            values[i] = sheet->pageSetup(props[i]);
        } catch (const Error &) {
        }
    }
    // Handed over before the books are worked on, so the caller has the accepted values even when
    // the run is cancelled later or a book cannot be saved.
    result.acceptedValues = values;
    templ->close();

    SP_ShowProgressWindow();
    Frm_excelRun *w = SP_ProgressWindow();
    w->lblKen1->show();
    w->proBAR->show();
    RunCancelFlag().clear();
    const int n = int(run.books.size());
    for (int b = 0; b < n; ++b) {
        SP_ShowProgressCount(b + 1, n, 1);
        if (RunCancelFlag() == QLatin1String("CAN"))
            break;
        std::shared_ptr<Workbook> book = openForSaveInPlace(app, run.books[b]);
        // openForSaveInPlace has already told the user why, so the book is not added to the
        // unsaved list.
        if (!book)
            continue;
        w->lblKey1->setText(book->name());
        for (int s = 1; s <= book->sheetCount(); ++s) {
            auto ws = book->sheet(s);
            w->lblKey2->setText(ws->name());
            // Leaves only the loop over the sheets. The save below still runs, so the book keeps
            // the setup of the sheets done so far, and the test at the head of the outer loop then
            // ends the run.
            if (RunCancelFlag() == QLatin1String("CAN"))
                break;
            events();
            try {
                ws->activate();
            } catch (const Error &) {
            }
            for (int g = 0; g < 4; ++g) {
                if (!run.groups[g])
                    continue;
                // Each property is tried on its own, so one that the sheet refuses does not keep
                // the rest of the group from being set.
                for (const QString &p : pageSetupGroupOrder(g))
                    try {
                        // The values are in the order of pageSetupProperties, not of the groups,
                        // so the position is looked up by name. Every name in pageSetupGroupOrder
                        // has to occur there as well, since indexOf gives -1 for an unknown one.
                        ws->setPageSetup(p, values[int(props.indexOf(p))]);
                    } catch (const Error &) {
                    }
            }
        }
        try {
            book->saveAs(run.books[b], FileFormat::Excel97);
        } catch (const Error &e) {
            result.unsaved << e.text(); // the book stays as it was: it is named at the end
        }
        book->close();
    }
    if (result.unsaved.isEmpty())
        msgbox::show(QStringLiteral("ページ設定は完了しました"));
    else
        msgbox::show(pageSetupUnsavedMessage(result.unsaved), msgbox::Icon::Exclamation);
    return result;
}

} // namespace excel
