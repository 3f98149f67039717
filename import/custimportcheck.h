#pragma once
#include "common/textutil.h"
// The customer fields of the import, the mapping of source columns to them,
// the survey of the whole file, and the field checks that turn the texts of
// one source line into customer values and messages for the error list.
#include "import/custimportdef.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace custimport {

// The 23 customer fields in their fixed order.
struct ImportField {
    const char *code;
    QString caption; // "000:会員番号"
};
const std::array<ImportField, FieldSlots> &importFields();
// 1-based position of a field code, 0 when unknown.
int fieldIndex(const QString &code);
// Help text of a field code (CR LF between lines); empty for another code.
QString fieldHelp(const QString &code);

// ---- Mapping -------------------------------------------------------------------

// Captions and assigned source entries ("003:山田"), slot i at index i - 1.
struct ImportFieldList {
    QStringList captions;
    QStringList entries;
    int count() const { return int(captions.size()); }
};
ImportFieldList SP_SetUpImportFieldList();
// Items of List2: the caption, or caption & " <--" & entry.
QStringList fieldListItems(const ImportFieldList &list);
// Items of List1 for line n of the grid; nullopt ("OVR") past the last line.
std::optional<QStringList> sourceListItems(const CsvGrid &grid, int n);
// The entry becomes the field's source; the column leaves the field it had.
ImportFieldList SP_AssignImportColumn(ImportFieldList list, const QString &entry, const QString &fieldCode);
ImportFieldList SP_ClearImportColumn(ImportFieldList list, const QString &fieldCode);
qint16 SP_GetAssignedColumn(const ImportFieldList &list, const QString &fieldCode);
// The saved assignments when the record's captions are those of the list and
// every saved entry is an item of line 1; otherwise the list unassigned.
ImportFieldList restoreMapping(ImportFieldList list, const ImportDefinitionRecord &rec, const QStringList &line1Items);
// The mapping into the record (FieldColumn, FieldCount, captions, entries).
ImportDefinitionRecord storeMapping(ImportDefinitionRecord rec, const ImportFieldList &list);

// Mapping screen messages.
QString noMoreLinesMessage();   // "これ以上はここでは表示できません"
QString firstLineMessage();     // "最初のデータです"
QString noSourceItemMessage();  // "外部データ部分を指定してください"
QString noFieldItemMessage();   // "お客様情報部分を指定してください"

// ---- Survey --------------------------------------------------------------------

inline constexpr int MaxLines = 300000;
inline constexpr int MaxLineFields = 999;
struct Survey {
    qint32 lineCount = 0;
    qint16 memberNumberMaxDigits = 0;
    // Distinct texts of fields 060, 140, 160, 170, in order of appearance (at most 99 each).
    std::array<QStringList, 4> values;
    bool readable = false;
};
// Called with the running count of lines (survey) or the line number less one
// (check and import), so a screen can show that a long file is being read.
using LineProgress = std::function<void(qint32)>;
Survey SP_SurveyImportData(const QString &path, const ImportDefinitionRecord &rec, const LineProgress &tick = {});
// Status label text of the member-number option by the survey.
QString memberNumberStatus(qint16 column, qint16 maxDigits);

// ---- Field checks --------------------------------------------------------------

inline constexpr int ErrorListSize = 1000;
struct ImportErrorList {
    QStringList entries; // entry i at index i - 1
    qint16 count() const { return qint16(entries.size()); }
    void add(const QString &message);
};
// "    12行目" & message & "　データ内容(" & data & ")".
QString importErrorText(int lineNo, const QString &message, const QString &data);

// Everything the checks read: the record's columns and options, and the survey's
// longest member number.
struct CheckContext {
    ImportDefinitionRecord rec;
    qint16 memberNumberMaxDigits = 0;
    qint16 column(int fieldNo) const { return rec.FieldColumn[fieldNo]; }
    bool assigned(int fieldNo) const { return column(fieldNo) != 0; }
};

// The 23 values of one line (index 1..23 by field order).
using LineValues = std::array<QString, FieldSlots + 1>;
// fields: the line's fields, 1-based (fields[0] unused).
LineValues checkLine(const CheckContext &ctx, const QStringList &fields, int lineNo, ImportErrorList &errors);

// The check run over TAVV000.CSV. readable is false when the file cannot be read.
struct CheckRun {
    ImportErrorList errors;
    bool readable = false;
};
CheckRun SP_CheckImportLines(const QString &path, const CheckContext &ctx, const LineProgress &progress = {});
QString ignoreErrorsQuestion(); // "エラーを無視して処理してもよろしいですか？"

// Text helpers of the checks.
using textutil::toFullWidth;
using textutil::toHalfWidth;
// "YYYYMMDD" of a text that reads as a date, empty otherwise.
QString dateText(const QString &text);
bool isNumberText(const QString &text);
// Member number of a numeric text (7 characters) by head and longest number.
QString composeMemberNumber(const QString &number, const QString &head, qint16 maxDigits);

} // namespace custimport
