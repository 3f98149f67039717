#include "settings/restore.h"

#include "common/archiver.h"
#include "common/recordfile.h"
#include "common/secrets.h"
#include "common/settings.h"
#include "settings/backup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <utility>

namespace restore {

namespace {

const char *const MasterInArchive = "DATA/TAV_MST.MDB";

Result failed(const QString &message)
{
    Result r;
    r.status = QStringLiteral("NG");
    r.message = message;
    return r;
}

QString notRestored() { return QStringLiteral("復元は行いませんでした。データは元のままです。"); }

bool isInUseMark(const QString &fileName)
{
    return fileName.startsWith(QLatin1Char('.')) && fileName.endsWith(QLatin1String(".inuse"));
}

// Path of file relative to folder, or empty when it lies elsewhere.
QString relativeTo(const QString &folder, const QString &file)
{
    const QString f = QDir::cleanPath(folder) + QLatin1Char('/');
    const QString p = QDir::cleanPath(file);
    return p.startsWith(f) ? p.mid(f.size()) : QString();
}

// Files that stay as they are: the settings of the running installation, its
// key, the work database (rebuilt at every start, possibly open elsewhere) and
// the hand-over files of the current session.
QSet<QString> keptNames(const Request &q)
{
    QSet<QString> kept;
    auto keep = [&](const QString &path) {
        const QString rel = relativeTo(q.dataFolder, path);
        if (!rel.isEmpty())
            kept.insert(rel.toUpper());
    };
    keep(q.settingsFolder + QLatin1String(tav::SystemSettingsFileName));
    keep(q.settingsFolder + QLatin1String(secrets::KeyFileName));
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        keep(q.workDatabase + QLatin1String(suffix));
    const QString work = QFileInfo(q.workDatabase).absolutePath() + QLatin1Char('/');
    keep(work + QStringLiteral("MENU.DAT"));
    keep(work + QStringLiteral("MODORI.DAT"));
    return kept;
}

// Moves of one restore, undone in reverse order when a step fails.
class Swap {
public:
    bool move(const QString &from, const QString &to)
    {
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (!QFile::rename(from, to))
            return false;
        m_done.append({from, to});
        return true;
    }
    void undo()
    {
        for (auto it = m_done.crbegin(); it != m_done.crend(); ++it) {
            QFile::remove(it->first);
            QFile::rename(it->second, it->first);
        }
        m_done.clear();
    }

private:
    QList<std::pair<QString, QString>> m_done;
};

} // namespace

QStringList replacedFolders()
{
    return {QStringLiteral("DATA/"), QStringLiteral("DMFR/"), QStringLiteral("DMDT/"), QStringLiteral("ELFR/"),
            QStringLiteral("ELDT/"), QStringLiteral("ELHB/"), QStringLiteral("TMPL/")};
}

QByteArray readSettingsRecord(const QString &settingsFolder)
{
    const QString path = settingsFolder + QLatin1String(tav::SystemSettingsFileName);
    if (!QFileInfo(path).isFile())
        return {};
    const auto rec = recfile::readRecord(path, tav::sysrec::Length);
    return rec ? rec->bytes() : QByteArray();
}

Result SP_RestoreChosenArchive(const Request &q)
{
    if (q.startSettingsRecord.size() != tav::sysrec::Length)
        return failed(QStringLiteral("システム設定を読み込めていません。") + QLatin1Char('\r') + notRestored());
    backup::MasterHold hold(q.masterDatabase);
    if (!hold.held())
        return failed(backup::databaseInUseMessage());

    const QString staging = q.dataFolder + QStringLiteral(".TAVR100.staging/");
    const QString aside = q.dataFolder + QStringLiteral(".TAVR100.old/");
    QDir(staging).removeRecursively();
    QDir(aside).removeRecursively();
    struct Cleanup {
        QString a, b;
        ~Cleanup() { QDir(a).removeRecursively(); QDir(b).removeRecursively(); }
    } cleanup{staging, aside};
    if (!QDir().mkpath(staging))
        return failed(QStringLiteral("作業フォルダを作成できません") + QLatin1Char('\r') + staging);

    // Read every member before anything changes.
    const UnlhaResult test = SP_RunUnlha(QStringLiteral("t ") + backup::quotedPath(q.archivePath));
    if (test.code != UnlhaOk)
        return failed(QStringLiteral("バックアップファイルが壊れているか、読み込めません。") + QLatin1Char('\r') +
                      notRestored());
    const UnlhaResult x = SP_RunUnlha(QStringLiteral("x -c ") + backup::quotedPath(q.archivePath) +
                                      QLatin1Char(' ') + backup::quotedPath(staging));
    if (x.code != UnlhaOk)
        return failed(QStringLiteral("バックアップファイルを展開できません。") + QLatin1Char('\r') + x.message +
                      QLatin1Char('\r') + notRestored());

    // Archives name their files relative to the data folder; the start-up
    // program's automatic backups name them by their full path. The master
    // database shows where the data folder begins.
    QString root;
    QDirIterator it(staging, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = relativeTo(staging, it.next());
        if (rel.compare(QLatin1String(MasterInArchive), Qt::CaseInsensitive) == 0 ||
            rel.endsWith(QLatin1Char('/') + QLatin1String(MasterInArchive), Qt::CaseInsensitive)) {
            const QString candidate = staging + rel.left(rel.size() - int(qstrlen(MasterInArchive)));
            if (root.isEmpty() || candidate.size() < root.size())
                root = candidate;
        }
    }
    if (root.isEmpty())
        return failed(QStringLiteral("このファイルにはお客様データがありません。") + QLatin1Char('\r') +
                      notRestored());

    const QSet<QString> kept = keptNames(q);
    QStringList incoming;
    QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString rel = relativeTo(root, path);
        if (isInUseMark(QFileInfo(path).fileName()) || kept.contains(rel.toUpper()))
            continue;
        incoming.append(rel);
    }

    Swap swap;
    // The main data folders lose the files the archive did not have.
    for (const QString &folder : replacedFolders()) {
        const QDir d(q.dataFolder + folder);
        if (!d.exists())
            continue;
        for (const QFileInfo &f : d.entryInfoList(QDir::Files | QDir::Hidden)) {
            if (isInUseMark(f.fileName()))
                continue;
            if (!swap.move(f.absoluteFilePath(), aside + folder + f.fileName())) {
                swap.undo();
                return failed(QStringLiteral("使用中のファイルがあるため復元できません") + QLatin1Char('\r') +
                              f.absoluteFilePath() + QLatin1Char('\r') + notRestored());
            }
        }
    }
    Result r;
    for (const QString &rel : incoming) {
        const QString target = q.dataFolder + rel;
        bool ok = true;
        if (QFileInfo::exists(target))
            ok = swap.move(target, aside + rel);
        ok = ok && swap.move(root + rel, target);
        if (!ok) {
            swap.undo();
            return failed(QStringLiteral("ファイルを戻せないため復元できません") + QLatin1Char('\r') + target +
                          QLatin1Char('\r') + notRestored());
        }
        r.restored.append(rel);
    }

    // The installation keeps the settings it runs with now.
    const QString settingsFile = q.settingsFolder + QLatin1String(tav::SystemSettingsFileName);
    if (!recfile::writeRecord(settingsFile, recfile::Record(q.startSettingsRecord), 1)) {
        swap.undo();
        return failed(QStringLiteral("システム設定ファイルを書き込めません") + QLatin1Char('\r') + settingsFile +
                      QLatin1Char('\r') + notRestored());
    }
    r.status = QStringLiteral("OK");
    return r;
}

QString confirmationText(const QString &listLine)
{
    return listLine + QLatin1Char('\r') + QStringLiteral("が対象です。よろしいですか");
}

QString completionMessage() { return QStringLiteral("復元が終了しました。ルモを再起動してください"); }

QString noArchiveMessage()
{
    return QStringLiteral("そのドライブのには") + QLatin1Char('\r') + QStringLiteral("バックアップデータはありません");
}

QString noChoiceMessage() { return QStringLiteral("復元するファイルを指定して下さい"); }

} // namespace restore
