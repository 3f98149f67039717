#include "email/mailforms.h"
#include "common/context.h"
#include "common/database.h"
#include "common/installer.h"
#include "common/focus.h"
#include "common/formkit.h"
#include "common/inputcheck.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/panels.h"
#include "common/widgets.h"
#include "printing/hardcopy.h"
#include "data/pickersform.h"
#include "data/records.h"

#include <QApplication>
#include <QGroupBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace email {

MailForm::MailForm(const QString &objectName, const QString &caption, int width, int height)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    resize(width, height);
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(width - 44, 40, 32, 32));
}

void MailForm::place()
{
    widgets::placeFormOnLoad(this, true);
    panels::applyPanels(this);
}

QString boxText(const QPlainTextEdit *box)
{
    return box->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void setBoxText(QPlainTextEdit *box, const QString &crlfText)
{
    box->setPlainText(QString(crlfText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

bool openExportedFile(QWidget *owner, const QString &path)
{
    const qint16 r = SP_ShellExecute(owner, path, QString(), QString());
    if (r > 32)
        return true;
    msgbox::show(QString::number(r) + QStringLiteral(" ファイルを開けません \r関連づけされたプログラムが無いためとりだせません"));
    return false;
}

QString faqPageAddress()
{
    return installer::supportAddress(tav::ctx().paths.settingsFolder) + QStringLiteral(".htm");
}

namespace {

class FaqClick : public QObject {
public:
    FaqClick(QWidget *form, QLabel *label) : QObject(label), m_form(form), m_label(label)
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_label || event->type() != QEvent::MouseButtonRelease)
            return false;
        const QString caption = m_label->text();
        m_label->setText(QStringLiteral("準備中"));
        m_label->repaint();
        SP_ShellExecute(m_form, faqPageAddress(), QString(), QString());
        m_label->setText(caption);
        return true;
    }

private:
    QWidget *m_form;
    QLabel *m_label;
};

} // namespace

QLabel *faqLabel(QWidget *form, const QRect &at)
{
    QLabel *l = kit::label(form, QStringLiteral("lblFAQ"), QStringLiteral("OnLineでＦＡＱをみる"), at);
    l->setCursor(Qt::PointingHandCursor);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    new FaqClick(form, l);
    return l;
}

void paintInfoBackground(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
    w->setPalette(pal);
}

namespace {

// Shows the hint while the order field has the focus.
class FocusHint : public QObject {
public:
    FocusHint(QWidget *field, QWidget *hint) : QObject(field), m_hint(hint) { field->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusIn)
            m_hint->show();
        else if (e->type() == QEvent::FocusOut)
            m_hint->hide();
        return false;
    }

private:
    QWidget *m_hint;
};

// A label that puts its value into a field when clicked.
class ValueLabel : public QObject {
public:
    ValueLabel(QLabel *label, QLineEdit *field, const QString &value)
        : QObject(label), m_field(field), m_value(value)
    {
        label->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && m_field->isEnabled()) {
            m_field->setText(m_value);
            m_field->setFocus();
        }
        return false;
    }

private:
    QLineEdit *m_field;
    QString m_value;
};

} // namespace

MailNumberRow addMailNumberRow(QWidget *form, const QString &numberName, int left, int top)
{
    MailNumberRow r;
    kit::label(form, QString(), QStringLiteral("メール番号"), QRect(left, top + 4, 80, 20));
    r.number = kit::input(form, numberName, 5, QRect(left + 84, top, 70, 26));
    r.number->setAutoTab(true);
    r.subject = kit::label(form, QStringLiteral("lblFrmmemo"), QString(), QRect(left + 160, top, 360, 26));
    r.subject->setFrameShape(QFrame::Panel);
    r.subject->setFrameShadow(QFrame::Sunken);
    auto *frame = kit::frame(form, QString(), QStringLiteral("索引リストからの選択"), QRect(left, top + 36, 520, 64));
    r.order = kit::input(frame, QStringLiteral("txtJyunb"), 1, QRect(12, 26, 30, 26));
    r.order->setAutoTab(true);
    auto *l1 = kit::label(frame, QStringLiteral("lbl1Jyunb"), QStringLiteral("1:先頭から"), QRect(50, 30, 90, 20));
    auto *l2 = kit::label(frame, QStringLiteral("lbl2Jyunb"), QStringLiteral("2:指定番号以降"), QRect(144, 30, 120, 20));
    r.pick = kit::button(frame, QStringLiteral("cmdF2"), QStringLiteral("F2:一覧表示"), QRect(390, 22, 120, 32));
    auto *help = kit::label(form, QStringLiteral("picHELP1"), QStringLiteral("内の言葉をｸﾘｯｸするとその値を入力できます"),
                            QRect(left + 12, top + 102, 360, 20));
    help->hide();
    r.orderHelp = help;
    new FocusHint(r.order, help);
    new ValueLabel(l1, r.order, QStringLiteral("1"));
    new ValueLabel(l2, r.order, QStringLiteral("2"));
    QObject::connect(r.number, &QLineEdit::textEdited, r.subject, [s = r.subject] { s->clear(); });
    QObject::connect(r.number, &QLineEdit::editingFinished, r.number, [n = r.number] {
        n->setText(QStringLiteral("%1").arg(SP_ToLong(n->text()), 5, 10, QLatin1Char('0')));
    });
    return r;
}

void showMailSubject(const MailNumberRow &row)
{
    row.subject->setText(SP_TrimAll(SP_LookupMailMemo(SP_Db(), row.number->text()).text));
}

bool pickMailNumber(QWidget *form, const MailNumberRow &row)
{
    if (SP_CheckSelection(row.order, QStringLiteral("12"), QString()) != QLatin1String("OK"))
        return false;
    PickerRequest req;
    req.startKey = row.number->text();
    req.mode = qint16(SP_ToInt(row.order->text()));
    const PickerRequest got = SP_PickFromMailList(req, form);
    if (got.result == QLatin1String("CAN"))
        return false;
    row.number->setText(got.chosenKey);
    showMailSubject(row);
    SP_FocusFirstControl(form);
    return true;
}

MobilePreviews addMobilePreviews(QWidget *form, QPlainTextEdit *body, int left, int top)
{
    MobilePreviews p;
    kit::label(form, QString(), QStringLiteral("中 １３行"), QRect(left, top, 180, 18));
    p.medium = new QPlainTextEdit(form);
    p.medium->setObjectName(QStringLiteral("txtKeitai01"));
    p.medium->setGeometry(kit::tw(left * 15, (top + 20) * 15, 2700, 3105));
    p.medium->setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 11));
    kit::label(form, QString(), QStringLiteral("小 １６行"), QRect(left, top + 20 + 3105 / 15 + 6, 180, 18));
    p.small = new QPlainTextEdit(form);
    p.small->setObjectName(QStringLiteral("txtKeitai02"));
    p.small->setGeometry(kit::tw(left * 15, (top + 46 + 3105 / 15) * 15, 2700, 3105));
    p.small->setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 9));
    for (QPlainTextEdit *e : {p.medium, p.small}) {
        e->setReadOnly(true);
        paintInfoBackground(e);
    }
    QObject::connect(body, &QPlainTextEdit::textChanged, p.medium, [body, p] {
        p.medium->setPlainText(body->toPlainText());
        p.small->setPlainText(body->toPlainText());
    });
    return p;
}

} // namespace email
