#include "import/carddecode.h"

#include "common/textutil.h"
#include "common/codec.h"
#include "common/csv.h"
#include "common/recordfile.h"
#include "common/trim.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>

namespace cardimport {

namespace {

const char16_t KanaTable[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

qint32 be32(const QByteArray &r, int off) { return qFromBigEndian<qint32>(r.constData() + off); }
qint16 be16(const QByteArray &r, int off) { return qFromBigEndian<qint16>(r.constData() + off); }
int u8(const QByteArray &r, int off) { return int(quint8(r.at(off))); }
QString hex(const QByteArray &r, int off, int n) { return BytesToHexText(QByteArray::fromRawData(r.constData() + off, n)); }
QString dec(qint64 v) { return QString::number(v); }

// Sunday "1" to Saturday "7"; the date rolls over like a calendar does for
// out-of-range months and days.
QString weekdayOf(int yy, int mm, int dd)
{
    QDate d = QDate(2000 + yy, 1, 1).addMonths(mm - 1).addDays(dd - 1);
    return QString::number(d.dayOfWeek() % 7 + 1);
}

} // namespace

int binaryRecordCount(qint64 fileLength)
{
    return int(std::nearbyint(double(fileLength) / CardRecordLength)); // default rounding: half to even
}

qint16 SwapBytes16(qint16 value) { return qbswap(value); }
qint32 SwapBytes32(qint32 value) { return qbswap(value); }

QString BytesToHexText(const QByteArray &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    if (bytes.isEmpty())
        return {};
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
        if (!started && (c == QLatin1Char('-') || c == QLatin1Char('+'))) {
            neg = c == QLatin1Char('-');
            started = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        started = true;
        if (v < 100000000000000000LL)
            v = v * 10 + (c.unicode() - '0');
    }
    return neg ? -v : v;
}

QString zeroPad(qint64 value, int n)
{
    char digits[24];
    int len = 0;
    quint64 v = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    do {
        digits[len++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    QString out;
    out.reserve(std::max(len, n) + 1);
    if (value < 0)
        out += QLatin1Char('-');
    for (int i = len; i < n; ++i)
        out += QLatin1Char('0');
    while (len)
        out += QLatin1Char(digits[--len]);
    return out;
}


CardTransaction decodeBinaryRecord(const QByteArray &bytes)
{
    QByteArray r = bytes;
    if (r.size() > CardRecordLength)
        r.truncate(CardRecordLength);
    else if (r.size() < CardRecordLength)
        r.append(QByteArray(CardRecordLength - r.size(), '\0'));
    CardTransaction t;
    t.slot(1) = zeroPad(be32(r, 0), 7);
    t.slot(2) = dec(be32(r, 4));
    t.slot(3) = dec(be32(r, 8));
    t.slot(4) = dec(be32(r, 12));
    t.slot(5) = dec(be32(r, 16));
    t.slot(6) = dec(be32(r, 20));
    t.slot(7) = hex(r, 24, 4);
    t.slot(8) = hex(r, 28, 4);
    t.slot(9) = zeroPad(be16(r, 32), 4);
    t.slot(10) = dec(be16(r, 34));
    t.slot(11) = dec(be16(r, 36));
    t.slot(12) = hex(r, 38, 2);
    t.slot(13) = dec(be16(r, 40));
    t.slot(14) = hex(r, 42, 4);
    t.slot(15) = zeroPad(u8(r, 46), 2) + zeroPad(u8(r, 47), 2) + zeroPad(u8(r, 48), 2);
    t.slot(16) = zeroPad(u8(r, 49), 2) + zeroPad(u8(r, 50), 2) + zeroPad(u8(r, 51), 2);
    t.slot(17) = zeroPad(u8(r, 52), 2);
    t.slot(18) = dec(u8(r, 53));
    t.slot(19) = dec(u8(r, 54));
    t.slot(20) = dec(u8(r, 55));
    t.slot(21) = hex(r, 56, 2);
    t.slot(22) = dec(be16(r, 58));
    t.slot(23) = dec(u8(r, 60));
    t.slot(24) = hex(r, 61, 1);
    t.slot(25) = textutil::toFullWidth(SP_TrimAll(codec::fromSjis(r.mid(62, 16))));
    t.slot(26) = hex(r, 78, 48);
    t.slot(27) = hex(r, 126, 2);
    t.slot(28) = weekdayOf(u8(r, 46), u8(r, 47), u8(r, 48));
    t.slot(29) = zeroPad(u8(r, 49), 2);
    return t;
}

DecodeResult ParseBinaryCardRecord(const QByteArray &fileBytes, int recordNo)
{
    const qint64 start = qint64(recordNo - 1) * CardRecordLength;
    if (recordNo < 1 || start >= fileBytes.size())
        return {QStringLiteral("NG"), {}};
    return {QStringLiteral("OK"), decodeBinaryRecord(fileBytes.mid(start, CardRecordLength))};
}

CardTransaction ParseCsvCardRecord(const QString &line, int memberMode)
{
    QStringList f = splitCsvFields(line);
    while (f.size() < 13)
        f << QString();
    auto field = [&](int n) { return f.at(n - 1); };
    CardTransaction t;
    t.slot(9) = zeroPad(numericValue(field(1)), 4);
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
    return op.size() == 1 && QStringView(u"1234986").contains(op.at(0));
}

Signs SignsForOperation(int terminalKind, const CardTransaction &tx)
{
    if (terminalKind == 2) {
        const Kind2Row *r = kind2Row(tx);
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
    return {};
}

HistoryFlags historyFlagsFor(int terminalKind, const CardTransaction &tx)
{
    if (terminalKind == 2) {
        const Kind2Row *r = kind2Row(tx);
        return r ? HistoryFlags{QLatin1String(r->kind), QLatin1String(r->ret)} : HistoryFlags{};
    }
    return {tx.slot(19), tx.slot(23)};
}

} // namespace cardimport
