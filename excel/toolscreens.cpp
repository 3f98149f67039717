/*
 * Puts up four tool screens that combine, print, index or set the page layout of spreadsheet
 * books, and the page setup dialog that the last of them opens. A start routine creates a screen,
 * loads its stored settings and shows it; Escape saves and leaves, while F12 checks the input and
 * starts the run. A run goes through beginRun, which opens a hidden spreadsheet application, then
 * a worker function, then endRun, and leaves by exitTool or returnAndShowBook. Those two do not
 * return, so code after them is not reached, and the Escape and F12 handlers run inside
 * tav::guarded. The page setup dialog keeps the values it was given and reports back just the
 * changes made in its controls.
 */
#include "excel/toolscreens.h"

#include "common/endprogram.h"
#include "common/files.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/panels.h"
#include "common/switching.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "excel/booktools.h"
#include "excel/cells.h"
#include "excel/presence.h"
#include "excel/progress.h"
#include "excel/spreadsheet.h"
#include "printing/hardcopy.h"
#include "printing/pdfprinter.h"
#include "printing/printersettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>

namespace excel {

namespace {

// Widget positions are worked out from these two, so a change moves the bottom row as well: cmdF12
// sits at x = 780 - 190 = 590, y = 560 - 46 = 514.
constexpr int ScreenW = 780, ScreenH = 560;

// Lets pending paints, hides and label changes happen while the caller still holds the GUI thread.
// Waiting clicks and keys are delivered too, so a caller must be ready for a handler to run inside
// this call.
void events(int n = 1)
{
    for (int i = 0; i < n; ++i)
        QApplication::processEvents();
}

// A function-local static is built at its first use, so a setter called during start-up finds it
// ready. An empty function means that the page setup dialog is run by its own exec().
std::function<bool(FRM_TAVYS042 &)> &pageSetupRunner()
{
    static std::function<bool(FRM_TAVYS042 &)> r;
    return r;
}

// Empty means that no printer was set from outside, and toolPrinter() then asks the printing
// module.
QString &printerChoice()
{
    static QString p;
    return p;
}

// The program's printer, as for every report: the default one, or the PDF
// output on a machine without a printer.
QString toolPrinter()
{
    // The name set by setToolPrinter() wins. It may also be a path ending in .pdf, which
    // FRM_TAVYS021::run() takes as PDF output without asking for a file.
    if (!printerChoice().isEmpty())
        return printerChoice();
    return printing::printers::currentName();
}

// The exit routine of a tool: settings saved, back to the caller, end.
[[noreturn]] void exitTool(const std::function<void()> &save)
{
    // Escape also comes through here, when no run has opened the progress window.
    SP_UnloadProgressWindow();
    tav::SP_ExitProgram(save);
}

// Back to the caller without ending, then the result book shown to the user.
[[noreturn]] void returnAndShowBook(const QString &ownCode, const std::function<void()> &save, const QString &book)
{
    // Unlike exitTool(), this one starts the caller itself, so that the result book can be opened
    // after it.
    SP_UnloadProgressWindow();
    // The save callbacks read the widgets of the screen, so this has to come before the forms are
    // unloaded.
    save();
    const QString caller = tav::SP_LookupCaller(ownCode);
    tav::unloadForms();
    events(2);
    tav::SP_DeleteLaunchToken();
    // An empty caller is accepted: nothing is started, but the book is still shown.
    if (!caller.isEmpty())
        tav::SP_StartProgramNoEnd(caller);
    // Runs that produced no book pass an empty path and just go back to the caller.
    if (!book.isEmpty())
        SP_ShowBookInSpreadsheet(book);
    // The throw unwinds through the run() that called, which also destroys the Application pointer
    // held there.
    throw EndProgram();
}

// The frame of a run: the check, the progress window, the application. An
// empty pointer when the run must not go on (the exit has then been taken).
std::unique_ptr<Application> beginRun(const QString &title, const std::function<void()> &save)
{
    // Asked before any window or application exists, so a refusal has nothing to take down but the
    // screen itself.
    const qint16 check = SP_CheckExcelBeforeRun();
    if (check == Aborted || check == NotAvailable)
        exitTool(save);
    SP_ShowProgressWindow();
    // The window belongs to the progress module; this pointer is borrowed and must not be deleted
    // here.
    Frm_excelRun *w = SP_ProgressWindow();
    w->lblKen1->clear();
    w->lblKen2->clear();
    w->proBAR->setValue(0);
    // The bar and the first counter label start hidden and empty, so a new run shows nothing left
    // over from an earlier one.
    w->proBAR->hide();
    w->lblKen1->hide();
    w->lblKey1->setText(QStringLiteral("準備中"));
    w->lblKey2->clear();
    // Paints the preparing text now, because creating the application keeps the GUI thread busy
    // until it returns.
    events();
    std::unique_ptr<Application> app;
    try {
        app = createApplication();
        // A hidden application cannot have its prompts answered, so they are turned off before the
        // first book is touched.
        app->setDisplayAlerts(false);
        app->setVisible(false);
    } catch (const Error &e) {
        // The error's own text follows the general message. exitTool() then saves the settings, so
        // the user's entries survive a failed start.
        msgbox::show(SP_ExcelNotInstalledMessage() + QLatin1Char('\r') + e.text(), msgbox::Icon::Critical);
        exitTool(save);
    }
    SP_ShowProgressWindow();
    // The run's title replaces the preparing text once the application is there.
    w->lblKey1->setText(title);
    events();
    // Callers use the result without testing it: a refused check and a failed start both leave
    // through exitTool() above, which does not return.
    return app;
}

// Quits the application but does not destroy it. The caller's unique_ptr still owns the object,
// which goes when run() is left.
void endRun(Application &app)
{
    SP_UnloadProgressWindow();
    app.quit();
    events();
}

} // namespace

// Replaces the dialog's exec() with another way to run it. Passing an empty function brings exec()
// back.
void setPageSetupScreenRunner(std::function<bool(FRM_TAVYS042 &)> runner) { pageSetupRunner() = std::move(runner); }
// An empty string removes the choice, and toolPrinter() falls back to the current printer.
void setToolPrinter(const QString &printer) { printerChoice() = printer; }

// ---- The common screen -------------------------------------------------------------

ToolScreen::ToolScreen(const QString &programCode, const QString &formCode, const QString &title, bool withBookList)
    : code(programCode)
{
    // The form code gives both names: TAVYS011 becomes the object name FRM_TAVYS011 and the window
    // title "(TAVYS011) ".
    setObjectName(QStringLiteral("FRM_") + formCode);
    setWindowTitle(QStringLiteral("(%1) ").arg(formCode));
    setFixedSize(ScreenW, ScreenH);
    setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 10));
    QLabel *band = kit::label(this, QStringLiteral("lblTitle"), title, QRect(10, 8, ScreenW - 230, 40));
    QFont f = band->font();
    f.setBold(true);
    f.setPointSize(12);
    band->setFont(f);
    band->setWordWrap(true);
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(12, ScreenH - 46, 32, 32));
    // Has to exist before the first bind below. Derived constructors and functionButton() bind
    // their keys to the same object.
    keys = new widgets::KeyPreview(this);
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:前画面"), QRect(60, ScreenH - 46, 130, 34));
    keys->bind(Qt::Key_Escape, cmdEsc);
    // Created without a caption; each derived constructor sets its own text, since F12 means
    // something different on each screen.
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QString(), QRect(ScreenW - 190, ScreenH - 46, 176, 34));
    keys->bind(Qt::Key_F12, cmdF12);
    // A screen without the list gets none of these widgets or keys. books() allows for that by
    // testing List1, but setBooks() and checkBooks() use List1 directly and need a screen built
    // with the list.
    if (withBookList) {
        Frame3 = kit::frame(this, QStringLiteral("Frame3"), QStringLiteral("対象ブック"), QRect(10, 250, ScreenW - 20, 250));
        List1 = kit::list(Frame3, QStringLiteral("List1"), QRect(10, 24, ScreenW - 170, 216));
        // Rows are kept in sorted order whatever order the books are added in. books() reads them
        // by row, so an index into its result is also a row number here.
        List1->setSortingEnabled(true);
        cmdF6 = kit::button(Frame3, QStringLiteral("cmdF6"), QStringLiteral("F6:参照"), QRect(ScreenW - 150, 24, 120, 34));
        keys->bind(Qt::Key_F6, cmdF6);
        Command1 = kit::button(Frame3, QStringLiteral("Command1"), QStringLiteral("全クリア"), QRect(ScreenW - 150, 70, 120, 30));
        Command2 = kit::button(Frame3, QStringLiteral("Command2"), QStringLiteral("対象から外す"), QRect(ScreenW - 150, 106, 120, 30));
        // lastFolder is left alone, so the next F6 opens where the user last was, even with an
        // empty list.
        connect(Command1, &QPushButton::clicked, this, [this] { List1->clear(); });
        // Shared by the button and the double click. The flag decides whether a missing selection
        // is reported or passed over in silence.
        auto removeSelected = [this](bool tell) {
            QListWidgetItem *item = List1->currentItem();
            // A list can have a current item that is not selected. Both are tested, so a row the
            // user does not see marked is not removed.
            if (!item || !item->isSelected()) {
                if (tell)
                    msgbox::show(QStringLiteral("選択されていません"), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
                return;
            }
            // takeItem() hands the item over to the caller, so without the delete it would leak.
            delete List1->takeItem(List1->row(item));
        };
        connect(Command2, &QPushButton::clicked, this, [removeSelected] { removeSelected(true); });
        // A double click with nothing selected does nothing.
        connect(List1, &QListWidget::itemDoubleClicked, this, [removeSelected] { removeSelected(false); });
        connect(cmdF6, &QPushButton::clicked, this, [this] {
            tav::guarded([this] {
                // Where the books are, never the program folder the tool runs from.
                const QString folder = lastFolder.isEmpty() ? documentsOrHomeFolder() : lastFolder;
                const ChooseFilesResult r = SP_ChooseFilesToList(this, List1, folder, QString(), QStringLiteral("*.xls"),
                                                                 QStringLiteral("xls"));
                // With NG the earlier folder stays, and the next F6 starts there again.
                if (r.status != QLatin1String("NG"))
                    lastFolder = r.folder;
            });
        });
    }
}

// The key is bound to the button itself, so key and click reach the same clicked handler and
// derived screens connect just once.
QPushButton *ToolScreen::functionButton(const QString &name, const QString &caption, const QRect &g, int key)
{
    QPushButton *b = kit::button(this, name, caption, g);
    keys->bind(key, b);
    return b;
}

// Gives the paths in row order, which is the sorted order, or an empty list on a screen built
// without the book list.
QStringList ToolScreen::books() const
{
    QStringList out;
    if (List1)
        for (int i = 0; i < List1->count(); ++i)
            out << List1->item(i)->text();
    return out;
}

// Replaces the whole list. The F6 folder comes from the first path as passed in, before sorting;
// with no books it is emptied, and F6 then starts in the documents or home folder.
void ToolScreen::setBooks(const QStringList &books)
{
    List1->clear();
    List1->addItems(books);
    lastFolder = books.isEmpty() ? QString() : SP_SplitPath(books.first()).folder;
}

// The check itself is done by checkBookList() on plain strings; this method shows its message and
// points at the row it names. False means that the user has been told and the run must stop.
bool ToolScreen::checkBooks()
{
    const ToolCheck c = checkBookList(books());
    if (c.status == QLatin1String("OK"))
        return true;
    msgbox::show(c.message, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
    // A negative row means that the message is not about one particular book.
    if (c.selectRow >= 0) {
        List1->setCurrentRow(c.selectRow);
        // Made selected as well as current, because the remove button tests both. The user can
        // then drop the reported book with one click.
        List1->item(c.selectRow)->setSelected(true);
    }
    return false;
}

// Show events come again whenever a hidden window is shown. The flag limits panels and placement
// to the first one, so a later show does not move a window the user has dragged elsewhere.
void ToolScreen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_placed) {
        m_placed = true;
        panels::applyPanels(this);
        widgets::placeFormOnLoad(this, true);
    }
}

// ---- TAVYS01: combine sheets ----------------------------------------------------------

FRM_TAVYS011::FRM_TAVYS011()
    : ToolScreen(QStringLiteral("TAVYS01"), QStringLiteral("TAVYS011"),
                 QStringLiteral("Excel出力パック補助(複数ブックのシートを１つにまとめる)"), true)
{
    cmdF12->setText(QStringLiteral("F12:Excel出力"));
    QGroupBox *frame1 = kit::frame(this, QStringLiteral("Frame1"),
                                   QStringLiteral("出力するExcelブック名(フォルダを指定しない場合はマイドキュメントに作成されます）"),
                                   QRect(10, 56, ScreenW - 20, 64));
    // The output name has its own folder memory, lastOutputFolder, so browsing for the result does
    // not change where F6 looks for source books.
    txtOtFname = kit::input(frame1, QStringLiteral("txtOtFname"), 255, QRect(10, 26, ScreenW - 170, 26));
    cmdF9 = kit::button(frame1, QStringLiteral("cmdF9"), QStringLiteral("F9:参照"), QRect(ScreenW - 150, 22, 120, 34));
    keys->bind(Qt::Key_F9, cmdF9);
    QGroupBox *frame2 = kit::frame(this, QStringLiteral("Frame2"), QStringLiteral("対象から除外するシート名"),
                                   QRect(10, 126, 500, 118));
    kit::label(frame2, QStringLiteral("Label1"), QStringLiteral("下記で指定したシート名は対象から除外します。"), QRect(10, 22, 380, 20));
    kit::label(frame2, QStringLiteral("Label3"), QStringLiteral("（２つまで指定が可能です。）"), QRect(10, 42, 380, 20));
    txtJgy_1 = kit::input(frame2, QStringLiteral("txtJgy_1"), 128, QRect(10, 66, 180, 24));
    txtJgy_2 = kit::input(frame2, QStringLiteral("txtJgy_2"), 128, QRect(200, 66, 180, 24));
    Command4 = kit::button(frame2, QStringLiteral("Command4"), QStringLiteral("全クリア"), QRect(390, 64, 100, 28));
    optStIti1 = kit::option(frame2, QStringLiteral("optStIti1"), QStringLiteral("完全一致のシート名を除外"), QRect(10, 94, 220, 20));
    optStIti2 = kit::option(frame2, QStringLiteral("optStIti2"), QStringLiteral("一部が一致するシート名を除外"), QRect(240, 94, 250, 20));
    // Default when nothing is stored. save() and run() read this button alone: not checked means
    // mode 2, the partial match.
    optStIti1->setChecked(true);
    QGroupBox *frame4 = kit::frame(this, QStringLiteral("Frame4"), QStringLiteral("制限事項"), QRect(520, 126, ScreenW - 530, 84));
    QLabel *l5 = kit::label(frame4, QStringLiteral("Label5"),
                            QStringLiteral("この処理でまとめられるシート数はexcelの制限よりかなり少なくなります。"),
                            QRect(8, 20, ScreenW - 550, 60));
    l5->setWordWrap(true);
    Command3 = kit::button(this, QStringLiteral("Command3"), QStringLiteral("説明"), QRect(520, 214, 100, 30));

    connect(Command4, &QPushButton::clicked, this, [this] {
        txtJgy_1->clear();
        txtJgy_2->clear();
    });
    connect(Command3, &QPushButton::clicked, this, [] {
        // The help window has no parent and nobody keeps its pointer, so it deletes itself on
        // closing. It is shown without blocking, and the screen stays usable beside it.
        auto *help = new FRM_TAVYS011_HELP;
        help->setAttribute(Qt::WA_DeleteOnClose);
        help->show();
    });
    connect(cmdF9, &QPushButton::clicked, this, [this] {
        tav::guarded([this] {
            SP_ChooseOutputBook(this, txtOtFname, lastOutputFolder);
        });
    });
    // Leaving saves the entries without checking them, so half-finished input is there again at
    // the next start.
    connect(cmdEsc, &QPushButton::clicked, this, [this] { tav::guarded([this] { exitTool([this] { save(); }); }); });
    connect(cmdF12, &QPushButton::clicked, this, [this] { tav::guarded([this] { run(); }); });
}

void FRM_TAVYS011::load()
{
    // Without a stored record the defaults set by the constructor stay.
    const auto r = SP_ReadCombineBooksSettings();
    if (!r)
        return;
    txtOtFname->setText(r->OutputBookName);
    lastOutputFolder = SP_SplitPath(r->OutputBookName).folder;
    txtJgy_1->setText(r->ExcludedSheetName1);
    txtJgy_2->setText(r->ExcludedSheetName2);
    (r->ExclusionMode == QLatin1String("1") ? optStIti1 : optStIti2)->setChecked(true);
    // Also sets lastFolder, so F6 opens beside the stored books.
    setBooks(r->BookPaths);
}

void FRM_TAVYS011::save()
{
    // Names are stored as typed; run() trims its own copies.
    CombineBooksSettingsRecord r;
    r.OutputBookName = txtOtFname->text();
    r.ExcludedSheetName1 = txtJgy_1->text();
    r.ExcludedSheetName2 = txtJgy_2->text();
    // load() reads "1" back as full match and takes other text as partial match.
    r.ExclusionMode = optStIti1->isChecked() ? QStringLiteral("1") : QStringLiteral("2");
    r.BookPaths = books();
    SP_WriteCombineBooksSettings(r);
}

// The checks come while the screen is still visible, so the user can correct the entry a message
// is about. They go from the book list to the output name against that list, then to the output
// field itself.
void FRM_TAVYS011::run()
{
    if (!checkBooks())
        return;
    const ToolCheck name = checkCombineOutputName(txtOtFname->text(), books());
    if (name.status != QLatin1String("OK")) {
        msgbox::show(name.message, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        // With a row, the trouble lies with one of the listed books and that row is marked.
        // Without one, it lies with the name, which gets the focus.
        if (name.selectRow >= 0) {
            List1->setCurrentRow(name.selectRow);
            List1->item(name.selectRow)->setSelected(true);
        } else {
            txtOtFname->setFocus();
        }
        return;
    }
    if (SP_CheckOutputBookName(txtOtFname) != QLatin1String("OK"))
        return;
    // From here there is no way back to the screen: each path below ends in exitTool() or
    // returnAndShowBook(), so it is not shown again.
    hide();
    events();
    // The worker gets plain copies of the entries and has no access to the widgets.
    CombineRun run;
    run.outputName = txtOtFname->text().trimmed();
    run.exclusion1 = txtJgy_1->text().trimmed();
    run.exclusion2 = txtJgy_2->text().trimmed();
    run.mode = optStIti1->isChecked() ? QStringLiteral("1") : QStringLiteral("2");
    run.books = books();
    // The local name hides the method, hence this->save() inside. It is called at the very end of
    // the run, while the screen object still exists.
    const auto save = [this] { this->save(); };
    std::unique_ptr<Application> app = beginRun(QStringLiteral("シートまとめ"), save);
    const CombineResult result = CombineBookSheets(*app, run);
    // The hidden application quits before the result book is opened for the user in the
    // spreadsheet.
    endRun(*app);
    // These two ends go back to the caller without showing a book. The others pass bookPath on,
    // and an empty one shows nothing.
    if (result.end == RunEnd::TemplateMissing || result.end == RunEnd::BookNotOpened)
        exitTool(save);
    returnAndShowBook(QStringLiteral("TAVYS01"), save, result.bookPath);
}

FRM_TAVYS011_HELP::FRM_TAVYS011_HELP()
{
    setObjectName(QStringLiteral("FRM_TAVYS011_HELP"));
    setWindowTitle(QStringLiteral("(TAVYS011_HELP) "));
    setFixedSize(560, 330);
    setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 10));
    QLabel *text = kit::label(this, QStringLiteral("Picture1"),
                              QStringLiteral("複数のブックに分かれているシートを１つのブックにまとめます。\n\n"
                                             "本システムで出力した顧客台帳などのブックに限らず、どのようなブックでもまとめることができます。\n\n"
                                             "例えば、支店ごとのシートを持つ月別の売上ブック１２冊を、１年分の１冊のブックにまとめることができます。\n\n"
                                             "まとめたブックの先頭には、各シートへのリンクを持つシート一覧が作成されます。"),
                              QRect(20, 20, 520, 220));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    text->setFrameShape(QFrame::Box);
    printing::addHardCopyImage(this, this, QRect(20, 270, 32, 32));
    QPushButton *close = kit::button(this, QStringLiteral("Command1"), QStringLiteral("閉じる"), QRect(420, 270, 120, 34));
    // Closing is what frees the window, through the delete-on-close attribute set where it is
    // opened. Escape is bound to this button and so takes the same path.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *k = new widgets::KeyPreview(this);
    k->bind(Qt::Key_Escape, close);
    widgets::centreOnScreen(this);
}

// ---- TAVYS02: print books ---------------------------------------------------------------

FRM_TAVYS021::FRM_TAVYS021()
    : ToolScreen(QStringLiteral("TAVYS02"), QStringLiteral("TAVYS021"), QStringLiteral("Excel出力パック補助(複数ブックを連続印刷する)"), true)
{
    cmdF12->setText(QStringLiteral("F12:Excel印刷"));
    QGroupBox *frame1 = kit::frame(this, QStringLiteral("Frame1"), QStringLiteral("オプション"), QRect(10, 56, 400, 110));
    optHF_1 = kit::option(frame1, QStringLiteral("optHF_1"), QStringLiteral("ファイル名/シート名/ページをヘッダに印刷する。"), QRect(10, 24, 380, 24));
    optHF_2 = kit::option(frame1, QStringLiteral("optHF_2"), QStringLiteral("ファイル名/シート名/ページをフッタに印刷する。"), QRect(10, 52, 380, 24));
    optHF_3 = kit::option(frame1, QStringLiteral("optHF_3"), QStringLiteral("オプションなし"), QRect(10, 80, 380, 24));
    // Stays chosen when load() finds no record, or a choice other than "1" or "2".
    optHF_3->setChecked(true);
    QGroupBox *frame2 = kit::frame(this, QStringLiteral("Frame2"), QStringLiteral("説明"), QRect(420, 56, ScreenW - 430, 186));
    QLabel *l3 = kit::label(frame2, QStringLiteral("Label3"),
                            QStringLiteral("ブックにすでに設定されているヘッダ又はフッタにかかわらずヘッダ/フッタは　ブック名/シート名/頁　となります。"),
                            QRect(8, 22, ScreenW - 450, 90));
    l3->setWordWrap(true);
    QLabel *l1 = kit::label(frame2, QStringLiteral("Label1"),
                            QStringLiteral("ブックを修正することはありません。ヘッダ又はフッタを付加して印刷するだけです。"),
                            QRect(8, 116, ScreenW - 450, 64));
    l1->setWordWrap(true);
    connect(cmdEsc, &QPushButton::clicked, this, [this] { tav::guarded([this] { exitTool([this] { save(); }); }); });
    connect(cmdF12, &QPushButton::clicked, this, [this] { tav::guarded([this] { run(); }); });
}

void FRM_TAVYS021::load()
{
    const auto r = SP_ReadPrintBooksSettings();
    if (!r)
        return;
    setBooks(r->BookPaths);
    if (r->HeaderFooterChoice == QLatin1String("1"))
        optHF_1->setChecked(true);
    else if (r->HeaderFooterChoice == QLatin1String("2"))
        optHF_2->setChecked(true);
}

void FRM_TAVYS021::save()
{
    PrintBooksSettingsRecord r;
    r.BookPaths = books();
    // The same numbering as choice in run(): 1 header, 2 footer, 3 neither.
    r.HeaderFooterChoice = optHF_1->isChecked() ? QStringLiteral("1") : optHF_2->isChecked() ? QStringLiteral("2") : QStringLiteral("3");
    SP_WritePrintBooksSettings(r);
}

void FRM_TAVYS021::run()
{
    if (!checkBooks())
        return;
    QString printer = toolPrinter();
    // Decided before the branch below, which replaces the printer name with the chosen file name.
    // It also covers a PDF path set from outside, for which the user is not asked again.
    const bool toPdf = printing::printers::isPdfPrinter(printer) || printer.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    // Asked before hide(), so that a cancelled dialog leaves the user on the screen with the list
    // intact.
    if (printing::printers::isPdfPrinter(printer)) {
        // No printer: the books go into PDF files that the user names, one per book.
        printer = printing::printers::choosePdfFile(QStringLiteral("連続印刷"), this);
        if (printer.isEmpty())
            return; // nothing named, nothing printed
    }
    hide();
    events();
    QStringList order = books();
    // With A, B and C in the list, C is printed first and A last. Just this local copy is turned
    // round; the list and the saved settings keep their order.
    std::reverse(order.begin(), order.end()); // the last entry of the sorted list first
    const int choice = optHF_1->isChecked() ? 1 : optHF_2->isChecked() ? 2 : 3;
    const auto save = [this] { this->save(); };
    std::unique_ptr<Application> app = beginRun(QStringLiteral("連続印刷"), save);
    const QStringList pdfs = PrintBooks(*app, order, choice, printer);
    endRun(*app);
    // Output on paper needs no report, but the user has to learn which PDF files were written. The
    // box comes after endRun(), when the progress window is gone.
    if (toPdf)
        msgbox::show(printedPdfMessage(pdfs), msgbox::Icon::Information);
    // Printing makes no result book, so the plain exit is enough.
    exitTool(save);
}

// ---- TAVYS03: sheet index -------------------------------------------------------------------

FRM_TAVYS031::FRM_TAVYS031()
    : ToolScreen(QStringLiteral("TAVYS03"), QStringLiteral("TAVYS031"), QStringLiteral("Excel出力パック補助(シート一覧の作成）"), false)
{
    cmdF12->setText(QStringLiteral("F12:Excel出力"));
    // No book list: a shorter screen.
    constexpr int h = 260;
    setFixedSize(ScreenW, h);
    // The base constructor placed these for a height of 560, at y = 514; on this screen that would
    // be below the lower edge, so they move to 260 - 46 = 214. The hard copy image is looked up by
    // name and may come back null, hence the test.
    for (QWidget *w : {static_cast<QWidget *>(cmdEsc), static_cast<QWidget *>(cmdF12),
                       findChild<QWidget *>(QStringLiteral("imgHDCopy"))})
        if (w)
            w->move(w->x(), h - 46);
    kit::label(this, QStringLiteral("Label1"), QStringLiteral("指定したブックにシート名一覧のシートを追加します。"), QRect(20, 70, 600, 24));
    QGroupBox *frame1 = kit::frame(this, QStringLiteral("Frame1"), QStringLiteral("Excelブック名"), QRect(10, 110, ScreenW - 20, 64));
    txtOtFname = kit::input(frame1, QStringLiteral("txtOtFname"), 0, QRect(10, 26, ScreenW - 170, 26));
    cmdF9 = kit::button(frame1, QStringLiteral("cmdF9"), QStringLiteral("F9:参照"), QRect(ScreenW - 150, 22, 120, 34));
    keys->bind(Qt::Key_F9, cmdF9);
    connect(cmdF9, &QPushButton::clicked, this, [this] {
        tav::guarded([this] {
            const DialogResult r = SP_ShowOpenDialog(this, lastFolder, QString(), QStringLiteral("*.XLS"), QString());
            if (r.status != QLatin1String("OK"))
                return;
            // Folder and file name are joined without a separator, so the folder has to end with
            // one.
            txtOtFname->setText(r.folder + withXlsExtension(r.fileName));
            lastFolder = r.folder;
        });
    });
    connect(cmdEsc, &QPushButton::clicked, this, [this] { tav::guarded([this] { exitTool([this] { save(); }); }); });
    connect(cmdF12, &QPushButton::clicked, this, [this] { tav::guarded([this] { run(); }); });
}

void FRM_TAVYS031::load()
{
    const auto name = SP_ReadSheetIndexSettings();
    if (!name)
        return;
    txtOtFname->setText(SP_TrimAll(*name));
    // Taken from the trimmed text now in the field, so that F9 starts in the folder of the stored
    // book.
    lastFolder = SP_SplitPath(txtOtFname->text()).folder;
}

void FRM_TAVYS031::save() { SP_WriteSheetIndexSettings(txtOtFname->text()); }

void FRM_TAVYS031::run()
{
    // The index is added to a book that already exists, so a missing file ends the run here. The
    // combine screen has no such test, since its output is a new book.
    if (SP_FileExists(SP_TrimAll(txtOtFname->text())) == QLatin1String("NAS")) {
        msgbox::show(QStringLiteral("そのファイルは存在しません。"), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        txtOtFname->setFocus();
        return;
    }
    if (SP_CheckOutputBookName(txtOtFname) != QLatin1String("OK"))
        return;
    // Disabled, not hidden: the screen stays in view, and a second F12 delivered by events()
    // cannot start another run. It is not enabled again because each path below leaves the tool.
    setEnabled(false);
    events();
    // Kept as a copy, since returnAndShowBook() needs the path after the forms have been unloaded.
    const QString book = txtOtFname->text().trimmed();
    const auto save = [this] { this->save(); };
    std::unique_ptr<Application> app = beginRun(QStringLiteral("シート一覧"), save);
    const IndexResult r = AddSheetIndex(*app, book);
    endRun(*app);
    if (r.end == RunEnd::TemplateMissing)
        exitTool(save);
    // Just a finished index opens the book. For other ends the path is empty, and the user simply
    // returns to the caller.
    returnAndShowBook(QStringLiteral("TAVYS03"), save, r.end == RunEnd::Done ? book : QString());
}

// ---- TAVYS04: page setup ---------------------------------------------------------------------

FRM_TAVYS041::FRM_TAVYS041()
    : ToolScreen(QStringLiteral("TAVYS04"), QStringLiteral("TAVYS041"), QStringLiteral("Excel出力パック補助(複数ブックのページ設定)"), true)
{
    cmdF12->setText(QStringLiteral("F12:実　行"));
    QGroupBox *frame1 = kit::frame(this, QStringLiteral("Frame1"), QString(), QRect(10, 56, 470, 186));
    kit::label(frame1, QStringLiteral("Label3"), QStringLiteral("設定する部分の選択"), QRect(10, 10, 200, 22));
    chkP1 = kit::check(frame1, QStringLiteral("chkP1"), QStringLiteral("ページ部分の反映"), QRect(20, 40, 240, 24));
    chkP2 = kit::check(frame1, QStringLiteral("chkP2"), QStringLiteral("余白部分の反映"), QRect(20, 74, 240, 24));
    chkP3 = kit::check(frame1, QStringLiteral("chkP3"), QStringLiteral("ヘッダー/フッター部分の反映"), QRect(20, 108, 240, 24));
    chkP4 = kit::check(frame1, QStringLiteral("chkP4"), QStringLiteral("シート部分の反映"), QRect(20, 142, 240, 24));
    // The page tabs of the page setup screen beside the check boxes.
    QLabel *image = kit::label(frame1, QStringLiteral("Image1"), QString(), QRect(270, 40, 190, 130));
    QPixmap pm(image->size());
    pm.fill(Qt::white);
    {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap
        // should not be used while a painter is still active on it.
        QPainter p(&pm);
        const QStringList tabs = {QStringLiteral("ページ"), QStringLiteral("余白"), QStringLiteral("ヘッダー/フッター"), QStringLiteral("シート")};
        for (int i = 0; i < 4; ++i) {
            // Four rows 32 apart: tops at 4, 36, 68 and 100, so the last box ends at 126 within
            // the 130 pixels of the image.
            const QRect r(4, 4 + i * 32, 180, 26);
            p.drawRect(r);
            p.drawText(r, Qt::AlignCenter, tabs[i]);
        }
    }
    image->setPixmap(pm);
    QLabel *l1 = kit::label(this, QStringLiteral("Label1"),
                            QStringLiteral("実行ボタンをクリックすると、ページ設定画面が表示されます。ページ設定の各値を設定し OK ボタンをクリックしてください。"),
                            QRect(490, 60, ScreenW - 500, 110));
    l1->setWordWrap(true);
    QLabel *l5 = kit::label(this, QStringLiteral("Label5"),
                            QStringLiteral("EXCELのバージョンによっては、一部設定できないものがありますのでご了承ください。"),
                            QRect(490, 176, ScreenW - 500, 64));
    l5->setWordWrap(true);
    // One empty entry per page setup property, so that leaving before any run still saves a list
    // of full length.
    for (int i = 0; i < PageSetupValueCount; ++i)
        values << QVariant();
    connect(cmdEsc, &QPushButton::clicked, this, [this] { tav::guarded([this] { exitTool([this] { save(); }); }); });
    connect(cmdF12, &QPushButton::clicked, this, [this] { tav::guarded([this] { run(); }); });
}

void FRM_TAVYS041::load()
{
    const auto r = SP_ReadPageSetupToolSettings();
    if (!r)
        return;
    setBooks(r->BookPaths);
    // Boxes are switched on here but not off, which is enough because they start unchecked. The
    // order matches GroupFlags in save() and groups in run().
    QCheckBox *boxes[4] = {chkP1, chkP2, chkP3, chkP4};
    for (int i = 0; i < 4; ++i)
        if (r->GroupFlags[i] == QLatin1String("1"))
            boxes[i]->setChecked(true);
    // Compared in run() to decide whether the stored values can be offered.
    marker = r->Marker;
    values = r->PageSetupValues;
}

void FRM_TAVYS041::save()
{
    PageSetupToolSettingsRecord r;
    // Written by each save. A later start finds it through load(), and run() hands on the stored
    // values as usable just when it matches.
    r.Marker = QStringLiteral("DUZ");
    QCheckBox *boxes[4] = {chkP1, chkP2, chkP3, chkP4};
    for (int i = 0; i < 4; ++i)
        r.GroupFlags[i] = boxes[i]->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    r.BookPaths = books();
    // These are the values of the last accepted run, or those loaded at the start if no run was
    // completed.
    r.PageSetupValues = values;
    SP_WritePageSetupToolSettings(r);
}

void FRM_TAVYS041::run()
{
    if (!checkBooks())
        return;
    // With no part chosen, nothing from the dialog would be applied to the books.
    if (!chkP1->isChecked() && !chkP2->isChecked() && !chkP3->isChecked() && !chkP4->isChecked()) {
        msgbox::show(QStringLiteral("設定する部分の選択で最低１つは指定してください。"), msgbox::Icon::None, msgbox::Buttons::Ok,
                     QString(), this);
        return;
    }
    setEnabled(false);
    events();
    PageSetupRun run;
    run.books = books();
    // Last entry of the sorted list first, as in the print tool; the copy is reversed and the list
    // stays as it is.
    std::reverse(run.books.begin(), run.books.end());
    hide();
    run.groups = {chkP1->isChecked(), chkP2->isChecked(), chkP3->isChecked(), chkP4->isChecked()};
    run.haveStored = marker == QLatin1String("DUZ");
    run.storedValues = values;
    const auto save = [this] { this->save(); };
    std::unique_ptr<Application> app = beginRun(QStringLiteral("複数ブックのページ設定"), save);
    // The worker calls this with the values to show. OK writes the edited values back into v;
    // Cancel leaves v untouched and returns false. Each call builds a new dialog, so nothing
    // carries over between calls.
    const PageSetupResult r = ApplyPageSetupToBooks(*app, run, [](QList<QVariant> &v) {
        FRM_TAVYS042 dlg;
        dlg.setValues(v);
        // A runner that was set gets the filled dialog and answers for the user; otherwise the
        // dialog runs modally.
        const bool ok = pageSetupRunner() ? pageSetupRunner()(dlg) : dlg.exec() == QDialog::Accepted;
        if (ok)
            v = dlg.values();
        return ok;
    });
    // Must come before exitTool(), whose save writes this list. After a cancelled or failed run
    // the earlier values are kept and saved again.
    if (r.end == RunEnd::Done)
        values = r.acceptedValues;
    endRun(*app);
    exitTool(save);
}

// ---- The page setup screen -------------------------------------------------------------------

namespace {
// About 28.35 points to the centimetre. setValues() divides by it and shownValues() multiplies, so
// 2.54 cm on the screen is 72 points in the book.
constexpr double PointsPerCm = 72.0 / 2.54;
// In list order, so index 0, 600 dpi, is what the dialog shows when no quality is given.
// setValues() uses the length to cut off entries it added earlier.
constexpr int qualityChoices[] = {600, 300, 150};
// The position ties each name to spnMargin and to the labels in the constructor; reordering one
// without the others would swap margins silently.
const char *const marginNames[6] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin", "HeaderMargin", "FooterMargin"};
// Left, centre, right, in the same order as the header and footer fields on the dialog.
const char *const headerNames[3] = {"LeftHeader", "CenterHeader", "RightHeader"};
const char *const footerNames[3] = {"LeftFooter", "CenterFooter", "RightFooter"};

// Gives -1 for a name not in the property list. shownValues() writes at the returned position, so
// each name used there has to be in the list.
int indexOfProperty(const char *name) { return int(pageSetupProperties().indexOf(QLatin1String(name))); }
} // namespace

FRM_TAVYS042::FRM_TAVYS042(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_TAVYS042"));
    setWindowTitle(QStringLiteral("ページ設定"));
    setFixedSize(520, 400);
    setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 10));
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabPages"));
    tabs->setGeometry(10, 10, 500, 330);

    auto *page = new QWidget;
    kit::label(page, QStringLiteral("lblOrientation"), QStringLiteral("印刷の向き"), QRect(10, 10, 120, 22));
    optPortrait = kit::option(page, QStringLiteral("optPortrait"), QStringLiteral("縦"), QRect(140, 10, 80, 22));
    optLandscape = kit::option(page, QStringLiteral("optLandscape"), QStringLiteral("横"), QRect(230, 10, 80, 22));
    kit::label(page, QStringLiteral("lblZoom"), QStringLiteral("拡大縮小印刷(%)"), QRect(10, 46, 130, 22));
    spnZoom = new QSpinBox(page);
    spnZoom->setObjectName(QStringLiteral("spnZoom"));
    spnZoom->setGeometry(140, 44, 90, 26);
    // The usual range; setValues() lowers the minimum when a book has a smaller zoom.
    spnZoom->setRange(10, 400);
    kit::label(page, QStringLiteral("lblPaper"), QStringLiteral("用紙サイズ"), QRect(10, 82, 120, 22));
    cmbPaper = new QComboBox(page);
    cmbPaper->setObjectName(QStringLiteral("cmbPaper"));
    cmbPaper->setGeometry(140, 80, 180, 26);
    // The paper code travels as item data. Lookups go by that code, so names and order can change
    // without affecting the values.
    for (const PaperSize &p : paperSizes())
        cmbPaper->addItem(QString::fromUtf8(p.name), p.code);
    kit::label(page, QStringLiteral("lblQuality"), QStringLiteral("印刷品質"), QRect(10, 118, 120, 22));
    cmbQuality = new QComboBox(page);
    cmbQuality->setObjectName(QStringLiteral("cmbQuality"));
    cmbQuality->setGeometry(140, 116, 180, 26);
    for (int dpi : qualityChoices)
        cmbQuality->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    kit::label(page, QStringLiteral("lblFirstPage"), QStringLiteral("先頭ページ番号(0:自動)"), QRect(10, 154, 180, 22));
    spnFirstPage = new QSpinBox(page);
    spnFirstPage->setObjectName(QStringLiteral("spnFirstPage"));
    spnFirstPage->setGeometry(200, 152, 90, 26);
    // 0 means automatic, as the label says. shownValues() turns it into -4105, and setValues()
    // shows a given number of zero or less as 0.
    spnFirstPage->setRange(0, 9999);
    kit::label(page, QStringLiteral("lblOrder"), QStringLiteral("ページの方向"), QRect(10, 190, 120, 22));
    cmbOrder = new QComboBox(page);
    cmbOrder->setObjectName(QStringLiteral("cmbOrder"));
    cmbOrder->setGeometry(140, 188, 180, 26);
    // setValues() selects these two by position, data 2 at index 1, so their order must stay as it
    // is.
    cmbOrder->addItem(QStringLiteral("左から右"), 1);
    cmbOrder->addItem(QStringLiteral("上から下"), 2);
    chkDraft = kit::check(page, QStringLiteral("chkDraft"), QStringLiteral("簡易印刷"), QRect(10, 226, 200, 24));
    tabs->addTab(page, QStringLiteral("ページ"));

    auto *margins = new QWidget;
    const char *marginLabels[6] = {"左(cm)", "右(cm)", "上(cm)", "下(cm)", "ヘッダー(cm)", "フッター(cm)"};
    // Fills a grid of two columns, row by row. For i = 3 the column is 1 and the row 1, so the
    // label goes to x = 250, y = 52 and the field to x = 360, y = 50.
    for (int i = 0; i < 6; ++i) {
        kit::label(margins, QStringLiteral("lblMargin_%1").arg(i), QString::fromUtf8(marginLabels[i]),
                   QRect(10 + (i % 2) * 240, 12 + (i / 2) * 40, 110, 22));
        spnMargin[i] = new QDoubleSpinBox(margins);
        spnMargin[i]->setObjectName(QStringLiteral("spnMargin_%1").arg(i));
        spnMargin[i]->setGeometry(120 + (i % 2) * 240, 10 + (i / 2) * 40, 90, 26);
        // A larger margin would be shown as 20, since the spin box limits what it is given.
        // values() still returns the given margin unless the user changes the field.
        spnMargin[i]->setRange(0, 20);
        spnMargin[i]->setDecimals(2);
        spnMargin[i]->setSingleStep(0.1);
    }
    chkCenterH = kit::check(margins, QStringLiteral("chkCenterH"), QStringLiteral("ページ中央(水平)"), QRect(10, 140, 220, 24));
    chkCenterV = kit::check(margins, QStringLiteral("chkCenterV"), QStringLiteral("ページ中央(垂直)"), QRect(250, 140, 220, 24));
    tabs->addTab(margins, QStringLiteral("余白"));

    auto *hf = new QWidget;
    const char *spots[3] = {"左", "中央", "右"};
    kit::label(hf, QStringLiteral("lblCodes"), QStringLiteral("&F:ファイル名 &A:シート名 &P:ページ &N:総ページ数 &D:日付 &T:時刻"), QRect(10, 8, 470, 22));
    for (int i = 0; i < 3; ++i) {
        kit::label(hf, QStringLiteral("lblHeader_%1").arg(i), QStringLiteral("ヘッダー") + QString::fromUtf8(spots[i]),
                   QRect(10, 40 + i * 34, 130, 22));
        txtHeader[i] = new QLineEdit(hf);
        txtHeader[i]->setObjectName(QStringLiteral("txtHeader_%1").arg(i));
        txtHeader[i]->setGeometry(150, 38 + i * 34, 320, 26);
        kit::label(hf, QStringLiteral("lblFooter_%1").arg(i), QStringLiteral("フッター") + QString::fromUtf8(spots[i]),
                   QRect(10, 150 + i * 34, 130, 22));
        txtFooter[i] = new QLineEdit(hf);
        txtFooter[i]->setObjectName(QStringLiteral("txtFooter_%1").arg(i));
        txtFooter[i]->setGeometry(150, 148 + i * 34, 320, 26);
    }
    tabs->addTab(hf, QStringLiteral("ヘッダー/フッター"));

    auto *sheet = new QWidget;
    kit::label(sheet, QStringLiteral("lblTitleRows"), QStringLiteral("行のタイトル($1:$2)"), QRect(10, 12, 170, 22));
    txtTitleRows = new QLineEdit(sheet);
    txtTitleRows->setObjectName(QStringLiteral("txtTitleRows"));
    txtTitleRows->setGeometry(190, 10, 140, 26);
    kit::label(sheet, QStringLiteral("lblTitleColumns"), QStringLiteral("列のタイトル($A:$B)"), QRect(10, 48, 170, 22));
    txtTitleColumns = new QLineEdit(sheet);
    txtTitleColumns->setObjectName(QStringLiteral("txtTitleColumns"));
    txtTitleColumns->setGeometry(190, 46, 140, 26);
    chkGrid = kit::check(sheet, QStringLiteral("chkGrid"), QStringLiteral("枠線"), QRect(10, 90, 200, 24));
    chkHeadings = kit::check(sheet, QStringLiteral("chkHeadings"), QStringLiteral("行列番号"), QRect(10, 120, 200, 24));
    chkBlackWhite = kit::check(sheet, QStringLiteral("chkBlackWhite"), QStringLiteral("白黒印刷"), QRect(10, 150, 200, 24));
    kit::label(sheet, QStringLiteral("lblComments"), QStringLiteral("コメント"), QRect(10, 186, 100, 22));
    cmbComments = new QComboBox(sheet);
    cmbComments->setObjectName(QStringLiteral("cmbComments"));
    cmbComments->setGeometry(120, 184, 200, 26);
    // The first entry also serves as the fallback for a missing or unknown code.
    cmbComments->addItem(QStringLiteral("(なし)"), -4142);
    cmbComments->addItem(QStringLiteral("シートの末尾"), 1);
    cmbComments->addItem(QStringLiteral("画面表示イメージ"), 16);
    tabs->addTab(sheet, QStringLiteral("シート"));

    cmdCancel = kit::button(this, QStringLiteral("cmdCancel"), QStringLiteral("キャンセル"), QRect(280, 352, 110, 34));
    cmdOK = kit::button(this, QStringLiteral("cmdOK"), QStringLiteral("OK"), QRect(400, 352, 110, 34));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    widgets::centreOnScreen(this);
}

void FRM_TAVYS042::setValues(const QList<QVariant> &values)
{
    m_values = values;
    // Fills up a short or empty list, so that each property has a place. shownValues() copies this
    // list and writes into it by index, which relies on the full length.
    while (m_values.size() < PageSetupValueCount)
        m_values << QVariant();
    auto v = [&](const char *name) { return m_values.value(indexOfProperty(name)); };
    (v("Orientation").toInt() == 2 ? optLandscape : optPortrait)->setChecked(true);
    // A zoom or a paper the lists do not offer (set in the spreadsheet, or by
    // another printer) is offered as it is, so that OK does not change it.
    bool zoomGiven = false;
    // A Boolean is sorted out first, because toInt() would accept it and turn true into a zoom of
    // 1. It counts as not given, and the field shows 100.
    const int zoom = v("Zoom").typeId() == QMetaType::Bool ? 0 : v("Zoom").toInt(&zoomGiven);
    zoomGiven = zoomGiven && zoom >= 1 && zoom <= 400;
    // The minimum goes first, or the field would raise a small value: a zoom of 5 sets it to 5,
    // while 80 leaves it at 10. It is set afresh on each call, so an earlier book's low limit does
    // not remain.
    spnZoom->setMinimum(zoomGiven ? std::min(zoom, 10) : 10);
    spnZoom->setValue(zoomGiven ? zoom : 100);
    // Drops papers added by an earlier call, bringing the list back to the standard sizes before
    // the new code is looked up.
    while (cmbPaper->count() > int(paperSizes().size()))
        cmbPaper->removeItem(cmbPaper->count() - 1);
    bool paperGiven = false;
    const int paperCode = v("PaperSize").toInt(&paperGiven);
    int paper = cmbPaper->findData(paperCode);
    // Just a real, positive code that the list lacks gets an entry of its own. A missing value
    // falls through to the first paper.
    if (paper < 0 && paperGiven && paperCode > 0) {
        cmbPaper->addItem(paperCode == 256 ? QStringLiteral("ユーザー設定のサイズ") : QStringLiteral("その他の用紙 (%1)").arg(paperCode),
                          paperCode);
        paper = cmbPaper->count() - 1;
    }
    cmbPaper->setCurrentIndex(paper < 0 ? 0 : paper);
    // A quality the list does not offer (the book's printer had its own) is
    // offered as it is, so that OK does not change it.
    while (cmbQuality->count() > int(std::size(qualityChoices)))
        cmbQuality->removeItem(cmbQuality->count() - 1);
    const auto given = printQualityOf(v("PrintQuality"));
    // No quality given selects index 0. A negative index can come just from a failed lookup of a
    // given value, which is why the block below may read given.
    int quality = given ? cmbQuality->findData(given->first) : 0;
    if (quality < 0) {
        cmbQuality->addItem(QStringLiteral("%1 dpi").arg(given->first), given->first);
        quality = cmbQuality->count() - 1;
    }
    cmbQuality->setCurrentIndex(quality);
    const int first = v("FirstPageNumber").toInt();
    spnFirstPage->setValue(first > 0 ? first : 0);
    cmbOrder->setCurrentIndex(v("Order").toInt() == 2 ? 1 : 0);
    chkDraft->setChecked(v("Draft").toBool());
    // Points to centimetres, rounded to the two decimals of the field.
    for (int i = 0; i < 6; ++i)
        spnMargin[i]->setValue(v(marginNames[i]).toDouble() / PointsPerCm);
    chkCenterH->setChecked(v("CenterHorizontally").toBool());
    chkCenterV->setChecked(v("CenterVertically").toBool());
    for (int i = 0; i < 3; ++i) {
        txtHeader[i]->setText(v(headerNames[i]).toString());
        txtFooter[i]->setText(v(footerNames[i]).toString());
    }
    txtTitleRows->setText(v("PrintTitleRows").toString());
    txtTitleColumns->setText(v("PrintTitleColumns").toString());
    chkGrid->setChecked(v("PrintGridlines").toBool());
    chkHeadings->setChecked(v("PrintHeadings").toBool());
    chkBlackWhite->setChecked(v("BlackAndWhite").toBool());
    const int comments = cmbComments->findData(v("PrintComments").toInt());
    cmbComments->setCurrentIndex(comments < 0 ? 0 : comments);
    // Has to be last: it records what the controls show once all are filled, roundings and
    // fallbacks included. values() compares against it to find what the user changed.
    m_shown = shownValues();
}

QList<QVariant> FRM_TAVYS042::values() const
{
    // A value whose control the user left as it was shown stays exactly as
    // given: a margin goes through centimetres, an unknown code through the
    // nearest choice, only when the user changes it.
    const QList<QVariant> now = shownValues();
    // Example: a margin of 50 points is shown as 1.76 cm, which converts back to 49.89. As both
    // snapshots hold 49.89, the entry counts as unchanged and 50 is returned. Without the
    // comparison, OK alone would shift the margin.
    QList<QVariant> out = m_values;
    for (int i = 0; i < out.size() && i < now.size(); ++i)
        if (now[i] != m_shown.value(i))
            out[i] = now[i];
    return out;
}

QList<QVariant> FRM_TAVYS042::shownValues() const
{
    // Starts from the given list, so properties without a control pass through unchanged.
    // setValues() must have run first, since the entries below are written by index into this
    // list.
    QList<QVariant> out = m_values;
    auto set = [&](const char *name, const QVariant &value) { out[indexOfProperty(name)] = value; };
    set("Orientation", optLandscape->isChecked() ? 2 : 1);
    set("Zoom", spnZoom->value());
    set("PaperSize", cmbPaper->currentData().toInt());
    // The vertical resolution stays as given while the horizontal one is kept.
    const int dpi = cmbQuality->currentData().toInt();
    // Given 600 by 1200, keeping 600 returns 600 by 1200, while choosing 300 returns 300 by 300.
    // With nothing given, the chosen value is used for both directions.
    const auto given = printQualityOf(m_values.value(indexOfProperty("PrintQuality")));
    set("PrintQuality", QVariantList{dpi, given && given->first == dpi ? given->second : dpi});
    set("FirstPageNumber", spnFirstPage->value() == 0 ? -4105 : spnFirstPage->value());
    set("Order", cmbOrder->currentData().toInt());
    set("Draft", chkDraft->isChecked());
    // Back to points with two decimals: 1.5 cm becomes 42.52.
    for (int i = 0; i < 6; ++i)
        set(marginNames[i], std::round(spnMargin[i]->value() * PointsPerCm * 100) / 100);
    set("CenterHorizontally", chkCenterH->isChecked());
    set("CenterVertically", chkCenterV->isChecked());
    for (int i = 0; i < 3; ++i) {
        set(headerNames[i], txtHeader[i]->text());
        set(footerNames[i], txtFooter[i]->text());
    }
    set("PrintTitleRows", txtTitleRows->text().trimmed());
    set("PrintTitleColumns", txtTitleColumns->text().trimmed());
    set("PrintGridlines", chkGrid->isChecked());
    set("PrintHeadings", chkHeadings->isChecked());
    set("BlackAndWhite", chkBlackWhite->isChecked());
    set("PrintComments", cmbComments->currentData().toInt());
    return out;
}

// ---- Program starts ------------------------------------------------------------------------------

namespace {
// Common start of the four tools. The screen type has to offer load() and cmdF12.
template <class Screen> void startTool()
{
    events(2);
    // The screen has no parent and outlives this function, which returns once it is shown; the
    // work happens later in its button handlers.
    auto *screen = new Screen;
    // The events() calls below deliver waiting keys, so F12 stays off until the settings are
    // loaded and the screen is up. Otherwise a run could start on half-filled input.
    screen->cmdF12->setEnabled(false);
    // Before show(), so the stored entries are there at the first paint.
    screen->load();
    events();
    screen->show();
    screen->cmdF12->setEnabled(true);
    events();
}
} // namespace

void SP_MainTAVYS01() { startTool<FRM_TAVYS011>(); }
void SP_MainTAVYS02() { startTool<FRM_TAVYS021>(); }
void SP_MainTAVYS03() { startTool<FRM_TAVYS031>(); }
void SP_MainTAVYS04() { startTool<FRM_TAVYS041>(); }

} // namespace excel
