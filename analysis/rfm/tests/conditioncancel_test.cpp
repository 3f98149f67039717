// The condition screen in the analysis programs: Esc after "設定" keeps the
// conditions the run will work on.
#include "analysis/decile/analysisscreens.h"
#include "analysis/rfm/rfmforms.h"

#include "common/msgbox.h"
#include "data/tests/fixture.h"
#include "selection/tests/settingsesc.h"

#include <QPushButton>

using namespace analysis;

TEST(AnalysisConditions, SettingsThenEscKeepsTheConditionsTakenBefore)
{
    DataInstallation inst;
    msgbox::Recorder boxes;
    RfmProgram *program = StartRfmAnalysis();
    RfmParameterScreen *p = program->first();
    // The range ends on the base date itself, the latest end checkBaseDate accepts.
    p->imdPinRai_F->setNumber(20260101);
    p->imdPinRai_T->setNumber(20261215);
    p->imdKijyun->setNumber(20261215);
    ConditionHost &host = *program->host;
    settingsesc::takeBackWomenOnly(inst.work + "TAVFP80.KQX", p->frames.cmdMae);
    ASSERT_TRUE(boxes.shown.isEmpty()) << boxes.lastText().toStdString();
    // Proves that the condition taken back is in place; without it the Esc check below would have
    // nothing to lose.
    ASSERT_EQ(host.conditions[5], "2");
    // The lambda reads the host afresh at each call, so it returns the conditions as they stand
    // then.
    settingsesc::expectSettingsThenEscKeeps(p, p->frames.cmdNew, [&host] { return host.conditions; });
    selection::resetConditionModule();
}
