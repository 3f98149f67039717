#pragma once
// Exclusive lock for a file that several programs change (the return table,
// the reception-number file, the login-ID file ...). The lock lives on a small
// hidden companion file in the same folder, so that the file itself can be
// replaced by a rename while the lock is held.
#include <QString>
#include <memory>

class FileLock {
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Waits for the lock; false when the lock file cannot be made.
    bool lock();
    // Takes the lock only when free; false at once otherwise.
    bool tryLock();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

    // The lock file goes when the lock is released (a lock only one run ever
    // holds, such as the restore's, leaves no mark behind).
    void setRemoveWhenUnlocked(bool remove) { m_remove = remove; }

    static QString lockPathFor(const QString &path);
    // True for the name of a lock file or a database's in-use mark (".<name>.lock",
    // ".<name>.inuse"): marks of running programs, never data of the shop.
    static bool isMarkName(const QString &fileName);
    // A lock on the given lock file itself (a lock file another module names,
    // such as a database's in-use mark).
    static std::unique_ptr<FileLock> onLockFile(const QString &lockFilePath);

private:
    FileLock() = default;
    bool take(bool wait);
    QString m_lockPath;
    int m_fd = -1;
    bool m_remove = false;
};
