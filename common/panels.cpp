/*
 * Puts two small frames in the top right corner of a form, one naming the printer output port and
 * one marking debug mode. addPanels builds both hidden and installs the click filter, applyPanels
 * fills in the port and sets visibility from the settings in tav::ctx(), and a press on the form's
 * background runs togglePanels. The frames are found again by object name, so the names given in
 * addPanels must match the later lookups; a form lacking a frame is passed over.
 */
#include "common/panels.h"
#include "common/context.h"
#include "common/textutil.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

namespace panels {
namespace {

QLabel *redBold(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(255, 0, 0));
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A press on the form itself (not taken by one of its controls).
class BackgroundToggle : public QObject {
public:
    // The form is also the parent, so the filter is deleted along with it.
    explicit BackgroundToggle(QWidget *form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form && event->type() == QEvent::MouseButtonPress)
            togglePanels(m_form);
        // False lets the press go on to the form's own handling.
        return false;
    }

private:
    QWidget *m_form;
};

} // namespace

QString fullWidthPort(const QString &port)
{
    return textutil::toFullWidth(port);
}

// The comparison is exact: an empty port or "lpt" still shows the frame.
bool showsOutputPanel(const QString &outputPort) { return outputPort != QLatin1String("LPT"); }
bool showsDebugPanel(qint16 debugSwitch) { return debugSwitch == 1; }

void addPanels(QWidget *form)
{
    auto *out = new QFrame(form);
    out->setObjectName(QStringLiteral("pnlOUT"));
    out->setFrameShape(QFrame::Panel);
    auto *lo = new QHBoxLayout(out);
    lo->setContentsMargins(4, 2, 4, 2);
    auto *caption = new QLabel(QStringLiteral("ﾌﾟﾘﾝﾀｰ出力先"), out);
    caption->setObjectName(QStringLiteral("Label2"));
    lo->addWidget(caption);
    QLabel *port = redBold(QString(), out);
    port->setObjectName(QStringLiteral("lblOUT"));
    lo->addWidget(port);
    // Placed from the form's width at this moment: 800 wide gives x from 600 to 790.
    out->setGeometry(form->width() - 200, 4, 190, 24);
    out->hide();

    auto *dbg = new QFrame(form);
    dbg->setObjectName(QStringLiteral("pnlDEBUG"));
    dbg->setFrameShape(QFrame::Panel);
    auto *ld = new QHBoxLayout(dbg);
    ld->setContentsMargins(4, 2, 4, 2);
    QLabel *debug = redBold(QStringLiteral("デバッグモード"), dbg);
    debug->setObjectName(QStringLiteral("Label4"));
    ld->addWidget(debug);
    dbg->setGeometry(form->width() - 200, 30, 190, 24);
    dbg->hide();
    toggleOnBackgroundClick(form);
}

void toggleOnBackgroundClick(QWidget *form)
{
    // A second filter on the same form would toggle twice per press and cancel itself out.
    form->installEventFilter(new BackgroundToggle(form));
}

void applyPanels(QWidget *form)
{
    const tav::SystemSettings &s = tav::ctx().settings;
    if (auto *out = form->findChild<QWidget *>(QStringLiteral("pnlOUT"))) {
        if (auto *port = out->findChild<QLabel *>(QStringLiteral("lblOUT")))
            port->setText(fullWidthPort(s.outputPort));
        out->setVisible(showsOutputPanel(s.outputPort));
    }
    if (auto *dbg = form->findChild<QWidget *>(QStringLiteral("pnlDEBUG")))
        dbg->setVisible(showsDebugPanel(s.debugSwitch));
}

void togglePanels(QWidget *form)
{
    const tav::SystemSettings &s = tav::ctx().settings;
    if (auto *out = form->findChild<QWidget *>(QStringLiteral("pnlOUT"))) {
        // isVisibleTo ignores whether the form itself is on screen yet.
        if (out->isVisibleTo(form))
            out->hide();
        else if (showsOutputPanel(s.outputPort))
            out->show();
    }
    // Judged apart from the output frame: with port "LPT" and switch 1, presses flip only this
    // one.
    if (auto *dbg = form->findChild<QWidget *>(QStringLiteral("pnlDEBUG"))) {
        if (dbg->isVisibleTo(form))
            dbg->hide();
        else if (showsDebugPanel(s.debugSwitch))
            dbg->show();
    }
}

} // namespace panels
