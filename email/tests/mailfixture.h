#pragma once
// A temporary installation with customers, a mail campaign (row, body,
// target list) and the loopback SMTP server, for the sending tests.
#include "email/mailbody.h"
#include "email/sendclock.h"
#include "common/database.h"
#include "common/files.h"
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"
#include "data/erroraddress.h"
#include "data/records.h"
#include "data/smtpsender.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "data/tests/smtppeer.h"
#include "selection/memberlist.h"

#include <QCoreApplication>
#include <QDir>
#include <atomic>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <vector>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// A sender run in a process of its own, for a kill at a chosen point of its
// dialogue (the scripted peer's hooks call kill() on its thread). The process
// is this test program started afresh on one role test (named DISABLED_..., so
// the suite never runs it alone), which finds this installation and the
// peer's port in its environment and does the send. A forked copy of the test
// would carry the peer thread's locks (the allocator's, a sanitizer's) in the
// state that thread held them and could wait on one of them for ever.
class ForkedSender {
public:
    static constexpr const char *RoleVariable = "TAV_FORKED_SENDER";

    // role: the role test's name within its fixture's test case; extra: what
    // else the role is to be told (given() after the port).
    void start(const QString &role, int port, const QStringList &extra = {})
    {
        const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto &c = tav::ctx();
        const QStringList where = QStringList{c.settings.workFolder, c.settings.dataFolder, c.paths.settingsFolder,
                                              c.paths.masterDatabase, c.paths.workDatabase, QString::number(port)}
                                  + extra;
        const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
        const QByteArray filter = "--gtest_filter=" + QByteArray(t->test_suite_name()) + "." + role.toUtf8();
        const QByteArray all = "--gtest_also_run_disabled_tests";
        const QByteArray role_ = QByteArray(RoleVariable) + "=" + where.join(QLatin1Char('\n')).toUtf8();
        std::vector<char *> argv{const_cast<char *>(program.constData()), const_cast<char *>(filter.constData()),
                                 const_cast<char *>(all.constData()), nullptr};
        // Its temporary folders go under one of ours: a killed child leaves
        // them behind, and finish() removes them.
        const QByteArray temp = "TMPDIR=" + QFile::encodeName(m_temp.path());
        std::vector<char *> env;
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, RoleVariable, std::strlen(RoleVariable)) != 0 && std::strncmp(*e, "TMPDIR=", 7) != 0)
                env.push_back(*e);
        env.push_back(const_cast<char *>(role_.constData()));
        env.push_back(const_cast<char *>(temp.constData()));
        env.push_back(nullptr);
        posix_spawn_file_actions_t quiet; // its test report would mix with ours
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int rc = ::posix_spawn(&child, program.constData(), &quiet, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&quiet);
        ASSERT_EQ(rc, 0) << "the sender process did not start";
        m_pid = child;
    }
    // In a role test: whether this process is the sender started for it.
    static bool isTheSender() { return qEnvironmentVariableIsSet(RoleVariable); }
    // What the test that started this sender gave it: the installation's
    // folders and databases, the peer's port, then the extra fields.
    static QStringList given() { return qEnvironmentVariable(RoleVariable).split(QLatin1Char('\n')); }
    // Has the peer kill this sender at its mail n: while it holds its answer
    // to the RCPT (nothing of the message sent), or once the data's end came.
    void killAt(smtppeer::Scripted &peer, int mail, bool afterDataEnd)
    {
        (afterDataEnd ? peer.onDataEnd : peer.onRcpt) = [this, mail](int n) {
            if (n == mail)
                kill();
        };
    }
    // Killed when the server hears the QUIT of that mail (from 1).
    void killAtQuit(smtppeer::Scripted &peer, int mail)
    {
        peer.onQuit = [this, mail](int n) {
            if (n == mail)
                kill();
        };
    }
    // SIGKILL, then waits for the process to be gone (finish() reaps it).
    void kill()
    {
        while (m_pid.load() == 0) // the peer may hear the child before start returns here
            ::usleep(1000);
        const pid_t child = m_pid.load();
        m_killed = true;
        ::kill(child, SIGKILL);
        siginfo_t info{};
        ::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT);
    }
    // Waits for the child's end and removes what it made for itself; true
    // when it was killed.
    bool finish()
    {
        if (m_pid.load() > 0)
            ::waitpid(m_pid.load(), nullptr, 0);
        m_temp.remove();
        return m_killed;
    }

private:
    QTemporaryDir m_temp;
    std::atomic<pid_t> m_pid{0};
    std::atomic<bool> m_killed{false};
};

// The rows of the table of answers (smtppeer::answerRows) as the names of a
// test's instances, one a row.
inline std::string answerStepName(const ::testing::TestParamInfo<int> &info)
{
    std::string name;
    for (const char c : std::string(smtppeer::answerRows().at(info.param).name))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

class MailSending : public ::testing::Test {
protected:
    void SetUp() override
    {
        useFoldersOf(inst.data);
        server.shortPort = true;
        if (!server.start())
            TAV_SKIP_FOR_MISSING_PEER("SMTP test peer did not start: " << server.why.toStdString());
        settings.senderAddress = "shop@example.jp";
        settings.smtpServer = "127.0.0.1";
        settings.port = server.port;
        settings.authMode = "0";
    }
    void TearDown() override { sendclock::setClock({}); }
    void useFoldersOf(const QString &data)
    {
        auto &p = tav::ctx().paths;
        p.mailBodyFolder = data + "ELHB/";
        p.mailTargetFolder = data + "ELDT/";
        p.mailConditionFolder = data + "ELFR/";
        p.sendLogFolder = data + "ELOG/";
        p.sendSchedule = data + "DATA/MJIKANSOU.SYS";
        for (const QString &f : {p.mailBodyFolder, p.mailTargetFolder, p.mailConditionFolder})
            QDir().mkpath(f);
    }
    // In a role test: false when this is not the sender process of a
    // ForkedSender; else the installation of the test that started it is put
    // in place of this one's, and the peer's port in the settings.
    bool actAsTheForkedSender()
    {
        if (!ForkedSender::isTheSender())
            return false;
        const QStringList g = ForkedSender::given();
        // Told to the test that started it, which looks whether they outlive a kill.
        for (const QString &made : {inst.dir.path(), server.dir.path()})
            textfile::appendLine(g.value(0) + ForkedFoldersFile, made);
        SP_CloseDatabases();
        auto &c = tav::ctx();
        c.settings.workFolder = g.value(0);
        c.settings.dataFolder = g.value(1);
        c.paths.settingsFolder = g.value(2);
        c.paths.masterDatabase = g.value(3);
        c.paths.workDatabase = g.value(4);
        useFoldersOf(g.value(1));
        SP_OpenDatabases();
        settings.port = g.value(5).toInt();
        return true;
    }

    // The temporary folders the sender processes of this test made for themselves.
    static constexpr const char *ForkedFoldersFile = "FORKED.DIR";
    QStringList foldersOfForkedSenders()
    {
        const auto lines = textfile::readLines(tav::ctx().settings.workFolder + ForkedFoldersFile);
        return lines ? *lines : QStringList();
    }

    Database &db() { return inst.db(); }
    void addCustomer(const QString &number, const QString &name, const QString &address, const QString &shop = "0001")
    {
        CustomerRecord r = SP_ClearCustomerRecord();
        r.M1KaiBan = number;
        r.M1KhNamZ = name;
        r.M1MisBan = shop;
        r.M1EmaOsr = "1";
        r.M1EmaAdr = address;
        Statement st = db().prepare(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(st, r);
        st.exec();
    }
    void addCampaign(const QString &number, const QString &subject, const QStringList &body,
                     const QStringList &members)
    {
        const QString bodyPath = SP_MailBodyFilePath(number);
        ASSERT_EQ(email::SP_WriteMailBody(bodyPath, body), "OK");
        MailMasterRecord m{number, "20261224", subject, bodyPath, 0, "1", "", "", 0};
        Statement st = db().prepare(tables::insertSql(tables::mailMasterTable()));
        SP_PutMailMasterRecord(st, m);
        st.exec();
        ASSERT_TRUE(textfile::writeFileAtomic(SP_MailTargetFilePath(number), selection::memberListBytes(members)));
    }
    void addShop(const QString &code)
    {
        ShopRecord s;
        s.M3ShpCod = code;
        s.M3ShpNam = "本店";
        s.M3EmaSMP = "127.0.0.1";
        s.M3EmaAdr = "shop@example.jp";
        s.M3PORT2008 = QString::number(server.port);
        s.M3SMTP2008 = "0";
        Statement st = db().prepare(tables::insertSql(tables::shopTable()));
        SP_PutShopRecord(st, s);
        st.exec();
    }
    // Members with a history row of the mail, in member order.
    QStringList historyOf(const QString &mail)
    {
        Statement st = db().prepare("SELECT MCKaiBan FROM \"MC_お客様メール履歴\" WHERE MCEmlBan = ? AND MCPrnYMD <> '' "
                                    "ORDER BY MCKaiBan");
        st.bind(1, mail);
        QStringList r;
        while (st.next())
            r << st.text(0);
        return r;
    }
    qint64 number(const QString &sql, const QString &key)
    {
        Statement st = db().prepare(sql);
        st.bind(1, key);
        return st.next() ? st.int64(0) : -1;
    }
    qint64 sentCount(const QString &mail)
    {
        return number("SELECT M6PrnKaz FROM \"M6_メールマスタ\" WHERE M6EmlBan = ?", mail);
    }
    // The campaign unsent again: no history, counts or send log.
    void resetCampaign(const QString &mail)
    {
        Statement h = db().prepare("DELETE FROM \"MC_お客様メール履歴\" WHERE MCEmlBan = ?");
        h.bind(1, mail);
        h.exec();
        Statement m = db().prepare("UPDATE \"M6_メールマスタ\" SET M6PrnKaz = 0, M6PrnYMD = '', M6PrnHMS = '' WHERE M6EmlBan = ?");
        m.bind(1, mail);
        m.exec();
        const QString logs = tav::ctx().paths.sendLogFolder;
        for (const QString &f : QDir(logs).entryList({"*.TXT"}))
            QFile::remove(logs + f);
    }
    // The campaign unsent again, and nothing left of earlier sends: no error
    // list, no breaks.
    void startAfresh(const QString &mail)
    {
        resetCampaign(mail);
        QFile::remove(mailerror::mailErrorListPath());
        const QString work = tav::ctx().settings.workFolder;
        for (const QString &f : QDir(work).entryList({"*.BRK"}))
            QFile::remove(work + f);
    }
    // The recipient lines of the month's send log.
    QStringList logLines()
    {
        const QString path = tav::ctx().paths.sendLogFolder + "ELG" +
                             sendclock::now().toString("yyyyMM") + ".TXT";
        auto lines = textfile::readLines(path);
        QStringList r;
        if (lines)
            for (const QString &l : *lines)
                if (l.count(',') == 5)
                    r << l;
        return r;
    }
    QStringList errorList()
    {
        auto lines = textfile::readLines(tav::ctx().paths.sendLogFolder + "EMLCHKFL.DAT");
        return lines ? *lines : QStringList();
    }
    // Every line of the month's send log.
    QStringList allLogLines()
    {
        const QString path = tav::ctx().paths.sendLogFolder + "ELG" + sendclock::now().toString("yyyyMM") + ".TXT";
        return textfile::readLines(path).value_or(QStringList());
    }
    // Twenty customers more (0000101.., "客 n", kn@example.com) and a campaign 00002 of them.
    void addTwentyCustomers()
    {
        QStringList members;
        for (int i = 1; i <= 20; ++i) {
            members << QString("%1").arg(100 + i, 7, 10, QChar('0'));
            addCustomer(members.last(), "客 " + QString::number(i), "k" + QString::number(i) + "@example.com");
        }
        addCampaign("00002", "冬", {"ご来店ください"}, members);
    }
    // The refusals for good of one mail the tests give: at the end of its data, and at DATA.
    struct MailRefusal {
        smtppeer::Scripted::Step step;
        QByteArray reply;
    };
    static QList<MailRefusal> mailRefusals()
    {
        return {{smtppeer::Scripted::Step::DataEnd, "554 5.7.1 message refused as spam"},
                {smtppeer::Scripted::Step::DataEnd, "552 5.2.2 mailbox full"},
                {smtppeer::Scripted::Step::Data, "554 5.7.1 not for this recipient"}};
    }
    // The peer gives answer to the step at where when(mail, recipient) says
    // so, and the usual answer everywhere else.
    static void answerAt(smtppeer::Scripted &peer, smtppeer::Scripted::Step at, const smtppeer::Scripted::Answer &answer,
                         const std::function<bool(int mail, const QByteArray &rcpt)> &when)
    {
        peer.answer = [at, answer, when](smtppeer::Scripted::Step step, int mail, const QByteArray &rcpt) {
            return step == at && when(mail, rcpt) ? answer : smtppeer::Scripted::Answer::usual();
        };
    }
    // Every answer at one step of the dialogue (a row of smtppeer::answerRows),
    // each from a peer of its own that gives it to the connection of the
    // second mail (of every mail for STARTTLS: no scripted connection has
    // TLS), for body to send through and judge.
    void forEveryAnswerAt(const smtppeer::AnswerRow &row,
                          const std::function<void(smtppeer::AnswerKind, smtppeer::Scripted &)> &body)
    {
        const bool everyMail = row.step == smtppeer::Scripted::Step::StartTls;
        for (const smtppeer::AnswerKind kind : smtppeer::AnswerKinds) {
            if (kind == smtppeer::AnswerKind::Usual && !row.haveUsual)
                continue;
            SCOPED_TRACE(std::string(row.name) + " / " + smtppeer::answerKindName(kind));
            smtppeer::Scripted peer;
            peer.offerStartTls = everyMail;
            peer.offerAuth = row.step == smtppeer::Scripted::Step::Auth;
            answerAt(peer, row.step, row.answer(kind),
                     [everyMail](int mail, const QByteArray &) { return everyMail || mail == 2; });
            ASSERT_TRUE(peer.start());
            body(kind, peer);
        }
    }
    // Each refusal of mailRefusals(), given to every mail to address by a
    // peer of its own, with the campaign started afresh, for body to send
    // through and judge (tries: the refusals so far).
    void forEveryMailRefusal(const QString &campaign, const QByteArray &address,
                             const std::function<void(const MailRefusal &, smtppeer::Scripted &, const std::atomic<int> &)> &body)
    {
        for (const MailRefusal &how : mailRefusals()) {
            SCOPED_TRACE(how.reply.toStdString());
            startAfresh(campaign);
            std::atomic<int> tries{0};
            smtppeer::Scripted peer;
            answerAt(peer, how.step, smtppeer::Scripted::Answer::with(how.reply),
                     [address, &tries](int, const QByteArray &rcpt) { return rcpt == address && ++tries > 0; });
            ASSERT_TRUE(peer.start());
            body(how, peer, tries);
        }
    }
    // The send log names the refused mail on its recipient line and quotes
    // the server's reply on the line after it.
    void expectRefusedMailLogged(const QString &member, const QString &address, const QByteArray &reply)
    {
        const QStringList all = allLogLines();
        const qsizetype at = all.indexOf(all.filter(member).value(0));
        ASSERT_GE(at, 0) << all.join('\n').toStdString();
        EXPECT_TRUE(all[at].contains(",ST-RF 受付拒否       ," + member + " ,0001," + address)) << all[at].toStdString();
        EXPECT_EQ(all.value(at + 1), "　　サーバーの応答：" + QString::fromLatin1(reply));
    }

    DataInstallation inst;
    smtppeer::Peer server;
    SmtpSenderSettings settings;
};
