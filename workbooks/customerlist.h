#pragma once
// TAVYP40X: the customers selected on TAVYP01 in one workbook, a row of 39
// columns per customer under the classification names, and the condition
// sheet of the selection.
#include "data/classification.h"
#include "data/records.h"
#include "selection/conditiondescription.h"
#include "workbooks/writerframe.h"

#include <QDate>
#include <functional>

class Database;

namespace tav {
class JobRequestRecord;
}

namespace workbooks {

inline constexpr int CustomerListColumns = 39;
inline constexpr int CustomerListRowLimit = 65000;
// Rows written to the sheet in one go; the columns are fitted to the first
// CustomerListFitRows rows.
inline constexpr int CustomerListBlockRows = 5000;
inline constexpr int CustomerListFitRows = 1000;

QString customerLauncherMemberListPath(); // <work folder>TAVYP01.KEY
QString customerLauncherConditionPath();  // <work folder>TAVYP01.KQX

// "03:学生" for a code matching an item of classification k (1 to 4); "" for a
// code of value 0 or one no item has.
QString classificationText(const ClassificationTable &table, int k, const QString &code);
// Cells A to AM of a customer's row.
QVariantList customerListRow(const CustomerRecord &c, const ClassificationTable &table,
                             const QDate &today = QDate::currentDate());

// The condition sheet of the customer writers: title in C1, "抽出条件" in C2,
// the lines from row 3 in C to F. The message when the template lacks it.
std::optional<QString> writeCustomerConditionSheet(WriterState &w, const QString &title,
                                                   const QList<QStringList> &lines);

struct CustomerListOptions {
    int rowLimit = CustomerListRowLimit;
    QDate today = QDate::currentDate();
    std::function<bool()> cancelled;
    std::function<void(qint32 done, qint32 total)> progress;
    std::function<void(const QString &)> message; // the row-limit message
};
// Work tables made again from TAVYP01.KEY, the list sheet written from the
// model sheet, then the condition sheet. False when the run stopped early.
bool writeCustomerList(WriterState &w, Database &db, const ClassificationTable &table,
                       const CustomerListOptions &options = CustomerListOptions());

// The writer's entry on a job request; the saved book or "".
QString SP_WriteCustomerListBook(const tav::JobRequestRecord &request, const ClassificationTable &table);
[[noreturn]] void SP_CustomerListWriterMain();

} // namespace workbooks
