/*
 * Describes the launchers for the mail and DM reports, stores their last settings and prepares a
 * job. The two kinds are fixed tables of texts, names and reports, each built once. Reading and
 * writing the settings share one record layout: the report number, eight texts of varying length,
 * then the output book, whose position depends on the texts before it. A change to that layout
 * must be made in both functions. The remaining functions parse a number, count the campaigns of a
 * range and fill the request that a report writer receives.
 */
#include "workbooks/campaignlauncher.h"

#include "common/codec.h"
#include "common/database.h"
#include "common/recordfile.h"
#include "common/trim.h"

namespace workbooks {

namespace {

// For the DM launcher the prefix "TAVYP1" gives TAVYP17X, TAVYP18X and TAVYP19X, the last being
// the program of dmVisitTrendKind. The content writer is passed whole because report 10 does not
// follow the pattern: its program ends in 0X, not 10X.
QList<LauncherReport> campaignReports(const QString &word, const QString &sent, const QString &contentWriter,
                                      const QString &writerPrefix)
{
    const QString content = word + QStringLiteral("番号内容");
    const QString history = word + sent + QStringLiteral("履歴");
    const QString rate = word + QStringLiteral("有効率");
    const QString visitors = word + sent + QStringLiteral("前後来店者数推移");
    return {
        {10, content + QStringLiteral("(台帳)(有効期間も指定してください）"), contentWriter, content},
        {7, history, writerPrefix + QStringLiteral("7X"), history},
        {8, rate, writerPrefix + QStringLiteral("8X"), rate},
        {9, visitors, writerPrefix + QStringLiteral("9X"), visitors},
    };
}

// Must match the number of texts that the reader assigns and the writer lists.
constexpr int VarFields = 8;

} // namespace

const CampaignLauncherKind &mailLauncherKind()
{
    static const CampaignLauncherKind k = [] {
        CampaignLauncherKind k;
        k.own = QStringLiteral("TAVYP04");
        k.screenName = QStringLiteral("FRM_TAVYP041");
        k.caption = QStringLiteral("(TAVYP041) ");
        k.title = QStringLiteral("Excel出力パック(メール分析）");
        k.masterTable = QStringLiteral("M6_メールマスタ");
        k.numberColumn = QStringLiteral("M6EmlBan");
        k.rangeCaption = QStringLiteral("メール番号の範囲");
        k.numberLabel = QStringLiteral("メール番号");
        k.fromBox = QStringLiteral("txtEmlBan");
        k.toBox = QStringLiteral("txtEmlBanA");
        k.escCaption = QStringLiteral("ESC:メニューへ");
        k.defaultSheets = QStringLiteral("999");
        k.mail = true;
        k.reports = campaignReports(QStringLiteral("メール"), QStringLiteral("送信"), QStringLiteral("TAVYP20X"),
                                    QStringLiteral("TAVYP2"));
        return k;
    }();
    return k;
}

const CampaignLauncherKind &dmLauncherKind()
{
    static const CampaignLauncherKind k = [] {
        CampaignLauncherKind k;
        k.own = QStringLiteral("TAVYP03");
        k.screenName = QStringLiteral("FRM_TAVYP031");
        k.caption = QStringLiteral("(TAVYP031) ");
        k.title = QStringLiteral("Excel出力パック(ＤＭ分析）");
        k.masterTable = QStringLiteral("M4_ＤＭマスタ");
        k.numberColumn = QStringLiteral("M4DmmBan");
        k.rangeCaption = QStringLiteral("ＤＭ番号の範囲");
        k.numberLabel = QStringLiteral("ＤＭ番号");
        k.fromBox = QStringLiteral("txtDmmBan");
        k.toBox = QStringLiteral("txtDmmBanA");
        k.escCaption = QStringLiteral("ESC:前画面");
        k.defaultSheets = QStringLiteral("250");
        k.reports = campaignReports(QStringLiteral("ＤＭ"), QStringLiteral("発送"), QStringLiteral("TAVYP10X"),
                                    QStringLiteral("TAVYP1"));
        return k;
    }();
    return k;
}

std::optional<CampaignLauncherSettings> readCampaignLauncherSettings(const QString &path)
{
    const std::optional<recfile::Record> rec = recfile::readRecord(path, LauncherSettingsLength, 1, true);
    if (!rec)
        return std::nullopt;
    CampaignLauncherSettings s;
    s.reportNumber = rec->text(0, 2);
    const QStringList v = recfile::readVarTexts(*rec, VarFields, 2);
    // value() gives an empty text for an index past the end, so a shorter list leaves the later
    // settings empty. The list order sits between the two numbers, here and in the writer.
    s.fromNumber = v.value(0);
    s.listOrder = v.value(1);
    s.toNumber = v.value(2);
    s.months = v.value(3);
    s.days = v.value(4);
    s.sheetsPerBook = v.value(5);
    s.hyperlink = v.value(6);
    s.addReportName = v.value(7);
    // Finds the end of the texts: each takes two positions plus its length in Shift_JIS bytes,
    // where a full-width character counts two. With "100" as the first text and seven empty ones,
    // the output book starts at 2 + 5 + 14 = 21.
    int at = 2;
    for (const QString &t : v)
        at += 2 + int(codec::toSjis(t).size());
    // 2 + 2 * 8 = 18 is where the output book starts when all eight texts are empty.
    if (v.size() < VarFields)
        at = 2 + 2 * VarFields; // a record never written
    s.outputBook = SP_TrimAll(rec->text(at, OutputBookWidth));
    return s;
}

bool writeCampaignLauncherSettings(const QString &path, const CampaignLauncherSettings &s)
{
    // The stored record is read first and changed in memory, so positions not set below keep what
    // they held.
    std::optional<recfile::Record> rec = recfile::readRecord(path, LauncherSettingsLength, 1, true);
    if (!rec)
        return false;
    rec->setText(0, 2, s.reportNumber);
    const QStringList v{s.fromNumber, s.listOrder, s.toNumber, s.months,
                        s.days,       s.sheetsPerBook, s.hyperlink, s.addReportName};
    if (!recfile::writeVarTexts(*rec, v, 2))
        return false;
    int at = 2;
    for (const QString &t : v)
        at += 2 + int(codec::toSjis(t).size());
    // Long texts can push the output book past the end of the record. The file is still untouched
    // at this point, so giving up keeps the earlier settings whole.
    if (at + OutputBookWidth > LauncherSettingsLength)
        return false;
    rec->setText(at, OutputBookWidth, s.outputBook);
    return recfile::writeRecord(path, *rec, 1);
}

int leadingNumber(const QString &text)
{
    // Reads the digits after any leading spaces and stops at the first other character: " 12a"
    // gives 12, while "", "abc" and "-5" give 0.
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    qint64 n = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        n = n * 10 + (text.at(i).unicode() - '0');
        // Checked after each digit, so n cannot overflow however long the text is, and the result
        // fits an int. "10000000000" comes back as 1000000000.
        if (n > 1000000000)
            return 1000000000;
    }
    return int(n);
}

// Tests the range as SP_BuildVisitTrendData does, with both ends included.
qint64 countCampaignsInRange(Database &db, const CampaignLauncherKind &kind, const QString &from, const QString &to)
{
    // Table and column come from the program's own table, never from input.
    Statement st = db.prepare(QStringLiteral("SELECT COUNT(*) AS 件数 FROM \"%1\" WHERE %2 >= ?1 AND %2 <= ?2")
                                  .arg(kind.masterTable, kind.numberColumn));
    st.bind(1, from);
    st.bind(2, to);
    return st.next() ? st.int64(QStringLiteral("件数")) : 0;
}

tav::JobRequestRecord campaignJobRequest(const CampaignLauncherKind &kind, const CampaignJob &job)
{
    tav::JobRequestRecord r = launcherJobRequest(kind.own, job.from, job.hyperlink, job.book);
    // The visit trend writers read slot 8 as the upper end of the range and slot 15 as the days
    // before and after, so these numbers must stay in step with them.
    r.setField(8, job.to);
    r.setField(14, job.months);
    r.setField(15, job.days);
    r.setField(22, job.sheets.trimmed());
    return r;
}

} // namespace workbooks
