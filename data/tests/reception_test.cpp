/*
 * Tests the reception number file byte by byte: issuing, accepting, registering, looking up,
 * listing and clearing numbers, and sharing the file between processes. The file is a header
 * record followed by one record per number, so number n sits in record n + 1, and the header
 * carries the next number to issue. Most tests write a file with header and entry, call the SP_
 * functions, then compare raw records or returned texts. The fixture points the shared context at
 * a temporary folder, which is where those functions find the file.
 */
#include "data/reception.h"
#include "data/receptionpick.h"
#include "common/filelock.h"

#include "common/context.h"
#include "common/testsupport/testsupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reception;
using tavtest::sjis;

namespace {

// A field of the file as the shop's files hold it: CP932, left-aligned, spaces.
QByteArray field(const char *utf8, int width)
{
    // The width counts bytes after conversion, not characters: "受付" fills 4 bytes. Cutting first
    // keeps the padding length from going negative.
    QByteArray b = sjis(utf8);
    b.truncate(width);
    return b + QByteArray(width - b.size(), ' ');
}

QByteArray header(const char *last, const char *time = "", const char *comment = "")
{
    return field(last, 5) + field(time, 14) + field(comment, 128) + QByteArray(45, ' ');
}

// An entry is as long as the header: 2 + 14 + 14 + 14 + 7 + 64 + 77 = 192 bytes. Status "RT" means
// only issued, "SS" accepted and "OT" registered to a member.
QByteArray entry(const char *status, const char *issued, const char *accepted = "",
                 const char *registered = "", const char *member = "", const char *address = "")
{
    return field(status, 2) + field(issued, 14) + field(accepted, 14) + field(registered, 14)
         + field(member, 7) + field(address, 64) + QByteArray(77, ' ');
}

QByteArray blankEntry() { return QByteArray(RecordLength, ' '); }

// Gives each test an empty data folder and a fixed time. Passing now into the calls makes stamps
// such as "20240510090807" predictable.
class ReceptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tav::resetContext();
        tav::ctx().paths.dataSubfolder = dir.path() + QStringLiteral("/");
    }
    void TearDown() override { tav::resetContext(); }

    QString path() const { return SP_ReceptionFileName(QStringLiteral("A")); }
    QByteArray bytes() const { return tavtest::readAll(path()); }
    // Counts records from 1, so rec(1) is the header and rec(n + 1) the entry of number n. Past
    // the end of the file the result is empty.
    QByteArray rec(int n) const { return bytes().mid((n - 1) * RecordLength, RecordLength); }
    // Writes a file of header + entries for numbers 1, 2, ... (missing ones blank).
    void writeFile(const QByteArray &head, const QList<QByteArray> &entries)
    {
        QByteArray all = head;
        for (const QByteArray &e : entries)
            all += e;
        ASSERT_TRUE(tavtest::writeAll(path(), all));
    }

    QTemporaryDir dir;
    const QDateTime now{QDate(2024, 5, 10), QTime(9, 8, 7)};
};

} // namespace

TEST_F(ReceptionTest, FileNameIsDataFolderAndCollectionId)
{
    EXPECT_EQ(SP_ReceptionFileName(QStringLiteral("Q")), dir.path() + QStringLiteral("/DMLHA_Q.QXS"));
}

TEST_F(ReceptionTest, FirstNumbersOfANewFileAtTheByte)
{
    // There is no file yet, so the call creates it with two records. The header then says "00002",
    // the next number and not the last one issued. The entry has a status and a time but no
    // address; that is filled in on acceptance.
    IssueResult a = SP_IssueReceptionNumber("A", "a@x.jp", 30, "2", now);
    EXPECT_EQ(a.result, "OK");
    EXPECT_EQ(a.number, "0001");
    EXPECT_EQ(a.previous, "");
    ASSERT_EQ(bytes().size(), 2 * RecordLength);
    EXPECT_EQ(rec(1), header("00002", "20240510090807"));
    EXPECT_EQ(rec(2), entry("RT", "20240510090807"));

    IssueResult b = SP_IssueReceptionNumber("A", "b@x.jp", 30, "2", now.addSecs(1));
    EXPECT_EQ(b.number, "0002");
    EXPECT_EQ(rec(1), header("00003", "20240510090808"));
    EXPECT_EQ(rec(3), entry("RT", "20240510090808"));
    EXPECT_EQ(rec(2), entry("RT", "20240510090807"));
}

TEST_F(ReceptionTest, NumberingWrapsAfter9999AndKeepsTheComment)
{
    QList<QByteArray> entries;
    // Number 1 still holds a registered entry from the previous round. Its member and address have
    // to go too, or the new holder of 0001 would inherit them.
    entries << entry("OT", "20240101000000", "20240101000001", "20240101000002", "0000001", "old@x.jp");
    writeFile(header("10000", "20240509000000", "受付メモ"), entries);
    // The header's 10000 is one past the last number, so numbering starts again at 1 and the
    // header becomes 00002.
    IssueResult r = SP_IssueReceptionNumber("A", "n@x.jp", 30, "2", now);
    EXPECT_EQ(r.number, "0001");
    EXPECT_EQ(rec(1), header("00002", "20240510090807", "受付メモ"));
    EXPECT_EQ(rec(2), entry("RT", "20240510090807")); // whatever it held is gone

    // A header without a number is treated like 00001: nothing has been issued yet.
    for (const char *blank : {"     ", "00001"}) {
        writeFile(header(blank), {});
        EXPECT_EQ(SP_IssueReceptionNumber("A", "n@x.jp", 30, "2", now).number, "0001") << blank;
    }
}

TEST_F(ReceptionTest, RepeatOptionRefusesAnAddressWithALiveNumber)
{
    // 1: accepted within the validity days; 2: only issued; 3: another address.
    writeFile(header("00004"), {entry("SS", "20240501120000", "20240501120500", "", "", "a@x.jp"),
                                entry("RT", "20240509000000", "", "", "", "b@x.jp"),
                                entry("SS", "20240509000000", "20240509000100", "", "", "c@x.jp")});
    // Option "1" looks for the address first. Number 1 was accepted on 1 May, within the 30 days
    // before 10 May, so the call refuses and reports that number with its acceptance time.
    IssueResult r = SP_IssueReceptionNumber("A", "a@x.jp", 30, "1", now);
    EXPECT_EQ(r.result, "NG");
    EXPECT_EQ(r.number, "");
    EXPECT_EQ(r.previous, QString::fromUtf8("2024/05/01 12:05:00 受付番号 0001"));
    EXPECT_EQ(rec(1), header("00004")); // nothing issued

    EXPECT_EQ(SP_IssueReceptionNumber("A", "b@x.jp", 30, "1", now).number, "0004"); // only "RT"
    // Option "2" issues even though 0001 is still live for this address. In the call after it, 40
    // days on, the cutoff is 20 May and the acceptance on 1 May lies before it.
    EXPECT_EQ(SP_IssueReceptionNumber("A", "a@x.jp", 30, "2", now).number, "0005");
    // Past the validity days the accepted number no longer blocks.
    EXPECT_EQ(SP_IssueReceptionNumber("A", "a@x.jp", 30, "1", now.addDays(40)).number, "0006");
}

TEST_F(ReceptionTest, LiveScanStopsAtTheFirstOldEntryAndLooksPastTheWrap)
{
    // All 9999 entries are written so that the way back from number 1 leads to 9999. Index i holds
    // number i + 1.
    QList<QByteArray> entries;
    for (int n = 1; n <= 9999; ++n)
        entries << blankEntry();
    entries[0] = entry("RT", "20240509000000", "", "", "", "x@x.jp");         // newest, last issued
    entries[9998] = entry("OT", "20240508000000", "20240508000100", "20240508000200", "0001234",
                          "old@x.jp"); // number 9999, issued before the wrap
    writeFile(header("00002"), entries);
    std::optional<ReceptionFile> file = SP_OpenReceptionFile("A");
    ASSERT_TRUE(file);
    // The header says 2 is next, so the scan begins at number 1 and steps back to 9999, where it
    // finds the address. A registered entry counts as live just as an accepted one does.
    LiveResult live = SP_HasLiveReceptionNumber(*file, "old@x.jp", 30, now.date());
    EXPECT_EQ(live.found, "ARI");
    EXPECT_EQ(live.text, QString::fromUtf8("2024/05/08 00:01:00 受付番号 9999"));
    file->close();

    // An entry before the cutoff between them stops the scan: the old number is not seen.
    entries[9997] = entry("SS", "20230101000000", "20230101000000", "", "", "z@x.jp");
    // The way back is now 1, 9999, 9998, 9997. Number 9998 was issued in January 2023, before the
    // cutoff of 10 April 2024, so the match at 9997 is not reached although it was accepted two
    // days ago.
    entries[9998] = blankEntry();
    entries[9996] = entry("OT", "20240508000000", "20240508000100", "", "", "old@x.jp");
    writeFile(header("00002"), entries);
    file = SP_OpenReceptionFile("A");
    ASSERT_TRUE(file);
    EXPECT_EQ(SP_HasLiveReceptionNumber(*file, "old@x.jp", 30, now.date()).found, "NAS");

    // The entry was issued the day before the cutoff and still matches once its address is
    // trimmed. Record 8 is number 7, because record 1 is the header. The missing acceptance time
    // shows as 19 spaces, the width of "2024/05/08 00:01:00".
    MatchResult m = SP_MatchLiveReceptionEntry(
        "20240101", "p@x.jp", ReceptionEntryRecord::fromRecord(recfile::Record(entry("SS", "20231231000000", "", "", "", " p@x.jp "))), 8);
    EXPECT_TRUE(m.stop); // examined all the same
    EXPECT_EQ(m.found, "ARI");
    EXPECT_EQ(m.text, QString(19, ' ') + QString::fromUtf8(" 受付番号 0007"));
}

TEST_F(ReceptionTest, LookupResults)
{
    // Day 30 is still valid and day 31 is not, whatever the time of day: on 10 May, 10 April
    // passes and 9 April gives "TE".
    writeFile(header("00006"),
              {entry("RT", "20240509000000", "", "", "", "rt@x.jp"),
               entry("SS", "20240410000000", "20240410235959", "", "", "ss@x.jp"),   // 30 days ago
               entry("SS", "20240409000000", "20240409235959", "", "", "te@x.jp"),   // 31 days ago
               entry("OT", "20240501000000", "20240501000100", "20240502101010", "0000042", "ot@x.jp"),
               blankEntry()});
    struct Case {
        const char *number, *result, *code, *time, *member, *address;
    };
    // "RE" covers input that is no number from 1 to 9999 as well as numbers without an entry. "OK"
    // fills in only the address. The time is that of acceptance for "TE" and of registration for
    // "OT", and a blank member comes back as its 7 spaces.
    const Case cases[] = {
        {"0", "NG", "RE", "", "", ""},
        {"", "NG", "RE", "", "", ""},
        {"abc", "NG", "RE", "", "", ""},
        {"10000", "NG", "RE", "", "", ""},
        {"0005", "NG", "RE", "", "", ""},
        {"0009", "NG", "RE", "", "", ""}, // past the end of the file
        {"0001", "NG", "RT", "", "", "rt@x.jp"},
        {"2", "OK", "", "", "", "ss@x.jp"},
        {"0003", "NG", "TE", "20240409235959", "       ", "te@x.jp"},
        {"0004", "NG", "OT", "20240502101010", "0000042", "ot@x.jp"},
    };
    for (const Case &c : cases) {
        LookupResult r = SP_LookupReceptionNumber("A", c.number, 30, now.date());
        EXPECT_EQ(r.result, c.result) << c.number;
        EXPECT_EQ(r.code, c.code) << c.number;
        EXPECT_EQ(r.time, c.time) << c.number;
        EXPECT_EQ(r.member, c.member) << c.number;
        EXPECT_EQ(r.address, c.address) << c.number;
    }
}

TEST_F(ReceptionTest, FileFailuresAreReportedAsSuchNeverAsNoMail)
{
    writeFile(header("00001"), {entry("SS", "20240509000000", "20240509000001", "", "", "ss@x.jp")});
    setLockWaitMilliseconds(300);
    receptionpick::CollectionSettings settings{QStringLiteral("A"), 30};
    {
        // Another program holds the file and does not let go.
        FileLock other(path());
        // The lock lasts until the end of this block; the lookup after the block relies on that.
        ASSERT_TRUE(other.lock());
        QElapsedTimer t;
        t.start();
        const LookupResult r = SP_LookupReceptionNumber("A", "0001", 30, now.date());
        EXPECT_GE(t.elapsed(), 290);
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_EQ(r.result, "NG");
        EXPECT_EQ(r.code, "FE");
        EXPECT_TRUE(r.message.contains(QStringLiteral("使用中"))) << r.message.toStdString();
        EXPECT_TRUE(r.message.endsWith(path()));
        // Both callers have to pass the failure on unchanged. planForNumber refuses with the
        // message, while displayLines returns no lines and fills error; without error, a locked
        // file would look like an empty list.
        const receptionpick::NumberPlan plan = receptionpick::planForNumber("1", settings, now.date());
        EXPECT_EQ(plan.action, receptionpick::NumberPlan::Refuse);
        EXPECT_EQ(plan.message, r.message);
        QString error;
        EXPECT_TRUE(receptionpick::displayLines(2, settings, now.date(), &error).isEmpty());
        EXPECT_EQ(error, r.message);
        EXPECT_EQ(SP_IssueReceptionNumber("A", "new@x.jp", 30, "0", now).result, "NG");
    }
    // Free again: the number is there.
    EXPECT_EQ(SP_LookupReceptionNumber("A", "0001", 30, now.date()).result, "OK");

    // A file that cannot be read, and a data folder that is not there.
    ASSERT_TRUE(QFile::remove(path()));
    // A folder under the file's own name cannot be opened as a file, whatever rights the user has.
    ASSERT_TRUE(QDir().mkpath(path()));
    LookupResult r = SP_LookupReceptionNumber("A", "0001", 30, now.date());
    EXPECT_EQ(r.code, "FE");
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("受付番号ファイルを読み込めません"))) << r.message.toStdString();
    tav::ctx().paths.dataSubfolder = dir.path() + QStringLiteral("/none/");
    r = SP_LookupReceptionNumber("A", "0001", 30, now.date());
    EXPECT_EQ(r.code, "FE");
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("受付番号ファイルのフォルダがありません"))) << r.message.toStdString();
    setLockWaitMilliseconds(0);
}

TEST_F(ReceptionTest, AcceptAndRegisterChangeOnlyTheirFields)
{
    writeFile(header("00003", "20240509000000", "メモ"),
              {entry("RT", "20240509000000"), entry("RT", "20240509000001")});
    const QByteArray before2 = rec(3);
    // This makes 75 characters, of which the field keeps the first 64.
    const QString longAddress = QString(70, 'm') + QStringLiteral("@x.jp");
    EXPECT_EQ(SP_MarkReceptionAccepted("A", "0001", longAddress, now), "OK");
    const std::string m64(64, 'm');
    EXPECT_EQ(rec(2), entry("SS", "20240509000000", "20240510090807", "", "", m64.c_str()));
    // "1" and "0001" name the same entry. Registration adds its own time and the member number and
    // leaves the issue and acceptance times standing.
    EXPECT_EQ(SP_MarkReceptionRegistered("A", "1", "0000077", now.addDays(1)), "OK");
    EXPECT_EQ(rec(2), entry("OT", "20240509000000", "20240510090807", "20240511090807", "0000077",
                            m64.c_str()));
    EXPECT_EQ(rec(3), before2);
    EXPECT_EQ(rec(1), header("00003", "20240509000000", "メモ"));

    // No number, or one past 9999, is refused and writes nothing.
    const QByteArray all = bytes();
    // The whole file is compared afterwards, since a bad number could hit another record: number 0
    // would be record 1, the header.
    for (const char *bad : {"0", "", "x1", "10000"}) {
        EXPECT_EQ(SP_MarkReceptionAccepted("A", bad, "a@x.jp", now), "NG") << bad;
        EXPECT_EQ(SP_MarkReceptionRegistered("A", bad, "0000001", now), "NG") << bad;
    }
    EXPECT_EQ(bytes(), all);
}

TEST_F(ReceptionTest, ListFiltersByStatusAndDateInBothOrders)
{
    // Last issued number 2 (header 00003); numbers 3 and 4 were issued before the wrap.
    writeFile(header("00003"),
              {entry("SS", "20240505101010", "20240505101111", "", "", "  ss@x.jp"),
               entry("RT", "20240506000000", "", "", "", "rt@x.jp"),
               entry("OT", "20240401000000", "20240401000100", "20240402000000", "0000042", "ot@x.jp"),
               entry("SS", "20240301000000", "20240301000100", "", "", "march@x.jp")});
    // Fields blank in the file keep their width in the line, 19 spaces for a time and 7 for a
    // member, while the address is trimmed.
    const QString ss = QString::fromUtf8("0001,SS,受付済,2024/05/05 10:10:10,2024/05/05 10:11:11,") +
                       QString(19, ' ') + QLatin1Char(',') + QString(7, ' ') + QStringLiteral(",ss@x.jp");
    const QString rt = QString::fromUtf8("0002,RT,無　効,2024/05/06 00:00:00,") + QString(19, ' ') + ',' +
                       QString(19, ' ') + ',' + QString(7, ' ') + QStringLiteral(",rt@x.jp");
    const QString ot = QString::fromUtf8("0003,OT,登録済,2024/04/01 00:00:00,2024/04/01 00:01:00,"
                                         "2024/04/02 00:00:00,0000042,ot@x.jp");

    // The three flags choose "RT", "SS" and "OT" in that order. "DESC" runs back from the last
    // issued number: 2, 1, then past the wrap to 4, which the dates shut out, and 3. "ASC" is the
    // exact reverse.
    EXPECT_EQ(SP_ListReceptionNumbers("A", "111", "20240401", "20240531", "DESC"), (QStringList{rt, ss, ot}));
    EXPECT_EQ(SP_ListReceptionNumbers("A", "111", "20240401", "20240531", "ASC"), (QStringList{ot, ss, rt}));
    EXPECT_EQ(SP_ListReceptionNumbers("A", "110", "20240401", "20240531", "ASC"), (QStringList{ss, rt}));
    // Both ends of the range count, so the same day as start and end still finds ss.
    EXPECT_EQ(SP_ListReceptionNumbers("A", "011", "20240505", "20240505", "ASC"), (QStringList{ss}));
    EXPECT_EQ(SP_ListReceptionNumbers("A", "111", "20240401", "20240531", "UP"), QStringList{});
}

TEST_F(ReceptionTest, ListOfAnEmptyFileAddsNothing)
{
    // Listing creates the missing file but writes no record to it, so the next number issued is
    // still the first.
    EXPECT_TRUE(SP_ListReceptionNumbers("A", "111", "00000000", "99999999", "ASC").isEmpty());
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_EQ(bytes().size(), 0);
    // The lock is free again: another routine gets the file at once.
    EXPECT_EQ(SP_IssueReceptionNumber("A", "a@x.jp", 30, "1", now).number, "0001");
}

TEST_F(ReceptionTest, ClearBlanksEveryEntryAndRestartsAtOne)
{
    writeFile(header("00004", "20240509000000", "古いメモ"),
              {entry("SS", "20240509000000", "20240509000001", "", "", "a@x.jp")});
    ASSERT_TRUE(SP_MaintainReceptionFile("A", "CLR", ""));
    const QByteArray all = bytes();
    // LastRecordNo counts the header too. The file has its full size after a clear, and the issue
    // at the end writes into it without making it grow.
    ASSERT_EQ(all.size(), LastRecordNo * RecordLength);
    // CLR blanks the number and time in the header but keeps the comment, which CMT with an empty
    // text then removes.
    EXPECT_EQ(all.left(RecordLength), header("", "", "古いメモ"));
    EXPECT_EQ(all.mid(RecordLength), QByteArray((LastRecordNo - 1) * RecordLength, ' '));

    ASSERT_TRUE(SP_MaintainReceptionFile("A", "CMT", ""));
    EXPECT_EQ(rec(1), header(""));
    EXPECT_EQ(SP_IssueReceptionNumber("A", "a@x.jp", 30, "1", now).number, "0001");
    EXPECT_EQ(bytes().size(), LastRecordNo * RecordLength);
}

// Two real processes issue numbers at once; the lock must keep every number unique.
// The worker is this test executable run again with a filter and RECEPTION_WORKER_FOLDER.
TEST(ReceptionWorker, IssueNumbers)
{
    // Without the variable this is an ordinary test run, and no numbers may be issued in whatever
    // folder the context has.
    const QString folder = qEnvironmentVariable("RECEPTION_WORKER_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the worker of the concurrency test";
    tav::ctx().paths.dataSubfolder = folder;
    const QString tag = qEnvironmentVariable("RECEPTION_WORKER_TAG");
    for (int i = 0; i < 60; ++i) {
        IssueResult r = SP_IssueReceptionNumber("C", tag + QString::number(i) + "@x.jp", 30, "1");
        // The parent picks its lines out by the word NUMBER, because the test framework prints to
        // the same output. Result and number are joined, as in OK0001.
        printf("NUMBER %s\n", qPrintable(r.result + r.number));
        fflush(stdout);
    }
}

TEST_F(ReceptionTest, TwoProcessesNeverGetTheSameNumber)
{
    QList<QProcess *> workers;
    for (const char *tag : {"p", "q"}) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("RECEPTION_WORKER_FOLDER", dir.path() + "/");
        env.insert("RECEPTION_WORKER_TAG", tag);
        p->setProcessEnvironment(env);
        // The filter must spell the worker test's name exactly; otherwise no number is printed and
        // count stays 0. Both processes start before either is awaited, or they would run one
        // after the other and never compete for the lock.
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ReceptionWorker.IssueNumbers"});
        workers << p;
    }
    QSet<QString> numbers;
    int count = 0;
    for (QProcess *p : workers) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
        for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
            if (!line.startsWith("NUMBER "))
                continue;
            const QString n = QString::fromLatin1(line.mid(7));
            EXPECT_TRUE(n.startsWith("OK")) << n.toStdString();
            numbers.insert(n);
            ++count;
        }
        delete p;
    }
    // Both checks are needed: count shows that all 60 + 60 calls reported, the set that no number
    // came twice. The header must then name 121 as next, and the file must hold 121 records, the
    // header and 120 entries.
    EXPECT_EQ(count, 120);
    EXPECT_EQ(numbers.size(), 120);
    const QByteArray all = tavtest::readAll(SP_ReceptionFileName("C"));
    EXPECT_EQ(all.left(5), QByteArray("00121"));
    EXPECT_EQ(all.size(), 121 * RecordLength);
}
