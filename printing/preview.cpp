/*
 * Builds the page preview window, which shows the page image of a PreviewSource and turns buttons,
 * keys, scroll bars and mouse into calls on that source. A button that changes zoom or page first
 * has the source redraw and then calls refreshFromSource, which copies the image and button states
 * into the widgets. The page label lies inside a clipping container and is moved under it as the
 * scroll bars change. Page position is kept in twips, 15 to a pixel, while widget geometry is in
 * pixels. The zoom figure on the panel is also the stored zoom: the next step is computed from its
 * text.
 */
#include "printing/preview.h"

#include "common/widgets.h"
#include "printing/previewpanel.h"
#include "printing/printdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>

namespace printing {

using widgets::twips;

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }

// Maps the six position buttons to scroll values: 1 to 3 run down the left side, 4 to 6 down the
// right. With vMax 1000 and hMax 501, button 5 gives row 1, so vertical 333 and horizontal 250
// (250.5 rounded to even); button 3 gives vertical 667 and horizontal 0.
ScrollTarget positionTarget(int button, int vMax, int hMax)
{
    const int row = (button - 1) % 3; // 1,2,3 left column; 4,5,6 right
    const bool right = button >= 4;
    const double third = vMax / 3.0;
    // Only the top row (buttons 1 and 4) asks for the page to be put back at its starting offset;
    // its vertical value stays 0.
    ScrollTarget t{0, right ? roundHalfEven(hMax / 2.0) : 0, row == 0};
    if (row == 1)
        t.vertical = roundHalfEven(third);
    else if (row == 2)
        t.vertical = roundHalfEven(third * 2);
    return t;
}

// Returns the new zoom, or nothing when it would leave 1 to 499: "495" plus 5 and "5" minus 5 are
// both refused. Text that is not a whole number counts as 0.
std::optional<int> zoomStep(const QString &shownFigure, int delta)
{
    const int z = shownFigure.trimmed().toInt() + delta;
    if (z <= 0 || z >= 500)
        return std::nullopt;
    return z;
}

namespace {
// The page's mouse goes to the tool panel.
class PageMouse : public QObject {
public:
    // The window is the filter's QObject parent and so deletes it.
    PageMouse(FRM_P3keis1 *w, PreviewPanel *p) : QObject(w), m_window(w), m_panel(p) {}
    // Positions are relative to the page label and are passed on in twips, so a press at pixel 10
    // arrives as 150. Returning false lets the label handle the event as usual.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(e);
            m_panel->pageMouseDown(m->button(), int(m->position().x() * 15), int(m->position().y() * 15));
        } else if (e->type() == QEvent::MouseMove) {
            auto *m = static_cast<QMouseEvent *>(e);
            m_panel->pageMouseMove(int(m->position().x() * 15), int(m->position().y() * 15));
        } else if (e->type() == QEvent::MouseButtonDblClick) {
            m_window->leaveFullScreen();
        }
        return false;
    }
    FRM_P3keis1 *m_window;
    PreviewPanel *m_panel;
};
} // namespace

// Leaves the window's size alone unless the source reports a small screen. The constructor calls
// it before placing the window, so the placement sees the reduced size.
void SP_SizePreviewForSmallScreen(QWidget &window, PreviewSource &source)
{
    if (!source.smallScreen())
        return;
    window.resize(twips(12000), twips(9000));
    QApplication::processEvents();
}

FRM_P3keis1::FRM_P3keis1(PreviewSource &source, QWidget *parent) : QDialog(parent), m_source(source)
{
    setObjectName(QStringLiteral("FRM_P3keis1"));
    setWindowTitle(QStringLiteral("FRM_P3keis1"));
    // With CustomizeWindowHint and only the title hint, the window asks for a title bar without a
    // close button; leaving goes through the panel's buttons or Escape.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 11));
    resize(twips(15480), twips(13395));

    MOTHER = new QWidget(this);
    MOTHER->setObjectName(QStringLiteral("MOTHER"));
    MOTHER->move(twips(60), twips(30));
    MOTHER->setAutoFillBackground(true);
    QPalette grey = MOTHER->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    MOTHER->setPalette(grey);
    YOUSI = new QLabel(MOTHER);
    YOUSI->setObjectName(QStringLiteral("YOUSI"));
    YOUSI->move(twips(30), twips(30));
    // Without tracking, move events would arrive only while a mouse button is held, and PageMouse
    // could not report plain movement.
    YOUSI->setMouseTracking(true);
    YOUSI->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    KAKOI = new QFrame(YOUSI);
    KAKOI->setObjectName(QStringLiteral("KAKOI"));
    KAKOI->setFrameShape(QFrame::Box);
    // The frame is a child of the page label and would otherwise take the mouse events that
    // PageMouse expects on the label.
    KAKOI->setAttribute(Qt::WA_TransparentForMouseEvents);
    KAKOI->setGeometry(0, 0, 1, 1);
    KAKOI->hide();

    VSC = new QScrollBar(Qt::Vertical, this);
    VSC->setObjectName(QStringLiteral("VSC"));
    VSC->move(0, twips(30));
    VSC->setSingleStep(100);
    VSC->setPageStep(1000);
    HSC = new QScrollBar(Qt::Horizontal, this);
    HSC->setObjectName(QStringLiteral("HSC"));
    HSC->move(twips(60), 0);
    HSC->setSingleStep(100);
    HSC->setPageStep(500);
    VSC->setMaximum(0);
    HSC->setMaximum(0);

    SIREI = new QWidget(this);
    SIREI->setObjectName(QStringLiteral("SIREI"));
    SIREI->setAutoFillBackground(true);
    QPalette teal = SIREI->palette();
    teal.setColor(QPalette::Window, QColor(0, 128, 128));
    teal.setColor(QPalette::WindowText, Qt::white);
    SIREI->setPalette(teal);
    SIREI->setGeometry(0, 0, twips(1320), twips(13000));
    int y = 4;
    const int bw = twips(1320) - 8;
    // Makes a panel button. Without a parent argument it goes at the running height y, which then
    // advances by 26; with one, the caller sets the geometry and y stays put. No button takes
    // focus or becomes the Enter default, so the keyboard is left to the key handler below.
    auto button = [&](const char *name, const QString &caption, QWidget *in = nullptr) {
        auto *b = new QPushButton(caption, in ? in : SIREI);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        if (!in) {
            b->setGeometry(4, y, bw, 24);
            y += 26;
        }
        return b;
    };
    cmdZoom48 = button("cmdZoom48", QStringLiteral("縮小"));
    cmdZoom125 = button("cmdZoom125", QStringLiteral("拡大"));
    cmdZoom100 = button("cmdZoom100", QStringLiteral("１００％"));
    lblZoom = new QLabel(QStringLiteral("100"), SIREI);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    lblZoom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblZoom->setGeometry(4, y, bw - 24, 20);
    Label2 = new QLabel(QStringLiteral("％"), SIREI);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(bw - 18, y, 20, 20);
    y += 22;
    cmdZoom75 = button("cmdZoom75", QStringLiteral("用紙幅"));
    cmdZoomAll = button("cmdZoomAll", QStringLiteral("用紙全面"));
    cmdPrint = button("cmdPrint", QStringLiteral("印  刷"));
    cmdBreak = button("cmdBreak", QStringLiteral("中　断"));
    cmdMAEPAGE = button("cmdMAEPAGE", QStringLiteral("前  頁"));
    cmdNEXTPAGE = button("cmdNEXTPAGE", QStringLiteral("次  頁"));
    Picture2 = new QWidget(SIREI);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(4, y, bw, 96);
    auto *pos = new QLabel(QStringLiteral("表示位置"), Picture2);
    pos->setObjectName(QStringLiteral("Label1_1"));
    pos->setGeometry(0, 0, bw, 18);
    static const char *const itiNames[6] = {"cmdIti1", "cmdIti2", "cmdIti3", "cmdIti4", "cmdIti5", "cmdIti6"};
    static const char *const itiCaptions[6] = {"１", "２", "３", "４", "５", "６"};
    for (int i = 0; i < 6; ++i) {
        cmdIti[i] = button(itiNames[i], QString::fromUtf8(itiCaptions[i]), Picture2);
        // Column and row must match positionTarget: i = 4 is button 5, in the right half at height
        // 45, the second row.
        cmdIti[i]->setGeometry(i < 3 ? 0 : bw / 2, 20 + (i % 3) * 25, bw / 2, 24);
        connect(cmdIti[i], &QPushButton::clicked, this, [this, i] { position(i + 1); });
    }
    y += 100;
    IMAPAGE = new QLabel(SIREI);
    IMAPAGE->setObjectName(QStringLiteral("IMAPAGE"));
    IMAPAGE->setAlignment(Qt::AlignCenter);
    IMAPAGE->setGeometry(4, y, bw, 20);
    y += 22;
    cmdPrnSen2 = button("cmdPrnSen2", QStringLiteral("プリンタ選択"));
    cmdPrnSen2->hide();
    picDEBUG = new PreviewPanel(*this, SIREI);
    picDEBUG->move(4, y);
    Label3 = new QLabel(QStringLiteral("次頁ボタンををクリックすると、次頁を表示します。なお、次頁がない場合は前の画面に戻ります"), SIREI);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label3->setStyleSheet(QStringLiteral("color: rgb(255, 255, 192);"));
    // Shown only while the tool panel is hidden, so it takes the panel's place.
    Label3->setGeometry(4, y, bw, Label3->heightForWidth(bw) + 8);
    chkSYOUSAI = new QCheckBox(QStringLiteral("詳細表示"), this);
    chkSYOUSAI->setObjectName(QStringLiteral("chkSYOUSAI"));
    chkSYOUSAI->hide();

    // The page returns to the top left even when the step is refused; the redraw and the new
    // figure follow only for an accepted zoom.
    connect(cmdZoom48, &QPushButton::clicked, this, [this] {
        resetPageView();
        if (auto z = zoomStep(lblZoom->text(), -5)) {
            m_source.redrawPage(0, float(*z));
            refreshFromSource();
            setZoomFigure(*z);
        }
    });
    connect(cmdZoom125, &QPushButton::clicked, this, [this] {
        resetPageView();
        if (auto z = zoomStep(lblZoom->text(), 5)) {
            m_source.redrawPage(0, float(*z));
            refreshFromSource();
            setZoomFigure(*z);
        }
    });
    connect(cmdZoom100, &QPushButton::clicked, this, [this] {
        m_source.redrawPage(0, 100);
        refreshFromSource();
        lblZoom->setText(QStringLiteral("100"));
    });
    connect(cmdZoom75, &QPushButton::clicked, this, [this] {
        resetPageView();
        // The container's pixel width is converted to twips for the source. The result may be
        // fractional, but the label shows it rounded, so after 87.6 the next enlarging step starts
        // from 88 and gives 93.
        const float z = m_source.fitWidthZoom(MOTHER->width() * 15);
        m_source.redrawPage(0, z);
        refreshFromSource();
        setZoomFigure(z);
    });
    connect(cmdZoomAll, &QPushButton::clicked, this, [this] {
        resetPageView();
        const float z = m_source.fitPageZoom(MOTHER->width() * 15, MOTHER->height() * 15);
        m_source.redrawPage(0, z);
        refreshFromSource();
        setZoomFigure(z);
    });
    // The figure returns to 100 on a page change, so later zoom steps count from 100 whatever zoom
    // was in use before.
    connect(cmdNEXTPAGE, &QPushButton::clicked, this, [this] {
        lblZoom->setText(QStringLiteral("100"));
        m_source.nextPage(0);
        refreshFromSource();
    });
    connect(cmdMAEPAGE, &QPushButton::clicked, this, [this] {
        lblZoom->setText(QStringLiteral("100"));
        m_source.previousPage(0);
        refreshFromSource();
    });
    connect(cmdPrint, &QPushButton::clicked, this, [this] {
        cmdPrint->hide(); // cannot be started twice
        m_source.printPage(0, 100);
        cmdPrint->show();
    });
    connect(cmdBreak, &QPushButton::clicked, this, [this] { m_source.confirmBreak(); });
    connect(chkSYOUSAI, &QCheckBox::clicked, this, [this] {
        m_source.redrawAtCurrentZoom();
        refreshFromSource();
    });
    connect(VSC, &QScrollBar::valueChanged, this, [this] { scrollStep(true); });
    connect(HSC, &QScrollBar::valueChanged, this, [this] { scrollStep(false); });
    YOUSI->installEventFilter(new PageMouse(this, picDEBUG));

    // Keys: arrows scroll, page keys page, digits jump to a sixth of the page.
    auto *keys = new widgets::KeyPreview(this);
    keys->handler = [this](QKeyEvent *e) {
        // A step that would pass either end is dropped, not shortened: at value 950 with maximum
        // 1000 and step 100 the bar stays at 950.
        auto arrow = [](QScrollBar *bar, int sign) {
            const int n = bar->value() + sign * bar->singleStep();
            if (n >= 0 && n <= bar->maximum())
                bar->setValue(n);
        };
        switch (e->key()) {
        case Qt::Key_Down: arrow(VSC, 1); return true;
        case Qt::Key_Up: arrow(VSC, -1); return true;
        case Qt::Key_Right: arrow(HSC, 1); return true;
        case Qt::Key_Left: arrow(HSC, -1); return true;
        case Qt::Key_PageDown:
            // The key is consumed even when the button is disabled, so it does not reach the
            // focused control.
            if (cmdNEXTPAGE->isEnabled())
                cmdNEXTPAGE->click();
            return true;
        case Qt::Key_PageUp:
            if (cmdMAEPAGE->isEnabled())
                cmdMAEPAGE->click();
            return true;
        default: break;
        }
        if (e->text().size() == 1 && e->text().at(0) >= QLatin1Char('1') && e->text().at(0) <= QLatin1Char('6'))
            position(e->text().at(0).digitValue()); // the focused control sees it as well
        return false;
    };

    SP_SizePreviewForSmallScreen(*this, m_source);
    // Panel width and caption are saved before showFullScreenPage can change them, since
    // leaveFullScreen restores from these two.
    m_savedPanelWidth = SIREI->width();
    m_savedCaption = windowTitle();
    widgets::placeFormOnLoad(this, false);
    refreshFromSource();
    layoutWindow();
}

void FRM_P3keis1::setZoomFigure(double z) { lblZoom->setText(QString::number(roundHalfEven(z))); }

// Copies the source's current image and state into the widgets; it draws nothing itself, so
// callers have the source redraw first. A null image clears the label and shrinks it to nothing.
void FRM_P3keis1::refreshFromSource()
{
    const PreviewState &s = m_source.state();
    const QImage &paper = m_source.paper();
    YOUSI->setPixmap(paper.isNull() ? QPixmap() : QPixmap::fromImage(paper));
    // The scroll ranges depend on the label's size, so they are recomputed when that changes.
    if (YOUSI->size() != paper.size()) {
        YOUSI->resize(paper.size());
        yousiResized();
    }
    IMAPAGE->setText(s.pageLabel);
    cmdMAEPAGE->setEnabled(s.prevPageEnabled);
    cmdPrint->setVisible(s.printVisible);
    cmdMAEPAGE->setVisible(s.prevPageVisible);
    cmdNEXTPAGE->setVisible(s.nextPageVisible);
    cmdBreak->setVisible(s.breakVisible);
    picDEBUG->setVisible(s.debugVisible);
    Label3->setVisible(!s.debugVisible);
    cmdNEXTPAGE->setText(s.nextPageCaption);
    // The list is refilled only when its length differs, so an interval the user has chosen or
    // typed survives ordinary refreshes.
    if (!s.gridIntervals.isEmpty() && picDEBUG->cboKANKAKU->count() != s.gridIntervals.size()) {
        picDEBUG->cboKANKAKU->clear();
        picDEBUG->cboKANKAKU->addItems(s.gridIntervals);
        picDEBUG->cboKANKAKU->setEditText(s.gridInterval);
    }
    setEnabled(s.windowEnabled);
}

// Puts the page 50 twips from the container's top left corner. The explicit move is needed because
// a scroll bar already at 0 sends no valueChanged, and scrollStep would not run.
void FRM_P3keis1::resetPageView()
{
    m_yousiTop = 50;
    m_yousiLeft = 50;
    YOUSI->move(twips(m_yousiLeft), twips(m_yousiTop));
    VSC->setValue(0);
    HSC->setValue(0);
}

// One scroll unit moves the page 4 twips. The offset at the first scroll is kept as the origin, 0
// meaning not yet taken, and each position is computed from it, so steps do not add up errors.
// With origin 50 and value 100 the top becomes -350 twips, which is -23 pixels.
void FRM_P3keis1::scrollStep(bool vertical)
{
    if (vertical) {
        if (m_vOrigin == 0)
            m_vOrigin = m_yousiTop;
        m_yousiTop = m_vOrigin - 4 * VSC->value();
    } else {
        if (m_hOrigin == 0)
            m_hOrigin = m_yousiLeft;
        m_yousiLeft = m_hOrigin - 4 * HSC->value();
    }
    YOUSI->move(m_yousiLeft / 15, m_yousiTop / 15);
}

// Sets the ranges to a quarter of the page size in twips, matching the 4 twips per unit of
// scrollStep: 1000 pixels give 3750. If a range shrinks below the current value, Qt lowers the
// value and the page moves with it.
void FRM_P3keis1::yousiResized()
{
    // 16-bit scroll values: a page beyond 4 x 32767 twips scrolls to its limit.
    VSC->setMaximum(std::min(32767, roundHalfEven(YOUSI->height() * 15 / 4.0)));
    HSC->setMaximum(std::min(32767, roundHalfEven(YOUSI->width() * 15 / 4.0)));
}

// Serves both the position buttons and the digit keys, with button from 1 to 6. Setting the scroll
// values moves the page through scrollStep.
void FRM_P3keis1::position(int button)
{
    const ScrollTarget t = positionTarget(button, VSC->maximum(), HSC->maximum());
    if (t.resetPage) {
        m_yousiTop = 50;
        m_yousiLeft = 50;
        YOUSI->move(twips(50), twips(50));
    }
    VSC->setValue(t.vertical);
    HSC->setValue(t.horizontal);
}

// Places the parts from right to left: the panel at the right edge, the vertical bar beside it,
// then the horizontal bar and the container from what remains. Each uses the geometry set just
// before, so the order matters. Below 3000 twips (200 pixels) either way nothing is moved, and the
// lower limits of 1 keep sizes positive.
void FRM_P3keis1::layoutWindow()
{
    const int W = width() * 15, H = height() * 15;
    if (W < 3000 || H < 3000)
        return;
    const int vscW = VSC->sizeHint().width(), hscH = HSC->sizeHint().height();
    SIREI->setGeometry(width() - SIREI->width(), 0, SIREI->width(), height());
    VSC->setGeometry(SIREI->x() - vscW - twips(70), twips(30), vscW, std::max(1, SIREI->height() - hscH - twips(100)));
    HSC->setGeometry(twips(60), height() - hscH - 2, std::max(1, VSC->x() + vscW - twips(60)), hscH);
    MOTHER->resize(std::max(1, VSC->x() - twips(100)), std::max(1, HSC->y() - twips(50)));
    yousiResized();
}

void FRM_P3keis1::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    layoutWindow();
}

// QDialog calls this for Escape. It does not close the dialog but takes the same path as the break
// button, leaving the decision to the source.
void FRM_P3keis1::reject() { cmdBreak->click(); }

void FRM_P3keis1::showFullScreenPage()
{
    setWindowTitle(QStringLiteral("用紙部分をダブルクリックするともとにもどります"));
    // The panel is narrowed to one pixel, not hidden, because layoutWindow works from its width
    // and so gives the freed space to the page.
    SIREI->resize(1, SIREI->height());
    layoutWindow();
    showMaximized();
}

// Undoes showFullScreenPage. The width must be restored before layoutWindow, which keeps whatever
// width the panel has. It runs on every double click on the page, full screen or not.
void FRM_P3keis1::leaveFullScreen()
{
    SIREI->resize(m_savedPanelWidth, SIREI->height());
    setWindowState(windowState() & ~Qt::WindowMaximized);
    setWindowTitle(m_savedCaption);
    layoutWindow();
}

} // namespace printing
