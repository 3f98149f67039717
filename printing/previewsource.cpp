/*
 * Carries the previews' drawing requests to the engine through its shared parameter record, and
 * fills the engine's hook table with functions that make, refresh, show and hide the preview
 * windows. One static Windows record holds the source, both windows and the replaceable runner.
 * installPrintWindows has to run first, since windowOf makes no window without a source.
 */
#include "printing/previewsource.h"

#include "printing/datapreview.h"
#include "printing/preview.h"
#include "printing/printdialogs.h"
#include "printing/printersettings.h"

#include <QApplication>
#include <QPointer>
#include <memory>

namespace printing {

// The output kind and the zoom are written into the engine's shared record and not put back here,
// so later calls using that record start from them.
void EnginePreviewSource::drawGrid(int kind, int interval, int vScale, int hScale)
{
    m_e.SharedP3KeisParm.strIOkbn = QStringLiteral("SCR");
    m_e.SharedP3KeisParm.intZoom = 100;
    m_e.drawPreviewGrid(kind, float(interval), 1, vScale, hScale, m_e.SharedP3KeisParm, -1);
}

void EnginePreviewSource::drawMarginFrame()
{
    P3KeisParm &p = m_e.SharedP3KeisParm;
    p.strIOkbn = QStringLiteral("SCR");
    p.strKMkubun = QStringLiteral("GRF");
    p.strGRFkind = QStringLiteral("MGN");
    p.intDrawStyle = 0;
    p.intDrawWidth = 1;
    // With logging left on, the frame is kept with the page, and the refresh below, which replays
    // the log, brings it onto the paper.
    p.intNoLog = 0;
    m_e.call(QStringLiteral("PRN"), QString(), p);
    m_e.refreshPreviewPage();
}

// The status call goes ahead of reading the format, so the figures are those that hold after it.
PreviewSource::Paper EnginePreviewSource::paperStatus()
{
    m_e.call(QStringLiteral("STS"), QStringLiteral(" "), m_e.SharedP3KeisParm);
    const PrintFormatRecord &f = m_e.activeFormat();
    return {double(f.intPaperWidth), double(f.intLeftMargin), double(f.intTopMargin)};
}

namespace {
// The windows refer to the source owned here and must be gone before it is replaced. The guarded
// pointers turn null when a window is deleted, which lets windowOf make a new one.
struct Windows {
    std::unique_ptr<EnginePreviewSource> source;
    QPointer<FRM_P3keis1> page;
    QPointer<FRM_P3keishg> data;
    std::function<void(QDialog &)> runner;
};
Windows &windows()
{
    static Windows w;
    return w;
}
// Kind 1 is the data preview and any other value the page preview. The result is null only while
// no source is installed.
QDialog *windowOf(int kind)
{
    Windows &w = windows();
    if (!w.source)
        return nullptr;
    if (kind == 1) {
        if (!w.data)
            w.data = new FRM_P3keishg(*w.source);
        return w.data;
    }
    if (!w.page)
        w.page = new FRM_P3keis1(*w.source);
    return w.page;
}
void refresh(int kind)
{
    if (kind == 1) {
        if (auto *d = qobject_cast<FRM_P3keishg *>(windowOf(1)))
            d->refreshFromSource();
    } else if (auto *p = qobject_cast<FRM_P3keis1 *>(windowOf(0))) {
        p->refreshFromSource();
    }
}
} // namespace

void setPreviewRunner(std::function<void(QDialog &)> runner) { windows().runner = std::move(runner); }
FRM_P3keis1 *pagePreviewWindow() { return windows().page; }
FRM_P3keishg *dataPreviewWindow() { return windows().data; }

void installPrintWindows(P3Keis &engine)
{
    // Windows of an earlier engine go with it.
    delete windows().page.data();
    delete windows().data.data();
    windows().source = std::make_unique<EnginePreviewSource>(engine);
    // The engine is captured by reference, so it must live until another listener takes this one's
    // place.
    printers::setCurrentChangedListener([&engine](const QString &name) { engine.printerName = name; });
    WindowHooks &h = engine.hooks;
    installProgressHooks(h, [&engine] { engine.pressProgressBreak(); },
                         [&engine] { return engine.SharedP3KeisParm.strIOkbn == QLatin1String("LPT"); });
    h.choosePreview = [](int kind) { windowOf(kind); };
    h.maximisePreview = [](int kind) {
        if (QDialog *w = windowOf(kind); w && !windows().runner)
            w->showMaximized();
    };
    h.showPreviewModal = [](int kind) {
        refresh(kind);
        QDialog *w = windowOf(kind);
        if (!w)
            return;
        // Qt applies modality only when a window is shown. One already visible, as after
        // maximising, has to be hidden before exec() for it to block the others.
        w->hide();
        if (windows().runner)
            windows().runner(*w);
        else
            w->exec();
    };
    h.refreshPreview = [](int kind) { refresh(kind); };
    h.hidePreview = [](int kind) {
        if (QDialog *w = windowOf(kind))
            w->hide();
    };
    h.processEvents = [] { QApplication::processEvents(); };
}

} // namespace printing
