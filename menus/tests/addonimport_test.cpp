/*
 * Tests the add-on import on real files in scratch folders, from the archive on a medium to the
 * start of the follow-up program. The first tests call the installer and the check of the
 * follow-up line directly; the last two work the form through the maintenance menu inside
 * runMenuProgram. These two replace the list of volumes, which is shared state, and put it back
 * afterwards. Results are judged by the files in the program folder, the recorded message boxes
 * and the log of started programs.
 */
#include "common/testsupport/layoutcheck.h"
#include "menus/addonimport.h"
#include "menus/maintenancemenu.h"
#include "menus/tests/menutest.h"
#include "common/lha.h"
#include "common/switching.h"
#include "common/textfile.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace addon;

namespace {

// An add-on medium in a scratch folder: QXEXP/QXEXP01.QXS written by our own
// archiver, and QXEXP01.NXT when a follow-up program is given.
struct Medium {
    // Sources lie apart from the medium, so that it holds only what write puts there. Both folders
    // vanish with the Medium, which must therefore outlive the import.
    QTemporaryDir root;
    QTemporaryDir sources;

    QString path() const { return root.path() + "/"; }
    QString source(const QString &name, const QByteArray &bytes, bool executable = false)
    {
        const QString p = sources.path() + "/" + name;
        tavtest::writeAll(p, bytes);
        // Set on the source file, so that a test can see whether the right to execute survives
        // packing and installing.
        if (executable)
            QFile::setPermissions(p, QFile::permissions(p) | QFile::ExeOwner);
        return p;
    }
    bool write(const QList<lha::WriteEntry> &entries, const QString &followUp = QString())
    {
        QDir().mkpath(path() + "QXEXP");
        // The second line is there to be ignored: the menu test expects the first one alone to be
        // started.
        if (!followUp.isEmpty())
            textfile::writeLines(path() + "QXEXP/QXEXP01.NXT", {followUp, "TAVIGNORED"});
        return lha::writeArchive(path() + "QXEXP/QXEXP01.QXS", entries).ok;
    }
};

lha::WriteEntry entry(const QString &source, const QString &name, bool folder = false, const QByteArray &raw = {})
{
    lha::WriteEntry e;
    e.sourcePath = source;
    e.name = name;
    e.isFolder = folder;
    // Lets a test put a member name into the archive that differs from the harmless name; empty
    // for ordinary members.
    e.rawName = raw;
    return e;
}

QByteArray standInScript(const QString &code, const QString &log)
{
    // A shell script that appends its own code to the log, so that a start can be read from the
    // file later. The single quotes allow blanks in the path.
    return QByteArray("#!/bin/sh\necho ") + code.toLatin1() + " >> '" + log.toLocal8Bit() + "'\n";
}

} // namespace

TEST(AddOnImport, InstallsTheArchiveIntoTheProgramFolder)
{
    QTemporaryDir dir;
    const QString prog = dir.path() + "/bin/", data = dir.path() + "/data/";
    QDir().mkpath(prog);
    tavtest::writeAll(prog + "README.TXT", "old");
    tavtest::writeAll(prog + "KEEP.DAT", "mine");
    // Lies in the unpacking folder before the import; the folder has to be empty at the end.
    tavtest::writeAll(data + "upd/UPDATE/LEFT.TMP", "from an earlier import");
    Medium m;
    ASSERT_TRUE(m.write({entry(m.source("README.TXT", "新しい説明"), "README.TXT"),
                         entry(m.source("TAVX010", "#!/bin/sh\n", true), "TAVX010"),
                         entry(QString(), "sub", true),
                         entry(m.source("X.DAT", "data"), "sub/X.DAT")}));

    const InstallResult r = SP_InstallAddOnArchive(archivePath(m.path()), data + "upd/", prog);
    EXPECT_EQ(r.result, "FOK") << r.message.toStdString();
    EXPECT_EQ(tavtest::readAll(prog + "README.TXT"), QByteArray("新しい説明"));
    EXPECT_EQ(tavtest::readAll(prog + "KEEP.DAT"), QByteArray("mine"));
    // The member was packed as sub/X.DAT: its folder part is dropped, and the folder entry creates
    // nothing.
    EXPECT_EQ(tavtest::readAll(prog + "X.DAT"), QByteArray("data"));
    EXPECT_TRUE(QFileInfo(prog + "TAVX010").isExecutable());
    EXPECT_FALSE(QFileInfo::exists(prog + "sub"));
    EXPECT_TRUE(SP_ListFolderFiles(data + "upd/UPDATE", "*.*").isEmpty());
    // README.TXT, KEEP.DAT, TAVX010 and X.DAT make the four; hidden files are counted too.
    EXPECT_EQ(QDir(prog).entryList(QDir::Files | QDir::Hidden).size(), 4); // no temporary names left
}

TEST(AddOnImport, RefusesHostileAndBrokenArchivesAndIncompleteCopies)
{
    QTemporaryDir dir;
    const QString prog = dir.path() + "/inst/bin/", data = dir.path() + "/inst/data/";
    QDir().mkpath(prog);
    // Climbing up, an absolute path, and climbing up behind an ordinary folder name.
    for (const QByteArray &raw : {QByteArray("../../evil.sh"), QByteArray("/tmp/evil-abs.sh"),
                                 QByteArray("sub/../../evil.sh")}) {
        Medium m;
        // A good member stands before the bad one, to show that the whole archive is refused and
        // TAVGOOD is not installed either.
        ASSERT_TRUE(m.write({entry(m.source("TAVGOOD", "good"), "TAVGOOD"),
                             entry(m.source("evil.sh", "rm -rf"), "evil.sh", false, raw)}));
        const InstallResult r = SP_InstallAddOnArchive(archivePath(m.path()), data + "upd/", prog);
        EXPECT_EQ(r.result, "NG") << raw.constData();
        EXPECT_TRUE(r.message.startsWith(badArchiveMessage()));
        EXPECT_TRUE(QDir(prog).entryList(QDir::Files).isEmpty()) << raw.constData();
        // Seen from inst/bin, "../../evil.sh" would land in the scratch folder itself and
        // "sub/../../evil.sh" in inst.
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/evil.sh"));
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/inst/evil.sh"));
        EXPECT_TRUE(SP_ListFolderFiles(data + "upd/UPDATE", "*.*").isEmpty());
    }

    // Not an archive at all.
    Medium junk;
    QDir().mkpath(junk.path() + "QXEXP");
    tavtest::writeAll(junk.path() + "QXEXP/QXEXP01.QXS", "this is no archive");
    EXPECT_EQ(SP_InstallAddOnArchive(archivePath(junk.path()), data + "upd/", prog).result, "NG");

    // A member that cannot replace what the program folder holds under its name.
    Medium m;
    ASSERT_TRUE(m.write({entry(m.source("A.DAT", "a"), "A.DAT"), entry(m.source("B.DAT", "b"), "B.DAT")}));
    // A folder with the member's name stands in the way of the file. A.DAT has been installed by
    // then and stays listed, so NG does not mean that nothing was copied.
    QDir().mkpath(prog + "B.DAT");
    const InstallResult r = SP_InstallAddOnArchive(archivePath(m.path()), data + "upd/", prog);
    EXPECT_EQ(r.result, "NG");
    EXPECT_TRUE(r.message.contains("B.DAT"));
    EXPECT_EQ(r.installed, QStringList{"A.DAT"});
}

TEST(AddOnImport, FollowUpLineMustNameAProgramOfTheProgramFolder)
{
    tav::resetContext();
    tav::setProgramFolder("/opt/tav/bin/");
    EXPECT_EQ(followUpProgram("TAVX010").code, "TAVX010");
    EXPECT_EQ(followUpProgram(" TAVX010.exe ").code, "TAVX010");
    // An empty line is no error: neither code nor message, while each refused line below gives a
    // message that quotes it.
    EXPECT_TRUE(followUpProgram("").code.isEmpty());
    EXPECT_TRUE(followUpProgram("").message.isEmpty());
    // Path parts with either slash, a drive letter, an absolute path and an argument behind the
    // name are all refused.
    for (const char *bad : {"..\\TAVX010", "C:\\WINDOWS\\evil.exe", "/bin/sh", "TAVX010 -delete", "sub/TAVX010"}) {
        const FollowUp f = followUpProgram(bad);
        EXPECT_TRUE(f.code.isEmpty()) << bad;
        EXPECT_TRUE(f.message.contains(QString::fromUtf8(bad).trimmed())) << bad;
    }
    // The program folder is shared by the whole process, so it is emptied again for the tests that
    // follow.
    tav::setProgramFolder(QString());
}

TEST(AddOnImport, ImportFromTheMenuStartsTheFollowUpProgramAfterACompleteImport)
{
    MenuRunInstallation inst;
    Medium m;
    const QString log = inst.startedLog();
    ASSERT_TRUE(m.write({entry(m.source("TAVX010", standInScript("TAVX010", log), true), "TAVX010"),
                         entry(m.source("TAVX010.DAT", "設定"), "TAVX010.DAT")},
                        "TAVX010"));
    // A medium spelled in lower case, as CD-ROMs are often mounted.
    QTemporaryDir lower;
    QDir().mkpath(lower.path() + "/qxexp");
    QFile::copy(m.path() + "QXEXP/QXEXP01.QXS", lower.path() + "/qxexp/qxexp01.qxs");
    // Three volumes in a fixed order, on which the indexes 0 to 2 below rely. The lambda refers to
    // m and lower, so it has to be taken back before they go out of scope.
    setVolumeLister([&] {
        return QList<Volume>{{"/", QString()}, {m.path(), "ADDON"}, {lower.path() + "/", QString()}};
    });
    msgbox::Recorder rec;
    runMenuProgram("TAVM910", maintenancemenu::SP_MaintenanceMenuMain, [&] {
        maintenancemenu::MaintenanceMenuForm *menu = maintenancemenu::menuForm();
        QTest::mouseClick(menu->item("cmdExp"), Qt::LeftButton, {}, QPoint(3, 3));
        AddOnImportForm *f = menu->addOnForm();
        // ASSERT leaves only the lambda here, so the volume list is still put back after
        // runMenuProgram.
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(f->objectName(), "FRM_TAVM9103");
        EXPECT_EQ(tavtest::layoutFaultText(f), "");
        // The form is laid out in twips, 15 to the pixel: 791 by 573 pixels.
        EXPECT_EQ(f->size(), QSize(11865 / 15, 8595 / 15));
        EXPECT_EQ(f->cmdF12->text(), "F12:取 込");
        ASSERT_EQ(f->Drive1->count(), 3);
        EXPECT_EQ(f->Drive1->itemText(1), m.path() + " [ADDON]");

        // Esc: back to the menu, nothing touched.
        typeKey(f, Qt::Key_Escape);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_FALSE(f->isVisible());

        // The root volume holds no add-on.
        QTest::mouseClick(menu->item("cmdExp"), Qt::LeftButton, {}, QPoint(3, 3));
        f->Drive1->setCurrentIndex(0);
        typeKey(f, Qt::Key_F12);
        EXPECT_EQ(rec.lastText(), noMediumMessage());
        // The form stays open after the refusal, so another drive can be chosen without going back
        // to the menu.
        EXPECT_TRUE(f->isVisible());

        // Cancel on the question changes nothing.
        f->Drive1->setCurrentIndex(2);
        rec.answer = [](const msgbox::Shown &) { return msgbox::Answer::Cancel; };
        f->cmdF12->click();
        // Index 2 is the lower-case medium; getting as far as the question shows that its archive
        // was found.
        EXPECT_EQ(rec.lastText(), confirmMessage());
        EXPECT_FALSE(QFileInfo::exists(inst.program() + "TAVX010"));
        EXPECT_TRUE(f->isVisible());

        // OK: installed, "正常に終了しました", the follow-up program starts and the menu ends.
        rec.answer = [](const msgbox::Shown &) { return msgbox::Answer::Ok; };
        // This medium alone carries a QXEXP01.NXT; only the archive was copied to the lower-case
        // one.
        f->Drive1->setCurrentIndex(1);
        f->cmdF12->click();
    });
    setVolumeLister({});
    // Also guards the index of the last box below against an empty list.
    ASSERT_GE(rec.shown.size(), 2);
    EXPECT_EQ(rec.shown[rec.shown.size() - 1].text, doneMessage());
    EXPECT_EQ(tavtest::readAll(inst.program() + "TAVX010.DAT"), QByteArray("設定"));
    EXPECT_EQ(inst.started(), QStringList{"TAVX010"});
}

TEST(AddOnImport, AFailedImportStartsNoFollowUpProgram)
{
    MenuRunInstallation inst;
    inst.addStandIn("TAVM010");
    // Gives the menu a caller to return to, so that leaving it shows up in the log of started
    // programs.
    tav::SP_RegisterCaller("TAVM010", "TAVM910");
    inst.addStandIn("TAVNEXT");
    Medium m;
    // Only the raw name climbs out of the folder; the follow-up program is named properly, so the
    // bad archive alone must prevent its start.
    ASSERT_TRUE(m.write({entry(m.source("ok.dat", "x"), "ok.dat", false, QByteArray("../ok.dat"))}, "TAVNEXT"));
    setVolumeLister([&] { return QList<Volume>{{m.path(), QString()}}; });
    // Ok to every box, so the import gets past the question and fails at the archive.
    msgbox::Recorder rec(msgbox::Answer::Ok);
    runMenuProgram("TAVM910", maintenancemenu::SP_MaintenanceMenuMain, [&] {
        maintenancemenu::MaintenanceMenuForm *menu = maintenancemenu::menuForm();
        menu->openAddOnImport();
        AddOnImportForm *f = menu->addOnForm();
        f->Drive1->setCurrentIndex(0);
        f->cmdF12->click();
        EXPECT_TRUE(rec.lastText().startsWith(badArchiveMessage()));
        EXPECT_NE(rec.lastText(), doneMessage());
        EXPECT_TRUE(menu->isVisible());
        EXPECT_FALSE(f->isVisible());
        // The failed import leaves the menu running; Esc ends it and starts the caller, the one
        // entry expected in the log.
        typeKey(menu, Qt::Key_Escape);
    });
    setVolumeLister({});
    EXPECT_EQ(inst.started(), QStringList{"TAVM010"}); // the caller, never TAVNEXT
    EXPECT_FALSE(QFileInfo::exists(inst.layout.root + "bin/ok.dat"));
}
