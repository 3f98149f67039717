// A full disk under the files a shop's runs write: the reception numbers and
// the ledger of the collector, a member list, a backup archive, a condition
// file, the journal of a folder swap. Each write fails as a whole: the old file
// stays byte for byte, the run says in Japanese that the disk is full and
// never OK. The data folder is a small tmpfs in a mount namespace of a child
// process of this test.
#include "collection/collector.h"
#include "collection/mailledger.h"
#include "collection/mailsession.h"
#include "collection/tests/collectfixture.h"
#include "collection/tests/servers.h"
#include "common/database.h"
#include "common/folderswap.h"
#include "common/lha.h"
#include "common/testsupport/testsupport.h"
#include "common/testsupport/tinydisk.h"
#include "common/textfile.h"
#include "data/reception.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace collect;

namespace {

// A plain POP3 mailbox in the test's event loop: STAT, UIDL, LIST, RETR, DELE
// and a QUIT that carries the deletions out; no TOP.
class Pop3Box : public QTcpServer {
public:
    QList<QPair<QByteArray, QByteArray>> mails; // unique id, text

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *s = new QTcpSocket(this);
        s->setSocketDescriptor(handle);
        s->write("+OK ready\r\n");
        auto marked = std::make_shared<QSet<int>>();
        connect(s, &QTcpSocket::readyRead, s, [this, s, marked] {
            while (s->canReadLine()) {
                const QByteArray line = s->readLine().trimmed();
                const QByteArray verb = line.split(' ').value(0).toUpper();
                const int n = line.split(' ').value(1).toInt();
                QByteArray a = "+OK\r\n";
                if (verb == "STAT") {
                    a = "+OK " + QByteArray::number(mails.size()) + " 400\r\n";
                } else if (verb == "UIDL") {
                    a = "+OK\r\n";
                    for (int i = 0; i < mails.size(); ++i)
                        a += QByteArray::number(i + 1) + ' ' + mails[i].first + "\r\n";
                    a += ".\r\n";
                } else if (verb == "LIST" && n == 0) {
                    a = "+OK\r\n";
                    for (int i = 0; i < mails.size(); ++i)
                        a += QByteArray::number(i + 1) + ' ' + QByteArray::number(mails[i].second.size()) + "\r\n";
                    a += ".\r\n";
                } else if ((verb == "RETR" || verb == "DELE" || verb == "LIST") && (n < 1 || n > mails.size())) {
                    a = "-ERR no such message\r\n";
                } else if (verb == "LIST") {
                    a = "+OK " + QByteArray::number(n) + ' ' + QByteArray::number(mails[n - 1].second.size()) + "\r\n";
                } else if (verb == "RETR") {
                    a = "+OK\r\n" + mails[n - 1].second + ".\r\n";
                } else if (verb == "TOP") {
                    a = "-ERR not supported\r\n";
                } else if (verb == "DELE") {
                    marked->insert(n);
                } else if (verb == "QUIT") {
                    for (int i = mails.size(); i >= 1; --i)
                        if (marked->contains(i))
                            mails.removeAt(i - 1);
                    a = "+OK bye\r\n";
                }
                s->write(a);
                if (verb == "QUIT")
                    s->disconnectFromHost();
            }
        });
    }
};

QByteArray noise(int size)
{
    QByteArray b(size, '\0');
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

} // namespace

TEST(FullDisk, TheFilesOfAShopsRunsKeepTheirBytesAndTheRunSaysTheDiskIsFull)
{
    tinydisk::runInOwnMountNamespace(QStringLiteral("FullDiskChild.DISABLED_Table"));
}

TEST(FullDiskChild, DISABLED_Table)
{
    CollectInstallation inst;
    testservers::SmtpServer smtpd;
    ASSERT_TRUE(smtpd.start()) << smtpd.error.toStdString();
    Pop3Box pop;
    ASSERT_TRUE(pop.listen(QHostAddress::LocalHost));
    mailSession().pack = packFor(pop.serverPort(), smtpd.port);
    tinydisk::TinyDisk disk(QStringLiteral("16m"));
    if (!disk.mounted)
        GTEST_SKIP() << "no small file system can be mounted here";
    const QString data = disk.path + "/";
    tav::ctx().paths.dataSubfolder = data; // the collector's files on the small disk

    // Earlier runs left numbers 0001-0030 and their ledger, a member list and a backup.
    for (int i = 1; i <= 30; ++i) {
        pop.mails << qMakePair("u" + QByteArray::number(i), testservers::mail(QString("c%1@example.com").arg(i), ""));
        if (i % 10 == 0)
            ASSERT_EQ(runSession("HON", "A", 60000).Status, "OK") << mailSessionControl().ErrorText.toStdString();
    }
    ASSERT_EQ(latestReceptionNumber("A"), "0030");
    const QString memberList = data + "L.KEY";
    ASSERT_TRUE(textfile::writeFileAtomic(memberList, selection::memberListBytes(QStringList{"0000000001"})));
    QTemporaryDir sources; // the files a backup takes, on another disk
    QList<lha::WriteEntry> entries;
    for (int i = 0; i < 3; ++i) {
        const QString name = QString("TAVDB%1.DB").arg(i);
        ASSERT_TRUE(tavtest::writeAll(sources.filePath(name), noise(6000)));
        entries.append({sources.filePath(name), name});
    }
    const QString archive = data + "TAVBACK.LZH";
    ASSERT_TRUE(lha::writeArchive(archive, entries.mid(0, 1)).ok);
    QTemporaryDir dbFolder;
    std::shared_ptr<Database> db = Database::open(dbFolder.filePath("members.db"), true);
    ASSERT_TRUE(db);
    db->exec("CREATE TABLE Members (M1KaiBan TEXT)");
    for (int i = 1; i <= 900; ++i)
        db->exec(QString("INSERT INTO Members VALUES ('%1')").arg(i, 10, 10, QLatin1Char('0')));

    const QString conditions = data + "TAVC100.KQX";
    selection::ConditionRecord chosen = selection::ResetConditions(selection::ConditionRecord());
    selection::SP_WriteConditionFile(conditions, chosen);
    chosen[14] = QStringLiteral("ａ");
    // A restore swaps folders in under a journal; the journal's first bytes
    // already find no room when nothing is free.
    const QString root = data + "restore/";
    ASSERT_TRUE(tavtest::writeAll(root + "DB/TAVDB.DB", "the shop's database"));
    ASSERT_TRUE(tavtest::writeAll(folderswap::newFolder(root) + "DB/TAVDB.DB", "the backup's database"));

    struct Case {
        const char *name;
        bool pageTooSmall; // its new file needs more than a page
        QStringList files; // the files the run must leave as they were
        // and those it must leave as they were when nothing is free (with a page
        // free the collector's ledger may take the new mail, still unanswered)
        QStringList filesWhenNothingFree;
        std::function<QPair<bool, QString>()> run; // done, and what the shop reads
    };
    const int smtpBefore = smtpd.recipients().size();
    const Case cases[] = {
        {"the collector's reception numbers and ledger", true,
         {reception::SP_ReceptionFileName("A")},
         {MailLedger::pathFor("A")},
         [&] {
             pop.mails = {qMakePair(QByteArray("u31"), testservers::mail("new@example.com", ""))};
             const MailSessionControl r = runSession("HON", "A", 60000);
             return qMakePair(r.Status == "OK", r.ErrorText);
         }},
        {"a member list", true,
         {memberList},
         {},
         [&] {
             try {
                 selection::WriteMemberList(*db, "Members", memberList);
                 return qMakePair(true, QString());
             } catch (const selection::MemberListError &e) {
                 return qMakePair(false, e.message());
             }
         }},
        {"a backup archive", true,
         {archive},
         {},
         [&] {
             const lha::WriteResult r = lha::writeArchive(archive, entries);
             return qMakePair(r.ok, r.error);
         }},
        {"a condition file", true,
         {conditions},
         {},
         [&] {
             try {
                 selection::SP_WriteConditionFile(conditions, chosen);
                 return qMakePair(true, QString());
             } catch (const selection::ConditionFileError &e) {
                 return qMakePair(false, e.message());
             }
         }},
        {"a folder swap's journal", false,
         {root + "DB/TAVDB.DB"},
         {},
         [&] {
             const folderswap::Outcome r = folderswap::swapIn(root, {"DB"});
             return qMakePair(r.ok, r.message);
         }},
    };
    for (const bool pageFree : {false, true}) {
        for (const Case &c : cases) {
            if (pageFree && !c.pageTooSmall)
                continue;
            const std::string name = std::string(c.name) + (pageFree ? ", a page free" : ", nothing free");
            const QStringList files = pageFree ? c.files : c.files + c.filesWhenNothingFree;
            QList<QByteArray> before;
            for (const QString &f : files)
                before << tavtest::readAll(f);
            disk.fillUpTo(pageFree ? 4096 : 0);
            const auto [done, message] = c.run();
            disk.unfill();
            tinydisk::expectToldDiskFull(done, message, name);
            for (int i = 0; i < files.size(); ++i)
                EXPECT_EQ(tavtest::readAll(files[i]), before[i]) << name << ": " << files[i].toStdString();
            EXPECT_EQ(QDir(data).entryList({"*.??????", "*.part"}, QDir::Files | QDir::Hidden), QStringList()) << name;
        }
    }
    EXPECT_EQ(smtpd.recipients().size(), smtpBefore); // nobody answered on the full disk
    EXPECT_EQ(latestReceptionNumber("A"), "0030");
    // With space again the new mail gets the next number, once, and nobody else is answered again.
    const MailSessionControl r = runSession("HON", "A", 60000);
    EXPECT_EQ(r.Status, "OK") << r.ErrorText.toStdString();
    EXPECT_EQ(smtpd.recipients().mid(smtpBefore), QStringList{"new@example.com"});
    EXPECT_EQ(latestReceptionNumber("A"), "0031");
}
