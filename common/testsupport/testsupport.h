#pragma once
// Small helpers shared by the tests of every subsystem.
#include <QByteArray>
#include <QString>

namespace tavtest {

// Reads a whole file; empty when it cannot be read.
QByteArray readAll(const QString &path);
// Writes bytes to a file, creating its folder; false on failure.
bool writeAll(const QString &path, const QByteArray &bytes);
// Folder of the built programs (TAV_BIN_DIR from the test environment).
QString binDir();
// CP932 bytes given as a C string literal written in UTF-8.
QByteArray sjis(const char *utf8);

} // namespace tavtest
