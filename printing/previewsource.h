#pragma once
// What the preview windows ask of the page engine: the paper of the shown page,
// its button states and the preview operations that replay the command log.
// The engine owns the pages; the windows only call it.
#include "printing/p3keis.h"

#include <QImage>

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
};

} // namespace printing
