/*
 * Runs the loading and saving of the settings records against a temporary installation. Most tests
 * patch bytes of a file at fixed offsets, load, and look at the values in tav::ctx(); the saving
 * tests go the other way and look at the bytes. A load must follow each patch, because the context
 * keeps what was read last. Cases that end the program are run through endMessage, which gives the
 * text it ended with.
 */
#include "common/endprogram.h"
#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/secrets.h"
#include "common/settings.h"
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"
#include "installation_fixture.h"

#include <QFile>

using tavtest::endMessage;
using tavtest::readAll;
using tavtest::sjis;
using tavtest::writeAll;

namespace {


// Overwrites bytes in place, so the record keeps its length as long as offset and bytes stay
// inside it; the load refuses any other length than 4096. A failed ASSERT here leaves only this
// helper, and the calling test goes on.
void patchSettings(const TempInstallation &inst, int offset, const QByteArray &bytes)
{
    QByteArray b = readAll(inst.settingsFile());
    b.replace(offset, bytes.size(), bytes);
    ASSERT_TRUE(writeAll(inst.settingsFile(), b));
}

// Lets a folder stand for the Windows drive while the object lives. The destructor removes
// TAV_DRIVE and does not bring back an earlier value, so two of these must not overlap.
struct DriveC {
    explicit DriveC(const QString &root) { qputenv("TAV_DRIVE", root.toUtf8()); }
    ~DriveC() { qunsetenv("TAV_DRIVE"); }
};

} // namespace

TEST(SettingsFolder, LocationFileOrderAndFallback)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    const QString prog = inst.layout.programFolder;
    const QString folder = inst.layout.settingsFolder;

    // 場所TAV.INI wins over 場所TAV.QXS; spaces around line 3 and a missing
    // trailing "/" still name the folder.
    ASSERT_TRUE(textfile::writeLines(prog + "場所TAV.QXS", {"a", "b", "/nowhere/"}));
    // The third line names the folder. It is given with a full-width and a half-width blank in
    // front, two blanks behind and its final "/" cut off, and must still equal the full name
    // below.
    ASSERT_TRUE(textfile::writeLines(prog + "場所TAV.INI", {"a", "b", QString::fromUtf8("　 ") + folder.chopped(1) + "  "}));
    tav::SettingsLocation loc = tav::locateSettingsFolder(prog);
    EXPECT_EQ(loc.status, tav::SettingsLocation::Found);
    EXPECT_EQ(loc.settingsFolder, folder);
    EXPECT_EQ(loc.locationPath, prog + "場所TAV.INI");

    // Without both files the fixed place on drive C is used.
    QFile::remove(prog + "場所TAV.INI");
    QFile::remove(prog + "場所TAV.QXS");
    // Must be set before the lookup, which finds the fixed place through TAV_DRIVE.
    DriveC drive(inst.dir.path() + "/C");
    // The first write fails while the folder does not exist; then the folder is made and the write
    // is tried again.
    ASSERT_TRUE(textfile::writeLines(inst.dir.path() + "/C/TAV/INI/場所TAV.QXS", {"", "", folder}) ||
                (QDir().mkpath(inst.dir.path() + "/C/TAV/INI") &&
                 textfile::writeLines(inst.dir.path() + "/C/TAV/INI/場所TAV.QXS", {"", "", folder})));
    loc = tav::locateSettingsFolder(prog);
    EXPECT_EQ(loc.status, tav::SettingsLocation::Found);
    EXPECT_EQ(loc.locationPath, inst.dir.path() + "/C/TAV/INI/場所TAV.QXS");
}

TEST(SettingsFolder, MissingFilesEndTheProgramWithTheirMessages)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    const QString prog = inst.layout.programFolder;
    const QString folder = inst.layout.settingsFolder;

    // Two lines only: the location file is "missing".
    ASSERT_TRUE(textfile::writeLines(prog + "場所TAV.INI", {"a", folder}));
    EXPECT_EQ(endMessage([] { tav::SP_LoadSystemSettings(); }),
              "実行に必要な " + prog + "場所TAV.INI" + " が見つかりません\r処理続行不可能");

    // A folder without the settings file: the box, an empty folder, and the end.
    ASSERT_TRUE(textfile::writeLines(prog + "場所TAV.INI", {"a", "b", inst.dir.path() + "/empty/"}));
    const QString expected = "下記システム緒言ファイルがありません\r" + inst.dir.path() + "/empty/F0SysCmTAV.QXS";
    {
        // The recorder catches the box only within this block; it is gone before endMessage runs
        // the load below.
        msgbox::Recorder rec;
        EXPECT_EQ(tav::SP_FindSettingsFolder(), "");
        ASSERT_EQ(rec.shown.size(), 1);
        EXPECT_EQ(rec.lastText(), expected);
        EXPECT_EQ(rec.shown.last().icon, msgbox::Icon::Critical);
    }
    EXPECT_EQ(endMessage([] { tav::SP_LoadSystemSettings(); }), expected);
}

TEST(SystemSettings, DamagedRecordIsRefusedNamingTheFile)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    // Each case changes a fresh copy of this record, so the damages do not add up.
    const QByteArray good = readAll(inst.settingsFile());
    const QString head = "システム緒言ファイルの内容が正しくありません\r" + inst.settingsFile() + "\r";
    // Each change breaks one rule: the length must be exactly 4096 bytes, and both folders must be
    // named. "DATA/" with blanks up to 128 bytes is relative and gets the same message as a folder
    // left empty.
    struct Case {
        const char *what;
        std::function<QByteArray(QByteArray)> change;
        const char *reason;
    } cases[] = {
        {"short", [](QByteArray b) { return b.left(4000); }, "長さが正しくありません(4000バイト)"},
        {"long", [](QByteArray b) { return b + "x"; }, "長さが正しくありません(4097バイト)"},
        {"no work folder", [](QByteArray b) { return b.replace(341, 128, QByteArray(128, ' ')); },
         "作業フォルダが指定されていません"},
        {"relative data folder",
         [](QByteArray b) { return b.replace(469, 8, QByteArray("DATA/   ")).replace(477, 120, QByteArray(120, ' ')); },
         "データフォルダが指定されていません"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(writeAll(inst.settingsFile(), c.change(good)));
        EXPECT_EQ(endMessage([] { tav::SP_LoadSystemSettings(); }),
                  head + QString::fromUtf8(c.reason) + "\r処理続行不可能")
            << c.what;
    }
    ASSERT_TRUE(writeAll(inst.settingsFile(), good));
    // With the good record back, the load runs through and no message is left.
    EXPECT_EQ(endMessage([] { tav::SP_LoadSystemSettings(); }), "");
}

TEST(SystemSettings, LoadTrimsFieldsAndDerivesPaths)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    DriveC drive(inst.dir.path() + "/C");
    // Two little-endian 16-bit numbers: 1 for the debug switch at byte 0 and 2 for the menu check
    // at byte 2.
    patchSettings(inst, 0, QByteArray("\x01\x00\x02\x00", 4));
    patchSettings(inst, 4, "PR2");
    // The leading full-width blank and the NULs behind must both be trimmed, leaving プリンタ１.
    patchSettings(inst, 7, sjis("　プリンタ１") + QByteArray(10, '\0'));
    // A record brought over from Windows keeps "\" and the drive.
    patchSettings(inst, 341, QByteArray("C:\\TAVW\\WORK\\").leftJustified(128, ' '));
    // Padded with NULs where the work folder is padded with blanks; either padding must vanish on
    // loading.
    patchSettings(inst, 853, QByteArray("TAVM000").leftJustified(64, '\0'));
    patchSettings(inst, 917, "MIGI ");
    patchSettings(inst, 923, "1");
    patchSettings(inst, 932, "KN");
    // All patches have to be in the file by now, and the drive must still be set, since the load
    // turns "C:\" into a local path.
    inst.load();
    const tav::SystemSettings &s = tav::ctx().settings;
    EXPECT_EQ(s.debugSwitch, 1);
    EXPECT_EQ(s.menuCheck, 2);
    EXPECT_EQ(s.outputPort, "PR2");
    EXPECT_EQ(s.outputTarget, "プリンタ１");
    EXPECT_EQ(s.workFolder, inst.dir.path() + "/C/TAVW/WORK/");
    EXPECT_EQ(s.closingCommand, "TAVM000");
    EXPECT_EQ(s.screenHalf, "MIGI");
    EXPECT_EQ(s.collectionDebug, "1");
    EXPECT_EQ(s.graphMode, "KN");

    const tav::DerivedPaths &p = tav::ctx().paths;
    const QString d = inst.layout.dataFolder;
    EXPECT_EQ(p.settingsFolder, inst.layout.settingsFolder);
    EXPECT_EQ(p.masterDatabase, d + "DATA/TAV_MST.MDB");
    EXPECT_EQ(p.postcardPicture, d + "DATA/TAV_HAGAKI.GIF");
    EXPECT_EQ(p.sendSchedule, d + "DATA/MJIKANSOU.SYS");
    EXPECT_EQ(p.printFormatFile, d + "INI/FPRINTSYO.SYS");
    EXPECT_EQ(p.mailBodyFolder, d + "ELHB/");
    // Built on the converted work folder, not on the text in the record; the paths above hang on
    // the data folder instead.
    EXPECT_EQ(p.postalCodeFolder, s.workFolder + "ZIP/");
    EXPECT_EQ(p.workDatabase, s.workFolder + "TAV_TRN.MDB");
    EXPECT_EQ(p.loginRecordFile, s.workFolder + "F0SysCmTAV.ID");
    EXPECT_EQ(p.backupFolderName, "TAV_BACKUP/");
}

TEST(SystemSettings, GraphModeChangesItsTwoBytesOnly)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    QByteArray before = readAll(inst.settingsFile());
    for (int i = 4033; i < 4096; ++i)
        before[i] = char(i & 0x7f); // bytes the record never writes
    // A mark in the middle of the record, to show that saving the graph mode keeps bytes there as
    // well.
    before[100] = 'x';
    ASSERT_TRUE(writeAll(inst.settingsFile(), before));
    inst.load();
    tav::SP_SaveGraphMode("KN");
    QByteArray after = readAll(inst.settingsFile());
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.mid(932, 2), "KN");
    // Puts the two old bytes back, so that one comparison covers the other 4094.
    after.replace(932, 2, before.mid(932, 2));
    EXPECT_EQ(after, before);

    QFile::remove(inst.settingsFile());
    EXPECT_FALSE(endMessage([] { tav::SP_SaveGraphMode("BO"); }).isEmpty());
    EXPECT_FALSE(QFile::exists(inst.settingsFile())); // never made up
}

TEST(SystemSettings, MaintenancePasswordIsKeptProtected)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    ASSERT_TRUE(tav::saveMaintenancePassword("HOSYU123"));
    const QByteArray rec = readAll(inst.settingsFile());
    // The field stays 8 blanks and the password goes to the overflow file, from where the next
    // load fetches it.
    EXPECT_EQ(rec.mid(72, 8), QByteArray(8, ' ')); // the protected form does not fit
    EXPECT_FALSE(rec.contains("HOSYU123"));
    EXPECT_FALSE(readAll(inst.layout.settingsFolder + secrets::OverflowFileName).contains("HOSYU123"));
    inst.load();
    EXPECT_EQ(tav::ctx().settings.maintenancePassword, "HOSYU123");

    // A clear value of an older installation reads unchanged.
    ASSERT_TRUE(tav::saveMaintenancePassword(""));
    // The save of an empty password has removed the stored form, so "old1" can only come from the
    // field. It is given with its blanks to fill the 8 bytes.
    patchSettings(inst, 72, "old1    ");
    inst.load();
    EXPECT_EQ(tav::ctx().settings.maintenancePassword, "old1");
}

TEST(LoginRecord, SavesAndLoadsRecordOne)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    EXPECT_EQ(tav::SP_LoadLoginRecord().loginId, ""); // created empty
    tav::ctx().login = {"TANAKA", "2"};
    tav::SP_SaveLoginRecord();
    const QByteArray b = readAll(tav::ctx().paths.loginRecordFile);
    ASSERT_EQ(b.size(), 1024);
    // The login ID fills 8 bytes, here with two blanks, and the level follows at byte 8.
    EXPECT_EQ(b.left(9), "TANAKA  2");
    // Emptied so that the level checked below must come from the file and not from the earlier
    // assignment.
    tav::ctx().login = {};
    tav::LoginRecord l = tav::SP_LoadLoginRecord();
    EXPECT_EQ(l.loginId, "TANAKA");
    EXPECT_EQ(tav::ctx().login.level, "2");

    // A missing file is created, as at the start of this test, but a missing folder is not: the
    // load then ends the program.
    tav::ctx().paths.loginRecordFile = inst.dir.path() + "/no/such/F0SysCmTAV.ID";
    EXPECT_EQ(endMessage([] { tav::SP_LoadLoginRecord(); }),
              "実行に必要な " + inst.dir.path() + "/no/such/F0SysCmTAV.ID" + " が見つかりません\r処理続行不可能");
}

TEST(MailPackSettings, RoundTripAtTheRecordsOffsets)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    const QString path = inst.layout.settingsFolder + "F0SysCmTAV_MG.QXS";
    tav::MailPackSettings m = tav::SP_LoadMailPackSettings(); // created empty
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(m.collectionId, "");
    EXPECT_EQ(m.smtpPort, 0);
    EXPECT_EQ(m.companionPath, path + "Save");

    QByteArray filler = readAll(path).leftJustified(4096, '\0');
    // Marks bytes 2707 to 4095, the part behind the last field, so that the save can be seen to
    // keep them.
    filler.replace(2707, 1389, QByteArray(1389, 'Z'));
    ASSERT_TRUE(writeAll(path, filler));

    m.collectionId = "B";
    m.validityDays = 7;
    m.checkInterval = 300;
    m.startAtLogon = "1";
    m.smtpServer = "smtp.example.jp";
    m.smtpAuth = "1";
    m.smtpPort = 25;
    m.pop3Port = 110;
    m.pop3Account = "shop";
    m.pop3Password = "pop-secret";
    m.smtpPassword = "smtp-secret";
    m.replyBody = "ご登録ありがとうございます";
    m.repeatSubject = "再送";
    ASSERT_TRUE(tav::SP_SaveMailPackSettings(m));

    const QByteArray b = readAll(path);
    ASSERT_EQ(b.size(), 4096);
    EXPECT_EQ(b.mid(0, 1), "B");
    // Numbers are stored as digits with leading zeros up to the field's width: 7 in three bytes is
    // "007", 300 in four is "0300".
    EXPECT_EQ(b.mid(1, 3), "007");
    EXPECT_EQ(b.mid(4, 4), "0300");
    EXPECT_EQ(b.mid(9, 64), QByteArray("smtp.example.jp").leftJustified(64, ' '));
    EXPECT_EQ(b.mid(138, 4), "0025");
    EXPECT_EQ(b.mid(142, 4), "0110");
    EXPECT_EQ(b.mid(146, 4), "shop");
    // Thirteen full-width characters at 2 bytes each make 26.
    EXPECT_EQ(b.mid(466, 26), sjis("ご登録ありがとうございます"));
    EXPECT_EQ(b.mid(2643, 4), sjis("再送"));
    EXPECT_EQ(b.mid(2707), QByteArray(1389, 'Z'));
    // Both passwords end in "secret", so one search covers the two.
    EXPECT_FALSE(b.contains("secret"));
    EXPECT_FALSE(readAll(inst.layout.settingsFolder + secrets::OverflowFileName).contains("secret"));

    tav::MailPackSettings r = tav::SP_LoadMailPackSettings();
    EXPECT_EQ(r.validityDays, 7);
    EXPECT_EQ(r.smtpPort, 25);
    EXPECT_EQ(r.pop3Password, "pop-secret");
    EXPECT_EQ(r.smtpPassword, "smtp-secret");
    EXPECT_EQ(r.replyBody, "ご登録ありがとうございます");

    // Clear text of an older installation reads unchanged.
    QByteArray old = readAll(path);
    old.replace(210, 64, QByteArray("oldpop").leftJustified(64, ' '));
    ASSERT_TRUE(writeAll(path, old));
    EXPECT_EQ(tav::SP_LoadMailPackSettings().pop3Password, "oldpop");
}

TEST(TerminalSettings, KindNameAndOption)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    const QString path = tav::ctx().paths.terminalSettingsFile;
    // The first byte of the file is the kind and the second the option. A kind other than 2 falls
    // back to 1, yet keeps its option: "35" gives kind 1 with option 5. Blanks and NULs give kind
    // 1 and option 0.
    struct Case {
        QByteArray head;
        int kind;
        const char *name;
        int option;
    } cases[] = {{"10", 1, "CRW-STA", 0}, {"21", 2, "TCP300ⅡV", 1}, {"2 ", 2, "TCP300ⅡV", 0},
                 {"35", 1, "CRW-STA", 5}, {"  ", 1, "CRW-STA", 0}, {QByteArray("\0\0", 2), 1, "CRW-STA", 0}};
    for (const Case &c : cases) {
        ASSERT_TRUE(writeAll(path, c.head + QByteArray(4094, ' ')));
        tav::TerminalType t = tav::SP_GetTerminalType();
        EXPECT_EQ(t.kind, c.kind) << c.head.toStdString();
        EXPECT_EQ(t.name, QString::fromUtf8(c.name));
        EXPECT_EQ(t.option, c.option);
    }
    QFile::remove(path);
    // Without the file the kind is 1 as well, and the program goes on.
    EXPECT_EQ(tav::SP_GetTerminalType().kind, 1);

    // The file was removed above, so this save has to create it.
    ASSERT_TRUE(tav::SP_SaveCardTerminalSettings(2, 3));
    EXPECT_EQ(readAll(path).left(2), "23");
    EXPECT_EQ(tav::SP_GetTerminalType().option, 3);
}

TEST(SettingsText, NumbersAndStoredFolders)
{
    EXPECT_EQ(tav::numericValue("007"), 7);
    EXPECT_EQ(tav::numericValue(" 25 "), 25);
    // Reading stops at the first character that is no digit; with no digit in front the value is
    // 0.
    EXPECT_EQ(tav::numericValue("12a"), 12);
    EXPECT_EQ(tav::numericValue("abc"), 0);
    EXPECT_EQ(tav::numericValue(""), 0);
    // A number that is too large gives 0 and is not cut to fit.
    EXPECT_EQ(tav::numericValue("99999"), 0);

    DriveC drive("/srv/c");
    EXPECT_EQ(tav::localPathText("C:\\TAV\\WORK\\", true), "/srv/c/TAV/WORK/");
    // Any drive letter leads to the same root, and the missing "/" at the end is added.
    EXPECT_EQ(tav::localPathText("d:\\DATA", true), "/srv/c/DATA/");
    EXPECT_EQ(tav::localPathText("/home/shop/TAV/", true), "/home/shop/TAV/");
    // An empty text stays empty: a "/" added here would name the root folder.
    EXPECT_EQ(tav::localPathText("", true), "");
}
