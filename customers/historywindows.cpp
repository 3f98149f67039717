/*
 * Builds top-level windows that show history lines and the mobile-domain list, each filled anew on
 * every request. One class serves the three history kinds: the constructor takes names, headings
 * and column widths from a layout, and the caller later hands in finished text lines. The domain
 * window fetches its own rows and passes a double-clicked one to a callback. In both, showing
 * leads through showEvent to the shared placement step, and m_placed remembers whether the caption
 * has been handled.
 */
#include "customers/historywindows.h"

#include "common/widgets.h"
#include "data/mailaddress.h"
#include "printing/hardcopy.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace customers {

namespace {

// The headings and widths must have the same length, since the constructor reads widths by the
// heading's index. The pointers refer to string literals and so outlive the struct.
struct Layout {
    const char *form, *caption, *frame, *list;
    QStringList headings;
    QList<int> widths; // characters of the fixed-pitch line under each heading
};

Layout layoutOf(HistoryKind kind)
{
    switch (kind) {
    case HistoryKind::Points:
        return {"FRM_TAVA0103", "(TAVA0103) ", "購買履歴", "lstPo",
                {"SEQ", "店番", "機番", "購買日時", "操作種別", "購買額", "現在ポイント", "発行ポイント", "使用ポイント", "結合元"},
                {5, 5, 3, 20, 8, 8, 10, 10, 11, 8}};
    case HistoryKind::DirectMail:
        return {"FRM_TAVA0104", "(TAVA0104) ", "ＤＭ履歴", "lstDM", {"SEQ", "印刷日", "ＤＭ番号", "ＤＭメモ"}, {5, 11, 6, 40}};
    // Mail shares the default branch, so a value outside the enum still yields a complete layout.
    case HistoryKind::Mail:
    default:
        return {"FRM_TAVA0105", "(TAVA0105) ", "メール履歴", "lstML", {"SEQ", "送信日", "メール番号", "メモ"}, {5, 11, 6, 40}};
    }
}

// Placed on the screen every time it shows (a window the user moved comes
// back where the others are); the caption is completed once.
void placeAtShowing(QWidget *w, bool &titled)
{
    widgets::placeFormOnLoad(w, !titled);
    titled = true;
}

} // namespace

HistoryWindow::HistoryWindow(HistoryKind kind, QWidget *parent) : QWidget(parent, Qt::Window)
{
    const Layout l = layoutOf(kind);
    setObjectName(QString::fromLatin1(l.form));
    setWindowTitle(QString::fromUtf8(l.caption));
    resize(920, 480);
    auto *frame = new QLabel(QString::fromUtf8(l.frame), this);
    frame->setGeometry(10, 6, 200, 20);
    const QFont font = widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 9);
    // Measured in the same font the list uses, so that the headings stand over the columns of the
    // fixed-pitch lines.
    const int charWidth = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    int x = 14;
    for (int i = 0; i < l.headings.size(); ++i) {
        auto *h = new QLabel(l.headings[i], this);
        // The label gets at least 30 pixels, but x advances by the true column width. At 6 pixels
        // a character, a 3-character column has a 30-pixel label and the next heading starts 18
        // pixels on.
        h->setGeometry(x, 28, qMax(30, l.widths[i] * charWidth), 20);
        x += l.widths[i] * charWidth;
    }
    list = new QListWidget(this);
    list->setObjectName(QString::fromLatin1(l.list));
    list->setFont(font);
    list->setGeometry(10, 50, 900, 380);
    Command1 = new QPushButton(QStringLiteral("閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(800, 440, 110, 28);
    printing::addHardCopyImage(this, this, QRect(760, 440, 32, 32));
    // Closing ends the window's life: the next showing loads and places it anew.
    connect(Command1, &QPushButton::clicked, this, [this] {
        m_placed = false;
        close();
    });
}

void HistoryWindow::showLines(const QStringList &lines)
{
    list->clear();
    list->addItems(lines);
    show();
    // A window that is already visible gets nothing from show(), so it has to be raised to come to
    // the front.
    raise();
}

void HistoryWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeAtShowing(this, m_placed);
}

DomainHelpWindow::DomainHelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FRM_TAVA0106"));
    setWindowTitle(QStringLiteral("(TAVA0106) "));
    resize(360, 460);
    auto *heading = new QLabel(QStringLiteral("携帯メールと判定するドメイン一覧"), this);
    heading->setGeometry(10, 6, 340, 20);
    lstHelp = new QListWidget(this);
    lstHelp->setObjectName(QStringLiteral("lstHelp"));
    lstHelp->setGeometry(10, 30, 340, 380);
    Command1 = new QPushButton(QStringLiteral("閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(240, 420, 110, 28);
    printing::addHardCopyImage(this, this, QRect(200, 420, 32, 32));
    connect(Command1, &QPushButton::clicked, this, [this] {
        m_placed = false;
        close();
    });
    connect(lstHelp, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // Calling an empty std::function would throw, so without a receiver the double click just
        // hides the window.
        if (picked)
            picked(item->text());
        hide();
    });
}

void DomainHelpWindow::showDomains()
{
    lstHelp->clear();
    lstHelp->addItems(SP_LoadCarrierDomainTable());
    show();
    raise();
}

void DomainHelpWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeAtShowing(this, m_placed);
}

} // namespace customers
