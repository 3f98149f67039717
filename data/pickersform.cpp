/*
 * Shows a paged table list in a modal window and hands back the key of the line the user takes.
 * pickFromList builds a ListWindow, start() opens a Pager while the shared notice window is up,
 * and exec() then runs until select() or cancel() sets the text result, drops the pager and closes
 * the dialog. The buttons, the keys caught on the list and a double click on a line all end in the
 * same four methods. start() must have returned true before exec(), since without a pager nothing
 * can be paged or chosen.
 */
#include "data/pickersform.h"
#include "common/database.h"
#include "common/msgbox.h"
#include "common/widgets.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace pickers {

std::function<void(QWidget *)> hardCopyHook;

void hardCopy(QWidget *form)
{
    // An empty std::function throws when called, so the hook is tested first.
    if (hardCopyHook)
        hardCopyHook(form);
}

QWidget *noticeWindow()
{
    // The QPointer turns null if the widget is ever deleted, and the next call then builds a new
    // one; otherwise all callers share one window.
    static QPointer<QWidget> window;
    if (!window) {
        window = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::Tool);
        window->setObjectName(QStringLiteral("ItiJyunB"));
        window->setWindowTitle(QStringLiteral("一覧準備中"));
        // The notice must not take the focus from the window the user is working in.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->setStyleSheet(QStringLiteral("background-color: #c0ffc0;"));
        auto *lay = new QVBoxLayout(window);
        auto *label = new QLabel(QStringLiteral("しばらくお待ち下さい"), window);
        label->setObjectName(QStringLiteral("Label1"));
        QFont f = widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 12);
        f.setBold(true);
        label->setFont(f);
        label->setAlignment(Qt::AlignCenter);
        lay->addWidget(label);
        window->setFixedSize(widgets::twips(4500), widgets::twips(1200));
        widgets::centreOnScreen(window);
    }
    return window;
}

namespace {

QPushButton *keyButton(QGridLayout *grid, int row, const QString &name, const QString &caption, const QString &key,
                       QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // QDialog would otherwise let Enter press one of the buttons, while here Enter belongs to
    // select().
    b->setAutoDefault(false);
    b->setDefault(false);
    auto *l = new QLabel(key, parent);
    grid->addWidget(b, row, 0);
    grid->addWidget(l, row, 1);
    return b;
}

} // namespace

// Builds the widgets from the layout alone; no data is read until start().
ListWindow::ListWindow(const ListLayout &layout, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_layout(layout)
{
    setObjectName(layout.formName);
    setWindowTitle(designCaption());
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    setPalette(pal);

    const QFont listFont = [&] {
        QFont f = widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 12);
        f.setPointSizeF(layout.pointSize);
        f.setStyleHint(QFont::TypeWriter);
        return f;
    }();

    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    // The headings stand over their columns: a list line is fixed-pitch text.
    const QFontMetrics fm(listFont);
    const int cell = fm.horizontalAdvance(QLatin1Char('0'));
    auto *heads = new QWidget(this);
    heads->setFixedHeight(fm.height() + 2);
    // Headings are placed by character: column 20 lies 20 digit widths from the left, plus the
    // fixed 3 pixels.
    auto place = [&](QLabel *h, int column) {
        h->setFont(listFont);
        h->adjustSize();
        h->move(3 + column * cell, 0);
    };
    lblSyoriTuki = new QLabel(layout.dateHeading, heads);
    lblSyoriTuki->setObjectName(QStringLiteral("lblSyoriTuki"));
    place(lblSyoriTuki, layout.dateColumn);
    lblSyoriTuki->setVisible(!layout.dateHeading.isEmpty());
    for (int i = 0; i < layout.headings.size(); ++i) {
        auto *h = new QLabel(layout.headings.at(i), heads);
        h->setObjectName(i == 0 ? QStringLiteral("lblSEQ") : QStringLiteral("lblHead%1").arg(i));
        // Without a column of its own the first heading goes to 0 and the next ones to 15, 26, 37
        // and so on.
        place(h, layout.columns.value(i, i == 0 ? 0 : 15 + 11 * (i - 1)));
    }
    left->addWidget(heads);

    lstITIRAN = new QListWidget(this);
    lstITIRAN->setObjectName(QStringLiteral("lstITIRAN"));
    lstITIRAN->setFont(listFont);
    lstITIRAN->setSelectionMode(QAbstractItemView::SingleSelection);
    lstITIRAN->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lstITIRAN->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstITIRAN->setUniformItemSizes(true);
    const int lineH = fm.lineSpacing() + 2;
    heads->setFixedWidth(cell * 100 + 8);
    // High enough for one page. The vertical scroll bar is off, so layout.pageSize has to agree
    // with the page size of the query.
    lstITIRAN->setFixedSize(cell * 100 + 8, lineH * layout.pageSize + 2 * lstITIRAN->frameWidth() + 4);
    // The list would use the arrow keys itself, so eventFilter has to see them first.
    lstITIRAN->installEventFilter(this);
    left->addWidget(lstITIRAN);
    outer->addLayout(left);

    auto *grid = new QGridLayout;
    cmdCAN = keyButton(grid, 0, QStringLiteral("cmdCAN"), QStringLiteral("閉る"), QStringLiteral("ESC"), this);
    cmdLEFT = keyButton(grid, 1, QStringLiteral("cmdLEFT"), QStringLiteral("前頁"), QStringLiteral("←"), this);
    cmdRIGHT = keyButton(grid, 2, QStringLiteral("cmdRIGHT"), QStringLiteral("次頁"), QStringLiteral("→"), this);
    cmdSen = keyButton(grid, 3, QStringLiteral("cmdSen"), QStringLiteral("選択"), QStringLiteral("Enter"), this);
    lblPage = new QLabel(this);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    grid->addWidget(lblPage, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    outer->addLayout(grid);

    connect(cmdCAN, &QPushButton::clicked, this, &ListWindow::cancel);
    connect(cmdLEFT, &QPushButton::clicked, this, &ListWindow::previousPage);
    connect(cmdRIGHT, &QPushButton::clicked, this, &ListWindow::nextPage);
    connect(cmdSen, &QPushButton::clicked, this, &ListWindow::select);
    connect(lstITIRAN, &QListWidget::itemDoubleClicked, this, [this] { select(); });
    // Comes last because sizeHint() is computed from the filled layouts.
    setFixedSize(sizeHint());
}

ListWindow::~ListWindow() = default;

bool ListWindow::start(Database &db, PagedQuery query, const QString &caption)
{
    QWidget *notice = noticeWindow();
    notice->show();
    // Opening the query blocks the event loop, so the notice gets its chance to paint here.
    QApplication::processEvents();
    setWindowTitle(caption);
    // A window started again must not carry the "SEN" of the run before.
    m_result = QStringLiteral("CAN");
    m_pager = std::make_unique<Pager>(db, std::move(query));
    bool any = false;
    try {
        any = m_pager->open();
    } catch (...) {
        // The notice is shared and would stay on the screen after an exception; the caller still
        // receives the exception.
        notice->hide();
        m_pager.reset();
        throw;
    }
    notice->hide();
    if (!any) {
        m_pager.reset();
        // This window is not shown yet, so the message box belongs to its parent.
        msgbox::show(QStringLiteral("該当データはありません"), msgbox::Icon::Exclamation, msgbox::Buttons::Ok,
                     QString(), parentWidget());
        return false;
    }
    showPage();
    return true;
}

// The pager's lines and keys run in parallel, so a row of the list is also the index of its key.
// The items must stay in the pager's order.
void ListWindow::showPage()
{
    lblPage->setText(pageLabel(m_pager->page()));
    lstITIRAN->clear();
    lstITIRAN->addItems(m_pager->lines());
    // The first line is chosen already, so Enter takes it.
    if (lstITIRAN->count() > 0) {
        lstITIRAN->setCurrentRow(0);
        lstITIRAN->item(0)->setSelected(true);
    }
}

// An empty message means the pager has moved. Otherwise the list and its selection stay as they
// were. Before start() and after a choice there is no pager and the call does nothing.
void ListWindow::nextPage()
{
    if (!m_pager)
        return;
    const QString message = m_pager->nextPage();
    if (!message.isEmpty())
        msgbox::show(message, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
    else
        showPage();
}

void ListWindow::previousPage()
{
    if (!m_pager)
        return;
    const QString message = m_pager->previousPage();
    if (!message.isEmpty())
        msgbox::show(message, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
    else
        showPage();
}

void ListWindow::select()
{
    const int row = lstITIRAN->currentRow();
    // A current row need not be selected, for instance after Ctrl+click has taken the selection
    // off. The test for a negative row comes first because item() has nothing to return for it.
    if (!m_pager || row < 0 || !lstITIRAN->item(row)->isSelected()) {
        msgbox::show(QStringLiteral("選択されていません"), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        return;
    }
    // The key is copied out before reset() destroys the pager that holds it.
    m_chosenKey = m_pager->keys().value(row);
    m_result = QStringLiteral("SEN");
    m_pager.reset();
    done(QDialog::Accepted);
}

// reject() leads here too, so a close that QDialog handles itself also drops the pager and sets
// the result.
void ListWindow::cancel()
{
    m_result = QStringLiteral("CAN");
    m_pager.reset();
    done(QDialog::Rejected);
}

// Returning true ends the key press here; other keys, such as Up and Down, go on to the list and
// move the selection.
bool ListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstITIRAN && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Right:
            nextPage();
            return true;
        case Qt::Key_Left:
            previousPage();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            select();
            return true;
        case Qt::Key_Escape:
            cancel();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Depends on the layout's flag, which pickerLayout leaves false, so the picker windows make no
// hard copy.
void ListWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_layout.hardCopyOnBackground)
        hardCopy(this);
    QDialog::mouseDoubleClickEvent(event);
}

void ListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A later show leaves the window where the user has moved it.
    if (!m_placed) {
        // Centred across, and a little below the middle so the caller's number field stays visible.
        m_placed = true;
        widgets::centreOnScreen(this);
        move(x(), y() + widgets::twips(1800));
        // Runs after the move, so a position set by the hook is the one that stands.
        if (widgets::placeOnScreenHalfHook)
            widgets::placeOnScreenHalfHook(this);
    }
    // The paging and choosing keys are filtered on the list alone, so it needs the focus at each
    // show.
    lstITIRAN->setFocus();
}

// Columns count the characters of a list line. With a key width of 12, afterKey is 6 + 12 + 2 =
// 20, so the customer's two dates stand at columns 20 and 31. A change to the text of the lines
// has to be matched here.
ListLayout pickerLayout(Kind kind)
{
    const PickerDefinition &def = definition(kind);
    ListLayout l;
    l.formName = def.formName;
    l.pageSize = 16;
    l.pointSize = 12;
    // A line: sequence "0000: ", the key, two spaces, then the dates.
    const int afterKey = 6 + def.keyWidth + 2;
    l.headings << QStringLiteral("SEQ");
    l.columns << 0;
    if (kind == Kind::Customer) {
        l.headings << QStringLiteral("初回来店日") << QStringLiteral("最終来店日");
        l.columns << afterKey << afterKey + 11;
    }
    l.dateHeading = def.dateHeading;
    l.dateColumn = afterKey;
    return l;
}

PickerRequest pickFromList(Kind kind, Database &db, const PickerRequest &request, QWidget *parent)
{
    PickerRequest out = request;
    ListWindow window(pickerLayout(kind), parent);
    // start() has already told the user that there is nothing to list.
    if (!window.start(db, pickerQuery(kind, request), caption(definition(kind), request))) {
        out.result = QStringLiteral("CAN");
        return out;
    }
    window.exec();
    // This is the window's own text result, which hides the integer result() of QDialog.
    out.result = window.result();
    if (out.result == QLatin1String("SEN"))
        out.chosenKey = window.chosenKey();
    return out;
}

} // namespace pickers

// The four entries differ only in the kind they pass; each takes the database from SP_Db() at the
// time of the call.
PickerRequest SP_PickFromCustomerList(const PickerRequest &request, QWidget *parent)
{
    return pickers::pickFromList(pickers::Kind::Customer, SP_Db(), request, parent);
}

PickerRequest SP_PickFromShopList(const PickerRequest &request, QWidget *parent)
{
    return pickers::pickFromList(pickers::Kind::Shop, SP_Db(), request, parent);
}

PickerRequest SP_PickFromDmList(const PickerRequest &request, QWidget *parent)
{
    return pickers::pickFromList(pickers::Kind::Dm, SP_Db(), request, parent);
}

PickerRequest SP_PickFromMailList(const PickerRequest &request, QWidget *parent)
{
    return pickers::pickFromList(pickers::Kind::Mail, SP_Db(), request, parent);
}
