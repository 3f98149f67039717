/*
 * Passes one job between programs through a single record on disk. A screen program fills a
 * request, writes it with SP_HandOverJob and starts the target; the target reads it back through
 * SP_ReportProgramMain or WriterMain, does its work through the functions supplied to it, and
 * starts the program named in field 1. Control leaves these runs by throwing EndProgram, so code
 * after them is not reached. The print hooks and the flag that a writer has ended are shared
 * state, one of each per process.
 */
#include "common/jobrequest.h"
#include "common/database.h"
#include "common/context.h"
#include "common/endprogram.h"
#include "common/frame.h"
#include "common/recordfile.h"
#include "common/switching.h"

#include <QCoreApplication>

namespace tav {
namespace {

// WriterMain clears this before the entry procedure and WriterEnd sets it, which is how the run
// knows that the caller has already been started and must not be started twice.
bool &writerEnded()
{
    static bool e = false;
    return e;
}

PrintHooks &printHooks()
{
    static PrintHooks h;
    return h;
}

void processEvents(int times)
{
    if (QCoreApplication::instance())
        for (int i = 0; i < times; ++i)
            QCoreApplication::processEvents();
}

// keep is asked with slot numbers from 1, up to the count of the request's own layout. The work is
// done on a copy, so the caller's request stays as it was.
JobRequestRecord clearedSlots(const JobRequestRecord &request, const std::function<bool(int)> &keep)
{
    JobRequestRecord r = request;
    for (int n = 1; n <= r.count(); ++n)
        if (!keep(n))
            r.setField(n, QString());
    return r;
}

} // namespace

// The layout's enum value is also its field count: Report gives 23 empty texts, Workbook 35. The
// setters replace slots and never add any.
JobRequestRecord::JobRequestRecord(JobLayout layout) : m_layout(layout)
{
    for (int i = 0; i < int(layout); ++i)
        m_fields << QString();
}

// A number outside 1 to count reads as empty, and setField drops such a write, so field 30 of a
// Report request is harmless but also loses its value silently.
QString JobRequestRecord::field(int n) const
{
    return (n >= 1 && n <= count()) ? m_fields.at(n - 1) : QString();
}

void JobRequestRecord::setField(int n, const QString &value)
{
    if (n >= 1 && n <= count())
        m_fields[n - 1] = value;
}

JobRequestRecord SP_ClearJobRequest(const JobRequestRecord &request)
{
    return clearedSlots(request, [](int n) { return n > 17; });
}

JobRequestRecord SP_ClearExcelJobRequest(const JobRequestRecord &request)
{
    return clearedSlots(request, [](int n) { return n == 22; });
}

JobRequestRecord fillRequestHeader(const JobRequestRecord &request, const QString &ownCode, const QString &device)
{
    JobRequestRecord r = request;
    const SystemSettings &s = ctx().settings;
    r.setField(1, ownCode);
    r.setField(2, device == QLatin1String("LPT") ? s.outputPort : device);
    r.setField(3, QStringLiteral("OUT"));
    r.setField(4, s.outputTarget);
    return r;
}

QString jobRequestPath()
{
    return ctx().settings.workFolder + QLatin1String(JobRequestFileName);
}

std::optional<QByteArray> encodeJobRequest(const JobRequestRecord &request)
{
    recfile::Record rec(JobRequestLength, '\0');
    if (!recfile::writeVarTexts(rec, request.fields()))
        return std::nullopt;
    return rec.bytes();
}

JobRequestRecord decodeJobRequest(const QByteArray &record, JobLayout layout)
{
    // The record is decoded purely by the layout asked for; reading 35 stored texts as Report
    // yields the first 23.
    JobRequestRecord r(layout);
    const QStringList texts = recfile::readVarTexts(recfile::Record(record), r.count());
    for (int i = 0; i < texts.size(); ++i)
        r.setField(i + 1, texts.at(i));
    return r;
}

bool WriteJobRequest(const JobRequestRecord &request)
{
    // With no work folder the path would shrink to the bare file name and land in the current
    // directory, so nothing is written.
    if (ctx().settings.workFolder.isEmpty())
        return false;
    std::optional<QByteArray> bytes = encodeJobRequest(request);
    if (!bytes)
        return false;
    return recfile::writeRecord(jobRequestPath(), recfile::Record(*bytes), 1);
}

std::optional<JobRequestRecord> SP_OpenJobRequest(JobLayout layout)
{
    if (ctx().settings.workFolder.isEmpty())
        return std::nullopt;
    std::optional<recfile::Record> rec = recfile::readRecord(jobRequestPath(), JobRequestLength, 1, true);
    if (!rec)
        return std::nullopt;
    return decodeJobRequest(rec->bytes(), layout);
}

void SP_HandOverJob(const JobRequestRecord &filled, const QString &targetCode,
                    const std::function<void()> &saveAndClose)
{
    // The request goes to disk first: if that fails, the exception leaves before saveAndClose runs
    // and before databases and forms are closed.
    if (!WriteJobRequest(filled))
        throw EndProgram(EndProgram::missingFileMessage(jobRequestPath()));
    if (saveAndClose)
        saveAndClose();
    ::SP_CloseDatabases();
    unloadForms();
    SP_StartProgram(targetCode);
    throw EndProgram(QString(), false);
}

void setPrintHooks(const PrintHooks &hooks) { printHooks() = hooks; }

QString SP_ClosePrintJob()
{
    return printHooks().closePrintJob ? printHooks().closePrintJob() : QStringLiteral("OK");
}

void SP_ReportProgramMain(const ReportProgram &program)
{
    if (program.readClassificationNames)
        program.readClassificationNames();
    std::optional<JobRequestRecord> req = SP_OpenJobRequest(JobLayout::Report);
    if (!req)
        throw EndProgram(EndProgram::missingFileMessage(jobRequestPath()));
    const PrintHooks &ph = printHooks();
    // With no hook set the job counts as opened, and the report is still produced.
    const QString opened = ph.openReportJob ? ph.openReportJob(*req) : QStringLiteral("OK");
    // On "NG" nothing is produced and endPrintJob is not called; the user goes straight back to
    // the caller.
    if (opened == QLatin1String("NG")) {
        ::SP_CloseDatabases();
        SP_StartProgram(req->caller());
        throw EndProgram(QString(), false);
    }
    if (program.produce)
        program.produce(*req);
    if (ph.endPrintJob)
        ph.endPrintJob();
    ::SP_CloseDatabases();
    if (ph.unloadPrintForms)
        ph.unloadPrintForms();
    SP_StartProgram(req->caller());
    throw EndProgram(QString(), false);
}

bool writerReadsClassificationNames(const QString &writerCode)
{
    static const QStringList readers = {QStringLiteral("TAVYP04X"), QStringLiteral("TAVYP05X"),
                                        QStringLiteral("TAVYP03X"), QStringLiteral("TAVYP06X"),
                                        QStringLiteral("TAVYP02X")};
    return readers.contains(writerCode);
}

void WriterMain(const QString &writerCode, const WorkbookWriter &writer)
{
    // Both conditions must hold: a writer outside the list is not given the names even when it
    // supplies the function.
    if (writer.readClassificationNames && writerReadsClassificationNames(writerCode))
        writer.readClassificationNames();
    std::optional<JobRequestRecord> req = SP_OpenJobRequest(JobLayout::Workbook);
    if (!req)
        throw EndProgram(EndProgram::missingFileMessage(jobRequestPath()));
    if (writer.dataStep)
        writer.dataStep(*req);
    writerEnded() = false;
    if (writer.entry)
        writer.entry(*req);
    if (writerEnded())
        throw EndProgram(QString(), false);
    // An entry procedure ends the program itself; one that returns still takes
    // the user back to the launcher.
    WriterEnd(*req, writer.endHook);
    throw EndProgram(QString(), false);
}

void WriterEnd(const JobRequestRecord &request, const std::function<void()> &endHook)
{
    writerEnded() = true;
    ::SP_CloseDatabases();
    if (endHook)
        endHook();
    // Pending events get one pass before the caller starts; without an application object this
    // does nothing.
    processEvents(1);
    SP_StartProgramNoEnd(request.caller());
}

} // namespace tav
