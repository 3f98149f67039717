/*
 * Builds and runs the two-screen dialogs of the backup and the restore: a drive list first, then
 * the archives in that drive's backup folder, with F12 going on and Esc going back. DriveForm and
 * ListForm lay out the widgets; the program classes connect the buttons, keep the chosen folder
 * between the screens and call SP_RunBackup or SP_RestoreChosenArchive. start() must run first,
 * because it makes the forms the other steps use. Changing screens hides one form and shows the
 * other, so what was entered is still there on going back. The drive last used is kept in a
 * parameter file in the work folder.
 */
#include "settings/backupforms.h"
#include "common/panels.h"

#include <QMouseEvent>

#include "common/endprogram.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/context.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/widgets.h"
#include "printing/hardcopy.h"
#include "settings/backup.h"
#include "settings/restore.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

namespace backup {

namespace {

// Both kinds of form have this fixed size, and the buttons, status bar and title band are placed
// from it, so a change here moves them all.
constexpr int FormWidth = widgets::twips(9600);
constexpr int FormHeight = widgets::twips(7200);

QLabel *titleBand(QWidget *form, const QString &text)
{
    QLabel *l = kit::label(form, QStringLiteral("Label6"), text, QRect(0, 0, FormWidth, 40));
    l->setAlignment(Qt::AlignCenter);
    l->setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 16));
    // A label does not paint its palette's Window colour by itself; without this the white title
    // would stand on the form's own background.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 128));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
}

// Makes the widgets and hands them back through the reference parameters. The buttons do nothing
// until answerButtons connects them.
void bottomRow(QWidget *form, QPushButton *&f12, QPushButton *&esc, QStatusBar *&bar, const QString &escCaption)
{
    f12 = kit::button(form, QStringLiteral("cmdF12"), QStringLiteral("F12:実　行"),
                      QRect(FormWidth - 150, FormHeight - 80, 130, 34));
    esc = kit::button(form, QStringLiteral("cmdEsc"), escCaption, QRect(20, FormHeight - 80, 130, 34));
    printing::addHardCopyImage(form, form, QRect(FormWidth - 44, 4, 32, 32));
    bar = new QStatusBar(form);
    bar->setObjectName(QStringLiteral("stb_Guaid"));
    bar->setGeometry(0, FormHeight - 24, FormWidth, 24);
    auto *keys = new widgets::KeyPreview(form);
    keys->bind(Qt::Key_F12, f12);
    // The capture copies the pointer held in esc, so the button must be made before this line.
    // Escape presses the button itself, which gives key and mouse the same path; other keys are
    // left alone.
    keys->handler = [esc](QKeyEvent *e) {
        if (e->key() != Qt::Key_Escape)
            return false;
        widgets::pressFunctionButton(esc);
        return true;
    };
}

// Every action runs inside tav::guarded, because executeRestore leaves by throwing EndProgram and
// Qt does not support exceptions passing through its signal delivery. The lambdas hold copies of
// the actions, so callers may pass temporaries.
void answerButtons(QPushButton *f12, QPushButton *esc, const std::function<void()> &onF12,
                   const std::function<void()> &onEsc)
{
    QObject::connect(f12, &QPushButton::clicked, f12, [onF12] { tav::guarded(onF12); });
    QObject::connect(esc, &QPushButton::clicked, esc, [onEsc] { tav::guarded(onEsc); });
}

void switchForms(QWidget *from, QWidget *to)
{
    from->hide();
    QApplication::processEvents();
    to->show();
    to->activateWindow();
    // The staff go on typing where the screen expects them.
    for (const char *name : {"txtMEMO", "lstHAK", "Drive1"}) {
        // The first name found wins, so the order matters: the backup's list form has both txtMEMO
        // and lstHAK and gets the focus in the memo, the restore's has no txtMEMO and gets it in
        // the list. Renaming one of these widgets loses its focus here without any error.
        if (auto *w = to->findChild<QWidget *>(QLatin1String(name))) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

} // namespace

DriveForm::DriveForm(const QString &formName, const QString &title, const QString &prompt,
                     const QString &escCaption)
{
    setObjectName(formName);
    // Drops the first four characters of the form name: "FRM_TAVR0101" gives "(TAVR0101) ".
    setWindowTitle(QLatin1Char('(') + formName.mid(4) + QStringLiteral(") "));
    setFixedSize(FormWidth, FormHeight);
    panels::addPanels(this);
    titleBand(this, title);
    kit::label(this, QStringLiteral("Label2"), prompt, QRect(40, 80, FormWidth - 80, 30));
    drive1 = new QComboBox(this);
    drive1->setObjectName(QStringLiteral("Drive1"));
    drive1->setGeometry(40, 130, FormWidth - 80, 30);
    bottomRow(this, cmdF12, cmdEsc, stbGuaid, escCaption);
    fillDrives();
}

void DriveForm::fillDrives()
{
    drive1->clear();
    for (const Drive &d : listDrives()) {
        // Root "/mnt/usb/" with label "USB" shows as "/mnt/usb/ [USB]"; a label that is empty or
        // repeats the root is left off. The bare root goes in as item data, so the shown text can
        // change without touching the path used.
        const QString text = d.label.isEmpty() || d.label == d.root ? d.root : d.root + QStringLiteral(" [") + d.label + QLatin1Char(']');
        drive1->addItem(text, d.root);
    }
}

// Empty when no volume is listed; callers test for that before using it.
QString DriveForm::chosenRoot() const { return drive1->currentData().toString(); }

// The root must match an entry exactly, final slash included. When the remembered volume is not
// mounted now, the current choice stays as it is.
void DriveForm::selectRoot(const QString &root)
{
    const int i = drive1->findData(root);
    if (i >= 0)
        drive1->setCurrentIndex(i);
}

// withMemo chooses the backup's layout, otherwise the restore's with its warning text. The memo
// field is made only for the backup.
ListForm::ListForm(const QString &formName, bool withMemo)
{
    setObjectName(formName);
    setWindowTitle(QLatin1Char('(') + formName.mid(4) + QStringLiteral(") "));
    setFixedSize(FormWidth, FormHeight);
    panels::addPanels(this);
    if (withMemo) {
        titleBand(this, QStringLiteral("データのバックアップ"));
        lbl2 = kit::label(this, QStringLiteral("lbl2"), QString(), QRect(20, 50, FormWidth - 40, 24));
        lstHAK = kit::list(this, QStringLiteral("lstHAK"), QRect(20, 80, FormWidth - 40, 220));
        // The number of generations is written out in this text, so it has to be changed together
        // with KeepCount.
        kit::label(this, QStringLiteral("Label1"), QStringLiteral("バックアップは 10世代 まで保存され、古いものから順に自動削除されています。"),
              QRect(20, 306, FormWidth - 40, 24));
        kit::label(this, QStringLiteral("Label2"), QStringLiteral("メモ"), QRect(20, 340, 60, 26));
        txtMEMO = new QLineEdit(this);
        txtMEMO->setObjectName(QStringLiteral("txtMEMO"));
        // The same limit to which SP_RunBackup cuts the memo, so nothing typed here is lost from
        // the archive name for its length.
        txtMEMO->setMaxLength(MemoMaxLength);
        txtMEMO->setGeometry(90, 340, FormWidth - 110, 26);
        bottomRow(this, cmdF12, cmdEsc, stbGuaid, QStringLiteral("ESC:前画面"));
    } else {
        titleBand(this, QStringLiteral("データのリストア"));
        kit::label(this, QStringLiteral("Label3"), QStringLiteral("注意：データが指定データの時点に戻ります。よく考えてからにしてください。"),
              QRect(20, 50, FormWidth - 40, 24));
        kit::label(this, QStringLiteral("Label1"), QStringLiteral("復元したいバックアップファイルを指定してください。"),
              QRect(20, 78, FormWidth - 40, 24));
        lbl2 = kit::label(this, QStringLiteral("lbl2"), QString(), QRect(20, 106, FormWidth - 40, 24));
        lstHAK = kit::list(this, QStringLiteral("lstHAK"), QRect(20, 136, FormWidth - 40, 250));
        bottomRow(this, cmdF12, cmdEsc, stbGuaid, QStringLiteral("ESC:前画面"));
    }
}

QString folderCaption(const QString &backupFolder)
{
    return QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ保存フォルダ ： ") + backupFolder;
}

namespace {
// Lists the volumes again instead of using what the form showed, so one unmounted since then
// counts as 0 bytes and is refused by the space check.
qint64 freeBytesOf(const QString &root)
{
    for (const Drive &d : listDrives())
        if (d.root == root)
            return d.readable ? d.freeBytes : 0;
    return 0;
}

// Shows the refusal itself, so callers just return and stay on their screen. The check compares
// whole megabytes: 101,000,000 bytes is the smallest amount that passes.
bool spaceIsEnough(const QString &root, QWidget *parent)
{
    const SpaceCheck c = SP_CheckBackupDriveSpace(freeBytesOf(root));
    if (c.status == QLatin1String("OK"))
        return true;
    msgbox::show(c.message, msgbox::Icon::Exclamation, msgbox::Buttons::Ok, QString(), parent);
    return false;
}
} // namespace

// ---- TAVR010 ---------------------------------------------------------------------

namespace {

// The form load of the two programs' screens: placed, titled, panels set.
void loadForm(QWidget *form)
{
    widgets::placeFormOnLoad(form, true);
    panels::applyPanels(form);
}

// The first screen of both programs: the drive last used chosen, then shown
// with the focus on the drive list; F12 is taken only once it is up.
void showDriveForm(DriveForm *form, const QString &lastRoot)
{
    form->cmdF12->setEnabled(false);
    form->selectRoot(lastRoot);
    loadForm(form);
    form->show();
    form->activateWindow();
    form->drive1->setFocus(Qt::OtherFocusReason);
    form->cmdF12->setEnabled(true);
}

} // namespace

// Not the file the restore uses, so the two programs remember their drives separately.
QString BackupProgram::paramFile() const { return tav::ctx().settings.workFolder + QStringLiteral("TAVR010.PRM"); }

void BackupProgram::start()
{
    m_drive = new DriveForm(QStringLiteral("FRM_TAVR0101"), QStringLiteral("データのバックアップ"),
                            QStringLiteral("データを保存するドライブを指定してください。"),
                            QStringLiteral("ESC:メニューへ"));
    answerButtons(m_drive->cmdF12, m_drive->cmdEsc, [this] { chooseDrive(); }, [this] { cancel(); });
    showDriveForm(m_drive, loadDrive(paramFile()));
    // chooseDrive fills this form, so it must exist before a click on the drive form is handled.
    m_memo = new ListForm(QStringLiteral("FRM_TAVR0102"), true);
    answerButtons(m_memo->cmdF12, m_memo->cmdEsc, [this] { executeBackup(); }, [this] { backToDrive(); });
    loadForm(m_memo);
}

// An empty list is no obstacle here, as the first backup on a volume has none; SP_RunBackup makes
// the folder when it is missing.
void BackupProgram::chooseDrive()
{
    const QString root = m_drive->chosenRoot();
    if (root.isEmpty() || !spaceIsEnough(root, m_drive))
        return;
    m_folder = backupFolderFor(root);
    const ArchiveList list = SP_ListBackupArchives(m_folder, QLatin1String(ArchivePrefix));
    // The user may come back and pick another drive; without clearing, the rows of both would be
    // listed together.
    m_memo->lstHAK->clear();
    m_memo->lstHAK->addItems(list.lines);
    m_memo->lbl2->setText(folderCaption(m_folder));
    switchForms(m_drive, m_memo);
}

void BackupProgram::cancel() { exitProgram(); }

void BackupProgram::executeBackup()
{
    const msgbox::Answer a =
        msgbox::show(QStringLiteral("データバックアップ") + QLatin1Char('\r') + QStringLiteral("を行います。よろしいですか"),
                     msgbox::Icon::Question, msgbox::Buttons::OkCancel, QString(), m_memo);
    // Declining goes back to the drive choice, whereas the restore stays on its list.
    if (a != msgbox::Answer::Ok) {
        switchForms(m_memo, m_drive);
        return;
    }
    const BackupResult r = SP_RunBackup(m_folder, tav::ctx().settings.dataFolder, tav::ctx().paths.masterDatabase,
                                        m_memo->txtMEMO->text());
    // On failure the form stays up with folder and memo unchanged, so F12 can try again.
    if (r.status != QLatin1String("OK")) {
        // The shop must know that no backup was made.
        msgbox::show(r.message, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), m_memo);
        return;
    }
    exitProgram();
}

void BackupProgram::backToDrive() { switchForms(m_memo, m_drive); }

void BackupProgram::exitProgram()
{
    // The root is read now and captured by value, so the exit step does not depend on the form. An
    // empty root is not saved, which keeps the drive remembered earlier.
    const QString root = m_drive ? m_drive->chosenRoot() : QString();
    tav::SP_ExitProgram([this, root] {
        if (!root.isEmpty())
            saveDrive(paramFile(), root);
    });
}

// ---- TAVR100 ---------------------------------------------------------------------

QString RestoreProgram::paramFile() const { return tav::ctx().settings.workFolder + QStringLiteral("TAVR100.PRM"); }

void RestoreProgram::start()
{
    // Taken at the start, so the restore is given the settings record as it was when the program
    // began, not as it is when F12 is pressed.
    m_startSettings = restore::readSettingsRecord(tav::ctx().paths.settingsFolder);
    m_drive = new DriveForm(QStringLiteral("FRM_TAVR1001"), QStringLiteral("データのリストア"),
                            QStringLiteral("バックアップデータを保存したドライブを指定してください。"),
                            QStringLiteral("ESC:メニューへ"));
    answerButtons(m_drive->cmdF12, m_drive->cmdEsc, [this] { chooseDrive(); }, [this] { cancel(); });
    showDriveForm(m_drive, loadDrive(paramFile()));
    m_list = new ListForm(QStringLiteral("FRM_TAVR1002"), false);
    answerButtons(m_list->cmdF12, m_list->cmdEsc, [this] { executeRestore(); }, [this] { backToDrive(); });
    loadForm(m_list);
}

// Row i of the list box belongs to m_paths[i], and executeRestore relies on it, so both are always
// replaced together. A name too short to be read as an archive name still takes a row, with empty
// text, and the indexes stay in step.
void RestoreProgram::showList()
{
    const ArchiveList list = SP_ListBackupArchives(m_folder, QLatin1String(ArchivePrefix));
    m_paths = list.paths;
    m_list->lstHAK->clear();
    m_list->lstHAK->addItems(list.lines);
}

void RestoreProgram::chooseDrive()
{
    const QString root = m_drive->chosenRoot();
    if (root.isEmpty() || !spaceIsEnough(root, m_drive))
        return;
    m_folder = backupFolderFor(root);
    showList();
    // Unlike the backup, there is nothing to go on with, so the drive form stays for another
    // choice.
    if (m_paths.isEmpty()) {
        msgbox::show(restore::noArchiveMessage(), msgbox::Icon::Exclamation, msgbox::Buttons::Ok, QString(), m_drive);
        return;
    }
    m_list->lbl2->setText(folderCaption(m_folder));
    switchForms(m_drive, m_list);
}

void RestoreProgram::cancel()
{
    const QString root = m_drive->chosenRoot();
    tav::SP_ExitProgram([this, root] {
        if (!root.isEmpty())
            saveDrive(paramFile(), root);
    });
}

void RestoreProgram::executeRestore()
{
    const int row = m_list->lstHAK->currentRow();
    // A current row is not yet a choice: Qt can make an item current without selecting it, for
    // instance when the list takes the focus, and F12 would then restore an archive nobody picked.
    // The row is tested first because currentItem() is null when there is no row.
    if (row < 0 || row >= m_paths.size() || !m_list->lstHAK->currentItem()->isSelected()) {
        msgbox::show(restore::noChoiceMessage(), msgbox::Icon::Exclamation, msgbox::Buttons::Ok, QString(), m_list);
        return;
    }
    const QString line = m_list->lstHAK->item(row)->text();
    if (msgbox::show(restore::confirmationText(line), msgbox::Icon::Question, msgbox::Buttons::OkCancel, QString(),
                     m_list) != msgbox::Answer::Ok)
        return;
    // Looked up again at this point; the folder held in the context is not used for the request.
    const QString settingsFolder = tav::SP_FindSettingsFolder();
    if (settingsFolder.isEmpty())
        throw EndProgram(QString(), false); // the locator has shown its message
    restore::Request q;
    q.archivePath = m_paths[row];
    q.dataFolder = tav::ctx().settings.dataFolder;
    q.settingsFolder = settingsFolder;
    q.masterDatabase = tav::ctx().paths.masterDatabase;
    q.workDatabase = tav::ctx().paths.workDatabase;
    q.startSettingsRecord = m_startSettings;
    // The check is optional; without one the request's member is left unset.
    if (m_collectorRunning)
        q.collectorRunning = [this] { return m_collectorRunning() != 0; };
    // From the second try on, the question is preceded by the notice that the code was wrong.
    q.askMasterCode = [this](int tries) {
        QString question = restore::masterCodeQuestion();
        if (tries > 1)
            question = QStringLiteral("マスタログインコードが違います。") + QLatin1Char('\r') + question;
        bool ok = false;
        // The message texts separate lines with carriage returns, which are turned into line feeds
        // for this dialog.
        const QString code = QInputDialog::getText(m_list, QStringLiteral("データのリストア"),
                                                   question.replace(QLatin1Char('\r'), QLatin1Char('\n')),
                                                   QLineEdit::Password, QString(), &ok);
        // Cancelling and confirming an empty field both hand an empty string to the restore.
        return ok ? code : QString();
    };
    const restore::Result r = restore::SP_RestoreChosenArchive(q);
    if (r.status != QLatin1String("OK")) {
        msgbox::show(r.message, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), m_list);
        // Reads the folder again and drops the selection, so another try needs a fresh choice from
        // the archives there now.
        showList();
        return;
    }
    // This path ends by throwing EndProgram and does not pass through SP_ExitProgram as cancel()
    // does, so the drive has to be saved here.
    saveDrive(paramFile(), m_drive->chosenRoot());
    msgbox::show(restore::completionMessage(), msgbox::Icon::Information, msgbox::Buttons::Ok, QString(), m_list);
    // The user starts the system anew; the caller is not started.
    throw EndProgram(QString(), false);
}

void RestoreProgram::backToDrive() { switchForms(m_list, m_drive); }

} // namespace backup
