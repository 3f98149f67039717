/*
 * Runs the bulk deletion program from start to exit with two windows, one for conditions and one
 * for the outcome. SP_BulkDeletionMain loads the classifications and the stored conditions, then
 * shows the main screen; F12 there leads through guard, extraction, confirmation and deletion to
 * the result screen. The conditions member is the state shared by these steps, and it is written
 * back to TAVS700.KQX on exit or on a switch to another program. Leaving hides the windows instead
 * of destroying them.
 */
#include "customers/conditionhost.h"
#include "customers/bulkdeleteform.h"
#include "customers/exportform.h"
#include "customers/runwindows.h"

#include "common/context.h"
#include "common/database.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/panels.h"
#include "common/recordfile.h"
#include "common/switching.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "printing/hardcopy.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <memory>

namespace customers {

namespace {

// Null until SP_BulkDeletionMain has created the screen; nothing here deletes it.
BulkDeletionScreen *g_screen = nullptr;

QString workFile(const QString &name) { return tav::ctx().settings.workFolder + name; }

// The TEMP variable wins over Qt's own choice. The path may lack a closing slash, so users of it
// add one.
QString tempFolder()
{
    const QString t = qEnvironmentVariable("TEMP");
    return t.isEmpty() ? QDir::tempPath() : t;
}

// An empty path is writeWorkCopy's sign that nothing was written, and then nothing is opened.
void openCopy(QWidget *owner, const QString &path)
{
    if (!path.isEmpty())
        SP_ShellExecute(owner, path, QString(), QString());
}

} // namespace

// Only the export button is wired here. F12 is connected by BulkDeletionScreen's constructor,
// because confirming the result ends the whole program.
BulkDeletionResultScreen::BulkDeletionResultScreen()
{
    setObjectName(QStringLiteral("FRM_TAVS7002"));
    setWindowTitle(QStringLiteral("(TAVS7002) "));
    resize(700, 500);
    kit::label(this, QStringLiteral("Label3"), QStringLiteral("お客様情報の一括削除：処理結果"), QRect(16, 8, 400, 24));
    kit::label(this, QStringLiteral("Label30"), QStringLiteral("処理状況"), QRect(16, 40, 80, 24));
    lblTyu = kit::label(this, QStringLiteral("lblTyu"), QStringLiteral("削除は終了しました。"), QRect(100, 40, 400, 24));
    List1 = kit::list(this, QStringLiteral("List1"), QRect(16, 72, 668, 360));
    cmdOut = kit::button(this, QStringLiteral("cmdOut"), QStringLiteral("↓外部へ取り出し"), QRect(16, 448, 160, 36));
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:確認"), QRect(564, 448, 120, 36));
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(width() - 50, 4, 32, 32));
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdF12);
    // The lines are read back from the list widget, so the export holds what is on screen,
    // untrimmed, and not the trimmed text of the log file.
    connect(cmdOut, &QPushButton::clicked, this, [this] {
        QStringList lines;
        for (int i = 0; i < List1->count(); ++i)
            lines << List1->item(i)->text();
        openCopy(this, writeWorkCopy(lines, tempFolder()));
    });
}

BulkDeletionScreen::BulkDeletionScreen()
{
    setObjectName(QStringLiteral("FRM_TAVS7001"));
    setWindowTitle(QStringLiteral("(TAVS7001) "));
    resize(760, 560);
    kit::label(this, QStringLiteral("Label2"), QStringLiteral("お客様情報の一括削除削除"), QRect(16, 8, 400, 24));
    kit::label(this, QStringLiteral("Label3"), QStringLiteral("初回登録日等多彩な条件を指定してお客様情報の一括削除を行う事ができます。"),
          QRect(16, 36, 700, 24));
    kit::label(this, QStringLiteral("Label10"), QStringLiteral("注意事項"), QRect(16, 68, 100, 22));
    kit::label(this, QStringLiteral("Label1"), QStringLiteral("処理に先立ってバックアップを取ることを強く推奨します。"), QRect(32, 92, 500, 22));
    Label7 = kit::label(this, QStringLiteral("Label7"), QStringLiteral("バックアップはこちらからどうぞ"), QRect(48, 114, 300, 22));
    kit::label(this, QStringLiteral("Label8"), QStringLiteral("バックアップを取っていれば元の状態に戻せます。"), QRect(32, 138, 500, 22));
    Label9 = kit::label(this, QStringLiteral("Label9"), QStringLiteral("戻す（リストア）はこちらからどうぞ"), QRect(48, 160, 300, 22));
    // A QLabel has no clicked signal, so the two links work through eventFilter.
    for (QLabel *l : {Label7, Label9}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    cmdMiru = kit::button(this, QStringLiteral("cmdMiru"), QStringLiteral("直前の処理結果を見る"), QRect(540, 150, 200, 32));
    addConditionFrame(this, QRect(16, 192, 728, 300), workFile(QStringLiteral("TAVS700.KQX")));
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:実 行"), QRect(500, 512, 120, 36));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), QRect(624, 512, 120, 36));
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(456, 514, 32, 32)); // clear of the panels at the top
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    // Wraps a click handler so that it runs inside tav::guarded. The handler is captured by value
    // because the connection outlives this constructor.
    auto g = [](auto fn) { return [fn] { tav::guarded(fn); }; };
    connect(cmdMiru, &QPushButton::clicked, this, g([this] {
        if (SP_FileExists(bulkDeletionLogPath()) != QLatin1String("ARI")) {
            msgbox::show(QString::fromUtf8(BulkDeletionNeverRunMessage));
            return;
        }
        const QString copy = tempFolder() + QStringLiteral("/WORK.TXT");
        // QFile::copy refuses to overwrite, so an earlier WORK.TXT must go first. If it cannot be
        // removed, the copy fails and nothing is opened, rather than an outdated result being
        // shown.
        QFile::remove(copy);
        if (QFile::copy(bulkDeletionLogPath(), copy))
            openCopy(this, copy);
    }));
    connect(cmdF12, &QPushButton::clicked, this, g([this] { runDeletion(); }));
    // Shared by ESC here and F12 on the result screen. It looks up the result window when it runs,
    // so it can be defined before that window exists.
    auto exit = [this] {
        tav::SP_ExitProgram([this] {
            saveSettings();
            if (result)
                result->hide();
            hide();
        });
    };
    connect(cmdEsc, &QPushButton::clicked, this, g(exit));
    // Created without a parent, which makes it a window of its own: it stays usable while the main
    // screen is disabled, and exit has to hide it separately.
    result = new BulkDeletionResultScreen();
    connect(result->cmdF12, &QPushButton::clicked, this, g(exit));
}

// Besides filling the list this refreshes describedConditions, the number guard() relies on. Call
// it after conditions or classifications change, or guard() judges by an old count.
void BulkDeletionScreen::showConditions()
{
    const selection::ConditionDescription d = selection::SP_DescribeConditions(conditions, classifications);
    describedConditions = d.count();
    selection::SP_ListConditionSummary(List1, d, selection::classificationItemNames(classifications));
}

// One described condition is enough to skip both questions. With none, only two Yes answers give
// "OK"; a No to the first question ends it without asking the second.
QString BulkDeletionScreen::guard()
{
    if (describedConditions != 0)
        return QStringLiteral("OK");
    if (msgbox::show(bulkDeletionGuardFirstQuestion(), msgbox::Icon::Critical, msgbox::Buttons::YesNo)
        != msgbox::Answer::Yes)
        return QStringLiteral("NG");
    return msgbox::show(bulkDeletionGuardSecondQuestion(), msgbox::Icon::Question, msgbox::Buttons::YesNo)
            == msgbox::Answer::Yes
        ? QStringLiteral("OK")
        : QStringLiteral("NG");
}

// Nothing is deleted before the confirmation with the hit count, so each exit up to there leaves
// the customers as they were.
void BulkDeletionScreen::runDeletion()
{
    if (guard() != QLatin1String("OK"))
        return;
    // Disabled before events are processed, so a second F12 waiting in the queue cannot start
    // another run. Every early return below must enable the screen again. After a successful run
    // it stays disabled, and the result screen's F12 leads out of the program.
    setEnabled(false);
    QApplication::processEvents();
    // The record returned by the condition screen replaces the stored one; the extraction uses it,
    // and saveSettings later writes it.
    conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), QString(), conditions);
    const QString list = workFile(QStringLiteral("TAVS700.KEY"));
    // Held by pointer so that the run windows can be destroyed before a message box opens, as each
    // branch below does with reset(). The confirmation is the exception: it is asked while the
    // object is still needed for the progress display.
    auto windows = std::make_unique<RunWindows>();
    qint32 hits = 0;
    try {
        hits = SP_BulkDeletionExtract(SP_Db(), conditions, list, windows->extraction());
    } catch (const DbError &e) {
        windows.reset();
        msgbox::show(e.message(), msgbox::Icon::Critical);
        setEnabled(true);
        return;
    } catch (const selection::MemberListError &e) {
        windows.reset();
        msgbox::show(e.message(), msgbox::Icon::Critical);
        setEnabled(true);
        return;
    }
    windows->closeWait();
    if (hits == 0) {
        windows.reset();
        msgbox::show(QString::fromUtf8(BulkDeletionNoHitMessage));
        setEnabled(true);
        return;
    }
    if (msgbox::show(bulkDeletionConfirmQuestion(hits), msgbox::Icon::Critical, msgbox::Buttons::YesNo)
        != msgbox::Answer::Yes) {
        windows.reset();
        setEnabled(true);
        return;
    }
    windows->startProgress(QStringLiteral("削除中"));
    // The callbacks are stored in std::function, which needs copyable captures, so they take a
    // plain pointer. It stays valid because windows is reset only after the deletion has returned.
    RunWindows *w = windows.get();
    const BulkDeletionResult r = SP_BulkDeletionDeleteListed(
        SP_Db(), list, bulkDeletionLogPath(), QDateTime::currentDateTime(),
        [w](qint32 done, qint32 total) { w->progress(done, total); },
        [w] { w->setCaption(QStringLiteral("最終処理中")); });
    windows.reset();
    if (r.status != QLatin1String("OK")) {
        msgbox::show(r.message, msgbox::Icon::Critical);
        setEnabled(true);
        return;
    }
    // A message together with "OK" means that the customers are gone but the log file could not be
    // written; the result list still appears, filled from memory.
    if (!r.message.isEmpty())
        msgbox::show(r.message, msgbox::Icon::Exclamation);
    result->List1->clear();
    result->List1->addItems(r.lines);
    widgets::placeFormOnLoad(result, true);
    panels::applyPanels(result);
    result->show();
}

// The callback changes no field of the PRM record; the conditions go to their own file, from which
// SP_BulkDeletionMain reads them at the next start.
void BulkDeletionScreen::saveSettings()
{
    const QString prm = workFile(QStringLiteral("TAVS700.PRM"));
    recfile::updateRecord(prm, 4096, 1, [](recfile::Record &) {});
    selection::SP_WriteConditionFile(workFile(QStringLiteral("TAVS700.KQX")), conditions);
}

// Settings are saved and the window is hidden first, with events processed so that it is off the
// screen before the other program starts. The start comes last, after the caller has been
// registered.
void BulkDeletionScreen::switchTo(const QString &programCode)
{
    saveSettings();
    hide();
    QApplication::processEvents();
    tav::SP_RegisterCaller(QStringLiteral("TAVS700"), programCode);
    tav::SP_DeleteLaunchToken();
    tav::SP_StartProgram(programCode);
}

// Acts on the release of any mouse button over a link and swallows that event; everything else
// takes the normal way. Label7 leads to TAVR010 for the backup, Label9 to TAVR100 for the restore.
bool BulkDeletionScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && (watched == Label7 || watched == Label9)) {
        const QString target = watched == Label7 ? QStringLiteral("TAVR010") : QStringLiteral("TAVR100");
        tav::guarded([this, target] { switchTo(target); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

BulkDeletionScreen *bulkDeletionScreen() { return g_screen; }

void SP_BulkDeletionMain()
{
    auto *s = new BulkDeletionScreen();
    g_screen = s;
    // The classifications come first because showConditions needs them to describe and name the
    // conditions.
    s->classifications = SP_ReadClassificationFile();
    selection::setConditionClassificationTable(s->classifications);
    selection::SP_RunConditionScreen(QStringLiteral("JB"), QString(), s->conditions);
    // F12 stays off until the window is shown, so no run can start while the conditions are still
    // being loaded.
    s->cmdF12->setEnabled(false);
    recfile::readRecord(workFile(QStringLiteral("TAVS700.PRM")), 4096, 1, true);
    s->conditions = selection::SP_ReadConditionFile(workFile(QStringLiteral("TAVS700.KQX")));
    selection::SP_RunConditionScreen(QStringLiteral("SR"), QString(), s->conditions);
    // Has to follow the reading of TAVS700.KQX: before it describedConditions is 0, and guard()
    // would ask its questions although conditions are set.
    s->showConditions();
    hostConditionScreen(s);
    selection::SP_ShowConditionPage(2); // "ポイント情報" in front
    widgets::placeFormOnLoad(s, true);
    panels::applyPanels(s);
    s->show();
    s->cmdF12->setEnabled(true);
    QApplication::processEvents();
}

} // namespace customers
