// The office backend: a private, invisible Calc instance per application
// object, driven through UNO. Every UNO failure comes out as excel::Error; a
// lost connection (the office died) ends the instance at once.
#include "excel/officebackend.h"

namespace excel {
namespace office {

// The first match in the order the books were opened wins, whatever its letter case, so "book1"
// finds "Book1". A miss gives null, not an error, and the active book stays as it was.
std::shared_ptr<Workbook> OfficeApplication::workbook(const QString &name)
{
    live();
    for (const auto &b : m_books)
        if (b->bookName.compare(name, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

std::shared_ptr<Workbook> OfficeApplication::activeWorkbook()
{
    // The active book is only watched, not owned: once its last owner lets go of it, lock() gives
    // null here.
    live();
    return m_active.lock();
}

QStringList OfficeApplication::workbookNames() const
{
    QStringList n;
    for (const auto &b : m_books)
        n << b->bookName;
    return n;
}

// Books are told apart by object address, not by name. Taking the entry out drops the list's share
// of ownership, which destroys the book if nobody else holds it.
void OfficeApplication::forget(OfficeBook *b)
{
    for (int i = 0; i < m_books.size(); ++i)
        if (m_books[i].get() == b) {
            m_books.removeAt(i);
            return;
        }
}

void OfficeApplication::closeAll()
{
    // The loop runs over a copy because each close() calls forget(), which takes the book out of
    // m_books. The copy also keeps every book alive until its own close() has returned.
    const auto books = m_books;
    for (const auto &b : books)
        b->close();
}

void OfficeApplication::closeBooks()
{
    // Here the list is emptied first and dispose() is called directly, so forget() is not needed.
    // The copy holds the books until their documents are closed. Dropping the blank book's folder
    // afterwards makes the next blankBook() build it again.
    const auto books = m_books;
    m_books.clear();
    for (const auto &b : books)
        b->dispose();
    if (m_blankDir)
        m_blankDir.reset();
}

std::shared_ptr<Workbook> OfficeApplication::open(const QString &path, bool readOnly)
{
    // A folder fails this test just as a missing file does, so both end here before the office is
    // asked anything.
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("ブックを開けません: ") + path);
    // A link is followed: the book it leads to is opened, its lock looked at
    // and the book saved there, and the link stays.
    const QString full = bookFileOf(path);
    // A book already open is not loaded a second time: the open gives it again.
    for (const auto &b : m_books)
        if (b->path == full) {
            // This return comes before the leftover, refusal and lock checks, so they run only for
            // a book that is really about to be loaded. Giving the book again also makes it the
            // active one.
            m_active = b;
            return b;
        }
    if (!readOnly) {
        removeLeftoversBeside(full);
        if (const QString reason = bookRefusalReason(full); !reason.isEmpty())
            throw BookRefused(QStringLiteral("ブックを開けません: ") + path, reason);
        // A book another office holds open would be replaced under it, and that
        // office would later save its older copy over ours.
        if (bookHeldByAnotherOffice(full, m_process.profileFolder()))
            throw Error(QStringLiteral("ブックを開けません: ") + path + QLatin1Char('\r') + bookInUse());
    }
    return guarded(this, [&]() -> std::shared_ptr<Workbook> {
        // The book is loaded as a model without any view: nothing of it is
        // ever painted, and painting hidden views is where the office is frail.
        const OUString url = ou(fileUrl(full));
        // The filter has to be known before the load, because the bare document model is told by
        // name which one to use. An empty answer means the file's type was not recognised.
        const OUString filter = detectedFilter(url);
        if (filter.isEmpty())
            throw Error(QStringLiteral("ブックを開けません: ") + path);
        Reference<lang::XComponent> doc(
            m_ctx->getServiceManager()->createInstanceWithContext("com.sun.star.sheet.SpreadsheetDocument", m_ctx), UNO_QUERY_THROW);
        // The lock is stamped before the load so that a change can be seen after it. With no lock
        // before and an empty one afterwards, the stamps differ and the new one is kept as ours. A
        // lock that was there already and did not change is never taken for our own.
        const QString lock = bookLockFile(full);
        const std::optional<FileStamp> lockBefore = fileStamp(lock);
        try {
            Reference<frame::XLoadable>(doc, UNO_QUERY_THROW)
                ->load(seq<beans::PropertyValue>({prop("URL", Any(url)), prop("FilterName", Any(filter)),
                                                  prop("ReadOnly", Any(readOnly)), prop("MacroExecutionMode", Any(sal_Int16(0)))}));
        } catch (const uno::Exception &) {
            // No OfficeBook owns the model yet, so it has to be disposed of here or it would stay
            // loaded in the office.
            doc->dispose();
            throw Error(QStringLiteral("ブックを開けません: ") + path);
        }
        Reference<sheet::XSpreadsheetDocument> sd(doc, UNO_QUERY);
        if (!sd.is()) {
            if (doc.is())
                doc->dispose();
            throw Error(QStringLiteral("ブックを開けません: ") + path);
        }
        auto b = std::make_shared<OfficeBook>(this, doc, QFileInfo(path).fileName(), full);
        b->readFilter = qs(filter);
        // A lock that came with the load is the one our office made (another
        // office writes its name into its lock at once, and is seen by it).
        if (const std::optional<FileStamp> lockAfter = fileStamp(lock);
            !readOnly && lockAfter && lockAfter != lockBefore &&
            (lockAfter->size == 0 || !bookHeldByAnotherOffice(full, m_process.profileFolder())))
            b->ownLock = lockAfter;
        b->restoreChartNames();
        // What the book's sheets print with beyond the office's page styles
        // stays with them, and goes into the book again when it is saved.
        if (b->isExcel97Book())
            if (const auto kept = sheetPrintSettings(full)) {
                Reference<container::XIndexAccess> ia(b->sdoc->getSheets(), UNO_QUERY_THROW);
                // The kept settings are matched to the sheets by position, and the smaller of the
                // two counts ends the loop, so a missing entry on either side is never read.
                for (sal_Int32 i = 0; i < std::min<sal_Int32>(ia->getCount(), sal_Int32(kept->size())); ++i) {
                    OUString style;
                    Reference<beans::XPropertySet>(ia->getByIndex(i), UNO_QUERY_THROW)->getPropertyValue("PageStyle") >>= style;
                    // They are filed under the name of the sheet's page style, not under its
                    // position.
                    b->printSettings.insert(qs(style), kept->at(i));
                }
            }
        // The book joins the list only after every step above has worked. A throw before this
        // leaves m_books and the active book unchanged.
        m_books.append(b);
        m_active = b;
        return b;
    });
}

OUString OfficeApplication::detectedFilter(const OUString &url)
{
    Reference<document::XTypeDetection> detection(
        m_ctx->getServiceManager()->createInstanceWithContext("com.sun.star.document.TypeDetection", m_ctx), UNO_QUERY_THROW);
    // The descriptor is a named variable because the detection call takes it as an in-out argument
    // and may write to it. The true lets the office look into the file's contents and not just at
    // its name.
    Sequence<beans::PropertyValue> descriptor = seq<beans::PropertyValue>({prop("URL", Any(url))});
    const OUString type = detection->queryTypeByDescriptor(descriptor, true);
    OUString filter;
    if (!type.isEmpty()) {
        Sequence<beans::PropertyValue> typeProps;
        // Detection gives only a type name. The same service, asked by that name, lists the type's
        // properties, and the filter is picked from those. It stays empty if the type is unknown
        // or names no preferred filter.
        Reference<container::XNameAccess>(detection, UNO_QUERY_THROW)->getByName(type) >>= typeProps;
        for (const beans::PropertyValue &pv : typeProps)
            if (pv.Name == "PreferredFilter")
                pv.Value >>= filter;
    }
    return filter;
}

// Gives the path of the template that add() loads, building it on first use and reusing it
// afterwards. The file itself is looked for, not just the folder, so a template that was deleted,
// or whose building broke off before the save, is built again.
QString OfficeApplication::blankBook()
{
    if (m_blankDir && QFileInfo::exists(m_blankDir->filePath(QStringLiteral("blank.ods"))))
        return m_blankDir->filePath(QStringLiteral("blank.ods"));
    m_blankDir = std::make_unique<QTemporaryDir>();
    const QString path = m_blankDir->filePath(QStringLiteral("blank.ods"));
    Reference<lang::XComponent> doc(
        m_ctx->getServiceManager()->createInstanceWithContext("com.sun.star.sheet.SpreadsheetDocument", m_ctx), UNO_QUERY_THROW);
    // A bare model has no contents or styles until initNew() has run, so it must come before the
    // style changes below.
    Reference<frame::XLoadable>(doc, UNO_QUERY_THROW)->initNew();
    // A new book of the application prints no header or footer; the office's
    // own (sheet name, "Page 1") would end up in every saved book.
    Reference<container::XNameAccess> pageStyles(
        Reference<style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
    for (const OUString &name : pageStyles->getElementNames()) {
        Reference<beans::XPropertySet> style(pageStyles->getByName(name), UNO_QUERY_THROW);
        style->setPropertyValue("HeaderIsOn", Any(false));
        style->setPropertyValue("FooterIsOn", Any(false));
    }
    // A Japanese shop's books: cells in its usual font (as this system has
    // it) and Japanese as the language, not the office's Western defaults.
    Reference<container::XNameAccess> cellStyles(
        Reference<style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("CellStyles"), UNO_QUERY_THROW);
    // Other cell styles inherit from "Default", so setting the font here reaches every cell that
    // has none of its own.
    Reference<beans::XPropertySet> cells(cellStyles->getByName("Default"), UNO_QUERY_THROW);
    setShopFace(cells);
    Reference<beans::XPropertySet> docProps(doc, UNO_QUERY_THROW);
    // The office keeps separate languages for Western and Asian text, so both are set.
    docProps->setPropertyValue("CharLocale", Any(japanese()));
    docProps->setPropertyValue("CharLocaleAsian", Any(japanese()));
    Reference<frame::XStorable>(doc, UNO_QUERY_THROW)
        ->storeToURL(ou(fileUrl(path)), seq<beans::PropertyValue>({prop("FilterName", Any(OUString("calc8")))}));
    // The template is needed only as a file: add() loads a fresh model from it each time.
    doc->dispose();
    return path;
}

std::shared_ptr<Workbook> OfficeApplication::add()
{
    return guarded(this, [&]() -> std::shared_ptr<Workbook> {
        const QString blank = blankBook();
        Reference<lang::XComponent> doc(
            m_ctx->getServiceManager()->createInstanceWithContext("com.sun.star.sheet.SpreadsheetDocument", m_ctx), UNO_QUERY_THROW);
        Reference<frame::XLoadable>(doc, UNO_QUERY_THROW)
            ->load(seq<beans::PropertyValue>({prop("URL", Any(ou(fileUrl(blank)))), prop("FilterName", Any(OUString("calc8")))}));
        // The office's own format keeps no character set of a font: the
        // cells' is given again.
        Reference<container::XNameAccess> cellStyles(
            Reference<style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("CellStyles"), UNO_QUERY_THROW);
        setShopFace(Reference<beans::XPropertySet>(cellStyles->getByName("Default"), UNO_QUERY_THROW));
        // The counter goes up before it is used, so 4 gives "Book5". The path stays empty, so
        // open() cannot mistake this book for one loaded from a file.
        auto b = std::make_shared<OfficeBook>(this, doc, QStringLiteral("Book") + QString::number(++m_untitled), QString());
        // A new book has one sheet, as the writers expect.
        Reference<container::XIndexAccess> ia(b->sdoc->getSheets(), UNO_QUERY_THROW);
        Reference<sheet::XSpreadsheets> ss = b->sdoc->getSheets();
        // Sheets go from the end, and the count is read anew each time: with three sheets, indexes
        // 2 and 1 are removed and index 0 stays.
        while (ia->getCount() > 1)
            ss->removeByName(Reference<container::XNamed>(ia->getByIndex(ia->getCount() - 1), UNO_QUERY_THROW)->getName());
        m_books.append(b);
        m_active = b;
        return b;
    });
}

int OfficeApplication::OfficeBook::sheetCount() const
{
    return guarded(app, [&] {
        return int(Reference<container::XIndexAccess>(sdoc->getSheets(), UNO_QUERY_THROW)->getCount());
    });
}

// Indexes count from 1 here and from 0 in UNO, so 1 asks for item 0. Zero, a negative index or one
// past the count gives null. Each call makes a new wrapper, so two lookups of one sheet give
// different objects over the same UNO sheet.
std::shared_ptr<Sheet> OfficeApplication::OfficeBook::sheet(int index)
{
    return guarded(app, [&]() -> std::shared_ptr<Sheet> {
        Reference<container::XIndexAccess> ia(sdoc->getSheets(), UNO_QUERY_THROW);
        if (index < 1 || index > ia->getCount())
            return nullptr;
        Reference<sheet::XSpreadsheet> s(ia->getByIndex(index - 1), UNO_QUERY_THROW);
        return std::make_shared<OfficeSheet>(app, this, s);
    });
}

// The names are walked one by one so that letter case can be ignored. No match gives null.
std::shared_ptr<Sheet> OfficeApplication::OfficeBook::sheet(const QString &name)
{
    return guarded(app, [&]() -> std::shared_ptr<Sheet> {
        Reference<container::XIndexAccess> ia(sdoc->getSheets(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < ia->getCount(); ++i) {
            Reference<sheet::XSpreadsheet> s(ia->getByIndex(i), UNO_QUERY_THROW);
            if (qs(Reference<container::XNamed>(s, UNO_QUERY_THROW)->getName()).compare(name, Qt::CaseInsensitive) == 0)
                return std::make_shared<OfficeSheet>(app, this, s);
        }
        return nullptr;
    });
}

std::shared_ptr<Sheet> OfficeApplication::OfficeBook::activeSheet()
{
    const int n = sheetCount();
    // activeIndex counts from 0 and can point past the end once there are fewer sheets. With index
    // 4 and three sheets it becomes 2, is stored so, and sheet(3) is returned.
    if (activeIndex >= n)
        activeIndex = std::max(0, n - 1);
    return sheet(activeIndex + 1);
}

std::shared_ptr<Sheet> OfficeApplication::OfficeBook::addSheet(const QString &name)
{
    return guarded(app, [&] {
        const QString n = uniqueSheetName(name);
        Reference<sheet::XSpreadsheets> ss = sdoc->getSheets();
        // The count of sheets is the position just past the last one, so the new sheet goes to the
        // end. The active sheet does not change.
        ss->insertNewByName(ou(n), sal_Int16(sheetCount()));
        return sheet(n);
    });
}

void OfficeApplication::OfficeBook::defineName(const QString &name, const QString &sheetName, const QString &range)
{
    // A bad address or an empty name is refused before the office is touched, so an existing
    // definition survives the failure.
    const auto r = parseAddress(range);
    if (!r || name.isEmpty())
        throw Error(QStringLiteral("名前を定義できません: ") + name);
    guarded(app, [&] {
        Reference<sheet::XNamedRanges> names(bookProps()->getPropertyValue("NamedRanges"), UNO_QUERY_THROW);
        const QString content = QLatin1Char('$') + quotedSheet(sheetName) + QLatin1Char('.') + absoluteAddress(*r);
        // The office refuses to add a name that exists, so a redefinition removes the old one
        // first. The address is absolute, which is why the base cell given below can simply be the
        // first cell of the book.
        if (names->hasByName(ou(name)))
            names->removeByName(ou(name));
        names->addNewByName(ou(name), ou(content), table::CellAddress(0, 0, 0), 0);
    });
}

QStringList OfficeApplication::OfficeBook::definedNames() const
{
    return guarded(app, [&] {
        Reference<container::XNameAccess> names(bookProps()->getPropertyValue("NamedRanges"), UNO_QUERY_THROW);
        QStringList out;
        for (const OUString &n : names->getElementNames())
            out << qs(n);
        return out;
    });
}

// Reads back what defineName() writes, by taking the content text apart. A name that is not
// defined, or whose content has no dot or no address that can be parsed, gives nullopt and no
// error.
std::optional<Workbook::NamedRange> OfficeApplication::OfficeBook::namedRange(const QString &name) const
{
    return guarded(app, [&]() -> std::optional<NamedRange> {
        Reference<container::XNameAccess> names(bookProps()->getPropertyValue("NamedRanges"), UNO_QUERY_THROW);
        if (!names->hasByName(ou(name)))
            return std::nullopt;
        Reference<sheet::XNamedRange> nr(names->getByName(ou(name)), UNO_QUERY_THROW);
        const QString content = qs(nr->getContent());
        // The last dot is the one that splits sheet from cells, so a dot inside the sheet's name
        // does no harm: '$'v1.2'.$A$1' splits before $A$1.
        const int dot = int(content.lastIndexOf(QLatin1Char('.')));
        if (dot < 0)
            return std::nullopt;
        QString sheet = content.left(dot);
        if (sheet.startsWith(QLatin1Char('$')))
            sheet.remove(0, 1);
        // With the leading dollar gone, 'It''s' loses its outer quotes and its doubled quote
        // becomes one, giving It's.
        if (sheet.startsWith(QLatin1Char('\'')))
            sheet = sheet.mid(1, sheet.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        QString cells = content.mid(dot + 1);
        cells.replace(QRegularExpression(QStringLiteral(":\\$?'?[^.:]*'?\\.")), QStringLiteral(":"));
        const auto r = parseAddress(cells);
        if (!r)
            return std::nullopt;
        return NamedRange{sheet, *r};
    });
}

bool OfficeApplication::OfficeBook::lockIsOwn(const QString &bookFile) const
{
    // ownLock is tested first because two empty stamps compare equal: without that test, a book
    // with no recorded lock and no lock file would count as owning one. A lock replaced or removed
    // since the load no longer matches, and the answer is false.
    return ownLock && bookFile == path && fileStamp(bookLockFile(bookFile)) == ownLock;
}

void OfficeApplication::OfficeBook::close()
{
    // The document is closed before the book leaves the list. forget() must come last, since it
    // may destroy this object, and no member may be touched after it.
    dispose();
    app->forget(this);
}

Reference<sheet::XNamedRanges> OfficeApplication::OfficeBook::namedRanges() const
{
    // There is no guarded() around this, so a UNO failure reaches the caller as it is.
    return Reference<sheet::XNamedRanges>(bookProps()->getPropertyValue("NamedRanges"), UNO_QUERY_THROW);
}

// If "Data" is taken, "Data_2" is tried, then "Data_3", until one is free. The name is not
// reserved, so addSheet() inserts it straight away.
QString OfficeApplication::OfficeBook::uniqueSheetName(const QString &wanted)
{
    Reference<container::XNameAccess> na(sdoc->getSheets(), UNO_QUERY_THROW);
    if (!na->hasByName(ou(wanted)))
        return wanted;
    for (int i = 2;; ++i) {
        const QString n = wanted + QLatin1Char('_') + QString::number(i);
        if (!na->hasByName(ou(n)))
            return n;
    }
}

void OfficeApplication::OfficeBook::dispose()
{
    // An empty doc marks a book already closed, which makes a second call harmless.
    if (!doc.is())
        return;
    // Closing with true hands the duty to close over to whoever objects to it. A failure is
    // swallowed so that closing several books goes on to the next one.
    try {
        Reference<util::XCloseable> c(doc, UNO_QUERY);
        if (c.is())
            c->close(true);
        else
            doc->dispose();
    } catch (const uno::Exception &) {
    }
    // Both references are dropped even when the close failed, so the book counts as closed from
    // here on.
    doc.clear();
    sdoc.clear();
}

} // namespace office

using office::OfficeApplication;

// Callers get the backend as a plain Application and need not know the office type behind it.
std::unique_ptr<Application> createOfficeApplication() { return std::make_unique<OfficeApplication>(); }

} // namespace excel
