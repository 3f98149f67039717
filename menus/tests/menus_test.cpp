/*
 * Tests three parts of the menus without starting a menu program: the parameter record a menu
 * keeps between runs, the marking of its items, and the lines about timed sending. The parameter
 * test goes through a real file in a temporary folder, and the marking test works on bare widgets
 * told apart by object name and tabIndex property. The status tests hand
 * computeScheduledSendStatus lambdas as its sources, so each state can be set up without database
 * or sender, and applyScheduledSendStatus is tried on two labels.
 */
#include "menus/menuparams.h"
#include "menus/sendstatus.h"
#include "common/context.h"
#include "common/testsupport/testsupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(MenuParameters, FirstRunStoresAndKeepsForeignBytes)
{
    QTemporaryDir dir;
    tav::resetContext();
    // The parameter path is built from the work folder in the context, so the folder has to be set
    // before the path is asked for.
    tav::ctx().settings.workFolder = dir.path() + "/";
    const QString path = menuParameterPath("TAVM010");
    EXPECT_EQ(path, dir.path() + "/TAVM010.PRM");
    // Nothing has been written yet: a missing file reads as item 0 and kind 0, and kind 0 stands
    // for background 2.
    MenuParameterRecord first = loadMenuParameters(path);
    EXPECT_EQ(first.lastItem, 0);
    EXPECT_EQ(first.menuKind, 0);
    EXPECT_EQ(pictureBackgroundOf(first.menuKind), 2);

    // A file full of 'z' shows up any byte that saving touches beyond its own fields.
    QByteArray seeded(256, 'z');
    ASSERT_TRUE(tavtest::writeAll(path, seeded));
    ASSERT_TRUE(saveMenuParametersAtLaunch(path, {12, 3}));
    QByteArray bytes = tavtest::readAll(path);
    // Item 12 takes three digits and kind 3 takes one, giving "012" + "3"; the other 252 of the
    // 256 bytes must survive.
    EXPECT_EQ(bytes.left(4), QByteArray("0123"));
    EXPECT_EQ(bytes.mid(4), QByteArray(252, 'z'));

    // Leaving a menu rewrites the kind alone, so item 12 from the launch is still there
    // afterwards.
    ASSERT_TRUE(saveMenuKindAtExit(path, 7)); // Esc from the classic menu
    MenuParameterRecord again = loadMenuParameters(path);
    EXPECT_EQ(again.lastItem, 12);
    EXPECT_EQ(again.menuKind, 7);
    EXPECT_TRUE(isClassicMenu(again.menuKind));

    // Neither "x5 " nor "?" is a number, so both fields fall back to 0; the 5 inside the first is
    // not picked out.
    ASSERT_TRUE(tavtest::writeAll(path, QByteArray("x5 ?") + QByteArray(252, ' ')));
    MenuParameterRecord odd = loadMenuParameters(path);
    EXPECT_EQ(odd.lastItem, 0);
    EXPECT_EQ(odd.menuKind, 0);
}

TEST(MenuParameters, MarksAndHighlightsItems)
{
    QWidget form;
    auto *a = new QLabel("A", &form);
    a->setObjectName("cmdA");
    a->setProperty("tabIndex", 1);
    auto *b = new QLabel("B", &form);
    b->setObjectName("cmdB");
    b->setProperty("tabIndex", 2);
    auto *en = new QLabel("maker", &form);
    en->setObjectName("shpEn");
    // Hidden first, so that the later visibility check proves the highlight showed it.
    en->hide();
    // The 2 is matched with the tabIndex property, which picks cmdB.
    SP_MarkLastItemPicture(&form, 2);
    EXPECT_TRUE(b->font().bold());
    EXPECT_EQ(b->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_FALSE(a->font().bold());

    SP_HighlightHoveredItem(&form, "cmdA");
    EXPECT_EQ(a->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_NE(b->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(b->font().bold()); // the emphasis keeps its bold font
    // The form itself is never shown, so isVisible() would be false here; isVisibleTo asks only
    // about the label's own state.
    EXPECT_TRUE(en->isVisibleTo(&form));

    QWidget classic;
    auto *c1 = new QPushButton("1", &classic);
    c1->setObjectName("cmd1");
    c1->setProperty("tabIndex", 4);
    classic.show();
    SP_MarkLastItemClassic(&classic, 4);
    EXPECT_TRUE(c1->font().bold());
    EXPECT_EQ(classic.focusWidget(), c1);
}

TEST(ScheduledSendStatus, LinesFollowTheSendingState)
{
    // In the "END" row the second entry is the earlier one, so 2011/01/31 15:30 is announced
    // although 2011/02/01 stands first in the list.
    struct Case {
        QString state; qint16 running; qint32 retry; QStringList waiting;
        bool js; QString jsText; bool er; QString erText;
    } cases[] = {
        {"MTI", 1, 0, {}, true, "時刻指定送信にてメール送信中", false, ""},
        {"MTI", 0, 0, {}, true, "時刻指定送信処理待ち中", false, ""},
        {"LER", 0, 3, {"2,1,0001,2011/01/01,10:00"}, true, "", true, "接続エラー発生中 再試行 3回目"},
        {"END", 0, 0, {"2,1,0001,2011/02/01,10:00,x", "2,2,0001,2011/01/31,15:30,y"}, true, "", true,
         "次回送信予定:2011/01/31 15:30"},
        {"NRN", 1, 5, {"2,1,0001,2011/01/01,10:00"}, false, "", false, ""},
        {"   ", 0, 0, {}, false, "", false, ""},
        {"DNS", 0, 0, {}, true, "", false, ""},
    };
    for (const auto &c : cases) {
        int retryReads = 0;
        ScheduledSendSources src{[&] { return c.state; }, [&] { return c.running; },
                                 [&] { ++retryReads; return c.retry; }, [&] { return c.waiting; }};
        ScheduledSendStatus st = computeScheduledSendStatus(src);
        EXPECT_EQ(st.jsVisible, c.js) << c.state.toStdString();
        // An empty jsText in a row means the text is not compared, only the visibility.
        if (!c.jsText.isEmpty()) {
            EXPECT_EQ(st.jsText, c.jsText);
        }
        EXPECT_EQ(st.jsTextChanged, c.state == "MTI");
        EXPECT_EQ(st.erVisible, c.er) << c.state.toStdString();
        EXPECT_EQ(st.erText, c.erText);
        // The retry count is read once when the line shows and not at all otherwise: the "NRN" row
        // has 5 retries and expects 0 reads.
        EXPECT_EQ(retryReads, c.js ? 1 : 0);
    }
}

// An entry left running with neither the dispatcher nor a sender alive: the
// lines say that timed sending has stopped and how to recover it, whatever the
// state the dead programs left. A dispatcher that died while an entry waits
// ("MTI"), or timed sending ended ("NRN": the recovery, a forced end, the
// last retry) with an entry still waiting, is a stop as well, restarted by F12
// of the timed-send list; in the other states a finishing sender moves the
// chain on. Both name the way to the button by the captions the shop clicks.
TEST(ScheduledSendStatus, AStalledChainIsToldAsAStop)
{
    const QString recover = "「メール送信」→「F4:時刻指定送信の起動」の「処理の復旧」で復旧してください。";
    const QString restart = "「メール送信」→「F4:時刻指定送信の起動」の「F12:実行/状態変更」で再開してください。";
    for (const QString state : {"MTI", "END", "LER", "REC", "NRN"}) {
        for (const bool stalled : {false, true}) {
            for (const bool waitStopped : {false, true}) {
                SCOPED_TRACE(state.toStdString() + (stalled ? " stalled" : "") + (waitStopped ? " wait stopped" : ""));
                ScheduledSendSources src{[&] { return state; }, [] { return qint16(0); }, [] { return qint32(2); },
                                         [] { return QStringList{"2,1,0001,2011/01/01,10:00"}; },
                                         [&] { return stalled; }, [&] { return waitStopped; }};
                const ScheduledSendStatus st = computeScheduledSendStatus(src);
                // A stalled chain counts in every state, a stopped wait only in "MTI" and "NRN".
                const bool stop = stalled || (waitStopped && (state == "MTI" || state == "NRN"));
                if (stop) {
                    EXPECT_TRUE(st.jsVisible);
                    EXPECT_TRUE(st.jsTextChanged);
                    EXPECT_EQ(st.jsText, "時刻指定送信が停止しています。");
                    EXPECT_TRUE(st.erVisible);
                    // With both flags set the recovery text wins over the restart text.
                    EXPECT_EQ(st.erText, stalled ? recover : restart);
                } else if (state == "NRN") {
                    EXPECT_FALSE(st.jsVisible); // nothing waits for the chain
                    EXPECT_FALSE(st.erVisible);
                } else {
                    EXPECT_TRUE(st.jsVisible);
                    EXPECT_TRUE(st.erVisible);
                    EXPECT_EQ(st.jsText, state == "MTI" ? "時刻指定送信処理待ち中" : "");
                    // Two retries take precedence over the waiting entry: "END" with 0 retries
                    // names the next sending time in the test above.
                    EXPECT_EQ(st.erText, "接続エラー発生中 再試行 2回目");
                }
            }
        }
    }
}

TEST(ScheduledSendStatus, LabelsKeepTheirTextOnFinishedStates)
{
    QLabel js("時刻指定送信稼働中"), er("時刻指定送信稼働中");
    applyScheduledSendStatus({true, true, "時刻指定送信処理待ち中", false, ""}, &js, &er);
    // The second false is jsTextChanged: the empty text must not replace what the first call
    // wrote.
    applyScheduledSendStatus({true, false, "", false, ""}, &js, &er);
    EXPECT_EQ(js.text(), "時刻指定送信処理待ち中");
    EXPECT_TRUE(er.isHidden());
}
