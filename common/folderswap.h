#pragma once
// Putting prepared folders in place of the installation's folders so that an
// interruption at any moment (a kill, a power cut) never leaves a mixture: the
// new versions are made completely in a staging folder beside the data, a
// journal names every folder to be replaced, and each folder is swapped whole
// by renames. Until the journal says the swap is complete the old folders are
// kept; the next start of any program (or the next restore) finishes a
// complete swap or undoes an incomplete one.
//
// Everything lives at the top of the data folder under names starting with
// ".TAVR100": the staging folder, the journal and the lock a running restore
// holds. Backups leave these names out.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class FileLock;

namespace folderswap {

inline constexpr const char *OwnPrefix = ".TAVR100";

// True for the names above (a top-level name of the data folder).
bool isOwnName(const QString &name);
// root & ".TAVR100.staging/"; the new versions go to its "new/" folder.
QString stagingFolder(const QString &root);
QString newFolder(const QString &root);

// The lock a restore holds for its whole run; null when another holds it.
std::unique_ptr<FileLock> holdRestoreLock(const QString &root);

struct Outcome {
    bool ok = false;
    QString message; // when not ok
};

// Swaps newFolder(root) & unit in place of root & unit for every unit (a
// top-level folder or file name; a unit the root lacks is simply moved in).
// step(text) runs after every change on disk. On a failure everything done
// is undone. On success the old versions and the staging folder are removed.
// The caller holds the restore lock.
Outcome swapIn(const QString &root, const QStringList &units, const std::function<void(const QString &)> &step = {});

struct Recovery {
    QString status;  // "NONE" nothing to do, "DONE" a complete swap finished,
                     // "UNDONE" an incomplete one undone, "BUSY" a restore is
                     // running, "NG" the journal could not be followed
    QString message; // for "NG"
};
// Finishes or undoes what an interrupted swap left. With lockHeld the caller
// holds the restore lock already.
Recovery recover(const QString &root, bool lockHeld = false);

} // namespace folderswap
