#pragma once
// The shop's print formats: records of INI/FPRINTSYO.SYS in the data folder,
// record n = format n, 256 bytes each. A format fixes paper, margins, default
// spacing, lines per page, paper size code, orientation and point size.
#include <QString>
#include <optional>

namespace printing {

struct PrintFormatRecord {
    qint16 intFormatId = 0;      // a valid record holds 1 to 300
    qint16 intPaperHeight = 0;   // mm
    qint16 intPaperWidth = 0;    // mm
    qint16 intTopMargin = 0;     // mm, origin of every y position
    qint16 intLeftMargin = 0;    // mm, origin of every x position
    qint16 intBottomMargin = 0;  // mm
    qint16 intRightMargin = 0;   // mm
    qint16 intCharSpacing = 0;   // 0.1 mm, used for a spacing of -1
    QString strFontName1;        // 32 bytes
    QString strFontName2;        // 32 bytes
    qint16 intLinesPerPage = 0;
    qint16 intFormatExtra = 0;
    qint16 intPaperSize = 0;     // printer paper size code (9 = A4)
    qint16 intOrientation = 0;   // 1 portrait, anything else landscape
    float sngPointSize = 0;

    bool validId() const { return intFormatId >= 1 && intFormatId <= 300; }
    bool portrait() const { return intOrientation == 1; }
};

inline constexpr int PrintFormatRecordLength = 256;

// The format status reported to print programs ("STS").
struct PrintStatusRecord {
    qint16 intPaperHeight = 0, intPaperWidth = 0, intTopMargin = 0, intLeftMargin = 0,
           intBottomMargin = 0, intRightMargin = 0, intCharSpacing = 0;
    QString strFontName1, strFontName2;
    qint16 intLinesPerPage = 0, intFormatExtra = 0, intPaperSize = 0, intOrientation = 0;
    float sngPointSize = 0;
    qint32 lngCellWidth = 0;   // twips
    qint32 lngCellHeight = 0;  // twips
    qint32 lngHalfCell = 0;    // twips
    qint16 intCurrentZoom = 0;
    float sngTwipsPerMm = 56.7f;
    qint16 intLogCount = 0;
};

// Record formatNo of the file; nullopt when the file cannot be read (missing
// file, or a record past its end).
std::optional<PrintFormatRecord> readPrintFormat(const QString &path, int formatNo);
// Encodes / decodes one 256-byte record (reserved bytes zero).
QByteArray encodePrintFormat(const PrintFormatRecord &rec);
PrintFormatRecord decodePrintFormat(const QByteArray &bytes);
// Writes record formatNo, keeping the other records of the file.
bool writePrintFormat(const QString &path, int formatNo, const PrintFormatRecord &rec);

// The formats an installation starts with: 1 A4 portrait (the reports), 2 A4
// landscape, 3 B5 portrait, 4 postcard, 5 A4 label sheet.
PrintFormatRecord defaultPrintFormat(int formatNo);
inline constexpr int DefaultPrintFormatCount = 5;
// The bytes of a record the engine reads: the fields up to the point size.
inline constexpr int PrintFormatReadLength = 92;

// What the look at the file before a read found.
struct PrintFormatFileCheck {
    bool repaired = false; // it was cut short and is whole again
    bool failed = false;   // it is cut short and could not be written
    int error = 0;         // errno then
    bool defaultsWritten = false; // some of the installation's formats were written anew
};
// A file cut short (a full disk when it was written) would refuse its reports
// for good: it is made whole as the installation writes it. Every record whose
// bytes the engine reads are there stays as it is, whatever its id (its
// reserved bytes zero where they were cut); the installation's formats that
// are missing or cut are written anew; a cut record after them goes. A file of
// whole records holding the installation's formats, a missing file and one
// that cannot be read are left as they are.
PrintFormatFileCheck SP_RepairPrintFormatFile(const QString &path);
// Writes the file with the default formats when it is missing; an existing
// file is the shop's own and is left alone, but for one cut short, which is
// repaired. False when it could not be written (textfile::lastWriteError()
// tells why).
bool SP_WriteDefaultPrintFormatFile(const QString &path);

} // namespace printing
