// The point-customer launcher: its settings record, the writer and book name
// of the chosen report, and F12 that extracts the customers of the last-visit
// period and leaves the job request, the member list and the settings for the
// writer.
#include "workbooks/launcher.h"
#include "workbooks/contentlauncherform.h"
#include "workbooks/pointlauncherform.h"

#include "common/codec.h"
#include "common/testsupport/testsupport.h"

#include "common/endprogram.h"
#include "common/msgbox.h"
#include "common/widgets.h"
#include "data/records.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "excel/chartoptions.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"
#include "selection/memberlist.h"
#include "selection/tests/settingsesc.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace workbooks;

TEST(Launcher, BookNameOfTheChosenReport)
{
    const struct {
        const char *typed, *report;
        bool add;
        const char *book;
    } cases[] = {
        {"D:\\集計\\売上.xls", "ポイント顧客日別", true, "D:\\集計\\売上_ポイント顧客日別.XLS"},
        {" D:\\集計\\売上.xls ", "ポイント顧客曜日別", true, "D:\\集計\\売上_ポイント顧客曜日別.XLS"},
        {"D:\\集計\\売上_ポイント顧客日別.XLS", "ポイント顧客日別", true, "D:\\集計\\売上_ポイント顧客日別.XLS"},
        {"/home/a/売上", "ポイント顧客月別", true, "/home/a/売上_ポイント顧客月別"},
        {"/home/a/売上.xls", "ポイント顧客月別", false, "/home/a/売上.xls"},
        {"/home/a/売上.xls", "", true, "/home/a/売上.xls"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outputBookName(QString::fromUtf8(c.typed), QString::fromUtf8(c.report), c.add),
                  QString::fromUtf8(c.book))
            << c.typed;
    EXPECT_EQ(findReport(pointLauncherReports(), 4)->writer, QStringLiteral("TAVYP04X"));
    EXPECT_EQ(findReport(pointLauncherReports(), 1), nullptr);
}

TEST(Launcher, SettingsRecordRoundTripAndFirstStart)
{
    DataInstallation inst(false);
    const QString path = launcherSettingsPath(QStringLiteral("TAVYP02"));
    const std::optional<PointLauncherSettings> fresh = readPointLauncherSettings(path);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_TRUE(fresh->outputBook.isEmpty());
    EXPECT_TRUE(fresh->lastDm.isEmpty());
    EXPECT_NE(fresh->zeroDay, QStringLiteral("1"));

    PointLauncherSettings s;
    s.reportNumber = QStringLiteral("04");
    s.visitFrom = QStringLiteral("20100101");
    s.visitTo = QStringLiteral("20101231");
    s.months = QStringLiteral("12");
    s.zeroDay = QStringLiteral("1");
    s.rawData = QStringLiteral("1");
    s.outputBook = QStringLiteral("/分析/顧客.xls");
    s.lastDm = QStringLiteral("00012");
    s.lastMail = QStringLiteral("12a");
    ASSERT_TRUE(writePointLauncherSettings(path, s));
    EXPECT_EQ(QFileInfo(path).size(), LauncherSettingsLength);
    const PointLauncherSettings back = *readPointLauncherSettings(path);
    EXPECT_EQ(back.reportNumber, s.reportNumber);
    EXPECT_EQ(back.visitTo, s.visitTo);
    EXPECT_EQ(back.months, s.months);
    EXPECT_EQ(back.rawData, s.rawData);
    EXPECT_EQ(back.outputBook, s.outputBook);
    EXPECT_EQ(back.lastDm, s.lastDm);
    EXPECT_EQ(back.lastMail, QString()); // not five digits
}

TEST(Launcher, F12ExtractsThePeriodAndHandsTheJobToTheWriter)
{
    DataInstallation inst;
    for (const auto &[number, last] : {std::pair{"0000001", "20100510"}, {"0000002", "20090101"}}) {
        CustomerRecord r = SP_ClearCustomerRecord();
        r.M1KaiBan = QString::fromLatin1(number);
        r.M1SakHby = QString::fromLatin1(last);
        Statement st = inst.db().prepare(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(st, r);
        st.exec();
    }
    msgbox::Recorder boxes;
    excel::setChartOptionsRunner([](excel::Frm_excelGopt &d) { d.cmdF12->click(); });
    SP_PointLauncherMain();
    PointLauncherScreen *s = pointLauncherScreen();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->imdPinRai_F->number(), 20000101); // first start
    EXPECT_EQ(s->imdPinRai_T->number(), 20300101);
    EXPECT_TRUE(s->optPrnSybT_B->isChecked());
    EXPECT_EQ(s->selectedReport(), 0);

    s->imdPinRai_F->setNumber(20100101);
    s->imdPinRai_T->setNumber(20101231);
    for (int i : {2, 2}) { // a second click keeps the report chosen
        QTest::mouseClick(s->optPrnSybt[i], Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(s->optPrnSybt[i]->isChecked());
    }
    EXPECT_FALSE(s->optPrnSybt_A->isEnabled());
    EXPECT_TRUE(s->optPrnSybT_B->isChecked());
    s->chkAddFuka->setChecked(true);
    s->txtOtFname->setText(inst.dir.path() + QStringLiteral("/顧客.xls"));
    bool ended = false;
    try {
        s->SP_RunPointCustomerLauncher();
    } catch (const EndProgram &) {
        ended = true; // the writer is not in this test's program folder
    }
    EXPECT_TRUE(ended);
    const QList<selection::MemberListRecord> members = selection::readMemberList(inst.work + QStringLiteral("TAVYP02.KEY"));
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members.first().memberNumber, QStringLiteral("0000001"));
    const std::optional<tav::JobRequestRecord> req = tav::SP_OpenJobRequest(tav::JobLayout::Workbook);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->field(1), QStringLiteral("TAVYP02"));
    EXPECT_EQ(req->field(2), QStringLiteral("EXC"));
    EXPECT_EQ(req->field(5), inst.work + QStringLiteral("TAVYP02.KEY"));
    EXPECT_EQ(req->field(13), QStringLiteral("2"));
    EXPECT_EQ(req->field(34), QStringLiteral("0"));
    EXPECT_EQ(req->field(35), inst.dir.path() + QStringLiteral("/顧客_ポイント顧客月別.XLS"));
    const PointLauncherSettings saved = *readPointLauncherSettings(launcherSettingsPath(QStringLiteral("TAVYP02")));
    EXPECT_EQ(saved.reportNumber, QStringLiteral("02"));
    EXPECT_EQ(saved.visitFrom, QStringLiteral("20100101"));
    const selection::ConditionRecord kqx = selection::SP_ReadConditionFile(inst.work + QStringLiteral("TAVYP02.KQX"));
    EXPECT_EQ(kqx[47], QStringLiteral("3"));
    EXPECT_EQ(kqx[49], QStringLiteral("20101231"));

    // A period nobody visited in: the message, no new request.
    QFile::remove(tav::jobRequestPath());
    SP_OpenDatabases(); // the hand-over closed them
    s->imdPinRai_F->setNumber(20200101);
    s->imdPinRai_T->setNumber(20200131);
    s->SP_RunPointCustomerLauncher();
    EXPECT_EQ(boxes.lastText(), noHitsMessage());
    EXPECT_FALSE(QFile::exists(tav::jobRequestPath()));
    delete s;
    selection::resetConditionModule();
    excel::setChartOptionsRunner({});
}

TEST(ContentLauncher, SettingsFirstStartReportOptionsAndF12)
{
    DataInstallation inst;
    {
        CustomerRecord r = SP_ClearCustomerRecord();
        r.M1KaiBan = QStringLiteral("0000001");
        Statement st = inst.db().prepare(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(st, r);
        st.exec();
    }
    msgbox::Recorder boxes;
    SP_ContentLauncherMain();
    ContentLauncherScreen *s = contentLauncherScreen();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->selectedReport(), 1);
    EXPECT_EQ(s->txtExs->text(), QStringLiteral("250"));
    EXPECT_FALSE(s->txtExs->isEnabled());
    EXPECT_FALSE(s->chkNama->isEnabled());
    s->optPrnSybt[2]->setChecked(true);
    EXPECT_TRUE(s->chkNama->isEnabled());

    // Report 2 with 0 sheets: the range message and nothing else, buttons alike.
    s->txtExs->setText(QStringLiteral("0"));
    s->cmdNew->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("１～９９９の範囲で指定してください"));
    s->SP_ContentLauncherRun();
    EXPECT_FALSE(QFile::exists(tav::jobRequestPath()));

    // Report 3 passes whatever the sheets say; slot 22 carries the text.
    s->optPrnSybt[3]->setChecked(true);
    s->chkNama->setChecked(true); // disabled now, but its value goes on
    s->chkAddFuka->setChecked(true);
    s->txtOtFname->setText(inst.dir.path() + QStringLiteral("/顧客.xls"));
    try {
        s->SP_ContentLauncherRun();
    } catch (const EndProgram &) {
    }
    const std::optional<tav::JobRequestRecord> req = tav::SP_OpenJobRequest(tav::JobLayout::Workbook);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->field(1), QStringLiteral("TAVYP01"));
    EXPECT_EQ(req->field(22), QStringLiteral("0"));
    EXPECT_EQ(req->field(34), QStringLiteral("1"));
    EXPECT_EQ(req->field(35), inst.dir.path() + QStringLiteral("/顧客_ポイント顧客購買履歴.XLS"));
    EXPECT_EQ(selection::readMemberList(inst.work + QStringLiteral("TAVYP01.KEY")).size(), 1);

    // The settings record: fixed fields, then the book from byte 9.
    const QByteArray bytes = tavtest::readAll(launcherSettingsPath(QStringLiteral("TAVYP01")));
    EXPECT_EQ(bytes.left(6), QByteArray("0310  "));
    EXPECT_EQ(codec::fromSjis(bytes.mid(9, 255)).trimmed(), inst.dir.path() + QStringLiteral("/顧客.xls"));
    const ContentLauncherSettings back = *readContentLauncherSettings(launcherSettingsPath(QStringLiteral("TAVYP01")));
    EXPECT_EQ(back.reportNumber, QStringLiteral("03"));
    EXPECT_EQ(back.sheetsPerBook, QStringLiteral("0  ")); // shown as 250 at the next start
    EXPECT_EQ(back.addReportName, QStringLiteral("1"));
    delete s;
    selection::resetConditionModule();
}

TEST(ContentLauncher, SettingsThenEscKeepsTheConditionsTakenBefore)
{
    DataInstallation inst;
    msgbox::Recorder boxes;
    SP_ContentLauncherMain();
    ContentLauncherScreen *s = contentLauncherScreen();
    ASSERT_TRUE(s);
    settingsesc::takeBackWomenOnly(s->conditionPath(), s->cmdMae);
    ASSERT_EQ(s->conditions[5], "2");
    settingsesc::expectSettingsThenEscKeeps(s, s->cmdNew, [s] { return s->conditions; });
    delete s;
    selection::resetConditionModule();
}
