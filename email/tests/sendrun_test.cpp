#include "email/sendrun.h"
#include "email/linebreaks.h"
#include "email/sendlog.h"
#include "email/sendmark.h"
#include "common/instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <sqlite3.h>
#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <future>
#include <thread>
#include "email/tests/mailfixture.h"
#include "email/tests/syncseam.h"

using namespace email;

namespace {

class SendRun : public MailSending {
protected:
    void SetUp() override
    {
        MailSending::SetUp();
        if (IsSkipped())
            return;
        addCustomer("0000001", "山田 太郎", "taro@example.com");
        addCustomer("0000002", "佐藤 花子", "no-at-sign", "0002");
        addCustomer("0000003", "鈴木 一郎", "refuse.ichiro@example.com");
        addCustomer("0000004", "高橋 次郎", "次郎@example.jp");
        addCustomer("0000005", "田中 三郎", "saburo@example.com");
        addCampaign("00001", "★Ａ★様へ冬のご案内", {"★Ａ★ 様", "", "ご来店をお待ちしております"},
                    {"0000001", "0000002", "0000003", "0000004", "0000005"});
    }
    SendRunResult run(const QString &option, qint32 n = 0, qint32 from = 0, qint32 to = 0)
    {
        SendRunRequest r;
        r.mailFrom = r.mailTo = campaign;
        r.option = option;
        r.n = n;
        r.from = from;
        r.to = to;
        r.mailText = campaign + " 冬のご案内";
        r.conditionText = "未送信のもの全て";
        r.senderText = "0001 本店 shop@example.jp";
        r.settings = settings;
        r.state = state;
        r.transport = transport;
        return SP_RunMailSend(db(), r, {{}, progress, [this](const QString &t) { notices << t; }});
    }
    QString campaign = "00001"; // the one run() sends
    MailSendRunState state;
    smtp::Transport transport;
    std::function<void(qint32 sequence, qint32 total)> progress; // once per recipient
    QStringList notices;
};

} // namespace

TEST_F(SendRun, FewCustomersWithBadAddressesGiveTheSummaryAndFileTheBadOnes)
{
    const SendRunResult r = run("2");
    EXPECT_EQ(r.status, "OK");
    EXPECT_EQ(r.message, "2件　送信、　1件　ドメインエラー、　2件　アドレス不備で送信出来ませんでした");
    EXPECT_EQ(server.recipients(), (QStringList{"taro@example.com", "saburo@example.com"}));

    // the log, the history and the server agree
    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 5);
    const QStringList expected[] = {{"00001", "ST-OK", "0000001", "0001", "taro@example.com"},
                                    {"00002", "ST-AE アドレス不備", "0000002", "0002", "no-at-sign"},
                                    {"00003", "ST-DE ドメインエラー", "0000003", "0001", "refuse.ichiro@example.com"},
                                    {"00004", "ST-AE アドレス不備", "0000004", "0001", "次郎@example.jp"},
                                    {"00005", "ST-OK", "0000005", "0001", "saburo@example.com"}};
    for (int i = 0; i < 5; ++i) {
        const QStringList f = log[i].split(',');
        EXPECT_EQ(f[0], expected[i][0]);
        EXPECT_EQ(f[2].trimmed(), expected[i][1]);
        EXPECT_EQ(f[3], expected[i][2] + " ");
        EXPECT_EQ(f[4], expected[i][3]);
        EXPECT_EQ(f[5], expected[i][4]);
    }
    EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000005"}));
    EXPECT_EQ(sentCount("00001"), 2);
    EXPECT_EQ(number("SELECT M1SakEka FROM \"M1_お客様マスタ\" WHERE M1KaiBan = ?", "0000001"), 1);
    const QStringList errors = errorList();
    ASSERT_EQ(errors.size(), 3);
    QStringList filed;
    for (const QString &e : errors)
        filed << e.left(2) + " " + mailerror::splitErrorLine(e).member + " " + mailerror::splitErrorLine(e).address;
    filed.sort();
    EXPECT_EQ(filed, (QStringList{"AE 0000002 no-at-sign", "AE 0000004 次郎@example.jp",
                                  "DE 0000003 refuse.ichiro@example.com"}));

    // the message the server got carries the customer's name in subject and body
    EXPECT_TRUE(server.raw(1).contains("To: taro@example.com\r\n"));

    // a second run of the unsent ones sends nothing new to the accepted ones
    const SendRunResult again = run("2");
    EXPECT_EQ(server.received(), 2);
    EXPECT_EQ(again.message, "1件　ドメインエラー、　2件　アドレス不備で送信出来ませんでした");
    EXPECT_EQ(sentCount("00001"), 2);
}

TEST_F(SendRun, RangeOptions)
{
    struct Case {
        QString option;
        qint32 n, from, to;
        QStringList sentTo;
        QString message;
    } cases[] = {
        // customer 1 already has the mail: option 3 passes over them
        {"3", 1, 0, 0, {"saburo@example.com"}, "1件　送信、　1件　ドメインエラー、　2件　アドレス不備で送信出来ませんでした"},
        // rows 1 and 5 whatever was sent; row 6 does not exist
        {"4", 0, 5, 9, {"saburo@example.com"}, "1件　送信しました"},
        {"1", 0, 0, 0, {"taro@example.com", "saburo@example.com"},
         "2件　送信、　1件　ドメインエラー、　2件　アドレス不備で送信出来ませんでした"},
    };
    ASSERT_TRUE(SP_RecordMailHistory(db(), "00001", "0000001", QDateTime(QDate(2026, 1, 5), QTime(9, 0))));
    int seen = 0;
    for (const Case &c : cases) {
        const SendRunResult r = run(c.option, c.n, c.from, c.to);
        EXPECT_EQ(r.message, c.message) << c.option.toStdString();
        EXPECT_EQ(server.recipients().mid(seen), c.sentTo) << c.option.toStdString();
        seen = server.received();
    }
    // the sent count agrees with the history: customer 1's row and customer 5's
    EXPECT_EQ(sentCount("00001"), 2);
    EXPECT_EQ(number("SELECT M1SakEka FROM \"M1_お客様マスタ\" WHERE M1KaiBan = ?", "0000001"), 1);
    EXPECT_EQ(number("SELECT M1SakEka FROM \"M1_お客様マスタ\" WHERE M1KaiBan = ?", "0000005"), 1);
}

TEST_F(SendRun, BlankBodyOrSubjectIsNeverSent)
{
    for (const QStringList &body : {QStringList{}, QStringList{"", "　 "}}) {
        ASSERT_EQ(SP_WriteMailBody(SP_MailBodyFilePath("00001"), body), "OK");
        const SendRunResult r = run("1");
        EXPECT_EQ(r.status, "NG");
        EXPECT_EQ(r.message, "メール本文かタイトルにエラーがあります");
    }
    EXPECT_EQ(server.received(), 0);
    EXPECT_TRUE(historyOf("00001").isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(SendRun, RestartAfterABreakSendsNobodyTwice)
{
    // a run that broke off after the server took the mail to customer 1 but
    // before its history was written: the log line is all that shows it
    {
        SendLog log;
        ASSERT_TRUE(log.SP_OpenSendLog().ok);
        log.SP_WriteSendLogHeader("00001 冬のご案内", "未送信のもの全て", "0001 本店");
        log.SP_WriteRecipientResult("OK", "0000001", "taro@example.com", "0001");
        log.SP_CloseSendLog();
    }
    run("2");
    EXPECT_EQ(server.recipients(), QStringList{"saburo@example.com"});
    EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000005"}));
    EXPECT_EQ(sentCount("00001"), 2); // the count agrees with the history rows

    // That run finished. The shop then deletes customer 1's history on
    // purpose: the finished runs' log lines do not bring it back.
    Statement del = db().prepare("DELETE FROM \"MC_お客様メール履歴\" WHERE MCKaiBan = '0000001'");
    del.exec();
    sendclock::setClock([] { return QDateTime::currentDateTime().addSecs(5); });
    run("2");
    EXPECT_EQ(server.recipients(), (QStringList{"saburo@example.com", "taro@example.com"}));
}

// A control character that a customer's name brings into the subject refuses
// that one recipient as a data error; the run goes on with the others.
TEST_F(SendRun, AControlCharacterInOneNameRefusesOnlyThatRecipient)
{
    Statement st = db().prepare("UPDATE \"M1_お客様マスタ\" SET M1KhNamZ = ? WHERE M1KaiBan = '0000001'");
    st.bind(1, QString("山田\r\nBcc: x@example.com"));
    st.exec();
    const SendRunResult r = run("2");
    EXPECT_EQ(r.status, "OK");
    EXPECT_EQ(server.recipients(), QStringList{"saburo@example.com"});
    EXPECT_EQ(r.state.dataErrors, 1);
    EXPECT_TRUE(r.message.startsWith("1件　送信、　1件　ドメインエラー、　2件　アドレス不備で送信出来ませんでした\r1件　"))
        << r.message.toStdString();
    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 5);
    EXPECT_TRUE(log[0].contains("ST-DT データエラー")) << log[0].toStdString();
    EXPECT_EQ(historyOf("00001"), QStringList{"0000005"});
    for (const QString &e : errorList())
        EXPECT_FALSE(e.contains("taro@example.com")); // not an address fault
}

// A send the server may have taken just before the program was killed: the
// mark left before it makes the next run list that customer for the shop
// instead of mailing them again.
TEST_F(SendRun, AMarkLeftByAKilledSenderListsItsRecipientInsteadOfMailingAgain)
{
    // as a killed auto-sender leaves it: its process is gone
    ASSERT_TRUE(writeSendMarkRecord(sendMarkPath("TAVL200"),
                                     {"00001", "0000001", "0001", "taro@example.com", "2147483000 TAVL200"}));
    const SendRunResult r = run("2");
    EXPECT_EQ(server.recipients(), QStringList{"saburo@example.com"});
    EXPECT_EQ(r.unconfirmed, QStringList{"00001 0000001"});
    EXPECT_TRUE(r.message.contains("ST-UK")) << r.message.toStdString();
    EXPECT_TRUE(logLines().value(0).contains("ST-UK 送信未確認")) << logLines().value(0).toStdString();
    EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000005"}));
    EXPECT_EQ(sentCount("00001"), 2);
    EXPECT_FALSE(QFile::exists(sendMarkPath("TAVL200")));
    EXPECT_FALSE(QFile::exists(sendMarkPath("TAVL020"))); // every send of the run cleared its own

    // a mark whose sender still runs is left alone
    QProcess sender;
    sender.start("sleep", {"60"});
    ASSERT_TRUE(sender.waitForStarted());
    ASSERT_TRUE(writeSendMarkRecord(sendMarkPath("TAVL200"), {"00001", "0000003", "0001", "x@example.com",
                                                              QString::number(sender.processId()) + " sleep"}));
    EXPECT_TRUE(run("2").unconfirmed.isEmpty());
    EXPECT_TRUE(QFile::exists(sendMarkPath("TAVL200")));
    sender.kill();
    sender.waitForFinished();
}

// The process a mark names is its sender only while it runs the sender's
// program and had started before the mark's last write: the id of a process
// started since (an id given again after a restart of the computer) or of the
// settling process itself leaves a mark whose sender is gone, settled at once.
TEST_F(SendRun, AMarkIsLeftAloneOnlyWhileTheProcessThatWroteItRuns)
{
    QProcess other;
    other.start("sleep", {"60"});
    ASSERT_TRUE(other.waitForStarted());
    const QString otherOwner = QString::number(other.processId()) + " sleep";
    const QString self = QString::number(QCoreApplication::applicationPid()) + " " + SP_OwnProgramName();
    const struct Case {
        const char *what;
        QString owner;
        bool writtenBeforeItStarted;
        bool settled;
    } cases[] = {
        {"a running sender", otherOwner, false, false},
        {"an id given again since", otherOwner, true, true},
        {"the settling process", self, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        resetCampaign("00001");
        const QString path = sendMarkPath("TAVL200");
        ASSERT_TRUE(writeSendMarkRecord(path, {"00001", "0000001", "0001", "taro@example.com", c.owner}));
        if (c.writtenBeforeItStarted) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        const int before = server.received();
        const SendRunResult r = run("2");
        EXPECT_EQ(r.unconfirmed, c.settled ? QStringList{"00001 0000001"} : QStringList());
        EXPECT_EQ(QFile::exists(path), !c.settled);
        // whoever runs, the customer the mark names is never mailed on top of it
        if (c.settled)
            EXPECT_FALSE(server.recipients().mid(before).contains("taro@example.com"));
        QFile::remove(path);
    }
    other.kill();
    other.waitForFinished();
}

// A sender killed while the server holds its answer to a mail's RCPT (nothing
// of the message went out) leaves that customer unsent: the next run mails
// them once. Killed after the data's end went out, the customer is listed as
// unconfirmed ("ST-UK") and not mailed again.
TEST_F(SendRun, AKillBeforeTheDataLeavesTheCustomerToTheNextRunAndAfterItsEndListsThem)
{
    for (const bool afterDataEnd : {false, true}) {
        SCOPED_TRACE(afterDataEnd ? "killed after the data end" : "killed before the data");
        resetCampaign("00001");
        smtppeer::Scripted peer;
        ForkedSender sender;
        // mail 1 is taro's, mail 2 ichiro's, mail 3 saburo's
        sender.killAt(peer, 2, afterDataEnd);
        ASSERT_TRUE(peer.start());
        settings.port = peer.port;
        sender.start("DISABLED_SenderOfTheUnsent", peer.port);
        ASSERT_TRUE(sender.finish());
        EXPECT_TRUE(QFile::exists(sendMarkPath("TAVL020")));
        // what the killed sender made for itself goes with it
        const QStringList made = foldersOfForkedSenders();
        ASSERT_FALSE(made.isEmpty());
        for (const QString &f : made)
            EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();

        const SendRunResult r = run("2");
        EXPECT_EQ(r.unconfirmed, afterDataEnd ? QStringList{"00001 0000003"} : QStringList());
        EXPECT_EQ(peer.kept(), (QStringList{"taro@example.com", "refuse.ichiro@example.com", "saburo@example.com"}));
        EXPECT_EQ(logLines().join('\n').contains("ST-UK"), afterDataEnd) << logLines().join('\n').toStdString();
        EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000003", "0000005"}));
        EXPECT_EQ(sentCount("00001"), 3);
        EXPECT_FALSE(QFile::exists(sendMarkPath("TAVL020")));
    }
}

// A power cut inside a history group: the rows of the group's accepted mails
// are not committed and their log lines (flushed, never synced) are gone. What
// the disk still holds is the mark synced before the mail in flight, and it
// names them: the next run settles them as sent, once, and mails the rest.
// The cut is a kill while the server holds its answer to the third mail's
// RCPT (the uncommitted rows go with the process), the log of the run then
// removed as a power cut would have taken it.
TEST_F(SendRun, APowerCutInsideAHistoryGroupMailsNobodyTwice)
{
    smtppeer::Scripted peer;
    ForkedSender sender;
    sender.killAt(peer, 3, false);
    ASSERT_TRUE(peer.start());
    settings.port = peer.port;
    sender.start("DISABLED_SenderOfTheUnsent", peer.port);
    ASSERT_TRUE(sender.finish());
    EXPECT_TRUE(historyOf("00001").isEmpty()); // the group was not committed
    ASSERT_FALSE(logLines().isEmpty());
    const QString logs = tav::ctx().paths.sendLogFolder;
    for (const QString &f : QDir(logs).entryList({"*.TXT"}))
        ASSERT_TRUE(QFile::remove(logs + f));

    const SendRunResult r = run("2");
    EXPECT_TRUE(r.unconfirmed.isEmpty());
    EXPECT_EQ(peer.kept(), (QStringList{"taro@example.com", "refuse.ichiro@example.com", "saburo@example.com"}));
    EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000003", "0000005"}));
    EXPECT_EQ(sentCount("00001"), 3);
    EXPECT_EQ(number("SELECT M1SakEka FROM \"M1_お客様マスタ\" WHERE M1KaiBan = ?", "0000001"), 1);
    // the log tells again who was mailed, each once
    const QString log = logLines().join('\n');
    for (const char *member : {"0000001", "0000003", "0000005"})
        EXPECT_EQ(log.count(member), 1) << log.toStdString();
    EXPECT_FALSE(log.contains("ST-UK"));
}

namespace {

// A power cut keeps a deleted file whose folder was not synced after the
// delete: a master journal deleted so is kept aside as "<journal>.kept",
// for the test to put back; a delete with the folder's sync drops any such.
sqlite3_vfs *realVfs = nullptr;
sqlite3_vfs keepingVfs;

int keepingDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    const QByteArray journal(name);
    if (journal.endsWith("TAV_MST.MDB-journal")) {
        const QByteArray kept = journal + ".kept";
        ::unlink(kept.constData());
        if (!syncDir)
            ::link(name, kept.constData());
    }
    return realVfs->xDelete(realVfs, name, syncDir);
}

void keepJournalsDeletedWithoutAFolderSync()
{
    realVfs = sqlite3_vfs_find(nullptr);
    keepingVfs = *realVfs;
    keepingVfs.zName = "tavtest-keeping";
    keepingVfs.xDelete = keepingDelete;
    sqlite3_vfs_register(&keepingVfs, 1);
}

} // namespace

// The sender process of the kill tests: a run of the unsent ones.
TEST_F(SendRun, DISABLED_SenderOfTheUnsent)
{
    if (!ForkedSender::isTheSender())
        return;
    if (ForkedSender::given().value(6) == "keep journals")
        keepJournalsDeletedWithoutAFolderSync();
    actAsTheForkedSender();
    run("2");
}

// A power cut just after a history group's commit: the commit's journal
// deleted without a sync of its folder comes back and rolls the group back,
// and the log's lines of the group are gone. The marks forget a group only
// once its commit is on disk, so nobody is mailed twice. The group commits
// when it is a second old, at the second mail's row (its RCPT held until
// then); the cut comes while the third mail's RCPT is held.
TEST_F(SendRun, APowerCutJustAfterAHistoryGroupsCommitMailsNobodyTwice)
{
    smtppeer::Scripted peer;
    ForkedSender sender;
    QElapsedTimer sinceFirst;
    peer.onDataEnd = [&sinceFirst](int n) {
        if (n == 1)
            sinceFirst.start();
    };
    peer.onRcpt = [&](int n) {
        if (n == 2)
            while (sinceFirst.elapsed() < 1200)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (n == 3)
            sender.kill();
    };
    ASSERT_TRUE(peer.start());
    settings.port = peer.port;
    sender.start("DISABLED_SenderOfTheUnsent", peer.port, {"keep journals"});
    ASSERT_TRUE(sender.finish());
    ASSERT_EQ(historyOf("00001"), (QStringList{"0000001", "0000003"})); // the group committed
    // the cut: the journal back if its delete never reached the disk, the log gone
    const QString journal = tav::ctx().paths.masterDatabase + "-journal";
    if (QFile::exists(journal + ".kept")) {
        SP_CloseDatabases();
        ASSERT_TRUE(QFile::rename(journal + ".kept", journal));
        SP_OpenDatabases();
    }
    const QString logs = tav::ctx().paths.sendLogFolder;
    for (const QString &f : QDir(logs).entryList({"*.TXT"}))
        ASSERT_TRUE(QFile::remove(logs + f));

    run("2");
    EXPECT_EQ(peer.kept(), (QStringList{"taro@example.com", "refuse.ichiro@example.com", "saburo@example.com"}));
    EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000003", "0000005"}));
    EXPECT_EQ(sentCount("00001"), 3);
}

// A run killed or cut off by a power cut leaves a mark naming the mails the
// server accepted whose history rows were not committed. The next run, of
// that campaign or another, whenever, settles them under their own
// campaign only: that campaign's history rows and count, log lines under a
// header of that campaign; the campaign the next run sends counts only the
// mails it sent itself and mails everybody it has not mailed.
TEST_F(SendRun, ALeftoverMarkSettlesUnderItsOwnCampaignOnly)
{
    enum Next { Same, Another, Deleted };
    for (const bool lostLog : {false, true})
        for (const int monthsLater : {0, 2})
            for (const Next next : {Same, Another, Deleted}) {
                SCOPED_TRACE(QString("%1, %2 months later, %3")
                                 .arg(lostLog ? "log lost" : "killed")
                                 .arg(monthsLater)
                                 .arg(next == Same ? "same campaign" : next == Another ? "another" : "deleted")
                                 .toStdString());
                sendclock::setClock({});
                for (const QString &mail : {"00001", "00002"}) {
                    Statement del = db().prepare("DELETE FROM \"M6_メールマスタ\" WHERE M6EmlBan = ?");
                    del.bind(1, mail);
                    del.exec();
                    resetCampaign(mail);
                    addCampaign(mail, "★Ａ★様へ冬のご案内", {"★Ａ★ 様"}, {"0000001", "0000002", "0000003", "0000004", "0000005"});
                }
                smtppeer::Scripted peer;
                ForkedSender sender;
                sender.killAt(peer, 3, false); // taro and ichiro accepted, saburo's RCPT held
                ASSERT_TRUE(peer.start());
                settings.port = peer.port;
                sender.start("DISABLED_SenderOfTheUnsent", peer.port);
                ASSERT_TRUE(sender.finish());
                ASSERT_TRUE(historyOf("00001").isEmpty()); // not committed
                if (lostLog) {
                    const QString logs = tav::ctx().paths.sendLogFolder;
                    for (const QString &f : QDir(logs).entryList({"*.TXT"}))
                        ASSERT_TRUE(QFile::remove(logs + f));
                }
                if (next == Deleted) {
                    Statement del = db().prepare("DELETE FROM \"M6_メールマスタ\" WHERE M6EmlBan = '00001'");
                    del.exec();
                }
                const QDateTime later = QDateTime::currentDateTime().addMonths(monthsLater).addSecs(5);
                sendclock::setClock([later] { return later; });
                campaign = next == Same ? "00001" : "00002";
                const SendRunResult r = run("2");
                campaign = "00001";
                EXPECT_TRUE(r.unconfirmed.isEmpty());
                const QStringList all{"0000001", "0000003", "0000005"};
                const QStringList mailed = next == Same ? QStringList{"saburo@example.com"}
                                                        : QStringList{"taro@example.com", "refuse.ichiro@example.com",
                                                                      "saburo@example.com"};
                EXPECT_EQ(peer.kept().mid(2), mailed);
                EXPECT_EQ(r.sent, mailed.size());
                const QString nextMail = next == Same ? "00001" : "00002";
                EXPECT_EQ(historyOf(nextMail), all);
                EXPECT_EQ(sentCount(nextMail), 3);
                EXPECT_EQ(membersLoggedAsSent(nextMail), QSet<QString>(all.begin(), all.end()));
                if (next == Another) {
                    EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000003"}));
                    EXPECT_EQ(sentCount("00001"), 2);
                }
                if (next != Same) // the settled mails are told under their own campaign
                    EXPECT_EQ(membersLoggedAsSent("00001"), (QSet<QString>{"0000001", "0000003"}));
                EXPECT_FALSE(QFile::exists(sendMarkPath("TAVL020")));
            }
}

// A settlement cut off after its "ST-UK" line and before the history row's
// commit (a kill, or another program holding the master) leaves the line
// and the mark: the next settlement records the row and tells the shop of
// the mail once, without a second line.
TEST_F(SendRun, AnUnconfirmedMailHasOneLineWhateverCutItsSettlementOff)
{
    for (const bool lineWritten : {false, true}) {
        SCOPED_TRACE(lineWritten ? "line written before the cut" : "nothing written");
        resetCampaign("00001");
        if (lineWritten) {
            SendLog log;
            ASSERT_TRUE(log.SP_OpenSendLog().ok);
            log.SP_WriteSendLogHeader("00001", "前回の送信（途中で終わったもの）の記録", "TAVL020");
            log.SP_WriteRecipientResult("UK", "0000001", "taro@example.com", "0001");
            log.SP_CloseSendLog();
        }
        ASSERT_TRUE(writeSendMarkRecord(sendMarkPath("TAVL020"),
                                         {"00001", "0000001", "0001", "taro@example.com", "2147483000 TAVL020"}));
        const SendRunResult r = run("2");
        EXPECT_EQ(r.unconfirmed, QStringList{"00001 0000001"});
        EXPECT_TRUE(r.message.contains(unconfirmedNotice(1))) << r.message.toStdString();
        EXPECT_EQ(logLines().filter("ST-UK").size(), 1) << logLines().join('\n').toStdString();
        EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000005"}));
        EXPECT_FALSE(server.recipients().contains("taro@example.com"));
    }
}

// Once the end of a mail's data goes out the server may keep the mail: the
// mark says so on disk before it goes, so that a power cut from then on
// lists the customer instead of mailing them again. The server's "250" to
// the data's end is marked as soon as it is read, so a kill at the QUIT that
// follows settles the mail as sent, not as unconfirmed.
TEST_F(SendRun, TheDataEndIsOnDiskBeforeItGoesAndTheAcceptanceIsMarkedBeforeQuit)
{
    const QString path = sendMarkPath("TAVL020");
    {
        smtppeer::Scripted watching;
        QStringList seen;
        watching.onDataEnd = [&seen](int) { seen << QString::number(syncseam::syncedMarkState.load()); };
        watching.onQuit = [&seen, path](int) {
            const auto m = readSendMark(path);
            seen << (m && m->state == SendMarkState::Accepted ? "accepted" : "not accepted");
        };
        ASSERT_TRUE(watching.start());
        settings.port = watching.port;
        syncseam::syncedMarkState = -1;
        run("2");
        const QString dataEnd = QString::number(int(SendMarkState::DataEndHandedOver));
        EXPECT_EQ(seen, (QStringList{dataEnd, "accepted", dataEnd, "accepted", dataEnd, "accepted"}));
    }
    resetCampaign("00001");
    smtppeer::Scripted peer;
    ForkedSender sender;
    sender.killAtQuit(peer, 2);
    ASSERT_TRUE(peer.start());
    settings.port = peer.port;
    sender.start("DISABLED_SenderOfTheUnsent", peer.port);
    ASSERT_TRUE(sender.finish());
    const SendRunResult r = run("2");
    EXPECT_TRUE(r.unconfirmed.isEmpty());
    EXPECT_EQ(peer.kept(), (QStringList{"taro@example.com", "refuse.ichiro@example.com", "saburo@example.com"}));
    EXPECT_FALSE(logLines().join('\n').contains("ST-UK")) << logLines().join('\n').toStdString();
    EXPECT_EQ(logLines().filter("0000003").size(), 1);
    EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000003", "0000005"}));
    EXPECT_EQ(sentCount("00001"), 3);
}

// A refusal of the data's end is marked as soon as it is read: a kill at the
// QUIT that follows leaves the customer unsent, and the next run mails them,
// never listing them as perhaps mailed nor counting them as sent.
TEST_F(SendRun, ARefusalOfTheDataEndIsMarkedBeforeQuitSoAKillThenLeavesTheCustomerUnsent)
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
        settings.port = peer.port;
        sender.start("DISABLED_SenderOfTheUnsent", peer.port);
        ASSERT_TRUE(sender.finish());
        const SendRunResult r = run("2");
        EXPECT_TRUE(r.unconfirmed.isEmpty()) << r.unconfirmed.join(' ').toStdString();
        EXPECT_FALSE(logLines().join('\n').contains("ST-UK")) << logLines().join('\n').toStdString();
        EXPECT_EQ(peer.kept(), (QStringList{"taro@example.com", "refuse.ichiro@example.com", "saburo@example.com"}));
        EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000003", "0000005"}));
        EXPECT_EQ(sentCount("00001"), 3);
    }
}

TEST_F(SendRun, TestSendFilesTheAddressItTried)
{
    run("1");
    const int before = errorList().size();
    SendRunRequest r;
    r.mailFrom = r.mailTo = "00001";
    r.settings = settings;
    r.state.testDestination = "2";
    r.state.testAddress = "refuse.typed@example.net";
    SendRunResult t = SP_RunTestSend(db(), r);
    // the server's own words come with it: a refusal of the login or the relay reads otherwise
    EXPECT_EQ(t.message, "テスト送信での宛先メールアドレスをご確認ください\rサーバーの応答：550 5.1.1 mailbox unavailable")
        << t.message.toStdString();
    const QStringList errors = errorList();
    ASSERT_EQ(errors.size(), before + 1);
    EXPECT_EQ(mailerror::splitErrorLine(errors.first()).address, "refuse.typed@example.net");
    EXPECT_EQ(mailerror::splitErrorLine(errors.first()).member.trimmed(), "");

    r.state.testAddress = "typed@example.net";
    const int received = server.received();
    t = SP_RunTestSend(db(), r);
    EXPECT_EQ(t.status, "OK");
    EXPECT_EQ(t.message, "テスト送信しました。受信してご確認ください");
    ASSERT_EQ(server.received(), received + 1);
    EXPECT_EQ(server.recipients().last(), "typed@example.net");
    EXPECT_TRUE(historyOf("00001").size() == 2); // a test writes no history
}

TEST_F(SendRun, ConnectionFailureStopsTheRunAndSaysSo)
{
    settings.port = smtppeer::freePort();
    const SendRunResult r = run("1");
    EXPECT_EQ(r.status, "NG");
    // nothing went out and nothing was filed: the shop may simply try again later
    EXPECT_EQ(r.message, "接続エラーでメール送信出来ませんでした\rどのお客様にも送信しておらず、エラーとして記録したお客様もいません。"
                         "しばらくしてからもう一度送信しても、重ねて送られることはありません")
        << r.message.toStdString();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith("接続できませんでした。"));
    EXPECT_TRUE(historyOf("00001").isEmpty());
}

TEST(SendLogViewer, MonthsDaysAndLongMonths)
{
    const QStringList months = sendLogMonthChoices(QDate(2026, 12, 19));
    EXPECT_EQ(months.first(), "2026/12");
    EXPECT_EQ(months.last(), "2008/01");

    SendLogLineTable t;
    for (int i = 1; i <= 40000; ++i)
        t.lines << QString::number(i);
    SendLogListing l = sendLogListing(t);
    EXPECT_EQ(l.lines.size(), 32001);
    EXPECT_EQ(l.lines.first(), "8000");
    EXPECT_FALSE(l.notice.isEmpty());
    EXPECT_TRUE(l.showProgress);

    const QStringList shown{"※ルモＶ１：Ｅメールログ：2026/12/08 10:00:00", "00001,2026/12/08 10:00:01 ,x",
                            "※ルモＶ１：Ｅメールログ：2026/12/08 15:00:00", "※ルモＶ１：Ｅメールログ：2026/12/09 09:00:00"};
    EXPECT_EQ(findDayHeader(shown, "08"), 2);
    EXPECT_EQ(findDayHeader(shown, "10"), -1);
}

// A stored address or name with line breaks in it is written on its own line
// as blanks: it cannot forge an "ST-OK" line that a run after a break would
// take for a mail already sent to another customer.
TEST_F(SendRun, LineBreaksInStoredValuesCannotForgeALogLine)
{
    const QString forged = "\r\n00009,2026/12/24 10:00:00 ,ST-OK               ,0000005 ,0001,saburo@example.com\r\n";
    Statement st = db().prepare("UPDATE \"M1_お客様マスタ\" SET M1EmaAdr = ?, M1MisBan = ? WHERE M1KaiBan = '0000002'");
    st.bind(1, "hanako" + forged).bind(2, QString("00\n2"));
    st.exec();
    // the run header carries a name typed on the send screen
    SendRunRequest r;
    r.mailFrom = r.mailTo = "00001";
    r.mailText = "00001 冬のご案内" + forged;
    r.senderText = "0001 本店\r\n　メール番号：00001";
    r.settings = settings;
    r.option = "4"; // rows 1 and 2: customer 1 sent, customer 2 refused
    r.from = 1;
    r.to = 2;
    SP_RunMailSend(db(), r);
    EXPECT_EQ(server.recipients(), QStringList{"taro@example.com"});

    const QString path = tav::ctx().paths.sendLogFolder + "ELG" + sendclock::now().toString("yyyyMM") + ".TXT";
    const QStringList all = textfile::readLines(path).value_or(QStringList());
    int headers = 0;
    for (const QString &line : all) {
        EXPECT_FALSE(line.startsWith("00009,")) << line.toStdString();
        headers += line.startsWith("　メール番号：");
    }
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(membersLoggedAsSent("00001"), QSet<QString>{"0000001"});

    const QStringList errors = errorList();
    ASSERT_EQ(errors.size(), 1);
    const mailerror::ErrorLineFields f = mailerror::splitErrorLine(errors[0]);
    EXPECT_EQ(f.member, "0000002");
    EXPECT_EQ(f.shop, "00 2");
    EXPECT_TRUE(f.address.startsWith("hanako  00009,")) << f.address.toStdString();

    // the next run of the unsent ones still mails customer 5
    run("2");
    EXPECT_EQ(server.recipients(), (QStringList{"taro@example.com", "saburo@example.com"}));
}

// The server kept the mail and the line dropped before its "250": the
// customer is listed for the shop ("ST-UK") and never mailed again, as after a
// killed send; a drop before the data's end leaves them to be sent (after
// the others: taro's drop comes first, so ichiro's mail is the one cut off).
TEST_F(SendRun, AMailWhoseAcceptanceNeverCameIsNotSentAgain)
{
    using HangUp = smtppeer::Scripted::HangUp;
    smtppeer::Scripted dropping;
    dropping.hangUp = [](int mail) { return mail == 1 ? HangUp::AtData : HangUp::AfterDataEnd; };
    ASSERT_TRUE(dropping.start());
    const int port = settings.port;
    settings.port = dropping.port;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        notices.clear();
        const SendRunResult r = run("2");
        EXPECT_EQ(r.status, "NG");
        EXPECT_EQ(r.sent, 0);
        if (attempt == 1)
            continue;
        // the screen names the mail to check, then tells of the connection
        const QString named = "1件　送信したメールが届いたか確認できません（0000003 鈴木 一郎 refuse.ichiro@example.com）。"
                              "送信ログの ST-UK のお客様をご確認ください";
        EXPECT_EQ(r.message, named + "\r接続エラーでメール送信出来ませんでした\r"
                                     "まだ送っていないお客様には「未送信のもの全て」で送信してください");
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].startsWith(named + "\r")) << notices[0].toStdString();
        // the go-ahead for the data is no failure of the server's, and the
        // port and the security got the mail that far
        EXPECT_FALSE(notices[0].contains("354")) << notices[0].toStdString();
        EXPECT_FALSE(notices[0].contains("サーバーの応答")) << notices[0].toStdString();
        EXPECT_FALSE(notices[0].contains("ポート番号と")) << notices[0].toStdString();
    }
    EXPECT_EQ(dropping.kept(), QStringList{"refuse.ichiro@example.com"});
    const QStringList log = logLines().filter("ST-UK");
    ASSERT_EQ(log.size(), 1) << logLines().join('\n').toStdString(); // the first drop came before the data
    EXPECT_TRUE(log[0].contains("0000003"));
    EXPECT_EQ(historyOf("00001"), QStringList{"0000003"});
    EXPECT_EQ(sentCount("00001"), 1);
    EXPECT_FALSE(QFile::exists(sendMarkPath("TAVL020")));

    settings.port = port;
    const SendRunResult again = run("2");
    EXPECT_EQ(server.recipients(), (QStringList{"saburo@example.com", "taro@example.com"}));
    EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000003", "0000005"}));
}

// The mark is one record rewritten in place: while a mail is handed over it
// names that recipient; a record whose writing a power cut tore reads as no
// mark (its mail had not gone out), and so does a cleared one.
TEST_F(SendRun, TheMarkStandsWhileAMailGoesOutAndATornOneReadsAsNone)
{
    using HangUp = smtppeer::Scripted::HangUp;
    smtppeer::Scripted watching;
    QStringList seen;
    watching.onData = [&seen](int) {
        const auto mark = readSendMarkRecord(sendMarkPath("TAVL020"));
        seen << (mark ? mark->value(1) + " " + mark->value(3) : QString("none"));
    };
    watching.hangUp = [](int) { return HangUp::Never; };
    ASSERT_TRUE(watching.start());
    settings.port = watching.port;
    run("2");
    // this server takes every recipient
    EXPECT_EQ(seen, (QStringList{"0000001 taro@example.com", "0000003 refuse.ichiro@example.com",
                                 "0000005 saburo@example.com"}));
    EXPECT_FALSE(QFile::exists(sendMarkPath("TAVL020")));

    const QString path = sendMarkPath("TAVL200");
    const QStringList fields{"00001", "0000002", "0002", "no-at-sign", "2147483000 TAVL200"};
    ASSERT_TRUE(writeSendMarkRecord(path, fields));
    EXPECT_EQ(readSendMarkRecord(path), fields);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(20);
    f.write("Z"); // the old record's bytes where the new one's should be
    f.close();
    EXPECT_EQ(readSendMarkRecord(path), std::nullopt);
    SendLog log;
    ASSERT_TRUE(log.SP_OpenSendLog().ok);
    EXPECT_TRUE(SP_SettleUnconfirmedSends(db(), log).isEmpty());
    log.SP_CloseSendLog();
    EXPECT_FALSE(historyOf("00001").contains("0000002"));
    EXPECT_TRUE(QFile::exists(path)); // left for its own program's next run to replace
}

// A mark file left by the earlier one-record layout still settles as it did
// (it cannot tell how far its mail went: "ST-UK"); of the two slots the newest
// whole one is the mark, so one torn by a power cut leaves the one before.
TEST_F(SendRun, AMarkOfTheEarlierLayoutStillSettlesAndATornSlotLeavesTheOneBefore)
{
    const QString path = sendMarkPath("TAVL200");
    {
        const QByteArray payload = "00001\n0000001\n0001\ntaro@example.com\n2147483000 TAVL200";
        QByteArray rec(1024, '\0');
        rec.replace(0, 8, "TAVSND1\n");
        rec[8] = '1';
        rec[9] = char(payload.size());
        rec.replace(11, payload.size(), payload);
        rec.replace(1008, 16, QCryptographicHash::hash(rec.mid(9, 1008 - 9), QCryptographicHash::Md5));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rec);
    }
    ASSERT_TRUE(readSendMark(path));
    EXPECT_EQ(readSendMark(path)->state, SendMarkState::DataEndHandedOver);
    EXPECT_EQ(run("2").unconfirmed, QStringList{"00001 0000001"});
    EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000005"}));
    EXPECT_FALSE(server.recipients().contains("taro@example.com"));

    const QStringList first{"00002", "0000001", "0001", "taro@example.com", "2147483000 TAVL200"};
    const QStringList second{"00002", "0000003", "0001", "refuse.ichiro@example.com", "2147483000 TAVL200"};
    ASSERT_TRUE(writeSendMarkRecord(path, first, SendMarkState::Started));
    ASSERT_TRUE(writeSendMarkRecord(path, second, SendMarkState::Started, "00002", {"0000001"}));
    EXPECT_EQ(readSendMarkRecord(path), second);
    EXPECT_EQ(readSendMark(path)->accepted, QStringList{"0000001"});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(4096 + 40);
    f.write("Z"); // the second slot torn
    f.close();
    EXPECT_EQ(readSendMarkRecord(path), first);
    EXPECT_TRUE(readSendMark(path)->accepted.isEmpty());
}

// Another program writing the master while the run sends: the run's history
// waits for the other program's commit and both changes are kept.
TEST_F(SendRun, AnotherProgramWritingTheMasterMeanwhileIsWaitedFor)
{
    std::thread other;
    std::promise<void> holding;
    auto held = holding.get_future();
    const QString master = tav::ctx().paths.masterDatabase;
    progress = [&](qint32 sequence, qint32) {
        if (sequence != 1)
            return;
        other = std::thread([&] {
            auto db = Database::open(master);
            db->beginTrans();
            Statement st = db->prepare("UPDATE \"M1_お客様マスタ\" SET M1KhNamZ = '高橋 次郎丸' WHERE M1KaiBan = '0000004'");
            st.exec();
            holding.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            db->commitTrans();
        });
        held.wait(); // the first mail's history comes while the other program holds the master
    };
    const SendRunResult result = run("2");
    other.join();
    EXPECT_EQ(result.sent, 2);
    EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000005"}));
    EXPECT_EQ(sentCount("00001"), 2);
    Statement name = db().prepare("SELECT M1KhNamZ FROM \"M1_お客様マスタ\" WHERE M1KaiBan = '0000004'");
    ASSERT_TRUE(name.next());
    EXPECT_EQ(name.text(0).trimmed(), QStringLiteral("高橋 次郎丸"));
}

// A mail whose acceptance never came has the "ST-UK" line as its only trace,
// and its history row keeps every run from mailing the customer again: the
// line is on disk before the row is committed, so a power cut right after
// the commit never leaves a row without it. Both ways the line comes: from a
// mark a cut-off run left, and from the line dropped in this run.
TEST_F(SendRun, AnUnconfirmedMailsLineIsOnDiskBeforeItsRowIsCommitted)
{
    using HangUp = smtppeer::Scripted::HangUp;
    for (const bool settled : {true, false}) {
        SCOPED_TRACE(settled ? "settled from a mark" : "cut off in this run");
        resetCampaign("00001");
        smtppeer::Scripted dropping; // drops the line after taro's data end
        dropping.hangUp = [](int mail) { return mail == 1 ? HangUp::AfterDataEnd : HangUp::Never; };
        ASSERT_TRUE(dropping.start());
        settings.port = settled ? server.port : dropping.port;
        if (settled)
            ASSERT_TRUE(writeSendMarkRecord(sendMarkPath("TAVL020"),
                                             {"00001", "0000001", "0001", "taro@example.com", "2147483000 TAVL020"}));
        syncseam::watchUnsyncedUnconfirmedLines();
        run("2");
        EXPECT_FALSE(syncseam::aCommitLeftAnUnconfirmedLineUnsynced());
        const QStringList unconfirmed = logLines().filter("ST-UK");
        ASSERT_EQ(unconfirmed.size(), 1) << logLines().join('\n').toStdString();
        EXPECT_TRUE(unconfirmed[0].contains("0000001"));
        EXPECT_TRUE(historyOf("00001").contains("0000001"));
    }
}

// A run cut off in December and settled in February: the settled mails carry
// the date they went, the mark's, not the settlement's.
TEST_F(SendRun, SettledMailsCarryTheDateTheyWent)
{
    const QDateTime went(QDate(2026, 12, 20), QTime(10, 15, 30));
    sendclock::setClock([went] { return went; });
    // taro's data end went out unanswered, saburo's mail was accepted before it
    ASSERT_TRUE(writeSendMarkRecord(sendMarkPath("TAVL020"),
                                     {"00001", "0000001", "0001", "taro@example.com", "2147483000 TAVL020"},
                                     SendMarkState::DataEndHandedOver, "00001", {"0000005"}));
    const QDateTime later(QDate(2027, 2, 3), QTime(9, 0));
    sendclock::setClock([later] { return later; });
    const SendRunResult r = run("2");
    EXPECT_EQ(r.unconfirmed, QStringList{"00001 0000001"});
    EXPECT_EQ(server.received(), 0);
    Statement st = db().prepare("SELECT MCKaiBan, MCPrnYMD, MCPrnHMS FROM \"MC_お客様メール履歴\" ORDER BY MCKaiBan");
    QStringList rows;
    while (st.next())
        rows << st.text(0) + " " + st.text(1) + " " + st.text(2);
    EXPECT_EQ(rows, (QStringList{"0000001 20261220 101530", "0000005 20261220 101530"}));
    Statement last = db().prepare("SELECT M1SakSfb FROM \"M1_お客様マスタ\" WHERE M1KaiBan IN ('0000001', '0000005')");
    while (last.next())
        EXPECT_EQ(last.text(0), "20261220");
}

// A mark that cannot be written (its name taken by a folder) stops the run
// before its first mail, with the reason in Japanese; nothing goes out
// unprotected. Once the name is free the run mails everybody.
TEST_F(SendRun, AMarkThatCannotBeWrittenStopsTheRunBeforeItsFirstMail)
{
    const QString path = sendMarkPath("TAVL020");
    ASSERT_TRUE(QDir().mkpath(path));
    const SendRunResult r = run("2");
    EXPECT_EQ(r.status, "NG");
    EXPECT_EQ(server.received(), 0);
    EXPECT_TRUE(r.message.startsWith("送信の記録（" + QDir::toNativeSeparators(path) + "）に書き込めないため、メールを送りませんでした。"))
        << r.message.toStdString();
    EXPECT_TRUE(historyOf("00001").isEmpty());
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join('\n').toStdString();

    ASSERT_TRUE(QDir().rmdir(path));
    EXPECT_EQ(run("2").sent, 2);
    EXPECT_EQ(server.recipients(), (QStringList{"taro@example.com", "saburo@example.com"}));
}

// The end of a mail's data goes out only once its mark says so on disk: a
// mark that cannot be synced then keeps the end back, so the server keeps
// nothing and no later run can mail the customer a second time.
TEST_F(SendRun, ADataEndMarkThatCannotBeSyncedKeepsTheMailsEndBack)
{
    syncseam::failDataEndMarkSync = true;
    const SendRunResult r = run("2");
    syncseam::failDataEndMarkSync = false;
    EXPECT_EQ(r.status, "NG");
    EXPECT_EQ(server.received(), 0);
    EXPECT_TRUE(r.message.contains("に書き込めないため、メールを送りませんでした。")) << r.message.toStdString();
    EXPECT_TRUE(historyOf("00001").isEmpty());
    EXPECT_EQ(sentCount("00001"), 0);

    EXPECT_EQ(run("2").sent, 2);
    EXPECT_EQ(server.recipients(), (QStringList{"taro@example.com", "saburo@example.com"}));
}

// A server that drops the line at the DATA of one recipient's mail: every
// press stops there as on any line error and names that customer, so that
// the shop knows whom to check; the next press tries the customer after the
// others, whom the server takes. A press stops at the break, so it never
// sees the two proofs of its own that file a customer ("ST-ER"): nobody is
// filed on others' mails taken in an earlier press.
TEST_F(SendRun, ARecipientTheLineBreaksUnderIsNamedAtEveryPressAndNeverFiledOnAnEarlierPressesProof)
{
    smtppeer::Scripted dropping;
    dropping.dropsAtData = [](const QByteArray &rcpt) { return rcpt == "refuse.ichiro@example.com"; };
    ASSERT_TRUE(dropping.start());
    settings.port = dropping.port;
    const QString named = "接続が切れたのは 0000003 鈴木 一郎 refuse.ichiro@example.com へのメールの送信中です。"
                          "続けて切れる場合は、このお客様のメールアドレスをご確認ください";

    SendRunResult r = run("2");
    EXPECT_EQ(r.status, "NG");
    EXPECT_EQ(r.message, "1件　送信したのち接続エラーで送信出来なくなりました\r" + named) << r.message.toStdString();
    EXPECT_EQ(dropping.kept(), QStringList{"taro@example.com"});
    ASSERT_EQ(notices.size(), 1);
    // the server took the recipient: no advice on the port, no reply to show
    EXPECT_FALSE(notices[0].contains("ポート番号と")) << notices[0].toStdString();
    EXPECT_FALSE(notices[0].contains("サーバーの応答")) << notices[0].toStdString();

    notices.clear();
    r = run("2");
    EXPECT_EQ(r.status, "NG");
    EXPECT_EQ(r.lineErrors, 0);
    EXPECT_EQ(r.message, "1件　送信したのち接続エラーで送信出来なくなりました\r" + named) << r.message.toStdString();
    EXPECT_EQ(dropping.kept(), (QStringList{"taro@example.com", "saburo@example.com"}));
    EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000005"}));

    // the last one left: the press is a line error that names it
    r = run("2");
    EXPECT_EQ(r.status, "NG");
    EXPECT_EQ(r.message, "接続エラーでメール送信出来ませんでした\r" + named) << r.message.toStdString();
    EXPECT_EQ(dropping.kept().size(), 2);
    EXPECT_TRUE(logLines().filter("ST-ER").isEmpty()) << logLines().join('\n').toStdString();
    // the address itself may be sound: the customer screen is not to warn of it
    for (const QString &e : errorList())
        EXPECT_NE(mailerror::splitErrorLine(e).address, "refuse.ichiro@example.com") << e.toStdString();
}

// A server that breaks the line for everybody, for a while or for good, says
// nothing of any recipient: every press ends as the line error it is, nobody
// is filed as an error (no "ST-ER", nothing in the error list), and once the
// server works again everybody is mailed once.
TEST_F(SendRun, AServerThatBreaksTheLineForEverybodyFilesNobody)
{
    using HangUp = smtppeer::Scripted::HangUp;
    struct Case {
        const char *name;
        std::function<bool(int connection)> breaks;
        int presses; // with the line breaking, before the one that mails the rest
    };
    const QList<Case> cases{
        {"its first two connections", [](int n) { return n <= 2; }, 2},
        {"two connections in the middle", [](int n) { return n == 2 || n == 3; }, 2},
        {"for good until it is mended", [](int) { return true; }, 6},
    };
    const QStringList sendable{"taro@example.com", "refuse.ichiro@example.com", "saburo@example.com"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh("00001");
        std::atomic<bool> mended{false};
        smtppeer::Scripted server;
        server.hangUp = [&](int n) { return !mended && c.breaks(n) ? HangUp::AtData : HangUp::Never; };
        ASSERT_TRUE(server.start());
        settings.port = server.port;
        for (int press = 1; press <= c.presses; ++press) {
            const SendRunResult r = run("2");
            EXPECT_EQ(r.status, "NG") << press;
            EXPECT_EQ(r.lineErrors, 0) << press;
            EXPECT_TRUE(r.message.contains("接続エラーで")) << press << r.message.toStdString();
        }
        mended = true;
        const SendRunResult r = run("2");
        EXPECT_EQ(r.status, "OK") << r.message.toStdString();
        EXPECT_EQ(r.lineErrors, 0);
        for (const QString &a : sendable)
            EXPECT_EQ(server.kept().count(a), 1) << a.toStdString();
        EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000003", "0000005"}));
        EXPECT_TRUE(logLines().filter("ST-ER").isEmpty()) << logLines().join('\n').toStdString();
        for (const QString &e : errorList())
            EXPECT_FALSE(sendable.contains(mailerror::splitErrorLine(e).address)) << e.toStdString();
    }
}

// Breaks that cannot be kept stop the run as a mark that cannot be written
// does, saying why, at every press: nobody is filed on a guess.
TEST_F(SendRun, ABreaksFileThatCannotBeWrittenStopsTheRunAndSaysWhy)
{
    smtppeer::Scripted dropping;
    dropping.dropsAtData = [](const QByteArray &rcpt) { return rcpt == "refuse.ichiro@example.com"; };
    ASSERT_TRUE(dropping.start());
    settings.port = dropping.port;
    const QString path = tav::ctx().settings.workFolder + "MAILSEND.BRK";
    ASSERT_TRUE(QDir().mkpath(path));
    for (int press = 1; press <= 2; ++press) {
        const SendRunResult r = run("2");
        EXPECT_EQ(r.status, "NG");
        EXPECT_TRUE(r.message.startsWith("送信の記録（" + QDir::toNativeSeparators(path) + "）に書き込めないため、"
                                         + (press == 1 ? "1件　送信したところで" : QString()) ))
            << press << r.message.toStdString();
        EXPECT_EQ(r.lineErrors, 0);
    }
    EXPECT_EQ(dropping.kept(), (QStringList{"taro@example.com"}));
    EXPECT_TRUE(logLines().filter("ST-ER").isEmpty()) << logLines().join('\n').toStdString();
}

// The end of a mail's data went out and its answer did not come in time:
// the shop is told that the answer is missing and the mail may have arrived,
// not to check the server's settings, which got the mail that far.
TEST_F(SendRun, ADataEndWithoutAnAnswerInTimeSaysTheMailMayHaveArrived)
{
    smtppeer::Scripted slow;
    std::atomic<bool> release{false};
    slow.onDataEnd = [&](int) {
        for (int i = 0; i < 600 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    ASSERT_TRUE(slow.start());
    settings.port = slow.port;
    transport.connectTimeoutSeconds = 3; // the server answers everything else at once
    const SendRunResult r = run("2");
    release = true;
    EXPECT_EQ(r.status, "NG");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains("応答がありませんでした")) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains("届いている")) << notices[0].toStdString();
    EXPECT_FALSE(notices[0].contains("ポート番号、")) << notices[0].toStdString();
    EXPECT_EQ(logLines().filter("ST-UK").size(), 1);
}

// Every opening of the log syncs the log's folder before its first "ST-UK"
// line counts as on disk, also when an earlier run made the file.
TEST_F(SendRun, AnUnconfirmedLineOfALogMadeEarlierHasItsFolderSynced)
{
    {
        SendLog earlier;
        ASSERT_TRUE(earlier.SP_OpenSendLog().ok);
        earlier.SP_WriteSendLogHeader("00001 冬のご案内", "未送信のもの全て", "0001 本店");
    }
    const QString folder = QDir(tav::ctx().paths.sendLogFolder).canonicalPath();
    for (int opening = 1; opening <= 2; ++opening) {
        SendLog log;
        ASSERT_TRUE(log.SP_OpenSendLog().ok);
        const int before = syncseam::folderSyncs(folder);
        ASSERT_TRUE(log.SP_WriteRecipientResult("UK", "0000001", "taro@example.com", "0001").ok);
        EXPECT_EQ(syncseam::folderSyncs(folder), before + 1) << opening;
        ASSERT_TRUE(log.SP_WriteRecipientResult("UK", "0000005", "saburo@example.com", "0001").ok);
        EXPECT_EQ(syncseam::folderSyncs(folder), before + 1) << opening;
    }
}

// Every answer a server may give at every step of the dialogue, given to the
// second mail of a run (the third customer's: the second and fourth have no
// address that can be sent), and what the run makes of it: a refusal of the
// recipient files it ("DE") and the run goes on, a refusal of the mail names
// it with the server's reply ("ST-RF") and the run goes on, a temporary
// refusal or a refusal of the settings is the run's line error ending with the
// server's reply and files nobody, a line that breaks under the mail names its
// customer, and a mail sent whole without an answer is listed for the shop.
// STARTTLS is asked of every connection and no scripted one has it: its
// answers end the run at the first mail, before anything went out.
// Each step's row is an instance of its own, so that the rows' waits for an
// answer that never comes run side by side.
class SendRunEveryAnswer : public SendRun, public ::testing::WithParamInterface<int> {};

TEST_P(SendRunEveryAnswer, AtEveryStepHasItsConsequenceInTheRun)
{
    using smtp::Outcome;
    using smtppeer::AnswerKind;
    const smtppeer::AnswerRow &row = smtppeer::answerRows().at(GetParam());
    const QString third = "0000003 鈴木 一郎 refuse.ichiro@example.com";
    const QString addressErrors = "2件　アドレス不備で送信出来ませんでした";
    forEveryAnswerAt(row, [&](AnswerKind kind, smtppeer::Scripted &peer) {
        const bool everyMail = row.step == smtppeer::Scripted::Step::StartTls;
        const Outcome verdict = row.verdicts[int(kind)];
        const QString reply = QString::fromLatin1(row.reply(kind));
        // the run goes on past the third customer
        const bool wentOn = verdict == Outcome::Accepted || verdict == Outcome::RecipientRefused
                            || verdict == Outcome::MailRefused;
        startAfresh("00001");
        notices.clear();
        settings.port = peer.port;
        settings.authMode = smtppeer::authModeFor(row);
        settings.accountName = "shop01";
        settings.password = "s3cret-pw";
        transport.connectTimeoutSeconds = 3; // the peer answers everything else at once
        transport.totalTimeoutSeconds = 30;
        const SendRunResult r = run("2");

        // what the shop is told at the end
        QString message;
        QStringList kept{"taro@example.com", "refuse.ichiro@example.com", "saburo@example.com"};
        QStringList history{"0000001", "0000003", "0000005"};
        QString third3 = "ST-OK"; // the third customer's line in the log
        bool filedDE = false;
        switch (verdict) {
        case Outcome::Accepted:
            message = "3件　送信、　" + addressErrors;
            break;
        case Outcome::RecipientRefused:
            message = "2件　送信、　1件　ドメインエラー、　" + addressErrors;
            kept = history = {};
            third3 = "ST-DE";
            filedDE = true;
            break;
        case Outcome::MailRefused:
            message = "2件　送信、　" + addressErrors + "\r1件　SMTPサーバーがメールを受け付けませんでした（送信ログの ST-RF）。"
                      "送り直すときは「未送信のもの全て」で送信してください\r　" + third + "　サーバーの応答：" + reply;
            third3 = "ST-RF";
            break;
        case Outcome::Unconfirmed:
            message = "1件　送信したメールが届いたか確認できません（" + third + "）。送信ログの ST-UK のお客様をご確認ください"
                      "\r1件　送信したのち接続エラーで送信出来なくなりました"
                      "\rまだ送っていないお客様には「未送信のもの全て」で送信してください";
            third3 = "ST-UK";
            break;
        default: // the run's line error
            message = "1件　送信したのち接続エラーで送信出来なくなりました";
            if (!reply.isEmpty())
                message += "\rサーバーの応答：" + reply;
            if (verdict == Outcome::LineBroken
                && (row.step == smtppeer::Scripted::Step::Rcpt || row.step == smtppeer::Scripted::Step::Data))
                message += kind == AnswerKind::Dropped
                               ? "\r接続が切れたのは " + third
                                     + " へのメールの送信中です。続けて切れる場合は、このお客様のメールアドレスをご確認ください"
                               : "\r" + third
                                     + " へのメールの送信中にSMTPサーバーの応答がなくなりました。"
                                       "続けて起きる場合は、このお客様のメールアドレスをご確認ください";
            third3.clear();
            break;
        }
        if (verdict == Outcome::RecipientRefused || verdict == Outcome::MailRefused) {
            kept = {"taro@example.com", "saburo@example.com"};
            history = {"0000001", "0000005"};
        } else if (verdict == Outcome::Unconfirmed) {
            kept = {"taro@example.com", "refuse.ichiro@example.com"};
            history = {"0000001", "0000003"};
        } else if (verdict != Outcome::Accepted) {
            kept = {"taro@example.com"};
            history = {"0000001"};
        }
        if (everyMail) { // the first mail already: nothing went out, nothing was filed
            kept = history = {};
            message = "接続エラーでメール送信出来ませんでした" + (reply.isEmpty() ? QString() : "\rサーバーの応答：" + reply)
                      + "\rどのお客様にも送信しておらず、エラーとして記録したお客様もいません。"
                        "しばらくしてからもう一度送信しても、重ねて送られることはありません";
            third3.clear();
        }
        EXPECT_EQ(r.message, message) << r.message.toStdString();
        EXPECT_EQ(r.status, wentOn ? "OK" : "NG");
        EXPECT_EQ(r.sent, history.size() - (verdict == Outcome::Unconfirmed ? 1 : 0));
        EXPECT_EQ(peer.kept().join(' ').toStdString(), kept.join(' ').toStdString());
        EXPECT_EQ(historyOf("00001").join(' ').toStdString(), history.join(' ').toStdString());
        EXPECT_EQ(sentCount("00001"), history.size());

        // the send log: one line a customer tried, the refused mail's reply beside it
        const QStringList ofThird = logLines().filter("0000003");
        EXPECT_EQ(ofThird.size(), third3.isEmpty() ? 0 : 1) << logLines().join('\n').toStdString();
        if (!third3.isEmpty() && !ofThird.isEmpty())
            EXPECT_TRUE(ofThird[0].section(',', 2, 2).startsWith(third3)) << ofThird[0].toStdString();
        const QStringList all = allLogLines();
        EXPECT_EQ(all.contains("　　サーバーの応答：" + reply), verdict == Outcome::MailRefused) << all.join('\n').toStdString();
        EXPECT_TRUE(logLines().filter("ST-ER").isEmpty());

        // the error list: the addresses that cannot be sent, and a refused recipient only
        QStringList filed;
        for (const QString &e : errorList())
            filed << e.left(2) + " " + mailerror::splitErrorLine(e).address;
        filed.sort();
        QStringList expectedFiled;
        if (!everyMail)
            expectedFiled << "AE no-at-sign";
        if (wentOn)
            expectedFiled << "AE 次郎@example.jp";
        if (filedDE)
            expectedFiled << "DE refuse.ichiro@example.com";
        expectedFiled.sort();
        EXPECT_EQ(filed.join(" | ").toStdString(), expectedFiled.join(" | ").toStdString());

        // only a dropped line is told as cut, in the closing message and the notices on the way
        for (const QString &n : notices + QStringList{r.message}) {
            EXPECT_FALSE(n.contains("s3cret-pw"));
            if (kind != AnswerKind::Dropped)
                EXPECT_FALSE(n.contains("切れ")) << n.toStdString();
        }
    });
}
INSTANTIATE_TEST_SUITE_P(Steps, SendRunEveryAnswer, ::testing::Range(0, int(smtppeer::answerRows().size())),
                         answerStepName);

// A server that cannot take mail for a while (a provider's hourly limit
// answers "451" to every RCPT) files nobody: every press is the run's line
// error, ending with the server's reply, no "DE", nothing in the error list,
// and once the server takes mail again everybody is mailed once.
TEST_F(SendRun, AServerBusyForEverybodyFilesNobodyAndEverybodyIsMailedOnceItTakesMailAgain)
{
    smtppeer::Scripted busy;
    answerAt(busy, smtppeer::Scripted::Step::Rcpt, smtppeer::Scripted::Answer::with("451 4.7.1 hourly limit reached, try later"),
             [](int mail, const QByteArray &) { return mail <= 3; });
    ASSERT_TRUE(busy.start());
    settings.port = busy.port;
    for (int press = 1; press <= 3; ++press) {
        const SendRunResult r = run("2");
        EXPECT_EQ(r.status, "NG") << press;
        EXPECT_EQ(r.message, "接続エラーでメール送信出来ませんでした\rサーバーの応答：451 4.7.1 hourly limit reached, try later"
                             "\rどのお客様にも送信しておらず、エラーとして記録したお客様もいません。"
                             "しばらくしてからもう一度送信しても、重ねて送られることはありません")
            << press << " " << r.message.toStdString();
        EXPECT_EQ(r.state.domainErrors, 0);
    }
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join('\n').toStdString();
    EXPECT_TRUE(errorList().isEmpty()) << errorList().join('\n').toStdString();
    const SendRunResult r = run("2");
    EXPECT_EQ(r.message, "3件　送信、　2件　アドレス不備で送信出来ませんでした") << r.message.toStdString();
    EXPECT_EQ(busy.kept(), (QStringList{"taro@example.com", "refuse.ichiro@example.com", "saburo@example.com"}));
    EXPECT_TRUE(logLines().filter("ST-DE").isEmpty() && logLines().filter("ST-ER").isEmpty());
    for (const QString &e : errorList())
        EXPECT_TRUE(e.startsWith("AE")) << e.toStdString();
}

// A server that refuses every recipient for good at RCPT (it wants a login
// the shop's settings do not give) says nothing of the addresses: a run in
// which it took nobody's mail files none of them and says that the server
// refused every address, with its reply. Once the settings are mended the
// next run mails them all; a recipient refused among accepted ones is filed
// as always, and one the error list already holds is counted as refused.
TEST_F(SendRun, AServerThatRefusesEveryAddressFilesNobodyAndSaysSo)
{
    std::atomic<bool> mended{false};
    smtppeer::Scripted relay;
    relay.answer = [&](smtppeer::Scripted::Step step, int, const QByteArray &rcpt) {
        if (step != smtppeer::Scripted::Step::Rcpt || (mended && !rcpt.startsWith("refuse")))
            return smtppeer::Scripted::Answer::usual();
        return smtppeer::Scripted::Answer::with(mended ? "550 5.1.1 no such user" : "554 5.7.1 relay access denied");
    };
    ASSERT_TRUE(relay.start());
    settings.port = relay.port;
    const QString notice = "3件　SMTPサーバーが宛先をすべて受け付けず、どのメールも受け取らなかったため、エラーとして記録しませんでした"
                           "\rサーバーの応答：554 5.7.1 relay access denied"
                           "\r店番情報のアカウント名、パスワード、認証方式を確認してください。設定が正しい場合は、宛先のメールアドレスをご確認ください";
    SendRunResult r = run("2");
    EXPECT_EQ(r.status, "NG");
    EXPECT_EQ(r.message, "2件　アドレス不備で送信出来ませんでした\r" + notice) << r.message.toStdString();
    EXPECT_TRUE(logLines().filter("ST-DE").isEmpty()) << logLines().join('\n').toStdString();
    for (const QString &e : errorList())
        EXPECT_TRUE(e.startsWith("AE")) << e.toStdString();
    const QStringList all = allLogLines();
    EXPECT_EQ(all.filter("554 5.7.1 relay access denied").size(), 1) << all.join('\n').toStdString();

    mended = true;
    r = run("2");
    EXPECT_EQ(r.message, "2件　送信、　1件　ドメインエラー、　2件　アドレス不備で送信出来ませんでした") << r.message.toStdString();
    EXPECT_EQ(relay.kept(), (QStringList{"taro@example.com", "saburo@example.com"}));
    EXPECT_EQ(logLines().filter("ST-DE").size(), 1);
    // filed before, refused again: counted even in a run with no mail taken
    r = run("2");
    EXPECT_EQ(r.message, "1件　ドメインエラー、　2件　アドレス不備で送信出来ませんでした") << r.message.toStdString();
}

// A mail the server refuses for good (at DATA, or at the end of its data: a
// full mailbox, a filter) holds back only itself: one press mails the other
// nineteen customers and names the refused one with the server's reply, in
// the send log on a line of its own and in the closing message; it gets no
// history row and no entry in the error list (its address was taken). The
// next press of the unsent ones tries it again and again passes over it.
TEST_F(SendRun, AMailRefusedForGoodHoldsBackOnlyItself)
{
    addTwentyCustomers();
    campaign = "00002";
    forEveryMailRefusal("00002", "k5@example.com", [&](const MailRefusal &c, smtppeer::Scripted &peer,
                                                       const std::atomic<int> &tries) {
        settings.port = peer.port;
        const QString named = "1件　SMTPサーバーがメールを受け付けませんでした（送信ログの ST-RF）。"
                              "送り直すときは「未送信のもの全て」で送信してください\r　0000105 客 5 k5@example.com　サーバーの応答："
                              + QString::fromLatin1(c.reply);
        SendRunResult r = run("2");
        EXPECT_EQ(r.status, "OK");
        EXPECT_EQ(r.message, "19件　送信しました\r" + named) << r.message.toStdString();
        EXPECT_EQ(peer.kept().size(), 19);
        EXPECT_FALSE(peer.kept().contains("k5@example.com"));
        EXPECT_EQ(historyOf("00002").size(), 19);
        EXPECT_FALSE(historyOf("00002").contains("0000105"));
        EXPECT_EQ(sentCount("00002"), 19);
        EXPECT_TRUE(errorList().isEmpty()) << errorList().join('\n').toStdString();
        expectRefusedMailLogged("0000105", "k5@example.com", c.reply);

        r = run("2");
        EXPECT_EQ(tries, 2);
        EXPECT_EQ(r.message, named) << r.message.toStdString();
        EXPECT_EQ(peer.kept().size(), 19);
        EXPECT_EQ(logLines().filter("0000105").size(), 2);
    });
    // A server's reply on its line of its own never reads as a recipient line,
    // whatever it holds.
    SendLog log;
    ASSERT_TRUE(log.SP_OpenSendLog().ok);
    log.SP_WriteSendLogHeader("00002 冬", "未送信のもの全て", "0001 本店");
    log.SP_WriteRefusedMail("0000105", "k5@example.com", "0001",
                            "554 x,2099/12/31 23:59:59 ,ST-OK               ,0000199 ,0001,k99@example.com");
    log.SP_CloseSendLog();
    EXPECT_FALSE(membersLoggedAsSent("00002").contains("0000199"));
}

// Whether the line breaks under one recipient's mail or for everybody is
// judged only on what the run itself saw. An outage that starts just when the
// waiting recipient is retried, after the others' mails were taken, files
// nobody; nor does a server down for everybody once another campaign's mails
// were taken after the recipient's last break. Each press names the customer
// the line broke under, and once the server works the customer is mailed.
TEST_F(SendRun, ABreakIsProvenAgainstARecipientOnlyByWhatItsOwnRunSaw)
{
    addCampaign("00002", "冬", {"ご来店ください"}, {"0000005"});
    const QString named = "接続が切れたのは 0000003 鈴木 一郎 refuse.ichiro@example.com へのメールの送信中です。"
                          "続けて切れる場合は、このお客様のメールアドレスをご確認ください";
    for (const bool otherCampaign : {false, true}) {
        SCOPED_TRACE(otherCampaign ? "the server down after another campaign's mails" : "an outage at the retry");
        startAfresh("00001");
        startAfresh("00002");
        campaign = "00001";
        std::atomic<bool> down{false}, mended{false};
        std::atomic<int> ichiroTries{0};
        smtppeer::Scripted peer;
        peer.answer = [&](smtppeer::Scripted::Step step, int, const QByteArray &rcpt) {
            if (step != smtppeer::Scripted::Step::Data || mended)
                return smtppeer::Scripted::Answer::usual();
            if (rcpt == "refuse.ichiro@example.com" && ++ichiroTries == 2 && !otherCampaign)
                down = true; // from its retry on, the server breaks the line for everybody
            return down || rcpt == "refuse.ichiro@example.com" ? smtppeer::Scripted::Answer::drop()
                                                               : smtppeer::Scripted::Answer::usual();
        };
        ASSERT_TRUE(peer.start());
        settings.port = peer.port;

        SendRunResult r = run("2"); // taro, then the break under ichiro's mail
        EXPECT_EQ(r.message, "1件　送信したのち接続エラーで送信出来なくなりました\r" + named) << r.message.toStdString();
        if (otherCampaign) {
            campaign = "00002";
            EXPECT_EQ(run("2").sent, 1); // saburo's mail of the other campaign taken
            campaign = "00001";
            ASSERT_TRUE(SP_RecordMailHistory(db(), "00001", "0000005", sendclock::now())); // ichiro is the last one left
            down = true;
        }
        for (int press = 1; press <= 2; ++press) {
            r = run("2");
            EXPECT_EQ(r.status, "NG") << press;
            EXPECT_EQ(r.lineErrors, 0) << press;
            EXPECT_TRUE(r.message.endsWith("\r" + named)) << press << " " << r.message.toStdString();
        }
        EXPECT_TRUE(logLines().filter("ST-ER").isEmpty()) << logLines().join('\n').toStdString();

        mended = true;
        r = run("2");
        EXPECT_EQ(r.status, "OK") << r.message.toStdString();
        EXPECT_EQ(peer.kept().count("refuse.ichiro@example.com"), 1);
        EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000003", "0000005"}));
        EXPECT_FALSE(QFile::exists(lineBreaksPath()));
    }
}

// The test send tells the shop what its one mail came to: sent, the address
// refused, the mail refused, the server unable to take mail now or refusing
// the settings (with its reply), the line cut, or the mail sent whole without
// an answer (it may have arrived).
TEST_F(SendRun, TheTestSendTellsWhatItsMailCameTo)
{
    using Step = smtppeer::Scripted::Step;
    using Answer = smtppeer::Scripted::Answer;
    const QString lineError = "接続エラーでメール送信出来ませんでした";
    struct Case {
        Step step;
        Answer answer;
        QString message;
    } cases[] = {
        {Step::Rcpt, Answer::usual(), "テスト送信しました。受信してご確認ください"},
        {Step::Rcpt, Answer::with("550 5.1.1 no such user"),
         "テスト送信での宛先メールアドレスをご確認ください\rサーバーの応答：550 5.1.1 no such user"},
        {Step::DataEnd, Answer::with("554 5.7.1 message refused as spam"),
         "SMTPサーバーがテスト送信のメールを受け付けませんでした\rサーバーの応答：554 5.7.1 message refused as spam"},
        {Step::Mail, Answer::with("451 4.7.1 hourly limit"), lineError + "\rサーバーの応答：451 4.7.1 hourly limit"},
        {Step::Auth, Answer::with("535 5.7.8 bad login"), lineError + "\rサーバーの応答：535 5.7.8 bad login"},
        {Step::Data, Answer::drop(), lineError},
        {Step::DataEnd, Answer::silent(),
         "テスト送信のメールを最後まで送りましたが、受け取ったという応答がありませんでした。受信してご確認ください"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        smtppeer::Scripted peer;
        peer.offerAuth = c.step == Step::Auth;
        answerAt(peer, c.step, c.answer, [](int, const QByteArray &) { return true; });
        ASSERT_TRUE(peer.start());
        SendRunRequest r;
        r.mailFrom = r.mailTo = "00001";
        r.settings = settings;
        r.settings.port = peer.port;
        r.settings.authMode = c.step == Step::Auth ? "1" : "0";
        r.state.testDestination = "1";
        r.transport.connectTimeoutSeconds = 2;
        const SendRunResult t = SP_RunTestSend(db(), r);
        EXPECT_EQ(t.message, c.message) << t.message.toStdString();
        EXPECT_EQ(t.status, c.answer.kind == Answer::Kind::Usual ? "OK" : "NG");
    }
    EXPECT_TRUE(historyOf("00001").isEmpty());
}
