#pragma once
// The drives a shop's staff choose from when they take card files in, back up,
// restore or add a function: their own folder (drive C of the suite), then the
// removable media and the mounted network shares, in the system's order. The
// system's own mounts and pseudo file systems are never offered. Every drive
// and folder list uses this one list.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

struct UserVolume {
    QString root;        // ends with "/"
    QString label;       // the volume's name, empty when it has none
    qint64 freeBytes = -1;
};

QList<UserVolume> SP_ListUserVolumes();
// Replaces the mounted volumes that the list is made from (tests); empty: the real ones.
struct MountedVolume {
    QString root;
    QByteArray fileSystem;
    QString label;
    qint64 freeBytes = -1;
};
void setMountedVolumeSource(std::function<QList<MountedVolume>()> source);
// Whether a mount is one of the user's volumes.
bool isUserVolume(const QString &root, const QByteArray &fileSystem);
