#pragma once
// Small helpers shared by the tests of every subsystem.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace tavtest {

// Reads a whole file; empty when it cannot be read.
QByteArray readAll(const QString &path);
// Writes bytes to a file, creating its folder; false on failure.
bool writeAll(const QString &path, const QByteArray &bytes);
// Folder of the built programs (TAV_BIN_DIR from the test environment).
QString binDir();
// CP932 bytes given as a C string literal written in UTF-8.
QByteArray sjis(const char *utf8);

// True when a message for the shop reads as Japanese: it holds Japanese text
// and no English phrase (two Latin words in a row); the names and paths it
// quotes may be Latin.
bool readsAsJapanese(const QString &message);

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

// Sets an environment variable (unsets it for a null value) until the end of
// the scope, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Makes SQLite end this process (as a kill would, nothing flushed) at one
// step of its work on a file whose name contains part: after the file was
// synced, just before it is deleted, or just after. For a forked child that
// must die at a chosen point of a commit.
enum class SqliteStep { AfterSync, BeforeDelete, AfterDelete };
void exitAtSqliteStep(SqliteStep step, const QByteArray &part);

// True where every peer the tests use must be there (CI=true, read when the
// test runs): the set-up installs them all, so a missing one is its fault.
bool peersRequired();

} // namespace tavtest

// Leaves a test whose peer (the office, dovecot, a display, a built program,
// a command-line tool, a test server) is missing: a skip on a developer's
// machine, a failure where peersRequired(), so a broken set-up cannot pass
// unnoticed. The reason may be streamed: TAV_SKIP_FOR_MISSING_PEER("no office: " << why).
#define TAV_SKIP_FOR_MISSING_PEER(reason)                                                                   \
    do {                                                                                                    \
        if (::tavtest::peersRequired())                                                                     \
            GTEST_FAIL() << "missing where every peer must be installed (CI): " << reason;                  \
        else                                                                                                \
            GTEST_SKIP() << reason;                                                                         \
    } while (false)
