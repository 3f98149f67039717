/*
 * Reads and writes fixed-length records by handling the whole file: a read loads the file and cuts
 * one record out, a write patches the record into the file's bytes and replaces the file with the
 * result. The field accessors all rest on raw and setRaw, so a field beyond the end reads as NULs
 * and writing one lengthens the record. writeRecord and updateRecord take the file's lock first;
 * readRecord takes none.
 */
#include "common/recordfile.h"
#include "common/codec.h"
#include "common/filelock.h"
#include "common/textfile.h"

#include <QFile>
#include <QtEndian>

namespace recfile {

QString Record::text(int offset, int width) const
{
    return codec::fromSjis(raw(offset, width));
}

void Record::setText(int offset, int width, const QString &value)
{
    setRaw(offset, codec::fitBytes(value, width));
}

QByteArray Record::raw(int offset, int width) const
{
    // The result has exactly width bytes in every case: in a 10-byte record, offset 8 and width 4
    // give two stored bytes and two NULs. int16 and int32 depend on this when they read through
    // the bare pointer.
    if (offset < 0 || offset >= m_bytes.size())
        return QByteArray(width, '\0');
    QByteArray b = m_bytes.mid(offset, width);
    if (b.size() < width)
        b.append(QByteArray(width - b.size(), '\0'));
    return b;
}

void Record::setRaw(int offset, const QByteArray &value)
{
    if (offset < 0)
        return;
    // Grows the record up to the end of the field before replacing: 4 bytes written at offset 12
    // of a 10-byte record make it 16 bytes long, with NULs at 10 and 11.
    int end = offset + int(value.size());
    if (end > m_bytes.size())
        m_bytes.append(QByteArray(end - m_bytes.size(), '\0'));
    m_bytes.replace(offset, value.size(), value);
}

qint16 Record::int16(int offset) const
{
    QByteArray b = raw(offset, 2);
    return qFromLittleEndian<qint16>(b.constData());
}

void Record::setInt16(int offset, qint16 value)
{
    char b[2];
    qToLittleEndian<qint16>(value, b);
    setRaw(offset, QByteArray(b, 2));
}

qint32 Record::int32(int offset) const
{
    QByteArray b = raw(offset, 4);
    return qFromLittleEndian<qint32>(b.constData());
}

void Record::setInt32(int offset, qint32 value)
{
    char b[4];
    qToLittleEndian<qint32>(value, b);
    setRaw(offset, QByteArray(b, 4));
}

QStringList readVarTexts(const Record &rec, int count, int offset)
{
    QStringList out;
    int pos = offset;
    for (int i = 0; i < count; ++i) {
        if (pos + 2 > rec.length())
            break;
        // The length is unsigned: the bytes 00 80 mean 32768, which int16 alone would give as a
        // negative number.
        int len = quint16(rec.int16(pos));
        pos += 2;
        if (pos + len > rec.length())
            break;
        out << codec::fromSjis(rec.bytes().mid(pos, len));
        pos += len;
    }
    return out;
}

bool writeVarTexts(Record &rec, const QStringList &texts, int offset)
{
    QByteArray out;
    for (const QString &t : texts) {
        QByteArray b = codec::toSjis(t);
        if (b.size() > 0xFFFF)
            return false;
        char len[2];
        qToLittleEndian<quint16>(quint16(b.size()), len);
        out.append(len, 2);
        out.append(b);
    }
    // Checked before setRaw, which would otherwise lengthen the record. Texts of 3 and 5 bytes
    // need 12 bytes, two for each length.
    if (offset + out.size() > rec.length())
        return false;
    rec.setRaw(offset, out);
    return true;
}

namespace {

std::optional<QByteArray> readWhole(const QString &path, bool create)
{
    QFile f(path);
    if (!f.exists()) {
        if (!create)
            return std::nullopt;
        if (!f.open(QIODevice::WriteOnly))
            return std::nullopt;
        f.close();
        return QByteArray();
    }
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

Record recordOf(const QByteArray &file, int recordLength, int recordNo)
{
    // Record 3 of 128-byte records starts at byte 256. A record cut off by the end of the file
    // keeps its stored bytes and is NUL beyond them.
    qint64 start = qint64(recordNo - 1) * recordLength;
    Record rec(recordLength, '\0');
    if (start < file.size())
        rec.setRaw(0, file.mid(start, recordLength));
    if (rec.length() > recordLength)
        rec.bytes().truncate(recordLength);
    return rec;
}

bool putRecord(const QString &path, const Record &rec, int recordNo, bool create)
{
    if (recordNo < 1)
        return false;
    std::optional<QByteArray> file = readWhole(path, false);
    QByteArray bytes = file.value_or(QByteArray());
    // A missing file counts as empty and comes into being with the write. One that exists but
    // cannot be opened must stop here, or the replacement would wipe its other records.
    if (!file && QFile::exists(path))
        return false;
    qint64 start = qint64(recordNo - 1) * rec.length();
    // Pads in two steps: for record 3 of 128 bytes, a 100-byte file grows to 256 bytes and then to
    // 384.
    if (bytes.size() < start)
        bytes.append(QByteArray(int(start - bytes.size()), '\0'));
    qint64 end = start + rec.length();
    if (bytes.size() < end)
        bytes.append(QByteArray(int(end - bytes.size()), '\0'));
    bytes.replace(int(start), rec.length(), rec.bytes());
    (void)create;
    return textfile::writeFileAtomic(path, bytes);
}

} // namespace

std::optional<Record> readRecord(const QString &path, int recordLength, int recordNo, bool create)
{
    if (recordNo < 1 || recordLength <= 0)
        return std::nullopt;
    std::optional<QByteArray> file = readWhole(path, create);
    if (!file)
        return std::nullopt;
    return recordOf(*file, recordLength, recordNo);
}

bool writeRecord(const QString &path, const Record &rec, int recordNo)
{
    FileLock lock(path);
    if (!lock.lock())
        return false;
    return putRecord(path, rec, recordNo, true);
}

bool updateRecord(const QString &path, int recordLength, int recordNo,
                  const std::function<void(Record &)> &change)
{
    FileLock lock(path);
    if (!lock.lock())
        return false;
    // Read only after the lock is held, so that change sees what the last writer left.
    std::optional<QByteArray> file = readWhole(path, true);
    if (!file)
        return false;
    Record rec = recordOf(*file, recordLength, recordNo);
    // change must not lengthen the record: putRecord takes the record size from rec.length(), so a
    // longer one would move the start of any record after the first and run over its neighbour.
    change(rec);
    return putRecord(path, rec, recordNo, true);
}

QString readStateText(const QString &path, int width)
{
    auto rec = readRecord(path, StateRecordLength, 1, true);
    // A file that cannot be opened gives blanks, which the caller cannot tell from a blank state.
    if (!rec)
        return QString(width, QLatin1Char(' '));
    QString t = rec->text(0, width);
    t.replace(QChar(0), QLatin1Char(' '));
    return t;
}

bool writeStateText(const QString &path, int width, const QString &text)
{
    return updateRecord(path, StateRecordLength, 1, [&](Record &r) {
        if (r.length() < StateRecordLength)
            r.setRaw(StateRecordLength - 1, QByteArray(1, ' '));
        r.setText(0, width, text);
    });
}

} // namespace recfile
