#pragma once
// Line files of the suite (lists, logs, CSV): CP932 text, CRLF line ends.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

namespace textfile {

// A file rebuilt whole, written under a temporary name beside it that carries
// the process number and renamed over the old one once whole, so a program that
// stops half-way leaves the old file and never a part, two programs never write
// one temporary file, and the part of a killed program is told from one still
// being written. It is not forced to disk: it is for files that repeat what
// other data already holds (a work copy, a log of committed rows, a member list).
class ReplacingFile {
public:
    explicit ReplacingFile(const QString &path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;
    bool open();
    qint64 write(const char *data, qint64 size) { return m_file.write(data, size); }
    qint64 write(const QByteArray &data) { return m_file.write(data); }
    // Closes the temporary file once all of it is written; the old file stays
    // until place().
    bool finish();
    // Puts the finished file in the old one's place.
    bool place();
    bool commit() { return finish() && place(); }
    void cancelWriting();

private:
    QString m_path;
    QFile m_file;
    bool m_finished = false; // written whole, not yet in place
};

// Writes bytes to path through a temporary file in the same folder and a rename,
// so a reader sees the old file or the new one, never a part. False on any failure
// (the old file then stays as it was).
bool writeFileAtomic(const QString &path, const QByteArray &bytes);
// The same without waiting for the disk (a ReplacingFile): for a file that is
// made again from the database at every run (a member list), where a power cut
// may cost the file but a reader still never sees a part of it.
bool writeRebuiltFileAtomic(const QString &path, const QByteArray &bytes);

// Splits bytes into lines at CR LF, LF or a lone CR; a last line without a line
// end counts; an empty file has no lines.
QList<QByteArray> splitLines(const QByteArray &bytes);
// Reads the CP932 lines of a file; nullopt when it cannot be read. maxLines > 0
// stops after that many lines.
std::optional<QStringList> readLines(const QString &path, int maxLines = 0);
// Writes lines as CP932, each ended with CR LF, atomically.
bool writeLines(const QString &path, const QStringList &lines);
// Appends one CP932 line (with CR LF) under the file's lock, creating the file.
bool appendLine(const QString &path, const QString &line);

} // namespace textfile
