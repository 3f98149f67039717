#pragma once
// The tool panel picDEBUG of the page preview, for the people who lay out
// reports: millimetre grid, margin frame, pointer position and measuring frame,
// page image to the clipboard, full screen, printer choice, table parameters.
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace printing {

class FRM_P3keis1;
class PreviewSource;

// The grid kind for the two line check boxes (0: neither ticked).
int gridKind(bool vertical, bool horizontal);
// The grid's check of its inputs: the message to show, "" when it may be drawn.
QString gridInputMessage(int kind, int interval);
// Millimetres from the top left of the printable area for a pointer on the page.
struct PointerMm {
    double x, y;
};
PointerMm pointerPosition(double pointerXTwips, double pointerYTwips, double yousiWidthTwips, double paperWidthMm,
                          double leftMarginMm, double topMarginMm);

// Grid and margin frame requests shared by both previews.
void requestGrid(PreviewSource &source, QCheckBox *tate, QCheckBox *yoko, QCheckBox *mt, QCheckBox *my,
                 QComboBox *interval, QWidget *parent);

class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    PreviewPanel(FRM_P3keis1 &window, QWidget *parent);
    QPushButton *cmdClip, *cmdGRID;
    QCheckBox *chkTATE, *chkYOKO;
    QLabel *Label1_0;
    QComboBox *cboKANKAKU;
    QCheckBox *chkMT, *chkMY;
    QLabel *lblX, *lblY;
    QPushButton *cmdMGNDSP, *cmdFull, *cmdPrnSen, *cmdDBG;

    // Mouse on the page (positions in twips on YOUSI).
    void pageMouseDown(Qt::MouseButton button, int xTwips, int yTwips);
    void pageMouseMove(int xTwips, int yTwips);
    void copyPageToClipboard();

private:
    FRM_P3keis1 &m_window;
};

} // namespace printing
