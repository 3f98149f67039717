#include "settings/restore.h"

#include "common/archiver.h"
#include "common/files.h"
#include "common/filelock.h"
#include "common/folderswap.h"
#include "common/recordfile.h"
#include "common/secrets.h"
#include "common/settings.h"
#include "common/switching.h"
#include "common/textfile.h"
#include "settings/backup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <memory>
#include <utility>
#include <cerrno>
#include <unistd.h>

namespace restore {

namespace {

const char *const MasterInArchive = "DATA/TAV_MST.MDB";

Result failed(const QString &message)
{
    Result r;
    r.status = QStringLiteral("NG");
    r.message = message;
    return r;
}

QString notRestored() { return QStringLiteral("復元は行いませんでした。データは元のままです。"); }

// Why a folder or file of the new version could not be made (an errno value).
QString madeReason(int error) { return fileErrorReason(error, QStringLiteral("作成できませんでした")); }

// Lock files and in-use marks belong to the programs running now: never taken
// from an archive, and the current ones stay where they are.
bool isInUseMark(const QString &fileName) { return FileLock::isMarkName(fileName); }

// Path of file relative to folder, or empty when it lies elsewhere.
QString relativeTo(const QString &folder, const QString &file)
{
    const QString f = QDir::cleanPath(folder) + QLatin1Char('/');
    const QString p = QDir::cleanPath(file);
    return p.startsWith(f) ? p.mid(f.size()) : QString();
}

// Files that stay as they are: the settings of the running installation, its
// key, the work database (rebuilt at every start, possibly open elsewhere),
// the hand-over files of the current session, and the folder of the office's
// registrations (of the offices running now, never of those of the backup).
QSet<QString> keptNames(const Request &q)
{
    QSet<QString> kept;
    auto keep = [&](const QString &path) {
        const QString rel = relativeTo(q.dataFolder, path);
        if (!rel.isEmpty())
            kept.insert(rel.toUpper());
    };
    keep(q.settingsFolder + QLatin1String(tav::SystemSettingsFileName));
    keep(q.settingsFolder + QLatin1String(secrets::KeyFileName));
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        keep(q.workDatabase + QLatin1String(suffix));
    const QString work = QFileInfo(q.workDatabase).absolutePath() + QLatin1Char('/');
    keep(work + QLatin1String(tav::LaunchTokenFileName));
    keep(work + QLatin1String(tav::ReturnTableFileName));
    keep(work + QLatin1String(tav::OfficeInstancesFolderName));
    return kept;
}

bool isFolder(const QFileInfo &f) { return f.isDir() && !f.isSymLink(); }

// A name of the new version: the current file itself (a second name for it,
// so nothing is copied and the current one stays as it is), or a copy where
// the file system has no second names. False with why in error (an errno
// value; 0 where the copy's own reason is lost and the disk has room).
bool linkOrCopy(const QString &from, const QString &to, int *error)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    const int linkError = errno;
    if (QFile::copy(from, to))
        return true;
    *error = textfile::diskFull(linkError) ? linkError : diskFullError(QFileInfo(to).absolutePath());
    return false;
}

// What could not be put in place, and why (an errno value; 0 when the
// archive and this installation disagree on a file or a folder).
struct Failure {
    QString path;
    int error = 0;
    bool set(const QString &p, int e)
    {
        path = p;
        error = e;
        return false;
    }
};

// Builds the new version of one folder in fresh: the archive's files, and the
// current files that stay (all of them in a merged folder; in a replaced
// folder only the kept ones and the in-use marks). Subfolders are merged; a
// kept subfolder is the current one alone. An empty archive path: nothing
// of the archive goes in.
bool buildFolder(const QString &current, const QString &archive, const QString &fresh, const QString &relative,
                 bool replaceFiles, const QSet<QString> &kept, Failure *failure)
{
    errno = 0;
    if (!QDir().mkpath(fresh))
        return failure->set(fresh, errno);
    const QDir cur(current), arc(archive);
    QSet<QString> fromArchive;
    QSet<QString> folders;
    if (!archive.isEmpty() && arc.exists()) {
        for (const QFileInfo &f : arc.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QString rel = relative + f.fileName();
            if (kept.contains(rel.toUpper()) || isInUseMark(f.fileName()) ||
                f.fileName() == QLatin1String(secrets::SealedKeyFileName) ||
                f.fileName() == QLatin1String(secrets::KeyFileName))
                continue;
            if (isFolder(f)) {
                folders.insert(f.fileName());
                continue;
            }
            errno = 0;
            if (!QFile::rename(f.absoluteFilePath(), fresh + f.fileName()))
                return failure->set(fresh + f.fileName(), errno);
            fromArchive.insert(f.fileName());
        }
    }
    if (cur.exists()) {
        for (const QFileInfo &f : cur.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QString rel = relative + f.fileName();
            if (isFolder(f)) {
                folders.insert(f.fileName());
                continue;
            }
            const bool keep = kept.contains(rel.toUpper()) || isInUseMark(f.fileName()) ||
                              f.fileName() == QLatin1String(secrets::KeyFileName);
            if (fromArchive.contains(f.fileName()) || (replaceFiles && !keep))
                continue;
            int error = 0;
            if (!linkOrCopy(f.absoluteFilePath(), fresh + f.fileName(), &error))
                return failure->set(f.absoluteFilePath(), error);
        }
    }
    for (const QString &sub : folders) {
        // The archive has a file where this installation has a folder, or the other way round.
        if (QFileInfo::exists(fresh + sub))
            return failure->set(current + sub, 0);
        // Below a kept folder nothing of the archive goes in, in any subfolder.
        const bool keptFolder = kept.contains((relative + sub).toUpper());
        if (!buildFolder(current + sub + QLatin1Char('/'),
                         archive.isEmpty() || keptFolder ? QString() : archive + sub + QLatin1Char('/'),
                         fresh + sub + QLatin1Char('/'), relative + sub + QLatin1Char('/'), false, kept, failure))
            return false;
    }
    return true;
}

// The restore's refusal for what could not be put in place.
QString notPutBack(const Failure &f)
{
    return QStringLiteral("ファイルを戻せないため復元できません") +
           (f.error != 0 ? QLatin1Char('(') + madeReason(f.error) + QLatin1Char(')') : QString()) + QLatin1Char('\r') +
           f.path + QLatin1Char('\r') + notRestored();
}

struct KeyChoice {
    QByteArray adopt;  // the key to take over; empty: keep this installation's
    QString problem;   // when not empty the restore stops with it
};

// Which key the restored passwords need, and whether this installation has it.
KeyChoice chooseKey(const Request &q, const QString &archiveSettings)
{
    KeyChoice c;
    const QByteArray current = secrets::readKeyFile(q.settingsFolder + QLatin1String(secrets::KeyFileName));
    QFile sealedFile(archiveSettings + QLatin1String(secrets::SealedKeyFileName));
    const QByteArray sealed = sealedFile.open(QIODevice::ReadOnly) ? sealedFile.readAll() : QByteArray();
    // An empty one (written by an earlier version on a full temporary folder)
    // carries no key, as the archives made before keys were sealed.
    if (!sealed.isEmpty()) {
        if (secrets::sealedFingerprint(sealed) == secrets::keyFingerprint(current))
            return c; // made by this installation
        for (int tries = 1; tries <= 3; ++tries) {
            const QString code = q.askMasterCode ? q.askMasterCode(tries) : QString();
            if (code.trimmed().isEmpty())
                break;
            c.adopt = secrets::unsealKey(sealed, code);
            if (!c.adopt.isEmpty())
                return c;
        }
        c.problem = QStringLiteral("このバックアップを作成したシステムのマスタログインコードが確認できませんでした。");
        return c;
    }
    // Backups of older versions carried the key file itself.
    const QByteArray carried = secrets::readKeyFile(archiveSettings + QLatin1String(secrets::KeyFileName));
    if (!carried.isEmpty() && carried != current)
        c.adopt = carried;
    return c;
}

} // namespace

QStringList replacedFolders()
{
    return {QStringLiteral("DATA/"), QStringLiteral("DMFR/"), QStringLiteral("DMDT/"), QStringLiteral("ELFR/"),
            QStringLiteral("ELDT/"), QStringLiteral("ELHB/"), QStringLiteral("TMPL/")};
}

QByteArray readSettingsRecord(const QString &settingsFolder)
{
    const QString path = settingsFolder + QLatin1String(tav::SystemSettingsFileName);
    if (!QFileInfo(path).isFile())
        return {};
    const auto rec = recfile::readRecord(path, tav::sysrec::Length);
    return rec ? rec->bytes() : QByteArray();
}

Result SP_RestoreChosenArchive(const Request &q)
{
    if (q.startSettingsRecord.size() != tav::sysrec::Length)
        return failed(QStringLiteral("システム設定を読み込めていません。") + QLatin1Char('\r') + notRestored());
    // The collector writes its files in the data folder without holding the databases.
    if (q.collectorRunning && q.collectorRunning())
        return failed(collectorRunningMessage() + QLatin1Char('\r') + notRestored());
    backup::MasterHold hold(q.masterDatabase);
    if (!hold.held())
        return failed(hold.markError() != 0 ? hold.refusal() + QLatin1Char('\r') + notRestored() : hold.refusal());
    errno = 0;
    const std::unique_ptr<FileLock> restoreLock = folderswap::holdRestoreLock(q.dataFolder);
    if (!restoreLock) {
        // Another restore holds it (EWOULDBLOCK), or its file could not be made.
        const int error = errno;
        if (error == EWOULDBLOCK || error == EAGAIN || error == EINTR || error == 0)
            return failed(backup::databaseInUseMessage());
        return failed(backup::workFileMessage(q.dataFolder, error) + QLatin1Char('\r') + notRestored());
    }
    // What an earlier run left is finished or undone first.
    const folderswap::Recovery before = folderswap::recover(q.dataFolder, true);
    if (before.status == QLatin1String("NG"))
        return failed(QStringLiteral("前回の復元の後始末ができません") + QLatin1Char('\r') + before.message +
                      QLatin1Char('\r') + notRestored());
    auto note = [&](const QString &what) {
        if (q.step)
            q.step(what);
    };

    const QString staging = folderswap::stagingFolder(q.dataFolder);
    const QString unpacked = staging + QStringLiteral("archive/");
    const QString fresh = folderswap::newFolder(q.dataFolder);
    QDir(staging).removeRecursively();
    // Until the swap begins only the staging folder is written; it goes when the run ends.
    struct Cleanup {
        QString folder;
        bool keep = false;
        ~Cleanup()
        {
            if (!keep)
                QDir(folder).removeRecursively();
        }
    } cleanup{staging};
    errno = 0;
    if (!QDir().mkpath(unpacked) || !QDir().mkpath(fresh))
        return failed(QStringLiteral("作業フォルダを作成できません(") + madeReason(errno) + QLatin1Char(')') +
                      QLatin1Char('\r') + staging + QLatin1Char('\r') + notRestored());

    // Read every member before anything changes.
    const UnlhaResult test = SP_RunUnlha(QStringLiteral("t ") + backup::quotedPath(q.archivePath));
    if (test.code != UnlhaOk)
        return failed(QStringLiteral("バックアップファイルが壊れているか、読み込めません。") + QLatin1Char('\r') +
                      notRestored());
    const UnlhaResult x = SP_RunUnlha(QStringLiteral("x -c ") + backup::quotedPath(q.archivePath) +
                                      QLatin1Char(' ') + backup::quotedPath(unpacked));
    if (x.code != UnlhaOk) {
        // The archiver names the file it could not make; the disk tells why.
        const int full = diskFullError(staging);
        const QString why = full != 0 && !x.message.contains(madeReason(full))
                                ? QLatin1Char('(') + madeReason(full) + QLatin1Char(')')
                                : QString();
        return failed(QStringLiteral("バックアップファイルを展開できません。") + QLatin1Char('\r') + x.message + why +
                      QLatin1Char('\r') + notRestored());
    }
    note(QStringLiteral("unpacked"));

    // Archives name their files relative to the data folder; the start-up
    // program's automatic backups name them by their full path. The master
    // database shows where the data folder begins.
    QString root;
    QDirIterator it(unpacked, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = relativeTo(unpacked, it.next());
        if (rel.compare(QLatin1String(MasterInArchive), Qt::CaseInsensitive) == 0 ||
            rel.endsWith(QLatin1Char('/') + QLatin1String(MasterInArchive), Qt::CaseInsensitive)) {
            const QString candidate = unpacked + rel.left(rel.size() - int(qstrlen(MasterInArchive)));
            if (root.isEmpty() || candidate.size() < root.size())
                root = candidate;
        }
    }
    if (root.isEmpty())
        return failed(QStringLiteral("このファイルにはお客様データがありません。") + QLatin1Char('\r') +
                      notRestored());

    // The settings folder within the data folder ("INI/"), if it lies there.
    QString settingsRel = relativeTo(q.dataFolder, q.settingsFolder);
    if (!settingsRel.isEmpty())
        settingsRel += QLatin1Char('/');
    const QString settingsUnit = settingsRel.section(QLatin1Char('/'), 0, 0);
    const KeyChoice key = chooseKey(q, root + settingsRel);
    if (!key.problem.isEmpty())
        return failed(key.problem + QLatin1Char('\r') + notRestored());

    // The units: the main data folders, every top-level entry of the archive,
    // and the settings folder, which gets this installation's settings back.
    const QSet<QString> kept = keptNames(q);
    QStringList units;
    auto addUnit = [&](const QString &name) {
        if (!name.isEmpty() && !folderswap::isOwnName(name) && !kept.contains(name.toUpper()) && !units.contains(name))
            units << name;
    };
    const QStringList replaced = replacedFolders();
    for (const QString &f : replaced)
        if (QFileInfo::exists(q.dataFolder + f) || QFileInfo::exists(root + f))
            addUnit(f.chopped(1));
    for (const QFileInfo &f : QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        addUnit(f.fileName());
    if (!settingsUnit.isEmpty() && QFileInfo(q.dataFolder + settingsUnit).isDir())
        addUnit(settingsUnit);

    Result r;
    for (const QString &unit : units) {
        const QFileInfo inArchive(root + unit);
        const QFileInfo here(q.dataFolder + unit);
        Failure failure;
        if (isFolder(inArchive) || (!inArchive.exists() && isFolder(here))) {
            if (inArchive.exists() && here.exists() && !isFolder(here))
                return failed(notPutBack({here.absoluteFilePath(), 0}));
            const bool replace = replaced.contains(unit + QLatin1Char('/'));
            if (!buildFolder(q.dataFolder + unit + QLatin1Char('/'), root + unit + QLatin1Char('/'),
                             fresh + unit + QLatin1Char('/'), unit + QLatin1Char('/'), replace, kept, &failure))
                return failed(notPutBack(failure));
        } else if (inArchive.exists()) {
            if (isInUseMark(unit))
                continue;
            if (isFolder(here))
                return failed(notPutBack({here.absoluteFilePath(), 0}));
            errno = 0;
            if (!QFile::rename(inArchive.absoluteFilePath(), fresh + unit))
                return failed(notPutBack({here.absoluteFilePath(), errno}));
        }
    }
    QDirIterator placed(fresh, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (placed.hasNext()) {
        const QString rel = relativeTo(fresh, placed.next());
        if (!rel.isEmpty() && !isInUseMark(placed.fileName())) // the marks kept are not restored
            r.restored.append(rel);
    }

    // The installation keeps the settings it runs with now; a key taken over
    // goes beside them, with the maintenance password sealed under it.
    if (!settingsRel.isEmpty() && QFileInfo(fresh + settingsRel).isDir()) {
        const QString newSettings = fresh + settingsRel;
        recfile::Record record(q.startSettingsRecord);
        bool ok = true;
        if (!key.adopt.isEmpty()) {
            const QString maintenance =
                secrets::clearValue(QLatin1String(tav::MaintPasswordName),
                                    record.text(tav::sysrec::MaintPassword, tav::sysrec::MaintPasswordW), q.settingsFolder);
            QFile::remove(newSettings + QLatin1String(secrets::KeyFileName));
            ok = secrets::writeKeyFile(newSettings + QLatin1String(secrets::KeyFileName), key.adopt);
            const QString field = ok ? secrets::fieldValue(QLatin1String(tav::MaintPasswordName), maintenance.trimmed(),
                                                           tav::sysrec::MaintPasswordW, newSettings, &ok)
                                     : QString();
            record.setText(tav::sysrec::MaintPassword, tav::sysrec::MaintPasswordW, field);
        }
        const QString settingsFile = newSettings + QLatin1String(tav::SystemSettingsFileName);
        QFile::remove(settingsFile); // a second name of the current file: the current one stays untouched
        if (!ok || !recfile::writeRecord(settingsFile, record, 1))
            return failed(QStringLiteral("システム設定ファイルを書き込めません") + QLatin1Char('\r') +
                          q.settingsFolder + QLatin1String(tav::SystemSettingsFileName) + QLatin1Char('\r') +
                          notRestored());
    }
    QDir(unpacked).removeRecursively();
    // Whatever modes the archive carried, no other account may read or write
    // the data (a file system without modes has its own for every file).
    makePrivate(fresh);
    note(QStringLiteral("staged"));

    cleanup.keep = true; // from here the swap owns the staging folder
    const folderswap::Outcome swapped = folderswap::swapIn(q.dataFolder, units, q.step);
    if (!swapped.ok) {
        Result f = failed(QStringLiteral("ファイルを戻せないため復元できません") + QLatin1Char('\r') + swapped.message +
                          QLatin1Char('\r') + notRestored());
        return f;
    }
    r.status = QStringLiteral("OK");
    return r;
}

QString confirmationText(const QString &listLine)
{
    return listLine + QLatin1Char('\r') + QStringLiteral("が対象です。よろしいですか");
}

QString completionMessage() { return QStringLiteral("復元が終了しました。ルモを再起動してください"); }

QString noArchiveMessage()
{
    return QStringLiteral("そのドライブのには") + QLatin1Char('\r') + QStringLiteral("バックアップデータはありません");
}

QString collectorRunningMessage()
{
    return QStringLiteral("メール収集処理が実行中です。") + QLatin1Char('\r') +
           QStringLiteral("メール収集処理を終了してから、もう一度実行してください。");
}

QString noChoiceMessage() { return QStringLiteral("復元するファイルを指定して下さい"); }

QString masterCodeQuestion()
{
    return QStringLiteral("このバックアップは別のシステムで作成されました。") + QLatin1Char('\r') +
           QStringLiteral("作成したシステムのマスタログインコードを入力してください。");
}

} // namespace restore
