#pragma once
// FRM_P3keis1, the page preview of print runs: shows the engine's page on the
// paper YOUSI, zooms, scrolls, pages back and forth through the pages already
// made, prints the shown page or breaks the run. Every page change or zoom asks
// the engine to replay the page from its log.
#include "printing/previewsource.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;

namespace printing {

class PreviewPanel;

// Rounding of the window's figures: halves to the even number.
int roundHalfEven(double v);
// Position buttons 1 to 6: the scroll values for the given maxima.
struct ScrollTarget {
    int vertical;
    int horizontal;
    bool resetPage; // the page is put back at 50,50 first
};
ScrollTarget positionTarget(int button, int vMax, int hMax);
// The zoom step of "縮小"/"拡大" from the figure shown; nullopt when out of range.
std::optional<int> zoomStep(const QString &shownFigure, int delta);

// SP_SizePreviewForSmallScreen: a preview of the small-screen mode is made
// 12000 x 9000 twips, so it fits an 800 x 600 screen.
void SP_SizePreviewForSmallScreen(QWidget &window, PreviewSource &source);

class FRM_P3keis1 : public QDialog {
    Q_OBJECT
public:
    explicit FRM_P3keis1(PreviewSource &source, QWidget *parent = nullptr);

    QWidget *MOTHER;
    QLabel *YOUSI;
    QFrame *KAKOI;
    QScrollBar *VSC;
    QScrollBar *HSC;
    QWidget *SIREI;
    QPushButton *cmdZoom48, *cmdZoom125, *cmdZoom100, *cmdZoom75, *cmdZoomAll;
    QLabel *lblZoom, *Label2;
    QPushButton *cmdPrint, *cmdBreak, *cmdMAEPAGE, *cmdNEXTPAGE;
    QWidget *Picture2;
    QPushButton *cmdIti[6];
    QLabel *IMAPAGE;
    QPushButton *cmdPrnSen2;
    PreviewPanel *picDEBUG;
    QLabel *Label3;
    QCheckBox *chkSYOUSAI;

    // Shows what the engine has drawn and the button states it set.
    void refreshFromSource();
    void resetPageView();
    void layoutWindow(); // the Resize layout
    void showFullScreenPage();
    void leaveFullScreen();
    PreviewSource &source() { return m_source; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void reject() override; // Esc = "中　断"

private:
    void setZoomFigure(double z);
    void scrollStep(bool vertical);
    void yousiResized();
    void position(int button);
    PreviewSource &m_source;
    int m_savedPanelWidth = 0;
    QString m_savedCaption;
    int m_vOrigin = 0, m_hOrigin = 0; // twips
    int m_yousiTop = 30, m_yousiLeft = 30; // twips
};

} // namespace printing
