#pragma once
// The print job of a report program started through a job request: the report
// writer opened on the device, target and mode of the request with the
// program's print format, page feed and close at the end, and the engine's
// windows unloaded before the caller comes back. Every report program plugs
// these steps into the common report run.
#include "common/jobrequest.h"
#include "printing/p2out.h"

namespace printing {

struct ReportJobSetup {
    QString programCode;     // the progress window's title
    qint16 formatNumber = 1; // record of the print format file
    QString progressCaption; // the progress window's message line
};

// The program's writer parameters and table, shared by the frame and the body.
P2OutParm &reportWriterParm();
P2OutTable &reportWriterTable();

// Loads the format, sets the preview options and the writer parameters from
// the request and sends "OPN": "OK" or "NG".
QString SP_OpenReportJob(const tav::JobRequestRecord &job, const ReportJobSetup &setup);
// "KAI" then "CLS": the result of the close.
QString SP_EndPrintJob();
// Unloads the preview and progress windows.
void SP_UnloadPrintForms();
// One writer call on the shared parameters.
QString reportWrite(const QString &fcd, const QString &text);
// Installs the steps above as the print hooks of the report run.
void installReportJobHooks(const ReportJobSetup &setup);

} // namespace printing
