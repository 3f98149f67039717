/*
 * Keeps the user informed while a long run blocks the event loop, by processing events on the spot
 * so that the windows paint. The constructor opens the wait window and startProgress the progress
 * window, which leaves the wait window up unless closeWait came first. setCaption and progress do
 * nothing until startProgress has run.
 */
#include "customers/runwindows.h"

#include "common/waitwindow.h"
#include "selection/extractionwait.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace customers {

RunWindows::RunWindows() : m_wait(std::make_unique<selection::ExtractionWaitWindow>())
{
    m_wait->show();
    QApplication::processEvents();
}

RunWindows::~RunWindows()
{
    closeWait();
    if (m_progress)
        closeProgressWindow();
}

selection::ExtractionOptions RunWindows::extraction(selection::ExtractionOptions options)
{
    selection::ExtractionWaitWindow *w = m_wait.get();
    // The step goes to the wait window, then to the caller's own onStep. w is a bare pointer into
    // m_wait, so the returned options must not outlive this object.
    options.onStep = [w, next = options.onStep](const QString &step) {
        if (w)
            w->showStep(step);
        if (next)
            next(step);
    };
    return options;
}

void RunWindows::closeWait()
{
    if (!m_wait)
        return;
    m_wait->hide();
    QApplication::processEvents();
}

void RunWindows::startProgress(const QString &caption)
{
    KEIKADS2 &w = progressWindow();
    m_progress = true;
    resetPrintProgress();
    w.lblKensu->clear();
    w.proBAR->setValue(0);
    w.proBAR->show();
    w.lblKey->setText(caption);
    w.show();
    w.raise();
    QApplication::processEvents();
}

void RunWindows::setCaption(const QString &caption)
{
    if (!m_progress)
        return;
    KEIKADS2 &w = progressWindow();
    w.lblKey->setText(caption);
    w.lblKensu->clear();
    QApplication::processEvents();
}

void RunWindows::progress(qint32 done, qint32 total)
{
    if (m_progress)
        SP_ShowPrintProgress(done, total);
}

} // namespace customers
