#include "printing_fixture.h"
#include "common/msgbox.h"
#include "common/testsupport/testsupport.h"
#include "common/testsupport/tinydisk.h"
#include "common/textfile.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>

using namespace printing;

TEST_F(PrintingFixture, DefaultFormatFileHoldsItsRecordsAtByteLevel)
{
    const QByteArray b = tavtest::readAll(formatFile);
    ASSERT_EQ(b.size(), DefaultPrintFormatCount * PrintFormatRecordLength);
    const auto i16 = [&](int off) { return qFromLittleEndian<qint16>(b.constData() + off); };
    // Record 1: A4 portrait, 60 lines of 10 point.
    EXPECT_EQ(i16(0), 1);
    EXPECT_EQ(i16(2), 297);
    EXPECT_EQ(i16(4), 210);
    EXPECT_EQ(i16(80), 60);
    EXPECT_EQ(i16(84), 9);
    EXPECT_EQ(i16(86), 1);
    float pt;
    std::memcpy(&pt, b.constData() + 88, 4);
    EXPECT_FLOAT_EQ(pt, 10.0f);
    EXPECT_EQ(b.mid(16, 32), tavtest::sjis("ＭＳ 明朝").leftJustified(32, ' '));
    // Record 2 starts at byte 256: A4 landscape.
    EXPECT_EQ(i16(256), 2);
    EXPECT_EQ(i16(256 + 4), 297);
    EXPECT_EQ(i16(256 + 86), 2);
    EXPECT_EQ(b.mid(92, 164), QByteArray(164, '\0'));

    // An existing file is the shop's own.
    PrintFormatRecord mine = defaultPrintFormat(1);
    mine.intLinesPerPage = 66;
    ASSERT_TRUE(writePrintFormat(formatFile, 1, mine));
    ASSERT_TRUE(SP_WriteDefaultPrintFormatFile(formatFile));
    EXPECT_EQ(readPrintFormat(formatFile, 1)->intLinesPerPage, 66);
    EXPECT_EQ(tavtest::readAll(formatFile).mid(256), b.mid(256));
}

TEST_F(PrintingFixture, StatusReportsTheFormatAndKeepsItOnABadRecord)
{
    P3Keis e;
    P3KeisParm p;
    p.strFormatFile = formatFile;
    // Nothing read yet: format 0 reports zeros.
    EXPECT_EQ(e.call("STS", {}, p), "OK");
    EXPECT_EQ(e.printStatus.intPaperHeight, 0);
    EXPECT_FLOAT_EQ(e.printStatus.sngTwipsPerMm, 56.7f);

    p.intFormatNo = 2;
    EXPECT_EQ(e.call("STS", {}, p), "OK");
    EXPECT_EQ(e.printStatus.intPaperWidth, 297);
    EXPECT_EQ(e.printStatus.intOrientation, 2);
    EXPECT_FALSE(e.activeFormat().portrait());

    PrintFormatRecord bad = defaultPrintFormat(3);
    for (qint16 id : {qint16(0), qint16(301)}) {
        bad.intFormatId = id;
        ASSERT_TRUE(writePrintFormat(formatFile, 3, bad));
        msgbox::Recorder rec;
        p.intFormatNo = 3;
        EXPECT_EQ(e.call("STS", {}, p), "OK");
        ASSERT_EQ(rec.shown.size(), 1);
        EXPECT_EQ(rec.lastText(), QStringLiteral("印刷書式ファイルが正しくありません。\r") + formatFile);
        EXPECT_EQ(e.printStatus.intPaperWidth, 297); // still format 2
    }
    // Format 0 makes the record read last active again.
    p.intFormatNo = 0;
    e.call("STS", {}, p);
    EXPECT_EQ(e.activeFormat().intFormatId, 301);

    // "OPN" with a bad record answers "NG"; a missing file is a bad record too.
    msgbox::Recorder rec;
    p.intFormatNo = 3;
    p.strIOkbn = "SCR";
    EXPECT_EQ(e.call("OPN", {}, p), "NG");
    p.strFormatFile = path("INI/NONE.SYS");
    p.intFormatNo = 1;
    EXPECT_EQ(e.call("OPN", {}, p), "NG");
    EXPECT_EQ(rec.shown.size(), 2);
}

// A report prints its lines in half-width cells of half the format's point size
// (in twips: points x 10) from the left margin; its lines must fit between the
// margins and each line pitch must hold a line of that size, or the report
// loses its right-hand columns on paper.
TEST(PrintFormats, DefaultFormatsHoldTheirReportsWidestLines)
{
    const struct {
        int format, cells;
        const char *report;
    } cases[] = {
        {2, 130, "point reports by month, weekday, day and age"},
        {3, 160, "point report by hour band"},
    };
    for (const auto &c : cases) {
        const PrintFormatRecord f = defaultPrintFormat(c.format);
        const double widthTwips = (f.intPaperWidth - f.intLeftMargin - f.intRightMargin) * 56.7;
        EXPECT_LE(c.cells * f.sngPointSize * 10.0, widthTwips) << c.report;
        const double pitchTwips = (f.intPaperHeight - f.intTopMargin - f.intBottomMargin) * 56.7 / f.intLinesPerPage;
        EXPECT_GE(pitchTwips, f.sngPointSize * 20.0) << c.report;
        EXPECT_EQ(f.intPaperWidth > f.intPaperHeight, !f.portrait()) << c.report;
    }
}

// The installation's formats on a full disk: the write says it failed and
// leaves no file cut short; a file cut short by an earlier one is made whole
// again at the next run, keeping its whole records.
TEST(PrintFormats, AFormatFileCutShortIsNeverKeptAsItIs)
{
    if (tinydisk::ranInOwnNamespaces())
        return;
    {
        tinydisk::TinyDisk disk(QStringLiteral("1m"));
        if (!disk.mounted)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        const QString onFull = disk.path + QStringLiteral("/INI/FPRINTSYO.SYS");
        QDir().mkpath(disk.path + QStringLiteral("/INI"));
        disk.fillUpTo(0);
        EXPECT_FALSE(SP_WriteDefaultPrintFormatFile(onFull));
        EXPECT_TRUE(textfile::diskFull(textfile::lastWriteError()));
        EXPECT_FALSE(QFile::exists(onFull));
        disk.unfill();
        EXPECT_TRUE(SP_WriteDefaultPrintFormatFile(onFull));
        EXPECT_EQ(QFileInfo(onFull).size(), DefaultPrintFormatCount * PrintFormatRecordLength);
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("FPRINTSYO.SYS"));
    PrintFormatRecord mine = defaultPrintFormat(1);
    mine.intLinesPerPage = 66;
    const QByteArray first = encodePrintFormat(mine);
    const struct {
        const char *what;
        QByteArray bytes;
        int linesOfFirst;
    } cases[] = {
        {"empty", QByteArray(), 60},
        {"cut inside the first record's fields", first.left(60), 60},
        {"cut in the first record's reserved bytes", first.left(100), 66},
        {"cut inside the second record", first + QByteArray(40, '\x02'), 66},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(tavtest::writeAll(file, c.bytes)) << c.what;
        ASSERT_TRUE(SP_WriteDefaultPrintFormatFile(file)) << c.what;
        ASSERT_EQ(QFileInfo(file).size(), DefaultPrintFormatCount * PrintFormatRecordLength) << c.what;
        EXPECT_EQ(readPrintFormat(file, 1)->intLinesPerPage, c.linesOfFirst) << c.what;
        for (int n = 2; n <= DefaultPrintFormatCount; ++n)
            EXPECT_EQ(tavtest::readAll(file).mid((n - 1) * PrintFormatRecordLength, PrintFormatRecordLength),
                      encodePrintFormat(defaultPrintFormat(n)))
                << c.what << " record " << n;
    }
}

// The repair keeps every record whose fields are all there, whatever its id,
// as a file of whole records keeps it: the engine then tells of the bad id the
// same way in both. A cut record after the installation's formats goes, or
// is made whole when its fields are there.
TEST(PrintFormats, ARepairKeepsEveryRecordWhoseFieldsAreThereWhateverItsId)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("FPRINTSYO.SYS"));
    PrintFormatRecord unknown = defaultPrintFormat(1);
    unknown.intFormatId = 0;
    unknown.intLinesPerPage = 66;
    PrintFormatRecord sixth = defaultPrintFormat(1);
    sixth.intFormatId = 6;
    sixth.intLinesPerPage = 33;
    QByteArray defaults;
    for (int n = 1; n <= DefaultPrintFormatCount; ++n)
        defaults += encodePrintFormat(defaultPrintFormat(n));
    const QByteArray bad = encodePrintFormat(unknown);
    const QByteArray six = encodePrintFormat(sixth);
    const struct {
        const char *what;
        QByteArray bytes, after;
        bool repaired;
        int format, lines; // the format read then, its lines per page (0: refused)
    } cases[] = {
        {"an unknown id in a file cut short", bad + QByteArray(40, '\x02'), bad + defaults.mid(256), true, 1, 0},
        {"an unknown id in a whole file", bad + defaults.mid(256), bad + defaults.mid(256), false, 1, 0},
        {"a sixth format cut in its reserved bytes", defaults + six.left(120), defaults + six, true, 6, 33},
        {"a sixth format cut in its fields", defaults + six.left(50), defaults, true, 6, 0},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(tavtest::writeAll(file, c.bytes)) << c.what;
        const PrintFormatFileCheck check = SP_RepairPrintFormatFile(file);
        EXPECT_EQ(check.repaired, c.repaired) << c.what;
        EXPECT_FALSE(check.failed) << c.what;
        EXPECT_EQ(tavtest::readAll(file), c.after) << c.what;
        msgbox::Recorder boxes;
        P3Keis e;
        P3KeisParm p;
        p.strFormatFile = file;
        p.intFormatNo = qint16(c.format);
        EXPECT_EQ(e.loadPrintFormat(p), c.lines != 0) << c.what;
        if (c.lines != 0)
            EXPECT_EQ(e.printStatus.intLinesPerPage, c.lines) << c.what;
        else
            EXPECT_EQ(boxes.lastText(), QStringLiteral("印刷書式ファイルが正しくありません。\r") + file) << c.what;
    }
}

// A report on a format file cut short repairs it and tells the shop once; on
// a full disk it says why it could not, once, and the report is refused as
// for any unreadable format.
TEST(PrintFormats, AReportOnAFormatFileCutShortRepairsItAndSaysSoOnce)
{
    if (tinydisk::ranInOwnNamespaces())
        return;
    tinydisk::TinyDisk disk(QStringLiteral("1m"));
    if (!disk.mounted)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString file = disk.path + QStringLiteral("/INI/FPRINTSYO.SYS");
    QDir().mkpath(disk.path + QStringLiteral("/INI"));
    for (const bool full : {true, false}) {
        const char *what = full ? "full disk" : "room";
        ASSERT_TRUE(tavtest::writeAll(file, QByteArray())) << what; // left empty by a full disk
        if (full)
            disk.fillUpTo(0);
        msgbox::Recorder boxes;
        P3Keis e;
        P3KeisParm p;
        p.strFormatFile = file;
        p.intFormatNo = 2;
        for (int read = 1; read <= 2; ++read)
            EXPECT_EQ(e.call("STS", {}, p), "OK") << what;
        p.strIOkbn = "SCR";
        EXPECT_EQ(e.call("OPN", {}, p), full ? "NG" : "OK") << what;
        disk.unfill();
        if (full) {
            ASSERT_EQ(boxes.shown.size(), 4) << what; // told why once, the bad format at each read
            tinydisk::expectToldDiskFull(false, boxes.shown.first().text, what);
            EXPECT_TRUE(boxes.shown.first().text.endsWith(file)) << what;
            EXPECT_EQ(boxes.lastText(), QStringLiteral("印刷書式ファイルが正しくありません。\r") + file) << what;
            EXPECT_EQ(QFileInfo(file).size(), 0) << what;
        } else {
            ASSERT_EQ(boxes.shown.size(), 1) << what;
            EXPECT_EQ(boxes.lastText(), formatFileRepairedMessage(file, true)) << what;
            EXPECT_EQ(e.printStatus.intPaperWidth, 297) << what;
            EXPECT_EQ(QFileInfo(file).size(), DefaultPrintFormatCount * PrintFormatRecordLength) << what;
        }
    }
}
