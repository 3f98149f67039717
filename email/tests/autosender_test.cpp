#include "email/autosender.h"
#include "email/autosendstate.h"
#include "email/dispatcher.h"
#include "email/mailsend.h"
#include "email/timedsendlist.h"
#include "email/sendrun.h"
#include "email/sendlog.h"
#include "email/sendmark.h"
#include "email/tests/mailfixture.h"
#include "email/tests/syncseam.h"
#include "common/jobrequest.h"
#include "common/recordfile.h"

using namespace email;

namespace {

class AutoSend : public MailSending {
protected:
    void SetUp() override
    {
        MailSending::SetUp();
        if (IsSkipped())
            return;
        addShop("0001");
        QStringList members;
        for (int i = 1; i <= 10; ++i) {
            const QString n = QString("%1").arg(i, 7, 10, QChar('0'));
            addCustomer(n, "客 " + QString::number(i), i == 4 ? "broken" : "c" + QString::number(i) + "@example.com");
            members << n;
        }
        addCampaign("00001", "★Ａ★様へ", {"★Ａ★ 様", "ご来店ください"}, members);
        SP_SetAutoSendRunning();
    }
    AutoSendJob job(qint32 n, qint32 m = 1)
    {
        AutoSendJob j;
        j.mailNumber = "00001";
        j.n = n;
        j.m = m;
        j.subject = "冬";
        j.shopCode = "0001";
        j.callerText = "0001 本店";
        return j;
    }
    // Runs the campaign as the dispatcher does: a new auto-sender for every
    // try, each to its end, until one ends otherwise than on a line error.
    QStringList triesUntil(int tries, const std::function<void(int)> &beforeTry)
    {
        return triesUntil(job(3), tries, beforeTry);
    }
    // The same for a job of its own; each try's end line (as the status window
    // writes it) into endLines when given.
    QStringList triesUntil(const AutoSendJob &j, int tries, const std::function<void(int)> &beforeTry,
                           QStringList *endLines = nullptr)
    {
        QStringList ends;
        for (int i = 1; i <= tries; ++i) {
            beforeTry(i);
            AutoSender s(db(), j);
            if (s.prepare() != "OK")
                break;
            ends << runToEnd(s).last();
            if (endLines)
                *endLines << s.endLine(ends.last());
            if (ends.last() != "LER")
                break;
        }
        return ends;
    }
    // Twenty customers more (0000101.., "客 n", kn@example.com) and a campaign
    // 00002 of them; its job.
    AutoSendJob twentyCustomers(qint32 n)
    {
        addTwentyCustomers();
        AutoSendJob j = job(n);
        j.mailNumber = "00002";
        return j;
    }
    // The shop's mail goes to the server on this port.
    void shopUses(int port)
    {
        Statement st = db().prepare("UPDATE \"M3_店番マスタ\" SET M3PORT2008 = ?");
        st.bind(1, QString::number(port));
        st.exec();
    }
    // Ticks until the run ends; the states of the ticks that ended nothing are "".
    QStringList runToEnd(AutoSender &s, int maxTicks = 50)
    {
        QStringList ends;
        for (int i = 0; i < maxTicks; ++i) {
            const QString e = s.tick();
            ends << e;
            if (!e.isEmpty())
                break;
        }
        return ends;
    }
};

} // namespace

TEST_F(AutoSend, BatchesOfNEveryMTicksUntilAllAreHandled)
{
    AutoSender s(db(), job(3, 2));
    ASSERT_EQ(s.prepare(), "OK");
    EXPECT_EQ(s.total(), 10);
    EXPECT_EQ(s.settings().port, server.port);
    EXPECT_EQ(s.settings().smtpServer, "127.0.0.1");
    QStringList progress;
    s.onProgress = [&](const QString &l) { progress << l; };
    const QStringList ends = runToEnd(s);
    // batches at ticks 1, 3, 5, 7 (3, 3, 3 tried, then the last one), then "ED"
    EXPECT_EQ(ends.last(), "END");
    EXPECT_EQ(server.received(), 9);
    EXPECT_EQ(s.sent(), 9);
    EXPECT_EQ(s.addressErrors(), 1);
    EXPECT_EQ(sentCount("00001"), 9); // counts the accepted mails, never more
    EXPECT_EQ(historyOf("00001").size(), 9);
    ASSERT_EQ(progress.size(), 10) << progress.join("\n").toStdString();
    EXPECT_TRUE(progress[3].contains("不備")) << progress[3].toStdString();
    EXPECT_TRUE(progress[0].startsWith("0001:送信OK ")) << progress[0].toStdString();
    EXPECT_EQ(ends.size(), 9);
}

// A control character one customer's name puts into the subject refuses only
// that mail: the batches go on and the run ends normally.
TEST_F(AutoSend, AControlCharacterInOneNameRefusesOnlyThatMail)
{
    Statement st = db().prepare("UPDATE \"M1_お客様マスタ\" SET M1KhNamZ = ? WHERE M1KaiBan = '0000002'");
    st.bind(1, QString("客\r\n0003:送信OK 2026/12/24 10:00:00 0000009 偽 x@example.com"));
    st.exec();
    AutoSender s(db(), job(3, 1));
    ASSERT_EQ(s.prepare(), "OK");
    QStringList progress;
    s.onProgress = [&](const QString &l) { progress << l; };
    const QStringList ends = runToEnd(s);
    // the status list shows the stored name on the mail's own line, its controls as blanks
    ASSERT_EQ(progress.size(), 10);
    EXPECT_TRUE(progress[1].contains("不備")) << progress[1].toStdString();
    for (const QString &line : progress)
        EXPECT_FALSE(line.contains('\r') || line.contains('\n')) << line.toStdString();
    EXPECT_EQ(ends.last(), "END");
    EXPECT_EQ(server.received(), 8);
    EXPECT_EQ(s.otherErrors(), 0);
    EXPECT_EQ(historyOf("00001").size(), 8);
    EXPECT_FALSE(historyOf("00001").contains("0000002"));
    EXPECT_TRUE(logLines().join('\n').contains("ST-DT データエラー"));
}

TEST_F(AutoSend, ClearingTheRunningFlagStopsAtTheNextMessage)
{
    AutoSender s(db(), job(10));
    ASSERT_EQ(s.prepare(), "OK");
    int seen = 0;
    s.onProgress = [&](const QString &) {
        if (++seen == 2)
            SP_ForceEndAutoSend(); // the send screen's forced end, mid-batch
    };
    EXPECT_EQ(s.tick(), "TYU");
    EXPECT_EQ(server.received(), 2);
    EXPECT_EQ(historyOf("00001").size(), 2);
    EXPECT_EQ(sentCount("00001"), 2);
    EXPECT_EQ(logLines().size(), 2);
}

TEST_F(AutoSend, NothingToSendBlankBodyUnknownShopAndConnectionFailure)
{
    {
        AutoSender s(db(), job(3));
        AutoSendJob j = job(3);
        j.shopCode = "9999";
        AutoSender unknown(db(), j);
        EXPECT_EQ(unknown.prepare(), "SHOP");
    }
    settings.port = smtppeer::freeShortPort();
    shopUses(settings.port);
    AutoSender down(db(), job(3));
    ASSERT_EQ(down.prepare(), "OK");
    EXPECT_EQ(down.tick(), "LER");
    EXPECT_EQ(historyOf("00001").size(), 0);

    for (int i = 1; i <= 10; ++i)
        SP_RecordMailHistory(db(), "00001", QString("%1").arg(i, 7, 10, QChar('0')), QDateTime::currentDateTime());
    AutoSender done(db(), job(3));
    EXPECT_EQ(done.prepare(), "DNS");

    ASSERT_EQ(SP_WriteMailBody(SP_MailBodyFilePath("00001"), {" ", ""}), "OK");
    AutoSender blank(db(), job(3));
    EXPECT_EQ(blank.prepare(), "MAIL");
}

// ------------------------------------------------------------ dispatcher

namespace {

class Dispatch : public MailSending {
protected:
    void SetUp() override
    {
        MailSending::SetUp();
        if (IsSkipped())
            return;
        sendclock::setClock([] { return QDateTime(QDate(2026, 12, 19), QTime(10, 0)); });
        SP_ClearAutoSendRunning();
        SP_WriteDispatchState("MTI");
        SP_ResetRetryCount();
    }
    void schedule(const QStringList &lines)
    {
        ASSERT_TRUE(textfile::writeLines(tav::ctx().paths.sendSchedule, lines));
    }
    QString stateOf(const QString &entry)
    {
        return SP_GetScheduleEntryState(SP_LoadSchedule(tav::ctx().paths.sendSchedule), entry);
    }
    QString statusOf(const QString &entry)
    {
        for (const QString &l : SP_LoadSchedule(tav::ctx().paths.sendSchedule).lines)
            if (l.section(',', 1, 1) == entry)
                return l.section(',', 10, 10);
        return {};
    }
    std::function<void(int)> noPause = [this](int ms) { pauses << ms; };
    QList<int> pauses;
};

} // namespace

TEST_F(Dispatch, HandsTheEarliestDueEntryAndUpdatesTheOneItStarted)
{
    schedule({"2,1,0001,2026/12/19,10:00,00001,5,10,5,先,送信実行指定待ち 2026/12/18 09:00",
              "1,2,0001,2026/12/18,09:00,00002,5,10,5,登録のみ,送信実行待ち解除 2026/12/18 09:00",
              "2,3,0002,2026/12/19,10:00,00003,5,20,3,後,送信実行指定待ち 2026/12/18 09:00",
              "2,4,0001,2026/12/19,10:01,00004,5,10,5,まだ,送信実行指定待ち 2026/12/18 09:00"});
    DispatchResult r = SP_DispatchTimedSend(noPause);
    ASSERT_TRUE(r.startAutoSender);
    // the later of the two due at the same minute
    EXPECT_EQ(stateOf("3"), "3");
    EXPECT_EQ(statusOf("3"), "実行投入2026/12/19 10:00");
    EXPECT_EQ(stateOf("1"), "2");
    EXPECT_EQ(stateOf("2"), "1");
    auto job = tav::SP_OpenJobRequest(tav::JobLayout::Sending);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->field(5), "00003");
    EXPECT_EQ(job->field(19), "20");
    EXPECT_EQ(job->field(20), "3");
    EXPECT_EQ(job->field(22), "0002");
    EXPECT_EQ(job->field(24), "1");
    EXPECT_EQ(job->field(25), "3");

    // Meanwhile the send screen writes the job request for a test send; the
    // auto-sender ends normally. The entry it ran is the one that is done.
    tav::JobRequestRecord other(tav::JobLayout::Sending);
    other.setField(1, "TAVL020");
    other.setField(25, "");
    ASSERT_TRUE(tav::WriteJobRequest(other));
    SP_WriteDispatchState("END");
    r = SP_DispatchTimedSend(noPause);
    EXPECT_EQ(stateOf("3"), "4");
    EXPECT_EQ(statusOf("3"), "送信完了2026/12/19 10:00");
    // and the next due entry goes out in the same tick
    EXPECT_TRUE(r.startAutoSender);
    EXPECT_EQ(stateOf("1"), "3");
    EXPECT_EQ(stateOf("4"), "2"); // not due yet
}

TEST_F(Dispatch, LineErrorsAreRetriedTenTimesThenTimedSendingStops)
{
    schedule({"3,1,0001,2026/12/19,09:00,00001,5,10,5,件名,実行投入2026/12/19 09:00"});
    recfile::writeStateText(dispatcherEntryPath(), 8, "1");
    for (int i = 1; i <= 11; ++i) {
        SP_WriteDispatchState("LER");
        const DispatchResult r = SP_DispatchTimedSend(noPause);
        if (i <= 10) {
            // back to "2" and due at once: handed over again in the same tick
            EXPECT_TRUE(r.startAutoSender) << i;
            EXPECT_EQ(stateOf("1"), "3");
            EXPECT_EQ(SP_ReadDispatchState(), "MTI");
        } else {
            EXPECT_TRUE(r.endProgram);
            EXPECT_EQ(SP_ReadDispatchState(), "NRN");
            EXPECT_EQ(stateOf("1"), "2");
            EXPECT_EQ(statusOf("1"), "回線エラーで全処理中断(10回再試行後) 2026/12/19 10:00");
        }
    }
    EXPECT_EQ(pauses, QList<int>(10, 60000));
}

// A timed run stopped because the auto-sender's records could not be written
// ("REC") has words of its own in the send log and the entry, and timed
// sending goes on: the entry is handed over again once the records can be
// written, not before. The timed-send list leaves the dispatcher to the
// sender that reported it.
TEST_F(Dispatch, ARunStoppedForItsRecordsHasWordsOfItsOwnAndGoesAgainOnceTheyCanBeWritten)
{
    schedule({"3,1,0001,2026/12/19,09:00,00001,5,10,5,件名,実行投入2026/12/19 09:00"});
    recfile::writeStateText(dispatcherEntryPath(), 8, "1");
    SP_IncrementRetryCount();
    ASSERT_TRUE(QDir().mkpath(sendMarkPath("TAVL200")));
    SP_WriteDispatchState("REC");
    DispatchResult r = SP_DispatchTimedSend(noPause);
    EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
    EXPECT_FALSE(r.endProgram || r.startAutoSender);
    EXPECT_EQ(stateOf("1"), "2");
    EXPECT_EQ(statusOf("1"), "送信の記録に書き込めないため中断 2026/12/19 10:00");
    EXPECT_EQ(SP_ReadDispatchState(), "MTI");
    EXPECT_EQ(SP_ReadRetryCount(), 0);
    const QStringList log = textfile::readLines(sendLogPath("202612")).value_or(QStringList());
    EXPECT_TRUE(log.contains("　差　出　人：送信の記録に書き込めないため中断")) << log.join('\n').toStdString();
    r = SP_DispatchTimedSend(noPause);
    EXPECT_FALSE(r.endProgram || r.startAutoSender);
    EXPECT_EQ(stateOf("1"), "2");

    ASSERT_TRUE(QDir().rmdir(sendMarkPath("TAVL200")));
    // A probe a killed dispatcher left, read-only (another account's), on a
    // file system without unnamed files: it is taken over, not a refusal.
    const QString leftProbe = tav::ctx().settings.workFolder + ".TAVL040.probe";
    ASSERT_TRUE(tavtest::writeAll(leftProbe, "left"));
    ASSERT_TRUE(QFile::setPermissions(leftProbe, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    textfile::setUnnamedFiles(false);
    r = SP_DispatchTimedSend(noPause);
    textfile::setUnnamedFiles(true);
    EXPECT_TRUE(r.startAutoSender);
    EXPECT_EQ(stateOf("1"), "3");
    EXPECT_TRUE(QDir(tav::ctx().settings.workFolder).entryList(QDir::Files | QDir::Hidden).filter("probe").isEmpty());

    SP_WriteDispatchState("REC");
    EXPECT_FALSE(SP_ApplyTimedSendRequests({{"1", true}}, sendclock::now()));
    EXPECT_EQ(SP_ReadDispatchState(), "REC");
}

TEST_F(Dispatch, WaitsWhileTheAutoSenderRunsAndEndsWhenNothingWaits)
{
    schedule({"2,1,0001,2026/12/19,11:00,00001,5,10,5,件名,送信実行指定待ち 2026/12/18 09:00"});
    SP_SetAutoSendRunning();
    DispatchResult r = SP_DispatchTimedSend(noPause);
    EXPECT_FALSE(r.endProgram || r.startAutoSender);
    SP_ClearAutoSendRunning();
    r = SP_DispatchTimedSend(noPause); // not due: wait
    EXPECT_FALSE(r.endProgram || r.startAutoSender);
    schedule({"1,1,0001,2026/12/19,09:00,00001,5,10,5,件名,送信実行待ち解除 2026/12/18 09:00"});
    r = SP_DispatchTimedSend(noPause);
    EXPECT_TRUE(r.endProgram);
    EXPECT_EQ(SP_ReadDispatchState(), "NRN");
    SP_WriteDispatchState("XYZ");
    r = SP_DispatchTimedSend(noPause);
    EXPECT_EQ(r.message, "NRN ? XYZ TAVL040");
}

TEST_F(Dispatch, TimedSendListAppliesChecksAndRecovers)
{
    struct Case {
        QString state;
        bool starts;
        QString after;
    } cases[] = {{"NRN", true, "MTI"}, {"MTI", true, "MTI"}, {"END", false, "END"},
                 {"LER", false, "LER"}, {"   ", true, "MTI"}};
    for (const Case &c : cases) {
        schedule({"2,1,0001,2026/12/19,11:00,00001,5,10,5,件名,送信実行指定待ち 2026/12/18 09:00",
                  "1,2,0001,2026/12/19,12:00,00002,5,10,5,件名,送信実行待ち解除 2026/12/18 09:00"});
        SP_WriteDispatchState(c.state);
        SP_IncrementRetryCount();
        EXPECT_EQ(SP_ApplyTimedSendRequests({{"1", false}, {"2", true}}, sendclock::now()), c.starts) << c.state.toStdString();
        EXPECT_EQ(SP_ReadDispatchState(), c.after);
        EXPECT_EQ(SP_ReadRetryCount(), 0);
        EXPECT_EQ(stateOf("1"), "1");
        EXPECT_EQ(statusOf("1"), "送信実行待ち解除 2026/12/19 10:00");
        EXPECT_EQ(stateOf("2"), "2");
        EXPECT_EQ(statusOf("2"), "送信リクエスト中 2026/12/19 10:00");
    }

    schedule({"3,1,0001,2026/12/19,09:00,00001,5,10,5,件名,実行投入2026/12/19 09:00",
              "3,2,0001,2026/12/19,09:00,00002,5,10,5,件名,実行投入2026/12/19 09:00"});
    SP_SetAutoSendRunning();
    EXPECT_EQ(SP_RecoverTimedSend(), "自動送信処理が起動中です。この処理は行えません");
    EXPECT_EQ(stateOf("1"), "3");
    SP_ClearAutoSendRunning();
    EXPECT_EQ(SP_RecoverTimedSend(), "");
    EXPECT_EQ(stateOf("1"), "2");
    EXPECT_EQ(stateOf("2"), "3"); // only the first one
    EXPECT_EQ(SP_ReadDispatchState(), "NRN");

    qputenv("TEMP", inst.work.toUtf8());
    const TimedLogExport e = SP_ExportTimedSendLog();
    qunsetenv("TEMP");
    EXPECT_EQ(e.path, inst.work + "ルモメール指定時刻送信ログ.TXT");
    EXPECT_EQ(textfile::readLines(e.path)->size(), 2);
}

// The auto-sender's batch: a mail the server kept without its "250" ends the
// batch like a line error, is listed for the shop and is never sent again.
TEST_F(AutoSend, AMailWhoseAcceptanceNeverCameIsNotSentAgain)
{
    using HangUp = smtppeer::Scripted::HangUp;
    smtppeer::Scripted dropping;
    dropping.hangUp = [](int mail) { return mail == 2 ? HangUp::AfterDataEnd : HangUp::Never; };
    ASSERT_TRUE(dropping.start());
    shopUses(dropping.port);
    {
        AutoSender s(db(), job(5));
        ASSERT_EQ(s.prepare(), "OK");
        QStringList progress;
        s.onProgress = [&](const QString &l) { progress << l; };
        syncseam::watchUnsyncedUnconfirmedLines();
        EXPECT_TRUE(s.tick().isEmpty()); // a line error: the next batch retries
        // its line on disk before its history row was committed
        EXPECT_FALSE(syncseam::aCommitLeftAnUnconfirmedLineUnsynced());
        EXPECT_EQ(s.sent(), 1);
        // the status list says what the log says, and the error count leaves it out
        ASSERT_EQ(progress.size(), 2);
        EXPECT_TRUE(progress[1].startsWith("0002:送信未確認 ")) << progress[1].toStdString();
        EXPECT_EQ(s.otherErrors(), 0);
        EXPECT_EQ(s.unconfirmedSends(), 1);
    }
    EXPECT_EQ(dropping.kept(), (QStringList{"c1@example.com", "c2@example.com"}));
    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].contains("ST-UK 送信未確認")) << log[1].toStdString();
    EXPECT_TRUE(log[1].contains("0000002"));
    EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000002"}));
    EXPECT_EQ(sentCount("00001"), 2);
    EXPECT_FALSE(QFile::exists(sendMarkPath("TAVL200")));

    // a later run leaves customer 2 alone
    AutoSender again(db(), job(20));
    ASSERT_EQ(again.prepare(), "OK");
    EXPECT_EQ(again.total(), 8);
    EXPECT_EQ(runToEnd(again).last(), "END");
    EXPECT_FALSE(dropping.kept().mid(2).contains("c2@example.com"));
    EXPECT_EQ(historyOf("00001").size(), 9);
}

// The sender process of the kill tests: one batch of ten.
TEST_F(AutoSend, DISABLED_SenderOfABatch)
{
    if (!actAsTheForkedSender())
        return;
    AutoSender s(db(), job(10));
    if (s.prepare() == "OK")
        s.tick();
}

// A mark the auto-sender left for this campaign is settled under this run's
// header in the log, its line numbered before the first mail of the run.
TEST_F(AutoSend, ALeftoverMarkIsSettledUnderTheRunsHeaderWithANumberOfItsOwn)
{
    ASSERT_TRUE(writeSendMarkRecord(sendMarkPath("TAVL200"),
                                     {"00001", "0000002", "0001", "c2@example.com", "2147483000 TAVL200"}));
    AutoSender s(db(), job(20));
    ASSERT_EQ(s.prepare(), "OK");
    EXPECT_EQ(s.unconfirmed(), QStringList{"00001 0000002"});
    s.writeLogHeader();
    EXPECT_EQ(runToEnd(s).last(), "END");
    const QString path = tav::ctx().paths.sendLogFolder + "ELG" + sendclock::now().toString("yyyyMM") + ".TXT";
    const QStringList all = textfile::readLines(path).value_or(QStringList());
    const QStringList headers = all.filter("　メール番号：");
    EXPECT_EQ(headers, QStringList{"　メール番号：00001 冬"});
    const qsizetype header = all.indexOf(headers.value(0));
    QStringList numbers;
    for (const QString &l : all.mid(header))
        if (l.count(',') == 5)
            numbers << l.left(5) + (l.contains("ST-UK") ? " UK" : "");
    ASSERT_GE(numbers.size(), 2) << all.join('\n').toStdString();
    EXPECT_EQ(numbers.mid(0, 2), (QStringList{"00001 UK", "00002"})) << all.join('\n').toStdString();
}

// The auto-sender killed while the server holds its answer to a mail's RCPT
// leaves that customer to the next run, which mails them once; killed after
// the data's end went out, the customer is listed as unconfirmed and not
// mailed again.
TEST_F(AutoSend, AKillBeforeTheDataLeavesTheCustomerToTheNextRunAndAfterItsEndListsThem)
{
    for (const bool afterDataEnd : {false, true}) {
        SCOPED_TRACE(afterDataEnd ? "killed after the data end" : "killed before the data");
        resetCampaign("00001");
        smtppeer::Scripted peer;
        ForkedSender sender;
        sender.killAt(peer, 2, afterDataEnd);
        ASSERT_TRUE(peer.start());
        shopUses(peer.port);
        sender.start("DISABLED_SenderOfABatch", peer.port);
        ASSERT_TRUE(sender.finish());

        AutoSender again(db(), job(20));
        ASSERT_EQ(again.prepare(), "OK");
        EXPECT_EQ(again.unconfirmed(), afterDataEnd ? QStringList{"00001 0000002"} : QStringList());
        EXPECT_EQ(runToEnd(again).last(), "END");
        const QStringList kept = peer.kept();
        EXPECT_EQ(kept.size(), 9) << kept.join(' ').toStdString();
        EXPECT_EQ(kept.count("c2@example.com"), 1);
        EXPECT_EQ(logLines().join('\n').contains("ST-UK"), afterDataEnd);
        EXPECT_EQ(historyOf("00001").size(), 9);
        EXPECT_EQ(sentCount("00001"), 9);
        EXPECT_FALSE(QFile::exists(sendMarkPath("TAVL200")));
    }
}

// A refusal of the data's end is marked as soon as it is read: the
// auto-sender killed at the QUIT that follows leaves the customer unsent,
// and the next run mails them once, never listing them as perhaps mailed.
TEST_F(AutoSend, ARefusalOfTheDataEndIsMarkedBeforeQuitSoAKillThenLeavesTheCustomerUnsent)
{
    using Step = smtppeer::Scripted::Step;
    using Answer = smtppeer::Scripted::Answer;
    for (const QByteArray reply : {QByteArray("554 5.7.1 message refused"), QByteArray("451 4.3.0 try again later")}) {
        SCOPED_TRACE(reply.toStdString());
        resetCampaign("00001");
        smtppeer::Scripted peer;
        ForkedSender sender;
        peer.answer = [reply](Step step, int mail, const QByteArray &) {
            return step == Step::DataEnd && mail == 2 ? Answer::with(reply) : Answer::usual();
        };
        sender.killAtQuit(peer, 2);
        ASSERT_TRUE(peer.start());
        shopUses(peer.port);
        sender.start("DISABLED_SenderOfABatch", peer.port);
        ASSERT_TRUE(sender.finish());

        AutoSender again(db(), job(20));
        ASSERT_EQ(again.prepare(), "OK");
        EXPECT_TRUE(again.unconfirmed().isEmpty()) << again.unconfirmed().join(' ').toStdString();
        EXPECT_EQ(runToEnd(again).last(), "END");
        const QStringList kept = peer.kept();
        EXPECT_EQ(kept.size(), 9) << kept.join(' ').toStdString();
        EXPECT_EQ(kept.count("c2@example.com"), 1);
        EXPECT_FALSE(logLines().join('\n').contains("ST-UK")) << logLines().join('\n').toStdString();
        EXPECT_EQ(historyOf("00001").size(), 9);
        EXPECT_EQ(sentCount("00001"), 9);
    }
}

// A batch that meets a line error (the server down, or the line dropped at
// a mail's data) leaves the customer it failed on to a later batch: at the
// end everybody was mailed once, history and count agree, and every line of
// the status list has a number of its own.
TEST_F(AutoSend, ACustomerOfAFailedBatchIsMailedByTheNextOne)
{
    using HangUp = smtppeer::Scripted::HangUp;
    for (const bool serverDown : {true, false}) {
        SCOPED_TRACE(serverDown ? "server down for the second batch" : "line dropped at the data of its second mail");
        resetCampaign("00001");
        smtppeer::Scripted dropping;
        // customer 4 has no address and makes no connection: customer 5 is the fourth
        dropping.hangUp = [](int mail) { return mail == 4 ? HangUp::AtData : HangUp::Never; };
        if (!serverDown) {
            ASSERT_TRUE(dropping.start());
        }
        shopUses(serverDown ? server.port : dropping.port);

        AutoSender s(db(), job(3));
        ASSERT_EQ(s.prepare(), "OK");
        QStringList progress;
        s.onProgress = [&](const QString &l) { progress << l; };
        EXPECT_EQ(s.tick(), ""); // customers 1-3
        if (serverDown)
            server.stop();
        EXPECT_EQ(s.tick(), ""); // customer 4 listed, customer 5 fails: the next batch goes on
        EXPECT_EQ(s.remaining(), 6);
        if (serverDown) {
            ASSERT_TRUE(server.restart());
        }
        EXPECT_EQ(runToEnd(s).last(), "END");

        const QStringList got = serverDown ? server.recipients() : dropping.kept();
        for (int i = 1; i <= 10; ++i)
            EXPECT_EQ(got.count("c" + QString::number(i) + "@example.com"), i == 4 ? 0 : 1) << i;
        EXPECT_EQ(s.sent(), 9);
        EXPECT_EQ(s.remaining(), 0);
        EXPECT_EQ(historyOf("00001").size(), 9);
        EXPECT_EQ(sentCount("00001"), 9);
        ASSERT_EQ(progress.size(), 11) << progress.join('\n').toStdString();
        for (int i = 0; i < progress.size(); ++i)
            EXPECT_TRUE(progress[i].startsWith(QString("%1:").arg(i + 1, 4, 10, QChar('0')))) << progress[i].toStdString();
        EXPECT_TRUE(progress[4].contains("エラー") && progress[4].contains("0000005")) << progress[4].toStdString();
        // the server out of reach heard nothing of customer 5, so it is
        // first in line; the line broken under its mail, it waits behind the others
        const QString mailed = progress[serverDown ? 5 : 10];
        EXPECT_TRUE(mailed.contains("送信OK") && mailed.contains("0000005")) << mailed.toStdString();
    }
}

// A mark that cannot be written (its name taken by a folder) stops the run
// before its first mail: nothing goes out unprotected, the status list and
// the send log say why, and the run ends as the stop it is, not as a line
// error the dispatcher would try again.
TEST_F(AutoSend, AMarkThatCannotBeWrittenStopsTheRunBeforeItsFirstMail)
{
    const QString path = sendMarkPath("TAVL200");
    ASSERT_TRUE(QDir().mkpath(path));
    AutoSender s(db(), job(5));
    ASSERT_EQ(s.prepare(), "OK");
    QStringList progress;
    s.onProgress = [&](const QString &l) { progress << l; };
    EXPECT_EQ(s.tick(), "GAM"); // a stop of its own, which no retry mends
    EXPECT_EQ(server.received(), 0);
    EXPECT_TRUE(s.stopMessage().startsWith("送信の記録（" + QDir::toNativeSeparators(path) + "）に書き込めないため"))
        << s.stopMessage().toStdString();
    ASSERT_EQ(progress.size(), 1);
    EXPECT_TRUE(progress[0].startsWith("送信の記録（")) << progress[0].toStdString();
    EXPECT_TRUE(historyOf("00001").isEmpty());
    EXPECT_EQ(s.remaining(), 10);
}

// A server that drops the line at the DATA of one recipient's mail. That
// customer waits behind the others; it is filed as an error (a send-log line
// and the status list, not the error list of bad addresses) only once this
// run has seen the line break under its mail three times with another's mail
// taken whole between each two, and the entry then ends with everybody else
// mailed. Here the line also breaks once under customer 8's mail, so that
// customer 8's second try comes between customer 5's last two.
TEST_F(AutoSend, ARecipientIsFiledOnlyOnTwoProofsOfItsOwnRun)
{
    std::atomic<int> eightTried{0};
    smtppeer::Scripted dropping;
    dropping.dropsAtData = [&](const QByteArray &rcpt) {
        return rcpt == "c5@example.com" || (rcpt == "c8@example.com" && ++eightTried == 1);
    };
    ASSERT_TRUE(dropping.start());
    shopUses(dropping.port);
    AutoSender s(db(), job(2));
    ASSERT_EQ(s.prepare(), "OK");
    QStringList progress;
    s.onProgress = [&](const QString &l) { progress << l; };
    EXPECT_EQ(runToEnd(s).last(), "END");

    QStringList everybodyElse;
    for (int i : {1, 2, 3, 6, 7, 9, 10, 8})
        everybodyElse << "c" + QString::number(i) + "@example.com";
    EXPECT_EQ(dropping.kept(), everybodyElse);
    EXPECT_EQ(s.lineErrors(), 1);
    EXPECT_EQ(historyOf("00001").size(), 8);
    const QStringList filed = logLines().filter("0000005");
    ASSERT_EQ(filed.size(), 1) << logLines().join('\n').toStdString();
    EXPECT_TRUE(filed[0].contains("ST-ER 送信エラー")) << filed[0].toStdString();
    EXPECT_TRUE(logLines().filter("0000008").value(0).contains("ST-OK"));
    // the address itself may be sound: the customer screen is not to warn of it
    for (const QString &e : errorList())
        EXPECT_NE(mailerror::splitErrorLine(e).address, "c5@example.com") << e.toStdString();
    const QStringList lines = progress.filter("0000005");
    ASSERT_EQ(lines.size(), 3) << progress.join('\n').toStdString();
    for (const QString &l : lines)
        EXPECT_TRUE(l.endsWith("送信中に接続が切れました")) << l.toStdString();
    EXPECT_TRUE(lines[0].contains("エラー ") && lines[1].contains("エラー ")) << progress.join('\n').toStdString();
    EXPECT_TRUE(lines[2].contains("不備   ")) << lines[2].toStdString();
}

// A server that breaks the line for everybody, for a while or for good, says
// nothing of any recipient: each try of the entry ends as the line error the
// dispatcher retries, nobody is filed as an error, and once the server works
// again everybody is mailed once and the entry is done.
TEST_F(AutoSend, AServerThatBreaksTheLineForEverybodyFilesNobodyAndTheEntryIsRetried)
{
    using HangUp = smtppeer::Scripted::HangUp;
    struct Case {
        const char *name;
        std::function<bool(int connection)> breaks;
        int failedTries; // tries with the line breaking before the one that ends
    };
    const QList<Case> cases{
        {"its first two connections", [](int n) { return n <= 2; }, 2},
        // customers 1-3 and 5 go out; 6 breaks, and so does the next batch
        {"two connections in the middle", [](int n) { return n == 5 || n == 6; }, 1},
        {"for good over the dispatcher's eleven tries", [](int) { return true; }, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh("00001");
        std::atomic<bool> mended{false};
        smtppeer::Scripted dropping;
        dropping.hangUp = [&](int n) { return !mended && c.breaks(n) ? HangUp::AtData : HangUp::Never; };
        ASSERT_TRUE(dropping.start());
        shopUses(dropping.port);
        QStringList expected(c.failedTries, "LER");
        expected << "END";
        EXPECT_EQ(triesUntil(c.failedTries + 1, [&](int i) { mended = i > c.failedTries; }), expected);

        for (int i = 1; i <= 10; ++i)
            EXPECT_EQ(dropping.kept().count("c" + QString::number(i) + "@example.com"), i == 4 ? 0 : 1) << i;
        EXPECT_EQ(historyOf("00001").size(), 9);
        EXPECT_TRUE(logLines().filter("ST-ER").isEmpty()) << logLines().join('\n').toStdString();
        for (const QString &e : errorList())
            EXPECT_EQ(mailerror::splitErrorLine(e).address, "broken") << e.toStdString();
    }
}

// The send program and the auto-sender keep one file of breaks: a recipient
// the line broke under in the one waits behind the others in the other; the
// other's run proves nothing against it with the mails it saw taken before
// (the line error names it instead). What the senders once kept in files of
// their own is taken over.
TEST_F(AutoSend, OneFileOfBreaksServesBothSenders)
{
    const QString work = tav::ctx().settings.workFolder;
    ASSERT_TRUE(textfile::writeLines(work + "TAVL200.BRK", {"00001 0000002 c2@example.com"}));
    smtppeer::Scripted dropping;
    dropping.dropsAtData = [](const QByteArray &rcpt) { return rcpt == "c1@example.com"; };
    ASSERT_TRUE(dropping.start());
    shopUses(dropping.port);

    SendRunRequest r;
    r.mailFrom = r.mailTo = "00001";
    r.option = "2";
    r.settings = settings;
    r.settings.port = dropping.port;
    const SendRunResult screen = SP_RunMailSend(db(), r);
    EXPECT_EQ(screen.status, "NG");
    EXPECT_EQ(screen.lineErrors, 0);
    EXPECT_TRUE(dropping.kept().isEmpty());

    AutoSender s(db(), job(10));
    ASSERT_EQ(s.prepare(), "OK");
    EXPECT_EQ(runToEnd(s).last(), "LER");
    EXPECT_EQ(s.lineErrors(), 0);
    EXPECT_EQ(dropping.kept(), (QStringList{"c3@example.com", "c5@example.com", "c6@example.com", "c7@example.com",
                                            "c8@example.com", "c9@example.com", "c10@example.com", "c2@example.com"}));
    EXPECT_TRUE(logLines().filter("ST-ER").isEmpty()) << logLines().join('\n').toStdString();
    EXPECT_EQ(s.endLine("LER"), "終了状態：接続エラー（0000001 客 1 c1@example.com へのメールの送信中に接続が切れました）");
    EXPECT_FALSE(QFile::exists(work + "TAVL200.BRK"));
}

// Breaks that cannot be kept stop the run as a mark that cannot be written
// does: the status list and the send log say why, and no retry is asked for.
TEST_F(AutoSend, ABreaksFileThatCannotBeWrittenStopsTheRun)
{
    smtppeer::Scripted dropping;
    dropping.dropsAtData = [](const QByteArray &rcpt) { return rcpt == "c5@example.com"; };
    ASSERT_TRUE(dropping.start());
    shopUses(dropping.port);
    const QString path = tav::ctx().settings.workFolder + "MAILSEND.BRK";
    ASSERT_TRUE(QDir().mkpath(path));
    AutoSender s(db(), job(10));
    ASSERT_EQ(s.prepare(), "OK");
    QStringList progress;
    s.onProgress = [&](const QString &l) { progress << l; };
    EXPECT_EQ(s.tick(), "GAM");
    EXPECT_TRUE(s.stopMessage().startsWith("送信の記録（" + QDir::toNativeSeparators(path) + "）に書き込めないため、3件"))
        << s.stopMessage().toStdString();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(progress.last().startsWith("送信の記録（")) << progress.join('\n').toStdString();
    EXPECT_EQ(s.lineErrors(), 0);
    EXPECT_EQ(historyOf("00001").size(), 3);
}

// Every answer a server may give at every step of the dialogue, given to the
// connection of the second customer's mail, and what the batches make of
// it: a refusal of the recipient files it ("DE"), a refusal of the mail names
// it with the server's reply ("受付拒否", "ST-RF"), and both let the batch go
// on; a temporary refusal, a refusal of the settings, a line that breaks and
// a server out of reach end the batch, file nobody, and the customer is
// mailed by the next batch (after the others when the line broke under its
// mail); a mail sent whole without an answer is listed for the shop. The
// entry ends "END" with everybody else mailed. STARTTLS is asked of every
// connection and no scripted one has it: the run ends "LER" at once.
// Each step's row is an instance of its own, so that the rows' waits for an
// answer that never comes run side by side.
class AutoSendEveryAnswer : public AutoSend, public ::testing::WithParamInterface<int> {};

TEST_P(AutoSendEveryAnswer, AtEveryStepHasItsConsequenceInTheBatch)
{
    using smtp::Outcome;
    using smtppeer::AnswerKind;
    const smtppeer::AnswerRow &row = smtppeer::answerRows().at(GetParam());
    addCampaign("00002", "冬", {"ご来店ください"}, {"0000001", "0000002", "0000003"});
    AutoSendJob j = job(10);
    j.mailNumber = "00002";
    forEveryAnswerAt(row, [&](AnswerKind kind, smtppeer::Scripted &peer) {
        const bool everyMail = row.step == smtppeer::Scripted::Step::StartTls;
        const Outcome verdict = row.verdicts[int(kind)];
        const QString reply = QString::fromLatin1(row.reply(kind));
        const bool underMail = verdict == Outcome::LineBroken
                               && (row.step == smtppeer::Scripted::Step::Rcpt || row.step == smtppeer::Scripted::Step::Data);
        startAfresh("00002");
        Statement st = db().prepare("UPDATE \"M3_店番マスタ\" SET M3PORT2008 = ?, M3SMTP2008 = ?, M3EmaPOP = 'shop01', "
                                    "M3EmaPsw = 's3cret-pw'");
        st.bind(1, QString::number(peer.port)).bind(2, QString(smtppeer::authModeFor(row)));
        st.exec();
        smtp::Transport t;
        t.connectTimeoutSeconds = 3; // the peer answers everything else at once
        t.totalTimeoutSeconds = 30;
        AutoSender s(db(), j);
        ASSERT_EQ(s.prepare(t), "OK");
        QStringList progress;
        s.onProgress = [&](const QString &l) { progress << l; };
        const QString end = runToEnd(s).last();

        // the second customer's line in the status list, the words it ends with
        QString word = "送信OK ", told;
        QStringList kept{"c1@example.com", "c2@example.com", "c3@example.com"};
        QStringList history{"0000001", "0000002", "0000003"};
        QString second = "ST-OK";
        QStringList filed;
        switch (verdict) {
        case Outcome::Accepted:
            break;
        case Outcome::RecipientRefused:
            word = "不備   ";
            told = "サーバーの応答：" + reply;
            kept = {"c1@example.com", "c3@example.com"};
            history = {"0000001", "0000003"};
            second = "ST-DE";
            filed = {"DE c2@example.com"};
            break;
        case Outcome::MailRefused:
            word = "受付拒否 ";
            told = "サーバーの応答：" + reply;
            kept = {"c1@example.com", "c3@example.com"};
            history = {"0000001", "0000003"};
            second = "ST-RF";
            break;
        case Outcome::Unconfirmed:
            word = "送信未確認 ";
            second = "ST-UK";
            break;
        default: // the batch's line error: the next batch mails the customer
            word = "エラー ";
            told = underMail ? (kind == AnswerKind::Dropped ? "送信中に接続が切れました" : "送信中に応答がありませんでした")
                             : reply.isEmpty() ? QString() : "サーバーの応答：" + reply;
            if (underMail)
                kept = {"c1@example.com", "c3@example.com", "c2@example.com"};
            break;
        }
        if (everyMail) {
            EXPECT_EQ(end, "LER");
            EXPECT_EQ(s.endLine(end), "終了状態：接続エラー" + (reply.isEmpty() ? QString() : "（サーバーの応答：" + reply + "）"));
            EXPECT_TRUE(peer.kept().isEmpty());
            EXPECT_TRUE(historyOf("00002").isEmpty());
            ASSERT_EQ(progress.size(), 1);
            EXPECT_TRUE(progress[0].contains("エラー ") && progress[0].contains("0000001 客 1 c1@example.com"))
                << progress[0].toStdString();
            EXPECT_TRUE(errorList().isEmpty());
            return;
        }
        EXPECT_EQ(end, "END");
        EXPECT_EQ(peer.kept().join(' ').toStdString(), kept.join(' ').toStdString());
        EXPECT_EQ(historyOf("00002").join(' ').toStdString(), history.join(' ').toStdString());
        EXPECT_EQ(sentCount("00002"), history.size());
        const QStringList ofSecond = progress.filter("0000002 客 2 c2@example.com");
        ASSERT_FALSE(ofSecond.isEmpty()) << progress.join('\n').toStdString();
        EXPECT_EQ(ofSecond[0].mid(5, word.size()), word) << ofSecond[0].toStdString();
        EXPECT_TRUE(told.isEmpty() ? ofSecond[0].endsWith("c2@example.com") : ofSecond[0].endsWith("　" + told))
            << ofSecond[0].toStdString();
        // a line error's customer goes out in a later batch
        EXPECT_EQ(ofSecond.size(), word == "エラー " ? 2 : 1) << progress.join('\n').toStdString();
        for (const QString &l : progress)
            if (kind != AnswerKind::Dropped)
                EXPECT_FALSE(l.contains("切れ")) << l.toStdString();
        EXPECT_EQ(s.sent(), verdict == Outcome::RecipientRefused || verdict == Outcome::MailRefused
                                    || verdict == Outcome::Unconfirmed ? 2 : 3);
        EXPECT_EQ(s.domainErrors(), verdict == Outcome::RecipientRefused ? 1 : 0);
        EXPECT_EQ(s.otherErrors(), word == "エラー " && verdict != Outcome::ConnectFailed ? 1 : 0);
        EXPECT_EQ(s.unconfirmedSends(), verdict == Outcome::Unconfirmed ? 1 : 0);

        // the send log: the second customer's last line, the refused mail's reply beside it
        const QStringList lines = logLines().filter("0000002");
        ASSERT_FALSE(lines.isEmpty()) << logLines().join('\n').toStdString();
        EXPECT_TRUE(lines.last().section(',', 2, 2).startsWith(second)) << lines.last().toStdString();
        const QStringList all = allLogLines();
        EXPECT_EQ(all.contains("　　サーバーの応答：" + reply), verdict == Outcome::MailRefused);
        QStringList inList;
        for (const QString &e : errorList())
            inList << e.left(2) + " " + mailerror::splitErrorLine(e).address;
        EXPECT_EQ(inList.join(' ').toStdString(), filed.join(' ').toStdString());
    });
}
INSTANTIATE_TEST_SUITE_P(Steps, AutoSendEveryAnswer, ::testing::Range(0, int(smtppeer::answerRows().size())),
                         answerStepName);

// A server that cannot take mail for a while (a provider's hourly limit
// answers "451" to every RCPT) files nobody: each try of the entry is the
// line error the dispatcher retries, its end line and the status list quote
// the server's reply, no "DE", nothing in the error list, and once the server
// takes mail again everybody is mailed once.
TEST_F(AutoSend, AServerBusyForEverybodyFilesNobodyAndTheEntryIsRetried)
{
    smtppeer::Scripted busy;
    answerAt(busy, smtppeer::Scripted::Step::Rcpt, smtppeer::Scripted::Answer::with("451 4.7.1 hourly limit reached, try later"),
             [](int mail, const QByteArray &) { return mail <= 3; });
    ASSERT_TRUE(busy.start());
    shopUses(busy.port);
    QStringList endLines;
    EXPECT_EQ(triesUntil(job(3), 4, [](int) {}, &endLines), (QStringList{"LER", "LER", "LER", "END"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(endLines.value(i), "終了状態：接続エラー（サーバーの応答：451 4.7.1 hourly limit reached, try later）");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(busy.kept().count("c" + QString::number(i) + "@example.com"), i == 4 ? 0 : 1) << i;
    EXPECT_TRUE(logLines().filter("ST-DE").isEmpty() && logLines().filter("ST-ER").isEmpty());
    for (const QString &e : errorList())
        EXPECT_EQ(mailerror::splitErrorLine(e).address, "broken") << e.toStdString();
}

// A server that refuses every recipient for good at RCPT (it wants a login
// the shop's settings do not give) files none of them in a run in which it
// took nobody's mail: the run ends as a line error, and the status list, the
// send log and the end line say that the server refused every address, with
// its reply.
TEST_F(AutoSend, AServerThatRefusesEveryAddressFilesNobody)
{
    std::atomic<bool> mended{false};
    smtppeer::Scripted relay;
    answerAt(relay, smtppeer::Scripted::Step::Rcpt, smtppeer::Scripted::Answer::with("554 5.7.1 relay access denied"),
             [&mended](int, const QByteArray &) { return !mended; });
    ASSERT_TRUE(relay.start());
    shopUses(relay.port);
    AutoSender s(db(), job(3));
    ASSERT_EQ(s.prepare(), "OK");
    QStringList progress;
    s.onProgress = [&](const QString &l) { progress << l; };
    EXPECT_EQ(runToEnd(s).last(), "LER");
    const QString said = "9件　SMTPサーバーが宛先をすべて受け付けず、どのメールも受け取らなかったため、エラーとして記録しませんでした"
                         " サーバーの応答：554 5.7.1 relay access denied"
                         " 店番情報のアカウント名、パスワード、認証方式を確認してください。設定が正しい場合は、宛先のメールアドレスをご確認ください";
    EXPECT_EQ(progress.value(progress.size() - 1), said) << progress.join('\n').toStdString();
    EXPECT_EQ(s.endLine("LER"), "終了状態：接続エラー（" + said + "）");
    EXPECT_EQ(s.domainErrors(), 0);
    EXPECT_TRUE(logLines().filter("ST-DE").isEmpty()) << logLines().join('\n').toStdString();
    for (const QString &e : errorList())
        EXPECT_EQ(mailerror::splitErrorLine(e).address, "broken") << e.toStdString();
    const QStringList all = allLogLines();
    EXPECT_TRUE(all.contains(said)) << all.join('\n').toStdString();

    mended = true;
    AutoSender again(db(), job(10));
    ASSERT_EQ(again.prepare(), "OK");
    EXPECT_EQ(runToEnd(again).last(), "END");
    EXPECT_EQ(relay.kept().size(), 9);
}

// A mail the server refuses for good (at DATA, or at the end of its data)
// holds back only itself: the run mails the other nineteen, names the refused
// one with the server's reply in the status list ("受付拒否") and the send log
// ("ST-RF" and the reply's own line), gives it no history row and no entry in
// the error list, and the entry is done. A later run tries it again and
// passes over it again.
TEST_F(AutoSend, AMailRefusedForGoodHoldsBackOnlyItself)
{
    const AutoSendJob j = twentyCustomers(5);
    forEveryMailRefusal("00002", "k5@example.com", [&](const MailRefusal &c, smtppeer::Scripted &peer,
                                                       const std::atomic<int> &tries) {
        shopUses(peer.port);
        for (int run = 1; run <= 2; ++run) {
            AutoSender s(db(), j);
            ASSERT_EQ(s.prepare(), "OK");
            QStringList progress;
            s.onProgress = [&](const QString &l) { progress << l; };
            EXPECT_EQ(runToEnd(s).last(), "END");
            EXPECT_EQ(tries, run);
            const QStringList named = progress.filter("0000105 客 5 k5@example.com");
            ASSERT_EQ(named.size(), 1) << progress.join('\n').toStdString();
            EXPECT_TRUE(named[0].mid(5).startsWith("受付拒否 ")) << named[0].toStdString();
            EXPECT_TRUE(named[0].endsWith("　サーバーの応答：" + QString::fromLatin1(c.reply))) << named[0].toStdString();
        }
        EXPECT_EQ(peer.kept().size(), 19);
        EXPECT_FALSE(peer.kept().contains("k5@example.com"));
        EXPECT_EQ(historyOf("00002").size(), 19);
        EXPECT_EQ(sentCount("00002"), 19);
        EXPECT_TRUE(errorList().isEmpty()) << errorList().join('\n').toStdString();
        expectRefusedMailLogged("0000105", "k5@example.com", c.reply);
    });
}

// A server that drops the line at the DATA of every other connection breaks
// it under the mails of good customers in turn: none of them is filed, and
// the tries of the entry end as line errors until every one of the twenty
// was mailed once; the entry is done only then.
TEST_F(AutoSend, AServerThatDropsEveryOtherConnectionFilesNobody)
{
    const AutoSendJob j = twentyCustomers(3);
    smtppeer::Scripted alternate;
    alternate.hangUp = [](int connection) {
        return connection % 2 == 0 ? smtppeer::Scripted::HangUp::AtData : smtppeer::Scripted::HangUp::Never;
    };
    ASSERT_TRUE(alternate.start());
    shopUses(alternate.port);
    const QStringList ends = triesUntil(j, 11, [](int) {});
    ASSERT_FALSE(ends.isEmpty());
    EXPECT_EQ(ends.last(), "END") << ends.join(' ').toStdString();
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(alternate.kept().count("k" + QString::number(i) + "@example.com"), 1) << i;
    EXPECT_EQ(historyOf("00002").size(), 20);
    EXPECT_TRUE(logLines().filter("ST-ER").isEmpty()) << logLines().join('\n').toStdString();
}

// Whether the line breaks under one recipient's mail or for everybody is
// judged only on what the run itself saw: an outage that starts just when
// the waiting customer is retried, after the others' mails were taken, files
// nobody; nor does a proof an earlier version left in the file of breaks
// while the server is down for everybody. The tries end as line errors until
// the server works again; then the customer is mailed and the entry is done.
TEST_F(AutoSend, ABreakIsProvenAgainstARecipientOnlyByWhatItsOwnRunSaw)
{
    for (const bool leftProof : {false, true}) {
        SCOPED_TRACE(leftProof ? "a proof left in the file, the server down" : "an outage at the retry");
        startAfresh("00001");
        std::atomic<bool> down{false}, mended{false};
        std::atomic<int> fifthTries{0};
        smtppeer::Scripted peer;
        peer.answer = [&](smtppeer::Scripted::Step step, int, const QByteArray &rcpt) {
            if (step != smtppeer::Scripted::Step::Data || mended)
                return smtppeer::Scripted::Answer::usual();
            if (rcpt == "c5@example.com" && ++fifthTries == 2)
                down = true;
            return down || rcpt == "c5@example.com" ? smtppeer::Scripted::Answer::drop()
                                                    : smtppeer::Scripted::Answer::usual();
        };
        ASSERT_TRUE(peer.start());
        shopUses(peer.port);
        if (leftProof) {
            for (int i : {1, 2, 3, 6, 7, 8, 9, 10})
                SP_RecordMailHistory(db(), "00001", QString("%1").arg(i, 7, 10, QChar('0')), sendclock::now());
            ASSERT_TRUE(textfile::writeLines(lineBreaksPath(), {"00001 0000005 c5@example.com\t1"}));
            down = true;
        }
        QStringList endLines;
        const QStringList ends = triesUntil(job(5), 3, [&](int i) { mended = i == 3; }, &endLines);
        EXPECT_EQ(ends, (QStringList{"LER", "LER", "END"}));
        EXPECT_EQ(endLines.value(1), "終了状態：接続エラー（0000005 客 5 c5@example.com へのメールの送信中に接続が切れました）");
        EXPECT_TRUE(logLines().filter("ST-ER").isEmpty()) << logLines().join('\n').toStdString();
        EXPECT_EQ(peer.kept().count("c5@example.com"), 1);
        EXPECT_EQ(historyOf("00001").size(), 9);
    }
}

// The sender process of the test below: sixty breaks of its own.
TEST_F(AutoSend, DISABLED_AdderOfBreaks)
{
    if (!actAsTheForkedSender())
        return;
    const int first = ForkedSender::given().value(6).toInt();
    LineBreaks breaks;
    for (int i = first; i < first + 60; ++i) {
        CustomerRecord c = SP_ClearCustomerRecord();
        c.M1KaiBan = QString("%1").arg(i, 7, 10, QChar('0'));
        c.M1EmaAdr = "b" + QString::number(i) + "@example.com";
        breaks.broke("00009", c);
    }
}

// Both senders add breaks to the one file at the same moment: every row is
// kept.
TEST_F(AutoSend, TwoSendersAddingBreaksAtOnceKeepEveryRow)
{
    ForkedSender one, two;
    one.start("DISABLED_AdderOfBreaks", 0, {"1000"});
    two.start("DISABLED_AdderOfBreaks", 0, {"2000"});
    EXPECT_FALSE(one.finish());
    EXPECT_FALSE(two.finish());
    const QStringList rows = textfile::readLines(lineBreaksPath()).value_or(QStringList());
    EXPECT_EQ(rows.size(), 120);
    for (int i : {1000, 1059, 2000, 2059})
        EXPECT_EQ(rows.filter(QString(" %1 ").arg(i, 7, 10, QChar('0'))).size(), 1) << i;
}

// What one run saw of a recipient's breaks: filed on the third break with
// another's mail taken between each two; a break with no mail taken since
// the one before proves nothing; a new run starts afresh whatever the file
// holds; any other outcome of a try ends its row.
TEST_F(AutoSend, ARecipientIsFiledOnTheThirdBreakOfItsRunWithAnotherMailTakenBetweenEachTwo)
{
    using V = LineBreaks::Verdict;
    CustomerRecord x = SP_ClearCustomerRecord(), other = SP_ClearCustomerRecord();
    x.M1KaiBan = "0000005";
    x.M1EmaAdr = "c5@example.com";
    other.M1KaiBan = "0000006";
    other.M1EmaAdr = "c6@example.com";
    struct Case {
        const char *name;
        QString steps; // b: x broke, a: another's mail taken, t: x tried otherwise, n: a new run
        QList<V> verdicts; // of the breaks, in order
    } cases[] = {
        {"two proofs", "babab", {V::Wait, V::Wait, V::File}},
        {"no mail between the last two", "babb", {V::Wait, V::Wait, V::Wait}},
        {"a mail before the first break proves nothing", "ababb", {V::Wait, V::Wait, V::Wait}},
        {"no mail between the first two", "bbabab", {V::Wait, V::Wait, V::Wait, V::File}},
        {"a new run", "babanb", {V::Wait, V::Wait, V::Wait}},
        {"tried otherwise", "babatbab", {V::Wait, V::Wait, V::Wait, V::Wait}},
        {"filed, then afresh", "bababab", {V::Wait, V::Wait, V::File, V::Wait}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(lineBreaksPath());
        auto breaks = std::make_unique<LineBreaks>();
        QList<V> seen;
        for (const QChar step : c.steps) {
            if (step == 'b')
                seen << breaks->broke("00001", x);
            else if (step == 'a')
                EXPECT_TRUE(breaks->accepted("00001", other));
            else if (step == 't')
                EXPECT_TRUE(breaks->tried("00001", x));
            else
                breaks = std::make_unique<LineBreaks>();
        }
        EXPECT_EQ(seen, c.verdicts);
        // the file keeps who waits behind, for either sender's next run
        const QStringList rows = textfile::readLines(lineBreaksPath()).value_or(QStringList());
        EXPECT_EQ(rows, seen.last() == V::File ? QStringList() : QStringList{"00001 0000005 c5@example.com"});
    }
}
