// The demo installation scripts/run makes: a sample shop filled through the
// suite's own card import, classification and campaign routines.
#include "menus/tests/menufixture.h"

#include "analysis/rfm/rfm.h"
#include "collection/packsettings.h"
#include "common/codec.h"
#include "common/context.h"
#include "common/database.h"
#include "common/textutil.h"
#include "common/testsupport/testsupport.h"
#include "common/volumes.h"
#include "data/customersearch.h"
#include "data/labelsheets.h"
#include "data/mailaddress.h"
#include "data/mailbody.h"
#include "data/records.h"
#include "email/substitution.h"
#include "selection/memberlist.h"
#include "settings/labelsheetedit.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {
// The programs' runtime folder in the test's folder: what they and the
// office they start keep there goes with it.
void putOwnRuntimeFolder(QProcessEnvironment &env, const QString &folder)
{
    const QString runtime = folder + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime);
}
} // namespace

// The demo is made once, by the real installer and demo programs, for all its checks.
class DemoInstallation : public ::testing::Test {
protected:
    static inline std::unique_ptr<QTemporaryDir> dir;
    static inline QString drive, made; // made: why the demo could not be made, "" once it is
    static void SetUpTestSuite()
    {
        const QString setup = tavtest::binDir() + "/TAVSETUP", demo = tavtest::binDir() + "/TAVDEMO";
        if (!QFile::exists(setup) || !QFile::exists(demo)) {
            made = "TAVSETUP or TAVDEMO not built";
            return;
        }
        dir = std::make_unique<QTemporaryDir>();
        drive = dir->path() + "/home/";
        QDir().mkpath(drive);
        QDir().mkpath(dir->path() + "/bin");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAV_DRIVE", drive);
        env.insert("XDG_CONFIG_HOME", dir->path() + "/config");
        putOwnRuntimeFolder(env, dir->path());
        p.setProcessEnvironment(env);
        p.start(setup, {"--demo", dir->path() + "/TAV", dir->path() + "/bin"});
        if (!p.waitForFinished(180000) || p.exitCode() != 0) {
            made = "TAVSETUP failed: " + QString::fromLocal8Bit(p.readAllStandardError());
            return;
        }
        p.start(demo, {dir->path() + "/bin"});
        if (!p.waitForFinished(180000) || p.exitCode() != 0) {
            made = "TAVDEMO failed: " + QString::fromLocal8Bit(p.readAllStandardError());
            return;
        }
        made.clear();
    }
    static void TearDownTestSuite() { dir.reset(); }
    void SetUp() override
    {
        if (made == "TAVSETUP or TAVDEMO not built")
            TAV_SKIP_FOR_MISSING_PEER(made.toStdString());
        ASSERT_TRUE(made.isEmpty()) << made.toStdString();
        db = Database::open(dir->path() + "/TAV/DATA/TAV_MST.MDB", false);
    }
    std::shared_ptr<Database> db;
    QList<CustomerRecord> customers()
    {
        QList<CustomerRecord> all;
        Statement q = db->prepare(tables::selectSql(tables::customerTable()) + QStringLiteral(" ORDER BY M1KaiBan"));
        while (q.next())
            all << SP_GetCustomerRecord(q);
        return all;
    }
};

TEST_F(DemoInstallation, HoldsASampleShopAndATerminalFileWaitingOnTheUsersFolder)
{
    auto count = [&](const QString &table) {
        Statement q = db->prepare("SELECT COUNT(*) FROM " + quoteId(table));
        return q.next() ? q.int32(0) : -1;
    };
    EXPECT_EQ(count(QStringLiteral("M1_お客様マスタ")), 300);
    EXPECT_GT(count(QStringLiteral("M2_ポイント履歴")), 3000);
    EXPECT_EQ(count(QStringLiteral("M4_ＤＭマスタ")), 1);
    EXPECT_EQ(count(QStringLiteral("M6_メールマスタ")), 1);
    // Names, refusals and addresses came with the customers, points with the card import.
    Statement c = db->prepare(QStringLiteral("SELECT COUNT(*) FROM \"M1_お客様マスタ\" WHERE M1KhNamZ <> '' AND "
                                             "M1SakPoG > 0 AND M1KhBart <> ''"));
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.int32(0), 300);
    Statement r = db->prepare(QStringLiteral("SELECT COUNT(*) FROM \"M1_お客様マスタ\" WHERE M1DmmOsr = '2'"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.int32(0), 60);
    // Visit counts run on with every visit, so the frequency ranks are spread.
    Statement visits = db->prepare(QStringLiteral("SELECT COUNT(DISTINCT M1SakRik), MIN(M1SakRik), MAX(M1SakRik) "
                                                  "FROM \"M1_お客様マスタ\""));
    ASSERT_TRUE(visits.next());
    EXPECT_GT(visits.int32(0), 10);
    EXPECT_GE(visits.int32(1), 1);
    EXPECT_GT(visits.int32(2), 12);
    // One shop that sends through this computer's mail server, and one label sheet.
    Statement shop = db->prepare(QStringLiteral("SELECT M3ShpCod, M3EmaSMP, M3PORT2008, M3SMTP2008, M3EmaAdr "
                                                "FROM \"M3_店番マスタ\""));
    ASSERT_TRUE(shop.next());
    EXPECT_EQ(shop.text(0), "0001");
    EXPECT_EQ(shop.text(1).trimmed(), "127.0.0.1");
    EXPECT_EQ(shop.text(2).trimmed(), "2525");
    EXPECT_EQ(shop.text(3).trimmed(), "0");
    EXPECT_FALSE(shop.text(4).trimmed().isEmpty());
    EXPECT_FALSE(shop.next());
    EXPECT_TRUE(tavtest::readAll(dir->path() + "/TAV/DATA/S2TACKS.DAT").startsWith(tavtest::sjis("1,A4 12面,")));
    // The terminal option is one the options screen shows (the demo's numbers are "00" and five digits).
    EXPECT_EQ(tavtest::readAll(dir->path() + "/TAV/INI/KIKISYU.SYS").left(2), QByteArray("22"));
    // No visit after the day the demo was made, in the database or in this month's file.
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    Statement late = db->prepare(QStringLiteral("SELECT COUNT(*) FROM \"M2_ポイント履歴\" WHERE M2BuyYmd > ?"));
    late.bind(1, today);
    ASSERT_TRUE(late.next());
    EXPECT_EQ(late.int32(0), 0);
    for (const QByteArray &line : tavtest::readAll(drive + "R0013.csv").split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() >= 11)
            EXPECT_LE(("20" + f[10]).toStdString(), today.toStdString()) << line.toStdString();
    }

    // The classification sample sets, and this month's file on the folder the drive lists show.
    EXPECT_TRUE(tavtest::readAll(dir->path() + "/TAV/DATA/S3BUNRU.DAT").size() > 0);
    EXPECT_TRUE(QFile::exists(drive + "R0013.csv"));
    EXPECT_TRUE(QFile::exists(drive + "R0013.bin"));
    qputenv("TAV_DRIVE", drive.toUtf8());
    EXPECT_EQ(SP_ListUserVolumes().value(0).root, drive);
    qunsetenv("TAV_DRIVE");
}

// The e-mail campaign greets each customer by name and ends with the shop's
// signature, as a body written with the editor's signature insertion does.
TEST_F(DemoInstallation, MailCampaignGreetsByNameAndEndsWithTheShopsSignature)
{
    Statement m = db->prepare(QStringLiteral("SELECT M6HbnFnm FROM \"M6_メールマスタ\""));
    ASSERT_TRUE(m.next());
    const QStringList body = codec::fromSjis(tavtest::readAll(m.text(0).trimmed())).split(QStringLiteral("\r\n"));
    Statement s = db->prepare(QStringLiteral("SELECT M3EmaSym FROM \"M3_店番マスタ\" WHERE M3ShpCod = '0001'"));
    ASSERT_TRUE(s.next());
    const QStringList signature = s.text(0).split(QStringLiteral("\r\n"));
    ASSERT_FALSE(signature.join(QString()).trimmed().isEmpty());
    ASSERT_GT(body.size(), signature.size() + 1) << body.join('|').toStdString();
    const CustomerRecord first = customers().value(0);
    EXPECT_EQ(email::SP_ExpandSubstitutionCodes(QString(), body.first(), first), first.M1KhNamZ + QStringLiteral("様"));
    QStringList tail = body;
    while (!tail.isEmpty() && tail.last().isEmpty())
        tail.removeLast(); // the file's last line end
    EXPECT_EQ(tail.mid(tail.size() - signature.size()), signature) << body.join('|').toStdString();
}

// The demo's customers carry their names and addresses as the customer
// editor stores them, in full width, so the search by kana finds the
// customers the search by kanji finds, and the search by address finds them.
TEST_F(DemoInstallation, NamesAndAddressesAreStoredAsTheEditorStoresThemAndTheSearchFindsThem)
{
    // Every customer the search screen's query lists.
    const auto found = [&](const custsearch::SearchConditions &c) {
        const pickers::PagedQuery search = custsearch::searchQuery(c);
        Statement q = db->prepare(QStringLiteral("SELECT ") + search.keyColumn + QStringLiteral(" FROM ") +
                                  quoteId(search.table) + QStringLiteral(" WHERE ") + search.where);
        for (const auto &[name, value] : search.bindings)
            q.bind(name, value);
        QStringList keys;
        while (q.next())
            keys << q.text(0);
        keys.sort();
        return keys;
    };
    custsearch::SearchConditions kanji, kana, start, block;
    kanji.kanjiName = QStringLiteral("山田");
    kana.kanaName = QStringLiteral("ヤマダ");
    start.kanaName = QStringLiteral("ヤマ");
    block.address = QStringLiteral("１丁目");
    const QStringList yamada = found(kanji);
    EXPECT_FALSE(yamada.isEmpty());
    EXPECT_EQ(found(kana), yamada);
    EXPECT_GT(found(start).size(), yamada.size()); // ヤマモト too
    EXPECT_FALSE(found(block).isEmpty());
    QStringList halfWidth;
    for (const CustomerRecord &c : customers())
        for (const QString &field : {c.M1KhNamH, c.M1KhNamZ, c.M1KhADD1})
            if (field != textutil::toFullWidth(field))
                halfWidth << c.M1KaiBan + QLatin1Char(' ') + field;
    EXPECT_EQ(halfWidth, QStringList());
}

// Every address passes the customer screen's checks and carries the kind its
// own check gives it, so editing a demo customer asks nothing about the
// address; some are mobile ones.
TEST_F(DemoInstallation, MailKindsAgreeWithTheAddressCheck)
{
    int mobile = 0, pc = 0;
    QStringList disagreeing;
    for (const CustomerRecord &c : customers()) {
        if (c.M1EmaAdr.trimmed().isEmpty())
            continue;
        if (c.M1EmaSbt != SP_ClassifyMailAddress(c.M1EmaAdr.trimmed()) ||
            SP_CheckMailAddressSyntax(c.M1EmaAdr) != "OK")
            disagreeing << c.M1EmaAdr.trimmed() + " " + c.M1EmaSbt;
        mobile += c.M1EmaSbt == "2";
        pc += c.M1EmaSbt == "1";
    }
    EXPECT_TRUE(disagreeing.isEmpty()) << disagreeing.size() << ": " << disagreeing.mid(0, 5).join(", ").toStdString();
    EXPECT_GT(mobile, 10);
    EXPECT_GT(pc, 10);
}

// With the sample thresholds and the sample grouping of the RFM screen, on
// today's date, every group A to E, and the unclassified one, holds some of the
// demo's customers.
TEST_F(DemoInstallation, EveryRfmGroupOfTheSampleSettingsHasCustomers)
{
    QStringList members;
    for (const CustomerRecord &c : customers())
        members << c.M1KaiBan;
    // A work database of the test's own, the demo's master attached, as a program has it.
    QTemporaryDir work;
    auto analysisDb = Database::open(work.filePath("TAV_WRK.MDB"), true);
    analysisDb->attach(dir->path() + "/TAV/DATA/TAV_MST.MDB", QLatin1String(MasterSchema));
    const QString list = work.filePath("TAVFP80.KEY");
    ASSERT_TRUE(tavtest::writeAll(list, selection::memberListBytes(members)));
    analysis::RfmScoring s;
    s.baseDate = QDate::currentDate().toString("yyyyMMdd");
    s.thresholds = analysis::sampleThresholds();
    s.grouping = analysis::sampleGrouping();
    const analysis::RfmResult r = analysis::PrepareRfmData(*analysisDb, list, "WorkRFM_1", s, members.size());
    EXPECT_EQ(r.rows, 300);
    for (const char *group : {"A", "B", "C", "D", "E", "X"})
        EXPECT_GT(r.groups[size_t(analysis::groupIndex(group))].customers, 0) << group;
}

// The label sheet passes the label-sheet screen's own check, so the shop can
// change it and save it.
TEST_F(DemoInstallation, LabelSheetCanBeChangedAndSaved)
{
    const QString kept = tav::ctx().paths.dataSubfolder;
    tav::ctx().paths.dataSubfolder = dir->path() + "/TAV/DATA/";
    labelsheetedit::Table table;
    table.sheets = SP_ReadLabelSheetFile();
    table.selected = 1;
    table.mode = "UPD";
    tav::ctx().paths.dataSubfolder = kept;
    ASSERT_EQ(table.sheets.size(), 1);
    EXPECT_EQ(table.sheets[0].name, QStringLiteral("A4 12面"));
    LabelSheetDefinition changed = table.sheets[0];
    changed.a = "22.0";
    const labelsheetedit::Check c = labelsheetedit::checkInput(table, changed);
    EXPECT_EQ(c.result, "OK") << c.message.toStdString() << " " << c.focus.toStdString();
}

// The collection pack's settings hold values within the ranges its screen
// checks, so "受信のテスト" goes past them (to the mail servers the shop
// enters); the screen's first use still offers the ID and the reply texts.
TEST_F(DemoInstallation, CollectionPackSettingsAreWithinTheirRanges)
{
    const QString kept = tav::ctx().programFolder;
    tav::ctx().programFolder = dir->path() + "/bin/";
    const tav::MailPackSettings pack = tav::SP_LoadMailPackSettings();
    tav::ctx().programFolder = kept;
    bool firstUse = false;
    const collect::PackScreen screen = collect::screenFromSettings(pack, &firstUse);
    EXPECT_TRUE(firstUse);
    EXPECT_EQ(screen.collectionId, "A");
    const std::optional<collect::PackProblem> problem = collect::checkPackScreen(screen);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->control.toStdString(), "txtMailSmpSvr") << problem->message.toStdString();
    EXPECT_EQ(problem->page, 2);
}

namespace {
// TAVSETUP or TAVDEMO run as scripts/run runs them, in a folder of the test's own.
struct DemoRun {
    int exitCode = -1;
    QString out, err;
};
DemoRun runProgram(const QString &program, const QStringList &args, const QString &home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAV_DRIVE", home + "/");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    putOwnRuntimeFolder(env, home);
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Writing every template book and a year of visits on a loaded computer.
    if (!p.waitForFinished(300000))
        p.kill();
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}
QString printedValue(const QString &out, const QString &label)
{
    for (const QString &line : out.split('\n'))
        if (line.startsWith(label + ": "))
            return line.mid(label.size() + 2).trimmed();
    return QString();
}
} // namespace

// A demo installation broken off by a failed step (here a folder where a
// template book goes) is found by no program and blocks no retry: the next
// run finishes it, and the demo made on it works with the login printed then.
TEST(DemoMaking, AnInstallationBrokenOffIsFinishedByTheNextRun)
{
    const QString setup = tavtest::binDir() + "/TAVSETUP", demo = tavtest::binDir() + "/TAVDEMO";
    if (!QFile::exists(setup) || !QFile::exists(demo))
        TAV_SKIP_FOR_MISSING_PEER("TAVSETUP or TAVDEMO not built");
    QTemporaryDir dir;
    const QString bin = dir.path() + "/bin/", root = dir.path() + "/TAV", home = dir.path() + "/home";
    const QString blocked = bin + "TAVYP41X.EXL";
    ASSERT_TRUE(QDir().mkpath(blocked) && QDir().mkpath(home));
    DemoRun failed = runProgram(setup, {"--demo", root, bin}, home);
    EXPECT_EQ(failed.exitCode, 1) << failed.err.toStdString();
    EXPECT_EQ(failed.err, QStringLiteral("テンプレートブックを作成できません: ブックを保存できません: ") + blocked +
                              QStringLiteral("\nファイルを書き込めませんでした\n"));
    EXPECT_FALSE(QFileInfo::exists(bin + "場所TAV.INI"));

    ASSERT_TRUE(QDir().rmdir(blocked));
    const DemoRun made = runProgram(setup, {"--demo", root, bin}, home);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const DemoRun filled = runProgram(demo, {bin}, home);
    ASSERT_EQ(filled.exitCode, 0) << filled.err.toStdString();
    EXPECT_TRUE(QFileInfo(blocked).isFile());
    EXPECT_FALSE(QFileInfo::exists(root + "/INI/" + installer::UnfinishedFileName));

    // The demo as its user finds it: the login printed works, the shop is there.
    tav::resetContext();
    tav::setProgramFolder(bin);
    tav::ctx().programFolder = bin;
    tav::ctx().ownCode = QStringLiteral("MN");
    tav::ctx().programCode = QStringLiteral("TAVM000");
    tav::SP_LoadSystemSettings();
    const QString password = printedValue(made.out, QStringLiteral("デモ用パスワード"));
    ASSERT_FALSE(password.isEmpty()) << made.out.toStdString();
    EXPECT_EQ(SP_CheckLogin(QStringLiteral("DEMO"), password).result, QStringLiteral("OK"));
    EXPECT_EQ(login::masterLoginCode(), printedValue(made.out, QStringLiteral("マスタログインコード")));
    {
        auto db = Database::open(root + "/DATA/TAV_MST.MDB", true);
        Statement q = db->prepare(QStringLiteral("SELECT COUNT(*) FROM \"M1_お客様マスタ\""));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.int32(0), 300);
    }
    tav::setProgramFolder(QString());
    tav::resetContext();
}

// scripts/run makes the demo through scripts/makedemo: a demo broken off on
// its way (by the installer or by the sample shop) has no login file, is made
// again by the next run and is never left for the programs to start on.
TEST(DemoMaking, TheScriptMakesAHalfMadeDemoAgainAndKeepsAWholeOne)
{
    QTemporaryDir dir;
    const QString bin = dir.path() + "/bin", demo = dir.path() + "/demo", calls = dir.path() + "/calls";
    ASSERT_TRUE(QDir().mkpath(bin));
    // Stand-ins for the two programs: each says whether it found what an
    // earlier run left, and fails when told to.
    const QByteArray setup = "#!/bin/sh\n"
                             "if [ -e \"$2\" ]; then echo s >> '" + QFile::encodeName(calls) + "'; else echo S >> '" + QFile::encodeName(calls) + "'; fi\n"
                             "mkdir -p \"$2/INI\"\n"
                             "[ -e \"$3/fail-setup\" ] && { echo 'テンプレートブックを作成できません' >&2; exit 1; }\n"
                             "printf 'x' > \"$3/場所TAV.INI\"\n"
                             "printf 'マスタログインコード: ABCDEF\\nデモ用ログインID: DEMO\\nデモ用パスワード: pass2345\\n'\n";
    const QByteArray filler = "#!/bin/sh\necho D >> '" + QFile::encodeName(calls) + "'\n"
                              "[ -e \"$1/fail-demo\" ] && exit 1\nexit 0\n";
    for (const auto &[name, text] : {std::pair{"TAVSETUP", setup}, std::pair{"TAVDEMO", filler}}) {
        ASSERT_TRUE(tavtest::writeAll(bin + "/" + name, text));
        QFile::setPermissions(bin + "/" + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    struct Step {
        const char *what;
        const char *fault; // the stand-in told to fail, or ""
        bool removeLocation;
        bool ok;
        QByteArray calls; // what the programs found: S a fresh folder, s a left one, D the shop filled
        bool located;     // a location file beside the programs after the run
    } steps[] = {
        {"the installer fails", "fail-setup", false, false, "S\n", false},
        {"the sample shop fails", "fail-demo", false, false, "S\nD\n", true},
        {"all goes well", "", false, true, "S\nD\n", true},
        {"a whole demo is kept", "", false, true, "", true},
        {"a fresh build folder is pointed at it", "", true, true, "", true},
    };
    for (const Step &s : steps) {
        QFile::remove(calls);
        if (*s.fault) {
            ASSERT_TRUE(tavtest::writeAll(bin + "/" + s.fault, ""));
        }
        if (s.removeLocation)
            QFile::remove(bin + "/場所TAV.INI");
        QProcess p;
        p.start("bash", {QStringLiteral(TAV_SOURCE_DIR "/scripts/makedemo"), bin, demo});
        ASSERT_TRUE(p.waitForFinished(60000)) << s.what;
        EXPECT_EQ(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, s.ok) << s.what << p.readAllStandardError().toStdString();
        EXPECT_EQ(tavtest::readAll(calls), s.calls) << s.what;
        EXPECT_EQ(QFileInfo::exists(demo + "/LOGIN.txt"), s.ok) << s.what;
        EXPECT_EQ(QFileInfo::exists(bin + "/場所TAV.INI"), s.located) << s.what;
        if (*s.fault)
            QFile::remove(bin + "/" + s.fault);
    }
    EXPECT_EQ(tavtest::readAll(demo + "/LOGIN.txt"), "マスタログインコード: ABCDEF\nデモ用ログインID: DEMO\nデモ用パスワード: pass2345\n");
    EXPECT_EQ(QFile::permissions(demo + "/LOGIN.txt") & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_EQ(tavtest::readAll(bin + "/場所TAV.INI"), tavtest::sjis(("[TAV]\r\n設定フォルダ\r\n" + demo + "/TAV/INI/\r\n").toUtf8().constData()));
}
