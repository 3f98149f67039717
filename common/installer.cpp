/*
 * Builds a new installation on disk and keeps the support address in its settings folder.
 * createInstallation first refuses targets that already hold an installation, then writes a mark
 * file, the folders, the key, the settings records, the databases and the template books, and last
 * the location file. The mark stands from before the bulk of the work until after the location
 * file, so a later run can tell a broken-off attempt from a finished installation. Each step
 * returns at its first failure with a message for the user, and what was made so far stays on disk
 * for that later run.
 */
#include "common/installer.h"
#include "common/codec.h"
#include "common/files.h"
#include "common/recordfile.h"
#include "common/secrets.h"
#include "common/settings.h"
#include "common/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace installer {
namespace {

QString asFolder(const QString &path)
{
    // cleanPath drops a trailing slash, so one is put back, except for a bare "/" which keeps its
    // own. Paths built by plain joining and the folder comparisons below rely on this one form.
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath()));
    return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/');
}

Result refused(const Layout &l, const QString &why)
{
    Result r;
    r.layout = l;
    r.message = why;
    return r;
}

// Makes the folder and those above it; false with why not in error (an
// errno value, 0 where none was left: the disk is then looked at).
bool makeFolder(const QString &folder, int &error)
{
    // Cleared first, because a successful call need not reset errno and an old value would be
    // reported as the reason.
    errno = 0;
    const bool made = QDir().mkpath(folder);
    error = made ? 0 : errno;
    return made;
}

} // namespace

QString withReason(const QString &message, const QString &path, int error)
{
    // With no error code, the disk itself is asked, through the nearest folder that exists: for
    // /a/b/c/key with only /a present, the loop climbs from /a/b/c to /a. At the file system root
    // a folder is its own parent, which ends the loop. If the disk gives no reason either, the
    // message stays as it was.
    if (error == 0) {
        QString folder = QFileInfo(path).absolutePath();
        while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder)
            folder = QFileInfo(folder).absolutePath();
        error = diskFullError(folder);
    }
    return error != 0 ? message + QLatin1Char('(') + textfile::writeErrorReason(error) + QLatin1Char(')') : message;
}

// Computes paths only and touches no disk. The data folder is the root itself, so for root /srv/x
// the settings go to /srv/x/INI/ and the data to /srv/x/DATA/.
Layout layoutFor(const QString &root, const QString &programFolder)
{
    Layout l;
    l.root = asFolder(root);
    l.programFolder = asFolder(programFolder);
    l.settingsFolder = l.root + QStringLiteral("INI/");
    l.workFolder = l.root + QStringLiteral("WORK/");
    l.dataFolder = l.root;
    l.locationFile = l.programFolder + QString::fromUtf8(tav::LocationFileIni);
    return l;
}

Result createInstallation(const QString &root, const QString &programFolder,
                          const MasterDatabaseCreator &createMasterDatabase,
                          const TemplateBookWriter &writeTemplateBooks, const InstallationFinisher &finish)
{
    const Layout l = layoutFor(root, programFolder);
    const QString settingsFile = l.settingsFolder + QLatin1String(tav::SystemSettingsFileName);
    const QString keyFile = l.settingsFolder + QLatin1String(secrets::KeyFileName);
    const QString unfinishedFile = l.settingsFolder + QLatin1String(UnfinishedFileName);

    if (!QFileInfo(l.programFolder).isDir())
        return refused(l, QStringLiteral("プログラムフォルダがありません: ") + l.programFolder);
    for (const char *name : {tav::LocationFileIni, tav::LocationFileQxs})
        if (QFileInfo::exists(l.programFolder + QString::fromUtf8(name)))
            return refused(l, QStringLiteral("既にインストールされています: ") + l.programFolder +
                                  QString::fromUtf8(name));
    // The mark of an earlier run broken off: its program folder, and whether
    // that run made the root folder.
    const std::optional<QStringList> unfinished = textfile::readLines(unfinishedFile);
    // The mark holds two lines: the program folder of the earlier run, then "1" if that run found
    // no root folder, else "0".
    if (unfinished) {
        // A run that ended between its location file and the mark's removal
        // made a whole installation.
        const QString earlier = asFolder(unfinished->value(0));
        // The third line of a location file, index 2, names the settings folder. If it is this
        // one, the earlier run got as far as its last write and counts as installed.
        const QStringList location = textfile::readLines(earlier + QString::fromUtf8(tav::LocationFileIni)).value_or(QStringList());
        if (!unfinished->value(0).isEmpty() && asFolder(location.value(2)) == l.settingsFolder)
            return refused(l, QStringLiteral("既にインストールされています: ") + earlier +
                                  QString::fromUtf8(tav::LocationFileIni));
    } else {
        // Without a mark, any of these means an installation is in place. With a mark they are
        // expected leftovers, so they are not tested.
        for (const QString &p : {settingsFile, keyFile, l.workFolder, l.dataFolder + QStringLiteral("DATA/")})
            if (QFileInfo::exists(p))
                return refused(l, QStringLiteral("既にインストールされています: ") + p);
    }

    // The path goes into a record field of fixed width counted in bytes, so its encoded length
    // matters, not its number of characters. Checked before anything is created.
    if (codec::byteWidth(l.workFolder) > tav::sysrec::WorkFolderW)
        return refused(l, QStringLiteral("フォルダ名が長すぎます: ") + l.root);

    // Every folder the programs derive from the settings.
    tav::SystemSettings s;
    s.workFolder = l.workFolder;
    s.dataFolder = l.dataFolder;
    const tav::DerivedPaths d = tav::derivePaths(s, l.settingsFolder);
    const QStringList folders = {l.root,
                                 l.settingsFolder,
                                 l.workFolder,
                                 d.postalCodeFolder,
                                 d.dataSubfolder,
                                 d.dmConditionFolder,
                                 d.dmTargetFolder,
                                 d.mailConditionFolder,
                                 d.mailTargetFolder,
                                 d.mailBodyFolder,
                                 d.templateFolder,
                                 d.sendLogFolder,
                                 d.collectorLogFolder,
                                 QFileInfo(d.terminalSettingsFile).absolutePath()};
    // Must be decided before the next step, which creates the root along with the settings folder.
    // After a broken-off run the root exists in any case, so the answer comes from the mark.
    const bool newRoot = unfinished ? unfinished->value(1) == QLatin1String("1") : !QFileInfo::exists(l.root);
    if (int error = 0; !makeFolder(l.settingsFolder, error))
        return refused(l, withReason(QStringLiteral("フォルダを作成できません: ") + l.settingsFolder, l.settingsFolder, error));
    // Written as soon as its folder exists and before the key or any record, so that a failure in
    // a later step can be followed by another run.
    if (!textfile::writeLines(unfinishedFile, {l.programFolder, newRoot ? QStringLiteral("1") : QStringLiteral("0")}))
        return refused(l, textfile::failedWriteMessage(QStringLiteral("ファイルを作成できません: ") + unfinishedFile));
    for (const QString &f : folders)
        if (int error = 0; !makeFolder(f, error))
            return refused(l, withReason(QStringLiteral("フォルダを作成できません: ") + f, f, error));

    // What an unfinished run made is made again: nothing has used its key or
    // its master database yet.
    if (unfinished) {
        // The database's side files go too: SQLite would otherwise take a leftover journal or WAL
        // as belonging to the new database.
        QStringList made = {keyFile};
        for (const char *end : {"", "-journal", "-wal", "-shm"})
            made << d.masterDatabase + QLatin1String(end);
        for (const QString &f : made) {
            errno = 0;
            if (QFileInfo::exists(f) && !QFile::remove(f))
                return refused(l, withReason(QStringLiteral("ファイルを削除できません: ") + f, f, errno));
        }
    }

    // A key the disk did not take whole would lock every password away: it must read back.
    if (!secrets::createKeyFile(keyFile) || secrets::readKeyFile(keyFile).isEmpty())
        return refused(l, withReason(QStringLiteral("鍵ファイルを作成できません: ") + keyFile, keyFile));

    // The system settings record: reserved fields spaces, printing on the
    // printer, ratio bars drawn.
    using namespace tav::sysrec;
    // Number fields need an explicit 0, since two filler spaces read as a 16-bit integer give
    // 8224.
    recfile::Record sys(Length, ' ');
    sys.setInt16(DebugSwitch, 0);
    sys.setInt16(MenuCheck, 0);
    sys.setText(OutputPort, OutputPortW, QStringLiteral("LPT"));
    sys.setText(WorkFolder, WorkFolderW, l.workFolder);
    sys.setText(DataFolder, DataFolderW, l.dataFolder);
    sys.setText(CollectionDebug, CollectionDebugW, QStringLiteral("0"));
    sys.setText(GraphMode, GraphModeW, QStringLiteral("BO"));
    if (!recfile::writeRecord(settingsFile, sys, 1))
        return refused(l, withReason(QStringLiteral("ファイルを作成できません: ") + settingsFile, settingsFile,
                                     textfile::lastWriteError()));

    recfile::Record term(tav::termrec::Length, ' ');
    term.setText(tav::termrec::Kind, 1, QStringLiteral("1"));
    term.setText(tav::termrec::Option, 1, QStringLiteral("0"));
    if (!recfile::writeRecord(d.terminalSettingsFile, term, 1))
        return refused(l, withReason(QStringLiteral("ファイルを作成できません: ") + d.terminalSettingsFile,
                                     d.terminalSettingsFile, textfile::lastWriteError()));

    if (!saveSupportAddress(l.settingsFolder, QString::fromUtf8(DefaultSupportAddress)))
        return refused(l, withReason(QStringLiteral("ファイルを作成できません: ") + supportAddressPath(l.settingsFolder),
                                     supportAddressPath(l.settingsFolder), textfile::lastWriteError()));

    QString dbError;
    if (createMasterDatabase && !createMasterDatabase(d.masterDatabase, &dbError))
        return refused(l, QStringLiteral("マスタデータベースを作成できません: ") + d.masterDatabase +
                              (dbError.isEmpty() ? QString() : QStringLiteral(" (") + dbError + QLatin1Char(')')));

    QString bookError;
    if (writeTemplateBooks && !writeTemplateBooks(l.programFolder, &bookError))
        return refused(l, QStringLiteral("テンプレートブックを作成できません: ") + bookError);

    // Customer data, logins and keys are for the owner and the installation's
    // group only. A root folder that was there before keeps its own mode and
    // whatever else it holds; a file system without modes keeps its own.
    for (const QString &f : folders)
        if (newRoot || QDir::cleanPath(f) != QDir::cleanPath(l.root))
            makePrivate(f);

    // Runs while the location file is still absent, so if it fails the programs do not find the
    // installation and the mark still allows another run.
    QString finishError;
    if (finish && !finish(l, &finishError))
        return refused(l, finishError);

    // Last: the location file beside the programs, so an installation broken
    // off half-way is never found by the programs.
    if (!textfile::writeLines(l.locationFile, {QStringLiteral("[TAV]"), QStringLiteral("設定フォルダ"),
                                               l.settingsFolder}))
        return refused(l, withReason(QStringLiteral("ファイルを作成できません: ") + l.locationFile, l.locationFile,
                                     textfile::lastWriteError()));
    // If the mark stays behind, a later run for this root from another program folder follows it
    // to the location file and refuses.
    QFile::remove(unfinishedFile);

    Result r;
    r.ok = true;
    r.layout = l;
    return r;
}

QString supportAddressPath(const QString &settingsFolder)
{
    // The folder must end with "/", as the name is simply appended.
    return settingsFolder + QString::fromUtf8(SupportAddressFileName);
}

QString supportAddress(const QString &settingsFolder)
{
    // A file that cannot be read, an empty one and one whose first line is blank all lead to the
    // default address. Lines after the first are ignored.
    const QStringList lines = textfile::readLines(supportAddressPath(settingsFolder)).value_or(QStringList());
    const QString first = lines.isEmpty() ? QString() : lines.first().trimmed();
    return first.isEmpty() ? QString::fromUtf8(DefaultSupportAddress) : first;
}

bool saveSupportAddress(const QString &settingsFolder, const QString &address)
{
    return textfile::writeLines(supportAddressPath(settingsFolder), {address});
}

} // namespace installer
