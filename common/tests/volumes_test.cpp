/*
 * Feeds SP_ListUserVolumes a made-up mount table and checks that it lists the TAV_DRIVE folder
 * first, then media and network shares, with a slash closing each root.
 */
#include "common/volumes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(UserVolumes, OwnFolderFirstThenMediaAndSharesNeverSystemMounts)
{
    QTemporaryDir home;
    qputenv("TAV_DRIVE", home.path().toUtf8());
    setMountedVolumeSource([&] {
        return QList<MountedVolume>{
            {"/", "ext4", "", 1}, {"/proc", "proc", "", 0}, {"/sys/fs/cgroup", "cgroup2", "", 0},
            {"/boot", "ext4", "", 1}, {"/snap/core/1", "squashfs", "", 0}, {"/run/user/1000", "tmpfs", "", 0},
            {"/media/shop/CARD", "vfat", "CARD", 2}, {"/run/media/shop/USB", "exfat", "", 3},
            {"/mnt/share", "cifs", "", 4}, {"/srv/nas", "nfs4", "", 5}, {home.path(), "ext4", "", 6}};
    });
    const QList<UserVolume> v = SP_ListUserVolumes();
    // The source lambda refers to home and is set for the whole program, so it is taken out before
    // home goes out of scope.
    setMountedVolumeSource({});
    qunsetenv("TAV_DRIVE");
    QStringList roots;
    for (const UserVolume &u : v)
        roots << u.root;
    EXPECT_EQ(roots, (QStringList{home.path() + "/", "/media/shop/CARD/", "/run/media/shop/USB/", "/mnt/share/",
                                  "/srv/nas/"}));
    EXPECT_EQ(v.at(1).label, "CARD");
    EXPECT_EQ(v.at(4).freeBytes, 5);
}
