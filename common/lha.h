#pragma once
// LHA archives (.LZH, the add-on archive .QXS): the shop's backups, restores and
// add-on installs. Reading and extracting go through liblhasa, which knows every
// method and header level; writing is our own small writer (level-2 headers,
// -lh5- compression, stored when compression does not pay).
//
// Member names are CP932 with "\", "/" or 0xFF between folders, as the Windows
// archivers wrote them; in this program they are QStrings with "/".
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace lha {

// CRC-16 of the LHA format (polynomial 0xA001, reflected, start 0).
quint16 crc16(const char *data, qint64 length, quint16 crc = 0);
inline quint16 crc16(const QByteArray &data, quint16 crc = 0) { return crc16(data.constData(), data.size(), crc); }

// -lh5- compressed stream of data (what goes after a member header), and its
// inverse through liblhasa's decoder. Exposed for the tests.
QByteArray compressLh5(const QByteArray &data);

struct Member {
    QString name;         // relative path with "/"; a folder member ends without "/"
    QByteArray rawName;   // the name bytes as stored, folders joined with "/"
    QString method;       // "-lh5-", "-lh0-", "-lhd-" ...
    qint64 size = 0;
    qint64 packedSize = 0;
    quint16 crc = 0;
    int headerLevel = 0;
    QDateTime modified;
    bool isFolder = false;
    bool isLink = false;
    int unixPerms = -1;   // -1 when the archive does not say
    QString unsafeReason; // empty when the name is safe to extract below a folder
};

// The error texts of these results are Japanese, for the shop's message boxes.
struct ListResult {
    bool ok = false;      // the whole archive could be read up to its end
    QString error;
    QList<Member> members;
};
// Lists the members. checkData also decompresses each one and checks its size
// and CRC (a full test of the archive).
ListResult listArchive(const QString &archivePath, bool checkData = false);

struct ExtractOptions {
    bool keepPaths = true;   // false: every file goes straight into the target folder
    bool overwrite = true;   // false: an existing file as new as the member is kept
    QStringList patterns;    // wildcards on the member name ("*.DAT"); empty: all
    qint64 spaceLimit = -1;  // bytes the extracted files may take at most; -1: the free space of the target's disk
};

struct ExtractResult {
    bool ok = false;         // every chosen member was extracted (or kept by the overwrite rule)
    QString error;
    QStringList extracted;   // relative names written
    QStringList kept;        // existing files left alone (overwrite false)
    QStringList refused;     // unsafe members: absolute names, "..", links in the archive or at the target
    bool archiveFault = false; // the archive itself could not be read (missing, cut short, damaged)
};
// Extracts into targetFolder. An archive with any unsafe member, a link standing
// where a member goes, or members that would not fit the free space (each, and
// all together) is refused as a whole before anything is written. Each file is
// written to a temporary name in its folder and renamed once its CRC is right.
ExtractResult extractArchive(const QString &archivePath, const QString &targetFolder,
                             const ExtractOptions &options = {});

struct WriteEntry {
    QString sourcePath;      // the file on disk; empty for a folder member
    QString name;            // name in the archive, folders joined with "/"
    bool isFolder = false;
    QByteArray rawName;      // when not empty, written as it is (tests build hostile archives)
};

struct WriteOptions {
    bool allowStore = true;  // store (-lh0-) a file that -lh5- would not make smaller
    bool forceStore = false; // store every file
    bool verify = true;      // read the written archive back and check every member
    int headerLevel = 2;     // 0 and 1 (files only, "\" between folders) for tests of old archives
};

struct WriteResult {
    bool ok = false;
    QString error;
    bool sourceFault = false; // a file to put in could not be read
    int files = 0;
    int folders = 0;
};
// Writes a new archive at archivePath through a temporary file and a rename: the
// archive appears only when every member was written (and, with verify, read
// back correctly). An existing archive of that name is replaced.
WriteResult writeArchive(const QString &archivePath, const QList<WriteEntry> &entries,
                         const WriteOptions &options = {});

// True when a member name matches a wildcard pattern of the Windows archivers:
// case-insensitive, "*" and "?", and "*.*" matching every name.
bool wildcardMatch(const QString &pattern, const QString &name);

} // namespace lha
