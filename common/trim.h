#pragma once
// Trimming of half-width spaces, full-width spaces (U+3000) and NUL characters,
// the fill of fixed-width CP932 fields; and the file presence test.
#include <QString>

QString SP_TrimLeft(const QString &text);
QString SP_TrimRight(const QString &text);
QString SP_TrimAll(const QString &text);
// "ARI" when the file can be opened for reading, else "NAS".
QString SP_FileExists(const QString &path);
