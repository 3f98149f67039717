// The send screen offscreen: what a first start shows, which range inputs a
// stored option enables, the number's five digits, and the refusals before
// the schedule dialog opens.
#include "email/sendforms.h"
#include "email/tests/mailfixture.h"
#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/context.h"
#include "common/endprogram.h"
#include "common/switching.h"
#include "email/autosendstate.h"
#include "email/sendmark.h"
#include "email/sendrun.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QTimer>

using namespace mailsend;

namespace {

class SendScreenTest : public MailSending {
protected:
    void SetUp() override
    {
        MailSending::SetUp();
        if (IsSkipped())
            return;
        addShop("0001");
        addCustomer("0000001", "客", "a@example.com");
        addCampaign("00001", "冬のご案内", {"本文"}, {"0000001"});
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->deleteLater();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MailSending::TearDown();
    }
    template <class T> T *find(const char *name)
    {
        T *w = sendScreen()->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QStringList enabledRangeInputs()
    {
        QStringList on;
        for (const char *n : {"txtKEn", "txtKeFr", "txtKeTo", "txtJdoKEn", "txtJdoFun"})
            if (find<QLineEdit>(n)->isEnabled())
                on << n;
        for (const char *n : {"updKEn", "UpdJdoKEn", "updJdoFun"})
            if (find<QWidget>(n)->isEnabled())
                on << n;
        return on;
    }
};

} // namespace

TEST_F(SendScreenTest, FirstStartShowsTheDefaults)
{
    SP_MailSendMain();
    EXPECT_EQ(find<QLineEdit>("txtMailBan")->text(), "");
    EXPECT_EQ(find<QLabel>("lblFrmmemo")->text(), "未登録");
    EXPECT_EQ(find<QLineEdit>("txtJyunb")->text(), "1");
    EXPECT_TRUE(find<QRadioButton>("optTai_1")->isChecked());
    EXPECT_EQ(find<QLineEdit>("txtKEn")->text(), "0");
    EXPECT_EQ(find<QLineEdit>("txtJdoKEn")->text(), "0");
    EXPECT_EQ(find<QComboBox>("cmbShop")->currentIndex(), -1);
    EXPECT_TRUE(enabledRangeInputs().isEmpty());
    EXPECT_TRUE(find<QPushButton>("cmdF12")->isEnabled());

    // typing a number and leaving the field gives five digits and the
    // subject of that campaign beside it ("未登録" when there is none)
    QLineEdit *number = find<QLineEdit>("txtMailBan");
    QLabel *subject = find<QLabel>("lblFrmmemo");
    const struct {
        const char *typed, *shown, *subject;
    } cases[] = {{"12", "00012", "未登録"}, {"1", "00001", "冬のご案内"}};
    for (const auto &c : cases) {
        number->setFocus();
        number->selectAll();
        QTest::keyClicks(number, c.typed);
        EXPECT_EQ(subject->text(), ""); // typing empties it
        QTest::keyClick(number, Qt::Key_Tab);
        EXPECT_EQ(number->text(), c.shown);
        EXPECT_EQ(subject->text(), QString::fromUtf8(c.subject)) << c.typed;
    }
}

TEST_F(SendScreenTest, AStoredOptionEnablesItsInputsAndTheScheduleNeedsOptionFive)
{
    ASSERT_TRUE(recfile::updateRecord(inst.work + "TAVL020.PRM", 2560, 1, [](recfile::Record &r) {
        r.setText(0, 12, "00001");
        r.setText(13, 4, "0001");
        r.setText(17, 1, "4");
    }));
    SP_MailSendMain();
    EXPECT_EQ(find<QLabel>("lblFrmmemo")->text(), "冬のご案内");
    EXPECT_EQ(find<QComboBox>("cmbShop")->currentText(), "0001 本店");
    EXPECT_EQ(enabledRangeInputs(), (QStringList{"txtKeFr", "txtKeTo"}));

    msgbox::Recorder boxes;
    find<QPushButton>("cmdF3")->click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.lastText(), "この処理は、送信範囲が 未送信のものをn件づつm分毎に送信 の時のみ行えます");
    EXPECT_FALSE(scheduleDialog()->isVisible());

    // option 5 with n = 0: the input check refuses before the dialog opens
    find<QRadioButton>("optTai_5")->click();
    EXPECT_EQ(enabledRangeInputs(), (QStringList{"txtJdoKEn", "txtJdoFun", "UpdJdoKEn", "updJdoFun"}));
    find<QPushButton>("cmdF3")->click();
    EXPECT_EQ(boxes.lastText(), "送信件数を指定してください");
    EXPECT_FALSE(scheduleDialog()->isVisible());

    find<QLineEdit>("txtJdoKEn")->setText("10");
    find<QLineEdit>("txtJdoFun")->setText("5");
    find<QPushButton>("cmdF3")->click();
    EXPECT_TRUE(scheduleDialog()->isVisible());
    EXPECT_EQ(scheduleDialog()->findChild<QLabel *>("lblHani")->text(), "5:未送信のものを10件づつ5分毎に自動送信");
    EXPECT_FALSE(sendScreen()->isVisible());
}

// While an auto-send runs, "時刻指定送信の起動" of the running notice hands
// over to the timed-send list: its launch token stays for it, and nothing
// else (the menu) starts beside it.
TEST_F(SendScreenTest, TheRunningNoticeHandsOverToTheTimedSendList)
{
    QTemporaryDir bin;
    const QString seen = bin.path() + "/seen";
    const QString token = tav::ctx().settings.workFolder + "MENU.DAT";
    for (const char *code : {"TAVL030", "TAVM010"}) {
        QFile f(bin.path() + "/" + code);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // like a program's start: looks for its token a moment later
        f.write(QString("#!/bin/sh\nsleep 1\nif [ -f '%1' ]; then echo '%2 token' >> '%3'; else echo '%2 none' >> '%3'; fi\n")
                    .arg(token, code, seen)
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    auto &c = tav::ctx();
    const QString folder = c.programFolder;
    c.programFolder = bin.path() + "/";
    c.programCode = c.ownCode = "TAVL020";
    ASSERT_TRUE(SP_SetAutoSendRunning());
    tav::SP_WriteLaunchToken("TAVM010");
    QTimer::singleShot(300, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "FRM_JidoSnTyu" && w->isVisible())
                if (auto *f4 = w->findChild<QPushButton *>("cmdF4"))
                    f4->click();
    });
    EXPECT_THROW(SP_MailSendMain(), EndProgram);
    QDeadlineTimer deadline(5000);
    while (!QFile::exists(seen) && !deadline.hasExpired())
        QTest::qWait(50);
    QTest::qWait(1500); // a menu started beside it would have spoken by now
    QFile f(seen);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), "TAVL030 token");
    c.programFolder = folder;
    SP_ClearAutoSendRunning();
}

// A test send to a server that takes the connection and never answers: the
// wait window is in view and painted while the server is awaited, and what
// the shop is told is in Japanese.
TEST_F(SendScreenTest, ATestSendToASilentServerKeepsTheWaitWindowInView)
{
    int port = 0;
    const int silent = smtppeer::silentListener(port);
    ASSERT_GE(silent, 0);
    Statement st = db().prepare("UPDATE \"M3_店番マスタ\" SET M3PORT2008 = ?");
    st.bind(1, QString::number(port));
    st.exec();
    ASSERT_TRUE(recfile::updateRecord(inst.work + "TAVL020.PRM", 2560, 1, [](recfile::Record &r) {
        r.setText(0, 12, "00001");
        r.setText(13, 4, "0001");
        r.setText(17, 1, "1");
    }));

    SP_MailSendMain();
    msgbox::Recorder boxes;
    int listening = silent;
    bool waitShown = false;
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "FRM_TAVL0204" && w->isVisible())
                w->findChild<QPushButton *>("cmdF9")->click();
            if (w->windowTitle() == "送信の準備中" && w->isVisible() && listening >= 0) {
                waitShown = true;
                ::close(listening); // the server goes away: the wait ends
                listening = -1;
            }
        }
    });
    watch.start();
    find<QPushButton>("cmdF9")->click();
    watch.stop();
    if (listening >= 0)
        ::close(listening);
    EXPECT_TRUE(waitShown);
    ASSERT_FALSE(boxes.shown.isEmpty());
    const QString told = boxes.shown.first().text;
    EXPECT_TRUE(told.contains("確認してください")) << told.toStdString();
    EXPECT_FALSE(told.contains("Timeout")) << told.toStdString();
    EXPECT_TRUE(sendScreen()->isVisible());
}

// Another program takes the master for longer than the send run waits, just
// after the server accepted the first mail: the one message says the mails
// sent so far were recorded (not "nothing saved"), in Japanese only, and so
// they were: the next run mails only the rest, nobody twice.
TEST_F(SendScreenTest, ASendRunThatMeetsABusyDatabaseSaysTheSentMailsWereRecorded)
{
    addCustomer("0000002", "客", "b@example.com");
    addCustomer("0000003", "客", "c@example.com");
    ASSERT_TRUE(textfile::writeFileAtomic(SP_MailTargetFilePath("00001"),
                                          selection::memberListBytes({"0000001", "0000002", "0000003"})));
    smtppeer::Scripted peer;
    ASSERT_TRUE(peer.start());
    Statement st = db().prepare("UPDATE \"M3_店番マスタ\" SET M3PORT2008 = ?");
    st.bind(1, QString::number(peer.port));
    st.exec();
    ASSERT_TRUE(recfile::updateRecord(inst.work + "TAVL020.PRM", 2560, 1, [](recfile::Record &r) {
        r.setText(0, 12, "00001");
        r.setText(13, 4, "0001");
        r.setText(17, 1, "2"); // the unsent ones
    }));
    const std::shared_ptr<Database> other = Database::open(tav::ctx().paths.masterDatabase);
    peer.onDataEnd = [&](int mail) {
        if (mail == 1)
            other->beginTrans(); // held before the first history row is written
    };
    db().setBusyTimeout(1500); // the wait itself is not what is shown here

    SP_MailSendMain();
    {
        msgbox::Recorder boxes(msgbox::Answer::Ok);
        find<QPushButton>("cmdF12")->click();
        other->rollback();
        ASSERT_EQ(boxes.shown.size(), 2); // the question, then the end
        const QString told = boxes.lastText();
        EXPECT_TRUE(told.contains(email::sentMailsKeptNotice())) << told.toStdString();
        EXPECT_FALSE(told.contains("保存されていません")) << told.toStdString();
        EXPECT_FALSE(std::any_of(told.begin(), told.end(), [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); }))
            << told.toStdString();
    }
    EXPECT_EQ(peer.kept(), QStringList{"a@example.com"});
    // Its history row never reached the disk: the mark, which outlives a power
    // cut that takes the log's last lines, still names it.
    const auto mark = email::readSendMark(email::sendMarkPath("TAVL020"));
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->fields.value(1).trimmed(), "0000001");
    EXPECT_EQ(mark->state, email::SendMarkState::Accepted);

    // The shop sends again once the other program is done.
    SP_OpenDatabases();
    SP_MailSendMain();
    msgbox::Recorder boxes(msgbox::Answer::Ok);
    find<QPushButton>("cmdF12")->click();
    EXPECT_EQ(boxes.lastText(), "2件　送信しました");
    EXPECT_EQ(peer.kept(), (QStringList{"a@example.com", "b@example.com", "c@example.com"}));
    EXPECT_EQ(historyOf("00001"), (QStringList{"0000001", "0000002", "0000003"}));
    EXPECT_EQ(sentCount("00001"), 3);
}

namespace {

class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QStringList urls;
    QString labelTextMeanwhile;
    QLabel *watched = nullptr;
public slots:
    void open(const QUrl &url)
    {
        urls << url.toString();
        if (watched)
            labelTextMeanwhile = watched->text();
    }
};

} // namespace

// The schedule dialog has the online help label too, and a click on it opens
// the help page while it reads "準備中".
TEST_F(SendScreenTest, TheScheduleDialogsHelpLabelOpensTheHelpPage)
{
    SP_MailSendMain();
    QLabel *faq = scheduleDialog()->findChild<QLabel *>("lblFAQ");
    ASSERT_TRUE(faq);
    EXPECT_EQ(faq->text(), "OnLineでＦＡＱをみる");
    OpenedUrls opened;
    opened.watched = faq;
    // Without a desktop opener on the path the address goes to Qt's own way,
    // where the handler stands in for the browser.
    QTemporaryDir noPrograms;
    tavtest::ScopedEnv programs("PATH", QFile::encodeName(noPrograms.path()));
    QDesktopServices::setUrlHandler("https", &opened, "open");
    scheduleDialog()->show();
    QTest::mouseClick(faq, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_TRUE(opened.urls[0].startsWith("https://")) << opened.urls[0].toStdString();
    EXPECT_EQ(opened.labelTextMeanwhile, "準備中");
    EXPECT_EQ(faq->text(), "OnLineでＦＡＱをみる");
}

#include "sendscreen_test.moc"
