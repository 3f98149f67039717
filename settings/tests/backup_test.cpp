// Backups and restores on a temporary installation with a real master database.
#include "settings/backup.h"
#include "settings/restore.h"

#include "common/archiver.h"
#include "common/database.h"
#include "common/filelock.h"
#include "common/installer.h"
#include "common/lha.h"
#include "common/recordfile.h"
#include "common/settings.h"
#include "common/testsupport/testsupport.h"
#include "common/testsupport/tinydisk.h"
#include "common/tests/installation_fixture.h"
#include "data/tables.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <sys/stat.h>

namespace {

// Points the program context at the installation of the program folder prog,
// as program code starting there.
void loadInstallation(const QString &prog, const QString &code)
{
    // The reset comes before the assignments because they write into the context it clears.
    // Loading comes last: it works from the program folder set here, and the tests read their
    // database, settings and data paths from the context afterwards.
    tav::resetContext();
    tav::setProgramFolder(prog);
    tav::ctx().programFolder = prog;
    tav::ctx().ownCode = QStringLiteral("MN");
    tav::ctx().programCode = code;
    tav::SP_LoadSystemSettings();
}

// An installation in temporary folders, with the process-wide context pointed at it. That context
// is shared, so a second object takes it over and the end of either one resets it; tests that need
// two installations let the first one end before making the second.
struct BackupInstallation {
    // Holds bin/ and, when no root is given, TAV/ beside it. As a member it is destroyed after the
    // destructor's body has run, so the databases are closed before the folder with their files is
    // deleted.
    QTemporaryDir dir;
    QTemporaryDir volume; // the volume that holds TAV_BACKUP/
    installer::Layout layout;
    // Stays false when the installation could not be made. A constructor cannot use the ASSERT
    // macros, which return from the function, so each test that makes one of these checks the flag
    // first.
    bool ok = false;

    // root: where the installation goes (a folder of its own when empty).
    explicit BackupInstallation(const QString &root = QString())
    {
        // The program folder stays in dir even when root puts the data elsewhere, such as on a
        // tiny disk, so the program's side does not use up the room or the files that such a test
        // counts.
        const QString prog = dir.path() + QStringLiteral("/bin/");
        QDir().mkpath(prog);
        const installer::Result r = installer::createInstallation(
            root.isEmpty() ? dir.path() + QStringLiteral("/TAV") : root, prog,
            [](const QString &path, QString *error) { return tables::createMasterDatabase(path, error); });
        ok = r.ok;
        layout = r.layout;
        // Must follow createInstallation: the settings loaded here are those just written for this
        // program folder. Tests run under the backup program's code, and the restore routines are
        // called in the same process with the paths taken from this context.
        loadInstallation(prog, QStringLiteral("TAVM910"));
    }
    ~BackupInstallation()
    {
        // Closes what a test may have left open before the context that names the databases is
        // cleared. Without the reset the next test would start with paths into a deleted folder.
        SP_CloseDatabases();
        tav::setProgramFolder(QString());
        tav::resetContext();
    }
    // Ends in a slash, so callers append relative names directly, as in data() +
    // "DMFR/DM00001.SYS".
    QString data() const { return layout.dataFolder; }
    // Taken from the shared context and not from layout, so it is this installation's database
    // only while no other installation has been loaded.
    QString master() const { return tav::ctx().paths.masterDatabase; }
    // Names the folder without creating it. SP_RunBackup makes it when needed; a test that writes
    // an archive there by itself calls mkpath first.
    QString backupFolder() const { return backup::backupFolderFor(volume.path() + QLatin1Char('/')); }

    // Empties the table before the insert, so the single row left is the one shopName() reads. The
    // name serves as the tests' marker: 駅前店 stands for the data at the backup, 新店 for the data
    // changed after it.
    void setShop(const QString &code, const QString &name)
    {
        auto db = Database::open(master());
        db->prepare(QStringLiteral("DELETE FROM \"M3_店番マスタ\"")).exec();
        db->prepare(QStringLiteral("INSERT INTO \"M3_店番マスタ\" (M3ShpCod, M3ShpNam) VALUES (?, ?)"))
            .bind(1, code)
            .bind(2, name)
            .exec();
    }
    // An empty table gives "(none)", so a lost row shows up as a readable mismatch in the test's
    // output.
    QString shopName()
    {
        auto db = Database::open(master());
        Statement s = db->prepare(QStringLiteral("SELECT M3ShpNam FROM \"M3_店番マスタ\""));
        return s.next() ? s.text(0) : QStringLiteral("(none)");
    }
    // Fills in what a restore needs from the paths of the moment. The settings record is read when
    // the request is built, so build it after the last change to the settings. The callbacks for
    // the collector, the master code and the steps stay unset, and tests that need them add them.
    restore::Request request(const QString &archive) const
    {
        restore::Request q;
        q.archivePath = archive;
        q.dataFolder = data();
        q.settingsFolder = tav::ctx().paths.settingsFolder;
        q.masterDatabase = master();
        q.workDatabase = tav::ctx().paths.workDatabase;
        q.startSettingsRecord = restore::readSettingsRecord(q.settingsFolder);
        return q;
    }
};

// Creates missing parent folders and replaces an existing file. The ASSERT inside returns from
// this helper alone: the test is marked as failed but goes on with its next line.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives "(missing)", which keeps it apart from one that is there but
// empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// A function and not a constant, because the folder depends on the installation loaded at the
// moment of the call.
QString settingsFile() { return tav::ctx().paths.settingsFolder + QLatin1String(tav::SystemSettingsFileName); }

} // namespace

TEST(BackupNames, ListLinesShowEraDateTimeAndMemoInFullWidth)
{
    // The name splits into the prefix BATAV, fourteen digits of date and time, and the memo up to
    // the extension. 2011 is year 23 of Heisei (2011 - 1988), and the half-width "_A" of the memo
    // comes out as ＿Ａ.
    EXPECT_EQ(backup::archiveListLine(QStringLiteral("BATAV20110127153000月末_A.LZH")),
              QStringLiteral("平成２３年０１月２７日　１５時３０分００秒　月末＿Ａ"));
    // 2024 is year 6 of Reiwa (2024 - 2018). With no memo the line still ends in the full-width
    // space that would separate it.
    EXPECT_EQ(backup::archiveListLine(QStringLiteral("BATAV20240501090807.LZH")),
              QStringLiteral("令和０６年０５月０１日　０９時０８分０７秒　"));
    // The last day of Showa: 1989 - 1925 = 64, while the following day already belongs to Heisei.
    // Unlike the list line, eraDateText leaves its digits in half width.
    EXPECT_EQ(backup::eraDateText(QDate(1989, 1, 7)), QStringLiteral("昭和64年01月07日"));
    // The first day of Reiwa. The first year is written as 01, not with the special word 元年, so
    // the text keeps the same width in each year.
    EXPECT_EQ(backup::eraDateText(QDate(2019, 5, 1)), QStringLiteral("令和01年05月01日"));
}

TEST(BackupNames, SpaceCheckRefusesOneHundredMegabytesOrLess)
{
    // The sum is 101,000,000 bytes, a whole decimal megabyte above the limit.
    EXPECT_EQ(backup::SP_CheckBackupDriveSpace(100000001 + 999999).status, QStringLiteral("OK"));
    // Exactly 100,000,000 bytes is still refused, so the limit itself counts as too little. The
    // message shows 100 MB because a megabyte is counted here as 1,000,000 bytes, and its lines
    // are parted by carriage returns.
    const backup::SpaceCheck exact = backup::SP_CheckBackupDriveSpace(100000000);
    EXPECT_EQ(exact.status, QStringLiteral("NG"));
    EXPECT_EQ(exact.message, QStringLiteral("そのドライブの空き要領は\r100 MB　です\r"
                                            "少なくとも１００ＭＢ以上の空きがあるドライブを指定してください\r"));
    EXPECT_EQ(backup::SP_CheckBackupDriveSpace(0).status, QStringLiteral("NG"));
    // 2,500,000,000 is above 2,147,483,647, the largest signed 32-bit number. The byte count has
    // to stay 64 bits wide on its whole way, or a large drive would appear to have negative space.
    EXPECT_TRUE(backup::SP_CheckBackupDriveSpace(2500000000LL).status == QStringLiteral("OK"));
}

TEST(BackupList, ListingShowsNewestFirstAndDeletesNothing)
{
    QTemporaryDir d;
    const QString folder = d.path() + QLatin1Char('/');
    // The day is padded to two digits so that the date part keeps its fixed length: i = 1 gives
    // BATAV20110101120000memo1.LZH and i = 15 gives BATAV20110115120000memo15.LZH. The memo's
    // number is not padded, so only the date can give the order expected below.
    for (int i = 1; i <= 15; ++i)
        writeFile(folder + QStringLiteral("BATAV201101") + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) +
                      QStringLiteral("120000memo%1.LZH").arg(i),
                  "x");
    // Has the extension but not the prefix, so the listing must pass over it.
    writeFile(folder + QStringLiteral("OTHER.LZH"), "x");
    // The second round sees the folder as the first listing left it; a listing that also thinned
    // the folder would return fewer than 15 here.
    for (int round = 0; round < 2; ++round) {
        const backup::ArchiveList l = backup::SP_ListBackupArchives(folder, QStringLiteral("BATAV"));
        ASSERT_EQ(l.count(), 15);
        EXPECT_TRUE(l.paths.first().endsWith(QStringLiteral("BATAV20110115120000memo15.LZH")));
        EXPECT_TRUE(l.paths.last().endsWith(QStringLiteral("BATAV20110101120000memo1.LZH")));
    }
    // The fifteen archives and OTHER.LZH are all still there after two listings.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 16);
    // No folder at all: an empty list.
    EXPECT_EQ(backup::SP_ListBackupArchives(folder + QStringLiteral("none/"), QStringLiteral("BATAV")).count(), 0);
}

// Thinning counts readable archives only, so damaged newer ones cannot push out the last good
// ones, and it is told which archive is new instead of taking that from the date in its name.
TEST(BackupList, ThinningKeepsTenGoodArchivesAndNeverTheNewOne)
{
    QTemporaryDir d;
    const QString folder = d.path() + QLatin1Char('/');
    writeFile(folder + QStringLiteral("src/a.txt"), "some data");
    // Makes the archive of one day in January 2020: a good one really packs src/a.txt, a damaged
    // one is a few bytes of plain text under a valid archive name. It returns the bare file name,
    // the form in which thinArchives reports its deletions.
    auto archive = [&](int day, bool good) {
        const QString path = folder + QStringLiteral("BATAV202001%1120000.LZH").arg(day, 2, 10, QLatin1Char('0'));
        if (good)
            EXPECT_EQ(SP_RunUnlha(QStringLiteral("a ") + path + QLatin1Char(' ') + folder +
                                  QStringLiteral("src/ a.txt")).code,
                      UnlhaOk);
        else
            writeFile(path, "damaged");
        return QFileInfo(path).fileName();
    };
    // Days 1-11 good, 12-13 damaged, and a new backup written under an
    // older clock (day 5 of the year before) that must stay anyway.
    QStringList names;
    // Fills names by day, so names[0] is day 1 and names[12] is day 13.
    for (int day = 1; day <= 13; ++day)
        names << archive(day, day <= 11);
    // Dated December 2019, it sorts as the oldest of all. Thinning by date alone would delete it
    // first, although it is the backup just made.
    const QString fresh = folder + QStringLiteral("BATAV20191205120000.LZH");
    ASSERT_EQ(SP_RunUnlha(QStringLiteral("a ") + fresh + QLatin1Char(' ') + folder + QStringLiteral("src/ a.txt")).code,
              UnlhaOk);

    // The new archive takes one of the ten places, which leaves nine for days 11 down to 3. Days 2
    // and 1 go, reported newest first. Days 12 and 13 are damaged: they take no place and are not
    // deleted.
    const QStringList deleted = backup::thinArchives(folder, QStringLiteral("BATAV"), 10, fresh);
    // The new one and the nine newest good ones stay; the damaged ones are newer and not counted.
    EXPECT_EQ(deleted, (QStringList{names[1], names[0]}));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(folder + names[12]));
    // Day 3 is the oldest of the nine kept, the edge between staying and going.
    EXPECT_TRUE(QFile::exists(folder + names[2]));
    // Fourteen archives less two: the new one, days 3 to 11, and the two damaged ones. This count
    // of 12 is also why the next call, with a limit of 12, finds nothing to do.
    EXPECT_EQ(backup::SP_ListBackupArchives(folder, QStringLiteral("BATAV")).count(), 12);
    // Ten or fewer: nothing is read, nothing goes.
    EXPECT_TRUE(backup::thinArchives(folder, QStringLiteral("BATAV"), 12, fresh).isEmpty());
}

TEST(BackupList, DriveIsRememberedInTheParameterFile)
{
    QTemporaryDir d;
    const QString prm = d.path() + QStringLiteral("/TAVR010.PRM");
    // Before the first save there is no parameter file, and that reads as an empty drive, not as
    // an error.
    EXPECT_EQ(backup::loadDrive(prm), QString());
    ASSERT_TRUE(backup::saveDrive(prm, QStringLiteral("/media/usb/")));
    // The file is one record of fixed length, whatever the length of the path. The next check
    // shows that loadDrive gives back the path alone, without what fills up the record.
    EXPECT_EQ(QFileInfo(prm).size(), backup::ParamRecordLength);
    EXPECT_EQ(backup::loadDrive(prm), QStringLiteral("/media/usb/"));
}

// The full round trip: data at the backup, changes after it, then a restore. It fixes which
// folders are replaced as a whole, which files are merged, and that the system settings of now win
// over those in the archive.
TEST(BackupRestore, RestoreBringsBackOldDataAndKeepsCurrentSettings)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.setShop(QStringLiteral("0001"), QStringLiteral("駅前店"));
    writeFile(inst.data() + QStringLiteral("DMFR/DM00001.SYS"), "condition v1");
    // The two bytes are not valid UTF-8, so they return unchanged only if the content is handled
    // as raw bytes. The Japanese file name tests the way names are written into the archive and
    // read back.
    writeFile(inst.data() + QStringLiteral("TMPL/テンプレート.TXT"), QByteArray("\x83\x65", 2));

    // A fixed time makes the archive's name predictable; callers that leave the last argument out
    // do not check the name.
    const QDateTime when(QDate(2011, 1, 27), QTime(15, 30, 0));
    const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(),
                                                        QStringLiteral(" 月末 締め　後 "), when);
    ASSERT_EQ(b.status, QStringLiteral("OK")) << b.message.toStdString();
    // The memo loses its outer blanks. Inside it the half-width space becomes "_" and the
    // full-width space becomes "＿", so the file name holds no blank.
    EXPECT_EQ(QFileInfo(b.archivePath).fileName(), QStringLiteral("BATAV20110127153000月末_締め＿後.LZH"));

    // Names inside are relative to the data folder.
    const lha::ListResult members = lha::listArchive(b.archivePath, true);
    ASSERT_TRUE(members.ok);
    QStringList names;
    for (const lha::Member &m : members.members)
        names << m.name;
    EXPECT_TRUE(names.contains(QStringLiteral("DATA/TAV_MST.MDB")));
    EXPECT_TRUE(names.contains(QStringLiteral("DMFR/DM00001.SYS")));

    // Life goes on: data and settings change, new files appear.
    inst.setShop(QStringLiteral("0002"), QStringLiteral("新店"));
    writeFile(inst.data() + QStringLiteral("DMFR/DM00001.SYS"), "condition v2");
    writeFile(inst.data() + QStringLiteral("DATA/NEW.DAT"), "new");
    writeFile(inst.data() + QStringLiteral("INI/NEW.INI"), "new");
    // Changes the settings file after the backup, so that the archived settings and the current
    // ones differ. Without this the comparison of settingsNow at the end would pass even if the
    // restore overwrote them.
    tav::SP_SaveGraphMode(QStringLiteral("BO"));
    const QByteArray settingsNow = readFile(settingsFile());

    const restore::Result r = restore::SP_RestoreChosenArchive(inst.request(b.archivePath));
    ASSERT_EQ(r.status, QStringLiteral("OK")) << r.message.toStdString();
    EXPECT_EQ(inst.shopName(), QStringLiteral("駅前店"));
    EXPECT_EQ(readFile(inst.data() + QStringLiteral("DMFR/DM00001.SYS")), QByteArray("condition v1"));
    EXPECT_EQ(readFile(inst.data() + QStringLiteral("TMPL/テンプレート.TXT")), QByteArray("\x83\x65", 2));
    // The DATA folder takes the state of the archive, so a file created after the backup goes.
    EXPECT_FALSE(QFile::exists(inst.data() + QStringLiteral("DATA/NEW.DAT")));
    // The INI folder is treated differently: files the archive does not know stay, since the
    // settings of now are kept there.
    EXPECT_TRUE(QFile::exists(inst.data() + QStringLiteral("INI/NEW.INI")));
    EXPECT_EQ(readFile(settingsFile()), settingsNow);
    // Both working folders must be gone after a success: the one the archive is unpacked to and
    // the one that holds the replaced data until the end.
    EXPECT_FALSE(QDir(inst.data() + QStringLiteral(".TAVR100.staging")).exists());
    EXPECT_FALSE(QDir(inst.data() + QStringLiteral(".TAVR100.old")).exists());
}

TEST(BackupRestore, DamagedArchiveRestoresNothingAndSaysSo)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.setShop(QStringLiteral("0001"), QStringLiteral("駅前店"));
    const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString(),
                                                        QDateTime(QDate(2020, 2, 2), QTime(2, 2, 2)));
    ASSERT_EQ(b.status, QStringLiteral("OK")) << b.message.toStdString();
    // Five letters of prefix, fourteen digits and the four characters of ".LZH" make 23: an empty
    // memo adds nothing, not even a separator.
    EXPECT_EQ(QFileInfo(b.archivePath).fileName().size(), 23);

    QByteArray bytes = readFile(b.archivePath);
    // Keeps the first two thirds. The beginning still reads as an archive, so the damage is found
    // only if the restore checks the whole file before it touches the data.
    bytes.truncate(bytes.size() * 2 / 3);
    writeFile(b.archivePath, bytes);
    // The data is changed after the backup, so the checks below can tell "left alone" from
    // "restored".
    inst.setShop(QStringLiteral("0002"), QStringLiteral("新店"));
    writeFile(inst.data() + QStringLiteral("DATA/NEW.DAT"), "new");

    const restore::Result r = restore::SP_RestoreChosenArchive(inst.request(b.archivePath));
    EXPECT_EQ(r.status, QStringLiteral("NG"));
    EXPECT_TRUE(r.message.contains(QStringLiteral("壊れて")));
    EXPECT_TRUE(r.message.contains(QStringLiteral("元のまま")));
    EXPECT_EQ(inst.shopName(), QStringLiteral("新店"));
    EXPECT_TRUE(QFile::exists(inst.data() + QStringLiteral("DATA/NEW.DAT")));

    // An archive without the master database is no backup of this system.
    const QString other = inst.backupFolder() + QStringLiteral("BATAV20200303030303.LZH");
    writeFile(inst.data() + QStringLiteral("loose.txt"), "x");
    // A readable archive with a proper name but without the master database. It is refused for its
    // content, which is a different check from the damage tested above.
    ASSERT_EQ(SP_RunUnlha(QStringLiteral("a -rx ") + other + QLatin1Char(' ') + inst.data() +
                          QStringLiteral(" loose.txt"))
                  .code,
              UnlhaOk);
    const restore::Result r2 = restore::SP_RestoreChosenArchive(inst.request(other));
    EXPECT_EQ(r2.status, QStringLiteral("NG"));
    EXPECT_EQ(inst.shopName(), QStringLiteral("新店"));
}

// An archive with a member that would land outside the data folder is refused
// before anything changes, and the shop reads why in Japanese.
TEST(BackupRestore, AnUnsafeArchiveRestoresNothingAndSaysWhyInJapanese)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.setShop(QStringLiteral("0001"), QStringLiteral("駅前店"));
    // Starts from the entries of a real backup, with the master database among them, so the one
    // reason left to refuse the archive is the member added below.
    QList<lha::WriteEntry> entries = backup::backupEntries(inst.data(), QString(), inst.dir.path());
    writeFile(inst.dir.path() + QStringLiteral("/payload"), "evil");
    // The ordinary name stays empty and the raw name bytes are given in the last field, so the
    // path with its leading ".." reaches the archive as written.
    entries.append({inst.dir.path() + QStringLiteral("/payload"), QString(), false, QByteArray("../../../evil.txt")});
    const QString archive = inst.backupFolder() + QStringLiteral("BATAV20190101010101.LZH");
    QDir().mkpath(inst.backupFolder());
    ASSERT_TRUE(lha::writeArchive(archive, entries).ok);
    inst.setShop(QStringLiteral("0002"), QStringLiteral("新店"));

    const restore::Result r = restore::SP_RestoreChosenArchive(inst.request(archive));
    EXPECT_EQ(r.status, QStringLiteral("NG"));
    // The message is for the shop's staff, so it must read as Japanese, give the reason, and say
    // that the data is unchanged.
    EXPECT_TRUE(tavtest::readsAsJapanese(r.message)) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("安全でない"))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("元のまま"))) << r.message.toStdString();
    EXPECT_EQ(inst.shopName(), QStringLiteral("新店"));
    for (const QString &folder : {inst.data(), inst.data() + QStringLiteral("../")})
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("evil.txt"))) << folder.toStdString();
}

TEST(BackupRestore, DatabasesInUseElsewhereStopBackupAndRestore)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString(),
                                                        QDateTime(QDate(2020, 2, 2), QTime(2, 2, 2)));
    ASSERT_EQ(b.status, QStringLiteral("OK"));
    ASSERT_EQ(SP_RebuildWorkDatabase().status, QStringLiteral("OK"));
    SP_OpenDatabases(); // this process stands for another program with the databases open
    const restore::Result r = restore::SP_RestoreChosenArchive(inst.request(b.archivePath));
    EXPECT_EQ(r.status, QStringLiteral("NG"));
    // Compared as a whole, so nothing may be added to this message, unlike the other refusals,
    // which are searched for a part of their text.
    EXPECT_EQ(r.message, backup::databaseInUseMessage());
    EXPECT_EQ(backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString()).status,
              QStringLiteral("NG"));
    SP_CloseDatabases();
    // The same archive restores once the databases are closed, which proves that the open
    // databases and not the archive caused the refusals above.
    EXPECT_EQ(restore::SP_RestoreChosenArchive(inst.request(b.archivePath)).status, QStringLiteral("OK"));
}

// The archive made before a move to a new version goes through another routine, which takes a file
// pattern and stores full paths. The restore has to find the place of each member under the data
// folder from those too.
TEST(BackupRestore, AutomaticBackupWithFullPathsRestoresToo)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.setShop(QStringLiteral("0001"), QStringLiteral("駅前店"));
    // Made by hand because here no SP_RunBackup has come before to create the folder.
    QDir().mkpath(inst.backupFolder());
    const AutoBackupResult a = SP_AutoBackupArchive(inst.backupFolder(), QStringLiteral("BATAV"),
                                                    inst.data() + QStringLiteral("*.*"),
                                                    QStringLiteral("V1.2へ移行する前の自動バックアップ"));
    ASSERT_EQ(a.status, QStringLiteral("OK")) << a.message.toStdString();
    inst.setShop(QStringLiteral("0002"), QStringLiteral("新店"));
    const restore::Result r = restore::SP_RestoreChosenArchive(inst.request(a.archivePath));
    ASSERT_EQ(r.status, QStringLiteral("OK")) << r.message.toStdString();
    EXPECT_EQ(inst.shopName(), QStringLiteral("駅前店"));
}

// Reads the archive with an independent program, so that a mistake shared by the writer and the
// reader of this code base does not go unseen. Both runs have a time limit, and without lhasa
// installed the test fails instead of skipping.
TEST(BackupRestore, LhasaReadsTheArchive)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    writeFile(inst.data() + QStringLiteral("ELHB/EM00001.TXT"), "mail body\r\n");
    const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(),
                                                        QStringLiteral("check"));
    ASSERT_EQ(b.status, QStringLiteral("OK"));
    QProcess t;
    // The command "t" checks the members without writing them; the second run, "xq", extracts
    // quietly into a folder of its own, so the contents can be compared as well.
    t.start(QStringLiteral("lhasa"), {QStringLiteral("t"), b.archivePath});
    ASSERT_TRUE(t.waitForFinished(20000));
    EXPECT_EQ(t.exitCode(), 0) << t.readAllStandardError().toStdString();

    QTemporaryDir out;
    QProcess x;
    x.setWorkingDirectory(out.path());
    x.start(QStringLiteral("lhasa"), {QStringLiteral("xq"), b.archivePath});
    ASSERT_TRUE(x.waitForFinished(20000));
    EXPECT_EQ(x.exitCode(), 0) << x.readAllStandardError().toStdString();
    EXPECT_EQ(readFile(out.path() + QStringLiteral("/ELHB/EM00001.TXT")), QByteArray("mail body\r\n"));
    // Nothing writes to the master database between the backup and this line, so the live file is
    // a valid standard for the extracted one.
    EXPECT_EQ(readFile(out.path() + QStringLiteral("/DATA/TAV_MST.MDB")), readFile(inst.master()));
}

// Provokes a failure after the archive has passed its checks and the files are being moved, and
// requires that the steps already done are undone.
TEST(BackupRestore, AFailureWhileMovingIntoPlacePutsEverythingBack)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.setShop(QStringLiteral("0001"), QStringLiteral("駅前店"));
    writeFile(inst.data() + QStringLiteral("INI/sub/B.TXT"), "old b");
    const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString(),
                                                        QDateTime(QDate(2020, 2, 2), QTime(2, 2, 2)));
    ASSERT_EQ(b.status, QStringLiteral("OK"));

    inst.setShop(QStringLiteral("0002"), QStringLiteral("新店"));
    writeFile(inst.data() + QStringLiteral("DATA/NEW.DAT"), "new");
    // Where the archive wants a folder there is now a file: that file cannot be put back.
    ASSERT_TRUE(QDir(inst.data() + QStringLiteral("INI/sub")).removeRecursively());
    // The archive holds INI/sub/B.TXT and so needs INI/sub as a folder. With a file of that name
    // in the way, that one member cannot be placed, while the rest of the archive is in order.
    writeFile(inst.data() + QStringLiteral("INI/sub"), "a file now");
    const QByteArray masterBefore = readFile(inst.master());

    const restore::Result r = restore::SP_RestoreChosenArchive(inst.request(b.archivePath));
    EXPECT_EQ(r.status, QStringLiteral("NG"));
    EXPECT_TRUE(r.message.contains(QStringLiteral("元のまま")));
    // Compares the bytes of the whole database and not just the shop's name, so a database put
    // back in part would be noticed too.
    EXPECT_EQ(readFile(inst.master()), masterBefore);
    EXPECT_EQ(inst.shopName(), QStringLiteral("新店"));
    EXPECT_EQ(readFile(inst.data() + QStringLiteral("DATA/NEW.DAT")), QByteArray("new"));
    // The obstacle itself is part of the data of now and must survive as well.
    EXPECT_EQ(readFile(inst.data() + QStringLiteral("INI/sub")), QByteArray("a file now"));
    EXPECT_FALSE(QDir(inst.data() + QStringLiteral(".TAVR100.old")).exists());
}

// A backup folder that cannot be made on a disk with no file left says why.
TEST(BackupRestore, ABackupFolderOnADiskWithNoFileLeftSaysWhy)
{
    // An ordinary account can mount a tmpfs only in namespaces of its own. When the helper reports
    // that the test has run there, this process has nothing left to do.
    if (tinydisk::ranInOwnNamespaces())
        return;
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    // One megabyte, but 16 files at most. useUpFiles then takes the last of them: bytes remain
    // free, yet no folder can be created, which a check of free space alone would not notice.
    tinydisk::TinyDisk disk(QStringLiteral("1m"), 16);
    if (!disk.mounted)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    disk.useUpFiles();
    const QString folder = backup::backupFolderFor(disk.path + QLatin1Char('/'));
    const backup::BackupResult b = backup::SP_RunBackup(folder, inst.data(), inst.master(), QString());
    EXPECT_EQ(b.status, QStringLiteral("NG"));
    tinydisk::expectToldDiskFull(false, b.message, "backup folder");
    // The folder is named in the message, so the user knows which drive is full.
    EXPECT_TRUE(b.message.contains(folder)) << b.message.toStdString();
}

// A restore on a data disk with few files left: every refusal says why and
// that the data is as it was, and leaves none of its working names; with
// enough files it restores.
TEST(BackupRestore, ADataDiskWithFewFilesLeftRestoresNothingAndSaysWhy)
{
    if (tinydisk::ranInOwnNamespaces())
        return;
    tinydisk::TinyDisk disk(QStringLiteral("64m"), 1000);
    if (!disk.mounted)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // The data lies on the small disk, while the backups go to inst.volume outside it. The backup
    // therefore succeeds and the shortage meets the restore alone.
    BackupInstallation inst(disk.path + QStringLiteral("/TAV"));
    ASSERT_TRUE(inst.ok);
    inst.setShop(QStringLiteral("0001"), QStringLiteral("駅前店"));
    const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString(),
                                                        QDateTime(QDate(2020, 2, 2), QTime(2, 2, 2)));
    ASSERT_EQ(b.status, QStringLiteral("OK")) << b.message.toStdString();
    inst.setShop(QStringLiteral("0002"), QStringLiteral("新店"));
    // With the lock file gone the restore has to create it again, which makes it one of the steps
    // that can fail for want of a file.
    QFile::remove(inUseLockPath(inst.master())); // no program has opened the databases since
    disk.useUpFiles();
    QStringList fillers = QDir(disk.path).entryList({QStringLiteral("f????")}, QDir::Files);
    QStringList refusals;
    restore::Result r;
    // Starts with no file left and frees one filler a round, so the restore fails a little later
    // each time until it succeeds. The bound of 200 ends the loop if it never does; r then still
    // holds a refusal and the check after the loop fails.
    for (qint64 files = disk.filesLeft(); files < 200; files = disk.filesLeft()) {
        r = restore::SP_RestoreChosenArchive(inst.request(b.archivePath));
        if (r.status == QLatin1String("OK"))
            break;
        const std::string what = "with " + std::to_string(files) + " files left";
        // Only the first line, which gives the reason, is kept. The number of different reasons
        // shows afterwards that the shortage struck at different steps.
        refusals << r.message.section(QLatin1Char('\r'), 0, 0);
        tinydisk::expectToldDiskFull(false, r.message, what);
        EXPECT_TRUE(r.message.endsWith(QStringLiteral("データは元のままです。"))) << what << ": " << r.message.toStdString();
        EXPECT_EQ(inst.shopName(), QStringLiteral("新店")) << what;
        // The working names begin with a dot, so they are listed only with QDir::Hidden; without
        // it this check would pass whatever was left behind.
        const QStringList own = QDir(inst.data()).entryList({QStringLiteral(".TAVR100.*")}, QDir::AllEntries | QDir::Hidden);
        EXPECT_TRUE(own.isEmpty()) << what << ": " << own.join(' ').toStdString();
        // takeLast on an empty list is not allowed, so running out of fillers ends the test here.
        ASSERT_FALSE(fillers.isEmpty()) << what;
        QFile::remove(disk.path + QLatin1Char('/') + fillers.takeLast());
    }
    EXPECT_EQ(r.status, QStringLiteral("OK")) << r.message.toStdString();
    EXPECT_EQ(inst.shopName(), QStringLiteral("駅前店"));
    // The lock, the working folder and the files of the new version were each met.
    EXPECT_GE(QSet<QString>(refusals.begin(), refusals.end()).size(), 3) << refusals.join('\n').toStdString();
}

// ---- Marks of running programs, the collector, other accounts ---------------

namespace {
// One mark of each kind, relative to the data folder: the restore's own lock, the master
// database's in-use mark, a log's lock and a data file's lock. They lie both at the top and in
// subfolders.
const QStringList Marks = {QStringLiteral(".TAVR100.lock"), QStringLiteral("DATA/.TAV_MST.MDB.inuse"),
                           QStringLiteral(".DENSOU.LOG.lock"), QStringLiteral("DMFR/.DM00001.SYS.lock")};

QStringList memberNames(const QString &archive)
{
    QStringList names;
    for (const lha::Member &m : lha::listArchive(archive).members)
        names << m.name;
    return names;
}
} // namespace

// Lock files and in-use marks are of the programs running at the moment: a
// backup leaves them out, a restore never puts them back (also from an archive
// that has them), and the restore's own mark goes when it ends, also after a failure.
TEST(BackupMarks, MarksStayOutOfBackupsAndRestoresLeaveNone)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.setShop(QStringLiteral("0001"), QStringLiteral("駅前店"));
    writeFile(inst.data() + QStringLiteral("DMFR/DM00001.SYS"), "condition");
    for (const QString &m : Marks)
        writeFile(inst.data() + m, "mark at the backup");
    const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString(),
                                                        QDateTime(QDate(2020, 2, 2), QTime(2, 2, 2)));
    ASSERT_EQ(b.status, QStringLiteral("OK")) << b.message.toStdString();
    const QStringList names = memberNames(b.archivePath);
    // The counterpart of the check for marks: the file whose lock is left out must itself be in
    // the archive, so the filter does not drop too much.
    EXPECT_TRUE(names.contains(QStringLiteral("DMFR/DM00001.SYS")));
    const AutoBackupResult a = SP_AutoBackupArchive(inst.backupFolder(), QStringLiteral("BATAV"),
                                                    inst.data() + QStringLiteral("*.*"), QStringLiteral("auto"));
    ASSERT_EQ(a.status, QStringLiteral("OK")) << a.message.toStdString();
    const QStringList autoNames = memberNames(a.archivePath);
    // Both ways of making a backup are checked with the same rule for names, the one FileLock
    // itself gives.
    for (const QString &name : names + autoNames)
        EXPECT_FALSE(FileLock::isMarkName(QFileInfo(name).fileName())) << name.toStdString();

    // An archive of an older version carries the marks.
    QList<lha::WriteEntry> entries = backup::backupEntries(inst.data(), QString(), inst.dir.path());
    for (const QString &m : Marks)
        entries.append({inst.data() + m, m, false, {}});
    const QString old = inst.backupFolder() + QStringLiteral("BATAV20190101010101.LZH");
    ASSERT_TRUE(lha::writeArchive(old, entries).ok);
    // Removed from the disk, so a mark found after the restore can have come only from the archive
    // or from the restore itself.
    for (const QString &m : Marks)
        QFile::remove(inst.data() + m);
    // Not one of Marks and not in the archive. The restore replaces what DMFR holds but has to
    // leave this file, since a running program relies on it.
    writeFile(inst.data() + QStringLiteral("DMFR/.DM00002.SYS.lock"), "held now"); // a mark of a program running now
    const restore::Result r = restore::SP_RestoreChosenArchive(inst.request(old));
    ASSERT_EQ(r.status, QStringLiteral("OK")) << r.message.toStdString();
    // The database's in-use mark is the restore's hold of this moment, never the archive's.
    for (const QString &m : Marks)
        EXPECT_TRUE(!QFileInfo::exists(inst.data() + m) ||
                    (m.endsWith(".inuse") && readFile(inst.data() + m) != "mark at the backup"))
            << m.toStdString();
    // The list of restored names must not mention the marks either, so what the restore reports
    // agrees with what it did.
    for (const QString &n : r.restored)
        EXPECT_FALSE(FileLock::isMarkName(QFileInfo(n).fileName())) << n.toStdString();
    EXPECT_EQ(readFile(inst.data() + QStringLiteral("DMFR/.DM00002.SYS.lock")), QByteArray("held now"));
    EXPECT_EQ(readFile(inst.data() + QStringLiteral("DMFR/DM00001.SYS")), QByteArray("condition"));

    // A failed restore leaves no mark of its own either.
    QByteArray bytes = readFile(b.archivePath);
    // Half an archive makes the restore fail after it has taken its lock, the case in which a
    // forgotten lock file would remain.
    bytes.truncate(bytes.size() / 2);
    writeFile(b.archivePath, bytes);
    EXPECT_EQ(restore::SP_RestoreChosenArchive(inst.request(b.archivePath)).status, QStringLiteral("NG"));
    EXPECT_FALSE(QFileInfo::exists(inst.data() + QStringLiteral(".TAVR100.lock")));
}

// The office's registrations of its instances belong to the offices running
// at the moment: a backup leaves them out, and a restore keeps those of now
// and never puts back those an older archive carries.
TEST(BackupMarks, TheOfficesRegistrationsStayOutOfBackupsAndRestores)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.setShop(QStringLiteral("0001"), QStringLiteral("駅前店"));
    const QString offices = tav::ctx().settings.workFolder + QStringLiteral("TAVOFFICE/");
    // One registration directly in the instance's folder and one file deep below it: leaving out
    // only the upper level would not be enough.
    writeFile(offices + QStringLiteral("31_1_5/tav-instance"), "then");
    writeFile(offices + QStringLiteral("31_1_5/profile/user/registrymodifications.xcu"), "then");
    const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString(),
                                                        QDateTime(QDate(2020, 2, 2), QTime(2, 2, 2)));
    ASSERT_EQ(b.status, QStringLiteral("OK")) << b.message.toStdString();
    const QStringList names = memberNames(b.archivePath);
    // The work folder itself still belongs to the backup, although what lies under TAVOFFICE does
    // not.
    EXPECT_TRUE(names.contains(QStringLiteral("WORK"))) << names.join(' ').toStdString();
    for (const QString &name : names)
        EXPECT_FALSE(name.startsWith(QStringLiteral("WORK/TAVOFFICE"))) << name.toStdString();

    // An archive of an older version carries them.
    QList<lha::WriteEntry> entries = backup::backupEntries(inst.data(), QString(), inst.dir.path());
    // Folders are entered with the folder flag set and before the file inside them, upper folder
    // first.
    for (const QString &folder : {QStringLiteral("TAVOFFICE"), QStringLiteral("TAVOFFICE/31_1_5")})
        entries.append({tav::ctx().settings.workFolder + folder, QStringLiteral("WORK/") + folder, true, {}});
    entries.append({offices + QStringLiteral("31_1_5/tav-instance"), QStringLiteral("WORK/TAVOFFICE/31_1_5/tav-instance"),
                    false, {}});
    const QString old = inst.backupFolder() + QStringLiteral("BATAV20190101010101.LZH");
    ASSERT_TRUE(lha::writeArchive(old, entries).ok);
    // The registrations now differ from those in the archive: 31_1_5 exists only there and 77_2_9
    // only on the disk. After the restore it must be exactly so on the disk still.
    ASSERT_TRUE(QDir(offices + QStringLiteral("31_1_5")).removeRecursively());
    writeFile(offices + QStringLiteral("77_2_9/tav-instance"), "now");
    inst.setShop(QStringLiteral("0002"), QStringLiteral("新店"));
    const restore::Result r = restore::SP_RestoreChosenArchive(inst.request(old));
    ASSERT_EQ(r.status, QStringLiteral("OK")) << r.message.toStdString();
    EXPECT_EQ(inst.shopName(), QStringLiteral("駅前店"));
    EXPECT_FALSE(QFileInfo::exists(offices + QStringLiteral("31_1_5")));
    EXPECT_EQ(readFile(offices + QStringLiteral("77_2_9/tav-instance")), QByteArray("now"));
}

// Below a kept folder nothing comes from the archive, nor from a folder of the
// same name in the program's current folder: an instance's folder keeps its
// own files alone, and the folder the program was started in stays untouched.
TEST(BackupMarks, AKeptFolderTakesNothingFromTheProgramsCurrentFolder)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    const QString offices = tav::ctx().settings.workFolder + QStringLiteral("TAVOFFICE/");
    writeFile(offices + QStringLiteral("77_2_9/tav-instance"), "now");
    const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString(),
                                                        QDateTime(QDate(2020, 2, 2), QTime(2, 2, 2)));
    ASSERT_EQ(b.status, QStringLiteral("OK")) << b.message.toStdString();

    QTemporaryDir started;
    ASSERT_TRUE(started.isValid());
    // Has the same relative name as the instance's folder. Code that forgot to put the full path
    // in front of 77_2_9 would find this folder through the current one and take its file.
    writeFile(started.filePath(QStringLiteral("77_2_9/registrymodifications.xcu")), "of the current folder");
    // The current folder belongs to the whole process. It is put back directly after the restore,
    // before the ASSERT on the result can return, or later tests would run in a folder that has
    // been deleted.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(started.path()));
    const restore::Result r = restore::SP_RestoreChosenArchive(inst.request(b.archivePath));
    QDir::setCurrent(before);
    ASSERT_EQ(r.status, QStringLiteral("OK")) << r.message.toStdString();
    // The complete list is compared, so an additional file fails the test as much as a missing
    // one.
    EXPECT_EQ(QDir(offices + QStringLiteral("77_2_9")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("tav-instance")});
    EXPECT_EQ(readFile(offices + QStringLiteral("77_2_9/tav-instance")), QByteArray("now"));
    EXPECT_EQ(readFile(started.filePath(QStringLiteral("77_2_9/registrymodifications.xcu"))),
              QByteArray("of the current folder"));
}

// The collector writes into the data folder while it runs: no restore then.
TEST(BackupRestore, RefusedWhileTheCollectorRuns)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.setShop(QStringLiteral("0001"), QStringLiteral("駅前店"));
    const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString(),
                                                        QDateTime(QDate(2020, 2, 2), QTime(2, 2, 2)));
    ASSERT_EQ(b.status, QStringLiteral("OK"));
    inst.setShop(QStringLiteral("0002"), QStringLiteral("新店"));
    restore::Request q = inst.request(b.archivePath);
    bool running = true;
    // Captures the variable by reference, so the same request gives another answer once running is
    // set to false below.
    q.collectorRunning = [&running] { return running; };
    const restore::Result r = restore::SP_RestoreChosenArchive(q);
    EXPECT_EQ(r.status, QStringLiteral("NG"));
    // The reason comes first and the sentence that the data is unchanged follows it, so the whole
    // message is not equal to collectorRunningMessage().
    EXPECT_TRUE(r.message.startsWith(restore::collectorRunningMessage())) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("元のまま")));
    EXPECT_EQ(inst.shopName(), QStringLiteral("新店"));
    running = false;
    EXPECT_EQ(restore::SP_RestoreChosenArchive(q).status, QStringLiteral("OK"));
    EXPECT_EQ(inst.shopName(), QStringLiteral("駅前店"));
}

// Modes stored in an archive (a careless or crafted backup) never open the
// database or the login IDs to other accounts; the umask holds as well.
TEST(BackupRestore, RestoredFilesGiveOtherAccountsNothing)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    // The umask holds for the whole process, so the old one is kept and put back before the
    // results are checked. 022 takes away only writing by others; that they cannot read either has
    // to come from the restore and the backup themselves.
    const mode_t old = ::umask(022);
    writeFile(inst.data() + QStringLiteral("INI/TAVLOGIN.QXS"), "ids");
    writeFile(inst.data() + QStringLiteral("DMFR/tool.sh"), "#!/bin/sh");
    ::chmod(QFile::encodeName(inst.master()).constData(), 0666);
    ::chmod(QFile::encodeName(inst.data() + QStringLiteral("INI/TAVLOGIN.QXS")).constData(), 0666);
    ::chmod(QFile::encodeName(inst.data() + QStringLiteral("DMFR/tool.sh")).constData(), 0777);
    // Read after the chmod calls, so the archive stores the wide modes 0666 and 0777.
    QList<lha::WriteEntry> entries = backup::backupEntries(inst.data(), QString(), inst.dir.path());
    const QString archive = inst.backupFolder() + QStringLiteral("BATAV20190101010101.LZH");
    QDir().mkpath(inst.backupFolder());
    ASSERT_TRUE(lha::writeArchive(archive, entries).ok);
    // A negative value would mean that the archive holds no modes. The test would then prove
    // nothing, so it stops here.
    ASSERT_EQ(lha::listArchive(archive).members.first().unixPerms >= 0, true);
    ::chmod(QFile::encodeName(inst.master()).constData(), 0600);
    const restore::Result r = restore::SP_RestoreChosenArchive(inst.request(archive));
    const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString());
    ::umask(old);
    ASSERT_EQ(r.status, QStringLiteral("OK")) << r.message.toStdString();
    ASSERT_EQ(b.status, QStringLiteral("OK")) << b.message.toStdString();
    for (const QString &path : {inst.master(), inst.data() + QStringLiteral("INI/TAVLOGIN.QXS"),
                                inst.data() + QStringLiteral("DMFR/tool.sh"), b.archivePath}) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        // No bit at all for other accounts (007) and no writing for the group (020). The mode is
        // printed in octal when the check fails.
        EXPECT_EQ(st.st_mode & (S_IRWXO | S_IWGRP), mode_t(0)) << path.toStdString() << " " << std::oct << st.st_mode;
    }
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(inst.data() + QStringLiteral("DMFR/tool.sh")).constData(), &st), 0);
    // From the stored 0777 the bits 020 and 007 are taken away, which leaves 0750. The owner's
    // right to execute survives, so a script still runs after a restore.
    EXPECT_EQ(st.st_mode & 0777, mode_t(0750));
}

// ---- The key of the protected passwords -------------------------------------
#include "common/login.h"
#include "common/secrets.h"
#include "data/records.h"

namespace {

const QString ShopPassword = QStringLiteral("mail-pass-1");

// The secrets a shop relies on: a login and the shop's e-mail password.
void storeSecrets(BackupInstallation &inst)
{
    ASSERT_TRUE(login::saveMasterLoginCode(QStringLiteral("QWERTY")));
    LoginUserEntry e;
    e.level = QStringLiteral("2");
    e.id = QStringLiteral("TENCHO");
    e.password = QStringLiteral("himitsu");
    ASSERT_EQ(SP_WriteUserFile({e}), QStringLiteral("OK"));
    auto db = Database::open(inst.master());
    db->prepare(QStringLiteral("DELETE FROM \"M3_店番マスタ\"")).exec();
    ShopRecord shop;
    shop.M3ShpCod = QStringLiteral("0001");
    shop.M3ShpNam = QStringLiteral("駅前店");
    shop.M3EmaPsw = ShopPassword;
    Statement st = db->prepare(tables::insertSql(tables::shopTable()));
    SP_PutShopRecord(st, shop);
    st.exec();
}

// An empty list and a password that cannot be read both give "(unreadable)", so losing the key and
// losing the user file fail the tests alike.
QString loginPassword()
{
    const QList<LoginUserEntry> users = SP_ReadUserFile();
    return users.isEmpty() || users.first().passwordUnreadable ? QStringLiteral("(unreadable)") : users.first().password;
}

// Reads through SP_GetShopRecord, the counterpart of the routine that stored the record, so the
// comparison is with the password in clear.
QString shopPassword(BackupInstallation &inst)
{
    auto db = Database::open(inst.master());
    Statement st = db->prepare(tables::selectSql(tables::shopTable()));
    return st.next() ? SP_GetShopRecord(st).M3EmaPsw : QStringLiteral("(none)");
}

// The installation that made the archive restores it without a question,
// keeps its key (key), and its secrets read as before.
void expectRestoredWithItsOwnKey(BackupInstallation &inst, const QString &archive, const QByteArray &key)
{
    // Counts the questions. The callback answers with an empty string, which is no valid code, so
    // a restore that did ask would also fail instead of passing by luck.
    int asked = 0;
    restore::Request q = inst.request(archive);
    q.askMasterCode = [&](int) {
        ++asked;
        return QString();
    };
    const restore::Result r = restore::SP_RestoreChosenArchive(q);
    ASSERT_EQ(r.status, QStringLiteral("OK")) << r.message.toStdString();
    EXPECT_EQ(asked, 0);
    // The key file has to be the same byte for byte, and the sealed copy that came with the
    // archive must not stay beside it.
    EXPECT_EQ(readFile(tav::ctx().paths.settingsFolder + QLatin1String(secrets::KeyFileName)), key);
    EXPECT_FALSE(QFile::exists(tav::ctx().paths.settingsFolder + QLatin1String(secrets::SealedKeyFileName)));
    EXPECT_EQ(loginPassword(), QStringLiteral("himitsu"));
    EXPECT_EQ(shopPassword(inst), ShopPassword);
}

} // namespace

TEST(BackupKey, TheArchiveCarriesNoKeyAndTheSameInstallationRestoresWithoutAQuestion)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    storeSecrets(inst);
    const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString(),
                                                        QDateTime(QDate(2021, 3, 3), QTime(3, 3, 3)));
    ASSERT_EQ(b.status, QStringLiteral("OK")) << b.message.toStdString();
    const QByteArray key = readFile(tav::ctx().paths.settingsFolder + QLatin1String(secrets::KeyFileName));
    // Besides a key of the wrong size this catches a missing file, since readFile then gives the
    // nine characters "(missing)". The search further down would be worthless with such a value.
    ASSERT_EQ(key.size(), 32);
    QStringList names;
    for (const lha::Member &m : lha::listArchive(b.archivePath, true).members)
        names << m.name;
    // The key file itself is left out, and a sealed form of it goes along under another name. The
    // installation needs that form only where its own key does not fit.
    EXPECT_FALSE(names.contains(QStringLiteral("INI/TAVKEY.QXS")));
    EXPECT_TRUE(names.contains(QStringLiteral("INI/TAVKEY.RCV")));
    EXPECT_TRUE(names.contains(QStringLiteral("INI/TAVMSTID.QXS")));
    // Nothing in the archive holds the key's bytes.
    QTemporaryDir out;
    // The archive is unpacked first because packed members would hide the key's bytes from a
    // search in the archive file.
    ASSERT_EQ(SP_RunUnlha(QStringLiteral("x ") + b.archivePath + QLatin1Char(' ') + out.path() + QLatin1Char('/')).code,
              UnlhaOk);
    QDirIterator all(out.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (all.hasNext())
        EXPECT_FALSE(readFile(all.next()).contains(key)) << all.filePath().toStdString();

    expectRestoredWithItsOwnKey(inst, b.archivePath, key);
}

TEST(BackupKey, AFreshInstallationTakesTheKeyOverWithTheMasterLoginCode)
{
    // Outlives the inner block. The old installation deletes its folders, and its backup volume
    // with them, when the block ends, so the archive has to be copied here before.
    QTemporaryDir keep;
    QString archive;
    {
        // In a block of its own because the context is shared: this installation must have ended
        // before the fresh one loads its paths, or its destructor would reset them.
        BackupInstallation old;
        ASSERT_TRUE(old.ok);
        storeSecrets(old);
        const backup::BackupResult b = backup::SP_RunBackup(old.backupFolder(), old.data(), old.master(), QString(),
                                                            QDateTime(QDate(2021, 3, 3), QTime(3, 3, 3)));
        ASSERT_EQ(b.status, QStringLiteral("OK")) << b.message.toStdString();
        archive = keep.path() + QLatin1Char('/') + QFileInfo(b.archivePath).fileName();
        ASSERT_TRUE(QFile::copy(b.archivePath, archive));
    }
    BackupInstallation fresh; // a new machine: its own key, its own maintenance password
    ASSERT_TRUE(fresh.ok);
    // Belongs to the new machine and not to the archive. The last check of the test shows that the
    // restore leaves it as it is.
    ASSERT_TRUE(tav::saveMaintenancePassword(QStringLiteral("hoshu")));
    const QByteArray freshKey = readFile(tav::ctx().paths.settingsFolder + QLatin1String(secrets::KeyFileName));
    fresh.setShop(QStringLiteral("0009"), QStringLiteral("新店"));

    // A wrong code three times, or giving up, restores nothing.
    QStringList typed;
    restore::Request q = fresh.request(archive);
    // Receives the number of the try, starting at 1. The recorded list shows below that after the
    // third wrong code there is no fourth question.
    q.askMasterCode = [&](int tries) {
        typed << QString::number(tries);
        return QStringLiteral("WRONG");
    };
    restore::Result r = restore::SP_RestoreChosenArchive(q);
    EXPECT_EQ(r.status, QStringLiteral("NG"));
    EXPECT_TRUE(r.message.contains(QStringLiteral("元のまま")));
    EXPECT_EQ(typed, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(fresh.shopName(), QStringLiteral("新店"));
    EXPECT_EQ(readFile(tav::ctx().paths.settingsFolder + QLatin1String(secrets::KeyFileName)), freshKey);

    // The first answer is wrong and the second right, so a mistake does not spoil the later try.
    // "qwerty" opens what was stored as "QWERTY": the case of the letters does not matter.
    q.askMasterCode = [](int tries) { return tries == 1 ? QStringLiteral("nope") : QStringLiteral("qwerty"); };
    r = restore::SP_RestoreChosenArchive(q);
    ASSERT_EQ(r.status, QStringLiteral("OK")) << r.message.toStdString();
    EXPECT_EQ(fresh.shopName(), QStringLiteral("駅前店"));
    // The key has changed, because the passwords that came with the archive can be read only with
    // the old installation's key.
    EXPECT_NE(readFile(tav::ctx().paths.settingsFolder + QLatin1String(secrets::KeyFileName)), freshKey);
    // Masks out the two read rights of group and others and compares with no rights at all; the
    // key taken over must not be readable for other accounts.
    EXPECT_EQ(QFileInfo(tav::ctx().paths.settingsFolder + QLatin1String(secrets::KeyFileName)).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    EXPECT_EQ(loginPassword(), QStringLiteral("himitsu"));
    EXPECT_EQ(shopPassword(fresh), ShopPassword);
    EXPECT_EQ(login::masterLoginCode(), QStringLiteral("QWERTY"));
    // Loads the settings again from the file, so the password compared is the stored one and not
    // what the context still held from before the restore.
    tav::SP_LoadSystemSettings();
    EXPECT_EQ(tav::ctx().settings.maintenancePassword, QStringLiteral("hoshu"));
}

// A temporary folder with no room, or no file left, for the sealed key: the
// backup stops with the reason and leaves no archive (one without its key
// could never be restored), and writes nothing anywhere else.
TEST(BackupKey, ATemporaryFolderWithoutRoomForTheSealedKeyStopsTheBackup)
{
    if (tinydisk::ranInOwnNamespaces())
        return;
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    storeSecrets(inst);
    const QByteArray tmp = qgetenv("TMPDIR");
    struct Case {
        const char *what;
        bool noFileLeft;
    };
    // Two ways for a disk to be full: no bytes free, and bytes free but no file to be had. The
    // disk is made anew in each round, so the first shortage does not carry over into the second.
    for (const Case &c : {Case{"no room", false}, Case{"no file left", true}}) {
        tinydisk::TinyDisk disk(QStringLiteral("1m"), 64);
        if (!disk.mounted)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        c.noFileLeft ? disk.useUpFiles() : disk.fillUpTo(0);
        qputenv("TMPDIR", QFile::encodeName(disk.path));
        const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString(),
                                                            QDateTime(QDate(2021, 4, 4), QTime(4, 4, 4)));
        // Put back before the checks, since the disk that TMPDIR points to ends with this round.
        qputenv("TMPDIR", tmp);
        EXPECT_EQ(b.status, QStringLiteral("NG")) << c.what;
        tinydisk::expectToldDiskFull(false, b.message, c.what);
        EXPECT_TRUE(QDir(inst.backupFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.what;
        // A temporary folder that came back as an empty name would turn the key's path into one at
        // the root of the disk; nothing may be written there.
        EXPECT_FALSE(QFile::exists(QStringLiteral("/") + QLatin1String(secrets::SealedKeyFileName))) << c.what;
    }
    // With room again the backup carries the key and restores from it.
    const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString(),
                                                        QDateTime(QDate(2021, 4, 4), QTime(4, 4, 5)));
    ASSERT_EQ(b.status, QStringLiteral("OK")) << b.message.toStdString();
    // The member's name alone is not enough: its size must be above zero, because an empty sealed
    // key counts as no key.
    bool carried = false;
    for (const lha::Member &m : lha::listArchive(b.archivePath, true).members)
        carried = carried || (m.name == QStringLiteral("INI/TAVKEY.RCV") && m.size > 0);
    EXPECT_TRUE(carried);
}

// A temporary folder that is not there, or is a file: the backup stops and
// names it, and seals the key nowhere else (no folder beside the root of the
// disk).
TEST(BackupKey, ATemporaryFolderThatIsNoFolderStopsTheBackupAndNamesIt)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    storeSecrets(inst);
    QTemporaryDir scratch;
    writeFile(scratch.filePath(QStringLiteral("file")), "x");
    const struct {
        const char *what;
        QString folder;
        QString reason;
    } cases[] = {
        {"missing", scratch.filePath(QStringLiteral("none")), QStringLiteral("見つかりません")},
        {"a file", scratch.filePath(QStringLiteral("file")), QStringLiteral("同じ名前のファイルがあります")},
    };
    for (const auto &c : cases) {
        // The root of the disk is listed before and after, so a folder created there under any
        // name would be noticed.
        const QStringList atRoot = QDir(QStringLiteral("/")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        backup::BackupResult b;
        {
            // Changes TMPDIR for the inner block only. The old value is back before the checks,
            // and also if an exception leaves the block.
            tavtest::ScopedEnv tmp("TMPDIR", QFile::encodeName(c.folder));
            b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString(),
                                     QDateTime(QDate(2021, 5, 5), QTime(5, 5, 5)));
        }
        EXPECT_EQ(b.status, QStringLiteral("NG")) << c.what;
        EXPECT_TRUE(b.message.contains(c.reason)) << c.what << ": " << b.message.toStdString();
        EXPECT_TRUE(b.message.contains(c.folder)) << c.what << ": " << b.message.toStdString();
        EXPECT_TRUE(QDir(inst.backupFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.what;
        // The missing folder has not been created and the file in its place is still alone.
        EXPECT_EQ(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("file")})
            << c.what;
        EXPECT_EQ(QDir(QStringLiteral("/")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), atRoot)
            << c.what;
    }
}

// An archive an earlier version made on a full temporary folder carries an
// empty sealed key: no key, as archives made before keys were sealed, so the
// installation that made it restores it with its own key and no question.
TEST(BackupKey, AnEmptySealedKeyIsNoKeyAndTheInstallationKeepsItsOwn)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    storeSecrets(inst);
    const QString keyFile = tav::ctx().paths.settingsFolder + QLatin1String(secrets::KeyFileName);
    const QByteArray key = readFile(keyFile);
    QList<lha::WriteEntry> entries = backup::backupEntries(inst.data(), QString(), inst.dir.path());
    writeFile(inst.dir.path() + QStringLiteral("/empty"), QByteArray());
    int emptied = 0;
    // Replaces only the source of the sealed key, through a reference into the list. The member
    // keeps its name and its place but has no content.
    for (lha::WriteEntry &e : entries) {
        if (e.name == QStringLiteral("INI/TAVKEY.RCV")) {
            e.sourcePath = inst.dir.path() + QStringLiteral("/empty");
            ++emptied;
        }
    }
    // If the entry had another name the loop would change nothing and the test would check an
    // ordinary archive; the count excludes that.
    ASSERT_EQ(emptied, 1);
    const QString archive = inst.backupFolder() + QStringLiteral("BATAV20190101010101.LZH");
    QDir().mkpath(inst.backupFolder());
    ASSERT_TRUE(lha::writeArchive(archive, entries).ok);
    inst.setShop(QStringLiteral("0002"), QStringLiteral("新店"));

    expectRestoredWithItsOwnKey(inst, archive, key);
    EXPECT_EQ(inst.shopName(), QStringLiteral("駅前店"));
}

// ---- A backup killed part-way -------------------------------------------------
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>

// The backup process of the kill test (run only by it).
TEST(BackupWorker, DISABLED_RunsABackup)
{
    // The installation is handed over through the environment, since the worker is a separate
    // process with no BackupInstallation of its own. The prefix DISABLED_ keeps it out of normal
    // runs; the kill test asks for it by name.
    const QString prog = qEnvironmentVariable("BACKUP_WORKER_PROGRAM");
    ASSERT_FALSE(prog.isEmpty());
    loadInstallation(prog, QStringLiteral("TAVM910"));
    const backup::BackupResult b = backup::SP_RunBackup(qEnvironmentVariable("BACKUP_WORKER_FOLDER"),
                                                        tav::ctx().settings.dataFolder, tav::ctx().paths.masterDatabase,
                                                        QString());
    EXPECT_EQ(b.status, QStringLiteral("OK")) << b.message.toStdString();
}

// Backups killed while their sealed key is in the temporary folder leave at
// most one folder there, which the next backup takes over and removes.
TEST(BackupKilled, KilledBackupsLeaveNothingInTheTemporaryFolderOnceOneEnds)
{
    BackupInstallation inst;
    ASSERT_TRUE(inst.ok);
    storeSecrets(inst);
    // Enough data that writing the archive takes a while.
    QByteArray bulk(8 << 20, '\0');
    // Fills the 8,388,608 bytes with 2,097,152 random numbers of four bytes. Random data hardly
    // packs, so the archive grows large and leaves time for the kill; zeros would be packed at
    // once.
    for (qsizetype i = 0; i < bulk.size(); i += 4) {
        const quint32 v = QRandomGenerator::global()->generate();
        std::memcpy(bulk.data() + i, &v, 4);
    }
    writeFile(inst.data() + QStringLiteral("DATA/BULK.DAT"), bulk);
    QTemporaryDir tmp, runtime; // the worker's own, so it leaves nothing of Qt's in tmp
    const auto left = [&] {
        return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    // A sealed key written by the run started at since.
    const auto sealedSince = [&](const QDateTime &since) {
        // Looks in subfolders as well, because the key lies in a folder of its own. The time of
        // the file tells this run's key from one that an earlier killed run left behind.
        QDirIterator it(tmp.path(), {QLatin1String(secrets::SealedKeyFileName)}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            if (QFileInfo(it.next()).lastModified() >= since)
                return true;
        return false;
    };
    int killed = 0;
    // A fast run may end before its key has been seen, so up to 20 are tried until two have been
    // killed. Two are needed to show that the leftovers do not add up.
    for (int run = 0; run < 20 && killed < 2; ++run) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BACKUP_WORKER_PROGRAM"), tav::ctx().programFolder);
        env.insert(QStringLiteral("BACKUP_WORKER_FOLDER"), inst.backupFolder());
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        p.setProcessEnvironment(env);
        const QDateTime started = QDateTime::currentDateTime();
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=BackupWorker.DISABLED_RunsABackup")});
        ASSERT_TRUE(p.waitForStarted(60000));
        QElapsedTimer waited;
        waited.start();
        // Looks once a millisecond, until the key appears, the worker ends by itself, or two
        // minutes have passed.
        while (p.state() != QProcess::NotRunning && !sealedSince(started) && waited.elapsed() < 120000)
            QThread::msleep(1);
        // Both conditions are tested again, since the loop also ends for other reasons. A kill
        // counts only when the key was there just before it.
        if (p.state() != QProcess::NotRunning && sealedSince(started)) {
            ::kill(pid_t(p.processId()), SIGKILL);
            ++killed;
        }
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_LE(left().size(), 1) << left().join(' ').toStdString();
    }
    EXPECT_EQ(killed, 2);
    backup::BackupResult b;
    {
        // The last backup runs in this process and uses the same temporary folder, so it meets the
        // folder left by the killed ones.
        tavtest::ScopedEnv own("TMPDIR", QFile::encodeName(tmp.path()));
        b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString());
    }
    ASSERT_EQ(b.status, QStringLiteral("OK")) << b.message.toStdString();
    EXPECT_EQ(left(), QStringList());
}

// ---- A restore killed part-way ------------------------------------------------
#include <QCoreApplication>
#include <csignal>

// The restore process of the kill test: the same test program, started with its settings in the
// environment. In a normal run these are missing and it skips.
TEST(RestoreWorker, RunsUntilStopped)
{
    const QString prog = qEnvironmentVariable("RESTORE_WORKER_PROGRAM");
    if (prog.isEmpty())
        GTEST_SKIP() << "runs only as the restore process of the kill test";
    loadInstallation(prog, QStringLiteral("TAVR100"));
    // A missing variable reads as 0. Since the count of steps starts at 1, the process then runs
    // through without a stop.
    const int stopAt = qEnvironmentVariableIntValue("RESTORE_WORKER_STOP_AT");
    restore::Request q;
    q.archivePath = qEnvironmentVariable("RESTORE_WORKER_ARCHIVE");
    q.dataFolder = tav::ctx().settings.dataFolder;
    q.settingsFolder = tav::ctx().paths.settingsFolder;
    q.masterDatabase = tav::ctx().paths.masterDatabase;
    q.workDatabase = tav::ctx().paths.workDatabase;
    q.startSettingsRecord = restore::readSettingsRecord(q.settingsFolder);
    int steps = 0;
    // Prints the step and flushes before the kill, because SIGKILL gives no chance to write out
    // buffered output and the parent would not learn the last step. With stopAt = 1 the first step
    // is printed and then the process dies.
    q.step = [&](const QString &what) {
        printf("STEP %s\n", qPrintable(what));
        fflush(stdout);
        if (++steps == stopAt)
            raise(SIGKILL);
    };
    const restore::Result r = restore::SP_RestoreChosenArchive(q);
    printf("RESULT %s\n", qPrintable(r.status));
    fflush(stdout);
}

TEST(RestoreKilled, EveryStopLeavesTheOldOrTheRestoredDataNeverAMixture)
{
    QStringList seen;
    bool completed = false;
    // Each round stops one step later, with a new installation, until a run gets through all its
    // steps. The bound of 40 ends the test if that never happens.
    for (int stopAt = 1; stopAt <= 40 && !completed; ++stopAt) {
        BackupInstallation inst;
        ASSERT_TRUE(inst.ok);
        inst.setShop(QStringLiteral("0001"), QStringLiteral("駅前店"));
        writeFile(inst.data() + QStringLiteral("DMFR/DM00001.SYS"), "condition v1");
        const backup::BackupResult b = backup::SP_RunBackup(inst.backupFolder(), inst.data(), inst.master(), QString(),
                                                            QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2)));
        ASSERT_EQ(b.status, QStringLiteral("OK")) << b.message.toStdString();
        inst.setShop(QStringLiteral("0002"), QStringLiteral("新店"));
        writeFile(inst.data() + QStringLiteral("DMFR/DM00001.SYS"), "condition v2");
        writeFile(inst.data() + QStringLiteral("DATA/NEW.DAT"), "new");
        const QByteArray settingsNow = readFile(settingsFile());

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RESTORE_WORKER_PROGRAM"), tav::ctx().programFolder);
        env.insert(QStringLiteral("RESTORE_WORKER_ARCHIVE"), b.archivePath);
        env.insert(QStringLiteral("RESTORE_WORKER_STOP_AT"), QString::number(stopAt));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RestoreWorker.RunsUntilStopped")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
        // A process ended by SIGKILL counts as crashed, so a normal exit means that stopAt lay
        // beyond the last step.
        completed = p.exitStatus() == QProcess::NormalExit;
        QString lastStep;
        for (const QString &l : out)
            if (l.startsWith(QStringLiteral("STEP ")))
                lastStep = l.mid(5);
        if (completed) {
            EXPECT_TRUE(out.contains(QStringLiteral("RESULT OK"))) << out.join('\n').toStdString();
        } else {
            seen << lastStep;
            // The next program to start puts things in order.
            tav::SP_LoadSystemSettings();
        }
        // The shop's name decides which of the two states this is. The other files are then
        // compared with that same state, so old and restored data side by side fail the test.
        const bool restored = inst.shopName() == QStringLiteral("駅前店");
        SCOPED_TRACE(("stopped after " + lastStep).toStdString());
        EXPECT_EQ(readFile(inst.data() + QStringLiteral("DMFR/DM00001.SYS")),
                  restored ? QByteArray("condition v1") : QByteArray("condition v2"));
        EXPECT_EQ(QFile::exists(inst.data() + QStringLiteral("DATA/NEW.DAT")), !restored);
        if (lastStep == QLatin1String("done") || completed)
            EXPECT_TRUE(restored);
        EXPECT_EQ(readFile(settingsFile()), settingsNow);
        EXPECT_TRUE(QFile::exists(tav::ctx().paths.settingsFolder + QLatin1String(secrets::KeyFileName)));
        // Neither the unpacked files nor the journal may be left once the settings have been
        // loaded again; a journal that stayed would describe a restore that is over.
        const QStringList left = QDir(inst.data()).entryList({QStringLiteral(".TAVR100.staging"),
                                                               QStringLiteral(".TAVR100.journal")},
                                                              QDir::AllEntries | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        // And the next restore works.
        const restore::Result again = restore::SP_RestoreChosenArchive(inst.request(b.archivePath));
        EXPECT_EQ(again.status, QStringLiteral("OK")) << again.message.toStdString();
        EXPECT_EQ(inst.shopName(), QStringLiteral("駅前店"));
    }
    // Without a run that completes, the loop would have ended at its bound and later steps would
    // be untested.
    EXPECT_TRUE(completed);
    // The run was stopped before, during and after the swap of the folders.
    EXPECT_TRUE(seen.contains(QStringLiteral("staged")));
    EXPECT_TRUE(seen.contains(QStringLiteral("journal")));
    // Each round adds one step name, so this asks for at least three stops within the swapping of
    // folders, where a mixture of old and new would arise.
    EXPECT_GE(seen.filter(QStringLiteral("swap ")).size(), 3) << seen.join(' ').toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("done")));
}
