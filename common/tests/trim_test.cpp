/*
 * Checks the trimming functions against half-width spaces, full-width spaces and NUL characters,
 * and SP_FileExists, which answers "ARI" or "NAS", against real files in a temporary folder.
 */
#include "common/trim.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(Trim, RemovesHalfAndFullWidthSpacesAndNuls)
{
    // fromUtf8 stops at the first NUL of a C string, so NULs are appended as characters instead.
    const QChar nul(0);
    struct Case { QString in, left, right, all; } cases[] = {
        {QString::fromUtf8("　　") + nul + nul, "", "", ""},
        {QString::fromUtf8(" 山田　太郎 "), QString::fromUtf8("山田　太郎 "), QString::fromUtf8(" 山田　太郎"), QString::fromUtf8("山田　太郎")},
        {QStringLiteral("ABC     "), QStringLiteral("ABC     "), "ABC", "ABC"},
        {QString(nul) + "x" + QString(nul), QString("x") + QString(nul), QString(nul) + "x", "x"},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SP_TrimLeft(c.in), c.left);
        EXPECT_EQ(SP_TrimRight(c.in), c.right);
        EXPECT_EQ(SP_TrimAll(c.in), c.all);
    }
}

TEST(Trim, FilePresence)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("MENU.DAT");
    EXPECT_EQ(SP_FileExists(path), "NAS");
    EXPECT_EQ(SP_FileExists(dir.filePath("nofolder/MENU.DAT")), "NAS");
    EXPECT_EQ(SP_FileExists(dir.path()), "NAS");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.flush();
    EXPECT_EQ(SP_FileExists(path), "ARI"); // held open by another writer
    f.close();
    QFile::setPermissions(path, QFile::Permissions());
    // Root may open a file whatever its permission bits say, so this check runs for other users
    // only.
    if (geteuid() != 0) {
        EXPECT_EQ(SP_FileExists(path), "NAS");
    }
}
