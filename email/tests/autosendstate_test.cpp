#include "email/autosendstate.h"
#include "common/context.h"
#include "common/recordfile.h"
#include "common/csv.h"
#include "common/testsupport/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tavtest::sjis;

class AutoSendState : public ::testing::Test {
protected:
    void SetUp() override
    {
        tav::resetContext();
        tav::ctx().settings.workFolder = dir.path() + "/";
    }
    QByteArray stateRecord(const char *text)
    {
        QByteArray r(128, '\0');
        r.replace(0, int(strlen(text)), text);
        return r;
    }
    QTemporaryDir dir;
};

TEST_F(AutoSendState, MissingFilesAreCreatedAndReadBlank)
{
    EXPECT_EQ(SP_ReadDispatchState(), "   ");
    EXPECT_TRUE(QFile::exists(autosend::dispatchStatePath()));
    EXPECT_EQ(SP_IsAutoSendRunning(), 0);
    EXPECT_EQ(SP_ReadRetryCount(), 0);
}

TEST_F(AutoSendState, ReadsStoredStates)
{
    struct Case { const char *flag; qint16 running; } flags[] = {
        {"RUN", 1}, {"RU ", 0}, {"run", 0}, {"   ", 0},
    };
    for (const auto &c : flags) {
        ASSERT_TRUE(tavtest::writeAll(autosend::runningFlagPath(), stateRecord(c.flag)));
        EXPECT_EQ(SP_IsAutoSendRunning(), c.running) << c.flag;
    }
    ASSERT_TRUE(tavtest::writeAll(autosend::dispatchStatePath(), stateRecord("MTI")));
    EXPECT_EQ(SP_ReadDispatchState(), "MTI");
    struct Count { const char *text; qint32 value; } counts[] = {
        {"003 ", 3}, {"0   ", 0}, {"011 ", 11}, {"    ", 0}, {"x1  ", 0},
    };
    for (const auto &c : counts) {
        ASSERT_TRUE(tavtest::writeAll(autosend::retryCountPath(), stateRecord(c.text)));
        EXPECT_EQ(SP_ReadRetryCount(), c.value) << c.text;
    }
}

TEST_F(AutoSendState, LoadsScheduleAndSelectsByState)
{
    const QString path = dir.filePath("MJIKANSOU.SYS");
    EXPECT_TRUE(SP_LoadSchedule(path).lines.isEmpty());
    QByteArray file = sjis("2,3,0001,2026/12/20,10:00,00012,5,10,5,冬のご案内,送信実行指定待ち 2026/12/19 09:00\r\n"
                           "4,7,0001,2026/12/01,09:00,00010,5,10,5,\"件名,カンマ\",送信完了2026/12/01 09:30\r\n"
                           "02,5,0002,2026/12/21,11:30,00013,5,10,5,x,y\r\n"
                           "1,4,0001,2026/12/22,12:00,00014,5,10,5,z,w");
    ASSERT_TRUE(tavtest::writeAll(path, file));
    Schedule s = SP_LoadSchedule(path);
    EXPECT_EQ(s.lines.size(), 4);
    EXPECT_EQ(s.highestEntryNumber, 7);
    QStringList waiting = SP_SelectScheduleEntriesByState(s, "2");
    ASSERT_EQ(waiting.size(), 2);
    EXPECT_TRUE(waiting[0].startsWith("2,3,"));
    EXPECT_TRUE(waiting[1].startsWith("02,5,")); // compared as numbers
    EXPECT_EQ(SP_SelectScheduleEntriesByState(s, "3").size(), 0);
}

// A subject holding commas still comes back as one field of its list line.
TEST_F(AutoSendState, ListLinesSplitBackIntoTheirFields)
{
    Schedule s;
    s.lines << "2,7,0001,2026/12/24,10:00,00003,5,10,5,\"冬のご案内, 特別招待\",送信実行指定待ち 2026/12/23 09:00";
    const QStringList lines = SP_ListScheduleEntries(s, 2, "NO");
    ASSERT_EQ(lines.size(), 1);
    const QStringList f = splitCsvFields(lines[0]);
    ASSERT_EQ(f.size(), 8) << lines[0].toStdString();
    EXPECT_EQ(f[0].trimmed(), "7");
    EXPECT_EQ(f[4], "00003");
    EXPECT_EQ(f[5], "5:未送信のものを10件づつ5分毎に自動送信");
    EXPECT_EQ(f[6], "冬のご案内, 特別招待");
    EXPECT_EQ(f[7], "送信実行指定待ち 2026/12/23 09:00");
    // a line without commas in its fields reads as it always did
    s.lines = {"2,8,0001,2026/12/24,10:00,00004,5,10,5,冬のご案内,送信実行指定待ち"};
    EXPECT_EQ(SP_ListScheduleEntries(s, 2, "NO").value(0),
              "    8,0001,2026/12/24,10:00,00004,5:未送信のものを10件づつ5分毎に自動送信,冬のご案内,送信実行指定待ち");
}

// The running flag keeps its sender's process beside it: a flag whose sender
// is gone (killed) is taken over, one whose sender runs is kept.
TEST_F(AutoSendState, AFlagWhoseSenderIsGoneIsTakenOver)
{
    ASSERT_TRUE(SP_SetAutoSendRunning());
    EXPECT_EQ(SP_IsAutoSendRunning(), 1); // set by this very process
    const QString path = autosend::runningFlagPath();
    ASSERT_TRUE(recfile::writeStateText(path, 64, QString("RUN 2147483000 TAVL200").leftJustified(64)));
    EXPECT_EQ(SP_IsAutoSendRunning(), 0);
    EXPECT_EQ(recfile::readStateText(path, 3), "   "); // cleared for the next one
    // a flag without its owner, as an older sender wrote it, is taken at its word
    ASSERT_TRUE(recfile::writeStateText(path, 64, QString("RUN").leftJustified(64)));
    EXPECT_EQ(SP_IsAutoSendRunning(), 1);
    EXPECT_TRUE(SP_ClearAutoSendRunning());
    EXPECT_EQ(SP_IsAutoSendRunning(), 0);
}
