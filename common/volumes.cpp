/*
 * Builds the drive list with the suite's own folder first, then the mounts that pass a filter on
 * file system type and mount point. The mounts come from a replaceable function held in a static,
 * or from the system when none is set. Roots are brought to one form, with a closing slash, before
 * they are compared.
 */
#include "common/volumes.h"

#include "common/settings.h"

#include <QDir>
#include <QStorageInfo>

namespace {

std::function<QList<MountedVolume>()> &source()
{
    static std::function<QList<MountedVolume>()> s;
    return s;
}

QString withSlash(QString p)
{
    p = QDir::fromNativeSeparators(p);
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

QList<MountedVolume> realMounts()
{
    QList<MountedVolume> out;
    // Qt's displayName() falls back to the root path for a volume without a name; that case is
    // turned into an empty label.
    for (const QStorageInfo &s : QStorageInfo::mountedVolumes())
        if (s.isValid() && s.isReady())
            out.append({withSlash(s.rootPath()), s.fileSystemType(),
                        s.displayName() == s.rootPath() ? QString() : s.displayName(), s.bytesAvailable()});
    return out;
}

} // namespace

void setMountedVolumeSource(std::function<QList<MountedVolume>()> s) { source() = std::move(s); }

bool isUserVolume(const QString &root, const QByteArray &fs)
{
    static const QList<QByteArray> shares = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "davfs"};
    if (shares.contains(fs))
        return true;
    // Network shares were accepted above wherever they are mounted; these types are refused even
    // under /media or /mnt, so both tests must come before the path test.
    static const QList<QByteArray> pseudo = {"proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "overlay", "squashfs",
                                             "securityfs", "pstore", "bpf", "tracefs", "debugfs", "mqueue",
                                             "hugetlbfs", "autofs", "configfs", "fusectl", "binfmt_misc", "efivarfs",
                                             "rpc_pipefs", "nsfs", "ramfs", "fuse.portal", "fuse.gvfsd-fuse"};
    if (pseudo.contains(fs) || fs.startsWith("cgroup"))
        return false;
    // Removable media and what the user mounted by hand.
    return root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/")) ||
           root.startsWith(QLatin1String("/mnt/"));
}

QList<UserVolume> SP_ListUserVolumes()
{
    const QString own = tav::driveC();
    QList<UserVolume> out;
    const QStorageInfo ownInfo(own);
    out.append({own, QStringLiteral("ホーム"), ownInfo.isValid() ? ownInfo.bytesAvailable() : -1});
    const QList<MountedVolume> mounts = source() ? source()() : realMounts();
    for (const MountedVolume &m : mounts) {
        // A replaced source may leave out the slash. With it, "/mnt" becomes "/mnt/" and passes
        // the prefix test, and the own folder is recognised and not listed twice.
        const QString root = withSlash(m.root);
        if (root == own || !isUserVolume(root, m.fileSystem))
            continue;
        out.append({root, m.label, m.freeBytes});
    }
    return out;
}
