/*
 * Runs LHA command lines inside the program. SP_RunUnlha splits the line into words, reads the
 * switches, then passes the work to the lha functions and turns their outcome into an UnlhaResult.
 * For "a", a Collector first turns the file patterns into one list of entries, which is written in
 * a single call. SP_AutoBackupArchive builds its command as text and sends it through the same
 * parser, so its quoting must match what splitUnlhaCommandLine understands.
 */
#include "common/archiver.h"

#include "common/filelock.h"
#include "common/lha.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

UnlhaResult fail(int code, const QString &message)
{
    UnlhaResult r;
    r.code = code;
    r.status = QStringLiteral("NG");
    r.message = message;
    return r;
}

UnlhaResult success(const QStringList &members)
{
    UnlhaResult r;
    r.code = UnlhaOk;
    r.status = QStringLiteral("OK");
    r.members = members;
    return r;
}

QString toSlashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool hasWildcard(const QString &s)
{
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

// noTimeCheck matters only to extraction, where it becomes the overwrite option; the Collector
// reads the other two.
struct Switches {
    bool recurse = false;
    bool paths = false;
    bool noTimeCheck = false;
};

// One Collector serves all patterns of a command, so m_seen also catches files matched by two
// overlapping patterns.
class Collector {
public:
    Collector(const Switches &sw, const QString &base, const QString &archive)
        : m_sw(sw), m_base(base), m_archive(archive) {}

    QList<lha::WriteEntry> entries;

    // Wildcards count only in the last path part. isDir() and isFile() follow links, hence the
    // extra isSymLink() tests. A pattern that matches nothing adds nothing and reports nothing;
    // SP_RunUnlha checks the total afterwards.
    void addSpec(const QString &token)
    {
        const QString path = toSlashes(token);
        const QFileInfo fi(path);
        if (!hasWildcard(fi.fileName()) && fi.isDir() && !fi.isSymLink()) {
            walk(fi.absoluteFilePath(), QStringLiteral("*.*"));
        } else if (hasWildcard(fi.fileName())) {
            const QFileInfo dir(fi.path());
            if (dir.isDir())
                walk(dir.absoluteFilePath(), fi.fileName());
        } else if (fi.isFile() && !fi.isSymLink()) {
            addFile(fi);
        }
    }

private:
    // With base "/base", "/base/a/b.txt" is stored as "a/b.txt"; without a base it becomes
    // "base/a/b.txt". The "/" added to m_base keeps "/base2/x" from counting as inside "/base".
    QString storedName(const QString &absolute) const
    {
        const QString p = QDir::cleanPath(absolute);
        if (!m_sw.paths)
            return QFileInfo(p).fileName();
        if (!m_base.isEmpty() && p.startsWith(m_base + QLatin1Char('/')))
            return p.mid(m_base.size() + 1);
        QString s = p;
        while (s.startsWith(QLatin1Char('/')))
            s.remove(0, 1);
        return s;
    }

    void addFile(const QFileInfo &fi)
    {
        // m_archive was made absolute and cleaned in the same way, so plain text comparison works.
        // The "." test also skips neighbours such as "arc.LZH.tmp".
        const QString abs = QDir::cleanPath(fi.absoluteFilePath());
        // The archive being written is never part of itself.
        if (abs == m_archive || abs.startsWith(m_archive + QLatin1Char('.')))
            return;
        lha::WriteEntry e;
        e.sourcePath = abs;
        e.name = storedName(abs);
        // The stored name decides, not the source path: without -x, "a/x.txt" and "b/x.txt" share
        // the name "x.txt" and the first one found is kept.
        if (m_seen.contains(e.name))
            return;
        m_seen.insert(e.name);
        entries.append(e);
    }

    void walk(const QString &dir, const QString &pattern)
    {
        const QDir d(dir);
        // Sorting by name keeps the order of entries repeatable, and leaving out links here and
        // below keeps the recursion from running in circles.
        const QFileInfoList files = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
        // Lock files and in-use marks are of the programs running now, never data to keep.
        for (const QFileInfo &f : files)
            if (lha::wildcardMatch(pattern, f.fileName()) && !FileLock::isMarkName(f.fileName()))
                addFile(f);
        if (!m_sw.recurse)
            return;
        const QFileInfoList subs =
            d.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo &s : subs) {
            // The folder entry goes in before its contents, whether or not a file in it matches,
            // so empty folders are kept too.
            if (m_sw.paths) {
                lha::WriteEntry e;
                e.sourcePath = s.absoluteFilePath();
                e.name = storedName(s.absoluteFilePath());
                e.isFolder = true;
                if (!m_seen.contains(e.name)) {
                    m_seen.insert(e.name);
                    entries.append(e);
                }
            }
            // Runs even when the folder entry was there already, since this pattern may match
            // other files in it.
            walk(s.absoluteFilePath(), pattern);
        }
    }

    Switches m_sw;
    QString m_base;
    QString m_archive;
    QSet<QString> m_seen;
};

bool isFolderToken(const QString &token)
{
    return token.endsWith(QLatin1Char('/')) || token.endsWith(QLatin1Char('\\'));
}

} // namespace

// Quotes are dropped and may open or close inside a word. inWord, rather than the length of cur,
// marks a word as begun, so "" yields an empty word. An unclosed quote runs to the end of the
// line.
QStringList splitUnlhaCommandLine(const QString &commandLine)
{
    QStringList words;
    QString cur;
    bool quoted = false;
    bool inWord = false;
    for (const QChar c : commandLine) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inWord)
                words.append(cur);
            cur.clear();
            inWord = false;
        } else {
            cur.append(c);
            inWord = true;
        }
    }
    if (inWord)
        words.append(cur);
    return words;
}

// Switches may stand anywhere after the command, and the first other word is the archive. All
// words are parsed before any file is touched, so a bad switch changes nothing on disk.
UnlhaResult SP_RunUnlha(const QString &commandLine)
{
    const QStringList words = splitUnlhaCommandLine(commandLine);
    if (words.isEmpty())
        return fail(UnlhaBadCommand, QStringLiteral("コマンドラインが空です"));
    const QString command = words.first().toLower();
    Switches sw;
    QStringList args;
    for (int i = 1; i < words.size(); ++i) {
        const QString &w = words[i];
        // A lone "-" is an ordinary argument. A file name starting with "-" needs a path in front,
        // since quotes are already gone here.
        if (!w.startsWith(QLatin1Char('-')) || w.size() < 2) {
            args.append(w);
            continue;
        }
        for (int k = 1; k < w.size(); ++k) {
            const QChar c = w[k].toLower();
            if (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-'))
                continue; // levels such as -x1, -r2
            switch (c.toLatin1()) {
            case 'r': sw.recurse = true; break;
            case 'x': sw.paths = true; break;
            case 'c': sw.noTimeCheck = true; break;
            case 'l': case 'm': case 'n': case 'a': case 'p': break;
            default:
                return fail(UnlhaBadCommand, QStringLiteral("使えないスイッチです: -") + c);
            }
        }
    }
    if (args.isEmpty())
        return fail(UnlhaBadCommand, QStringLiteral("圧縮ファイルの名前がありません"));
    const QString archive = QDir::cleanPath(QFileInfo(toSlashes(args.takeFirst())).absoluteFilePath());

    if (command == QLatin1String("a")) {
        if (QFileInfo::exists(archive))
            return fail(UnlhaExists, QStringLiteral("圧縮ファイルがすでにあります: ") + archive);
        QString base;
        // Only a trailing slash makes this word the base; a folder without one is a pattern to be
        // collected.
        if (!args.isEmpty() && isFolderToken(args.first()))
            base = QDir::cleanPath(QFileInfo(toSlashes(args.takeFirst())).absoluteFilePath());
        if (args.isEmpty())
            return fail(UnlhaNoFiles, QStringLiteral("入れるファイルの指定がありません"));
        Collector collector(sw, base, archive);
        for (const QString &spec : args) {
            // A relative file pattern is taken from the base folder when there is one.
            QString path = toSlashes(spec);
            if (!base.isEmpty() && QFileInfo(path).isRelative())
                path = base + QLatin1Char('/') + path;
            collector.addSpec(path);
        }
        // With -rx, folders are collected even when no file matches, so the entry list being
        // non-empty is not enough.
        bool anyFile = false;
        for (const lha::WriteEntry &e : collector.entries)
            anyFile = anyFile || !e.isFolder;
        if (!anyFile)
            return fail(UnlhaNoFiles, QStringLiteral("指定に合うファイルがありません: ") + args.join(QLatin1Char(' ')));
        const lha::WriteResult w = lha::writeArchive(archive, collector.entries);
        if (!w.ok) {
            return fail(w.sourceFault ? UnlhaReadError : UnlhaWriteError, w.error);
        }
        QStringList names;
        for (const lha::WriteEntry &e : collector.entries)
            names.append(e.name);
        return success(names);
    }

    if (command == QLatin1String("x") || command == QLatin1String("e")) {
        QString target = QDir::currentPath();
        // An existing folder is accepted without a trailing slash, but one still to be created
        // needs it, or the word is taken as a member pattern.
        if (!args.isEmpty() && (isFolderToken(args.first()) || QFileInfo(toSlashes(args.first())).isDir()))
            target = toSlashes(args.takeFirst());
        lha::ExtractOptions opt;
        opt.keepPaths = command == QLatin1String("x") || sw.paths;
        opt.overwrite = sw.noTimeCheck;
        opt.patterns = args;
        const lha::ExtractResult x = lha::extractArchive(archive, target, opt);
        if (!x.ok) {
            // Refused names take precedence over an archive fault, and whatever is left counts as
            // a write error.
            int code = UnlhaWriteError;
            if (!x.refused.isEmpty())
                code = UnlhaRefused;
            else if (x.archiveFault)
                code = UnlhaReadError;
            UnlhaResult r = fail(code, x.error + (x.refused.isEmpty() ? QString()
                                                  : QStringLiteral(": ") + x.refused.join(QStringLiteral("、"))));
            // Unlike other failures, this one carries names: those reported as extracted before it
            // stopped.
            r.members = x.extracted;
            return r;
        }
        return success(x.extracted);
    }

    if (command == QLatin1String("l") || command == QLatin1String("t")) {
        const lha::ListResult l = lha::listArchive(archive, command == QLatin1String("t"));
        if (!l.ok)
            return fail(UnlhaReadError, l.error);
        QStringList names;
        for (const lha::Member &m : l.members)
            names.append(m.name);
        return success(names);
    }

    return fail(UnlhaBadCommand, QStringLiteral("使えないコマンドです: ") + words.first());
}

// folder must end with a separator, as prefix follows it directly. A memo "a b/c" becomes "a_b_c".
// The time goes down to seconds, so a second call within the same second with equal arguments
// gives the same path, which "a" refuses with UnlhaExists.
QString SP_BackupArchivePath(const QString &folder, const QString &prefix, const QString &memo,
                             const QDateTime &when)
{
    QString m = memo;
    m.replace(QChar(0x3000), QChar(0xFF3F)); // full-width space -> "＿"
    m.replace(QLatin1Char(' '), QLatin1Char('_'));
    for (const QChar bad : {QChar(u'/'), QChar(u'\\'), QChar(u'"'), QChar(0)})
        m.replace(bad, QLatin1Char('_'));
    return folder + prefix + when.toString(QStringLiteral("yyyyMMddHHmmss")) + m + QStringLiteral(".LZH");
}

namespace {
// Without the quotes, splitUnlhaCommandLine would cut a path at its blank.
QString quoted(const QString &path)
{
    return path.contains(QLatin1Char(' ')) ? QLatin1Char('"') + path + QLatin1Char('"') : path;
}
} // namespace

AutoBackupResult SP_AutoBackupArchive(const QString &folder, const QString &prefix,
                                      const QString &source, const QString &memo, const QDateTime &when)
{
    AutoBackupResult r;
    r.archivePath = SP_BackupArchivePath(folder, prefix, memo, when);
    // source must not end with a slash: it would be taken as the base folder, leaving no pattern
    // and giving UnlhaNoFiles.
    r.commandLine = QStringLiteral("a -rxl -n ") + quoted(r.archivePath) + QLatin1Char(' ') + quoted(source);
    const UnlhaResult u = SP_RunUnlha(r.commandLine);
    r.code = u.code;
    r.status = u.status;
    r.message = u.message;
    return r;
}
