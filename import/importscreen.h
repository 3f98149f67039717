/*
 * Gives the import's windows a common base class with title, panels, key handling and first
 * placement, and fills a tree list with preview rows. Controls made through button are wired to
 * keys by their object names, so a name decides what F12 and Esc do.
 */
#pragma once
// The frame every screen of the customer import shares: caption, title band,
// panels, the hard-copy symbol, F12 and Esc on their buttons, placement at the
// first showing; and the preview list of a file's first lines.
#include "import/custimportdef.h"

#include "common/formkit.h"
#include "common/frame.h"
#include "common/panels.h"
#include "common/widgets.h"
#include "printing/hardcopy.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <functional>

namespace custimport {

// Handlers run inside this call, so the caller's state may have changed when it returns.
inline void events(int n = 1)
{
    for (int i = 0; i < n; ++i)
        QApplication::processEvents();
}

class ImportScreen : public QWidget {
public:
    ImportScreen(const QString &name, const QString &code, const QString &title, int w, int h)
    {
        setObjectName(name);
        setWindowTitle(QStringLiteral("(%1) ").arg(code));
        setFixedSize(w, h);
        setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 10));
        // The hard-copy picture sits before the title, clear of the buttons along the bottom.
        auto *t = label(title, QRect(48, 8, w - 268, 24), QStringLiteral("lblTitle"));
        QFont f = t->font();
        f.setBold(true);
        t->setFont(f);
        panels::addPanels(this);
        printing::addHardCopyImage(this, this, QRect(8, 4, 32, 32));
        // Has to exist before the first call of button or bindKey, as both use m_keys.
        m_keys = new widgets::KeyPreview(this);
        // Esc is consumed only once a button named cmdEsc exists; other keys are passed on.
        m_keys->handler = [this](QKeyEvent *e) {
            if (e->key() == Qt::Key_Escape && m_esc) {
                widgets::pressFunctionButton(m_esc);
                return true;
            }
            return false;
        };
    }
    QLabel *label(const QString &text, const QRect &g, const QString &name = {})
    {
        auto *l = kit::label(this, name, text, g);
        l->setWordWrap(true);
        return l;
    }
    QPushButton *button(const QString &name, const QString &text, const QRect &g, const std::function<void()> &fn,
                        bool functionKey = true)
    {
        auto *b = kit::button(this, name, text, g);
        // fn is copied into the connection, so it may be a temporary, but whatever it captures by
        // reference must outlive the button.
        connect(b, &QPushButton::clicked, b, [fn] { tav::guarded(fn); });
        if (name == QLatin1String("cmdF12") && functionKey)
            m_keys->bind(Qt::Key_F12, b);
        if (name == QLatin1String("cmdEsc"))
            m_esc = b;
        return b;
    }
    void bindKey(int key, QPushButton *b) { m_keys->bind(key, b); }

protected:
    void showEvent(QShowEvent *e) override
    {
        QWidget::showEvent(e);
        // showEvent comes with every showing; the flag keeps a window that was moved from being
        // placed again.
        if (!m_placed) {
            m_placed = true;
            panels::applyPanels(this);
            widgets::placeFormOnLoad(this, true);
        }
    }

private:
    widgets::KeyPreview *m_keys;
    QPushButton *m_esc = nullptr;
    bool m_placed = false;
};

inline void fillPreview(QTreeWidget *list, const CsvPreview &p)
{
    list->clear();
    // At least one column is kept when the preview has no headers.
    list->setColumnCount(qMax(1, int(p.headers.size())));
    list->setHeaderLabels(p.headers);
    // The tree takes ownership of the items, and clear deletes them at the next filling.
    for (const QStringList &row : p.rows)
        list->addTopLevelItem(new QTreeWidgetItem(row));
}

} // namespace custimport
