#pragma once
// TAVYP50X, TAVYP51X and TAVYP52X: the purchase, direct-mail and e-mail
// histories of the customers selected on TAVYP01, one block of rows per
// customer (the purchases with a subtotal row), and the condition sheet.
#include "data/classification.h"
#include "data/records.h"
#include "excel/templatebooks.h"
#include "workbooks/writerframe.h"

#include <functional>

class Database;

namespace tav {
class JobRequestRecord;
}

namespace workbooks {

enum class HistoryKind { Purchase, Dm, Mail };

struct HistoryWriterInfo {
    QString program;
    QString title; // history sheet name, progress caption, condition-sheet heading
    HistoryKind kind;
    QString memberTable, customerTable; // work tables
    int cells;                          // cells of a sheet row (A to N, or A to J)
};

const QList<HistoryWriterInfo> &historyWriterInfos();
// The writer of the program code; nullptr for another code.
const HistoryWriterInfo *historyWriterInfo(const QString &program);

inline constexpr int HistoryRowLimit = 63000;
// The last row of a 97-2003 sheet: a block stops there.
inline constexpr int HistorySheetRows = 65536;

// The cells of one history row; the names only on a block's first row.
QVariantList purchaseHistoryCells(const CustomerRecord &c, const PointHistoryRecord &h, bool firstRow, qint32 sequence);
QVariantList campaignHistoryCells(const CustomerRecord &c, const QString &campaign, const QString &date,
                                  const QString &time, const QString &memo, bool firstRow);

struct HistoryOptions {
    int rowLimit = HistoryRowLimit;
    std::function<bool()> cancelled;
    std::function<void(qint32 done, qint32 total)> progress;
    std::function<void(const QString &)> message; // the row-limit message
};
// Work tables made again from TAVYP01.KEY, the history sheet from the model
// sheet, then the condition sheet (with the incomplete note when the run
// stopped before the last customer). False when the run stopped early.
bool writeHistoryBook(WriterState &w, Database &db, const ClassificationTable &table, const HistoryWriterInfo &info,
                      const HistoryOptions &options = HistoryOptions());

// The writer's entry on a job request; the saved book or "".
QString SP_WriteHistoryBook(const tav::JobRequestRecord &request, const HistoryWriterInfo &info,
                            const ClassificationTable &table);
[[noreturn]] void SP_HistoryWriterMain(const QString &program);

// The template books of the three writers.
QList<excel::TemplateDefinition> historyTemplateDefinitions();

} // namespace workbooks
