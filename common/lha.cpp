/*
 * Lists, extracts and writes LHA archives. Reading first walks the stored header lengths, then
 * lets liblhasa decode the members, and the two counts must agree before an archive is accepted.
 * Extraction lists everything, checks names, links and disk room, and only then makes a second
 * pass that writes files, pairing members by their position in the list. Writing goes to a
 * temporary file beside the target: each file is compressed by the -lh5- encoder or stored, its
 * header is rewritten once the packed size is known, and the finished archive is renamed into
 * place.
 */
#include "common/lha.h"

#include "common/files.h"
#include "common/codec.h"
#include "common/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <queue>
#include <vector>

#include <sys/stat.h>

extern "C" {
#include <lhasa.h>
}

namespace lha {

// ---------------------------------------------------------------------------
// CRC-16

namespace {
// Entry i is the CRC of the single byte i, worked out over eight shifts, lowest bit first. For
// byte 1 the value passes through 0xA001 and 0xF001 and ends as 0xC0C1.
struct CrcTable {
    quint16 t[256];
    CrcTable()
    {
        for (int i = 0; i < 256; ++i) {
            quint16 c = quint16(i);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
            t[i] = c;
        }
    }
};
const CrcTable &crcTable()
{
    static const CrcTable table;
    return table;
}
} // namespace

// The sum can be continued: passing one call's result as the crc of the next gives the same value
// as one call over all the bytes. readData relies on this, starting at 0 and adding each buffer.
quint16 crc16(const char *data, qint64 length, quint16 crc)
{
    const quint16 *t = crcTable().t;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    for (qint64 i = 0; i < length; ++i)
        crc = quint16((crc >> 8) ^ t[(crc ^ p[i]) & 0xFF]);
    return crc;
}

// ---------------------------------------------------------------------------
// -lh5- encoder: LZSS over an 8 KiB window, each block of codes sent with its
// own static Huffman tables (code lengths at most 16 bits).

namespace {

// 510 symbols: 0 to 255 are plain bytes, 256 means a match of length 3 and 509 a match of length
// 256.
constexpr int NC = 256 + 256 - 3 + 1; // literals and match lengths 3..256
// Symbols 0 to 2 describe runs of unused codes; symbols 3 to 18 stand for the code lengths 1 to
// 16, hence the k + 2 where they are sent.
constexpr int NT = 19;                // code-length codes
// A position is sent as distance minus 1, classed by its number of bits. The largest, 8190, has 13
// bits, so the classes run from 0 to 13.
constexpr int NP = 14;                // position bit-length codes of -lh5-
// Field widths of the table counts: 9 bits hold up to 510, 5 bits up to 19 and 4 bits up to 14.
constexpr int CBIT = 9, TBIT = 5, PBIT = 4;
// Must stay a power of two, because DICSIZ - 1 serves as the mask into the ring of earlier
// positions.
constexpr int DICSIZ = 8192;
// Within this distance a candidate's slot in the ring has not been reused yet; it is overwritten
// only when the position 8192 further on is inserted.
constexpr int MAXDIST = DICSIZ - 1;
constexpr int MAXMATCH = 256;
constexpr int MINMATCH = 3;
// The number of codes goes out in a 16-bit field, so a block may not reach 65536 codes.
constexpr int BLOCK_CODES = 16384;
constexpr int HASH_BITS = 15;
// Bounds the time spent on repetitive data. A smaller value only gives shorter matches; the output
// stays decodable.
constexpr int MAX_CHAIN = 48;

// Bits, most significant first, collected and handed to a device in chunks.
class BitSink {
public:
    // Without a device everything stays in the buffer for takeBuffer. A negative limit means no
    // limit.
    BitSink(QIODevice *device, qint64 limit) : m_device(device), m_limit(limit) {}
    void put(int n, quint32 value)
    {
        if (n == 0)
            return;
        // At most 7 bits wait from earlier calls and callers add at most 16, so the 32-bit word is
        // wide enough; older bits simply shift out at the top. Example: put(3, 5) then put(5, 1)
        // gives 101 00001, the byte 0xA1.
        m_bits = (m_bits << n) | (value & ((1u << n) - 1));
        m_count += n;
        while (m_count >= 8) {
            m_count -= 8;
            m_buffer.append(char((m_bits >> m_count) & 0xFF));
        }
        if (m_device && m_buffer.size() >= 65536)
            flush();
    }
    void finish()
    {
        // The last byte is filled with zero bits on the right: pending bits 101 become 0xA0. This
        // belongs at the very end, since bits put later would start on a new byte.
        if (m_count > 0) {
            m_buffer.append(char((m_bits << (8 - m_count)) & 0xFF));
            m_count = 0;
        }
        flush();
    }
    // Bytes still in the buffer count too, so the limit is noticed before they reach the device.
    bool overLimit() const { return m_limit >= 0 && m_total + m_buffer.size() > m_limit; }
    bool failed() const { return m_failed; }
    // With a device only flushed bytes are counted, so the figure is complete only after finish().
    qint64 total() const { return m_total + (m_device ? 0 : m_buffer.size()); }
    QByteArray takeBuffer() { return std::move(m_buffer); }

private:
    void flush()
    {
        if (!m_device || m_buffer.isEmpty())
            return;
        // A failed write is remembered, not reported here; the encoder asks failed() after each
        // block and at the end.
        if (m_device->write(m_buffer) != m_buffer.size())
            m_failed = true;
        m_total += m_buffer.size();
        m_buffer.clear();
    }
    QIODevice *m_device;
    qint64 m_limit;
    QByteArray m_buffer;
    quint32 m_bits = 0;
    int m_count = 0;
    qint64 m_total = 0;
    bool m_failed = false;
};

// Huffman code lengths (at most maxLen bits) for the symbols with a frequency.
// Fewer than two used symbols leave every length 0; the caller sends the table
// in its one-symbol form then.
void makeLengths(const quint32 *freq, int n, quint8 *len, int maxLen = 16)
{
    std::fill(len, len + n, quint8(0));
    std::vector<int> syms;
    for (int i = 0; i < n; ++i)
        if (freq[i])
            syms.push_back(i);
    const int m = int(syms.size());
    if (m < 2)
        return;
    // Tree over the used symbols: nodes 0..m-1 are leaves.
    std::vector<int> parent(2 * m, -1);
    using Item = std::pair<quint64, int>;
    // Smallest frequency on top, and for equal frequencies the lower node number, so the same
    // input always gives the same tree.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    for (int i = 0; i < m; ++i)
        heap.push({freq[syms[i]], i});
    int next = m;
    while (heap.size() > 1) {
        Item a = heap.top(); heap.pop();
        Item b = heap.top(); heap.pop();
        parent[a.second] = next;
        parent[b.second] = next;
        heap.push({a.first + b.first, next});
        ++next;
    }
    // The node made last is the root. Parents are numbered above their children, so one downward
    // pass finds each parent's depth before its children need it.
    const int root = next - 1;
    std::vector<int> depth(next, 0);
    for (int i = root - 1; i >= 0; --i)
        depth[i] = depth[parent[i]] + 1; // parents always have higher numbers
    int maxDepth = 0;
    for (int i = 0; i < m; ++i)
        maxDepth = std::max(maxDepth, depth[i]);
    std::vector<int> count(std::max(maxDepth, maxLen) + 2, 0);
    for (int i = 0; i < m; ++i)
        ++count[depth[i]];
    // Fold lengths above the limit back in, keeping the code complete.
    for (int i = maxDepth; i > maxLen; --i) {
        // Two codes of length i are taken out: one moves up to i - 1, the other joins a shorter
        // code at length j, both now j + 1 long. With i = 17 and a 15-bit code present, two 17-bit
        // codes and one 15-bit code become three 16-bit codes. The number of codes and the
        // completeness of the tree are unchanged.
        while (count[i] > 0) {
            int j = i - 2;
            while (count[j] == 0)
                --j;
            count[i] -= 2;
            count[i - 1] += 1;
            count[j + 1] += 2;
            count[j] -= 1;
        }
    }
    // The most frequent symbols get the shortest codes.
    std::vector<int> order(syms);
    // Only the counts per length are kept from the tree; lengths are dealt out anew by frequency,
    // ties in symbol order. Frequencies 5, 1, 1 give lengths 1, 2, 2.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return freq[a] > freq[b]; });
    int k = 0;
    for (int l = 1; l <= maxLen; ++l)
        for (int c = 0; c < count[l]; ++c)
            len[order[k++]] = quint8(l);
}

// Canonical codes for the lengths, in the order the LHA decoders build them.
void makeCodes(const quint8 *len, int n, quint16 *code)
{
    // 18 entries, because the loop over lengths up to 16 also writes start[17].
    int count[18] = {0};
    for (int i = 0; i < n; ++i)
        if (len[i])
            ++count[len[i]];
    quint32 start[18] = {0};
    // The first code of a length follows from the codes used by the shorter ones. Lengths 1, 2, 2
    // give start[1] = 0 and start[2] = 2, so the codes are 0, 10 and 11. Symbols of equal length
    // get rising codes in symbol order.
    for (int l = 1; l <= 16; ++l)
        start[l + 1] = (start[l] + count[l]) << 1;
    for (int i = 0; i < n; ++i)
        code[i] = len[i] ? quint16(start[len[i]]++) : 0;
}

// With no used symbol at all the answer is 0, which is what a block without matches sends for its
// position table.
int onlySymbol(const quint32 *freq, int n)
{
    for (int i = 0; i < n; ++i)
        if (freq[i])
            return i;
    return 0;
}

int usedSymbols(const quint32 *freq, int n)
{
    int used = 0;
    for (int i = 0; i < n; ++i)
        used += freq[i] ? 1 : 0;
    return used;
}

// The position class: 0 gives 0, 1 gives 1, 5 (binary 101) gives 3.
int bitLength(unsigned p)
{
    int c = 0;
    while (p) {
        ++c;
        p >>= 1;
    }
    return c;
}

// Collects literals and matches with their frequencies, then sends them block by block with tables
// fitted to each block. The match search looks back across block borders; only codes and
// frequencies start afresh.
class Lh5Encoder {
public:
    explicit Lh5Encoder(BitSink &sink) : m_sink(sink)
    {
        m_syms.reserve(BLOCK_CODES);
        m_pos.reserve(BLOCK_CODES);
    }

    // Returns false when the sink went over its limit (the caller stores the file).
    bool encode(const unsigned char *d, qint64 n)
    {
        // head holds the newest position for each hash, prev the one before it with the same hash,
        // so following prev goes back in time. -1 ends a chain.
        std::vector<qint32> head(1u << HASH_BITS, -1);
        std::vector<qint32> prev(DICSIZ, -1);
        auto hash = [d](qint64 p) {
            // Reads three bytes from p, so it may be called only where p + 2 is still inside the
            // data. The top 15 bits of the product pick the slot in head.
            quint32 v = (quint32(d[p]) << 16) | (quint32(d[p + 1]) << 8) | d[p + 2];
            return (v * 2654435761u) >> (32 - HASH_BITS);
        };
        auto insert = [&](qint64 p) {
            // The last two positions have no three bytes to hash and are left out.
            if (p + MINMATCH > n)
                return;
            quint32 h = hash(p);
            prev[p & (DICSIZ - 1)] = head[h];
            // Positions are held in 32 signed bits, which fits the 0x7FFFFFFF bytes that
            // writeArchive allows at most.
            head[h] = qint32(p);
        };
        qint64 pos = 0;
        while (pos < n) {
            int bestLen = 0;
            qint64 bestDist = 0;
            if (pos + MINMATCH <= n) {
                // Near the end a match is cut to the bytes that are left, so the comparison never
                // reads past the input.
                const int maxLen = int(std::min<qint64>(MAXMATCH, n - pos));
                qint64 cand = head[hash(pos)];
                int chain = MAX_CHAIN;
                // The search ends at the end of the chain, at a candidate beyond the window, or
                // after 48 candidates.
                while (cand >= 0 && pos - cand <= MAXDIST && chain-- > 0) {
                    // A candidate that differs at offset bestLen cannot beat the best match so
                    // far, so it is skipped cheaply. The offset stays inside the data because the
                    // search stops once maxLen is reached.
                    if (d[cand + bestLen] == d[pos + bestLen] && d[cand] == d[pos]) {
                        int l = 0;
                        // The match may run into the bytes being coded: after one "a", a run of
                        // "a" is a long match at distance 1. A decoder copying byte by byte
                        // rebuilds it.
                        while (l < maxLen && d[cand + l] == d[pos + l])
                            ++l;
                        if (l > bestLen) {
                            bestLen = l;
                            bestDist = pos - cand;
                            if (l == maxLen)
                                break;
                        }
                    }
                    cand = prev[cand & (DICSIZ - 1)];
                }
            }
            if (bestLen >= MINMATCH) {
                // Length 5 at distance 1 becomes symbol 258 with position 0.
                addCode(256 + bestLen - MINMATCH, int(bestDist - 1));
                // Positions inside the match are entered too, so later matches can begin in the
                // middle of it.
                for (int i = 0; i < bestLen; ++i)
                    insert(pos + i);
                pos += bestLen;
            } else {
                addCode(d[pos], -1);
                insert(pos);
                ++pos;
            }
            if (int(m_syms.size()) >= BLOCK_CODES) {
                sendBlock();
                // The limit is looked at only between blocks and at the end. On false, partial
                // output may already be on the device, and the caller has to discard it.
                if (m_sink.overLimit() || m_sink.failed())
                    return false;
            }
        }
        if (!m_syms.empty())
            sendBlock();
        // Padding and flushing come before the last check, so the final byte and the last write
        // are counted in the answer.
        m_sink.finish();
        return !m_sink.overLimit() && !m_sink.failed();
    }

private:
    void addCode(int sym, int p)
    {
        m_syms.push_back(quint16(sym));
        ++m_cfreq[sym];
        // Positions are kept for matches alone, in code order; sendBlock walks them with a
        // separate counter in step with the symbols from 256 up.
        if (sym >= 256) {
            m_pos.push_back(quint16(p));
            ++m_pfreq[bitLength(unsigned(p))];
        }
    }

    void putT(int k) { m_sink.put(m_tlen[k], m_tcode[k]); }

    // Counts exactly the symbols that writeCLen will send. The two must choose alike for each run
    // of zeros; a symbol sent but not counted would have length 0 and vanish from the output.
    void countTFreq(quint32 *tfreq)
    {
        std::fill(tfreq, tfreq + NT, 0u);
        int n = NC;
        while (n > 0 && m_clen[n - 1] == 0)
            --n;
        int i = 0;
        while (i < n) {
            int k = m_clen[i++];
            if (k == 0) {
                int count = 1;
                while (i < n && m_clen[i] == 0) {
                    ++i;
                    ++count;
                }
                if (count <= 2)
                    tfreq[0] += count;
                else if (count <= 18)
                    ++tfreq[1];
                else if (count == 19) {
                    ++tfreq[0];
                    ++tfreq[1];
                } else
                    ++tfreq[2];
            } else {
                ++tfreq[k + 2];
            }
        }
    }

    // Sends a table of code lengths in raw bits. The trailing zero lengths are left out, and the
    // count in front tells how many follow.
    void writePtLen(const quint8 *len, int nn, int nbit, int special)
    {
        int n = nn;
        while (n > 0 && len[n - 1] == 0)
            --n;
        m_sink.put(nbit, quint32(n));
        int i = 0;
        while (i < n) {
            int k = len[i++];
            // Lengths up to 6 take three bits. Longer ones are a row of ones closed by a zero: 7
            // is 1110 and 8 is 11110.
            if (k <= 6)
                m_sink.put(3, quint32(k));
            else
                m_sink.put(k - 3, (1u << (k - 3)) - 2);
            // After the third length two bits tell how many of the next three are zero and
            // skipped. If entries 3 and 4 are zero and 5 is not, i ends at 5 and 2 is sent. The
            // position table passes -1, which i never equals.
            if (i == special) {
                while (i < 6 && len[i] == 0)
                    ++i;
                m_sink.put(2, quint32((i - 3) & 3));
            }
        }
    }

    void writeCLen()
    {
        // Unused symbols at the end are not sent. In a block of plain bytes the count is therefore
        // at most 256.
        int n = NC;
        while (n > 0 && m_clen[n - 1] == 0)
            --n;
        m_sink.put(CBIT, quint32(n));
        int i = 0;
        while (i < n) {
            int k = m_clen[i++];
            if (k == 0) {
                int count = 1;
                while (i < n && m_clen[i] == 0) {
                    ++i;
                    ++count;
                }
                // One or two zeros are spelled out, 3 to 18 take symbol 1 and four bits holding
                // the count minus 3.
                if (count <= 2) {
                    for (int j = 0; j < count; ++j)
                        putT(0);
                } else if (count <= 18) {
                    putT(1);
                    m_sink.put(4, quint32(count - 3));
                } else if (count == 19) {
                    // 19 is one more than four bits can reach and one less than the long form
                    // starts with, so it is sent as a single zero plus a run of 18 (15 + 3).
                    putT(0);
                    putT(1);
                    m_sink.put(4, 15);
                } else {
                    // Runs from 20 up: 25 unused codes are symbol 2 followed by 5 in nine bits.
                    putT(2);
                    m_sink.put(CBIT, quint32(count - 20));
                }
            } else {
                putT(k + 2);
            }
        }
    }

    void sendBlock()
    {
        // The order is fixed by the format: number of codes, table of the code lengths' own codes,
        // literal and length table, position table, then the codes themselves.
        m_sink.put(16, quint32(m_syms.size()));
        makeLengths(m_cfreq, NC, m_clen);
        // A Huffman code needs two symbols. With only one, a count of 0 and the symbol are sent
        // instead, and each occurrence then costs no bits, as its length is 0 and put ignores it.
        if (usedSymbols(m_cfreq, NC) >= 2) {
            makeCodes(m_clen, NC, m_ccode);
            quint32 tfreq[NT];
            countTFreq(tfreq);
            makeLengths(tfreq, NT, m_tlen);
            if (usedSymbols(tfreq, NT) >= 2) {
                makeCodes(m_tlen, NT, m_tcode);
                writePtLen(m_tlen, NT, TBIT, 3);
            } else {
                // The code lengths themselves use a single symbol here; writeCLen still runs, but
                // its putT calls add nothing and only the extra run bits go out.
                std::fill(m_tlen, m_tlen + NT, quint8(0));
                std::fill(m_tcode, m_tcode + NT, quint16(0));
                m_sink.put(TBIT, 0);
                m_sink.put(TBIT, quint32(onlySymbol(tfreq, NT)));
            }
            writeCLen();
        } else {
            std::fill(m_ccode, m_ccode + NC, quint16(0));
            m_sink.put(TBIT, 0);
            m_sink.put(TBIT, 0);
            m_sink.put(CBIT, 0);
            m_sink.put(CBIT, quint32(onlySymbol(m_cfreq, NC)));
        }
        makeLengths(m_pfreq, NP, m_plen);
        if (usedSymbols(m_pfreq, NP) >= 2) {
            makeCodes(m_plen, NP, m_pcode);
            writePtLen(m_plen, NP, PBIT, -1);
        } else {
            // This form also serves a block with no match at all, which sends position class 0.
            std::fill(m_pcode, m_pcode + NP, quint16(0));
            m_sink.put(PBIT, 0);
            m_sink.put(PBIT, quint32(onlySymbol(m_pfreq, NP)));
        }
        size_t k = 0;
        for (quint16 s : m_syms) {
            m_sink.put(m_clen[s], m_ccode[s]);
            if (s >= 256) {
                unsigned p = m_pos[k++];
                int c = bitLength(p);
                m_sink.put(m_plen[c], m_pcode[c]);
                // The class already implies the leading one bit, so only the bits below it follow.
                // Distance 6 is position 5 (101): class 3, then the two bits 01. Classes 0 and 1
                // need no more bits.
                if (c > 1)
                    m_sink.put(c - 1, p & ((1u << (c - 1)) - 1));
            }
        }
        m_syms.clear();
        m_pos.clear();
        // Symbols, positions and frequencies must be emptied together, or the next block would get
        // tables for codes it does not contain.
        std::fill(m_cfreq, m_cfreq + NC, 0u);
        std::fill(m_pfreq, m_pfreq + NP, 0u);
    }

    BitSink &m_sink;
    std::vector<quint16> m_syms;
    std::vector<quint16> m_pos;
    quint32 m_cfreq[NC] = {0};
    quint32 m_pfreq[NP] = {0};
    quint8 m_clen[NC] = {0};
    quint16 m_ccode[NC] = {0};
    quint8 m_tlen[NT] = {0};
    quint16 m_tcode[NT] = {0};
    quint8 m_plen[NP] = {0};
    quint16 m_pcode[NP] = {0};
};

} // namespace

// With neither device nor limit the encoder cannot fail, so its result is not looked at. Empty
// data gives an empty array.
QByteArray compressLh5(const QByteArray &data)
{
    BitSink sink(nullptr, -1);
    Lh5Encoder encoder(sink);
    encoder.encode(reinterpret_cast<const unsigned char *>(data.constData()), data.size());
    return sink.takeBuffer();
}

// ---------------------------------------------------------------------------
// Names

namespace {

// Between the two lead ranges, 0xA0 to 0xDF, a byte stands alone. The trail range takes in 0x5C,
// the code of "\".
bool isSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool isSjisTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Splits stored name bytes into folder and file components at "\", "/" and
// 0xFF, never inside a double-byte character (whose second byte may be "\").
// "/" and 0xFF are never a second byte, so a stray lead byte before them
// cannot hide a separator (and a ".." behind it).
// leadingSeparator tells whether the name began at the root.
QList<QByteArray> splitName(const QByteArray &bytes, bool *leadingSeparator)
{
    QList<QByteArray> parts;
    QByteArray cur;
    *leadingSeparator = false;
    for (int i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // Both bytes are taken at once: in the pair 0x95 0x5C the second byte is part of the
        // character and does not split the name.
        if (isSjisLead(c) && i + 1 < bytes.size() && isSjisTrail(static_cast<unsigned char>(bytes[i + 1]))) {
            cur.append(bytes[i]);
            cur.append(bytes[++i]);
            continue;
        }
        if (c == '\\' || c == '/' || c == 0xFF) {
            if (i == 0)
                *leadingSeparator = true;
            parts.append(cur);
            cur.clear();
            continue;
        }
        cur.append(char(c));
    }
    // The last piece is added even when empty, so a name ending in a separator yields an empty
    // part, which nameMember skips.
    parts.append(cur);
    return parts;
}

QString decodeComponent(const QByteArray &bytes)
{
    QString s = codec::fromSjis(bytes);
    // Shift_JIS comes first; UTF-8 is used only when the first reading left replacement characters
    // and UTF-8 leaves none. If both fail, the Shift_JIS reading is returned.
    if (s.contains(QChar(0xFFFD))) {
        // Archives made on Linux may carry UTF-8 names.
        QString u = QString::fromUtf8(bytes);
        if (!u.contains(QChar(0xFFFD)))
            return u;
    }
    return s;
}

quint16 le16(const uint8_t *p) { return quint16(p[0] | (p[1] << 8)); }
quint32 le32(const uint8_t *p) { return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24); }

// The stored name before any decoding, so that separators and ".." can still be seen by
// nameMember.
struct RawName {
    QByteArray dir;  // from the folder extension (0xFF between folders)
    QByteArray file; // from the base header or the file-name extension
    bool pipeLink = false;
};

// The name as the header stores it, read from the raw header bytes rather than
// from liblhasa's cleaned-up path (which lower-cases all-capital MS-DOS names
// and drops ".." silently).
RawName rawNameOf(const LHAFileHeader *h)
{
    RawName rn;
    const uint8_t *raw = h->raw_data;
    const size_t len = h->raw_data_len;
    // Follows the chain of extensions. next is the full size of one: type byte, data and the size
    // field of the following one, so an 8-byte name with 2-byte sizes counts 11. The walk ends at
    // size 0, at a size reaching past the header, or at one too small to hold its own type and
    // size field.
    auto walkExt = [&](size_t pos, size_t next, int sizeBytes) {
        while (next > 0 && pos + next <= len && next >= size_t(1 + sizeBytes)) {
            const uint8_t type = raw[pos];
            const QByteArray data(reinterpret_cast<const char *>(raw + pos + 1), int(next - 1 - sizeBytes));
            if (type == 0x01)
                rn.file = data;
            else if (type == 0x02)
                rn.dir = data;
            const size_t sizePos = pos + next - sizeBytes;
            const size_t following = sizeBytes == 2 ? le16(raw + sizePos) : le32(raw + sizePos);
            pos += next;
            next = following;
        }
    };
    if (h->header_level <= 1 && len >= 22) {
        const int nameLen = raw[21];
        if (size_t(22 + nameLen) <= len)
            rn.file = QByteArray(reinterpret_cast<const char *>(raw + 22), nameLen);
        if (h->header_level == 1) {
            // In level 1 the first byte leaves out itself and the checksum byte, hence the 2. The
            // last two bytes of the base part hold the size of the first extension.
            const size_t base = size_t(raw[0]) + 2;
            if (base <= len && base >= 2)
                walkExt(base, le16(raw + base - 2), 2);
        }
    } else if (h->header_level == 2 && len >= 26) {
        // Level 2 has its first size field at 24 and the extensions from 26; the base part holds
        // no name.
        walkExt(26, le16(raw + 24), 2);
    } else if (h->header_level == 3 && len >= 32) {
        // Level 3 works the same way with 4-byte sizes, the first at 28.
        walkExt(32, le32(raw + 28), 4);
    }
    // A folder member whose name contains "|" carries a link and its destination in one text; it
    // is treated as a link, not as a folder.
    if (strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) == 0 && rn.file.contains('|'))
        rn.pipeLink = true;
    return rn;
}

// Fills name, rawName and unsafeReason of a member from its stored name.
void nameMember(Member &m, const RawName &rn)
{
    QByteArray joined = rn.dir;
    // Folder and file name get a separator between them unless the folder already ends with one;
    // otherwise "A" and "B" would run together as "AB".
    if (!joined.isEmpty() && !rn.file.isEmpty()) {
        const auto last = static_cast<unsigned char>(joined.back());
        if (last != 0xFF && last != '\\' && last != '/')
            joined.append(char(0xFF));
    }
    joined.append(rn.file);
    bool rooted = false;
    const QList<QByteArray> parts = splitName(joined, &rooted);
    QStringList names;
    QList<QByteArray> rawParts;
    for (const QByteArray &p : parts) {
        // Empty parts and "." mean nothing in a path: "A//./B" becomes "A/B".
        if (p.isEmpty() || p == ".")
            continue;
        const QString decoded = decodeComponent(p);
        // Tested both on the bytes and on the decoded text, because either form could turn into a
        // parent folder once it is used as a path.
        if (p == ".." || decoded == QLatin1String(".."))
            m.unsafeReason = QStringLiteral("名前に \"..\" がある");
        else if (decoded == QLatin1String(".") || decoded.contains(QLatin1Char('/')) || decoded.contains(QLatin1Char('\\')))
            m.unsafeReason = QStringLiteral("文字の途中にフォルダの区切りがある");
        rawParts.append(p);
        names.append(decoded);
    }
    m.name = names.join(QLatin1Char('/'));
    m.rawName = rawParts.isEmpty() ? QByteArray() : rawParts.join('/');
    // A later test replaces an earlier reason, so one reason remains for each member, and the link
    // test at the end outweighs the others. isLink must therefore be set before this function is
    // called.
    if (rooted)
        m.unsafeReason = QStringLiteral("ルートから始まる名前");
    else if (!rawParts.isEmpty() && rawParts.first().contains(':'))
        m.unsafeReason = QStringLiteral("ドライブ名の付いた名前");
    for (const QString &n : names)
        if (n.contains(QChar(0)))
            m.unsafeReason = QStringLiteral("名前に NUL 文字がある");
    if (m.name.isEmpty())
        m.unsafeReason = QStringLiteral("名前がない");
    if (m.isLink)
        m.unsafeReason = QStringLiteral("リンク");
}

// Walks the archive's headers by their stored lengths: the layout liblhasa
// reads must end where the file ends (or at the end mark), or the archive is
// damaged.
bool walkLayout(const QString &path, int *members, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("圧縮ファイルを開けません");
        return false;
    }
    const qint64 size = f.size();
    qint64 off = 0;
    *members = 0;
    while (off < size) {
        // Only the first 32 bytes of each header are read; the position then jumps over the rest
        // and the packed data.
        f.seek(off);
        const QByteArray b = f.read(32);
        if (b.isEmpty() || b[0] == 0)
            return true; // end mark
        if (b.size() < 22) {
            *error = QStringLiteral("圧縮ファイルが途中で切れています");
            return false;
        }
        const auto *p = reinterpret_cast<const uint8_t *>(b.constData());
        const int level = p[20];
        const qint64 packed = le32(p + 7);
        qint64 total = 0;
        // Levels 0 and 1 keep the header size in one byte that leaves out its first two bytes. The
        // packed size of level 1 includes its extensions, so nothing is added for them.
        if (level == 0 || level == 1)
            total = qint64(p[0]) + 2 + packed;
        else if (level == 2)
            total = qint64(le16(p)) + (p[23] == 'K' ? 2 : 0) + packed;
        else if (level == 3 && b.size() >= 28)
            total = qint64(le32(p + 24)) + packed;
        else {
            *error = QStringLiteral("圧縮ファイルが壊れています（読めないヘッダーがあります）");
            return false;
        }
        // A length of 0 would keep the loop at the same place, and one beyond the file's end means
        // data is missing.
        if (total <= 0 || off + total > size) {
            *error = QStringLiteral("圧縮ファイルが途中で切れています");
            return false;
        }
        off += total;
        ++*members;
    }
    return true;
}

// Answers 0 at the end of the file and -1 on a read error, as liblhasa expects from a stream.
int readStream(void *handle, void *buf, size_t len)
{
    auto *f = static_cast<QFile *>(handle);
    const qint64 n = f->read(static_cast<char *>(buf), qint64(len));
    return n < 0 ? -1 : int(n);
}
int skipStream(void *handle, size_t bytes)
{
    auto *f = static_cast<QFile *>(handle);
    return f->seek(f->pos() + qint64(bytes)) ? 1 : 0;
}
// Nothing to close here: the QFile is a member of Reader and closes with it.
void closeStream(void *) {}
const LHAInputStreamType kStreamType = {readStream, skipStream, closeStream};

// One pass over an archive through liblhasa.
class Reader {
public:
    // If a step fails, m_reader stays null and isOpen answers false; next and read may be called
    // only when it answers true. The stream keeps a pointer to m_file, so the object has to stay
    // where it is.
    explicit Reader(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return;
        m_stream = lha_input_stream_new(&kStreamType, &m_file);
        if (m_stream)
            m_reader = lha_reader_new(m_stream);
        // Folders come up once, at their place in the archive. The count in listArchive and the
        // pairing by index in extractArchive depend on one entry per stored member.
        if (m_reader)
            lha_reader_set_dir_policy(m_reader, LHA_READER_DIR_PLAIN);
    }
    ~Reader()
    {
        // The reader goes before the stream it reads from, and the file last, when the members are
        // destroyed.
        if (m_reader)
            lha_reader_free(m_reader);
        if (m_stream)
            lha_input_stream_free(m_stream);
    }
    bool isOpen() const { return m_reader != nullptr; }
    // The header belongs to liblhasa and is valid only until the next call; memberOf copies out
    // what is needed.
    LHAFileHeader *next() { return lha_reader_next_file(m_reader); }
    size_t read(char *buf, size_t len) { return lha_reader_read(m_reader, buf, len); }

private:
    QFile m_file;
    LHAInputStream *m_stream = nullptr;
    LHAReader *m_reader = nullptr;
};

Member memberOf(const LHAFileHeader *h)
{
    Member m;
    m.method = QString::fromLatin1(h->compress_method);
    m.size = qint64(h->length);
    m.packedSize = qint64(h->compressed_length);
    m.crc = h->crc;
    m.headerLevel = h->header_level;
    m.modified = QDateTime::fromSecsSinceEpoch(qint64(h->timestamp));
    const bool dirMethod = strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) == 0;
    const RawName rn = rawNameOf(h);
    // Must be settled before nameMember runs, which gives a link its reason.
    m.isLink = h->symlink_target != nullptr || (dirMethod && rn.pipeLink);
    m.isFolder = dirMethod && !m.isLink;
    if (LHA_FILE_HAVE_EXTRA(h, LHA_FILE_UNIX_PERMS))
        m.unixPerms = int(h->unix_perms);
    nameMember(m, rn);
    return m;
}

// Decompresses the current member into out (may be null), checking size and
// CRC. damaged (may be null) is set when the archive is at fault, not out.
bool readData(Reader &reader, const Member &m, QIODevice *out, QString *error, bool *damaged = nullptr)
{
    auto broken = [&] {
        *error = QStringLiteral("圧縮ファイルの中のファイルが壊れています: ") + m.name;
        if (damaged)
            *damaged = true;
        return false;
    };
    std::vector<char> buf(65536);
    qint64 total = 0;
    quint16 crc = 0;
    // The sum and the size are updated buffer by buffer, so a large member is never held in memory
    // as a whole.
    for (;;) {
        const size_t n = reader.read(buf.data(), buf.size());
        if (n == 0)
            break;
        crc = crc16(buf.data(), qint64(n), crc);
        total += qint64(n);
        // Never more than the header promised, whatever the data expands to.
        if (total > m.size)
            return broken();
        if (out && out->write(buf.data(), qint64(n)) != qint64(n)) {
            *error = QStringLiteral("ファイルを書き込めません: ") + m.name;
            // A failed write is a fault of the disk, not of the archive, so damaged stays
            // untouched and the file's own reason is added.
            if (const auto *file = dynamic_cast<const textfile::AtomicFile *>(out))
                *error += QLatin1Char('\r') + file->errorReason();
            return false;
        }
    }
    if (total != m.size || crc != m.crc)
        return broken();
    return true;
}

} // namespace

// ok becomes true only at the very end. After an error the members read so far may still be in the
// result.
ListResult listArchive(const QString &archivePath, bool checkData)
{
    ListResult r;
    int expected = 0;
    // Comes first because liblhasa simply stops at a header it cannot read, which looks the same
    // as a normal end.
    if (!walkLayout(archivePath, &expected, &r.error))
        return r;
    Reader reader(archivePath);
    if (!reader.isOpen()) {
        r.error = QStringLiteral("圧縮ファイルを開けません");
        return r;
    }
    while (LHAFileHeader *h = reader.next()) {
        Member m = memberOf(h);
        if (checkData && !m.isFolder && !m.isLink && !readData(reader, m, nullptr, &r.error))
            return r;
        r.members.append(m);
    }
    // Fewer members than headers means the reader gave up early, so the list would be incomplete.
    if (r.members.size() != expected) {
        r.error = QStringLiteral("圧縮ファイルが壊れています（読めないヘッダーがあります）");
        return r;
    }
    r.ok = true;
    return r;
}

bool wildcardMatch(const QString &pattern, const QString &name)
{
    // "*.*" is taken as every name, including those without a dot, which a literal reading would
    // leave out.
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
                                    pattern, QRegularExpression::UnanchoredWildcardConversion),
                                QRegularExpression::CaseInsensitiveOption);
    // The whole name has to match, in either case of letters: "*.TXT" takes "a.txt" but not
    // "a.txt.bak".
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(re.pattern()),
                                      QRegularExpression::CaseInsensitiveOption);
    return anchored.match(name).hasMatch();
}

namespace {

bool chosen(const Member &m, const QStringList &patterns)
{
    if (patterns.isEmpty())
        return true;
    // A pattern may fit the full path or just the last part, so "*.TXT" also finds "A/B.TXT".
    const QString base = m.name.section(QLatin1Char('/'), -1);
    for (const QString &p : patterns)
        if (wildcardMatch(p, m.name) || wildcardMatch(p, base))
            return true;
    return false;
}

// Makes the folders of a relative path below root, refusing to pass through a
// link or a file. Returns the folder's absolute path or an empty text.
QString makeFolders(const QString &root, const QStringList &folders, QString *error)
{
    QString path = root;
    for (const QString &f : folders) {
        path += QLatin1Char('/') + f;
        const QFileInfo fi(path);
        // The link test comes before the others because exists() and isDir() look at what a link
        // points to.
        if (fi.isSymLink()) {
            *error = QStringLiteral("フォルダがリンクになっています: ") + path;
            return {};
        }
        if (fi.exists() && !fi.isDir()) {
            *error = QStringLiteral("フォルダの場所にファイルがあります: ") + path;
            return {};
        }
        if (!fi.exists() && !QDir().mkdir(path)) {
            *error = QStringLiteral("フォルダを作成できません: ") + path;
            return {};
        }
    }
    return path;
}

} // namespace

ExtractResult extractArchive(const QString &archivePath, const QString &targetFolder,
                             const ExtractOptions &options)
{
    ExtractResult r;
    // Data is not checked in this pass; each file's CRC is checked while it is written. Names and
    // sizes are all that the tests before the first write need.
    const ListResult list = listArchive(archivePath, false);
    if (!list.ok) {
        r.error = list.error;
        r.archiveFault = true;
        return r;
    }
    // Only chosen members are judged, but a single refused one stops the whole extraction. The
    // stored bytes are shown percent-encoded, so that undecodable names can still be read in the
    // message.
    for (const Member &m : list.members)
        if (chosen(m, options.patterns) && !m.unsafeReason.isEmpty())
            r.refused.append(QString::fromLatin1(m.rawName.isEmpty() ? QByteArray("?") : m.rawName.toPercentEncoding("/")) +
                             QStringLiteral(" (") + m.unsafeReason + QLatin1Char(')'));
    if (!r.refused.isEmpty()) {
        r.error = QStringLiteral("圧縮ファイルに安全でない名前のファイルがあるため、何も展開していません");
        return r;
    }
    QString root = QDir::cleanPath(QDir(targetFolder).absolutePath());
    if (root == QLatin1String("/"))
        root.clear(); // "/" + component below
    if (!QDir().mkpath(root.isEmpty() ? QStringLiteral("/") : root)) {
        r.error = QStringLiteral("フォルダを作成できません: ") + targetFolder;
        return r;
    }

    // Where each member goes, checked before anything is written: a link there
    // (or on the folders on the way) would be written through, and the files
    // must fit the disk.
    qint64 needed = 0, largest = 0;
    for (const Member &m : list.members) {
        if (!chosen(m, options.patterns))
            continue;
        QStringList parts = m.name.split(QLatin1Char('/'));
        // Without paths each file goes directly into the target folder under the last part of its
        // name.
        if (!options.keepPaths)
            parts = QStringList{parts.last()};
        QString path = root;
        for (const QString &p : parts) {
            path += QLatin1Char('/') + p;
            // Each step of the path is tested, not just the file. One hit per member is enough,
            // hence the break.
            if (QFileInfo(path).isSymLink()) {
                r.refused.append(m.name + QStringLiteral(" (展開先のリンク: ") + path + QLatin1Char(')'));
                break;
            }
        }
        if (!m.isFolder) {
            needed += m.size;
            largest = std::max(largest, m.size);
        }
    }
    if (!r.refused.isEmpty()) {
        r.error = QStringLiteral("展開先にリンクがあるため、何も展開していません");
        return r;
    }
    const qint64 free = QStorageInfo(root.isEmpty() ? QStringLiteral("/") : root).bytesAvailable();
    qint64 room = options.spaceLimit >= 0 ? options.spaceLimit : free;
    // The limit can only lower the room: with 500 bytes free and a limit of 800 the room is 500,
    // with a limit of 300 it is 300. A negative free value means the system could not tell.
    if (free >= 0)
        room = std::min(room, free);
    if (largest > room || needed > room) {
        r.error = QStringLiteral("展開すると %1 バイトになり、空き容量の %2 バイトを超えるため、何も展開していません")
                      .arg(needed)
                      .arg(room);
        return r;
    }

    Reader reader(archivePath);
    if (!reader.isOpen()) {
        r.error = QStringLiteral("圧縮ファイルを開けません");
        r.archiveFault = true;
        return r;
    }
    int index = 0;
    while (LHAFileHeader *h = reader.next()) {
        if (index >= list.members.size())
            break;
        // The second pass yields the members in the same order as the list. The index moves on
        // before any member is skipped; otherwise all later files would get the wrong names.
        const Member m = list.members[index++];
        Q_UNUSED(h);
        if (!chosen(m, options.patterns))
            continue;
        QStringList parts = m.name.split(QLatin1Char('/'));
        if (m.isFolder) {
            // Folder members matter only when paths are kept; without them they are passed over.
            if (options.keepPaths && makeFolders(root, parts, &r.error).isNull())
                return r;
            continue;
        }
        const QString fileName = parts.takeLast();
        const QString folder = makeFolders(root, options.keepPaths ? parts : QStringList(), &r.error);
        if (folder.isNull())
            return r;
        const QString target = folder + QLatin1Char('/') + fileName;
        const QFileInfo existing(target);
        if (existing.isDir() && !existing.isSymLink()) {
            r.error = QStringLiteral("ファイルの場所にフォルダがあります: ") + target;
            return r;
        }
        // A file at least as new as the archived one is kept, equal times included. Its data is
        // not read; liblhasa skips it on the way to the next header.
        if (!options.overwrite && existing.exists() && !existing.isSymLink() &&
            existing.lastModified() >= m.modified) {
            r.kept.append(m.name);
            continue;
        }
        // The new file appears under its name only once it is complete and its
        // CRC is right.
        textfile::AtomicFile out(target);
        if (!out.open(QIODevice::WriteOnly)) {
            r.error = QStringLiteral("ファイルを書き込めません: ") + target;
            return r;
        }
        // On failure the unfinished file is dropped and the run ends, while files extracted before
        // it stay. archiveFault is set only when the stored data was at fault.
        if (!readData(reader, m, &out, &r.error, &r.archiveFault)) {
            out.cancelWriting();
            return r;
        }
        if (!out.commit()) {
            r.error = QStringLiteral("ファイルを書き込めません: ") + target + QLatin1Char('\r') + out.errorReason();
            return r;
        }
        // The archive's own modes pass the umask and never open the file to other accounts.
        if (m.unixPerms >= 0)
            ::chmod(QFile::encodeName(target).constData(), mode_t(privateMode(m.unixPerms)));
        // The time is set after the file is in its place, since writing would change it. A later
        // run without overwrite compares this time with the archive's.
        QFile touched(target);
        if (touched.open(QIODevice::ReadWrite))
            touched.setFileTime(m.modified, QFileDevice::FileModificationTime);
        r.extracted.append(m.name);
    }
    // Ending before the list is used up means the archive changed or became unreadable between the
    // two passes.
    if (index != list.members.size()) {
        r.error = QStringLiteral("圧縮ファイルを最後まで読めません");
        r.archiveFault = true;
        return r;
    }
    r.ok = true;
    return r;
}

// ---------------------------------------------------------------------------
// Writer

namespace {

// Lowest byte first, over bytes that already exist: the caller sizes the array beforehand.
void putLe16(QByteArray &b, int at, quint32 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void putLe32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// What both header builders need. writeArchive fills it once per member and changes packed and
// method after compressing.
struct HeaderFields {
    QByteArray method;   // 5 bytes
    quint32 packed = 0;
    quint32 size = 0;
    quint32 mtime = 0;
    quint16 crc = 0;
    QByteArray dirBytes;  // folders with 0xFF after each, may be empty
    QByteArray fileBytes; // empty for a folder member
    quint16 dosAttr = 0x20;
    // A negative mode leaves the Unix mode extension out of the header.
    int unixMode = -1;
};

QByteArray ext(quint8 type, const QByteArray &data)
{
    QByteArray e;
    e.append(char(type));
    e.append(data);
    return e;
}

// A level-2 header: the base part, then the extensions (common CRC, file
// name, folder name, attributes, Unix mode, time), each followed by the size
// of the next one.
QByteArray buildHeader(const HeaderFields &f)
{
    QList<QByteArray> exts;
    // The common CRC has to be the first extension, because its value is patched in at a fixed
    // offset at the end; two zero bytes hold its place.
    exts.append(ext(0x00, QByteArray(2, '\0')));
    if (!f.fileBytes.isEmpty())
        exts.append(ext(0x01, f.fileBytes));
    if (!f.dirBytes.isEmpty())
        exts.append(ext(0x02, f.dirBytes));
    QByteArray attr(2, '\0');
    putLe16(attr, 0, f.dosAttr);
    exts.append(ext(0x40, attr));
    if (f.unixMode >= 0) {
        QByteArray mode(2, '\0');
        putLe16(mode, 0, quint32(f.unixMode));
        exts.append(ext(0x50, mode));
    }
    QByteArray t(4, '\0');
    putLe32(t, 0, f.mtime);
    exts.append(ext(0x54, t));

    // The fixed part is 24 bytes; the size of the first extension follows at 24 and the extensions
    // start at 26, the offsets rawNameOf reads.
    QByteArray h(24, '\0');
    for (int i = 0; i < 5; ++i)
        h[2 + i] = f.method[i];
    putLe32(h, 7, f.packed);
    putLe32(h, 11, f.size);
    putLe32(h, 15, f.mtime);
    h[19] = char(0x20);
    h[20] = char(2);
    putLe16(h, 21, f.crc);
    h[23] = 'U';
    QByteArray sz(2, '\0');
    // Each size counts the extension and the two bytes of the size field behind it: the CRC
    // extension has 3 bytes, so 5 is written.
    putLe16(sz, 0, quint32(exts.first().size() + 2));
    h.append(sz);
    for (int i = 0; i < exts.size(); ++i) {
        h.append(exts[i]);
        QByteArray nx(2, '\0');
        // The last extension is followed by 0, which ends the chain.
        if (i + 1 < exts.size())
            putLe16(nx, 0, quint32(exts[i + 1].size() + 2));
        h.append(nx);
    }
    // A header length whose low byte is 0 would read as the end mark.
    if ((h.size() & 0xFF) == 0)
        h.append('\0');
    // The length is set after the possible padding and before the CRC, which covers it. The CRC is
    // taken over the header while its own two bytes are still 0.
    putLe16(h, 0, quint32(h.size()));
    putLe16(h, 27, crc16(h)); // first extension: type at 26, CRC at 27
    return h;
}

// A level-0 or level-1 header as the MS-DOS archivers wrote them: the name
// with "\" between folders in the base header, the time in MS-DOS form.
QByteArray buildOldHeader(const HeaderFields &f, int level)
{
    QByteArray name = f.dirBytes;
    name.replace(char(0xFF), '\\');
    name.append(f.fileBytes);
    // A level-1 header has 27 bytes besides the name. With 228 bytes of name the size byte becomes
    // 228 + 27 - 2 = 253, which still fits in one byte.
    name = name.left(255 - 27);
    QByteArray h(22, '\0');
    for (int i = 0; i < 5; ++i)
        h[2 + i] = f.method[i];
    putLe32(h, 7, f.packed);
    putLe32(h, 11, f.size);
    const QDateTime t = QDateTime::fromSecsSinceEpoch(f.mtime);
    const QDate d = t.date();
    const QTime tm = t.time();
    // MS-DOS packs the local time into 32 bits, seconds in pairs and years from 1980. 13:05:40
    // gives 26624 + 160 + 20 = 26804 for the low half.
    const quint32 dos = quint32((tm.hour() << 11) | (tm.minute() << 5) | (tm.second() / 2)) |
                        (quint32(((d.year() - 1980) << 9) | (d.month() << 5) | d.day()) << 16);
    putLe32(h, 15, dos);
    h[19] = char(0x20);
    h[20] = char(level);
    h[21] = char(name.size());
    h.append(name);
    QByteArray crc(2, '\0');
    putLe16(crc, 0, f.crc);
    h.append(crc);
    // Level 1 adds a system byte and a next size of 0; level 0 ends with the CRC of the data.
    if (level == 1) {
        h.append('M');
        h.append(QByteArray(2, '\0')); // no extensions follow
    }
    // Size and checksum leave out the first two bytes, where they are stored themselves, and are
    // worked out last, when all other bytes are final.
    h[0] = char(h.size() - 2);
    unsigned sum = 0;
    for (int i = 2; i < h.size(); ++i)
        sum += static_cast<unsigned char>(h[i]);
    h[1] = char(sum & 0xFF);
    return h;
}

bool encodeName(const QString &name, QByteArray *dir, QByteArray *file, bool isFolder, QString *error)
{
    QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        *error = QStringLiteral("圧縮ファイルに入れる名前がありません");
        return false;
    }
    for (const QString &p : parts) {
        const QByteArray b = codec::toSjis(p);
        // The name must survive the way to Shift_JIS and back; a character the code page lacks
        // would come back changed, and the file would be extracted under another name.
        if (codec::fromSjis(b) != p || p == QLatin1String("..") || p == QLatin1String(".")) {
            *error = QStringLiteral("圧縮ファイルに入れられない名前です: ") + name;
            return false;
        }
    }
    dir->clear();
    file->clear();
    // "A/B.TXT" gives the folder bytes "A" and 0xFF and the file name "B.TXT". For a folder member
    // every part goes to the folder bytes and the file name stays empty.
    if (!isFolder)
        *file = codec::toSjis(parts.takeLast());
    for (const QString &p : parts) {
        dir->append(codec::toSjis(p));
        dir->append(char(0xFF));
    }
    return true;
}

int unixModeOf(const QFileInfo &fi, bool folder)
{
    struct stat st;
    // Used when the file's own mode cannot be read. The file type bits are added in either case.
    int mode = folder ? 0755 : 0644;
    if (::stat(QFile::encodeName(fi.absoluteFilePath()).constData(), &st) == 0)
        mode = int(st.st_mode & 07777);
    return (folder ? 0040000 : 0100000) | mode;
}

bool writeAllBytes(QIODevice &out, const char *p, qint64 n)
{
    while (n > 0) {
        const qint64 w = out.write(p, std::min<qint64>(n, 1 << 20));
        // A write of 0 bytes counts as failure too, or the loop would never end.
        if (w <= 0)
            return false;
        p += w;
        n -= w;
    }
    return true;
}

} // namespace

WriteResult writeArchive(const QString &archivePath, const QList<WriteEntry> &entries,
                         const WriteOptions &options)
{
    WriteResult r;
    const QFileInfo target(archivePath);
    // Placed in the target's own folder, so the final rename stays on one file system. On an early
    // return the destructor removes it and the old archive is untouched.
    QTemporaryFile out(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    // A write the disk refused: the reason read at once, while errno still holds it.
    const auto cannotWrite = [] {
        const int error = errno;
        return textfile::diskFull(error)
                   ? QStringLiteral("圧縮ファイルを書き込めません(") + textfile::writeErrorReason(error) + QStringLiteral(")")
                   : QStringLiteral("圧縮ファイルを書き込めません");
    };
    if (!out.open()) {
        r.error = QStringLiteral("フォルダに書き込めません: ") + target.absolutePath();
        return r;
    }
    for (const WriteEntry &e : entries) {
        HeaderFields f;
        // A raw name skips encodeName and its checks, and separators in it stay inside the file
        // name field.
        if (!e.rawName.isEmpty()) {
            f.fileBytes = e.rawName; // as given, separators and all
        } else if (!encodeName(e.name, &f.dirBytes, &f.fileBytes, e.isFolder, &r.error)) {
            return r;
        }
        if (e.isFolder && options.headerLevel != 2) {
            r.error = QStringLiteral("フォルダはレベル 2 のヘッダーでしか入れられません");
            return r;
        }
        if (e.isFolder) {
            f.method = "-lhd-";
            f.dosAttr = 0x10;
            if (!e.rawName.isEmpty()) {
                // For a folder the raw name moves from the file field to the folder field, closed
                // by the separator that buildHeader expects after each folder.
                f.dirBytes = e.rawName + char(0xFF);
                f.fileBytes.clear();
            }
            const QFileInfo fi(e.sourcePath);
            // A folder without a source on disk gets the current time and mode 0755.
            if (!e.sourcePath.isEmpty() && fi.exists()) {
                f.mtime = quint32(fi.lastModified().toSecsSinceEpoch());
                f.unixMode = unixModeOf(fi, true);
            } else {
                f.mtime = quint32(QDateTime::currentSecsSinceEpoch());
                f.unixMode = 0040755;
            }
            if (out.write(buildHeader(f)) < 0) {
                r.error = cannotWrite();
                return r;
            }
            ++r.folders;
            continue;
        }
        QFile src(e.sourcePath);
        if (!src.open(QIODevice::ReadOnly)) {
            r.error = QStringLiteral("ファイルを読み込めません: ") + e.sourcePath;
            r.sourceFault = true;
            return r;
        }
        const QFileInfo fi(src);
        const QByteArray data = src.readAll();
        // A length that differs from the file's size means it was cut short or changed while being
        // read, so it counts as a fault of the source.
        if (src.error() != QFileDevice::NoError || data.size() != fi.size()) {
            r.error = QStringLiteral("ファイルを読み込めません: ") + e.sourcePath;
            r.sourceFault = true;
            return r;
        }
        // Sizes are stored in 32 bits, and the encoder keeps positions in signed 32-bit numbers.
        if (data.size() > 0x7FFFFFFF) {
            r.error = QStringLiteral("圧縮ファイルに入れるには大きすぎるファイルです: ") + e.sourcePath;
            return r;
        }
        f.size = quint32(data.size());
        f.mtime = quint32(fi.lastModified().toSecsSinceEpoch());
        f.crc = crc16(data);
        f.unixMode = unixModeOf(fi, false);
        f.method = "-lh5-";
        const qint64 headerAt = out.pos();
        auto header = [&]() { return options.headerLevel == 2 ? buildHeader(f) : buildOldHeader(f, options.headerLevel); };
        // Method and packed size are not known yet. This header only reserves the space and is
        // overwritten after the data.
        const QByteArray provisional = header();
        if (out.write(provisional) != provisional.size()) {
            r.error = cannotWrite();
            return r;
        }
        const qint64 dataAt = out.pos();
        bool compressed = false;
        if (!options.forceStore && !data.isEmpty()) {
            // The limit is one byte less than the original, so compressed data is kept only if it
            // is smaller: 100 bytes must shrink to 99 or fewer. When storing is not allowed there
            // is no limit.
            BitSink sink(&out, options.allowStore ? qint64(data.size()) - 1 : -1);
            Lh5Encoder encoder(sink);
            compressed = encoder.encode(reinterpret_cast<const unsigned char *>(data.constData()), data.size());
            // A refused write must be told apart from data that did not shrink; only the second
            // leads to storing.
            if (sink.failed()) {
                r.error = cannotWrite();
                return r;
            }
            if (compressed)
                f.packed = quint32(sink.total());
        }
        if (!compressed) {
            // Compression does not pay: the file is stored as it is.
            f.method = "-lh0-";
            f.packed = f.size;
            // Goes back to where the data began and writes over the compressed attempt. The file
            // is then cut at the new end, since the attempt may have been longer than the
            // original. An empty file also comes this way, with size 0.
            if (!out.seek(dataAt) || !writeAllBytes(out, data.constData(), data.size()) ||
                !out.resize(out.pos())) {
                r.error = cannotWrite();
                return r;
            }
        }
        const qint64 endAt = out.pos();
        const QByteArray final = header();
        // The new header has to be exactly as long as the reserved one, or it would run into the
        // data. Afterwards the position returns to the end, where the next member starts.
        if (final.size() != provisional.size() || !out.seek(headerAt) || out.write(final) != final.size() ||
            !out.seek(endAt)) {
            r.error = cannotWrite();
            return r;
        }
        ++r.files;
    }
    // Every byte on the disk before the archive takes the old one's place.
    if (out.write("\0", 1) != 1 || !out.flush() || out.error() != QFileDevice::NoError || ::fsync(out.handle()) != 0) {
        r.error = cannotWrite();
        return r;
    }
    out.close();
    if (options.verify) {
        // The temporary file is read back with all CRCs checked while the old archive is still in
        // place, so a failure here costs nothing but the new file.
        const ListResult check = listArchive(out.fileName(), true);
        if (!check.ok || check.members.size() != entries.size()) {
            r.error = QStringLiteral("書き込んだ圧縮ファイルを読み直せません: ") + check.error;
            return r;
        }
    }
    // Replaces an existing archive in one step: other programs see either the old file or the
    // complete new one.
    if (::rename(QFile::encodeName(out.fileName()).constData(),
                 QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        r.error = QStringLiteral("圧縮ファイルを置けません: ") + archivePath;
        return r;
    }
    // Nothing is left under the temporary name after the rename, so there is nothing for the
    // destructor to remove.
    out.setAutoRemove(false);
    // The rename itself lasts through a power cut only once the folder is on disk. If this fails,
    // an error is reported although the new archive already stands under its name.
    if (const int error = textfile::syncFolderOf(target.absoluteFilePath())) {
        r.error = QStringLiteral("圧縮ファイルを置けません: ") + archivePath + QLatin1Char('\r') + textfile::writeErrorReason(error);
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace lha
