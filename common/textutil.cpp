/*
 * Measures and cuts text by byte width, reads numbers typed as text, prints numbers through format
 * strings, folds characters between full and half width, checks entered ranges and sorts paired
 * lists. Numbers take one road: parseDecimal, fromInteger or fromDouble builds a Decimal,
 * scaledDigits shifts and rounds its digits, and convert, plainText or format turns the result
 * into an integer or text. A Currency therefore moves to and from text as a count of 1/10000 units
 * without passing through a double. Text that does not convert gives 0 and no error, so a caller
 * that must tell it from a real zero has to check the text itself. The only data kept between
 * calls are constant kana tables.
 */
#include "common/textutil.h"

#include <QHash>

#include "common/codec.h"
#include "common/trim.h"

#include <limits>
#include <optional>

// ---- Text ----

int SP_ByteLength(const QString &text) { return codec::byteWidth(text); }

// Only ever adds blanks: a text already wider than width comes back whole, so a column built with
// it can overrun. SP_FitToByteWidth is the one that also cuts.
QString SP_PadToByteWidth(const QString &text, int width)
{
    const int bytes = codec::byteWidth(text);
    if (bytes >= width)
        return text;
    return text + QString(width - bytes, QLatin1Char(' '));
}

QString SP_FitToByteWidth(const QString &text, int width)
{
    if (width <= 0)
        return QString();
    const int bytes = codec::byteWidth(text);
    if (bytes < width)
        return text + QString(width - bytes, QLatin1Char(' '));
    QString result;
    int total = 0;
    for (QChar c : text) {
        const int cw = codec::charWidth(c);
        if (total + cw > width) {
            // Only a double-byte character in a column one byte wide gets here.
            result += QString(width - total, QLatin1Char(' '));
            break;
        }
        result += c;
        total += cw;
        // A zero-width character leaves total as it was, so the end tests are skipped for it. With
        // width 1 and total still 0, the test for width - 1 would otherwise end the column before
        // its first visible character.
        if (cw == 0)
            continue;
        if (total == width)
            break;
        if (total == width - 1) {
            result += QLatin1Char(' ');
            break;
        }
    }
    return result;
}

// A negative length means up to the end of the text. The + 1 is there because start counts from 1:
// a text 10 bytes wide with start 4 gives 10 - 4 + 1 = 7, bytes 4 to 10.
QString SP_MidBytes(const QString &text, int start, int length)
{
    if (length < 0)
        length = codec::byteWidth(text) - start + 1;
    return codec::midBytes(text, start, length);
}

// A line end closes a line and opens none after it: "a\n" gives one line, "a\n\nb" gives three
// with an empty one in the middle, and an empty text gives an empty list.
QStringList SP_SplitLines(const QString &text)
{
    QStringList lines;
    const int n = text.size();
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << SP_TrimRight(text.mid(start, i - start));
        // Steps over the LF of a CR LF pair; taken by itself it would add an empty line after each
        // real one.
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << SP_TrimRight(text.mid(start));
    return lines;
}

// Each control character or Unicode line separator becomes exactly one blank, so the length and
// the positions of the other characters stay the same.
QString SP_BlankControlCharacters(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return out;
}

// ---- Numbers ----

namespace {

// An exact decimal number: digits * 10^-scale, with a sign.
struct Decimal {
    // "-12.50" is held as negative, digits "1250", scale 2. Zero may carry the sign too, so the
    // printing code has to drop it.
    bool negative = false;
    QByteArray digits; // ASCII digits, possibly with leading zeros
    // Goes below zero when an exponent outweighs the decimals: "3e5" is digits "3" with scale -5.
    long long scale = 0;
};

// The full-width forms U+FF01 to U+FF5E lie exactly 0xFEE0 above their ASCII partners, so U+FF11
// becomes 0x31, the digit 1. Folding first lets the parser test for ASCII forms only.
QChar foldWidth(QChar c)
{
    const ushort u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E)
        return QChar(ushort(u - 0xFEE0));
    switch (u) {
    case 0x3000: return QLatin1Char(' ');
    case 0xFFE5: return QChar(0x00A5); // full-width yen sign
    case 0x2212: return QLatin1Char('-'); // minus sign
    default: return c;
    }
}

bool isBlank(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == 0 || u == '\r' || u == '\n';
}

// The backslash counts as a yen sign because Japanese code pages show byte 0x5C as one.
bool isYen(QChar c) { return c == QLatin1Char('\\') || c.unicode() == 0x00A5; }

// Accepts blanks around the number, parentheses for a negative, one yen sign and one sign in
// either order, digits with commas, a decimal part and an exponent marked E or D. The whole text
// has to fit: "(1,234)" is -1234, while "12 pcs" gives nullopt, not 12.
std::optional<Decimal> parseDecimal(const QString &input)
{
    QString s;
    s.reserve(input.size());
    for (QChar c : input)
        s += foldWidth(c);
    int b = 0, e = int(s.size());
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    s = s.mid(b, e - b);

    Decimal d;
    bool parens = false;
    // Parentheses already make the number negative, so the loop below takes no sign inside them
    // and "(-5)" does not convert.
    if (s.size() >= 2 && s.front() == QLatin1Char('(') && s.back() == QLatin1Char(')')) {
        parens = true;
        d.negative = true;
        s = s.mid(1, s.size() - 2);
    }
    const int n = int(s.size());
    int p = 0;
    bool sawYen = false, sawSign = false;
    while (p < n) {
        const QChar c = s.at(p);
        if (isYen(c) && !sawYen) {
            sawYen = true;
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && !sawSign && !parens) {
            sawSign = true;
            d.negative = c == QLatin1Char('-');
        } else {
            break;
        }
        ++p;
    }
    auto isDigit = [&](int i) { return i < n && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9'); };
    int intDigits = 0;
    // A comma is skipped only between two digits, and the size of the groups is not checked:
    // "1,2,3" reads as 123, but "1,,2" stops at the first comma and is refused at the end.
    while (p < n) {
        if (isDigit(p)) {
            d.digits += char(s.at(p).unicode());
            ++intDigits;
        } else if (s.at(p) == QLatin1Char(',') && intDigits > 0 && isDigit(p + 1)) {
            // thousands separator
        } else {
            break;
        }
        ++p;
    }
    int fracDigits = 0;
    if (p < n && s.at(p) == QLatin1Char('.')) {
        ++p;
        while (isDigit(p)) {
            d.digits += char(s.at(p).unicode());
            ++fracDigits;
            ++p;
        }
    }
    // ".5" and "5." both pass, but a lone point, a lone yen sign or an empty text holds no digit
    // and is refused.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    long long exponent = 0;
    if (p < n && QStringLiteral("eEdD").contains(s.at(p))) {
        ++p;
        bool expNegative = false;
        if (p < n && (s.at(p) == QLatin1Char('+') || s.at(p) == QLatin1Char('-'))) {
            expNegative = s.at(p) == QLatin1Char('-');
            ++p;
        }
        if (!isDigit(p))
            return std::nullopt;
        while (isDigit(p)) {
            // Further digits are still read but no longer added, which keeps the exponent below
            // 10000000 however long it is written, so the arithmetic on the scale cannot overflow.
            if (exponent < 1000000)
                exponent = exponent * 10 + (s.at(p).unicode() - '0');
            ++p;
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (p != n)
        return std::nullopt;
    // "1.25e1" has digits "125", two decimals and exponent 1, so the scale is 1 and the value
    // 12.5.
    d.scale = fracDigits - exponent;
    return d;
}

// The magnitude times 10^places as a digit string (no leading zeros, "" for 0),
// rounded half to even or half away from zero. nullopt when longer than maxDigits.
std::optional<QByteArray> scaledDigits(const Decimal &d, int places, bool halfEven, int maxDigits)
{
    QByteArray m = d.digits;
    int lead = 0;
    while (lead < m.size() && m.at(lead) == '0')
        ++lead;
    m = m.mid(lead);
    // Zero leaves before any length test, so "0e999999" is 0 and not a number that is too long.
    if (m.isEmpty())
        return QByteArray();
    // A positive shift appends zeros and a negative one drops digits: 12.345 (scale 3) at 2 places
    // gives -1, so one digit goes.
    const long long shift = places - d.scale;
    QByteArray kept;
    bool roundUp = false;
    if (shift >= 0) {
        // Tested before the zeros are made, so a huge exponent is refused without a huge
        // allocation.
        if (m.size() + shift > maxDigits)
            return std::nullopt;
        kept = m + QByteArray(int(shift), '0');
    } else {
        const long long drop = -shift;
        if (drop > m.size() + 1)
            return QByteArray(); // far below one half
        // One zero in front lines the digits up with the place that decides: "5" with two places
        // to drop (0.05) becomes "05", whose first dropped digit is 0, so nothing is rounded up.
        if (drop > m.size())
            m = QByteArray(int(drop - m.size()), '0') + m;
        kept = m.left(int(m.size() - drop));
        const QByteArray dropped = m.mid(int(m.size() - drop));
        const char first = dropped.at(0);
        bool restNonZero = false;
        for (int i = 1; i < dropped.size(); ++i)
            restNonZero = restNonZero || dropped.at(i) != '0';
        // With no digit kept the number before the half is 0, which is even, so half to even turns
        // 0.5 into 0.
        const bool lastOdd = !kept.isEmpty() && ((kept.back() - '0') % 2 == 1);
        // Exactly one half is a first dropped 5 with only zeros after it. Half to even then gives
        // 2 for 2.5 and 4 for 3.5, the other way gives 3 and 4; 2.51 goes up in both.
        roundUp = first > '5' || (first == '5' && (restNonZero || !halfEven || lastOdd));
    }
    if (roundUp) {
        // Carries through trailing nines: "199" becomes "200". When all are nines, or nothing was
        // kept, a 1 goes in front: "99" becomes "100" and "" becomes "1".
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept.at(i) == '9') {
            kept[i] = '0';
            --i;
        }
        if (i < 0)
            kept.prepend('1');
        else
            kept[i] = char(kept.at(i) + 1);
    }
    lead = 0;
    while (lead < kept.size() && kept.at(lead) == '0')
        ++lead;
    kept = kept.mid(lead);
    // Tested again because the carry can add a digit that the digits kept before rounding did not
    // have.
    if (kept.size() > maxDigits)
        return std::nullopt;
    return kept;
}

// The text as a whole number of 10^-places units, 0 when it does not convert
// or falls outside [lo, hi].
qint64 convert(const QString &text, int places, qint64 lo, qint64 hi)
{
    const std::optional<Decimal> d = parseDecimal(text);
    if (!d)
        return 0;
    // Nineteen digits are as many as the largest qint64 has, so a longer number is out of range
    // for every caller. Rounding comes before the range test: for a qint16, "32767.4" gives 32767,
    // but "32767.5" rounds to 32768 and gives 0.
    const std::optional<QByteArray> digits = scaledDigits(*d, places, true, 19);
    if (!digits)
        return 0;
    unsigned long long mag = 0;
    for (char c : *digits) {
        const unsigned long long next = mag * 10 + unsigned(c - '0');
        if (next / 10 != mag)
            return 0;
        mag = next;
    }
    if (d->negative) {
        // Subtracting in unsigned arithmetic gives the magnitude of lo without overflow, even for
        // the lowest qint64. For a qint16 the limit is 32768, so "-32768" passes and "-32769"
        // gives 0.
        if (mag > 0ULL - static_cast<unsigned long long>(lo))
            return 0;
        return qint64(0ULL - mag);
    }
    if (mag > static_cast<unsigned long long>(hi))
        return 0;
    return qint64(mag);
}

Decimal fromInteger(long long value, int scale)
{
    Decimal d;
    d.negative = value < 0;
    // The lowest long long has no positive partner, so its magnitude is taken in unsigned
    // arithmetic.
    const unsigned long long mag = d.negative ? 0ULL - static_cast<unsigned long long>(value)
                                              : static_cast<unsigned long long>(value);
    d.digits = QByteArray::number(mag);
    d.scale = scale;
    return d;
}

Decimal fromDouble(double value)
{
    // Fifteen significant digits, as the figures were typed and stored.
    std::optional<Decimal> d = parseDecimal(QString::number(value, 'g', 15));
    // An infinity or a NaN prints as letters, which parseDecimal refuses, so it becomes 0.
    return d ? *d : Decimal{false, "0", 0};
}

bool isZero(const Decimal &d)
{
    for (char c : d.digits)
        if (c != '0')
            return false;
    return true;
}

// Keeps every decimal the scale holds, then drops trailing zeros: 15000 with scale 4 gives "1.5".
QString plainText(const Decimal &d)
{
    std::optional<QByteArray> all = scaledDigits(d, int(qMax(0LL, d.scale)), true, 1000);
    QByteArray digits = all ? *all : QByteArray();
    const int places = int(qMax(0LL, d.scale));
    // Leaves at least one digit before the point: "5" with 4 places becomes "00005" and prints as
    // 0.0005.
    if (digits.size() <= places)
        digits = QByteArray(places - int(digits.size()) + 1, '0') + digits;
    QByteArray intPart = digits.left(digits.size() - places);
    QByteArray frac = digits.mid(digits.size() - places);
    while (!frac.isEmpty() && frac.back() == '0')
        frac.chop(1);
    QString out = QString::fromLatin1(intPart);
    if (!frac.isEmpty())
        out += QLatin1Char('.') + QString::fromLatin1(frac);
    if (d.negative && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

// One section of a number format, taken apart.
struct FormatSection {
    QString prefix, suffix;
    QString intPlaces;  // the '#' and '0' before the point
    QString fracPlaces; // the '#' and '0' after it
    bool point = false;
    bool grouping = false;
    bool percent = false;
    int thousandsScale = 0; // commas right before the point divide by 1000 each
};

// Quotes and backslashes stay in the pieces, since parseSection needs them to tell literals from
// places. At least one section comes back, even an empty one, and format() relies on that when it
// takes the first.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        // The escaped character is copied along with its backslash, so an escaped semicolon does
        // not split and an escaped quote does not open a quoted run.
        if (!quoted && c == QLatin1Char('\\') && i + 1 < format.size()) {
            cur += c;
            cur += format.at(++i);
            continue;
        }
        if (!quoted && c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

// Walks the section once, and the state only moves forward from prefix to whole places, decimals
// and suffix. "#,##0.00" ends with whole places "###0", decimals "00", grouping on and no
// thousands scale.
FormatSection parseSection(const QString &text)
{
    FormatSection f;
    enum { Before, Int, Frac, After } state = Before;
    int pendingCommas = 0;
    auto literal = [&](const QString &s) {
        if (state == Before)
            f.prefix += s;
        else {
            state = After;
            f.suffix += s;
        }
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            literal(QString(text.at(++i)));
        } else if (c == QLatin1Char('"')) {
            const int close = text.indexOf(QLatin1Char('"'), i + 1);
            // A quote that is never closed runs to the end of the section.
            const int end = close < 0 ? int(text.size()) : close;
            literal(text.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            if (state == Frac) {
                f.fracPlaces += c;
            } else if (state != After) {
                state = Int;
                if (pendingCommas > 0)
                    f.grouping = true;
                pendingCommas = 0;
                f.intPlaces += c;
            }
        } else if (c == QLatin1Char(',') && state == Int) {
            // What a comma means is known only from what follows, so it is held back: another
            // digit place makes it grouping, while a point, a literal or the end makes it a
            // division by 1000. "#,##0," has one of each, so 1234567 prints as 1,235.
            ++pendingCommas;
        } else if (c == QLatin1Char('.') && (state == Before || state == Int) && !f.point) {
            f.thousandsScale = pendingCommas;
            pendingCommas = 0;
            f.point = true;
            state = Frac;
        } else {
            // The percent sign sets the flag and is also kept as a literal, so it still shows in
            // the output.
            if (c == QLatin1Char('%'))
                f.percent = true;
            if (state == Int) {
                f.thousandsScale += pendingCommas;
                pendingCommas = 0;
            }
            literal(QString(c));
        }
    }
    f.thousandsScale += pendingCommas;
    return f;
}

// A negative value takes the second section without a minus sign, as that section brings its own
// marking: -5 with "0;(0)" gives (5). If that section is absent or empty, the first is used with a
// minus. The section is picked before rounding, so -0.4 there gives (0).
QString format(const Decimal &value, const QString &fmt)
{
    if (fmt.isEmpty())
        return plainText(value);
    const QStringList sections = splitSections(fmt);
    QString chosen = sections.at(0);
    bool showSign = value.negative;
    if (value.negative && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        chosen = sections.at(1);
        showSign = false;
    } else if (isZero(value) && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        chosen = sections.at(2);
    }
    const FormatSection f = parseSection(chosen);
    Decimal v = value;
    // Percent and thousands only move the scale, so both are exact: 0.125 with "0.0%" has its
    // scale lowered by 2 and prints as 12.5%.
    if (f.percent)
        v.scale -= 2;
    v.scale += 3LL * f.thousandsScale;

    const int places = int(f.fracPlaces.size());
    // Printing rounds half away from zero, while convert() rounds half to even: 2.5 prints as 3
    // with "0" but reads as 2 in SP_ToInt.
    const std::optional<QByteArray> rounded = scaledDigits(v, places, false, 1000);
    QByteArray digits = rounded ? *rounded : QByteArray();
    const bool roundsToZero = digits.isEmpty();
    // Fills the decimals from the left so the cut falls right: 0.05 at 2 places has digits "5",
    // which become "05". The whole part is then empty, and only a '0' place puts a zero there.
    if (digits.size() < places)
        digits = QByteArray(places - int(digits.size()), '0') + digits;
    QString intPart = QString::fromLatin1(digits.left(digits.size() - places));
    QString frac = QString::fromLatin1(digits.mid(digits.size() - places));

    const int minDigits = int(f.intPlaces.count(QLatin1Char('0')));
    if (intPart.size() < minDigits)
        intPart = QString(minDigits - intPart.size(), QLatin1Char('0')) + intPart;
    // Works from the right, so a comma put in never moves the places still to come: 1234567 gets
    // one at 4, then at 1.
    if (f.grouping)
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, QLatin1Char(','));
    // Only zeros under a '#' go, and the first '0' place stops it: with "0.0##" 1.5 prints as 1.5
    // and 2 as 2.0. The point itself stays, so 2 with "0.##" gives "2.".
    for (int i = places - 1; i >= 0 && f.fracPlaces.at(i) == QLatin1Char('#') && frac.endsWith(QLatin1Char('0')); --i)
        frac.chop(1);

    QString out = f.prefix + intPart;
    if (f.point)
        out += QLatin1Char('.') + frac;
    out += f.suffix;
    // A value that rounds to nothing shows no minus sign.
    if (showSign && !roundsToZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

// The width is the character count of the format string itself, with its quotes and further
// sections counted in: 5 with "#,##0" gets four blanks. A longer number is not cut.
QString padLeft(const QString &text, const QString &fmt)
{
    if (text.size() >= fmt.size())
        return text;
    return QString(fmt.size() - text.size(), QLatin1Char(' ')) + text;
}

} // namespace

qint16 SP_ToInt(const QString &text)
{
    return qint16(convert(text, 0, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

qint32 SP_ToLong(const QString &text)
{
    return qint32(convert(text, 0, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Four decimals are kept: "1.23456" gives 12346, and "1.00005", exactly half-way, goes to the even
// 10000.
Currency SP_ToCurrency(const QString &text)
{
    return convert(text, 4, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

namespace textutil {

QString formatNumber(long long value, const QString &fmt) { return format(fromInteger(value, 0), fmt); }
QString formatNumber(double value, const QString &fmt) { return format(fromDouble(value), fmt); }
QString formatCurrency(Currency value, const QString &fmt) { return format(fromInteger(value, 4), fmt); }
QString currencyText(Currency value) { return plainText(fromInteger(value, 4)); }

namespace {

// The two strings are matched by position, so they need the same length and order; a letter added
// to one needs its partner at the same index in the other.
const QString kHalfKana = QStringLiteral("｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ");
const QString kFullKana = QStringLiteral("。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜");

// In Unicode the voiced letter follows its plain one directly, except for ウ, whose voiced form is
// U+30F4. The small ッ (U+30C3) sits inside the range and is left out. The ranges also cover voiced
// letters, but the callers pass only letters of kFullKana, which holds plain ones.
bool takesVoicing(QChar full) // カ..ト, ハ..ホ, ウ
{
    const ushort u = full.unicode();
    return (u >= 0x30AB && u <= 0x30C8 && u != 0x30C3) || (u >= 0x30CF && u <= 0x30DB) || u == 0x30A6;
}

} // namespace

QString toFullWidth(const QString &text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const ushort u = c.unicode();
        if (u == 0x20)
            out += QChar(0x3000);
        else if (u > 0x20 && u < 0x7F)
            out += QChar(u + 0xFEE0);
        else if (const int k = int(kHalfKana.indexOf(c)); k >= 0 && u >= 0xFF61) {
            QChar full = kFullKana[k];
            // A sound mark is merged into the letter before it, and the extra ++i uses it up, so
            // ｶﾞ gives the one letter ガ and the text gets shorter. A mark that does not suit its
            // letter is converted by itself in the next round: ｱﾞ gives ア゛.
            if (i + 1 < text.size() && takesVoicing(full)) {
                const ushort next = text[i + 1].unicode();
                if (next == 0xFF9E) { // ﾞ
                    full = full.unicode() == 0x30A6 ? QChar(0x30F4) : QChar(full.unicode() + 1);
                    ++i;
                } else if (next == 0xFF9F && full.unicode() >= 0x30CF && full.unicode() <= 0x30DB) { // ﾟ
                    full = QChar(full.unicode() + 2);
                    ++i;
                }
            }
            out += full;
        } else
            out += c;
    }
    return out;
}

QString toHalfWidth(const QString &text)
{
    // Built once, on the first call. Voiced letters map to two characters, so the result can be
    // longer than the input.
    static const QHash<QChar, QString> kana = [] {
        QHash<QChar, QString> m;
        for (int k = 0; k < kFullKana.size(); ++k) {
            const QChar full = kFullKana[k];
            m.insert(full, QString(kHalfKana[k]));
            // ウ is left out because the code after it is ェ, whose own entry would be overwritten;
            // its voiced form is added after the loop.
            if (takesVoicing(full) && full.unicode() != 0x30A6)
                m.insert(QChar(full.unicode() + 1), QString(kHalfKana[k]) + QChar(0xFF9E));
            if (full.unicode() >= 0x30CF && full.unicode() <= 0x30DB && takesVoicing(full))
                m.insert(QChar(full.unicode() + 2), QString(kHalfKana[k]) + QChar(0xFF9F));
        }
        m.insert(QChar(0x30F4), QStringLiteral("ｳﾞ"));
        return m;
    }();
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == 0x3000)
            out += QLatin1Char(' ');
        else if (u >= 0xFF01 && u <= 0xFF5E)
            out += QChar(u - 0xFEE0);
        else if (const auto it = kana.constFind(c); it != kana.constEnd())
            out += *it;
        else
            out += c;
    }
    return out;
}


} // namespace textutil

// With only the long long and double overloads an int or long argument would be ambiguous, so
// these two pass it on as a long long.
QString SP_FormatRight(int value, const QString &fmt) { return SP_FormatRight(static_cast<long long>(value), fmt); }
QString SP_FormatRight(long value, const QString &fmt) { return SP_FormatRight(static_cast<long long>(value), fmt); }
QString SP_FormatRight(long long value, const QString &fmt) { return padLeft(textutil::formatNumber(value, fmt), fmt); }
QString SP_FormatRight(double value, const QString &fmt) { return padLeft(textutil::formatNumber(value, fmt), fmt); }
// Reads the integer as 1/10000 units: 15000 prints as 1.5 with "0.0", where SP_FormatRight would
// print 15000.0.
QString SP_FormatRightCurrency(Currency value, const QString &fmt) { return padLeft(textutil::formatCurrency(value, fmt), fmt); }

// Returns the message to show, or an empty string when the range passes. A bound that reads as 0
// counts as open: "" to "5" passes, "7" to "5" is refused, and "0" to "0" asks for a range.
QString SP_CheckRange(const QString &from, const QString &to)
{
    const QString askForRange = QStringLiteral("範囲を指定してください");
    if (SP_TrimAll(from).isEmpty() && SP_TrimAll(to).isEmpty())
        return askForRange;
    const Currency f = SP_ToCurrency(from);
    const Currency t = SP_ToCurrency(to);
    if (f == 0 && t == 0)
        return askForRange;
    if (f != 0 && t != 0 && f > t)
        return QStringLiteral("範囲の指定が間違っています。");
    return QString();
}

// ---- Paired arrays ----

namespace {

// Sorts copies, and only the first n pairs; n is cut to the shorter list and the rest stays in
// place. Keys compare by character code, so "10" comes before "9". Equal keys can change their
// order: B, B, A with values 1, 2, 3 gives A, B, B with 3, 2, 1. The comparisons grow with the
// square of n.
SortedPairs exchangeSort(const QStringList &keys, const QStringList &values, int n, bool ascending)
{
    SortedPairs r{keys, values};
    n = qMin(n, int(qMin(keys.size(), values.size())));
    for (int i = 0; i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const int c = QString::compare(r.keys.at(i), r.keys.at(j), Qt::CaseSensitive);
            if (ascending ? c > 0 : c < 0) {
                r.keys.swapItemsAt(i, j);
                r.values.swapItemsAt(i, j);
            }
        }
    }
    return r;
}

} // namespace

SortedPairs SP_SortPairsAscending(const QStringList &keys, const QStringList &values, int n)
{
    return exchangeSort(keys, values, n, true);
}

SortedPairs SP_SortPairsDescending(const QStringList &keys, const QStringList &values, int n)
{
    return exchangeSort(keys, values, n, false);
}
