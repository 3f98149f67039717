/*
 * Replaces units of a data folder by renames, with a journal that lets an interrupted run be
 * undone or finished. swapIn records the identity of each original, swaps the units one by one,
 * then rewrites the journal as DONE and clears the staging folder. recover reads that journal:
 * DONE means only cleaning is left, any other state sends the entries through undoAll. Undoing
 * relies on device and inode numbers, not on a record of steps, so it can be repeated after
 * stopping halfway. The functions share the paths under root, and the caller of swapIn must hold
 * the restore lock.
 */
#include "common/folderswap.h"

#include "common/filelock.h"
#include "common/files.h"
#include "common/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace folderswap {

namespace {

const QString Done = QStringLiteral("DONE");
const QString Swap = QStringLiteral("SWAP");
const QString NoOriginal = QStringLiteral("-");

QString withSlash(QString p)
{
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

QString journalPath(const QString &root) { return withSlash(root) + QLatin1String(OwnPrefix) + QStringLiteral(".journal"); }
QString lockPath(const QString &root) { return withSlash(root) + QLatin1String(OwnPrefix) + QStringLiteral(".lock"); }
// Takes the originals that had to be set aside because the two names could not be exchanged in one
// step.
QString oldFolder(const QString &root) { return stagingFolder(root) + QStringLiteral("old/"); }
// Takes the new versions that undoUnit pushes out of the way when it needs two renames.
QString undoFolder(const QString &root) { return stagingFolder(root) + QStringLiteral("undo/"); }

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Uses lstat, so a symbolic link counts as present even when its target is gone.
bool present(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

// Device and inode: which folder a name stands for, wherever it was moved.
QString identity(const QString &path)
{
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

// Why the last call failed, in words the shop reads.
QString lastError()
{
    const int error = errno;
    return fileErrorReason(error, QStringLiteral("フォルダを入れ替えられませんでした"));
}

// A failed mkpath is not reported here; the rename into the lacking folder then fails and sets
// errno. A rename does not replace a folder that has contents, so such a target must be cleared
// first.
bool move(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

// Exchanges the two names in one step where the file system can; false with
// errno EINVAL or ENOSYS where it cannot.
bool exchange(const QString &a, const QString &b)
{
    return ::renameat2(AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(), RENAME_EXCHANGE) == 0;
}

// Reads the errno of the failed exchange, so no other call may come between the two.
bool exchangeUnsupported() { return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP; }

// The first line is the state, then comes one line per unit with a tab between name and identity,
// such as "data", tab, "2049:131", or "-" where root had no such unit.
bool writeJournal(const QString &root, const QString &state, const QStringList &entries)
{
    textfile::AtomicFile f(journalPath(root));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = state.toUtf8() + '\n';
    for (const QString &e : entries)
        text += e.toUtf8() + '\n';
    return f.write(text) == text.size() && f.commit();
}

bool readJournal(const QString &root, QString *state, QStringList *entries)
{
    QFile f(journalPath(root));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return false;
    *state = lines.takeFirst();
    *entries = lines;
    return true;
}

// Puts one unit back as it was before the swap.
bool undoUnit(const QString &root, const QString &unit, const QString &original, QString *error)
{
    // The original can be in one of three places: under its own name, in new/ after an exchange,
    // or in old/ after being set aside. Its recorded identity tells which.
    const QString here = withSlash(root) + unit, fresh = newFolder(root) + unit, old = oldFolder(root) + unit;
    const QString discard = undoFolder(root) + unit;
    auto fail = [&] {
        *error = unit + QStringLiteral(": ") + lastError();
        return false;
    };
    // A folder left by an earlier undo would block the rename to this name. A link to a folder is
    // removed as a link, leaving its target alone.
    auto clearDiscard = [&] {
        if (QFileInfo(discard).isDir() && !QFileInfo(discard).isSymLink())
            QDir(discard).removeRecursively();
        else
            QFile::remove(discard);
    };
    // There was no original, so undoing means taking the new version out again. It is moved only
    // when new/ no longer holds it, the sign that it had been moved in.
    if (original == NoOriginal) {
        if (present(here) && !present(fresh) && !move(here, fresh))
            return fail();
        return true;
    }
    if (identity(here) == original)
        return true;
    if (identity(fresh) == original) {
        // The name is empty when an earlier undo stopped between its two renames below; only the
        // second one is left to do.
        if (!present(here))
            return move(fresh, here) || fail();
        if (exchange(here, fresh))
            return true;
        if (!exchangeUnsupported())
            return fail();
        clearDiscard();
        return (move(here, discard) && move(fresh, here)) || fail();
    }
    // The name may hold the new version, or nothing if the run stopped right after setting the
    // original aside.
    if (identity(old) == original) {
        clearDiscard();
        if (present(here) && !move(here, discard))
            return fail();
        return move(old, here) || fail();
    }
    *error = unit + QStringLiteral(": 元のフォルダが見つかりません");
    return false;
}

bool undoAll(const QString &root, const QStringList &entries, QString *error)
{
    // Works backwards and stops at the first failure. A later call passes quickly over units
    // already restored, because their identity matches in place.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const int tab = it->indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        if (!undoUnit(root, it->left(tab), it->mid(tab + 1), error))
            return false;
    }
    return true;
}

void clearStaging(const QString &root)
{
    QDir(stagingFolder(root)).removeRecursively();
}

} // namespace

bool isOwnName(const QString &name) { return name.startsWith(QLatin1String(OwnPrefix)); }

QString stagingFolder(const QString &root) { return withSlash(root) + QLatin1String(OwnPrefix) + QStringLiteral(".staging/"); }

QString newFolder(const QString &root) { return stagingFolder(root) + QStringLiteral("new/"); }

std::unique_ptr<FileLock> holdRestoreLock(const QString &root)
{
    std::unique_ptr<FileLock> lock = FileLock::onLockFile(lockPath(root));
    lock->setRemoveWhenUnlocked(true); // no mark stays in the data folder after a run
    if (!lock->tryLock())
        return nullptr;
    return lock;
}

Outcome swapIn(const QString &root, const QStringList &units, const std::function<void(const QString &)> &step)
{
    auto note = [&](const QString &what) {
        if (step)
            step(what);
    };
    Outcome out;
    QStringList entries;
    for (const QString &u : units) {
        // Identities must be taken before the first rename; afterwards the name would stand for
        // the new version.
        const QString original = identity(withSlash(root) + u);
        entries << u + QLatin1Char('\t') + (original.isEmpty() ? NoOriginal : original);
    }
    if (!writeJournal(root, Swap, entries)) {
        out.message = textfile::failedWriteMessage(QStringLiteral("作業記録を書き込めません: ") + journalPath(root));
        return out;
    }
    note(QStringLiteral("journal"));
    // Staging is cleared only after a complete undo, since until then it may hold the only copy of
    // an original.
    auto failed = [&](const QString &why) {
        QString undoError;
        if (!undoAll(root, entries, &undoError)) {
            // The journal stays: the next start tries again to put things back.
            out.message = why + QLatin1Char('\r') + undoError;
            return out;
        }
        clearStaging(root);
        QFile::remove(journalPath(root));
        out.message = why;
        return out;
    };
    for (int i = 0; i < units.size(); ++i) {
        const QString &u = units[i];
        const QString here = withSlash(root) + u, fresh = newFolder(root) + u;
        // A unit with nothing prepared in new/ is left as it is.
        if (!present(fresh))
            continue;
        if (!entries[i].endsWith(QLatin1Char('\t') + NoOriginal)) {
            if (exchange(here, fresh)) {
                note(QStringLiteral("swap ") + u);
                continue;
            }
            if (!exchangeUnsupported())
                return failed(here + QStringLiteral(": ") + lastError());
            // Between this rename and the next one the name does not exist; the journal lets
            // recover find the original in old/.
            if (!move(here, oldFolder(root) + u))
                return failed(here + QStringLiteral(": ") + lastError());
            note(QStringLiteral("aside ") + u);
        }
        if (!move(fresh, here))
            return failed(here + QStringLiteral(": ") + lastError());
        note(QStringLiteral("swap ") + u);
    }
    // This write is the turning point: before it an interruption leads to undoing, after it only
    // to cleaning up. If it fails, the swaps already made are undone too.
    if (!writeJournal(root, Done, entries))
        return failed(textfile::failedWriteMessage(QStringLiteral("作業記録を書き込めません: ") + journalPath(root)));
    note(QStringLiteral("done"));
    clearStaging(root);
    QFile::remove(journalPath(root));
    note(QStringLiteral("clean"));
    out.ok = true;
    return out;
}

Recovery recover(const QString &root, bool lockHeld)
{
    Recovery r;
    const bool journal = QFileInfo::exists(journalPath(root));
    // With neither journal nor staging there is nothing to do, and the lock is not even tried.
    if (!journal && !QFileInfo::exists(stagingFolder(root))) {
        r.status = QStringLiteral("NONE");
        return r;
    }
    std::unique_ptr<FileLock> lock;
    if (!lockHeld) {
        lock = holdRestoreLock(root);
        if (!lock) {
            r.status = QStringLiteral("BUSY");
            return r;
        }
    }
    if (!journal) {
        // A restore that ended before it changed anything left its staging.
        clearStaging(root);
        r.status = QStringLiteral("NONE");
        return r;
    }
    QString state;
    QStringList entries;
    // Without readable entries the originals cannot be matched, so the staging folder and journal
    // stay as they are.
    if (!readJournal(root, &state, &entries)) {
        r.status = QStringLiteral("NG");
        r.message = QStringLiteral("作業記録を読み込めません: ") + journalPath(root);
        return r;
    }
    if (state == Done) {
        clearStaging(root);
        QFile::remove(journalPath(root));
        r.status = QStringLiteral("DONE");
        return r;
    }
    QString error;
    // On failure the journal and staging remain, so the next call can try again from wherever the
    // units now are.
    if (!undoAll(root, entries, &error)) {
        r.status = QStringLiteral("NG");
        r.message = error;
        return r;
    }
    clearStaging(root);
    QFile::remove(journalPath(root));
    r.status = QStringLiteral("UNDONE");
    return r;
}

} // namespace folderswap
