#include "settings/backup.h"
#include "common/volumes.h"
#include "common/database.h"
#include "common/filelock.h"
#include "common/files.h"

#include "common/archiver.h"
#include "common/context.h"
#include "common/folderswap.h"
#include "common/login.h"
#include "common/secrets.h"
#include "common/switching.h"
#include "common/codec.h"
#include "common/era.h"
#include "common/recordfile.h"
#include "common/textutil.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backup {

namespace {

DriveLister &driveLister()
{
    static DriveLister l;
    return l;
}

QString withSlash(QString p)
{
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

} // namespace

QList<Drive> listDrives()
{
    if (driveLister())
        return driveLister()();
    QList<Drive> drives;
    for (const UserVolume &v : SP_ListUserVolumes()) {
        Drive d;
        d.root = v.root;
        d.label = v.label;
        d.freeBytes = v.freeBytes;
        d.readable = true;
        drives.append(d);
    }
    return drives;
}

void setDriveLister(DriveLister lister) { driveLister() = std::move(lister); }

SpaceCheck SP_CheckBackupDriveSpace(qint64 freeBytes)
{
    const long long mb = std::max<qint64>(freeBytes, 0) / 1000000;
    if (mb > 100)
        return {QStringLiteral("OK"), QString()};
    return {QStringLiteral("NG"), QStringLiteral("そのドライブの空き要領は") + QLatin1Char('\r') +
                                      textutil::formatNumber(mb, QStringLiteral("###,##0")) + QStringLiteral(" MB　です") +
                                      QLatin1Char('\r') +
                                      QStringLiteral("少なくとも１００ＭＢ以上の空きがあるドライブを指定してください") +
                                      QLatin1Char('\r')};
}

QString backupFolderFor(const QString &driveRoot) { return withSlash(driveRoot) + QStringLiteral("TAV_BACKUP/"); }

QString eraDateText(const QDate &date)
{
    struct Era { QDate from; const char16_t *name; };
    static const Era eras[] = {{QDate(2019, 5, 1), u"令和"},  {QDate(1989, 1, 8), u"平成"},
                               {QDate(1926, 12, 25), u"昭和"}, {QDate(1912, 7, 30), u"大正"},
                               {QDate(1868, 1, 25), u"明治"}};
    for (const Era &e : eras) {
        if (date >= e.from) {
            const int year = date.year() - e.from.year() + 1;
            return QString::fromUtf16(e.name) + QStringLiteral("%1年%2月%3日")
                                                   .arg(year, 2, 10, QLatin1Char('0'))
                                                   .arg(date.month(), 2, 10, QLatin1Char('0'))
                                                   .arg(date.day(), 2, 10, QLatin1Char('0'));
        }
    }
    return date.toString(QStringLiteral("yyyy年MM月dd日"));
}

QString archiveListLine(const QString &fileName)
{
    if (fileName.size() < 23)
        return QString();
    const QString tail = fileName.mid(19);
    const QString memo = tail.size() < 5 ? QString() : tail.left(tail.size() - 4);
    const QDate date = QDate::fromString(fileName.mid(5, 8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(fileName.mid(13, 6), QStringLiteral("HHmmss"));
    const QString dateText = date.isValid() ? eraDateText(date)
                                            : fileName.mid(5, 4) + QLatin1Char('/') + fileName.mid(9, 2) +
                                                  QLatin1Char('/') + fileName.mid(11, 2);
    const QString timeText = time.isValid() ? time.toString(QStringLiteral("HH時mm分ss秒"))
                                            : fileName.mid(13, 2) + QLatin1Char(':') + fileName.mid(15, 2) +
                                                  QLatin1Char(':') + fileName.mid(17, 2);
    return eraToWide(dateText + QChar(0x3000) + timeText + QLatin1Char(' ') + memo);
}

namespace {

// Archive names of the folder, newest first (names carry the creation time).
QStringList archiveNames(const QString &folder, const QString &prefix)
{
    QStringList names;
    const QDir dir(folder);
    if (dir.exists()) {
        const QStringList found = dir.entryList({prefix + QStringLiteral("*.LZH")}, QDir::Files, QDir::Unsorted);
        for (const QString &n : found) {
            if (!SP_TrimAll(n).isEmpty())
                names.append(n);
        }
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a > b; });
    return names;
}

} // namespace

ArchiveList SP_ListBackupArchives(const QString &folder, const QString &prefix)
{
    ArchiveList out;
    for (const QString &n : archiveNames(folder, prefix).mid(0, MaxListed)) {
        out.paths.append(folder + n);
        out.lines.append(archiveListLine(n));
    }
    return out;
}

QStringList thinArchives(const QString &folder, const QString &prefix, int keep, const QString &newArchive)
{
    QStringList deleted;
    const QString newName = QFileInfo(newArchive).fileName();
    const QStringList names = archiveNames(folder, prefix);
    if (keep <= 0 || names.size() <= keep)
        return deleted;
    // The new archive was read back by the caller; the others are read now, so
    // that a damaged one never takes the place of a good one.
    int good = names.contains(newName) ? 1 : 0;
    QStringList older;
    for (const QString &n : names) {
        if (n == newName)
            continue;
        if (good >= keep) {
            older.append(n);
            continue;
        }
        if (SP_RunUnlha(QStringLiteral("t ") + quotedPath(folder + n)).code == UnlhaOk)
            ++good;
    }
    for (const QString &n : older) {
        if (QFile::remove(folder + n))
            deleted.append(n);
    }
    return deleted;
}

QString loadDrive(const QString &paramFile)
{
    if (!QFileInfo::exists(paramFile))
        return QString();
    const auto rec = recfile::readRecord(paramFile, ParamRecordLength);
    if (!rec)
        return QString();
    QString t = rec->text(0, ParamDriveWidth);
    const int nul = t.indexOf(QChar(0));
    if (nul >= 0)
        t.truncate(nul);
    return t.trimmed();
}

bool saveDrive(const QString &paramFile, const QString &driveRoot)
{
    return recfile::updateRecord(paramFile, ParamRecordLength, 1, [&](recfile::Record &r) {
        r.setText(0, ParamDriveWidth, driveRoot);
    });
}

// The in-use mark is the companion file the database layer locks shared while a
// program has the databases open.
MasterHold::MasterHold(const QString &masterDatabasePath)
    : m_lock(FileLock::onLockFile(inUseLockPath(masterDatabasePath))), m_markPath(inUseLockPath(masterDatabasePath))
{
    // Only when no program has the databases open (each holds the mark shared).
    if (QFileInfo(QFileInfo(masterDatabasePath).absolutePath()).isDir()) {
        errno = 0;
        // A mark another program holds answers EWOULDBLOCK; any other failure is the mark's own.
        if (!m_lock->tryLock() && errno != EWOULDBLOCK && errno != EAGAIN && errno != EINTR)
            m_error = errno;
    }
}

MasterHold::~MasterHold() = default;

bool MasterHold::held() const { return m_lock->isLocked(); }

QString MasterHold::refusal() const
{
    return m_error != 0 ? workFileMessage(m_markPath, m_error) : databaseInUseMessage();
}

QString databaseInUseMessage()
{
    return QStringLiteral("他のプログラムがデータベースを使用中です。") + QLatin1Char('\r') +
           QStringLiteral("他のプログラムを終了してから、もう一度実行してください。");
}

QString workFileMessage(const QString &path, int error)
{
    return QStringLiteral("作業ファイルを作成できません(") +
           fileErrorReason(error, QStringLiteral("ファイルを作成できませんでした")) + QLatin1Char(')') +
           QLatin1Char('\r') + path;
}

QString quotedPath(const QString &path)
{
    return path.contains(QLatin1Char(' ')) ? QLatin1Char('"') + path + QLatin1Char('"') : path;
}

namespace {

// The office's registrations of its instances: of the offices running at the
// moment, never data of the shop; a backup leaves them out.
QString officeInstancesFolder() { return tav::ctx().settings.workFolder + QLatin1String(tav::OfficeInstancesFolderName); }

void collect(const QString &folder, const QString &relative, const QString &archivePath, QList<lha::WriteEntry> &out)
{
    const QDir d(folder);
    const QString settings = QDir::cleanPath(tav::ctx().paths.settingsFolder);
    const QString offices = QDir::cleanPath(officeInstancesFolder());
    for (const QFileInfo &f : d.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
        if (relative.isEmpty() && folderswap::isOwnName(f.fileName()))
            continue;
        if (QDir::cleanPath(f.absoluteFilePath()) == QDir::cleanPath(archivePath))
            continue;
        if (f.fileName() == QLatin1String(secrets::KeyFileName) && QDir::cleanPath(f.absolutePath()) == settings)
            continue;
        if (FileLock::isMarkName(f.fileName())) // marks of programs running now, no data
            continue;
        lha::WriteEntry e;
        e.sourcePath = f.absoluteFilePath();
        e.name = relative + f.fileName();
        out.append(e);
    }
    for (const QFileInfo &s : d.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        if (relative.isEmpty() && folderswap::isOwnName(s.fileName()))
            continue;
        if (QDir::cleanPath(s.absoluteFilePath()) == offices)
            continue;
        lha::WriteEntry e;
        e.sourcePath = s.absoluteFilePath();
        e.name = relative + s.fileName();
        e.isFolder = true;
        out.append(e);
        collect(s.absoluteFilePath(), relative + s.fileName() + QLatin1Char('/'), archivePath, out);
    }
}

} // namespace

QList<lha::WriteEntry> backupEntries(const QString &dataFolder, const QString &archivePath, const QString &sealedFolder,
                                     SealedKey *sealed)
{
    QList<lha::WriteEntry> entries;
    collect(dataFolder, QString(), archivePath, entries);
    const QString settings = tav::ctx().paths.settingsFolder;
    const QString data = QDir::cleanPath(dataFolder) + QLatin1Char('/');
    const QString code = login::masterLoginCode();
    if (code.isEmpty() || !QDir::cleanPath(settings).startsWith(data))
        return entries;
    const QByteArray key = secrets::readKeyFile(settings + QLatin1String(secrets::KeyFileName));
    if (key.isEmpty()) // no key, no protected password to carry
        return entries;
    SealedKey own;
    SealedKey &s = sealed ? *sealed : own;
    s = SealedKey();
    const QByteArray bytes = secrets::sealKey(key, code);
    if (bytes.isEmpty()) {
        s.notSealed = true;
        return entries;
    }
    // Never beside the root of the disk: a folder that could not be made has no path.
    if (sealedFolder.isEmpty()) {
        s.error = ENOENT;
        return entries;
    }
    const QString path = sealedFolder + QLatin1Char('/') + QLatin1String(secrets::SealedKeyFileName);
    if (!textfile::writeRebuiltFileAtomic(path, bytes, &s.error))
        return entries;
    s.bytes = bytes;
    s.name = QDir::cleanPath(settings).mid(data.size()) + QLatin1Char('/') + QLatin1String(secrets::SealedKeyFileName);
    lha::WriteEntry e;
    e.sourcePath = path;
    e.name = s.name;
    entries.append(e);
    return entries;
}

namespace {

// Whether the archive holds the sealed key as it was written: the full test of
// the archive checked each member against its CRC, so size and CRC tell.
bool holdsSealedKey(const QString &archivePath, const SealedKey &sealed)
{
    if (sealed.name.isEmpty())
        return true;
    const lha::ListResult l = lha::listArchive(archivePath, true);
    if (!l.ok)
        return false;
    for (const lha::Member &m : l.members)
        if (m.name == sealed.name)
            return m.size == sealed.bytes.size() && m.crc == lha::crc16(sealed.bytes);
    return false;
}

QString notMadeMessage(const QString &why)
{
    return QStringLiteral("バックアップを作成できませんでした") + QLatin1Char('\r') + why;
}

// The folder the sealed key is written into: the backup's own in the
// temporary folder, one name per installation and account, so a backup that
// was killed leaves at most that one, which the next one takes over. Made here
// and nowhere else: a temporary folder that is not there is told, never
// replaced by another place. It goes when the backup ends.
struct SealFolder {
    QString base;  // the temporary folder
    QString path;  // empty when it could not be made
    int error = 0; // errno then

    explicit SealFolder(const QString &dataFolder)
    {
        base = qEnvironmentVariable("TMPDIR");
        if (base.isEmpty())
            base = QStringLiteral("/tmp");
        base = QDir::cleanPath(QFileInfo(base).absoluteFilePath());
        const QByteArray installation =
            QCryptographicHash::hash(QDir::cleanPath(dataFolder).toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
        const QString folder = base + QStringLiteral("/tav-backup-%1-").arg(::geteuid()) + QString::fromLatin1(installation);
        const QByteArray native = QFile::encodeName(folder);
        struct stat st;
        if (::lstat(native.constData(), &st) == 0) {
            // Another account's, or no folder: not taken over.
            if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
                error = EEXIST;
                return;
            }
            errno = 0;
            if (!QDir(folder).removeRecursively()) {
                error = errno != 0 ? errno : EACCES;
                return;
            }
        }
        if (::mkdir(native.constData(), 0700) != 0) {
            error = errno;
            return;
        }
        path = folder;
    }
    ~SealFolder()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
    SealFolder(const SealFolder &) = delete;
    SealFolder &operator=(const SealFolder &) = delete;
};

} // namespace

BackupResult SP_RunBackup(const QString &backupFolder, const QString &dataFolder, const QString &masterDatabase,
                          const QString &memo, const QDateTime &when)
{
    BackupResult r;
    r.status = QStringLiteral("NG");
    errno = 0;
    if (!QDir().mkpath(backupFolder)) {
        r.message = QStringLiteral("バックアップ保存フォルダを作成できません") + QLatin1Char('\r') + backupFolder +
                    QLatin1Char('\r') + fileErrorReason(errno, QStringLiteral("フォルダを作成できませんでした"));
        return r;
    }
    const QString m = SP_TrimAll(memo).left(MemoMaxLength);
    r.archivePath = SP_BackupArchivePath(backupFolder, QLatin1String(ArchivePrefix), m, when);

    // A database being written while it is copied would be saved half-changed.
    MasterHold hold(masterDatabase);
    if (!hold.held()) {
        r.message = hold.refusal();
        return r;
    }
    // The whole data folder but the key of the protected passwords, which
    // travels only sealed under the master login code.
    const SealFolder seal(dataFolder);
    SealedKey sealed;
    const QList<lha::WriteEntry> entries = backupEntries(dataFolder, r.archivePath, seal.path, &sealed);
    if (sealed.notSealed) {
        r.message = notMadeMessage(QStringLiteral("パスワードの鍵を封印できませんでした"));
        return r;
    }
    if (sealed.error != 0) {
        // A folder that could not be made says why through its errno alone.
        const bool folderFailed = sealed.error == ENOENT && seal.error != 0;
        const int error = folderFailed ? seal.error : sealed.error;
        // a folder's refusal is told as a folder's
        const QString reason = folderFailed ? fileErrorReason(error, textfile::writeErrorReason(error))
                                            : textfile::writeErrorReason(error);
        r.message = notMadeMessage((textfile::diskFull(error)
                                        ? QStringLiteral("一時フォルダの") + reason
                                        : QStringLiteral("一時フォルダに書き込めませんでした(") + reason +
                                              QLatin1Char(')')) +
                                   QLatin1Char('\r') + seal.base);
        return r;
    }
    const lha::WriteResult a = lha::writeArchive(r.archivePath, entries);
    if (!a.ok) {
        QFile::remove(r.archivePath);
        r.message = notMadeMessage(a.error);
        return r;
    }
    const UnlhaResult t = SP_RunUnlha(QStringLiteral("t ") + quotedPath(r.archivePath));
    if (t.code != UnlhaOk) {
        QFile::remove(r.archivePath);
        r.message = notMadeMessage(t.message);
        return r;
    }
    if (!holdsSealedKey(r.archivePath, sealed)) {
        QFile::remove(r.archivePath);
        r.message = notMadeMessage(QStringLiteral("パスワードの鍵を書き込めませんでした"));
        return r;
    }
    makePrivate(r.archivePath); // the shop's data: no other account reads it (where the volume keeps modes)
    r.status = QStringLiteral("OK");
    thinArchives(backupFolder, QLatin1String(ArchivePrefix), KeepCount, r.archivePath);
    return r;
}

} // namespace backup
