/*
 * Fills the mail address of the customer edit screen from a reception number. planForNumber judges
 * the typed number: it is refused with a message, taken at once, or handed to a modal list window
 * where a line is double-clicked. That window is reused, so the caller resets its settings, target
 * form, result and texts before each exec. The result string, not the dialog code, then decides
 * which field gets the focus.
 */
#include "data/receptionpickform.h"
#include "common/focus.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace receptionpick {

int ReceptionTakenFlag = 0;

namespace {

// Searches the form's children by object name, so the form's class need not be known here. Gives
// nullptr for a null form or an unknown name, which callers test before touching the text.
QLineEdit *editField(QWidget *form, const char *name)
{
    return form ? form->findChild<QLineEdit *>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

ListWindow::ListWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_TAVA0107"));
    setWindowTitle(QStringLiteral("(TAVA0107) "));
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *label1 = new QLabel(QStringLiteral("受付番号"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    lblMGT = new QLabel(this);
    lblMGT->setObjectName(QStringLiteral("lblMGT"));
    top->addWidget(label1);
    top->addWidget(lblMGT);
    top->addStretch(1);
    outer->addLayout(top);
    lblNiyo = new QLabel(this);
    lblNiyo->setObjectName(QStringLiteral("lblNiyo"));
    lblNiyo->setWordWrap(true);
    outer->addWidget(lblNiyo);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 10));
    List1->setMinimumSize(widgets::twips(13500), widgets::twips(4500));
    outer->addWidget(List1);
    const char *legends[][2] = {{"受付日時", "お客様からのメールを受信した日時"},
                                {"受付完了日時", "お客様へ登録番号を送信した日時"},
                                {"登録日時", "受付番号を修正入力で会員番号へ設定した日時"},
                                {"会員番号", "受付番号を修正入力で設定した時の会員番号"}};
    for (const auto &l : legends) {
        auto *label = new QLabel(QString::fromUtf8(l[0]) + QStringLiteral("　") + QString::fromUtf8(l[1]), this);
        label->setObjectName(QStringLiteral("Label2"));
        outer->addWidget(label);
    }
    auto *pic1 = new QWidget(this);
    pic1->setObjectName(QStringLiteral("pic1"));
    auto *buttons = new QHBoxLayout(pic1);
    auto button = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), pic1);
        b->setObjectName(QString::fromLatin1(name));
        // QDialog lets Enter press an auto-default button; switching that off keeps Enter from
        // starting a display or closing the list.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    cmdDisp1 = button("cmdDisp1", "有効期限内のもので未設定のものを表示");
    cmdDisp2 = button("cmdDisp2", "有効期限内のものを全て表示");
    cmdDisp3 = button("cmdDisp3", "有効期限を２倍にして全て表示");
    cmdESC = button("cmdESC", "ESC:閉じる");
    outer->addWidget(pic1);

    connect(cmdDisp1, &QPushButton::clicked, this, [this] { display(1); });
    connect(cmdDisp2, &QPushButton::clicked, this, [this] { display(2); });
    connect(cmdDisp3, &QPushButton::clicked, this, [this] { display(3); });
    connect(cmdESC, &QPushButton::clicked, this, &ListWindow::escape);
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { takeChosen(); });
}

void ListWindow::display(int which)
{
    // Cleared first, so that a failed read leaves an empty list and not the lines of the previous
    // display.
    List1->clear();
    QString error;
    const QStringList lines = displayLines(which, m_settings, QDate::currentDate(), &error);
    if (!error.isEmpty()) {
        msgbox::show(error, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), this);
        return;
    }
    List1->addItems(lines);
    // SP_SelectReceptionLine
    const int row = lineOfNumber(lines, lblMGT->text());
    if (row >= 0) {
        List1->clearSelection();
        List1->setCurrentRow(row);
    }
}

void ListWindow::takeChosen()
{
    QListWidgetItem *item = List1->currentItem();
    // An item can be current without being selected, so both are checked.
    if (!item || !item->isSelected()) {
        msgbox::show(QStringLiteral("選択していません。"), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        return;
    }
    const TakenLine t = takeLine(item->text());
    if (t.result != QLatin1String("OK")) {
        msgbox::show(t.message, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        return;
    }
    ReceptionTakenFlag = 1;
    if (QLineEdit *mgt = editField(editForm, "txtMgt"))
        mgt->setText(t.number);
    if (QLineEdit *adr = editField(editForm, "txtEmaAdr"))
        adr->setText(t.address);
    pickResult = QStringLiteral("OK");
    hide();
    done(QDialog::Accepted);
}

void ListWindow::escape()
{
    // reject() is overridden to land here, so the Esc key and the window's close box also record
    // CAN. done() is called directly because reject() would come straight back to this method.
    pickResult = QStringLiteral("CAN");
    done(QDialog::Rejected);
}

void ListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window is reused, so it is placed at its first showing only and later ones leave its
    // position alone.
    if (!m_placed) {
        m_placed = true;
        widgets::placeFormOnLoad(this, true);
    }
}

ListWindow *listWindow()
{
    // Without a parent the window outlives the edit forms that use it. QPointer turns null if it
    // is deleted, and the next call then builds a new one.
    static QPointer<ListWindow> window;
    if (!window)
        window = new ListWindow;
    return window;
}

void takeAddressByReceptionNumber(QWidget *editForm, const CollectionSettings &s)
{
    QLineEdit *mgt = editField(editForm, "txtMgt");
    QLineEdit *adr = editField(editForm, "txtEmaAdr");
    const NumberPlan plan = planForNumber(mgt ? mgt->text() : QString(), s);
    if (plan.action == NumberPlan::Refuse) {
        SP_FocusIfEnabled(mgt);
        msgbox::show(plan.message, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), editForm);
        return;
    }
    // Take writes the address alone, since the number already stands in its field; a pick from the
    // list writes both.
    if (plan.action == NumberPlan::Take) {
        ReceptionTakenFlag = 1;
        if (adr)
            adr->setText(plan.address);
        SP_FocusIfEnabled(adr);
        return;
    }
    ListWindow *w = listWindow();
    w->setSettings(s);
    w->editForm = editForm;
    // The reused window may still hold OK from an earlier pick, so each call starts from CAN.
    w->pickResult = QStringLiteral("CAN");
    w->lblMGT->setText(plan.number);
    w->lblNiyo->setText(plan.explanation);
    w->List1->clear();
    // display reads the settings and the number label, so it comes after both are set. Without
    // fillList the window opens with an empty list.
    if (plan.fillList)
        w->display(1);
    w->exec();
    SP_FocusIfEnabled(w->pickResult == QLatin1String("OK") ? adr : mgt);
}

} // namespace receptionpick

void SP_TakeAddressByReceptionNumber(QWidget *editForm)
{
    const tav::MailPackSettings pack = tav::SP_LoadMailPackSettings();
    receptionpick::takeAddressByReceptionNumber(editForm, {pack.collectionId, pack.validityDays});
}
