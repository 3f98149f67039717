/*
 * Checks how a mail body is stored as a CP932 text file and how customer values replace the marks
 * in its text. The file tests write through the body writer or put raw bytes in place, then
 * compare both the bytes on disk and the lines read back, because the two must agree for a body to
 * survive a round trip. The substitution tests touch no file: they pass text and a customer record
 * in and compare the resulting string.
 */
#include "email/mailbody.h"
#include "email/substitution.h"
#include "common/context.h"
#include "common/testsupport/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tavtest::sjis;
using namespace email;

namespace {

// An absent file reads as "<missing>", which keeps it apart from a body of no lines, stored as a
// file of zero bytes.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Goes round the body writer to store line ends the writer would not produce itself. The ASSERT
// ends just this helper, not the calling test; the file is closed on return, so a reader then sees
// all the bytes.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class MailBody : public ::testing::Test {
protected:
    void SetUp() override
    {
        tav::resetContext();
        body = dir.path() + "/ELHB/";
        QDir().mkpath(body);
        tav::ctx().paths.mailBodyFolder = body;
    }
    // The context outlives the fixture, so the path of the temporary folder must not stay in it.
    void TearDown() override { tav::resetContext(); }
    QTemporaryDir dir;
    QString body;
};

} // namespace

TEST_F(MailBody, WritesCp932LinesEachEndedWithCrLfAndReadsThemBack)
{
    const QString path = body + "HN00012.TXT";
    const QStringList lines{QStringLiteral("★Ａ★様"), QString(), QStringLiteral("ご来店ありがとうございます")};
    ASSERT_EQ(SP_WriteMailBody(path, lines), "OK");
    EXPECT_EQ(readAll(path), sjis("★Ａ★様\r\n\r\nご来店ありがとうございます\r\n"));
    const MailBodyReadResult r = SP_ReadMailBody(path);
    EXPECT_EQ(r.status, "OK");
    EXPECT_EQ(r.lines, lines);

    // Overwriting a longer body leaves only the new lines; no lines, no bytes.
    ASSERT_EQ(SP_WriteMailBody(path, {"x"}), "OK");
    EXPECT_EQ(readAll(path), QByteArray("x\r\n"));
    ASSERT_EQ(SP_WriteMailBody(path, {}), "OK");
    EXPECT_EQ(readAll(path), QByteArray());
    const MailBodyReadResult empty = SP_ReadMailBody(path);
    EXPECT_EQ(empty.status, "OK");
    EXPECT_TRUE(empty.lines.isEmpty());
}

TEST_F(MailBody, LineEndsAreCrLfOrLoneCrAndAnUnterminatedLastLineCounts)
{
    const QString path = body + "HN00001.TXT";
    // CR LF ends "a", a lone CR ends "b", and the lone LF stays inside "c\nd". The empty line
    // counts, as does "e" without an end. Writing the five lines back turns the lone CR into CR LF
    // and gives "e" an end.
    writeBytes(path, QByteArray("a\r\nb\rc\nd\r\n\r\ne"));
    const MailBodyReadResult r = SP_ReadMailBody(path);
    EXPECT_EQ(r.status, "OK");
    EXPECT_EQ(r.lines, (QStringList{"a", "b", "c\nd", "", "e"}));
    ASSERT_EQ(SP_WriteMailBody(path, r.lines), "OK");
    EXPECT_EQ(readAll(path), QByteArray("a\r\nb\r\nc\nd\r\n\r\ne\r\n"));
}

TEST_F(MailBody, ReadsAtMostTheTableSize)
{
    const QString path = body + "HN00002.TXT";
    QByteArray bytes;
    for (int i = 1; i <= 10500; ++i)
        bytes += QByteArray::number(i) + "\r\n";
    writeBytes(path, bytes);
    const MailBodyReadResult r = SP_ReadMailBody(path);
    EXPECT_EQ(r.status, "OK");
    // Lines past the limit are dropped and the status is still "OK": of 10500 lines, 1 to 9999 are
    // returned.
    ASSERT_EQ(r.lines.size(), MailBodyMaxLines);
    EXPECT_EQ(r.lines.last(), "9999");
}

TEST_F(MailBody, TheWriterRefusesABodyItsFileCannotGiveBackAndKeepsTheOldOne)
{
    const QString path = body + "HN00003.TXT";
    ASSERT_EQ(SP_WriteMailBody(path, {"old"}), "OK");
    QStringList lines;
    for (int i = 1; i <= 10005; ++i)
        lines << QString::number(i);
    QStringList atLimit = lines.mid(0, MailBodyMaxLines);
    QStringList crossing = atLimit;
    // The list still has 9999 entries, but its last one makes two lines in the file, so the count
    // in the message is 10000.
    crossing.last() += QStringLiteral("\rsplit in two"); // a CR ends a line of the file too
    struct Case { QStringList lines; QString message; };
    const Case cases[] = {
        {lines, QStringLiteral("本文は9999行までです。（10005行あります）")},
        {crossing, QStringLiteral("本文は9999行までです。（10000行あります）")},
        {{QStringLiteral("ご来店"), QStringLiteral("橋本様 🎉")}, QStringLiteral("「🎉」（2行目）はメールの本文に使えない文字です。")},
        {{QStringLiteral("€")}, QStringLiteral("「€」（1行目）はメールの本文に使えない文字です。")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SP_WriteMailBody(path, c.lines), c.message);
        // The check on the joined text has to give the same message as the writer, including the
        // line number, which counts from 1.
        EXPECT_EQ(SP_CheckMailBodyText(joinMailBody(c.lines)), c.message);
        EXPECT_EQ(readAll(path), QByteArray("old\r\n")); // nothing turned into "?", nothing cut
    }
    ASSERT_EQ(SP_WriteMailBody(path, atLimit), "OK");
    EXPECT_EQ(SP_ReadMailBody(path).lines, atLimit);
    // What a caller tells the user: the refusal itself, or the file it could not write.
    EXPECT_EQ(mailBodyWriteMessage(cases[0].message, path), cases[0].message);
    EXPECT_EQ(mailBodyWriteMessage("NG", path), QStringLiteral("本文ファイルを書き込めません。\r") + path);
}

TEST_F(MailBody, EmptyOrMissingPathsGiveNg)
{
    // An empty path, blanks, a missing file and a folder. "NG" tells these apart from an empty
    // body, which is "OK" with no lines.
    for (const QString &path : {QString(), QStringLiteral("   "), body + "HN99999.TXT", body}) {
        const MailBodyReadResult r = SP_ReadMailBody(path);
        EXPECT_EQ(r.status, "NG") << path.toStdString();
        EXPECT_TRUE(r.lines.isEmpty());
    }
}

TEST_F(MailBody, StoredDriveLetterFollowsTheBodyFolderUnlessModeNo)
{
    // Drive letters are only compared when both paths have one; the body
    // folder of the test is a plain folder, so a stored path is taken as it is.
    const QString path = body + "HN00003.TXT";
    ASSERT_EQ(SP_WriteMailBody(path, {"x"}), "OK");
    EXPECT_EQ(SP_ReadMailBody(path).status, "OK");

    // With drive letters (folders named "D:" and "E:" below the current
    // folder stand in for the drives): D:/... and d:/... are read from E:.
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back at the end. The two files
    // hold different text, which shows which one was opened.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QDir().mkpath("E:/ELHB");
    QDir().mkpath("D:/ELHB");
    ASSERT_EQ(SP_WriteMailBody("E:/ELHB/HN00005.TXT", {"on E"}), "OK");
    ASSERT_EQ(SP_WriteMailBody("D:/ELHB/HN00005.TXT", {"on D"}), "OK");
    tav::ctx().paths.mailBodyFolder = "E:/ELHB/";
    // The drive letter of the body folder replaces the stored one, and "NO" switches that off.
    // Letters compare without regard to case, so "e:" already matches.
    EXPECT_EQ(SP_ReadMailBody("D:/ELHB/HN00005.TXT").lines, QStringList{"on E"});
    EXPECT_EQ(SP_ReadMailBody("D:/ELHB/HN00005.TXT", "NO").lines, QStringList{"on D"});
    EXPECT_EQ(SP_ReadMailBody("e:/ELHB/HN00005.TXT").lines, QStringList{"on E"});
    QDir::setCurrent(before);
}

TEST_F(MailBody, FailedWriteKeepsTheOldBody)
{
    const QString path = body + "HN00004.TXT";
    ASSERT_EQ(SP_WriteMailBody(path, {"old"}), "OK");
    EXPECT_EQ(SP_WriteMailBody(body + "nofolder/HN00004.TXT", {"new"}), "NG");
    EXPECT_EQ(readAll(path), QByteArray("old\r\n"));
}

// ---- Substitution marks ------------------------------------------------------

namespace {

// Name and address carry outer blanks to show that values are trimmed; the inner full-width space
// is what separates the surname.
CustomerRecord customer()
{
    CustomerRecord c;
    c.M1KhNamZ = QStringLiteral("　鈴木　一郎 ");
    c.M1KhNamH = QStringLiteral("スズキ　イチロウ");
    c.M1KaiBan = QStringLiteral("0123456");
    c.M1MisBan = QStringLiteral("0001");
    c.M1KikBan = QStringLiteral("01");
    c.M1EmaAdr = QStringLiteral(" ichiro@example.jp ");
    return c;
}

} // namespace

TEST(Substitution, MarksInEverySpellingTakeTheCustomersValues)
{
    const CustomerRecord c = customer();
    struct Case { const char *text, *expected; } cases[] = {
        {"★Ａ★様", "鈴木　一郎様"},
        {"★ａ★様", "鈴木　一郎様"},
        {"★A★様", "鈴木　一郎様"},
        {"★a★様", "鈴木　一郎様"},
        {"★Ｂ★様", "鈴木　様"},
        {"★Ｃ★", "スズキ　イチロウ"},
        {"★ｄ★", "スズキ　"},
        {"★Ｅ★", "ichiro@example.jp"},
        {"★K★", "0123456"},
        {"★l★", "0001-01-0123456"},
        {"★Ｚ★ ★Ａ", "★Ｚ★ ★Ａ"},
        {"★Ａ★Ｂ★", "鈴木　一郎Ｂ★"},
        {"　　★Ａ★　", "鈴木　一郎"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(SP_ExpandSubstitutionCodes("", QString::fromUtf8(k.text), c), QString::fromUtf8(k.expected))
            << k.text;
}

TEST(Substitution, SurnamesEndAtTheFirstFullWidthSpaceOnly)
{
    CustomerRecord c = customer();
    c.M1KhNamZ = QStringLiteral("鈴木 一郎");  // half-width space: no surname of its own
    c.M1KhNamH = QStringLiteral("スズキイチロウ");
    EXPECT_EQ(SP_ExpandSubstitutionCodes("", "★Ｂ★/★Ｄ★", c), QStringLiteral("鈴木 一郎/スズキイチロウ"));
    c.M1EmaAdr.clear(); // a Null column
    EXPECT_EQ(SP_ExpandSubstitutionCodes("", "[★Ｅ★]", c), "[]");
    // A value holding a mark replaced later in the order has it replaced too.
    c.M1KhNamZ = QStringLiteral("★Ｅ★");
    c.M1EmaAdr = QStringLiteral("a@b.jp");
    // Ａ is replaced before Ｅ: "★Ａ★" becomes "★Ｅ★", which then becomes the address.
    EXPECT_EQ(SP_ExpandSubstitutionCodes("", "★Ａ★", c), "a@b.jp");
}

TEST(Substitution, TestMailsUseTheSampleCustomer)
{
    const CustomerRecord c = customer();
    // With "1" the record passed in is ignored. The sample surname has no space after it, unlike
    // one cut from a customer's name.
    EXPECT_EQ(SP_ExpandSubstitutionCodes("1", "★Ｂ★様", c), QStringLiteral("山本様"));
    EXPECT_EQ(SP_ExpandSubstitutionCodes("1", "★Ａ★|★Ｄ★|★Ｋ★|★Ｌ★", c),
              QStringLiteral("山本　花子|ヤマモト|0123456|0001-01-0123456"));
    // Seven letters (A to E, K and L) in four spellings each: 7 * 4 = 28.
    EXPECT_EQ(substitutionMarks().size(), 28);
}

TEST(Substitution, UsageCheckCountsOverlappingMarksAndKeepsTheText)
{
    const SubstitutionPreview p = SP_PreviewSubstitutionCodes(QStringLiteral("　　★Ａ★Ｂ★\r\n★ｅ★"));
    EXPECT_TRUE(p.anyMark);
    // Counting lets neighbouring marks share a star, so Ａ, Ｂ and ｅ make 3, although replacement
    // changes just Ａ and ｅ. The preview also keeps the leading blanks that the expansion for a
    // mail trims.
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.countLabel, QStringLiteral("3 ヵ所使用されています"));
    EXPECT_EQ(p.text, QStringLiteral("　　山本　花子Ｂ★\r\nhanako@example.jp"));

    const SubstitutionPreview none = SP_PreviewSubstitutionCodes(QStringLiteral("★Ｚ★ ★Ａ"));
    EXPECT_FALSE(none.anyMark);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.message, QStringLiteral("使用している特殊文字はありません"));
}
