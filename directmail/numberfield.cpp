/*
 * Connects a form's DM number and list order fields with their labels and a list picker.
 * wireCampaignNumberFields sets the fields up and hands focus and click events to
 * OrderFieldFilter, while SP_PickDmFromList reads both fields, lets the user choose and writes the
 * number and its memo back. The pointers in CampaignNumberFields are copied into the filter and
 * the lambdas, so the widgets must live as long as the form.
 */
#include "directmail/numberfield.h"

#include "common/database.h"
#include "common/focus.h"
#include "common/inputcheck.h"
#include "common/msgbox.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "data/pickersform.h"
#include "data/records.h"
#include "directmail/campaign.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace directmail {

namespace {

class OrderFieldFilter : public QObject {
public:
    OrderFieldFilter(QObject *parent, const CampaignNumberFields &f) : QObject(parent), m_f(f) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_f.txtJyunb && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            m_f.picHELP1->setVisible(event->type() == QEvent::FocusIn);
        // A click on a label acts only while the order field is enabled, and is then consumed: the
        // first label enters 1, the second enters 2.
        if ((watched == m_f.lbl1Jyunb || watched == m_f.lbl2Jyunb) && event->type() == QEvent::MouseButtonPress &&
            m_f.txtJyunb->isEnabled()) {
            m_f.txtJyunb->setText(watched == m_f.lbl1Jyunb ? QStringLiteral("1") : QStringLiteral("2"));
            m_f.txtJyunb->setFocus();
            return true;
        }
        return false;
    }

private:
    CampaignNumberFields m_f;
};

} // namespace

void wireCampaignNumberFields(QWidget *form, const CampaignNumberFields &f)
{
    auto *filter = new OrderFieldFilter(form, f);
    for (QObject *o : {static_cast<QObject *>(f.txtJyunb), static_cast<QObject *>(f.lbl1Jyunb),
                       static_cast<QObject *>(f.lbl2Jyunb)})
        o->installEventFilter(filter);
    f.picHELP1->hide();
    f.txtDmmBan->setMaxLength(5);
    f.txtJyunb->setMaxLength(1);
    for (QWidget *w : {static_cast<QWidget *>(f.txtDmmBan), static_cast<QWidget *>(f.txtJyunb)})
        w->setProperty("tag", QStringLiteral("IN"));
    // textEdited fires for typing but not for setText, so the memo set after a pick stays while a
    // typed change clears it.
    QObject::connect(f.txtDmmBan, &QLineEdit::textEdited, form, [f] { f.lblFrmmemo->clear(); });
    QObject::connect(f.txtDmmBan, &QLineEdit::editingFinished, form,
                     [f] { f.txtDmmBan->setText(formatDmNumber(f.txtDmmBan->text())); });
    // A full field moves the focus on, as the shop's other screens do.
    f.txtDmmBan->setAutoTab(true);
    f.txtJyunb->setAutoTab(true);
}

void SP_PickDmFromList(QWidget *form, const CampaignNumberFields &f)
{
    // An order the check refuses stops here with the focus back on the field, before the picker
    // sees it.
    const QString problem = selectionMessage(f.txtJyunb->text(), QStringLiteral("12"), QStringLiteral("NULLNG"));
    if (!problem.isEmpty()) {
        msgbox::show(problem, msgbox::Icon::Critical);
        f.txtJyunb->setFocus();
        return;
    }
    PickerRequest req;
    req.startKey = f.txtDmmBan->text();
    req.mode = SP_ToInt(f.txtJyunb->text());
    const PickerRequest answer = SP_PickFromDmList(req, form);
    // Cancelling leaves the number and the memo as they were.
    if (answer.result == QStringLiteral("CAN")) return;
    f.txtDmmBan->setText(SP_TrimAll(answer.chosenKey));
    f.lblFrmmemo->setText(SP_LookupDmMemo(SP_Db(), f.txtDmmBan->text()).text);
    SP_FocusFirstControl(form);
}

void setInputBack(QWidget *w, bool white)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, white ? QColor(255, 255, 255) : QApplication::palette().color(QPalette::ToolTipBase));
    w->setPalette(p);
}

} // namespace directmail
