#pragma once
// Text and number routines every program uses: CP932 byte widths of list
// columns and print lines, conversions of typed numbers that never fail,
// right-aligned number formats, range checks, paired sorts and line splitting.
// Widths are counted in CP932 bytes through common/codec.h.
#include <QString>
#include <QStringList>
#include <QtGlobal>

// ---- Text ----

// Length of the text in CP932 bytes (half-width 1, full-width 2).
int SP_ByteLength(const QString &text);
// The text with half-width spaces appended up to width bytes; a text already
// that wide or wider comes back unchanged (never cut).
QString SP_PadToByteWidth(const QString &text, int width);
// The text padded or cut to exactly width bytes for a list column. A cut text
// ends at the character that reaches the width, or at the one that reaches
// width - 1 followed by one space (the column is closed rather than risk half
// of a double-byte character).
QString SP_FitToByteWidth(const QString &text, int width);
// The piece of the text from byte position start (1-based) for length bytes,
// to the end when length is negative. A double-byte character cut at either
// edge becomes a space.
QString SP_MidBytes(const QString &text, int start, int length = -1);
// The lines of a text, numbered from 0. Lines end at CR LF, a lone CR or a lone
// LF; each line loses its trailing blanks (half-width and full-width spaces,
// NUL) and keeps its leading ones. Empty lines count; no empty line follows a
// final line end.
QStringList SP_SplitLines(const QString &text);
// The text with every control character (CR, LF, tab, NUL, the C1 controls,
// the line and paragraph separators) as a half-width blank: a stored value
// written into one line of a list file can never start a line of its own.
QString SP_BlankControlCharacters(const QString &text);

// ---- Numbers ----

// A currency value: a 64-bit integer in ten-thousandths (four decimal places).
using Currency = qint64;
inline constexpr Currency kCurrencyScale = 10000;

// Conversions of typed or stored text. They never fail: empty text, letters and
// values out of range give 0. Accepted: blanks around, a leading sign or
// parentheses for a negative, a yen sign, thousands commas, a decimal point and
// an exponent; full-width digits and signs count as their half-width forms.
// Fractions round to the nearest whole number, a half to the even one
// ("2.5" gives 2, "3.5" gives 4); currency rounds the same way at four places.
qint16 SP_ToInt(const QString &text);
qint32 SP_ToLong(const QString &text);
Currency SP_ToCurrency(const QString &text);

// The value formatted with a number format ("##", "#,##0", "###,###", "0.00",
// ...) and padded on the left with half-width spaces to the format's length in
// characters; a longer result comes back unchanged. "#" shows a digit or
// nothing (zero with "###" is all spaces), "0" always a digit, "," groups
// thousands, a negative value gets a leading "-".
QString SP_FormatRight(int value, const QString &format);
QString SP_FormatRight(long value, const QString &format);
QString SP_FormatRight(long long value, const QString &format);
QString SP_FormatRight(double value, const QString &format);
QString SP_FormatRightCurrency(Currency value, const QString &format);

// "" when the from-to range is acceptable, else the message to show.
QString SP_CheckRange(const QString &from, const QString &to);

// ---- Paired arrays ----

struct SortedPairs {
    QStringList keys;
    QStringList values;
};
// The first n elements (index 0 to n - 1) of both lists sorted by the keys,
// which compare by character code (case- and width-sensitive). Elements after n
// keep their places. The order of equal keys is that of the exchange sort the
// shop's lists have always shown.
SortedPairs SP_SortPairsAscending(const QStringList &keys, const QStringList &values, int n);
SortedPairs SP_SortPairsDescending(const QStringList &keys, const QStringList &values, int n);

namespace textutil {

// Full-width form of a text, as the shop's files keep names: ASCII letters,
// digits and signs in full width, the half-width space as "　", half-width
// katakana as full-width katakana with their voiced and semi-voiced marks
// joined ("ｶﾞ" -> "ガ", "ｳﾞ" -> "ヴ"). Everything else stays.
QString toFullWidth(const QString &text);
// Half-width form: the reverse, voiced katakana split into kana and mark.
QString toHalfWidth(const QString &text);

// The value formatted with a number format, without padding.
QString formatNumber(long long value, const QString &format);
QString formatNumber(double value, const QString &format);
QString formatCurrency(Currency value, const QString &format);
// A currency value as plain text: "1234.5", "-0.0001", "12".
QString currencyText(Currency value);

} // namespace textutil
