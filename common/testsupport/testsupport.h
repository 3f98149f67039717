#pragma once
// Small helpers shared by the tests of every subsystem.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavtest {

// Reads a whole file; empty when it cannot be read.
QByteArray readAll(const QString &path);
// Writes bytes to a file, creating its folder; false on failure.
bool writeAll(const QString &path, const QByteArray &bytes);
// Folder of the built programs (TAV_BIN_DIR from the test environment).
QString binDir();
// CP932 bytes given as a C string literal written in UTF-8.
QByteArray sjis(const char *utf8);

// Runs f and returns the message of the EndProgram it threw ("<ended>" for an
// end without a message); empty when it did not end the program.
QString endMessage(const std::function<void()> &f);

// The processes of this machine whose environment holds name=value: a test
// gives the programs it starts a value of its own, and every program they
// start in turn inherits it. The test process itself is never among them.
QList<qint64> processesWithEnvironment(const QByteArray &name, const QByteArray &value);
// Gives those processes up to ms to end on their own, then kills the ones
// left; returns "<pid> <program>" of every one that had to be killed.
QStringList endProcessesWithEnvironment(const QByteArray &name, const QByteArray &value, int ms);

} // namespace tavtest
