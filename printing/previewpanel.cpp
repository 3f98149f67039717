/*
 * Builds the narrow tool column of the page preview and turns its buttons and the mouse events on
 * the page into calls on the preview source. The free functions hold the grid and pointer rules
 * without touching the window, and requestGrid joins the grid rules to whatever check boxes it is
 * given. Grid and margin buttons have the source draw first and the window refresh afterwards, as
 * the window shows only what the source has drawn. The pointer readout and measuring frame are
 * worked out in twips from YOUSI's present width, so they follow the zoom.
 */
#include "printing/previewpanel.h"

#include "common/msgbox.h"
#include "common/textutil.h"
#include "common/widgets.h"
#include "printing/preview.h"
#include "printing/printdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace printing {

using widgets::twips;

// Both lines must be tested first: with the single tests ahead of it, two ticked boxes would come
// back as 1 and lose the horizontal lines.
int gridKind(bool vertical, bool horizontal)
{
    if (vertical && horizontal)
        return 3;
    if (vertical)
        return 1;
    if (horizontal)
        return 2;
    return 0;
}

// The line check comes before the interval check, so kind 0 with interval 0 reports only the
// missing lines. An empty result is the go-ahead that requestGrid tests for.
QString gridInputMessage(int kind, int interval)
{
    if (kind == 0)
        return QStringLiteral("縦、横両方チェックされていません");
    if (interval == 0)
        return QStringLiteral("間隔が指定されていません");
    return QString();
}

// The scale is twips per paper millimetre at the present zoom. A 210 mm paper shown 5250 twips
// wide gives 25, so x = 1000 lies 40 mm from the paper's edge, or 30 mm with a left margin of 10.
// Inside the margins the result is negative. One scale serves both axes, which is why no paper
// height is needed.
PointerMm pointerPosition(double x, double y, double yousiWidthTwips, double paperWidthMm, double leftMarginMm,
                          double topMarginMm)
{
    // No format loaded: no scale, the position reads from the paper's corner in twips/56.7.
    const double s = paperWidthMm > 0 ? yousiWidthTwips / paperWidthMm : 56.7;
    return {x / s - leftMarginMm, y / s - topMarginMm};
}

// Refused input ends in a message and no drawing. After an accepted request the caller still has
// to refresh its own window.
void requestGrid(PreviewSource &source, QCheckBox *tate, QCheckBox *yoko, QCheckBox *mt, QCheckBox *my,
                 QComboBox *interval, QWidget *parent)
{
    const int kind = gridKind(tate->isChecked(), yoko->isChecked());
    const int step = SP_ToInt(interval->currentText());
    const QString message = gridInputMessage(kind, step);
    if (!message.isEmpty()) {
        msgbox::show(message, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), parent);
        return;
    }
    source.drawGrid(kind, step, mt->isChecked() ? 1 : 0, my->isChecked() ? 1 : 0);
}

// The window must outlive the panel, which keeps a reference to it, and its cmdPrnSen2 must
// already exist because it is connected here.
PreviewPanel::PreviewPanel(FRM_P3keis1 &window, QWidget *parent) : QWidget(parent), m_window(window)
{
    setObjectName(QStringLiteral("picDEBUG"));
    resize(twips(1200), twips(4275));
    setAutoFillBackground(true);
    // The panel is narrow: its captions take a smaller face than the window's.
    setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 8));
    const int w = twips(1200) - 4;
    // Running top edge in pixels, moved on by both helpers and by hand for the other controls. The
    // order of the statements below is therefore the order on screen.
    int y = 2;
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        // Without focus of its own, a clicked tool button leaves the keyboard where it was in the
        // window.
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(2, y, w, 20);
        y += 21;
        return b;
    };
    auto check = [&](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, this);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(true);
        c->setGeometry(2, y, w, 18);
        y += 18;
        return c;
    };
    cmdClip = button("cmdClip", QStringLiteral("Clipする"));
    cmdGRID = button("cmdGRID", QStringLiteral("グリッド"));
    chkTATE = check("chkTATE", QStringLiteral("縦線"));
    chkYOKO = check("chkYOKO", QStringLiteral("横線"));
    Label1_0 = new QLabel(QStringLiteral("間隔(mm)"), this);
    Label1_0->setObjectName(QStringLiteral("Label1_0"));
    Label1_0->setGeometry(2, y, w, 16);
    y += 16;
    cboKANKAKU = new QComboBox(this);
    cboKANKAKU->setObjectName(QStringLiteral("cboKANKAKU"));
    // Other intervals than the listed 1 to 30 can be typed, so requestGrid reads the text and not
    // the chosen index.
    cboKANKAKU->setEditable(true);
    for (int i = 1; i <= 30; ++i)
        cboKANKAKU->addItem(QString::number(i));
    // Filling an empty combo box selects its first entry, so the 5 has to be set after the loop or
    // it would be replaced by 1.
    cboKANKAKU->setEditText(QStringLiteral("5"));
    cboKANKAKU->setGeometry(2, y, w, 20);
    y += 22;
    chkMT = check("chkMT", QStringLiteral("縦目盛"));
    chkMY = check("chkMY", QStringLiteral("横目盛"));
    lblX = new QLabel(this);
    lblX->setObjectName(QStringLiteral("lblX"));
    lblX->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblX->setGeometry(2, y, w, 16);
    y += 16;
    lblY = new QLabel(this);
    lblY->setObjectName(QStringLiteral("lblY"));
    lblY->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblY->setGeometry(2, y, w, 16);
    y += 18;
    cmdMGNDSP = button("cmdMGNDSP", QStringLiteral("マージン"));
    cmdFull = button("cmdFull", QStringLiteral("全画面"));
    cmdPrnSen = button("cmdPrnSen", QStringLiteral("プリンタ選択"));
    cmdDBG = button("cmdDBG", QStringLiteral("表パラ表示"));

    connect(cmdGRID, &QPushButton::clicked, this, [this] {
        requestGrid(m_window.source(), chkTATE, chkYOKO, chkMT, chkMY, cboKANKAKU, &m_window);
        m_window.refreshFromSource();
    });
    connect(cmdMGNDSP, &QPushButton::clicked, this, [this] {
        m_window.source().drawMarginFrame();
        m_window.refreshFromSource();
    });
    connect(cmdFull, &QPushButton::clicked, this, [this] { m_window.showFullScreenPage(); });
    connect(cmdClip, &QPushButton::clicked, this, [this] { copyPageToClipboard(); });
    connect(cmdPrnSen, &QPushButton::clicked, this, [] { SP_ChoosePrinter(); });
    connect(window.cmdPrnSen2, &QPushButton::clicked, this, [] { SP_ChoosePrinter(); });
    connect(cmdDBG, &QPushButton::clicked, this, [this] { m_window.source().requestTableParameterPage(); });
}

void PreviewPanel::pageMouseDown(Qt::MouseButton button, int xTwips, int yTwips)
{
    if (m_window.source().toolPanelHidden())
        return;
    if (button == Qt::LeftButton) {
        // Mouse positions arrive in twips and widgets are placed in pixels, at 15 twips each: 3000
        // twips becomes pixel 200. This point is the fixed corner from which pageMouseMove
        // stretches the frame.
        m_window.KAKOI->move(xTwips / 15, yTwips / 15);
        m_window.KAKOI->show();
    } else {
        m_window.KAKOI->hide();
    }
}

void PreviewPanel::pageMouseMove(int xTwips, int yTwips)
{
    const PreviewSource::Paper p = m_window.source().paperStatus();
    // The pixel width is turned back into twips to match the pointer's unit; mixing the two would
    // put the scale out by a factor of 15.
    const PointerMm mm = pointerPosition(xTwips, yTwips, m_window.YOUSI->width() * 15.0, p.width, p.leftMargin, p.topMargin);
    lblX->setText(QString::number(mm.x, 'f', 2));
    lblY->setText(QString::number(mm.y, 'f', 2));
    QFrame *k = m_window.KAKOI;
    const int x = xTwips / 15, y = yTwips / 15;
    // The frame stretches only right and down from its corner. With the corner at 100, a pointer
    // at 160 gives width 60, while one at 90 leaves the width as it was.
    if (x - k->x() > 0)
        k->resize(x - k->x(), k->height());
    if (y - k->y() > 0)
        k->resize(k->width(), y - k->y());
}

void PreviewPanel::copyPageToClipboard()
{
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setImage(m_window.source().paper());
    msgbox::show(QStringLiteral("クリップボードへ印刷イメージを転送しました。"), msgbox::Icon::None, msgbox::Buttons::Ok,
                 QString(), &m_window);
}

} // namespace printing
