// The auto-sender's status window offscreen: its lines read whole and its
// controls stand clear of one another.
#include "email/autosendform.h"
#include "common/testsupport/layoutcheck.h"

#include <QApplication>
#include <QListWidget>
#include <gtest/gtest.h>

TEST(AutoSendWindow, EveryLineOfTheRunReadsWhole)
{
    email::FRM_TAVL2001 w;
    w.List2->addItems({"***自動送信処理開始 2026/12/24 10:00:00 ***",
                       "送信未確認（前回の送信が途中で終わりました。届いたかご確認ください）：00001 0000012",
                       "0001:送信OK 2026/12/24 10:00:05 0000012 山田　花子 hanako.yamada.family@example-provider.ne.jp"});
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(tavtest::cutListLines(w.List2).join('\n').toStdString(), "");
    EXPECT_EQ(tavtest::layoutFaultText(&w), "");
}
