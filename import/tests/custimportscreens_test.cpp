/*
 * Drives the import screens in one process by finding controls by name, filling them and clicking
 * them. A test prepares the definition record, the intermediate CSV file or both, opens a screen
 * through its start procedure and follows F12 from mapping to options to the error list or the
 * result. Message boxes are caught by a Recorder, which also supplies the answers. Forms are
 * shared by the whole program, so an Unload object in each test removes them at its end, and forms
 * marked "gone" are ignored by later lookups.
 */
#include "import/custimportdef.h"
#include "common/testsupport/layoutcheck.h"
#include "import/custimportforms.h"

#include "common/codec.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/waitwindow.h"
#include "common/widgets.h"
#include "data/tables.h"
#include "data/records.h"
#include "data/tests/fixture.h"
#include "common/testsupport/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace custimport;

namespace {

// Forms of an earlier test can still be among the top-level widgets under the same name; the
// "gone" mark set by Unload keeps them from being picked up.
QWidget *screen(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && !w->property("gone").toBool())
            return w;
    return nullptr;
}

// Returns null when the form is not there or has no child of that type and name. Callers use the
// result directly, so they check first that the screen exists.
template <class T> T *control(const QString &form, const QString &name)
{
    QWidget *f = screen(form);
    return f ? f->findChild<T *>(name) : nullptr;
}

// Emits the signal directly, so no mouse position or visible row is needed. The row is made
// current first, as a real double click would do.
void doubleClick(QListWidget *list, int row)
{
    list->setCurrentRow(row);
    emit list->itemDoubleClicked(list->item(row));
}

// The intermediate copy of a text file without a heading line, and the
// definition that says so.
bool prepareTextImport(const QString &lines)
{
    QFile csv(intermediateCsvPath());
    if (!csv.open(QIODevice::WriteOnly) || csv.write(codec::toSjis(lines)) < 0)
        return false;
    // Closing flushes the text to disk before a screen reads the file.
    csv.close();
    ImportDefinitionRecord r;
    r.SourceKind = QStringLiteral("2");
    r.FirstRowIsHeader = QStringLiteral("0");
    return SP_WriteImportDefinition(r);
}

// Declared right after the DataInstallation, so it is destroyed first and the forms go away while
// their data still exists. This also happens when an ASSERT leaves the test early.
struct Unload {
    ~Unload()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->setProperty("gone", true);
        tav::unloadForms();
        // Deferred deletes normally wait for the event loop, which does not run between tests;
        // sending them by hand destroys the forms now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST(CustImportScreens, SourceChoiceShowsTheStoredKind)
{
    DataInstallation inst(false);
    Unload unload;
    ImportDefinitionRecord r;
    r.SourceKind = QStringLiteral("2");
    ASSERT_TRUE(SP_WriteImportDefinition(r));
    SP_StartTAVV010();
    QWidget *f = screen(QStringLiteral("FRM_TAVV0101"));
    ASSERT_NE(f, nullptr);
    // Eleven characters cover the program code in brackets and the blank, leaving the rest of the
    // title free.
    EXPECT_EQ(f->windowTitle().left(11), QStringLiteral("(TAVV0101) "));
    EXPECT_TRUE(control<QRadioButton>("FRM_TAVV0101", "optCsv")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("FRM_TAVV0101", "optXLS")->isChecked());
    EXPECT_NE(f->findChild<QWidget *>(QStringLiteral("imgHDCopy")), nullptr);
    msgbox::Recorder rec;
    control<QPushButton>("FRM_TAVV0101", "cmdMiru")->click();
    EXPECT_EQ(rec.lastText(), QStringLiteral("まだ一度もインポートされていません"));
    // F12 without a kind chosen stays on the screen.
    control<QRadioButton>("FRM_TAVV0101", "optCsv")->setAutoExclusive(false);
    control<QRadioButton>("FRM_TAVV0101", "optCsv")->setChecked(false);
    control<QPushButton>("FRM_TAVV0101", "cmdF12")->click();
    EXPECT_EQ(rec.lastText(), QStringLiteral("データの形式を指定してください。"));
    EXPECT_TRUE(f->isVisible());
}

TEST(CustImportScreens, TextFileInUtf8IsRefusedBeforeItIsCopied)
{
    DataInstallation inst(false);
    Unload unload;
    const QString src = inst.work + "utf8.csv";
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("番号,氏名\r\n1,山田\r\n").toUtf8());
    f.close();
    SP_StartTAVV011();
    ASSERT_NE(screen(QStringLiteral("FRM_TAVV0111")), nullptr);
    control<QLineEdit>("FRM_TAVV0111", "txtGaiFname")->setText(src);
    msgbox::Recorder rec;
    control<QPushButton>("FRM_TAVV0111", "cmdF12")->click();
    EXPECT_TRUE(rec.lastText().contains(QStringLiteral("UTF-8"))) << rec.lastText().toStdString();
    // The check comes before the copy, so a refused file leaves no intermediate file behind for
    // the mapping screen to read.
    EXPECT_FALSE(QFile::exists(intermediateCsvPath()));
    EXPECT_TRUE(screen(QStringLiteral("FRM_TAVV0111"))->isVisible());
}

TEST(CustImportScreens, MappingOptionsAndImportThroughTheScreens)
{
    DataInstallation inst;
    Unload unload;
    // Writes the intermediate copy directly, because the test begins at the mapping screen and
    // passes over the source screens.
    QFile csv(intermediateCsvPath());
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(codec::toSjis(QStringLiteral("番号,氏名,性別\r\n1,山田,男\r\n2,鈴木,女\r\n")));
    csv.close();
    ImportDefinitionRecord r;
    r.SourceKind = QStringLiteral("2");
    r.FirstRowIsHeader = QStringLiteral("1");
    r.TextFilePath = QStringLiteral("/shop/顧客.csv");
    ASSERT_TRUE(SP_WriteImportDefinition(r));

    SP_ImportMappingMain();
    const QString map = QStringLiteral("FRM_TAVV0201");
    ASSERT_NE(screen(map), nullptr);
    // The label shows the path from the definition, not that of the copy being read. The captions
    // in List1 come from the header line.
    EXPECT_EQ(control<QLabel>(map, "lblSei")->text(), QStringLiteral("/shop/顧客.csv"));
    auto *List1 = control<QListWidget>(map, "List1");
    auto *List2 = control<QListWidget>(map, "List2");
    ASSERT_EQ(List1->count(), 3);
    EXPECT_EQ(List1->item(1)->text(), QStringLiteral("002:氏名"));
    ASSERT_EQ(List2->count(), 23);

    msgbox::Recorder box;
    // The screen opens on the first data line, so stepping back gives the message.
    control<QPushButton>(map, "cmdDispPrev")->click();
    EXPECT_EQ(box.lastText(), QStringLiteral("最初のデータです"));

    // Help of a field, then columns assigned by double clicks.
    List2->setCurrentRow(6);
    emit List2->itemClicked(List2->item(6));
    // The help text is built with CR LF, but toPlainText() returns plain line feeds.
    EXPECT_EQ(control<QPlainTextEdit>(map, "txtHelp")->toPlainText(),
              QStringLiteral("お名前（漢字）１は、\n必ず指定してください。"));
    // An assignment pairs the current row of List1 with the double-clicked row of List2, so the
    // source column has to be selected first. Rows count from 0: row 1 is column 002.
    List1->setCurrentRow(1);
    doubleClick(List2, 6);
    EXPECT_EQ(List2->item(6)->text(), QStringLiteral("050:お名前１（漢字） <--002:氏名"));
    List1->setCurrentRow(0);
    doubleClick(List2, 0);
    List1->setCurrentRow(2);
    doubleClick(List2, 8);

    // The key goes to the list and not to the form, so this also shows that F12 works while a list
    // has the focus.
    QTest::keyClick(List2, Qt::Key_F12);
    const QString opt = QStringLiteral("FRM_TAVV0202");
    ASSERT_TRUE(screen(opt) && screen(opt)->isVisible());
    // The longest number in the file has one digit, which leaves room for a two-digit head. The 12
    // entered below turns 1 into 1200001.
    EXPECT_EQ(control<QLabel>(opt, "lblSts000")->text(),
              QStringLiteral("指定されています。データ上の最大桁数は5桁以下なので頭2桁を指定"));
    auto *sex1 = control<QComboBox>(opt, "cmbKhSeib_1");
    auto *sex2 = control<QComboBox>(opt, "cmbKhSeib_2");
    // Two values found by the survey, 男 and 女, plus the entry for everything else.
    ASSERT_EQ(sex1->count(), 3);
    EXPECT_EQ(sex1->itemText(2), QStringLiteral("→以外"));
    EXPECT_EQ(control<QComboBox>(opt, "cmbEmaSbt_2")->itemText(1), QStringLiteral("無指定"));
    control<QLineEdit>(opt, "txtKaiBan_1")->setText(QStringLiteral("12"));
    sex1->setCurrentText(QStringLiteral("男"));
    sex2->setCurrentText(QStringLiteral("女"));
    control<QPushButton>(opt, "cmdF12")->click();
    // The survey showed the long wait window, the runs the progress window.
    EXPECT_EQ(longWaitWindow().windowTitle(), QStringLiteral("対象データ調査中"));
    EXPECT_EQ(progressWindow().lblKey->text(), QStringLiteral("インポート中"));
    EXPECT_FALSE(progressWindow().isVisible());

    const QString res = QStringLiteral("FRM_TAVV0204");
    ASSERT_TRUE(screen(res) && screen(res)->isVisible());
    EXPECT_EQ(tavtest::layoutFaultText(screen(res)), "");
    auto *result = control<QListWidget>(res, "List1");
    ASSERT_GE(result->count(), 4);
    // Items 0 and 1 are the heading lines of the log.
    EXPECT_EQ(result->item(2)->text(), QStringLiteral("追加 1200001 山田"));
    EXPECT_EQ(result->item(3)->text(), QStringLiteral("追加 1200002 鈴木"));
    const ReadCustomerResult c = SP_ReadCustomer(inst.db(), QStringLiteral("1200002"));
    EXPECT_EQ(c.status, QStringLiteral("OK"));
    // 女 was chosen in the second box, and the position of the box is the code that is stored.
    EXPECT_EQ(c.record.M1KhSeib, QStringLiteral("2"));
}

TEST(CustImportScreens, BadLinesGoToTheErrorListAndImportOnlyWhenConfirmed)
{
    DataInstallation inst;
    Unload unload;
    ASSERT_TRUE(prepareTextImport(QStringLiteral("1,山田,12345\r\n2,鈴木,1\r\n")));
    SP_ImportMappingMain();
    const QString map = QStringLiteral("FRM_TAVV0201");
    auto *List1 = control<QListWidget>(map, "List1");
    auto *List2 = control<QListWidget>(map, "List2");
    // Pairs of source column and field row, both from 0: member number, name and shop number. The
    // 12345 in the third column is too long for a shop number and causes the one error.
    for (const auto &[col, field] : {std::pair{0, 0}, std::pair{1, 6}, std::pair{2, 2}}) {
        List1->setCurrentRow(col);
        doubleClick(List2, field);
    }
    control<QPushButton>(map, "cmdF12")->click();
    control<QPushButton>("FRM_TAVV0202", "cmdF12")->click();
    const QString err = QStringLiteral("FRM_TAVV0203");
    ASSERT_TRUE(screen(err) && screen(err)->isVisible());
    auto *list = control<QListWidget>(err, "List1");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("    1行目登録店番に桁数が５以上ものがある　データ内容(12345)"));

    msgbox::Recorder box(msgbox::Answer::Cancel);
    control<QPushButton>(err, "cmdF12")->click();
    EXPECT_EQ(box.lastText(), QStringLiteral("エラーを無視して処理してもよろしいですか？"));
    EXPECT_TRUE(screen(err)->isVisible());
    // Cancelling must leave the master untouched; NG means the customer does not exist.
    EXPECT_EQ(SP_ReadCustomer(inst.db(), QStringLiteral("0000001")).status, QStringLiteral("NG"));

    box.answer = [](const msgbox::Shown &) { return msgbox::Answer::Ok; };
    control<QPushButton>(err, "cmdF12")->click();
    ASSERT_TRUE(screen(QStringLiteral("FRM_TAVV0204"))->isVisible());
    // No head was entered, so the number 1 is padded with zeros to 0000001.
    const ReadCustomerResult c = SP_ReadCustomer(inst.db(), QStringLiteral("0000001"));
    EXPECT_EQ(c.status, QStringLiteral("OK"));
    EXPECT_EQ(c.record.M1MisBan, QStringLiteral("2345")); // the shortened value of the message
}

TEST(CustImportScreens, WorkbookSourceSaysTheSpreadsheetIsMissingAndGoesBack)
{
    DataInstallation inst(false);
    Unload unload;
    // An empty program folder, so the hand-over to the next program cannot start anything real and
    // ends in a message that the test can catch.
    QTemporaryDir programs;
    const QString before = tav::programFolder();
    tav::setProgramFolder(programs.path() + QStringLiteral("/"));
    msgbox::Recorder box;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent"); // no spreadsheet application
    const QString ended = tavtest::endMessage([] { SP_StartTAVV012(); });
    // Put back before the first ASSERT, since PATH and the program folder are global and a failed
    // assertion would leave them changed for later tests.
    qputenv("PATH", path);
    tav::setProgramFolder(before);
    ASSERT_GE(box.shown.size(), 1);
    EXPECT_EQ(box.shown.first().text,
              QStringLiteral("Excelがインスツールされていない、または\rExcelのバージョンを認識できません。\rこの処理は実行できません。"));
    // The source choice is started next (missing here, so its message ends the program).
    EXPECT_TRUE((ended + box.lastText()).contains(QStringLiteral("TAVV010")));
}

TEST(CustImportScreens, DuplicateQuestionIsPlacedAndTitledEachTimeItAsks)
{
    DataInstallation inst;
    Unload unload;
    // Both numbers in the file already exist, so the import has to ask twice.
    for (const char *n : {"0000001", "0000002"}) {
        CustomerRecord c = SP_ClearCustomerRecord();
        c.M1KaiBan = QString::fromLatin1(n);
        c.M1KhNamZ = QStringLiteral("元");
        Statement ins = inst.db().prepare(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(ins, c);
        ins.exec();
    }
    ASSERT_TRUE(prepareTextImport(QStringLiteral("1,山田\r\n2,鈴木\r\n")));
    const auto titleHook = widgets::windowTitleHook;
    // The hook appends to whatever the title is at that moment. If the form did not reset its
    // caption before each question, the second title would end in 店店.
    widgets::windowTitleHook = [](QWidget *f) { f->setWindowTitle(f->windowTitle() + QStringLiteral("店")); };
    SP_ImportMappingMain();
    const QString map = QStringLiteral("FRM_TAVV0201");
    auto *List1 = control<QListWidget>(map, "List1");
    auto *List2 = control<QListWidget>(map, "List2");
    for (const auto &[col, field] : {std::pair{0, 0}, std::pair{1, 6}}) {
        List1->setCurrentRow(col);
        doubleClick(List2, field);
    }
    control<QPushButton>(map, "cmdF12")->click();
    // Each question: where it stands and its caption, then moved away and answered "overwrite".
    QList<QPoint> at;
    QStringList titles;
    // The question blocks the click that starts the import, so it is answered from a timer running
    // in its event loop. Until the form is visible the function tries again every 10 ms.
    std::function<void()> answer = [&] {
        QWidget *q = screen(QStringLiteral("FRM_TAVV0205"));
        if (!q || !q->isVisible()) {
            QTimer::singleShot(10, answer);
            return;
        }
        at << q->pos();
        titles << q->windowTitle();
        // Moves the form off its place so that the second question shows whether it is positioned
        // again.
        q->move(q->pos() + QPoint(41, 29));
        q->findChild<QRadioButton *>("opt1")->setChecked(true);
        q->findChild<QPushButton *>("cmdF12")->click();
        // Schedules itself again only while a question is outstanding; after the second, no timer
        // is left to call into local variables that are about to go away.
        if (at.size() < 2)
            QTimer::singleShot(10, answer);
    };
    // Has to be armed before the click below, which does not return until both questions have been
    // answered.
    QTimer::singleShot(10, answer);
    control<QPushButton>("FRM_TAVV0202", "cmdF12")->click();
    // Restored ahead of the assertions, because the hook is global and a failed ASSERT would leave
    // it set for later tests.
    widgets::windowTitleHook = titleHook;
    ASSERT_EQ(at.size(), 2);
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    QWidget *q = screen(QStringLiteral("FRM_TAVV0205"));
    ASSERT_NE(q, nullptr);
    // Centred on the full screen geometry using the outer frame size, title bar included. The form
    // can still be measured because it is kept after the last answer.
    const QPoint centred(s.x() + (s.width() - q->frameGeometry().width()) / 2,
                         s.y() + (s.height() - q->frameGeometry().height()) / 2);
    EXPECT_EQ(at[0], centred);
    EXPECT_EQ(at[1], centred); // placed again, not where it was moved
    EXPECT_EQ(titles, (QStringList{"(TAVV0204) 店", "(TAVV0204) 店"}));
}
