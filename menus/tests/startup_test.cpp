#include "common/testsupport/layoutcheck.h"
#include "menus/startup.h"
#include "menus/tests/menufixture.h"

#include "common/database.h"
#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/switching.h"
#include "common/textfile.h"
#include "common/testsupport/testsupport.h"

#include <QApplication>
#include <QProcess>
#include "common/trim.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Answers the login dialog once it shows: ID and password, or ｷｬﾝｾﾙ when id is empty.
void answerLogin(const QString &id, const QString &password)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, id, password] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("FRM_PASSWORD") || !w->isVisible())
                continue;
            timer->deleteLater();
            timer->stop();
            if (id.isEmpty()) {
                w->findChild<QPushButton *>("cmdCAN")->click();
                return;
            }
            QLineEdit *txtID = w->findChild<QLineEdit *>("txtID");
            txtID->clear();
            QTest::keyClicks(txtID, id);
            QTest::keyClicks(w->findChild<QLineEdit *>("txtPASWRD"), password);
            w->findChild<QPushButton *>("cmdRUN")->click();
            return;
        }
    });
    timer->start(10);
}

struct StartupTest : ::testing::Test {
    MenuInstallation inst;
    msgbox::Recorder boxes;
    QStringList started;
    startup::Hooks hooks;
    QPointer<startup::WelcomeScreen> screen;

    void SetUp() override
    {
        ASSERT_TRUE(inst.ok);
        hooks.startProgram = [this](const QString &code) { started << code; };
        hooks.upgrade.backup = [](const QString &, const QString &, const QString &, const QString &) {
            return false; // a current master database needs no backup
        };
    }

    // Runs TAVM000 in this process; steps run once the welcome screen waits.
    int run(const std::function<void()> &steps)
    {
        return tav::runProgram(startup::ProgramCode, tav::ProgramKind::Menu, [&] {
            screen = startup::SP_StartUpMain(hooks, QStringLiteral("https://shop.example/help"));
            QTimer::singleShot(0, steps);
        }, false);
    }
    void click(const char *name) { screen->findChild<QPushButton *>(name)->click(); }
};

} // namespace

TEST_F(StartupTest, LoginRebuildsWorkDatabaseUpgradesAndStartsTheMenu)
{
    // An old work database with a table of an earlier visit.
    {
        auto old = Database::open(tav::ctx().paths.workDatabase, true);
        old->exec("CREATE TABLE OLDWORK (X INTEGER)");
    }
    tav::SP_RegisterCaller("TAVA010", "TAVT001"); // a pair of an earlier visit
    bool shownBeforeLogin = false;
    QString label3;
    run([&] {
        shownBeforeLogin = screen->isVisible();
        label3 = screen->findChild<QLabel *>("Label3")->text();
        EXPECT_EQ(tav::SP_LookupCaller("TAVT001"), ""); // emptied at start
        answerLogin("boss", "PASS2");
        click("cmdTAVM000");
    });
    EXPECT_TRUE(shownBeforeLogin);
    EXPECT_EQ(label3, QString::fromUtf8("https://shop.example/help(サポート情報へ）"));
    EXPECT_EQ(started, QStringList{"TAVM010"});
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.lastText().toStdString();
    EXPECT_EQ(tav::SP_LookupCaller("TAVM010"), "TAVM000");
    EXPECT_FALSE(tav::launchTokenPath().isEmpty());
    EXPECT_EQ(SP_FileExists(tav::launchTokenPath()), "NAS"); // the menu needs no token
    const tav::LoginRecord rec = tav::SP_LoadLoginRecord();
    EXPECT_EQ(rec.loginId.trimmed(), "boss");
    EXPECT_EQ(rec.level, "2");

    ::SP_OpenDatabases();
    Database &db = SP_Db();
    EXPECT_FALSE(db.tableExists("OLDWORK")); // rebuilt
    for (const QString &t : masterTableNames())
        EXPECT_TRUE(db.tableExists(t, MasterSchema)) << t.toStdString();
    EXPECT_TRUE(db.tableExists(QString::fromUtf8("L1_メールエラー"), MasterSchema));
    const QStringList m1 = db.columnNames(QString::fromUtf8("M1_お客様マスタ"), MasterSchema);
    for (const char *c : {"M1EmaSbt", "M1BunJh1", "M1BunJC4"})
        EXPECT_TRUE(m1.contains(c)) << c;
    EXPECT_TRUE(db.columnNames(QString::fromUtf8("M3_店番マスタ"), MasterSchema).contains("M3SMTP2008"));
    db.exec(QString::fromUtf8("SELECT COUNT(*) FROM \"M1_お客様マスタ\""));
    ::SP_CloseDatabases();
}

TEST_F(StartupTest, CancelledOrRefusedLoginKeepsTheWelcomeScreen)
{
    {
        auto old = Database::open(tav::ctx().paths.workDatabase, true);
        old->exec("CREATE TABLE OLDWORK (X INTEGER)");
    }
    bool visibleAfterCancel = false, visibleAfterRefusal = false;
    QPoint birdAfter;
    run([&] {
        screen->bird()->move(40, 200);
        EXPECT_EQ(tavtest::layoutFaultText(screen), "");
        answerLogin("", "");
        // The bird flies, comes back to its place and opens the login, which is cancelled.
        QTest::mouseClick(screen->bird(), Qt::LeftButton);
        birdAfter = screen->bird()->pos();
        visibleAfterCancel = screen && screen->isVisible();
        answerLogin("CLERK", "wrong");
        click("cmdTAVM000");
        visibleAfterRefusal = screen && screen->isVisible();
        QTest::keyClick(screen, Qt::Key_Escape);
    });
    EXPECT_TRUE(visibleAfterCancel);
    EXPECT_TRUE(visibleAfterRefusal);
    EXPECT_EQ(birdAfter, QPoint(100, 6)); // left 1500, top 100 twips
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.lastText(), QString::fromUtf8("パスワードが違います"));
    EXPECT_TRUE(started.isEmpty()); // no closing command: nothing started
    auto db = Database::open(tav::ctx().paths.workDatabase);
    EXPECT_TRUE(db->tableExists("OLDWORK")); // nothing rebuilt
}

TEST_F(StartupTest, CloseStartsTheClosingCommand)
{
    const QString settings = inst.layout.settingsFolder + QString::fromUtf8(tav::SystemSettingsFileName);
    recfile::Record rec = recfile::readRecord(settings, tav::sysrec::Length, 1).value();
    rec.setText(tav::sysrec::ClosingCommand, tav::sysrec::ClosingCommandW, "TAVT002");
    ASSERT_TRUE(recfile::writeRecord(settings, rec, 1));
    run([&] { click("cmdEsc"); });
    EXPECT_EQ(started, QStringList{"TAVT002"});
}

TEST_F(StartupTest, BusyWorkDatabaseEndsWithoutTheMenu)
{
    // Another program of this PC has the work database open.
    const QString lockPath = inUseLockPath(tav::ctx().paths.workDatabase);
    QProcess holder;
    holder.start("flock", {"-s", lockPath, "sleep", "30"});
    ASSERT_TRUE(holder.waitForStarted());
    QTest::qWait(150);
    run([&] {
        answerLogin("BOSS", "pass2");
        click("cmdTAVM000");
    });
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(boxes.lastText(), QString::fromUtf8("このＰＣで他のポイントシステムが稼働しています"));
}

TEST(StartupTexts, SupportPageAndInstallationSetting)
{
    EXPECT_EQ(startup::supportPageUrl("https://a.example/s"), "https://a.example/s.htm");
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    EXPECT_EQ(installer::supportAddress(folder), QString::fromUtf8(installer::DefaultSupportAddress));
    ASSERT_TRUE(installer::saveSupportAddress(folder, "https://shop.example/support"));
    EXPECT_EQ(installer::supportAddress(folder), "https://shop.example/support");
}

TEST(Startup, MigrationShowsItsOwnWaitWindowAndEndsIt)
{
    const UpgradeHooks h = startup::programUpgradeHooks();
    auto find = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("OMATI_IKOU") && w->isVisible())
                return w;
        return static_cast<QWidget *>(nullptr);
    };
    h.progress(QStringLiteral("32000超 移行しています。"));
    QWidget *w = find();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("データ移行中"));
    EXPECT_EQ(w->findChild<QLabel *>("lblMsg1")->text(), QStringLiteral("32000超 移行しています。"));
    h.progress(QString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(find(), nullptr);
}
