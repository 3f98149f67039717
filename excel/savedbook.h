#pragma once
// Reading a just-saved book back, independently of the office that wrote it:
// an office whose temporary folder or target disk runs full may report a save
// as done and leave a book cut off somewhere inside, which no reader can open.
// Also what the saved 97-2003 file carries beyond the office's reach (print
// quality, draft, black-and-white), and why a save failed, in the shop's words.
#include "excel/spreadsheet.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace excel {

// What is wrong with the saved file: empty when it is whole. A 97-2003 book
// must be a complete compound file whose workbook stream holds every sheet
// from its start record to its end record (and sheetCount sheets when that is
// not negative); a zipped book (.ods, .xlsx) a complete archive; a CSV file
// must be there, and not empty when hasData.
QString savedBookFault(const QByteArray &file, FileFormat format, int sheetCount = -1, bool hasData = true);
QString savedBookFault(const QString &path, FileFormat format, int sheetCount = -1, bool hasData = true);

// How a worksheet is to print where the office keeps no setting for it: the
// print quality (horizontal and vertical dots per inch), draft and
// black-and-white. A 97-2003 book holds them in each worksheet's setup record.
// A value not given stays as the office wrote it.
struct SheetPrintSettings {
    std::optional<std::pair<int, int>> quality;
    std::optional<bool> draft, blackAndWhite;
    bool isEmpty() const { return !quality && !draft && !blackAndWhite; }
    bool operator==(const SheetPrintSettings &) const = default;
};
// Every worksheet's, in the book's order, all three values given (none for a
// sheet without a setup record; no quality where the record says that no
// printer was chosen, whose resolutions mean nothing); nullopt when the file is no whole 97-2003 book.
std::optional<QList<SheetPrintSettings>> sheetPrintSettings(const QByteArray &file);
std::optional<QList<SheetPrintSettings>> sheetPrintSettings(const QString &path);
// Writes the settings into the setup records of a saved 97-2003 book in place,
// the book's sheet i (from 0) taking settings[i]; nothing of the file changes
// when no value is given. A quality given makes a record that said no printer
// was chosen a valid one. The fault, empty when done.
QString putSheetPrintSettings(const QString &path, const QList<SheetPrintSettings> &settings);

// Why a book could not be saved at path, in words a shop can act on (the disk
// is full, no permission, the file is in use, the folder is missing; a general
// reason otherwise): from the office's own diagnostic where it names a cause,
// the error number of a failed file call (0: none) and what the folder shows.
// bookBytes is the room the book takes, 0 when not known.
QString saveFailureReason(const QString &path, const QString &diagnostic, int error = 0, qint64 bookBytes = 0);
// The reason of a book that another program holds open.
QString bookInUse();
// The reason of a book held by a lock file that names no office (empty,
// cut, or not an office's): the lock is named, for the user to look at.
QString bookInUseByLock(const QString &lockPath);
// The reason of a file that is no 97-2003 book, whatever its name says.
QString notExcel97Book();
// The reason of a book that has other names (hard links), which a saved
// book put in its place would leave with the older one.
QString bookHasOtherNames();
// True when the disk of folder has too little room left for any book (1 MiB),
// or too few files left for a save (its folder, the book and the office's own
// files there).
bool diskNearlyFull(const QString &folder);
// True when the disk of folder takes no save at all: hardly a byte, or too
// few files left for one.
bool diskTakesNoSave(const QString &folder);

// What a file is as it stands: the same file unchanged since, or another one.
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = 0, changed = 0; // status change time, in nanoseconds
    bool operator==(const FileStamp &) const = default;
};
// nullopt when there is no such file.
std::optional<FileStamp> fileStamp(const QString &path);

// The file a book's path stands for: a symbolic link is followed to the book
// it leads to (the link stays and the book is saved where it is); the
// absolute path otherwise.
QString bookFileOf(const QString &path);

} // namespace excel
