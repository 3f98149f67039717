#pragma once
// The small "抽出中" window shown while an extraction runs: its label follows
// the engine's steps ("Step  1" ... "Step  8").
#include "selection/extraction.h"

#include <QWidget>

class QLabel;

namespace selection {

class ExtractionWaitWindow : public QWidget {
public:
    explicit ExtractionWaitWindow(QWidget *parent = nullptr);
    void showStep(const QString &step);
    QLabel *stepLabel() const { return m_step; }

private:
    QLabel *m_step;
};

// SP_RunExtraction with the wait window up; the window goes when the run ends,
// also when it fails (the error then passes on to the caller). onStep of the
// options is still called after the window has shown the step.
ExtractionResult SP_RunExtractionWithWindow(Database &db, const QString &action, const ConditionRecord &record,
                                            const QString &listPath, const QString &sampling, qint32 wanted,
                                            const ExtractionOptions &options = ExtractionOptions());

} // namespace selection
