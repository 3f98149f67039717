/*
 * Runs the extraction as one blocking call and keeps a small window up to date meanwhile. The
 * engine's step callback is wrapped so that a step first updates the label, then lets Qt repaint,
 * and then reaches the caller's own callback.
 */
#include "selection/extractionwait.h"

#include "common/widgets.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

namespace selection {

ExtractionWaitWindow::ExtractionWaitWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Tyu_OMatI"));
    setWindowTitle(QStringLiteral("抽出中"));
    setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 12));
    auto *layout = new QVBoxLayout(this);
    auto *msg = new QLabel(QStringLiteral("現在処理中です。"), this);
    msg->setObjectName(QStringLiteral("msg"));
    m_step = new QLabel(QStringLiteral("件数"), this);
    m_step->setObjectName(QStringLiteral("lblKen"));
    layout->addWidget(msg);
    layout->addWidget(m_step);
    resize(widgets::twips(4200), widgets::twips(1500));
    widgets::centreOnScreen(this);
}

void ExtractionWaitWindow::showStep(const QString &step)
{
    m_step->setText(step);
    // The extraction holds this thread, so without handling pending events here the new text would
    // not be painted during the run.
    QApplication::processEvents();
}

ExtractionResult SP_RunExtractionWithWindow(Database &db, const QString &action, const ConditionRecord &record,
                                            const QString &listPath, const QString &sampling, qint32 wanted,
                                            const ExtractionOptions &options)
{
    // A window left over after a failed run would stay on screen for nothing.
    auto window = std::make_unique<ExtractionWaitWindow>();
    window->show();
    QApplication::processEvents();
    ExtractionOptions withWindow = options;
    ExtractionWaitWindow *w = window.get();
    // The raw pointer is good for the whole run because window outlives the call below; the
    // caller's callback is copied in and may be empty, hence the test.
    withWindow.onStep = [w, next = options.onStep](const QString &step) {
        w->showStep(step);
        if (next)
            next(step);
    };
    return SP_RunExtraction(db, action, record, listPath, sampling, wanted, withWindow);
}

} // namespace selection
