#pragma once
// Line files of the suite (lists, logs, CSV): CP932 text, CRLF line ends.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/stat.h>

namespace textfile {

// A file written whole and put in the old one's place only once every byte of
// it is on the disk: it is written as an unnamed file of its folder where the
// file system has them (so a program killed while writing leaves nothing), else
// under the file's one temporary name ("<name>.tavtmp"). The unnamed file gets
// that name too just before its rename, so a program killed in between leaves
// one whole file there at most; the next write of the file, by any account,
// takes away what a killed write left there (one of another account once it
// has stood unchanged for a minute), and waits for a writer still at it (a
// second writer of a file in the same thread is refused, EBUSY, and so is a
// write whose temporary name came to hold another file meanwhile). Each
// write is checked (a short one too), then the file is flushed and synced,
// named and renamed over the old one, and the folder synced. On any failure
// before the rename the temporary file goes, the old file stays byte for byte
// and error() tells why (an errno value); a folder that could not be synced
// after it leaves the new file in place (placedUnsynced()). It is the device
// of a writer that streams (a PDF, an archive, an export). A file that exists
// keeps its mode, and its owner and group as far as this account may give
// them (a write that could not keep them where it may is refused); one that
// may not be written is refused, and a chain of symbolic links is followed to
// the file at its end as the system follows it, through linked folders and
// ".." alike (a loop is refused). Without syncing (Sync::None, a rebuilt file)
// the parts that killed ReplacingFile writers left beside it go too.
class AtomicFile : public QIODevice {
public:
    enum class Sync { ToDisk, None };
    explicit AtomicFile(const QString &path, Sync sync = Sync::ToDisk);
    // With the temporary name given (one a process number tells apart).
    AtomicFile(const QString &path, Sync sync, const QString &temporary);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;
    // Opens the temporary file for writing (the mode is always WriteOnly).
    bool open(OpenMode mode = WriteOnly) override;
    bool isSequential() const override { return true; }
    // Writes out and closes the temporary file; the old file stays until place().
    bool finish();
    // Puts the finished file in the old one's place.
    bool place();
    bool commit() { return finish() && place(); }
    // Drops what was written; the old file stays.
    void cancelWriting();
    // Why the last step failed: an errno value, 0 while nothing failed.
    int error() const { return m_error; }
    // The new file is in place, but its folder could not be synced: a power
    // cut may still bring the old one back.
    bool placedUnsynced() const { return m_placedUnsynced; }
    // The same as the shop reads it ("ディスクに空きがありません" on a full disk).
    QString errorReason() const;
    QString fileName() const { return m_path; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool writeOut(const char *data, qint64 size);
    bool fail(int error);
    bool nameUnnamed(bool *direct);
    void releaseName();
    bool stillUnderItsName() const;

    QString m_path;      // the file as the caller named it
    QString m_target;    // the file renamed over: the one at the end of the links
    QString m_givenTemporary; // the caller's temporary name
    QString m_temporary; // the temporary name in use; empty for an unnamed file
    QByteArray m_heldName; // the file's one temporary name while this writer writes under it
    struct stat m_mine {}; // the temporary file: only it is ever removed by its name
    bool m_fixedTemporary = false;
    bool m_unnamed = false;
    Sync m_sync;
    int m_fd = -1;
    int m_lockFd = -1;   // holds the file's one temporary name while it is written
    int m_error = 0;
    bool m_finished = false; // written whole, not yet in place
    bool m_placedUnsynced = false;
    QByteArray m_buffer;
};

// A file rebuilt whole, written under a temporary name beside it that carries
// the process number and renamed over the old one once whole, so a program that
// stops half-way leaves the old file and never a part, two programs never write
// one temporary file, and the part of a killed program is told from one still
// being written (a caller may put a killed run's whole part in place); the
// next write of the file takes away the parts of programs that are gone. It is
// not forced to disk: it is for files that repeat what other data already
// holds (a work copy, a log of committed rows, a member list). A write that
// does not reach the file (a full disk) makes finish() fail.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString &path);
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;
    bool open() { return m_file.open(); }
    qint64 write(const char *data, qint64 size) { return m_file.write(data, size); }
    qint64 write(const QByteArray &data) { return m_file.write(data); }
    // Closes the temporary file once all of it is written; the old file stays
    // until place().
    bool finish() { return m_file.finish(); }
    // Puts the finished file in the old one's place.
    bool place() { return m_file.place(); }
    bool commit() { return finish() && place(); }
    void cancelWriting() { m_file.cancelWriting(); }
    int error() const { return m_file.error(); }

private:
    AtomicFile m_file;
};

// Writes bytes to path through an AtomicFile, so a reader sees the old file or
// the new one, never a part, and true means the new one is on the disk. False on
// any failure (the old file then stays as it was); error, when given, gets an
// errno value, as lastWriteError() does.
bool writeFileAtomic(const QString &path, const QByteArray &bytes, int *error = nullptr);
// The same without waiting for the disk: for a file that is
// made again from the database at every run (a member list), where a power cut
// may cost the file but a reader still never sees a part of it.
bool writeRebuiltFileAtomic(const QString &path, const QByteArray &bytes, int *error = nullptr);
// The errno value of the last failed whole-file write of this thread (an
// AtomicFile, writeFileAtomic, writeLines...), for a caller some calls above it;
// 0 after one that succeeded.
int lastWriteError();
// Whether that write put its new file in place all the same (only its
// folder could not be synced).
bool lastWritePlaced();
// Unnamed temporary files are used where the file system has them; false
// writes as on one that has none (for the tests of such disks).
void setUnnamedFiles(bool use);
// How long a write waits for another writer's temporary name, and how long a
// name of another account stays unchanged before it counts as a killed
// write's: a minute, or milliseconds given here (for the tests; 0 goes back
// to a minute).
void setHeldNameWait(int milliseconds);
// The shop's reason for a failed write: "ディスクに空きがありません" for a
// full disk, "ファイルに書き込む権限がありません" for EPERM (the writers give
// it for a file whose own mode refuses the account, and EACCES for a folder
// that may not be written), a reason of its own for a file past the size the
// account may write (EFBIG), "ファイルを書き込めませんでした" where no reason
// of its own fits.
QString writeErrorReason(int error);
// Syncs the folder holding path, so a rename done in it survives a power cut:
// 0, or an errno value.
int syncFolderOf(const QString &path);
// Whether the errno value says the disk (or the account's share of it) is full.
bool diskFull(int error);
// The message of a failed write: "<what>(ディスクに空きがありません)" when the
// last failed write of this thread found the disk full (or the file past the
// size the account may write, with that reason), what alone otherwise;
// for a write that put its file in place all the same, what is true of it.
QString failedWriteMessage(const QString &what);

// Splits bytes into lines at CR LF, LF or a lone CR; a last line without a line
// end counts; an empty file has no lines.
QList<QByteArray> splitLines(const QByteArray &bytes);
// Reads the CP932 lines of a file; nullopt when it cannot be read. maxLines > 0
// stops after that many lines.
std::optional<QStringList> readLines(const QString &path, int maxLines = 0);
// Writes lines as CP932, each ended with CR LF, atomically.
bool writeLines(const QString &path, const QStringList &lines);
// Appends one CP932 line (with CR LF) under the file's lock, creating the file.
// False when the disk does not take all of it; no part of it stays then, and
// lastWriteError() tells why.
bool appendLine(const QString &path, const QString &line);

} // namespace textfile
