#include "collection/collector.h"
#include "collection/collectorflag.h"
#include "collection/collectorform.h"
#include "collection/collectorlog.h"
#include "common/endprogram.h"
#include "common/files.h"
#include "common/msgbox.h"
#include "collection/tests/collectfixture.h"
#include "collection/tests/servers.h"
#include "common/installer.h"
#include "common/frame.h"
#include "common/settings.h"
#include "common/testsupport/layoutcheck.h"
#include "common/testsupport/testsupport.h"
#include "common/tests/programs/startreport.h"
#include "common/textfile.h"
#include "data/reception.h"
#include "data/tests/smtppeer.h"

#include <QDeadlineTimer>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QThread>
#include <QTest>
#include <gtest/gtest.h>

using namespace collect;
using testservers::mail;

// A program the collector opens is the user's as the collector is: it gets
// its "A10" and the umask the collector was started with, and nothing else
// of the collector.
TEST(Collector, AProgramItOpensGetsTheUmaskItWasStartedWith)
{
    CollectInstallation inst;
    const QString log = inst.dir.path() + "/started";
    ASSERT_TRUE(tavtest::writeStartReportProgram(inst.program + "TAVZ100", log));
    const tavtest::ProgramState held(inst.dir.path());
    ASSERT_TRUE(held.ok());
    const mode_t before = ::umask(022);
    keepNewFilesPrivate(); // as every program does when it starts
    EXPECT_TRUE(startWithA10("TAVZ100"));
    ::umask(before);
    const QMap<QString, tavtest::StartedState> seen = tavtest::waitForStarts(log, 1);
    EXPECT_EQ(seen.keys(), QStringList{"A10"});
    tavtest::expectStartedWith(seen, "0022");
}

TEST(Collector, LinesOfARun)
{
    const QTime t(9, 5, 7);
    MailSessionControl c;
    c.Status = "OK";
    EXPECT_EQ(runSummaryLine(c, t), "09:05:07,受信:     0,送信:     0");
    EXPECT_FALSE(summaryShown(c, true));
    EXPECT_TRUE(summaryShown(c, false));
    EXPECT_FALSE(summaryLogged(c));
    c.ReceivedCount = 1234;
    c.SentCount = 2;
    EXPECT_EQ(runSummaryLine(c, t), "09:05:07,受信: 1,234,送信:     2");
    c.Status = "NG";
    c.ErrorText = "Time Out Err（受信時）";
    EXPECT_EQ(runSummaryLine(c, t), "09:05:07,接続のエラー(自動回復),Time Out Err（受信時）");

    struct Case { MailResult r; QStringList lines; } cases[] = {
        {{"", "a@x.jp", "AR", "TA", "NS", "OK", "a@x.jp"},
         {"09:05:07,空メールではない：a@x.jp", "09:05:07,転送：a@x.jp", "09:05:07,受付せず： 空メールではない：a@x.jp"}},
        {{"", "b@x.jp", "OK", "OK", "NS", "OK", "b@x.jp"}, {"09:05:07,受付せず： ２重登録：b@x.jp"}},
        {{"", "c@x.jp", "OK", "OK", "OK", "OK", "bounce@mta.x.jp"}, {}},
        {{"", "d@x.jp", "OK", "NG", "", "", "rp@x.jp"}, {"09:05:07,返信できず：d@x.jp (Return-Path:rp@x.jp)"}},
    };
    for (const auto &k : cases)
        EXPECT_EQ(perMailLines(k.r, t), k.lines);
    EXPECT_EQ(elapsedText(QDateTime(QDate(2026, 1, 1), QTime(8, 0)), QDateTime(QDate(2026, 1, 2), QTime(9, 2, 3))),
              "01時間02分03秒");
}

TEST(Collector, LogMonthsAndDays)
{
    CollectInstallation inst;
    const QDateTime last(QDate(2026, 1, 31), QTime(23, 59, 59));
    ASSERT_EQ(SP_WriteCollectorLog(startLine(last, true), last), LogWrite::Written);
    ASSERT_EQ(SP_WriteCollectorLog("23:59:59,受信:     1,送信:     1", last), LogWrite::Written);
    ASSERT_EQ(SP_WriteCollectorLog("00:00:01,受信:    12,送信:     3", last.addSecs(2)), LogWrite::Written);
    const auto jan = SP_ReadCollectorLog("202601");
    ASSERT_TRUE(jan.has_value());
    EXPECT_EQ(jan->lines, QStringList({"2026/01/31 ***メール収集システム処理開始 2026/01/31 23:59:59 *** Strat Up からの起動",
                                       "2026/01/31 23:59:59,受信:     1,送信:     1"}));
    EXPECT_EQ(jan->received, 1);
    EXPECT_EQ(SP_ReadCollectorLog("202602")->sent, 3);
    EXPECT_FALSE(SP_ReadCollectorLog("202603").has_value());
    EXPECT_EQ(tavtest::readAll(collectorLogPath("202602")).right(2), "\r\n");
    EXPECT_EQ(findDayLine(jan->lines, "31"), 0);
    EXPECT_EQ(findDayLine(jan->lines, "30"), -1);
    EXPECT_EQ(findDayLine({}, "01"), -1);
    const QStringList months = monthChoices(QDate(2026, 12, 19));
    EXPECT_EQ(months.first(), "2026/12");
    EXPECT_EQ(months.last(), "2008/01");
    EXPECT_EQ(monthChoices(QDate(2030, 1, 1)).size(), 241);
    EXPECT_EQ(dayButtonCaptions(QDate(2026, 3, 1)), QStringList({"01日", "28日", "27日"}));
    QStringList many;
    for (int i = 0; i < 40000; ++i)
        many << QString::number(i);
    EXPECT_EQ(shownLogLines(many).size(), 32001);
    EXPECT_EQ(shownLogLines(many).first(), "7999");
}

// Copies TAVZA10 into the installation, saves the pack settings with a poll
// every second and starts it as at log-on.
static bool startRealCollector(QProcess &p, const CollectInstallation &inst, tav::MailPackSettings pack)
{
    if (!QFile::copy(tavtest::binDir() + "/TAVZA10", inst.program + "TAVZA10"))
        return false;
    pack.checkInterval = 1;
    if (!tav::SP_SaveMailPackSettings(pack))
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(inst.program + "TAVZA10", {"FROMST"});
    return p.waitForStarted(5000);
}

// The real program against dovecot and the SMTP peer.
class RealCollector : public ::testing::Test {
protected:
    testservers::Dovecot pop;
    testservers::SmtpServer smtpd;
    void SetUp() override
    {
        if (!QFile::exists(tavtest::binDir() + "/TAVZA10") || !QFile::exists("/usr/sbin/dovecot"))
            TAV_SKIP_FOR_MISSING_PEER("TAVZA10 or dovecot missing");
        ASSERT_TRUE(pop.start()) << pop.error.toStdString();
        ASSERT_TRUE(smtpd.start());
    }
};

// The real collector, started as at log-on, against dovecot and the SMTP peer.
TEST_F(RealCollector, ProductionRunOfTheRealCollector)
{
    pop.add(mail("taro@example.com", ""));
    pop.add(mail("hanako@example.com", ""));
    pop.add(mail("jiro@example.com", "質問です"));

    CollectInstallation inst;
    QProcess p;
    ASSERT_TRUE(startRealCollector(p, inst, packFor(pop.port, smtpd.port)));
    // The mailbox password is never kept in the clear.
    EXPECT_FALSE(tavtest::readAll(tav::ctx().paths.settingsFolder + tav::MailPackFileName).contains("pw-Secret1"));
    const QString logPath = collectorLogPath(QDate::currentDate().toString("yyyyMM"));
    QStringList log;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        log = textfile::readLines(logPath).value_or(QStringList());
        if (log.filter("受信:").size() > 0 && log.filter("転送：").size() > 0)
            break;
        QTest::qWait(100);
    }
    QTest::qWait(1500); // a second poll finds nothing new
    p.kill();
    p.waitForFinished(3000);
    ASSERT_GE(log.size(), 3) << log.join('\n').toStdString() << p.readAll().toStdString();
    EXPECT_TRUE(log[0].endsWith("*** Strat Up からの起動"));
    EXPECT_TRUE(log.join('\n').contains("通知領域が使えないため")); // offscreen has no tray
    EXPECT_EQ(log.filter(",受信:     3,送信:     2").size(), 1) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter("受信:").size(), 1);
    EXPECT_EQ(smtpd.recipients(), QStringList({"taro@example.com", "hanako@example.com", "office@example.jp"}));
    EXPECT_EQ(pop.messagesLeft(), 0);
    EXPECT_FALSE(log.join('\n').contains("pw-Secret1"));
    EXPECT_EQ(latestReceptionNumber("A"), "0002");
    EXPECT_EQ(textfile::readLines(tav::ctx().settings.workFolder + "TAVZRUN.PRM").value_or(QStringList()).value(0).left(3),
              "RUN");
}

// A registration mail refused for good stays in the mailbox and is read at
// every poll: the month counts it once and logs it once.
TEST_F(RealCollector, AMailKeptInTheMailboxIsCountedAndLoggedOnce)
{
    pop.add(mail("山田@example.jp", ""));
    CollectInstallation inst;
    QProcess p;
    ASSERT_TRUE(startRealCollector(p, inst, packFor(pop.port, smtpd.port)));
    QTest::qWait(4500); // four polls or so
    p.kill();
    p.waitForFinished(3000);
    const auto month = SP_ReadCollectorLog(QDate::currentDate().toString("yyyyMM"));
    ASSERT_TRUE(month.has_value());
    EXPECT_EQ(month->received, 1) << month->lines.join('\n').toStdString();
    EXPECT_EQ(month->lines.filter("アドレスエラー").size(), 1) << month->lines.join('\n').toStdString();
    EXPECT_TRUE(smtpd.recipients().isEmpty());
    EXPECT_EQ(pop.messagesLeft(), 1);
}

// A reply the SMTP server refuses at every poll is tried again at every poll,
// and the log names it every time as the screen does; the month counts its
// mail once.
TEST_F(RealCollector, AReplyRefusedAtEveryPollIsNamedInTheLogEachTime)
{
    using Step = smtppeer::Scripted::Step;
    using Answer = smtppeer::Scripted::Answer;
    smtppeer::Scripted smtp;
    smtp.answer = [](Step step, int, const QByteArray &) {
        return step == Step::DataEnd ? Answer::with("554 5.7.1 rejected by filter") : Answer::usual();
    };
    ASSERT_TRUE(smtp.startOnShortPort());
    pop.add(mail("taro@example.com", ""));
    CollectInstallation inst;
    QProcess p;
    ASSERT_TRUE(startRealCollector(p, inst, packFor(pop.port, smtp.port)));
    const QString month = QDate::currentDate().toString("yyyyMM");
    QStringList named;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && named.size() < 3) {
        QTest::qWait(200);
        named = SP_ReadCollectorLog(month).value_or(CollectorLogMonth{}).lines.filter(",返信できず：taro@example.com");
    }
    p.kill();
    p.waitForFinished(3000);
    EXPECT_GE(named.size(), 3) << p.readAll().toStdString();
    EXPECT_EQ(SP_ReadCollectorLog(month).value_or(CollectorLogMonth{}).received, 1);
    EXPECT_TRUE(smtp.kept().isEmpty());
    EXPECT_EQ(pop.messagesLeft(), 1);
}

TEST(Collector, StatusListAndEndRequest)
{
    CollectInstallation inst;
    tav::MailPackSettings pack = packFor(110, 25);
    pack.checkInterval = 0; // no polling in this test
    ASSERT_TRUE(tav::SP_SaveMailPackSettings(pack));
    msgbox::Recorder boxes(msgbox::Answer::Ok);
    Collector col(false);
    col.start();
    ASSERT_NE(col.form, nullptr);
    EXPECT_TRUE(col.form->isVisible());
    EXPECT_EQ(col.form->lblStsUkeno->text(), "0000");
    EXPECT_EQ(col.form->lblNowE->text(), "shop@example.jp");
    // Offscreen there is no notification area: the list says so, as the log does.
    ASSERT_EQ(col.form->List2->count(), 2);
    EXPECT_EQ(col.form->List2->item(1)->text(), "通知領域が使えないため、アイコンなしで動作しています");

    // A run that moved nothing: hidden while Chk0noDisp is checked, shown with zeros otherwise.
    MailSessionControl &c = mailSessionControl();
    c = MailSessionControl{};
    c.Status = "OK";
    col.busy = 1;
    col.SP_OnCollectorResultTimer();
    EXPECT_EQ(col.form->List2->count(), 2);
    EXPECT_EQ(col.busy, 0);
    col.form->Chk0noDisp->setChecked(false);
    col.SP_OnCollectorResultTimer();
    ASSERT_EQ(col.form->List2->count(), 3);
    EXPECT_TRUE(col.form->List2->item(2)->text().endsWith(",受信:     0,送信:     0"));
    for (int i = col.form->List2->count(); i < 2000; ++i)
        col.form->List2->addItem("x");
    c.Status = "NG";
    c.ErrorText = "Time Out Err（受信時）";
    col.SP_OnCollectorResultTimer();
    ASSERT_EQ(col.form->List2->count(), 2);
    EXPECT_EQ(col.form->List2->item(0)->text(), "表示クリア");
    EXPECT_TRUE(col.form->List2->item(1)->text().endsWith(",接続のエラー(自動回復),Time Out Err（受信時）"));
    EXPECT_EQ(SP_ReadCollectorLog(QDate::currentDate().toString("yyyyMM"))->lines.size(), 2); // start line, no-tray line

    // A run that failed after it had answered mail: the error is for the list
    // only; the month counts what it did.
    c.ReceivedCount = 2;
    c.SentCount = 1;
    c.ErrorText = "受付番号を書き込み時にエラー発生";
    col.SP_OnCollectorResultTimer();
    EXPECT_TRUE(col.form->List2->item(col.form->List2->count() - 1)->text().endsWith(",受付番号を書き込み時にエラー発生"));
    const auto month = SP_ReadCollectorLog(QDate::currentDate().toString("yyyyMM"));
    ASSERT_EQ(month->lines.size(), 3);
    EXPECT_TRUE(month->lines[2].endsWith(",受信:     2,送信:     1")) << month->lines[2].toStdString();
    EXPECT_FALSE(month->lines.join('\n').contains("エラー"));
    EXPECT_EQ(month->received, 2);

    col.busy = 1;
    col.SP_ConfirmCollectorEnd();
    EXPECT_EQ(boxes.shown.last().text, "現在送受信処理中で終了できません。しばらくたってから行ってください");
    col.busy = 0;
    EXPECT_THROW(col.SP_ConfirmCollectorEnd(), EndProgram);
    EXPECT_EQ(boxes.shown.last().text, "メール収集処理を中止します。よろしいですか？");
    EXPECT_EQ(SP_IsCollectorRunning(), 0);
    delete col.form;
}

// Without a notification area the window is minimised, never hidden for good,
// and a second start brings it forward.
TEST(Collector, WithoutATrayTheWindowCanAlwaysBeBroughtBack)
{
    CollectInstallation inst;
    tav::MailPackSettings pack = packFor(110, 25);
    pack.checkInterval = 0;
    ASSERT_TRUE(tav::SP_SaveMailPackSettings(pack));
    Collector col(false);
    col.start();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // offscreen
    col.form->SSTab1->setCurrentIndex(2);
    col.form->Command6->click();
    EXPECT_TRUE(col.form->isVisible());
    EXPECT_TRUE(col.form->isMinimized());

    bool answered = false;
    std::unique_ptr<QThread> second(QThread::create([&] { answered = SP_ShowRunningCollector(); }));
    second->start();
    QDeadlineTimer deadline(5000);
    while (!second->isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(second->wait(1000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(col.form->isVisible());
    EXPECT_FALSE(col.form->isMinimized());
    EXPECT_EQ(col.form->SSTab1->currentIndex(), 0);
    delete col.form;
}

// A refused connection: the status list shows the error with its advice whole,
// within the window, so the shop can read what to check.
TEST(Collector, AConnectionErrorReadsWholeInTheStatusList)
{
    CollectInstallation inst;
    tav::MailPackSettings pack = packFor(testservers::freePort(), testservers::freePort());
    pack.checkInterval = 0;
    ASSERT_TRUE(tav::SP_SaveMailPackSettings(pack));
    Collector col(false);
    col.start();
    col.SP_OnCollectorPollTimer();
    QDeadlineTimer deadline(15000);
    while (col.busy == 1 && !deadline.hasExpired())
        QTest::qWait(50);
    ASSERT_EQ(col.busy, 0);
    QListWidget *list = col.form->List2;
    const QString last = list->item(list->count() - 1)->text();
    EXPECT_TRUE(last.contains("POP3サーバーに接続できませんでした。POP3サーバー名とポート番号を確認してください。"))
        << last.toStdString();
    EXPECT_EQ(tavtest::cutListLines(list).join('\n').toStdString(), "");
    tavtest::LayoutCheckOptions strip; // "トレイへ格納" sits in the tab strip, beside the tabs
    strip.allowedOverlaps = {"SSTab1|Command6"};
    EXPECT_EQ(tavtest::layoutFaultText(col.form, strip), "");
    delete col.form;
}
