#pragma once
// Line files of the suite (lists, logs, CSV): CP932 text, CRLF line ends.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace textfile {

// Writes bytes to path through a temporary file in the same folder and a rename,
// so a reader sees the old file or the new one, never a part. False on any failure
// (the old file then stays as it was).
bool writeFileAtomic(const QString &path, const QByteArray &bytes);
// The same without waiting for the disk: for a file that is made again from
// the database at every run (a member list), where a power cut may cost the
// file but a reader still never sees a part of it.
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
