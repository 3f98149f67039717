#pragma once
// A temporary installation with customers, a mail campaign (row, body,
// target list) and the loopback SMTP server, for the sending tests.
#include "email/mailbody.h"
#include "email/sendclock.h"
#include "common/database.h"
#include "common/files.h"
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"
#include "data/records.h"
#include "data/smtpsender.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "data/tests/smtppeer.h"
#include "selection/memberlist.h"

#include <QDir>
#include <atomic>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// A sender run in a forked process, for a kill at a chosen point of its
// dialogue (the scripted peer's hooks call kill() on its thread). The child
// shares the installation's files; it never returns into the test.
class ForkedSender {
public:
    void start(const std::function<void()> &send)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            send();
            ::_exit(0);
        }
        m_pid = child;
    }
    // Has the peer kill this sender at its mail n: while it holds its answer
    // to the RCPT (nothing of the message sent), or once the data's end came.
    void killAt(smtppeer::Scripted &peer, int mail, bool afterDataEnd)
    {
        (afterDataEnd ? peer.onDataEnd : peer.onRcpt) = [this, mail](int n) {
            if (n == mail)
                kill();
        };
    }
    // SIGKILL, then waits for the process to be gone (finish() reaps it).
    void kill()
    {
        while (m_pid.load() == 0) // the peer may hear the child before fork returns here
            ::usleep(1000);
        const pid_t child = m_pid.load();
        m_killed = true;
        ::kill(child, SIGKILL);
        siginfo_t info{};
        ::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT);
    }
    // Waits for the child's end; true when it was killed.
    bool finish()
    {
        ::waitpid(m_pid.load(), nullptr, 0);
        return m_killed;
    }

private:
    std::atomic<pid_t> m_pid{0};
    std::atomic<bool> m_killed{false};
};

class MailSending : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &p = tav::ctx().paths;
        p.mailBodyFolder = inst.data + "ELHB/";
        p.mailTargetFolder = inst.data + "ELDT/";
        p.mailConditionFolder = inst.data + "ELFR/";
        p.sendLogFolder = inst.data + "ELOG/";
        p.sendSchedule = inst.data + "DATA/MJIKANSOU.SYS";
        for (const QString &f : {p.mailBodyFolder, p.mailTargetFolder, p.mailConditionFolder})
            QDir().mkpath(f);
        server.shortPort = true;
        if (!server.start())
            TAV_SKIP_FOR_MISSING_PEER("SMTP test peer did not start: " << server.why.toStdString());
        settings.senderAddress = "shop@example.jp";
        settings.smtpServer = "127.0.0.1";
        settings.port = server.port;
        settings.authMode = "0";
    }
    void TearDown() override { sendclock::setClock({}); }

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

    DataInstallation inst;
    smtppeer::Peer server;
    SmtpSenderSettings settings;
};
