/*
 * Builds the waiting windows and turns the steady calls of a long run into occasional updates of
 * them. For print progress, a call counter lets every fifth call through; its text goes to the
 * window, where a changed text advances the animation, and the bar is set afterwards. The tick
 * display has a counter of its own and writes straight to a label. Windows and counters live in
 * function statics, so a count left over from one run carries into the next unless it is reset. As
 * these are widgets, everything here belongs on the GUI thread, after the application object
 * exists.
 */
#include "common/waitwindow.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScreen>

#include <cstdlib>

namespace waitwindow {

// Adding the screen's left and top keeps the result right on a screen that does not start at 0,0.
// A 280 x 80 window on 1024 x 768 lands at 372,344.
QPoint centredPosition(const QRect &screen, const QSize &window)
{
    return QPoint(screen.left() + (screen.width() - window.width()) / 2,
                  screen.top() + (screen.height() - window.height()) / 2);
}

QPoint raisedPosition(const QRect &screen, const QSize &window)
{
    const QPoint c = centredPosition(screen, window);
    // Only the distance from the screen's top is scaled, not the screen's own offset. For a 320 x
    // 120 window on 1024 x 768 the centred top 324 becomes int(226.8) = 226.
    const int centredTop = c.y() - screen.top();
    return QPoint(c.x(), screen.top() + int(centredTop * 0.7));
}

QString formatCount(qint64 n, bool zeroDigit)
{
    if (n == 0)
        return zeroDigit ? QStringLiteral("0") : QString();
    // Grouping works on the digits without the sign, from the right, so earlier insert positions
    // stay valid: "1234567" becomes "1234,567", then "1,234,567". Stopping at i > 0 keeps "123"
    // free of a leading comma.
    QString digits = QString::number(std::llabs(n));
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString longWaitCountText(qint64 done, qint64 total)
{
    return formatCount(done, true) + QLatin1Char('/') + formatCount(total, true);
}

} // namespace waitwindow

namespace {

// Forms are laid out in twips; 15 twips make one pixel.
constexpr int px(int twips) { return twips / 15; }

QFont mincho(bool proportional = false)
{
    QFont f(proportional ? QStringLiteral("IPAPMincho") : QStringLiteral("IPAMincho"));
    f.setPointSize(10);
    return f;
}

QRect screenRect()
{
    if (QScreen *s = QGuiApplication::primaryScreen())
        return s->geometry();
    // Stands in when there is no primary screen, so that the position sums still have a size to
    // work with.
    return QRect(0, 0, 1024, 768);
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

// The little pictures of the animations: drawn here, one colour per animal and
// a pose per frame.
QPixmap drawPicture(const QColor &body, const QString &mark, int pose)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(body);
    p.setPen(Qt::black);
    // Poses lift the figure by 0, 3 or 6 pixels and then repeat; the six hand pictures are told
    // apart by the number drawn on them.
    const int lift = (pose % 3) * 3;
    p.drawEllipse(QRect(6, 10 - lift, 20, 20));
    p.setFont(mincho());
    p.drawText(QRect(0, 10 - lift, 32, 20), Qt::AlignCenter, mark);
    return pm;
}

// The object name is the key by which showPicture finds the picture later, so it must match the
// names that advance() returns.
QLabel *picture(QWidget *parent, const QString &name, const QPixmap &pm)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setPixmap(pm);
    l->setGeometry(0, 0, 32, 32);
    l->hide(); // sources only; kore shows them
    return l;
}

} // namespace

OMATI::OMATI(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OMATI"));
    setWindowTitle(QStringLiteral("プログラム切替中"));
    setFont(mincho());
    setFixedSize(px(4200), px(1200));
    Label1 = label(this, "Label1", QStringLiteral("しばらくお待ち下さい"), QRect(0, 0, width(), height()));
    Label1->setAlignment(Qt::AlignCenter);
    // The fixed size must be set before this, as size() decides the position.
    move(waitwindow::centredPosition(screenRect(), size()));
}

OMATI_LONG::OMATI_LONG(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OMATI_LONG"));
    setWindowTitle(QStringLiteral("準備中"));
    setFont(mincho());
    setFixedSize(px(4800), px(1800));
    lblMsg1 = label(this, "lblMsg1", QStringLiteral("しばらくお待ち下さい"), QRect(px(240), px(240), px(4320), px(360)));
    lblMsg2 = label(this, "lblMsg2", QString(), QRect(px(240), px(720), px(4320), px(360)));
    lblMsg3 = label(this, "lblMsg3", QString(), QRect(px(240), px(1200), px(4320), px(360)));
    for (QLabel *l : {lblMsg1, lblMsg2, lblMsg3})
        l->setAlignment(Qt::AlignCenter);
    lblMsg2->setFont(mincho(true));
    lblMsg3->setFont(mincho(true));
    move(waitwindow::raisedPosition(screenRect(), size()));
}

OMATI_IKOU::OMATI_IKOU(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OMATI_IKOU"));
    setWindowTitle(QStringLiteral("データ移行中"));
    // With CustomizeWindowHint only the hints named here apply: a title, but no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(mincho());
    setFixedSize(px(4800), px(1200));
    lblMsg1 = label(this, "lblMsg1", QStringLiteral("データを移行しています。しばらくお待ちください。"),
                    QRect(px(120), px(240), px(4560), px(720)));
    lblMsg1->setAlignment(Qt::AlignCenter);
    lblMsg1->setWordWrap(true);
    move(waitwindow::centredPosition(screenRect(), size()));
}

// ---- KEIKADS2 animation -------------------------------------------------------

int ProgressAnimation::kindFor(int t)
{
    // There is no range check: every t below 6 gives kind 1 and every t above 8 gives kind 4.
    if (t <= 5)
        return 1;
    if (t <= 7)
        return 2;
    if (t == 8)
        return 3;
    return 4;
}

ProgressAnimation::ProgressAnimation(int kind) : m_kind(kind) {}

// Fields left unset in the returned step tell the window to keep what it has. The kinds share one
// counter field but each object has one kind, so they never mix.
AnimationStep ProgressAnimation::advance(int barValue, int barWidth)
{
    AnimationStep step;
    const int along = barValue * barWidth / 100;
    switch (m_kind) {
    case 1: // rabbit: three poses in turn
        // One round takes 34 changes: USAGI_0 from counter 21, USAGI_2 from 51, then USAGI_1 at
        // 102, where the counter restarts. USAGI_1 stays until 21 is reached again.
        m_counter += 3;
        if (m_counter > 100) {
            step.picture = QStringLiteral("USAGI_1");
            m_counter = 0;
        } else if (m_counter > 50) {
            step.picture = QStringLiteral("USAGI_2");
        } else if (m_counter > 20) {
            step.picture = QStringLiteral("USAGI_0");
        }
        break;
    case 2: // penguin walking along the bar, another picture once past 75 %
        if (!m_changedOnce)
            step.picture = QStringLiteral("PENGIN");
        step.left = along;
        // The flag makes this switch happen once; later changes only move the figure. If the first
        // change already finds the bar past 75, this picture replaces PENGIN at once.
        if (!m_passed75 && barValue > 75) {
            m_passed75 = true;
            step.picture = QStringLiteral("MOMOTAROU_1");
        }
        break;
    case 3: // hand: six pictures in turn, one every ten changes
        // Steps of 2 hit a multiple of 20 every tenth change: 20 gives picTE_0, 100 gives picTE_4.
        // 120 matches neither branch, so picTE_5 comes at 122, with the restart.
        m_counter += 2;
        if (m_counter > 120) {
            step.picture = QStringLiteral("picTE_5");
            m_counter = 0;
        } else if (m_counter % 20 == 0 && m_counter >= 20 && m_counter <= 100) {
            step.picture = QStringLiteral("picTE_%1").arg(m_counter / 20 - 1);
        }
        break;
    case 4: // bear: walks to a third of the bar, then breathes
        if (barValue <= 35) {
            step.left = along;
        } else {
            // The width starts at 480 twips and grows by 8 to 3008, where the direction turns,
            // then shrinks to 96 and turns again. No left edge is set here, so the bear stays
            // where its walk ended.
            if (!m_shrinking) {
                m_width += 8;
                if (m_width > 3000)
                    m_shrinking = true;
            } else {
                m_width -= 8;
                if (m_width < 100)
                    m_shrinking = false;
            }
            step.widthTwips = m_width;
        }
        break;
    }
    // Set after the switch, so that the first call still sees it as false.
    m_changedOnce = true;
    return step;
}

// ---- KEIKADS2 -------------------------------------------------------------------

KEIKADS2::KEIKADS2(int t, QWidget *parent)
    : QWidget(parent),
      m_animation(ProgressAnimation::kindFor(t >= 0 ? t : int(QRandomGenerator::global()->bounded(10))))
{
    setObjectName(QStringLiteral("KEIKADS2"));
    setWindowTitle(QStringLiteral("経過表示"));
    setFont(mincho());
    setFixedSize(px(5400), px(2550));

    lblKensu = label(this, "lblKensu", QString(), QRect(px(240), px(180), px(4920), px(300)));
    lblKensu->setAlignment(Qt::AlignCenter);
    lblKey = label(this, "lblKey", QString(), QRect(px(240), px(540), px(4920), px(300)));
    lblKey->setAlignment(Qt::AlignCenter);
    proBAR = new QProgressBar(this);
    proBAR->setObjectName(QStringLiteral("proBAR"));
    proBAR->setRange(0, 100);
    proBAR->setValue(0);
    proBAR->setGeometry(px(240), px(1800), px(4920), px(360));

    const QColor rabbit(250, 250, 250), penguin(80, 80, 110), hand(250, 210, 170), bear(150, 100, 60),
        peach(250, 170, 190);
    picture(this, QStringLiteral("imgKUMA"), drawPicture(bear, QStringLiteral("熊"), 0));
    picture(this, QStringLiteral("PENGIN"), drawPicture(penguin, QStringLiteral("鳥"), 0));
    for (int i = 0; i < 3; ++i)
        picture(this, QStringLiteral("USAGI_%1").arg(i), drawPicture(rabbit, QStringLiteral("兎"), i));
    for (int i = 0; i < 6; ++i)
        picture(this, QStringLiteral("picTE_%1").arg(i), drawPicture(hand, QString::number(i + 1), i));
    for (int i = 0; i < 2; ++i)
        picture(this, QStringLiteral("MOMOTAROU_%1").arg(i), drawPicture(peach, QStringLiteral("桃"), i));

    // 480 twips are 32 pixels, the size of the drawn pictures.
    kore = new QLabel(this);
    kore->setObjectName(QStringLiteral("kore"));
    kore->setGeometry(px(240), px(960), px(ProgressAnimation::InitialWidthTwips), px(ProgressAnimation::InitialWidthTwips));

    move(waitwindow::centredPosition(screenRect(), size()));
    // The source pictures must exist by now, since showPicture looks them up among the direct
    // children.
    switch (m_animation.kind()) {
    case 1: showPicture(QStringLiteral("USAGI_0")); break;
    case 3: showPicture(QStringLiteral("picTE_0")); break;
    case 4:
        // Lets the picture stretch with kore, whose width changes only for this kind.
        kore->setScaledContents(true);
        showPicture(QStringLiteral("imgKUMA"));
        update();
        break;
    default: break; // the penguin appears with the first count
    }
}

void KEIKADS2::showPicture(const QString &source)
{
    // An unknown name leaves the shown picture and the "source" property as they were.
    if (auto *src = findChild<QLabel *>(source, Qt::FindDirectChildrenOnly)) {
        kore->setPixmap(src->pixmap());
        kore->setProperty("source", source);
    }
}

void KEIKADS2::setKensu(const QString &text)
{
    // An unchanged text neither moves the animation nor lets events run.
    if (text == lblKensu->text())
        return;
    lblKensu->setText(text);
    // The bar still has its value from the previous update here, as SP_ShowPrintProgress sets it
    // after this call; the figure follows one update behind.
    const AnimationStep step = m_animation.advance(proBAR->value(), proBAR->width());
    if (!step.picture.isEmpty())
        showPicture(step.picture);
    if (step.left)
        kore->move(*step.left, kore->y());
    // Twips are cut down to whole pixels, and the lower bound keeps at least one pixel of width.
    if (step.widthTwips)
        kore->resize(std::max(1, px(*step.widthTwips)), kore->height());
    QCoreApplication::processEvents();
}

// ---- Progress of long runs -----------------------------------------------------

std::optional<PrintProgressUpdate> PrintProgress::call(qint32 done, qint32 total)
{
    ++m_calls;
    if (m_calls < 5)
        return std::nullopt;
    // Calls one to four return nothing; the fifth restarts the count and reports. A run of 12
    // reports at 5 and 10, leaving two calls counted.
    m_calls = 0;
    PrintProgressUpdate u;
    u.text = waitwindow::formatCount(done, false) + QLatin1Char('/') + waitwindow::formatCount(total, false);
    // No percentage can be told for a total of 0 or when done exceeds total; the bar then keeps
    // its value. 150 of 400 gives 37.5, rounded to 38.
    if (total != 0) {
        const double ratio = double(done) / double(total);
        if (ratio <= 1)
            u.bar = qRound(ratio * 100);
    }
    return u;
}

namespace {
// QPointer turns null when the window is destroyed elsewhere, so progressWindow then makes a new
// one instead of returning a dead object.
QPointer<KEIKADS2> &windowSlot()
{
    static QPointer<KEIKADS2> w;
    return w;
}
PrintProgress &printProgress()
{
    static PrintProgress p;
    return p;
}
} // namespace

KEIKADS2 &progressWindow()
{
    if (!windowSlot())
        windowSlot() = new KEIKADS2();
    return *windowSlot();
}

// Does nothing when there is no window. References obtained from progressWindow() earlier are
// invalid afterwards.
void closeProgressWindow()
{
    delete windowSlot().data();
    windowSlot() = nullptr;
}

void SP_ShowPrintProgress(qint32 done, qint32 total, KEIKADS2 *window)
{
    // The one counter serves every window passed in, so runs that alternate between windows share
    // its five calls.
    const std::optional<PrintProgressUpdate> u = printProgress().call(done, total);
    if (!u)
        return;
    KEIKADS2 &w = window ? *window : progressWindow();
    w.setKensu(u->text);
    if (u->bar)
        w.proBAR->setValue(*u->bar);
    QCoreApplication::processEvents();
}

void resetPrintProgress() { printProgress().reset(); }

namespace {
QPointer<OMATI_LONG> &longWaitSlot()
{
    static QPointer<OMATI_LONG> w;
    return w;
}
qint16 &tickCounter()
{
    static qint16 n = 0;
    return n;
}
} // namespace

OMATI_LONG &longWaitWindow()
{
    if (!longWaitSlot())
        longWaitSlot() = new OMATI_LONG();
    return *longWaitSlot();
}

void closeLongWaitWindow()
{
    delete longWaitSlot().data();
    longWaitSlot() = nullptr;
}

void SP_TickProgressCount(qint32 count, qint32 step, OMATI_LONG *window)
{
    qint16 &n = tickCounter();
    ++n;
    // The test is for equality, so step should stay the same during a run: with 100, calls 1 to 99
    // return here and the 100th shows count, 1500 as "1,500". Before a run with a smaller step,
    // reset the counter, or it may already be past it.
    if (n != qint16(step))
        return;
    n = 0;
    OMATI_LONG &w = window ? *window : longWaitWindow();
    w.lblMsg3->setText(waitwindow::formatCount(count, true));
    QCoreApplication::processEvents();
}

void resetTickProgressCount() { tickCounter() = 0; }
