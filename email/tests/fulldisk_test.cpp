// A full disk under the files of mail sending: the timed-send list and a
// campaign's body. A change that cannot be written leaves the old file byte
// for byte and says in Japanese that the disk is full, never OK. The disk is
// a small tmpfs in a mount namespace of a child process of this test.
#include "common/testsupport/testsupport.h"
#include "common/testsupport/tinydisk.h"
#include "common/textfile.h"
#include "email/autosendstate.h"
#include "email/mailbody.h"
#include "email/mailsend.h"
#include "email/tests/mailfixture.h"

#include <QDir>
#include <functional>

using namespace email;

namespace {
class FullDiskSendChild : public MailSending {};
} // namespace

TEST(FullDiskSend, TheTimedSendListAndABodyKeepTheirBytesAndSayTheDiskIsFull)
{
    tinydisk::runInOwnMountNamespace(QStringLiteral("FullDiskSendChild.DISABLED_Table"));
}

TEST_F(FullDiskSendChild, DISABLED_Table)
{
    tinydisk::TinyDisk disk(QStringLiteral("16m"));
    if (!disk.mounted)
        GTEST_SKIP() << "no small file system can be mounted here";
    const QString full = disk.path + "/";
    auto &p = tav::ctx().paths;
    p.sendSchedule = full + "MJIKANSOU.SYS";
    p.mailBodyFolder = full + "ELHB/";
    ASSERT_TRUE(QDir().mkpath(p.mailBodyFolder));
    addShop("0001");
    addCampaign("00001", "冬のご案内", {"本文"}, {});

    // A list of more than a page, and a body as long.
    QStringList schedule;
    for (int i = 1; i <= 100; ++i)
        schedule << QString("4,%1,0001,2026/12/01,10:00,00001,5,1,1,old,送信完了2026/12/01 10:00").arg(i);
    ASSERT_TRUE(textfile::writeLines(p.sendSchedule, schedule));
    const QString body = SP_MailBodyFilePath("00001");
    QStringList longer;
    for (int i = 1; i <= 400; ++i)
        longer << QString("冬のご案内 %1 行目").arg(i);

    struct Case {
        const char *name;
        QString file;
        std::function<QPair<bool, QString>()> run; // done, and what the shop reads
    };
    const Case cases[] = {
        {"an entry added to the timed-send list", p.sendSchedule,
         [&] {
             ScheduleAddInput in;
             in.date = 20261219;
             in.hour = "8";
             in.minute = "0";
             in.mailNumber = "00001";
             in.shopItem = "0001 本店";
             in.n = "10";
             in.m = "5";
             const InputVerdict v = SP_AddScheduleEntry(db(), SP_LoadSchedule(p.sendSchedule), in,
                                                        QDateTime(QDate(2026, 12, 19), QTime(7, 30)));
             return qMakePair(v.status == "OK", v.message);
         }},
        {"an entry taken from the timed-send list", p.sendSchedule,
         [&] {
             const QString m = SP_CancelScheduleEntry("    3");
             return qMakePair(m.isEmpty(), m);
         }},
        {"a campaign's body", body,
         [&] {
             const QString written = SP_WriteMailBody(body, longer);
             return qMakePair(written == "OK", mailBodyWriteMessage(written, body));
         }},
    };
    for (const bool pageFree : {false, true}) {
        for (const Case &c : cases) {
            const std::string name = std::string(c.name) + (pageFree ? ", a page free" : ", nothing free");
            const QByteArray before = tavtest::readAll(c.file);
            disk.fillUpTo(pageFree ? 4096 : 0);
            const auto [done, message] = c.run();
            disk.unfill();
            tinydisk::expectToldDiskFull(done, message, name);
            EXPECT_EQ(tavtest::readAll(c.file), before) << name;
        }
    }
}
