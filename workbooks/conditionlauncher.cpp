/*
 * Carries the condition handling shared by launchers that select customers. A derived screen
 * creates the widgets, then wireConditionButtons ties them to the condition screen and
 * openLauncher prepares and shows everything. The buttons hide the launcher and open the condition
 * screen on a chosen set of conditions; one of two hooks later brings the launcher back. For a
 * job, extractMembers has to fill the member list first, as handOverToWriter only passes on its
 * path.
 */
#include "workbooks/conditionlauncher.h"
#include "workbooks/launcher.h"

#include "common/context.h"
#include "common/database.h"
#include "common/files.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/widgets.h"
#include "data/pickersform.h"
#include "excel/cells.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"
#include "selection/extraction.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace workbooks {

// The list and button pointers are still null here; the derived class must create them before
// wireConditionButtons is called.
ConditionLauncherScreen::ConditionLauncherScreen(const QString &ownCode, const QString &screenMode)
    : m_own(ownCode), m_mode(screenMode)
{
}

// Folder and name are joined with nothing between them, so the work folder setting must end with
// its separator. The same holds for memberListPath.
QString ConditionLauncherScreen::conditionPath() const
{
    return tav::ctx().settings.workFolder + m_own + QStringLiteral(".KQX");
}

QString ConditionLauncherScreen::memberListPath() const
{
    return tav::ctx().settings.workFolder + m_own + QStringLiteral(".KEY");
}

// Relies on the classifications read in openLauncher, both to describe the conditions and to name
// the items.
void ConditionLauncherScreen::refreshConditionList()
{
    selection::SP_ListConditionSummary(List1, selection::SP_DescribeConditions(conditions, classifications),
                                       selection::classificationItemNames(classifications));
}

void ConditionLauncherScreen::wireConditionButtons()
{
    auto g = [](auto fn) { return [fn] { tav::guarded(fn); }; };
    connect(cmdNew, &QPushButton::clicked, this, g([this] {
        if (checkInput() != QLatin1String("OK"))
            return;
        hide();
        // source records which button opened the condition screen; the cancel hook passes it on
        // together with backup.
        source = QStringLiteral("設定");
        selection::SP_RunConditionScreen(QStringLiteral("YS"), m_mode, conditions);
    }));
    connect(cmdMae, &QPushButton::clicked, this, g([this] {
        if (checkInput() != QLatin1String("OK"))
            return;
        // The current conditions are taken from the condition screen before the file replaces
        // them, so that a cancel can bring them back.
        backup = selection::SP_RunConditionScreen(QStringLiteral("GT"), QString(), conditions);
        hide();
        source = QStringLiteral("前条件");
        conditions = selection::SP_ReadConditionFile(conditionPath());
        selection::SP_RunConditionScreen(QStringLiteral("YS"), m_mode, conditions);
    }));
    // Both buttons share one handler; b is captured by value, since each connection must remember
    // its own button after the loop has ended.
    for (QPushButton *b : {cmdDM, cmdEL})
        connect(b, &QPushButton::clicked, this, g([this, b] {
            if (checkInput() != QLatin1String("OK"))
                return;
            const bool mail = b == cmdEL;
            PickerRequest request;
            request.mode = 1;
            // The last number picked is remembered separately for DM and e-mail and shown in the
            // picker's caption: after 00012 it reads "(前回指定したのは 00012)".
            const QString held = mail ? lastMail : lastDm;
            if (!held.isEmpty())
                request.captionPrefix = QStringLiteral("(前回指定したのは ") + held + QStringLiteral(")");
            const PickerRequest answer = mail ? SP_PickFromMailList(request, this) : SP_PickFromDmList(request, this);
            // Leaving here changes nothing: the remembered number, backup and conditions are only
            // touched after a real choice.
            if (answer.result == QLatin1String("CAN") || answer.chosenKey.trimmed().isEmpty())
                return;
            const QString number = answer.chosenKey.trimmed();
            (mail ? lastMail : lastDm) = number;
            backup = selection::SP_RunConditionScreen(QStringLiteral("GT"), QString(), conditions);
            conditions = selection::SP_ReadConditionFile(mail ? SP_MailConditionFilePath(number)
                                                              : SP_DmConditionFilePath(number));
            hide();
            source = mail ? QStringLiteral("メール") : QStringLiteral("ＤＭ");
            // Conditions read from a campaign lack this launcher's own items, so the derived class
            // may put them in before the screen opens.
            conditions = withOwnItems(conditions);
            selection::SP_RunConditionScreen(QStringLiteral("YS"), m_mode, conditions);
        }));
    // The hooks capture this, so the screen must still exist whenever the condition screen calls
    // them. The first takes over the edited conditions and rebuilds the summary; the second
    // handles a cancel and leaves the list as it was.
    selection::setConditionScreenHooks(
        {[this] {
             conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), m_mode, conditions);
             refreshConditionList();
             show();
         },
         [this] {
             selection::SP_RestoreConditionsAfterCancel(source, backup, conditions);
             show();
         }});
}

void ConditionLauncherScreen::chooseWorkbookFile(QLineEdit *box)
{
    excel::SP_ChooseOutputBook(this, box, dialogFolder);
}

// The conditions are fetched from the condition screen again, so the extraction works on what that
// screen holds and not on an older copy. With no hits the caller gets false and should not go on
// to the hand-over.
bool ConditionLauncherScreen::extractMembers()
{
    conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), m_mode, conditions);
    selection::ExtractionOptions o;
    o.screenMode = m_mode;
    const selection::ExtractionResult found =
        selection::SP_RunExtraction(SP_Db(), QStringLiteral("CR"), conditions, memberListPath(), QStringLiteral("NOR"), 0, o);
    if (found.found == 0) {
        msgbox::show(noHitsMessage(), msgbox::Icon::Critical);
        return false;
    }
    return true;
}

// The classification table goes to the condition screen before that is made ready. F12 stays off
// until the settings are loaded and the screen is shown, since processEvents could otherwise let
// an early key press start a job.
void ConditionLauncherScreen::openLauncher(QPushButton *f12, const std::function<void()> &loadSettings)
{
    classifications = SP_ReadClassificationFile();
    selection::setConditionClassificationTable(classifications);
    selection::SP_RunConditionScreen(QStringLiteral("JB"), QString(), conditions);
    f12->setEnabled(false);
    loadSettings();
    QCoreApplication::processEvents();
    widgets::placeFormOnLoad(this, true);
    panels::applyPanels(this);
    show();
    f12->setEnabled(true);
    QCoreApplication::processEvents();
}

void ConditionLauncherScreen::handOverToWriter(const QList<LauncherReport> &reports, int report,
                                               const QString &typedBook, bool addReportName, bool rawData,
                                               const std::function<void(tav::JobRequestRecord &)> &fill,
                                               const std::function<void()> &save)
{
    hide();
    QCoreApplication::processEvents();
    const LauncherReport *chosen = findReport(reports, report);
    const QString book = outputBookName(typedBook, chosen ? chosen->reportName : QString(), addReportName);
    tav::JobRequestRecord request = launcherJobRequest(m_own, memberListPath(), rawData, book);
    // fill runs after the common slots are set, so it can add to them or replace them.
    fill(request);
    // save is captured by value, so the callback does not depend on the caller's object. It runs
    // before the databases are closed and can still use them. An unknown report number gives an
    // empty writer name.
    tav::SP_HandOverJob(request, chosen ? chosen->writer : QString(), [save] {
        save();
        SP_CloseDatabases();
    });
}

} // namespace workbooks
