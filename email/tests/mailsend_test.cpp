/*
 * Checks what is decided before a campaign goes out: the send screen's inputs, the shop's sender
 * settings, the job request records, the schedule's entries and the definition of a campaign. Most
 * checks are tables of cases: each case takes an acceptable input, changes it and compares the
 * message, and often the control to focus, with the expected ones. The send and schedule tests
 * share an installation with one shop, one customer and two campaigns, while the preparation tests
 * do without the SMTP peer. No test here sends a mail.
 */
#include "email/mailprep.h"
#include "email/mailsend.h"
#include "email/tests/mailfixture.h"

using namespace email;

namespace {

class SendChecks : public MailSending {
protected:
    void SetUp() override
    {
        MailSending::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // rows would still be added after a missing peer.
        if (IsSkipped())
            return;
        // Needs the base SetUp done: the shop row takes the port of the running server, which the
        // sender check later reads back.
        addShop("0001");
        addCustomer("0000001", "客", "a@example.com");
        addCampaign("00001", "冬のご案内", {"本文"}, {"0000001"});
        // Its target list is empty, which gives the case of a campaign with a count of 0.
        addCampaign("00002", "準備前", {"本文"}, {});
    }
    // Fills the count, the range and the timed fields together, so a case can switch to option 3,
    // 4 or 5 and spoil just the field it is about.
    MailSendInputs inputs(const QString &option)
    {
        MailSendInputs in;
        in.mailNumber = "00001";
        in.shopItem = "0001 本店";
        in.option = option;
        in.kEn = "5";
        in.keFr = "1";
        in.keTo = "2";
        in.jdoKEn = "10";
        in.jdoFun = "5";
        return in;
    }
};

} // namespace

TEST_F(SendChecks, InputsAreCheckedInOrder)
{
    // An empty message means the input must pass. A range counts as missing when both ends are 0;
    // 0 to 20 passes, and 30 to 20 is refused as reversed.
    struct Case {
        std::function<void(MailSendInputs &)> change;
        QString message, focus;
    } cases[] = {
        {[](MailSendInputs &i) { i.mailNumber = "00009"; }, "該当№のデータはありません。", "txtMailBan"},
        {[](MailSendInputs &i) { i.mailNumber = "00002"; }, "まだメールの準備がなされていません(対象件数が０です）", ""},
        {[](MailSendInputs &i) { i.shopItem.clear(); }, "店を選択してください", ""},
        {[](MailSendInputs &i) { i.option = "3", i.kEn = "0"; }, "件数を指定してください", "txtKEn"},
        {[](MailSendInputs &i) { i.option = "3", i.kEn = "-5"; }, "数字以外は指定できません(マイナスも指定できません)", "txtKEn"},
        {[](MailSendInputs &i) { i.option = "4", i.keFr = "0", i.keTo = "0"; }, "範囲を指定してください", "txtKeFr"},
        {[](MailSendInputs &i) { i.option = "4", i.keFr = "30", i.keTo = "20"; }, "範囲の指定が間違っています", "txtKeFr"},
        {[](MailSendInputs &i) { i.option = "4", i.keFr = "0", i.keTo = "20"; }, "", ""},
        {[](MailSendInputs &i) { i.option = "5", i.jdoKEn = "0"; }, "送信件数を指定してください", "txtJdoKEn"},
        {[](MailSendInputs &i) { i.option = "5", i.jdoFun = ""; }, "送信間隔を指定してください", "txtJdoFun"},
        {[](MailSendInputs &) {}, "", ""},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, so that no change carries over into the next.
        MailSendInputs in = inputs("1");
        c.change(in);
        const InputVerdict v = SP_ValidateMailSendInputs(db(), in);
        EXPECT_EQ(v.message, c.message);
        EXPECT_EQ(v.focus, c.focus) << c.message.toStdString();
        EXPECT_EQ(v.status, c.message.isEmpty() ? "OK" : "NG");
    }
}

TEST_F(SendChecks, SenderCheckJobRequestAndTestRules)
{
    EXPECT_EQ(SP_CheckSender(db(), "9999 x").message, "差出人情報ファイルにエラーがあります");
    const SenderCheck ok = SP_CheckSender(db(), "0001 本店");
    EXPECT_EQ(ok.status, "OK");
    EXPECT_EQ(ok.settings.port, server.port);
    // Blanks the server and port of the shop row, hence after the good check above. The server
    // becomes one full-width space, which must count as empty.
    Statement st = db().prepare("UPDATE \"M3_店番マスタ\" SET M3EmaSMP = '　', M3PORT2008 = ''");
    st.exec();
    EXPECT_EQ(SP_CheckSender(db(), "0001 本店").message,
              "差出人情報が不完全です。\r店情報設定の差出人情報を調べてください。\r");

    // The context is shared by the whole program, so the switch goes back to 0 as soon as the job
    // is built.
    tav::ctx().settings.debugSwitch = 1;
    // The subject is passed with spaces around it and must arrive trimmed in field 21. Field 22 is
    // the shop item up to its space, field 23 the whole item.
    const tav::JobRequestRecord job = mailSendJob(tav::JobRequestRecord(tav::JobLayout::Sending), inputs("5"), "LPT", " 冬 ");
    tav::ctx().settings.debugSwitch = 0;
    EXPECT_EQ(job.field(1), "TAVL020");
    EXPECT_EQ(job.field(2), "SCR");
    EXPECT_EQ(job.field(12), "5");
    EXPECT_EQ(job.field(19), "10");
    EXPECT_EQ(job.field(21), "冬");
    EXPECT_EQ(job.field(22), "0001");
    EXPECT_EQ(job.field(23), "0001 本店");
    EXPECT_EQ(job.field(24), "0");

    // With "2" the refusal depends on the third argument being the sender's own address once
    // trimmed; with "1" an empty one is refused too. The domain is compared case-sensitively.
    EXPECT_TRUE(gmailRefusesTest("shop@gmail.com", "1", ""));
    EXPECT_TRUE(gmailRefusesTest("shop@gmail.com", "2", " shop@gmail.com "));
    EXPECT_FALSE(gmailRefusesTest("shop@gmail.com", "2", "other@example.com"));
    EXPECT_FALSE(gmailRefusesTest("shop@GMAIL.com", "1", ""));
    EXPECT_FALSE(gmailRefusesTest("shop@example.jp", "1", ""));

    // 500 is the last count without a text; from 501 the count is shown, with a comma at the
    // thousands.
    EXPECT_EQ(timedSendLimitText(500), "");
    EXPECT_EQ(timedSendLimitText(501), "このメール番号のメール数 501 件");
    EXPECT_EQ(timedSendLimitText(1234), "このメール番号のメール数 1,234 件");
}

TEST_F(SendChecks, ScheduleEntriesAreCheckedAddedAndCancelled)
{
    // A fixed time keeps the date checks independent of the day the test runs.
    const QDateTime now(QDate(2026, 12, 19), QTime(9, 30));
    ScheduleAddInput in;
    // Today at 8:00, although now is 9:30: the entry is accepted below, so a time already past
    // today is no ground for refusal.
    in.date = 20261219;
    in.hour = "8";
    in.minute = "0";
    in.mailNumber = "00001";
    in.shopItem = "0001 本店";
    in.n = "10";
    in.m = "5";
    // Hours run from 8 to 21: both 7 and 22 are refused, with the same message.
    struct Case {
        std::function<void(ScheduleAddInput &)> change;
        QString message;
    } refusals[] = {
        {[](ScheduleAddInput &i) { i.date = 0; }, "年月日を指定してください"},
        {[](ScheduleAddInput &i) { i.date = 20261218; }, "本日以降をを指定してください"},
        {[](ScheduleAddInput &i) { i.hour = " "; }, "指定してください"},
        {[](ScheduleAddInput &i) { i.hour = "22"; }, "8～22時で指定してください\r22～7時の間に送信したい場合は\rWebで送信をご使用ください"},
        {[](ScheduleAddInput &i) { i.hour = "7"; }, "8～22時で指定してください\r22～7時の間に送信したい場合は\rWebで送信をご使用ください"},
        {[](ScheduleAddInput &i) { i.minute = "60"; }, "0～59分で指定してください"},
    };
    for (const Case &c : refusals) {
        ScheduleAddInput i = in;
        c.change(i);
        EXPECT_EQ(SP_AddScheduleEntry(db(), {}, i, now).message, c.message);
    }
    // The numbers 3 and 7 leave a gap, so the new entry's 8 shows that it follows the highest
    // number and not the count of lines.
    ASSERT_TRUE(textfile::writeLines(tav::ctx().paths.sendSchedule,
                                     {"4,3,0001,2026/12/01,10:00,00001,5,1,1,old,送信完了2026/12/01 10:00",
                                      "4,7,0001,2026/12/01,10:00,00002,5,1,1,old,送信完了2026/12/01 10:00"}));
    ::Schedule shown = SP_LoadSchedule(tav::ctx().paths.sendSchedule);
    EXPECT_EQ(SP_AddScheduleEntry(db(), shown, in, now).status, "OK");
    shown = SP_LoadSchedule(tav::ctx().paths.sendSchedule);
    ASSERT_EQ(shown.lines.size(), 3);
    // Hour "8" and minute "0" are padded to 08:00, and the subject comes from the campaign's row,
    // as the input has none.
    EXPECT_EQ(shown.lines[2], "2,8,0001,2026/12/19,08:00,00001,5,10,5,冬のご案内,送信実行指定待ち 2026/12/19 09:30");
    EXPECT_EQ(SP_AddScheduleEntry(db(), shown, in, now).message, "そのメール番号のデータはすでに設定済みです");

    EXPECT_EQ(SP_CancelScheduleEntry(" "), "削除するものをクリックしてから行ってください");
    // The number may come padded with spaces, as picked from a list; an empty result means it was
    // removed.
    EXPECT_EQ(SP_CancelScheduleEntry("    8"), "");
    EXPECT_EQ(SP_LoadSchedule(tav::ctx().paths.sendSchedule).lines.size(), 2);
}

TEST(MailPrepChecks, DefinitionChecksInOrder)
{
    // Spaces, full-width spaces and line breaks alone are no body. A planned count may hold a
    // comma ("1,000"), and with mode 修正 the conditions need not have been looked at.
    struct Case {
        std::function<void(CampaignCheckInput &)> change;
        QString message, focus;
    } cases[] = {
        {[](CampaignCheckInput &i) { i.plannedDate = 0; }, "省略できません。", "imdKihYot"},
        {[](CampaignCheckInput &i) { i.subject = "　"; }, "見出しを入力してください", "txtKihMem"},
        {[](CampaignCheckInput &i) { i.bodyText = " \r\n　\r\n"; }, "本文を入力してください", "cmdBig"},
        {[](CampaignCheckInput &i) { i.plannedCountText = "-5"; }, "数字以外は指定できません(マイナスも指定できません)", "txtTyuYts"},
        {[](CampaignCheckInput &i) { i.rule = "2", i.plannedCountText = "0"; }, "送信予定数を設定してください", "txtTyuYts"},
        {[](CampaignCheckInput &i) { i.conditionsSeen = false; }, "抽出条件を１度は確認してください", ""},
        {[](CampaignCheckInput &i) { i.subject = "分析パック：冬"; }, "分析パック：という文字は使用できません", "txtKihMem"},
        {[](CampaignCheckInput &i) { i.rule = "2", i.plannedCountText = "1,000"; }, "", ""},
        {[](CampaignCheckInput &i) { i.mode = "修正", i.conditionsSeen = false; }, "", ""},
    };
    for (const Case &c : cases) {
        // Passes as it stands: under rule "1" the planned count may stay empty.
        CampaignCheckInput in{"追加", 20261224, "冬", "本文\r\n", "", "1", true};
        c.change(in);
        const CampaignCheck v = SP_ValidateMailCampaign(in);
        EXPECT_EQ(v.message, c.message);
        EXPECT_EQ(v.focus, c.focus) << c.message.toStdString();
    }
}

TEST(MailPrepChecks, CampaignSheetJobForThePrintProgram)
{
    // This test has no fixture, so it sets up its own installation before touching the settings.
    DataInstallation inst;
    tav::ctx().settings.outputPort = "PDF";
    tav::ctx().settings.outputTarget = "事務所のプリンタ";
    const tav::JobRequestRecord preview = campaignSheetJob("00012", true);
    const tav::JobRequestRecord print = campaignSheetJob("00012", false);
    // mid() counts from 0 and field() from 1, so the second entry here is field 2: SCR for the
    // preview, the output port for the print.
    EXPECT_EQ(preview.fields().mid(0, 6), (QStringList{"TAVL010", "SCR", "OUT", "事務所のプリンタ", "00012", "00012"}));
    EXPECT_EQ(print.field(2), "PDF");
    EXPECT_EQ(print.field(7), "");
}
