#include "excel/savedbook.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QStorageInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unistd.h>

namespace excel {

namespace {

// Free room below which a disk counts as full when the book's own size is not known.
constexpr qint64 NearlyFull = 1024 * 1024;
// The files a save makes beside the book: its folder, the book in it, the
// office's temporary file and lock there (four), with some to spare. Once a
// save failed its own files are gone again, so what is left then is counted.
constexpr qint64 SaveFiles = 8;
// The room the office's lock and temporary files take beside the book.
constexpr qint64 SaveFilesRoom = SaveFiles * 4096;

// A disk with too few files left takes no save, however many bytes it has.
bool tooFewFilesLeft(const QString &folder)
{
    struct statvfs fs;
    return ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_files > 0 &&
           qint64(fs.f_favail) < SaveFiles && !(fs.f_flag & ST_RDONLY);
}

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

    // Where a stream lies in the file: the file position of each of its
    // blocks (sectors, or mini sectors for a small stream) in order.
    struct Blocks {
        QList<qint64> at;
        qint64 blockSize = 512;
        qint64 size = 0;
        // The file position of byte n of the stream.
        qint64 filePos(qint64 n) const { return at[int(n / blockSize)] + n % blockSize; }
    };

    // The stream of that name; nullopt with the fault set when it cannot be read whole.
    std::optional<QByteArray> stream(const QString &name)
    {
        const auto b = blocks(name);
        if (!b)
            return std::nullopt;
        return gather(*b);
    }

    std::optional<Blocks> blocks(const QString &name)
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
                    return chainBlocks(start, size);
                const auto mini = chainBlocks(rootStart, rootSize);
                if (!mini)
                    return std::nullopt;
                return miniBlocks(*mini, start, size);
            }
        }
        fault = NotABook;
        return std::nullopt;
    }

    QByteArray gather(const Blocks &b) const
    {
        QByteArray out;
        for (int i = 0; i < b.at.size(); ++i)
            out.append(d.constData() + b.at[i], std::min(b.blockSize, b.size - qint64(i) * b.blockSize));
        return out;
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

    // The sectors of a chain: size bytes, or the whole chain when size is negative.
    std::optional<Blocks> chainBlocks(quint32 start, qint64 size)
    {
        Blocks b;
        b.blockSize = sectorSize();
        quint32 s = start;
        for (qint64 steps = 0; s != EndOfChain && (size < 0 || b.size < size); ++steps) {
            const qint64 want = size < 0 ? sectorSize() : std::min(sectorSize(), size - b.size);
            if (s >= quint32(fat.size()) || steps > fat.size() || !sectorThere(s, want)) {
                fault = Cut;
                return std::nullopt;
            }
            b.at << (qint64(s) + 1) * sectorSize();
            b.size += want;
            s = fat[int(s)];
        }
        if (size >= 0 && b.size < size) {
            fault = Cut;
            return std::nullopt;
        }
        return b;
    }

    std::optional<QByteArray> chain(quint32 start, qint64 size)
    {
        const auto b = chainBlocks(start, size);
        if (!b)
            return std::nullopt;
        return gather(*b);
    }

    // The mini sectors of a small stream, inside the mini stream that the root entry's chain holds.
    std::optional<Blocks> miniBlocks(const Blocks &miniStream, quint32 start, qint64 size)
    {
        const auto miniFatBytes = chain(u32(d, 60), -1);
        if (!miniFatBytes)
            return std::nullopt;
        Blocks b;
        b.blockSize = qint64(1) << u16(d, 32);
        if (b.blockSize <= 0 || miniStream.blockSize % b.blockSize != 0) {
            fault = NotABook;
            return std::nullopt;
        }
        quint32 s = start;
        for (qint64 steps = 0; b.size < size; ++steps) {
            const qint64 want = std::min(b.blockSize, size - b.size);
            if (s == EndOfChain || qint64(s) * 4 + 4 > miniFatBytes->size() || steps * 4 > miniFatBytes->size() ||
                qint64(s) * b.blockSize + want > miniStream.size) {
                fault = Cut;
                return std::nullopt;
            }
            b.at << miniStream.filePos(qint64(s) * b.blockSize);
            b.size += want;
            s = u32(*miniFatBytes, qint64(s) * 4);
        }
        return b;
    }

    const QByteArray &d;
    int shift = 9;
    QList<quint32> fat;
};

// The setup record: paper, scale, first page, fit, then the flags and the two
// print resolutions, header and footer margins and copies.
constexpr int SetupLength = 34, SetupFlags = 10, SetupHorizontalRes = 12, SetupVerticalRes = 14;
// fNoPls: no printer was chosen where the book was written; its paper,
// scale, resolutions and copies then mean nothing.
constexpr quint16 FlagNoPrinterSettings = 0x0004, FlagBlackAndWhite = 0x0008, FlagDraft = 0x0010;

constexpr quint16 Bof = 0x0809, Eof = 0x000A, BoundSheet = 0x0085, Setup = 0x00A1;

// Walks the records of one substream from its start record to its end record
// (charts inside a sheet are substreams of their own); the position after it,
// or -1 when the stream ends first. Sheet positions are collected on the way,
// and the position of the sheet's own setup record's body (-1: none).
qint64 walkSubstream(const QByteArray &w, qint64 pos, QList<quint32> *sheets, qint64 *setup = nullptr)
{
    if (setup)
        *setup = -1;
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
        else if (type == Setup && setup && depth == 1 && length >= SetupLength)
            *setup = pos + 4;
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

// The setup record body of each sheet of the workbook stream, in the book's
// order (-1 for a sheet without one); nullopt when the stream is not whole.
std::optional<QList<qint64>> setupRecords(const QByteArray &w)
{
    QList<quint32> sheets;
    if (walkSubstream(w, 0, &sheets) < 0)
        return std::nullopt;
    QList<qint64> out;
    for (quint32 at : sheets) {
        qint64 setup = -1;
        if (walkSubstream(w, qint64(at), nullptr, &setup) < 0)
            return std::nullopt;
        out << setup;
    }
    return out;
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

std::optional<QList<SheetPrintSettings>> sheetPrintSettings(const QByteArray &file)
{
    CompoundFile cf(file);
    const auto w = cf.stream(QStringLiteral("Workbook"));
    if (!w)
        return std::nullopt;
    const auto setups = setupRecords(*w);
    if (!setups)
        return std::nullopt;
    QList<SheetPrintSettings> out;
    for (qint64 at : *setups) {
        SheetPrintSettings s;
        if (at >= 0) {
            const quint16 flags = u16(*w, at + SetupFlags);
            if (!(flags & FlagNoPrinterSettings))
                s.quality = std::pair<int, int>(qint16(u16(*w, at + SetupHorizontalRes)), qint16(u16(*w, at + SetupVerticalRes)));
            s.draft = (flags & FlagDraft) != 0;
            s.blackAndWhite = (flags & FlagBlackAndWhite) != 0;
        }
        out << s;
    }
    return out;
}

std::optional<QList<SheetPrintSettings>> sheetPrintSettings(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return sheetPrintSettings(f.readAll());
}

QString putSheetPrintSettings(const QString &path, const QList<SheetPrintSettings> &settings)
{
    if (std::all_of(settings.begin(), settings.end(), [](const SheetPrintSettings &s) { return s.isEmpty(); }))
        return QString();
    const QString cannot = QStringLiteral("保存されたブックに印刷の設定を書き込めません");
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return cannot;
    const QByteArray file = f.readAll();
    CompoundFile cf(file);
    const auto blocks = cf.blocks(QStringLiteral("Workbook"));
    if (!blocks)
        return cf.fault;
    QByteArray w = cf.gather(*blocks);
    const auto setups = setupRecords(w);
    if (!setups)
        return Cut;
    // Only the flags and the resolutions of a record change, in place: the
    // rest of the book stays byte for byte as the office wrote it.
    auto put16 = [&](qint64 at, quint16 v) {
        w[at] = char(v & 0xFF);
        w[at + 1] = char(v >> 8);
    };
    for (int i = 0; i < settings.size(); ++i) {
        const SheetPrintSettings &s = settings[i];
        if (s.isEmpty())
            continue;
        const qint64 at = setups->value(i, -1);
        if (at < 0) // a sheet the office wrote no setup for prints as it is
            continue;
        quint16 flags = u16(w, at + SetupFlags);
        if (s.draft)
            flags = *s.draft ? flags | FlagDraft : flags & ~FlagDraft;
        if (s.blackAndWhite)
            flags = *s.blackAndWhite ? flags | FlagBlackAndWhite : flags & ~FlagBlackAndWhite;
        // A quality given makes the record's printer settings valid: the
        // office writes the paper, scale and copies whatever the flag says.
        if (s.quality) {
            flags &= ~FlagNoPrinterSettings;
            put16(at + SetupHorizontalRes, quint16(s.quality->first));
            put16(at + SetupVerticalRes, quint16(s.quality->second));
        }
        put16(at + SetupFlags, flags);
    }
    const QByteArray before = cf.gather(*blocks);
    for (qint64 n = 0; n < w.size(); ++n) {
        if (w[n] == before[n])
            continue;
        if (!f.seek(blocks->filePos(n)) || f.write(w.constData() + n, 1) != 1)
            return cannot;
    }
    if (!f.flush())
        return cannot;
    return QString();
}

QString saveFailureReason(const QString &path, const QString &diagnostic, int error, qint64 bookBytes)
{
    const QString full = QStringLiteral("保存先のディスクに空きがありません");
    const QString denied = QStringLiteral("保存先のフォルダに書き込む権限がありません");
    const QString inUse = bookInUse();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("保存先のフォルダがありません");
    // A disk without room refuses even the first file the office makes there,
    // which it then reports as a matter of access: the room is looked at first.
    QStorageInfo disk(folder);
    const qint64 room = disk.isValid() && !disk.isReadOnly() ? disk.bytesAvailable() : -1;
    if (room >= 0 && (bookBytes > 0 ? bookBytes + SaveFilesRoom >= room : room < NearlyFull))
        return full;
    if (tooFewFilesLeft(folder))
        return full;
    // The office names the class of its error: "0x909(Error Area:Io Class:Space Code:9)".
    const QString kind = QRegularExpression(QStringLiteral("Class:(\\w+)")).match(diagnostic).captured(1);
    if (kind == QLatin1String("Space") || error == ENOSPC || error == EDQUOT)
        return full;
    if (kind == QLatin1String("Locking") || error == EBUSY || error == ETXTBSY)
        return inUse;
    if (kind == QLatin1String("Access") || error == EACCES || error == EPERM || error == EROFS ||
        ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return denied;
    return QStringLiteral("ファイルを書き込めませんでした");
}

QString bookInUse() { return QStringLiteral("ファイルが他のプログラムで使用中です"); }

QString bookInUseByLock(const QString &lockPath)
{
    return bookInUse() + QStringLiteral("(ロックファイル: ") + lockPath + QLatin1Char(')');
}

QString notExcel97Book() { return QStringLiteral("Excel 97-2003 形式のブック(.xls)ではありません"); }

QString bookHasOtherNames() { return QStringLiteral("このブックには別の名前(ハードリンク)があります"); }

bool diskNearlyFull(const QString &folder)
{
    QStorageInfo disk(folder);
    return (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < NearlyFull) || tooFewFilesLeft(folder);
}

bool diskTakesNoSave(const QString &folder)
{
    QStorageInfo disk(folder);
    return (disk.isValid() && !disk.isReadOnly() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < SaveFilesRoom) ||
           tooFewFilesLeft(folder);
}

std::optional<FileStamp> fileStamp(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                     qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

QString bookFileOf(const QString &path)
{
    const QFileInfo f(path);
    if (f.isSymLink()) {
        const QString target = f.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return f.absoluteFilePath();
}

} // namespace excel
