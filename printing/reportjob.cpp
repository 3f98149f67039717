/*
 * Connects the common report run to the print engine and the report writer. installReportJobHooks
 * registers the steps; opening loads the print format, fills the shared writer parameters and
 * sends "OPN", and later calls pass through reportWrite with those same parameters and the same
 * table. The job therefore has to be opened before anything is written or closed.
 */
#include "printing/reportjob.h"

#include "common/context.h"
#include "common/trim.h"
#include "printing/p3keis.h"

#include <QApplication>

namespace printing {

P2OutParm &reportWriterParm()
{
    static P2OutParm p;
    return p;
}

P2OutTable &reportWriterTable()
{
    static P2OutTable t;
    return t;
}

QString SP_OpenReportJob(const tav::JobRequestRecord &job, const ReportJobSetup &setup)
{
    P3Keis &e = engine();
    e.SharedP3KeisParm.intFormatNo = setup.formatNumber;
    e.SharedP3KeisParm.strFormatFile = tav::ctx().paths.printFormatFile;
    // Runs before the writer parameters are filled, since they take point size and lines per page
    // from the engine's status.
    SP_LoadPrintFormat(e.SharedP3KeisParm);
    e.previewOptions.intHideZoomMax = e.previewOptions.intHidePrint = 0;
    e.previewOptions.intHidePrevPage = e.previewOptions.intHideNextPage = 0;
    e.previewOptions.strNextPageCaption = QStringLiteral("次頁");
    e.previewOptions.intHideBreak = 0;
    // The flag hides, so it is the reverse of the switch: a debugSwitch of 1 gives 0.
    e.previewOptions.intHideDebug = tav::ctx().settings.debugSwitch == 1 ? 0 : 1;
    // A blank target leaves the engine's present printer name in place.
    if (!SP_TrimAll(job.outputTarget()).isEmpty())
        e.printerName = SP_TrimAll(job.outputTarget());
    e.strPrnTitle1 = setup.progressCaption.left(32);
    e.strPrnProgram = setup.programCode.left(12);
    P2OutParm &p = reportWriterParm();
    // The object outlives a job, so values left by the previous one are cleared first; p still
    // refers to the shared object afterwards.
    p = P2OutParm();
    p.strIOkbn = job.device().left(3);
    p.strOutFile = SP_TrimAll(job.outputTarget()).left(64);
    p.strOpenMode = SP_TrimAll(job.outputMode()).left(3);
    p.intSyoSiki = setup.formatNumber;
    p.intFontKind = 1;
    p.sngImjp = e.printStatus.sngPointSize;
    p.intLineSu = e.printStatus.intLinesPerPage;
    p.intLineNo = 0;
    p.intFirstPage = 1;
    p.intScreenWidth = 1024;
    p.strFormatFile = tav::ctx().paths.printFormatFile;
    return SP_P2Out(QStringLiteral("OPN"), QString(), p, reportWriterTable());
}

QString reportWrite(const QString &fcd, const QString &text)
{
    return SP_P2Out(fcd, text, reportWriterParm(), reportWriterTable());
}

QString SP_EndPrintJob()
{
    // The result of "KAI" is dropped, and "CLS" is sent whatever it was.
    reportWrite(QStringLiteral("KAI"), QString());
    return reportWrite(QStringLiteral("CLS"), QString());
}

void SP_UnloadPrintForms()
{
    const WindowHooks &w = engine().hooks;
    // The window hooks may be unset, and calling an empty std::function throws.
    if (w.closeProgress)
        w.closeProgress();
    QApplication::processEvents();
    if (w.hidePreview) {
        w.hidePreview(0);
        w.hidePreview(1);
    }
    QApplication::processEvents();
}

void installReportJobHooks(const ReportJobSetup &setup)
{
    tav::PrintHooks hooks;
    // setup is captured by copy because the hook runs after the caller's reference may have ended.
    hooks.openReportJob = [setup](const tav::JobRequestRecord &job) { return SP_OpenReportJob(job, setup); };
    hooks.endPrintJob = [] { return SP_EndPrintJob(); };
    hooks.closePrintJob = [] { return reportWrite(QStringLiteral("CLS"), QString()); };
    hooks.unloadPrintForms = [] { SP_UnloadPrintForms(); };
    tav::setPrintHooks(hooks);
}

} // namespace printing
