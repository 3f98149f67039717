/*
 * Runs the archive commands against real files and checks result codes, messages and what is left
 * on disk. Most tests build a command line as a string, hand it to SP_RunUnlha and read the target
 * folder back through Qt. The lha functions give a second view: one lists the stored member names,
 * the other writes an archive whose member name the test picks. Tests that touch the disk work in
 * their own QTemporaryDir, so nothing passes from one to the next.
 */
#include "common/archiver.h"

#include "common/lha.h"
#include "common/testsupport/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// A small data folder as the shop has it.
void makeDataFolder(const QString &data)
{
    // Paths are joined by plain concatenation, so data has to end in "/". A failing ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_TRUE(tavtest::writeAll(data + "DATA/TAV_MST.MDB", QByteArray(30000, 'm') + "end"));
    ASSERT_TRUE(tavtest::writeAll(data + "DATA/S1PASID.DAT", tavtest::sjis("2,ADMIN,xx,店長\r\n")));
    ASSERT_TRUE(tavtest::writeAll(data + u("TMPL/ひな形.XLS"), "template"));
    ASSERT_TRUE(tavtest::writeAll(data + "INI/KIKISYU.SYS", QByteArray(128, ' ')));
    // A file without content, directly in the top folder, so the round trip covers a member of
    // length zero.
    ASSERT_TRUE(tavtest::writeAll(data + "top.txt", ""));
    // Stays empty on purpose: a folder without files can come back only if the archive stores the
    // folder itself.
    QDir().mkpath(data + "ELOG");
}

} // namespace

TEST(Archiver, CommandLinesSplitOnBlanksOutsideQuotes)
{
    // Quotes hold the blank of "shop one" inside one argument and are dropped from the result. The
    // mask is passed on as text, not expanded.
    EXPECT_EQ(splitUnlhaCommandLine("a -rxl -n \"/home/shop one/B.LZH\" /d/*.*"),
              (QStringList{"a", "-rxl", "-n", "/home/shop one/B.LZH", "/d/*.*"}));
    // Leading, trailing and repeated blanks yield no empty arguments.
    EXPECT_EQ(splitUnlhaCommandLine("  x  -c a.lzh  / "), (QStringList{"x", "-c", "a.lzh", "/"}));
}

TEST(Archiver, BackupArchiveNameCarriesTimeAndMemo)
{
    const QDateTime when(QDate(2011, 1, 27), QTime(15, 30, 0));
    // The time is written as year to second, 2011-01-27 15:30:00 giving 20110127153000. The ASCII
    // blank of the memo becomes "_" and the full-width one "＿".
    EXPECT_EQ(SP_BackupArchivePath("/b/TAV_BACKUP/", "BATAV", u("月末 締め　前"), when),
              u("/b/TAV_BACKUP/BATAV20110127153000月末_締め＿前.LZH"));
    // Without folder and memo the name is 5 characters of prefix, 14 of time and 4 of ".LZH", 23
    // in all.
    EXPECT_EQ(SP_BackupArchivePath("", "BATAV", "", when).size(), 23);
    // A memo never moves the archive into another folder.
    EXPECT_EQ(SP_BackupArchivePath("/b/", "BATAV", "../x", when), "/b/BATAV20110127153000.._x.LZH");
}

// Backup "a -rxl" and restore "x -c" put every file of the data folder back
// at its place, folders (empty ones too) included.
TEST(Archiver, BackupAndRestoreRoundTrip)
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath("drive/TAV/DATA/");
    makeDataFolder(data);
    const QString backup = tmp.filePath("bk/TAV_BACKUP/");
    QDir().mkpath(backup);
    const QDateTime when(QDate(2024, 3, 31), QTime(18, 0, 5));
    const AutoBackupResult b = SP_AutoBackupArchive(backup, "BATAV", data + "*.*", u("V1.2へ移行する前の自動バックアップ"), when);
    ASSERT_EQ(b.status, "OK") << b.message.toStdString();
    EXPECT_EQ(b.code, 0);
    EXPECT_EQ(b.archivePath, backup + u("BATAV20240331180005V1.2へ移行する前の自動バックアップ.LZH"));
    EXPECT_TRUE(b.commandLine.startsWith("a -rxl -n "));
    ASSERT_TRUE(QFileInfo::exists(b.archivePath));

    // Names are stored as full paths without the leading "/".
    const lha::ListResult l = lha::listArchive(b.archivePath);
    ASSERT_TRUE(l.ok);
    QStringList names;
    for (const lha::Member &m : l.members)
        names.append(m.name);
    // cleanPath drops the trailing "/" and mid(1) the leading one: "/tmp/q/drive/TAV/DATA/"
    // becomes "tmp/q/drive/TAV/DATA".
    const QString stem = QDir::cleanPath(data).mid(1);
    EXPECT_TRUE(names.contains(stem + "/DATA/TAV_MST.MDB"));
    EXPECT_TRUE(names.contains(stem + u("/TMPL/ひな形.XLS")));
    EXPECT_TRUE(names.contains(stem + "/ELOG"));

    // Restore into a fresh root: "x -c <archive> <root>/".
    const QString root = tmp.filePath("restore/");
    QDir().mkpath(root);
    const UnlhaResult x = SP_RunUnlha("x -c " + b.archivePath + " " + root);
    ASSERT_EQ(x.status, "OK") << x.message.toStdString();
    // The stored full path is rebuilt below the new root, so the files lie deep inside it and the
    // originals stay untouched for the comparison.
    const QString back = root + stem + "/";
    for (const char *f : {"DATA/TAV_MST.MDB", "DATA/S1PASID.DAT", "INI/KIKISYU.SYS", "top.txt"})
        EXPECT_EQ(tavtest::readAll(back + f), tavtest::readAll(data + f)) << f;
    EXPECT_EQ(tavtest::readAll(back + u("TMPL/ひな形.XLS")), "template");
    EXPECT_TRUE(QFileInfo(back + "ELOG").isDir());

    // The lhasa command restores the same archive.
    const QString root2 = tmp.filePath("restore2");
    QDir().mkpath(root2);
    QProcess p;
    p.start("/usr/bin/lhasa", {"xfqw=" + root2, b.archivePath});
    // waitForFinished is also false when the program could not be started, so the test fails where
    // lhasa is not installed.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(tavtest::readAll(root2 + "/" + stem + "/DATA/TAV_MST.MDB"), tavtest::readAll(data + "DATA/TAV_MST.MDB"));
    // lhasa wrote the CP932 names as raw bytes, which Qt cannot spell here.
    QProcess::execute("/bin/rm", {"-rf", root2});
}

TEST(Archiver, ExtractOverExistingFilesOnlyWithC)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath("src/");
    ASSERT_TRUE(tavtest::writeAll(src + "MENU.DAT", "new"));
    {
        QFile f(src + "MENU.DAT");
        // ReadWrite keeps the content, where WriteOnly alone would truncate it; setFileTime needs
        // the file open.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Makes the archived member two days older than the file written to out/ below. The
        // closing brace closes the file before it is archived.
        f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);
    }
    const QString arc = tmp.filePath("a.LZH");
    // Folder and mask are two arguments here, and the member comes out directly below out/,
    // without the path of src.
    ASSERT_EQ(SP_RunUnlha("a -rxl " + arc + " " + src + " *.*").status, "OK");
    const QString out = tmp.filePath("out/");
    ASSERT_TRUE(tavtest::writeAll(out + "MENU.DAT", "newer file on disk"));
    // Leaving the newer file alone still counts as "OK"; a skipped member is no failure.
    EXPECT_EQ(SP_RunUnlha("x " + arc + " " + out).status, "OK");
    EXPECT_EQ(tavtest::readAll(out + "MENU.DAT"), "newer file on disk");
    // With -c the same older member replaces the newer file.
    EXPECT_EQ(SP_RunUnlha("x -c " + arc + " " + out).status, "OK");
    EXPECT_EQ(tavtest::readAll(out + "MENU.DAT"), "new");
}

// The add-on install: "e -cm <archive> <staging>/" puts every file straight into
// the staging folder, whatever folders the archive names.
TEST(Archiver, AddOnArchiveExtractsFlat)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath("cd/");
    ASSERT_TRUE(tavtest::writeAll(src + "bin/TAVX010", "program"));
    ASSERT_TRUE(tavtest::writeAll(src + u("doc/説明.pdf"), "pdf"));
    const QString arc = tmp.filePath("QXEXP01.QXS");
    const UnlhaResult a = SP_RunUnlha("a -rxl " + arc + " " + src + " *.*");
    ASSERT_EQ(a.status, "OK") << a.message.toStdString();
    const QString staging = tmp.filePath("data/upd/UPDATE");
    QDir().mkpath(staging);
    const UnlhaResult e = SP_RunUnlha("e -cm " + arc + " " + staging + "/");
    ASSERT_EQ(e.status, "OK") << e.message.toStdString();
    // Sorting by name makes the order fixed. "bin/" and "doc/" are gone from the names.
    EXPECT_EQ(QDir(staging).entryList(QDir::Files, QDir::Name), (QStringList{"TAVX010", u("説明.pdf")}));
    EXPECT_EQ(tavtest::readAll(staging + "/TAVX010"), "program");
}

TEST(Archiver, FailuresAreReported)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("junk.lzh"), "this is not an archive"));
    // Two of the "a" rows differ in the side that is missing: "none" has no files to pack,
    // "nofolder" gives the archive no place to be written.
    struct Case { QString line; int code; } cases[] = {
        {"", UnlhaBadCommand},
        {"q x.lzh", UnlhaBadCommand},
        {"a -z " + tmp.filePath("a.lzh") + " " + tmp.path() + "/*.*", UnlhaBadCommand},
        {"a -rxl " + tmp.filePath("b.lzh") + " " + tmp.filePath("none") + "/*.*", UnlhaNoFiles},
        {"x -c " + tmp.filePath("missing.lzh") + " " + tmp.path() + "/", UnlhaReadError},
        {"x -c " + tmp.filePath("junk.lzh") + " " + tmp.path() + "/", UnlhaReadError},
        {"t " + tmp.filePath("junk.lzh"), UnlhaReadError},
        {"a -rxl " + tmp.filePath("nofolder/c.lzh") + " " + tmp.filePath("junk.lzh"), UnlhaWriteError},
    };
    for (const Case &c : cases) {
        const UnlhaResult r = SP_RunUnlha(c.line);
        // EXPECT with the command line attached lets the remaining rows run and shows which one
        // failed.
        EXPECT_EQ(r.code, c.code) << c.line.toStdString();
        EXPECT_EQ(r.status, "NG") << c.line.toStdString();
        EXPECT_TRUE(tavtest::readsAsJapanese(r.message)) << r.message.toStdString();
    }
    // A backup into a folder that does not exist fails and says so.
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("d/f.dat"), "x"));
    const AutoBackupResult b = SP_AutoBackupArchive(tmp.filePath("nofolder/"), "BATAV", tmp.filePath("d/*.*"), "");
    EXPECT_EQ(b.status, "NG");
    EXPECT_NE(b.code, 0);
    // "a" never silently replaces an archive that is there.
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("old.lzh"), "old"));
    const UnlhaResult exists = SP_RunUnlha("a -rxl " + tmp.filePath("old.lzh") + " " + tmp.filePath("d/*.*"));
    EXPECT_EQ(exists.code, UnlhaExists);
    EXPECT_TRUE(tavtest::readsAsJapanese(exists.message)) << exists.message.toStdString();
    EXPECT_EQ(tavtest::readAll(tmp.filePath("old.lzh")), "old");
}

TEST(Archiver, HostileArchiveIsRefusedThroughTheCommandLine)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("p"), "payload"));
    const QString arc = tmp.filePath("evil.lzh");
    // The last field is the name stored in the archive, independent of the file the content is
    // read from.
    ASSERT_TRUE(lha::writeArchive(arc, {{tmp.filePath("p"), QString(), false, "..\\..\\evil.txt"}}).ok);
    // Two levels deep, so that "..\..\evil.txt" followed from a/b would land at evil.txt in tmp,
    // still inside the test's own folder.
    QDir().mkpath(tmp.filePath("a/b"));
    for (const QString &line : {"x -c " + arc + " " + tmp.filePath("a/b") + "/", "e -cm " + arc + " " + tmp.filePath("a/b") + "/"}) {
        const UnlhaResult r = SP_RunUnlha(line);
        EXPECT_EQ(r.code, UnlhaRefused) << line.toStdString();
        EXPECT_TRUE(tavtest::readsAsJapanese(r.message)) << r.message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("evil.txt")));
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("a/evil.txt")));
        // Nothing may be written under a shortened name either, not even by "e", which otherwise
        // drops folders from names.
        EXPECT_TRUE(QDir(tmp.filePath("a/b")).isEmpty());
    }
}
