/*
 * Offers existing customers whose member number ends with a given five-character key and returns
 * the one picked. SP_PickFromMemberCandidates queries the lines behind a short notice, then runs
 * MemberCandidateWindow modally and copies its outcome into the returned request. The lines are
 * plain text, and the choice is cut back out of the chosen line, so the line layout and choose()
 * depend on each other. Every way out other than a choice ends as "CAN".
 */
#include "customers/candidates.h"

#include "common/database.h"
#include "common/msgbox.h"
#include "common/textutil.h"
#include "common/widgets.h"
#include "data/tables.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace customers {

// The member number must stay first, because choose() takes the first seven characters of the line
// as the number. Sex code "1" or "2" gives its mark, and any other value, an empty one included,
// gives "？", so the columns after it keep their place.
QString memberCandidateLine(const CustomerRecord &rec)
{
    const QString sex = rec.M1KhSeib == QLatin1String("1")   ? QStringLiteral(" 男")
                        : rec.M1KhSeib == QLatin1String("2") ? QStringLiteral(" 女")
                                                             : QStringLiteral(" ？");
    return rec.M1KaiBan + u' ' + rec.M1MisBan + sex + u' ' + SP_FitToByteWidth(rec.M1KhTEL1, 14) + u' ' +
           SP_FitToByteWidth(rec.M1KhNamZ, 14);
}

QStringList memberCandidateLines(Database &db, const QString &key)
{
    Statement st = db.prepare(QStringLiteral("SELECT * FROM ") + quoteId(tables::customerTable().name) +
                              QStringLiteral(" WHERE M1KaiBan LIKE ? ORDER BY M1KaiBan"));
    // The pattern is a suffix match: key "23456" finds both "0123456" and "0223456". A leading %
    // rules out an index lookup, so all customer numbers are compared.
    st.bind(1, QStringLiteral("%") + key);
    QStringList lines;
    while (st.next())
        lines << memberCandidateLine(SP_GetCustomerRecord(st));
    return lines;
}

MemberCandidateWindow::MemberCandidateWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_TBLBMIM1"));
    setWindowTitle(QStringLiteral("TBLBRST1  一覧からの選択"));
    setModal(true);
    resize(520, 380);
    auto *l1 = new QLabel(QStringLiteral("該当の会員番号はありませんが、下記候補があります。"), this);
    l1->setGeometry(10, 8, 500, 20);
    auto *l2 = new QLabel(QStringLiteral("下記に該当のものがあれば選択してください。"), this);
    l2->setGeometry(10, 30, 500, 20);
    const QStringList headings = {QStringLiteral("会員番号"), QStringLiteral("登録店番"), QStringLiteral("電話番号"),
                                  QStringLiteral("氏名(漢字）")};
    const int xs[] = {12, 80, 150, 290};
    for (int i = 0; i < 4; ++i)
        (new QLabel(headings[i], this))->setGeometry(xs[i], 54, 120, 20);
    lstITIRAN = new QListWidget(this);
    lstITIRAN->setObjectName(QStringLiteral("lstITIRAN"));
    // A fixed-pitch font, so that the fitted fields of the lines stand in columns under the
    // headings.
    lstITIRAN->setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 10));
    lstITIRAN->setGeometry(10, 76, 500, 250);
    lstITIRAN->installEventFilter(this);
    cmdSen = new QPushButton(QStringLiteral("選択"), this);
    cmdSen->setObjectName(QStringLiteral("cmdSen"));
    cmdSen->setToolTip(QStringLiteral("Enter"));
    // Dialog buttons are auto-default otherwise and would react to Enter themselves; here Enter on
    // the list is handled by eventFilter.
    cmdSen->setAutoDefault(false);
    cmdSen->setGeometry(300, 336, 100, 30);
    cmdCAN = new QPushButton(QStringLiteral("閉る"), this);
    cmdCAN->setObjectName(QStringLiteral("cmdCAN"));
    cmdCAN->setToolTip(QStringLiteral("ESC"));
    cmdCAN->setAutoDefault(false);
    cmdCAN->setGeometry(410, 336, 100, 30);
    connect(cmdSen, &QPushButton::clicked, this, &MemberCandidateWindow::choose);
    connect(cmdCAN, &QPushButton::clicked, this, &MemberCandidateWindow::cancel);
    connect(lstITIRAN, &QListWidget::itemDoubleClicked, this, &MemberCandidateWindow::choose);
}

// A list can have a current item that is not selected, so both are checked. Without a selection
// the window stays open after the message.
void MemberCandidateWindow::choose()
{
    QListWidgetItem *item = lstITIRAN->currentItem();
    if (!item || !item->isSelected()) {
        msgbox::show(QStringLiteral("選択されていません"), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        return;
    }
    chosenMember = item->text().left(7);
    result = QStringLiteral("SEN");
    QApplication::processEvents();
    done(QDialog::Accepted);
}

// Ends with done() and not with reject(): reject() is overridden to call this method, so calling
// it here would recurse without end. Through that override, closing the window by its title bar
// also arrives here.
void MemberCandidateWindow::cancel()
{
    result = QStringLiteral("CAN");
    done(QDialog::Rejected);
}

bool MemberCandidateWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstITIRAN && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad. Returning true keeps the
        // list from handling the key as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MemberCandidateWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Placement happens on the first show only, so a later show does not undo a move by the user.
    // The window goes below the centre by 1800 twips, which is 120 pixels at 15 twips per pixel;
    // the screen-half hook runs last and may be unset.
    if (!m_placed) {
        m_placed = true;
        widgets::centreOnScreen(this);
        move(x(), y() + widgets::twips(1800));
        if (widgets::placeOnScreenHalfHook)
            widgets::placeOnScreenHalfHook(this);
    }
}

MemberCandidateRequest SP_PickFromMemberCandidates(const MemberCandidateRequest &request, QWidget *parent)
{
    MemberCandidateRequest r = request;
    // "CAN" is set up front, so the early returns need no result of their own. A key that is not
    // exactly five characters long returns before the database is queried.
    r.result = QStringLiteral("CAN");
    r.chosenMember.clear();
    if (r.key.size() != 5)
        return r;
    QStringList lines;
    {
        // Events are processed once so that the notice is painted before the query blocks the
        // thread. The enclosing block destroys it before the pick window opens.
        QLabel notice(QStringLiteral("一覧準備中"));
        notice.setObjectName(QStringLiteral("ItiJyunB"));
        notice.setAlignment(Qt::AlignCenter);
        notice.resize(200, 60);
        widgets::centreOnScreen(&notice);
        notice.show();
        QApplication::processEvents();
        lines = memberCandidateLines(SP_Db(), r.key);
    }
    // No match looks the same to the caller as a cancelled list.
    if (lines.isEmpty())
        return r;
    QApplication::processEvents();
    MemberCandidateWindow w(parent);
    w.lstITIRAN->addItems(lines);
    w.exec();
    r.result = w.result;
    if (r.result == QLatin1String("SEN"))
        r.chosenMember = w.chosenMember;
    return r;
}

} // namespace customers
