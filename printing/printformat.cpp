/*
 * Translates the shop's print formats between fixed 256-byte records and PrintFormatRecord, and
 * keeps the file that holds them whole. decodePrintFormat and encodePrintFormat use the same byte
 * offsets, so a field moved in one must move in the other. Format n starts at byte (n - 1) * 256,
 * and neither reading nor repairing compares that position with the id stored in the record. The
 * default formats serve both a new file and the gaps that SP_RepairPrintFormatFile fills.
 */
#include "printing/printformat.h"
#include "common/codec.h"
#include "common/recordfile.h"
#include "common/textfile.h"
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <algorithm>
#include <cstring>

namespace printing {

namespace {
float floatAt(const QByteArray &b, int off)
{
    // Bytes are stored low byte first. Each goes through quint8 because a plain char of 0x80 or
    // above may be negative, and its sign bits would then spill over the higher bytes.
    quint32 u = quint32(quint8(b[off])) | quint32(quint8(b[off + 1])) << 8 | quint32(quint8(b[off + 2])) << 16 |
                quint32(quint8(b[off + 3])) << 24;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
void setFloatAt(QByteArray &b, int off, float f)
{
    quint32 u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i)
        b[off + i] = char((u >> (8 * i)) & 0xFF);
}
} // namespace

PrintFormatRecord decodePrintFormat(const QByteArray &bytes)
{
    // Short input is filled with zeros and longer input cut, so every fixed offset below exists
    // whatever length came in.
    recfile::Record r(bytes.leftJustified(PrintFormatRecordLength, '\0', true));
    PrintFormatRecord f;
    f.intFormatId = r.int16(0);
    f.intPaperHeight = r.int16(2);
    f.intPaperWidth = r.int16(4);
    f.intTopMargin = r.int16(6);
    f.intLeftMargin = r.int16(8);
    f.intBottomMargin = r.int16(10);
    f.intRightMargin = r.int16(12);
    f.intCharSpacing = r.int16(14);
    f.strFontName1 = codec::fromSjisField(r.raw(16, 32)).trimmed();
    f.strFontName2 = codec::fromSjisField(r.raw(48, 32)).trimmed();
    f.intLinesPerPage = r.int16(80);
    f.intFormatExtra = r.int16(82);
    f.intPaperSize = r.int16(84);
    f.intOrientation = r.int16(86);
    // The point size takes bytes 88 to 91 and is the last field decoded, which is where
    // PrintFormatReadLength of 92 comes from.
    f.sngPointSize = floatAt(r.bytes(), 88);
    return f;
}

QByteArray encodePrintFormat(const PrintFormatRecord &f)
{
    recfile::Record r(PrintFormatRecordLength);
    r.setInt16(0, f.intFormatId);
    r.setInt16(2, f.intPaperHeight);
    r.setInt16(4, f.intPaperWidth);
    r.setInt16(6, f.intTopMargin);
    r.setInt16(8, f.intLeftMargin);
    r.setInt16(10, f.intBottomMargin);
    r.setInt16(12, f.intRightMargin);
    r.setInt16(14, f.intCharSpacing);
    r.setText(16, 32, f.strFontName1);
    r.setText(48, 32, f.strFontName2);
    r.setInt16(80, f.intLinesPerPage);
    r.setInt16(82, f.intFormatExtra);
    r.setInt16(84, f.intPaperSize);
    r.setInt16(86, f.intOrientation);
    setFloatAt(r.bytes(), 88, f.sngPointSize);
    return r.bytes();
}

std::optional<PrintFormatRecord> readPrintFormat(const QString &path, int formatNo)
{
    QFile file(path);
    if (formatNo < 1 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Format 3 starts at byte 512 and needs a file of at least 768 bytes; a shorter one gives
    // nullopt rather than a record padded with zeros.
    const qint64 off = qint64(formatNo - 1) * PrintFormatRecordLength;
    if (file.size() < off + PrintFormatRecordLength)
        return std::nullopt;
    file.seek(off);
    return decodePrintFormat(file.read(PrintFormatRecordLength));
}

bool writePrintFormat(const QString &path, int formatNo, const PrintFormatRecord &rec)
{
    return recfile::writeRecord(path, recfile::Record(encodePrintFormat(rec)), formatNo);
}

PrintFormatRecord defaultPrintFormat(int n)
{
    PrintFormatRecord f;
    f.intFormatId = qint16(n);
    f.strFontName1 = QStringLiteral("ＭＳ 明朝");
    f.strFontName2 = QStringLiteral("ＭＳ ゴシック");
    f.intOrientation = 1;
    f.intPaperSize = 9; // A4
    f.sngPointSize = 10;
    // Height comes before width, and both describe the page as it is turned: landscape A4 is 210
    // high and 297 wide. The margins follow as top, left, bottom, right.
    auto set = [&](int h, int w, int top, int left, int bottom, int right, int lines) {
        f.intPaperHeight = qint16(h); f.intPaperWidth = qint16(w);
        f.intTopMargin = qint16(top); f.intLeftMargin = qint16(left);
        f.intBottomMargin = qint16(bottom); f.intRightMargin = qint16(right);
        f.intLinesPerPage = qint16(lines);
    };
    switch (n) {
    case 2: set(210, 297, 12, 15, 12, 10, 40); f.intOrientation = 2; break;
    // The hour-band report's lines are 160 half-width cells: A4 across at 9 pt.
    case 3: set(210, 297, 12, 12, 12, 10, 40); f.intOrientation = 2; f.sngPointSize = 9; break;
    case 4: set(148, 100, 8, 8, 8, 8, 20); f.intPaperSize = 43; break;
    case 5: set(297, 210, 9, 8, 9, 8, 64); f.sngPointSize = 9; break;
    // Format 1 and any number without a case of its own get this page, with the number asked for
    // as their id.
    default: set(297, 210, 15, 15, 15, 10, 60); break;
    }
    return f;
}

PrintFormatFileCheck SP_RepairPrintFormatFile(const QString &path)
{
    PrintFormatFileCheck check;
    QFile f(path);
    // A missing or unreadable file returns with every flag false, so the caller sees neither a
    // repair nor a failure.
    if (!f.open(QIODevice::ReadOnly))
        return check;
    const QByteArray old = f.readAll();
    f.close();
    // Rounds up so that a cut tail counts as a record: 600 bytes give (600 + 255) / 256 = 3.
    const qsizetype records = (old.size() + PrintFormatRecordLength - 1) / PrintFormatRecordLength;
    if (old.size() % PrintFormatRecordLength == 0 && records >= DefaultPrintFormatCount)
        return check;
    QByteArray all;
    // With those 600 bytes, records 1 and 2 are kept; record 3 has only 88 bytes, fewer than 92,
    // so it is replaced by its default, and 4 and 5 are added. The new file has 1280 bytes.
    for (int n = 1; n <= std::max<qsizetype>(records, DefaultPrintFormatCount); ++n) {
        // mid() past the end gives an empty array, so a missing record takes the same path as one
        // cut too short.
        const QByteArray kept = old.mid(qsizetype(n - 1) * PrintFormatRecordLength, PrintFormatRecordLength);
        if (kept.size() >= PrintFormatReadLength)
            all += kept.leftJustified(PrintFormatRecordLength, '\0');
        else if (n <= DefaultPrintFormatCount) {
            all += encodePrintFormat(defaultPrintFormat(n));
            check.defaultsWritten = true;
        }
    }
    // defaultsWritten may already be true when the write fails, so it only describes the file on
    // disk when failed is false.
    if (!textfile::writeFileAtomic(path, all, &check.error)) {
        check.failed = true;
        return check;
    }
    check.repaired = true;
    return check;
}

bool SP_WriteDefaultPrintFormatFile(const QString &path)
{
    if (QFileInfo::exists(path)) {
        QFile f(path);
        // Opened just to learn whether it can be read: the repair reports no failure for an
        // unreadable file, and this function would then return true.
        if (!f.open(QIODevice::ReadOnly))
            return false;
        return !SP_RepairPrintFormatFile(path).failed;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray all;
    for (int n = 1; n <= DefaultPrintFormatCount; ++n)
        all += encodePrintFormat(defaultPrintFormat(n));
    return textfile::writeFileAtomic(path, all);
}

} // namespace printing
