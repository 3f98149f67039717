/*
 * Checks against a marker file in a temporary work folder that SP_IsCollectorRunning gives 1 for a
 * record starting with upper-case RUN, else 0.
 */
#include "collection/collectorflag.h"
#include "common/context.h"
#include "common/testsupport/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CollectorFlag, ReadsTheRunningMarker)
{
    QTemporaryDir dir;
    tav::resetContext();
    tav::ctx().settings.workFolder = dir.path() + "/";
    EXPECT_EQ(SP_IsCollectorRunning(), 0);
    EXPECT_TRUE(QFile::exists(collectorRunningFlagPath())); // created empty
    // Each record is 128 bytes, blanks included: 3 + 125 or 7 + 121.
    struct Case { QByteArray rec; qint16 running; } cases[] = {
        {QByteArray("RUN") + QByteArray(125, ' '), 1},
        {QByteArray("RUNNING") + QByteArray(121, ' '), 1}, // first three characters count
        {QByteArray(128, ' '), 0},
        {QByteArray("run") + QByteArray(125, ' '), 0},
    };
    for (const auto &c : cases) {
        // A failed write ends the test here, since the earlier case's record would be read
        // instead.
        ASSERT_TRUE(tavtest::writeAll(collectorRunningFlagPath(), c.rec));
        EXPECT_EQ(SP_IsCollectorRunning(), c.running);
    }
}
