/*
 * Turns launcher settings into bytes of a fixed-length record and back, and prepares what a report
 * writer is started with. Reading and writing must agree on one layout: fixed fields first, then
 * texts of varying length, then the output book and two campaign numbers, whose place depends on
 * how long those texts are. The report tables give the writer and the name that goes into the book
 * name, and the finished name travels to the writer in slot 35 of the job request.
 */
#include "workbooks/launcher.h"

#include "common/codec.h"
#include "common/context.h"
#include "common/recordfile.h"
#include "common/trim.h"

namespace workbooks {

// Folder and program are joined without a separator, so workFolder has to end with one.
QString launcherSettingsPath(const QString &program)
{
    return tav::ctx().settings.workFolder + program + QStringLiteral(".PRM");
}

// The number stays text, so "00012" keeps its zeros. A blank or partly filled field such as "
// 12" gives "". The comparison with '0' to '9' also rejects full-width digits, which
// QChar::isDigit would accept.
QString storedCampaignNumber(const QString &field)
{
    if (field.size() != CampaignNumberWidth)
        return QString();
    for (QChar c : field)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    return field;
}

namespace {

constexpr int VarFields = 6;

// Each text takes 2 bytes plus its Shift-JIS bytes, not its characters, so a kanji counts as two.
// From offset 2, the texts "20240101", "20240131", "0", "2", "0", "1" end at 2 + 10 + 10 + 4 * 3 =
// 34. The output book then starts at 34, the DM number at 289 and the mail number at 294.
int varTextsEnd(const QStringList &texts, int offset)
{
    for (const QString &t : texts)
        offset += 2 + int(codec::toSjis(t).size());
    return offset;
}

} // namespace

// The order in which the six texts are taken out must match the list built in
// writePointLauncherSettings, as the record holds no names for them.
std::optional<PointLauncherSettings> readPointLauncherSettings(const QString &path)
{
    const std::optional<recfile::Record> rec = recfile::readRecord(path, LauncherSettingsLength, 1, true);
    if (!rec)
        return std::nullopt;
    PointLauncherSettings s;
    s.reportNumber = rec->text(0, 2);
    const QStringList v = recfile::readVarTexts(*rec, VarFields, 2);
    // value() gives an empty string for an index past the end, so a short list is harmless here.
    s.visitFrom = v.value(0);
    s.visitTo = v.value(1);
    s.months = v.value(2);
    s.zeroDay = v.value(3);
    s.rawData = v.value(4);
    s.addReportName = v.value(5);
    int at = varTextsEnd(v, 2);
    // Six empty texts still take their 2 bytes each, which puts the output book at 14.
    if (v.size() < VarFields)
        at = 2 + 2 * VarFields; // a record never written: empty texts
    s.outputBook = SP_TrimAll(rec->text(at, OutputBookWidth));
    s.lastDm = storedCampaignNumber(rec->text(at + OutputBookWidth, CampaignNumberWidth));
    s.lastMail = storedCampaignNumber(rec->text(at + OutputBookWidth + CampaignNumberWidth, CampaignNumberWidth));
    return s;
}

// The record is read first and then changed in memory. The file is touched by the last call only,
// so a false from an earlier step leaves the stored settings as they were.
bool writePointLauncherSettings(const QString &path, const PointLauncherSettings &s)
{
    std::optional<recfile::Record> rec = recfile::readRecord(path, LauncherSettingsLength, 1, true);
    if (!rec)
        return false;
    rec->setText(0, 2, s.reportNumber);
    const QStringList v{s.visitFrom, s.visitTo, s.months, s.zeroDay, s.rawData, s.addReportName};
    if (!recfile::writeVarTexts(*rec, v, 2))
        return false;
    // The tail can be placed only now, since a longer text moves all three fields behind it.
    const int at = varTextsEnd(v, 2);
    // The tail needs 255 + 10 bytes, so the texts may end at 2295 at the latest in a record of
    // 2560.
    if (at + OutputBookWidth + 2 * CampaignNumberWidth > LauncherSettingsLength)
        return false;
    rec->setText(at, OutputBookWidth, s.outputBook);
    rec->setText(at + OutputBookWidth, CampaignNumberWidth, s.lastDm);
    rec->setText(at + OutputBookWidth + CampaignNumberWidth, CampaignNumberWidth, s.lastMail);
    return recfile::writeRecord(path, *rec, 1);
}

// Here the fixed part is 6 bytes (report 0-1, hyperlink 2, sheets per book 3-5) and a single text
// follows.
std::optional<ContentLauncherSettings> readContentLauncherSettings(const QString &path)
{
    const std::optional<recfile::Record> rec = recfile::readRecord(path, LauncherSettingsLength, 1, true);
    if (!rec)
        return std::nullopt;
    ContentLauncherSettings s;
    s.reportNumber = rec->text(0, 2);
    s.hyperlink = rec->text(2, 1);
    s.sheetsPerBook = rec->text(3, 3);
    const QStringList v = recfile::readVarTexts(*rec, 1, 6);
    s.addReportName = v.value(0);
    // A record without the text is measured as if it held one empty text, so the output book is
    // looked for at 8.
    const int at = varTextsEnd(v.isEmpty() ? QStringList{QString()} : v, 6);
    s.outputBook = SP_TrimAll(rec->text(at, OutputBookWidth));
    s.lastDm = storedCampaignNumber(rec->text(at + OutputBookWidth, CampaignNumberWidth));
    s.lastMail = storedCampaignNumber(rec->text(at + OutputBookWidth + CampaignNumberWidth, CampaignNumberWidth));
    return s;
}

bool writeContentLauncherSettings(const QString &path, const ContentLauncherSettings &s)
{
    std::optional<recfile::Record> rec = recfile::readRecord(path, LauncherSettingsLength, 1, true);
    if (!rec)
        return false;
    rec->setText(0, 2, s.reportNumber);
    rec->setText(2, 1, s.hyperlink);
    rec->setText(3, 3, s.sheetsPerBook);
    // One text from offset 6, the same count and offset the reader uses.
    const QStringList v{s.addReportName};
    if (!recfile::writeVarTexts(*rec, v, 6))
        return false;
    const int at = varTextsEnd(v, 6);
    rec->setText(at, OutputBookWidth, s.outputBook);
    rec->setText(at + OutputBookWidth, CampaignNumberWidth, s.lastDm);
    rec->setText(at + OutputBookWidth + CampaignNumberWidth, CampaignNumberWidth, s.lastMail);
    return recfile::writeRecord(path, *rec, 1);
}

const QList<LauncherReport> &contentLauncherReports()
{
    static const QList<LauncherReport> reports = {
        {1, QStringLiteral("ポイント顧客一覧"), QStringLiteral("TAVYP40X"), QStringLiteral("ポイント顧客一覧")},
        {2, QStringLiteral("ポイント顧客内容(台帳)"), QStringLiteral("TAVYP41X"), QStringLiteral("ポイント顧客内容")},
        {3, QStringLiteral("ポイント顧客購買履歴"), QStringLiteral("TAVYP50X"), QStringLiteral("ポイント顧客購買履歴")},
        {4, QStringLiteral("ポイント顧客ＤＭ履歴"), QStringLiteral("TAVYP51X"), QStringLiteral("ポイント顧客ＤＭ履歴")},
        {5, QStringLiteral("ポイント顧客メール履歴"), QStringLiteral("TAVYP52X"), QStringLiteral("ポイント顧客メール履歴")},
    };
    return reports;
}

// The indexes are option numbers and start at 2, so they are no list positions; look entries up
// with findReport.
const QList<LauncherReport> &pointLauncherReports()
{
    static const QList<LauncherReport> reports = {
        {2, QStringLiteral("ポイント顧客月別一覧"), QStringLiteral("TAVYP02X"), QStringLiteral("ポイント顧客月別")},
        {3, QStringLiteral("ポイント顧客曜日別一覧"), QStringLiteral("TAVYP03X"), QStringLiteral("ポイント顧客曜日別")},
        {4, QStringLiteral("ポイント顧客日別一覧"), QStringLiteral("TAVYP04X"), QStringLiteral("ポイント顧客日別")},
        {5, QStringLiteral("ポイント顧客時間帯別一覧"), QStringLiteral("TAVYP05X"), QStringLiteral("ポイント顧客時間帯別")},
        {6, QStringLiteral("ポイント顧客年代別一覧"), QStringLiteral("TAVYP06X"), QStringLiteral("ポイント顧客年代別")},
    };
    return reports;
}

// The pointer leads into the list passed in, which must outlive it. The two static lists above do;
// a temporary list would not.
const LauncherReport *findReport(const QList<LauncherReport> &reports, int index)
{
    for (const LauncherReport &r : reports)
        if (r.index == index)
            return &r;
    return nullptr;
}

// "sales.xls " with report name "X" becomes "sales_X.XLS", with the extension rewritten in
// capitals. Without the addition the typed extension stays as it is. An empty typed name gives
// "_X".
QString outputBookName(const QString &typed, const QString &reportName, bool addReportName)
{
    QString book = typed;
    // Blanks go first, because a trailing one would hide the extension from the test below.
    // Full-width blanks are kept here.
    while (book.startsWith(QLatin1Char(' ')))
        book.remove(0, 1);
    while (book.endsWith(QLatin1Char(' ')))
        book.chop(1);
    if (reportName.isEmpty() || book.contains(reportName) || !addReportName)
        return book;
    if (book.right(4).toUpper() == QLatin1String(".XLS"))
        return book.left(book.size() - 4) + QLatin1Char('_') + reportName + QStringLiteral(".XLS");
    return book + QLatin1Char('_') + reportName;
}

// Works on a copy; the caller's record stays unchanged. Slots 48 and 49 are the ones
// SP_BuildPointBins takes its first and last day from.
selection::ConditionRecord withLastVisitRange(const selection::ConditionRecord &record, const QString &from,
                                              const QString &to, const QString &months)
{
    selection::ConditionRecord r = record;
    r[47] = QString::fromLatin1(selection::ModeRequired);
    r[48] = from;
    r[49] = to;
    r[50] = months;
    return r;
}

// What slot 34 means depends on the writer that reads it: here it carries the raw data choice,
// while runNumberBooksWriter reads it as the choice to keep the link in B1.
tav::JobRequestRecord launcherJobRequest(const QString &ownCode, const QString &slot5, bool rawData,
                                         const QString &book)
{
    tav::JobRequestRecord r = tav::SP_ClearExcelJobRequest(tav::JobRequestRecord(tav::JobLayout::Workbook));
    r = tav::fillRequestHeader(r, ownCode, QStringLiteral("EXC"));
    r.setField(5, slot5);
    r.setField(34, rawData ? QStringLiteral("1") : QStringLiteral("0"));
    r.setField(35, book);
    return r;
}

QString noHitsMessage()
{
    return QStringLiteral("抽出件数が０件です\r抽出条件を見直してください");
}

} // namespace workbooks
