/*
 * Builds the card import screen and runs it from choosing a drive to opening an exported result.
 * SP_StartTAVT010 creates the form and has SP_ShowLastCardImport select the drive and fill the
 * file list before the screen appears. SP_RefreshCardFileList sets m_driveRoot, m_kind and m_mode,
 * which SP_ImportSelectedCardFile then hands to the import, so a refresh must come first. The
 * import shows its lines in List2 or, when they went to the log, leaves the count panel up; each
 * view has its own export button. m_resultText carries the outcome of the import to the export of
 * the list.
 */
#include "import/cardform.h"

#include "import/cardimport.h"

#include "common/volumes.h"
#include "common/panels.h"
#include "common/context.h"
#include "common/database.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/settings.h"
#include "common/waitwindow.h"
#include "common/widgets.h"
#include "printing/hardcopy.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace cardform {

using namespace widgets;
using kit::tw;

// These hooks replace the drive list, the export choice and the opening of a file. While one is
// empty, the real function or dialog is used.
std::function<QStringList()> drivesHook;
std::function<QString()> choiceHook;
std::function<qint16(QWidget *, const QString &)> openHook;

namespace {

QStringList availableDrives()
{
    if (drivesHook)
        return drivesHook();
    QStringList roots;
    for (const UserVolume &v : SP_ListUserVolumes())
        roots << v.root;
    return roots;
}

} // namespace

// Returns "TOR" for the result lines alone, "ALL" for everything or "CAN" for no export. Callers
// compare these texts, so a new choice needs handling there too.
QString SP_ChooseExport(QWidget *parent)
{
    if (choiceHook)
        return choiceHook();
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("FRM_TAVT0102"));
    dlg.setWindowTitle(QStringLiteral("処理の選択"));
    dlg.setFixedSize(twips(5400), twips(3000));
    kit::label(&dlg, QString(), QStringLiteral("取り出したいものを選択してください。"), tw(240, 240, 4900, 360));
    // Closing the dialog without a button leaves this value, so it counts as a cancel.
    QString choice = QStringLiteral("CAN");
    struct B {
        const char *name;
        QString caption, choice;
    } buttons[] = {{"Command1", QStringLiteral("「取り込みました」の結果行のみ"), QStringLiteral("TOR")},
                   {"Command2", QStringLiteral("全て"), QStringLiteral("ALL")},
                   {"Command3", QStringLiteral("キャンセル"), QStringLiteral("CAN")}};
    int y = 840;
    for (const B &b : buttons) {
        QPushButton *p = kit::button(&dlg, QLatin1String(b.name), b.caption, tw(600, y, 4200, 480));
        // choice can be captured by reference because exec() below finishes before this function
        // returns. The cancel button also accepts the dialog; the text alone tells the choices
        // apart.
        QObject::connect(p, &QPushButton::clicked, &dlg, [&dlg, &choice, c = b.choice] {
            choice = c;
            dlg.accept();
        });
        y += 640;
    }
    placeFormOnLoad(&dlg, true);
    dlg.exec();
    return choice;
}

CardImportForm::CardImportForm()
{
    setObjectName(QStringLiteral("FRM_TAVT0101"));
    setWindowTitle(QStringLiteral("(TAVT0101) "));
    setFixedSize(twips(9600), twips(8400));

    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("Picture4"));
    band->setGeometry(tw(0, 0, 9600, 600));
    band->setStyleSheet(QStringLiteral("#Picture4 { background: #000080; } QLabel { color: white; }"));
    kit::label(band, QStringLiteral("Label6"), QStringLiteral("カード情報の取込"),
          tw(240, 120, 6000, 360));
    printing::addHardCopyImage(this, this, tw(9000, 660, 480, 480));
    kit::label(this, QString(), QStringLiteral("ポイントデータのメモリーカードのドライブを指定してください。"),
          tw(240, 720, 8000, 300));
    m_drive = new QComboBox(this);
    m_drive->setObjectName(QStringLiteral("Drive1"));
    m_drive->setGeometry(tw(240, 1080, 3600, 330));
    // Room for a date, a time and a six-digit count.
    m_last = kit::label(this, QStringLiteral("lblDownZen"), QString(), tw(3960, 1080, 4980, 330));
    m_files = kit::list(this, QStringLiteral("List1"), tw(240, 1500, 9120, 1500));
    m_results = kit::list(this, QStringLiteral("List2"), tw(240, 3540, 9120, 3000));
    m_out = kit::button(this, QStringLiteral("cmdOut"), QStringLiteral("下記の内容を外部へ取り出し"), tw(240, 3090, 3600, 400));
    m_out->hide();

    // This panel has the same rectangle as List2, so the import uses raise() to put the one it
    // needs on top.
    m_big = new QWidget(this);
    m_big->setObjectName(QStringLiteral("picBig"));
    m_big->setGeometry(tw(240, 3540, 9120, 3000));
    kit::label(m_big, QStringLiteral("Label3"), QStringLiteral("処理件数"), tw(600, 600, 1500, 330));
    m_count = kit::label(m_big, QStringLiteral("lblKen"), QString(), tw(2200, 600, 2400, 330));
    m_bar = new QProgressBar(m_big);
    m_bar->setObjectName(QStringLiteral("proBAR"));
    m_bar->setRange(0, 100);
    m_bar->setGeometry(tw(600, 1100, 7900, 330));
    m_out2 = kit::button(m_big, QStringLiteral("cmdOut2"), QStringLiteral("結果のログを外部に取りだし"), tw(600, 1800, 3600, 400));
    // Both export buttons stay hidden until an import has produced something for them to export.
    m_out2->hide();
    m_big->hide();

    auto *run = new QWidget(this);
    run->setObjectName(QStringLiteral("picRUN"));
    run->setGeometry(tw(7200, 6720, 2160, 600));
    m_f12 = kit::button(run, QStringLiteral("cmdF12"), QStringLiteral("F12:取 込"), tw(0, 0, 2160, 600));
    auto *exitPanel = new QWidget(this);
    exitPanel->setObjectName(QStringLiteral("picExit"));
    exitPanel->setGeometry(tw(240, 6720, 2160, 600));
    m_esc = kit::button(exitPanel, QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), tw(0, 0, 2160, 600));

    m_outPanel = new QWidget(this);
    m_outPanel->setObjectName(QStringLiteral("pnlOUT"));
    m_outPanel->setGeometry(tw(2640, 6720, 2200, 600));
    kit::label(m_outPanel, QString(), QStringLiteral("ﾌﾟﾘﾝﾀｰ出力先"), tw(60, 30, 2000, 270));
    m_port = kit::label(m_outPanel, QStringLiteral("lblOUT"), QString(), tw(60, 300, 2000, 270));
    m_debugPanel = new QWidget(this);
    m_debugPanel->setObjectName(QStringLiteral("pnlDEBUG"));
    m_debugPanel->setGeometry(tw(4920, 6720, 2160, 600));
    kit::label(m_debugPanel, QStringLiteral("Label4"), QStringLiteral("デバッグモード"), tw(60, 150, 2000, 300));
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("stb_Guaid"));
    status->setGeometry(tw(0, 7980, 9600, 420));

    panels::applyPanels(this);
    panels::toggleOnBackgroundClick(this);

    auto *keys = new KeyPreview(this);
    keys->bind(Qt::Key_F12, m_f12);
    keys->bind(Qt::Key_Escape, m_esc);

    // The drives are added before the signal is connected, because the first item changes the
    // current index and would already refresh the file list. That first load is left to
    // SP_ShowLastCardImport.
    m_drive->addItems(availableDrives());
    m_driveRoot = driveRoot();
    connect(m_drive, &QComboBox::currentIndexChanged, this, [this] { tav::guarded([this] { SP_RefreshCardFileList(); }); });
    connect(m_f12, &QPushButton::clicked, this, [this] { tav::guarded([this] { SP_ImportSelectedCardFile(); }); });
    connect(m_esc, &QPushButton::clicked, this, [] { tav::guarded([] { SP_ExitTAVT010(); }); });
    connect(m_out, &QPushButton::clicked, this, [this] { tav::guarded([this] { SP_ExportCardImportResults(); }); });
    connect(m_out2, &QPushButton::clicked, this, [this] { tav::guarded([this] { exportLogFile(); }); });
    placeFormOnLoad(this, true);
}

QString CardImportForm::driveRoot() const
{
    // With nothing selected in the combo box, the last known root stays in force instead of
    // becoming empty.
    const QString t = m_drive->currentText();
    return t.isEmpty() ? m_driveRoot : t;
}

void CardImportForm::SP_RefreshCardFileList()
{
    m_driveRoot = driveRoot();
    // The terminal type is read again on each refresh, so the list's file pattern and the kind and
    // mode given to the import come from the same reading.
    const tav::TerminalType t = tav::SP_GetTerminalType();
    m_kind = t.kind;
    m_mode = t.option;
    const QStringList names = cardimport::SP_ListFilesWithCompanion(
        m_driveRoot, cardimport::dataPattern(m_kind), cardimport::companionExtension(m_kind));
    m_files->show();
    m_files->clear();
    m_files->addItems(names);
    // With no files the list has no current row, and the import's position becomes 0.
    if (!names.isEmpty())
        m_files->setCurrentRow(0);
}

void CardImportForm::SP_ShowLastCardImport()
{
    const cardimport::LastCardImportRecord rec = cardimport::readLastCardImport(cardimport::lastImportPath());
    m_last->setText(cardimport::lastImportLabel(rec));
    // An empty root in the record, or a drive that is no longer listed, gives -1 and keeps the
    // current drive.
    const int i = rec.driveRoot.isEmpty() ? -1 : m_drive->findText(rec.driveRoot);
    // setCurrentIndex emits nothing when the index stays the same, so the other branch has to
    // refresh by itself. This way the list is loaded once in either case.
    if (i >= 0 && i != m_drive->currentIndex())
        m_drive->setCurrentIndex(i); // refreshes the list
    else
        SP_RefreshCardFileList();
}

void CardImportForm::SP_ImportSelectedCardFile()
{
    // The import processes events while it works, so a second start could arrive before the first
    // has ended.
    if (m_running)
        return;
    // Positions count from 1; no selection has row -1 and is checked as 0.
    const int position = m_files->currentRow() + 1;
    const cardimport::Check check = cardimport::CheckCardFileSelected(position);
    if (check.status != QLatin1String("OK")) {
        msgbox::show(check.message, msgbox::Icon::Exclamation);
        return;
    }
    if (msgbox::show(QStringLiteral("このデータを取り込んでよろしいですか"), msgbox::Icon::Question,
                     msgbox::Buttons::OkCancel) != msgbox::Answer::Ok)
        return;
    m_running = true;
    m_f12->setEnabled(false);
    m_esc->setEnabled(false);
    // The destructor restores the buttons and m_running on each way out, including the early
    // returns below and an exception.
    struct Enable {
        CardImportForm *f;
        ~Enable()
        {
            f->m_f12->setEnabled(true);
            f->m_esc->setEnabled(true);
            f->m_running = false;
        }
    } enable{this};

    // The name is copied before events are processed, because a refresh of the list deletes its
    // items.
    const QString fileName = m_files->item(position - 1)->text();
    m_big->show();
    m_big->raise();
    m_count->setText(QStringLiteral("処理の準備中"));
    QApplication::processEvents();

    cardimport::CardImportRequest req;
    req.terminalKind = m_kind;
    req.memberMode = m_mode;
    req.sourceFolder = m_driveRoot;
    req.fileName = fileName;
    req.workFolder = tav::ctx().settings.workFolder;
    // The import runs in the window's own thread, so the count and bar are repainted only when
    // events are processed here. The percentage is cut to a whole number: 50 of 400 gives 12. A
    // total of 0 shows 0 and avoids the division.
    req.progress = [this](int done, int total) {
        m_count->setText(QLocale(QLocale::C).toString(done));
        m_bar->setValue(total ? done * 100 / total : 0);
        QApplication::processEvents();
    };
    const cardimport::CardImportResult r = cardimport::ImportTerminalFile(SP_Db(), req);
    // On failure the lines and m_resultText of an earlier import are still in place, since they
    // are cleared further down.
    if (r.status != QLatin1String("OK")) {
        msgbox::show(r.message, msgbox::Icon::Critical);
        return;
    }
    m_results->clear();
    // Either the lines came back with the result and go into List2, or they are in the log and the
    // panel keeps the final count.
    if (!r.toLog) {
        m_results->addItems(r.lines);
        m_results->show();
        m_results->raise();
        m_out->show();
        m_big->hide();
    } else {
        m_count->setText(QLocale(QLocale::C).toString(r.records));
        m_bar->setValue(100);
        m_out2->show();
    }
    // Without this, an export could carry the text of an earlier import when the question below is
    // declined.
    m_resultText.clear();

    // For kind 1 the user is offered to delete the imported files from the card; for kind 2 they
    // are left there and the end is just reported. The size warning starts at 10001 records.
    if (m_kind == 1) {
        if (r.records > 10000)
            msgbox::show(cardimport::largeCardWarning(r.records), msgbox::Icon::Critical);
        if (msgbox::show(cardimport::kind1DeleteQuestion(r.added), msgbox::Icon::Question,
                         msgbox::Buttons::OkCancel) == msgbox::Answer::Ok) {
            // Set before the deletion, so an export has the text even if the deletion fails.
            m_resultText = cardimport::addedResultText(r.added);
            if (!cardimport::deleteCardFiles(m_driveRoot, fileName)) {
                msgbox::show(QStringLiteral("ログファイル削除時にエラーが発生しました"), msgbox::Icon::Critical);
                return;
            }
            // The deleted file must leave the list before it can be chosen again.
            SP_RefreshCardFileList();
            msgbox::show(QStringLiteral("削除しました"), msgbox::Icon::Information);
        }
    } else {
        msgbox::show(cardimport::kind2EndMessage(r.added), msgbox::Icon::Information);
        m_resultText = cardimport::addedResultText(r.added);
    }

    // SP_ShowLastCardImport may switch to the drive in the record, which can be another one if
    // this import added nothing or could not be recorded. The copy lets the end of this method
    // return to the drive just used.
    const QString drive = m_driveRoot;
    // An import that added nothing skips the save, so the earlier date and count remain as the
    // last import.
    if (r.added > 0 &&
        !cardimport::SP_SaveLastCardImport(cardimport::lastImportPath(), QDateTime::currentDateTime(), r.added, drive))
        msgbox::show(QStringLiteral("前回の取り込み日時を記録できませんでした\r") + cardimport::lastImportPath(),
                     msgbox::Icon::Exclamation);
    SP_ShowLastCardImport();
    const int i = m_drive->findText(drive);
    if (i >= 0)
        m_drive->setCurrentIndex(i);
}

void CardImportForm::openExported(const QString &path)
{
    const qint16 rc = openHook ? openHook(this, path) : SP_ShellExecute(this, path, QString(), QString());
    // ShellExecute reports success with values above 32, and a hook must follow the same rule.
    // Code 2 means the file was not found; the other codes are all shown as a missing program.
    if (rc <= 32)
        msgbox::show(QString::number(rc) + QLatin1Char(' ') +
                         (rc == 2 ? QStringLiteral("ファイルが見つかりません") : QStringLiteral("開くプログラムがありません")) +
                         QStringLiteral(" \r関連づけされたプログラムが無いためとりだせません"),
                     msgbox::Icon::Critical);
}

void CardImportForm::SP_ExportCardImportResults()
{
    const QString choice = SP_ChooseExport(this);
    // Leaving here on a cancel keeps an earlier export file as it was.
    if (choice == QLatin1String("CAN"))
        return;
    QStringList lines;
    for (int i = 0; i < m_results->count(); ++i)
        lines << m_results->item(i)->text();
    // The folder and the name are joined without a separator, so workFolder has to end with one.
    const QString path = tav::ctx().settings.workFolder + cardimport::LogFileName;
    if (!cardimport::writeResultExport(path, QDateTime::currentDateTime(), m_kind, m_resultText, lines, choice)) {
        msgbox::show(QStringLiteral("ログファイルオープン時にエラーが発生しました\r") + path, msgbox::Icon::Critical);
        return;
    }
    openExported(path);
}

void CardImportForm::exportLogFile()
{
    const QString choice = SP_ChooseExport(this);
    if (choice == QLatin1String("CAN"))
        return;
    const QString work = tav::ctx().settings.workFolder;
    // The lines come from the log file here, not from List2, which is empty after an import that
    // went to the log. The result goes to a second file, so the log is still there for another
    // export with a different choice.
    const QString status =
        cardimport::exportLogFile(work + cardimport::LogFileName, work + cardimport::ResultFileName, choice);
    // "NO" means there was no log to export and gets a plain notice; any other status but "OK" is
    // shown as an error with the output path.
    if (status == QLatin1String("NO")) {
        msgbox::show(QStringLiteral("ログはありませんでした"));
        return;
    }
    if (status != QLatin1String("OK")) {
        msgbox::show(QStringLiteral("ログファイルオープン時にエラーが発生しました\r") + work + cardimport::ResultFileName,
                     msgbox::Icon::Critical);
        return;
    }
    openExported(work + cardimport::ResultFileName);
}

QWidget *SP_StartTAVT010()
{
    // OMATIINI: the wait window while the screen and the card's file list load.
    OMATI wait;
    wait.setWindowTitle(QStringLiteral("処理の準備中"));
    wait.Label1->setText(QStringLiteral("しばらくお待ち下さい"));
    wait.show();
    // Lets the wait window paint before the loading below blocks the thread.
    QApplication::processEvents();
    auto *form = new CardImportForm;
    form->SP_ShowLastCardImport();
    QApplication::processEvents();
    wait.hide();
    // A child that is not hidden explicitly would appear together with the form. The lookup is by
    // object name, so it must match the name given in the constructor; the import shows the list
    // again once it has lines.
    form->findChild<QWidget *>(QStringLiteral("List2"))->hide();
    form->show();
    QApplication::processEvents();
    return form;
}

void SP_ExitTAVT010()
{
    tav::SP_ExitProgram();
}

} // namespace cardform
