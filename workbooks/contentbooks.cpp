/*
 * Writes one card sheet for each selected customer and spreads the sheets over several workbooks,
 * each with an index. A job request enters at WriteCustomerContentBooks, which turns its fields
 * into options and calls writeCustomerContentBooks. That loads the member list into work tables
 * and gives runMultiBookSplit three callbacks: fetch the next customer, fill a sheet, write an
 * index. The customer just fetched is shared by the first two, so its sheet must be written before
 * the next fetch. WriterState carries the current sheet and the last row used from one step to the
 * next.
 */
#include "workbooks/contentbooks.h"
#include "workbooks/customerlist.h"
#include "workbooks/sheetnames.h"
#include "workbooks/writerrun.h"

#include "common/database.h"
#include "common/dates.h"
#include "common/frame.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/tables.h"
#include "excel/cells.h"
#include "excel/progress.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

#include <QCoreApplication>
#include <QLabel>
#include <cmath>

namespace workbooks {

using textutil::formatNumber;
using textutil::toFullWidth;

namespace {

const QString Title = QStringLiteral("ポイント顧客　顧客内容");
// Work tables of a run: the member list is loaded into the first, its join with the customers into
// the second, which is then read in order of M1KaiBan.
const QString MemberTable = QStringLiteral("WorkTAVYP41X_1");
const QString CustomerTable = QStringLiteral("WorkTAVYP41X_2");

// The comparison is exact, so a blank or padded code falls to the last argument just like an
// unknown one.
QString choose(const QString &code, const QString &one, const QString &two, const QString &other)
{
    return code == QLatin1String("1") ? one : code == QLatin1String("2") ? two : other;
}

// The blank between date and time is added even when one of the two comes out empty.
QString stamp(const QString &ymd, const QString &hhmm)
{
    return SP_FormatDateSlash(ymd) + QLatin1Char(' ') + SP_FormatTimeColon(hhmm);
}

// The two lists run in parallel: a new kind must go into both at the same place, as "6" at index 4
// finds "6:来Ｐ". An unlisted code such as "5" gives an empty cell.
QString kindLabel(const QString &kind)
{
    static const QStringList codes{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                   QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("B")};
    static const QStringList labels{QStringLiteral("1:買物"), QStringLiteral("2:Ｐ使"), QStringLiteral("3:買消"),
                                    QStringLiteral("4:Ｐ消"), QStringLiteral("6:来Ｐ"), QStringLiteral("8:再発"),
                                    QStringLiteral("9:カ発"), QStringLiteral("B:カ交")};
    const qsizetype i = codes.indexOf(kind);
    return i < 0 ? QString() : labels[i];
}

} // namespace

// The order is a contract. customerSheetValues must return its values in the same order and number
// (37), because SP_WriteCustomerSheet pairs the two by index, and the template lays out its cells
// from the same list. A name added here needs a value at the same position there.
const QStringList &customerSheetCellNames()
{
    static const QStringList names{
        QStringLiteral("基本の店番"), QStringLiteral("基本の機番"), QStringLiteral("基本の会員番号"),
        QStringLiteral("基本のお名前漢字"), QStringLiteral("基本のお名前カナ"), QStringLiteral("基本の性別"),
        QStringLiteral("基本の生年月日"), QStringLiteral("基本の初回来店日"), QStringLiteral("基本の年齢層"),
        QStringLiteral("基本の時点年齢タイトル"), QStringLiteral("基本の時点年齢"), QStringLiteral("基本の郵便番号"),
        QStringLiteral("基本の住所1"), QStringLiteral("基本の住所2"), QStringLiteral("基本の住所3"),
        QStringLiteral("基本の電話番号1"), QStringLiteral("基本の電話番号2"), QStringLiteral("基本のメモ"),
        QStringLiteral("EM情報のお知らせ"), QStringLiteral("EM情報の送信回数"), QStringLiteral("EM情報の最終送信日付"),
        QStringLiteral("EM情報の種別"), QStringLiteral("EM情報のアドレス"), QStringLiteral("DM情報のお知らせ"),
        QStringLiteral("DM情報の送付回数"), QStringLiteral("DM情報の最終送付日付"), QStringLiteral("分類情報"),
        QStringLiteral("累計の利用回数"), QStringLiteral("累計の累計購買額"), QStringLiteral("最終の最終来店日付"),
        QStringLiteral("最終のランク"), QStringLiteral("最終の現在ポイント"), QStringLiteral("最終の最終発行ポイント"),
        QStringLiteral("最終の最終購買額"), QStringLiteral("最終の生涯ポイント"), QStringLiteral("最終の最終交換ポイント"),
        QStringLiteral("ポイント履歴の来店間隔")};
    return names;
}

// Decides the cell format when the template is built. The mail and DM counts are left out because
// customerSheetValues delivers them as already formatted text.
bool isNumberCell(const QString &name)
{
    static const QStringList numbers{QStringLiteral("基本の時点年齢"), QStringLiteral("累計の利用回数"),
                                     QStringLiteral("累計の累計購買額"), QStringLiteral("最終の現在ポイント"),
                                     QStringLiteral("最終の最終発行ポイント"), QStringLiteral("最終の最終購買額"),
                                     QStringLiteral("最終の生涯ポイント"), QStringLiteral("最終の最終交換ポイント")};
    return numbers.contains(name);
}

QString postalText(const QString &zip)
{
    // Padding and cutting to exactly seven characters keeps the hyphen in place: "12" gives "〒12 -
    // ", and an eighth character is dropped.
    const QString z = zip.leftJustified(7, QLatin1Char(' '), true);
    return QStringLiteral("〒") + z.left(3) + QLatin1Char('-') + z.mid(3, 4);
}

// The member number doubles as the sheet name, so the index can build its links from the entry
// alone.
CustomerSheetEntry customerSheetEntry(const CustomerRecord &c)
{
    return {c.M1KaiBan,           c.M1KhNamZ.trimmed(), c.M1KhNamH.trimmed(), postalText(c.M1KhZIPC),
            c.M1KhADD1.trimmed(), c.M1KhTEL1.trimmed(), c.M1EmaAdr.trimmed()};
}

QString classificationSummary(const CustomerRecord &c, const ClassificationTable &table)
{
    QString text;
    const QString codes[] = {c.M1BunJC1, c.M1BunJC2, c.M1BunJC3, c.M1BunJC4};
    for (int k = 1; k <= 4; ++k) {
        // toLongLong gives 0 for a blank, a non-numeric and a zero code alike, so all three count
        // as not classified and add nothing to the text.
        if (codes[k - 1].trimmed().toLongLong() == 0)
            continue;
        // The table is indexed from 0, while classificationText takes the classification number
        // from 1.
        text += table[size_t(k - 1)].name + QLatin1Char(' ') + classificationText(table, k, codes[k - 1]) +
                QStringLiteral("  ");
    }
    return text.trimmed();
}

// Adds up the days between neighbouring different dates and divides by the number of such gaps.
// With ascending input the sum equals the days from the first to the last readable date, so
// several purchases on one day do not pull the mean down.
qint16 meanVisitInterval(const QStringList &datesAscending)
{
    QDate previous;
    qint64 sum = 0, gaps = 0;
    for (const QString &ymd : datesAscending) {
        const QDate d = QDate::fromString(ymd.trimmed(), QStringLiteral("yyyyMMdd"));
        // An unreadable date leaves previous alone, so the next gap reaches back to the last
        // readable date.
        if (!d.isValid())
            continue;
        if (previous.isValid() && d != previous) {
            sum += previous.daysTo(d);
            ++gaps;
        }
        if (!previous.isValid() || d != previous)
            previous = d;
    }
    if (gaps == 0)
        return 0;
    // Rounds half to even in whole numbers by comparing twice the remainder with the divisor. 7
    // days over 2 gaps: q is 3, r2 is 2 and equals gaps, q is odd, so the result is 4. 5 days over
    // 2 gaps: q is 2 and even, so it stays 2.
    qint64 q = sum / gaps;
    const qint64 r2 = 2 * (sum % gaps);
    if (r2 > gaps || (r2 == gaps && q % 2 != 0))
        ++q;
    // Limits the value before narrowing, as a larger one would not fit into qint16.
    return qint16(std::clamp<qint64>(q, -32768, 32767));
}

qint16 SP_MeanVisitInterval(Database &db, const QString &memberNumber)
{
    // The ascending order is required by meanVisitInterval, which only compares each date with the
    // one before it.
    Statement st = db.prepare(QStringLiteral("SELECT M2BuyYmd FROM %1 WHERE M2CusCod = ? ORDER BY M2BuyYmd, M2BuyHks")
                                  .arg(quoteId(tables::pointHistoryTable().name)));
    st.bind(1, memberNumber);
    QStringList dates;
    while (st.next())
        dates << st.text(0);
    return meanVisitInterval(dates);
}

QString visitIntervalText(qint16 mean)
{
    // 0 can only mean that there was no gap to measure, since two different dates in ascending
    // order are at least one day apart.
    if (mean == 0)
        return QString();
    return QStringLiteral("   全ポイント履歴中の平均来店間隔日数") + toFullWidth(formatNumber(qint64(mean), QStringLiteral("###"))) +
           QStringLiteral("日");
}

// Builds the values in step with customerSheetCellNames, so neither list may be reordered alone.
// Cells outside isNumberCell get ready-made text, while points and amounts are passed as they
// stand in the record. The age and its title both use today, so the date shown is the one the age
// was worked out for.
QVariantList customerSheetValues(const CustomerRecord &c, const ClassificationTable &table, qint16 meanInterval,
                                 const QDate &today)
{
    const QString none3 = QStringLiteral("　　　");
    return {c.M1MisBan,
            c.M1KikBan,
            c.M1KaiBan,
            c.M1KhNamZ.trimmed(),
            c.M1KhNamH.trimmed(),
            choose(c.M1KhSeib, QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("　")),
            SP_FormatDateSlash(c.M1KhBart),
            SP_FormatDateSlash(c.M1KhSraB),
            c.M1KhNenS,
            today.toString(QStringLiteral("yyyy年MM月dd日")) + QStringLiteral("時点年齢"),
            int(SP_AgeOf(c.M1KhBart, c.M1KhSraB, c.M1KhNenS, today)),
            postalText(c.M1KhZIPC),
            c.M1KhADD1.trimmed(),
            c.M1KhADD2.trimmed(),
            c.M1KhADD3.trimmed(),
            c.M1KhTEL1.trimmed(),
            c.M1KhTEL2.trimmed(),
            c.M1KhMemo.trimmed(),
            choose(c.M1EmaOsr, QStringLiteral("　する"), QStringLiteral("しない"), none3),
            SP_FormatRight(int(c.M1SakEka), QStringLiteral("#,##0")),
            SP_FormatDateSlash(c.M1SakSfb),
            choose(c.M1EmaSbt, QStringLiteral("PCのメール"), QStringLiteral("携帯のメール"), QString()),
            c.M1EmaAdr.trimmed(),
            choose(c.M1DmmOsr, QStringLiteral("　する"), QStringLiteral("しない"), QString()),
            SP_FormatRight(int(c.M1SakDmk), QStringLiteral("#,##0")),
            SP_FormatDateSlash(c.M1SakDmH),
            classificationSummary(c, table),
            c.M1SakRik,
            c.M1SakRgk,
            stamp(c.M1SakHby, c.M1SakHbh),
            c.M1SakRak,
            c.M1SakPoG,
            c.M1SakPoZ,
            c.M1SakGak,
            c.M1SakPoL,
            c.M1SakPoK,
            visitIntervalText(meanInterval)};
}

QVariantList pointHistoryRow(const PointHistoryRecord &p)
{
    // Index 0 is column C and index 15 column R. The slots left unset are empty cells that keep
    // each value under its heading in row 21: index 8, the amount, lands in K, and index 14 in Q.
    QVariantList row(16);
    row[0] = p.M2MisBan;
    row[1] = p.M2KikBan;
    row[3] = stamp(p.M2BuyYmd, p.M2BuyHks);
    row[5] = kindLabel(p.M2FlgSyu);
    row[7] = choose(p.M2FlgHpn, QStringLiteral("1:返品"), QStringLiteral("2:返消"), QString());
    row[8] = p.M2BuyGak;
    row[10] = p.M2PitCur;
    row[12] = p.M2PitKon;
    row[14] = p.M2PitUse;
    return row;
}

// Fills the named cells first, then the three history lists from their fixed rows. The names are
// looked up in w.templ while the writing goes to w.current, so both must be set before the call. A
// name missing from the template ends the sheet at once with a message, leaving the cells already
// written.
QString SP_WriteCustomerSheet(WriterState &w, Database &db, const CustomerRecord &c, const ClassificationTable &table,
                              bool backLink, const QDate &today)
{
    excel::Sheet &s = *w.current;
    try {
        // The model sheet carries the link text in B1, so it is blanked here when the option is
        // off.
        if (!backLink)
            s.setValue(QStringLiteral("B1"), QVariant());
        // The names belong to the template's model sheet; each copy has its
        // cells at the same places.
        const QStringList &names = customerSheetCellNames();
        const QVariantList values = customerSheetValues(c, table, SP_MeanVisitInterval(db, c.M1KaiBan), today);
        for (int i = 0; i < names.size(); ++i) {
            const std::optional<excel::Workbook::NamedRange> place = w.templ->namedRange(names[i]);
            if (!place)
                return QStringLiteral("元シート に 名前 %1 がない").arg(names[i]);
            s.setValue(excel::absoluteAddress({place->range.row, place->range.col, 1, 1}), values[i]);
        }

        // Row 21 holds the headings. The row is raised before each write, so the first line goes
        // to row 22, and the query's limit of 12 ends the list at row 33, above the next heading.
        w.row = 21;
        Statement points = db.prepare(QStringLiteral("SELECT * FROM %1 WHERE M2CusCod = ? "
                                                     "ORDER BY M2BuyYmd DESC, M2BuyHks DESC LIMIT %2")
                                          .arg(quoteId(tables::pointHistoryTable().name))
                                          .arg(PointHistoryListRows));
        points.bind(1, c.M1KaiBan);
        while (points.next())
            writeRow(s, ++w.row, 3, pointHistoryRow(SP_GetPointHistoryRecord(points)));

        // Writes one campaign list below its heading row. The query must deliver date, time,
        // number and text in this order and take the member number as its single parameter. The
        // loop stops after CampaignListRows lines, so heading row 35 fills rows 36 to 41 at most
        // and never reaches the heading in row 43.
        auto campaignList = [&](int headRow, const QString &sql) {
            w.row = headRow;
            Statement st = db.prepare(sql);
            st.bind(1, c.M1KaiBan);
            for (int n = 0; n < CampaignListRows && st.next(); ++n) {
                QVariantList row(8);
                row[0] = stamp(st.text(0), st.text(1));
                row[4] = st.text(2);
                // The left join keeps history lines whose number has no master row; their text is
                // null and is written as empty.
                row[6] = st.isNull(3) ? QString() : st.text(3);
                writeRow(s, ++w.row, 3, row);
            }
        };
        campaignList(35, QStringLiteral("SELECT h.MBPrnYMD, h.MBPrnHMS, h.MBDmmBan, m.M4KihMem FROM %1 h "
                                        "LEFT JOIN %2 m ON m.M4DmmBan = h.MBDmmBan WHERE h.MBKaiBan = ? "
                                        "ORDER BY h.MBPrnYMD DESC, h.MBPrnHMS DESC")
                             .arg(quoteId(tables::dmHistoryTable().name), quoteId(tables::dmMasterTable().name)));
        // Unlike the direct mails, this list sorts first by the date in the mail master and only
        // then by the date and time in the history.
        campaignList(43, QStringLiteral("SELECT h.MCPrnYMD, h.MCPrnHMS, h.MCEmlBan, m.M6KihMem FROM %1 h "
                                        "LEFT JOIN %2 m ON m.M6EmlBan = h.MCEmlBan WHERE h.MCKaiBan = ? "
                                        "ORDER BY m.M6PrnYMD DESC, h.MCPrnYMD DESC, h.MCPrnHMS DESC")
                             .arg(quoteId(tables::mailHistoryTable().name), quoteId(tables::mailMasterTable().name)));
    } catch (const excel::Error &e) {
        // Only spreadsheet errors become a returned text; other exceptions pass on to the caller.
        return e.text();
    }
    return QStringLiteral("OK");
}

std::optional<QString> SP_WriteCustomerIndexSheet(WriterState &w, const QList<QStringList> &conditionLines,
                                                  const QList<CustomerSheetEntry> &entries, bool incomplete)
{
    if (std::optional<QString> m = writeCustomerConditionSheet(w, Title, conditionLines))
        return m;
    excel::Sheet &s = *w.current;
    if (incomplete)
        s.setValue(1, 5, incompleteNote());
    // Continues two rows below the row where writeCustomerConditionSheet left w.row, so the
    // contents list moves down as the conditions grow.
    w.row += 2;
    s.setValue(w.row, 3, QStringLiteral("※※　目　　次　※※"));
    s.setValue(w.row, 4, QStringLiteral("会員番号をクリックすると該当シートに移動します"));
    // Without entries, first would lie below w.row and the ranges further down would be upside
    // down.
    if (entries.isEmpty())
        return std::nullopt;
    const int first = w.row + 1;
    excel::Table block;
    for (const CustomerSheetEntry &e : entries) {
        ++w.row;
        // The link leads to B1 of the customer's sheet, where the link back sits. The leading
        // apostrophe makes Excel keep the member number as text, with its leading zeros.
        s.addHyperlink(QStringLiteral("C%1").arg(w.row), a1Reference(e.sheet, QStringLiteral("B1")),
                       QLatin1Char('\'') + e.sheet);
        // Each line is gathered in the same pass as its link, so line n of the block belongs to
        // row first + n, counting from 0.
        block << QVariantList{e.caption, e.kana, e.postal, e.address, e.telephone, e.email};
    }
    // Telephone numbers and the like stay texts.
    s.setNumberFormat(excel::SP_RangeAddress(first, 4, w.row, 9), QStringLiteral("@"));
    writeBlock(s, first, 4, 6, block);
    return std::nullopt;
}

ContentBooksResult writeCustomerContentBooks(WriterState &w, Database &db, const ClassificationTable &table,
                                             int perBook, const QString &base, const ContentBooksOptions &o)
{
    ContentBooksResult result;
    // The lower bound also protects the division below from a zero.
    perBook = std::clamp(perBook, 1, SheetsPerBookMax);
    auto say = [&](const QString &m) {
        if (o.message)
            o.message(m);
    };
    const QList<QStringList> conditions = selection::SP_DescribeConditionsAsTable(
        selection::SP_DescribeConditions(selection::SP_ReadConditionFile(customerLauncherConditionPath()), table), table);
    const qint32 members = selection::SP_LoadMemberListTable(db, customerLauncherMemberListPath(), MemberTable);
    if (members > perBook) {
        // Rounds up: 1200 members at 250 per book give 1449 / 250 = 5 books. At that size 25000
        // members still pass with 100 books, while 25001 need 101 and are refused before any sheet
        // is written.
        const qint32 books = (members + perBook - 1) / perBook;
        if (books > ContentBookLimit) {
            say(tooManyBooksMessage(members, perBook, books));
            // complete keeps its default of true on this path, so a caller has to look at tooMany
            // as well.
            result.tooMany = true;
            return result;
        }
        say(countMessage(CountMessageForm::B, members, perBook));
    }
    selection::SP_JoinMemberListWithCustomers(db, MemberTable, CustomerTable);

    Statement rows = db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY M1KaiBan").arg(quoteId(CustomerTable)));
    // Shared by reference: the fetch callback fills it and writeSheet reads it, so it has to
    // outlive the split run.
    CustomerRecord current;
    MultiBookRun split;
    split.perBook = perBook;
    split.savingLabels = true;
    split.cancelled = o.cancelled;
    split.progress = o.progress;
    split.label = o.label;
    split.message = o.message;
    split.writeSheet = [&](WriterState &w, int) {
        return SP_WriteCustomerSheet(w, db, current, table, o.backLink, o.today);
    };
    split.writeIndex = [&](WriterState &w, const BookSheetList &sheets, bool incomplete) {
        QList<CustomerSheetEntry> entries;
        // The positions in more must match the order in which the fetch callback packs them: kana,
        // postal code, address, telephone, e-mail.
        for (const BookSheetEntry &e : sheets)
            entries << CustomerSheetEntry{e.sheet,      e.caption,    e.more.value(0), e.more.value(1),
                                          e.more.value(2), e.more.value(3), e.more.value(4)};
        return SP_WriteCustomerIndexSheet(w, conditions, entries, incomplete);
    };
    const MultiBookResult r = runMultiBookSplit(
        w, base, members,
        [&](MultiBookItem &item) {
            // Returning false tells the split run that no customers are left.
            if (!rows.next())
                return false;
            current = SP_GetCustomerRecord(rows);
            const CustomerSheetEntry e = customerSheetEntry(current);
            item = {e.sheet, e.caption, {e.kana, e.postal, e.address, e.telephone, e.email}};
            return true;
        },
        split);
    result.books = r.books;
    result.complete = r.complete;
    return result;
}

// Translates the request into options: field 22 is the sheets per book, 34 the link back, 35 the
// base name. Only the first saved book is returned to be shown.
QString WriteCustomerContentBooks(const tav::JobRequestRecord &request, const ClassificationTable &table)
{
    return runSplitWriter(request, QStringLiteral("TAVYP41X"), Title, [&](WriterState &w) {
        MultiBookRun window;
        // window serves only as a carrier for the progress callbacks, which are copied into the
        // options below.
        useProgressWindow(window);
        ContentBooksOptions o;
        o.backLink = request.field(34) == QLatin1String("1");
        o.cancelled = window.cancelled;
        o.progress = window.progress;
        o.label = window.label;
        o.message = [](const QString &m) { msgbox::show(m, msgbox::Icon::Exclamation); };
        // Declared outside the try block so that a failed run still returns an empty name instead
        // of a book.
        QString shown;
        try {
            const QString failure = dataStepFailure([&] {
                shown = writeCustomerContentBooks(w, SP_Db(), table, sheetsPerBookOf(request.field(22)),
                                                  bookBaseName(request.field(35)), o)
                            .books.value(0);
            });
            if (!failure.isEmpty())
                msgbox::show(failure, msgbox::Icon::Critical);
        } catch (const excel::Error &e) {
            msgbox::show(QStringLiteral("ブックを作成できませんでした。\r") + e.text(), msgbox::Icon::Critical);
        }
        return shown;
    });
}

void SP_CustomerContentWriterMain()
{
    tav::WorkbookWriter writer;
    writer.entry = [](const tav::JobRequestRecord &request) {
        // The classification file is read for each request, and the returned book name is not
        // needed here.
        WriteCustomerContentBooks(request, SP_ReadClassificationFile());
    };
    tav::WriterMain(QStringLiteral("TAVYP41X"), writer);
}

} // namespace workbooks
