// The customer export: columns, value forms, the file byte for byte, no-hit and
// failure paths, and the settings file.
#include "customers/export.h"

#include "common/codec.h"
#include "common/testsupport/testsupport.h"
#include "common/testsupport/tinydisk.h"
#include "data/tables.h"
#include "data/tests/fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace customers;

namespace {

// Stores a customer by a direct insert, without the edit screen and its checks. The change runs
// after the defaults, so it may override them; without one the cleared record is stored with only
// the number and M1DmmOsr set.
void addCustomer(Database &db, const QString &number, const std::function<void(CustomerRecord &)> &change = {})
{
    CustomerRecord r = SP_ClearCustomerRecord();
    r.M1KaiBan = number;
    r.M1DmmOsr = QStringLiteral("1");
    if (change)
        change(r);
    Statement st = db.prepare(tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(st, r);
    st.exec();
}

// Four classifications, of which only the first has an item. The same "01" therefore has a name in
// 趣味 and none in 職業.
ClassificationTable classes()
{
    ClassificationTable t;
    t[0].name = QStringLiteral("趣味");
    t[0].itemCodes[0] = QStringLiteral("01");
    t[0].itemNames[0] = QStringLiteral("釣り");
    t[1].name = QStringLiteral("職業");
    t[2].name = QStringLiteral("地区");
    t[3].name = QStringLiteral("来店");
    return t;
}

// Finds a column entry by its leading code, so the tests need not repeat the full captions. An
// unknown code gives a null string.
QString item(const QStringList &table, const char *code)
{
    for (const QString &i : table)
        if (i.startsWith(QLatin1String(code)))
            return i;
    return QString();
}

// A path that cannot be opened reads as an empty array, so the comparison in the calling test is
// what fails.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Builds a run with reset conditions, which in these tests lets through every stored customer. The
// two progress callbacks stay unset; a test that wants them assigns them itself.
ExportRun runFor(DataInstallation &inst, const QStringList &chosen, const QString &out)
{
    ExportRun run;
    run.chosen = chosen;
    run.outputPath = out;
    run.conditions = selection::ResetConditions(selection::ConditionRecord());
    run.memberListPath = inst.work + "TAVC100.KEY";
    run.classifications = classes();
    run.extraction.screenMode = QString();
    return run;
}

} // namespace

TEST(CustomerExport, ColumnTableAndListsStayInCodeOrder)
{
    const QStringList t = exportColumnTable(classes());
    // Twenty fixed columns come first, then the four classifications as 190 to 220, with their
    // names taken from the table passed in.
    ASSERT_EQ(t.size(), 24);
    EXPECT_EQ(t.first(), QStringLiteral("000:会員番号"));
    EXPECT_EQ(t.at(20), QStringLiteral("190:趣味"));
    EXPECT_EQ(t.last(), QStringLiteral("220:来店"));
    QStringList chosen;
    // Added as 170, 000, 060, but the heading below reads 000, 060, 170: a column goes in at its
    // code's place, not at the end.
    for (const char *c : {"170", "000", "060"})
        chosen = addChosenColumn(chosen, item(t, c));
    EXPECT_EQ(SP_CustomerExportHeading(chosen),
              QStringLiteral("\"会員番号\",\"性別(1:男 2:女)\",\"メール種別 1:PC 2:携帯 空白:不明\""));
    // The available list is the full table less the chosen entries: 24 - 3 = 21.
    EXPECT_EQ(SP_CustomerExportRebuildAvailable(t, chosen).size(), 21);
}

TEST(CustomerExport, InputChecksInOrder)
{
    // The missing selection is reported before the path is looked at.
    EXPECT_EQ(SP_CustomerExportValidate({}, "/tmp/a.csv"), QStringLiteral("取り出しデータが１つも選択されていません"));
    // A full-width space counts as blank too, so this path is treated as not given.
    EXPECT_EQ(SP_CustomerExportValidate({"000:会員番号"}, "　 "), QStringLiteral("指定して下さい"));
    EXPECT_EQ(SP_CustomerExportValidate({"000:会員番号"}, "a.csv"), QStringLiteral("ドライブ/フォルダを指定して下さい"));
    // A null string means that nothing is wrong.
    EXPECT_EQ(SP_CustomerExportValidate({"000:会員番号"}, "/tmp/a.csv"), QString());
}

TEST(CustomerExport, FileWrittenByteForByteInMemberOrder)
{
    DataInstallation inst;
    // Member 2 is stored before member 1, so the order in the file cannot simply be the order of
    // insertion.
    addCustomer(inst.db(), "0000002", [](CustomerRecord &r) {
        r.M1KhSeib = "1";
        r.M1KhSraB = "20100401";
        r.M1KhZIPC = "1234567";
        // Holds what a CSV field can stumble over. The outer blanks are trimmed, the inner quotes
        // are doubled and the comma stays as it is inside the quoted field.
        r.M1KhMemo = " 赤,\"青\" ";
        r.M1BunJC1 = "01";
    });
    addCustomer(inst.db(), "0000001", [](CustomerRecord &r) {
        r.M1KhSeib = "2";
        r.M1KhBart = "19800115";
        r.M1BunJC1 = "99";
    });
    const QStringList t = exportColumnTable(classes());
    QStringList chosen;
    for (const char *c : {"010", "060", "070", "090", "150", "190", "000"})
        chosen = addChosenColumn(chosen, item(t, c));
    const QString out = inst.work + "OUT.CSV";
    const ExportResult r = SP_ExportCustomersCsv(inst.db(), runFor(inst, chosen, out));
    EXPECT_EQ(r.status, QStringLiteral("OK"));
    EXPECT_EQ(r.message, QStringLiteral("取り出しました"));
    EXPECT_EQ(r.written, 2);
    // Missing values differ by column: no first visit gives ten blanks, no birth date an empty
    // field and no postal code a lone "-". Present values are reshaped, as 20100401 to 2010/04/01
    // and 1234567 to 123-4567. The sex code becomes a word, and "99" stays bare because 趣味 has no
    // such item.
    const QString expected = QStringLiteral(
        "\"会員番号\",\"初回来店日(YYYY/MM/DD)\",\"性別(1:男 2:女)\",\"生年月日(YYYY/MM/DD)\",\"郵便番号\",\"メモ\",\"趣味\"\r\n"
        "\"0000001\",\"          \",\"女\",\"1980/01/15\",\"-\",\"\",\"99\"\r\n"
        "\"0000002\",\"2010/04/01\",\"男\",\"\",\"123-4567\",\"赤,\"\"青\"\"\",\"01:釣り\"\r\n");
    // Compares Shift-JIS bytes, so the encoding and the CR LF line ends are checked along with the
    // text.
    EXPECT_EQ(readAll(out), codec::toSjis(expected));
}

// A classification value becomes "code:name" only when it is one of its
// classification's item codes; an empty value or one of no item stays as it
// is, also without a classification file (every item code empty).
TEST(CustomerExport, ClassificationValuesOnlyNameTheirItems)
{
    const QStringList t = exportColumnTable(classes());
    const QStringList chosen{item(t, "190"), item(t, "200")};
    // In noFile the item codes are all empty, so a plain comparison would match an empty value
    // with an empty item and write ":" for it. The first row guards against that.
    const ClassificationTable noFile, withFile = classes();
    const struct {
        // Held by reference, so both tables have to outlive the cases.
        const ClassificationTable &table;
        const char *one, *two, *line;
    } cases[] = {
        {noFile, "", "", "\"\",\"\""},
        {noFile, "01", "", "\"01\",\"\""},
        {withFile, "01", "", "\"01:釣り\",\"\""},
        {withFile, "", "01", "\"\",\"01\""},
        {withFile, "99", "", "\"99\",\"\""},
    };
    for (const auto &c : cases) {
        CustomerRecord r = SP_ClearCustomerRecord();
        r.M1BunJC1 = QString::fromUtf8(c.one);
        r.M1BunJC2 = QString::fromUtf8(c.two);
        EXPECT_EQ(SP_CustomerExportLine(r, chosen, c.table), QString::fromUtf8(c.line)) << c.one << "/" << c.two;
    }
}

TEST(CustomerExport, NoHitAndFailuresLeaveTheOldFileAndSayWhy)
{
    DataInstallation inst;
    const QString out = inst.work + "OUT.CSV";
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A marker text: as long as it can be read back, the export has not touched the file.
    f.write("old");
    f.close();
    // No customer is stored yet, so the run ends as NONE, which is a status of its own and not a
    // failure.
    ExportResult r = SP_ExportCustomersCsv(inst.db(), runFor(inst, {"000:会員番号"}, out));
    EXPECT_EQ(r.status, QStringLiteral("NONE"));
    EXPECT_EQ(r.message, QStringLiteral("指定条件での件数は０件でした\r出力ファイルは書き出していません\r"));
    EXPECT_EQ(readAll(out), QByteArray("old"));

    addCustomer(inst.db(), "0000001");
    // The folder does not exist, so the output cannot be created. The shop gets the list of likely
    // causes and not the bare "path not found" text.
    r = SP_ExportCustomersCsv(inst.db(), runFor(inst, {"000:会員番号"}, inst.work + "nofolder/OUT.CSV"));
    EXPECT_EQ(r.status, QStringLiteral("NG"));
    EXPECT_FALSE(r.message.startsWith(QStringLiteral("パスが見つかりません")));
    EXPECT_TRUE(r.message.endsWith(QStringLiteral("\r1)ファイル名またはドライブ/フォルダが正しく入力されていない"
                                                  "\r2)他で使用中\r等の原因が考えられます\r")));

    // The file cannot be put in place when it is complete (something else
    // took its name meanwhile): the write-failure message, no file left behind.
    for (int i = 2; i <= 40; ++i)
        addCustomer(inst.db(), QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')));
    const QString taken = inst.work + "TAKEN.CSV";
    ExportRun run = runFor(inst, {"000:会員番号", "050:お名前（漢字）"}, taken);
    QList<qint32> progress;
    // The total goes in as a negative number to tell it from the line counts in the same list: a
    // full run gives -40, 1, 2 and so on up to 40.
    run.writing = [&](qint32 total) { progress << -total; };
    run.lineWritten = [&](qint32 done, qint32) {
        progress << done;
        if (done == 1) {
            // Makes a folder under the output's own name while the export is running. The folder
            // inside keeps it from being empty, and a file cannot be renamed over a folder that
            // has contents.
            QDir().mkpath(taken + "/inside");
        }
    };
    r = SP_ExportCustomersCsv(inst.db(), run);
    EXPECT_EQ(r.status, QStringLiteral("NG"));
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("出力ファイルの書き出しに失敗しました\r"))) << r.message.toStdString();
    // Lines were reported as written, but since no file was put in place the result counts none.
    EXPECT_EQ(r.written, 0);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), -40);
    // The pattern asks for at least one more character after the name, so it looks for a leftover
    // working file and not for the folder TAKEN.CSV.
    EXPECT_EQ(QDir(inst.work).entryList({"TAKEN.CSV?*"}, QDir::Files | QDir::Hidden).size(), 0);

    run.outputPath = out;
    // With room again the whole file is written and reported line by line.
    progress.clear();
    // Replaces the callback that made the folder. The one for the total is still attached, hence 1
    // + 40 = 41 entries below.
    run.lineWritten = [&](qint32 done, qint32) { progress << done; };
    r = SP_ExportCustomersCsv(inst.db(), run);
    EXPECT_EQ(r.status, QStringLiteral("OK"));
    EXPECT_EQ(r.written, 40);
    EXPECT_EQ(progress.size(), 41);
    EXPECT_EQ(progress.last(), 40);
    // Only the finished file may match; a working file left beside it would make two.
    EXPECT_EQ(QDir(inst.work).entryList({"OUT.CSV*"}, QDir::Files | QDir::Hidden).size(), 1);
}

// An export to a full disk (nothing free, or a page where the new file needs
// more): the old file byte for byte, nothing left beside it, and the shop
// reads that the disk is full. The disk is a tmpfs in a child's own mount namespace.
TEST(CustomerExport, AFullDiskKeepsTheOldFileAndSaysSo)
{
    // GoogleTest passes over names starting with DISABLED_ in a normal run, so the test below is
    // meant to be started from here, inside the child.
    tinydisk::runInOwnMountNamespace(QStringLiteral("CustomerExportChild.DISABLED_OnAFullDisk"));
}

TEST(CustomerExportChild, DISABLED_OnAFullDisk)
{
    DataInstallation inst;
    tinydisk::TinyDisk disk(QStringLiteral("16m"));
    // Mounting depends on the rights of the machine, so where it is refused the test is skipped
    // and not failed.
    if (!disk.mounted)
        GTEST_SKIP() << "no small file system can be mounted here";
    const QString folder = disk.path + "/";
    // Enough rows to outgrow one page: a line takes at least 14 bytes (the quoted number 9, the
    // comma 1, empty quotes 2, CR LF 2), and 300 of them make 4200, more than the 4096 left free
    // in the second round.
    for (int i = 1; i <= 300; ++i)
        addCustomer(inst.db(), QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')));
    const QString out = folder + "OUT.CSV";
    // Written while there is still room, as the old file that both rounds have to preserve.
    ASSERT_TRUE(tavtest::writeAll(out, "the last export"));
    for (const bool pageFree : {false, true}) {
        disk.fillUpTo(pageFree ? 4096 : 0);
        const ExportResult r = SP_ExportCustomersCsv(inst.db(), runFor(inst, {"000:会員番号", "050:お名前（漢字）"}, out));
        // Frees the space before the checks, so that the second round starts from the same state
        // as the first.
        disk.unfill();
        EXPECT_EQ(r.status, QStringLiteral("NG")) << pageFree;
        tinydisk::expectToldDiskFull(r.status == QStringLiteral("OK"), r.message, pageFree ? "a page free" : "nothing free");
        EXPECT_EQ(readAll(out), QByteArray("the last export")) << pageFree;
        // The old export has to be the only match, so a half-written file must not stay on the
        // full disk.
        EXPECT_EQ(QDir(folder).entryList({"OUT.CSV*"}, QDir::Files | QDir::Hidden), QStringList{"OUT.CSV"}) << pageFree;
    }
}

TEST(CustomerExport, DialogNameGetsCsvUnlessItHasAThreeLetterExtension)
{
    // An extension counts only with exactly three characters after the dot. "LIST.XLSX" has four
    // and ".AB" two, so both get ".CSV" added.
    const std::pair<const char *, const char *> cases[] = {
        {"LIST", "LIST.CSV"}, {"LIST.CSV", "LIST.CSV"}, {"LIST.TXT", "LIST.TXT"},
        {"LIST.XLSX", "LIST.XLSX.CSV"}, {".AB", ".AB.CSV"}, {"A", "A.CSV"}};
    for (const auto &c : cases)
        EXPECT_EQ(exportDialogFileName(QString::fromLatin1(c.first)), QString::fromLatin1(c.second)) << c.first;
}

TEST(CustomerExport, SettingsFileKeepsPathAndItems)
{
    DataInstallation inst;
    const QString prm = inst.work + "TAVC100.PRM";
    // Without a settings file the load gives an empty selection and does not fail.
    EXPECT_TRUE(SP_CustomerExportLoadSettings(prm).chosen.isEmpty());
    ASSERT_TRUE(SP_CustomerExportSaveSettings(prm, "/home/shop/A.CSV", {"000:会員番号", "060:性別(1:男 2:女)"}));
    const QByteArray bytes = readAll(prm);
    // The file has a fixed size, with the number of items as two digits at offset 255 and the
    // first item at 257 in a field of 64 bytes. The padding counts Shift-JIS bytes and not
    // characters: "000:会員番号" takes 4 + 8 = 12 bytes, which leaves 52 to fill.
    ASSERT_EQ(bytes.size(), 4096);
    EXPECT_EQ(bytes.mid(255, 2), QByteArray("02"));
    EXPECT_EQ(bytes.mid(257, 64), codec::toSjis(codec::padRightBytes("000:会員番号", 64)));
    const ExportSettings s = SP_CustomerExportLoadSettings(prm);
    EXPECT_EQ(s.path, QStringLiteral("/home/shop/A.CSV"));
    EXPECT_EQ(s.chosen, (QStringList{"000:会員番号", "060:性別(1:男 2:女)"}));
}

#include "common/files.h"
#include "common/msgbox.h"
#include "common/widgets.h"
#include "customers/exportform.h"
#include "customers/tests/windowwatch.h"
#include "selection/conditionscreen.h"
#include "selection/tests/settingsesc.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QStyleOptionGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// Sends the key where a user's key would land, to the focused widget inside the form. A focus that
// is still outside the form is cleared first and the form itself gets the key; otherwise the key
// would go to some other widget.
static void pressKey(QWidget *form, int key)
{
    QWidget *f = QApplication::focusWidget();
    if (f && !form->isAncestorOf(f)) {
        f->clearFocus();
        f = nullptr;
    }
    QTest::keyClick(f ? f : form, Qt::Key(key));
}

TEST(CustomerExportScreen, ChoosingColumnsAndF12WriteTheFile)
{
    DataInstallation inst;
    addCustomer(inst.db(), "0000001", [](CustomerRecord &r) { r.M1KhSeib = "1"; });
    SP_CustomerExportMain();
    ExportScreen *s = customerExportScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->List2->count(), 24);
    {
        // The recorder lives only in this block, so the later blocks start with an empty list of
        // messages.
        msgbox::Recorder rec;
        QTest::mouseClick(s->cmdM2KSen, Qt::LeftButton);
        EXPECT_EQ(rec.lastText(), QStringLiteral("選択されていません"));
        EXPECT_EQ(s->List3->count(), 0);
        pressKey(s, Qt::Key_F12);
        EXPECT_EQ(rec.lastText(), QStringLiteral("取り出しデータが１つも選択されていません"));
    }
    // Takes the later row first: a chosen entry leaves List2, so after removing row 0 the entry
    // 060 would have moved up to row 5.
    s->List2->setCurrentRow(6); // 060
    QTest::mouseClick(s->cmdM2KSen, Qt::LeftButton);
    s->List2->setCurrentRow(0); // 000
    QTest::mouseClick(s->cmdM2KSen, Qt::LeftButton);
    EXPECT_EQ(s->chosen(), (QStringList{"000:会員番号", "060:性別(1:男 2:女)"}));
    EXPECT_EQ(s->List2->count(), 22);
    const QString out = inst.work + "OUT.CSV";
    s->txtOtFname->setText(out);
    {
        // Has to exist before F12, since both windows come up while the key is being handled.
        WindowWatch watch;
        msgbox::Recorder rec;
        pressKey(s, Qt::Key_F12);
        EXPECT_EQ(rec.lastText(), QStringLiteral("取り出しました")) << rec.lastText().toStdString();
        EXPECT_EQ(watch.shown, (QStringList{"Tyu_OMatI", "KEIKADS2"}));
        EXPECT_EQ(watch.captions, QStringList{"取りだし中"});
    }
    EXPECT_EQ(readAll(out), codec::toSjis(QStringLiteral("\"会員番号\",\"性別(1:男 2:女)\"\r\n\"0000001\",\"男\"\r\n")));
    {
        // No campaign to take conditions from: the picker says so, nothing changes.
        msgbox::Recorder rec;
        // A copy, taken before the click, to compare the screen's conditions with afterwards.
        const selection::ConditionRecord before = s->conditions;
        QTest::mouseClick(s->cmdDM, Qt::LeftButton);
        EXPECT_EQ(rec.lastText(), QStringLiteral("該当データはありません"));
        EXPECT_TRUE(s->isVisible());
        EXPECT_TRUE(s->conditions == before);
        EXPECT_TRUE(s->source.isEmpty());
    }
    {
        filedialog::Recorder dialog;
        // Only one answer is queued. The second click finds none, which counts as a cancelled
        // dialog and leaves the path alone.
        dialog.answers << std::optional<QString>(inst.work + "KOKYAKU");
        QTest::mouseClick(s->cmdInSansyo, Qt::LeftButton);
        EXPECT_EQ(s->txtOtFname->text(), inst.work + "KOKYAKU.CSV");
        QTest::mouseClick(s->cmdInSansyo, Qt::LeftButton); // cancelled: unchanged
        EXPECT_EQ(s->txtOtFname->text(), inst.work + "KOKYAKU.CSV");
        // Puts the first path back, as the saved settings are compared with it below.
        s->txtOtFname->setText(out);
    }
    QTest::mouseClick(s->cmdAllCLEAR, Qt::LeftButton);
    EXPECT_EQ(s->List2->count(), 24);
    s->saveSettings();
    EXPECT_EQ(SP_CustomerExportLoadSettings(inst.work + "TAVC100.PRM").path, out);
    // Deletes the screen while inst still exists, then resets the condition module so that the
    // next test does not inherit its state.
    delete s;
    selection::resetConditionModule();
}

TEST(CustomerExportScreen, ListHeadingsStandClearOfTheFrameCaptionAndTheLists)
{
    DataInstallation inst;
    SP_CustomerExportMain();
    ExportScreen *s = customerExportScreen();
    ASSERT_NE(s, nullptr);
    auto *frame = s->List2->parentWidget();
    auto *box = qobject_cast<QGroupBox *>(frame);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("取り出す項目"));
    QStyleOptionGroupBox opt;
    // The caption of a group box is painted by the style and is no child widget, so its rectangle
    // has to be asked for with an option filled in by hand. It comes in the box's coordinates, the
    // same as the geometry of the direct children, so the two can be compared.
    opt.initFrom(box);
    opt.text = box->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect caption = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    const std::pair<const char *, QListWidget *> headings[] = {{"取り出し可能項目", s->List2},
                                                               {"取り出し指定済み項目", s->List3}};
    for (const auto &[text, list] : headings) {
        QLabel *heading = nullptr;
        // Direct children only, because geometry() is relative to the parent and a deeper label
        // would use other coordinates.
        for (QLabel *l : frame->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (l->text() == QString::fromUtf8(text))
                heading = l;
        ASSERT_NE(heading, nullptr) << text;
        EXPECT_FALSE(heading->geometry().intersects(caption)) << text;
        EXPECT_FALSE(heading->geometry().intersects(list->geometry())) << text;
        EXPECT_LE(heading->geometry().left(), list->geometry().left() + 2) << text;
        // Makes sure the label asks for some width, so the next check, that its text fits without
        // being cut, means something.
        EXPECT_GE(heading->sizeHint().width(), 1);
        EXPECT_LE(heading->sizeHint().width(), heading->width()) << text;
    }
    delete s;
    selection::resetConditionModule();
}

TEST(CustomerExportScreen, SettingsThenEscKeepsTheConditions)
{
    DataInstallation inst;
    SP_CustomerExportMain();
    ExportScreen *s = customerExportScreen();
    ASSERT_NE(s, nullptr);
    settingsesc::takeBackWomenOnly(inst.work + "TAVC100.KQX", s->cmdMae);
    // Needs a condition that differs from the reset state; with the default value, keeping it and
    // losing it would look the same.
    ASSERT_EQ(s->conditions[5], "2");
    // The lambda reads the conditions anew on each call, so the helper can ask for them at any
    // moment and not just get an early copy.
    settingsesc::expectSettingsThenEscKeeps(s, s->cmdNew, [s] { return s->conditions; });
    delete s;
    selection::resetConditionModule();
}
