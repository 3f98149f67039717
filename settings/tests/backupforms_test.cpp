// The backup and restore screens driven as the staff use them, offscreen.
#include "settings/backupforms.h"
#include "settings/backup.h"
#include "settings/restore.h"

#include "common/endprogram.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/database.h"
#include "menus/tests/menufixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Volume {
    QTemporaryDir dir;
    QString root() const { return dir.path() + QLatin1Char('/'); }
    Volume(qint64 freeBytes = 5000000000LL)
    {
        const QString r = root();
        backup::setDriveLister([r, freeBytes] {
            return QList<backup::Drive>{{QStringLiteral("/"), QString(), 0, false}, {r, QStringLiteral("USB"), freeBytes, true}};
        });
    }
    ~Volume() { backup::setDriveLister({}); }
};

QString shopName(const QString &master)
{
    auto db = Database::open(master);
    Statement s = db->prepare(QStringLiteral("SELECT M3ShpNam FROM \"M3_店番マスタ\""));
    return s.next() ? s.text(0) : QString();
}

void setShop(const QString &master, const QString &name)
{
    auto db = Database::open(master);
    db->exec(QStringLiteral("DELETE FROM \"M3_店番マスタ\""));
    db->prepare(QStringLiteral("INSERT INTO \"M3_店番マスタ\" (M3ShpCod, M3ShpNam) VALUES ('0001', ?)"))
        .bind(1, name)
        .exec();
}

// A key as the keyboard gives it: to the control that has the focus.
void press(QWidget *form, Qt::Key key)
{
    form->activateWindow();
    (void)QTest::qWaitForWindowActive(form, 1000);
    QWidget *f = QApplication::focusWidget();
    QTest::keyClick(f ? f : form, key);
}

} // namespace

TEST(BackupScreens, DriveAndMemoScreensCarryTheirControls)
{
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    Volume vol;
    backup::BackupProgram p;
    p.start();
    backup::DriveForm *d = p.driveForm();
    EXPECT_EQ(d->objectName(), QStringLiteral("FRM_TAVR0101"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("Label6"))->text(), QStringLiteral("データのバックアップ"));
    EXPECT_EQ(d->findChild<QPushButton *>(QStringLiteral("cmdF12"))->text(), QStringLiteral("F12:実　行"));
    EXPECT_EQ(d->findChild<QPushButton *>(QStringLiteral("cmdEsc"))->text(), QStringLiteral("ESC:メニューへ"));
    EXPECT_NE(d->findChild<QLabel *>(QStringLiteral("imgHDCopy")), nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->cmdF12->isEnabled());

    // The volume without free space is refused; the backup volume takes us on.
    msgbox::Recorder rec;
    d->drive1->setCurrentIndex(0);
    press(d, Qt::Key_F12);
    ASSERT_EQ(rec.shown.size(), 1);
    EXPECT_TRUE(rec.shown[0].text.startsWith(QStringLiteral("そのドライブの空き要領は\r0 MB　です")));
    EXPECT_TRUE(d->isVisible());
    d->selectRoot(vol.root());
    press(d, Qt::Key_F12);
    backup::ListForm *m = p.memoForm();
    EXPECT_EQ(m->objectName(), QStringLiteral("FRM_TAVR0102"));
    EXPECT_TRUE(m->isVisible());
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(m->lbl2->text(), QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ保存フォルダ ： ") + vol.root() + QStringLiteral("TAV_BACKUP/"));
    EXPECT_EQ(m->lstHAK->count(), 0);

    // Cancel on the question: back to the drive screen, nothing written.
    rec.answer = [](const msgbox::Shown &) { return msgbox::Answer::Cancel; };
    m->txtMEMO->setText(QStringLiteral("月末"));
    press(m, Qt::Key_F12);
    EXPECT_EQ(rec.shown.last().text, QStringLiteral("データバックアップ\rを行います。よろしいですか"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(QDir(vol.root() + QStringLiteral("TAV_BACKUP")).exists());

    // OK: the archive is written and the program heads back to its caller.
    rec.answer = [](const msgbox::Shown &) { return msgbox::Answer::Ok; };
    d->hide();
    m->show();
    EXPECT_THROW(p.executeBackup(), EndProgram);
    const QStringList made = QDir(vol.root() + QStringLiteral("TAV_BACKUP")).entryList(QDir::Files);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made[0].startsWith(QStringLiteral("BATAV")));
    EXPECT_TRUE(made[0].endsWith(QStringLiteral("月末.LZH")));
    EXPECT_EQ(backup::loadDrive(inst.work(QStringLiteral("TAVR010.PRM"))), vol.root());
    tav::unloadForms();
}

TEST(BackupScreens, RestoreFromTheListPutsTheChosenArchiveBack)
{
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    Volume vol;
    const QString master = tav::ctx().paths.masterDatabase;
    const QString folder = backup::backupFolderFor(vol.root());
    // Three backups with three shop names; the list shows the newest first.
    for (int i = 1; i <= 3; ++i) {
        setShop(master, QStringLiteral("店%1").arg(i));
        ASSERT_EQ(backup::SP_RunBackup(folder, tav::ctx().settings.dataFolder, master, QStringLiteral("第%1").arg(i),
                                       QDateTime(QDate(2024, 6, i), QTime(10, 0, 0)))
                      .status,
                  QStringLiteral("OK"));
    }
    setShop(master, QStringLiteral("今の店"));

    backup::RestoreProgram p;
    p.start();
    backup::DriveForm *d = p.driveForm();
    EXPECT_EQ(d->objectName(), QStringLiteral("FRM_TAVR1001"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("Label2"))->text(),
              QStringLiteral("バックアップデータを保存したドライブを指定してください。"));
    msgbox::Recorder rec;
    d->selectRoot(vol.root());
    press(d, Qt::Key_F12);
    backup::ListForm *l = p.listForm();
    ASSERT_TRUE(l->isVisible());
    ASSERT_EQ(l->lstHAK->count(), 3);
    EXPECT_EQ(l->lstHAK->item(0)->text(), QStringLiteral("令和０６年０６月０３日　１０時００分００秒　第３"));

    press(l, Qt::Key_F12);
    ASSERT_EQ(rec.shown.size(), 1);
    EXPECT_EQ(rec.shown[0].text, QStringLiteral("復元するファイルを指定して下さい"));

    // Cancel on the confirmation changes nothing.
    l->lstHAK->setCurrentRow(2);
    rec.answer = [](const msgbox::Shown &) { return msgbox::Answer::Cancel; };
    press(l, Qt::Key_F12);
    EXPECT_EQ(rec.shown.last().text, l->lstHAK->item(2)->text() + QStringLiteral("\rが対象です。よろしいですか"));
    EXPECT_EQ(shopName(master), QStringLiteral("今の店"));
    EXPECT_TRUE(l->isVisible());

    rec.answer = [](const msgbox::Shown &) { return msgbox::Answer::Ok; };
    EXPECT_THROW(p.executeRestore(), EndProgram);
    EXPECT_EQ(rec.shown.last().text, QStringLiteral("復元が終了しました。ルモを再起動してください"));
    EXPECT_EQ(shopName(master), QStringLiteral("店1"));
    EXPECT_EQ(backup::loadDrive(inst.work(QStringLiteral("TAVR100.PRM"))), vol.root());
    tav::unloadForms();
}

TEST(BackupScreens, RestoreWithoutArchivesStaysOnTheDriveScreen)
{
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    Volume vol;
    backup::RestoreProgram p;
    p.start();
    msgbox::Recorder rec;
    p.driveForm()->selectRoot(vol.root());
    press(p.driveForm(), Qt::Key_F12);
    ASSERT_EQ(rec.shown.size(), 1);
    EXPECT_EQ(rec.shown[0].text, QStringLiteral("そのドライブのには\rバックアップデータはありません"));
    EXPECT_TRUE(p.driveForm()->isVisible());
    EXPECT_FALSE(p.listForm()->isVisible());
    tav::unloadForms();
}
