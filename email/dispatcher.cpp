#include "email/dispatcher.h"
#include "email/autosendstate.h"
#include "email/linebreaks.h"
#include "email/mailsend.h"
#include "email/sendclock.h"
#include "email/sendlog.h"
#include "email/sendmark.h"
#include "common/context.h"
#include "common/csv.h"
#include "common/jobrequest.h"
#include "common/filelock.h"
#include "common/recordfile.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

namespace email {

QString dispatcherEntryPath() { return tav::ctx().settings.workFolder + QStringLiteral("TAVL040.PRM"); }

namespace {

QString stamp() { return sendclock::now().toString(QStringLiteral("yyyy/MM/dd HH:mm")); }

void logHeader(const QString &mail, const QString &condition, const QString &sender)
{
    SendLog log;
    if (!log.SP_OpenSendLog().ok)
        return;
    log.SP_WriteSendLogHeader(mail, condition, sender);
    log.SP_CloseSendLog();
}

// The words of an entry whose run stopped because the auto-sender's records
// could not be written.
const QString RecordsStopped = QStringLiteral("送信の記録に書き込めないため中断");

// Whether the auto-sender's records can be written now: its send mark, the
// file of breaks and that file's lock are files (or not there yet), and the
// work folder takes a file of a mark's size (its two slots), written and
// synced by the writer every file of the suite goes through, removed at once
// (one a kill leaves is removed by the next probe, whoever left it).
bool sendRecordsWritable()
{
    for (const QString &path : {sendMarkPath(QStringLiteral("TAVL200")), lineBreaksPath(),
                                FileLock::lockPathFor(lineBreaksPath())}) {
        const QFileInfo f(path);
        if (f.exists() && (!f.isFile() || !f.isWritable()))
            return false;
    }
    const QString probe = tav::ctx().settings.workFolder + QStringLiteral(".TAVL040.probe");
    // a probe a killed dispatcher left goes first: the writer keeps the mode
    // of a file it replaces, and would refuse one another account left
    QFile::remove(probe);
    const bool ok = textfile::writeFileAtomic(probe, QByteArray(2 * 4096, '\0'));
    QFile::remove(probe);
    return ok;
}

QStringList fields(const QString &line)
{
    QStringList f(256);
    int count = 0;
    SP_SplitCsvLine(line, f, count);
    return f.mid(1, count);
}

} // namespace

DispatchResult SP_DispatchTimedSend(const std::function<void(int)> &pause)
{
    DispatchResult r;
    if (SP_IsAutoSendRunning() == 1)
        return r;
    const QString s = SP_ReadDispatchState();
    static const QStringList ends{QStringLiteral("NRN"), QStringLiteral("GAM"), QStringLiteral("DNS"),
                                  QStringLiteral("END"), QStringLiteral("LER"), QStringLiteral("REC")};
    static const QStringList texts{QStringLiteral("中断で強制終了"), QStringLiteral("自動送信の画面からの強制終了"),
                                   QStringLiteral("送信データが１件もない"), QStringLiteral("正常終了"),
                                   QStringLiteral("回線接続エラー"), RecordsStopped};
    if (ends.contains(s))
        logHeader(QStringLiteral("指定時刻送信の終了"), QString(), texts.at(ends.indexOf(s)));

    QString newState, entryState, entryText;
    if (s == QLatin1String("NRN")) {
        r.endProgram = true;
        return r;
    } else if (s == QLatin1String("MTI")) {
    } else if (s == QLatin1String("GAM")) {
        newState = QStringLiteral("NRN");
        entryState = QStringLiteral("2");
        entryText = QStringLiteral("画面からの強制中断 ") + stamp();
    } else if (s == QLatin1String("REC")) {
        // Timed sending goes on: the entry waits for its records, the others
        // for their time.
        newState = QStringLiteral("MTI");
        entryState = QStringLiteral("2");
        entryText = RecordsStopped + QLatin1Char(' ') + stamp();
    } else if (s == QLatin1String("DNS")) {
        newState = QStringLiteral("MTI");
        entryState = QStringLiteral("4");
        entryText = QStringLiteral("データが１件もなかった") + stamp();
    } else if (s == QLatin1String("END")) {
        newState = QStringLiteral("MTI");
        entryState = QStringLiteral("4");
        entryText = QStringLiteral("送信完了") + stamp();
    } else if (s == QLatin1String("LER")) {
        if (SP_IncrementRetryCount() > 10) {
            newState = QStringLiteral("NRN");
            entryState = QStringLiteral("2");
            entryText = QStringLiteral("回線エラーで全処理中断(10回再試行後) ") + stamp();
        } else {
            pause(60000);
            newState = QStringLiteral("MTI");
            entryState = QStringLiteral("2");
            entryText = QStringLiteral("回線エラーで再試行待ち ") + stamp();
        }
    } else {
        r.endProgram = true;
        r.message = QStringLiteral("NRN ? ") + s + QStringLiteral(" TAVL040");
        return r;
    }
    if (s == QLatin1String("GAM") || s == QLatin1String("DNS") || s == QLatin1String("END") || s == QLatin1String("REC"))
        SP_ResetRetryCount();
    if (!newState.isEmpty())
        SP_WriteDispatchState(newState);
    if (!entryState.isEmpty()) {
        const QString entry = recfile::readStateText(dispatcherEntryPath(), 8).trimmed();
        updateSchedule([&](const ::Schedule &sc) { return SP_SetScheduleEntryState(sc, entry, entryState, entryText); });
    }
    if (newState == QLatin1String("NRN")) {
        r.endProgram = true;
        return r;
    }

    const QString path = tav::ctx().paths.sendSchedule;
    const ::Schedule sc = SP_LoadSchedule(path);
    const QStringList waiting = SP_SelectScheduleEntriesByState(sc, QStringLiteral("2")).mid(0, 999);
    if (waiting.isEmpty()) {
        SP_WriteDispatchState(QStringLiteral("NRN"));
        r.endProgram = true;
        return r;
    }
    const QString nowText = sendclock::now().toString(QStringLiteral("yyyy/MM/ddHH:mm"));
    QString best = QStringLiteral("9999/99/9999:99");
    QStringList chosen;
    for (const QString &line : waiting) {
        const QStringList f = fields(line);
        const QString due = f.value(3) + f.value(4);
        if (due <= nowText && due <= best) {
            best = due;
            chosen = f;
        }
    }
    if (chosen.isEmpty())
        return r;
    // An entry stopped for its records goes again only once they can be
    // written; a new request of it (the timed-send list's F12) has the sender
    // try at once and tell the shop again.
    if (chosen.value(10).startsWith(RecordsStopped) && !sendRecordsWritable())
        return r;
    const QString entry = chosen.value(1);
    updateSchedule([&](const ::Schedule &now) {
        return SP_SetScheduleEntryState(now, entry, QStringLiteral("3"), QStringLiteral("実行投入") + stamp());
    });
    recfile::writeStateText(dispatcherEntryPath(), 8, entry);
    tav::JobRequestRecord job(tav::JobLayout::Sending);
    if (const auto old = tav::SP_OpenJobRequest(tav::JobLayout::Sending))
        job = tav::SP_ClearJobRequest(*old);
    const QString number = chosen.value(5);
    job.setField(1, QStringLiteral("TAVM010"));
    job.setField(2, QStringLiteral("SOU"));
    job.setField(4, QString());
    job.setField(5, number);
    job.setField(6, number);
    job.setField(12, QStringLiteral("5"));
    for (int i : {13, 14, 15})
        job.setField(i, QString());
    job.setField(19, chosen.value(7));
    job.setField(20, chosen.value(8));
    job.setField(21, chosen.value(9));
    job.setField(22, chosen.value(2));
    job.setField(23, QStringLiteral("時刻指定メール送信"));
    job.setField(24, QStringLiteral("1"));
    job.setField(25, entry);
    tav::WriteJobRequest(job);
    logHeader(number + QLatin1Char(' ') + chosen.value(9), QStringLiteral("指定時刻送信の起動"), chosen.value(2));
    r.startAutoSender = true;
    return r;
}

} // namespace email
