#include "excel/savedbook.h"

#include <QFile>
#include <QList>

#include <optional>

namespace excel {

namespace {

const QString Cut = QStringLiteral("保存されたファイルが途中で切れています");
const QString NotABook = QStringLiteral("保存されたファイルがブックの形式になっていません");

quint32 u32(const QByteArray &d, qint64 at)
{
    const auto *p = reinterpret_cast<const uchar *>(d.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 u16(const QByteArray &d, qint64 at)
{
    const auto *p = reinterpret_cast<const uchar *>(d.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

// The compound file of a 97-2003 book, read only as far as reaching a stream.
class CompoundFile {
public:
    explicit CompoundFile(const QByteArray &file) : d(file) {}

    // The stream of that name; nullopt with the fault set when it cannot be read whole.
    std::optional<QByteArray> stream(const QString &name)
    {
        if (d.size() < 512 || !d.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))) {
            fault = NotABook;
            return std::nullopt;
        }
        shift = u16(d, 30);
        if (shift != 9 && shift != 12) {
            fault = NotABook;
            return std::nullopt;
        }
        if (!readFat())
            return std::nullopt;
        const auto dir = chain(u32(d, 48), -1);
        if (!dir)
            return std::nullopt;
        const quint32 cutoff = u32(d, 56);
        quint32 rootStart = 0, rootSize = 0;
        for (qint64 at = 0; at + 128 <= dir->size(); at += 128) {
            const int nameBytes = std::min<int>(u16(*dir, at + 64), 64);
            const QString entry = QString::fromUtf16(reinterpret_cast<const char16_t *>(dir->constData() + at),
                                                     std::max(0, nameBytes / 2 - 1));
            const int type = uchar(dir->at(at + 66));
            const quint32 start = u32(*dir, at + 116), size = u32(*dir, at + 120);
            if (type == 5) {
                rootStart = start;
                rootSize = size;
            } else if (type == 2 && entry == name) {
                if (size >= cutoff)
                    return chain(start, size);
                const auto mini = chain(rootStart, rootSize);
                if (!mini)
                    return std::nullopt;
                return miniChain(*mini, start, size);
            }
        }
        fault = NotABook;
        return std::nullopt;
    }

    QString fault;

private:
    static constexpr quint32 EndOfChain = 0xFFFFFFFE;

    qint64 sectorSize() const { return qint64(1) << shift; }
    bool sectorThere(quint32 n, qint64 bytes) const { return (qint64(n) + 1) * sectorSize() + bytes <= d.size(); }

    bool readFat()
    {
        QList<quint32> fatSectors;
        for (int i = 0; i < 109; ++i)
            fatSectors << u32(d, 76 + 4 * i);
        quint32 next = u32(d, 68);
        const qint64 perSector = sectorSize() / 4;
        for (int guard = 0; next < EndOfChain - 2 && guard < 100000; ++guard) {
            if (!sectorThere(next, sectorSize())) {
                fault = Cut;
                return false;
            }
            const qint64 at = (qint64(next) + 1) * sectorSize();
            for (qint64 i = 0; i < perSector - 1; ++i)
                fatSectors << u32(d, at + 4 * i);
            next = u32(d, at + 4 * (perSector - 1));
        }
        const quint32 count = u32(d, 44);
        for (quint32 i = 0; i < count; ++i) {
            const quint32 s = i < quint32(fatSectors.size()) ? fatSectors[int(i)] : EndOfChain;
            if (s >= EndOfChain - 2 || !sectorThere(s, sectorSize())) {
                fault = Cut;
                return false;
            }
            const qint64 at = (qint64(s) + 1) * sectorSize();
            for (qint64 k = 0; k < perSector; ++k)
                fat << u32(d, at + 4 * k);
        }
        return true;
    }

    // The bytes of a chain of sectors: size bytes, or the whole chain when size is negative.
    std::optional<QByteArray> chain(quint32 start, qint64 size)
    {
        QByteArray out;
        quint32 s = start;
        for (qint64 steps = 0; s != EndOfChain && (size < 0 || out.size() < size); ++steps) {
            const qint64 want = size < 0 ? sectorSize() : std::min(sectorSize(), size - out.size());
            if (s >= quint32(fat.size()) || steps > fat.size() || !sectorThere(s, want)) {
                fault = Cut;
                return std::nullopt;
            }
            out.append(d.constData() + (qint64(s) + 1) * sectorSize(), want);
            s = fat[int(s)];
        }
        if (size >= 0 && out.size() < size) {
            fault = Cut;
            return std::nullopt;
        }
        return out;
    }

    std::optional<QByteArray> miniChain(const QByteArray &miniStream, quint32 start, qint64 size)
    {
        const auto miniFatBytes = chain(u32(d, 60), -1);
        if (!miniFatBytes)
            return std::nullopt;
        const qint64 miniSize = qint64(1) << u16(d, 32);
        QByteArray out;
        quint32 s = start;
        for (qint64 steps = 0; out.size() < size; ++steps) {
            const qint64 want = std::min(miniSize, size - out.size());
            if (s == EndOfChain || qint64(s) * 4 + 4 > miniFatBytes->size() || steps * 4 > miniFatBytes->size() ||
                qint64(s) * miniSize + want > miniStream.size()) {
                fault = Cut;
                return std::nullopt;
            }
            out.append(miniStream.constData() + qint64(s) * miniSize, want);
            s = u32(*miniFatBytes, qint64(s) * 4);
        }
        return out;
    }

    const QByteArray &d;
    int shift = 9;
    QList<quint32> fat;
};

constexpr quint16 Bof = 0x0809, Eof = 0x000A, BoundSheet = 0x0085;

// Walks the records of one substream from its start record to its end record
// (charts inside a sheet are substreams of their own); the position after it,
// or -1 when the stream ends first. Sheet positions are collected on the way.
qint64 walkSubstream(const QByteArray &w, qint64 pos, QList<quint32> *sheets)
{
    if (pos < 0 || pos + 4 > w.size() || u16(w, pos) != Bof)
        return -1;
    int depth = 0;
    while (pos + 4 <= w.size()) {
        const quint16 type = u16(w, pos), length = u16(w, pos + 2);
        if (pos + 4 + length > w.size())
            return -1;
        if (type == Bof)
            ++depth;
        else if (type == BoundSheet && sheets && length >= 4)
            *sheets << u32(w, pos + 4);
        pos += 4 + length;
        if (type == Eof && --depth == 0)
            return pos;
    }
    return -1;
}

QString excel97Fault(const QByteArray &file, int sheetCount)
{
    CompoundFile cf(file);
    auto w = cf.stream(QStringLiteral("Workbook"));
    if (!w)
        return cf.fault;
    QList<quint32> sheets;
    if (walkSubstream(*w, 0, &sheets) < 0)
        return Cut;
    for (quint32 at : sheets)
        if (walkSubstream(*w, qint64(at), nullptr) < 0)
            return Cut;
    if (sheetCount >= 0 && sheets.size() != sheetCount)
        return QStringLiteral("保存されたブックのシートの数が合いません");
    return QString();
}

// A zip archive: its end record, its directory and every member's data inside the file.
QString zipFault(const QByteArray &file)
{
    const qint64 n = file.size();
    qint64 end = -1;
    for (qint64 at = n - 22; at >= 0 && at >= n - 22 - 65535; --at)
        if (u32(file, at) == 0x06054b50) {
            end = at;
            break;
        }
    if (end < 0)
        return n > 4 && u32(file, 0) == 0x04034b50 ? Cut : NotABook;
    const int entries = u16(file, end + 10);
    const qint64 dirSize = u32(file, end + 12), dirAt = u32(file, end + 16);
    if (entries == 0 || dirAt + dirSize > end)
        return Cut;
    qint64 at = dirAt;
    for (int i = 0; i < entries; ++i) {
        if (at + 46 > end || u32(file, at) != 0x02014b50)
            return Cut;
        const qint64 packed = u32(file, at + 20), local = u32(file, at + 42);
        const qint64 entrySize = 46 + u16(file, at + 28) + u16(file, at + 30) + u16(file, at + 32);
        if (local + 30 > dirAt || u32(file, local) != 0x04034b50 ||
            local + 30 + u16(file, local + 26) + u16(file, local + 28) + packed > dirAt)
            return Cut;
        at += entrySize;
    }
    return QString();
}

} // namespace

QString savedBookFault(const QByteArray &file, FileFormat format, int sheetCount, bool hasData)
{
    switch (format) {
    case FileFormat::Excel97:
        return excel97Fault(file, sheetCount);
    case FileFormat::Xlsx:
    case FileFormat::Ods:
        return zipFault(file);
    case FileFormat::Csv:
        return hasData && file.isEmpty() ? QStringLiteral("保存されたファイルが空です") : QString();
    }
    return QString();
}

QString savedBookFault(const QString &path, FileFormat format, int sheetCount, bool hasData)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("保存されたファイルがありません");
    return savedBookFault(f.readAll(), format, sheetCount, hasData);
}

} // namespace excel
