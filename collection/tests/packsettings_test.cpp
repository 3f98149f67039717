/*
 * Checks the mail pack's settings on their way between screen, stored settings and template file,
 * and then the settings screen itself. The earlier tests call the conversion and checking
 * functions directly, mostly on a valid screen with a few fields changed. The last two start
 * PackSettingsProgram and click the form's buttons, one against running servers and one against
 * ports where nothing listens. Settings must be saved before the program starts, since the form
 * shows what was stored.
 */
#include "collection/packsettings.h"
#include "collection/settingsform.h"
#include "collection/tests/collectfixture.h"
#include "collection/tests/servers.h"
#include "common/endprogram.h"
#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/testsupport/layoutcheck.h"
#include "common/testsupport/testsupport.h"
#include "common/widgets.h"
#include "data/reception.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace collect;

namespace {

// A screen that passes checkPackScreen, built from packFor (POP3 port first, then SMTP). Tests
// change single fields of it, so a fault found comes from the change.
PackScreen goodScreen()
{
    PackScreen v = screenFromSettings(packFor(110, 25));
    v.validityDays = "30";
    v.checkInterval = "30";
    v.pop3Password = "pw";
    return v;
}

} // namespace

TEST(PackSettings, Checks)
{
    CollectInstallation inst;
    // Each row breaks one rule and names the control that must be reported with its message. The
    // row without a number mark in the body puts one in the subject, which does not count.
    struct Case { std::function<void(PackScreen &)> change; const char *control; const char *message; } cases[] = {
        {[](PackScreen &v) { v.validityDays = "0"; }, "txtMailGathuK", "01～99 の間で設定してください"},
        {[](PackScreen &v) { v.checkInterval = "9"; }, "txtMailInterB", "10～65 の間で設定してください"},
        {[](PackScreen &v) { v.checkInterval = "66"; }, "txtMailInterB", "10～65 の間で設定してください"},
        {[](PackScreen &v) { v.replyBody = "番号なし"; v.replySubject = "★1★"; }, "txtMailHonbun",
         "受付番号を示す★１★は必ず入力してください"},
        {[](PackScreen &v) { v.smtpServer = "　"; }, "txtMailSmpSvr", "省略できません"},
        {[](PackScreen &v) { v.pop3Port = "1a"; }, "txtMailRvPort", "数字以外は入力できません"},
        {[](PackScreen &v) { v.forwardAddress = "shop@example.jp"; }, "txtMailMidnas",
         "Emailアドレスと同じアドレスは使用できません"},
        {[](PackScreen &v) { v.forwardAddress = " Shop@EXAMPLE.jp"; }, "txtMailMidnas",
         "Emailアドレスと同じアドレスは使用できません"},
        {[](PackScreen &v) { v.ownAddress = "shop"; }, "txtMailAddres", "メールアドレスが間違っています。"},
        {[](PackScreen &v) { v.smtpAuth = "2"; v.smtpAccount = ""; }, "txtMailAcsmtp", "省略できません"},
        {[](PackScreen &v) { v.collectionId = "b"; }, "txtMailGathId", "その値は選択できません"},
        {[](PackScreen &v) { v.collectionId = ""; }, "txtMailGathId", "選択してください"},
    };
    // The unchanged screen has to pass first, or the rows below could fail for a reason of their
    // own.
    EXPECT_FALSE(checkPackScreen(goodScreen()).has_value());
    for (const auto &c : cases) {
        PackScreen v = goodScreen();
        c.change(v);
        const auto p = checkPackScreen(v);
        ASSERT_TRUE(p.has_value()) << c.control;
        EXPECT_EQ(p->control, c.control);
        EXPECT_EQ(p->message, QString::fromUtf8(c.message));
    }
    PackScreen edges = goodScreen();
    edges.validityDays = "99";
    edges.checkInterval = "10";
    // Ports and own address may be empty. With no own address the forwarding address has nothing
    // to equal; in the table above, a leading blank and other letter case still count as the same
    // address.
    edges.smtpPort = edges.pop3Port = edges.ownAddress = "";
    edges.forwardAddress = "Shop@example.jp"; // the comparison is exact
    EXPECT_FALSE(checkPackScreen(edges).has_value());
    // An empty port field is stored as 0.
    EXPECT_EQ(settingsFromScreen(edges, {}).smtpPort, 0);
}

TEST(PackSettings, PreviewsAndSavedTexts)
{
    // The first text follows the box, the second goes below the rule. The mark counts with a
    // half-width or a full-width digit, so the two in a row give 1234 twice.
    EXPECT_EQ(previewReply("番号★1★★１★", "A★１★"), "□番号12341234\r\n------------------------\r\nA1234");
    EXPECT_EQ(previewReply("", ""), "□\r\n------------------------\r\n");
    // Mark 2 stands for date, time and number together.
    EXPECT_EQ(previewRepeat("", "(★２★)"), "□\r\n------------------------\r\n(2008/1/15 11:20:00 受付番号 1234)");
    PackScreen v = goodScreen();
    v.replyBody = QString(600, QChar(0x3042)) + "★1★"; // 1,200 bytes typed: the record keeps 1,024
    // At two bytes a character, 1,024 bytes hold 512 of the 600, so the number mark typed at the
    // end is cut off too.
    EXPECT_EQ(settingsFromScreen(v, {}).replyBody, QString(512, QChar(0x3042)));
    bool first = false;
    // Settings never filled in set the flag and get the default id and texts.
    const PackScreen fresh = screenFromSettings({}, &first);
    EXPECT_TRUE(first);
    EXPECT_EQ(fresh.collectionId, "A");
    EXPECT_EQ(fresh.replySubject, "受付完了のお知らせ");
    EXPECT_TRUE(fresh.replyBody.startsWith("受付番号　★１★\r\n"));
    EXPECT_EQ(fresh.repeatSubject, "メールありがとうございます");
    tav::MailPackSettings s;
    s.startAtLogon = "0";
    // A stored "0" shows as switched on; the text is not read as a false value.
    EXPECT_TRUE(screenFromSettings(s).startAtLogon);
    // Settings for a test run carry the id "0" in place of the pack's own.
    EXPECT_EQ(testSettingsFromScreen(goodScreen(), {}).collectionId, "0");
}

TEST(PackSettings, TemplatesKeepPasswordsProtected)
{
    CollectInstallation inst;
    PackScreen v = goodScreen();
    v.smtpAuth = "2";
    // The blanks are there to be trimmed: the template gives back "587".
    v.smtpPort = " 587 ";
    v.smtpPassword = "smtp-Secret9";
    v.pop3Password = "pop-Secret7";
    const QString path = inst.work + "mail.M01";
    ASSERT_TRUE(writePackTemplate(path, templateFromScreen(v)));
    // Looks at the bytes on disk, because readPackTemplate returns the passwords in plain form and
    // would not show how they are stored.
    const QByteArray raw = tavtest::readAll(path);
    EXPECT_EQ(raw.size(), 8192);
    EXPECT_FALSE(raw.contains("smtp-Secret9"));
    EXPECT_FALSE(raw.contains("pop-Secret7"));
    const auto t = readPackTemplate(path);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->smtpAuth, "2");
    EXPECT_EQ(t->smtpPort, "587");
    EXPECT_EQ(t->smtpPassword, "smtp-Secret9");
    EXPECT_EQ(t->pop3Password, "pop-Secret7");
    // A template written in the clear by an older program still reads.
    recfile::Record r = *recfile::readRecord(path, 8192, 1);
    // Overwrites the 64-byte POP3 password field at position 201 directly, going around
    // writePackTemplate and its protection.
    r.setText(201, 64, "old-clear");
    recfile::writeRecord(path, r, 1);
    EXPECT_EQ(readPackTemplate(path)->pop3Password, "old-clear");
}

TEST(PackSettings, StartupEntryAndIdReset)
{
    CollectInstallation inst;
    // Sends the autostart entry into the test's temporary folder instead of the user's own
    // configuration.
    qputenv("XDG_CONFIG_HOME", (inst.dir.path() + "/config").toUtf8());
    tav::ctx().programFolder = inst.dir.path() + "/bin/";
    ASSERT_TRUE(SP_WriteStartupShortcut("TAVZA10"));
    const QString entry = QString::fromUtf8(tavtest::readAll(startupEntryPath()));
    EXPECT_TRUE(startupEntryPath().endsWith("/config/autostart/QXGTSATRT.desktop"));
    // The quotes enclose only the program path; FROMST stays outside them as a separate argument.
    EXPECT_TRUE(entry.contains("Exec=\"" + inst.dir.path() + "/bin/TAVZA10\" FROMST\n")) << entry.toStdString();
    EXPECT_TRUE(removeStartupShortcut());
    EXPECT_FALSE(QFile::exists(startupEntryPath()));
    qunsetenv("XDG_CONFIG_HOME");

    ASSERT_EQ(reception::SP_IssueReceptionNumber("B", "", 30, "2").number, "0001");
    ASSERT_TRUE(resetCollectionData("B"));
    // After the reset, numbering for B begins at 0001 again.
    EXPECT_EQ(reception::SP_IssueReceptionNumber("B", "", 30, "2").number, "0001");
}

// The settings screen: the tests of its test page against dovecot and the SMTP peer.
TEST(PackSettings, ScreenTestsAndSave)
{
    if (!QFile::exists("/usr/sbin/dovecot"))
        TAV_SKIP_FOR_MISSING_PEER("dovecot is not installed");
    CollectInstallation inst;
    testservers::Dovecot pop;
    testservers::SmtpServer smtpd;
    ASSERT_TRUE(pop.start()) << pop.error.toStdString();
    ASSERT_TRUE(smtpd.start());
    tav::MailPackSettings stored = packFor(pop.port, smtpd.port);
    stored.startAtLogon = "2";
    ASSERT_TRUE(tav::SP_SaveMailPackSettings(stored));
    msgbox::Recorder boxes;
    PackSettingsProgram prog({"A10"});
    // The program reports a failed start by throwing EndProgram; caught here, its message appears
    // in the test result.
    try {
        prog.start();
    } catch (const EndProgram &e) {
        FAIL() << e.message().toStdString() << boxes.shown.size();
    }
    FRM_TAVZS101 *f = prog.form;
    EXPECT_EQ(f->findChild<QLabel *>("lblFrom"), f->lblFrom);
    EXPECT_EQ(f->cmdESC->text(), "ESC:閉じる");
    EXPECT_FALSE(f->txtMailGathId->isEnabled());
    EXPECT_EQ(f->txtMailPaswrd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f->txtMailPaswrd->text(), "pw-Secret1");
    EXPECT_TRUE(f->txtMailHonbun_DISP1->toPlainText().contains("受付番号　1234"));
    // Both values lie within the checked ranges (10 to 65 and 01 to 99), so validation does not
    // stop the test buttons.
    f->txtMailInterB->setText("30");
    f->txtMailGathuK->setText("30");

    f->optSMTP0->setChecked(true);
    EXPECT_FALSE(f->txtMailAcsmtp->isEnabled());
    f->cmdTEST->click();
    f->cmdTEST2->click();
    EXPECT_FALSE(f->cmdTEST->isEnabled());
    QElapsedTimer t;
    t.start();
    // The button comes back when the tests are over. qWait keeps the event loop running meanwhile,
    // and the time limit keeps a hung test from blocking the suite.
    while (!f->cmdTEST->isEnabled() && t.elapsed() < 15000)
        QTest::qWait(50);
    // Two lines for each test, a start line and a result, with sending listed before receiving.
    ASSERT_EQ(f->List1->count(), 4) << boxes.shown.size();
    EXPECT_TRUE(f->List1->item(0)->text().startsWith("*** 送信テスト開始 "));
    EXPECT_TRUE(f->List1->item(1)->text().endsWith(" 送信OK"));
    EXPECT_TRUE(f->List1->item(2)->text().startsWith("*** 受信テスト開始 "));
    EXPECT_TRUE(f->List1->item(3)->text().endsWith(" 受信OK")) << f->List1->item(3)->text().toStdString();
    EXPECT_EQ(f->SSTab1->currentIndex(), 3);

    // A wrong password: the engine's error after nine blanks, then what to
    // check and the server's own reply.
    f->txtMailPaswrd->setText("wrong");
    f->cmdTEST2->click();
    t.restart();
    // The list keeps its four earlier lines and gains five, so the new ones are items 4 to 8.
    while (f->List1->count() < 9 && t.elapsed() < 15000)
        QTest::qWait(50);
    ASSERT_EQ(f->List1->count(), 9);
    EXPECT_TRUE(f->List1->item(5)->text().endsWith(" 受信に異常があります"));
    EXPECT_EQ(f->List1->item(6)->text(), "         テスト受信時にエラー発生 Pass");
    EXPECT_TRUE(f->List1->item(7)->text().contains("アカウント名とパスワードを確認してください"));
    EXPECT_TRUE(f->List1->item(8)->text().startsWith("         サーバーの応答：-ERR"))
        << f->List1->item(8)->text().toStdString();

    // A validation failure lists nothing.
    f->txtMailInterB->setText("5");
    f->cmdTEST->click();
    EXPECT_EQ(f->List1->count(), 9);
    EXPECT_EQ(boxes.shown.last().text, "10～65 の間で設定してください");
    // The results page was in front; the rejected interval brings page 0 back.
    EXPECT_EQ(f->SSTab1->currentIndex(), 0);

    f->txtMailInterB->setText("45");
    f->txtMailPaswrd->setText("pw-Secret1");
    // Saving ends the program by EndProgram, so the result is read back from storage. The interval
    // and password were put right first because the screen's values are what gets saved.
    EXPECT_THROW(prog.SP_ExecuteMailPackSettings(), EndProgram);
    const tav::MailPackSettings saved = tav::SP_LoadMailPackSettings();
    EXPECT_EQ(saved.checkInterval, 45);
    EXPECT_EQ(saved.collectionId, "A");
    EXPECT_EQ(saved.smtpAuth, "0");
    EXPECT_EQ(saved.pop3Password, "pw-Secret1");
}

// A receive test against a closed port lists the error and what to check,
// each line whole; the mail settings page has its choices side by side.
TEST(PackSettings, TestResultsAndMailPageReadWhole)
{
    CollectInstallation inst;
    // Ports that nothing listens on, so the connection is refused without any server running.
    ASSERT_TRUE(tav::SP_SaveMailPackSettings(packFor(testservers::freePort(), testservers::freePort())));
    msgbox::Recorder boxes;
    PackSettingsProgram prog({"A10"});
    prog.start();
    FRM_TAVZS101 *f = prog.form;
    f->txtMailInterB->setText("30");
    f->txtMailGathuK->setText("30");
    f->cmdTEST2->click();
    QElapsedTimer t;
    t.start();
    while (!f->cmdTEST2->isEnabled() && t.elapsed() < 15000)
        QTest::qWait(50);
    // Item 3 is read next and must exist: it is the advice line, after the start line, the fault
    // and the engine's error.
    ASSERT_GE(f->List1->count(), 4) << boxes.lastText().toStdString();
    EXPECT_TRUE(f->List1->item(3)->text().contains("POP3サーバーに接続できませんでした。POP3サーバー名とポート番号を確認してください。"))
        << f->List1->item(3)->text().toStdString();
    EXPECT_EQ(tavtest::cutListLines(f->List1).join('\n').toStdString(), "");
    for (int page = 0; page < f->SSTab1->count(); ++page) {
        // Each page is brought to the front before its layout is checked; the page number is
        // printed with a fault.
        f->SSTab1->setCurrentIndex(page);
        EXPECT_EQ(tavtest::layoutFaultText(f), "") << page;
    }
    delete f;
}
