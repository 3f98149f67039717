#include "common/codec.h"

#include <iconv.h>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <mutex>

namespace codec {
namespace {

// Characters that CP932 writes under another code point than the one a Linux
// input method or a Unicode file usually produces; mapped so that text typed
// here round-trips through files the shop's older programs wrote.
QChar cp932Alias(QChar c)
{
    switch (c.unicode()) {
    case 0x301C: return QChar(0xFF5E); // WAVE DASH -> FULLWIDTH TILDE
    case 0x2016: return QChar(0x2225); // DOUBLE VERTICAL LINE -> PARALLEL TO
    case 0x2212: return QChar(0xFF0D); // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
    case 0x00A2: return QChar(0xFFE0); // CENT SIGN
    case 0x00A3: return QChar(0xFFE1); // POUND SIGN
    case 0x00AC: return QChar(0xFFE2); // NOT SIGN
    case 0x2014: return QChar(0x2015); // EM DASH -> HORIZONTAL BAR
    default: return c;
    }
}

struct Converter {
    iconv_t handle;
    std::mutex lock;
    Converter(const char *to, const char *from) : handle(iconv_open(to, from)) {}
    ~Converter() { if (handle != (iconv_t)-1) iconv_close(handle); }
};

Converter &encoder() { static Converter c("CP932", "UTF-16LE"); return c; }
Converter &decoder() { static Converter c("UTF-16LE", "CP932"); return c; }

// Converts one UTF-16 unit sequence (a character, possibly a surrogate pair).
QByteArray encodeOne(const char16_t *units, size_t count)
{
    Converter &c = encoder();
    std::lock_guard<std::mutex> g(c.lock);
    iconv(c.handle, nullptr, nullptr, nullptr, nullptr);
    char out[8];
    char *in = reinterpret_cast<char *>(const_cast<char16_t *>(units));
    size_t inLeft = count * 2;
    char *o = out;
    size_t outLeft = sizeof(out);
    if (iconv(c.handle, &in, &inLeft, &o, &outLeft) == (size_t)-1)
        return QByteArray("?");
    return QByteArray(out, int(sizeof(out) - outLeft));
}

// The CP932 bytes of one BMP character, remembered after the first time: the
// card import and the list writers encode millions of characters a run.
// Each entry holds (length << 16) | bytes, 0 while not yet known.
std::atomic<quint32> knownCodes[0x10000];

QByteArray::size_type appendCode(QByteArray &out, char16_t u)
{
    quint32 code = knownCodes[u].load(std::memory_order_relaxed);
    if (code == 0) {
        const QByteArray b = encodeOne(&u, 1);
        code = quint32(b.size()) << 16;
        for (char c : b)
            code = (code & 0xFFFF0000u) | ((code & 0xFFFFu) << 8) | quint8(c);
        if (b.size() <= 2)
            knownCodes[u].store(code, std::memory_order_relaxed);
        else {
            out.append(b);
            return b.size();
        }
    }
    const int len = int(code >> 16);
    if (len == 2)
        out.append(char((code >> 8) & 0xFF));
    if (len >= 1)
        out.append(char(code & 0xFF));
    return len;
}

} // namespace

QByteArray toSjis(const QString &text)
{
    // Written through a pointer into room for two bytes a character (what
    // CP932 takes at most); a character not met before goes the long way.
    const qsizetype n = text.size();
    if (n == 0)
        return {};
    QByteArray result(n * 2, Qt::Uninitialized);
    qsizetype len = 0;
    for (qsizetype i = 0; i < n; ++i) {
        QChar ch = text.at(i);
        char *out = result.data() + len;
        if (ch.unicode() < 0x80) {
            *out = char(ch.unicode());
            ++len;
            continue;
        }
        if (ch.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            // Nothing outside the BMP exists in CP932.
            *out = '?';
            ++len;
            ++i;
            continue;
        }
        const char16_t u = cp932Alias(ch).unicode();
        if (const quint32 code = knownCodes[u].load(std::memory_order_relaxed)) {
            if ((code >> 16) == 2)
                *out++ = char((code >> 8) & 0xFF), ++len;
            *out = char(code & 0xFF);
            ++len;
            continue;
        }
        QByteArray bytes;
        appendCode(bytes, u);
        if (len + bytes.size() + 2 * (n - i - 1) > result.size())
            result.resize(len + bytes.size() + 2 * (n - i - 1));
        std::memcpy(result.data() + len, bytes.constData(), size_t(bytes.size()));
        len += bytes.size();
    }
    result.truncate(len);
    return result;
}

QString fromSjis(const QByteArray &bytes)
{
    QString result;
    result.reserve(bytes.size());
    Converter &c = decoder();
    std::lock_guard<std::mutex> g(c.lock);
    const int n = bytes.size();
    int i = 0;
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(bytes.at(i));
        if (b < 0x80) {
            result.append(QChar(b));
            ++i;
            continue;
        }
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        int len = (lead && i + 1 < n) ? 2 : 1;
        iconv(c.handle, nullptr, nullptr, nullptr, nullptr);
        char in[2] = {bytes.at(i), len == 2 ? bytes.at(i + 1) : '\0'};
        char *ip = in;
        size_t inLeft = size_t(len);
        char16_t out[4];
        char *op = reinterpret_cast<char *>(out);
        size_t outLeft = sizeof(out);
        if (iconv(c.handle, &ip, &inLeft, &op, &outLeft) == (size_t)-1) {
            result.append(QChar(0xFFFD));
            i += len;
            continue;
        }
        int units = int((sizeof(out) - outLeft) / 2);
        for (int k = 0; k < units; ++k)
            result.append(QChar(out[k]));
        i += len;
    }
    return result;
}

QString fromSjisField(const QByteArray &bytes)
{
    int nul = bytes.indexOf('\0');
    return fromSjis(nul < 0 ? bytes : bytes.left(nul));
}

int charWidth(QChar c)
{
    ushort u = c.unicode();
    if (u < 0x80)
        return 1;
    if (u >= 0xFF61 && u <= 0xFF9F) // half-width katakana
        return 1;
    if (c.isLowSurrogate())
        return 0;
    if (c.isHighSurrogate())
        return 1; // becomes "?" in the file
    const char16_t a = cp932Alias(c).unicode();
    // Widths are asked for every character a list or a page lays out.
    if (const quint32 known = knownCodes[a].load(std::memory_order_relaxed))
        return int(known >> 16);
    QByteArray b;
    return int(appendCode(b, a));
}

int byteWidth(const QString &text)
{
    int w = 0;
    for (QChar c : text)
        w += charWidth(c);
    return w;
}

QString cutToBytes(const QString &text, int n)
{
    if (n <= 0)
        return QString();
    int w = 0;
    int i = 0;
    for (; i < text.size(); ++i) {
        int cw = charWidth(text.at(i));
        if (w + cw > n)
            break;
        w += cw;
    }
    return text.left(i);
}

QString padRightBytes(const QString &text, int n)
{
    QString cut = cutToBytes(text, n);
    return cut + QString(n - byteWidth(cut), QLatin1Char(' '));
}

QByteArray fitBytes(const QString &text, int n)
{
    QByteArray b = toSjis(padRightBytes(text, n));
    return b;
}

QString padLeftBytes(const QString &text, int n)
{
    QString cut = cutToBytes(text, n);
    return QString(n - byteWidth(cut), QLatin1Char(' ')) + cut;
}

QString midBytes(const QString &text, int start, int length)
{
    if (start < 1 || length <= 0)
        return QString();
    QString result;
    int pos = 1; // byte position of the current character
    int end = start + length; // first byte position after the range
    for (QChar c : text) {
        int cw = charWidth(c);
        if (cw == 0) {
            continue;
        }
        int cEnd = pos + cw; // first byte after this character
        if (pos >= end)
            break;
        if (pos >= start && cEnd <= end)
            result.append(c);
        else if (cEnd > start && pos < end) {
            // Character straddles an edge of the range: a space for each byte inside.
            int inside = qMin(cEnd, end) - qMax(pos, start);
            result.append(QString(inside, QLatin1Char(' ')));
        }
        pos = cEnd;
    }
    return result;
}

} // namespace codec
