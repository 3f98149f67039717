#include "common/instance.h"
#include "common/filelock.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <memory>

namespace {

QHash<QString, std::shared_ptr<FileLock>> &held()
{
    static QHash<QString, std::shared_ptr<FileLock>> h;
    return h;
}

QString lockFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/tav-instances");
}

} // namespace

bool SP_IsAnotherInstanceRunning(const QString &programCode)
{
    if (held().contains(programCode))
        return false;
    QDir().mkpath(lockFolder());
    QFile::setPermissions(lockFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto lock = std::make_shared<FileLock>(lockFolder() + QLatin1Char('/') + programCode);
    if (!lock->tryLock())
        return true;
    held().insert(programCode, lock);
    return false;
}

void releaseInstanceLock(const QString &programCode)
{
    held().remove(programCode);
}
