#pragma once
// Random-access settings and hand-over files: fixed-length records, of which
// the suite mostly uses record 1. Fields are fixed-width CP932 texts (left-
// aligned, space-padded, cut at n bytes), 16-bit little-endian integers, and
// variable-length texts (2-byte little-endian length, then the bytes).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace recfile {

// One record in memory. Writing a field touches only that field's bytes.
class Record {
public:
    explicit Record(int length = 0, char fill = '\0') : m_bytes(length, fill) {}
    explicit Record(const QByteArray &bytes) : m_bytes(bytes) {}

    int length() const { return int(m_bytes.size()); }
    const QByteArray &bytes() const { return m_bytes; }
    QByteArray &bytes() { return m_bytes; }

    // The field's text as stored (not trimmed; NUL bytes kept as NUL characters).
    QString text(int offset, int width) const;
    // Stores text left-aligned, space-padded, cut at width bytes.
    void setText(int offset, int width, const QString &value);
    // Raw bytes of a field.
    QByteArray raw(int offset, int width) const;
    void setRaw(int offset, const QByteArray &value);

    qint16 int16(int offset) const;
    void setInt16(int offset, qint16 value);
    qint32 int32(int offset) const;
    void setInt32(int offset, qint32 value);

private:
    QByteArray m_bytes;
};

// Reads variable-length texts from the start of a record, one after the other.
// A length that runs past the record ends the list early.
QStringList readVarTexts(const Record &rec, int count, int offset = 0);
// Writes texts one after the other from offset; bytes after the last text keep
// their value. False (record unchanged) when they do not fit.
bool writeVarTexts(Record &rec, const QStringList &texts, int offset = 0);

// Reads record recordNo (1-based) of a file of recordLength. A file that does not
// exist is created empty when create is set (as opening for random access does);
// a record beyond the end of the file reads as NUL bytes. nullopt when the file
// cannot be opened.
std::optional<Record> readRecord(const QString &path, int recordLength, int recordNo = 1,
                                 bool create = false);
// Writes record recordNo, keeping every other byte of the file. The file is
// replaced through a temporary file and a rename. False when it could not be written.
bool writeRecord(const QString &path, const Record &rec, int recordNo = 1);
// Read-modify-write of one record under the file's lock, so that two programs
// changing different fields of the same file lose nothing.
bool updateRecord(const QString &path, int recordLength, int recordNo,
                  const std::function<void(Record &)> &change);

// Small state files of the suite: record 1 of 128 bytes. Returns the leading
// width characters of the record, with the NULs of a record never written read
// as blanks; a missing file is created empty (it then reads as blanks).
inline constexpr int StateRecordLength = 128;
QString readStateText(const QString &path, int width);
// Writes text into the leading width bytes of record 1 of a state file.
bool writeStateText(const QString &path, int width, const QString &text);

} // namespace recfile
