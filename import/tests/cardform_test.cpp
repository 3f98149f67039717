/*
 * Drives the card import window as a user would, with keys and mouse clicks, against a temporary
 * installation whose card drive is a plain folder. Hooks stand in for the drive list, the export
 * choice and the opening of the exported file, and a recorder answers the message boxes, so
 * nothing waits for a person. The tests then compare messages, lists, files and stored totals.
 */
#include "import/cardform.h"
#include "common/testsupport/layoutcheck.h"
#include "import/cardimport.h"

#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/settings.h"
#include "common/textfile.h"
#include "data/records.h"
#include "data/tests/fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace cardimport;

namespace {

// Adds a card folder and terminal settings to the base installation. The folder is the only drive
// the form gets to see.
struct FormInstallation : DataInstallation {
    QString card;
    FormInstallation()
    {
        card = dir.path() + "/card/";
        QDir().mkpath(card);
        QDir().mkpath(data + "INI");
        tav::ctx().paths.terminalSettingsFile = data + "INI/KIKISYU.SYS";
        tav::ctx().settings.debugSwitch = 1;
        tav::ctx().settings.outputPort = "LPT";
        cardform::drivesHook = [this] { return QStringList{card}; };
    }
    // The hooks are global and capture this object or a test's locals, so they must be emptied
    // before those are gone.
    ~FormInstallation()
    {
        cardform::drivesHook = {};
        cardform::choiceHook = {};
        cardform::openHook = {};
    }
};

// A missing control is reported under its object name.
template <class T> T *child(QWidget &form, const char *name)
{
    T *w = form.findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// F12 goes where the user's keystroke goes: to the control that has the focus.
void pressF12(QWidget &form)
{
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &form, Qt::Key_F12);
}

} // namespace

// Imports one file twice: the first run adds a sale and exports the result list, the second must
// change nothing.
TEST(CardForm, Kind2ImportThroughF12AndExport)
{
    FormInstallation inst;
    ASSERT_TRUE(tav::SP_SaveCardTerminalSettings(2, 1));
    // The second line has code 23, which is not imported. That is why the message counts 1 while
    // the result list shows 2 lines.
    ASSERT_TRUE(textfile::writeLines(inst.card + "R0001.csv", {"12,3,345,ﾊﾅｺ,00,1500,,,15,320,240105,143005,7",
                                                              "12,3,345,ﾊﾅｺ,23,0,,,0,0,240107,100000,8"}));
    // The companion carries the same shop and terminal as the CSV lines, 0012 and 03.
    recfile::Record comp(CompanionRecordLength, ' ');
    comp.setText(40, 4, "0012");
    comp.setText(44, 2, "03");
    ASSERT_TRUE(recfile::writeRecord(inst.card + "R0001.bin", comp));

    cardform::CardImportForm form;
    form.SP_ShowLastCardImport();
    form.show();
    // Keyboard focus depends on the active window, and pressF12 sends the key to the focused
    // control.
    form.activateWindow();
    EXPECT_EQ(child<QLabel>(form, "lblDownZen")->text(), QStringLiteral("前回の取り込み日時　　　0 件"));
    auto *files = child<QListWidget>(form, "List1");
    ASSERT_EQ(files->count(), 1);
    EXPECT_EQ(files->currentRow(), 0);
    EXPECT_EQ(child<QPushButton>(form, "cmdF12")->text(), QStringLiteral("F12:取 込"));
    EXPECT_NE(form.findChild<QWidget *>("imgHDCopy"), nullptr);

    // Has to exist before the key is pressed: it answers each box with OK and keeps the texts in
    // order.
    msgbox::Recorder rec(msgbox::Answer::Ok);
    pressF12(form);
    ASSERT_EQ(rec.shown.size(), 2);
    EXPECT_EQ(rec.shown[0].text, QStringLiteral("このデータを取り込んでよろしいですか"));
    EXPECT_EQ(rec.shown[1].text, QStringLiteral("1 件 取り込みました！"));
    auto *results = child<QListWidget>(form, "List2");
    EXPECT_TRUE(results->isVisible());
    ASSERT_EQ(results->count(), 2);
    // The number joins shop 12 and member 345, filled up to five digits.
    EXPECT_EQ(results->item(0)->text(), QStringLiteral("1200345　ﾊﾅｺ様　 2024/01/05 14:30:05 00　取り込みました"));
    EXPECT_TRUE(child<QPushButton>(form, "cmdOut")->isVisible());
    EXPECT_TRUE(child<QPushButton>(form, "cmdF12")->isEnabled());
    EXPECT_TRUE(child<QLabel>(form, "lblDownZen")->text().endsWith(QStringLiteral("　　1 件")));
    // A large count with its date still fits the line.
    child<QLabel>(form, "lblDownZen")->setText([] {
        LastCardImportRecord big;
        big.date = QStringLiteral("20261219");
        big.time = QStringLiteral("15:10:00");
        big.marker = QStringLiteral("LNG");
        big.count32 = 88441;
        return lastImportLabel(big);
    }());
    EXPECT_EQ(tavtest::layoutFaultText(&form), "");

    QString opened;
    // "ALL" is returned in place of the user's choice, and the open hook only notes the path.
    cardform::choiceHook = [] { return QStringLiteral("ALL"); };
    cardform::openHook = [&](QWidget *, const QString &path) {
        opened = path;
        return qint16(42);
    };
    QTest::mouseClick(child<QPushButton>(form, "cmdOut"), Qt::LeftButton);
    EXPECT_EQ(opened, inst.work + LogFileName);
    auto out = textfile::readLines(opened);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 1 + 5 + 2); // header, kind-2 legend, the two lines
    EXPECT_EQ(out->at(1), QStringLiteral("操作種別の説明"));
    EXPECT_EQ(out->at(6), results->item(0)->text());

    // The same file again: nothing added, the customer's totals unchanged.
    rec.shown.clear();
    pressF12(form);
    ASSERT_EQ(rec.shown.size(), 2);
    EXPECT_EQ(rec.shown[1].text, QStringLiteral("既に取り込み済みのデータばかりでした！"));
    // 1500 is the amount of a single import; a second booking would have made it 3000.
    EXPECT_EQ(SP_ReadCustomer(inst.db(), "1200345").record.M1SakRgk, 1500);

    // No file selected.
    files->clear();
    // Emptying the list took the selection away, so F12 ends with this message.
    rec.shown.clear();
    pressF12(form);
    EXPECT_EQ(rec.lastText(), QStringLiteral("取り込むファイルが選択されていません"));
}

// Needs three boxes, all answered with OK: the import question, the count with the offer to
// delete, and the notice that the files are gone.
TEST(CardForm, Kind1DeletesFromCardAndPanelsToggle)
{
    FormInstallation inst;
    QByteArray r(CardRecordLength, '\0');
    // Offset 3 is the low byte of the big-endian member number, so this alone makes it 5.
    r[3] = 5;       // member 5
    r[46] = 24, r[47] = 2, r[48] = 3, r[54] = 9; // card issue on 2024-02-03
    {
        // The block closes both files before the form reads the folder. The .MNG file stays empty;
        // it is there to be deleted along with its .DAT.
        QFile f(inst.card + "000101.DAT");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(r);
        QFile m(inst.card + "000101.MNG");
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    }
    cardform::CardImportForm form;
    form.SP_ShowLastCardImport();
    form.show();
    auto *debug = child<QWidget>(form, "pnlDEBUG");
    auto *port = child<QWidget>(form, "pnlOUT");
    EXPECT_TRUE(debug->isVisible());
    EXPECT_FALSE(port->isVisible());
    // The point lies on the bare form. A click there hides or shows the debug panel, while the
    // port panel stays hidden throughout.
    QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(5, 200));
    EXPECT_FALSE(debug->isVisible());
    QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(5, 200));
    EXPECT_TRUE(debug->isVisible());
    EXPECT_FALSE(port->isVisible());

    msgbox::Recorder rec(msgbox::Answer::Ok);
    QTest::mouseClick(child<QPushButton>(form, "cmdF12"), Qt::LeftButton);
    ASSERT_EQ(rec.shown.size(), 3);
    EXPECT_EQ(rec.shown[1].text, QStringLiteral("1 件 取り込みました！対象ファイルを削除してもよろしいですか？"));
    EXPECT_EQ(rec.shown[2].text, QStringLiteral("削除しました"));
    EXPECT_FALSE(QFile::exists(inst.card + "000101.DAT"));
    EXPECT_FALSE(QFile::exists(inst.card + "000101.MNG"));
    EXPECT_EQ(child<QListWidget>(form, "List1")->count(), 0);
    EXPECT_EQ(form.resultText(), QStringLiteral("1 件 取り込みました！"));
    // The count is also read back from the file of the last import, not just from the window.
    EXPECT_EQ(readLastCardImport(lastImportPath()).count32, 1);
}
