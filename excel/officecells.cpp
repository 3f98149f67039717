// Sheet operations of the office backend: sheets, cells, formats and links.
#include "excel/officebackend.h"

namespace excel::office {

// Reads and changes one sheet of an open book through the office's UNO interface: its place in the
// book, its cells, number formats and links inside the book. Addresses pass through rangeOf, whose
// 1-based rows and columns become the 0-based positions, column first, that UNO takes. Work on the
// office runs inside guarded, and nested calls, such as setValues asking numberFormat, enter it
// again. Copying a sheet into another book also carries its page style, print areas and kept print
// settings, then makes the copy the active sheet. Writing cells turns formulas into the office's
// notation and sets them after the plain data.
CellRange OfficeSheet::rangeOf(const QString &address) const
{
    // The order decides: a text that parses as an address is taken as one even if the book has a
    // name spelled the same. Only then are the book's names tried, and a text that is neither
    // throws, so callers always hold a range.
    if (auto r = parseAddress(address))
        return *r;
    if (auto n = book->namedRange(address))
        return n->range;
    throw Error(QStringLiteral("セル範囲が正しくありません: ") + address);
}

int OfficeSheet::index() const
{
    // UNO counts sheets from 0, callers from 1: the first sheet gives 1.
    return guarded(app, [&] { return int(sheetIndex()) + 1; });
}

void OfficeSheet::activate()
{
    // Books have no view: the active sheet is the one remembered here.
    guarded(app, [&] { book->activeIndex = sheetIndex(); });
}

void OfficeSheet::remove()
{
    guarded(app, [&] {
        // A book must keep at least one sheet, so this is checked before the office is asked to
        // remove anything.
        if (book->sheetCount() <= 1)
            throw Error(QStringLiteral("ブックの最後のシートは削除できません"));
        book->sdoc->getSheets()->removeByName(ou(name()));
    });
}

// A sheet copied into another book prints as it did (header, footer, paper,
// fitting, print area): the office would give the copy the target book's
// default page style, so a copy of the source's style goes with it. The name
// of that copy.
QString carryPageStyle(const Reference<sheet::XSpreadsheet> &from, const Reference<lang::XComponent> &fromDoc,
                    const Reference<sheet::XSpreadsheet> &to, const Reference<lang::XComponent> &toDoc)
{
    auto stylesOf = [](const Reference<lang::XComponent> &doc) {
        return Reference<container::XNameContainer>(
            Reference<style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("PageStyles"),
            UNO_QUERY_THROW);
    };
    OUString name;
    Reference<beans::XPropertySet>(from, UNO_QUERY_THROW)->getPropertyValue("PageStyle") >>= name;
    Reference<beans::XPropertySet> source(stylesOf(fromDoc)->getByName(name), UNO_QUERY_THROW);
    Reference<container::XNameContainer> targetStyles = stylesOf(toDoc);
    OUString copyName = name;
    // Finds a name still free in the target book. With "Plain" and "Plain_2" taken there, i = 2
    // gives "Plain_2", which exists, then i = 3 gives "Plain_3", which is used. Inserting under a
    // taken name would fail.
    for (int i = 2; targetStyles->hasByName(copyName); ++i)
        copyName = name + "_" + OUString::number(i);
    Reference<style::XStyle> style(
        Reference<lang::XMultiServiceFactory>(toDoc, UNO_QUERY_THROW)->createInstance("com.sun.star.style.PageStyle"),
        UNO_QUERY_THROW);
    // The new style is blank and in no book until it is inserted; it is filled afterwards through
    // the same object.
    targetStyles->insertByName(copyName, Any(style));
    Reference<beans::XPropertySet> target(style, UNO_QUERY_THROW);
    for (const beans::Property &p : source->getPropertySetInfo()->getProperties()) {
        if (p.Attributes & beans::PropertyAttribute::READONLY)
            continue;
        // Each property has its own try, so one the target refuses does not keep the rest from
        // being copied.
        try {
            target->setPropertyValue(p.Name, source->getPropertyValue(p.Name));
        } catch (const uno::Exception &) {
            // a property only the source's kind of book has
        }
    }
    // The sheet refers to its page style by name, so this comes after the style has been inserted
    // under that name.
    Reference<beans::XPropertySet>(to, UNO_QUERY_THROW)->setPropertyValue("PageStyle", Any(copyName));

    // The print area and the print titles belong to the sheet, and stay behind too.
    Reference<sheet::XPrintAreas> fromAreas(from, UNO_QUERY_THROW), toAreas(to, UNO_QUERY_THROW);
    // A UNO range address carries the index of its sheet. Areas read from sheet 0 for a copy
    // standing at 3 must be changed to 3, or they would still point at sheet 0.
    const sal_Int16 toSheet = Reference<sheet::XCellRangeAddressable>(to, UNO_QUERY_THROW)->getRangeAddress().Sheet;
    Sequence<table::CellRangeAddress> areas = fromAreas->getPrintAreas();
    for (sal_Int32 i = 0; i < areas.getLength(); ++i)
        areas.getArray()[i].Sheet = toSheet;
    toAreas->setPrintAreas(areas);
    // The first pass handles the repeated rows, the second the repeated columns. Each is set only
    // when the source prints it, so a sheet without print titles leaves the copy's alone.
    for (const bool rows : {true, false}) {
        table::CellRangeAddress a = rows ? fromAreas->getTitleRows() : fromAreas->getTitleColumns();
        a.Sheet = toSheet;
        if (rows ? fromAreas->getPrintTitleRows() : fromAreas->getPrintTitleColumns()) {
            rows ? toAreas->setTitleRows(a) : toAreas->setTitleColumns(a);
            rows ? toAreas->setPrintTitleRows(true) : toAreas->setPrintTitleColumns(true);
        }
    }
    return qs(copyName);
}

std::shared_ptr<Sheet> OfficeSheet::copyTo(Sheet &target, int after)
{
    auto *t = dynamic_cast<OfficeSheet *>(&target);
    // The target must be a sheet of this backend and of the same application object, since the
    // copying below works on its book's UNO objects.
    if (!t || t->app != app)
        throw Error(QStringLiteral("シートをコピーできません"));
    return guarded(app, [&]() -> std::shared_ptr<Sheet> {
        // The target's 0-based index plus the offset: for a target at 2, 0 puts the copy before it
        // at 2, and 1 puts it behind at 3.
        const sal_Int16 pos = sal_Int16(t->sheetIndex() + after);
        const QString wanted = name();
        Reference<sheet::XSpreadsheets2> dest(t->book->sdoc->getSheets(), UNO_QUERY_THROW);
        // Chosen before the copy is inserted, so the copy itself does not count as a taken name.
        const QString newName = t->book->uniqueSheetName(wanted);
        sal_Int32 at;
        // copyByName returns nothing, so within one book the copy is looked up at the position
        // asked for. importSheet returns the index where the sheet went in, and that one is used.
        if (t->book == book) {
            dest->copyByName(ou(wanted), ou(newName), pos);
            at = pos;
        } else {
            at = dest->importSheet(book->sdoc, ou(wanted), pos);
        }
        Reference<container::XIndexAccess> ia(dest, UNO_QUERY_THROW);
        Reference<sheet::XSpreadsheet> copy(ia->getByIndex(at), UNO_QUERY_THROW);
        if (t->book != book) {
            const QString style = carryPageStyle(s, book->doc, copy, t->book->doc);
            // Print settings are kept per book under the name of the page style. The entry must be
            // stored again under the name the style got in the target book, or the copy would not
            // find it.
            const auto kept = book->printSettings.find(pageStyleName());
            if (kept != book->printSettings.end())
                t->book->printSettings.insert(style, kept.value());
        }
        Reference<container::XNamed> named(copy, UNO_QUERY_THROW);
        // An imported sheet may come in under another name than the one chosen. It is renamed only
        // if no sheet of the target book holds that name.
        if (qs(named->getName()) != newName && !t->book->sheet(newName))
            named->setName(ou(newName));
        auto result = std::make_shared<OfficeSheet>(app, t->book, copy);
        result->activate();
        return result;
    });
}

// A formula as the workbooks write it (Excel's notation, arguments apart by
// ",") in the notation the office's programming interface reads, where
// arguments stand apart by ";". Commas inside texts and quoted sheet names
// stay.
QString apiFormula(const QString &formula)
{
    // For example =IF(A1="a,b",1,2) becomes =IF(A1="a,b";1;2). The length never changes, since one
    // character replaces another.
    QString out = formula;
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // Only the mark that opened a quoted part closes it, so an apostrophe inside a text does
        // not end it. A doubled mark closes and reopens at once, which leaves the commas after it
        // protected.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(',')) {
            out[i] = QLatin1Char(';');
        }
    }
    return out;
}

void OfficeSheet::setValues(const QString &range, const Table &values)
{
    const CellRange r = rangeOf(range);
    guarded(app, [&] {
        Reference<table::XCellRange> cells = s->getCellRangeByPosition(r.col - 1, r.row - 1, r.lastCol() - 1, r.lastRow() - 1);
        // setDataArray needs exactly as many rows and columns as the range has. The range
        // therefore sets the size: cells without a value in the table are emptied, and values
        // beyond the range are dropped.
        Sequence<Sequence<Any>> data(r.rows);
        QList<QPair<QPoint, QString>> formulas;
        auto *rows = data.getArray();
        for (int i = 0; i < r.rows; ++i) {
            Sequence<Any> row(r.cols);
            Any *cellsOut = row.getArray();
            for (int j = 0; j < r.cols; ++j) {
                QVariant v;
                if (i < values.size() && j < values[i].size())
                    v = values[i][j];
                const int type = v.typeId();
                if (!v.isValid() || v.isNull()) {
                    cellsOut[j] <<= OUString();
                } else if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong ||
                           type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float ||
                           type == QMetaType::Short) {
                    cellsOut[j] <<= v.toDouble();
                } else if (type == QMetaType::Bool) {
                    cellsOut[j] <<= (v.toBool() ? 1.0 : 0.0);
                } else {
                    // A text goes in as a text cell, whatever it looks like;
                    // one starting with "=" is a formula unless its own cell
                    // carries the text format.
                    const QString text = v.toString();
                    // A lone "=" stays text. The format is asked for the single cell, at its
                    // 1-based place in the sheet, because cells of one range may differ in format.
                    if (text.startsWith(QLatin1Char('=')) && text.size() > 1 &&
                        numberFormat(absoluteAddress(CellRange{r.row + i, r.col + j, 1, 1})) != QLatin1String("@")) {
                        // The point holds column and row counted from the range's corner, as
                        // getCellByPosition on a range expects. The cell gets an empty text for
                        // now.
                        formulas.append({QPoint(j, i), text});
                        cellsOut[j] <<= OUString();
                    } else {
                        cellsOut[j] <<= ou(text);
                    }
                }
            }
            rows[i] = row;
        }
        // The data goes in before the formulas: written afterwards, the empty texts standing in
        // for them would wipe them out.
        Reference<sheet::XCellRangeData>(cells, UNO_QUERY_THROW)->setDataArray(data);
        for (const auto &f : formulas)
            cells->getCellByPosition(f.first.x(), f.first.y())->setFormula(ou(apiFormula(f.second)));
    });
}

Table OfficeSheet::values(const QString &range) const
{
    const CellRange r = rangeOf(range);
    return guarded(app, [&] {
        Reference<table::XCellRange> cells = s->getCellRangeByPosition(r.col - 1, r.row - 1, r.lastCol() - 1, r.lastRow() - 1);
        const Sequence<Sequence<Any>> data = Reference<sheet::XCellRangeData>(cells, UNO_QUERY_THROW)->getDataArray();
        Table t;
        for (const Sequence<Any> &row : data) {
            QVariantList out;
            for (const Any &a : row) {
                double d;
                OUString str;
                if (a >>= d) {
                    // Cells hold numbers as doubles. Whole ones below 1e15 come back as integers,
                    // so 3.0 gives 3 while 2.5 stays a double; the bound keeps the conversion
                    // exact and within qint64.
                    if (std::floor(d) == d && std::abs(d) < 1e15)
                        out << QVariant(qint64(d));
                    else
                        out << d;
                } else if ((a >>= str) && !str.isEmpty()) {
                    out << qs(str);
                } else {
                    out << QVariant();
                }
            }
            t << out;
        }
        return t;
    });
}

void OfficeSheet::setNumberFormat(const QString &range, const QString &format)
{
    guarded(app, [&] {
        Reference<util::XNumberFormats> formats =
            Reference<util::XNumberFormatsSupplier>(book->doc, UNO_QUERY_THROW)->getNumberFormats();
        // A negative key means the book does not know this format code yet. Looking first avoids
        // adding a code twice; both calls read the code by Japanese conventions.
        sal_Int32 key = formats->queryKey(ou(format), japanese(), false);
        if (key < 0)
            key = formats->addNew(ou(format), japanese());
        props(range)->setPropertyValue("NumberFormat", Any(key));
    });
}

QString OfficeSheet::numberFormat(const QString &cell) const
{
    return guarded(app, [&] {
        sal_Int32 key = 0;
        props(cell)->getPropertyValue("NumberFormat") >>= key;
        Reference<util::XNumberFormats> formats =
            Reference<util::XNumberFormatsSupplier>(book->doc, UNO_QUERY_THROW)->getNumberFormats();
        OUString code;
        formats->getByKey(key)->getPropertyValue("FormatString") >>= code;
        const QString c = qs(code);
        // The standard format, under its English or Japanese name, is reported as an empty string,
        // so callers need not know either spelling.
        return c == QLatin1String("General") || c == QStringLiteral("G/標準") ? QString() : c;
    });
}

void OfficeSheet::addHyperlink(const QString &cell, const QString &subAddress, const QString &textToDisplay)
{
    const CellRange r = rangeOf(cell);
    guarded(app, [&] {
        Reference<lang::XMultiServiceFactory> f(book->doc, UNO_QUERY_THROW);
        Reference<beans::XPropertySet> field(f->createInstance("com.sun.star.text.TextField.URL"), UNO_QUERY_THROW);
        // One leading apostrophe, Excel's mark for text, is dropped, since here it would be shown:
        // '001 is displayed as 001.
        const QString shown = textToDisplay.startsWith(QLatin1Char('\'')) ? textToDisplay.mid(1) : textToDisplay;
        field->setPropertyValue("URL", Any(ou(calcLinkOfSubAddress(subAddress))));
        field->setPropertyValue("Representation", Any(ou(shown)));
        Reference<table::XCell> c = s->getCellByPosition(r.col - 1, r.row - 1);
        Reference<text::XText> text(c, UNO_QUERY_THROW);
        // The link is a text field inside the cell's text. The old content is cleared first, or
        // the field would be added to it.
        text->setString(OUString());
        Reference<text::XTextCursor> cursor = text->createTextCursor();
        text->insertTextContent(Reference<text::XTextRange>(cursor, UNO_QUERY_THROW),
                                Reference<text::XTextContent>(field, UNO_QUERY_THROW), false);
    });
}

QString OfficeSheet::hyperlink(const QString &cell) const
{
    const CellRange r = rangeOf(cell);
    return guarded(app, [&] {
        Reference<table::XCell> c = s->getCellByPosition(r.col - 1, r.row - 1);
        Reference<text::XTextFieldsSupplier> fs(c, UNO_QUERY_THROW);
        Reference<container::XEnumeration> e = fs->getTextFields()->createEnumeration();
        while (e->hasMoreElements()) {
            Reference<beans::XPropertySet> f(e->nextElement(), UNO_QUERY);
            OUString url;
            // The first field with a URL decides. A cell without any link gives an empty string.
            if (f.is() && (f->getPropertyValue("URL") >>= url))
                return subAddressOfCalcLink(qs(url));
        }
        return QString();
    });
}

} // namespace excel::office
