#include "reports/jobfields.h"

#include "common/textutil.h"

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

} // namespace reports
