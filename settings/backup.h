#pragma once
#include "common/filelock.h"
#include "common/lha.h"
#include <memory>
// Backups of the data folder: LHA archives "BATAV<YYYYMMDDHHMMSS><memo>.LZH" in
// the folder TAV_BACKUP/ at the root of a volume the user picks. The backup and
// the restore program share the drive choice, the listing (newest first, ten
// kept) and the hold on the master database.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace backup {

inline constexpr const char *ArchivePrefix = "BATAV";
inline constexpr int KeepCount = 10;
inline constexpr int MaxListed = 900;
inline constexpr int ParamRecordLength = 2560;
inline constexpr int ParamDriveWidth = 256; // the volume's root path, from byte 0
inline constexpr int MemoMaxLength = 64;

// A mounted volume as the drive list shows it.
struct Drive {
    QString root;        // mount point, ends with "/"
    QString label;       // shown beside the root
    qint64 freeBytes = 0;
    bool readable = false;
};
using DriveLister = std::function<QList<Drive>()>;
// The mounted volumes (QStorageInfo), or the test's list.
QList<Drive> listDrives();
void setDriveLister(DriveLister lister); // empty: the real volumes again

// "OK" with more than 100 MB (100,000,000 bytes) free, else "NG" with the message.
struct SpaceCheck {
    QString status;
    QString message;
};
SpaceCheck SP_CheckBackupDriveSpace(qint64 freeBytes);

// The backup folder of a volume: its root & "TAV_BACKUP/".
QString backupFolderFor(const QString &driveRoot);

// One list line: era date, full-width space, time, space, memo, all full-width.
// Empty when the name is no archive name.
QString archiveListLine(const QString &fileName);
// "平成23年01月27日" for 2011-01-27 (era name and two-digit era year).
QString eraDateText(const QDate &date);

struct ArchiveList {
    QStringList paths;   // full paths, newest first
    QStringList lines;   // what the list box shows, same order
    int count() const { return int(paths.size()); }
};
// Finds folder & prefix & "*.LZH" (at most 900), newest first. Listing never
// deletes anything: a shop may look at its backups as often as it likes.
ArchiveList SP_ListBackupArchives(const QString &folder, const QString &prefix);

// After a new backup was written and read back: keeps the keep newest archives
// that read back completely, the new one always among them, and deletes the
// older ones. Damaged archives newer than the oldest kept one stay and are not
// counted. Returns the names deleted.
QStringList thinArchives(const QString &folder, const QString &prefix, int keep, const QString &newArchive);

// The drive remembered in a program's parameter file (record 1 from byte 0).
QString loadDrive(const QString &paramFile);
bool saveDrive(const QString &paramFile, const QString &driveRoot);

// Exclusive hold on the master database's in-use mark, so that no program has
// the databases open while a backup copies or a restore replaces them. Other
// programs opening the databases meanwhile wait until it is released.
class MasterHold {
public:
    explicit MasterHold(const QString &masterDatabasePath);
    ~MasterHold();
    MasterHold(const MasterHold &) = delete;
    MasterHold &operator=(const MasterHold &) = delete;
    bool held() const;
    // Why it is not held: databaseInUseMessage() while another program holds
    // the databases, the reason when the mark itself could not be made (a
    // disk with no file left).
    QString refusal() const;
    // errno when the mark itself could not be made, else 0.
    int markError() const { return m_error; }

private:
    std::unique_ptr<FileLock> m_lock;
    QString m_markPath;
    int m_error = 0; // errno when the mark could not be made
};
QString databaseInUseMessage();
// A working file (a lock, a mark) that could not be made: why, and where.
QString workFileMessage(const QString &path, int error);

struct BackupResult {
    QString status;      // "OK", "CAN" (not asked for here), "NG"
    QString archivePath;
    QString message;     // for the user when "NG"
};
// The key's sealed form as a backup carries it.
struct SealedKey {
    QString name;      // its member name in the archive; empty when none goes in
    QByteArray bytes;  // what was written
    int error = 0;     // an errno value when it should go in but could not be written
    bool notSealed = false; // it should go in but the key could not be sealed
};
// What a backup archive holds: every file and folder of the data folder tree
// (names relative to it) but the installation's key file, the office's
// registrations and the restore's own working names; instead of the key, its
// sealed form under the master login
// code (written into sealedFolder), when there is a master login code. A
// sealed form that cannot be made or written says so in sealed and stays out.
QList<lha::WriteEntry> backupEntries(const QString &dataFolder, const QString &archivePath, const QString &sealedFolder,
                                     SealedKey *sealed = nullptr);

// Writes the archive of the whole data folder tree (names relative to the data
// folder) and reads it back completely, the sealed key byte for byte. The
// folder is created when missing. The sealed key is written into a folder of
// the temporary folder (TMPDIR, else /tmp) that the backup makes for itself,
// one per installation and account, which the next backup takes over when a
// killed one left it. A sealed key that cannot be made (a full or missing
// temporary folder) stops it: a backup without it could not be restored.
BackupResult SP_RunBackup(const QString &backupFolder, const QString &dataFolder,
                          const QString &masterDatabase, const QString &memo,
                          const QDateTime &when = QDateTime::currentDateTime());

QString quotedPath(const QString &path);

} // namespace backup
