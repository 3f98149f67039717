#include "common/testsupport/layoutcheck.h"
#include "menus/mainmenu.h"
#include "menus/maintenancemenu.h"
#include "menus/packextras.h"
#include "menus/packmenus.h"
#include "menus/menuparams.h"
#include "menus/tests/menutest.h"
#include "collection/collectorflag.h"
#include "common/database.h"
#include "common/switching.h"
#include "common/textfile.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cerrno>

using namespace packmenu;
using namespace packextras;

namespace {

void click(QWidget *w)
{
    // A fatal assertion leaves only this helper, so after a missing item the calling test goes on.
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3));
}

// Hidden windows are passed over, so a closed box counts as gone even if its object still exists.
QWidget *topLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

QString textOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    // A null widget also ends here, since qobject_cast gives null for null: a missing item reads
    // as an empty caption and fails the comparison instead of crashing.
    return QString();
}

// The mail pack alone needs the collector check handed in; a code that is neither of the two named
// gets the analysis menu.
std::function<void()> starter(const PackDefinition &pack)
{
    if (pack.code == "TAVZM10")
        return [] { StartMailPackMenu(SP_IsCollectorRunning); };
    if (pack.code == "TAVYM10")
        return StartExcelPackMenu;
    return StartAnalysisMenu;
}

const PackDefinition *const allPacks[] = {&mailPack(), &excelPack(), &analysisPack()};

} // namespace

TEST(PackMenus, EachPackShowsItsItemsAndItsAboutBoxWithTheVersion)
{
    for (const PackDefinition *pack : allPacks) {
        SCOPED_TRACE(pack->code.toStdString());
        MenuRunInstallation inst;
        inst.addStandIn("TAVM010");
        tav::SP_RegisterCaller("TAVM010", pack->code);
        // The blanks around the first line are there to be trimmed: the box is expected to show
        // "Ver 1.02.003".
        textfile::writeLines(inst.program() + pack->docs.versionFile,
                             {"  Ver 1.02.003  ", "2024/01/10 初版", "2024/06/01 メール画面の修正"});
        runMenuProgram(pack->code, starter(*pack), [&] {
            PackMenuForm *f = currentPackMenu()->current();
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->objectName(), pack->pictureForm);
            EXPECT_FALSE(f->isClassic());
            // No parameter file exists yet, so the menu opens with the first-run background.
            EXPECT_EQ(f->background(), 2);
            EXPECT_EQ(f->size(), QSize(11865 / 15, 8595 / 15));
            // mid(4) drops "FRM_", so a form named FRM_TAVYM101 must have "(TAVYM101) " in its
            // title.
            EXPECT_TRUE(f->windowTitle().contains("(" + pack->pictureForm.mid(4) + ") "));
            EXPECT_EQ(textOf(f->item("Label1_1")), pack->title);
            for (const PackItem &it : pack->items)
                EXPECT_EQ(textOf(f->item(it.name)), it.caption) << it.name.toStdString();
            EXPECT_EQ(textOf(f->item("cmdESC")), "Esc:前画面");
            EXPECT_EQ(tavtest::layoutFaultText(f), "");

            click(f->item("cmdAboutUs"));
            auto *box = qobject_cast<AboutBox *>(topLevel(pack->docs.aboutForm));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "LUMOについて");
            EXPECT_EQ(box->size(), QSize(5955 / 15, 3195 / 15));
            EXPECT_EQ(textOf(box->findChild<QLabel *>("Label1_1")), pack->docs.aboutTitle);
            EXPECT_EQ(box->lblVer->text(), "Ver 1.02.003");
            // Three lines were written, but the first is the version, which leaves two for the
            // history.
            ASSERT_EQ(box->List1->count(), 2);
            EXPECT_EQ(box->List1->item(1)->text(), "2024/06/01 メール画面の修正");
            EXPECT_TRUE(f->isEnabled()); // not modal
            // The button hides itself and makes the box taller, from 3195 / 15 = 213 to 8220 / 15
            // = 548 pixels.
            box->cmdSyo->click();
            EXPECT_FALSE(box->cmdSyo->isVisible());
            EXPECT_EQ(box->height(), 8220 / 15);
            EXPECT_EQ(tavtest::layoutFaultText(box), "");
            box->Command1->click();
            QCoreApplication::processEvents();
            EXPECT_EQ(topLevel(pack->docs.aboutForm), nullptr);
            typeKey(f, Qt::Key_Escape);
        });
        EXPECT_EQ(inst.started(), QStringList{"TAVM010"});
        // The kind is the fourth byte, after the three digits of the item; leaving by Esc stores
        // the background shown, 2.
        EXPECT_EQ(tavtest::readAll(menuParameterPath(pack->code)).mid(3, 1), QByteArray("2"));
    }
}

TEST(PackMenus, AboutBoxNeedsTheMaintenanceRightAndSaysWhenTheVersionFileIsMissing)
{
    MenuRunInstallation inst("1");
    inst.addStandIn("TAVM010");
    tav::SP_RegisterCaller("TAVM010", "TAVFM20");
    msgbox::Recorder rec;
    runMenuProgram("TAVFM20", StartAnalysisMenu, [&] {
        PackMenuForm *f = currentPackMenu()->current();
        click(f->item("cmdAboutUs"));
        EXPECT_EQ(rec.lastText(), "保守が可能な者以外は使用できません");
        EXPECT_EQ(topLevel("FRM_TAVFM202"), nullptr);

        // The level is changed while the menu is up, so the second click passes only if the right
        // is looked up at each click.
        tav::ctx().login.level = "2";
        click(f->item("cmdAboutUs"));
        auto *box = qobject_cast<AboutBox *>(topLevel("FRM_TAVFM202"));
        ASSERT_NE(box, nullptr);
        // A missing version file does not keep the box from opening: the version stays empty and a
        // message names the file.
        EXPECT_TRUE(box->lblVer->text().isEmpty());
        EXPECT_EQ(rec.lastText(), missingVersionFileMessage(inst.program() + "verdata_b.dat"));
        typeKey(f, Qt::Key_Escape);
    });
}

TEST(PackMenus, ClassicMenuBackgroundsAndTheStoredKind)
{
    MenuRunInstallation inst;
    inst.addStandIn("TAVM010");
    tav::SP_RegisterCaller("TAVM010", "TAVYM10");
    // Kind 7 makes the menu open in its classic form, and item 6 is the one to be marked there.
    ASSERT_TRUE(saveMenuParametersAtLaunch(menuParameterPath("TAVYM10"), {6, 7}));
    runMenuProgram("TAVYM10", StartExcelPackMenu, [&] {
        PackMenu *m = currentPackMenu();
        PackMenuForm *f = m->current();
        EXPECT_EQ(f->objectName(), "FRM_TAVYM103");
        EXPECT_EQ(f->size(), QSize(11880 / 15, 8595 / 15));
        EXPECT_TRUE(qobject_cast<QPushButton *>(f->item("cmdTAVYS02"))->font().bold()); // tab 6
        EXPECT_EQ(textOf(f->item("cmdEsc")), "ESC:前画面");

        click(f->item("imgN1_2"));
        // Going from the classic to a picture background changes the form, so the pointer has to
        // be fetched again.
        f = m->current();
        EXPECT_EQ(f->objectName(), "FRM_TAVYM101");
        EXPECT_EQ(f->background(), 2);
        EXPECT_EQ(m->menuKind(), 2);
        // From one picture background to another the form stays, and f can still be used.
        click(f->item("imgN1_5"));
        EXPECT_EQ(f->background(), 5);
        EXPECT_EQ(m->menuKind(), 5);
        click(f->item("imgN1_7"));
        EXPECT_TRUE(m->current()->isClassic());
        EXPECT_EQ(tavtest::layoutFaultText(m->current()), "");
        EXPECT_EQ(m->menuKind(), 7);
        click(m->current()->item("cmdEsc"));
    });
    const QByteArray prm = tavtest::readAll(menuParameterPath("TAVYM10"));
    // Item 6 and kind 7 give "006" + "7": changing backgrounds leaves the last item as it was.
    EXPECT_EQ(prm.left(4), QByteArray("0067"));
    EXPECT_EQ(inst.started(), QStringList{"TAVM010"});
}

TEST(PackMenus, AnItemStartsItsProgramThroughTheReturnTable)
{
    MenuRunInstallation inst;
    inst.addStandIn("TAVFD10");
    ASSERT_TRUE(saveMenuParametersAtLaunch(menuParameterPath("TAVFM20"), {0, 3}));
    runMenuProgram("TAVFM20", StartAnalysisMenu, [&] {
        PackMenuForm *f = currentPackMenu()->current();
        EXPECT_EQ(f->background(), 3);
        // The launch itself ends the menu, so this script needs no Esc.
        click(f->item("cmdTAVFD10"));
    });
    EXPECT_EQ(inst.started(), QStringList{"TAVFD10"});
    // "003" is the item just clicked, replacing the stored 0, and the last 3 is the unchanged
    // background.
    EXPECT_EQ(tavtest::readAll(menuParameterPath("TAVFM20")).left(4), QByteArray("0033"));
    // The return table now names this menu as the caller, which is how the started program finds
    // its way back.
    EXPECT_EQ(tav::SP_LookupCaller("TAVFD10"), "TAVFM20");
    EXPECT_TRUE(QFile::exists(inst.work() + "MENU.DAT"));
}

TEST(PackMenus, CollectorStartsAndTheMenuStaysWithANoticeWhenItRanAlready)
{
    MenuRunInstallation inst;
    inst.addStandIn("TAVZA10");
    inst.addStandIn("TAVM010");
    tav::SP_RegisterCaller("TAVM010", "TAVZM10");
    // Marks the collector as running before the menu starts, so the first click has to bring up
    // the notice.
    ASSERT_TRUE(recfile::writeStateText(collectorRunningFlagPath(), 3, "RUN"));
    runMenuProgram("TAVZM10", [] { StartMailPackMenu(SP_IsCollectorRunning); }, [&] {
        PackMenu *m = currentPackMenu();
        bool noticeSeen = false;
        // Has to be set up before the click: the notice is modal, so the click does not return
        // until the notice is closed from inside its event loop.
        whenModal([&] {
            auto *n = activeModal<CollectorNotice>("FRM_TAVZM105");
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->size(), QSize(4755 / 15, 1590 / 15));
            EXPECT_EQ(n->findChild<QLabel *>("Label1")->text(), "すでに稼働中です。");
            noticeSeen = true;
            typeKey(n, Qt::Key_Escape);
        });
        click(m->current()->item("cmdTAVZA10"));
        // Without this flag a notice that never came would go unnoticed, as the checks on it sit
        // in the callback.
        EXPECT_TRUE(noticeSeen);
        EXPECT_TRUE(m->current()->isVisible());
        // The collector is started even when it is already running; the notice comes in addition
        // to the start.
        EXPECT_EQ(inst.started(), QStringList{"TAVZA10"});
        EXPECT_EQ(tav::SP_LookupCaller("TAVZA10"), "TAVZM10");

        // Not running: started without a notice.
        ASSERT_TRUE(recfile::writeStateText(collectorRunningFlagPath(), 3, "   "));
        click(m->current()->item("cmdTAVZA10"));
        EXPECT_EQ(m->lastNotice(), nullptr);
        // The log grows over the whole run, so the second start is the second line and the caller
        // after Esc the third.
        EXPECT_EQ(inst.started(2), (QStringList{"TAVZA10", "TAVZA10"}));
        typeKey(m->current(), Qt::Key_Escape);
    });
    EXPECT_EQ(inst.started(3).last(), "TAVM010");
    // Item 2 is stored although this launch did not end the menu; the final 2 is the background.
    EXPECT_EQ(tavtest::readAll(menuParameterPath("TAVZM10")).left(4), QByteArray("0022"));
}

TEST(PackExtras, VersionFiles)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/verdata_e.dat";
    EXPECT_FALSE(readVersionFile(path).found);
    textfile::writeLines(path, {" 2.0 "});
    VersionText one = readVersionFile(path);
    EXPECT_EQ(one.version, "2.0");
    // A file with a version line alone is valid and gives an empty history.
    EXPECT_TRUE(one.history.isEmpty());
    QStringList lines{"3.0"};
    // Five lines more than the limit, numbered from 1, so the last line kept tells which end was
    // cut.
    for (int i = 1; i <= MaxHistoryLines + 5; ++i)
        lines << QString("履歴 %1").arg(i);
    textfile::writeLines(path, lines);
    VersionText many = readVersionFile(path);
    // Fatal, because last() on an empty list is not allowed.
    ASSERT_EQ(many.history.size(), MaxHistoryLines);
    // The line numbered MaxHistoryLines comes last: the first lines are kept and the surplus at
    // the end is dropped.
    EXPECT_EQ(many.history.last(), QString("履歴 %1").arg(MaxHistoryLines));
}

TEST(PackExtras, ManualsAndSamplesThatAreMissingAreNamed)
{
    QTemporaryDir prog, temp;
    QStringList opened;
    qint16 answer = 42;
    // The opener records the path instead of starting a viewer. It holds opened and answer by
    // reference, so a later change of answer changes its result, and it must be taken out again
    // before the test returns.
    setDocumentOpener([&](QWidget *, const QString &p) {
        opened << p;
        return answer;
    });
    const QString manual = "ルモV1分析パックマニュアル.pdf";
    OpenResult r = openManual(nullptr, prog.path(), manual);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "ファイルが見つかりません。\r" + prog.path() + "/" + manual);
    // The message about a missing file association belongs to a failed opener; a missing file is
    // reported before the opener is called.
    EXPECT_FALSE(r.message.contains("関連づけ"));
    EXPECT_TRUE(opened.isEmpty());

    tavtest::writeAll(prog.path() + "/" + manual, "%PDF-1.4");
    EXPECT_TRUE(openManual(nullptr, prog.path(), manual).ok);
    answer = 31;
    // The opener's result decides: 42 passed as success, 31 is a failure and is quoted in the
    // message.
    EXPECT_EQ(openManual(nullptr, prog.path(), manual).message, " 31  \r関連づけされたプログラムが無いためとりだせません");

    const QString sample = "ルモV1分析パック見本.xls", copy = "表示用分析パック見本.xls";
    r = openSample(nullptr, prog.path(), sample, copy, temp.path());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "ファイルが見つかりません。\r" + prog.path() + "/" + sample);
    answer = 42;
    // The manual was passed to the opener twice above; only the sample's paths are to be counted
    // below.
    opened.clear();
    tavtest::writeAll(prog.path() + "/" + sample, "first");
    EXPECT_TRUE(openSample(nullptr, prog.path(), sample, copy, temp.path()).ok);
    // The first opening left a copy in the temporary folder. A copy that did not replace it would
    // still read "first".
    tavtest::writeAll(prog.path() + "/" + sample, "second");
    EXPECT_TRUE(openSample(nullptr, prog.path(), sample, copy, temp.path()).ok);
    // Both times the copy is opened, not the shipped sample, which must stay unchanged.
    EXPECT_EQ(opened, QStringList(2, temp.path() + "/" + copy));
    EXPECT_EQ(tavtest::readAll(temp.path() + "/" + copy), QByteArray("second"));
    EXPECT_EQ(tavtest::readAll(prog.path() + "/" + sample), QByteArray("second"));
    setDocumentOpener({});
}

TEST(PackExtras, TheItemReadsWaitWhileTheDocumentOpensOnEitherForm)
{
    MenuRunInstallation inst;
    inst.addStandIn("TAVM010");
    tav::SP_RegisterCaller("TAVM010", "TAVYM10");
    tavtest::writeAll(inst.program() + excelPack().docs.manual, "%PDF");
    QStringList captions;
    setDocumentOpener([&](QWidget *owner, const QString &) {
        // Read while the opener runs, the only time the waiting caption is on the button.
        captions << textOf(owner->findChild<QWidget *>("cmdDispManu"));
        return qint16(42);
    });
    msgbox::Recorder rec;
    runMenuProgram("TAVYM10", StartExcelPackMenu, [&] {
        PackMenu *m = currentPackMenu();
        click(m->current()->item("cmdDispManu"));
        EXPECT_EQ(textOf(m->current()->item("cmdDispManu")), "操作マニュアルの表示");
        // Background 7 switches to the classic form, so the same steps are tried on the other set
        // of controls.
        m->setPackMenuBackground(7);
        click(m->current()->item("cmdDispManu"));
        EXPECT_EQ(textOf(m->current()->item("cmdDispManu")), "操作マニュアルの表示");
        // The sample is not shipped here: the message names it.
        click(m->current()->item("cmdDispMihon"));
        EXPECT_TRUE(rec.lastText().contains(excelPack().docs.sample));
        // The caption must come back after a failure as well.
        EXPECT_EQ(textOf(m->current()->item("cmdDispMihon")), "Excel出力パックの出力見本");
        typeKey(m->current(), Qt::Key_Escape);
    });
    setDocumentOpener({});
    // One entry for each form; the missing sample never reached the opener, or there would be a
    // third.
    EXPECT_EQ(captions, QStringList(2, "お待ちください"));
}

// A program the shop picks that is there but cannot be run (a file that is
// no program) is told with why, from every menu that starts programs, and the
// menu stays in use: the next choice (here Esc, back to the caller) is the
// shop's. The databases the data-maintenance menu closed for the start are
// open again.
TEST(MenuLaunch, AProgramThatIsThereButCannotRunIsToldAndTheMenuStays)
{
    struct Case {
        const char *menu, *item, *program, *caller;
        std::function<void()> start;
        // A function and not a pointer, since the form exists only once the menu has started and
        // is asked for again after the click.
        std::function<QWidget *()> form;
    };
    // Kept outside the start function, which returns while the menu is still running.
    std::unique_ptr<mainmenu::MainMenu> main;
    const Case cases[] = {
        {"TAVYM10", "cmdTAVYS01", "TAVYS01", "TAVM010", StartExcelPackMenu, [] { return currentPackMenu()->current(); }},
        {"TAVM910", "cmdTAVS900", "TAVS900", "TAVM010", maintenancemenu::SP_MaintenanceMenuMain,
         [] { return static_cast<QWidget *>(maintenancemenu::menuForm()); }},
        {"TAVM010", "cmdTAVA010", "TAVA010", "TAVM000",
         [&] {
             main = std::make_unique<mainmenu::MainMenu>(mainmenu::Hooks{});
             main->start();
         },
         [&] { return static_cast<QWidget *>(main->currentForm()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.menu);
        MenuRunInstallation inst;
        inst.addStandIn(c.caller);
        // The main menu gets no entry in the return table, yet its Esc is expected to start
        // TAVM000.
        if (QLatin1String(c.menu) != QLatin1String("TAVM010"))
            tav::SP_RegisterCaller(c.caller, c.menu);
        const QString exe = inst.program() + c.program;
        ASSERT_TRUE(tavtest::writeAll(exe, "not a program\n"));
        // The file exists and may be executed, so the start fails on its content, neither a binary
        // nor a script, with ENOEXEC.
        ASSERT_TRUE(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        msgbox::Recorder rec;
        bool stayed = false, databasesAsBefore = false;
        runMenuProgram(c.menu, c.start, [&] {
            // Compared with the state after the failed start, so the check fits menus that keep
            // the databases open and those that do not.
            const bool databasesOpen = SP_DatabasesOpen();
            click(c.form()->findChild<QWidget *>(c.item));
            QCoreApplication::processEvents();
            QWidget *form = c.form();
            stayed = form && form->isVisible() && form->isEnabled();
            databasesAsBefore = SP_DatabasesOpen() == databasesOpen;
            // Without a form no Esc can be typed; the run then ends by its time-out and fails
            // there.
            if (form)
                typeKey(form, Qt::Key_Escape);
        });
        EXPECT_EQ(rec.lastText(), tav::programNotStartedMessage(c.program, exe, ENOEXEC));
        EXPECT_TRUE(rec.lastText().contains(QStringLiteral("実行できる形式のファイルではありません")));
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(databasesAsBefore);
        // Only the caller is in the log: the chosen program left no trace, and Esc still worked
        // after the message.
        EXPECT_EQ(inst.started(), QStringList{c.caller});
    }
}
