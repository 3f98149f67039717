/*
 * Checks the small files in which automatic sending keeps its state: a running flag, a dispatch
 * state, a retry count and the list of timed sends. Before a test the context's work folder is set
 * to a new temporary folder, so no state carries over. Schedule changes work on a copy in memory
 * and reach the disk through a separate save, whereas the purge takes a path and rewrites the file
 * itself. Many checks compare raw bytes, since padding, quotes and line ends belong to the format.
 */
#include "email/autosendstate.h"
#include "common/codec.h"
#include "common/context.h"
#include "common/testsupport/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tavtest::sjis;

class AutoSendWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first, or it would discard the folder set next. The slash is added
        // because QTemporaryDir::path() ends without one.
        tav::resetContext();
        tav::ctx().settings.workFolder = dir.path() + "/";
        path = dir.filePath("MJIKANSOU.SYS");
    }
    QByteArray readAll(const QString &p)
    {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(AutoSendWriters, StateFilesRoundTrip)
{
    ASSERT_TRUE(SP_SetAutoSendRunning());
    EXPECT_EQ(SP_IsAutoSendRunning(), 1);
    QByteArray rec = readAll(autosend::runningFlagPath());
    // Setting the flag writes a record of 128 bytes; clearing it leaves the file in place with
    // blanks where the mark was.
    EXPECT_EQ(rec.size(), 128);
    EXPECT_EQ(rec.left(3), "RUN");
    ASSERT_TRUE(SP_ClearAutoSendRunning());
    EXPECT_EQ(SP_IsAutoSendRunning(), 0);
    EXPECT_EQ(readAll(autosend::runningFlagPath()).left(3), "   ");

    ASSERT_TRUE(SP_WriteDispatchState("LERxyz"));
    EXPECT_EQ(SP_ReadDispatchState(), "LER");
    ASSERT_TRUE(SP_WriteDispatchState("MTI"));
    EXPECT_EQ(SP_ReadDispatchState(), "MTI");

    ASSERT_TRUE(SP_ResetRetryCount());
    // The count has two spellings: a reset writes "0" and blanks, an increment three digits with
    // leading zeros, so the reader has to take both.
    EXPECT_EQ(readAll(autosend::retryCountPath()).left(4), "0   ");
    EXPECT_EQ(SP_IncrementRetryCount(), 1);
    EXPECT_EQ(SP_IncrementRetryCount(), 2);
    EXPECT_EQ(SP_IncrementRetryCount(), 3);
    EXPECT_EQ(readAll(autosend::retryCountPath()).left(4), "003 ");
    EXPECT_EQ(SP_ReadRetryCount(), 3);
    for (int i = 0; i < 8; ++i)
        SP_IncrementRetryCount();
    EXPECT_EQ(readAll(autosend::retryCountPath()).left(4), "011 ");
    ASSERT_TRUE(SP_ResetRetryCount());
    EXPECT_EQ(SP_ReadRetryCount(), 0);
}

TEST_F(AutoSendWriters, ScheduleSavesAndNumbersEntries)
{
    Schedule s = SP_LoadSchedule(path);
    EXPECT_EQ(s.highestEntryNumber, 0);
    s.lines << QString("2,%1,0001,2026/12/20,10:00,00012,5,10,5,冬のご案内,送信実行指定待ち 2026/12/19 09:00")
                   .arg(s.highestEntryNumber + 1);
    ASSERT_TRUE(SP_SaveSchedule(path, s));
    EXPECT_EQ(readAll(path), sjis("2,1,0001,2026/12/20,10:00,00012,5,10,5,冬のご案内,送信実行指定待ち 2026/12/19 09:00\r\n"));

    // entries 3 and 7 left: the next one is 8
    s.lines = {"4,3,0001,2026/12/01,09:00,1,5,10,5,a,b", "2,7,0001,2026/12/02,09:00,2,5,10,5,c,d"};
    ASSERT_TRUE(SP_SaveSchedule(path, s));
    // The next number comes from the highest number in the file, not from the count of lines:
    // max(3, 7) + 1 = 8.
    EXPECT_EQ(SP_LoadSchedule(path).highestEntryNumber + 1, 8);
}

TEST_F(AutoSendWriters, DisplayLinesAndStateChanges)
{
    Schedule s;
    s.lines = {"3,12,0001,2026/12/20,10:00,00012,5,10,5,冬のご案内,実行投入2026/12/20 10:00",
               "3,13,0002,2026/12/21,11:00,00013,5,20,3,\"件名,カンマ\",実行投入2026/12/21 11:00",
               "2,14,0001,2026/12/22,12:00,00014,5,10,5,z,w"};
    QStringList list = SP_ListScheduleEntries(s, 3, "IRU");
    // A heading plus entries 12 and 13; entry 14 is in state 2. With "NO" below, the heading is
    // absent, so one match gives one line.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], "      店番   指定日時       メール番号/範囲/メール見出し");
    EXPECT_EQ(list[1], "   12,0001,2026/12/20,10:00,00012,5:未送信のものを10件づつ5分毎に自動送信,冬のご案内,実行投入2026/12/20 10:00");
    EXPECT_EQ(list[1].left(5).trimmed(), "12");
    EXPECT_TRUE(list[2].contains("20件づつ3分毎に"));
    EXPECT_EQ(SP_ListScheduleEntries(s, 2, "NO").size(), 1);

    // Numbers match by value, so "013" finds entry 13; an unknown number gives an empty state.
    EXPECT_EQ(SP_GetScheduleEntryState(s, "013"), "3");
    EXPECT_EQ(SP_GetScheduleEntryState(s, "99"), "");

    // only the first entry in state 3 goes back to 2; the inputs stay as they were
    Schedule changed = SP_ChangeScheduleState(s, "3", "2");
    EXPECT_TRUE(s.lines[0].startsWith("3,12,"));
    EXPECT_EQ(changed.lines[0], "2,12,0001,2026/12/20,10:00,00012,5,10,5,冬のご案内,実行投入2026/12/20 10:00");
    EXPECT_EQ(changed.lines[1], s.lines[1]);

    // a quoted subject keeps its comma through a change
    Schedule done = SP_SetScheduleEntryState(s, "13", "4", "送信完了2026/12/21 11:30");
    EXPECT_EQ(done.lines[1], "4,13,0002,2026/12/21,11:00,00013,5,20,3,\"件名,カンマ\",送信完了2026/12/21 11:30");
    EXPECT_EQ(SP_SelectScheduleEntriesByState(done, "4").size(), 1);
    EXPECT_EQ(done.lines[0], s.lines[0]);
}

TEST_F(AutoSendWriters, PurgeDropsEntriesAYearOld)
{
    ASSERT_TRUE(tavtest::writeAll(path, sjis("4,1,0001,2025/12/19,10:00,1,5,10,5,old,送信完了\r\n"
                                             "2,2,0001,2025/12/20,10:00,2,5,10,5,kept,x,extra\r\n"
                                             "1,3,0001,2024/01/01,10:00,3,5,10,5,older,y\r\n"
                                             "2,4,0001,2027/01/01,10:00,4,5,10,5,\"a,b\",z\r\n")));
    // The limit is one year to the day: 2025/12/19 goes and 2025/12/20 stays, whatever the entry's
    // state.
    ASSERT_TRUE(SP_PurgeOldScheduleEntries(path, QDate(2026, 12, 19)));
    // Kept lines are written again from eleven fields, so the twelfth, "extra", is dropped while
    // the quotes round "a,b" remain.
    EXPECT_EQ(readAll(path), sjis("2,2,0001,2025/12/20,10:00,2,5,10,5,kept,x\r\n"
                                  "2,4,0001,2027/01/01,10:00,4,5,10,5,\"a,b\",z\r\n"));
}
