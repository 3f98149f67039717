/*
 * Runs the customer search on screen: a condition dialog first, then a paged list of the matches.
 * searchCustomer shows the one shared condition window, passes its conditions() to searchQuery and
 * opens a list window on the result. Both windows report through a text result, "SEN" for a
 * confirmed choice, rather than through the value of exec(). The condition window is only hidden
 * between searches, so its entries remain, and the member number last chosen is kept in a variable
 * of this file.
 */
#include "data/customersearchform.h"
#include "common/database.h"
#include "common/widgets.h"
#include "data/listdates.h"
#include "data/pickersform.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace custsearch {

namespace {

// Written only when a line of the result list is chosen, and empty until then. A cancelled search
// therefore still returns the number from an earlier one.
QString g_chosenMemberNo; // SearchChosenMemberNo

// Creates a masked field and puts it into the grid. With a label the field normally goes into
// column 1 beside it; the two postal code fields pass no label and take columns 0 and 1 of a small
// grid of their own.
widgets::MaskedText *field(QGridLayout *grid, int row, const QString &label, const QString &name, int maxBytes,
                           widgets::MaskedText::Kind kind, QWidget *parent, int column = 1)
{
    if (!label.isEmpty())
        grid->addWidget(new QLabel(label, parent), row, 0);
    auto *f = new widgets::MaskedText(parent);
    f->setObjectName(name);
    f->setMaxBytes(maxBytes);
    f->setKind(kind);
    f->setProperty("tag", QStringLiteral("1"));
    grid->addWidget(f, row, column);
    return f;
}

// The panel starts hidden; focusMoved shows it while a field it applies to has the focus.
QWidget *helpPanel(const QString &name, const QString &text, QWidget *parent)
{
    auto *panel = new QLabel(text, parent);
    panel->setObjectName(name);
    panel->setStyleSheet(QStringLiteral("background-color: #ffffc0; border: 1px solid gray; padding: 2px;"));
    panel->hide();
    return panel;
}

} // namespace

// The window flags ask for a title bar without a close button. Esc reaches the dialog as reject(),
// which the class sends on to cancel().
ConditionWindow::ConditionWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FRM_SentkExp"));
    setWindowTitle(QStringLiteral("TBLBRST1  抽出条件の設定"));
    setModal(true);
    using K = widgets::MaskedText::Kind;
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    cmdAllCls = new QPushButton(QStringLiteral("クリア"), this);
    cmdAllCls->setObjectName(QStringLiteral("cmdAllCls"));
    top->addWidget(cmdAllCls);
    outer->addLayout(top);

    auto *grid = new QGridLayout;
    // Full-width fields hold 16 (or 64, 60) characters: twice as many CP932 bytes.
    txtKhNamH = field(grid, 0, QStringLiteral("お名前（カナ）"), QStringLiteral("txtKhNamH"), 32, K::FullWidthOnly, this);
    txtKhNamZ = field(grid, 1, QStringLiteral("お名前（漢字）"), QStringLiteral("txtKhNamZ"), 32, K::FullWidthOnly, this);
    grid->addWidget(new QLabel(QStringLiteral("生年月日(M,T,S,H,R)"), this), 2, 0);
    imdKhBart = new widgets::DateEntry(this);
    imdKhBart->setObjectName(QStringLiteral("imdKhBart"));
    imdKhBart->setDisplayForm(widgets::DateForm::Era);
    imdKhBart->setProperty("tag", QStringLiteral("1"));
    // The filter sees the field's key and focus events before the field does, which eventFilter
    // needs in order to replace the text in time.
    imdKhBart->installEventFilter(this);
    // Birth dates are typed in their era form as well as the western one.
    static const QRegularExpression typed(
        QStringLiteral("[0-9０-９/.\\-MTSHRmtshrＭＴＳＨＲｍｔｓｈｒ明治大正昭和平成令元年月日 　]{0,16}"));
    // Limits the characters and the length only, not whether the date exists. "昭和40年12月31日" takes
    // 11 of the 16 places.
    imdKhBart->setValidator(new QRegularExpressionValidator(typed, imdKhBart));
    grid->addWidget(imdKhBart, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("郵便番号"), this), 3, 0);
    auto *zipRow = new QHBoxLayout;
    auto *zipGrid = new QGridLayout;
    txtKhZIP1 = field(zipGrid, 0, QString(), QStringLiteral("txtKhZIP1"), 3, K::Any, this, 0);
    txtKhZIP2 = field(zipGrid, 0, QString(), QStringLiteral("txtKhZIP2"), 4, K::Any, this, 1);
    zipRow->addLayout(zipGrid);
    zipRow->addStretch(1);
    grid->addLayout(zipRow, 3, 1);
    txtKhADD1 = field(grid, 4, QStringLiteral("住所１"), QStringLiteral("txtKhADD1"), 128, K::FullWidthOnly, this);
    txtKhTEL1 = field(grid, 5, QStringLiteral("電話番号１"), QStringLiteral("txtKhTEL1"), 16, K::Any, this);
    txtEmaAdr = field(grid, 6, QStringLiteral("Emaiアドレス"), QStringLiteral("txtEmaAdr"), 64, K::Any, this);
    txtKhMemo = field(grid, 7, QStringLiteral("メ  モ"), QStringLiteral("txtKhMemo"), 120, K::FullWidthOnly, this);
    for (widgets::MaskedText *f : {txtKhNamH, txtKhNamZ, txtKhZIP1, txtKhZIP2, txtKhADD1, txtKhTEL1})
        f->setAutoTab(true);
    outer->addLayout(grid);

    picHelpHan = helpPanel(QStringLiteral("picHelpHan"), QStringLiteral("半角文字は入力できません"), this);
    picHelp2 = helpPanel(QStringLiteral("picHelp2"), QStringLiteral("F4キーでカレンダーから入力できます"), this);
    outer->addWidget(picHelpHan);
    outer->addWidget(picHelp2);
    outer->addWidget(new QLabel(QStringLiteral("１つの条件については、指定した一部の文字が含まれれば該当した事になります"), this));
    outer->addWidget(new QLabel(QStringLiteral("複数の条件を指定した場合は（かつ）条件となります"), this));

    auto *bottom = new QHBoxLayout;
    cmdEsc = new QPushButton(QStringLiteral("ESC:キャンセル"), this);
    cmdEsc->setObjectName(QStringLiteral("cmdEsc"));
    cmdF2 = new QPushButton(QStringLiteral("F2:一覧表示"), this);
    cmdF2->setObjectName(QStringLiteral("cmdF2"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in an entry field
    // would then press one of them.
    for (QPushButton *b : {cmdEsc, cmdF2, cmdAllCls}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    bottom->addWidget(cmdEsc);
    bottom->addStretch(1);
    bottom->addWidget(cmdF2);
    outer->addLayout(bottom);

    connect(cmdF2, &QPushButton::clicked, this, &ConditionWindow::confirm);
    connect(cmdEsc, &QPushButton::clicked, this, &ConditionWindow::cancel);
    connect(cmdAllCls, &QPushButton::clicked, this, &ConditionWindow::clear);
    // Only F2 needs a binding here, as QDialog itself turns Esc into reject().
    auto *preview = new widgets::KeyPreview(this);
    preview->bind(Qt::Key_F2, cmdF2);
    // The signal covers the whole application, so the new widget may belong to another window or
    // be null; focusMoved then hides both panels. Naming this as the context ends the connection
    // together with the window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
}

// Collects the raw entries; trimming and leaving out blank fields is done later by conditionTexts.
// The birth date comes from the field's "number" property, not from its text, so a typed date has
// to be committed first.
SearchConditions ConditionWindow::conditions() const
{
    SearchConditions c;
    c.kanaName = txtKhNamH->text();
    c.kanjiName = txtKhNamZ->text();
    c.birthDate = imdKhBart->property("number").toInt();
    c.zip1 = txtKhZIP1->text();
    c.zip2 = txtKhZIP2->text();
    c.address = txtKhADD1->text();
    c.telephone = txtKhTEL1->text();
    c.email = txtEmaAdr->text();
    c.memo = txtKhMemo->text();
    return c;
}

void ConditionWindow::confirm()
{
    // F2 can be pressed while the cursor is still in the date field. Without this step
    // conditions() could miss what was just typed there.
    imdKhBart->commitTyped();
    m_result = QStringLiteral("SEN");
    done(QDialog::Accepted);
}

// Leaves the entries as they are for the next search. It ends with done() because QDialog's
// reject() is overridden to call this method, and calling it here would never return.
void ConditionWindow::cancel()
{
    m_result = QStringLiteral("CAN");
    done(QDialog::Rejected);
}

void ConditionWindow::clear()
{
    for (widgets::MaskedText *f :
         {txtKhNamH, txtKhNamZ, txtKhZIP1, txtKhZIP2, txtKhADD1, txtKhTEL1, txtEmaAdr, txtKhMemo})
        f->clear();
    // conditions() reads the number, so that is set back to 0 along with the text; 0 is what
    // conditionTexts takes as no birth date.
    imdKhBart->setNumber(0);
    imdKhBart->clear();
}

void ConditionWindow::focusMoved(QWidget *now)
{
    // These are the four fields created as FullWidthOnly. A field added with that kind belongs in
    // this list too, or its hint will not appear.
    const bool han = now == txtKhNamH || now == txtKhNamZ || now == txtKhADD1 || now == txtKhMemo;
    picHelpHan->setVisible(han);
    picHelp2->setVisible(now == imdKhBart);
}

bool ConditionWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The birth date is typed in its era form ("S40.4.12", "昭和40年4月12日"): turn
    // it into the western date the date field takes before the field reads it.
    if (watched == imdKhBart) {
        // The text is converted on leaving the field and on the keys that move on or confirm, not
        // on every key, which would disturb a date half typed.
        bool commit = event->type() == QEvent::FocusOut;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            commit = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down || key == Qt::Key_Up ||
                     key == Qt::Key_Tab || key == Qt::Key_F2;
        }
        if (commit) {
            // "S40.4.12" gives 19650412, written back as "1965/04/12": 19650412 / 10000 is 1965,
            // 196504 % 100 is 4 and 19650412 % 100 is 12. Text that gives no positive number stays
            // as typed.
            const int n = listdates::eraInputToNumber(imdKhBart->text());
            if (n > 0)
                imdKhBart->setText(QStringLiteral("%1/%2/%3")
                                       .arg(n / 10000, 4, 10, QLatin1Char('0'))
                                       .arg(n / 100 % 100, 2, 10, QLatin1Char('0'))
                                       .arg(n % 100, 2, 10, QLatin1Char('0')));
        }
    }
    // The event is passed on rather than swallowed, so the field goes on to handle the same key or
    // focus change with the converted text.
    return QDialog::eventFilter(watched, event);
}

void ConditionWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    pickers::hardCopy(this);
    show();
    QDialog::mouseDoubleClickEvent(event);
}

void ConditionWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window is shown anew for each search, but it is placed only the first time.
    if (!m_placed) {
        m_placed = true;
        widgets::placeFormOnLoad(this, false);
    }
}

// The window has no parent, so closing a caller's window does not destroy it along with its
// entries. If it is deleted all the same, the QPointer turns null and the next call makes a new
// one.
ConditionWindow *conditionWindow()
{
    static QPointer<ConditionWindow> window;
    if (!window)
        window = new ConditionWindow;
    return window;
}

SearchOutcome searchCustomer(Database &db, QWidget *parent)
{
    SearchOutcome out;
    // The result stays "CAN" on every path except the one where a line has been chosen.
    out.result = QStringLiteral("CAN");
    ConditionWindow *cond = conditionWindow();
    cond->exec();
    if (cond->result() != QLatin1String("SEN")) {
        out.chosenMemberNo = g_chosenMemberNo;
        return out;
    }
    pickers::ListLayout layout;
    layout.formName = QStringLiteral("FRM_TBLBRSMJ2");
    layout.pageSize = 20;
    layout.pointSize = 9.75;
    layout.headings << QStringLiteral("SEQ") << QStringLiteral("生年月日");
    layout.hardCopyOnBackground = true;
    // Unlike the condition window, the list lives only for this call, so the chosen key has to be
    // copied out before the return.
    pickers::ListWindow list(layout, parent);
    // When start() returns false the list is not shown and the search ends as cancelled.
    if (list.start(db, searchQuery(cond->conditions()), pickers::designCaption())) {
        list.exec();
        if (list.result() == QLatin1String("SEN")) {
            out.result = QStringLiteral("SEN");
            g_chosenMemberNo = list.chosenKey();
        }
    }
    out.chosenMemberNo = g_chosenMemberNo;
    return out;
}

} // namespace custsearch

custsearch::SearchOutcome SP_SearchCustomer(QWidget *parent) { return custsearch::searchCustomer(SP_Db(), parent); }
