#pragma once
// The import of the checked lines into the customer master: new member numbers
// become customers, existing ones are overwritten, skipped or end the run as
// the user answers, and every action goes into the result list. The whole run
// is one transaction: a database failure takes back every row of the run.
#include "import/custimportcheck.h"

#include "data/records.h"

#include <QDateTime>
#include <functional>

class Database;

namespace custimport {

// The answer of the question on a member number that exists.
struct DuplicateAnswer {
    int action = 0;            // 1 overwrite, 2 skip, 3 stop
    bool keepUnassigned = false; // "指定していない項目はそのままとする。"
    bool applyToAll = false;     // "以降のデータに全て同じ処理を行う。"
};
// Asked with the text the dialog shows after "下記データは既に存在します。": the
// number, a space and the stored customer's kanji name.
using DuplicateQuestion = std::function<DuplicateAnswer(const QString &shownData)>;

struct ImportRun {
    QStringList resultLines;
    qint32 added = 0, overwritten = 0;
    bool ok = true;          // false: the database refused; nothing of the run stays
    QString failureMessage;  // shown to the user when !ok
    bool resultFileWritten = false;
};

// The record filled from one line's values (keep: only the fields the file assigns).
CustomerRecord SP_FillCustomerFromLine(CustomerRecord rec, const CheckContext &ctx, const LineValues &values,
                                       bool keep, const QDateTime &now);
// The import stamp at the head of the memo: "（取込：２６年１２月１９日）".
QString importStamp(const QDate &today);

ImportRun SP_ImportCustomerLines(Database &db, const QString &csvPath, const CheckContext &ctx,
                                 const DuplicateQuestion &ask, const QDateTime &now = QDateTime::currentDateTime(),
                                 const LineProgress &progress = {});

// Writes the lines, trimmed of half-width spaces, as インポート結果.TXT.
bool SP_WriteImportResultFile(const QStringList &lines);

// The list of a screen taken outside: TEMP & "/WORK.TXT" (the system's temporary
// folder when TEMP is not set), the lines in list order, CP932.
QString workListPath();
bool writeWorkList(const QStringList &lines);

// Texts of the question dialog and the result.
QString duplicateHeading();  // "下記データは既に存在します。以降の処理を選択してください。"
QString chooseActionMessage(); // "処理を選択してください"
QString importFailedMessage(const QString &detail);

} // namespace custimport
