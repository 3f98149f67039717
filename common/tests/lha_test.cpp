/*
 * Packs files with the program's LZH writer and reads them back through the lha functions, which
 * use liblhasa, and in some tests also with the system's lhasa command. Test data comes from
 * seeded generators, goes through writeArchive into a temporary folder, and is compared with what
 * listArchive and extractArchive give back. The other tests bring in bad names, links, damaged
 * bytes, missing files or too little space. They expect a refusal that leaves no partial result,
 * with a reason in Japanese. Flags in the results tell a fault in the archive or in a source file
 * from other causes.
 */
#include "common/lha.h"

#include "common/codec.h"
#include "common/testsupport/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Text that compresses like the shop's data files: repeated words and numbers.
QByteArray shopLikeData(int size, quint32 seed)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator rng(seed);
    const char *words[] = {"山田", "TAV", "0001234", "ポイント", ",", "\r\n", "20240101", " ", "お客様", "DM"};
    QByteArray out;
    // The last round can overshoot: from size - 1, the longest word, ポイント with 8 bytes in CP932,
    // and one random byte reach size + 8. The spare 32 bytes cover that without a new allocation.
    out.reserve(size + 32);
    while (out.size() < size) {
        out.append(tavtest::sjis(words[rng.bounded(10)]));
        // About one word in eight is followed by a random byte, so the data also holds values that
        // no word contains.
        if (rng.bounded(8) == 0)
            out.append(char(rng.bounded(256)));
    }
    // May cut a two-byte character in half, which does no harm because the data is compared as
    // bytes and not read as text.
    out.truncate(size);
    return out;
}

// Bytes without a pattern, which compression cannot shorten. The same size and seed give the same
// bytes, so a test can call this again for the expected contents instead of keeping a copy.
QByteArray randomData(int size, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char(rng.bounded(256));
    return out;
}

// Runs Debian's lhasa command; true when it exits 0.
bool runLhasa(const QStringList &args, QByteArray *output = nullptr)
{
    QProcess p;
    // Messages from both output channels land in the one text that a failing check prints.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/lhasa"), args);
    // Also false when the command could not be started. In that case, and after the 60 seconds,
    // output keeps its earlier contents.
    if (!p.waitForFinished(60000))
        return false;
    if (output)
        *output = p.readAll();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Names in a folder as raw bytes (the lhasa command writes CP932 names as they are).
QList<QByteArray> rawNames(const QString &dir)
{
    QList<QByteArray> names;
    // Read with opendir and not with QDir, because CP932 bytes are in general not valid UTF-8 and
    // would not survive the conversion to QString. A folder that cannot be opened gives an empty
    // list.
    DIR *d = opendir(QFile::encodeName(dir).constData());
    if (!d)
        return names;
    while (dirent *e = readdir(d)) {
        const QByteArray n(e->d_name);
        if (n != "." && n != "..")
            names.append(n);
    }
    closedir(d);
    // readdir promises no order, and the callers compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Opens a file by the exact bytes of its path, for names that a QString cannot carry. The result
// is empty for a missing file as well as for an empty one, so it proves something only when
// contents are expected.
QByteArray readRaw(const QByteArray &path)
{
    QByteArray out;
    FILE *f = std::fopen(path.constData(), "rb");
    if (!f)
        return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, qsizetype(n));
    std::fclose(f);
    return out;
}

} // namespace

TEST(Lha, Crc16IsTheArcCrc)
{
    // 0xBB3D is the well-known check value of this CRC for the nine digits. With no input the
    // result is the start value, 0.
    EXPECT_EQ(lha::crc16(QByteArray("123456789")), 0xBB3D);
    EXPECT_EQ(lha::crc16(QByteArray()), 0);
}

TEST(Lha, WildcardsMatchLikeTheWindowsArchivers)
{
    // Three rules: "*.*" also takes a name without a dot, capital and small letters are equal, and
    // the pattern must cover the whole name, so a ".bak" left over at the end is no match.
    EXPECT_TRUE(lha::wildcardMatch("*.*", "README"));
    EXPECT_TRUE(lha::wildcardMatch("*.dat", "MENU.DAT"));
    EXPECT_TRUE(lha::wildcardMatch("TAV?010.EXE", "tavr010.exe"));
    EXPECT_FALSE(lha::wildcardMatch("*.DAT", "MENU.DAT.bak"));
}

// Files of every kind that matters round-trip through our writer and liblhasa.
TEST(Lha, ArchivesRoundTripThroughLiblhasa)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath("src");
    struct File { QString name; QByteArray data; };
    const QList<File> files = {
        {u("顧客一覧.csv"), shopLikeData(50000, 1)},
        {u("表/ソース.txt"), shopLikeData(3000, 2)},       // second bytes 0x5C ("\")
        {u("DATA/TAV_MST.MDB"), shopLikeData(200000, 3)},
        {u("DATA/empty.dat"), QByteArray()},
        {u("DATA/noise.bin"), randomData(40000, 4)},          // stored, not compressed
        {u("one.txt"), QByteArray("x")},
        {u("zeros.bin"), QByteArray(100000, '\0')},
    };
    // An entry holds the source path, the name in the archive, a folder mark and a raw name.
    // Folders have no source, and the raw name stays empty where the ordinary name is to be used.
    QList<lha::WriteEntry> entries;
    entries.append({QString(), u("空フォルダ"), true, {}});
    entries.append({QString(), u("表"), true, {}});
    // The DATA files get no folder entry of their own, so extraction has to make that folder from
    // their names.
    for (const File &f : files) {
        ASSERT_TRUE(tavtest::writeAll(src + "/" + f.name, f.data));
        entries.append({src + "/" + f.name, f.name, false, {}});
    }
    const QString arc = tmp.filePath("t.LZH");
    const lha::WriteResult w = lha::writeArchive(arc, entries);
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    EXPECT_EQ(w.files, files.size());
    EXPECT_EQ(w.folders, 2);

    // The second argument asks for the packed data to be tested too, not only for the headers to
    // be read.
    const lha::ListResult l = lha::listArchive(arc, true);
    ASSERT_TRUE(l.ok) << l.error.toStdString();
    ASSERT_EQ(l.members.size(), entries.size());
    EXPECT_TRUE(l.members[0].isFolder);
    EXPECT_EQ(l.members[0].name, u("空フォルダ"));
    for (const lha::Member &m : l.members) {
        EXPECT_EQ(m.headerLevel, 2);
        EXPECT_TRUE(m.unsafeReason.isEmpty()) << m.name.toStdString();
    }
    // Gives a default Member for a name that is not listed, so a missing file fails the method
    // checks below instead of ending the program.
    auto member = [&](const QString &n) {
        for (const lha::Member &m : l.members)
            if (m.name == n)
                return m;
        return lha::Member();
    };
    // Repetitive data must be packed as -lh5- and fall below 100000 bytes. Random bytes would gain
    // nothing, so the writer has to switch to -lh0-, which stores them as they are.
    EXPECT_EQ(member(u("DATA/TAV_MST.MDB")).method, "-lh5-");
    EXPECT_LT(member(u("DATA/TAV_MST.MDB")).packedSize, 200000 / 2);
    EXPECT_EQ(member(u("DATA/noise.bin")).method, "-lh0-");
    EXPECT_EQ(member(u("DATA/empty.dat")).size, 0);
    // The raw name keeps the two bytes of 表 and ソ together and has "/" between the folders.
    EXPECT_EQ(member(u("表/ソース.txt")).rawName, tavtest::sjis("表/ソース.txt"));

    const QString out = tmp.filePath("out");
    const lha::ExtractResult x = lha::extractArchive(arc, out);
    ASSERT_TRUE(x.ok) << x.error.toStdString();
    for (const File &f : files)
        EXPECT_EQ(tavtest::readAll(out + "/" + f.name), f.data) << f.name.toStdString();
    EXPECT_TRUE(QFileInfo(out + u("/空フォルダ")).isDir());
    // No temporary files are left beside the extracted ones.
    EXPECT_EQ(QDir(out + "/DATA").entryList(QDir::Files).size(), 3);
}

// The Debian lhasa command reads our archives byte for byte, CP932 names included.
TEST(Lha, LhasaCommandExtractsOurArchives)
{
    QTemporaryDir tmp;
    const QByteArray body = shopLikeData(120000, 7);
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("s/a.dat"), body));
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("s/b.bin"), randomData(5000, 8)));
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("s/e.dat"), {}));
    const QString arc = tmp.filePath("t.lzh");
    const QList<lha::WriteEntry> entries = {
        {QString(), u("DATA"), true, {}},
        {tmp.filePath("s/a.dat"), u("DATA/お客様.dat"), false, {}},
        {tmp.filePath("s/b.bin"), u("DATA/MENU.DAT"), false, {}},
        {tmp.filePath("s/e.dat"), u("空.txt"), false, {}},
    };
    ASSERT_TRUE(lha::writeArchive(arc, entries).ok);

    QByteArray log;
    EXPECT_TRUE(runLhasa({"t", arc}, &log)) << log.constData();
    const QString out = tmp.filePath("out");
    QDir().mkpath(out);
    // "x" extracts, "f" overwrites without asking and "w=" names the folder to write to. A
    // question on the console would get no answer here and would use up the time limit.
    ASSERT_TRUE(runLhasa({"xfw=" + out, arc}, &log)) << log.constData();
    // Sorted by byte value, "M" (4D) comes before お (82 A8). The all-capital name must not come
    // out in small letters.
    EXPECT_EQ(rawNames(out + "/DATA"), (QList<QByteArray>{"MENU.DAT", tavtest::sjis("お客様.dat")}));
    const QByteArray rawPath = QFile::encodeName(out + "/DATA/") + tavtest::sjis("お客様.dat");
    // This path holds CP932 bytes and needs readRaw, while the plain ASCII name below can be read
    // in the usual way.
    EXPECT_EQ(readRaw(rawPath), body);
    EXPECT_EQ(tavtest::readAll(out + "/DATA/MENU.DAT"), randomData(5000, 8));
    EXPECT_TRUE(rawNames(out).contains(tavtest::sjis("空.txt")));
    // Names Qt cannot spell in a UTF-8 locale: removed by their bytes.
    ::unlink(rawPath.constData());
    ::unlink((QFile::encodeName(out + "/") + tavtest::sjis("空.txt")).constData());
}

// Many small blocks, long matches and a 20 MB file: compression, liblhasa and
// the lhasa command agree, in a few seconds.
TEST(Lha, TwentyMegabyteFileRoundTrips)
{
    QTemporaryDir tmp;
    const QByteArray big = shopLikeData(20 * 1024 * 1024, 11);
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("big.mdb"), big));
    QElapsedTimer timer;
    // Started after the data is made and written, so the limit at the end covers packing,
    // extracting, comparing and the run of the lhasa command.
    timer.start();
    const QString arc = tmp.filePath("big.LZH");
    const lha::WriteResult w = lha::writeArchive(arc, {{tmp.filePath("big.mdb"), "TAV/DATA/TAV_MST.MDB", false, {}}});
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    const lha::ExtractResult x = lha::extractArchive(arc, tmp.filePath("out"));
    ASSERT_TRUE(x.ok) << x.error.toStdString();
    EXPECT_TRUE(tavtest::readAll(tmp.filePath("out/TAV/DATA/TAV_MST.MDB")) == big);
    QByteArray log;
    EXPECT_TRUE(runLhasa({"t", arc}, &log)) << log.constData();
    // Guards the compression itself: a writer that merely stored the file would pass the checks
    // above.
    EXPECT_LT(QFileInfo(arc).size(), big.size() / 2);
    EXPECT_LT(timer.elapsed(), 20000);
}

TEST(Lha, Lh5StreamDecodesForOddInputs)
{
    // Single-symbol blocks, a block of only literals, and long runs: each
    // archived and tested by liblhasa.
    QTemporaryDir tmp;
    // The last input is 49169 bytes long, 17 more than a multiple of 16384, so it does not end on
    // an even boundary.
    const QList<QByteArray> inputs = {
        QByteArray(1, 'A'), QByteArray(2, 'A'), QByteArray("AB"), QByteArray(70000, 'Z'),
        QByteArray("abcabcabcabcabcabcabcabc"), shopLikeData(16384 * 3 + 17, 5),
    };
    for (int i = 0; i < inputs.size(); ++i) {
        const QString f = tmp.filePath(QString("f%1").arg(i));
        ASSERT_TRUE(tavtest::writeAll(f, inputs[i]));
        const QString arc = f + ".lzh";
        lha::WriteOptions o;
        o.allowStore = false; // force -lh5- even where it does not pay
        ASSERT_TRUE(lha::writeArchive(arc, {{f, "x.bin", false, {}}}, o).ok) << i;
        const lha::ListResult l = lha::listArchive(arc, true);
        ASSERT_TRUE(l.ok) << i << " " << l.error.toStdString();
        EXPECT_EQ(l.members[0].method, "-lh5-");
        // The command must accept the same stream that the listing has just accepted.
        EXPECT_TRUE(runLhasa({"t", arc})) << i;
    }
}

// A hostile archive extracts nothing, outside the target or in it, and says so.
TEST(Lha, HostileNamesAreRefusedWhole)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("p"), "payload"));
    // Where the names would lead from the target t/in: one folder up is t/x, two folders up is x
    // in the temporary folder, and the absolute name is abs-target. The checks at the end of the
    // loop look at these places.
    const QString outside = tmp.filePath("x");
    const QString absoluteTarget = tmp.filePath("abs-target");
    // The names go in as raw bytes because writeArchive refuses an ordinary name with ".." in it,
    // as a later test shows. Only so can the extracting side be given such an archive.
    struct Case { const char *what; QByteArray raw; } cases[] = {
        {"dotdot", "../x"},
        {"dotdot backslash", "sub\\..\\..\\x"},
        {"absolute", QFile::encodeName(absoluteTarget)},
        {"drive", "C:\\x"},
        // A lead byte with no second byte must not swallow the "/" before "..".
        {"lead byte before slash", "\x81/../x"},
        {"lead byte in a folder", "sub/\x81/../../x"},
        {"lead byte before 0xFF", "sub\xE0\xFF..\xFF..\xFFx"},
    };
    for (const Case &c : cases) {
        const QString arc = tmp.filePath(QString("h_%1.lzh").arg(c.what).replace(' ', '_'));
        // The harmless entry stands first. Names checked one at a time while writing would leave
        // good.txt behind before the bad one was met, so its absence shows that the names are
        // checked before anything is written.
        const QList<lha::WriteEntry> entries = {
            {tmp.filePath("p"), "good.txt", false, {}},
            {tmp.filePath("p"), QString(), false, c.raw},
        };
        ASSERT_TRUE(lha::writeArchive(arc, entries).ok) << c.what;
        const QString target = tmp.filePath("t/in");
        const lha::ExtractResult x = lha::extractArchive(arc, target);
        EXPECT_FALSE(x.ok) << c.what;
        // Just the bad entry is listed as refused, although good.txt is not written either.
        EXPECT_EQ(x.refused.size(), 1) << c.what;
        EXPECT_TRUE(tavtest::readsAsJapanese(x.error)) << x.error.toStdString();
        for (const QString &why : x.refused)
            EXPECT_TRUE(tavtest::readsAsJapanese(why)) << why.toStdString();
        // The archive itself can be read without error; it is the name that is refused, so this
        // must not be reported as damage.
        EXPECT_FALSE(x.archiveFault) << c.what;
        EXPECT_TRUE(x.extracted.isEmpty()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(outside)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("t/x"))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(absoluteTarget)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(target + "/good.txt")) << c.what;
    }
}

// The modes an archive carries pass the umask and never give other accounts anything.
TEST(Lha, ExtractedModesKeepTheUmaskAndGiveOthersNothing)
{
    QTemporaryDir tmp;
    // The umask belongs to the whole process. A fixed value makes the expected modes independent
    // of the account that runs the tests.
    const mode_t old = ::umask(022);
    // The umask 022 turns 0666 into 0644, and taking away the rights of others leaves 0640. In the
    // same way 0777 becomes 0755 and then 0750, while 0600 has nothing to lose.
    struct Case { const char *name; int stored; int expected; } cases[] = {
        {"open.dat", 0666, 0640}, {"tool.sh", 0777, 0750}, {"own.dat", 0600, 0600},
    };
    QList<lha::WriteEntry> entries;
    for (const Case &c : cases) {
        const QString src = tmp.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(tavtest::writeAll(src, "x"));
        // Set explicitly, since the mode of a newly written file depends on the umask, and the
        // archive carries the mode of its source file.
        ASSERT_EQ(::chmod(QFile::encodeName(src).constData(), mode_t(c.stored)), 0);
        entries.append({src, QString::fromLatin1(c.name), false, {}});
    }
    const QString arc = tmp.filePath("modes.lzh");
    ASSERT_TRUE(lha::writeArchive(arc, entries).ok);
    const lha::ExtractResult x = lha::extractArchive(arc, tmp.filePath("out"));
    ::umask(old);
    ASSERT_TRUE(x.ok) << x.error.toStdString();
    for (const Case &c : cases) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(tmp.filePath(QString("out/") + c.name)).constData(), &st), 0);
        // The mask drops the file type bits, which st_mode holds as well.
        EXPECT_EQ(int(st.st_mode & 0777), c.expected) << c.name;
    }
}

TEST(Lha, LinksInTheTargetAreNotFollowed)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("p"), "payload"));
    const QString arc = tmp.filePath("a.lzh");
    ASSERT_TRUE(lha::writeArchive(arc, {{tmp.filePath("p"), "sub/f.txt", false, {}}}).ok);
    const QString target = tmp.filePath("t");
    QDir().mkpath(target);
    QDir().mkpath(tmp.filePath("elsewhere"));
    // The archive's folder "sub" already exists in the target as a link, so sub/f.txt written
    // through it would land in "elsewhere".
    ASSERT_TRUE(QFile::link(tmp.filePath("elsewhere"), target + "/sub"));
    const lha::ExtractResult x = lha::extractArchive(arc, target);
    EXPECT_FALSE(x.ok);
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("elsewhere/f.txt")));
}

TEST(Lha, LinkAtAFilesPlaceAndArchivesBeyondTheSpaceAreRefusedWhole)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("p"), "payload"));
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("big"), QByteArray(100000, 'x')));
    const QString arc = tmp.filePath("a.lzh");
    // a.txt comes before f.txt, the name that meets the link, so the missing a.txt below shows
    // that the target is checked before the first file is written.
    ASSERT_TRUE(lha::writeArchive(arc, {{tmp.filePath("p"), "a.txt", false, {}},
                                        {tmp.filePath("p"), "f.txt", false, {}},
                                        {tmp.filePath("big"), "big.dat", false, {}}}).ok);
    const QString target = tmp.filePath("t");
    QDir().mkpath(target);
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("victim"), "keep me"));
    // Writing to f.txt through this link would replace the contents of "victim".
    ASSERT_TRUE(QFile::link(tmp.filePath("victim"), target + "/f.txt"));
    lha::ExtractResult x = lha::extractArchive(arc, target);
    EXPECT_FALSE(x.ok);
    EXPECT_EQ(x.refused.size(), 1);
    EXPECT_TRUE(tavtest::readsAsJapanese(x.error + "\r" + x.refused.value(0))) << x.error.toStdString();
    EXPECT_EQ(tavtest::readAll(tmp.filePath("victim")), "keep me");
    EXPECT_FALSE(QFileInfo::exists(target + "/a.txt"));

    // 100,014 bytes to write: refused below that room, written at it.
    QFile::remove(target + "/f.txt");
    // Two payloads of 7 bytes and one file of 100000 make 100014. The first limit is too small
    // even for the big file alone, the second is a single byte short.
    for (qint64 room : {qint64(99999), qint64(100013)}) {
        lha::ExtractOptions o;
        o.spaceLimit = room;
        x = lha::extractArchive(arc, target, o);
        EXPECT_FALSE(x.ok) << room;
        // The message has to give both numbers, the room needed and the room there is.
        EXPECT_TRUE(x.error.contains("100014")) << x.error.toStdString();
        EXPECT_TRUE(x.error.contains(QString::number(room))) << x.error.toStdString();
        EXPECT_TRUE(tavtest::readsAsJapanese(x.error)) << x.error.toStdString();
        EXPECT_FALSE(x.archiveFault);
        // Not even the small files, which would fit by themselves, are written.
        EXPECT_TRUE(QDir(target).isEmpty()) << room;
    }
    // The limit is inclusive: exactly the needed number of bytes is enough.
    lha::ExtractOptions o;
    o.spaceLimit = 100014;
    EXPECT_TRUE(lha::extractArchive(arc, target, o).ok);
}

TEST(Lha, DamagedArchivesReportFailure)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("p"), shopLikeData(30000, 9)));
    const QString arc = tmp.filePath("a.lzh");
    ASSERT_TRUE(lha::writeArchive(arc, {{tmp.filePath("p"), "p.dat", false, {}}}).ok);
    QByteArray bytes = tavtest::readAll(arc);

    // Cut short: the listing fails.
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("cut.lzh"), bytes.left(bytes.size() / 2)));
    // Found without the data test, since the file ends before the packed data its header
    // announces.
    EXPECT_FALSE(lha::listArchive(tmp.filePath("cut.lzh")).ok);
    const lha::ExtractResult cut = lha::extractArchive(tmp.filePath("cut.lzh"), tmp.filePath("o1"));
    EXPECT_FALSE(cut.ok);
    EXPECT_TRUE(cut.archiveFault);

    // A flipped data byte: the CRC check catches it and no file appears.
    QByteArray flipped = bytes;
    // The last 100 bytes lie within the packed data, so the headers stay readable and only the
    // contents are wrong. XOR with 0x55 changes four bits, so the byte is sure to differ.
    flipped[bytes.size() - 100] = char(flipped[bytes.size() - 100] ^ 0x55);
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("bad.lzh"), flipped));
    const lha::ExtractResult x = lha::extractArchive(tmp.filePath("bad.lzh"), tmp.filePath("o2"));
    EXPECT_FALSE(x.ok);
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("o2/p.dat")));
    // Hidden files are included, so a leftover temporary file with a leading dot would show too.
    EXPECT_TRUE(QDir(tmp.filePath("o2")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(x.archiveFault);

    // Not an archive at all.
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("junk.lzh"), "this is not an archive"));
    EXPECT_FALSE(lha::listArchive(tmp.filePath("junk.lzh")).ok);
    EXPECT_FALSE(lha::listArchive(tmp.filePath("missing.lzh")).ok);

    // Each says why in Japanese.
    QStringList errors = {lha::listArchive(tmp.filePath("cut.lzh")).error, cut.error,
                          lha::listArchive(tmp.filePath("bad.lzh"), true).error, x.error,
                          lha::listArchive(tmp.filePath("junk.lzh")).error,
                          lha::listArchive(tmp.filePath("missing.lzh")).error};
    for (const QString &e : errors)
        EXPECT_TRUE(tavtest::readsAsJapanese(e)) << e.toStdString();
}

TEST(Lha, FailedWriteLeavesNoArchive)
{
    QTemporaryDir tmp;
    const QString arc = tmp.filePath("a.lzh");
    // The source file does not exist. sourceFault tells the caller that the trouble lies there and
    // not in writing the archive.
    const lha::WriteResult w = lha::writeArchive(arc, {{tmp.filePath("missing"), "m.dat", false, {}}});
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(w.sourceFault);
    EXPECT_TRUE(tavtest::readsAsJapanese(w.error)) << w.error.toStdString();
    // The temporary folder held no files before, so a half-written archive under another name
    // would be noticed as well.
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The other refusals of writing and extracting say why in Japanese too.
TEST(Lha, OtherFailuresSayWhyInJapanese)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("p"), "payload"));
    const QString arc = tmp.filePath("a.lzh");
    ASSERT_TRUE(lha::writeArchive(arc, {{tmp.filePath("p"), "sub/f.txt", false, {}}}).ok);
    QStringList errors;
    // A parent folder alone, one inside a path, a character that CP932 does not have, and an empty
    // name with no raw name to replace it. The source file exists in each case, so sourceFault
    // must stay false.
    for (const QString &name : {QString(".."), QString("a/../b"), u("絵文字\U0001F600.txt"), QString()}) {
        const lha::WriteResult w = lha::writeArchive(tmp.filePath("n.lzh"), {{tmp.filePath("p"), name, false, {}}});
        EXPECT_FALSE(w.ok) << name.toStdString();
        EXPECT_FALSE(w.sourceFault) << name.toStdString();
        errors << w.error;
    }
    // The writer does not make the missing folder for its archive; the call fails and gives a
    // reason.
    errors << lha::writeArchive(tmp.filePath("nofolder/a.lzh"), {{tmp.filePath("p"), "p", false, {}}}).error;
    // A file where a folder of the archive goes, and a folder where its file goes.
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("t1/sub"), "file"));
    // mkpath makes f.txt itself a folder, just where the archive has a file of that name.
    QDir().mkpath(tmp.filePath("t2/sub/f.txt"));
    for (const char *target : {"t1", "t2"}) {
        const lha::ExtractResult x = lha::extractArchive(arc, tmp.filePath(target));
        EXPECT_FALSE(x.ok) << target;
        // The obstacle is in the target and the archive is sound, so archiveFault stays false.
        EXPECT_FALSE(x.archiveFault) << target;
        errors << x.error;
    }
    for (const QString &e : errors)
        EXPECT_TRUE(tavtest::readsAsJapanese(e)) << e.toStdString();
}

// Archives from the Windows installations: level-0 and level-1 headers with
// "\" between folders, all-capital names and CP932 names whose second byte is
// "\". Names come back exactly as stored.
TEST(Lha, OldHeaderLevelsKeepTheirNames)
{
    QTemporaryDir tmp;
    const QByteArray menu = shopLikeData(9000, 21);
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("a"), menu));
    ASSERT_TRUE(tavtest::writeAll(tmp.filePath("b"), "so-su"));
    for (int level : {0, 1}) {
        const QString arc = tmp.filePath(QString("old%1.lzh").arg(level));
        lha::WriteOptions o;
        // Without this option the writer makes level 2 headers, as the round trip test checks.
        o.headerLevel = level;
        const QList<lha::WriteEntry> entries = {
            {tmp.filePath("a"), "TAV/DATA/MENU.DAT", false, {}},
            {tmp.filePath("b"), u("表/ソース.TXT"), false, {}},
        };
        const lha::WriteResult w = lha::writeArchive(arc, entries, o);
        ASSERT_TRUE(w.ok) << level << w.error.toStdString();
        const lha::ListResult l = lha::listArchive(arc, true);
        ASSERT_TRUE(l.ok) << level << l.error.toStdString();
        ASSERT_EQ(l.members.size(), 2);
        EXPECT_EQ(l.members[0].headerLevel, level);
        EXPECT_EQ(l.members[0].name, "TAV/DATA/MENU.DAT");
        // In CP932, 表 is 95 5C and ソ is 83 5C. A reader that took each 5C for a folder separator
        // would cut the name after 95 and again after 83.
        EXPECT_EQ(l.members[1].name, u("表/ソース.TXT"));
        const QString out = tmp.filePath(QString("out%1").arg(level));
        const lha::ExtractResult x = lha::extractArchive(arc, out);
        ASSERT_TRUE(x.ok) << x.error.toStdString();
        // Extracting must find the same folders as the listing, so the contents are read back by
        // their full paths.
        EXPECT_EQ(tavtest::readAll(out + "/TAV/DATA/MENU.DAT"), menu);
        EXPECT_EQ(tavtest::readAll(out + u("/表/ソース.TXT")), "so-su");
    }
}
