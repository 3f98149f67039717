#include "common/textfile.h"
#include "common/codec.h"
#include "common/filelock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

namespace textfile {

bool writeFileAtomic(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

ReplacingFile::ReplacingFile(const QString &path)
    : m_path(path), m_file(path + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid()))
{
}

ReplacingFile::~ReplacingFile() { cancelWriting(); }

bool ReplacingFile::open()
{
    m_finished = false;
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool ReplacingFile::finish()
{
    if (!m_file.isOpen())
        return false;
    const bool written = m_file.flush() && m_file.error() == QFileDevice::NoError;
    m_file.close();
    if (!written) {
        QFile::remove(m_file.fileName());
        return false;
    }
    m_finished = true;
    return true;
}

bool ReplacingFile::place()
{
    if (!m_finished)
        return false;
    m_finished = false;
    if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0) {
        QFile::remove(m_file.fileName());
        return false;
    }
    return true;
}

void ReplacingFile::cancelWriting()
{
    if (!m_file.isOpen() && !m_finished)
        return;
    m_file.close();
    m_finished = false;
    QFile::remove(m_file.fileName());
}

bool writeRebuiltFileAtomic(const QString &path, const QByteArray &bytes)
{
    ReplacingFile f(path);
    return f.open() && f.write(bytes) == bytes.size() && f.commit();
}

QList<QByteArray> splitLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    int start = 0;
    const int n = int(bytes.size());
    int i = 0;
    while (i < n) {
        char c = bytes.at(i);
        if (c == '\r' || c == '\n') {
            lines << bytes.mid(start, i - start);
            if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines << bytes.mid(start);
    return lines;
}

std::optional<QStringList> readLines(const QString &path, int maxLines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList out;
    const QList<QByteArray> lines = splitLines(f.readAll());
    for (const QByteArray &l : lines) {
        if (maxLines > 0 && out.size() >= maxLines)
            break;
        out << codec::fromSjis(l);
    }
    return out;
}

bool writeLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &l : lines) {
        bytes.append(codec::toSjis(l));
        bytes.append("\r\n");
    }
    return writeFileAtomic(path, bytes);
}

bool appendLine(const QString &path, const QString &line)
{
    FileLock lock(path);
    if (!lock.lock())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray b = codec::toSjis(line);
    b.append("\r\n");
    return f.write(b) == b.size();
}

} // namespace textfile
