/*
 * Turns check marks into entry states in the stored schedule, puts entries left in state 3 back to
 * state 2, and copies the schedule file out. Changes to the schedule are handed to updateSchedule
 * as functions from the old schedule to the new one. The dispatch state is kept apart from it and
 * decides whether a sender has to be started.
 */
#include "email/timedsendlist.h"
#include "email/autosendstate.h"
#include "email/mailsend.h"
#include "email/sendlog.h"
#include "common/context.h"
#include "common/textfile.h"

#include <QDir>
#include <QFile>

namespace email {

bool SP_ApplyTimedSendRequests(const QList<QPair<QString, bool>> &entries, const QDateTime &now)
{
    const QString stamp = now.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    updateSchedule([&](const ::Schedule &s) {
        ::Schedule out = s;
        // Each entry is applied to the result of the one before, so all the marks go in as a
        // single update.
        for (const auto &[number, checked] : entries)
            out = SP_SetScheduleEntryState(out, number, checked ? QStringLiteral("2") : QStringLiteral("1"),
                                           (checked ? QStringLiteral("送信リクエスト中 ") : QStringLiteral("送信実行待ち解除 ")) +
                                               stamp);
        return out;
    });
    const QString state = SP_ReadDispatchState();
    bool start = true;
    if (state == QLatin1String("MTI"))
        start = true;
    else if (SP_IsTimedRunEnd(state))
        start = false; // the auto-sender that is finishing starts it
    else
        SP_WriteDispatchState(QStringLiteral("MTI"));
    // Reached from all three branches. A state of MTI is left as it is and still answers true;
    // only a run at its end answers false.
    SP_ResetRetryCount();
    return start;
}

QString SP_RecoverTimedSend()
{
    if (SP_IsAutoSendRunning() == 1)
        return QStringLiteral("自動送信処理が起動中です。この処理は行えません");
    // A sender that never reported its end (killed, or it could not start)
    // left its run in the send log without an end line.
    const bool cutOff = SP_ReadDispatchState() == QLatin1String("MTI")
                        && !SP_SelectScheduleEntriesByState(SP_LoadSchedule(tav::ctx().paths.sendSchedule),
                                                            QStringLiteral("3"))
                                .isEmpty();
    // cutOff had to be worked out before this point: the next two steps overwrite the MTI state
    // and the entries in state 3 that it is read from.
    SP_WriteDispatchState(QStringLiteral("NRN"));
    updateSchedule([](const ::Schedule &s) { return SP_ChangeScheduleState(s, QStringLiteral("3"), QStringLiteral("2")); });
    if (cutOff)
        SP_AppendSendLogSingleLine(QStringLiteral("終了状態：送信が途中で止まったため処理の復旧で終了"));
    return {};
}

TimedLogExport SP_ExportTimedSendLog()
{
    QFile source(tav::ctx().paths.sendSchedule);
    if (!source.open(QIODevice::ReadOnly))
        return {{}, QString::number(int(source.error())) + QLatin1Char(' ') + source.errorString() +
                        QStringLiteral(" \rログファイルを取り出せません")};
    const QString target = QDir(exportFolder()).filePath(QStringLiteral("ルモメール指定時刻送信ログ.TXT"));
    if (!textfile::writeFileAtomic(target, source.readAll()))
        return {{}, QStringLiteral("0 書き込めません \rログファイルを取り出せません")};
    return {target, {}};
}

} // namespace email
