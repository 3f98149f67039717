#pragma once
// Watches the wait and progress windows of a run: which were shown, and the
// captions the progress window showed.
#include "common/waitwindow.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStringList>

class WindowWatch : public QObject {
public:
    WindowWatch() { qApp->installEventFilter(this); }
    ~WindowWatch() override { qApp->removeEventFilter(this); }
    QStringList shown;    // objectNames, in the order they were shown
    QStringList captions; // lblKey texts of KEIKADS2 as they changed

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            const QString name = o->objectName();
            if ((name == QLatin1String("Tyu_OMatI") || name == QLatin1String("KEIKADS2")) &&
                (shown.isEmpty() || shown.last() != name))
                shown << name;
            if (name == QLatin1String("KEIKADS2")) { // whole at its showing
                m_progress = static_cast<QWidget *>(o);
                m_key = static_cast<KEIKADS2 *>(o)->lblKey;
            }
        }
        // Events also come while the window is being destroyed: it is then no
        // longer a KEIKADS2, and it is hidden before its labels go.
        if (m_progress && m_progress->isVisible() && m_key) {
            const QString c = m_key->text();
            if (captions.isEmpty() || captions.last() != c)
                captions << c;
        }
        return false;
    }

private:
    QPointer<QWidget> m_progress;
    QPointer<QLabel> m_key;
};
