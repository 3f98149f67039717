#include "menus/sendstatus.h"
#include "common/csv.h"

#include <QLabel>

ScheduledSendStatus computeScheduledSendStatus(const ScheduledSendSources &src)
{
    ScheduledSendStatus st;
    const QString state = src.dispatchState();
    if (state == QLatin1String("MTI")) {
        st.jsVisible = true;
        st.jsTextChanged = true;
        st.jsText = src.autoSendRunning() == 1 ? QStringLiteral("時刻指定送信にてメール送信中")
                                               : QStringLiteral("時刻指定送信処理待ち中");
    } else if (state == QLatin1String("GAM") || state == QLatin1String("DNS") || state == QLatin1String("END") ||
               state == QLatin1String("LER") || state == QLatin1String("REC")) {
        st.jsVisible = true;
    }
    // Timed sending ended ("NRN": the recovery, the screen's forced end, the
    // last retry) while a requested entry still waits: only F12 sends it.
    const bool ended = state == QLatin1String("NRN");
    if (!st.jsVisible && !ended)
        return st;
    // Nothing would ever move the chain on again: the shop is told how to start it afresh.
    const auto stopped = [&st](const QString &howToRestart) {
        st.jsVisible = true;
        st.jsTextChanged = true;
        st.jsText = QStringLiteral("時刻指定送信が停止しています。");
        st.erVisible = true;
        st.erText = howToRestart;
        return st;
    };
    // The way there is named by the captions the shop clicks: the main menu's
    // item, the send screen's button, the timed-send list's button.
    if (src.stalled && src.stalled())
        return stopped(QStringLiteral("「メール送信」→「F4:時刻指定送信の起動」の「処理の復旧」で復旧してください。"));
    // The dispatcher died, or timed sending ended, while an entry waits: F12 of the timed-send list starts it again.
    if ((state == QLatin1String("MTI") || ended) && src.waitStopped && src.waitStopped())
        return stopped(QStringLiteral("「メール送信」→「F4:時刻指定送信の起動」の「F12:実行/状態変更」で再開してください。"));
    if (ended)
        return st;

    const qint32 retry = src.retryCount();
    if (retry != 0) {
        st.erVisible = true;
        st.erText = QStringLiteral("接続エラー発生中 再試行 ") + QString::number(retry) + QStringLiteral("回目");
        return st;
    }

    const QStringList waiting = src.waitingEntries();
    if (waiting.isEmpty())
        return st;
    // The earliest date and time wins; of equal ones the later line in the file.
    QString best = QStringLiteral("9999/99/9999:99");
    QString bestDate, bestTime;
    for (const QString &line : waiting) {
        const QStringList f = splitCsvFields(line);
        const QString date = f.value(3), time = f.value(4);
        const QString key = date + time;
        if (key <= best) {
            best = key;
            bestDate = date;
            bestTime = time;
        }
    }
    st.erVisible = true;
    st.erText = QStringLiteral("次回送信予定:") + bestDate + QLatin1Char(' ') + bestTime;
    return st;
}

void applyScheduledSendStatus(const ScheduledSendStatus &status, QLabel *lblJs, QLabel *lblER)
{
    if (lblJs) {
        if (status.jsTextChanged)
            lblJs->setText(status.jsText);
        lblJs->setVisible(status.jsVisible);
    }
    if (lblER) {
        if (status.erVisible)
            lblER->setText(status.erText);
        lblER->setVisible(status.erVisible);
    }
}
