#include "reports/jobfields.h"

#include "common/database.h"
#include "common/textutil.h"
#include "selection/extraction.h"

namespace reports {

ReportJobFields readReportJob(const tav::JobRequestRecord &job)
{
    ReportJobFields f;
    f.caller = job.field(1);
    f.device = job.field(2);
    f.outputMode = job.field(3);
    f.outputTarget = job.field(4);
    f.memberList = job.field(5);
    f.sortColumn = job.field(7);
    f.sortDirection = job.field(8);
    f.emptyDays = job.field(9);
    f.tier2 = job.field(16);
    f.tier3 = job.field(17);
    f.tier4 = job.field(18);
    return f;
}

tav::JobRequestRecord fillReportJob(const tav::JobRequestRecord &previous, const ReportJobFields &f)
{
    tav::JobRequestRecord r = tav::SP_ClearJobRequest(previous);
    r.setField(1, f.caller);
    r.setField(2, f.device);
    r.setField(3, f.outputMode);
    r.setField(4, f.outputTarget);
    r.setField(5, f.memberList);
    r.setField(7, f.sortColumn);
    r.setField(8, f.sortDirection);
    r.setField(9, f.emptyDays);
    r.setField(16, f.tier2);
    r.setField(17, f.tier3);
    r.setField(18, f.tier4);
    return r;
}

SortColumn sortColumnOf(const QString &slot7)
{
    static const SortColumn columns[14] = {
        {QStringLiteral("会員番号"), QStringLiteral("M1KaiBan")},
        {QStringLiteral("氏名"), QStringLiteral("M1KhNamZ")},
        {QStringLiteral("カナ氏名"), QStringLiteral("M1KhNamH")},
        {QStringLiteral("郵便番号"), QStringLiteral("M1KhZIPC")},
        {QStringLiteral("住所１"), QStringLiteral("M1KhADD1")},
        {QStringLiteral("電話１"), QStringLiteral("M1KhTEL1")},
        {QStringLiteral("利用回数"), QStringLiteral("M1SakRik")},
        {QStringLiteral("現在ポイント"), QStringLiteral("M1SakPoG")},
        {QStringLiteral("最終来店日"), QStringLiteral("M1SakHby")},
        {QStringLiteral("累計購買高"), QStringLiteral("M1SakRgk")},
        {QStringLiteral("DM送付回数"), QStringLiteral("M1SakDmk")},
        {QStringLiteral("最終ＤＭ送付日"), QStringLiteral("M1SakDmH")},
        {QStringLiteral("メール送信回数"), QStringLiteral("M1SakEka")},
        {QStringLiteral("最終メール送信日"), QStringLiteral("M1SakSfb")},
    };
    bool ok = false;
    const int n = slot7.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > 14)
        return {};
    return columns[n - 1];
}

QString customerOrder(const QString &slot7, const QString &slot8)
{
    const SortColumn c = sortColumnOf(slot7);
    if (c.column.isEmpty())
        return QStringLiteral("M1KaiBan");
    const QString dir = slot8 == QLatin1String("1") ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    return c.column + dir + QStringLiteral(", M1KaiBan ASC");
}

QString noCustomersMessage() { return QStringLiteral("抽出件数が０件です\r抽出条件を見直してください"); }

OptionRun extractForReport(Database &db, const QString &ownCode, const QString &device,
                           const selection::ConditionRecord &conditions, const QString &listPath,
                           ReportJobFields fields, const QString &program)
{
    qint32 found = 0;
    try {
        found = selection::SP_RunExtraction(db, QStringLiteral("CR"), conditions, listPath, QStringLiteral("NOR"), 0).found;
    } catch (const DbError &) {
        found = 0;
    } catch (const selection::MemberListError &) {
        found = 0;
    }
    if (found == 0)
        return {QStringLiteral("NG"), noCustomersMessage(), QString(), tav::JobRequestRecord()};
    const tav::JobRequestRecord header =
        tav::fillRequestHeader(tav::JobRequestRecord(tav::JobLayout::Report), ownCode, device);
    fields.caller = header.field(1);
    fields.device = header.field(2);
    fields.outputMode = header.field(3);
    fields.outputTarget = header.field(4);
    fields.memberList = listPath;
    return {QStringLiteral("OK"), QString(), program,
            fillReportJob(tav::JobRequestRecord(tav::JobLayout::Report), fields)};
}

} // namespace reports
