/*
 * Holds the logic behind the two analysis screens without touching any widget: stored inputs are
 * loaded, checked, saved and turned into a job request. The campaign kind picks one of two name
 * tables, and that table supplies the settings file, field names and print programs to the other
 * functions. Report options are numbered 7 to 10 throughout.
 */
#include "reports/campaignanalysis.h"

#include "common/context.h"
#include "common/recordfile.h"
#include "common/textutil.h"
#include "common/trim.h"

namespace reports {

namespace {

constexpr int SettingsRecordLength = 2560;

QString settingsPath(CampaignKind kind)
{
    return tav::ctx().settings.workFolder + analysisScreenNames(kind).settingsFile;
}

// Empty or blank text passes as well, so callers test for a missing value first.
bool digitsOnly(const QString &text)
{
    for (QChar c : SP_TrimAll(text))
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

// Both tables are built on first use and live until the program ends, so callers may keep the
// reference. Captions and programs run in parallel: index 0 belongs to report 7.
const AnalysisScreenNames &analysisScreenNames(CampaignKind kind)
{
    static const AnalysisScreenNames dm{
        QStringLiteral("TAVP030"), QStringLiteral("FRM_TAVP0301"), QStringLiteral("(TAVP0301) "),
        QStringLiteral("印刷指定(ＤＭ分析）"), QStringLiteral("ＤＭ番号の範囲"), QStringLiteral("ＤＭ番号"),
        QStringLiteral("txtDmmBan"), QStringLiteral("txtDmmBanA"), QStringLiteral("TAVP030.PRM"),
        {QStringLiteral("ＤＭ発送履歴"), QStringLiteral("ＤＭ有効率"), QStringLiteral("ＤＭ発送前後来店者数推移"),
         QStringLiteral("ＤＭ番号内容")},
        // Programs start by executable name; the content print keeps the
        // lower-case letter its callers have always written.
        {QStringLiteral("TAVP170P"), QStringLiteral("TAVP180P"), QStringLiteral("TAVP190P"), QStringLiteral("TAVD010p")}};
    static const AnalysisScreenNames mail{
        QStringLiteral("TAVP040"), QStringLiteral("FRM_TAVP0401"), QStringLiteral("(TAVP0401) "),
        QStringLiteral("印刷指定(メール分析）"), QStringLiteral("メール番号の範囲"), QStringLiteral("メール番号"),
        QStringLiteral("txtEmlBan"), QStringLiteral("txtEmlBanA"), QStringLiteral("TAVP040.PRM"),
        {QStringLiteral("メール送信履歴"), QStringLiteral("メール有効率"), QStringLiteral("メール送信前後来店者数推移"),
         QStringLiteral("メール番号内容")},
        {QStringLiteral("TAVP270P"), QStringLiteral("TAVP280P"), QStringLiteral("TAVP290P"), QStringLiteral("TAVL010P")}};
    return kind == CampaignKind::DirectMail ? dm : mail;
}

AnalysisInputs SP_AnalysisLoadSettings(CampaignKind kind)
{
    AnalysisInputs in;
    const std::optional<recfile::Record> rec = recfile::readRecord(settingsPath(kind), SettingsRecordLength);
    if (rec) {
        // A stored 0 leaves the default report 10 in place.
        const int report = SP_ToInt(rec->text(0, 2));
        if (report != 0)
            in.report = report;
        // The order of the five texts must match the list in SP_AnalysisSaveSettings.
        // QStringList::value gives an empty string for an index beyond the list.
        const QStringList t = recfile::readVarTexts(*rec, 5, 2);
        in.first = t.value(0);
        in.order = t.value(1);
        in.last = t.value(2);
        in.months = t.value(3);
        in.days = t.value(4);
    }
    if (in.order.isEmpty())
        in.order = QStringLiteral("1");
    return in;
}

bool SP_AnalysisSaveSettings(CampaignKind kind, const AnalysisInputs &in)
{
    const QString path = settingsPath(kind);
    std::optional<recfile::Record> rec = recfile::readRecord(path, SettingsRecordLength);
    // Starting from the existing record lets its report number survive when the new one is outside
    // 7 to 10.
    recfile::Record r = rec ? *rec : recfile::Record(SettingsRecordLength);
    if (in.report >= 7 && in.report <= 10)
        r.setText(0, 2, QString::asprintf("%02d", in.report));
    if (!recfile::writeVarTexts(r, {in.first, in.order, in.last, in.months, in.days}, 2))
        return false;
    return recfile::writeRecord(path, r);
}

AnalysisCheck SP_AnalysisValidate(CampaignKind kind, const AnalysisInputs &in)
{
    const AnalysisScreenNames &n = analysisScreenNames(kind);
    const QString required = QStringLiteral("指定してください");
    auto ng = [](const QString &message, const QString &field) { return AnalysisCheck{QStringLiteral("NG"), message, field}; };
    const qint64 first = SP_ToLong(SP_TrimAll(in.first)), last = SP_ToLong(SP_TrimAll(in.last));
    if (first == 0)
        return ng(required, n.firstField);
    if (last == 0)
        return ng(required, n.lastField);
    if (first > last)
        return ng(QStringLiteral("範囲の指定が間違っています"), n.lastField);
    const QString digits = QStringLiteral("数字以外は指定できません(マイナスも指定できません)");
    // Months matter only to report 8 and days only to report 9. The zero test comes first, so the
    // digits message appears only for text that converts to a nonzero number.
    if (in.report == 8) {
        if (SP_ToInt(in.months) == 0)
            return ng(required, QStringLiteral("txtYum"));
        if (!digitsOnly(in.months))
            return ng(digits, QStringLiteral("txtYum"));
    }
    if (in.report == 9) {
        if (SP_ToInt(in.days) == 0)
            return ng(required, QStringLiteral("txtZeg"));
        if (!digitsOnly(in.days))
            return ng(digits, QStringLiteral("txtZeg"));
    }
    return {};
}

QString SP_AnalysisReportProgram(CampaignKind kind, int report)
{
    if (report < 7 || report > 10)
        return QString();
    // Report 8 gives index 1, which is TAVP180P for DM and TAVP280P for mail.
    return analysisScreenNames(kind).reportPrograms[report - 7];
}

// The list order and the report number are not sent; the report is expressed by which program gets
// started.
tav::JobRequestRecord analysisJob(CampaignKind kind, const AnalysisInputs &in, const QString &device)
{
    tav::JobRequestRecord job;
    const tav::SystemSettings &s = tav::ctx().settings;
    job.setField(1, analysisScreenNames(kind).code);
    job.setField(2, device == QLatin1String("LPT") ? s.outputPort : device);
    job.setField(3, QStringLiteral("OUT"));
    job.setField(4, s.outputTarget);
    job.setField(5, in.first);
    job.setField(6, in.last);
    job.setField(10, in.months);
    job.setField(11, in.days);
    return job;
}

} // namespace reports
