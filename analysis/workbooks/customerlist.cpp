/*
 * Writes the customer list sheet, RFM or decile, from a scored table. Both kinds share one column
 * plan: lead columns, four detail columns, then 32 catalogue columns; titles, values, text formats
 * and left-out columns are all found by position in it. Rows are read in the chosen order,
 * filtered by group or decile, cut to the kept columns and written in blocks to the sheet that
 * createSheet puts in the writer state. A change to the plan must be made in titles, values and
 * lead count together.
 */
#include "analysis/workbooks/analysisbooks.h"

#include "analysis/rfm/rfmsettings.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/records.h"
#include "excel/cells.h"

#include <QSet>

namespace analysisbooks {

namespace {

// Drops the four-character prefix from each catalogue entry, leaving the caption. The list is
// built once and shared by reference, so customerListTitles changes a copy.
const QStringList &catalogueCaptions()
{
    static const QStringList c = [] {
        QStringList items = analysis::outputItemCatalogue({});
        for (QString &s : items)
            s = s.mid(4);
        return items;
    }();
    return c;
}

QString twoWay(const QString &flag, const QString &one, const QString &two, const QString &other)
{
    return flag == QLatin1String("1") ? one : flag == QLatin1String("2") ? two : other;
}

// Gives code:name from the classification numbered item, counted from 0. An empty or zero code
// gives an empty string, and so does one that matches no entry.
QString classificationValue(const ClassificationTable &classes, int item, const QString &code)
{
    const QString c = SP_TrimAll(code);
    if (c.isEmpty() || SP_ToInt(c) == 0)
        return QString();
    const ClassificationRecord &r = classes[size_t(item)];
    for (int i = 0; i < ClassificationItems; ++i)
        if (!r.itemCodes[size_t(i)].isEmpty() && r.itemCodes[size_t(i)] == c)
            return c + QLatin1Char(':') + r.itemNames[size_t(i)];
    return QString();
}

// The 32 catalogue values of a customer, in code order.
QVariantList catalogueValues(const CustomerRecord &c, const ClassificationTable &classes)
{
    const QString none3 = QStringLiteral("　　　");
    // The place in this list is the catalogue number the exclusion codes refer to, so a value must
    // not move without its caption. A QString here also makes its column a text column.
    return {c.M1SakGak,
            c.M1SakPoG,
            c.M1SakPoL,
            c.M1SakPoZ,
            c.M1SakPoK,
            c.M1SakRak,
            SP_FormatDateSlash(c.M1KhSraB),
            twoWay(c.M1KhSeib, QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("　")),
            SP_FormatDateSlash(c.M1KhBart),
            c.M1KhNenS,
            SP_FormatRight(int(SP_AgeOf(c.M1KhBart, c.M1KhSraB, c.M1KhNenS)), QStringLiteral("#0")),
            SP_TrimAll(c.M1KhNamH),
            SP_TrimAll(c.M1KhNamZ),
            SP_TrimAll(c.M1KhZIPC),
            SP_TrimAll(c.M1KhADD1),
            SP_TrimAll(c.M1KhADD2),
            SP_TrimAll(c.M1KhADD3),
            SP_TrimAll(c.M1KhTEL1),
            SP_TrimAll(c.M1KhTEL2),
            SP_TrimAll(c.M1KhMemo),
            twoWay(c.M1DmmOsr, QStringLiteral("　する"), QStringLiteral("しない"), none3),
            SP_FormatRight(int(c.M1SakDmk), QStringLiteral("#,##0")),
            SP_FormatDateSlash(c.M1SakDmH),
            twoWay(c.M1EmaOsr, QStringLiteral("　する"), QStringLiteral("しない"), none3),
            SP_FormatRight(int(c.M1SakEka), QStringLiteral("#,##0")),
            SP_FormatDateSlash(c.M1SakSfb),
            twoWay(c.M1EmaSbt, QStringLiteral("PC"), QStringLiteral("携帯"), QString()),
            SP_TrimAll(c.M1EmaAdr),
            classificationValue(classes, 0, c.M1BunJC1),
            classificationValue(classes, 1, c.M1BunJC2),
            classificationValue(classes, 2, c.M1BunJC3),
            classificationValue(classes, 3, c.M1BunJC4)};
}

// Three number columns, then three for RFM or one for decile, then four purchase columns: 3 + 3 +
// 4 = 10 or 3 + 1 + 4 = 8.
int leadColumns(ListKind k) { return k == ListKind::Rfm ? 10 : 8; } // up to the last purchase time

} // namespace

// Gives 46 titles for RFM and 44 for decile. The list model puts them in its first row and the
// writer reads them back from there, so the count must equal lead + 4 + 32.
QStringList customerListTitles(ListKind kind)
{
    QStringList t{QStringLiteral("店番号"), QStringLiteral("端末番号"), QStringLiteral("会員番号")};
    if (kind == ListKind::Rfm)
        t << QStringLiteral("RFM値") << QStringLiteral("グループ") << QStringLiteral("日数");
    else
        t << QStringLiteral("デシル");
    t << QStringLiteral("購買額累計") << QStringLiteral("来店回数") << QStringLiteral("最終来店日") << QStringLiteral("最終来店時刻")
      << QStringLiteral("詳細前購買額累計") << QStringLiteral("詳細前来店回数") << QStringLiteral("詳細前最終来店日")
      << QStringLiteral("詳細前最終来店時刻");
    QStringList cat = catalogueCaptions();
    // Places 28 to 31 hold the four classification values; 28 becomes 分類１ with a full-width digit,
    // 31 becomes 分類４.
    for (int i = 28; i < 32; ++i)
        cat[i] = QStringLiteral("分類%1").arg(QChar(u'１' + (i - 28)));
    return t + cat;
}

ListResult writeCustomerListSheet(WriterState &w, Database &db, const QString &table, const CustomerListOptions &o,
                                  qint32 customers)
{
    const bool rfm = o.kind == ListKind::Rfm;
    w.stage(rfm ? QStringLiteral("RFM付き顧客一覧") : QStringLiteral("デシル顧客一覧"));
    ListResult result;
    if (!createSheet(w, QStringLiteral("元シート"), rfm ? QStringLiteral("RFM顧客一覧") : QStringLiteral("デシル顧客一覧"),
                     QStringLiteral("元シートがない")))
        return result;
    excel::Sheet &s = *w.sheet;
    const int lead = leadColumns(o.kind), width = lead + 4 + 32;

    // The columns that stay: the detail columns only with the detail option,
    // the catalogue columns not left out. Titles come from the model sheet.
    QSet<int> outCodes;
    // The first three digits of an entry are ten times the catalogue place: one starting with 120
    // leaves out place 12, which is column 10 + 4 + 12 = 26 of an RFM list, counted from 0.
    for (const QString &e : o.excluded)
        outCodes.insert(e.left(3).toInt() / 10);
    QList<int> keep;
    for (int c = 0; c < width; ++c) {
        if (c >= lead && c < lead + 4 && !o.detail)
            continue;
        if (c >= lead + 4 && outCodes.contains(c - lead - 4))
            continue;
        keep << c;
    }
    const excel::Table titles = s.values(excel::SP_RangeAddress(1, 1, 1, width));
    QVariantList head;
    for (int c : keep)
        head << (titles.isEmpty() ? QVariant() : titles[0].value(c));
    // Padding to the full width overwrites the model's titles on the right: with only the detail
    // columns dropped, an RFM head has 42 titles and 4 empty cells.
    head.resize(width);
    s.setValues(excel::SP_RangeAddress(1, 1, 1, width), {head});

    QString orderBy = QStringLiteral("M1KaiBan ASC");
    if (rfm && o.order == QLatin1String("2"))
        orderBy = QStringLiteral("\"RFM値\" ASC, M1KaiBan ASC");
    else if (rfm && o.order == QLatin1String("3"))
        orderBy = QStringLiteral("\"グループ\" ASC, M1KaiBan ASC");
    else if (!rfm && o.order == QLatin1String("2"))
        orderBy = QStringLiteral("DesiruTi ASC, M1SakRgk DESC, M1SakHby DESC, M1KaiBan ASC");
    Statement q = db.prepare(QStringLiteral("SELECT * FROM ") + quoteId(table) + QStringLiteral(" ORDER BY ") + orderBy);

    // Text columns carry the text format so that member numbers keep their
    // leading zeros and dates stay as shown.
    QList<bool> isText;
    {
        CustomerRecord probe;
        const QVariantList cat = catalogueValues(probe, o.classes);
        for (int c : keep) {
            bool text = true;
            // For RFM, with lead 10, these are columns 6, 7, 10 and 11; for decile, with lead 8,
            // columns 4, 5, 8 and 9.
            if (c == lead - 4 || c == lead - 3 || c == lead || c == lead + 1)
                text = false; // totals and visit counts
            if (c >= lead + 4)
                text = cat.at(c - lead - 4).typeId() == QMetaType::QString;
            isText << text;
        }
    }
    // Large blocks; the columns are fitted once, to the titles and the first
    // block, so that the fit does not measure every row of a long list.
    excel::Table block;
    int blockTop = 2;
    bool fitted = false;
    auto fit = [&] {
        if (!fitted)
            s.autoFitColumns(excel::SP_RangeAddress(1, 1, 1, int(keep.size())));
        fitted = true;
    };
    // Writes the gathered rows below the previous block. Neighbouring text columns are formatted
    // with one call, and the format goes on before the values, because Excel would otherwise turn
    // digit strings into numbers on entry.
    auto flush = [&] {
        if (block.isEmpty())
            return;
        const int last = blockTop + int(block.size()) - 1;
        for (int i = 0; i < int(keep.size());) {
            int j = i;
            while (j + 1 < int(keep.size()) && isText[j + 1] == isText[i])
                ++j;
            if (isText[i])
                s.setNumberFormat(excel::SP_RangeAddress(blockTop, i + 1, last, j + 1), QStringLiteral("@"));
            i = j + 1;
        }
        s.setValues(excel::SP_RangeAddress(blockTop, 1, last, int(keep.size())), block);
        blockTop = last + 1;
        block.clear();
        fit();
    };
    qint32 read = 0;
    while (q.next()) {
        ++read;
        // Past the limit the loop goes on reading, for the progress count and a cancel, but adds
        // no rows; the message is given once.
        if (result.rows >= o.limit && !result.limitReached) {
            result.limitReached = true;
            w.say(QStringLiteral("65000 件を超えました。顧客一覧は65000人までです。"));
        }
        if (w.cancelled())
            break;
        w.progress(read, customers);
        if (result.limitReached)
            continue;
        int slot = 0;
        if (rfm)
            slot = analysis::groupIndex(q.text(QStringLiteral("グループ")));
        else
            slot = SP_ToInt(q.text(QStringLiteral("DesiruTi")));
        // The range test comes first, so wanted is never indexed with a slot outside 1 to 6 for
        // RFM or 1 to 10 for decile.
        if (slot < 1 || slot > (rfm ? 6 : 10) || !o.wanted[size_t(slot)])
            continue;
        const CustomerRecord c = SP_GetCustomerRecord(q);
        QVariantList all{c.M1MisBan, c.M1KikBan, c.M1KaiBan};
        if (rfm)
            all << q.text(QStringLiteral("RFM値")) << q.text(QStringLiteral("グループ")) << excel::typedValue(q.text(QStringLiteral("日数")));
        else
            all << q.text(QStringLiteral("DesiruTi"));
        all << c.M1SakRgk << c.M1SakRik << SP_FormatDateSlash(c.M1SakHby) << SP_FormatTimeColon(c.M1SakHbh);
        // Without the detail option four empty values hold the places, so the catalogue values
        // still start at lead + 4 and the positions in keep stay right.
        if (o.detail)
            all << q.int64(QStringLiteral("SaveM1SakRgk")) << q.int64(QStringLiteral("SaveM1SakRik"))
                << SP_FormatDateSlash(q.text(QStringLiteral("SaveM1SakHby")))
                << SP_FormatTimeColon(q.text(QStringLiteral("SaveM1SakHbh")));
        else
            all << QVariant() << QVariant() << QVariant() << QVariant();
        all << catalogueValues(c, o.classes);
        QVariantList row;
        for (int k : keep)
            row << all.at(k);
        block << row;
        ++result.rows;
        if (block.size() >= (fitted ? 5000 : 1000))
            flush();
    }
    // After a cancel this still writes the rows gathered so far. The fit that follows matters only
    // when no block was written; it then measures the titles alone.
    flush();
    fit();
    return result;
}

} // namespace analysisbooks
