#include "excel/progress.h"

#include "common/formkit.h"
#include "common/msgbox.h"
#include "common/waitwindow.h"
#include "common/widgets.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace excel {

namespace {
qint32 callCount = 0;
bool wantCancellable = true;

// Held by a guarded pointer: the program's end unloads every window itself.
QPointer<Frm_excelRun> &window()
{
    static QPointer<Frm_excelRun> w;
    return w;
}

QLabel *centred(QWidget *parent, const char *name, const QRect &g)
{
    QLabel *l = kit::label(parent, QLatin1String(name), QString(), g);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QProgressBar *bar(QWidget *parent, const char *name, const QRect &g)
{
    auto *b = new QProgressBar(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(g);
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    return b;
}

// Counters take the interval as a 16-bit value, at least 1.
qint16 interval16(qint32 interval)
{
    const qint16 v = qint16(interval);
    return v < 1 ? 1 : v;
}
} // namespace

QString formatCountHash(qint64 n) { return waitwindow::formatCount(n, false); }
QString formatCountZero(qint64 n) { return waitwindow::formatCount(n, true); }

Frm_excelRun::Frm_excelRun(bool cancellable, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_excelRun"));
    setWindowTitle(QStringLiteral("経過表示"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 12));
    setFixedSize(widgets::twips(8955), widgets::twips(1680));
    lblKey1 = centred(this, "lblKey1", kit::tw(60, 60, 8475, 315));
    lblKey1->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    lblKey2 = centred(this, "lblKey2", kit::tw(60, 450, 8805, 615));
    lblKey2->setWordWrap(true);
    lblKey3 = centred(this, "lblKey3", kit::tw(60, 840, 8475, 315));
    lblD1 = centred(this, "lblD1", kit::tw(90, 1080, 8745, 315));
    lblKen4 = centred(this, "lblKen4", kit::tw(60, 1200, 8025, 315));
    lblKen4->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    lblKen4->setStyleSheet(QStringLiteral("color: #804000;"));
    lblKen4->hide();
    proBAR = bar(this, "proBAR", kit::tw(0, 1440, 7245, 210));
    lblKen1 = kit::label(this, QStringLiteral("lblKen1"), QStringLiteral("2/2"), kit::tw(7455, 1410, 1470, 255));
    lblKen1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    proBAR2 = bar(this, "proBAR2", kit::tw(0, 1680, 7395, 210));
    lblKen2 = kit::label(this, QStringLiteral("lblKen2"), QStringLiteral("1/1"), kit::tw(7485, 1680, 660, 255));
    lblKen2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Command1 = nullptr;
    if (cancellable) {
        Command1 = kit::button(this, QStringLiteral("Command1"), QStringLiteral("中断"), kit::tw(8250, 30, 675, 375));
        Command1->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐ明朝"), 11));
        connect(Command1, &QPushButton::clicked, this, [] { ConfirmCancelRun(); });
    } else {
        lblD1->hide();
    }
    placeCentredOnWideScreenLeft(this);
}

void placeCentredOnWideScreenLeft(QWidget *window)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect g = screen->geometry();
    int left = (g.width() - window->width()) / 2;
    if (g.width() * 15 > 19200)
        left = (g.width() / 2 - window->width()) / 2;
    window->move(left, (g.height() - window->height()) / 2);
}

Frm_excelRun *SP_ProgressWindow()
{
    if (!window())
        window() = new Frm_excelRun(wantCancellable);
    return window();
}

void SP_SetProgressCancellable(bool cancellable) { wantCancellable = cancellable; }

void SP_ShowProgressWindow()
{
    SP_ProgressWindow()->show();
    QCoreApplication::processEvents();
}

void SP_UnloadProgressWindow() { delete window().data(); }

QString &RunCancelFlag()
{
    static QString flag;
    return flag;
}

void SP_ShowProgressCount(qint32 done, qint32 total, qint32 interval)
{
    const qint16 every = interval16(interval);
    ++callCount;
    if (callCount < every)
        return;
    callCount = 0;
    Frm_excelRun *w = SP_ProgressWindow();
    w->lblKen1->setText(formatCountHash(done) + QLatin1Char('/') + formatCountHash(total));
    if (total != 0) {
        const float ratio = float(done) / float(total);
        if (ratio <= 1.0f)
            w->proBAR->setValue(int(ratio * 100));
    }
    QCoreApplication::processEvents();
}

void SP_ShowProgressCountEvery(qint32 count, qint32 interval)
{
    const qint16 every = interval16(interval);
    ++callCount;
    if (callCount < every)
        return;
    callCount = 0;
    SP_ProgressWindow()->lblKen1->setText(formatCountZero(count));
    QCoreApplication::processEvents();
}

void ConfirmCancelRun()
{
    if (msgbox::show(QStringLiteral("処理を中断してもよろしいですか？"), msgbox::Icon::Question, msgbox::Buttons::YesNo,
                     QString(), window()) == msgbox::Answer::Yes)
        RunCancelFlag() = QStringLiteral("CAN");
}

void resetProgressCounter() { callCount = 0; }

} // namespace excel
