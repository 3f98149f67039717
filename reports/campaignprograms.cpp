/*
 * Runs one print program from start to end, chosen by its program code. SP_CampaignReportMain
 * looks up the setup in the programs table, opens the report frame, fills the callbacks of a
 * CampaignReport with wait window updates and event processing, and lets body call the report that
 * fits the code. The string the report returns becomes the status of the print state. For the
 * content prints, body also supplies the sources of the condition lines and mail bodies.
 */
#include "reports/campaignprograms.h"

#include "common/context.h"
#include "common/database.h"
#include "common/endprogram.h"
#include "common/msgbox.h"
#include "common/switching.h"
#include "common/waitwindow.h"
#include "data/classification.h"
#include "printing/reportjob.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"

#include <QApplication>
#include <QLabel>
#include <memory>

namespace reports {

namespace {

// Each entry gives the code, the report format number, the progress caption and whether a wait
// window is shown. A new program needs an entry here and a branch in body.
const CampaignProgramSetup programs[] = {
    {QStringLiteral("TAVP170P"), 2, QStringLiteral("ＤＭ発送履歴を印刷しています。"), true},
    {QStringLiteral("TAVP270P"), 2, QStringLiteral("メール発送履歴を印刷しています。"), true},
    {QStringLiteral("TAVP180P"), 2, QStringLiteral("ＤＭ有効率を印刷しています。"), true},
    {QStringLiteral("TAVP280P"), 2, QStringLiteral("メール有効率を印刷しています。"), true},
    {QStringLiteral("TAVP190P"), 1, QStringLiteral("DM来店数推移を印刷しています。"), true},
    {QStringLiteral("TAVP290P"), 1, QStringLiteral("メール来店数推移を印刷しています。"), true},
    {QStringLiteral("TAVD010P"), 1, QStringLiteral("DM情報を印刷しています。"), false},
    {QStringLiteral("TAVL010P"), 1, QStringLiteral("メール情報を印刷しています。"), false},
    {QStringLiteral("TAVFD10P"), 1, QStringLiteral("DM情報を印刷しています。"), false},
    {QStringLiteral("TAVFL10P"), 1, QStringLiteral("メール情報を送信しています。"), false},
    {QStringLiteral("TAVD100P"), 2, QStringLiteral("ＤＭ対象者一覧表を印刷しています。"), true},
    {QStringLiteral("TAVL100P"), 2, QStringLiteral("メール対象者一覧表を印刷しています。"), true},
    {QStringLiteral("TAVE010P"), 1, QStringLiteral("店情報を印刷しています。"), false},
};

// Compares codes with exact case. This works because the caller passes the spelling from the
// programs table, not the one it was started with.
QString body(const QString &code, CampaignReport &r, Database &db,
             const std::function<QStringList(const QString &)> &bodyLines)
{
    const CampaignKind dm = CampaignKind::DirectMail, mail = CampaignKind::Mail;
    if (code == QLatin1String("TAVP170P") || code == QLatin1String("TAVP270P"))
        return SP_PrintSendHistory(r, db, code == QLatin1String("TAVP170P") ? dm : mail);
    if (code == QLatin1String("TAVP180P") || code == QLatin1String("TAVP280P"))
        return SP_RunEffectivenessReport(r, db, code == QLatin1String("TAVP180P") ? dm : mail);
    if (code == QLatin1String("TAVP190P") || code == QLatin1String("TAVP290P"))
        return SP_RunVisitTrendReport(r, db, code == QLatin1String("TAVP190P") ? dm : mail);
    if (code == QLatin1String("TAVD100P") || code == QLatin1String("TAVL100P"))
        return SP_PrintTargetLists(r, db, code == QLatin1String("TAVD100P") ? dm : mail);
    if (code == QLatin1String("TAVE010P"))
        return SP_PrintShopInformation(r, db);
    ContentSources src;
    src.bodyLines = bodyLines;
    const ContentVariant v = code == QLatin1String("TAVD010P")   ? ContentVariant::Dm
                             : code == QLatin1String("TAVL010P") ? ContentVariant::Mail
                             : code == QLatin1String("TAVFD10P") ? ContentVariant::DmPack
                                                                 : ContentVariant::MailPack;
    // The kind matters only for Dm and Mail. The layouts of the two pack variants list no
    // conditions, so the callback is not called for them.
    const CampaignKind kind = v == ContentVariant::Dm ? dm : mail;
    src.conditionLines = [kind](const QString &number) { return campaignConditionLines(kind, number); };
    return SP_PrintCampaignContents(r, db, v, src);
}

} // namespace

CampaignProgramSetup campaignProgramSetup(const QString &code)
{
    for (const CampaignProgramSetup &p : programs)
        if (p.code.compare(code, Qt::CaseInsensitive) == 0)
            return p;
    return {};
}

QStringList campaignConditionLines(CampaignKind kind, const QString &number)
{
    const bool dm = kind == CampaignKind::DirectMail;
    // The DM and mail condition files differ in both path and record tag, so the two choices must
    // go together.
    const selection::ConditionRecord record = selection::SP_ReadConditionFile(
        dm ? SP_DmConditionFilePath(number) : SP_MailConditionFilePath(number),
        dm ? QStringLiteral("DM") : QStringLiteral("EL"));
    const ClassificationTable table = SP_ReadClassificationFile();
    const selection::ClassificationItemNames names = selection::classificationItemNames(table);
    QStringList lines;
    for (const selection::DescriptionLine &l : selection::SP_DescribeConditions(record, table).lines)
        lines << l.section + l.item + l.mode + selection::describedValue(l, names);
    return lines;
}

void SP_CampaignReportMain(const QString &code, const std::function<QStringList(const QString &)> &bodyLines)
{
    const CampaignProgramSetup setup = campaignProgramSetup(code);
    ReportProgramSetup frame{setup.code, setup.formatNumber, setup.progressCaption, setup.waitWindow,
                             setup.code != QLatin1String("TAVE010P")};
    runReportProgram(frame, [setup, bodyLines](ReportPrintState &st) {
        CampaignReport r{st, programWriter()};
        // Without a wait window, or with the device "LPT", the step, count and first page
        // callbacks do nothing, and the reports can call them without checking.
        const bool waiting = setup.waitWindow && st.job.device() != QLatin1String("LPT");
        // Builds a callback for one label of the wait window. The inner lambda copies the flag and
        // the member pointer, so it stays valid after waitText has returned.
        auto waitText = [waiting](QLabel *OMATI_LONG::*label) {
            return [waiting, label](const QString &text) {
                if (!waiting)
                    return;
                (reportWaitWindow().*label)->setText(text);
                // The report runs in one long call, so pending events are handled here to let the
                // new text appear.
                QApplication::processEvents();
            };
        };
        r.step = waitText(&OMATI_LONG::lblMsg2);
        r.count = waitText(&OMATI_LONG::lblMsg3);
        r.plainRuledLines = [] { printing::reportWriterParm().strLineTag = QStringLiteral("NO"); };
        r.idle = [] { QApplication::processEvents(); };
        // printPageHeader calls this at the first page, when there is output to show and the wait
        // window is no longer needed.
        r.firstPage = [waiting] {
            if (waiting)
                reportWaitWindow().hide();
        };
        st.status = body(setup.code, r, SP_Db(), bodyLines);
    });
}

} // namespace reports
