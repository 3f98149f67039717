// Saving an office book: the format's checks, the trial save that finds a
// full disk before the book is replaced, and the chart names a 97-2003 book
// carries in defined names.
#include "excel/officebackend.h"

namespace excel::office {

void OfficeApplication::OfficeBook::saveAs(const QString &target, FileFormat format)
{
    // A link is followed to the book it leads to, which is saved where it
    // is; the link stays. The book is named as it was asked for.
    const QString named = QFileInfo(target).absoluteFilePath();
    const QString full = bookFileOf(target);
    const QString cannot = QStringLiteral("ブックを保存できません: ") + named;
    bool hasData = true;
    if (format == FileFormat::Csv) {
        // The office would put "?" for what CP932 cannot hold; refuse instead.
        auto active = activeSheet();
        const CellRange u = active->usedRange();
        hasData = u.rows > 0;
        if (u.rows > 0)
            for (const QVariantList &row : active->values(absoluteAddress(u)))
                for (const QVariant &v : row)
                    if (v.typeId() == QMetaType::QString &&
                        codec::fromSjis(codec::toSjis(v.toString())) != v.toString())
                        throw Error(QStringLiteral("CP932で表せない文字があります: ") + v.toString());
    }
    removeLeftoversBeside(full);
    const bool lockOurs = lockIsOwn(full);
    if (QFileInfo(full).isFile()) {
        if (const QString reason = bookRefusalReason(full, lockOurs); !reason.isEmpty()) {
            // An empty lock is what any office leaves on a disk without room:
            // it tells of no other program, and the save could not be made.
            const std::optional<FileStamp> lock = fileStamp(bookLockFile(full));
            if (lock && lock->size == 0 && reason == bookInUseByLock(bookLockFile(full)) &&
                diskTakesNoSave(QFileInfo(full).absolutePath()))
                throw Error(cannot + QLatin1Char('\r') + saveFailureReason(full, QString()));
            throw BookRefused(cannot, reason);
        }
        // A 97-2003 save over a book of another kind would convert it
        // under its old name, cut to what the older format holds. A file
        // that is no book (the office reads anything else as text) is
        // replaced as before.
        if (format == FileFormat::Excel97 && (full == path ? !isExcel97Book() : holdsAnotherKindOfBook(full)))
            throw BookRefused(cannot, notExcel97Book());
    }
    if (!lockOurs && bookHeldByAnotherOffice(full, app->m_process.profileFolder()))
        throw Error(cannot + QLatin1Char('\r') + bookInUse());
    // Written in a folder of this program's beside the target and renamed
    // from there, so a reader never sees half a book; the office's own
    // temporary files go there too, and a save cut off by a kill leaves
    // nothing but that folder, which the next save takes away.
    const QString folder = saveFolderBeside(full);
    if (const int error = makeSaveFolder(folder))
        throw Error(cannot + QLatin1Char('\r') + saveFailureReason(full, QString(), error));
    const struct FolderGone {
        QString folder;
        ~FolderGone() { QDir(folder).removeRecursively(); }
    } gone{folder};
    const QString temp = folder + QLatin1Char('/') + QFileInfo(full).fileName();
    guarded(app, [&] {
        Reference<frame::XStorable> st(doc, UNO_QUERY_THROW);
        const OUString url = ou(fileUrl(temp));
        const char *filter = format == FileFormat::Csv    ? "Text - txt - csv (StarCalc)"
                             : format == FileFormat::Xlsx ? "Calc MS Excel 2007 XML"
                             : format == FileFormat::Ods  ? "calc8"
                                                          : "MS Excel 97";
        Sequence<beans::PropertyValue> args = seq<beans::PropertyValue>(
            {prop("FilterName", Any(OUString::createFromAscii(filter))), prop("Overwrite", Any(true))});
        if (format == FileFormat::Csv) {
            // comma, double quote, MS-932, from line 1; texts quoted only when they must be
            // ... and the active sheet by its number
            const QString options = QStringLiteral("44,34,60,1,,0,false,true,true,false,false,%1").arg(activeIndex + 1);
            args = seq<beans::PropertyValue>({prop("FilterName", Any(OUString::createFromAscii(filter))),
                                              prop("FilterOptions", Any(ou(options))),
                                              prop("Overwrite", Any(true))});
        }
        // The 97-2003 format keeps the charts, not their names.
        const QStringList marks = format == FileFormat::Csv ? QStringList() : markChartNames();
        try {
            st->storeToURL(url, args);
        } catch (const io::IOException &e) {
            unmarkChartNames(marks);
            // The shop is told why in its words; the office's own text
            // (in English, naming the temporary file) helps no one there.
            throw Error(cannot + QLatin1Char('\r') +
                        saveFailureReason(full, qs(e.Message), 0, trialSize(args, format)));
        } catch (...) {
            unmarkChartNames(marks);
            throw;
        }
        unmarkChartNames(marks);
    });
    if (format == FileFormat::Excel97) {
        const QString fault = putSheetPrintSettings(temp, guarded(app, [&] { return printSettingsBySheet(); }));
        if (!fault.isEmpty()) {
            throw Error(cannot + QLatin1Char('\r') + fault);
        }
    }
    QString written = temp;
    if (format == FileFormat::Csv) {
        // A CSV of one chosen sheet comes out with the sheet's name put before the extension.
        const QString stem = temp.left(temp.lastIndexOf(QLatin1Char('.'))) + QLatin1Char('-');
        const QFileInfoList found = QDir(QFileInfo(temp).absolutePath())
                                        .entryInfoList({QFileInfo(stem).fileName() + QLatin1Char('*')},
                                                       QDir::Files | QDir::Hidden, QDir::Time);
        if (!found.isEmpty())
            written = found.first().absoluteFilePath();
    }
    // The office may report a save as done that its full temporary folder
    // cut short: the file is read back before it replaces an older book.
    const QString fault = savedBookFault(written, format, format == FileFormat::Csv ? -1 : sheetCount(), hasData);
    if (!fault.isEmpty()) {
        // A book cut short mostly means a disk ran full: the target's, or
        // the one of the office's temporary folder.
        const QString reason = diskNearlyFull(QFileInfo(full).absolutePath()) ? saveFailureReason(full, QString())
                               : diskNearlyFull(app->m_officeTemp)
                                   ? QStringLiteral("一時フォルダのディスクに空きがありません")
                                   : fault;
        throw Error(cannot + QLatin1Char('\r') + reason);
    }
    // A book saved in place keeps the file mode and group it had (the
    // owner too where this user may give it): the office makes its files
    // as its own.
    struct stat older;
    if (::stat(QFile::encodeName(full).constData(), &older) == 0) {
        const QByteArray file = QFile::encodeName(written);
        if (::chown(file.constData(), older.st_uid, older.st_gid) != 0 &&
            ::chown(file.constData(), uid_t(-1), older.st_gid) != 0) {
            // a group this user is no member of: the book gets the user's
        }
        ::chmod(file.constData(), older.st_mode & 07777);
    }
    // Another office may have opened the book while this one was writing
    // (a big book takes seconds): it is looked at again just before the
    // replace, and the book is then left to it.
    if (!lockIsOwn(full) && bookHeldByAnotherOffice(full, app->m_process.profileFolder()))
        throw Error(cannot + QLatin1Char('\r') + bookInUse());
    if (::rename(QFile::encodeName(written).constData(), QFile::encodeName(full).constData()) != 0) {
        const int error = errno;
        throw Error(cannot + QLatin1Char('\r') + saveFailureReason(full, QString(), error));
    }
    if (format != FileFormat::Csv) {
        if (full != path) // the office's lock stays beside the book it opened
            ownLock.reset();
        path = full;
        bookName = QFileInfo(named).fileName();
        readFilter = QString::fromLatin1(format == FileFormat::Xlsx ? "Calc MS Excel 2007 XML"
                                         : format == FileFormat::Ods ? "calc8"
                                                                     : "MS Excel 97");
    }
}

bool OfficeApplication::OfficeBook::holdsAnotherKindOfBook(const QString &file)
{
    const QString filter = guarded(app, [&] { return qs(app->detectedFilter(ou(fileUrl(file)))); });
    return !filter.isEmpty() && !isExcel97Filter(filter) && filter != QLatin1String("Text - txt - csv (StarCalc)");
}

bool OfficeApplication::OfficeBook::isExcel97Filter(const QString &filter)
{
    return filter == QLatin1String("MS Excel 97") || filter == QLatin1String("MS Excel 97 Vorlage/Template");
}

int OfficeApplication::OfficeBook::makeSaveFolder(const QString &folder)
{
    const QByteArray f = QFile::encodeName(folder);
    if (::mkdir(f.constData(), 0700) == 0)
        return 0;
    // One of this program's earlier saves that failed before its end.
    struct stat st;
    if (errno == EEXIST && ::lstat(f.constData(), &st) == 0 && S_ISDIR(st.st_mode) && QDir(folder).removeRecursively() &&
        ::mkdir(f.constData(), 0700) == 0)
        return 0;
    return errno ? errno : EEXIST;
}

qint64 OfficeApplication::OfficeBook::trialSize(const Sequence<beans::PropertyValue> &args, FileFormat format)
{
    if (format == FileFormat::Csv) // comes out under a name of its own
        return 0;
    const QString trial = app->m_process.profileFolder() + QStringLiteral("/trialsave");
    qint64 size = 0;
    try {
        Reference<frame::XStorable>(doc, UNO_QUERY_THROW)->storeToURL(ou(fileUrl(trial)), args);
        if (savedBookFault(trial, format).isEmpty())
            size = QFileInfo(trial).size();
    } catch (const uno::Exception &) {
    }
    QFile::remove(trial);
    return size;
}

QStringList OfficeApplication::OfficeBook::markChartNames()
{
    QStringList marks;
    Reference<sheet::XNamedRanges> names = namedRanges();
    Reference<container::XIndexAccess> ia(sdoc->getSheets(), UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < ia->getCount(); ++i) {
        Reference<sheet::XSpreadsheet> sheet(ia->getByIndex(i), UNO_QUERY_THROW);
        const QString sheetName = qs(Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
        for (const ChartShape &c : chartShapes(sheet)) {
            const QString &chart = c.name;
            const QPoint cell = cellNearest(sheet, c.position);
            const QString mark = QStringLiteral("%1%2_%3")
                                     .arg(QLatin1String(ChartMarkPrefix))
                                     .arg(marks.size() + 1)
                                     .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(chart.utf16()),
                                                                         chart.size() * 2)
                                                                  .toHex()));
            const QString content = QLatin1Char('$') + quotedSheet(sheetName) + QLatin1Char('.') +
                                    absoluteAddress(CellRange{cell.y() + 1, cell.x() + 1, 1, 1});
            if (names->hasByName(ou(mark)))
                names->removeByName(ou(mark));
            names->addNewByName(ou(mark), ou(content), table::CellAddress(0, 0, 0), 0);
            marks << mark;
        }
    }
    return marks;
}

void OfficeApplication::OfficeBook::unmarkChartNames(const QStringList &marks)
{
    Reference<sheet::XNamedRanges> names = namedRanges();
    for (const QString &m : marks)
        if (names->hasByName(ou(m)))
            names->removeByName(ou(m));
}

void OfficeApplication::OfficeBook::restoreChartNames()
{
    Reference<sheet::XNamedRanges> names = namedRanges();
    QSet<QString> claimed;
    for (const OUString &n : names->getElementNames()) {
        const QString mark = qs(n);
        if (!mark.startsWith(QLatin1String(ChartMarkPrefix)))
            continue;
        const auto where = namedRange(mark);
        unmarkChartNames({mark});
        const QByteArray hex = mark.mid(mark.indexOf(QLatin1Char('_')) + 1).toLatin1();
        const QByteArray utf16 = QByteArray::fromHex(hex);
        if (!where || utf16.isEmpty() || utf16.size() % 2)
            continue;
        const QString chart(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
        std::shared_ptr<Sheet> sh = sheet(where->sheet);
        if (!sh)
            continue;
        const Reference<sheet::XSpreadsheet> &sheet = static_cast<OfficeSheet &>(*sh).s;
        awt::Point corner;
        Reference<beans::XPropertySet>(sheet->getCellByPosition(where->range.col - 1, where->range.row - 1), UNO_QUERY_THROW)
            ->getPropertyValue("Position") >>= corner;
        QString best;
        qint64 bestDistance = 2000; // 2 cm at most
        for (const ChartShape &c : chartShapes(sheet)) {
            if (claimed.contains(where->sheet + QLatin1Char('\n') + c.name))
                continue;
            const qint64 d = std::abs(qint64(c.position.X) - corner.X) + std::abs(qint64(c.position.Y) - corner.Y);
            if (d < bestDistance) {
                bestDistance = d;
                best = c.persist;
            }
        }
        if (best.isEmpty())
            continue;
        nameChartShape(sheet, best, chart);
        claimed.insert(where->sheet + QLatin1Char('\n') + chart);
    }
}

} // namespace excel::office
