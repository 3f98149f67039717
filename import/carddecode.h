#pragma once
// The point-card terminal's transaction files: kind 1 (CRW-STA) data files of
// 128-byte records with big-endian integers, kind 2 (TCP300ⅡV) CSV lines with a
// companion file for the shop and terminal. Each record decodes into one
// CardTransaction of 29 text slots, numbered from 1 as the staff's import log
// and the history rows refer to them.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace cardimport {

inline constexpr int CardRecordLength = 128;
inline constexpr int CompanionRecordLength = 256;
inline constexpr int MaxCsvLines = 999999;

struct CardTransaction {
    std::array<QString, 30> values; // slots[1] .. slots[29]; slots[0] unused
    const QString &slot(int n) const { return values[size_t(n)]; }
    QString &slot(int n) { return values[size_t(n)]; }
};

struct DecodeResult {
    QString status; // "OK" or "NG"
    CardTransaction tx;
};

// Number of records of a kind-1 file: its length / 128, rounded to the nearest
// whole number with a half going to the even neighbour.
int binaryRecordCount(qint64 fileLength);

// Record n (from 1) of a kind-1 file's bytes. A trailing partial record reads
// its missing bytes as NUL; a record that starts beyond the data gives "NG".
DecodeResult ParseBinaryCardRecord(const QByteArray &fileBytes, int recordNo);
// Decodes one 128-byte record.
CardTransaction decodeBinaryRecord(const QByteArray &record);

// Decodes the records of one file one after another into the same
// CardTransaction, writing over its texts in place, so that a file of a
// million records makes no new text per field. The names and weekdays met
// are remembered (a bounded number of names).
class BinaryRecordDecoder {
public:
    // A bit per slot (1 << n): the slots the decoder writes; the others stay
    // as they are (empty in a fresh CardTransaction).
    using Slots = quint32;
    static constexpr Slots AllSlots = ~Slots(1);
    // What an import reads of a record: not the terminal's flag and hex-dump
    // fields (slots 7, 8, 11, 12, 14, 20-22, 24, 26 and 27).
    static constexpr Slots ImportSlots = AllSlots & ~((1u << 7) | (1u << 8) | (1u << 11) | (1u << 12) | (1u << 14) |
                                                      (1u << 20) | (1u << 21) | (1u << 22) | (1u << 24) |
                                                      (1u << 26) | (1u << 27));
    explicit BinaryRecordDecoder(Slots wanted = AllSlots) : m_wanted(wanted) {}
    // size bytes of a record; those missing up to 128 read as NUL, more are ignored.
    void decode(const char *bytes, qsizetype size, CardTransaction &tx);

private:
    Slots m_wanted;
    QHash<QByteArray, QString> m_names; // raw name field -> its text
    int m_day = -1;                      // year, month and day of m_weekday
    char m_weekday = 0;
};

// One kind-2 line; memberMode 1 composes the member number from the shop tail
// and the terminal's five-digit number.
CardTransaction ParseCsvCardRecord(const QString &line, int memberMode);

struct CsvCompanion {
    QString status; // "OK" / "NG"
    QString shop;     // 4 characters
    QString terminal; // 2 characters
};
// Reads the companion (<base>bin) of a kind-2 data file; base is the data
// path without its three-character extension.
CsvCompanion ReadCsvCompanion(const QString &base);

// The operation tables of both terminals.
bool IsImportedOperation(int terminalKind, const CardTransaction &tx);
struct Signs {
    int issued = 0, used = 0, amount = 0;
};
Signs SignsForOperation(int terminalKind, const CardTransaction &tx);
// The history's operation kind (M2FlgSyu) and return flag (M2FlgHpn).
struct HistoryFlags {
    QString kind, returnFlag;
};
HistoryFlags historyFlagsFor(int terminalKind, const CardTransaction &tx);

// Helpers of the decoders, public for the import and its tests.
qint16 SwapBytes16(qint16 value);
qint32 SwapBytes32(qint32 value);
QString BytesToHexText(const QByteArray &bytes);
// Decimal reading of a terminal field: blanks anywhere are skipped, then an
// optional sign and digits; reading stops at any other character; empty is 0.
qint64 numericValue(const QString &text);
// The value in decimal with at least n digits (zeros after a minus sign).
QString zeroPad(qint64 value, int n);

} // namespace cardimport
