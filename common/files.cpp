/*
 * Checks paths before they are used, splits and builds them, lists folders, runs the save and open
 * dialogs, and keeps what the program creates closed to other accounts. The dialog wrappers fill a
 * Request and hand it to filedialog::run, which passes it to the installed runner or, when there
 * is none, to runQtDialog; the answer comes back as one text that SP_SplitPath takes apart. The
 * runner and the umask remembered from before keepNewFilesPrivate are static state shared by the
 * whole process. A runner therefore has to be installed before the dialog call it is meant to
 * answer, and keepNewFilesPrivate has to run before the files it is meant to protect are created.
 */
#include "common/files.h"
#include "common/context.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/trim.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/statvfs.h>

// ---- Tests of files and names --------------------------------------------

namespace {

// The folder a path names its file in ("." for a bare name).
QString parentFolder(const QString &path)
{
    // Works on the text alone, without asking the disk: "/data/x.txt" gives "/data", "x.txt" gives
    // "." and "/x.txt" gives "/", since cutting at the slash would leave an empty text there.
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

} // namespace

// Gives the verdict without any message box, so SP_CheckFileName can use it silently while
// SP_TestOpenFile shows the reason. An existing file is opened for reading and closed again; its
// contents are not touched.
OpenTest testOpenFile(const QString &path)
{
    if (path.isEmpty())
        return {QStringLiteral("NG"), QStringLiteral("ファイル名が無効です。")};
    const QFileInfo fi(path);
    if (fi.exists()) {
        if (fi.isDir())
            return {QStringLiteral("NG"), QStringLiteral("パス名が無効です。")};
        QFile f(path);
        // Cleared first so that a value left by an earlier call is not taken for the reason of
        // this failure. If the open fails without setting errno, fileErrorReason gets 0 and gives
        // the general text passed to it.
        errno = 0;
        if (f.open(QIODevice::ReadOnly)) {
            f.close();
            return {QStringLiteral("OK"), QString()};
        }
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return {QStringLiteral("NG"), QStringLiteral("書き込みできません。")};
        return {QStringLiteral("NG"), fileErrorReason(error, QStringLiteral("ファイルを開けません。"))};
    }
    // A file that is not there yet is fine, as long as its folder is.
    if (QFileInfo(parentFolder(path)).isDir())
        return {QStringLiteral("OK"), QString()};
    return {QStringLiteral("NG"), QStringLiteral("パスが見つかりません。")};
}

QString SP_TestOpenFile(const QString &path)
{
    const OpenTest t = testOpenFile(path);
    if (t.status != QLatin1String("OK"))
        msgbox::show(t.message, msgbox::Icon::None, msgbox::Buttons::Ok);
    return t.status;
}

// The rules on characters and device names look only at the part after the last "/", but the final
// test gets the whole path, so a missing folder or a file that cannot be opened also gives "NG".
QString SP_CheckFileName(const QString &path)
{
    const QString ng = QStringLiteral("NG");
    const QString name = SP_SplitPath(path).name;

    if (name.count(QLatin1Char(':')) > 1)
        return ng;
    static const QString forbidden = QStringLiteral(",*?<>|");
    for (QChar c : name)
        if (forbidden.contains(c))
            return ng;

    // Device names stay refused: such files cannot be copied to the shop's
    // other computers or opened there.
    const int dot = int(name.indexOf(QLatin1Char('.')));
    // Cut at the first point, not the last, and put in upper case: "prn.tar.gz" gives "PRN" and is
    // refused, while "PRN1.txt" gives "PRN1" and passes this test.
    const QString stem = (dot < 0 ? name : name.left(dot)).toUpper();
    // Built once, on the first call: the five fixed names, then COM0 to COM9 and LPT0 to LPT9.
    static const QStringList reserved = [] {
        QStringList r{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                      QStringLiteral("CLOCK$"), QStringLiteral("NUL")};
        for (int i = 0; i <= 9; ++i) {
            r << QStringLiteral("COM%1").arg(i);
            r << QStringLiteral("LPT%1").arg(i);
        }
        return r;
    }();
    if (reserved.contains(stem))
        return ng;

    if (name.contains(QStringLiteral(":\\\\")))
        return ng;

    return testOpenFile(path).status;
}

QString SP_EnsureFolder(const QString &mode, const QString &folder)
{
    // Asked before the mode is looked at, so an existing folder is "OK" in every mode and mkdir is
    // not tried on it. An ordinary file of that name is no folder: "CHK" gives "NG", and in other
    // modes mkdir fails on it.
    if (QFileInfo(folder).isDir())
        return QStringLiteral("OK");
    if (mode == QLatin1String("CHK"))
        return QStringLiteral("NG");
    // One level only: a missing parent is the caller's mistake and is reported.
    return QDir().mkdir(folder) ? QStringLiteral("OK") : QStringLiteral("NG");
}

// ---- Paths ----------------------------------------------------------------

SplitPathResult SP_SplitPath(const QString &path)
{
    // The slash stays with the folder, so folder + name always gives the path back: "/data/a.txt"
    // becomes "/data/" and "a.txt", and a path ending in "/" has an empty name.
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    if (slash < 0)
        return {QString(), path};
    return {path.left(slash + 1), path.mid(slash + 1)};
}

// Only the last point of the file name counts, and points in folder names do not: "/v1.2/b.tar.gz"
// gives "/v1.2/", "b.tar" and "gz". A name such as ".abc" has an empty name part and the extension
// "abc". The point itself is in neither part, so "a" and "a." give the same result.
SplitPathExtResult SP_SplitPathExt(const QString &path)
{
    const SplitPathResult s = SP_SplitPath(path);
    const int dot = int(s.name.lastIndexOf(QLatin1Char('.')));
    if (dot < 0)
        return {s.folder, s.name, QString()};
    return {s.folder, s.name.left(dot), s.name.mid(dot + 1)};
}

ListedFiles SP_ListFiles(const QString &pattern, int capacity)
{
    const SplitPathResult s = SP_SplitPath(pattern);
    QDir dir(s.folder.isEmpty() ? QStringLiteral(".") : s.folder);
    // Names typed or delivered in upper case ("*.DAT") must find files whatever
    // their case on this file system.
    // "*.*" means every file, with or without a point in its name.
    const QString namePattern = s.name == QLatin1String("*.*") ? QStringLiteral("*") : s.name;
    // QDir matches name filters without regard to case unless QDir::CaseSensitive is asked for.
    // QDir::Files without QDir::Hidden leaves out folders and names that begin with a point.
    const QStringList found = dir.entryList(QStringList{namePattern}, QDir::Files, QDir::Unsorted);
    QStringList names = found;
    // By character code, not by locale: the listing reads the same on every computer.
    std::sort(names.begin(), names.end());
    ListedFiles out;
    // The count is capped by ListFilesLimit but not by capacity, so a caller can see that more was
    // found than it got: 1000 matches with capacity 10 give count 900 and 10 names.
    out.count = std::min<int>(int(names.size()), ListFilesLimit);
    // The lower bound of 0 matters because mid() takes a length of -1 as "to the end"; a negative
    // capacity has to give an empty list instead.
    out.names = names.mid(0, std::max(0, std::min(out.count, capacity)));
    return out;
}

// ---- Save and open dialogs ------------------------------------------------

namespace filedialog {

namespace {
// The one runner of the process, made on first use. An empty function means the real dialog.
Runner &runner()
{
    static Runner r;
    return r;
}

// "*.PRN" matching "x.prn" too: each letter becomes a class of both cases.
QString caseless(const QString &pattern)
{
    // "*.PRN" becomes "*.[Pp][Rr][Nn]". Characters without two cases, such as digits, wildcards
    // and kana, pass through unchanged.
    QString out;
    for (QChar c : pattern) {
        if (c.isLetter() && c.toUpper() != c.toLower())
            out += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

// What the file types are called on a Japanese desktop: the description the
// system's type database has in Japanese, else "<EXT> ファイル" as a Japanese
// desktop names a type it does not know.
QString japaneseTypeName(const QFileInfo &info)
{
    // Keyed by the MIME type's name and kept for the life of the process. An empty text is stored
    // as well when no Japanese description was found, so the XML file is looked for once per type
    // and not for every row painted.
    static QHash<QString, QString> known;
    if (info.isDir())
        return QStringLiteral("ファイル フォルダー");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    auto it = known.find(type.name());
    if (it == known.end()) {
        QString comment;
        QFile xml(QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime/") + type.name() + QStringLiteral(".xml")));
        // The default type stands for "unknown", and its description would say less than the
        // file's extension, so it is left to the fallback below. A type without an XML file gives
        // an empty path, which does not open.
        if (type.isValid() && !type.isDefault() && xml.open(QIODevice::ReadOnly)) {
            QXmlStreamReader r(&xml);
            if (r.readNextStartElement() && r.name() == QLatin1String("mime-type"))
                while (comment.isEmpty() && r.readNextStartElement()) {
                    // Descriptions stand directly under the root in many languages. Any other
                    // element must be skipped whole, or the next readNextStartElement would go
                    // down into its children instead of on to its sibling.
                    if (r.name() == QLatin1String("comment") && r.attributes().value(QLatin1String("xml:lang")) == QLatin1String("ja"))
                        comment = r.readElementText().trimmed();
                    else
                        r.skipCurrentElement();
                }
        }
        it = known.insert(type.name(), comment);
    }
    if (!it->isEmpty())
        return *it;
    const QString ext = info.suffix().toUpper();
    return ext.isEmpty() ? QStringLiteral("ファイル") : ext + QStringLiteral(" ファイル");
}

// The dialog's file list in Japanese as the rest of the screen, whatever
// language the system runs in (the file model writes its sizes, types and
// dates in the system's): sizes in KB as a Japanese desktop shows them, the
// types' Japanese names, Japanese dates.
class JapaneseFileListModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // The positions of these columns in QFileSystemModel; column 0, the name, is passed through as
    // it is. widenToTheTexts uses the same numbers.
    static constexpr int SizeColumn = 1, TypeColumn = 2, DateColumn = 3;
    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // Only the displayed text of the three columns is replaced. Icons, alignment and the other
        // roles come from the source model, as does everything when that model is no
        // QFileSystemModel.
        if (role != Qt::DisplayRole || !files || index.column() < SizeColumn || index.column() > DateColumn)
            return QIdentityProxyModel::data(index, role);
        // QFileSystemModel understands only its own indexes, so the proxy's index has to be mapped
        // before size, type or date is asked for.
        const QModelIndex source = mapToSource(index);
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        if (index.column() == SizeColumn) {
            if (files->isDir(source))
                return QString();
            // Rounded up to whole KB: 1 byte and 1024 bytes both show 1 KB, 1025 bytes show 2 KB,
            // and an empty file shows 0 KB.
            return japanese.toString((files->size(source) + 1023) / 1024) + QStringLiteral(" KB");
        }
        if (index.column() == TypeColumn)
            return japaneseTypeName(files->fileInfo(source));
        const QDateTime changed = files->lastModified(source);
        return changed.isValid() ? japanese.toString(changed, QLocale::ShortFormat) : QString();
    }
};

// The side bar and the list's columns as wide as their texts: the dialog's
// own widths cut Japanese names ("コンピュ…").
void widenToTheTexts(QFileDialog &dlg)
{
    // The parts are found by the object names Qt gives them inside its own dialog. Where one is
    // not found, that adjustment is left out and the dialog keeps its own widths.
    if (auto *side = dlg.findChild<QListView *>(QStringLiteral("sidebar")))
        if (auto *split = dlg.findChild<QSplitter *>(QStringLiteral("splitter")); split && split->count() == 2) {
            int wide = 0;
            for (int i = 0; i < side->model()->rowCount(); ++i)
                wide = std::max(wide, side->fontMetrics().horizontalAdvance(side->model()->index(i, 0).data().toString()));
            wide += side->iconSize().width() + 40;
            const QList<int> sizes = split->sizes();
            // The total is at least three times the side bar, so the file list keeps two thirds or
            // more: sizes 100 and 200 with a needed width of 150 give a total of 450, split into
            // 150 and 300.
            const int all = std::max(sizes.value(0) + sizes.value(1), wide * 3);
            split->setSizes({wide, all - wide});
        }
    if (auto *tree = dlg.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        // The name column takes the space the others leave. The stretch of the last section is
        // turned off first, as the date column would otherwise compete for that space.
        QHeaderView *header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = JapaneseFileListModel::SizeColumn; c <= JapaneseFileListModel::DateColumn; ++c)
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    // Room for a name beside them.
    dlg.resize(std::max(dlg.width(), 860), std::max(dlg.height(), 480));
}

// "desc|pat;pat|desc|pat" as Qt name filters "desc (pat pat)".
QStringList qtFilters(const QString &filter)
{
    // "(*.PRN)|*.PRN|全て|*.*" gives "(*.PRN) (*.[Pp][Rr][Nn])" and "全て (*)". A last description
    // without a pattern is dropped, and an empty pattern matches everything. "*.*" has to become
    // "*", or names without a point would not be shown.
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList pats;
        for (const QString &p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            pats << (t == QLatin1String("*.*") ? QStringLiteral("*") : caseless(t));
        }
        if (pats.isEmpty())
            pats << QStringLiteral("*");
        out << parts.at(i) + QStringLiteral(" (") + pats.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}
} // namespace

QString defaultFilter()
{
    return QStringLiteral("(*.PRN)|*.PRN|(*.TXT)|*.TXT|(*.CSV)|*.CSV|(*.DAT)|*.DAT|全て|*.*");
}

void setRunner(Runner r) { runner() = std::move(r); }

std::optional<QString> runQtDialog(const Request &r)
{
    QFileDialog dlg(r.parent, r.title, r.initDir);
    // Qt's own dialog is needed for what follows: the proxy model and the search for child widgets
    // have no effect on a native one.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    tav::loadJapaneseQtTranslation(); // its buttons and labels
    dlg.setProxyModel(new JapaneseFileListModel(&dlg));
    // Hides the pattern part of each filter, so the user reads the description and not the
    // bracketed letter pairs caseless makes.
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = qtFilters(r.filter);
    if (!filters.isEmpty())
        dlg.setNameFilters(filters);
    // The suffix is added when the user types a name without an extension. Callers may give it
    // with or without the point.
    QString ext = r.defaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    if (!ext.isEmpty())
        dlg.setDefaultSuffix(ext);
    if (r.save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // The flag and Qt's option have opposite senses: without OverwritePrompt an existing file
        // is accepted with no question.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !(r.flags & OverwritePrompt));
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        // Asked before FileMustExist because the open flags may hold both; ExistingFiles already
        // requires that the chosen files exist.
        if (r.flags & AllowMultiSelect)
            dlg.setFileMode(QFileDialog::ExistingFiles);
        else if (r.flags & FileMustExist)
            dlg.setFileMode(QFileDialog::ExistingFile);
        else
            dlg.setFileMode(QFileDialog::AnyFile);
    }
    if (!r.fileName.isEmpty())
        dlg.selectFile(r.fileName);
    widenToTheTexts(dlg);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dlg.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    if (chosen.size() == 1)
        return chosen.first();
    // Several files: the folder, then each name, separated by NUL characters.
    QString text = SP_SplitPath(chosen.first()).folder;
    // The folder goes without its last "/", except for the root, where nothing would be left.
    // Choosing /data/a.txt and /data/b.txt gives "/data", NUL, "a.txt", NUL, "b.txt";
    // SP_ChooseFilesToList puts the slash back.
    if (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    for (const QString &c : chosen)
        text += QChar(0) + SP_SplitPath(c).name;
    return text;
}

Recorder::Recorder()
{
    // The runner holds a pointer to this object, so the Recorder must stay where it was made until
    // its destructor takes the runner out. The request is recorded before the answer is looked up,
    // so a cancelled dialog is recorded too.
    setRunner([this](const Request &r) -> std::optional<QString> {
        requests << r;
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    });
}

// Goes back to the real dialog, not to a runner that was set before the Recorder was made.
Recorder::~Recorder() { setRunner(Runner()); }

std::optional<QString> run(const Request &r)
{
    if (runner())
        return runner()(r);
    return runQtDialog(r);
}

} // namespace filedialog

namespace {

using namespace filedialog;

QString patternFilter(const QString &pattern)
{
    // "*.DAT" gives "(*.DAT)|*.DAT", a single description and pattern pair in the form
    // Request::filter expects.
    return QStringLiteral("(") + pattern + QStringLiteral(")|") + pattern;
}

// The flags are separate bits, so adding them equals combining them with "|" as long as none is
// added twice.
constexpr int OpenFlags = FileMustExist + PathMustExist + LongNames + HideReadOnly + NoChangeDir;

// Shared by the dialogs that return one file. A cancelled dialog gives "NG" with both texts empty,
// so callers must look at the status before they use the folder or name.
DialogResult runSingle(bool save, QWidget *parent, const QString &initDir, const QString &fileName,
                       const QString &filter, const QString &defaultExt, int flags)
{
    Request r;
    r.save = save;
    r.title = save ? QStringLiteral("ファイル保存") : QStringLiteral("ファイル読込");
    r.filter = filter;
    r.defaultExt = defaultExt;
    r.initDir = initDir;
    r.fileName = fileName;
    r.flags = flags;
    r.parent = parent;
    const std::optional<QString> answer = filedialog::run(r);
    if (!answer)
        return {QStringLiteral("NG"), QString(), QString()};
    const SplitPathResult s = SP_SplitPath(SP_TrimAll(*answer));
    // Handles the events waiting after the dialog has closed, such as repaints. Other slots of the
    // program may therefore run before the caller gets the result.
    QCoreApplication::processEvents();
    return {QStringLiteral("OK"), s.folder, s.name};
}

} // namespace

DialogResult SP_ShowSaveDialog(QWidget *parent, const QString &initDir, const QString &fileName,
                               const QString &pattern, const QString &defaultExt)
{
    return runSingle(true, parent, initDir, fileName, patternFilter(pattern), defaultExt,
                     PathMustExist + LongNames + HideReadOnly + NoChangeDir + OverwritePrompt);
}

DialogResult SP_ShowOpenDialog(QWidget *parent, const QString &initDir, const QString &fileName,
                               const QString &pattern, const QString &defaultExt)
{
    // The pattern here is a bare one such as "*.DAT" and is made into a pair; SP_ChooseOpenFile
    // passes its filter on unchanged and so must be given whole pairs.
    return runSingle(false, parent, initDir, fileName,
                     pattern.isEmpty() ? defaultFilter() : patternFilter(pattern), defaultExt, OpenFlags);
}

DialogResult SP_ChooseOpenFile(QWidget *parent, const QString &initDir, const QString &fileName,
                               const QString &filter, const QString &defaultExt)
{
    return runSingle(false, parent, initDir, fileName, filter.isEmpty() ? defaultFilter() : filter,
                     defaultExt, OpenFlags);
}

ChooseFilesResult SP_ChooseFilesToList(QWidget *parent, QListWidget *list, const QString &initDir,
                                       const QString &fileName, const QString &pattern,
                                       const QString &defaultExt)
{
    Request r;
    r.title = QStringLiteral("ファイル読込");
    r.filter = pattern.isEmpty() ? defaultFilter() : patternFilter(pattern);
    r.defaultExt = defaultExt;
    r.initDir = initDir;
    r.fileName = fileName;
    r.flags = OpenFlags + AllowMultiSelect + Explorer;
    r.parent = parent;
    ChooseFilesResult out;
    const std::optional<QString> answer = filedialog::run(r);
    if (!answer) {
        out.status = QStringLiteral("NG");
        return out;
    }
    out.fileText = SP_TrimAll(*answer);
    // A NUL character is the sign that several files were chosen; a single choice comes as a full
    // path without one.
    if (!out.fileText.contains(QChar(0))) {
        out.added << out.fileText;
        const SplitPathResult s = SP_SplitPath(out.fileText);
        out.folder = s.folder;
        out.fileName = s.name;
    } else {
        // The first piece is the folder and the rest are names, so the loop starts at 1: "/data",
        // "a.txt" and "b.txt" add "/data/a.txt" and "/data/b.txt". In this case fileName stays
        // empty, and callers have to use added.
        const QStringList pieces = out.fileText.split(QChar(0));
        out.folder = pieces.first();
        if (!out.folder.endsWith(QLatin1Char('/')))
            out.folder += QLatin1Char('/');
        for (int i = 1; i < pieces.size(); ++i)
            if (!pieces.at(i).isEmpty())
                out.added << out.folder + pieces.at(i);
    }
    if (list)
        list->addItems(out.added);
    out.status = QStringLiteral("OK");
    QCoreApplication::processEvents();
    return out;
}

// ---- Reasons of failures ---------------------------------------------------

QString fileErrorReason(int error, const QString &otherwise)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("フォルダまたはファイルが見つかりません");
    case EACCES:
    case EPERM:
        return QStringLiteral("フォルダに書き込む権限がありません");
    case EROFS:
        return QStringLiteral("ディスクが書き込み禁止になっています");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクに空きがありません");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("ファイルが他のプログラムで使用中です");
    case ENOTEMPTY:
    case EEXIST:
        return QStringLiteral("同じ名前のフォルダが既にあります");
    case ENOTDIR:
        return QStringLiteral("フォルダの場所に同じ名前のファイルがあります");
    case EISDIR:
        return QStringLiteral("ファイルの場所に同じ名前のフォルダがあります");
    case EXDEV:
        return QStringLiteral("別のディスクへは移せません");
    case EIO:
        return QStringLiteral("ディスクの読み書きができません");
    case ENAMETOOLONG:
        return QStringLiteral("パス名が長すぎます");
    // Also reached with 0, when no errno was kept, so the caller's text has to make sense without
    // a known cause.
    default:
        return otherwise;
    }
}

int diskFullError(const QString &folder)
{
    // Gives 0 also when the folder is empty text or cannot be asked about, so 0 means "not known
    // to be full" rather than "has room".
    struct statvfs fs;
    if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return 0;
    // f_bavail counts the blocks ordinary accounts may use, so the disk counts as full even while
    // a reserve for root is left. Some file systems do not count files and report a total of 0;
    // there a free count of 0 says nothing, hence the test of f_files.
    return fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0) ? ENOSPC : 0;
}

// ---- Campaign files ---------------------------------------------------------

QString SP_DmConditionFilePath(const QString &number)
{
    // The folder text must already end with "/", as nothing is put between it and the name. The
    // number is used as given, without padding: "00012" gives "DM00012.SYS". The functions below
    // follow the same rule.
    return tav::ctx().paths.dmConditionFolder + QStringLiteral("DM") + number + QStringLiteral(".SYS");
}

QString SP_DmTargetFilePath(const QString &number)
{
    return tav::ctx().paths.dmTargetFolder + QStringLiteral("DM") + number + QStringLiteral(".DAT");
}

QString SP_MailConditionFilePath(const QString &number)
{
    return tav::ctx().paths.mailConditionFolder + QStringLiteral("EM") + number + QStringLiteral(".SYS");
}

QString SP_MailTargetFilePath(const QString &number)
{
    return tav::ctx().paths.mailTargetFolder + QStringLiteral("EM") + number + QStringLiteral(".DAT");
}

QString SP_MailBodyFilePath(const QString &number)
{
    return tav::ctx().paths.mailBodyFolder + QStringLiteral("HN") + number + QStringLiteral(".TXT");
}

QString SP_AnalysisTargetFilePath(const QString &number, CampaignKind kind)
{
    // Both kinds use the same file name, "BUN00012.EXF" for "00012"; only the folder tells them
    // apart.
    const tav::DerivedPaths &p = tav::ctx().paths;
    return (kind == CampaignKind::Mail ? p.mailTargetFolder : p.dmTargetFolder) + QStringLiteral("BUN") +
           number + QStringLiteral(".EXF");
}

QString SP_AnalysisPackKind(const QString &heading)
{
    // The prefix is exactly six characters long, with the full-width colon as the sixth, so the
    // number must change together with the text.
    return heading.left(6) == QStringLiteral("分析パック：") ? QStringLiteral("BUN") : QString();
}

namespace {
std::optional<mode_t> &umaskBeforePrivate()
{
    // Empty until keepNewFilesPrivate has run; startingUmask tells by this whether the umask was
    // changed.
    static std::optional<mode_t> before;
    return before;
}
} // namespace

void keepNewFilesPrivate()
{
    // The umask can be read only by setting a new one, so each reader here sets 0 and puts the
    // wanted value in place at once.
    const mode_t old = ::umask(0);
    ::umask(old | S_IRWXO);
    // A second call must not record the already widened mask as the user's. Starting from 022, the
    // first call records 022 and sets 027; the next finds 027, which already holds all the bits
    // for others, and leaves 022 in place. If the umask was loosened in between, the new value is
    // recorded.
    if (!umaskBeforePrivate() || (old | S_IRWXO) != old)
        umaskBeforePrivate() = old;
    // A write past the size this account may write fails and is told, where
    // the system would end the program without a word; caught rather than
    // ignored, so the programs this one starts get the system's way back.
    std::signal(SIGXFSZ, [](int) {});
}

mode_t startingUmask()
{
    if (umaskBeforePrivate())
        return *umaskBeforePrivate();
    const mode_t now = ::umask(0);
    ::umask(now);
    return now;
}

int privateMode(int mode)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022, 0666 becomes 0640 and 0777 becomes 0750. Bits above the low nine are
    // dropped.
    return mode & 0777 & ~int(mask) & ~int(S_IRWXO);
}

bool makePrivate(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // lstat looks at the link itself and not at its target. This matters because chmod follows
    // links and would change a file that may lie outside the folder.
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return true;
    bool ok = true;
    // Owner, group and special bits stay as they are, and chmod is called only when others have
    // some permission. After a failure the work goes on, so as much as possible is closed and the
    // result still tells of it.
    if ((st.st_mode & S_IRWXO) != 0 && ::chmod(native.constData(), st.st_mode & 07777 & ~S_IRWXO) != 0)
        ok = false;
    if (S_ISDIR(st.st_mode)) {
        // Hidden takes in names that begin with a point. Without NoDotAndDotDot the recursion
        // would climb into the parent folder and never come to an end.
        const QFileInfoList entries =
            QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // The recursive call stands before "&& ok" so that it runs for each entry even after an
        // earlier one has failed.
        for (const QFileInfo &e : entries)
            ok = makePrivate(e.absoluteFilePath()) && ok;
    }
    return ok;
}
