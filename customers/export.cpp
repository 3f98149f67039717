/*
 * Turns chosen customer columns into a CSV file and keeps the choice between runs. One static
 * column table drives everything: its codes prefix the items the lists show, its order fixes the
 * order of the values in a line, and its column names select the record members to read. A run
 * opens the output first, then extracts members into a list file, loads that into one work table,
 * joins it with the customers into a second, and writes the joined rows. Heading and values are
 * built separately and line up because both follow ascending code order.
 */
#include "customers/export.h"

#include "common/codec.h"
#include "common/csv.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/recordfile.h"
#include "common/textfile.h"
#include "common/trim.h"
#include "selection/memberlist.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace customers {

namespace {

// One exportable column. The code is three digits, and other functions cut items by that width:
// left(3) gives the code, mid(4) the caption after the colon.
struct ColumnDef {
    const char *code;
    // UTF-8 text, so it is decoded with fromUtf8, while code and column are plain Latin-1.
    const char *caption; // empty for the classification items
    const char *column;
};

// Keep the rows in ascending code order. SP_CustomerExportLine writes values in this order,
// whereas the heading follows the sorted chosen list, so a row out of place would put values under
// the wrong caption.
const ColumnDef Columns[] = {
    {"000", "会員番号", "M1KaiBan"},
    {"010", "初回来店日(YYYY/MM/DD)", "M1KhSraB"},
    {"020", "登録店番", "M1MisBan"},
    {"030", "登録機番", "M1KikBan"},
    {"040", "お名前（カナ）", "M1KhNamH"},
    {"050", "お名前（漢字）", "M1KhNamZ"},
    {"060", "性別(1:男 2:女)", "M1KhSeib"},
    {"070", "生年月日(YYYY/MM/DD)", "M1KhBart"},
    {"080", "年齢層（初回来店時点）", "M1KhNenS"},
    {"090", "郵便番号", "M1KhZIPC"},
    {"100", "住所１", "M1KhADD1"},
    {"110", "住所２", "M1KhADD2"},
    {"120", "住所３", "M1KhADD3"},
    {"130", "電話番号１", "M1KhTEL1"},
    {"140", "電話番号２", "M1KhTEL2"},
    {"150", "メモ", "M1KhMemo"},
    {"160", "eメールお知らせ 1:する 2:しない", "M1EmaOsr"},
    {"170", "メール種別 1:PC 2:携帯 空白:不明", "M1EmaSbt"},
    {"180", "eメールアドレス", "M1EmaAdr"},
    {"185", "ＤＭ発送 1:する 2:しない", "M1DmmOsr"},
    {"190", "", "M1BunJC1"},
    {"200", "", "M1BunJC2"},
    {"210", "", "M1BunJC3"},
    {"220", "", "M1BunJC4"},
};

// Looks the column up by name in a list of member pointers. A name that is not listed gives an
// empty string instead of an error.
QString rawValue(const CustomerRecord &c, const QString &column)
{
    // Built once, on the first call. A column added to Columns needs an entry here too, or its
    // field comes out empty.
    static const QList<std::pair<const char *, QString CustomerRecord::*>> fields = {
        {"M1KaiBan", &CustomerRecord::M1KaiBan}, {"M1KhSraB", &CustomerRecord::M1KhSraB},
        {"M1MisBan", &CustomerRecord::M1MisBan}, {"M1KikBan", &CustomerRecord::M1KikBan},
        {"M1KhNamH", &CustomerRecord::M1KhNamH}, {"M1KhNamZ", &CustomerRecord::M1KhNamZ},
        {"M1KhSeib", &CustomerRecord::M1KhSeib}, {"M1KhBart", &CustomerRecord::M1KhBart},
        {"M1KhNenS", &CustomerRecord::M1KhNenS}, {"M1KhZIPC", &CustomerRecord::M1KhZIPC},
        {"M1KhADD1", &CustomerRecord::M1KhADD1}, {"M1KhADD2", &CustomerRecord::M1KhADD2},
        {"M1KhADD3", &CustomerRecord::M1KhADD3}, {"M1KhTEL1", &CustomerRecord::M1KhTEL1},
        {"M1KhTEL2", &CustomerRecord::M1KhTEL2}, {"M1KhMemo", &CustomerRecord::M1KhMemo},
        {"M1EmaOsr", &CustomerRecord::M1EmaOsr}, {"M1EmaSbt", &CustomerRecord::M1EmaSbt},
        {"M1EmaAdr", &CustomerRecord::M1EmaAdr}, {"M1DmmOsr", &CustomerRecord::M1DmmOsr},
        {"M1BunJC1", &CustomerRecord::M1BunJC1}, {"M1BunJC2", &CustomerRecord::M1BunJC2},
        {"M1BunJC3", &CustomerRecord::M1BunJC3}, {"M1BunJC4", &CustomerRecord::M1BunJC4},
    };
    for (const auto &f : fields)
        if (column == QLatin1String(f.first))
            return c.*(f.second);
    return QString();
}

// Gives the text of one field before quoting: the raw value, trimmed unless its column is in
// asStored, then reshaped for the codes that need it. Codes without a rule return the value as it
// is.
QString formatValue(const QString &code, const QString &column, const CustomerRecord &c,
                    const ClassificationTable &table)
{
    static const QStringList asStored = {"M1KaiBan", "M1KhSraB", "M1KhSeib", "M1KhBart", "M1KhNenS", "M1KhZIPC"};
    QString v = rawValue(c, column);
    if (!asStored.contains(column))
        v = SP_TrimAll(v);
    if (code == QLatin1String("010"))
        return SP_FormatDateSlash(v);
    // "1" and "2" become words; any other content, blank included, passes through unchanged.
    if (code == QLatin1String("060"))
        return v == QLatin1String("1") ? QStringLiteral("男") : v == QLatin1String("2") ? QStringLiteral("女") : v;
    if (code == QLatin1String("070"))
        return SP_TrimAll(SP_FormatDateSlash(v));
    // "1234567" becomes "123-4567". The hyphen is added whatever the length, so an empty postal
    // code comes out as "-".
    if (code == QLatin1String("090"))
        return v.left(3) + QLatin1Char('-') + v.mid(3);
    // The position in this list is also the index into the classification table: "190" gives 0,
    // "220" gives 3, and any other code gives -1.
    const int k = QStringList{"190", "200", "210", "220"}.indexOf(code);
    if (k >= 0) {
        const QString item = classificationItemText(table[size_t(k)], v);
        // A value for which the table has no item text is exported as the stored value itself, so
        // it is not lost.
        if (!item.isEmpty())
            return item;
    }
    return v;
}

// Record layout: the path at offset 0, a two-digit item count at 255, then the item slots from
// 257. Thirty slots of 64 end at 2177, well inside the record.
constexpr int PrmRecordLength = 4096;
constexpr int PrmPathWidth = 255;
constexpr int PrmItemWidth = 64;

} // namespace

QStringList exportColumnTable(const ClassificationTable &table)
{
    QStringList items;
    int k = 0;
    for (const ColumnDef &d : Columns) {
        QString caption = QString::fromUtf8(d.caption);
        // Empty captions take the classification names in turn, so "190" gets table[0] and "220"
        // gets table[3]. The k++ relies on the classification rows standing in index order.
        if (caption.isEmpty())
            caption = table[size_t(k++)].name;
        items << QString::fromLatin1(d.code) + QLatin1Char(':') + caption;
    }
    return items;
}

// Compares the whole item text, caption included, and keeps the table's order.
QStringList SP_CustomerExportRebuildAvailable(const QStringList &table, const QStringList &chosen)
{
    QStringList out;
    for (const QString &item : table)
        if (!chosen.contains(item))
            out << item;
    return out;
}

// Works on a copy and leaves the caller's list alone. Plain text sorting is enough because the
// codes all have three digits.
QStringList addChosenColumn(const QStringList &chosen, const QString &item)
{
    QStringList out = chosen;
    out << item;
    std::sort(out.begin(), out.end());
    return out;
}

// Reports the first problem only, testing the column choice before the path; runExport relies on
// that order to place the focus.
QString SP_CustomerExportValidate(const QStringList &chosen, const QString &path)
{
    if (chosen.isEmpty())
        return QStringLiteral("取り出しデータが１つも選択されていません");
    if (SP_TrimAll(path).isEmpty())
        return QStringLiteral("指定して下さい");
    // The folder separator of this system's paths.
    if (!path.contains(QLatin1Char('/')))
        return QStringLiteral("ドライブ/フォルダを指定して下さい");
    return QString();
}

// Follows the order of the chosen list, so the caller must pass it sorted by code to match the
// values.
QString SP_CustomerExportHeading(const QStringList &chosen)
{
    QStringList fields;
    for (const QString &item : chosen)
        fields << csvQuoted(item.mid(4));
    return fields.join(QLatin1Char(','));
}

QString SP_CustomerExportLine(const CustomerRecord &customer, const QStringList &chosen,
                              const ClassificationTable &table)
{
    QStringList codes;
    for (const QString &item : chosen)
        codes << item.left(3);
    QStringList fields;
    // Walks the table rather than the chosen list, so the values come in code order.
    for (const ColumnDef &d : Columns) {
        const QString code = QString::fromLatin1(d.code);
        if (codes.contains(code))
            fields << csvQuoted(formatValue(code, QString::fromLatin1(d.column), customer, table));
    }
    return fields.join(QLatin1Char(','));
}

QString exportDialogFileName(const QString &chosen)
{
    // Padding to four characters keeps the index valid for short names. "AB" is tested as "  AB"
    // and becomes "AB.CSV"; "LIST.TXT" has its dot in fourth place from the end and stays.
    const QString padded = chosen.size() < 4 ? QString(4 - chosen.size(), QLatin1Char(' ')) + chosen : chosen;
    return padded.at(padded.size() - 4) == QLatin1Char('.') ? chosen : chosen + QStringLiteral(".CSV");
}

ExportSettings SP_CustomerExportLoadSettings(const QString &prmPath)
{
    ExportSettings s;
    const auto rec = recfile::readRecord(prmPath, PrmRecordLength);
    if (!rec)
        return s;
    // NUL characters become blanks first, so that trimming removes them along with the padding.
    auto clean = [](QString t) { return SP_TrimAll(t.replace(QChar(0), QLatin1Char(' '))); };
    s.path = clean(rec->text(0, PrmPathWidth));
    bool ok = false;
    // A count that is not a number or is negative means no items, and one above the slot limit is
    // cut to it: "45" reads 30 slots.
    int count = clean(rec->text(PrmPathWidth, 2)).toInt(&ok);
    if (!ok || count < 0)
        count = 0;
    count = std::min(count, ExportColumnSlots);
    // Slot i starts at 257 + 64 * i, so the third item (i = 2) is read at 385.
    for (int i = 0; i < count; ++i)
        s.chosen << clean(rec->text(PrmPathWidth + 2 + i * PrmItemWidth, PrmItemWidth));
    return s;
}

bool SP_CustomerExportSaveSettings(const QString &prmPath, const QString &path, const QStringList &chosen)
{
    return recfile::updateRecord(prmPath, PrmRecordLength, 1, [&](recfile::Record &rec) {
        rec.setText(0, PrmPathWidth, path);
        // Items beyond the slot limit are not saved. Slots past the count are not written here;
        // the count tells the loader where to stop.
        const int count = std::min(int(chosen.size()), ExportColumnSlots);
        rec.setText(PrmPathWidth, 2, QStringLiteral("%1").arg(count, 2, 10, QLatin1Char('0')));
        for (int i = 0; i < count; ++i)
            rec.setText(PrmPathWidth + 2 + i * PrmItemWidth, PrmItemWidth, chosen.at(i));
    });
}

QString exportOpenFailureMessage(const QString &reason)
{
    return reason + QStringLiteral("\r1)ファイル名またはドライブ/フォルダが正しく入力されていない\r2)他で使用中\r等の原因が考えられます\r");
}

QString exportWriteFailureMessage(const QString &reason)
{
    return QStringLiteral("出力ファイルの書き出しに失敗しました\r") + reason + QLatin1Char('\r');
}

ExportResult SP_ExportCustomersCsv(Database &db, const ExportRun &run)
{
    ExportResult result;
    // Starts as a failure, so the early return for an unopened file needs only a message.
    result.status = QStringLiteral("NG");
    const QString path = SP_TrimAll(run.outputPath);
    // The new file goes to a temporary name beside the old one and replaces it
    // only when it is complete.
    textfile::AtomicFile file(path);
    // The folder test comes first, so a path naming a folder is never opened and gets its own
    // reason text.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::WriteOnly)) {
        result.message = exportOpenFailureMessage(QFileInfo(path).isDir() ? QStringLiteral("フォルダが指定されています")
                                                                          : file.errorString());
        return result;
    }
    // Common exit for failures once the file is open: drops the temporary file and resets the line
    // count, since none of the lines already written survive. The hit count stays.
    auto failed = [&](const QString &message) {
        file.cancelWriting();
        result.status = QStringLiteral("NG");
        result.message = message;
        result.written = 0;
        return result;
    };
    // A negative result from write() signals failure. The line end is added here, after the
    // conversion.
    auto writeLine = [&](const QString &text) { return file.write(codec::toSjis(text) + "\r\n") >= 0; };
    try {
        const selection::ExtractionResult ex = selection::SP_RunExtraction(
            db, QStringLiteral("CR"), run.conditions, run.memberListPath, QStringLiteral("NOR"), 0, run.extraction);
        result.hits = ex.found;
        // No hits is a separate outcome from failure: the temporary file is dropped before even
        // the heading is written.
        if (ex.found == 0) {
            file.cancelWriting();
            result.status = QStringLiteral("NONE");
            result.message = QStringLiteral("指定条件での件数は０件でした\r") +
                             QStringLiteral("出力ファイルは書き出していません\r");
            return result;
        }
        // Both callbacks are optional, hence the test before each call.
        if (run.writing)
            run.writing(ex.found);
        const QString members = QStringLiteral("WorkTAVC100P_1");
        const QString rows = QStringLiteral("WorkTAVC100P_2");
        // The order matters: the join reads the table that the load fills from the extraction's
        // member list.
        selection::SP_LoadMemberListTable(db, run.memberListPath, members);
        selection::SP_JoinMemberListWithCustomers(db, members, rows);
        if (!writeLine(SP_CustomerExportHeading(run.chosen)))
            return failed(exportWriteFailureMessage(file.errorString()));
        Statement st = db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY M1KaiBan").arg(quoteId(rows)));
        while (st.next()) {
            if (!writeLine(SP_CustomerExportLine(SP_GetCustomerRecord(st), run.chosen, run.classifications)))
                return failed(exportWriteFailureMessage(file.errorString()));
            ++result.written;
            if (run.lineWritten)
                run.lineWritten(result.written, ex.found);
        }
    } catch (const DbError &e) {
        // Errors from extraction, the work tables or row reading all land here, possibly after
        // some lines were written; failed() discards those. Other exception types are not caught.
        return failed(QStringLiteral("取り出しに失敗しました\r") + e.message());
    } catch (const selection::MemberListError &e) {
        return failed(QStringLiteral("取り出しに失敗しました\r") + e.message());
    }
    // Until this succeeds the target still has its old content, so "OK" is set only afterwards.
    if (!file.commit()) {
        const QString reason = file.errorString();
        return failed(exportWriteFailureMessage(reason));
    }
    result.status = QStringLiteral("OK");
    result.message = QStringLiteral("取り出しました");
    return result;
}

} // namespace customers
