/*
 * Runs the main menu inside the test process, on the installation the fixture sets up, and checks
 * what it shows, saves and starts. A test logs in, prepares the state files and calls run(), whose
 * steps click and press keys while the menu is open. Values seen by the steps are copied to locals
 * and compared after the menu has ended. Program starts and message boxes are recorded instead of
 * carried out. A second run() in the same test begins from the TAVM010.PRM the first one left,
 * which is how remembered choices are checked.
 */
#include "common/testsupport/layoutcheck.h"
#include "common/panels.h"
#include "menus/mainmenu.h"
#include "menus/menuform.h"
#include "menus/tests/menufixture.h"

#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/switching.h"
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"
#include "common/trim.h"
#include "email/autosendstate.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

ScheduledSendSources realSources()
{
    ScheduledSendSources src;
    src.dispatchState = [] { return SP_ReadDispatchState(); };
    src.autoSendRunning = [] { return SP_IsAutoSendRunning(); };
    src.retryCount = [] { return SP_ReadRetryCount(); };
    src.stalled = [] { return SP_IsTimedSendStalled(); };
    src.waitStopped = [] { return SP_IsTimedSendWaitStopped(); };
    // The schedule path is taken from the context at each call, not when the sources are built.
    // State "2" marks the entries still waiting; others never reach the status line.
    src.waitingEntries = [] {
        return SP_SelectScheduleEntriesByState(SP_LoadSchedule(tav::ctx().paths.sendSchedule), "2");
    };
    return src;
}

// The hooks capture this and write to started, so both must outlive the menu. Keep menu the last
// member: members are destroyed in reverse order, so it goes first.
struct MainMenuTest : ::testing::Test {
    MenuInstallation inst;
    msgbox::Recorder boxes;
    QStringList started;
    mainmenu::Hooks hooks;
    std::unique_ptr<mainmenu::MainMenu> menu;

    void SetUp() override
    {
        ASSERT_TRUE(inst.ok);
        tav::ctx().programCode = mainmenu::ProgramCode;
        // Records the code instead of launching, so started lists in order what the menu asked
        // for, including the return to TAVM000 on Esc.
        hooks.startProgram = [this](const QString &code) { started << code; };
        hooks.statusSources = realSources;
    }
    // Sets the login in the context and in the saved record, so the two agree. Level "1" is
    // refused the data maintenance, TAVM910; level "2" may start it.
    void login(const char *level)
    {
        tav::ctx().login = login::loginRecordFor("USER", level);
        tav::SP_SaveLoginRecord();
    }
    // Runs TAVM010 in this process; steps run once the menu waits. A test whose
    // steps do not end the menu ends it with Esc.
    void run(const std::function<void()> &steps)
    {
        // Each run gets a new menu, so nothing but the files and the context carries over from the
        // run before.
        menu = std::make_unique<mainmenu::MainMenu>(hooks);
        tav::runProgram(mainmenu::ProgramCode, tav::ProgramKind::Menu, [&] {
            menu->start();
            // A zero timer queues the steps for the event loop, so they run after start() has
            // returned and the first form exists.
            QTimer::singleShot(0, steps);
        }, false);
    }
    // Ask again after each switch: thumbnail 7 and the way back change the current form, so a
    // pointer kept from before would name the wrong one.
    mainmenu::Form *form() const { return menu->currentForm(); }
    void choose(const QString &name)
    {
        QWidget *w = form()->findChild<QWidget *>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        // Items are labels on the picture menu and may be push buttons elsewhere, so a button is
        // clicked directly and anything else gets a mouse click.
        if (auto *b = qobject_cast<QPushButton *>(w))
            b->click();
        else
            QTest::mouseClick(w, Qt::LeftButton);
    }
    void clickThumbnail(int index)
    {
        // Each thumbnail has a name of its own.
        QLabel *l = form()->findChild<QLabel *>(QStringLiteral("imgN1_%1").arg(index));
        ASSERT_NE(l, nullptr) << "no thumbnail " << index;
        EXPECT_EQ(l->property("index").toInt(), index);
        QTest::mouseClick(l, Qt::LeftButton);
    }
    QByteArray prm() const { return tavtest::readAll(inst.work("TAVM010.PRM")); }
    void writeState(const char *file, const char *text)
    {
        // State files are filled with blanks to 128 bytes: "END" becomes three letters and 125
        // blanks. Longer text would not be cut.
        ASSERT_TRUE(tavtest::writeAll(inst.work(file), QByteArray(text).leftJustified(128, ' ')));
    }
};

} // namespace

TEST_F(MainMenuTest, FirstRunShowsThePictureMenuWithEveryItem)
{
    login("1");
    QString formName;
    int background = 0;
    QStringList seen;
    bool timerRuns = false;
    int interval = 0;
    run([&] {
        formName = form()->objectName();
        background = form()->background();
        timerRuns = form()->timer()->isActive();
        interval = form()->timer()->interval();
        for (const mainmenu::Item &it : mainmenu::items()) {
            auto *l = form()->findChild<QLabel *>(it.name);
            // An item counts only if it is there, visible and at its own tab position, so one
            // fault makes seen shorter than the item list.
            if (l && l->isVisible() && l->property("tabIndex").toInt() == it.tabIndex)
                seen << l->text();
        }
        EXPECT_TRUE(form()->findChild<QWidget *>("imgHDCopy")->isVisible());
        EXPECT_TRUE(form()->findChild<QWidget *>("lblKaku_M")->isVisible());
        EXPECT_FALSE(form()->findChild<QWidget *>("pnlOUT")->isVisible()); // port LPT
        for (int k = 1; k <= 7; ++k) // seven thumbnails, each with its own name
            EXPECT_EQ(form()->findChildren<QLabel *>(QStringLiteral("imgN1_%1").arg(k)).size(), 1) << k;
        EXPECT_EQ(tavtest::layoutFaultText(form()), "");
        QTest::keyClick(form(), Qt::Key_Escape);
    });
    EXPECT_EQ(formName, "FRM_TAVM0101");
    EXPECT_EQ(background, 2);
    EXPECT_TRUE(timerRuns);
    EXPECT_EQ(interval, 2000);
    EXPECT_EQ(seen.size(), mainmenu::items().size());
    EXPECT_TRUE(seen.contains(QString::fromUtf8("お客様情報登録修正")));
    EXPECT_TRUE(seen.contains(QString::fromUtf8("Ｅｘｃｅｌ出力パック")));
    EXPECT_EQ(started, QStringList{"TAVM000"}); // Esc: back to the start-up program
    EXPECT_EQ(prm().mid(3, 1), QByteArray("2")); // the exit stores the kind only
    EXPECT_EQ(loadMenuParameters(inst.work("TAVM010.PRM")).lastItem, 0);
}

TEST_F(MainMenuTest, ChoosingAnItemSavesRegistersAndStartsIt)
{
    login("1");
    inst.fakeProgram("TAVD010");
    // Gives the menu a caller of its own, to show that starting TAVD010 adds an entry and leaves
    // the menu's way back to TAVM000 intact.
    tav::SP_RegisterCaller("TAVM000", "TAVM010");
    run([&] { choose("cmdTAVD010"); });
    EXPECT_EQ(started, QStringList{"TAVD010"});
    // The first three characters hold the last item and the fourth the menu kind: "005" and "2".
    EXPECT_EQ(prm().left(4), QByteArray("0052")); // tab position 5, background 2
    EXPECT_EQ(tav::SP_LookupCaller("TAVD010"), "TAVM010");
    EXPECT_EQ(tav::SP_LookupCaller("TAVM010"), "TAVM000");
    EXPECT_TRUE(tavtest::readAll(tav::launchTokenPath()).startsWith("TAVM010"));

    // Back from the program: the last item is emphasised on the picture menu.
    started.clear();
    bool bold = false;
    run([&] {
        bold = form()->findChild<QLabel *>("cmdTAVD010")->font().bold();
        QTest::keyClick(form(), Qt::Key_Escape);
    });
    EXPECT_TRUE(bold);
    EXPECT_EQ(started, QStringList{"TAVM000"});
    // Esc rewrites the kind alone, so the "005" of the earlier choice is still there.
    EXPECT_EQ(prm().left(4), QByteArray("0052"));
}

TEST_F(MainMenuTest, MissingProgramAndMaintenanceLevelKeepTheMenu)
{
    login("1");
    bool enabled = false;
    QStringList texts;
    run([&] {
        choose("cmdTAVC010");
        choose("cmdTAVM910");
        enabled = form()->isEnabled() && form()->isVisible();
        for (const auto &s : boxes.shown)
            texts << s.text;
        QTest::keyClick(form(), Qt::Key_Escape);
    });
    EXPECT_TRUE(enabled);
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("ｴﾗｰ53:TAVC010がありません"),
                                  QString::fromUtf8("保守が可能な者以外は使用できません")}));
    EXPECT_EQ(started, QStringList{"TAVM000"});
    // A refused start must leave no trace: neither a caller entry nor a launch token.
    EXPECT_EQ(tav::SP_LookupCaller("TAVC010"), "");
    EXPECT_EQ(SP_FileExists(tav::launchTokenPath()), "NAS");

    // With the maintenance level the data maintenance starts.
    login("2");
    inst.fakeProgram("TAVM910");
    started.clear();
    // No Esc is needed here, since a successful start ends the menu itself.
    run([&] { choose("cmdTAVM910"); });
    EXPECT_EQ(started, QStringList{"TAVM910"});
}

TEST_F(MainMenuTest, ThumbnailsSwitchBetweenPictureAndClassicMenu)
{
    login("1");
    QStringList forms;
    int backgroundAfter = 0;
    run([&] {
        // Thumbnail 5 only changes the background of the picture menu, while 7 replaces the form
        // with the classic menu.
        clickThumbnail(5);
        backgroundAfter = form()->background();
        clickThumbnail(7);
        forms << form()->objectName();
        EXPECT_EQ(form()->findChild<QPushButton *>("cmdTAVL010")->text(), QString::fromUtf8("メール準備"));
        EXPECT_TRUE(form()->findChild<QWidget *>("picKaku_M")->isVisible());
        clickThumbnail(2); // the classic menu's picture-menu thumbnail
        forms << form()->objectName() << QString::number(form()->background());
        clickThumbnail(7);
        form()->findChild<QPushButton *>("cmdEsc")->click();
    });
    EXPECT_EQ(backgroundAfter, 5);
    EXPECT_EQ(forms, (QStringList{"FRM_TAVM0102", "FRM_TAVM0101", "2"}));
    EXPECT_EQ(prm().mid(3, 1), QByteArray("7")); // Esc from the classic menu keeps it

    // Kind 7 in the file opens the classic menu directly.
    QString first;
    run([&] {
        first = form()->objectName();
        QTest::keyClick(form(), Qt::Key_Escape);
    });
    EXPECT_EQ(first, "FRM_TAVM0102");
}

TEST_F(MainMenuTest, StatusLineShowsTheSendingState)
{
    login("1");
    writeState("TAVJDS2.PRM", "END");
    // The earliest row, 2011/01/01, has state "1" and is passed over. Of the two waiting rows the
    // second listed is due first, so 2011/01/31 15:30 is shown, which proves that the choice goes
    // by date and not by file order.
    ASSERT_TRUE(textfile::writeLines(tav::ctx().paths.sendSchedule,
                                     {"2,1,x,2011/02/01,10:00", "1,2,x,2011/01/01,09:00", "2,3,x,2011/01/31,15:30"}));
    QString er1, js2, er2;
    bool js1 = false, erVisible2 = true;
    run([&] {
        js1 = form()->lblJs()->isVisible();
        er1 = form()->lblER()->isVisible() ? form()->lblER()->text() : QString();
        // The sender starts sending; the next tick of Timer1 shows it.
        writeState("TAVJDS2.PRM", "MTI");
        writeState("TAVJDSN.PRM", "RUN");
        writeState("TAVJDS3.PRM", "3");
        // Longer than the timer's 2000 ms interval, so at least one tick falls within the wait.
        QTest::qWait(2300);
        js2 = form()->lblJs()->text();
        erVisible2 = form()->lblER()->isVisible();
        er2 = form()->lblER()->text();
        QTest::keyClick(form(), Qt::Key_Escape);
    });
    EXPECT_TRUE(js1);
    EXPECT_EQ(er1, QString::fromUtf8("次回送信予定:2011/01/31 15:30"));
    EXPECT_EQ(js2, QString::fromUtf8("時刻指定送信にてメール送信中"));
    EXPECT_TRUE(erVisible2);
    EXPECT_EQ(er2, QString::fromUtf8("接続エラー発生中 再試行 3回目"));
}

// The dispatcher is gone (a power cut) while an entry waits, or timed sending
// ended (the recovery of the timed-send list) with an entry still waiting:
// the menu says that timed sending has stopped and the way to start it again,
// not that it waits or nothing at all; the line reads whole.
TEST_F(MainMenuTest, ADeadDispatcherWithAWaitingEntryIsToldAsAStop)
{
    login("1");
    for (const char *state : {"MTI", "NRN"}) {
        SCOPED_TRACE(state);
        writeState("TAVJDS2.PRM", state);
        // A blank run state stands for the dispatcher being gone; with an entry waiting, both
        // dispatch states must give the same two texts.
        writeState("TAVJDSN.PRM", "   ");
        ASSERT_TRUE(textfile::writeLines(tav::ctx().paths.sendSchedule, {"2,1,x,2011/02/01,10:00"}));
        QString js, er;
        std::string faults;
        run([&] {
            js = form()->lblJs()->isVisible() ? form()->lblJs()->text() : QString();
            er = form()->lblER()->isVisible() ? form()->lblER()->text() : QString();
            // Measured while the form is still open, with the long restart hint in place.
            faults = tavtest::layoutFaultText(form());
            QTest::keyClick(form(), Qt::Key_Escape);
        });
        EXPECT_EQ(js, QString::fromUtf8("時刻指定送信が停止しています。"));
        EXPECT_EQ(er, QString::fromUtf8("「メール送信」→「F4:時刻指定送信の起動」の「F12:実行/状態変更」で再開してください。"));
        EXPECT_EQ(faults, "");
    }
}

TEST(MainMenuTexts, PortInFullWidth)
{
    EXPECT_EQ(panels::fullWidthPort("COM1"), QString::fromUtf8("ＣＯＭ１"));
}
