#pragma once
// TAVYP41X: one sheet per customer selected on TAVYP01 (the customer card of
// named cells, the latest point history, direct mails and e-mails), spread
// over books of a chosen number of sheets, each book closed by an index sheet
// that repeats the selection conditions and links to its customers' sheets.
#include "data/classification.h"
#include "data/records.h"
#include "excel/templatebooks.h"
#include "workbooks/multibook.h"
#include "workbooks/writerframe.h"

#include <QDate>
#include <functional>

class Database;

namespace tav {
class JobRequestRecord;
}

namespace workbooks {

inline constexpr int ContentBookLimit = 100;     // most books of one run
inline constexpr int PointHistoryListRows = 12;  // rows 22 to 33
inline constexpr int CampaignListRows = 6;       // rows 36 to 41 and 44 to 49

// The named cells of the model sheet "元シート", in the order they are written.
const QStringList &customerSheetCellNames();
// The cells holding numbers (all others hold texts).
bool isNumberCell(const QString &name);

// What the index sheet lists of a customer.
struct CustomerSheetEntry {
    QString sheet, caption, kana, postal, address, telephone, email;
};
CustomerSheetEntry customerSheetEntry(const CustomerRecord &c);

// "〒123-4567" from the first seven characters (blanks where they are missing).
QString postalText(const QString &zip);
// The classification names and items of the customer, e.g. "職業 03:学生  趣味".
QString classificationSummary(const CustomerRecord &c, const ClassificationTable &table);

// Mean days between different purchase dates ("YYYYMMDD", ascending), rounded
// half to even; 0 with fewer than two dates. Unreadable dates are passed over.
qint16 meanVisitInterval(const QStringList &datesAscending);
qint16 SP_MeanVisitInterval(Database &db, const QString &memberNumber);
// "   全ポイント履歴中の平均来店間隔日数１５日"; "" for 0.
QString visitIntervalText(qint16 mean);

// Values of the named cells, in the order of customerSheetCellNames().
QVariantList customerSheetValues(const CustomerRecord &c, const ClassificationTable &table, qint16 meanInterval,
                                 const QDate &today);
// The 16 cells C to R of a point-history list row.
QVariantList pointHistoryRow(const PointHistoryRecord &p);

// Fills the current sheet (a copy of "元シート") for the customer: "OK", or
// the reason when the spreadsheet refused a write.
QString SP_WriteCustomerSheet(WriterState &w, Database &db, const CustomerRecord &c, const ClassificationTable &table,
                              bool backLink, const QDate &today = QDate::currentDate());

// The index sheet "抽出条件" of the current book; the message when the
// template lacks its model.
std::optional<QString> SP_WriteCustomerIndexSheet(WriterState &w, const QList<QStringList> &conditionLines,
                                                  const QList<CustomerSheetEntry> &entries, bool incomplete);

struct ContentBooksOptions {
    QDate today = QDate::currentDate();
    bool backLink = true; // slot 34 "1"
    std::function<bool()> cancelled;
    std::function<void(qint32 done, qint32 total)> progress;
    std::function<void(const QString &)> label;   // the progress window's second line
    std::function<void(const QString &)> message; // count messages and model-sheet failures
};
struct ContentBooksResult {
    QStringList books;    // saved, in order
    bool tooMany = false; // nothing written
    bool complete = true;
};
// The whole run on open writer books: work tables made again from
// TAVYP01.KEY, the customers' sheets split into books, each book finished
// with its index and saved under the base name.
ContentBooksResult writeCustomerContentBooks(WriterState &w, Database &db, const ClassificationTable &table,
                                             int perBook, const QString &base, const ContentBooksOptions &options);

// The writer's entry on a job request; the book shown ("" when none).
QString WriteCustomerContentBooks(const tav::JobRequestRecord &request, const ClassificationTable &table);
[[noreturn]] void SP_CustomerContentWriterMain();

// The template book TAVYP41X.EXL.
excel::TemplateDefinition customerContentTemplate();

} // namespace workbooks
