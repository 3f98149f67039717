#pragma once
// What every program that hosts the condition screen must keep: conditions
// taken back with "前条件に戻す" and accepted with F12 stay in force when the
// screen is looked at again with "設定" and left with Esc, and the screen
// shows the conditions a run will use.
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"

#include <QAbstractButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace settingsesc {

// The last run's conditions (women only) written to the host's file, taken
// back with its button and accepted with F12.
inline void takeBackWomenOnly(const QString &lastRunFile, QAbstractButton *previous)
{
    selection::ConditionRecord last = selection::ResetConditions(selection::ConditionRecord());
    last[4] = "3";
    last[5] = "2";
    selection::SP_WriteConditionFile(lastRunFile, last);
    QTest::mouseClick(previous, Qt::LeftButton);
    ASSERT_TRUE(selection::conditionScreen()->isVisible());
    selection::ConfirmConditionScreen();
}

inline void expectSettingsThenEscKeeps(QWidget *host, QAbstractButton *settings,
                                       const std::function<selection::ConditionRecord()> &conditions)
{
    ASSERT_TRUE(host->isVisible());
    const selection::ConditionRecord before = conditions();
    QTest::mouseClick(settings, Qt::LeftButton);
    ASSERT_TRUE(selection::conditionScreen()->isVisible());
    selection::CancelConditionScreen();
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(conditions() == before);
    EXPECT_TRUE(selection::conditionScreenRecord() == conditions()); // what the screen shows is what runs
}

} // namespace settingsesc
