// The dispatcher and the auto-sender as real processes on a temporary
// installation, with the sending clock running sixty times fast, so a
// schedule of several minutes passes in seconds against the loopback server.
#include "menus/tests/menufixture.h"

#include "email/autosendstate.h"
#include "email/timedsendlist.h"
#include "common/recordfile.h"

#include <csignal>
#include "email/mailbody.h"
#include "email/sendmark.h"
#include "common/database.h"
#include "common/files.h"
#include "common/instance.h"
#include "common/jobrequest.h"
#include "common/switching.h"
#include "data/records.h"
#include "data/tests/smtppeer.h"
#include "selection/memberlist.h"

namespace {

struct AutoSendProcess : ::testing::Test {
    MenuInstallation inst;
    ProgramRun run{inst};
    smtppeer::Peer server;
    std::shared_ptr<Database> master;

    void SetUp() override
    {
        ASSERT_TRUE(inst.ok);
        for (const char *code : {"TAVL040", "TAVL200", "TAVL020"})
            ASSERT_TRUE(run.copyProgram(code)) << code;
        server.shortPort = true;
        if (!server.start())
            TAV_SKIP_FOR_MISSING_PEER("SMTP test peer did not start");
        master = Database::open(tav::ctx().paths.masterDatabase);
        ShopRecord shop;
        shop.M3ShpCod = "0001";
        shop.M3ShpNam = "本店";
        shop.M3EmaSMP = "127.0.0.1";
        shop.M3EmaAdr = "shop@example.jp";
        shop.M3PORT2008 = QString::number(server.port);
        shop.M3SMTP2008 = "0";
        Statement s = master->prepare(tables::insertSql(tables::shopTable()));
        SP_PutShopRecord(s, shop);
        s.exec();
        const QStringList members = addCustomers(1, 5);
        QDir().mkpath(tav::ctx().paths.mailBodyFolder);
        QDir().mkpath(tav::ctx().paths.mailTargetFolder);
        ASSERT_EQ(email::SP_WriteMailBody(SP_MailBodyFilePath("00001"), {"★Ａ★ 様", "冬のご案内"}), "OK");
        MailMasterRecord m{"00001", "20261224", "冬のご案内", SP_MailBodyFilePath("00001"), 0, "1", "", "", 0};
        Statement mm = master->prepare(tables::insertSql(tables::mailMasterTable()));
        SP_PutMailMasterRecord(mm, m);
        mm.exec();
        ASSERT_TRUE(textfile::writeFileAtomic(SP_MailTargetFilePath("00001"), selection::memberListBytes(members)));
    }
    // Customers first..last ("客 n", cn@example.com); their member numbers.
    QStringList addCustomers(int first, int last)
    {
        QStringList members;
        Statement c = master->prepare(tables::insertSql(tables::customerTable()));
        for (int i = first; i <= last; ++i) {
            CustomerRecord r = SP_ClearCustomerRecord();
            r.M1KaiBan = QString("%1").arg(i, 7, 10, QChar('0'));
            r.M1KhNamZ = "客 " + QString::number(i);
            r.M1EmaAdr = "c" + QString::number(i) + "@example.com";
            SP_PutCustomerRecord(c, r);
            c.exec();
            members << r.M1KaiBan;
        }
        return members;
    }
    // The send screen's job request for an auto-send of campaign 00001: n
    // mails every m minutes; the token as the menu's start leaves it.
    bool requestAutoSend(int n, int m)
    {
        tav::JobRequestRecord job(tav::JobLayout::Sending);
        job.setField(1, "TAVL020");
        job.setField(5, "00001");
        job.setField(19, QString::number(n));
        job.setField(20, QString::number(m));
        job.setField(21, "冬のご案内");
        job.setField(22, "0001");
        job.setField(23, "0001 本店");
        job.setField(24, "0");
        if (!tav::WriteJobRequest(job))
            return false;
        tav::SP_WriteLaunchToken("TAVM010");
        return true;
    }
    // Entry 1 of the schedule (campaign 00001 at 10:00, n mails every m
    // minutes) requested, as F12 of the timed-send list leaves it before the
    // dispatcher starts.
    void requestTimedEntry(int n, int m)
    {
        ASSERT_TRUE(textfile::writeLines(
            tav::ctx().paths.sendSchedule,
            {QString("2,1,0001,2026/12/24,10:00,00001,5,%1,%2,冬のご案内,送信リクエスト中 2026/12/23 09:00").arg(n).arg(m)}));
        SP_WriteDispatchState("MTI");
        SP_ResetRetryCount();
        tav::SP_WriteLaunchToken("TAVL030");
    }
    // F12 of the timed-send list with entry 1 checked; the dispatcher it
    // starts runs ten seconds before the entry is due. True once the entry is done.
    bool pressF12AndSendTheEntry(QProcess &dispatcher)
    {
        EXPECT_TRUE(email::SP_ApplyTimedSendRequests({{"1", true}}, QDateTime(QDate(2026, 12, 24), QTime(9, 59))));
        tav::SP_WriteLaunchToken("TAVL030");
        start(dispatcher, "TAVL040", "2026-12-24T09:59:50,60");
        const bool done = waitUntil([this] { return entryState() == "4"; }, 40000);
        EXPECT_TRUE(done) << entryState().toStdString() << "\n" << logText().toStdString()
                          << run.lines(run.messages).join('\n').toStdString();
        return done;
    }
    void TearDown() override
    {
        // nothing of ours may keep running
        SP_ClearAutoSendRunning();
        SP_WriteDispatchState("NRN");
    }
    void start(QProcess &p, const QString &code, const QString &clock)
    {
        QProcessEnvironment env = run.environment();
        env.insert("TAV_SEND_CLOCK", clock);
        env.insert("TAV_TEST_MESSAGES_HOLD", holdMessages());
        p.setProcessEnvironment(env);
        p.setProgram(inst.program(code));
        p.setStandardOutputFile(inst.dir.path() + "/stdout", QIODevice::Append);
        p.setStandardErrorFile(inst.dir.path() + "/stderr", QIODevice::Append);
        p.start();
        ASSERT_TRUE(p.waitForStarted(5000));
    }
    // While this file exists the programs' messages wait for OK.
    QString holdMessages() const { return inst.dir.path() + "/HOLD"; }
    QString entryText()
    {
        for (const QString &l : SP_LoadSchedule(tav::ctx().paths.sendSchedule).lines)
            if (l.section(',', 1, 1) == "1")
                return l.section(',', 10, 10);
        return {};
    }
    QString entryState()
    {
        return SP_GetScheduleEntryState(SP_LoadSchedule(tav::ctx().paths.sendSchedule), "1");
    }
    QString logText()
    {
        QString all;
        for (const QString &f : QDir(tav::ctx().paths.sendLogFolder).entryList({"ELG*.TXT"}))
            all += run.lines(tav::ctx().paths.sendLogFolder + f).join('\n');
        return all;
    }
    qint64 sentCount()
    {
        Statement st = master->prepare("SELECT M6PrnKaz FROM \"M6_メールマスタ\" WHERE M6EmlBan = '00001'");
        return st.next() ? st.int64(0) : -1;
    }
    // The campaign's last send date, written at the end of each batch.
    QString sendDate()
    {
        Statement st = master->prepare("SELECT M6PrnYMD FROM \"M6_メールマスタ\" WHERE M6EmlBan = '00001'");
        return st.next() ? st.text(0).trimmed() : QString();
    }
    qint64 historyRows()
    {
        Statement st = master->prepare("SELECT COUNT(*) FROM \"MC_お客様メール履歴\" WHERE MCEmlBan = '00001'");
        return st.next() ? st.int64(0) : -1;
    }
    bool waitUntil(const std::function<bool()> &done, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (done())
                return true;
            QTest::qWait(50);
        }
        return done();
    }
};

} // namespace

TEST_F(AutoSendProcess, ATimedEntryIsSentInBatchesAndMarkedDone)
{
    ASSERT_TRUE(textfile::writeLines(tav::ctx().paths.sendSchedule,
                                     {"2,1,0001,2026/12/24,10:00,00001,5,2,1,冬のご案内,送信実行指定待ち 2026/12/23 09:00"}));
    SP_WriteDispatchState("MTI");
    SP_ResetRetryCount();
    tav::SP_WriteLaunchToken("TAVL030");
    QProcess dispatcher;
    // 30 seconds before the entry is due; a minute passes in a second
    start(dispatcher, "TAVL040", "2026-12-24T09:59:30,60");
    ASSERT_TRUE(waitUntil([this] { return entryState() == "4"; }, 40000))
        << entryState().toStdString() << "\n" << logText().toStdString() << run.lines(run.messages).join('\n').toStdString();
    EXPECT_EQ(server.received(), 5);
    EXPECT_EQ(sentCount(), 5);
    EXPECT_TRUE(waitUntil([] { return SP_ReadDispatchState() == "NRN"; }, 10000)) << SP_ReadDispatchState().toStdString();
    EXPECT_EQ(SP_IsAutoSendRunning(), 0);
    const QString log = logText();
    EXPECT_TRUE(log.contains("指定時刻送信の起動")) << log.toStdString();
    EXPECT_TRUE(log.contains("終了状態：正常終了"));
    EXPECT_TRUE(log.contains("　差　出　人：正常終了"));
    EXPECT_EQ(log.count("ST-OK"), 5);
    EXPECT_TRUE(run.lines(run.messages).isEmpty()) << run.lines(run.messages).join('\n').toStdString();
}

TEST_F(AutoSendProcess, ASecondAutoSenderLeavesTheRunningOneAlone)
{
    ASSERT_TRUE(requestAutoSend(1, 60)); // one mail, then an hour's wait
    QProcess first, second;
    start(first, "TAVL200", "2026-12-24T10:00:00,10");
    ASSERT_TRUE(waitUntil([this] { return server.received() == 1; }, 15000));
    start(second, "TAVL200", "2026-12-24T10:00:00,10");
    EXPECT_TRUE(second.waitForFinished(15000));
    EXPECT_TRUE(run.waitFor(run.messages, "TAVL200: 送信処理中です。しばらくお待ちください。", 5000))
        << run.lines(run.messages).join('\n').toStdString();
    QTest::qWait(500);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(SP_IsAutoSendRunning(), 1);

    // the send screen's forced end: the running one stops within its status refresh
    SP_ClearAutoSendRunning();
    EXPECT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(server.received(), 1);
    EXPECT_TRUE(logText().endsWith("終了状態：正常終了")) << logText().toStdString();
}

// The auto-sender killed part-way through a batch: the count agrees with the
// history, its running flag is taken over, and the restarted sender mails
// nobody twice (a send the kill cut off is listed for the shop instead).
TEST_F(AutoSendProcess, AKilledSenderLeavesNothingTheRestartGetsWrong)
{
    QStringList members;
    for (int i = 1; i <= 5; ++i)
        members << QString("%1").arg(i, 7, 10, QChar('0'));
    members += addCustomers(6, 40);
    ASSERT_TRUE(textfile::writeFileAtomic(SP_MailTargetFilePath("00001"), selection::memberListBytes(members)));
    auto startSender = [&](QProcess &p) {
        ASSERT_TRUE(requestAutoSend(100, 1));
        start(p, "TAVL200", "2026-12-24T10:00:00,10");
    };

    QProcess first;
    startSender(first);
    ASSERT_TRUE(waitUntil([this] { return server.received() >= 6; }, 30000)) << logText().toStdString();
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));
    const qint64 rows = historyRows();
    EXPECT_GE(rows, 5);
    EXPECT_EQ(sentCount(), rows); // counted with each history row, not at the batch's end
    EXPECT_EQ(SP_IsAutoSendRunning(), 0); // the flag of a sender that is gone is taken over

    QProcess second;
    startSender(second);
    ASSERT_TRUE(second.waitForFinished(60000)) << logText().toStdString();
    const QStringList got = server.recipients();
    const QString log = logText();
    QStringList unconfirmed;
    for (const QString &line : log.split('\n'))
        if (line.contains("ST-UK"))
            unconfirmed << line.section(',', 5).trimmed();
    EXPECT_LE(unconfirmed.size(), 1);
    for (int i = 1; i <= 40; ++i) {
        const QString address = "c" + QString::number(i) + "@example.com";
        if (unconfirmed.contains(address))
            EXPECT_LE(got.count(address), 1) << address.toStdString();
        else
            EXPECT_EQ(got.count(address), 1) << address.toStdString();
    }
    EXPECT_EQ(historyRows(), 40);
    EXPECT_EQ(sentCount(), 40);
    EXPECT_EQ(SP_IsAutoSendRunning(), 0);
}

// The timed chain end to end: the dispatcher starts the sender, the sender is
// killed part-way through its batch, the timed-send list's recovery (refused
// before, while the dead sender's flag stood) puts the entry back, and the
// restarted chain finishes the campaign without mailing anybody twice.
TEST_F(AutoSendProcess, TheTimedChainRecoversFromAKilledSender)
{
    QStringList members;
    for (int i = 1; i <= 5; ++i)
        members << QString("%1").arg(i, 7, 10, QChar('0'));
    members += addCustomers(6, 40);
    ASSERT_TRUE(textfile::writeFileAtomic(SP_MailTargetFilePath("00001"), selection::memberListBytes(members)));
    ASSERT_TRUE(textfile::writeLines(tav::ctx().paths.sendSchedule,
                                     {"2,1,0001,2026/12/24,10:00,00001,5,100,1,冬のご案内,送信実行指定待ち 2026/12/23 09:00"}));
    SP_WriteDispatchState("MTI");
    SP_ResetRetryCount();
    tav::SP_WriteLaunchToken("TAVL030");
    QProcess dispatcher;
    start(dispatcher, "TAVL040", "2026-12-24T09:59:30,60");
    ASSERT_TRUE(waitUntil([this] { return server.received() >= 6; }, 40000)) << logText().toStdString();

    // The sender the dispatcher started: its process id stands beside its flag.
    const QString flag = recfile::readStateText(autosend::runningFlagPath(), 64);
    ASSERT_TRUE(flag.startsWith("RUN ")) << flag.toStdString();
    const pid_t sender = pid_t(flag.mid(4).section(' ', 0, 0).toLongLong());
    ASSERT_GT(sender, 0);
    ASSERT_EQ(::kill(sender, SIGKILL), 0);
    // gone, or a zombie of the dispatcher that started it
    ASSERT_TRUE(waitUntil([sender] {
        QFile stat(QString("/proc/%1/stat").arg(sender));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    }, 5000));
    EXPECT_EQ(sentCount(), historyRows());
    EXPECT_EQ(entryState(), "3");

    // The mail server is down when the chain starts again.
    server.stop();
    const int before = server.received();

    // TAVL030: the recovery, then F12 with the entry checked, which starts the dispatcher.
    EXPECT_EQ(email::SP_RecoverTimedSend(), "");
    EXPECT_TRUE(email::SP_ApplyTimedSendRequests({{"1", true}}, QDateTime(QDate(2026, 12, 24), QTime(9, 0))));
    tav::SP_WriteLaunchToken("TAVL030");
    QProcess again;
    start(again, "TAVL040", "2026-12-24T09:59:30,60");
    // the line error is noted and retried; then the server is back
    ASSERT_TRUE(waitUntil([this] { return logText().contains("終了状態：接続エラー"); }, 30000)) << logText().toStdString();
    EXPECT_EQ(server.received(), before);
    ASSERT_TRUE(server.restart());
    ASSERT_TRUE(waitUntil([this] { return entryState() == "4"; }, 60000))
        << entryState().toStdString() << "\n" << logText().toStdString()
        << run.lines(run.messages).join('\n').toStdString() << run.lines(inst.dir.path() + "/stderr").join('\n').toStdString();
    const QStringList got = server.recipients();
    QStringList unconfirmed;
    for (const QString &line : logText().split('\n'))
        if (line.contains("ST-UK"))
            unconfirmed << line.section(',', 5).trimmed();
    EXPECT_LE(unconfirmed.size(), 1);
    for (int i = 1; i <= 40; ++i) {
        const QString address = "c" + QString::number(i) + "@example.com";
        EXPECT_EQ(got.count(address), unconfirmed.contains(address) ? got.count(address) : 1) << address.toStdString();
        EXPECT_LE(got.count(address), 1) << address.toStdString();
    }
    EXPECT_EQ(sentCount(), 40);
    EXPECT_EQ(historyRows(), 40);
    EXPECT_TRUE(waitUntil([] { return SP_ReadDispatchState() == "NRN"; }, 10000)) << SP_ReadDispatchState().toStdString();
}

// The dispatcher killed while its entry waits for its time (a kill, a power
// cut): nothing would ever send the entry, and that is told as a stop, not as
// a wait. F12 of the timed-send list starts the dispatcher again and the entry
// goes out.
TEST_F(AutoSendProcess, ADispatcherKilledWhileItsEntryWaitsIsAStopThatF12Restarts)
{
    requestTimedEntry(5, 1);
    QProcess dispatcher;
    start(dispatcher, "TAVL040", "2026-12-24T09:00:00,60"); // an hour before the entry is due
    ASSERT_TRUE(waitUntil([] { return SP_IsProgramRunning("TAVL040"); }, 10000));
    EXPECT_FALSE(SP_IsTimedSendWaitStopped()); // the dispatcher waits for the time

    ASSERT_EQ(::kill(pid_t(dispatcher.processId()), SIGKILL), 0);
    ASSERT_TRUE(dispatcher.waitForFinished(5000));
    EXPECT_EQ(SP_ReadDispatchState(), "MTI");
    EXPECT_EQ(entryState(), "2");
    EXPECT_TRUE(SP_IsTimedSendWaitStopped());
    EXPECT_FALSE(SP_IsTimedSendStalled()); // nothing was left running: no recovery needed
    EXPECT_EQ(server.received(), 0);

    // F12 with the entry checked, as the list shows it.
    QProcess again;
    ASSERT_TRUE(pressF12AndSendTheEntry(again));
    EXPECT_EQ(server.received(), 5);
    EXPECT_TRUE(waitUntil([] { return SP_ReadDispatchState() == "NRN"; }, 10000)) << SP_ReadDispatchState().toStdString();
    EXPECT_FALSE(SP_IsTimedSendWaitStopped());
}

// Another program holds the master while a timed run goes on: after the wait
// the sender ends with one Japanese message that says the mails it sent were
// recorded, and so they were: the restarted chain mails nobody twice.
TEST_F(AutoSendProcess, ATimedRunThatMeetsABusyDatabaseSaysTheSentMailsWereRecorded)
{
    requestTimedEntry(2, 5);
    QProcess dispatcher;
    start(dispatcher, "TAVL040", "2026-12-24T09:59:50,60");
    // the first batch of two, then five minutes (five seconds) to the next one,
    // time enough for a loaded test to take the master; the batch ends with the
    // campaign's send date after its history rows
    ASSERT_TRUE(waitUntil([this] { return historyRows() == 2 && !sendDate().isEmpty(); }, 30000))
        << logText().toStdString();
    master->beginTrans(); // another program writing the master, for longer than the sender waits
    master->exec("UPDATE \"M6_メールマスタ\" SET M6KihMem = M6KihMem WHERE M6EmlBan = '00001'");
    QElapsedTimer held;
    held.start();
    ASSERT_TRUE(waitUntil([this] { return run.lines(run.messages).size() >= 1; }, 40000))
        << logText().toStdString() << run.lines(inst.dir.path() + "/stderr").join('\n').toStdString();
    EXPECT_GE(held.elapsed(), 10000); // it waited before giving up
    master->rollback();
    const QStringList messages = run.lines(run.messages);
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    const QString text = messages.first();
    EXPECT_TRUE(text.startsWith("TAVL200: ")) << text.toStdString();
    const QString body = text.mid(QString("TAVL200: ").size()).remove("<CR>");
    EXPECT_EQ(body.count("使用中"), 1) << text.toStdString();
    EXPECT_TRUE(body.contains("それまでに送信したメールは送信済みとして記録されており")) << text.toStdString();
    EXPECT_FALSE(body.contains("保存されていません")) << text.toStdString();
    EXPECT_FALSE(std::any_of(body.begin(), body.end(), [](QChar ch) { return ch.unicode() < 0x80 && ch.isLetter(); }))
        << "English in " << text.toStdString();
    const int sentBefore = server.received();
    EXPECT_EQ(sentBefore, 3); // the third went out before its history row waited
    EXPECT_EQ(historyRows(), 2);
    EXPECT_EQ(entryState(), "3");

    // The shop recovers and starts the chain again: every customer gets one mail.
    ASSERT_TRUE(waitUntil([] { return !SP_IsProgramRunning("TAVL200"); }, 10000));
    EXPECT_EQ(email::SP_RecoverTimedSend(), "");
    QProcess again;
    ASSERT_TRUE(pressF12AndSendTheEntry(again));
    const QStringList got = server.recipients();
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(got.count("c" + QString::number(i) + "@example.com"), 1) << i;
    EXPECT_EQ(historyRows(), 5);
    EXPECT_EQ(sentCount(), 5);
    EXPECT_TRUE(waitUntil([] { return SP_ReadDispatchState() == "NRN"; }, 10000)) << SP_ReadDispatchState().toStdString();
}

// The sender the dispatcher started is killed: nothing will move the chain
// on again, and that is told as a stop to recover from, not as a wait. The
// recovery gives the cut-off run its end line in the send log.
TEST_F(AutoSendProcess, AStalledTimedChainIsToldAndItsRecoveryEndsTheRunInTheLog)
{
    ASSERT_TRUE(textfile::writeLines(tav::ctx().paths.sendSchedule,
                                     {"2,1,0001,2026/12/24,10:00,00001,5,1,60,冬のご案内,送信実行指定待ち 2026/12/23 09:00"}));
    SP_WriteDispatchState("MTI");
    SP_ResetRetryCount();
    tav::SP_WriteLaunchToken("TAVL030");
    EXPECT_FALSE(SP_IsTimedSendStalled()); // nothing running yet, but nothing left running either
    QProcess dispatcher;
    start(dispatcher, "TAVL040", "2026-12-24T09:59:50,60");
    EXPECT_TRUE(waitUntil([this] { return server.received() == 1; }, 30000)) << logText().toStdString();
    EXPECT_TRUE(dispatcher.state() == QProcess::NotRunning || dispatcher.waitForFinished(10000)); // handed over, ended
    EXPECT_EQ(entryState(), "3");
    EXPECT_FALSE(SP_IsTimedSendStalled()); // the sender waits for its next batch

    const QString flag = recfile::readStateText(autosend::runningFlagPath(), 64);
    const pid_t sender = pid_t(flag.mid(4).section(' ', 0, 0).toLongLong());
    ASSERT_GT(sender, 0) << flag.toStdString();
    ASSERT_EQ(::kill(sender, SIGKILL), 0);
    ASSERT_TRUE(waitUntil([sender] { return ::kill(sender, 0) != 0; }, 5000));
    EXPECT_EQ(SP_ReadDispatchState(), "MTI");
    EXPECT_TRUE(SP_IsTimedSendStalled());
    EXPECT_FALSE(logText().contains("終了状態："));

    EXPECT_EQ(email::SP_RecoverTimedSend(), "");
    EXPECT_FALSE(SP_IsTimedSendStalled());
    EXPECT_EQ(entryState(), "2");
    EXPECT_TRUE(logText().endsWith("終了状態：送信が途中で止まったため処理の復旧で終了")) << logText().toStdString();
    // the entry now waits for F12 and nothing else would send it: a stop for the menu
    EXPECT_EQ(SP_ReadDispatchState(), "NRN");
    EXPECT_TRUE(SP_IsTimedSendWaitStopped());
}

// The timed chain with the line dropped in its second batch, between two good
// ones: the customer it failed on goes out in the next batch, and only then
// does the entry read as done; everybody got one mail, and history and count
// say so.
TEST_F(AutoSendProcess, ACustomerOfAFailedBatchIsMailedBeforeTheEntryIsDone)
{
    using HangUp = smtppeer::Scripted::HangUp;
    smtppeer::Scripted dropping;
    dropping.hangUp = [](int mail) { return mail == 3 ? HangUp::AtData : HangUp::Never; };
    ASSERT_TRUE(dropping.start());
    Statement port = master->prepare("UPDATE \"M3_店番マスタ\" SET M3PORT2008 = ?");
    port.bind(1, QString::number(dropping.port));
    port.exec();
    requestTimedEntry(2, 1);
    QProcess dispatcher;
    ASSERT_TRUE(pressF12AndSendTheEntry(dispatcher));
    const QStringList got = dropping.kept();
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(got.count("c" + QString::number(i) + "@example.com"), 1) << i << " " << got.join(' ').toStdString();
    EXPECT_EQ(historyRows(), 5);
    EXPECT_EQ(sentCount(), 5);
    const QString log = logText();
    EXPECT_EQ(log.count("ST-OK"), 5) << log.toStdString();
    EXPECT_TRUE(log.contains("終了状態：正常終了"));
    EXPECT_TRUE(waitUntil([] { return SP_ReadDispatchState() == "NRN"; }, 10000)) << SP_ReadDispatchState().toStdString();
}

// A send mark the timed run cannot write stops the run as the stop it is:
// the shop is told why, and no line-error retry comes, which could only meet
// the same folder again. The message holds nothing while it waits for OK:
// the entry reads why it stopped, the dispatcher logs it in words of their
// own, and timed sending goes on by itself once the mark can be written (the
// entry is sent and done while the first message still waits).
TEST_F(AutoSendProcess, ATimedRunWhoseMarkCannotBeWrittenStopsWithoutRetriesAndSaysWhy)
{
    ASSERT_TRUE(QDir().mkpath(email::sendMarkPath("TAVL200")));
    ASSERT_TRUE(textfile::writeLines(holdMessages(), {"wait"}));
    requestTimedEntry(5, 1);
    QProcess dispatcher;
    start(dispatcher, "TAVL040", "2026-12-24T09:59:50,60");
    ASSERT_TRUE(waitUntil([this] { return entryText().startsWith("送信の記録に書き込めないため中断 "); }, 40000))
        << SP_ReadDispatchState().toStdString() << " " << entryState().toStdString() << " " << entryText().toStdString()
        << "\n" << logText().toStdString() << run.lines(run.messages).join('\n').toStdString();
    EXPECT_EQ(entryState(), "2");
    const QStringList waiting = QDir(inst.dir.path()).entryList({"HOLD.*"});
    ASSERT_EQ(waiting.size(), 1); // the stopped sender's message waits for OK
    const QStringList messages = run.lines(run.messages);
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith("TAVL200: 送信の記録（")) << messages[0].toStdString();
    EXPECT_EQ(SP_IsAutoSendRunning(), 0);
    EXPECT_EQ(SP_ReadDispatchState(), "MTI");
    EXPECT_TRUE(SP_IsProgramRunning("TAVL040")); // it waits for the record, not for a request
    QTest::qWait(3000);
    EXPECT_EQ(entryState(), "2"); // not handed over while the mark cannot be written
    EXPECT_EQ(server.received(), 0);
    EXPECT_EQ(SP_ReadRetryCount(), 0);
    const QString log = logText();
    EXPECT_TRUE(log.contains("終了状態：送信の記録に書き込めないため中断")) << log.toStdString();
    EXPECT_TRUE(log.contains("　差　出　人：送信の記録に書き込めないため中断")) << log.toStdString();
    EXPECT_FALSE(log.contains("回線")) << log.toStdString();
    EXPECT_FALSE(log.contains("画面から")) << log.toStdString();

    // the work folder mended: the entry goes out while the message still waits
    ASSERT_TRUE(QDir().rmdir(email::sendMarkPath("TAVL200")));
    EXPECT_TRUE(waitUntil([this] { return entryState() == "4"; }, 40000))
        << entryState().toStdString() << " " << entryText().toStdString() << "\n" << logText().toStdString()
        << run.lines(run.messages).join('\n').toStdString();
    EXPECT_EQ(server.received(), 5);
    EXPECT_EQ(QDir(inst.dir.path()).entryList({"HOLD.*"}), waiting);
    QFile::remove(holdMessages());
    EXPECT_TRUE(waitUntil([this] { return QDir(inst.dir.path()).entryList({"HOLD.*"}).isEmpty(); }, 10000));
    EXPECT_TRUE(waitUntil([] { return SP_ReadDispatchState() == "NRN"; }, 10000)) << SP_ReadDispatchState().toStdString();
}
