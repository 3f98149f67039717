// The condition screen in the analysis programs: Esc after "設定" keeps the
// conditions the run will work on.
#include "analysis/decile/analysisscreens.h"
#include "analysis/rfm/rfmforms.h"

#include "common/msgbox.h"
#include "data/tests/fixture.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace analysis;

TEST(AnalysisConditions, SettingsThenEscKeepsTheConditionsTakenBefore)
{
    DataInstallation inst;
    msgbox::Recorder boxes;
    RfmProgram *program = StartRfmAnalysis();
    RfmParameterScreen *p = program->first();
    p->imdPinRai_F->setNumber(20260101);
    p->imdPinRai_T->setNumber(20261215);
    p->imdKijyun->setNumber(20261215);
    ConditionHost &host = *program->host;
    // The last run's conditions taken back and accepted with F12 ...
    selection::ConditionRecord last = selection::ResetConditions(selection::ConditionRecord());
    last[4] = "3"; // women only
    last[5] = "2";
    selection::SP_WriteConditionFile(inst.work + "TAVFP80.KQX", last);
    QTest::mouseClick(p->frames.cmdMae, Qt::LeftButton);
    ASSERT_TRUE(selection::conditionScreen()->isVisible()) << boxes.lastText().toStdString();
    selection::ConfirmConditionScreen();
    ASSERT_TRUE(p->isVisible());
    const selection::ConditionRecord taken = host.conditions;
    ASSERT_EQ(taken[5], "2");
    // ... then "設定" and Esc on the condition screen.
    QTest::mouseClick(p->frames.cmdNew, Qt::LeftButton);
    ASSERT_TRUE(selection::conditionScreen()->isVisible());
    selection::CancelConditionScreen();
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(host.conditions == taken);
    EXPECT_TRUE(selection::conditionScreenRecord() == host.conditions);
    selection::resetConditionModule();
}
