#pragma once
// What the preview windows ask of the page engine: the paper of the shown page,
// its button states and the preview operations that replay the command log.
// The engine owns the pages; the windows only call it.
#include "printing/p3keis.h"

#include <QDialog>
#include <QImage>
#include <functional>

namespace printing {

class PreviewSource {
public:
    virtual ~PreviewSource() = default;
    virtual const QImage &paper() const = 0;          // YOUSI as drawn
    virtual PreviewState &state() = 0;                 // buttons, page label, zoom
    virtual void redrawPage(int page, float zoom) = 0; // 0 = current page
    virtual void redrawAtCurrentZoom() = 0;
    virtual float fitWidthZoom(int motherWidthTwips) = 0;
    virtual float fitPageZoom(int motherWidthTwips, int motherHeightTwips) = 0;
    virtual void nextPage(int previewKind) = 0;
    virtual void previousPage(int previewKind) = 0;
    virtual void printPage(int page, float zoom) = 0;
    virtual void confirmBreak() = 0;
    virtual void requestTableParameterPage() = 0;
    // Grid (kind 1 vertical, 2 horizontal, 3 both) and margin frame on the shown
    // page, logged with it.
    virtual void drawGrid(int kind, int interval, int vScale, int hScale) = 0;
    virtual void drawMarginFrame() = 0;
    // Paper width and the left and top margins (mm) of the active format, read afresh.
    struct Paper {
        double width = 0, leftMargin = 0, topMargin = 0;
    };
    virtual Paper paperStatus() = 0;
    virtual bool toolPanelHidden() = 0;
    // The run asks for the small-screen mode (screen width 800).
    virtual bool smallScreen() { return false; }
};

} // namespace printing

namespace printing {

// The page engine as the previews' page source.
class EnginePreviewSource : public PreviewSource {
public:
    explicit EnginePreviewSource(P3Keis &engine) : m_e(engine) {}
    const QImage &paper() const override { return m_e.paper(); }
    PreviewState &state() override { return m_e.preview(); }
    void redrawPage(int page, float zoom) override { m_e.showPreviewPage(page, zoom); }
    void redrawAtCurrentZoom() override { m_e.refreshPreviewPage(); }
    float fitWidthZoom(int w) override { return m_e.fitWidthZoom(w); }
    float fitPageZoom(int w, int h) override { return m_e.fitPageZoom(w, h); }
    void nextPage(int kind) override { m_e.previewNextPage(kind); }
    void previousPage(int kind) override { m_e.previewPreviousPage(kind); }
    void printPage(int page, float zoom) override { m_e.printPreviewPage(page, zoom); }
    void confirmBreak() override { m_e.confirmPreviewBreak(); }
    void requestTableParameterPage() override { m_e.stopPreviewForDebug(); }
    void drawGrid(int kind, int interval, int vScale, int hScale) override;
    void drawMarginFrame() override;
    Paper paperStatus() override;
    bool toolPanelHidden() override { return m_e.previewOptions.intHideDebug == 1; }
    bool smallScreen() override { return m_e.SharedP3KeisParm.intScreenWidth == 800; }

private:
    P3Keis &m_e;
};

// Gives the engine its windows: the page preview, the data preview and the
// progress dialog. The previews are made on first use and kept.
void installPrintWindows(P3Keis &engine);
// The previews' modal display at a page end, replaceable for tests (default exec()).
void setPreviewRunner(std::function<void(QDialog &)> runner);
class FRM_P3keis1;
class FRM_P3keishg;
FRM_P3keis1 *pagePreviewWindow();
FRM_P3keishg *dataPreviewWindow();

} // namespace printing
