// The DM and e-mail analysis launchers: first start and the settings record,
// the input checks in their order, and F12 that leaves the job request and the
// settings for the campaign writer (not installed here, so the launcher stays).
#include "workbooks/campaignlauncher.h"
#include "workbooks/campaignlauncherform.h"

#include "common/formkit.h"
#include "common/msgbox.h"
#include "common/widgets.h"
#include "data/records.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "excel/chartoptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace workbooks;

namespace {

void addMailCampaign(Database &db, const char *number, const char *memo)
{
    MailMasterRecord r;
    r.M6EmlBan = QString::fromLatin1(number);
    r.M6KihMem = QString::fromUtf8(memo);
    Statement st = db.prepare(tables::insertSql(tables::mailMasterTable()));
    SP_PutMailMasterRecord(st, r);
    st.exec();
}

} // namespace

TEST(CampaignLauncher, FirstStartDefaultsAndStoredSheets)
{
    for (const CampaignLauncherKind *k : {&mailLauncherKind(), &dmLauncherKind()}) {
        DataInstallation inst;
        StartCampaignLauncher(*k);
        CampaignLauncherScreen *s = campaignLauncherScreen();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->objectName(), k->screenName);
        EXPECT_TRUE(QFile::exists(launcherSettingsPath(k->own)));
        EXPECT_EQ(s->selectedReport(), 10);
        EXPECT_EQ(s->txtFrom->objectName(), k->fromBox);
        EXPECT_TRUE(s->txtFrom->text().isEmpty());
        EXPECT_EQ(s->lblFrmmemo->text(), QStringLiteral("未登録"));
        EXPECT_EQ(s->lblFrmmemoA->text(), QStringLiteral("未登録"));
        EXPECT_EQ(s->txtJyunb->text(), QStringLiteral("1"));
        EXPECT_EQ(s->txtExs->text(), k->defaultSheets);
        EXPECT_TRUE(s->txtYum->isEnabled());
        EXPECT_TRUE(s->txtExs->isEnabled());
        EXPECT_TRUE(s->chkNama->isEnabled());
        EXPECT_FALSE(s->txtZeg->isEnabled());
        EXPECT_FALSE(s->chkAddFuka->isChecked());
        s->optPrnSybt[9]->setChecked(true);
        EXPECT_TRUE(s->txtZeg->isEnabled());
        EXPECT_FALSE(s->txtYum->isEnabled());
        EXPECT_FALSE(s->txtExs->isEnabled());
        EXPECT_TRUE(s->chkNama->isEnabled());
        s->Command4->click(); // an empty master
        EXPECT_TRUE(s->txtTo->text().isEmpty());
        EXPECT_EQ(s->lblFrmmemoA->text(), QStringLiteral("未登録"));
        delete s;

        // A stored sheets value: its leading number, the program's default for none.
        for (const auto &[stored, shown] : {std::pair{"12", "12"}, {"0", ""}, {"", ""}, {"x5", ""}, {" 7a", "7"}}) {
            CampaignLauncherSettings set;
            set.reportNumber = QStringLiteral("08");
            set.sheetsPerBook = QString::fromLatin1(stored);
            set.fromNumber = QStringLiteral("00003");
            set.outputBook = QStringLiteral("/分析/結果.xls");
            ASSERT_TRUE(writeCampaignLauncherSettings(launcherSettingsPath(k->own), set));
            StartCampaignLauncher(*k);
            s = campaignLauncherScreen();
            EXPECT_EQ(s->txtExs->text(), *shown ? QString::fromLatin1(shown) : k->defaultSheets) << stored;
            EXPECT_EQ(s->selectedReport(), 8);
            EXPECT_EQ(s->txtFrom->text(), QStringLiteral("00003"));
            EXPECT_EQ(s->txtOtFname->text(), QStringLiteral("/分析/結果.xls"));
            delete s;
        }
    }
}

TEST(CampaignLauncher, BookNameOfTheChosenReport)
{
    const QString typed = QStringLiteral("D:\\分析\\結果.xls");
    EXPECT_EQ(outputBookName(typed, findReport(mailLauncherKind().reports, 7)->reportName, true),
              QStringLiteral("D:\\分析\\結果_メール送信履歴.XLS"));
    EXPECT_EQ(outputBookName(typed, findReport(dmLauncherKind().reports, 7)->reportName, true),
              QStringLiteral("D:\\分析\\結果_ＤＭ発送履歴.XLS"));
    EXPECT_EQ(outputBookName(QStringLiteral("D:\\ＤＭ番号内容.xls"), findReport(dmLauncherKind().reports, 10)->reportName, true),
              QStringLiteral("D:\\ＤＭ番号内容.xls"));
    EXPECT_EQ(findReport(dmLauncherKind().reports, 10)->writer, QStringLiteral("TAVYP10X"));
    EXPECT_EQ(findReport(mailLauncherKind().reports, 9)->writer, QStringLiteral("TAVYP29X"));
}

TEST(CampaignLauncher, InputChecksAndHandOver)
{
    DataInstallation inst;
    addMailCampaign(inst.db(), "00003", "春の案内");
    addMailCampaign(inst.db(), "00005", "夏の案内");
    EXPECT_EQ(countCampaignsInRange(inst.db(), mailLauncherKind(), QStringLiteral("00003"), QStringLiteral("00004")), 1);
    EXPECT_EQ(countCampaignsInRange(inst.db(), mailLauncherKind(), QStringLiteral("00003' OR '1'='1"), QStringLiteral("00003")), 0);

    msgbox::Recorder boxes;
    bool chartShown = false;
    excel::setChartOptionsRunner([&](excel::Frm_excelGopt &d) {
        chartShown = true;
        d.cmdEsc->click();
    });
    StartCampaignLauncher(mailLauncherKind());
    CampaignLauncherScreen *s = campaignLauncherScreen();
    ASSERT_TRUE(s);
    s->txtOtFname->setText(inst.dir.path() + QStringLiteral("/結果.xls"));

    const struct {
        const char *from, *to;
        int report;
        const char *months, *days, *sheets, *message;
    } cases[] = {
        {"00000", "00005", 10, "2", "2", "9", "指定してください"},
        {"00003", "", 10, "2", "2", "9", "指定してください"},
        {"00005", "00003", 10, "2", "2", "9", "範囲の指定が間違っています"},
        {"00003", "00005", 10, "", "x", "9", "指定してください"},
        {"00003", "00005", 8, "-1", "x", "0", "数字以外は指定できません(マイナスも指定できません)"},
        {"00003", "00005", 9, "x", "", "0", "指定してください"},
        {"00003", "00005", 10, "2", "x", "", "１～９９９の範囲で指定してください"},
        {"00006", "99999", 7, "", "", "", "該当範囲のデータはありません"},
    };
    for (const auto &c : cases) {
        s->txtFrom->setText(QString::fromLatin1(c.from));
        s->txtTo->setText(QString::fromLatin1(c.to));
        s->optPrnSybt[c.report]->setChecked(true);
        s->txtYum->setText(QString::fromLatin1(c.months));
        s->txtZeg->setText(QString::fromLatin1(c.days));
        s->txtExs->setText(QString::fromLatin1(c.sheets));
        boxes.shown.clear();
        s->cmdF12->click();
        EXPECT_EQ(boxes.lastText(), QString::fromUtf8(c.message)) << c.from << " " << c.report;
        EXPECT_FALSE(QFile::exists(tav::jobRequestPath()));
    }

    // Report 9: the chart options offered; cancelling them stops the run.
    s->txtFrom->setText(QStringLiteral("00003"));
    s->txtTo->setText(QStringLiteral("00005"));
    s->optPrnSybt[9]->setChecked(true);
    s->txtZeg->setText(QStringLiteral("3"));
    s->cmdF12->click();
    EXPECT_TRUE(chartShown);
    EXPECT_FALSE(QFile::exists(tav::jobRequestPath()));

    // Report 8 from a campaign to the end: the disabled boxes go on unchanged.
    chartShown = false;
    s->txtFrom->setText(QStringLiteral("3"));
    s->Command2->click();
    s->optPrnSybt[8]->setChecked(true);
    s->chkNama->setChecked(true);
    s->chkAddFuka->setChecked(true);
    s->txtYum->setText(QStringLiteral("6"));
    s->txtZeg->setText(QStringLiteral("x"));
    s->txtExs->setText(QStringLiteral(" 0 "));
    EXPECT_FALSE(s->chkNama->isEnabled());
    s->txtFrom->setText(kit::zeroPadded(s->txtFrom->text(), 5)); // as when the box loses the focus
    boxes.shown.clear();
    s->cmdF12->click();
    EXPECT_FALSE(chartShown);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("ｴﾗｰ53:TAVYP28Xがありません"));
    EXPECT_TRUE(s->isVisible()); // the launcher stays until the writer is installed
    const std::optional<tav::JobRequestRecord> req = tav::SP_OpenJobRequest(tav::JobLayout::Workbook);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->field(1), QStringLiteral("TAVYP04"));
    EXPECT_EQ(req->field(2), QStringLiteral("EXC"));
    EXPECT_EQ(req->field(3), QStringLiteral("OUT"));
    EXPECT_EQ(req->field(5), QStringLiteral("00003"));
    EXPECT_EQ(req->field(8), QStringLiteral("99999"));
    EXPECT_EQ(req->field(14), QStringLiteral("6"));
    EXPECT_EQ(req->field(15), QStringLiteral("x"));
    EXPECT_EQ(req->field(22), QStringLiteral("0"));
    EXPECT_EQ(req->field(34), QStringLiteral("1"));
    EXPECT_EQ(req->field(35), inst.dir.path() + QStringLiteral("/結果_メール有効率.XLS"));
    const CampaignLauncherSettings saved = *readCampaignLauncherSettings(launcherSettingsPath(QStringLiteral("TAVYP04")));
    EXPECT_EQ(saved.reportNumber, QStringLiteral("08"));
    EXPECT_EQ(saved.toNumber, QStringLiteral("99999"));
    EXPECT_EQ(saved.hyperlink, QStringLiteral("1"));
    EXPECT_EQ(saved.outputBook, inst.dir.path() + QStringLiteral("/結果.xls"));

    // The databases are open again: the memo lookups work after the stay.
    s->Command3->click();
    EXPECT_EQ(s->lblFrmmemo->text(), QStringLiteral("未登録"));
    s->txtFrom->setText(QStringLiteral("00005"));
    s->Command1->click();
    EXPECT_EQ(s->lblFrmmemoA->text(), QStringLiteral("夏の案内"));
    delete s;
    excel::setChartOptionsRunner({});
}
