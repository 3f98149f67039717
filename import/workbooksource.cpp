/*
 * Lets the user pick a workbook and one of its sheets, and turns that sheet into the intermediate
 * CSV the import reads. The workbook screen checks the path, hides itself and has the sheet screen
 * list the sheets; selecting one there saves it as CSV and previews that file. F12 on the sheet
 * screen saves once more and leaves for the next program, while Esc there only returns to the
 * workbook screen. Both ways out of the program go through leaveFor, which stores the choice, ends
 * the shared spreadsheet application and throws EndProgram. Spreadsheet errors are caught in the
 * two reading functions and come out as ok false or "NG".
 */
#include "import/workbooksource.h"

#include "import/custimportdef.h"
#include "import/importscreen.h"

#include "common/endprogram.h"
#include "common/files.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/switching.h"
#include "common/trim.h"
#include "common/waitwindow.h"
#include "common/widgets.h"
#include "excel/presence.h"
#include "excel/spreadsheet.h"
#include "printing/hardcopy.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace custimport {

namespace {

// One invisible application serves every reading and saving of the program's
// run; each call opens the book afresh and closes it again.
std::unique_ptr<excel::Application> &application()
{
    static std::unique_ptr<excel::Application> app;
    return app;
}

// Starts the application on the first call, and again on the first call after
// SP_CloseWorkbookReader. Callers must not keep the reference across that close.
excel::Application &app()
{
    if (!application()) {
        application() = excel::createApplication();
        // The same CSV is overwritten at each preview. A question about that from an invisible
        // application would wait for an answer nobody can give.
        application()->setDisplayAlerts(false);
        application()->setVisible(false);
    }
    return *application();
}

// Hands the two free functions on through the WorkbookReader interface. It has no state of its
// own, so several readers share the one application.
class SpreadsheetReader : public WorkbookReader {
public:
    bool available() const override { return excel::SP_IsExcelInstalled(); }
    Sheets sheetNames(const QString &path) override
    {
        const WorkbookSheets s = SP_ReadWorkbookSheetNames(path);
        return {s.names, s.ok};
    }
    QString saveSheetAsCsv(const QString &path, const QString &sheet, const QString &target) override
    {
        return SP_SaveSheetAsCsv(path, sheet, target);
    }
};

} // namespace

std::unique_ptr<WorkbookReader> makeWorkbookReader() { return std::make_unique<SpreadsheetReader>(); }

void SP_CloseWorkbookReader()
{
    // Asks the holder and not app(), which would start an application just to quit it. A second
    // call in a row therefore does nothing.
    if (application())
        application()->quit();
    application().reset();
}

WorkbookSheets SP_ReadWorkbookSheetNames(const QString &workbookPath)
{
    WorkbookSheets out;
    // A missing file, a folder or an empty path is answered here, before a spreadsheet application
    // is started for it.
    if (!QFileInfo(workbookPath).isFile())
        return out;
    try {
        auto book = app().open(workbookPath, true);
        out.names = book->sheetNames();
        book->close();
        // Set last, so an error in opening, listing or closing leaves it false.
        out.ok = true;
    } catch (const excel::Error &) {
        // The names may already be filled when close() fails; they are dropped so that ok false
        // always comes with an empty list.
        out.names.clear();
    }
    return out;
}

QString SP_SaveSheetAsCsv(const QString &workbookPath, const QString &sheet, const QString &target)
{
    if (!QFileInfo(workbookPath).isFile())
        return QStringLiteral("NG");
    try {
        auto book = app().open(workbookPath, true);
        auto s = book->sheet(sheet);
        if (!s) {
            book->close();
            return QStringLiteral("NG");
        }
        // A CSV holds one sheet, the active one. Without this the file would get whichever sheet
        // was active when the book was last saved.
        s->activate();
        book->saveAs(target, excel::FileFormat::Csv);
        book->close();
        return QStringLiteral("OK");
    } catch (const excel::Error &) {
        return QStringLiteral("NG");
    }
}

namespace {


// A screen of the workbook source: the import's frame with its heading, and F9.
class SourceScreen : public ImportScreen {
public:
    SourceScreen(const QString &name, const QString &code, const QString &heading)
        : ImportScreen(name, code, QStringLiteral("お客様情報のインポート（外部データの取込）"), 760, 520)
    {
        kit::label(this, QStringLiteral("lblSei"), heading, QRect(20, 40, 700, 22));
    }
    // Takes the place of the base class's button for the screens below and adds the F9 key for the
    // button named cmdF9. The name decides, not the caption.
    QPushButton *button(const QString &name, const QString &caption, const QRect &g, const std::function<void()> &fn)
    {
        QPushButton *b = ImportScreen::button(name, caption, g, fn);
        if (name == QLatin1String("cmdF9"))
            bindKey(Qt::Key_F9, b);
        return b;
    }
};

// The two screens refer to each other. SheetScreen needs only the pointer here; its methods that
// use the workbook screen are defined after that class is complete.
class WorkbookScreen;

class SheetScreen : public SourceScreen {
public:
    explicit SheetScreen(WorkbookScreen *book);
    QListWidget *List1;
    QTreeWidget *ListView1;
    QCheckBox *chkSento;
    QLabel *lblFname;
    // While true, list() and preview() return at once, so filling the controls from code does not
    // save a sheet.
    bool loading = false;
    // An item can be current without being selected, so both are asked for. An empty result means
    // no sheet is chosen, and save() stores it as such.
    QString selected() const
    {
        QListWidgetItem *i = List1->currentItem();
        return i && i->isSelected() ? i->text() : QString();
    }
    void list(const QString &workbook, const QString &storedSheet);
    void preview();
    void convertAndGoOn();

private:
    WorkbookScreen *m_book;
};

class WorkbookScreen : public SourceScreen {
public:
    WorkbookScreen()
        : SourceScreen(QStringLiteral("FRM_TAVV0121"), QStringLiteral("TAVV0121"), QStringLiteral("外部データの指定（xls形式)"))
    {
        txtGaiFname = kit::input(this, QStringLiteral("txtGaiFname"), 0, QRect(20, 70, 560, 26));
        button(QStringLiteral("cmdF9"), QStringLiteral("F9:参照"), QRect(590, 68, 100, 30), [this] { browse(); });
        button(QStringLiteral("cmdEsc"), QStringLiteral("ESC:処理せず前画面へ"), QRect(380, 462, 170, 34), [this] { back(); });
        button(QStringLiteral("cmdF12"), QStringLiteral("F12:次画面"), QRect(560, 462, 130, 34), [this] { chooseSheet(); });
        sheets = new SheetScreen(this); // a screen of its own, unloaded with the others
        // The stored choice.
        sheets->loading = true;
        const ReadDefinition d = SP_ReadImportDefinition();
        txtGaiFname->setText(SP_TrimAll(d.record.WorkbookPath));
        // Kept for the life of the screen, so a return from the sheet screen and a new F12 offer
        // this sheet again, not the one clicked in between.
        storedSheet = d.record.SheetName;
        sheets->chkSento->setChecked(d.record.FirstRowIsHeader == QLatin1String("1"));
        lastFolder = SP_SplitPath(txtGaiFname->text()).folder;
        events();
        sheets->loading = false;
    }
    QString path() const { return SP_TrimAll(txtGaiFname->text()); }
    void save()
    {
        // The definition is read afresh and passed through, so the new choice is put into what is
        // stored now. If it cannot be read, nothing is written.
        const ReadDefinition d = SP_ReadImportDefinition();
        if (d.ok)
            SP_WriteImportDefinition(SP_SaveWorkbookSource(d.record, path(), sheets->selected(), sheets->chkSento->isChecked()));
    }
    // The order matters: save() reads the controls of both screens, so it must run before the
    // forms are unloaded. The throw means that no caller goes on working with the screens
    // afterwards.
    void leaveFor(const QString &program)
    {
        save();
        SP_CloseWorkbookReader();
        tav::unloadForms();
        tav::SP_StartProgram(program);
        throw EndProgram();
    }

    widgets::MaskedText *txtGaiFname;
    // Becomes null by itself when the sheet screen is deleted.
    QPointer<SheetScreen> sheets;
    QString storedSheet;
    QString lastFolder;

private:
    // "ARI" is the answer for a file that exists. For any other answer the focus goes back to the
    // path, with or without the message.
    QString check(bool show)
    {
        if (SP_FileExists(path()) == QLatin1String("ARI"))
            return QStringLiteral("OK");
        if (show)
            msgbox::show(fileMissingMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        txtGaiFname->setFocus();
        return QStringLiteral("NG");
    }
    void browse()
    {
        const DialogResult r = SP_ChooseOpenFile(this, lastFolder, QString(), QStringLiteral("(*.xls)|*.xls"), QString());
        if (r.status != QLatin1String("OK"))
            return;
        // Folder and name are joined as they come, so the folder must bring its closing separator.
        txtGaiFname->setText(r.folder + r.fileName);
        lastFolder = r.folder;
    }
    void chooseSheet()
    {
        if (check(true) != QLatin1String("OK"))
            return;
        hide();
        OMATI wait;
        wait.show();
        // Lets the wait window be drawn before the listing, which blocks until the book is read
        // and the stored sheet saved.
        events();
        sheets->list(path(), storedSheet);
        sheets->lblFname->setText(path());
        wait.hide();
        sheets->show();
    }
    // Esc on this screen stores the path and sheet too, since it leaves by the same way as F12.
    void back() { leaveFor(QStringLiteral("TAVV010")); }
};

SheetScreen::SheetScreen(WorkbookScreen *book)
    : SourceScreen(QStringLiteral("FRM_TAVV0122"), QStringLiteral("TAVV0122"),
                   QStringLiteral("外部データの指定（xls形式) 対象とするシートを指定してください")),
      m_book(book)
{
    kit::label(this, QStringLiteral("Label1"), QStringLiteral("対象シート"), QRect(20, 70, 200, 22));
    List1 = kit::list(this, QStringLiteral("List1"), QRect(20, 94, 200, 354));
    chkSento = kit::check(this, QStringLiteral("chkSento"), QStringLiteral("先頭行をフィールド名として扱う"), QRect(240, 68, 300, 26));
    lblFname = kit::label(this, QStringLiteral("lblFname"), QStringLiteral("表示しているファイル名"), QRect(240, 94, 500, 22));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setGeometry(240, 120, 500, 328);
    button(QStringLiteral("cmdEsc"), QStringLiteral("ESC:処理せず前画面へ"), QRect(380, 462, 170, 34), [this] {
        m_book->show();
        hide();
    });
    button(QStringLiteral("cmdF12"), QStringLiteral("F12:次画面"), QRect(560, 462, 130, 34), [this] { convertAndGoOn(); });
    // Clicking the row that is already current does not change the row, so this signal is what
    // saves and previews it again. Moving by keyboard reaches the handler below instead.
    connect(List1, &QListWidget::itemClicked, this, [this] { tav::guarded([this] { preview(); }); });
    connect(List1, &QListWidget::currentRowChanged, this, [this] { tav::guarded([this] { preview(); }); });
    // clicked and not toggled: setting the box from code, as the constructor of the workbook
    // screen does, starts no preview.
    connect(chkSento, &QCheckBox::clicked, this, [this] { tav::guarded([this] { preview(); }); });
}

void SheetScreen::list(const QString &workbook, const QString &storedSheet)
{
    if (loading)
        return;
    const WorkbookSheets s = SP_ReadWorkbookSheetNames(workbook);
    // Clearing and filling can change the current row; the flag keeps that from saving a sheet
    // halfway through. It must be off again before the loop, as the preview there depends on it.
    loading = true;
    List1->clear();
    List1->addItems(s.names);
    loading = false;
    ListView1->clear();
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->text() == storedSheet) {
            // The remembered sheet is saved and previewed at once.
            List1->setCurrentRow(i);
            List1->item(i)->setSelected(true);
            break;
        }
}

void SheetScreen::preview()
{
    if (loading || selected().isEmpty())
        return;
    const QString target = intermediateCsvPath();
    // On failure the old rows are removed, so the preview never shows a sheet other than the
    // chosen one.
    if (SP_SaveSheetAsCsv(m_book->path(), selected(), target) != QLatin1String("OK")) {
        ListView1->clear();
        return;
    }
    // The rows are read back from the CSV just written, not from the book, so the user sees the
    // text the import will get.
    fillPreview(ListView1, csvPreview(SP_ReadCsvLines(target, GridRows), chkSento->isChecked()));
}

void SheetScreen::convertAndGoOn()
{
    if (selected().isEmpty()) {
        msgbox::show(noSheetMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        return;
    }
    // The sheet could not be saved (the CSV held elsewhere, the sheet gone, a
    // character CP932 cannot hold): the import would read an old file.
    if (SP_SaveSheetAsCsv(m_book->path(), selected(), intermediateCsvPath()) != QLatin1String("OK")) {
        msgbox::show(copyFailedMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        return;
    }
    // Does not return: it ends in a thrown EndProgram.
    m_book->leaveFor(QStringLiteral("TAVV020"));
}

} // namespace

void SP_ShowWorkbookSource()
{
    auto *screen = new WorkbookScreen;
    // The screen has no parent and no pointer to it is kept here, so closing it is what deletes
    // it.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->show();
}

} // namespace custimport
