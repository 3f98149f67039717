#include "common/addresswarning.h"
#include "common/widgets.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace addresswarning {

int choiceOf(bool opt1, bool opt2)
{
    if (opt1)
        return 1;
    if (opt2)
        return 2;
    return 3;
}

} // namespace addresswarning

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

QFrame *frame(QWidget *parent, const char *name, QRect geometry)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::Box);
    f->setGeometry(geometry);
    return f;
}

QRadioButton *option(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *o = new QRadioButton(text, parent);
    o->setObjectName(QLatin1String(name));
    o->setGeometry(geometry);
    return o;
}

} // namespace

AddressWarningWindow::AddressWarningWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FRM_CHKERR"));
    setWindowTitle(QStringLiteral("(CHKERR) "));
    setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐ明朝"), 10));
    setFixedSize(620, 420);

    QLabel *title = label(this, "Label1", QStringLiteral("メールアドレスの警告"), QRect(20, 12, 580, 30));
    QFont big = font();
    big.setPointSize(14);
    big.setBold(true);
    title->setFont(big);
    label(this, "Label3", QStringLiteral("このメールアドレスは、過去に下記送信エラーになった事があります。"),
          QRect(20, 48, 580, 22));
    m_addr = label(this, "lblADDR", QString(), QRect(40, 74, 560, 24));
    m_addr->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QFrame *details = frame(this, "Picture1", QRect(20, 104, 580, 70));
    label(details, "Label5", QStringLiteral("送信エラー発生日時"), QRect(10, 8, 150, 22));
    m_ymd = label(details, "lblErYMD", QString(), QRect(170, 8, 400, 22));
    label(details, "Label4", QStringLiteral("エラー内容"), QRect(10, 38, 150, 22));
    m_nai = label(details, "lblErNai", QString(), QRect(170, 38, 400, 22));

    QFrame *choices = frame(this, "Picture2", QRect(20, 184, 580, 130));
    m_opt1 = option(choices, "opt1", QStringLiteral("アドレスを修正する。"), QRect(10, 8, 560, 24));
    m_opt2 = option(choices, "opt2", QStringLiteral("アドレスは正常なのでエラーとしない。"), QRect(10, 38, 560, 24));
    m_opt3 = option(choices,
                    "opt3", QStringLiteral("アドレスは正常なのでエラーにせず、さらに以降このアドレスの警告を行わない。"),
                    QRect(10, 68, 560, 24));
    label(choices, "Label2", QStringLiteral("↑次回送信時にエラーになれば警告は復活します。"), QRect(30, 96, 540, 22));
    m_opt1->setChecked(true);

    QFrame *run = frame(this, "picRUN", QRect(20, 324, 580, 80));
    m_f12 = new QPushButton(QStringLiteral("F12:実　行"), run);
    m_f12->setObjectName(QStringLiteral("cmdF12"));
    m_f12->setGeometry(440, 10, 130, 40);
    m_f12->setAutoDefault(false);
    label(run, "Label6", QStringLiteral("処理を選択して F:12 実行をクリックしてください。"), QRect(10, 20, 420, 22));
    connect(m_f12, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    auto *preview = new widgets::KeyPreview(this);
    preview->bind(Qt::Key_F12, m_f12);
}

int AddressWarningWindow::choice() const
{
    return addresswarning::choiceOf(m_opt1->isChecked(), m_opt2->isChecked());
}

void AddressWarningWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_placed) {
        widgets::placeFormOnLoad(this, true);
        m_placed = true;
    }
}

void AddressWarningWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AddressWarningWindow::closeEvent(QCloseEvent *event)
{
    // The window has no close box; F12 is its way out for the user.
    if (event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

AddressWarningWindow *addressWarningWindow()
{
    static QPointer<AddressWarningWindow> w; // the program's end may unload it
    if (!w)
        w = new AddressWarningWindow;
    return w;
}

int SP_ShowAddressWarning(const QString &address, const QString &errorTime, const QString &errorKind)
{
    AddressWarningWindow *w = addressWarningWindow();
    w->lblADDR()->setText(address);
    w->lblErYMD()->setText(errorTime);
    w->lblErNai()->setText(errorKind);
    w->exec();
    return w->choice();
}
