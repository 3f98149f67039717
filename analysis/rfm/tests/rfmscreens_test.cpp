/*
 * Exercises the RFM analysis, and at the end the decile analysis, from the parameter file up to
 * the finished screens. Two tests call the settings functions directly; the others start a program
 * on a DataInstallation, press keys and buttons as an operator would, and read back widgets,
 * selection conditions, written files and recorded message boxes. The workbook writer and template
 * chooser are replaced by lambdas that refer to a test's own variables, and the condition screen
 * is shared between programs. A test that starts a program therefore ends with exitProgram and
 * resetConditionModule, and clears the lambdas it set, in that order or nearly so.
 */
#include "analysis/rfm/rfmforms.h"
#include "analysis/rfm/rfmsettings.h"
#include "analysis/decile/decileforms.h"

#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/testsupport/layoutcheck.h"
#include "common/testsupport/testsupport.h"
#include "data/records.h"
#include "data/tests/fixture.h"
#include "selection/conditionscreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace analysis;

// Inserts one customer through the same SQL and record binding as the data layer. Only number,
// amount, visits and last visit vary; the remaining fields are equal for every customer, so a
// test's result can depend on those four alone.
void addCustomer(Database &db, const QString &member, qint32 amount, qint32 visits, const QString &last)
{
    CustomerRecord c;
    c.M1KaiBan = member;
    c.M1SakRgk = amount;
    c.M1SakRik = visits;
    c.M1SakHby = last;
    c.M1SakHbh = "120000";
    c.M1KhSeib = "1";
    Statement st = db.prepare(tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(st, c);
    st.exec();
}

// Sends the key where a user's keystroke would land: to the focused widget if it lies inside the
// form, otherwise to the form itself. The fallback matters after a change of screen, when focus
// may be nowhere or still in another window.
void press(QWidget *form, int key)
{
    QWidget *f = QApplication::focusWidget();
    QTest::keyClick(f && form->isAncestorOf(f) ? f : form, Qt::Key(key));
}

QStringList items(QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// The four class names given to outputItemCatalogue; the last of them comes back as the final
// entry, "310:紹介".
const std::array<QString, 4> Classes{"地区", "職業", "趣味", "紹介"};

} // namespace

TEST(RfmSettings, ParameterFileKeepsEveryMemberAndTheReservedBytes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/TAVFP80.PRM";
    // Nothing has been written at this path yet, so this read shows that a missing file yields an
    // empty record and no failure.
    const RfmParameterRecord empty = readRfmParameterFile(path);
    EXPECT_TRUE(empty.groups[1].isEmpty());
    EXPECT_TRUE(empty.bookPath.isEmpty());

    RfmParameterRecord r;
    r.reserved = "Zq";
    r.lastVisitFrom = "20260101";
    r.baseDate = "20261219";
    r.prmR[5] = "30";
    r.prmM[1] = "10";
    r.paint = "3";
    // Cells count from 1, so element 0 of the array stays unused; 125 is 5 x 5 x 5, one cell for
    // each combination of R, F and M rank.
    for (size_t i = 1; i <= 125; ++i)
        r.groups[i] = sampleGrouping()[i];
    r.rightChart = "4";
    r.viewpointSheets[5] = "1";
    r.listedGroups[6] = "1";
    r.bookPath = "/home/店/分析.XLS";
    const QStringList all = outputItemCatalogue(Classes);
    ASSERT_EQ(all.size(), 32);
    EXPECT_EQ(all.first(), "000:最終購買額");
    EXPECT_EQ(all.last(), "310:紹介");
    // The count says 32, yet a 33rd entry is filled below. It must survive the round trip too, so
    // writing and reading may not stop at the count.
    r.excludedCount = "32";
    for (int i = 1; i <= 32; ++i)
        r.excluded[size_t(i)] = all.at(i - 1);
    r.excluded[33] = "後ろの残り";
    r.detailTo = "20261130";
    ASSERT_TRUE(writeRfmParameterFile(path, r));
    const QByteArray bytes = tavtest::readAll(path);
    ASSERT_EQ(bytes.size(), RfmParameterLength);
    // Two reserved bytes come first, then the first text as a two-byte length, low byte first (08
    // 00 = 8), and its eight characters. The literal is split because the digits of the date would
    // otherwise be read as part of the \x00 escape, and the explicit 12 is needed because of the
    // embedded zero byte.
    EXPECT_EQ(bytes.left(12), QByteArray("Zq\x08\x00" "20260101", 12));

    const RfmParameterRecord back = readRfmParameterFile(path);
    EXPECT_EQ(back.reserved, QByteArray("Zq"));
    EXPECT_EQ(back.lastVisitFrom, "20260101");
    EXPECT_EQ(back.baseDate, "20261219");
    EXPECT_EQ(back.prmR[5], "30");
    EXPECT_EQ(back.prmM[1], "10");
    EXPECT_EQ(back.paint, "3");
    EXPECT_EQ(back.groups[125], "X");
    EXPECT_EQ(back.groups[1], "A");
    EXPECT_EQ(back.rightChart, "4");
    EXPECT_EQ(back.viewpointSheets[5], "1");
    EXPECT_EQ(back.listedGroups[6], "1");
    EXPECT_EQ(back.bookPath, "/home/店/分析.XLS");
    EXPECT_EQ(back.excludedCount, "32");
    EXPECT_EQ(back.excluded[32], "310:紹介");
    EXPECT_EQ(back.excluded[33], "後ろの残り");
    EXPECT_EQ(back.detailTo, "20261130");
    EXPECT_TRUE(itemsToOutput(all, all).isEmpty());
    // Of the 32 catalogue entries two are excluded, which leaves 30; excluding the whole catalogue
    // leaves none.
    EXPECT_EQ(itemsToOutput(all, {"010:現在(累計)ポイント", "310:紹介"}).size(), 30);

    // a damaged file (a length running past the record) gives what could be read
    QByteArray cut = bytes;
    // Bytes 2 and 3 are the length of the first text. FF 7F, low byte first, makes it 32767
    // instead of 8.
    cut[2] = char(0xFF);
    cut[3] = char(0x7F);
    ASSERT_TRUE(tavtest::writeAll(path, cut));
    EXPECT_TRUE(readRfmParameterFile(path).lastVisitFrom.isEmpty());
}

TEST(RfmSettings, DateAndThresholdChecksStopAtTheFirstFault)
{
    const int today = 20261217;
    // Each row is from, to and base date, then optionally the switch for a second range and its
    // two ends; zero means empty. The base date may equal the end of the range or today, but
    // 20261130 is before the end 20261201 and 20261218 is after today. The second range is looked
    // at only when switched on, and may reach past the base date, as 20991231 does.
    const struct {
        RfmDates d;
        const char *message, *field;
    } dates[] = {
        {{0, 20261201, 20261217}, "省略できません", "imdPinRai_F"},
        {{20260101, 0, 20261217}, "省略できません", "imdPinRai_T"},
        {{20261202, 20261201, 20261217}, "範囲の指定が間違っています。", "imdPinRai_F"},
        {{20260101, 20261201, 0}, "省略できません", "imdKijyun"},
        {{20260101, 20261201, 20261130}, "基準日は最終来店日以降としてください", "imdKijyun"},
        {{20260101, 20261201, 20261201}, "", ""},
        {{20260101, 20261201, 20261217}, "", ""},
        {{20260101, 20261201, 20261218}, "基準日には、本日より後の日付は指定できません", "imdKijyun"},
        {{20260101, 20261201, 20261217, false, 0, 0}, "", ""},
        {{20260101, 20261201, 20261217, true, 0, 20261201}, "省略できません", "imdPinRai_2F"},
        {{20260101, 20261201, 20261217, true, 20261101, 0}, "省略できません", "imdPinRai_2T"},
        {{20260101, 20261201, 20261217, true, 20261102, 20261101}, "範囲の指定が間違っています。", "imdPinRai_2F"},
        {{20260101, 20261201, 20261217, true, 20250101, 20991231}, "", ""},
    };
    for (const auto &c : dates) {
        const FieldCheck r = checkBaseDate(c.d, today);
        // An empty expected message stands for a row that must pass, so result, message and field
        // are all checked from the same table entry.
        EXPECT_EQ(r.result, *c.message ? "NG" : "OK") << c.message;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.field, QString::fromUtf8(c.field));
    }
    // Takes the values from rank 5 downwards, as they are read on screen, and stores them so that
    // the index equals the rank. Element 0 is a filler and rank 1 is empty unless given.
    auto th = [](const char *t5, const char *t4, const char *t3, const char *t2, const char *t1 = "") {
        return Thresholds{QString(), t1, t2, t3, t4, t5};
    };
    const ThresholdSet sample{th("30", "60", "90", "180"), th("50", "30", "10", "2"), th("100", "50", "20", "10")};
    EXPECT_EQ(checkThresholdOrder(sample).result, "OK");
    // R must rise strictly from rank 5 to rank 2, while F and M must fall; equal neighbours are
    // refused. The message names the higher rank and the field is the lower one: R 90 at both rank
    // 3 and rank 2 reports rank 3 and txtPrmR_2. With all R values empty the fault is again at
    // rank 2, so comparison begins there and moves up.
    const struct {
        ThresholdSet t;
        const char *message, *field;
    } orders[] = {
        {{th("30", "60", "90", "90"), sample.f, sample.m}, "ランク３より\r大きな値を設定してください", "txtPrmR_2"},
        {{th("", "", "", ""), sample.f, sample.m}, "ランク３より\r大きな値を設定してください", "txtPrmR_2"},
        {{th("60", "60", "90", "180"), sample.f, sample.m}, "ランク５より\r大きな値を設定してください", "txtPrmR_4"},
        {{sample.r, th("50", "30", "10", "10"), sample.m}, "ランク３より\r小さな値を設定してください", "txtPrmF_2"},
        {{sample.r, sample.f, th("100", "20", "20", "10")}, "ランク４より\r小さな値を設定してください", "txtPrmM_3"},
        {{sample.r, sample.f, th("100", "50", "20", "10", "999")}, "", ""}, // field 1 is never compared
    };
    for (const auto &c : orders) {
        const FieldCheck r = checkThresholdOrder(c.t);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.field, QString::fromUtf8(c.field));
    }
}

TEST(RfmScreens, FirstStartChecksRunAndSavedParameters)
{
    DataInstallation inst;
    Database &db = inst.db();
    addCustomer(db, "0000001", 1000000, 50, "20261201");
    addCustomer(db, "0000002", 150000, 10, "20261101");
    addCustomer(db, "0000003", 90000, 1, "20200101"); // outside the last-visit range
    // -1 means the writer has not been called, which a customer count of 0 could not express.
    qint64 written = -1;
    QString tableSeen;
    // Stands in for the writing of the workbook and keeps what it was handed, joined into one
    // text: rows, customers in group A, book path and excluded items.
    setRfmWorkbookWriter([&](RfmProgram &p, const RfmResult &r, qint64 customers) {
        written = customers;
        tableSeen = QString::number(r.rows) + "/" + QString::number(r.groups[groupIndex("A")].customers) + "/" +
                    p.run.bookPath + "/" + p.run.excluded.join('|');
    });
    RfmProgram *program = StartRfmAnalysis();
    RfmParameterScreen *p = program->first();
    RfmOutputScreen *o = program->output();
    ASSERT_TRUE(p->isVisible());
    EXPECT_EQ(p->readCellGroups(), unclassifiedGrouping());
    EXPECT_TRUE(p->lblGrp[6]->isChecked());
    // The R view runs from 555 down to 111 with M changing fastest. R5 takes cells 1 to 25, so
    // cell 26 is the first of R4, 455.
    EXPECT_EQ(p->lblR54321[26]->text(), "455");
    EXPECT_EQ(o->List2->count(), 32);
    EXPECT_FALSE(p->chkKs2->isEnabled());

    msgbox::Recorder boxes;
    press(p, Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), "省略できません");
    // The field named by the failed date check receives the focus, so the operator can type at
    // once.
    EXPECT_EQ(QApplication::focusWidget(), p->imdPinRai_F);
    p->imdPinRai_F->setNumber(20260101);
    p->imdPinRai_T->setNumber(20261215);
    // The dates reach the selection conditions as soon as they are set, without F12: 48 holds the
    // start and 49 the end of the range.
    EXPECT_EQ(program->host->conditions[47], "3");
    EXPECT_EQ(program->host->conditions[48], "20260101");
    EXPECT_EQ(program->host->conditions[49], "20261215");
    EXPECT_GT(p->List1->count(), 0);
    QTest::mouseClick(p->findChild<QPushButton *>("cmdHi1"), Qt::LeftButton);
    QTest::mouseClick(p->findChild<QPushButton *>("Command1"), Qt::LeftButton); // sample thresholds
    // Rank 1 has no bound of its own and shows the value of rank 2, here 180.
    EXPECT_EQ(p->txtPrmR[1]->text(), "180");
    p->lblGrp[1]->setChecked(true);
    QTest::mouseClick(p->lblR54321[125], Qt::LeftButton);
    EXPECT_EQ(p->readCellGroups()[125], "A");
    // Replaces the whole grid, including the A just painted on cell 125; the saved file below has
    // X there again.
    QTest::mouseClick(p->findChild<QPushButton *>("Command2"), Qt::LeftButton); // sample grouping
    EXPECT_EQ(p->readCellGroups(), sampleGrouping());
    // Emptied so that the next check proves this F12 raised no message, not merely that the last
    // one was an old one.
    boxes.shown.clear();
    press(p, Qt::Key_F12);
    EXPECT_TRUE(boxes.shown.isEmpty());
    ASSERT_TRUE(o->isVisible());
    EXPECT_FALSE(p->isVisible());

    // the output choices
    press(o, Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), "どれか１つは、出力物を選択してください");
    // The later row is moved first, so row 0 still means entry 000 afterwards. The expected list
    // is in catalogue order, not in the order of clicking.
    o->List2->setCurrentRow(27); // 270
    QTest::mouseClick(o->cmdM2KSen, Qt::LeftButton);
    o->List2->setCurrentRow(0); // 000
    QTest::mouseClick(o->cmdM2KSen, Qt::LeftButton);
    EXPECT_EQ(items(o->List3), (QStringList{"000:最終購買額", "270:メールアドレス"}));
    EXPECT_TRUE(o->sheets[2]->isChecked()); // touching the lists chooses the customer list
    // With the customer list chosen, the first check passes and the next one asks for at least one
    // group.
    press(o, Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), "どれか１つは、出力グループを選択してください");
    QTest::mouseClick(o->chkGrp[1], Qt::LeftButton);
    o->txtOtFname->setText(inst.work + "RFM.XLS");
    // Choosing a chart kind brings the value sheet with it, just as touching the lists brought the
    // customer list.
    o->optG3[2]->click();
    EXPECT_TRUE(o->sheets[1]->isChecked());
    // Going back and forth must not lose the output choices; the workbook text and the saved file
    // further down still depend on them.
    press(o, Qt::Key_Escape);
    EXPECT_TRUE(p->isVisible());
    press(p, Qt::Key_F12);

    // nobody within a range of one day: the output screen stays
    p->imdPinRai_F->setNumber(20261214);
    p->imdPinRai_T->setNumber(20261214);
    press(p, Qt::Key_F12);
    press(o, Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), "抽出件数が０件です\r抽出条件を見直してください");
    EXPECT_TRUE(o->isVisible());
    // The writer is not reached when the selection is empty.
    EXPECT_EQ(written, -1);
    press(o, Qt::Key_Escape);
    p->imdPinRai_F->setNumber(20260101);
    press(p, Qt::Key_F12);
    press(o, Qt::Key_F12);
    // The end is still 20261214, so the customers last seen on 20261201 and 20261101 are in and
    // the one from 2020 is out. Only the first falls in group A; its 50 visits just reach the rank
    // 5 bound of 50, since rank 4 means fewer than that.
    EXPECT_EQ(written, 2);
    EXPECT_EQ(tableSeen, "2/1/" + inst.work + "RFM.XLS/000:最終購買額|270:メールアドレス");

    // leaving saves what the screens show
    const QString end = tavtest::endMessage([&] { program->exitProgram(); });
    const RfmParameterRecord r = readRfmParameterFile(inst.work + "TAVFP80.PRM");
    EXPECT_EQ(r.lastVisitFrom, "20260101");
    EXPECT_EQ(r.prmF[5], "50");
    EXPECT_EQ(r.groups[1], "A");
    EXPECT_EQ(r.groups[125], "X");
    EXPECT_EQ(r.paint, "1");
    EXPECT_EQ(r.groupSheet, "1");
    EXPECT_EQ(r.rightChart, "2");
    EXPECT_EQ(r.listedGroups[1], "1");
    // The count is stored with two digits, hence "02" for the two items in List3.
    EXPECT_EQ(r.excludedCount, "02");
    EXPECT_EQ(r.excluded[2], "270:メールアドレス");
    EXPECT_TRUE(QFileInfo::exists(inst.work + "TAVFP80.KQX"));
    // The writer lambda refers to locals of this test and must not outlive them.
    setRfmWorkbookWriter({});
    selection::resetConditionModule();
}

TEST(RfmScreens, TemplatesAndStatisticsOfTheParameterScreen)
{
    DataInstallation inst;
    addCustomer(inst.db(), "0000001", 1000, 1, "20261201");
    addCustomer(inst.db(), "0000002", 2000, 1, "20261201");
    addCustomer(inst.db(), "0000003", 1234567, 1, "20261201");
    selection::TemplateChoice next;
    // Answers for the template dialog. The test sets next.action before each click (WR writes, RE
    // reads, NG gives up), and the kind passed in becomes the file extension, F01 for groups and
    // F02 for thresholds.
    setRfmTemplateChooser([&](const QString &kind) {
        selection::TemplateChoice c = next;
        c.path = inst.work + "店長." + kind;
        return c;
    });
    RfmProgram *program = StartRfmAnalysis();
    RfmParameterScreen *p = program->first();
    msgbox::Recorder boxes;
    auto *groupButton = p->findChild<QPushButton *>("cmdTeplate");
    auto *thresholdButton = p->findChild<QPushButton *>("cmdTeplate2");

    p->paintCellGroups(sampleGrouping());
    p->txtPrmR[5]->setText("12345");
    p->txtPrmR[4]->setText("7");
    next.action = "WR";
    groupButton->click();
    thresholdButton->click();
    // Each threshold takes four bytes, left-aligned and padded with blanks, starting with R1. R4
    // therefore begins at byte 12 and R5 at 16, where "12345" is cut to "1234".
    EXPECT_EQ(tavtest::readAll(inst.work + "店長.F02").mid(12, 8), QByteArray("7   1234")); // R4, R5
    // Grid and field are cleared first; otherwise the checks after reading would pass even if
    // nothing had been loaded.
    p->paintCellGroups(unclassifiedGrouping());
    p->txtPrmR[5]->clear();
    next.action = "RE";
    groupButton->click();
    thresholdButton->click();
    EXPECT_EQ(p->readCellGroups(), sampleGrouping());
    EXPECT_EQ(p->txtPrmR[5]->text(), "1234");
    EXPECT_EQ(p->txtPrmR[4]->text(), "7");
    EXPECT_TRUE(boxes.shown.isEmpty());

    // a short group template is refused and the grid stays as it was
    ASSERT_TRUE(tavtest::writeAll(inst.work + "店長.F01", "AAAB"));
    p->paintCellGroups(unclassifiedGrouping());
    groupButton->click();
    EXPECT_EQ(boxes.lastText(), "テンプレートが壊れているため読み込めません\r" + inst.work + "店長.F01");
    EXPECT_EQ(p->readCellGroups(), unclassifiedGrouping());
    // a byte of no group (an editor's stray character) loads that cell as
    // unclassified and every other cell as saved, without a word
    QByteArray stray = groupTemplateBytes(sampleGrouping());
    // Byte 0 of the template belongs to cell 1, because the grouping counts from 1.
    stray[0] = '?';
    ASSERT_TRUE(tavtest::writeAll(inst.work + "店長.F01", stray));
    // The earlier refusal is still in the recorder, so silence is shown by an unchanged number of
    // boxes.
    const qsizetype boxesBefore = boxes.shown.size();
    groupButton->click();
    Grouping strayLoaded = sampleGrouping();
    strayLoaded[1] = "X";
    EXPECT_EQ(p->readCellGroups(), strayLoaded);
    EXPECT_EQ(boxes.shown.size(), boxesBefore);
    p->paintCellGroups(unclassifiedGrouping());
    next.action = "NG";
    thresholdButton->click();
    EXPECT_EQ(p->txtPrmR[5]->text(), "1234");

    // statistics of the selection
    auto label = [&](const char *name) { return p->findChild<QLabel *>(name)->text(); };
    p->imdPinRai_F->setNumber(20261214);
    p->imdPinRai_T->setNumber(20261214);
    QTest::mouseClick(p->findChild<QPushButton *>("Command3"), Qt::LeftButton);
    EXPECT_EQ(boxes.lastText(), "抽出件数が０件です\r抽出条件を見直してください");
    // The three labels each hold a piece of one waiting sentence, and an empty selection leaves it
    // standing.
    EXPECT_EQ(label("lblSgnMin") + label("lblSgnMax") + label("lblSgnSum"), "カウント中しばらくお待ちください");
    p->imdPinRai_F->setNumber(20260101);
    QTest::mouseClick(p->findChild<QPushButton *>("Command3"), Qt::LeftButton);
    EXPECT_EQ(label("lblSgnMin"), "         1,000");
    EXPECT_EQ(label("lblSgnMax"), "     1,234,567");
    EXPECT_EQ(label("lblSgnSum"), "     1,237,567");
    // The sum 1,237,567 over 3 customers is 412,522.33, shown without the fraction. Every figure
    // is padded on the left to 14 characters.
    EXPECT_EQ(label("lblSgnAVG"), "       412,522");
    EXPECT_EQ(label("lblSgnCnt"), "             3");
    // painting on the F view reaches the code's cell on every view and, after F12, the grid
    RfmViewpointScreen *v = program->viewpoints();
    QTest::mouseClick(p->findChild<QPushButton *>("Command7"), Qt::LeftButton);
    ASSERT_TRUE(v->isVisible());
    EXPECT_FALSE(p->isVisible());
    // The F view orders the same 125 codes differently: 455 is its second cell but cell 26 on the
    // R view. Painting therefore has to go by code and not by position.
    EXPECT_EQ(v->lblF54321[2]->text(), "455");
    v->lblGrp[3]->setChecked(true);
    QTest::mouseClick(v->lblF54321[2], Qt::LeftButton);
    const int r = SP_CellIndexOf("455");
    EXPECT_EQ(v->lblR54321[size_t(r)]->palette().color(QPalette::Window), v->lblF54321[2]->palette().color(QPalette::Window));
    QTest::mouseMove(v->lblM54321[3]); // no modifier: nothing painted
    press(v, Qt::Key_F12);
    EXPECT_TRUE(p->isVisible());
    Grouping expected = unclassifiedGrouping();
    expected[size_t(r)] = "C";
    EXPECT_EQ(p->readCellGroups(), expected);
    // The chosen group travels back with the grid, so painting can go on with C.
    EXPECT_TRUE(p->lblGrp[3]->isChecked());

    // the convenience screen moves one axis and takes the values back
    RfmThresholdScreen *h = program->thresholdHelper();
    // Element 0 is a filler, so the values run from rank 1 to rank 5. R is left empty on purpose
    // for the step upwards below.
    p->setThresholds({{}, {QString(), "1", "1", "2", "5", "10"}, {QString(), "5", "5", "20", "50", "100"}});
    QTest::mouseClick(p->findChild<QPushButton *>("Command9"), Qt::LeftButton);
    ASSERT_TRUE(h->isVisible());
    QTest::mouseClick(h->findChild<QPushButton *>("Command6"), Qt::LeftButton); // F 1Down
    QTest::mouseClick(h->findChild<QPushButton *>("Command6"), Qt::LeftButton);
    QTest::mouseClick(h->findChild<QPushButton *>("Command12"), Qt::LeftButton); // M 10Down
    QTest::mouseClick(h->findChild<QPushButton *>("Command4"), Qt::LeftButton);  // R 10up from empty
    // Two steps of 1 down turn 10, 5, 2, 1, 1 into 8, 3, 0, 0, 0: values stop at zero instead of
    // going negative.
    EXPECT_EQ(h->txtPrmF[5]->text() + "," + h->txtPrmF[4]->text() + "," + h->txtPrmF[3]->text() + "," + h->txtPrmF[2]->text() +
                  "," + h->txtPrmF[1]->text(),
              "8,3,0,0,0");
    press(h, Qt::Key_Escape); // takes the values back like F12
    EXPECT_TRUE(p->isVisible());
    // One step of 10 down gives 100 to 90, while 5 stops at 0. For R an empty field counts as
    // zero, so a step up gives 10.
    EXPECT_EQ(p->txtPrmM[5]->text() + "," + p->txtPrmM[2]->text() + "," + p->txtPrmM[1]->text(), "90,0,0");
    EXPECT_EQ(p->txtPrmR[2]->text(), "10");

    // months from the 31st never give a day the month lacks: the end is left empty
    p->imdPinRai_F->setNumber(20260131);
    p->txtPinRai_X->setText("3");
    QTest::mouseClick(p->findChild<QPushButton *>("cmdPinRai"), Qt::LeftButton);
    // Three months from 20260131 would be 31 April, so the field reads 0 and the condition is set
    // to "0" as well. Two months give 31 March, which exists.
    EXPECT_EQ(p->imdPinRai_T->number(), 0);
    EXPECT_EQ(program->host->conditions[49], "0");
    p->txtPinRai_X->setText("2");
    QTest::mouseClick(p->findChild<QPushButton *>("cmdPinRai"), Qt::LeftButton);
    EXPECT_EQ(p->imdPinRai_T->number(), 20260331);
    EXPECT_EQ(program->host->conditions[49], "20260331");

    // the explanation of the dates is not installed here: said plainly
    QTest::mouseClick(p->findChild<QPushButton *>("Command8"), Qt::LeftButton);
    EXPECT_EQ(boxes.lastText(), "説明：RFM分析日付の関係.pdf が見つかりません");
    // The chooser refers to next and inst, which end with this test.
    setRfmTemplateChooser({});
    tavtest::endMessage([&] { program->exitProgram(); });
    selection::resetConditionModule();
}

namespace {

// A click on each chart-kind picture chooses its option and with it the value
// sheet; every picture shows its own kind.
void expectPicturesChoose(QWidget *screen, QCheckBox *valueSheet,
                          const std::vector<std::pair<const char *, QRadioButton *>> &cases)
{
    // Pictures are compared by their pixels, and only within one call; two calls may legitimately
    // contain the same drawing.
    QList<QImage> drawn;
    for (const auto &[name, option] : cases) {
        SCOPED_TRACE(name);
        auto *picture = screen->findChild<QLabel *>(name);
        // Leaves this helper only; the calling test goes on with its remaining checks.
        ASSERT_NE(picture, nullptr);
        // Unchecked before each click, since the previous picture has already turned it on.
        valueSheet->setChecked(false);
        QTest::mouseClick(picture, Qt::LeftButton);
        EXPECT_TRUE(option->isChecked());
        EXPECT_TRUE(valueSheet->isChecked());
        const QImage image = picture->pixmap().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_FALSE(drawn.contains(image));
        drawn << image;
    }
}

// Looks the tab widget up afresh on each call, on the one condition screen that the analysis
// programs share.
QTabWidget *conditionPages() { return selection::conditionScreen()->findChild<QTabWidget *>("SSTab1"); }

} // namespace

TEST(AnalysisScreens, RfmPicturesChooseChartKindsAndTheScreensFit)
{
    DataInstallation inst;
    // Starting a program must bring the shared condition screen back to its first page, whatever
    // page was open before.
    conditionPages()->setCurrentIndex(4); // as another program left it
    RfmProgram *program = StartRfmAnalysis();
    EXPECT_EQ(conditionPages()->currentIndex(), 0);
    RfmOutputScreen *o = program->output();
    // the left "1" is the template's chart, bars like the right "3": one of each side
    expectPicturesChoose(o, o->sheets[1], {{"Image1", o->optG2[1]}, {"Image2", o->optG2[2]}, {"Image3", o->optG2[3]}});
    // The right-hand pictures go in a call of their own, because one of them may look the same as
    // a left-hand one.
    expectPicturesChoose(o, o->sheets[1],
                         {{"Image8", o->optG3[1]}, {"Image7", o->optG3[2]}, {"Image6", o->optG3[3]},
                          {"Image11", o->optG3[4]}, {"Image10", o->optG3[5]}, {"Image9", o->optG3[6]}});
    for (const char *icon : {"Image4", "Image5"})
        EXPECT_NE(o->findChild<QLabel *>(icon), nullptr) << icon;

    RfmParameterScreen *p = program->first();
    // which way each threshold bounds, above the units of ranks 4 to 2, here
    // and on the convenience screen
    for (QWidget *screen : {static_cast<QWidget *>(p), static_cast<QWidget *>(program->thresholdHelper())})
        for (const auto &[axis, bound] : {std::pair<const char *, const char *>{"R", "超"}, {"F", "未満"}, {"M", "未満"}})
            for (int k = 4; k >= 2; --k) {
                // Each hint names the next higher rank: for k = 4 the full-width digit is ５,
                // giving ランク５超 for R and ランク５未満 for F and M. The directions match
                // checkThresholdOrder, where R rises and F and M fall.
                auto *hint = screen->findChild<QLabel *>(QString("txtPrm%1Band_%2").arg(axis).arg(k));
                ASSERT_NE(hint, nullptr) << axis << k;
                EXPECT_EQ(hint->text(), QString("ランク") + QChar(u'０' + k + 1) + bound);
            }
    EXPECT_EQ(tavtest::layoutFaultText(p), "");
    // Shown first because Qt settles a window's layout when it is shown; the parameter screen is
    // already visible from the start.
    program->thresholdHelper()->show();
    EXPECT_EQ(tavtest::layoutFaultText(program->thresholdHelper()), "");
    program->thresholdHelper()->hide();
    o->show();
    EXPECT_EQ(tavtest::layoutFaultText(o), "");
    o->hide();
    tavtest::endMessage([&] { program->exitProgram(); });
    selection::resetConditionModule();
}

TEST(AnalysisScreens, DecilePicturesChooseChartKindsAndTheScreensFit)
{
    DataInstallation inst;
    conditionPages()->setCurrentIndex(4);
    DecileProgram *program = StartDecileAnalysis();
    EXPECT_EQ(conditionPages()->currentIndex(), 0);
    DecileOutputScreen *o = program->output();
    expectPicturesChoose(o, o->chkP20,
                         {{"Image8", o->optG3[1]}, {"Image7", o->optG3[2]}, {"Image6", o->optG3[3]},
                          {"Image11", o->optG3[4]}, {"Image10", o->optG3[5]}, {"Image9", o->optG3[6]}});
    EXPECT_TRUE(o->optG3[6]->isChecked()); // the last picture clicked, "Image9"

    DecileParameterScreen *p = program->first();
    // Tests that a widget sits somewhere below the named container, not merely that it exists on
    // the screen. A missing container counts as false, so the expectation fails without a null
    // access.
    auto inside = [p](const char *container, const char *name) {
        QWidget *c = p->findChild<QWidget *>(container);
        return c && c->findChild<QWidget *>(name);
    };
    EXPECT_TRUE(inside("Picture4", "Label6"));
    EXPECT_TRUE(inside("picRUN", "cmdF12"));
    EXPECT_TRUE(inside("picExit", "cmdEsc"));
    EXPECT_TRUE(inside("picHelp2", "Image1"));
    EXPECT_TRUE(inside("pnlOUT", "Label2"));
    EXPECT_TRUE(inside("pnlDEBUG", "Label4"));
    EXPECT_EQ(tavtest::layoutFaultText(p), "");
    o->show();
    EXPECT_EQ(tavtest::layoutFaultText(o), "");
    o->hide();
    tavtest::endMessage([&] { program->exitProgram(); });
    selection::resetConditionModule();
}
