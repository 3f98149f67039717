// The template book TAVYP41X.EXL: the customer card "元シート" (a label and a
// named value cell per item, the three history lists below) and the index
// model "抽出条件".
#include "workbooks/contentbooks.h"
#include "workbooks/sheetnames.h"

#include "excel/cells.h"
#include "excel/spreadsheet.h"

namespace workbooks {

namespace {

// Cuts the group prefix off a cell name to get the visible label: "基本の店番" becomes "店番". A name
// without a listed prefix, such as "分類情報", is used whole.
QString labelOf(const QString &name)
{
    for (const char *prefix : {"基本の", "EM情報の", "DM情報の", "累計の", "最終の", "ポイント履歴の"}) {
        const QString p = QString::fromUtf8(prefix);
        if (name.startsWith(p))
            return name.mid(p.size());
    }
    return name;
}

void buildContentTemplate(excel::Workbook &b)
{
    std::shared_ptr<excel::Sheet> s = b.sheet(1);
    const QString model = QString::fromUtf8(ModelSheetName);
    s->setName(model);
    // The link names the condition sheet, which is added only at the end of this function; both
    // take the name from ConditionSheetName, so they cannot drift apart.
    s->addHyperlink(QStringLiteral("B1"), a1Reference(QString::fromUtf8(ConditionSheetName), QStringLiteral("A1")),
                    QStringLiteral("抽出条件へ"));
    s->setValue(1, 3, QStringLiteral("ポイント顧客　顧客内容"));
    s->setFontBold(QStringLiteral("C1"), true);
    s->setFontSize(QStringLiteral("C1"), 14);
    // Two columns of items, rows 2 to 20: label in C or K, value in E or M.
    const QStringList &names = customerSheetCellNames();
    for (int i = 0; i < names.size(); ++i) {
        // The first 19 names go to column C and the following ones to K, both from row 2: index 18
        // lands in row 20 of C, index 19 in row 2 of K. The grid holds 38 names; a further one
        // would fall on row 2 of K again.
        const int row = 2 + i % 19;
        const int col = i < 19 ? 3 : 11;
        s->setValue(row, col, labelOf(names[i]));
        // The value cell lies two columns right of its label, in E or M.
        const QString cell = excel::SP_RangeAddress(row, col + 2, row, col + 2);
        if (!isNumberCell(names[i]))
            s->setNumberFormat(cell, QStringLiteral("@"));
        else
            s->setNumberFormat(cell, QStringLiteral("#,##0"));
        // SP_WriteCustomerSheet finds its target cells through these names, so the layout can
        // change here without touching the writer.
        b.defineName(names[i], model, cell);
    }
    // The heading rows 21, 35 and 43 are fixed numbers in SP_WriteCustomerSheet too and must be
    // moved in both places.
    s->setValues(QStringLiteral("C21:R21"),
                 {{QStringLiteral("店番"), QStringLiteral("機番"), QVariant(), QStringLiteral("日時"), QVariant(),
                   QStringLiteral("種別"), QVariant(), QStringLiteral("返品"), QStringLiteral("買上額"), QVariant(),
                   QStringLiteral("現在Ｐ"), QVariant(), QStringLiteral("発行Ｐ"), QVariant(), QStringLiteral("交換Ｐ"),
                   QVariant()}});
    s->setValues(QStringLiteral("C35:J35"), {{QStringLiteral("ＤＭ発送日時"), QVariant(), QVariant(), QVariant(),
                                              QStringLiteral("ＤＭ番号"), QVariant(), QStringLiteral("ＤＭ内容")}});
    s->setValues(QStringLiteral("C43:J43"), {{QStringLiteral("メール送信日時"), QVariant(), QVariant(), QVariant(),
                                              QStringLiteral("メール番号"), QVariant(), QStringLiteral("件名")}});
    for (const QString &r : {QStringLiteral("C21:R21"), QStringLiteral("C35:J35"), QStringLiteral("C43:J43")}) {
        s->setFontBold(r, true);
        s->setInteriorColorIndex(r, 15);
    }
    // Numbers the shop keys with leading zeros stay texts in the lists.
    for (const QString &r : {QStringLiteral("C22:J33"), QStringLiteral("Q22:R33"), QStringLiteral("C36:J41"),
                             QStringLiteral("C44:J49")})
        s->setNumberFormat(r, QStringLiteral("@"));
    // Covers the 12 list rows given by PointHistoryListRows; a longer list needs wider format
    // ranges here as well.
    s->setNumberFormat(QStringLiteral("K22:P33"), QStringLiteral("#,##0"));

    // The index model holds only the style of C1; its contents are written for each book.
    std::shared_ptr<excel::Sheet> index = b.addSheet(QString::fromUtf8(ConditionSheetName));
    index->setFontBold(QStringLiteral("C1"), true);
    index->setFontSize(QStringLiteral("C1"), 14);
}

} // namespace

// Passes the builder as a function together with the template's name; nothing is built by this
// call itself.
excel::TemplateDefinition customerContentTemplate()
{
    return {QStringLiteral("TAVYP41X"), buildContentTemplate};
}

} // namespace workbooks
