#include "common/testsupport/testsupport.h"
#include "common/codec.h"
#include "common/endprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavtest {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QString binDir()
{
    const QString env = qEnvironmentVariable("TAV_BIN_DIR");
    return env.isEmpty() ? QStringLiteral(TAV_BUILD_BIN_DIR) : env;
}

QByteArray sjis(const char *utf8)
{
    return codec::toSjis(QString::fromUtf8(utf8));
}

QString endMessage(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EndProgram &e) {
        return e.message().isEmpty() ? QStringLiteral("<ended>") : e.message();
    }
    return QString();
}

} // namespace tavtest
