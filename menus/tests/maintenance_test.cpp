#include "common/testsupport/layoutcheck.h"
#include "menus/maintenancemenu.h"
#include "menus/maintenancetools.h"
#include "common/widgets.h"
#include "menus/tests/menutest.h"
#include "common/switching.h"
#include "common/textfile.h"
#include "common/window.h"
#include "data/records.h"
#include "data/tables.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace maintenancemenu;

namespace {

// Null when no menu form exists. click() turns that into a test failure, but a direct call on the
// result needs the menu to be up.
QLabel *menuItem(const QString &name) { return menuForm() ? menuForm()->item(name) : nullptr; }

// The assertion leaves only this function on a null widget; the calling test goes on with its next
// step. The click lands near the top left corner, not in the centre that QTest would choose.
void click(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3));
}

QByteArray returnTableCaller(const QString &callee)
{
    return tav::SP_LookupCaller(callee).toLatin1();
}

} // namespace

// The item number fills the first three bytes with leading zeros, so 11 becomes "011". The file is
// filled with 256 marker bytes first, so a save that shortened it or wrote past the third byte
// would show up in the remaining 253.
TEST(MaintenanceMenu, ParameterFileKeepsTheLastItemAsThreeDigits)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/TAVM910.PRM";
    EXPECT_EQ(loadLastItem(path), 0);
    EXPECT_TRUE(QFile::exists(path)); // created empty
    ASSERT_TRUE(tavtest::writeAll(path, QByteArray(256, 'q')));
    ASSERT_TRUE(saveLastItem(path, 11));
    const QByteArray bytes = tavtest::readAll(path);
    EXPECT_EQ(bytes.left(3), QByteArray("011"));
    EXPECT_EQ(bytes.mid(3), QByteArray(253, 'q'));
    EXPECT_EQ(loadLastItem(path), 11);
    // Reading takes the leading digits and stops at the first other character: "12a" gives 12,
    // while "x5 " and blanks give 0. "038" must give 38, so a leading zero does not switch to
    // octal. The first pair is spelled out because it fixes the element type for the others.
    for (const auto &[stored, value] : {std::pair{"12a", 12}, {"x5 ", 0}, {"   ", 0}, {"038", 38}}) {
        ASSERT_TRUE(tavtest::writeAll(path, QByteArray(stored) + QByteArray(253, ' ')));
        EXPECT_EQ(loadLastItem(path), value) << stored;
    }
}

TEST(MaintenanceMenu, LoginWithoutTheRightGoesBackToTheCaller)
{
    // A blank level is refused just like level 1.
    for (const QString &level : {QStringLiteral("1"), QStringLiteral(" ")}) {
        MenuRunInstallation inst(level);
        inst.addStandIn("TAVM010");
        // The refused program finds its way back through this registration: TAVM010 is recorded as
        // the caller of TAVM910 and is therefore the one started below.
        tav::SP_RegisterCaller("TAVM010", "TAVM910");
        msgbox::Recorder rec;
        runMenuProgram("TAVM910", SP_MaintenanceMenuMain, [] { ADD_FAILURE() << "the menu was shown"; });
        // value(0) yields an empty entry when nothing was shown, so building the failure text
        // cannot index past the end of the list.
        ASSERT_EQ(rec.shown.size(), 1) << rec.shown.value(0).text.toStdString();
        EXPECT_EQ(rec.shown[0].text, noMaintenanceRightMessage()) << rec.shown[0].text.toStdString();
        EXPECT_EQ(inst.started(), QStringList{"TAVM010"});
        EXPECT_FALSE(QFile::exists(inst.work() + "MENU.DAT")); // the token is not touched
    }
}

TEST(MaintenanceMenu, DebugModeShowsSpecialItemAndPanelsAndAProgramItemLaunches)
{
    MenuRunInstallation inst;
    inst.setSettings(1, "SCR");
    inst.addStandIn("TAVS900");
    // Item 15 is stored beforehand so that the menu opens with cmdTAVS100 marked, and so that the
    // number written by the later click can be told apart from it.
    ASSERT_TRUE(saveLastItem(inst.work() + "TAVM910.PRM", 15));
    msgbox::Recorder rec;
    runMenuProgram("TAVM910", SP_MaintenanceMenuMain, [] {
        MaintenanceMenuForm *f = menuForm();
        ASSERT_TRUE(f && f->isVisible());
        EXPECT_TRUE(f->windowTitle().contains("(TAVM9101)"));
        EXPECT_TRUE(f->windowTitle().contains("(保守可)"));
        // The divisions come out even: 791 by 573 pixels.
        EXPECT_EQ(f->size(), QSize(11865 / 15, 8595 / 15));
        EXPECT_TRUE(menuItem("cmdTAVM920")->isVisible());
        EXPECT_EQ(menuItem("cmdTAVM920")->text(), "特殊メンテ");
        QWidget *dbg = f->findChild<QWidget *>("pnlDEBUG");
        QWidget *out = f->findChild<QWidget *>("pnlOUT");
        EXPECT_TRUE(dbg->isVisible());
        EXPECT_TRUE(out->isVisible());
        EXPECT_EQ(f->findChild<QLabel *>("lblOUT")->text(), "ＳＣＲ");
        // One click on the form itself hides both panels and the next brings them back. This works
        // in debug mode only; the test without debug makes the same click and the panel stays
        // hidden.
        QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(f->width() / 2, f->height() - 10));
        EXPECT_FALSE(dbg->isVisible());
        EXPECT_FALSE(out->isVisible());
        QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(f->width() / 2, f->height() - 10));
        EXPECT_TRUE(dbg->isVisible());

        // The last item (ID registration, 15) is bold and blue until another is hovered.
        QLabel *last = menuItem("cmdTAVS100");
        EXPECT_TRUE(last->font().bold());
        EXPECT_EQ(last->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        // Calls the highlighting directly instead of moving the pointer. The two marks are
        // separate: blue moves on to the highlighted item, while bold stays with the item stored
        // last.
        SP_HighlightMaintenanceItem(f, "cmdKensu");
        EXPECT_EQ(menuItem("cmdKensu")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_NE(last->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_TRUE(last->font().bold());

        EXPECT_EQ(menuItem("cmdTAVS900")->text(), "タックシール用紙設定");
        // Choosing a program item also ends the menu, so runMenuProgram returns and the traces of
        // the launch can be checked.
        click(menuItem("cmdTAVS900"));
    });
    EXPECT_EQ(inst.started(), QStringList{"TAVS900"});
    // The stored 15 has been replaced by 11, the number of the clicked item.
    EXPECT_EQ(tavtest::readAll(inst.work() + "TAVM910.PRM").left(3), QByteArray("011"));
    // The menu registers itself as the caller, which is what lets TAVS900 come back to it.
    EXPECT_EQ(returnTableCaller("TAVS900"), QByteArray("TAVM910"));
    EXPECT_TRUE(QFile::exists(inst.work() + "MENU.DAT"));
    EXPECT_TRUE(rec.shown.isEmpty());
}

TEST(MaintenanceMenu, WithoutDebugTheSpecialItemIsHiddenAndEscReturns)
{
    MenuRunInstallation inst;
    inst.setSettings(0, "LPT");
    // The first line is the version, shown without its surrounding blanks; the one line after it
    // becomes the single entry of the history list.
    textfile::writeLines(inst.program() + "verdata.dat", {" V1.05 ", "2024/04/01 保守メニューの修正"});
    inst.addStandIn("TAVM010");
    tav::SP_RegisterCaller("TAVM010", "TAVM910");
    runMenuProgram("TAVM910", SP_MaintenanceMenuMain, [] {
        MaintenanceMenuForm *f = menuForm();
        EXPECT_FALSE(menuItem("cmdTAVM920")->isVisible());
        EXPECT_FALSE(f->findChild<QWidget *>("pnlDEBUG")->isVisible());
        EXPECT_FALSE(f->findChild<QWidget *>("pnlOUT")->isVisible());
        EXPECT_EQ(tavtest::layoutFaultText(f), "");
        QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(f->width() / 2, f->height() - 10));
        EXPECT_FALSE(f->findChild<QWidget *>("pnlDEBUG")->isVisible());

        // The info box: the version and its history, the menu stays usable.
        click(menuItem("Label1"));
        QWidget *box = nullptr;
        // The box is a top-level window of its own, so it is searched among the application's
        // windows by object name. A hidden one does not count.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "FRM_TAVM9102" && w->isVisible())
                box = w;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->findChild<QLabel *>("lblVer")->text(), "V1.05");
        EXPECT_EQ(tavtest::layoutFaultText(box), "");
        EXPECT_EQ(box->findChild<QListWidget *>("List1")->count(), 1);
        EXPECT_TRUE(f->isEnabled());
        // The key goes to the menu while the info box is still open; the box must not keep the
        // menu from closing.
        typeKey(f, Qt::Key_Escape);
    });
    EXPECT_EQ(inst.started(), QStringList{"TAVM010"});
    // Esc stores nothing in the parameter file (made empty at the start).
    EXPECT_TRUE(tavtest::readAll(inst.work() + "TAVM910.PRM").isEmpty());
}

TEST(MaintenanceMenu, RecordCountsOfTheMasterTables)
{
    // Zero is written out, not left blank, and each group of three digits is set off by a comma:
    // 1234567 becomes "1,234,567 件".
    EXPECT_EQ(maintenance::formatRecordCount(0), "0 件");
    EXPECT_EQ(maintenance::formatRecordCount(12345), "12,345 件");
    EXPECT_EQ(maintenance::formatRecordCount(1234567), "1,234,567 件");

    MenuRunInstallation inst;
    inst.addStandIn("TAVM010");
    tav::SP_RegisterCaller("TAVM010", "TAVM910");
    {
        // Three customers, two point-history rows, no DM history, one e-mail history row.
        auto db = Database::open(tav::ctx().paths.masterDatabase);
        // The statement is prepared once and run again for each row. The enclosing block ends the
        // statements and the database handle before the menu starts counting.
        Statement cust = db->prepare(tables::insertSql(tables::customerTable()));
        for (const char *no : {"0000001", "0000002", "0000003"}) {
            CustomerRecord c = SP_ClearCustomerRecord();
            c.M1KaiBan = no;
            SP_PutCustomerRecord(cust, c);
            cust.exec();
        }
        Statement pts = db->prepare(tables::insertSql(tables::pointHistoryTable()));
        // Same customer and same day, different times: the expected 2 is a count of rows, not of
        // customers or days.
        for (const char *time : {"101500", "143000"}) {
            PointHistoryRecord p;
            p.M2CusCod = "0000001";
            p.M2BuyYmd = "20240105";
            p.M2BuyHks = time;
            SP_PutPointHistoryRecord(pts, p);
            pts.exec();
        }
        Statement mail = db->prepare(tables::insertSql(tables::mailHistoryTable()));
        MailHistoryRecord m;
        m.MCEmlBan = "00001";
        m.MCKaiBan = "0000002";
        SP_PutMailHistoryRecord(mail, m);
        mail.exec();
    }
    runMenuProgram("TAVM910", SP_MaintenanceMenuMain, [] {
        MaintenanceMenuForm *f = menuForm();
        QWidget *box = f->findChild<QWidget *>("picKen");
        EXPECT_FALSE(box->isVisible());
        // The placeholder is already in the label while the box is hidden. The click has to
        // replace it in every label, including that of the empty table, which must read "0 件". The
        // counts are checked straight after the click, so they must be complete when it returns.
        EXPECT_EQ(f->findChild<QLabel *>("lblKenM1")->text(), "件数調査中");
        click(menuItem("cmdKensu"));
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(f->findChild<QLabel *>("lblKenM1")->text(), "3 件");
        EXPECT_EQ(f->findChild<QLabel *>("lblKenM2")->text(), "2 件");
        EXPECT_EQ(f->findChild<QLabel *>("lblKenMB")->text(), "0 件");
        EXPECT_EQ(f->findChild<QLabel *>("lblKenMC")->text(), "1 件");
        typeKey(f, Qt::Key_Escape);
    });
    EXPECT_EQ(inst.started(), QStringList{"TAVM010"});
}

// The first byte of the settings file is the terminal kind and the second the composition; the
// file is 4096 bytes long. Three visits to the form follow on from each other: Esc leaves "22"
// alone, F12 makes it "21", and the last visit makes it "12".
TEST(MaintenanceMenu, TerminalOptionsStoreOnlyOnF12)
{
    MenuRunInstallation inst;
    inst.addStandIn("TAVM010");
    tav::SP_RegisterCaller("TAVM010", "TAVM910");
    ASSERT_TRUE(tav::SP_SaveCardTerminalSettings(2, 2));
    const QString file = tav::ctx().paths.terminalSettingsFile;
    const QByteArray before = tavtest::readAll(file);
    ASSERT_EQ(before.size(), 4096);
    ASSERT_EQ(before.left(2), QByteArray("22"));

    runMenuProgram("TAVM910", SP_MaintenanceMenuMain, [&] {
        MaintenanceMenuForm *f = menuForm();
        // Esc after a change: the form warns that a change breaks the data, so
        // backing out must leave the file as it was.
        whenModal([] {
            auto *t = activeModal<maintenance::TerminalSettingsForm>("FRM_TAVM9104");
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->size(), QSize(11865 / 15, 8595 / 15));
            EXPECT_EQ(tavtest::layoutFaultText(t), "");
            EXPECT_TRUE(t->windowTitle().contains("(TAVM9104)"));
            EXPECT_TRUE(t->optKiki2->isChecked());
            EXPECT_TRUE(t->optOpt2->isChecked());
            EXPECT_TRUE(t->optOpt1->isEnabled());
            // Kind 1 greys out both compositions and kind 2 makes them available again.
            t->optKiki1->click();
            EXPECT_FALSE(t->optOpt1->isEnabled());
            EXPECT_FALSE(t->optOpt2->isEnabled());
            t->optKiki2->click();
            EXPECT_TRUE(t->optOpt2->isEnabled());
            // Leaves kind 1 selected, so that Esc has a real change to throw away.
            t->optKiki1->click();
            typeKey(t, Qt::Key_Escape);
        });
        // Returns only when the form has been closed. The handler must therefore be registered
        // before this call, and the file can be read right after it.
        f->editTerminalSettings();
        EXPECT_EQ(tavtest::readAll(file), before);

        // F12 stores kind 2 with composition 1; the title shows the terminal.
        whenModal([] {
            auto *t = activeModal<maintenance::TerminalSettingsForm>("FRM_TAVM9104");
            ASSERT_NE(t, nullptr);
            EXPECT_TRUE(t->optKiki2->isChecked()); // shown from the file again
            t->optOpt1->click();
            typeKey(t, Qt::Key_F12);
        });
        f->editTerminalSettings();
        const QByteArray after = tavtest::readAll(file);
        EXPECT_EQ(after.left(2), QByteArray("21"));
        // Only the composition byte may differ; the other 4094 bytes must come through the save as
        // they were.
        EXPECT_EQ(after.mid(2), before.mid(2));
        EXPECT_TRUE(f->windowTitle().contains("(TAVM9101)"));
        EXPECT_TRUE(f->windowTitle().contains("TCP300ⅡV **"));
        EXPECT_EQ(tav::SP_GetTerminalType().option, 1);

        // Kind 1 stores the greyed-out composition as well.
        whenModal([] {
            auto *t = activeModal<maintenance::TerminalSettingsForm>("FRM_TAVM9104");
            ASSERT_NE(t, nullptr);
            // The order matters: the composition is chosen while kind 2 still keeps it enabled,
            // because click() does nothing on a disabled button. The other way round, the
            // composition would stay 1 and the file would hold "11" instead of "12".
            t->optOpt2->click();
            t->optKiki1->click();
            t->cmdF12->click();
        });
        f->editTerminalSettings();
        EXPECT_EQ(tavtest::readAll(file).left(2), QByteArray("12"));
        typeKey(f, Qt::Key_Escape);
    });
    EXPECT_EQ(inst.started(), QStringList{"TAVM010"}); // awaited: it writes into the installation's folder
}

// Whatever the file holds, the screen shows it, and F12 without a change
// stores exactly that again (a composition the file does not hold would
// renumber every card member at the next import).
TEST(MaintenanceMenu, TerminalOptionsShowWhatIsStoredAndF12WithoutAChangeKeepsIt)
{
    // kind and option are what is stored beforehand; opt1 and opt2 tell which composition button
    // must then be checked. With option 0 neither is, and the 0 must survive F12.
    struct Case {
        int kind, option;
        bool opt1, opt2;
    };
    for (const Case &c : {Case{2, 0, false, false}, Case{2, 1, true, false}, Case{2, 2, false, true},
                          Case{1, 0, false, false}, Case{1, 2, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.kind << c.option);
        // Each case gets an installation of its own, so no stored setting carries over from the
        // one before.
        MenuRunInstallation inst;
        inst.addStandIn("TAVM010");
        tav::SP_RegisterCaller("TAVM010", "TAVM910");
        ASSERT_TRUE(tav::SP_SaveCardTerminalSettings(qint16(c.kind), qint16(c.option)));
        const QString file = tav::ctx().paths.terminalSettingsFile;
        const QByteArray before = tavtest::readAll(file);
        runMenuProgram("TAVM910", SP_MaintenanceMenuMain, [&] {
            MaintenanceMenuForm *f = menuForm();
            whenModal([&] {
                auto *t = activeModal<maintenance::TerminalSettingsForm>("FRM_TAVM9104");
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(t->optKiki2->isChecked(), c.kind == 2);
                EXPECT_EQ(t->optOpt1->isChecked(), c.opt1);
                EXPECT_EQ(t->optOpt2->isChecked(), c.opt2);
                typeKey(t, Qt::Key_F12);
            });
            f->editTerminalSettings();
            EXPECT_EQ(tavtest::readAll(file), before);
            typeKey(f, Qt::Key_Escape);
        });
        // Esc goes back to the caller; its start is awaited, so that it
        // writes nothing into a folder being removed.
        EXPECT_EQ(inst.started(), QStringList{"TAVM010"});
    }
}

// The master password matches in any letter case and with blanks around it. The stored password
// has its own surrounding blanks ignored, but letter case counts. An empty entry passes only when
// the stored password is empty too; an empty master password does not let it through.
TEST(MaintenanceStaff, PasswordCheck)
{
    using maintenance::checkMaintenanceStaffPassword;
    struct Case { const char *typed, *master, *stored, *status; } cases[] = {
        {"MasterCode", "MASTERCODE", "Hosyu99", "OK"},
        {" mastercode ", "MasterCode", "Hosyu99", "OK"},
        {"Hosyu99", "MASTERCODE", " Hosyu99 ", "OK"},
        {"hosyu99", "MASTERCODE", "Hosyu99", "CAN"},
        {"", "MASTERCODE", "", "OK"},
        {"", "MASTERCODE", "Hosyu99", "CAN"},
        {"", "", "Hosyu99", "CAN"},
    };
    for (const Case &c : cases) {
        const auto r = checkMaintenanceStaffPassword(c.typed, c.master, c.stored);
        EXPECT_EQ(r.status, c.status) << c.typed;
        if (r.status == "CAN") {
            EXPECT_EQ(r.message, "パスワードが違います");
        }
    }
}

// The password screen is opened twice from the same menu: a refusal must leave the menu usable,
// and only the second, correct entry ends it by starting the program.
TEST(MaintenanceStaff, SpecialMaintenanceStartsOnlyAfterTheRightPassword)
{
    MenuRunInstallation inst;
    inst.setSettings(1, "LPT");
    inst.addStandIn("TAVM920");
    msgbox::Recorder rec;
    runMenuProgram("TAVM910", SP_MaintenanceMenuMain, [&] {
        // Set in the running program's context, where both visits to the password screen find it.
        tav::ctx().settings.maintenancePassword = "Hosyu99";
        MaintenanceMenuForm *f = menuForm();
        // A wrong password: refused without showing it; then the screen is closed.
        whenModal([&] {
            auto *d = activeModal<maintenance::IDCHK>("IDCHK");
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), "IDチェック");
            EXPECT_EQ(d->size(), QSize(7065 / 15, 3510 / 15));
            QTest::keyClicks(d->txtPAS, "himitsu");
            d->cmdHosyu->click();
            ASSERT_EQ(rec.shown.size(), 1) << rec.shown.value(0).text.toStdString();
            EXPECT_FALSE(rec.lastText().contains("himitsu"));
            // A refusal keeps the screen open for another try; the status can already be read from
            // outside at this point.
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(maintenance::MaintenanceStaffCheckStatus(), "CAN");
            d->Command1->click();
        });
        click(menuItem("cmdTAVM920"));
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(f->isEnabled());
        // No log file means that no program has been started so far.
        EXPECT_FALSE(QFile::exists(inst.startedLog()));

        // Esc on IDCHK checks what was typed: the right password starts TAVM920.
        whenModal([] {
            auto *d = activeModal<maintenance::IDCHK>("IDCHK");
            ASSERT_NE(d, nullptr);
            // The leading blank is typed on purpose: it must not make the right password fail.
            QTest::keyClicks(d->txtPAS, " Hosyu99");
            QTest::keyClick(d->txtPAS, Qt::Key_Escape);
        });
        click(menuItem("cmdTAVM920"));
    });
    EXPECT_EQ(inst.started(), QStringList{"TAVM920"});
    EXPECT_EQ(returnTableCaller("TAVM920"), QByteArray("TAVM910"));
    // The special item is number 7 and is remembered like any other program item.
    EXPECT_EQ(tavtest::readAll(inst.work() + "TAVM910.PRM").left(3), QByteArray("007"));
}
