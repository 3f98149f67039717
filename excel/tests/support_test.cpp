// The spreadsheet support every workbook program shares: addresses, the
// output name check, the presence check, the progress counters and the chart
// options file.
#include "excel/cells.h"
#include "common/testsupport/layoutcheck.h"
#include "excel/chartoptions.h"
#include "excel/presence.h"
#include "excel/progress.h"
#include "excel/spreadsheet.h"

#include "common/context.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/testsupport/layoutcheck.h"
#include "common/testsupport/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace excel;

// ColumnLetters and SP_RangeAddress need no book and no office, so plain numbers go in and address
// texts are compared.
TEST(CellAddress, ColumnsAndRangesInA1Notation)
{
    // Letters count in 26s without a zero digit, so the ends of each run are where a slip shows:
    // 52 is 1 * 26 + 26 and gives AZ, 702 is 26 * 26 + 26 and gives ZZ, and 703 needs a third
    // letter. Column 0 is no column and gives an empty text.
    const std::pair<int, const char *> columns[] = {{1, "A"},   {23, "W"},  {24, "X"},  {26, "Z"},  {27, "AA"},
                                                    {52, "AZ"}, {53, "BA"}, {78, "BZ"}, {256, "IV"}, {702, "ZZ"},
                                                    {703, "AAA"}, {0, ""}};
    for (const auto &[n, letters] : columns)
        EXPECT_EQ(ColumnLetters(n), QLatin1String(letters)) << n;
    // The arguments go row, column, row, column, so 2 and 23 become the letters B and W while both
    // rows are 5.
    EXPECT_EQ(SP_RangeAddress(5, 2, 5, 23), QStringLiteral("B5:W5"));
    EXPECT_EQ(SP_RangeAddress(1, 1, 12345, 3), QStringLiteral("A1:C12345"));
    // One cell is still written as a range with both corners.
    EXPECT_EQ(SP_RangeAddress(4, 3, 4, 3), QStringLiteral("C4:C4"));
}

TEST(OutputBookName, NamesAreCheckedAndPutIntoTheDocumentsFolder)
{
    // HOME and the current folder belong to the whole process, so both are kept here and put back
    // at the end. The documents folder is then found below this temporary home.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
    // Makes both levels: the documents folder itself and the subfolder that the "sub/" rows need
    // to exist.
    QDir(home.path()).mkpath(QStringLiteral("Documents/sub"));
    // The full paths that are accepted point here. The folder "none" of a later row is not made,
    // so the same kind of path is refused there.
    QDir(home.path()).mkpath(QStringLiteral("out"));
    // The folder programs run in, with a folder of a name typed below.
    QDir(home.path()).mkpath(QStringLiteral("bin/rel"));
    const QString programFolder = QDir::currentPath();
    // With bin as the current folder, "rel" exists as seen from the process but not below the
    // documents folder. The "rel/" row must therefore fail, which shows that typed folders are not
    // looked up from where the program runs.
    QDir::setCurrent(home.path() + QStringLiteral("/bin"));
    const QString docs = SP_SpecialFolderPath(DocumentsFolder);
    ASSERT_EQ(docs, home.path() + QStringLiteral("/Documents"));
    const QString full = home.path() + QStringLiteral("/out/売上.XLS");

    struct Case {
        // The check also rewrites the box, so boxAfter is part of the result. A name refused as
        // invalid stays as typed, while one refused only for its ending (.csv, .xlsx) already has
        // the documents folder put before it.
        QString typed, status, message, boxAfter;
    } cases[] = {
        {QStringLiteral("  売上.xls "), "OK", "", docs + QStringLiteral("/売上.xls")},
        {full, "OK", "", full},
        {home.path() + QStringLiteral("/out/売上.xls"), "OK", "", home.path() + QStringLiteral("/out/売上.xls")},
        {QStringLiteral("売上"), "OK", "", docs + QStringLiteral("/売上")},
        // A folder that is not a full path is one of the documents folder.
        {QStringLiteral("sub/売上"), "OK", "", docs + QStringLiteral("/sub/売上")},
        {QStringLiteral(" ./sub/売上.xls"), "OK", "", docs + QStringLiteral("/./sub/売上.xls")},
        {QStringLiteral("rel/売上.xls"), "NG", "正しいファイル名ではありません", QStringLiteral("rel/売上.xls")},
        {QStringLiteral("売上.csv"), "NG", "エクセルファイル(XLS)以外は扱えません。", docs + QStringLiteral("/売上.csv")},
        {QStringLiteral("売上.xlsx"), "NG", "エクセルファイル(XLS)以外は扱えません。", docs + QStringLiteral("/売上.xlsx")},
        {QStringLiteral("売*.xls"), "NG", "正しいファイル名ではありません", QStringLiteral("売*.xls")},
        {QStringLiteral("CON.xls"), "NG", "正しいファイル名ではありません", QStringLiteral("CON.xls")},
        {QStringLiteral("a:b:c.xls"), "NG", "正しいファイル名ではありません", QStringLiteral("a:b:c.xls")},
        {home.path() + QStringLiteral("/none/売上.xls"), "NG", "正しいファイル名ではありません",
         home.path() + QStringLiteral("/none/売上.xls")},
        {QStringLiteral("   "), "NG", "指定して下さい", QStringLiteral("   ")},
    };
    QLineEdit box;
    for (const Case &c : cases) {
        // A recorder for each row: the accepted rows expect an empty last text, which a message
        // left from an earlier row would spoil.
        msgbox::Recorder rec;
        box.setText(c.typed);
        EXPECT_EQ(SP_CheckOutputBookName(&box), c.status) << c.typed.toStdString();
        EXPECT_EQ(rec.lastText(), c.message) << c.typed.toStdString();
        EXPECT_EQ(box.text(), c.boxAfter) << c.typed.toStdString();
    }
    // Done before the temporary home is deleted at the end of the test, or the process would be
    // left standing in a folder that is gone.
    QDir::setCurrent(programFolder);
    qputenv("HOME", oldHome);
}

// Without a documents folder a bare name goes into the home folder (not to
// the root), and a folder where nothing can be written is refused before
// any run starts.
TEST(OutputBookName, BareNameWithoutDocumentsFolderGoesHomeAndTheFolderMustTakeFiles)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qunsetenv("XDG_DOCUMENTS_DIR");
    // The home folder is part of each row, because the last row needs one that refuses new files.
    struct Case {
        QString home, typed, status, message, boxAfter;
    } cases[] = {
        {home.path(), QStringLiteral("売上.xls"), "OK", "", home.path() + QStringLiteral("/売上.xls")},
        {home.path(), QStringLiteral("売上"), "OK", "", home.path() + QStringLiteral("/売上")},
        // A folder nobody may write in, not even the administrator.
        {QStringLiteral("/sys/kernel"), QStringLiteral("売上.xls"), "NG", "保存先のフォルダに書き込めません",
         QStringLiteral("/sys/kernel/売上.xls")},
    };
    QLineEdit box;
    for (const Case &c : cases) {
        qputenv("HOME", c.home.toUtf8());
        // The premise of every row: if a documents folder were found, the name would go there and
        // the fallback to the home folder would not be tested.
        ASSERT_TRUE(SP_SpecialFolderPath(DocumentsFolder).isEmpty());
        msgbox::Recorder rec;
        box.setText(c.typed);
        EXPECT_EQ(SP_CheckOutputBookName(&box), c.status) << c.typed.toStdString();
        EXPECT_EQ(rec.lastText(), c.message) << c.typed.toStdString();
        EXPECT_EQ(box.text(), c.boxAfter) << c.typed.toStdString();
    }
    // Hidden files are listed too, so a leftover with a leading dot would count. The book itself
    // must not appear either, since the check only decides about the name.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()); // the probe went again
    qputenv("HOME", oldHome);
}

namespace {
// A desktop with a number of running instances that each quit attempt may end.
struct Desktop {
    int running = 0;
    // A stubborn copy accepts the quit attempt but stays running, so running does not go down.
    bool stubborn = false;
    // Counts every attempt, also one that finds nothing left to quit.
    int quitCalls = 0;
    // "T" aborts, "Z" continues after closing by hand, "A" quits automatically, and "Zclosed" is
    // "Z" with the copy really gone. When the list runs out, "A" is picked.
    QList<QString> choices; // what the user picks each time the dialog shows
    int dialogShows = 0;
    QList<QString> seenChoice; // the choice the dialog opened with

    // The hooks hold a pointer to this object, so they read its fields at the time of each call.
    // The object must stay in place until its destructor takes them out again.
    void install(bool installed = true)
    {
        PresenceHooks h;
        // Copied into the hook, because the parameter is gone once install() returns.
        h.installed = [installed] { return installed; };
        h.running = [this] { return running > 0; };
        // The return value says whether there was a copy to ask, not whether it ended. With two
        // running, two calls give true and a third would give false; with a stubborn one the
        // answer stays true.
        h.quitOne = [this] {
            ++quitCalls;
            if (running == 0)
                return false;
            if (!stubborn)
                --running;
            return true;
        };
        // No real waiting, so thousands of attempts pass at once.
        h.wait = [] {};
        // Plays the user: notes the preset choice, makes the next pick and confirms it with the
        // button.
        h.runDialog = [this](Frm_excel2jyu &d) {
            seenChoice << (d.optTyudan->isChecked() ? "T" : d.optZokkou->isChecked() ? "Z" : "A");
            // dialogShows is both the count of dialogs and the index into choices, so a test that
            // sets new choices must set it back to 0.
            const QString pick = choices.value(dialogShows++, QStringLiteral("A"));
            (pick == "T" ? d.optTyudan : pick == "Z" ? d.optZokkou : d.optAutoQuit)->setChecked(true);
            // "Zclosed" matches neither "T" nor "Z" above, so automatic quit was checked first and
            // is replaced here.
            if (pick == "Zclosed") {
                d.optZokkou->setChecked(true);
                running = 0; // the user closes it meanwhile
            }
            // The click comes last, so the check sees the final choice and, for "Zclosed", a
            // desktop with nothing running.
            d.cmdF12->click();
        };
        setPresenceHooks(h);
    }
    // Without this the hooks would go on pointing at a Desktop that no longer exists.
    ~Desktop() { setPresenceHooks({}); }
};
} // namespace

// Each row sets up a desktop, runs the check once and compares the result, the messages in their
// order and the copies left running.
TEST(PresenceCheck, EveryPathGivesItsResult)
{
    struct Case {
        const char *what;
        bool installed;
        int running;
        bool stubborn;
        // One entry for each time the dialog shows; an empty list means that the row expects no
        // dialog.
        QList<QString> choices;
        qint16 result;
        QStringList messages;
        // Copies still running afterwards: an abort must leave them alone, and only automatic quit
        // or the user brings them to 0.
        int remaining;
    } cases[] = {
        {"nothing running", true, 0, false, {}, GoOn, {}, 0},
        {"not installed", false, 1, false, {}, NotAvailable, {SP_ExcelNotInstalledMessage()}, 1},
        {"preselected automatic quit", true, 2, false, {"A"}, ClosedByProgram, {}, 0},
        {"abort", true, 1, false, {"T"}, Aborted, {}, 1},
        {"closed by hand on the second look", true, 1, false, {"Z", "Zclosed"}, ClosedByUser,
         {QStringLiteral("Excel はまだ起動しています")}, 0},
        {"continue, then abort", true, 1, false, {"Z", "T"}, Aborted, {QStringLiteral("Excel はまだ起動しています")}, 1},
        {"continue, then automatic quit", true, 1, false, {"Z", "A"}, ClosedByProgram,
         {QStringLiteral("Excel はまだ起動しています")}, 0},
        {"refuses to quit", true, 1, true, {"A"}, NotAvailable, {QStringLiteral("EXCELが終了できません")}, 1},
    };
    for (const Case &c : cases) {
        Desktop desk;
        desk.running = c.running;
        desk.stubborn = c.stubborn;
        desk.choices = c.choices;
        desk.install(c.installed);
        msgbox::Recorder rec;
        EXPECT_EQ(SP_CheckExcelBeforeRun(), c.result) << c.what;
        QStringList texts;
        for (const auto &s : rec.shown)
            texts << s.text;
        EXPECT_EQ(texts, c.messages) << c.what;
        EXPECT_EQ(desk.running, c.remaining) << c.what;
        if (!c.installed) {
            EXPECT_EQ(rec.shown.value(0).icon, msgbox::Icon::Critical);
        }
        // The repeated dialog opens with the choice made before.
        if (c.choices.size() > 1) {
            // Both rows with two choices begin with "Z". value(1) is empty if the dialog came only
            // once, so this also proves the second showing.
            EXPECT_EQ(desk.seenChoice.value(1), QStringLiteral("Z")) << c.what;
        }
    }
    // A stubborn copy is tried for the whole hour before the check gives up.
    Desktop desk;
    desk.running = 1;
    desk.stubborn = true;
    desk.install();
    msgbox::Recorder rec;
    SP_CheckExcelBeforeRun();
    // The first attempt and 7200 more. The hook counts calls and not time, so a change to the
    // number of tries in the check shows up here.
    EXPECT_EQ(desk.quitCalls, 7201);
}

// The same desktop is used twice: the aborted check must leave no session behind, and the passed
// one must make it.
TEST(PresenceCheck, SessionStartsOnlyAfterAPassedCheck)
{
    qputenv("TAV_SPREADSHEET", "memory");
    Desktop desk;
    desk.running = 1;
    desk.choices = {"T"};
    desk.install();
    EXPECT_EQ(SP_StartExcelApplication(), QStringLiteral("NG"));
    EXPECT_EQ(SP_ExcelSession(), nullptr);
    desk.choices = {"A"};
    // The index stands at 1 after the first dialog; back at 0, the new list is read from its
    // start.
    desk.dialogShows = 0;
    EXPECT_EQ(SP_StartExcelApplication(), QStringLiteral("OK"));
    ASSERT_NE(SP_ExcelSession(), nullptr);
    SP_EndExcelSession();
    EXPECT_EQ(SP_ExcelSession(), nullptr);
    qunsetenv("TAV_SPREADSHEET");
}

TEST(ProgressWindow, CountersUpdateOnEveryNthCall)
{
    // The call counter outlives single calls and loops, so it must start from zero for the
    // interval counts below to hold.
    resetProgressCounter();
    Frm_excelRun *w = SP_ProgressWindow();
    // The order of the steps matters, because the last two expect the bar where the second one
    // left it. 1234 of 5678 is 21.7 percent, cut to 21. A zero is left out of the label, as in
    // "/10" and "5/", and a total of 0 does not move the bar.
    struct Step {
        int done, total, interval;
        const char *label;
        int bar;
    } steps[] = {
        {0, 10, 1, "/10", 0},
        {1234, 5678, 1, "1,234/5,678", 21},
        {12, 10, 1, "12/10", 21}, // past the total: the bar stays
        {5, 0, 1, "5/", 21},
    };
    for (const Step &s : steps) {
        SP_ShowProgressCount(s.done, s.total, s.interval);
        EXPECT_EQ(w->lblKen1->text(), QLatin1String(s.label));
        EXPECT_EQ(w->proBAR->value(), s.bar) << s.label;
    }
    // Interval 3: the first two calls do nothing, the third and sixth update.
    w->lblKen1->setText(QStringLiteral("x"));
    // The "x" is a text that no count produces, so it shows that calls 1 and 2 wrote nothing.
    // Calls 4 and 5 must keep "3/6" until call 6 writes again.
    for (int call = 1; call <= 6; ++call) {
        SP_ShowProgressCount(call, 6, 3);
        EXPECT_EQ(w->lblKen1->text(), call == 3 ? QStringLiteral("3/6") : call == 6 ? QStringLiteral("6/6")
                                      : call < 3 ? QStringLiteral("x") : QStringLiteral("3/6"));
    }
    // The call count is shared: 250 records at 100 leave 50, so a loop at 1 updates at once.
    QStringList shown;
    // Only changes of the label are collected, so the list shows exactly at which records it was
    // written.
    for (int r = 1; r <= 250; ++r) {
        const QString before = w->lblKen1->text();
        SP_ShowProgressCountEvery(r, 100);
        if (w->lblKen1->text() != before)
            shown << w->lblKen1->text();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("100"), QStringLiteral("200")}));
    SP_ShowProgressCount(1, 2, 1);
    EXPECT_EQ(w->lblKen1->text(), QStringLiteral("1/2"));
    // Unlike the count with a total, this one shows a zero as "0".
    SP_ShowProgressCountEvery(0, 1);
    EXPECT_EQ(w->lblKen1->text(), QStringLiteral("0"));
    SP_ShowProgressCountEvery(1234567, 1);
    EXPECT_EQ(w->lblKen1->text(), QStringLiteral("1,234,567"));

    // The flag is shared by the whole program, so it is emptied before the button is tested and
    // again afterwards.
    RunCancelFlag().clear();
    {
        // The block ends this recorder before the next one answers Yes. The button alone must not
        // cancel: after No the flag is still empty.
        msgbox::Recorder no(msgbox::Answer::No);
        w->Command1->click();
        EXPECT_EQ(no.lastText(), QStringLiteral("処理を中断してもよろしいですか？"));
        EXPECT_EQ(no.shown.value(0).icon, msgbox::Icon::Question);
        EXPECT_TRUE(RunCancelFlag().isEmpty());
    }
    msgbox::Recorder yes(msgbox::Answer::Yes);
    w->Command1->click();
    EXPECT_EQ(RunCancelFlag(), QStringLiteral("CAN"));
    RunCancelFlag().clear();
    SP_UnloadProgressWindow();
}

// One runner plays the user for three showings. Each builds on what the one before left in the
// file, so their order matters.
TEST(ChartOptions, DialogStartsFromTheFileAndSavesUnlessCancelled)
{
    QTemporaryDir dir;
    tav::resetContext();
    tav::ctx().settings.workFolder = dir.path() + QLatin1Char('/');
    const QString path = chartOptionsPath();

    // First use: the file appears empty, nothing is "1".
    ChartOptionsRecord first = SP_LoadChartOptions();
    // Loading is what creates the file; nothing has been saved yet.
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_NE(first.marker, QStringLiteral("DUZ"));

    int shows = 0;
    // The runner calls whatever is in here at that moment, so each part of the test only assigns a
    // new user.
    std::function<void(Frm_excelGopt &)> user;
    setChartOptionsRunner([&](Frm_excelGopt &d) {
        ++shows;
        user(d);
    });

    // Chart type not offered: narrowed once; the saved type "2" is kept.
    ChartOptionsRecord saved = first;
    saved.marker = QStringLiteral("DUZ");
    saved.chartType = QStringLiteral("2");
    saved.yGrid = saved.xGrid = saved.dataTable = QStringLiteral("0");
    // A byte outside the named options. It must come back unchanged, which shows that saving keeps
    // the parts of the record that the dialog does not offer.
    saved.rest[100] = 'k';
    ASSERT_TRUE(saveChartOptions(saved));
    int width = 0;
    user = [&](Frm_excelGopt &d) {
        EXPECT_EQ(tavtest::layoutFaultText(&d), "");
        // The buttons and the data-table picture stand clear of the window's and the panel's edges.
        EXPECT_GE(d.width() - d.cmdF12->geometry().right(), 4);
        EXPECT_GE(d.picOPT->height() - d.imgDT->geometry().bottom(), 8);
        EXPECT_GE(d.picOPT->width() - d.imgDT->geometry().right(), 4);
        EXPECT_TRUE(d.optGS2->isChecked());
        // The first and last "0" of the call switch off the chart type and the data table, while
        // the two "1" between them leave the grid lines open to the user. The saved type stays
        // checked although it cannot be changed.
        EXPECT_FALSE(d.optGS1->isEnabled());
        EXPECT_TRUE(d.chkMY->isEnabled());
        EXPECT_FALSE(d.chkDT->isEnabled());
        width = d.width();
        d.chkMY->setChecked(true);
        QTest::keyClick(d.chkMY, Qt::Key_F12); // F12 on a check box runs the dialog
    };
    EXPECT_EQ(SP_ShowChartOptions({"0", "1", "1", "0"}), QStringLiteral("OK"));
    // Sizes are in twips, 15 to a pixel: 582 less 179 leaves 403 pixels once the chart type part
    // is cut away.
    EXPECT_EQ(width, 8730 / 15 - 2685 / 15);
    // Read back from the file and not from the dialog: only the ticked grid has changed, and the
    // type that was not offered is still "2".
    ChartOptionsRecord now = SP_LoadChartOptions();
    EXPECT_EQ(now.chartType, QStringLiteral("2"));
    EXPECT_EQ(now.yGrid, QStringLiteral("1"));
    EXPECT_EQ(now.xGrid, QStringLiteral("0"));
    EXPECT_EQ(now.rest[100], 'k');

    user = [&](Frm_excelGopt &d) {
        EXPECT_EQ(d.width(), width); // not narrowed twice
        EXPECT_TRUE(d.chkMY->isChecked());
        // This tick is thrown away by Escape, so the file must still say "0" for it afterwards.
        d.chkMX->setChecked(true);
        QTest::keyClick(&d, Qt::Key_Escape);
    };
    EXPECT_EQ(SP_ShowChartOptions({"0", "1", "1", "0"}), QStringLiteral("CAN"));
    EXPECT_EQ(SP_LoadChartOptions().xGrid, QStringLiteral("0"));

    // Nothing offered: F12 still saves what was read.
    user = [&](Frm_excelGopt &d) {
        EXPECT_FALSE(d.chkMY->isEnabled());
        EXPECT_FALSE(d.imgMY->isEnabled());
        d.cmdF12->click();
    };
    EXPECT_EQ(SP_ShowChartOptions({"0", "0", "0", "0"}), QStringLiteral("OK"));
    // The "1" comes from the first showing and survives a dialog in which the box could not be
    // used.
    EXPECT_EQ(SP_LoadChartOptions().yGrid, QStringLiteral("1"));
    EXPECT_EQ(shows, 3);
    // The runner refers to variables of this test, so it must be taken out before they go.
    setChartOptionsRunner({});
}

// A program's end unloads every window it has (tav::unloadForms). The shared
// workbook windows left loaded then (the progress window, the chart options,
// the double-start dialog after "close it myself") must be made anew by the
// next use, never reached again through the deleted one: that was a second
// delete of the chart options at the end of every launcher run.
TEST(SharedWindows, AreMadeAnewAfterTheProgramsEndUnloadedThem)
{
    QTemporaryDir dir;
    tav::resetContext();
    tav::ctx().settings.workFolder = dir.path() + QLatin1Char('/');
    // A QPointer turns null when its widget is deleted, so the test can ask whether a window is
    // gone without touching freed memory.
    QPointer<QWidget> progress = SP_ProgressWindow();
    QPointer<QWidget> options;
    setChartOptionsRunner([&](Frm_excelGopt &d) {
        options = &d;
        d.cmdEsc->click();
    });
    EXPECT_EQ(SP_ShowChartOptions({"1", "1", "1", "1"}), QStringLiteral("CAN"));
    QPointer<QWidget> twice;
    Desktop desk;
    desk.running = 1;
    desk.choices = {"Zclosed"};
    desk.install();
    EXPECT_EQ(SP_CheckExcelBeforeRun(), qint16(ClosedByUser)); // this path keeps the dialog loaded
    // The check makes its dialog itself and hands out no pointer, so it is found among the
    // top-level windows by its object name.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Frm_excel2jyu"))
            twice = w;
    // All three must exist first, or finding them null after the unloading would prove nothing.
    ASSERT_TRUE(progress && options && twice);

    tav::unloadForms();
    // Objects given to deleteLater() go only when their events are handled. No event loop runs
    // here, so those events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!progress && !options && !twice);

    Frm_excelRun *again = SP_ProgressWindow();
    // Writing and reading the label makes sure that this is a live window and not just a pointer
    // that is not null.
    again->lblKen1->setText(QStringLiteral("1/2"));
    EXPECT_EQ(again->lblKen1->text(), QStringLiteral("1/2"));
    SP_UnloadProgressWindow();
    int shows = 0;
    setChartOptionsRunner([&](Frm_excelGopt &d) {
        ++shows;
        d.cmdF12->click();
    });
    EXPECT_EQ(SP_ShowChartOptions({"1", "1", "1", "1"}), QStringLiteral("OK"));
    EXPECT_EQ(shows, 1);
    setChartOptionsRunner({});
    // "Zclosed" set the count to 0. Without a running copy the check would pass without its
    // dialog, and the new dialog would not be tested.
    desk.running = 1;
    desk.dialogShows = 0;
    desk.choices = {"T"};
    EXPECT_EQ(SP_CheckExcelBeforeRun(), qint16(Aborted));
    EXPECT_EQ(desk.dialogShows, 1);
}

TEST(PresenceCheck, TheDoubleStartDialogShowsEveryTextWhole)
{
    // The dialog is made directly, without the check, and shown so that its layout can be
    // measured.
    Frm_excel2jyu d;
    d.show();
    EXPECT_EQ(tavtest::layoutFaultText(&d), "");
    auto *l2 = d.findChild<QLabel *>("Label2");
    ASSERT_NE(l2, nullptr);
    // The label must be at least as wide as its text in the font really used, or the end would be
    // cut off.
    EXPECT_GE(l2->width(), l2->fontMetrics().horizontalAdvance(l2->text()));
    EXPECT_EQ(l2->pos(), QPoint(20, 38)); // 300, 570 twips
}

// Texts made for number cells read as typing them would; anything else stays the text.
TEST(TypedValue, NumberTextsBecomeNumbersOthersStayTexts)
{
    // Blanks around a number and commas at every third digit are accepted, so "1,234" is a number
    // while "1,23" and "12,3456" stay texts. Whole numbers become qint64 and decimals double.
    // Dates, times, exponents, formulas, units and a full-width space keep the text exactly as it
    // was.
    const struct {
        QString text;
        QVariant value;
    } cases[] = {
        {QStringLiteral("12"), qint64(12)},          {QStringLiteral("   12"), qint64(12)},
        {QStringLiteral("1,234"), qint64(1234)},     {QStringLiteral(" 12,345,678 "), qint64(12345678)},
        {QStringLiteral("-5"), qint64(-5)},          {QStringLiteral("+5"), qint64(5)},
        {QStringLiteral("2.50"), 2.5},               {QStringLiteral("-0.5"), -0.5},
        {QStringLiteral("0000001"), qint64(1)},      {QStringLiteral("1,23"), QStringLiteral("1,23")},
        {QStringLiteral("12,3456"), QStringLiteral("12,3456")}, {QStringLiteral("2025/12/01"), QStringLiteral("2025/12/01")},
        {QStringLiteral("12:30"), QStringLiteral("12:30")},     {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("　12"), QStringLiteral("　12")},       {QStringLiteral("1e5"), QStringLiteral("1e5")},
        {QStringLiteral("=A1"), QStringLiteral("=A1")},         {QStringLiteral("12円"), QStringLiteral("12円")},
    };
    for (const auto &c : cases) {
        const QVariant v = excel::typedValue(c.text);
        EXPECT_EQ(v, c.value) << c.text.toStdString();
        // QVariant compares numbers by value, so qint64 12 and double 12.0 would count as equal;
        // the type needs a check of its own.
        EXPECT_EQ(v.typeId(), c.value.typeId()) << c.text.toStdString();
    }
}
