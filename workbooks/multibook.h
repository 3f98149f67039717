#pragma once
// Writers that make one sheet per item (a campaign, a customer) spread their
// sheets over several books of at most so many sheets each: the books get a
// serial number ("-001.XLS", "-002.XLS", ...), every book ends with an index
// sheet whose entries jump to its sheets, and only the first book is shown.
#include "workbooks/writerframe.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tav {
class JobRequestRecord;
}

namespace workbooks {

inline constexpr int NumberSheetsPerBook = 250; // the visit-trend writers
inline constexpr int SheetsPerBookMax = 999;

// One sheet of the current book as its index lists it.
struct BookSheetEntry {
    QString sheet, caption;
    QStringList more; // further columns a writer lists in its own index
};
using BookSheetList = QList<BookSheetEntry>;

// Book names from slot 35: the base drops blanks (also full-width) at either
// end and a trailing ".XLS" (any case).
QString bookBaseName(const QString &slot35);
// Book k of a run that started `books` books: base ".XLS" for fewer than two,
// else base "-001.XLS", "-002.XLS", ... "-1000.XLS".
QString bookFileName(const QString &base, int k, int books);
// Sheets per book from slot 22: the whole number (ties to even), kept within
// 1 to 999 (a text that is not a number: 1).
int sheetsPerBookOf(const QString &slot22);

// The count messages shown when there are more items than sheets per book.
enum class CountMessageForm { A, B };
QString countMessage(CountMessageForm form, qint32 items, int perBook);
// The customer writer's refusal when the split would make more than 100 books.
QString tooManyBooksMessage(qint32 items, int perBook, qint32 books);

// The index sheet of the campaign writers: the title, "抽出条件:<kind>番号",
// the number range as entered, and one link per sheet of the book.
struct NumberIndex {
    QString title;    // "ＤＭ番号内容"
    QString kindWord; // "ＤＭ" or "メール"
    QString from, to; // slots 5 and 8
};
// Copies "抽出条件" behind the item sheets and fills it; the message when the
// template lacks its model (the book is then saved without an index).
std::optional<QString> SP_WriteNumberIndexSheet(WriterState &w, const NumberIndex &index, const BookSheetList &entries);

// Adds the link to sheet `sheet` cell B1 at `cell`, shown as the sheet name
// entered as text.
void addSheetLink(excel::Sheet &indexSheet, const QString &cell, const QString &sheet);

using MultiBookItem = BookSheetEntry;

struct MultiBookRun {
    int perBook = NumberSheetsPerBook;
    bool savingLabels = false; // "n個目のブック保存中" before each save
    bool backLink = true;      // slot 34 "1": B1 keeps the template's link back
    std::function<bool()> cancelled;
    std::function<void(qint32 done, qint32 total)> progress;
    std::function<void(const QString &)> label;   // the progress window's second line
    std::function<void(const QString &)> message; // model-sheet failures
    // Fills the current sheet (a fresh copy of "元シート" named by item
    // `index`, 0-based); any status but "OK" ends the loop after the item.
    std::function<QString(WriterState &, int index)> writeSheet;
    // Adds the index sheet to the book about to be saved; the message when it
    // could not be made.
    std::function<std::optional<QString>(WriterState &, const BookSheetList &, bool incomplete)> writeIndex;
    std::function<void(const QString &path)> bookSaved; // each book once it is in place
};

struct MultiBookResult {
    QStringList books;     // saved, in order; the first is the one shown
    bool complete = true;  // every item got its sheet
};

// The split loop on open writer books (the frame's first book is used only
// when there is no item): books started as items need them, each finished
// with its index and saved under the base name. excel::Error when a book
// cannot be saved (the books saved before stay).
MultiBookResult runMultiBookSplit(WriterState &w, const QString &base, const QList<MultiBookItem> &items,
                                  const MultiBookRun &run);
// The same with the items read one by one: `next` fills the next item and
// says false after the last; `total` is their number for the progress count.
MultiBookResult runMultiBookSplit(WriterState &w, const QString &base, qint32 total,
                                  const std::function<bool(MultiBookItem &)> &next, const MultiBookRun &run);

// The run's cancel flag, progress count and second line in the progress window.
void useProgressWindow(MultiBookRun &run);

// The frame of a writer whose books are saved as they fill (the single-book
// run without its own save): `build` writes and saves the books and gives
// the one to show, which is opened once the launcher has been started again.
QString runSplitWriter(const tav::JobRequestRecord &request, const QString &program, const QString &caption,
                       const std::function<QString(WriterState &)> &build);

// The whole entry of a campaign writer whose data step already ran: the
// spreadsheet check, the progress window, the template, the count message,
// the split, the launcher started again and the first book shown.
struct NumberBooksWriter {
    QString program;         // template <program>.EXL
    QString progressCaption; // lblKey1
    CountMessageForm form = CountMessageForm::A;
    bool sheetsFromSlot22 = false; // else NumberSheetsPerBook
    bool savingLabels = false;
    NumberIndex index;               // from and to are filled from slots 5 and 8
    QList<MultiBookItem> items;      // in processing order
    std::function<QString(WriterState &, int index)> writeSheet;
};
// The book shown ("" when none was saved).
QString runNumberBooksWriter(const tav::JobRequestRecord &request, const NumberBooksWriter &writer);

} // namespace workbooks
