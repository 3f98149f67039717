#pragma once
// The one place where program text (QString) meets the CP932 (Windows Shift-JIS)
// bytes of files, fixed-width fields and fixed-pitch print lines.
#include <QByteArray>
#include <QString>

namespace codec {

// CP932 bytes of a text. A character CP932 cannot hold becomes "?".
QByteArray toSjis(const QString &text);
// Text of CP932 bytes. A byte sequence CP932 does not define becomes U+FFFD.
QString fromSjis(const QByteArray &bytes);
// Same, stopping at the first NUL byte (fixed fields filled with NULs).
QString fromSjisField(const QByteArray &bytes);

// Width of a text in CP932 bytes (half-width 1, full-width 2).
int byteWidth(const QString &text);
// Width of one character in CP932 bytes.
int charWidth(QChar c);

// The text cut to at most n CP932 bytes; a double-byte character that would be
// split is left out (never half of one).
QString cutToBytes(const QString &text, int n);
// Exactly n CP932 bytes: the text cut as above, then filled with half-width
// spaces on the right. A split double-byte character becomes a space.
QByteArray fitBytes(const QString &text, int n);
// The text cut and filled with spaces to exactly n bytes, as a QString.
QString padRightBytes(const QString &text, int n);
// Filled with spaces on the left to n bytes (right-aligned), cut when longer.
QString padLeftBytes(const QString &text, int n);
// Part of a text by CP932 byte positions (1-based start, like MidB), whole characters only:
// a double-byte character cut at either end becomes a space.
QString midBytes(const QString &text, int start, int length);

} // namespace codec
