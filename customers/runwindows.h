#pragma once
// The windows of a long run of the export and the bulk deletion: the wait
// window "抽出中" while the customers are selected, then the progress window
// with its caption ("取りだし中", "削除中", "最終処理中") and count. Both go
// when the run object goes, also when the run fails.
#include "selection/extraction.h"

#include <QString>
#include <memory>

namespace selection {
class ExtractionWaitWindow;
}

namespace customers {

class RunWindows {
public:
    RunWindows();  // shows the wait window
    ~RunWindows(); // closes both windows
    RunWindows(const RunWindows &) = delete;
    RunWindows &operator=(const RunWindows &) = delete;

    // Extraction options whose steps show in the wait window.
    selection::ExtractionOptions extraction(selection::ExtractionOptions options = {});
    void closeWait();
    // Shows the progress window: count empty, bar at 0, the caption.
    void startProgress(const QString &caption);
    // A new caption with the count emptied (the last step of a run).
    void setCaption(const QString &caption);
    void progress(qint32 done, qint32 total);

private:
    std::unique_ptr<selection::ExtractionWaitWindow> m_wait;
    bool m_progress = false;
};

} // namespace customers
