#pragma once
// The page engine every report goes through. A caller composes each page as a
// stream of commands (code, text, parameter record); the engine draws them on
// the printer ("LPT"), the page preview ("SCR") or writes a text file ("FIL"),
// and logs them so the preview can page back, zoom and print a page again.
//
// Printer output goes to the program's current printer, or into a PDF file when
// a PDF target is set (the printer choice's "print to file", and the tests).
#include "printing/commandlog.h"
#include "printing/p3keisparm.h"
#include "printing/printformat.h"
#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QPaintDevice;

namespace printing {

class P3Keis;

// The windows around a print job: the page and data previews and the progress
// dialog. The windows fill these in; left empty, each does nothing (a preview
// page end with no window behaves as if "next page" were chosen).
struct WindowHooks {
    // Progress dialog (modeless): open with caption, page, two lines.
    std::function<void(const QString &caption, int page, const QString &line1, const QString &line2)> openProgress;
    std::function<void(const QString &line1, const QString &line2)> setProgressLines;
    std::function<void(int page)> setProgressPage;
    std::function<void()> hideProgressBreak;
    std::function<void()> closeProgress;
    // Preview window of the job (kind 0 page preview, 1 data preview).
    std::function<void(int kind)> choosePreview;   // at the first call of a job
    std::function<void(int kind)> maximisePreview; // at "OPN" unless the screen width is 800
    // Shows the window modally at a page end; returns when the user has chosen
    // (the window calls previewNextPage / confirmPreviewBreak / stopPreviewForDebug).
    std::function<void(int kind)> showPreviewModal;
    std::function<void(int kind)> refreshPreview;  // paper or buttons changed
    std::function<void(int kind)> hidePreview;
    // Lets pending window events run (progress repaint, break buttons).
    std::function<void()> processEvents;
    // Every message box of the engine: icon and buttons are msgbox::Icon and
    // msgbox::Buttons values, the answer a msgbox::Answer value; default msgbox::show.
    std::function<int(const QString &text, int icon, int buttons)> message;
    // The page hook: keys of each page handed to the printer, told once the
    // document has been handed over whole ("CLS", or the end of a page printed
    // from the preview); a document the printer or file did not take reports none.
    std::function<void(const QStringList &keys)> pageHook;
};

// What the preview window shows of the engine; read by the window after each refresh.
struct PreviewState {
    bool detailChecked = true;    // chkSYOUSAI: characters placed one by one
    bool windowEnabled = true;
    bool prevPageEnabled = false; // cmdMAEPAGE
    QString pageLabel;            // IMAPAGE, e.g. "  2頁"
    bool zoomMaxVisible = true, printVisible = true, prevPageVisible = true, nextPageVisible = true,
         breakVisible = true, debugVisible = true;
    QString nextPageCaption = QStringLiteral("中 断");
    QStringList gridIntervals;    // cboKANKAKU
    QString gridInterval;
    float zoom = 100;             // zoom of the preview
};

class P3Keis {
public:
    P3Keis();
    ~P3Keis();
    P3Keis(const P3Keis &) = delete;
    P3Keis &operator=(const P3Keis &) = delete;

    // The engine's one entry: "OPN", "PRN", "KAI", "CLS", "SAI", "IMG", "STS", "PAT".
    // A bad code, output kind, item kind or graphic kind throws EndProgram.
    QString call(const QString &strFcd, const QString &strData, P3KeisParm &parm);

    // "STS" / read the format: fills the active format and the status record.
    // False when the record's id is outside 1 to 300 (the message is shown).
    bool loadPrintFormat(const P3KeisParm &parm);
    // A format filled by the caller instead of read from the format file (the
    // postcard and label drivers); used by an "OPN" whose format number is 0.
    void setPrintFormat(const PrintFormatRecord &format) { m_formatBuffer = m_format = format; }

    // ---- print job globals of the program
    QString strPrnTitle1, strPrnTitle2, strPrnProgram;
    PreviewOptions previewOptions;
    QString strLastResult;
    P3KeisParm SharedP3KeisParm;
    PrintStatusRecord printStatus;
    QString graphMode = QStringLiteral("KN"); // "BO": "|" runs print as bars
    WindowHooks hooks;

    // Printer target: a PDF file, or the named printer (empty = the default printer).
    QString pdfTarget;
    QString printerName;

    // ---- preview operations (the preview windows' buttons)
    const QImage &paper() const { return m_paper; } // YOUSI
    PreviewState &preview() { return m_preview; }
    void showPreviewPage(int page, float zoom);
    void refreshPreviewPage();
    float fitWidthZoom(int containerWidthTwips) const;
    float fitPageZoom(int containerWidthTwips, int containerHeightTwips) const;
    void previewNextPage(int previewKind);
    void previewPreviousPage(int previewKind);
    void printPreviewPage(int page, float zoom);
    void drawPreviewGrid(int kind, float step, int keep, int vScale, int hScale, P3KeisParm r, int zoomFlag);
    void confirmPreviewBreak();
    void stopPreviewForDebug();
    void setupPreviewButtons();
    // True when the log holds the whole page, so it can be shown and printed again.
    bool pageHeld(int page) const;
    // Printer output to the PDF printer: asks for the file (false when the user
    // names none) and, when the document is done, shows it.
    bool takePdfPrinterFile();
    void finishPdfPrinterFile();
    // A file the user named that could not be written is forgotten, so the
    // next print asks again; one the program named stays.
    void dropPdfPrinterFile();
    // Progress dialog's break button.
    void pressProgressBreak() { m_progressBreak = true; }

    // Replays the logged pages from..to onto any paint device at a zoom (what the
    // preview paints and what a test compares with direct drawing).
    void replayOnto(QPaintDevice *device, int fromPage, int toPage, int zoom);

    // ---- state read by windows and tests
    const CommandLog &log() const { return m_log; }
    int currentPage() const { return m_currentPage; }
    int pageBase() const { return m_pageBase; }
    bool breakFlag() const { return m_break; }
    const PrintFormatRecord &activeFormat() const { return m_format; }
    int previewKind() const { return m_previewKind; }
    qint32 cellWidth() const { return m_cellW; }
    qint32 cellHeight() const { return m_cellH; }

private:
    void replayCurrentPage(int previewKind);
    struct Impl;
    std::unique_ptr<Impl> d;
    friend struct Impl;

    PrintFormatRecord m_format;
    PrintFormatRecord m_formatBuffer;
    QImage m_paper;
    PreviewState m_preview;
    CommandLog m_log;
    int m_currentPage = 1, m_pageBase = 1, m_shownPage = 1;
    bool m_break = false, m_progressBreak = false, m_progressShown = false;
    bool m_pageHasContent = false, m_titlesShown = false, m_firstPreviewPrint = true;
    bool m_previewChosen = false;
    int m_newestPage = 0;      // the page waiting in the preview
    bool m_newestHeld = false; // its commands all went into the log
    QString m_chosenPdf;       // the PDF file the user named for this document
    QString m_formatFileTold;  // the format file whose failed repair was told
    int m_previewAction = 0, m_previewKind = 0;
    qint32 m_cellW = 0, m_cellH = 0, m_halfCell = 0;
};

// The program's one engine, and the entries print programs call.
P3Keis &engine();
QString SP_P3Keis(const QString &strFcd, const QString &strData, P3KeisParm &parm);
void SP_LoadPrintFormat(P3KeisParm &parm);
// The empty page hook of report, list and card prints.
void SP_P3KeisDummy(const QStringList &keys);

// The font family that stands for a name of the shop's layouts.
QString fontFamilyFor(int fontKind, const QString &fontName);
// The answer to printing, from the preview, a page the log no longer holds.
QString unheldPageMessage();
// Message texts of the engine's stops.
QString badCodeMessage(const QString &code);
// What the shop is told of a format file found cut short: made whole again
// (defaultsWritten: some formats are the installation's again), or not
// (error: an errno value).
QString formatFileRepairedMessage(const QString &path, bool defaultsWritten);
QString formatFileNotRepairedMessage(const QString &path, int error);

} // namespace printing
