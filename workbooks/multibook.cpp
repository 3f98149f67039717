/*
 * Spreads one sheet per item over as many books as the sheet limit demands, and wraps that loop
 * for writers that take their input from a job request. runNumberBooksWriter sets up the callbacks
 * and runs inside runSplitWriter, which opens the first saved book after the frame has finished.
 * The loop itself knows the screen only through the callbacks of MultiBookRun. The open book, its
 * current sheet and its default sheets are shared through WriterState, so a book has to be
 * finished before the next one is started.
 */
#include "workbooks/multibook.h"
#include "workbooks/sheetnames.h"
#include "workbooks/writerrun.h"

#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "excel/cells.h"
#include "excel/progress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cmath>

namespace workbooks {

using textutil::formatNumber;
using textutil::toFullWidth;

// Only one extension is taken off, so "a.xls.xls" gives "a.xls". bookFileName puts ".XLS" back.
QString bookBaseName(const QString &slot35)
{
    QString base = SP_TrimAll(slot35);
    if (base.right(4).toUpper() == QLatin1String(".XLS"))
        base.chop(4);
    return base;
}

// The number is padded to three digits but not cut: 7 gives "-007" and 1000 gives "-1000".
QString bookFileName(const QString &base, int k, int books)
{
    if (books < 2)
        return base + QStringLiteral(".XLS");
    return base + QLatin1Char('-') + QString::number(k).rightJustified(3, QLatin1Char('0')) + QStringLiteral(".XLS");
}

// "12.5" gives 12, "13.5" gives 14, "0" and a blank give 1, "5000" gives 999. Clamping happens
// while the value is still a double, because converting a huge number to int first would be
// undefined.
int sheetsPerBookOf(const QString &slot22)
{
    bool ok = false;
    const double v = slot22.trimmed().toDouble(&ok);
    const double n = ok ? std::nearbyint(v) : 0; // ties to even in the default rounding mode
    return int(std::clamp(n, 1.0, double(SheetsPerBookMax)));
}

namespace {

QString countLine(qint32 items)
{
    return QStringLiteral("対象データが") + toFullWidth(formatNumber(qint64(items), QStringLiteral("##,###"))) +
           QStringLiteral("件あります。");
}

QString perBookWords(int perBook)
{
    return QStringLiteral("１ブック") + toFullWidth(formatNumber(qint64(perBook), QStringLiteral("###")));
}

// Holds because runNumberBooksWriter keeps the path of the first saved book only.
const QString OnlyFirstShown = QStringLiteral("なお、処理終了後に表示されるのは、作成した最初のブックのみです。");

} // namespace

// The forms differ in that B also announces the serial number behind the book names. Lines are
// separated by CR alone.
QString countMessage(CountMessageForm form, qint32 items, int perBook)
{
    if (form == CountMessageForm::A)
        return QStringList{countLine(items), QString(), perBookWords(perBook) + QStringLiteral("シートに分割して作成します。"),
                           OnlyFirstShown}
            .join(QLatin1Char('\r'));
    return QStringList{countLine(items), QString(), perBookWords(perBook) + QStringLiteral("シートに分割して作成し、"),
                       QStringLiteral("各ブック名の後ろに連番を付加して作成します。"), QString(), OnlyFirstShown}
        .join(QLatin1Char('\r'));
}

// Only words the refusal. The limit of 100 is fixed in the text and not checked here, so the
// caller has to compare and to pass the number of books.
QString tooManyBooksMessage(qint32 items, int perBook, qint32 books)
{
    return QStringList{countLine(items), QString(), perBookWords(perBook) + QStringLiteral("シートに分割して作成すると、"),
                       toFullWidth(formatNumber(qint64(books), QStringLiteral("###0"))) + QStringLiteral("ブックとなります。"),
                       QStringLiteral("１００ブック以内になるように設定してください")}
        .join(QLatin1Char('\r'));
}

void addSheetLink(excel::Sheet &indexSheet, const QString &cell, const QString &sheet)
{
    // The apostrophe keeps a number-like name such as 00012 a text.
    indexSheet.addHyperlink(cell, quotedSheetName(sheet) + QStringLiteral("!B1"), QLatin1Char('\'') + sheet);
}

// Row 6 + k belongs to entry k, with the link in column C and the caption in column D. Three
// entries fill C6:D8.
std::optional<QString> SP_WriteNumberIndexSheet(WriterState &w, const NumberIndex &index, const BookSheetList &entries)
{
    if (std::optional<QString> m = copyConditionSheet(w))
        return conditionSheetMissingMessage(*m);
    excel::Sheet &s = *w.current;
    s.setValues(QStringLiteral("C1:C3"), {{index.title},
                                          {QStringLiteral("抽出条件:") + index.kindWord + QStringLiteral("番号")},
                                          {index.from + QStringLiteral("～") + index.to}});
    // Widths are fitted from rows 1 to 3 only, so the long texts of row 5 do not count.
    s.autoFitColumns(QStringLiteral("A1:D3"));
    s.setValues(QStringLiteral("C5:D5"), {{QStringLiteral("※※　目　　次　※※"),
                                           index.kindWord + QStringLiteral("番号をクリックすると該当シートに移動します")}});
    // Without entries the caption range would run backwards, from row 6 to row 5.
    if (entries.isEmpty())
        return std::nullopt;
    excel::Table captions;
    for (int k = 0; k < entries.size(); ++k) {
        addSheetLink(s, QStringLiteral("C%1").arg(6 + k), entries.at(k).sheet);
        captions << QVariantList{entries.at(k).caption};
    }
    // The text format has to be there before the captions arrive, or the spreadsheet would turn a
    // caption made of digits into a number.
    s.setNumberFormat(excel::SP_RangeAddress(6, 4, 5 + int(entries.size()), 4), QStringLiteral("@"));
    writeBlock(s, 6, 4, 1, captions);
    return std::nullopt;
}

// Feeds the list to the loop below. Items are copied out, so a sheet name changed there does not
// reach the caller's list.
MultiBookResult runMultiBookSplit(WriterState &w, const QString &base, const QList<MultiBookItem> &items,
                                  const MultiBookRun &run)
{
    qint32 at = 0;
    return runMultiBookSplit(
        w, base, qint32(items.size()),
        [&](MultiBookItem &item) {
            if (at >= items.size())
                return false;
            item = items.at(at++);
            return true;
        },
        run);
}

MultiBookResult runMultiBookSplit(WriterState &w, const QString &base, qint32 total,
                                  const std::function<bool(MultiBookItem &)> &next, const MultiBookRun &run)
{
    MultiBookResult result;
    // At least 1, since with 0 even a book without sheets would count as full.
    const int perBook = std::clamp(run.perBook, 1, SheetsPerBookMax);
    // Callbacks are optional, and calling an empty std::function would throw.
    auto say = [&](const QString &m) {
        if (run.message)
            run.message(m);
    };
    auto label = [&](const QString &t) {
        if (run.label)
            run.label(t);
    };
    // A workbook cannot be without sheets, so one stays until the item sheets exist. Its name is
    // noted for deleteDefaultSheets in finish.
    auto keepFirstSheet = [&] {
        while (w.output->sheetCount() > 1)
            w.output->sheet(2)->remove();
        w.defaultSheets = w.output->sheetNames();
    };
    BookSheetList sheets;
    int books = 0;
    // The index comes before the default sheet is deleted, so the book has another sheet by then.
    // A failed index is reported but does not stop the save. The path is passed on only after
    // saveOutputBook has returned, so a throw there leaves it out.
    auto finish = [&](const QString &path) {
        if (run.writeIndex) {
            if (std::optional<QString> m = run.writeIndex(w, sheets, !result.complete))
                say(*m);
        }
        deleteDefaultSheets(w);
        saveOutputBook(w, path);
        result.books << path;
        if (run.bookSaved)
            run.bookSaved(path);
    };
    auto startBook = [&] {
        w.output = w.app->add();
        w.outputName = w.output->name();
        keepFirstSheet();
        ++books;
        sheets.clear();
    };

    // The frame's own first book keeps one sheet; it is saved only when
    // there is no item at all.
    keepFirstSheet();
    qint32 done = 0;
    MultiBookItem item;
    while (next(item)) {
        if (books == 0)
            startBook();
        // Tested only when another item is waiting, so no empty book follows a full one. With 250
        // per book, 500 items give two books and 501 give three, the last with one sheet.
        if (sheets.size() >= perBook) {
            if (run.savingLabels)
                label(QStringLiteral("%1個目のブック保存中").arg(books));
            // Another book is certain at this point, so books + 1 is passed to give even the first
            // one its "-001".
            finish(bookFileName(base, books, books + 1));
            startBook();
        }
        label(item.sheet + QStringLiteral("  ") + item.caption);
        // Leaving the loop does not skip the save: the finish behind it still stores the book
        // begun so far.
        if (run.cancelled && run.cancelled()) {
            result.complete = false;
            break;
        }
        ++done;
        if (run.progress)
            run.progress(done, total);
        if (std::optional<QString> m = copyModelSheet(w, item.sheet)) {
            say(modelSheetMissingMessage(*m));
            result.complete = false;
            break;
        }
        // The copy may have had to change a name the spreadsheet refuses.
        item.sheet = w.current->name();
        // Listed before it is filled, so a sheet whose filling fails still appears in the index.
        sheets << item;
        if (!run.backLink)
            w.current->setValue(1, 2, QString());
        // done was already raised, hence done - 1 for the 0-based index. An empty status ends the
        // run without a message.
        const QString status = run.writeSheet ? run.writeSheet(w, done - 1) : QStringLiteral("OK");
        if (status != QLatin1String("OK")) {
            if (!status.isEmpty())
                say(status);
            result.complete = false;
            break;
        }
    }
    if (run.savingLabels)
        label(books <= 1 ? QStringLiteral("ブック保存中") : QStringLiteral("%1個目のブック保存中").arg(books));
    // A single book, or none started, gets the plain name; otherwise this is the last serial
    // number.
    finish(bookFileName(base, books, books));
    return result;
}

// Sets three callbacks and leaves the others alone. Pending events are handled after each new
// label, so the window can repaint while the loop is busy.
void useProgressWindow(MultiBookRun &run)
{
    run.cancelled = runCancelled;
    run.progress = [](qint32 done, qint32 total) { excel::SP_ShowProgressCount(done, total, 1); };
    run.label = [](const QString &t) {
        excel::SP_ProgressWindow()->lblKey2->setText(t);
        QCoreApplication::processEvents();
    };
}

// Discard is returned because build has already saved its books. If build never runs or saves
// nothing, shown stays empty and no book is opened.
QString runSplitWriter(const tav::JobRequestRecord &request, const QString &program, const QString &caption,
                       const std::function<QString(WriterState &)> &build)
{
    QString shown;
    WriterRun run;
    run.program = program;
    run.progressCaption = caption;
    run.build = [&](WriterState &w) {
        shown = build(w);
        return BuildEnd::Discard;
    };
    runSingleBookWriter(request, run);
    if (!shown.isEmpty())
        SP_ShowBookInSpreadsheet(shown);
    return shown;
}

QString runNumberBooksWriter(const tav::JobRequestRecord &request, const NumberBooksWriter &writer)
{
    return runSplitWriter(request, writer.program, writer.progressCaption, [&](WriterState &w) {
        QString shown;
        MultiBookRun split;
        split.perBook = writer.sheetsFromSlot22 ? sheetsPerBookOf(request.field(22)) : NumberSheetsPerBook;
        split.savingLabels = writer.savingLabels;
        split.backLink = request.field(34) == QLatin1String("1");
        useProgressWindow(split);
        split.message = [](const QString &m) { msgbox::show(m); };
        split.writeSheet = writer.writeSheet;
        NumberIndex index = writer.index;
        index.from = request.field(5);
        index.to = request.field(8);
        split.writeIndex = [index](WriterState &w, const BookSheetList &sheets, bool) {
            return SP_WriteNumberIndexSheet(w, index, sheets);
        };
        // The path is caught here and not taken from the result, because an excel::Error in a
        // later book would lose the result while the first book is already saved.
        split.bookSaved = [&](const QString &path) {
            if (shown.isEmpty())
                shown = path;
        };
        const qint32 n = qint32(writer.items.size());
        // Exactly as many items as fit into one book bring no message.
        if (n > split.perBook) {
            msgbox::show(countMessage(writer.form, n, split.perBook), msgbox::Icon::Exclamation);
            QCoreApplication::processEvents();
        }
        // Cleared right before the loop, so that an earlier cancel does not end this run at its
        // first item.
        excel::RunCancelFlag().clear();
        excel::Frm_excelRun *progress = excel::SP_ProgressWindow();
        progress->lblKen1->setVisible(true);
        progress->lblKen2->setVisible(true);
        progress->proBAR->setVisible(true);
        // Caught inside build, so that shown is still returned and a book saved before the error
        // is opened.
        try {
            runMultiBookSplit(w, bookBaseName(request.field(35)), writer.items, split);
        } catch (const excel::Error &e) {
            msgbox::show(QStringLiteral("ブックを作成できませんでした。\r") + e.text(), msgbox::Icon::Critical);
        }
        return shown;
    });
}

} // namespace workbooks
