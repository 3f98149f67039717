// Putting prepared folders in place, interrupted at every step, and what the
// next start makes of it.
#include "common/folderswap.h"
#include "common/filelock.h"
#include "common/testsupport/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray get(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

QString identity(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

struct Root {
    QTemporaryDir dir;
    QString root() const { return dir.path() + QLatin1Char('/'); }
    // DATA and INI exist with old contents; new versions of both and a new
    // folder EXTRA are staged.
    void prepare()
    {
        put(root() + "DATA/a.txt", "old a");
        put(root() + "INI/s.txt", "old s");
        put(folderswap::newFolder(root()) + "DATA/a.txt", "new a");
        put(folderswap::newFolder(root()) + "INI/s.txt", "new s");
        put(folderswap::newFolder(root()) + "EXTRA/x.txt", "new x");
    }
    bool isOld() const
    {
        return get(root() + "DATA/a.txt") == "old a" && get(root() + "INI/s.txt") == "old s" &&
               !QFileInfo::exists(root() + "EXTRA");
    }
    bool isNew() const
    {
        return get(root() + "DATA/a.txt") == "new a" && get(root() + "INI/s.txt") == "new s" &&
               get(root() + "EXTRA/x.txt") == "new x";
    }
    bool clean() const
    {
        return !QFileInfo::exists(folderswap::stagingFolder(root())) &&
               !QFileInfo::exists(root() + ".TAVR100.journal");
    }
};

const QStringList Units = {"DATA", "INI", "EXTRA"};

} // namespace

TEST(FolderSwap, StoppedAfterAnyStepTheNextStartLeavesOldOrNewWhole)
{
    struct Stop {};
    for (int stopAt = 1; stopAt <= 6; ++stopAt) {
        Root r;
        r.prepare();
        int steps = 0;
        QString last;
        try {
            folderswap::swapIn(r.root(), Units, [&](const QString &what) {
                last = what;
                if (++steps == stopAt)
                    throw Stop{};
            });
        } catch (const Stop &) {
        }
        SCOPED_TRACE(last.toStdString());
        const folderswap::Recovery rec = folderswap::recover(r.root());
        if (stopAt == 6) { // after the clean-up nothing is left to do
            EXPECT_EQ(rec.status, "NONE");
            EXPECT_TRUE(r.isNew());
        } else if (last == QLatin1String("done")) {
            EXPECT_EQ(rec.status, "DONE");
            EXPECT_TRUE(r.isNew());
        } else {
            EXPECT_EQ(rec.status, "UNDONE");
            EXPECT_TRUE(r.isOld());
        }
        EXPECT_TRUE(r.clean());
        EXPECT_EQ(folderswap::recover(r.root()).status, "NONE");
    }
}

TEST(FolderSwap, TwoStepMovesOfFileSystemsWithoutExchangeAreUndoneToo)
{
    // Where names cannot be exchanged the old folder goes aside first; a stop
    // between the two moves leaves the old one aside and nothing, or the new
    // one, in its place.
    for (bool newInPlace : {false, true}) {
        Root r;
        r.prepare();
        const QString original = identity(r.root() + "DATA");
        const QString aside = folderswap::stagingFolder(r.root()) + "old/DATA";
        QDir().mkpath(folderswap::stagingFolder(r.root()) + "old");
        put(r.root() + ".TAVR100.journal", ("SWAP\nDATA\t" + original + "\n").toUtf8());
        ASSERT_TRUE(QFile::rename(r.root() + "DATA", aside));
        if (newInPlace)
            ASSERT_TRUE(QFile::rename(folderswap::newFolder(r.root()) + "DATA", r.root() + "DATA"));
        EXPECT_EQ(folderswap::recover(r.root()).status, "UNDONE");
        EXPECT_EQ(get(r.root() + "DATA/a.txt"), "old a");
        EXPECT_EQ(identity(r.root() + "DATA"), original);
        EXPECT_TRUE(r.clean());
    }
}

TEST(FolderSwap, ARunningRestoreIsLeftAloneAndWithoutAJournalNothingIsSwapped)
{
    Root r;
    r.prepare();
    put(r.root() + ".TAVR100.journal", "SWAP\n");
    {
        std::unique_ptr<FileLock> running = folderswap::holdRestoreLock(r.root());
        ASSERT_TRUE(running);
        EXPECT_EQ(folderswap::recover(r.root()).status, "BUSY");
        EXPECT_TRUE(QFileInfo::exists(folderswap::stagingFolder(r.root())));
    }
    EXPECT_EQ(folderswap::recover(r.root()).status, "UNDONE");

    // Without a journal nothing is swapped.
    Root f;
    f.prepare();
    QDir().mkpath(f.root() + ".TAVR100.journal/blocked");
    const folderswap::Outcome out = folderswap::swapIn(f.root(), Units);
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.message.isEmpty());
    EXPECT_TRUE(f.isOld());
}

// A swap the file system refuses is undone, and the shop reads why in
// Japanese: the reason after the folder's path holds no Latin letters.
TEST(FolderSwap, ARefusedSwapIsUndoneAndSaysWhyInJapanese)
{
    struct Case {
        const char *what;
        std::function<void(const QString &)> block; // puts something where EXTRA must go
        QString reason;
    } cases[] = {
        {"a folder with files", [](const QString &at) { put(at + "/left.txt", "left"); },
         QStringLiteral("同じ名前のフォルダが既にあります")},
        {"a file", [](const QString &at) { put(at, "file"); },
         QStringLiteral("フォルダの場所に同じ名前のファイルがあります")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Root r;
        r.prepare();
        const QString extra = r.root() + "EXTRA";
        // EXTRA was not there when the journal was written; it turns up before
        // the staged one is moved in.
        const folderswap::Outcome out = folderswap::swapIn(r.root(), Units, [&](const QString &what) {
            if (what == QLatin1String("journal"))
                c.block(extra);
        });
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.message.toStdString(), (extra + QStringLiteral(": ") + c.reason).toStdString());
        EXPECT_TRUE(tavtest::readsAsJapanese(out.message)) << out.message.toStdString();
        const QString reason = out.message.mid(extra.size() + 2);
        EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << reason.toStdString();
        EXPECT_EQ(get(r.root() + "DATA/a.txt"), "old a");
        EXPECT_EQ(get(r.root() + "INI/s.txt"), "old s");
        EXPECT_TRUE(r.clean());
    }
}

// The restore's lock leaves no mark behind, whether the run held it to the end
// or a recovery at a program's start only looked; a second holder waits its turn.
TEST(FolderSwap, TheRestoreLockLeavesNoMarkInTheDataFolder)
{
    Root r;
    r.prepare();
    const QString mark = r.root() + ".TAVR100.lock";
    {
        std::unique_ptr<FileLock> running = folderswap::holdRestoreLock(r.root());
        ASSERT_TRUE(running);
        EXPECT_TRUE(QFileInfo::exists(mark));
        EXPECT_FALSE(folderswap::holdRestoreLock(r.root()));
    }
    EXPECT_FALSE(QFileInfo::exists(mark));
    EXPECT_EQ(folderswap::recover(r.root()).status, "NONE");
    EXPECT_FALSE(QFileInfo::exists(mark));
    std::unique_ptr<FileLock> again = folderswap::holdRestoreLock(r.root());
    EXPECT_TRUE(again);
}

TEST(FileLockMarks, MarkNamesAreLockFilesAndInUseMarksOnly)
{
    for (const char *name : {".TAVR100.lock", ".DENSOU.LOG.lock", ".DM00001.SYS.lock", ".TAV_MST.MDB.inuse"})
        EXPECT_TRUE(FileLock::isMarkName(QString::fromLatin1(name))) << name;
    for (const char *name : {"DENSOU.LOG.lock", "TAV_MST.MDB", ".TAVR100.journal", ".inuse.DAT", "."})
        EXPECT_FALSE(FileLock::isMarkName(QString::fromLatin1(name))) << name;
}
