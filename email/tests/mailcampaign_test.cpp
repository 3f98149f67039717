/*
 * Checks the life of a mail campaign: saving, opening, modifying, copying and deleting it. A
 * campaign is a row in the mail master plus a body file, a condition file and a list of target
 * members, all named after its five-digit number. The tests run against a test installation with
 * its own database and folders, and after a refusal they look at both the row and the files to see
 * that no half-made campaign remains. New campaigns and copies draw from one number counter, so
 * the expected numbers depend on how many draws came before.
 */
#include "email/mailcampaign.h"
#include "email/mailbody.h"
#include "common/files.h"
#include "common/testsupport/testsupport.h"
#include "data/counters.h"
#include "data/tests/fixture.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using tavtest::sjis;
using namespace email;

namespace {

// An absent file reads as "<missing>", so a comparison with an empty body cannot pass merely
// because no file was made.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Gives a test three customers, of whom the third refuses mail, and separate folders for bodies,
// target lists and conditions. The screen mode is global state outside the installation, so it is
// set here and cleared again in TearDown.
class MailCampaign : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &p = tav::ctx().paths;
        p.mailBodyFolder = inst.data + "ELHB/";
        p.mailTargetFolder = inst.data + "ELDT/";
        p.mailConditionFolder = inst.data + "ELFR/";
        selection::setCurrentScreenMode("EL");
        addCustomer("0000001");
        addCustomer("0000002");
        addCustomer("0000003", "2"); // refuses mail
    }
    void TearDown() override { selection::setCurrentScreenMode(QString()); }

    Database &db() { return inst.db(); }
    // Stores a customer with an address built from the number. The record starts from the cleared
    // one, so columns not set here have the program's own blank values.
    void addCustomer(const QString &number, const QString &mailPermission = "1")
    {
        CustomerRecord r = SP_ClearCustomerRecord();
        r.M1KaiBan = number;
        r.M1KhSeib = "1";
        r.M1EmaOsr = mailPermission;
        r.M1EmaAdr = "a" + number + "@example.jp";
        Statement st = db().prepare(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(st, r);
        st.exec();
    }
    // Inserts a master row directly, without drawing a number or making files. Tests use this to
    // put a row where the counter has not been yet, or to have a campaign whose files are absent.
    void addRow(const MailMasterRecord &r)
    {
        Statement st = db().prepare(tables::insertSql(tables::mailMasterTable()));
        SP_PutMailMasterRecord(st, r);
        st.exec();
    }
    void addHistory(const QString &mail, const QString &member, const QString &date)
    {
        Statement st = db().prepare(tables::insertSql(tables::mailHistoryTable()));
        SP_PutMailHistoryRecord(st, MailHistoryRecord{mail, member, date, ""});
        st.exec();
    }
    // Builds what the edit screen would hand over. The blanks round the subject and at the ends of
    // the body lines are deliberate: the tests expect them gone after a save. The empty planned
    // count has to be stored as 0.
    MailCampaignInput input(const QString &mode = ModeNew, const QString &number = QString())
    {
        MailCampaignInput in;
        in.mode = mode;
        in.shownNumber = number;
        in.plannedDate = "20261224";
        in.subject = "  冬のご案内 ★Ａ★様 ";
        in.plannedCountText = "";
        in.rule = "1";
        in.bodyText = "★Ａ★様  \r\n\r\nご来店をお待ちしております　\r\n";
        in.conditions = selection::SP_ResetConditionsForMode(selection::ConditionRecord(), "EL");
        return in;
    }
    // Reads the member numbers back in file order from the target list of a campaign.
    QStringList listed(const QString &number)
    {
        QStringList n;
        for (const auto &r : selection::readMemberList(SP_MailTargetFilePath(number)))
            n << r.memberNumber;
        return n;
    }

    DataInstallation inst;
};

} // namespace

TEST_F(MailCampaign, NewCampaignGetsTheNextNumberItsRowAndItsThreeFiles)
{
    const MailCampaignSaved s = SP_SaveMailCampaign(db(), input());
    ASSERT_EQ(s.status, "OK") << s.message.toStdString();
    EXPECT_EQ(s.number, "00001");

    const MailCampaignRow row = readMailCampaignRow(db(), "00001");
    ASSERT_EQ(row.status, "OK");
    // The subject is trimmed, the body path is derived from the new number, and the columns that a
    // send fills in are still blank or 0.
    const MailMasterRecord expected{"00001", "20261224", QStringLiteral("冬のご案内 ★Ａ★様"),
                                    inst.data + "ELHB/HN00001.TXT", 0, "1", "", "", 0};
    EXPECT_EQ(row.record, expected);
    // Half-width and full-width blanks at line ends are dropped, while the empty line in the
    // middle stays.
    EXPECT_EQ(readAll(inst.data + "ELHB/HN00001.TXT"), sjis("★Ａ★様\r\n\r\nご来店をお待ちしております\r\n"));
    EXPECT_EQ(listed("00001"), (QStringList{"0000001", "0000002"})); // the refuser is left out
    // A member takes a record of 48 bytes, so two members make 96.
    EXPECT_EQ(readAll(inst.data + "ELDT/EM00001.DAT").size(), 2 * 48);
    const selection::ConditionRecord back = selection::SP_ReadConditionFile(inst.data + "ELFR/EM00001.SYS", "EL");
    EXPECT_EQ(back[0], "V10DUZ");
    // Saving stamps the first condition entry, so the comparison needs a copy of the input with
    // the same stamp.
    selection::ConditionRecord stamped = input().conditions;
    stamped[0] = "V10DUZ";
    EXPECT_EQ(back, stamped);

    const OpenedMailCampaign opened = SP_OpenMailCampaign(db(), "00001", ModeModify);
    EXPECT_EQ(opened.status, "OK");
    EXPECT_EQ(opened.record, expected);
    EXPECT_EQ(opened.conditions, stamped);
    EXPECT_EQ(opened.bodyText, QStringLiteral("★Ａ★様\r\n\r\nご来店をお待ちしております\r\n"));

    EXPECT_EQ(SP_SaveMailCampaign(db(), input()).number, "00002");
}

TEST_F(MailCampaign, IssuedNumberInUseWritesNothingAndTheNextSaveDrawsTheFollowingNumber)
{
    // This row holds the number that the counter will issue first. The save has to notice that
    // before it writes a file, or it would overwrite files of the campaign already there.
    addRow(MailMasterRecord{"00001", "20260101", "old", "", 0, "1", "", "", 0});
    const MailCampaignSaved s = SP_SaveMailCampaign(db(), input());
    EXPECT_EQ(s.status, "NG");
    EXPECT_EQ(s.message, "発番エラー");
    EXPECT_FALSE(QFile::exists(inst.data + "ELHB/HN00001.TXT"));
    EXPECT_FALSE(QFile::exists(inst.data + "ELFR/EM00001.SYS"));
    EXPECT_EQ(readMailCampaignRow(db(), "00001").record.M6KihMem, "old");

    // The failed save has used up number 1, so trying again gets past the clash and receives
    // 00002.
    const MailCampaignSaved again = SP_SaveMailCampaign(db(), input());
    EXPECT_EQ(again.status, "OK");
    EXPECT_EQ(again.number, "00002");
}

TEST_F(MailCampaign, ModifyRebuildsTheListAndKeepsWhatASendWroteMeanwhile)
{
    ASSERT_EQ(SP_SaveMailCampaign(db(), input()).status, "OK");
    // A send ran while the campaign was open; one more customer appeared.
    db().exec("UPDATE \"M6_メールマスタ\" SET M6PrnYMD = '20261220', M6PrnHMS = '101500', M6PrnKaz = 2");
    addCustomer("0000004");

    // Blanks round the shown number are accepted, and "1,200" below is read as 1200 despite its
    // separator.
    MailCampaignInput in = input(ModeModify, " 00001 ");
    in.subject = "年末のご案内";
    in.plannedCountText = "1,200";
    in.rule = "2";
    const MailCampaignSaved s = SP_SaveMailCampaign(db(), in);
    ASSERT_EQ(s.status, "OK") << s.message.toStdString();
    const MailMasterRecord r = readMailCampaignRow(db(), "00001").record;
    EXPECT_EQ(r.M6KihMem, QStringLiteral("年末のご案内"));
    EXPECT_EQ(r.M6TyuYts, 1200);
    EXPECT_EQ(r.M6TyuOvf, "2");
    // The three send columns are not part of the input. They must come from the row as it is now,
    // or a save would wipe out the record of the send.
    EXPECT_EQ(r.M6PrnYMD, "20261220");
    EXPECT_EQ(r.M6PrnHMS, "101500");
    EXPECT_EQ(r.M6PrnKaz, 2);
    // The list is made anew from the present customers: 0000004 is added and 0000003 still refuses
    // mail. With 1200 planned and three found, rule 2 takes all three.
    EXPECT_EQ(listed("00001"), (QStringList{"0000001", "0000002", "0000004"}));

    // Rule 2 with fewer planned than found: a sample of that many.
    in.plannedCountText = "2";
    ASSERT_EQ(SP_SaveMailCampaign(db(), in).status, "OK");
    // Three customers match but two are planned. The size alone is checked, as the sample does not
    // promise which members it takes.
    EXPECT_EQ(listed("00001").size(), 2);
}

TEST_F(MailCampaign, ModifyOfAVanishedRowWritesNoFile)
{
    // No row 00007 exists, so the save must stop before its first file; otherwise files would lie
    // about without a campaign.
    const MailCampaignSaved s = SP_SaveMailCampaign(db(), input(ModeModify, "00007"));
    EXPECT_EQ(s.status, "NG");
    EXPECT_EQ(s.message, QStringLiteral("該当№のデータはありません。"));
    for (const char *f : {"ELHB/HN00007.TXT", "ELDT/EM00007.DAT", "ELFR/EM00007.SYS"})
        EXPECT_FALSE(QFile::exists(inst.data + f)) << f;
}

TEST_F(MailCampaign, BodyThatCannotBeWrittenLeavesTheRowAsItWas)
{
    ASSERT_EQ(SP_SaveMailCampaign(db(), input()).status, "OK");
    const MailMasterRecord before = readMailCampaignRow(db(), "00001").record;
    // A folder where the body file should be: the rename fails.
    QFile::remove(inst.data + "ELHB/HN00001.TXT");
    // The body file had to be removed first, since a folder cannot be made under the name of an
    // existing file. The subfolder keeps the folder from being empty.
    QDir().mkpath(inst.data + "ELHB/HN00001.TXT/x");
    MailCampaignInput in = input(ModeModify, "00001");
    in.subject = "changed";
    const MailCampaignSaved s = SP_SaveMailCampaign(db(), in);
    EXPECT_EQ(s.status, "NG");
    EXPECT_TRUE(s.message.startsWith(QStringLiteral("本文ファイルを書き込めません。")));
    // The changed subject must not reach the row when the body fails, or row and body would
    // describe different mails.
    EXPECT_EQ(readMailCampaignRow(db(), "00001").record, before);
}

TEST_F(MailCampaign, BodyCp932CannotHoldOrTooLongIsRefusedNamingWhy)
{
    const QString tooLong = QString("行\r\n").repeated(10000);
    struct Case {
        QString body;
        QString message;
    } cases[] = {
        {"ご案内\r\n𠮷野家にて\r\n", "「𠮷」（2行目）はメールの本文に使えない文字です。"},
        {"価格 €10\r\n", "「€」（1行目）はメールの本文に使えない文字です。"},
        {tooLong, "本文は9999行までです。（10000行あります）"},
    };
    // The messages name the character and its line, counted from 1. "𠮷" takes two UTF-16 units,
    // yet it has to appear whole in the message. The third body has 10000 lines, one more than
    // allowed.
    for (const Case &c : cases) {
        MailCampaignInput in = input();
        in.bodyText = c.body;
        const MailCampaignSaved s = SP_SaveMailCampaign(db(), in);
        EXPECT_EQ(s.status, "NG");
        EXPECT_EQ(s.message, c.message);
    }
    EXPECT_FALSE(QFile::exists(inst.data + "ELHB/HN00001.TXT"));
    EXPECT_EQ(readMailCampaignRow(db(), "00001").status, "NG");
    // NEC and IBM extensions are CP932's own
    MailCampaignInput in = input();
    in.bodyText = "①髙橋様\r\n";
    EXPECT_EQ(SP_SaveMailCampaign(db(), in).status, "OK");
    // The file is HN00001 although three saves came before: a refused body draws no number.
    EXPECT_EQ(readAll(inst.data + "ELHB/HN00001.TXT"), sjis("①髙橋様\r\n"));
}

TEST_F(MailCampaign, AnalysisPackSubjectsAreRefusedOnSave)
{
    MailCampaignInput in = input();
    in.subject = "分析パック：春";
    const MailCampaignSaved s = SP_SaveMailCampaign(db(), in);
    EXPECT_EQ(s.status, "NG");
    EXPECT_EQ(s.message, QStringLiteral("分析パック：という文字は使用できません"));
    // Asking for the next number also draws it, so this check can be made once; a result of 1
    // means that the counter was untouched.
    EXPECT_EQ(SP_NextNumber(db(), MailNumberKey), 1); // no number was drawn
}

TEST_F(MailCampaign, NumberCheckMessages)
{
    addRow(MailMasterRecord{"00010", "20260101", "通常", "", 0, "1", "", "", 0});
    addRow(MailMasterRecord{"00011", "20260101", "分析パック：春", "", 0, "1", "", "", 0});
    const QString refusal = QStringLiteral("このメール番号は分析パックからのものです。\r\r"
                                           "ここでは、分析パック結果のメールは扱えませんので\r"
                                           "分析パックメニューの分析結果からメール準備で行ってください。");
    // The purpose selects the wording for an analysis-pack campaign: a copy gets the first
    // sentence alone, the other purposes the full text. A number made of half-width and full-width
    // blanks counts as not given.
    struct Case { QString number, purpose, status, message; } cases[] = {
        {"　 ", "", "NG", QStringLiteral("指定してください")},
        {"00099", "修正", "NG", QStringLiteral("該当№のデータはありません。")},
        {"00011", "", "NG", refusal},
        {"00011", "修正", "NG", refusal},
        {"00011", "複写", "NG", QStringLiteral("このメール番号は分析パックからのものです。")},
        {"00010", "修正", "OK", ""},
    };
    for (const Case &c : cases) {
        const MailNumberCheck r = SP_CheckMailNumber(db(), c.number, c.purpose);
        EXPECT_EQ(r.status, c.status) << c.number.toStdString();
        EXPECT_EQ(r.message, c.message) << c.number.toStdString();
    }
    EXPECT_EQ(SP_CheckMailNumber(db(), "00010", "").record.M6KihMem, QStringLiteral("通常"));
}

TEST_F(MailCampaign, SentCampaignsCannotBeDeletedAndDeletingKeepsTheFiles)
{
    ASSERT_EQ(SP_SaveMailCampaign(db(), input()).status, "OK");
    ASSERT_EQ(SP_SaveMailCampaign(db(), input()).status, "OK");
    addHistory("00002", "0000001", ""); // not sent yet still counts

    const DeleteGuard sent = SP_BeginDeleteMailCampaign(db(), "00002");
    // "OK" means that the check itself worked; whether the campaign may be deleted is told by
    // deletable.
    EXPECT_EQ(sent.status, "OK");
    EXPECT_FALSE(sent.deletable);
    // The count appears in full-width digits, with a full-width comma between thousands: 1234
    // gives "１，２３４".
    EXPECT_EQ(sent.message, QStringLiteral("すでにメールを下記件数送信しています。\r１ 件\r"
                                           "このメール番号を削除する事はできません"));
    EXPECT_EQ(historyNoticeMessage(1234), QStringLiteral("すでにメールを下記件数送信しています。\r１，２３４ 件\r"
                                                         "このメール番号を削除する事はできません"));
    // Sent after the guard let the delete screen open: the same notice, not a bare "NG".
    const DbResult refused = SP_DeleteMailCampaign(db(), "00002");
    // The delete looks at the history again by itself and does not rely on the guard having been
    // called.
    EXPECT_EQ(refused.status, "NG");
    EXPECT_EQ(refused.message, sent.message);
    EXPECT_EQ(readMailCampaignRow(db(), "00002").status, "OK");

    const DeleteGuard fresh = SP_BeginDeleteMailCampaign(db(), "00001");
    EXPECT_TRUE(fresh.deletable);
    EXPECT_EQ(fresh.message, "");
    EXPECT_EQ(SP_DeleteMailCampaign(db(), "00001").status, "OK");
    EXPECT_EQ(readMailCampaignRow(db(), "00001").status, "NG");
    // Deleting removes the master row and leaves all three files on disk.
    for (const char *f : {"ELHB/HN00001.TXT", "ELDT/EM00001.DAT", "ELFR/EM00001.SYS"})
        EXPECT_TRUE(QFile::exists(inst.data + f)) << f;
}

// ---- Campaign copy -------------------------------------------------------------

TEST_F(MailCampaign, CopyMakesTheNextNumberWithTheSourcesRowConditionsAndBody)
{
    MailCampaignInput in = input();
    in.plannedCountText = "50";
    in.rule = "2";
    // These entries are set by hand so that the comparison of condition files covers values taken
    // from the source.
    in.conditions[47] = "3";
    in.conditions[48] = "20250101";
    in.conditions[49] = "20251231";
    ASSERT_EQ(SP_SaveMailCampaign(db(), in).status, "OK");
    // Marks the source as sent, so that the blank send columns expected in the copy prove they
    // were not carried over.
    db().exec("UPDATE \"M6_メールマスタ\" SET M6PrnYMD = '20261220', M6PrnHMS = '101500', M6PrnKaz = 2");
    // A body edited outside with trailing blanks: the copy drops them.
    ASSERT_EQ(SP_WriteMailBody(inst.data + "ELHB/HN00001.TXT", {"本文  ", "２行目　"}), "OK");
    // The save drew 1 and these calls draw 2 to 12, so the copy gets 13, a number that clearly
    // does not come from the source's number plus one.
    for (int i = 0; i < 11; ++i)
        SP_NextNumber(db(), MailNumberKey); // the counter stands at 12

    const MailCopySource view = SP_OpenMailCopy(db(), "00001");
    EXPECT_EQ(view.status, "OK");
    // Opening the source shows the body as stored, blanks included; the trimming happens when the
    // copy is written.
    EXPECT_EQ(view.bodyText, QStringLiteral("本文  \r\n２行目　\r\n"));

    const MailCampaignSaved s = SP_CopyMailCampaign(db(), "00001");
    ASSERT_EQ(s.status, "OK") << s.message.toStdString();
    EXPECT_EQ(s.number, "00013");
    // Date, subject, planned count and rule come from the source. The number and the body path are
    // new, and the send columns start blank.
    const MailMasterRecord expected{"00013", "20261224", QStringLiteral("冬のご案内 ★Ａ★様"),
                                    inst.data + "ELHB/HN00013.TXT", 50, "2", "", "", 0};
    EXPECT_EQ(readMailCampaignRow(db(), "00013").record, expected);
    EXPECT_EQ(readAll(inst.data + "ELHB/HN00013.TXT"), sjis("本文\r\n２行目\r\n"));
    EXPECT_EQ(readAll(inst.data + "ELFR/EM00013.SYS"), readAll(inst.data + "ELFR/EM00001.SYS"));
    EXPECT_FALSE(QFile::exists(inst.data + "ELDT/EM00013.DAT")); // made at the first save
}

TEST_F(MailCampaign, CopyOfASourceWithoutFilesGivesAnEmptyBodyAndTheDefaultConditions)
{
    addRow(MailMasterRecord{"00007", "20260101", "案内", inst.data + "ELHB/HN00007.TXT", 0, "1", "", "", 0});
    const MailCampaignSaved s = SP_CopyMailCampaign(db(), "00007");
    ASSERT_EQ(s.status, "OK") << s.message.toStdString();
    // A missing source body does not stop the copy: it gets a file of zero bytes, not "<missing>".
    EXPECT_EQ(readAll(inst.data + "ELHB/HN" + s.number + ".TXT"), QByteArray());
    // Reading a condition file that does not exist yields the defaults, which give the expected
    // value here once the stamp is added.
    selection::ConditionRecord defaults = selection::SP_ReadConditionFile(inst.data + "ELFR/none.SYS", "EL");
    defaults[0] = "V10DUZ";
    EXPECT_EQ(selection::SP_ReadConditionFile(inst.data + "ELFR/EM" + s.number + ".SYS", "EL"), defaults);
    EXPECT_FALSE(QFile::exists(inst.data + "ELFR/EM00007.SYS")); // the source is not touched
}

TEST_F(MailCampaign, CopyRefusals)
{
    // Source gone: no number is issued.
    EXPECT_EQ(SP_CopyMailCampaign(db(), "00005").message, QStringLiteral("該当№のデータはありません。"));
    // This check draws number 1 itself, which is why the save below becomes 00002.
    EXPECT_EQ(SP_NextNumber(db(), MailNumberKey), 1);

    // The counter lags behind the master: the existing campaign's files stay.
    ASSERT_EQ(SP_SaveMailCampaign(db(), input()).status, "OK"); // 00002
    addRow(MailMasterRecord{"00003", "20260101", "既存", "", 0, "1", "", "", 0});
    ASSERT_EQ(SP_WriteMailBody(inst.data + "ELHB/HN00003.TXT", {"既存の本文"}), "OK");
    // The copy draws 3, which the row added above already holds. It has to stop before writing, so
    // the body of 00003 keeps its bytes and no condition file appears.
    const MailCampaignSaved s = SP_CopyMailCampaign(db(), "00002");
    EXPECT_EQ(s.status, "NG");
    EXPECT_EQ(s.message, "発番エラー");
    EXPECT_EQ(readAll(inst.data + "ELHB/HN00003.TXT"), sjis("既存の本文\r\n"));
    EXPECT_FALSE(QFile::exists(inst.data + "ELFR/EM00003.SYS"));
    // The refused copy spent number 3, so the second try gets 00004.
    EXPECT_EQ(SP_CopyMailCampaign(db(), "00002").number, "00004");

    addRow(MailMasterRecord{"00011", "20260101", "分析パック：春", "", 0, "1", "", "", 0});
    // Opening for a copy gives the short refusal, and the copy itself refuses too, so it does not
    // depend on the screen having asked first.
    EXPECT_EQ(SP_OpenMailCopy(db(), "00011").message, QStringLiteral("このメール番号は分析パックからのものです。"));
    EXPECT_EQ(SP_CopyMailCampaign(db(), "00011").status, "NG");
}
