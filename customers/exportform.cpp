/*
 * Runs the customer export screen: two lists for choosing columns, an output path and the
 * selection conditions. The right-hand list itself holds the choice, and changes to it go through
 * setChosen, which rebuilds the left-hand list as the remainder. Start-up loads the
 * classifications first, because both the column table and the condition display depend on them,
 * then the saved settings. A run fetches the conditions from the condition screen, hands
 * everything to SP_ExportCustomersCsv and shows its message. Leaving through the Escape button
 * saves path, columns and conditions for the next start.
 */
#include "customers/conditionhost.h"
#include "customers/exportform.h"
#include "customers/runwindows.h"

#include "common/context.h"
#include "common/database.h"
#include "common/files.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "data/pickersform.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "printing/hardcopy.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace customers {

namespace {

// Set by SP_CustomerExportMain and null until then; customerExportScreen hands it out as it is.
ExportScreen *g_screen = nullptr;

// Joins folder and name without a separator, so the work folder setting has to end with one.
QString workFile(const char *name) { return tav::ctx().settings.workFolder + QString::fromLatin1(name); }

} // namespace

// Builds the controls and connects them but loads no data; the lists stay empty until
// SP_CustomerExportMain sets the table and calls setChosen.
ExportScreen::ExportScreen()
{
    setObjectName(QStringLiteral("FRM_TAVC1001"));
    setWindowTitle(QStringLiteral("(TAVC1001) "));
    resize(760, 620);
    kit::label(this, QStringLiteral("lblTitle"), QStringLiteral("お客様情報の取り出し(csv形式)"), QRect(16, 8, 400, 24));

    // The headings of the two lists sit under the frame's own caption.
    QGroupBox *columns = kit::frame(this, QStringLiteral("fraItems"), QStringLiteral("取り出す項目"), QRect(16, 40, 728, 272));
    kit::label(columns, QStringLiteral("lblList2"), QStringLiteral("取り出し可能項目"), QRect(12, 24, 300, 20));
    kit::label(columns, QStringLiteral("lblList3"), QStringLiteral("取り出し指定済み項目"), QRect(416, 24, 300, 20));
    kit::label(columns, QStringLiteral("lblHint"), QStringLiteral("ダブルクリックでも指定/解除できます。"), QRect(12, 246, 400, 20));
    List2 = kit::list(columns, QStringLiteral("List2"), QRect(12, 46, 300, 196));
    List3 = kit::list(columns, QStringLiteral("List3"), QRect(416, 46, 300, 196));
    cmdAllSet = kit::button(columns, QStringLiteral("cmdAllSet"), QStringLiteral("全指定"), QRect(320, 52, 88, 30));
    cmdM2KSen = kit::button(columns, QStringLiteral("cmdM2KSen"), QStringLiteral("指定"), QRect(320, 92, 88, 30));
    cmdK2MSen = kit::button(columns, QStringLiteral("cmdK2MSen"), QStringLiteral("解除"), QRect(320, 132, 88, 30));
    cmdAllCLEAR = kit::button(columns, QStringLiteral("cmdAllCLEAR"), QStringLiteral("全解除"), QRect(320, 172, 88, 30));

    QGroupBox *file = kit::frame(this, QStringLiteral("fraFile"),
                                 QStringLiteral("書き出すドライブ/フォルダ/名称(例： A:\\TORIDASI.CSV)"),
                                 QRect(16, 318, 728, 60));
    txtOtFname = kit::input(file, QStringLiteral("txtOtFname"), 0, QRect(12, 24, 600, 26));
    cmdInSansyo = kit::button(file, QStringLiteral("cmdInSansyo"), QStringLiteral("参照"), QRect(620, 22, 92, 30));

    // The path is the same condition file that saveSettings writes and start-up reads.
    addConditionFrame(this, QRect(16, 384, 728, 180), workFile("TAVC100.KQX"));

    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:実 行"), QRect(500, 574, 120, 36));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), QRect(624, 574, 120, 36));
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(456, 576, 32, 32)); // clear of the panels at the top

    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);

    // Wraps a handler in tav::guarded. It is used for the handlers that open dialogs, run the
    // export or leave the screen; the column handlers are connected directly.
    auto g = [](auto fn) { return [fn] { tav::guarded(fn); }; };
    connect(List2, &QListWidget::itemDoubleClicked, this, [this] { addColumn(); });
    connect(List3, &QListWidget::itemDoubleClicked, this, [this] { removeColumn(); });
    connect(cmdM2KSen, &QPushButton::clicked, this, [this] { addColumn(); });
    connect(cmdK2MSen, &QPushButton::clicked, this, [this] { removeColumn(); });
    // Choosing the whole table leaves nothing for the left-hand list, and the empty list on the
    // next line returns every table item to it.
    connect(cmdAllSet, &QPushButton::clicked, this, [this] { setChosen(table); });
    connect(cmdAllCLEAR, &QPushButton::clicked, this, [this] { setChosen({}); });
    connect(cmdInSansyo, &QPushButton::clicked, this, g([this] {
        const DialogResult d = SP_ShowSaveDialog(this, dialogFolder, QString(), QStringLiteral("*.CSV"), QString());
        // Any other status leaves both the path field and the remembered folder as they were.
        if (d.status != QLatin1String("OK"))
            return;
        const QString name = exportDialogFileName(d.fileName);
        // Folder and name are joined directly, so the dialog's folder must carry its trailing
        // separator. The folder is then kept as the starting point for the next time the dialog
        // opens.
        txtOtFname->setText(d.folder + name);
        dialogFolder = d.folder;
    }));
    connect(cmdF12, &QPushButton::clicked, this, g([this] { runExport(); }));
    // Saving and hiding are passed to SP_ExitProgram as a callback, with the settings written
    // before the window disappears.
    connect(cmdEsc, &QPushButton::clicked, this, g([this] {
        tav::SP_ExitProgram([this] {
            saveSettings();
            hide();
        });
    }));
}

// Reads the choice back from the widget, in display order. No second copy is kept that could drift
// from what the user sees.
QStringList ExportScreen::chosen() const
{
    QStringList out;
    for (int i = 0; i < List3->count(); ++i)
        out << List3->item(i)->text();
    return out;
}

// Takes items in any order and sorts them, which the heading needs to match the values. A saved
// item that no longer equals a table entry still stays in List3, since only List2 is built from
// the table.
void ExportScreen::setChosen(const QStringList &items)
{
    QStringList sorted = items;
    std::sort(sorted.begin(), sorted.end());
    List3->clear();
    List3->addItems(sorted);
    List2->clear();
    List2->addItems(SP_CustomerExportRebuildAvailable(table, sorted));
}

void ExportScreen::addColumn()
{
    // Both tests are needed: a list can have no current item at all, and a current item is not
    // necessarily selected.
    if (!List2->currentItem() || !List2->currentItem()->isSelected()) {
        msgbox::show(QStringLiteral("選択されていません"));
        return;
    }
    // The item's text is taken before setChosen clears List2, which deletes the item.
    setChosen(addChosenColumn(chosen(), List2->currentItem()->text()));
}

void ExportScreen::removeColumn()
{
    if (!List3->currentItem() || !List3->currentItem()->isSelected()) {
        msgbox::show(QStringLiteral("選択されていません"));
        return;
    }
    QStringList items = chosen();
    // chosen() lists the rows of List3 in order, so the current row is also the index into items.
    // Removing by position takes out just that one entry.
    items.removeAt(List3->currentRow());
    setChosen(items);
}

void ExportScreen::showConditions()
{
    selection::SP_ListConditionSummary(List1, selection::SP_DescribeConditions(conditions, classifications),
                                       selection::classificationItemNames(classifications));
}

// Checks the input, collects the conditions, runs the export with its progress windows and reports
// the outcome. The call is synchronous, so the screen stays disabled until the result is there.
void ExportScreen::runExport()
{
    const QString problem = SP_CustomerExportValidate(chosen(), txtOtFname->text());
    if (!problem.isEmpty()) {
        // With columns chosen, the problem can only concern the path, so its field gets the focus.
        // With none chosen the focus is left alone.
        if (!chosen().isEmpty())
            txtOtFname->setFocus();
        msgbox::show(problem);
        return;
    }
    // Disabled before events are processed, so that a waiting click or key cannot start a second
    // run or change the columns during this one.
    setEnabled(false);
    QApplication::processEvents();
    // Stored in the member, not just used for the run, so that saveSettings later writes the
    // conditions this run used.
    conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), QString(), conditions);
    ExportResult r;
    {
        // The inner block ends the life of the windows before the result message appears. The
        // callbacks hold a reference to them, so windows must be declared before run and outlive
        // the export call.
        RunWindows windows;
        ExportRun run;
        run.chosen = chosen();
        run.outputPath = txtOtFname->text();
        run.conditions = conditions;
        run.memberListPath = workFile("TAVC100.KEY");
        run.classifications = classifications;
        run.extraction = windows.extraction();
        // Called only when there are hits; it swaps the waiting window for the progress window. A
        // run without hits goes straight to its message.
        run.writing = [&windows](qint32) {
            windows.closeWait();
            windows.startProgress(QStringLiteral("取りだし中"));
        };
        run.lineWritten = [&windows](qint32 done, qint32 total) { windows.progress(done, total); };
        r = SP_ExportCustomersCsv(SP_Db(), run);
    }
    // Enabled again before the message and the focus change, since a disabled screen could not
    // give the path field the focus.
    setEnabled(true);
    // Only "NG" gets the critical icon; a run with no hits is shown as plainly as a successful
    // one.
    msgbox::show(r.message, r.status == QLatin1String("NG") ? msgbox::Icon::Critical : msgbox::Icon::None);
    if (r.status == QLatin1String("NG"))
        txtOtFname->setFocus();
}

void ExportScreen::saveSettings()
{
    SP_CustomerExportSaveSettings(workFile("TAVC100.PRM"), txtOtFname->text(), chosen());
    selection::SP_WriteConditionFile(workFile("TAVC100.KQX"), conditions);
}

// Lets the user pick a mail or direct-mail campaign and returns its stored conditions together
// with the current ones. It changes no screen fields itself; applying the result is left to the
// caller. Nothing is returned unless the picker answers "SEN".
std::optional<CampaignConditions> conditionsFromCampaign(bool mail, const selection::ConditionRecord &current,
                                                         QWidget *parent)
{
    PickerRequest request;
    request.mode = 1;
    const PickerRequest answer = mail ? SP_PickFromMailList(request, parent) : SP_PickFromDmList(request, parent);
    if (answer.result != QLatin1String("SEN"))
        return std::nullopt;
    CampaignConditions c;
    // Fetched only after a campaign was picked, so the backup holds the conditions the caller can
    // return to.
    c.backup = selection::SP_RunConditionScreen(QStringLiteral("GT"), QString(), current);
    // The key is trimmed because it becomes part of the condition file's path.
    const QString number = SP_TrimAll(answer.chosenKey);
    c.conditions = selection::SP_ReadConditionFile(mail ? SP_MailConditionFilePath(number)
                                                        : SP_DmConditionFilePath(number));
    c.source = mail ? QStringLiteral("メール") : QStringLiteral("ＤＭ");
    c.mode = mail ? QStringLiteral("P1") : QString();
    return c;
}

ExportScreen *customerExportScreen() { return g_screen; }

// Creates the screen and fills it in a fixed order: classifications, column table, saved settings,
// conditions, and only then the display.
void SP_CustomerExportMain()
{
    auto *s = new ExportScreen();
    g_screen = s;
    s->classifications = SP_ReadClassificationFile();
    // Given to the condition screen before its first call below, so that it has the classification
    // table from the start.
    selection::setConditionClassificationTable(s->classifications);
    selection::SP_RunConditionScreen(QStringLiteral("JB"), QString(), s->conditions);
    // Must come before setChosen, which builds the available list from this table; without it
    // List2 would stay empty.
    s->table = exportColumnTable(s->classifications);
    // F12 stays disabled until the settings are loaded and the window is shown, so a run cannot
    // start on a half-filled screen.
    s->cmdF12->setEnabled(false);
    const ExportSettings settings = SP_CustomerExportLoadSettings(workFile("TAVC100.PRM"));
    s->txtOtFname->setText(settings.path);
    // The browse dialog starts in the folder of the saved output path.
    s->dialogFolder = SP_SplitPath(settings.path).folder;
    s->setChosen(settings.chosen);
    s->conditions = selection::SP_ReadConditionFile(workFile("TAVC100.KQX"));
    // The conditions just read are passed on before showConditions lists them, so the condition
    // screen and the summary start from the same record.
    selection::SP_RunConditionScreen(QStringLiteral("SR"), QString(), s->conditions);
    s->showConditions();
    hostConditionScreen(s);
    selection::SP_ShowConditionPage(2); // "ポイント情報" in front
    widgets::placeFormOnLoad(s, true);
    panels::applyPanels(s);
    s->show();
    s->cmdF12->setEnabled(true);
    QApplication::processEvents();
}

} // namespace customers
