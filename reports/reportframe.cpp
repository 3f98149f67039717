/*
 * Runs a report body inside a print job and gives bodies the routines that place text on pages.
 * runReportProgram installs the hooks and windows first, then passes on a produce step that builds
 * a ReportPrintState and calls the body. The body prints through SP_PrintPageHeading and
 * SP_PrintReportLine, which send text to a ReportWriter and keep the page and line counters
 * current. The clock and the wait window are held once per process.
 */
#include "reports/reportframe.h"

#include "common/database.h"
#include "common/endprogram.h"
#include "common/switching.h"
#include "common/msgbox.h"
#include "common/waitwindow.h"
#include "printing/previewsource.h"
#include "selection/memberlist.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace reports {

namespace {
// Empty until setReportClock fills it, which is what reportNow tests for.
ReportClock &clockHook()
{
    static ReportClock c;
    return c;
}
// A QPointer becomes null by itself when its window is deleted, so the next reportWaitWindow call
// creates a new one.
QPointer<OMATI_LONG> &waitPointer()
{
    static QPointer<OMATI_LONG> w;
    return w;
}
} // namespace

void setReportClock(ReportClock clock) { clockHook() = std::move(clock); }

QDateTime reportNow() { return clockHook() ? clockHook()() : QDateTime::currentDateTime(); }

OMATI_LONG &reportWaitWindow()
{
    QPointer<OMATI_LONG> &w = waitPointer();
    if (!w) {
        w = new OMATI_LONG;
        w->show();
        // Lets the window be drawn before the caller's work keeps the event loop waiting.
        QApplication::processEvents();
    }
    return *w;
}

void closeReportWaitWindow()
{
    // Tests the pointer, not the reference: without a window nothing is deleted, so a repeated
    // call does no harm.
    if (QPointer<OMATI_LONG> &w = waitPointer())
        delete w.data();
    QApplication::processEvents();
}

ReportWriter programWriter()
{
    return [](const QString &fcd, qint16 line, qint16 font, qint32 colour, const QString &text) {
        // Line, font and colour reach the writer through this shared parameter block, so they are
        // set before reportWrite is called.
        printing::P2OutParm &p = printing::reportWriterParm();
        p.intLineNo = line;
        p.intFontKind = font;
        p.lngTextColor = colour;
        return printing::reportWrite(fcd, text);
    };
}

QString SP_PrintReportLine(ReportPrintState &st, const ReportWriter &w, const QString &text, qint16 font, qint32 colour)
{
    // Raised before the call, so the counter names the line handed over even when the answer is
    // "BR" or "NG".
    ++st.line;
    const QString r = w(QStringLiteral("PRN"), st.line, font, colour, text);
    if (r == QLatin1String("BR") || r == QLatin1String("NG"))
        return r;
    return QStringLiteral("OK");
}

QString reportTitleLine(const QString &literal, const QDateTime &now, int page)
{
    // MM is the month and mm the minutes, so the case of the letters matters.
    return literal + now.toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")) + QStringLiteral("    ") +
           QString::number(page) + QStringLiteral("頁");
}

QStringList conditionBlock(const QStringList &conditionLines)
{
    QStringList out;
    // The first entry is present even without conditions: none give a block of 1 line, three give
    // 4, and headings must count with that.
    out << (conditionLines.isEmpty() ? QString() : QStringLiteral("     抽出条件"));
    for (int i = 0; i < conditionLines.size() && i < 99; ++i)
        out << QStringLiteral("     ") + conditionLines[i];
    return out;
}

QString SP_PrintPageHeading(ReportPrintState &st, const ReportWriter &w, const QString &titleLiteral,
                            const QStringList &lines)
{
    ++st.page;
    // Page 1 has no page before it to end. On "BR" the page counter is already raised, but the
    // line counter still stands on the old page.
    if (st.page > 1 && w(QStringLiteral("KAI"), st.line, 1, 0, QString()) == QLatin1String("BR"))
        return QStringLiteral("BR");
    st.line = 1;
    w(QStringLiteral("PRN"), 1, 2, 0, reportTitleLine(titleLiteral, st.now, st.page));
    for (const QString &l : lines)
        SP_PrintReportLine(st, w, l);
    return QStringLiteral("OK");
}

QString reportFailureMessage(const QString &error)
{
    return QStringLiteral("帳票の作成中にエラーが発生しました。\r") + error;
}

void runReportProgram(const ReportProgramSetup &setup, const std::function<void(ReportPrintState &)> &body)
{
    QApplication::processEvents();
    QApplication::processEvents();
    // The wait window goes with the preview and progress windows, after the last page.
    tav::PrintHooks hooks;
    const printing::ReportJobSetup job{setup.code, setup.formatNumber, setup.progressCaption};
    static bool closeOnly = false; // the body found nothing: no page feed at the end
    // The static outlives a run, so the flag is cleared here; the produce step sets it and
    // endPrintJob reads it later.
    closeOnly = false;
    hooks.openReportJob = [job](const tav::JobRequestRecord &r) { return printing::SP_OpenReportJob(r, job); };
    hooks.endPrintJob = [] {
        return closeOnly ? printing::reportWrite(QStringLiteral("CLS"), QString()) : printing::SP_EndPrintJob();
    };
    hooks.closePrintJob = [] { return printing::reportWrite(QStringLiteral("CLS"), QString()); };
    hooks.unloadPrintForms = [] {
        printing::SP_UnloadPrintForms();
        closeReportWaitWindow();
    };
    tav::setPrintHooks(hooks);
    printing::installPrintWindows(printing::engine()); // the preview and progress windows
    // The wait window covers the preview until the first page is ready, never the page itself.
    {
        printing::WindowHooks &h = printing::engine().hooks;
        // The hook in place is captured by value and called after the hiding, so the wait window
        // is gone before the modal preview blocks.
        h.showPreviewModal = [show = h.showPreviewModal](int kind) {
            if (QPointer<OMATI_LONG> &w = waitPointer())
                w->hide();
            if (show)
                show(kind);
        };
    }
    // The wait window closing must not end the program while the preview waits.
    QApplication::setQuitOnLastWindowClosed(false);
    tav::ReportProgram program;
    program.produce = [body, setup](const tav::JobRequestRecord &job) {
        ReportPrintState st;
        st.job = job;
        st.linesPerPage = printing::reportWriterParm().intLineSu;
        if (setup.waitWindow && job.device() != QLatin1String("LPT")) {
            reportWaitWindow().lblMsg3->setText(QString());
            QApplication::processEvents();
        }
        // The pages printed so far still go out, and the option screen comes
        // back; the user learns why the report stopped.
        auto fail = [&job](const QString &error) {
            // This order matters: the job is ended before the databases and print forms go, and
            // the caller is started before the throw, after which nothing more runs here.
            closeReportWaitWindow();
            printing::SP_EndPrintJob();
            ::SP_CloseDatabases();
            printing::SP_UnloadPrintForms();
            if (!job.caller().isEmpty())
                tav::SP_StartProgramNoEnd(job.caller());
            throw EndProgram(reportFailureMessage(error));
        };
        try {
            body(st);
            if (st.status == QLatin1String("NG")) {
                // Set whether or not a message is shown, so a body that prints nothing can
                // suppress the message and still get the plain close.
                closeOnly = true;
                if (setup.noDataMessage) {
                    if (QPointer<OMATI_LONG> &w = waitPointer())
                        w->hide();
                    msgbox::show(QStringLiteral("条件にあてはまるデータはありませんでした"));
                }
            }
        } catch (const DbError &e) {
            fail(e.message());
        } catch (const selection::MemberListError &e) {
            fail(e.message());
        }
    };
    tav::SP_ReportProgramMain(program);
}

} // namespace reports
