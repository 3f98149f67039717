#pragma once
// Trimming of half-width spaces, full-width spaces (U+3000) and NUL characters,
// the fill of fixed-width CP932 fields; and the file presence test.
#include <QString>

QString SP_TrimLeft(const QString &text);
QString SP_TrimRight(const QString &text);
QString SP_TrimAll(const QString &text);
// Only leading and trailing half-width spaces: a full-width space can belong
// to a heading or a sheet name.
QString trimHalfWidthSpaces(const QString &text);
// "ARI" when the file can be opened for reading, else "NAS".
QString SP_FileExists(const QString &path);
