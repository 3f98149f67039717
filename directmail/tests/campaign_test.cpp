// Campaigns: saving with a fresh target list, or none when nobody matches,
// copying, deleting, and the settings file of campaign preparation.
#include "dmfixture.h"

#include "common/files.h"
#include "directmail/campaign.h"
#include "directmail/printrun.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace directmail;

namespace {

// Reads the list file back in the order the reader yields it, so comparing the result with a
// QStringList checks the order of the members as well as who is on it.
QStringList listed(const QString &number)
{
    QStringList out;
    for (const auto &m : selection::readMemberList(SP_DmTargetFilePath(number))) out << m.memberNumber;
    return out;
}

// Input that passes validation as it stands, so a test changes just the field it is about. The
// blanks around the memo and the comma in the count are deliberate: the first test expects them
// stored as 春の案内 and 1000. conditionsOpened has to be true, because a new campaign (追加) is refused
// otherwise.
CampaignInput newCampaign()
{
    CampaignInput in;
    in.mode = QStringLiteral("追加");
    in.plannedDate = QStringLiteral("20250301");
    in.memo = QStringLiteral("  春の案内  ");
    in.plannedCount = QStringLiteral("1,000");
    in.conditionsOpened = true;
    in.conditions = defaultConditions();
    return in;
}

} // namespace

// Runs the save twice on one installation, so the second half depends on the counter and customers
// left by the first.
TEST(Campaign, SaveIssuesNumbersAndBuildsTheTargetListWithoutRefusers)
{
    DmInstallation inst;
    inst.addNumbered(6);
    // Marks the second of six customers as refusing mail. Members 1, 3, 4, 5 and 6 must then
    // remain, which is the list expected below.
    inst.db().exec("UPDATE \"M1_お客様マスタ\" SET M1DmmOsr = '2' WHERE M1KaiBan = '0000002'");
    SaveOutcome s = SP_SaveDmCampaign(inst.db(), newCampaign());
    ASSERT_EQ(s.status, "OK") << s.message.toStdString();
    EXPECT_EQ(s.number, "00001");
    EXPECT_EQ(listed("00001"), (QStringList{"0000001", "0000003", "0000004", "0000005", "0000006"}));
    const auto row = readDmCampaign(inst.db(), "00001");
    // Stops the test here if the row is missing, since the lines below dereference it.
    ASSERT_TRUE(row);
    EXPECT_EQ(row->M4KihMem, QStringLiteral("春の案内"));
    EXPECT_EQ(row->M4TyuYts, 1000);
    EXPECT_EQ(row->M4TyuOvf, "1");
    EXPECT_TRUE(QFile::exists(SP_DmConditionFilePath("00001")));

    // Random cut to the planned count; numbers are never reused.
    CampaignInput cut = newCampaign();
    // Five customers are eligible and three are to be kept. Which three is left to chance, so the
    // checks look at the size and at the refuser's absence, not at particular members.
    cut.randomCut = true;
    cut.plannedCount = "3";
    s = SP_SaveDmCampaign(inst.db(), cut);
    EXPECT_EQ(s.number, "00002");
    EXPECT_EQ(listed("00002").size(), 3);
    EXPECT_FALSE(listed("00002").contains("0000002"));
    EXPECT_EQ(SP_LookupDmMemo(inst.db(), "00002").text, QStringLiteral("春の案内"));
}

// Follows one campaign from a filled list to an empty one and back again, with a second, empty
// campaign in between. The steps build on each other: the first save must leave a target file, or
// its later absence would prove nothing.
TEST(Campaign, ACampaignWithoutTargetsIsSavedWithItsConditionsAndNoList)
{
    DmInstallation inst;
    inst.addNumbered(4);
    ASSERT_EQ(SP_SaveDmCampaign(inst.db(), newCampaign()).status, "OK");
    ASSERT_TRUE(QFile::exists(SP_DmTargetFilePath("00001")));
    // Puts values in the print columns by hand, as if labels had been run. They must be there
    // before the row is read into change.read, and the last two checks look for them after two
    // further saves.
    inst.db().exec("UPDATE \"M4_ＤＭマスタ\" SET M4PrnKaz = 4, M4PrnYMD = '20250101' WHERE M4DmmBan = '00001'");

    CampaignInput change = newCampaign();
    change.mode = QStringLiteral("修正");
    change.number = QStringLiteral("00001");
    // The row as it stood before the change travels with the input. The last save of this test
    // passes the same copy again, although the row has a new memo by then, and must still succeed.
    change.read = *readDmCampaign(inst.db(), "00001");
    change.memo = QStringLiteral("変更後");
    change.conditions[1] = "3"; // member numbers 9000000 to 9999999 required: nobody
    change.conditions[2] = "9000000";
    change.conditions[3] = "9999999";
    SaveOutcome s = SP_SaveDmCampaign(inst.db(), change);
    EXPECT_EQ(s.status, "OK") << s.message.toStdString();
    // Finding nobody is a successful save with zero targets, not an error.
    EXPECT_EQ(s.targets, 0);
    EXPECT_FALSE(QFile::exists(SP_DmTargetFilePath("00001"))); // the old list is gone with the old conditions
    EXPECT_EQ(selection::SP_ReadConditionFile(SP_DmConditionFilePath("00001"))[2], "9000000");
    EXPECT_EQ(readDmCampaign(inst.db(), "00001")->M4KihMem, QStringLiteral("変更後"));

    // A new campaign that finds nobody gets its number, its row and its conditions.
    CampaignInput none = newCampaign();
    // Reuses the range that matches none of the four customers, this time for a campaign with no
    // earlier list to remove.
    none.conditions = change.conditions;
    s = SP_SaveDmCampaign(inst.db(), none);
    EXPECT_EQ(s.status, "OK") << s.message.toStdString();
    EXPECT_EQ(s.number, "00002");
    EXPECT_TRUE(readDmCampaign(inst.db(), "00002"));
    EXPECT_TRUE(QFile::exists(SP_DmConditionFilePath("00002")));
    EXPECT_FALSE(QFile::exists(SP_DmTargetFilePath("00002")));
    // Address printing then refuses the campaign.
    DmPrintInputs print;
    // Nothing but the number is filled in, so the zero target count is reported ahead of the
    // choices that are still open.
    print.dmNumber = "00002";
    const std::optional<DmInputProblem> refused = SP_ValidateDmPrintInputs(inst.db(), print);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, QStringLiteral("まだＤＭの準備がなされていません(対象件数が０です）"));

    // A change that finds customers keeps the print columns address printing wrote.
    change.conditions = defaultConditions();
    ASSERT_EQ(SP_SaveDmCampaign(inst.db(), change).status, "OK");
    const DmMasterRecord r = *readDmCampaign(inst.db(), "00001");
    EXPECT_EQ(r.M4KihMem, QStringLiteral("変更後"));
    EXPECT_EQ(r.M4PrnKaz, 4);
    EXPECT_EQ(r.M4PrnYMD, "20250101");
}

// Each row gives one input and the first problem it must report, with the field that gets the
// focus. An empty focus means that no field is named.
TEST(Campaign, ValidationInOrder)
{
    struct Case {
        const char *date, *count;
        bool random, opened;
        const char *mode, *memo, *message, *focus;
    };
    // The last two rows both have unopened conditions. The new campaign (追加) is refused for that,
    // while the changed one (修正) gets as far as the memo, whose forbidden prefix is found despite
    // the leading blanks. The second and third rows need randomCut, which makes a missing planned
    // count an error.
    const Case cases[] = {
        {"", "1", false, true, "追加", "", "省略できません。", "imdKihYot"},
        {"20250101", "-5", true, true, "追加", "", "数字以外は指定できません(マイナスも指定できません)", "txtTyuYts"},
        {"20250101", "", true, true, "追加", "", "発送予定数を設定してください", "txtTyuYts"},
        {"20250101", "0", false, false, "追加", "", "抽出条件を１度は確認してください", ""},
        {"20250101", "0", false, false, "修正", "  分析パック：春", "分析パック：という文字は使用できません", "txtKihMem"},
    };
    for (const Case &c : cases) {
        CampaignInput in = newCampaign();
        in.plannedDate = c.date;
        in.plannedCount = c.count;
        in.randomCut = c.random;
        in.conditionsOpened = c.opened;
        in.mode = QString::fromUtf8(c.mode);
        in.memo = QString::fromUtf8(c.memo);
        const auto p = SP_ValidateDmCampaign(in);
        ASSERT_TRUE(p) << c.message;
        EXPECT_EQ(p->message, QString::fromUtf8(c.message));
        EXPECT_EQ(p->focus, QString::fromUtf8(c.focus));
    }
    // Without a random cut the planned count may stay empty, in contrast to the third row above.
    CampaignInput ok = newCampaign();
    ok.plannedCount = "";
    EXPECT_FALSE(SP_ValidateDmCampaign(ok));
}

// The copy is made from a campaign that carries conditions and print data, to show which of the
// two goes along. Deleting is then tried on the original, which has history, and on the copy,
// which has none.
TEST(Campaign, CopyAndDelete)
{
    DmInstallation inst;
    inst.addNumbered(3);
    CampaignInput in = newCampaign();
    in.conditions[4] = "3";
    in.conditions[5] = "1";
    ASSERT_EQ(SP_SaveDmCampaign(inst.db(), in).status, "OK");
    // The save took number 1 and these calls take 2 to 7 without creating rows. The copy must
    // therefore become 00008; counting on from the highest existing row would give 00002.
    for (int i = 0; i < 6; ++i) SP_NextNumber(inst.db(), DmNumberKey); // last issued: 7
    inst.db().exec("UPDATE \"M4_ＤＭマスタ\" SET M4PrnKaz = 9, M4PrnYMD = '20250101' WHERE M4DmmBan = '00001'");

    const CopyOutcome c = SP_CopyDmCampaign(inst.db(), "00001");
    ASSERT_EQ(c.status, "OK");
    EXPECT_EQ(c.number, "00008");
    const DmMasterRecord r = *readDmCampaign(inst.db(), "00008");
    EXPECT_EQ(r.M4KihMem, QStringLiteral("春の案内"));
    // The memo is copied, but the print count and date start afresh, so the 9 and the date set
    // above must not show up here.
    EXPECT_EQ(r.M4PrnKaz, 0);
    EXPECT_TRUE(r.M4PrnYMD.isEmpty());
    EXPECT_EQ(selection::SP_ReadConditionFile(SP_DmConditionFilePath("00008"), "DM")[5], "1");
    // The conditions come along, yet the copy counts no targets.
    EXPECT_EQ(targetCountText("00008"), "0");
    EXPECT_EQ(SP_CopyDmCampaign(inst.db(), "00077").message, QStringLiteral("該当№のデータはありません。"));

    // A single history row for the campaign is enough to block its deletion.
    inst.db().exec("INSERT INTO \"MB_お客様ＤＭ履歴\" (MBDmmBan, MBKaiBan, MBPrnYMD, MBPrnHMS) VALUES ('00001', '0000001', '20250101', '1')");
    EXPECT_EQ(SP_CountDmHistory(inst.db(), "00001"), 1);
    const DeleteOutcome refused = SP_DeleteDmCampaign(inst.db(), "00001");
    EXPECT_FALSE(refused.deleted);
    // The count is shown in full-width digits with a full-width thousands separator, so 1234
    // becomes １，２３４.
    EXPECT_EQ(printedCampaignMessage(1234),
              QStringLiteral("すでにＤＭを下記件数印刷しています。\r１，２３４ 件\rこのＤＭ番号を削除する事はできません"));
    EXPECT_TRUE(readDmCampaign(inst.db(), "00001"));
    EXPECT_TRUE(SP_DeleteDmCampaign(inst.db(), "00008").deleted);
    EXPECT_FALSE(readDmCampaign(inst.db(), "00008"));
    EXPECT_TRUE(QFile::exists(SP_DmConditionFilePath("00008"))); // files stay
}

TEST(Campaign, NumberChecksSettingsFileAndTexts)
{
    DmInstallation inst;
    // The memo's prefix 分析パック： is what the number check below reacts to; the print date and time
    // serve the lastPrintText check.
    inst.db().exec("INSERT INTO \"M4_ＤＭマスタ\" (M4DmmBan, M4KihMem, M4PrnYMD, M4PrnHMS) VALUES ('00003', '分析パック：夏', '20110127', '090530')");
    EXPECT_EQ(formatDmNumber("7"), "00007");
    // Text that is no number becomes 00000, which the number check reports as having no data.
    EXPECT_EQ(formatDmNumber("abc"), "00000");
    EXPECT_EQ(SP_CheckDmNumber(inst.db(), " ", "").message, QStringLiteral("指定してください"));
    EXPECT_EQ(SP_CheckDmNumber(inst.db(), "00000", "").message, QStringLiteral("該当№のデータはありません。"));
    EXPECT_EQ(SP_CheckDmNumber(inst.db(), "00003", "複写").message,
              QStringLiteral("このＤＭ番号は分析パックからのものです。\r\rここでは、分析パック結果のＤＭは扱えません。\r"));
    // The third argument changes the wording: with 複写 the refusal is the short one, with an empty
    // text it also names the menu to use instead.
    EXPECT_TRUE(SP_CheckDmNumber(inst.db(), "00003", "").message.contains(QStringLiteral("分析メニュー分析結果からＤＭ準備で行ってください。")));
    // The seconds are dropped, so 090530 shows as 09:05, and the text ends in a blank.
    EXPECT_EQ(lastPrintText(*readDmCampaign(inst.db(), "00003")), "2011/01/27 09:05 ");

    const QString prm = inst.work + "TAVD010.PRM";
    // Loading a file that does not exist yet gives an empty number and also creates the file,
    // which the next line checks.
    EXPECT_EQ(SP_LoadDmPrepSettings(prm).dmNumber, "");
    EXPECT_TRUE(QFile::exists(prm));
    ASSERT_TRUE(SP_SaveDmPrepSettings({"00003", "2"}, prm));
    // The record has a fixed length, so the file is 2560 bytes although just two short values were
    // saved.
    EXPECT_EQ(QFileInfo(prm).size(), 2560);
    EXPECT_EQ(SP_LoadDmPrepSettings(prm).dmNumber, "00003");
    EXPECT_EQ(SP_LoadDmPrepSettings(prm).order, "2");

    const tav::JobRequestRecord job = campaignSheetRequest("00003", "SCR");
    EXPECT_EQ(job.field(1), "TAVD010");
    EXPECT_EQ(job.field(2), "SCR");
    EXPECT_EQ(job.field(3), "OUT");
    // A request for one campaign carries its number in both field 5 and field 6.
    EXPECT_EQ(job.field(5), "00003");
    EXPECT_EQ(job.field(6), "00003");
}
