#include "common/textfile.h"
#include "common/testsupport/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// While it lives, no file of this process may grow past limit bytes: a write
// beyond it is cut short and the next one fails with EFBIG, as a disk that
// fills up under the write does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit l = m_old;
        l.rlim_cur = limit;
        m_set = ::setrlimit(RLIMIT_FSIZE, &l) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};

QStringList namesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

} // namespace

// Every way of writing a whole file, cut short by the disk: false with the
// reason, the old file byte for byte and no temporary file left beside it.
TEST(AtomicFile, AWriteCutShortKeepsTheOldFile)
{
    struct Case {
        const char *name;
        std::function<bool(const QString &, const QByteArray &, int *)> write;
    };
    const Case cases[] = {
        {"writeFileAtomic", [](const QString &p, const QByteArray &b, int *e) { return textfile::writeFileAtomic(p, b, e); }},
        {"writeRebuiltFileAtomic",
         [](const QString &p, const QByteArray &b, int *e) { return textfile::writeRebuiltFileAtomic(p, b, e); }},
        {"AtomicFile in pieces",
         [](const QString &p, const QByteArray &b, int *e) {
             textfile::AtomicFile f(p);
             bool ok = f.open(QIODevice::WriteOnly);
             for (qsizetype i = 0; ok && i < b.size(); i += 100) // each piece is taken into the buffer
                 ok = f.write(b.mid(i, 100)) == qMin<qsizetype>(100, b.size() - i);
             ok = ok && f.commit();
             *e = f.error();
             return ok;
         }},
        {"ReplacingFile, its writes unchecked",
         [](const QString &p, const QByteArray &b, int *e) {
             textfile::ReplacingFile f(p);
             bool ok = f.open();
             f.write(b);
             ok = ok && f.commit();
             *e = f.error();
             return ok;
         }},
        {"writeLines",
         [](const QString &p, const QByteArray &b, int *e) {
             const bool ok = textfile::writeLines(p, {QString::fromLatin1(b)});
             *e = textfile::lastWriteError();
             return ok;
         }},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("DMLHA_A.QXS");
        const QByteArray old = "old numbers\r\n";
        ASSERT_TRUE(tavtest::writeAll(path, old));
        for (const qsizetype size : {qsizetype(10000), qsizetype(200000)}) {
            int error = 0;
            bool written = true;
            {
                FileSizeLimit limit(4096);
                ASSERT_TRUE(limit.set());
                written = c.write(path, QByteArray(size, 'n'), &error);
            }
            EXPECT_FALSE(written) << c.name << " " << size;
            EXPECT_EQ(error, EFBIG) << c.name << " " << size;
            EXPECT_EQ(tavtest::readAll(path), old) << c.name << " " << size;
            EXPECT_EQ(namesIn(dir.path()), QStringList{"DMLHA_A.QXS"}) << c.name << " " << size;
        }
    }
}

// A file that cannot take the new one's place (a folder of that name): false
// with the reason, nothing left behind; a full disk reads as the shop's reason.
TEST(AtomicFile, AFailedRenameIsToldAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("L.KEY");
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    int error = 0;
    EXPECT_FALSE(textfile::writeFileAtomic(path, "12345", &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(textfile::lastWriteError(), EISDIR);
    EXPECT_EQ(namesIn(dir.path()), QStringList());
    EXPECT_EQ(textfile::failedWriteMessage("対象者リストに書き込めません"), "対象者リストに書き込めません");
    EXPECT_EQ(textfile::writeErrorReason(ENOSPC), "ディスクに空きがありません");
    EXPECT_EQ(textfile::writeErrorReason(EDQUOT), "ディスクに空きがありません");
    EXPECT_TRUE(textfile::writeFileAtomic(dir.filePath("other"), "x"));
    EXPECT_EQ(textfile::lastWriteError(), 0);
}

// A file written again keeps its mode, and a link keeps naming it.
TEST(AtomicFile, AFileWrittenAgainKeepsItsModeAndItsLink)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("TAVSYS.DAT");
    ASSERT_TRUE(tavtest::writeAll(path, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const QString link = dir.filePath("link.DAT");
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(textfile::writeFileAtomic(link, "new settings"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(tavtest::readAll(path), "new settings");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(namesIn(dir.path()).size(), 2);
}

// A log line the disk cannot take whole: false, and the log as it was, so the
// next line does not run on from a part of this one.
TEST(TextFile, ALineAppendedToAFullDiskLeavesNoPart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("collector.log");
    const QByteArray old = QByteArray(4000, 'l') + "\r\n";
    ASSERT_TRUE(tavtest::writeAll(path, old));
    bool appended = true;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.set());
        appended = textfile::appendLine(path, QString(500, QLatin1Char('n')));
    }
    EXPECT_FALSE(appended);
    EXPECT_EQ(tavtest::readAll(path), old);
    EXPECT_TRUE(textfile::appendLine(path, "next"));
    EXPECT_EQ(tavtest::readAll(path), old + "next\r\n");
}
