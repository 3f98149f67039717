// The option screens TAVP010 and TAVP020: their parameter files, the period
// check, the extraction with the job it writes, and the screens themselves.
#include "reports/contentoptions.h"
#include "reports/contentoptionsform.h"
#include "reports/pointoptions.h"
#include "reports/pointoptionsform.h"
#include "reports/tests/reportfixture.h"

#include "common/frame.h"
#include "common/msgbox.h"
#include "common/textutil.h"
#include "common/testsupport/layoutcheck.h"
#include "common/testsupport/testsupport.h"
#include "common/widgets.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"
#include "selection/memberlist.h"
#include "selection/tests/settingsesc.h"

#include <QLabel>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace reporttest;

namespace {

void addMembers(Database &db)
{
    CustomerRecord a = customer("0000001", "顧客一"), b = customer("0000002", "顧客二");
    a.M1SakHby = "20240310";
    b.M1SakHby = "20230101";
    addCustomer(db, a);
    addCustomer(db, b);
}

selection::ConditionRecord noConditions()
{
    selection::ConditionRecord c = selection::ResetConditions(selection::ConditionRecord());
    c[0] = selection::ConditionVersionTag;
    return c;
}

} // namespace

TEST(ContentOptions, ParameterFileDefaultsAndLayout)
{
    DataInstallation inst;
    const QString path = inst.work + "TAVP010.PRM";
    const reports::ContentPrintChoices first = reports::SP_ContentAnalysisLoadSettings(path);
    EXPECT_EQ(first.report, 1);
    EXPECT_EQ(first.sort, 1);
    EXPECT_FALSE(first.ascending); // an empty file reads as "降順"
    EXPECT_FALSE(first.line2 || first.line3 || first.line4);
    EXPECT_TRUE(QFile::exists(path));
    reports::ContentPrintChoices c;
    c.report = 3;
    c.sort = 12;
    c.ascending = true;
    c.line3 = true;
    ASSERT_TRUE(reports::SP_ContentAnalysisSaveSettings(path, c));
    const QByteArray bytes = tavtest::readAll(path);
    EXPECT_EQ(bytes.size(), 2560);
    EXPECT_EQ(bytes.left(8), "03121010");
    const reports::ContentPrintChoices back = reports::SP_ContentAnalysisLoadSettings(path);
    EXPECT_EQ(back.report, 3);
    EXPECT_EQ(back.sort, 12);
    EXPECT_TRUE(back.ascending && back.line3 && !back.line2 && !back.line4);
    EXPECT_EQ(reports::SP_ContentAnalysisReportProgram(5), "TAVP520P");
}

TEST(PointOptions, ParameterFileAndPeriodCheck)
{
    DataInstallation inst;
    const QString path = inst.work + "TAVP020.PRM";
    const reports::PointAnalysisChoices first = reports::SP_PointAnalysisLoadSettings(path);
    EXPECT_EQ(first.report, 2); // the month report first
    EXPECT_EQ(first.from, 20000101);
    EXPECT_EQ(first.to, 20300101);
    EXPECT_FALSE(first.skipZeroDays);
    reports::PointAnalysisChoices c;
    c.report = 4;
    c.skipZeroDays = true;
    c.from = 20240301;
    c.to = 0; // an empty field
    c.months = "3";
    ASSERT_TRUE(reports::SP_PointAnalysisSaveSettings(path, c));
    const QByteArray bytes = tavtest::readAll(path);
    EXPECT_EQ(bytes.size(), 2560);
    // Twenty bytes of fields, then the record's zero fill.
    EXPECT_EQ(bytes.left(22), QByteArray("04\x08\x00" "20240301\x00\x00\x01\x00" "3\x01\x00" "1\x00\x00", 22));
    const reports::PointAnalysisChoices back = reports::SP_PointAnalysisLoadSettings(path);
    EXPECT_EQ(back.report, 4);
    EXPECT_EQ(back.from, 20240301);
    EXPECT_EQ(back.to, 20300101); // empty at the save: the default at the next start
    EXPECT_EQ(back.months, "3");
    EXPECT_TRUE(back.skipZeroDays);

    struct { int from, to; QString status, message; reports::PeriodCheck::Field field; } checks[] = {
        {0, 20240101, "NG", QStringLiteral("省略できません"), reports::PeriodCheck::Field::From},
        {20240101, 0, "NG", QStringLiteral("省略できません"), reports::PeriodCheck::Field::To},
        {20240201, 20240101, "NG", QStringLiteral("範囲の指定が間違っています。"), reports::PeriodCheck::Field::From},
        {20240101, 20240101, "OK", "", reports::PeriodCheck::Field::None},
    };
    for (const auto &k : checks) {
        const reports::PeriodCheck r = reports::SP_PointAnalysisValidate(k.from, k.to);
        EXPECT_EQ(r.status, k.status) << k.from;
        EXPECT_EQ(r.message, k.message);
        EXPECT_EQ(r.field, k.field);
    }
}

TEST(ReportOptions, ExtractionWritesTheListAndTheJob)
{
    ReportInstallation inst;
    tav::ctx().settings.outputPort = "PR2";
    tav::ctx().settings.outputTarget = "PDF";
    addMembers(inst.db());
    reports::ContentPrintChoices c;
    c.report = 2;
    c.sort = 8;
    c.line4 = true;
    const reports::OptionRun r = reports::SP_ContentAnalysisRun(inst.db(), "LPT", c, noConditions());
    ASSERT_EQ(r.status, "OK") << r.message.toStdString();
    EXPECT_EQ(r.program, "TAVP410P");
    const QStringList expected = {"TAVP010", "PR2", "OUT", "PDF", inst.work + "TAVP010.KEY", "", "08", "2", "",
                                  "", "", "", "", "", "", "0", "0", "1", "", "", "", "", ""};
    EXPECT_EQ(r.job.fields(), expected);
    EXPECT_EQ(selection::readMemberList(inst.work + "TAVP010.KEY").size(), 2);

    // The period of the point screen selects by the last visit.
    reports::PointAnalysisChoices p;
    p.report = 4;
    p.skipZeroDays = true;
    const selection::ConditionRecord period = reports::withPeriod(noConditions(), 20240301, 20240331, "1");
    EXPECT_EQ(period[47], "3");
    const reports::OptionRun point = reports::SP_PointAnalysisRun(inst.db(), "SCR", p, period);
    ASSERT_EQ(point.status, "OK");
    EXPECT_EQ(point.program, "TAVP140P");
    EXPECT_EQ(point.job.fields().mid(0, 9),
              QStringList({"TAVP020", "SCR", "OUT", "PDF", inst.work + "TAVP020.KEY", "", "", "", "1"}));
    EXPECT_EQ(point.job.fields().mid(9), QStringList(14, QString()));
    const auto members = selection::readMemberList(inst.work + "TAVP020.KEY");
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0].memberNumber, "0000001");

    // Nobody in the period: the message, and the previous list is gone.
    const reports::OptionRun none =
        reports::SP_PointAnalysisRun(inst.db(), "SCR", p, reports::withPeriod(noConditions(), 20250101, 20250131, ""));
    EXPECT_EQ(none.status, "NG");
    EXPECT_EQ(none.message, QStringLiteral("抽出件数が０件です\r抽出条件を見直してください"));
    EXPECT_TRUE(selection::readMemberList(inst.work + "TAVP020.KEY").isEmpty());
}

TEST(ReportOptions, TheCustomerContentScreen)
{
    ReportInstallation inst;
    tav::setProgramFolder(inst.work); // no report program here: starting one says so
    addMembers(inst.db());
    reports::SP_StartContentAnalysis();
    reports::ContentOptionsScreen *s = reports::contentOptionsScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->objectName(), "FRM_TAVP0101");
    EXPECT_TRUE(s->windowTitle().startsWith("(TAVP0101) "));
    for (const char *name : {"optPrnSybt_1", "optPrnSybt_5", "optPrnJyun_14", "optSjyun1", "optSjyun2", "chk2", "chk4",
                             "cmdNew", "cmdMae", "cmdDM", "cmdEL", "List1", "cmdF7", "cmdF12", "cmdEsc", "stb_Guaid", "Label6"})
        EXPECT_NE(s->findChild<QWidget *>(name), nullptr) << name;
    EXPECT_NE(s->findChild<QWidget *>("pnlOUT")->findChild<QLabel *>("Label2"), nullptr);
    EXPECT_NE(s->findChild<QWidget *>("pnlDEBUG")->findChild<QLabel *>("Label4"), nullptr);
    // first start: option 1, 会員番号, descending, boxes empty and enabled
    EXPECT_TRUE(s->optPrnSybt[1]->isChecked());
    EXPECT_TRUE(s->optPrnJyun[1]->isChecked());
    EXPECT_TRUE(s->optSjyun2->isChecked());
    EXPECT_TRUE(s->chk2->isEnabled());
    s->chk3->setChecked(true);
    QTest::mouseClick(s->optPrnSybt[3], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(s->chk3->isEnabled());
    EXPECT_TRUE(s->chk3->isChecked()); // disabled, kept and sent all the same
    s->optPrnJyun[10]->setChecked(true);
    {
        // Conditions of the last run taken back, then the condition screen
        // cancelled: the conditions from before the button return.
        selection::ConditionRecord last = noConditions();
        last[47] = "3";
        last[48] = "20240301";
        last[49] = "20240331";
        selection::SP_WriteConditionFile(inst.work + "TAVP010.KQX", last);
        const selection::ConditionRecord before = s->conditions;
        QTest::mouseClick(s->cmdMae, Qt::LeftButton);
        EXPECT_FALSE(s->isVisible());
        EXPECT_EQ(s->conditions[48], "20240301");
        EXPECT_EQ(s->source, QStringLiteral("前条件"));
        selection::CancelConditionScreen();
        EXPECT_TRUE(s->isVisible());
        // as the condition screen gives them back (an empty date reads as 0)
        EXPECT_EQ(SP_ToLong(s->conditions[48]), SP_ToLong(before[48]));
        EXPECT_EQ(s->conditions[47], before[47]);
    }
    {
        msgbox::Recorder rec(msgbox::Answer::Cancel);
        QTest::mouseClick(s->cmdF12, Qt::LeftButton);
        EXPECT_EQ(rec.lastText(), QStringLiteral("印刷してもよろしいですか？"));
        EXPECT_EQ(rec.shown.last().icon, msgbox::Icon::Question);
        EXPECT_FALSE(QFile::exists(inst.work + "Fctykn1.SYS"));
    }
    QString ended;
    {
        msgbox::Recorder rec;
        try {
            QTest::mouseClick(s->cmdF7, Qt::LeftButton);
        } catch (const EndProgram &e) {
            ended = e.message();
        }
        // the report program of option 3 was asked for
        EXPECT_TRUE(rec.lastText().contains("TAVP500P") || ended.contains("TAVP500P"))
            << rec.lastText().toStdString() << ended.toStdString();
    }
    const std::optional<tav::JobRequestRecord> job = tav::SP_OpenJobRequest(tav::JobLayout::Report);
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->field(1), "TAVP010");
    EXPECT_EQ(job->field(2), "SCR");
    EXPECT_EQ(job->field(7), "10");
    EXPECT_EQ(job->field(17), "1");
    // the choices were saved for the next start
    const reports::ContentPrintChoices saved = reports::SP_ContentAnalysisLoadSettings(inst.work + "TAVP010.PRM");
    EXPECT_EQ(saved.report, 3);
    EXPECT_EQ(saved.sort, 10);
    EXPECT_TRUE(saved.line3);
    delete s;
    selection::resetConditionModule();
}

TEST(ReportOptions, ThePointCustomerScreen)
{
    ReportInstallation inst;
    tav::setProgramFolder(inst.work);
    addMembers(inst.db());
    tav::ctx().settings.graphMode = "KN";
    reports::SP_StartPointAnalysis();
    reports::PointOptionsScreen *s = reports::pointOptionsScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->objectName(), "FRM_TAVP0201");
    for (const char *name : {"imdPinRai_F", "imdPinRai_T", "cmdSetA", "cmdSetA1", "cmdSetB", "cmdSetD", "cmdSetC",
                             "txtPinRai_X", "updPinRai", "sldPinRai", "cmdPinRai", "Label1", "optPrnSybt_2", "optPrnSybt_6",
                             "optPrnSybt_A", "optPrnSybT_B", "chkKani", "List1", "cmdF7", "cmdF12", "cmdEsc"})
        EXPECT_NE(s->findChild<QWidget *>(name), nullptr) << name;
    EXPECT_NE(s->findChild<QWidget *>("pnlOUT")->findChild<QLabel *>("Label2"), nullptr);
    EXPECT_NE(s->findChild<QWidget *>("pnlDEBUG")->findChild<QLabel *>("Label4"), nullptr);
    EXPECT_EQ(s->imdPinRai_F->number(), 20000101);
    EXPECT_EQ(s->imdPinRai_T->number(), 20300101);
    EXPECT_EQ(s->conditions[48], "20000101"); // the period is in the conditions from the start
    EXPECT_FALSE(s->optPrnSybt_A->isEnabled());
    EXPECT_TRUE(s->chkKani->isChecked());
    // A second click on the chosen report keeps it chosen (the day pair below is a set of its own).
    for (int i : {5, 5, 4, 4}) {
        QTest::mouseClick(s->optPrnSybt[i], Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(s->optPrnSybt[i]->isChecked()) << i;
    }
    EXPECT_TRUE(s->optPrnSybt_A->isEnabled());
    EXPECT_TRUE(s->optPrnSybT_B->isChecked());
    EXPECT_FALSE(tavtest::layoutFaults(s).join('\n').contains("options mixed"));
    {
        msgbox::Recorder rec;
        s->imdPinRai_F->setNumber(20240401);
        s->imdPinRai_T->setNumber(20240301);
        QTest::mouseClick(s->cmdF7, Qt::LeftButton);
        EXPECT_EQ(rec.lastText(), QStringLiteral("範囲の指定が間違っています。"));
        EXPECT_TRUE(s->isVisible());
    }
    s->imdPinRai_F->setNumber(20250101);
    s->imdPinRai_T->setNumber(20250131);
    EXPECT_EQ(s->conditions[48], "20250101"); // a date change goes into the conditions
    {
        msgbox::Recorder rec;
        QTest::mouseClick(s->cmdF7, Qt::LeftButton);
        EXPECT_EQ(rec.lastText(), QStringLiteral("抽出件数が０件です\r抽出条件を見直してください"));
        EXPECT_EQ(rec.shown.last().icon, msgbox::Icon::Critical);
        EXPECT_TRUE(s->isVisible());
    }
    {
        msgbox::Recorder rec; // no caller to go back to in this installation
        try {
            QTest::mouseClick(s->cmdEsc, Qt::LeftButton);
        } catch (const EndProgram &) {
        }
    }
    const reports::PointAnalysisChoices saved = reports::SP_PointAnalysisLoadSettings(inst.work + "TAVP020.PRM");
    EXPECT_EQ(saved.report, 4);
    EXPECT_EQ(saved.from, 20250101);
    EXPECT_EQ(selection::SP_ReadConditionFile(inst.work + "TAVP020.KQX", "P1")[49], "20250131");
    delete s;
    selection::resetConditionModule();
}

TEST(ReportOptions, SettingsThenEscKeepsTheConditionsTakenBefore)
{
    ReportInstallation inst;
    tav::setProgramFolder(inst.work);
    addMembers(inst.db());
    reports::SP_StartContentAnalysis();
    reports::ContentOptionsScreen *s = reports::contentOptionsScreen();
    ASSERT_NE(s, nullptr);
    settingsesc::takeBackWomenOnly(inst.work + "TAVP010.KQX", s->cmdMae);
    ASSERT_EQ(s->conditions[5], "2");
    settingsesc::expectSettingsThenEscKeeps(s, s->cmdNew, [s] { return s->conditions; });
    delete s;
    selection::resetConditionModule();
}
