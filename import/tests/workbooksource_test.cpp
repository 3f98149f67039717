// Customers imported from a sheet of a workbook: the sheet screen lists the
// book's sheets, offers the stored one again, saves the chosen sheet as the
// intermediate CSV, and the import takes it from there.
#include "import/custimportdef.h"
#include "import/custimportforms.h"
#include "import/workbooksource.h"

#include "common/codec.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/testsupport/testsupport.h"
#include "data/records.h"
#include "data/tests/fixture.h"
#include "excel/spreadsheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace custimport;

namespace {

QWidget *screen(const QString &name)
{
    // A widget that has been closed may still sit among the top-level widgets until its deletion
    // is carried out, so those flagged "gone" are passed over. Otherwise a later lookup could
    // return a screen of the program part that has already ended.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && !w->property("gone").toBool())
            return w;
    return nullptr;
}

template <class T> T *control(const QString &form, const QString &name)
{
    QWidget *f = screen(form);
    // A null result means either that the screen is not there or that it has no child of this name
    // and type. The tests use most results unchecked, so they first assert that the screen exists.
    return f ? f->findChild<T *>(name) : nullptr;
}

// Declared after the installation in a test, so it is destroyed before it: the forms go while the
// installation they work on still stands.
struct Unload {
    ~Unload()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->setProperty("gone", true);
        tav::unloadForms();
        // Carries out the deletions still queued, as no event loop runs between two tests to do
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

struct MemorySpreadsheet {
    // The setting holds for the life of the object. The reader creates its application on first
    // use and then keeps it, so this has to be in place before a screen opens a book.
    MemorySpreadsheet() { qputenv("TAV_SPREADSHEET", "memory"); }
    ~MemorySpreadsheet() { qunsetenv("TAV_SPREADSHEET"); }
};

// A customer book with a list sheet and a notes sheet.
void writeCustomerBook(excel::Application &app, const QString &path, excel::FileFormat format)
{
    // The first sheet gets a heading row and two customers, the second a single cell. The
    // different sizes let a test tell from the CSV which sheet was saved.
    auto book = app.add();
    book->activeSheet()->setName(QStringLiteral("名簿"));
    book->activeSheet()->setValues(QStringLiteral("A1:C3"), {{QStringLiteral("番号"), QStringLiteral("氏名"), QStringLiteral("性別")},
                                                             {1, QStringLiteral("山田"), QStringLiteral("男")},
                                                             {2, QStringLiteral("鈴木"), QStringLiteral("女")}});
    book->addSheet(QStringLiteral("メモ"))->setValue(1, 1, QStringLiteral("覚え書き"));
    book->saveAs(path, format);
    book->close();
}

} // namespace

TEST(WorkbookSource, SheetOfABookIsImportedAsCustomers)
{
    MemorySpreadsheet memory;
    DataInstallation inst;
    Unload unload;
    const QString bookPath = inst.work + QStringLiteral("顧客.xls");
    // The book is written by an application of its own, not by the one the reader shares. It has
    // to be a real file, as the reader checks for one before it opens anything.
    writeCustomerBook(*excel::createMemoryApplication(), bookPath, excel::FileFormat::Excel97);
    ImportDefinitionRecord r;
    r.SourceKind = QStringLiteral("1");
    r.WorkbookPath = bookPath;
    r.SheetName = QStringLiteral("名簿");
    r.FirstRowIsHeader = QStringLiteral("1");
    ASSERT_TRUE(SP_WriteImportDefinition(r));

    SP_StartTAVV012();
    const QString book = QStringLiteral("FRM_TAVV0121"), sheets = QStringLiteral("FRM_TAVV0122");
    ASSERT_TRUE(screen(book) && screen(book)->isVisible());
    // "(TAVV0121) " is 11 characters: two brackets, eight for the code and the blank.
    EXPECT_EQ(screen(book)->windowTitle().left(11), QStringLiteral("(TAVV0121) "));
    EXPECT_EQ(control<QLineEdit>(book, "txtGaiFname")->text(), bookPath);

    // F12: the sheet screen with the stored sheet saved and previewed at once.
    QTest::keyClick(control<QLineEdit>(book, "txtGaiFname"), Qt::Key_F12);
    ASSERT_TRUE(screen(sheets) && screen(sheets)->isVisible());
    // The workbook screen is only hidden, so its path and stored sheet are still there when Esc
    // comes back to it.
    EXPECT_FALSE(screen(book)->isVisible());
    auto *List1 = control<QListWidget>(sheets, "List1");
    ASSERT_EQ(List1->count(), 2);
    EXPECT_EQ(List1->item(1)->text(), QStringLiteral("メモ"));
    EXPECT_TRUE(List1->item(0)->isSelected());
    // Nothing was clicked: selecting the stored row while the list was filled ran the preview, and
    // that wrote this file.
    EXPECT_EQ(tavtest::readAll(intermediateCsvPath()), tavtest::sjis("番号,氏名,性別\r\n1,山田,男\r\n2,鈴木,女\r\n"));
    auto *preview = control<QTreeWidget>(sheets, "ListView1");
    // The CSV has three lines. With the header box ticked the first one becomes the column
    // headings, which leaves two rows.
    EXPECT_EQ(preview->topLevelItemCount(), 2);
    EXPECT_EQ(preview->headerItem()->text(1), QStringLiteral("氏名"));
    EXPECT_EQ(control<QLabel>(sheets, "lblFname")->text(), bookPath);

    // Another sheet rewrites the CSV; the check box previews again.
    List1->setCurrentRow(1);
    // Setting the row from code does not emit itemClicked, so the signal is sent by hand to go
    // through the click handler as well.
    emit List1->itemClicked(List1->item(1));
    EXPECT_EQ(tavtest::readAll(intermediateCsvPath()), tavtest::sjis("覚え書き\r\n"));
    control<QCheckBox>(sheets, "chkSento")->click();
    // The click took the tick off, so the single line of this sheet counts as data instead of
    // headings.
    EXPECT_EQ(preview->topLevelItemCount(), 1);

    // Esc goes back to the workbook screen without saving anything.
    control<QPushButton>(sheets, "cmdEsc")->click();
    EXPECT_TRUE(screen(book)->isVisible());
    // The other sheet was the last one previewed, yet the definition still names the first:
    // previewing writes the CSV only.
    EXPECT_EQ(SP_ReadImportDefinition().record.SheetName, QStringLiteral("名簿"));
    control<QPushButton>(book, "cmdF12")->click();
    List1->setCurrentRow(0);
    // setChecked does not emit clicked, so no preview runs here. The state is read when F12 saves
    // the definition.
    control<QCheckBox>(sheets, "chkSento")->setChecked(true);

    // F12 converts and hands on to the mapping program (missing here).
    msgbox::Recorder box;
    const QString ended = tavtest::endMessage([&] { control<QPushButton>(sheets, "cmdF12")->click(); });
    // The program's name may turn up in the end message or in a message box, so both texts are
    // searched together.
    EXPECT_TRUE((ended + box.lastText()).contains(QStringLiteral("TAVV020")));
    const ImportDefinitionRecord saved = SP_ReadImportDefinition().record;
    EXPECT_EQ(saved.WorkbookPath, bookPath);
    EXPECT_EQ(saved.SheetName, QStringLiteral("名簿"));
    EXPECT_EQ(saved.FirstRowIsHeader, QStringLiteral("1"));
    // Whatever is left of the first program is flagged, so that the lookups below find the mapping
    // program's screens only.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->setProperty("gone", true);

    // The mapping program (a program of its own) takes the sheet's CSV like any other source.
    inst.openAll();
    SP_ImportMappingMain();
    const QString map = QStringLiteral("FRM_TAVV0201");
    ASSERT_NE(screen(map), nullptr);
    auto *fields = control<QListWidget>(map, "List1");
    auto *targets = control<QListWidget>(map, "List2");
    ASSERT_EQ(fields->count(), 3);
    // Picks a CSV column on the left and a customer field on the right, then sends the double
    // click that joins them. Both arguments are row positions counted from 0, not the numbers
    // shown in the texts.
    auto assign = [&](int column, int field) {
        fields->setCurrentRow(column);
        targets->setCurrentRow(field);
        emit targets->itemDoubleClicked(targets->item(field));
    };
    assign(0, 0);
    assign(1, 6);
    assign(2, 8);
    // Position 6 in the list carries the label 050, and CSV column 1 is shown as 002 because the
    // display counts from 1.
    EXPECT_EQ(targets->item(6)->text(), QStringLiteral("050:お名前１（漢字） <--002:氏名"));
    control<QPushButton>(map, "cmdF12")->click();
    const QString opt = QStringLiteral("FRM_TAVV0202");
    ASSERT_TRUE(screen(opt) && screen(opt)->isVisible()) << box.lastText().toStdString();
    control<QLineEdit>(opt, "txtKaiBan_1")->setText(QStringLiteral("12"));
    // These are the two texts that stand in the third column of the sheet.
    control<QComboBox>(opt, "cmbKhSeib_1")->setCurrentText(QStringLiteral("男"));
    control<QComboBox>(opt, "cmbKhSeib_2")->setCurrentText(QStringLiteral("女"));
    control<QPushButton>(opt, "cmdF12")->click();
    ASSERT_TRUE(screen(QStringLiteral("FRM_TAVV0204"))) << box.lastText().toStdString();
    // The number begins with the 12 entered above and ends in the 2 of the second customer's row.
    const ReadCustomerResult c = SP_ReadCustomer(inst.db(), QStringLiteral("1200002"));
    EXPECT_EQ(c.status, QStringLiteral("OK"));
    EXPECT_EQ(c.record.M1KhNamZ.trimmed(), QStringLiteral("鈴木"));
}

TEST(WorkbookSource, MissingBookAndMissingSheetChoiceAreRefused)
{
    MemorySpreadsheet memory;
    DataInstallation inst(false);
    Unload unload;
    ImportDefinitionRecord r;
    r.SourceKind = QStringLiteral("1");
    // This file is never written, so F12 must stop at the file check.
    r.WorkbookPath = inst.work + QStringLiteral("none.xls");
    r.SheetName = QStringLiteral("住所録");
    ASSERT_TRUE(SP_WriteImportDefinition(r));
    SP_StartTAVV012();
    msgbox::Recorder box;
    control<QPushButton>("FRM_TAVV0121", "cmdF12")->click();
    EXPECT_EQ(box.lastText(), QStringLiteral("そのファイルは存在しません。"));
    EXPECT_TRUE(screen(QStringLiteral("FRM_TAVV0121"))->isVisible());

    // A book that is there but holds no stored sheet: nothing is chosen yet.
    const QString bookPath = inst.work + QStringLiteral("別.xls");
    writeCustomerBook(*excel::createMemoryApplication(), bookPath, excel::FileFormat::Excel97);
    control<QLineEdit>("FRM_TAVV0121", "txtGaiFname")->setText(bookPath);
    control<QPushButton>("FRM_TAVV0121", "cmdF12")->click();
    // Neither sheet has the stored name, so the list is filled but no row becomes current.
    EXPECT_EQ(control<QListWidget>("FRM_TAVV0122", "List1")->count(), 2);
    control<QPushButton>("FRM_TAVV0122", "cmdF12")->click();
    EXPECT_EQ(box.lastText(), QStringLiteral("対象とするシートをクリックして選択してください"));
    EXPECT_TRUE(screen(QStringLiteral("FRM_TAVV0122"))->isVisible());

    // Esc of the workbook screen stores the new book without a sheet, so the
    // mapping stored for the old one goes.
    control<QPushButton>("FRM_TAVV0122", "cmdEsc")->click();
    // Leaving ends in a thrown EndProgram, which the helper has to take up so that the test can go
    // on.
    tavtest::endMessage([] { control<QPushButton>("FRM_TAVV0121", "cmdEsc")->click(); });
    EXPECT_EQ(SP_ReadImportDefinition().record.WorkbookPath, bookPath);
    EXPECT_TRUE(SP_ReadImportDefinition().record.SheetName.isEmpty());
}

TEST(WorkbookSource, OfficeListsSheetsAndSavesOneAsCsv)
{
    DataInstallation inst(false);
    const QString bookPath = inst.work + QStringLiteral("顧客.xlsx");
    {
        // The block ends the writing application before the reader opens the same file with its
        // own.
        auto office = excel::createOfficeApplication();
        writeCustomerBook(*office, bookPath, excel::FileFormat::Xlsx);
    }
    const WorkbookSheets s = SP_ReadWorkbookSheetNames(bookPath);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.names, (QStringList{QStringLiteral("名簿"), QStringLiteral("メモ")}));
    EXPECT_EQ(SP_SaveSheetAsCsv(bookPath, QStringLiteral("名簿"), intermediateCsvPath()), QStringLiteral("OK"));
    EXPECT_TRUE(tavtest::readAll(intermediateCsvPath()).startsWith(tavtest::sjis("番号,氏名,性別")));
    EXPECT_EQ(SP_SaveSheetAsCsv(bookPath, QStringLiteral("メモ"), intermediateCsvPath()), QStringLiteral("OK"));
    // Trimmed, so that the line end after the last row does not matter.
    EXPECT_EQ(tavtest::readAll(intermediateCsvPath()).trimmed(), tavtest::sjis("覚え書き"));
    // The book opens but has no such sheet, which is a different way to "NG" than a missing file.
    EXPECT_EQ(SP_SaveSheetAsCsv(bookPath, QStringLiteral("ない"), intermediateCsvPath()), QStringLiteral("NG"));
    EXPECT_FALSE(SP_ReadWorkbookSheetNames(inst.work + QStringLiteral("none.xls")).ok);
    // No screen is left in this test, so the shared application has to be ended here.
    SP_CloseWorkbookReader();
}
