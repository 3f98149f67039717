/*
 * Serialises the import definition to one fixed-length record and back, and prepares the external
 * data that the definition points to. The encoder and decoder walk the same field sequence with no
 * tags or offsets, so the order of their loops is the file format. The functions that save a
 * source choice take a record and return a changed one without touching the disk; a caller reads
 * the record, passes it through them and writes it back. The text-file functions check a chosen
 * file, copy it into the work folder and split its first lines into a grid for preview.
 */
#include "import/custimportdef.h"

#include "common/codec.h"
#include "common/context.h"
#include "common/csv.h"
#include "common/recordfile.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QFile>
#include <QStringDecoder>
#include <QFileInfo>

namespace custimport {

namespace {

// The length prefix counts CP932 bytes, not characters, so a two-character kanji text is stored as
// 4, 0 and four bytes. A text too long for the 16-bit count also exceeds the record length, so
// encodeDefinition rejects it.
void putText(QByteArray &out, const QString &text)
{
    const QByteArray b = codec::toSjis(text);
    const quint16 n = quint16(b.size());
    out.append(char(n & 0xff)).append(char(n >> 8)).append(b);
}

void putInt16(QByteArray &out, qint16 v)
{
    // Going through the unsigned type keeps negative values intact: -1 is written as FF FF and the
    // cast in decodeDefinition turns 65535 back into -1.
    const quint16 u = quint16(v);
    out.append(char(u & 0xff)).append(char(u >> 8));
}

// Reads counted texts and int16s; past the end everything reads empty or 0.
struct Reader {
    const QByteArray &b;
    int pos = 0;
    // Once set, this stays set, so after one overrun each later read gives empty or 0 instead of
    // resuming in the middle of a text.
    bool past = false;
    quint16 u16()
    {
        if (past || pos + 2 > b.size()) {
            past = true;
            return 0;
        }
        // The casts to quint8 stop a signed char from extending its sign into the high byte. Bytes
        // 2C 01 give 0x2C + 0x01 * 256 = 300.
        const quint16 v = quint16(quint8(b[pos])) | quint16(quint8(b[pos + 1])) << 8;
        pos += 2;
        return v;
    }
    QString text()
    {
        const int n = u16();
        if (past || pos + n > b.size()) {
            past = true;
            return {};
        }
        const QString t = codec::fromSjis(b.mid(pos, n));
        pos += n;
        return t;
    }
};

// File names are appended to this directly, so the setting has to end with its path separator.
QString work() { return tav::ctx().settings.workFolder; }

} // namespace

// Any change of order or slot count here must be made in decodeDefinition too, and makes existing
// files unreadable. With every text empty the result is 466 bytes (210 counts and 23 columns at
// two bytes each), which leaves 7,726 bytes for the texts themselves.
QByteArray encodeDefinition(const ImportDefinitionRecord &r)
{
    QByteArray out;
    for (const QString *t : {&r.SourceKind, &r.FirstRowIsHeader, &r.WorkbookPath, &r.TextFilePath, &r.SheetName})
        putText(out, *t);
    for (int i = 1; i <= FieldSlots; ++i)
        putInt16(out, r.FieldColumn[i]);
    putInt16(out, r.FieldCount);
    for (int i = 1; i <= SavedFieldSlots; ++i)
        putText(out, r.FieldCaption.value(i));
    for (int i = 1; i <= SavedFieldSlots; ++i)
        putText(out, r.FieldSourceEntry.value(i));
    for (const QString *t : {&r.MemberNumberHead, &r.FirstVisitDate, &r.ShopNumber, &r.TerminalNumber})
        putText(out, *t);
    for (const QStringList *l : {&r.SexValue, &r.MailNoticeValue, &r.MailKindValue, &r.DmSendValue})
        for (int i = 1; i <= 2; ++i)
            putText(out, l->value(i));
    // Nothing is truncated to fit, because a cut record would decode with its last fields missing.
    if (out.size() > DefinitionRecordLength)
        return {};
    return out;
}

ImportDefinitionRecord decodeDefinition(const QByteArray &bytes)
{
    // The default record already has its lists at full size, which the indexed assignments below
    // rely on.
    ImportDefinitionRecord r;
    Reader in{bytes};
    for (QString *t : {&r.SourceKind, &r.FirstRowIsHeader, &r.WorkbookPath, &r.TextFilePath, &r.SheetName})
        *t = in.text();
    for (int i = 1; i <= FieldSlots; ++i)
        r.FieldColumn[i] = qint16(in.u16());
    r.FieldCount = qint16(in.u16());
    for (int i = 1; i <= SavedFieldSlots; ++i)
        r.FieldCaption[i] = in.text();
    for (int i = 1; i <= SavedFieldSlots; ++i)
        r.FieldSourceEntry[i] = in.text();
    for (QString *t : {&r.MemberNumberHead, &r.FirstVisitDate, &r.ShopNumber, &r.TerminalNumber})
        *t = in.text();
    for (QStringList *l : {&r.SexValue, &r.MailNoticeValue, &r.MailKindValue, &r.DmSendValue})
        for (int i = 1; i <= 2; ++i)
            (*l)[i] = in.text();
    // A record never written is NULs: counts of 0, so it reads empty. A count
    // beyond the slots cannot be from this program.
    if (r.FieldCount < 0 || r.FieldCount > SavedFieldSlots)
        r.FieldCount = 0;
    return r;
}

QString definitionPath() { return work() + QStringLiteral("TAVV000.PRM"); }
QString intermediateCsvPath() { return work() + QStringLiteral("TAVV000.CSV"); }
QString resultListPath() { return work() + QStringLiteral("インポート結果.TXT"); }

ReadDefinition SP_ReadImportDefinition()
{
    const auto rec = recfile::readRecord(definitionPath(), DefinitionRecordLength, 1, true);
    if (!rec)
        return {};
    return {decodeDefinition(rec->bytes()), true};
}

bool SP_WriteImportDefinition(const ImportDefinitionRecord &rec)
{
    // An encoded record is never empty, even with no data in it, so an empty result can only mean
    // that it did not fit.
    const QByteArray bytes = encodeDefinition(rec);
    if (bytes.isEmpty())
        return false;
    recfile::Record r(DefinitionRecordLength);
    r.setRaw(0, bytes);
    return recfile::writeRecord(definitionPath(), r, 1);
}

ImportDefinitionRecord SP_ClearImportMapping(ImportDefinitionRecord rec)
{
    // Starting from a fresh record empties whatever is not copied below, so a new field describing
    // the source must be added to this list to survive.
    ImportDefinitionRecord empty;
    empty.SourceKind = rec.SourceKind;
    empty.FirstRowIsHeader = rec.FirstRowIsHeader;
    empty.WorkbookPath = rec.WorkbookPath;
    empty.TextFilePath = rec.TextFilePath;
    empty.SheetName = rec.SheetName;
    return empty;
}

ImportDefinitionRecord SP_ClearImportSource(ImportDefinitionRecord rec)
{
    rec.FirstRowIsHeader.clear();
    rec.WorkbookPath.clear();
    rec.TextFilePath.clear();
    rec.SheetName.clear();
    return rec;
}

QString CsvGrid::cell(int r, int c) const
{
    // The column needs no upper check, since value() gives an empty text past the end of the row.
    if (r < 1 || r > rows.size() || c < 1)
        return {};
    return rows[r - 1].value(c - 1);
}

CsvGrid SP_ReadCsvLines(const QString &path, int maxLines)
{
    CsvGrid g;
    maxLines = qMin(maxLines, int(GridRows));
    if (maxLines <= 0)
        return g;
    const auto lines = textfile::readLines(path, maxLines);
    if (!lines)
        return g;
    // One slot more than the columns, because the split fields are numbered from 1.
    QStringList fields(GridColumns + 1);
    for (const QString &line : *lines) {
        int count = 0;
        SP_SplitCsvLine(line, fields, count);
        ++g.lineCount;
        // The first line fixes the width of the grid: with 5 fields there, a later line of 8 keeps
        // its first 5.
        if (g.lineCount == 1)
            g.columnCount = qint16(qMin(count, GridColumns));
        QStringList row;
        for (int c = 1; c <= g.columnCount; ++c)
            row << fields.value(c);
        g.rows << row;
    }
    return g;
}

CsvPreview csvPreview(const CsvGrid &g, bool header)
{
    CsvPreview p;
    for (int c = 1; c <= g.columnCount; ++c) {
        p.keys << QStringLiteral("Key%1").arg(c, 3, 10, QLatin1Char('0'));
        p.headers << (header ? g.cell(1, c) : QString::number(c));
    }
    // With a header the first line moves to the column titles and is not repeated as data, so a
    // file of one line then shows no rows.
    for (int r = header ? 2 : 1; r <= g.lineCount; ++r)
        p.rows << g.rows[r - 1];
    return p;
}

ImportDefinitionRecord SP_SaveImportSourceChoice(ImportDefinitionRecord rec, const QString &kind)
{
    // Choosing the same kind again keeps the paths and the mapping; only a real change drops them.
    if (kind != rec.SourceKind)
        rec = SP_ClearImportMapping(SP_ClearImportSource(rec));
    rec.SourceKind = kind;
    return rec;
}

QString sourceProgramFor(const QString &kind)
{
    if (kind == QLatin1String("1"))
        return QStringLiteral("TAVV012");
    if (kind == QLatin1String("2"))
        return QStringLiteral("TAVV011");
    if (kind == QLatin1String("3"))
        return QStringLiteral("TAVV013");
    return {};
}

QString noResultYetMessage() { return QStringLiteral("まだ一度もインポートされていません"); }
QString fileMissingMessage() { return QStringLiteral("そのファイルは存在しません。"); }
QString copyFailedMessage()
{
    return QStringLiteral("他で外部データが編集中のため処理できません\r外部データを使用している他の処理を終了してから行ってください");
}

QString withCsvExtension(const QString &fileName)
{
    // Padding makes a fourth character from the end exist for short names: "abc" is tested as "
    // abc", finds a space and becomes "abc.CSV". "a.txt" stays as it is, while "a.html" becomes
    // "a.html.CSV".
    const QString padded = fileName.size() < 4 ? QString(4 - fileName.size(), QLatin1Char(' ')) + fileName : fileName;
    if (padded.at(padded.size() - 4) != QLatin1Char('.'))
        return fileName + QStringLiteral(".CSV");
    return fileName;
}

QString SP_CheckTextFile(const QString &path)
{
    const QString p = SP_TrimAll(path);
    // A folder exists but is not a file, so it gives "NG" as well.
    if (p.isEmpty() || !QFileInfo(p).isFile())
        return QStringLiteral("NG");
    return QStringLiteral("OK");
}

QString SP_CheckCp932TextFile(const QString &path)
{
    QFile f(SP_TrimAll(path));
    if (!f.open(QIODevice::ReadOnly))
        return fileMissingMessage();
    const QByteArray bytes = f.readAll();
    auto message = [](int line, const QString &why) {
        return QStringLiteral("外部データが Shift-JIS (CP932) の文字で書かれていません（%1行目%2）\r"
                              "Shift-JIS (CP932) で保存し直してから取り込んでください")
            .arg(line)
            .arg(why);
    };
    // UTF-8: a byte-order mark, or multi-byte characters that all read as
    // UTF-8 (CP932 Japanese text almost never does).
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    // Pure ASCII reads the same in both encodings, so without a high byte or a mark the UTF-8 test
    // is skipped.
    bool multiByte = false;
    for (char c : bytes)
        if (quint8(c) >= 0x80) {
            multiByte = true;
            break;
        }
    if (bom || multiByte) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString asUtf8 = utf8.decode(bytes);
        if (bom || !utf8.hasError()) {
            int line = 1;
            // Finds the line of the first non-ASCII byte. Counting line feeds bytewise works
            // because UTF-8 never uses that value inside a multi-byte character.
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                if (quint8(bytes.at(i)) >= 0x80)
                    break;
                if (bytes.at(i) == '\n')
                    ++line;
            }
            Q_UNUSED(asUtf8);
            return message(bom ? 1 : line, QStringLiteral("、UTF-8 と見られます"));
        }
    }
    // Bytes that are no CP932 character.
    int line = 1;
    // Decoding line by line, rather than the whole file at once, is what gives the message its
    // line number; the replacement character marks bytes that could not be converted.
    for (const QByteArray &l : textfile::splitLines(bytes)) {
        if (codec::fromSjis(l).contains(QChar(0xFFFD)))
            return message(line, QString());
        ++line;
    }
    return {};
}

bool copyToIntermediate(const QString &path)
{
    QFile f(SP_TrimAll(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // readAll returns what it got even when reading fails midway, so without this test a partial
    // file would replace the previous copy.
    if (f.error() != QFileDevice::NoError)
        return false;
    return textfile::writeFileAtomic(intermediateCsvPath(), bytes);
}

ImportDefinitionRecord SP_SaveTextFileSource(ImportDefinitionRecord rec, const QString &path, bool header)
{
    const QString p = SP_TrimAll(path);
    // Both sides are trimmed, so added blanks alone do not cost the user the mapping. Changing
    // only the header option keeps it too.
    if (p != rec.TextFilePath)
        rec = SP_ClearImportMapping(rec);
    rec.TextFilePath = p;
    rec.FirstRowIsHeader = header ? QStringLiteral("1") : QStringLiteral("0");
    return rec;
}

QString noSpreadsheetMessage()
{
    return QStringLiteral("Excelがインスツールされていない、または\rExcelのバージョンを認識できません。\rこの処理は実行できません。");
}

QString noSheetMessage() { return QStringLiteral("対象とするシートをクリックして選択してください"); }

ImportDefinitionRecord SP_SaveWorkbookSource(ImportDefinitionRecord rec, const QString &path, const QString &sheet,
                                             bool header)
{
    const QString p = SP_TrimAll(path);
    // Another sheet of the same workbook can have other columns, so it empties the mapping just as
    // another path does.
    if (p != rec.WorkbookPath || sheet != rec.SheetName)
        rec = SP_ClearImportMapping(rec);
    rec.WorkbookPath = p;
    rec.FirstRowIsHeader = header ? QStringLiteral("1") : QStringLiteral("0");
    rec.SheetName = sheet;
    return rec;
}

} // namespace custimport
