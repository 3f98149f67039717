/*
 * Turns what the two card terminals write into the same CardTransaction, then tells what its
 * operation means for an import. A binary record goes through BinaryRecordDecoder, a CSV line
 * through ParseCsvCardRecord, and both leave the operation code in slot 19; slot 23 holds a second
 * code that matters for binary records. IsImportedOperation, SignsForOperation and historyFlagsFor
 * read those slots, so they need a decoded record. A decoder object keeps its name cache and last
 * weekday between records, which pays off when one object serves a whole file.
 */
#include "import/carddecode.h"

#include "common/textutil.h"
#include "common/codec.h"
#include "common/csv.h"
#include "common/recordfile.h"
#include "common/trim.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace cardimport {

namespace {

const char16_t KanaTable[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

// zeroPad's digits into p; returns the end.
char *putPadded(char *p, qint64 value, int n)
{
    char digits[24];
    int len = 0;
    // The magnitude is taken in unsigned arithmetic because negating the smallest qint64 would
    // overflow. The loop below runs at least once, so 0 still gives a digit.
    quint64 v = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    do {
        digits[len++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    // The sign does not count towards n: -5 with n = 4 becomes -0005, five characters.
    if (value < 0)
        *p++ = '-';
    for (int i = len; i < n; ++i)
        *p++ = '0';
    while (len)
        *p++ = digits[--len];
    return p;
}

// Sunday "1" to Saturday "7"; the date rolls over like a calendar does for
// out-of-range months and days.
QString weekdayOf(int yy, int mm, int dd)
{
    // Starting from 1 January and adding months, then days, keeps the date valid for odd input:
    // 24, 2, 30 becomes 1 March 2024, a Friday, so 5 % 7 + 1 gives "6". Qt numbers Sunday 7, which
    // the remainder turns into 1.
    QDate d = QDate(2000 + yy, 1, 1).addMonths(mm - 1).addDays(dd - 1);
    return QString::number(d.dayOfWeek() % 7 + 1);
}

} // namespace

int binaryRecordCount(qint64 fileLength)
{
    // 320 bytes are 2.5 records and count as 2; 448 bytes are 3.5 and count as 4.
    return int(std::nearbyint(double(fileLength) / CardRecordLength)); // default rounding: half to even
}

qint16 SwapBytes16(qint16 value) { return qbswap(value); }
qint32 SwapBytes32(qint32 value) { return qbswap(value); }

QString BytesToHexText(const QByteArray &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    // No bytes would make the length below -1.
    if (bytes.isEmpty())
        return {};
    // The text starts as blanks, so the separators are already there and the loop sets just two
    // digits per byte: 0A and FF give "0A FF".
    QString out(bytes.size() * 3 - 1, QLatin1Char(' '));
    QChar *p = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i, p += 3) {
        const uint b = quint8(bytes.at(i));
        p[0] = QLatin1Char(digits[b >> 4]);
        p[1] = QLatin1Char(digits[b & 15]);
    }
    return out;
}

qint64 numericValue(const QString &text)
{
    qint64 v = 0;
    bool neg = false, started = false;
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        // A sign counts only before the first digit and only once: "- 5" reads as -5, while "12-3"
        // stops at the minus and gives 12.
        if (!started && (c == QLatin1Char('-') || c == QLatin1Char('+'))) {
            neg = c == QLatin1Char('-');
            started = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        started = true;
        // Digits that come after v has reached 10^17 are dropped, not appended, so v stays below
        // 10^18 and cannot overflow.
        if (v < 100000000000000000LL)
            v = v * 10 + (c.unicode() - '0');
    }
    return neg ? -v : v;
}

QString zeroPad(qint64 value, int n)
{
    // The 24 extra characters hold the sign and the digits of a value longer than n; a negative n
    // adds no padding.
    QVarLengthArray<char, 48> buf(std::max(n, 0) + 24);
    return QString::fromLatin1(buf.data(), putPadded(buf.data(), value, n) - buf.data());
}

namespace {

// The texts below are written over the slot's own buffer (kept while the slot
// is not shared), never through a new string.
void setLatin1(QString &out, const char *s, qsizetype n)
{
    out.resize(n);
    QChar *d = out.data();
    for (qsizetype i = 0; i < n; ++i)
        d[i] = QLatin1Char(s[i]);
}

void setPadded(QString &out, qint64 value, int n)
{
    // n must stay below 32, since the padded digits and a minus sign have to fit here.
    char buf[32];
    setLatin1(out, buf, putPadded(buf, value, n) - buf);
}

// QString::number's text of value.
void setDecimal(QString &out, qint64 value) { setPadded(out, value, 1); }

// BytesToHexText of n bytes.
void setHex(QString &out, const uchar *p, int n)
{
    static const char digits[] = "0123456789ABCDEF";
    // n must be at least 1, or the length would be negative.
    out.resize(n * 3 - 1);
    QChar *d = out.data();
    for (int i = 0; i < n; ++i, d += 3) {
        d[0] = QLatin1Char(digits[p[i] >> 4]);
        d[1] = QLatin1Char(digits[p[i] & 15]);
        // The blank has to be written here because the reused slot may still hold older text.
        if (i + 1 < n)
            d[2] = QLatin1Char(' ');
    }
}

// Three bytes as two-digit numbers one after another (a date or a time).
void setThreePairs(QString &out, const uchar *p)
{
    char buf[16];
    // A byte above 99 takes three digits, so the result can grow from six to nine characters; buf
    // has room for that.
    char *e = putPadded(putPadded(putPadded(buf, p[0], 2), p[1], 2), p[2], 2);
    setLatin1(out, buf, e - buf);
}

// Enough for every member of a large card file, each met on several visits:
// a smaller bound forgets a name before the member comes again.
inline constexpr int NamesHeld = 1 << 17;

} // namespace

void BinaryRecordDecoder::decode(const char *bytes, qsizetype size, CardTransaction &t)
{
    uchar r[CardRecordLength] = {};
    // The copy into a zeroed buffer lets the fixed offsets below be read whatever the size is.
    std::memcpy(r, bytes, size_t(std::clamp<qsizetype>(size, 0, CardRecordLength)));
    auto be32 = [&](int off) { return qFromBigEndian<qint32>(r + off); };
    auto be16 = [&](int off) { return qFromBigEndian<qint16>(r + off); };
    // Slots set without this test are written under any mask; those that test it are the ones
    // ImportSlots leaves out.
    auto want = [&](int n) { return (m_wanted >> n) & 1u; };
    setPadded(t.slot(1), be32(0), 7);
    setDecimal(t.slot(2), be32(4));
    setDecimal(t.slot(3), be32(8));
    setDecimal(t.slot(4), be32(12));
    setDecimal(t.slot(5), be32(16));
    setDecimal(t.slot(6), be32(20));
    if (want(7))
        setHex(t.slot(7), r + 24, 4);
    if (want(8))
        setHex(t.slot(8), r + 28, 4);
    setPadded(t.slot(9), be16(32), 4);
    setDecimal(t.slot(10), be16(34));
    if (want(11))
        setDecimal(t.slot(11), be16(36));
    if (want(12))
        setHex(t.slot(12), r + 38, 2);
    setDecimal(t.slot(13), be16(40));
    if (want(14))
        setHex(t.slot(14), r + 42, 4);
    setThreePairs(t.slot(15), r + 46);
    setThreePairs(t.slot(16), r + 49);
    setPadded(t.slot(17), r[52], 2);
    setDecimal(t.slot(18), r[53]);
    setDecimal(t.slot(19), r[54]);
    if (want(20))
        setDecimal(t.slot(20), r[55]);
    if (want(21))
        setHex(t.slot(21), r + 56, 2);
    if (want(22))
        setDecimal(t.slot(22), be16(58));
    setDecimal(t.slot(23), r[60]);
    if (want(24))
        setHex(t.slot(24), r + 61, 1);
    // This wraps the bytes in r without copying, so a name already met costs no allocation for the
    // lookup.
    const QByteArray rawName = QByteArray::fromRawData(reinterpret_cast<const char *>(r) + 62, 16);
    auto name = m_names.constFind(rawName);
    if (name == m_names.constEnd()) {
        if (m_names.size() >= NamesHeld)
            m_names.clear();
        // The stored key needs its own bytes, because r is gone when decode returns.
        const QByteArray key(rawName.constData(), rawName.size());
        name = m_names.insert(key, textutil::toFullWidth(SP_TrimAll(codec::fromSjis(key))));
    }
    t.slot(25) = *name;
    if (want(26))
        setHex(t.slot(26), r + 78, 48);
    if (want(27))
        setHex(t.slot(27), r + 126, 2);
    // The three date bytes form one number to compare with the previous record. It is never
    // negative, so the initial m_day of -1 makes the first record compute its weekday.
    const int day = (r[46] << 16) | (r[47] << 8) | r[48];
    if (day != m_day) {
        m_weekday = weekdayOf(r[46], r[47], r[48]).at(0).toLatin1();
        m_day = day;
    }
    setLatin1(t.slot(28), &m_weekday, 1);
    setPadded(t.slot(29), r[49], 2);
}

CardTransaction decodeBinaryRecord(const QByteArray &bytes)
{
    CardTransaction t;
    BinaryRecordDecoder().decode(bytes.constData(), bytes.size(), t);
    return t;
}

DecodeResult ParseBinaryCardRecord(const QByteArray &fileBytes, int recordNo)
{
    const qint64 start = qint64(recordNo - 1) * CardRecordLength;
    if (recordNo < 1 || start >= fileBytes.size())
        return {QStringLiteral("NG"), {}};
    // mid() cuts at the end of the data: record 3 of 300 bytes starts at 256 and gets 44 bytes,
    // which decode fills up to 128.
    return {QStringLiteral("OK"), decodeBinaryRecord(fileBytes.mid(start, CardRecordLength))};
}

CardTransaction ParseCsvCardRecord(const QString &line, int memberMode)
{
    QStringList f = splitCsvFields(line);
    // A short line is filled with empty fields so that field(1) to field(13) exist.
    while (f.size() < 13)
        f << QString();
    auto field = [&](int n) { return f.at(n - 1); };
    CardTransaction t;
    t.slot(9) = zeroPad(numericValue(field(1)), 4);
    // Slot 9 must be set before this: shop 1234 and number 56 give "34" + "00056", while the other
    // mode gives "0000056".
    if (memberMode == 1)
        t.slot(1) = t.slot(9).right(2) + zeroPad(numericValue(field(3)), 5);
    else
        t.slot(1) = zeroPad(numericValue(field(3)), 7);
    t.slot(17) = zeroPad(numericValue(field(2)), 2);
    t.slot(2) = field(6);
    t.slot(3) = field(5) == QLatin1String("20") ? field(10) : field(9);
    t.slot(4) = field(10);
    t.slot(5) = QStringLiteral(" ");
    t.slot(6) = field(9);
    for (int n : {7, 8, 11, 12, 14, 18, 20, 21, 22, 23, 24})
        t.slot(n) = QStringLiteral(" ");
    t.slot(10) = field(8);
    t.slot(13) = field(13);
    t.slot(15) = field(11);
    t.slot(16) = field(12);
    t.slot(19) = field(5);
    t.slot(25) = field(4);
    t.slot(26) = QString(48, QLatin1Char(' '));
    t.slot(27) = QStringLiteral("  ");
    const QString &d = t.slot(15);
    // Slot 15 is read as three two-digit numbers, year first: "240301" gives "6". An empty date
    // reads as 0, 0, 0 and still yields a weekday through the calendar roll-over.
    t.slot(28) = weekdayOf(int(numericValue(d.mid(0, 2))), int(numericValue(d.mid(2, 2))),
                           int(numericValue(d.mid(4, 2))));
    t.slot(29) = field(12).left(2);
    return t;
}

CsvCompanion ReadCsvCompanion(const QString &base)
{
    const QString path = base + QStringLiteral("bin");
    // A companion too short to hold the shop and terminal cannot be read.
    if (!QFile::exists(path) || QFileInfo(path).size() < 46)
        return {QStringLiteral("NG"), {}, {}};
    auto rec = recfile::readRecord(path, CompanionRecordLength);
    if (!rec)
        return {QStringLiteral("NG"), {}, {}};
    return {QStringLiteral("OK"), rec->text(40, 4), rec->text(44, 2)};
}

namespace {
// One operation of terminal kind 2: code is compared with slot 19, kind and ret become the history
// flags, and the three numbers are signs. Their order here, amount first, differs from that of
// Signs.
struct Kind2Row {
    const char *code, *kind, *ret;
    int amount, issued, used;
};
const Kind2Row Kind2Table[] = {
    {"00", "1", "0", 1, 1, 0},  {"01", "2", "0", 0, 0, -1}, {"02", "0", "1", -1, -1, 0},
    {"10", "3", "0", -1, -1, 0}, {"11", "4", "0", 0, 0, 1},  {"12", "0", "2", 1, 1, 0},
    {"20", "9", "0", 0, 1, 0},  {"21", "8", "0", 0, 0, 0},  {"22", "B", "0", 0, 0, 0},
    {"99", "6", "0", 0, 1, 0},
};
const Kind2Row *kind2Row(const CardTransaction &tx)
{
    // The whole text must match, so "1" does not find "01". An unknown code gives a null pointer,
    // which the callers test.
    for (const Kind2Row &r : Kind2Table)
        if (tx.slot(19) == QLatin1String(r.code))
            return &r;
    return nullptr;
}
} // namespace

bool IsImportedOperation(int terminalKind, const CardTransaction &tx)
{
    if (terminalKind == 2)
        return kind2Row(tx) != nullptr;
    const QString &op = tx.slot(19);
    if (op == QLatin1String("0"))
        return tx.slot(23) == QLatin1String("1") || tx.slot(23) == QLatin1String("2");
    // The size test protects at(0) from an empty code and keeps longer codes such as "12" from
    // passing on their first character.
    return op.size() == 1 && QStringView(u"1234986").contains(op.at(0));
}

Signs SignsForOperation(int terminalKind, const CardTransaction &tx)
{
    if (terminalKind == 2) {
        const Kind2Row *r = kind2Row(tx);
        // The signs are reordered for Signs: row "02" holds -1, -1, 0 and gives issued -1, used 0,
        // amount -1, the same as operation "0" with "1" in slot 23.
        return r ? Signs{r->issued, r->used, r->amount} : Signs{};
    }
    const QString &op = tx.slot(19);
    if (op == QLatin1String("1"))
        return {1, 0, 1};
    if (op == QLatin1String("2"))
        return {0, -1, 0};
    if (op == QLatin1String("3"))
        return {-1, 0, -1};
    if (op == QLatin1String("4"))
        return {0, 1, 0};
    if (op == QLatin1String("9") || op == QLatin1String("6"))
        return {1, 0, 0};
    if (op == QLatin1String("0") && tx.slot(23) == QLatin1String("1"))
        return {-1, 0, -1};
    if (op == QLatin1String("0") && tx.slot(23) == QLatin1String("2"))
        return {1, 0, 1};
    // Operation "8" ends here as well: it is imported but changes no total.
    return {};
}

HistoryFlags historyFlagsFor(int terminalKind, const CardTransaction &tx)
{
    if (terminalKind == 2) {
        const Kind2Row *r = kind2Row(tx);
        // Kind 2 codes are translated into the form kind 1 delivers directly: "02" becomes kind
        // "0" with return flag "1".
        return r ? HistoryFlags{QLatin1String(r->kind), QLatin1String(r->ret)} : HistoryFlags{};
    }
    return {tx.slot(19), tx.slot(23)};
}

} // namespace cardimport
