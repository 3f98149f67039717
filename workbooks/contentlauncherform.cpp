/*
 * Runs the launcher screen on which the user chooses a report, an output book and the customer
 * conditions, then passes the job to a writer. SP_ContentLauncherMain creates the screen and loads
 * the stored settings when it opens. F12 goes through SP_ContentLauncherRun, which checks the
 * input and the book name before SP_ContentLauncherStartWriter extracts the members and hands
 * over. The settings are saved through a callback on that path and again when leaving with ESC.
 * Report 2 is special: only it uses the sheet count and the link option.
 */
#include "workbooks/contentlauncherform.h"
#include "workbooks/launcher.h"

#include "common/context.h"
#include "common/database.h"
#include "common/files.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "excel/cells.h"
#include "printing/hardcopy.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace workbooks {

namespace {

// Null until SP_ContentLauncherMain has created the screen, so callers of contentLauncherScreen
// can get null before that.
ContentLauncherScreen *g_screen = nullptr;
const QString Own = QStringLiteral("TAVYP01");

} // namespace

ContentLauncherScreen *contentLauncherScreen() { return g_screen; }

ContentLauncherScreen::ContentLauncherScreen() : ConditionLauncherScreen(Own, QString())
{
    setObjectName(QStringLiteral("FRM_TAVYP011"));
    setWindowTitle(QStringLiteral("(TAVYP011) "));
    resize(760, 560);
    kit::label(this, QStringLiteral("lblTitle"), QStringLiteral("Excel出力パック(ポイント顧客内容）"), QRect(16, 8, 500, 24));

    QGroupBox *rep = kit::frame(this, QStringLiteral("fraReport"), QStringLiteral("該当帳票"), QRect(16, 40, 728, 120));
    const QList<LauncherReport> &reports = contentLauncherReports();
    for (const LauncherReport &r : reports) {
        // Reports 1 and 2 stand in the left column and the rest in the right, 28 pixels apart:
        // report 2 gets y = 24 + 1 * 28 = 52, and report 5 becomes the third on the right at 80.
        // The sheet count thus fits directly below report 2, at 82.
        const bool left = r.index <= 2;
        const int y = 24 + ((left ? r.index : r.index - 2) - 1) * 28;
        // The array is indexed by report number and slot 0 stays null. selectedReport reads slots
        // 1 to 5 without a null test, so the report list has to supply each of these numbers.
        optPrnSybt[r.index] = kit::option(rep, QStringLiteral("optPrnSybt_%1").arg(r.index), r.caption,
                                          QRect(left ? 16 : 380, y, 330, 24));
    }
    optPrnSybt[1]->setChecked(true);
    kit::label(rep, QStringLiteral("lblExs"), QStringLiteral("1ブックのシート数"), QRect(36, 84, 140, 22));
    txtExs = kit::input(rep, QStringLiteral("txtExs"), 3, QRect(180, 82, 50, 26));
    txtExs->setText(QStringLiteral("250"));
    UpdExs = new widgets::UpDown(rep);
    UpdExs->setObjectName(QStringLiteral("UpdExs"));
    UpdExs->setGeometry(232, 82, 18, 26);
    UpdExs->setBuddy(txtExs);
    // The same limits are tested again in SP_ContentLauncherCheckInput, because the count can also
    // be typed; change both together.
    UpdExs->setRange(1, 999);

    QGroupBox *out = kit::frame(this, QStringLiteral("fraOut"), QString(), QRect(16, 166, 728, 136));
    kit::label(out, QStringLiteral("lblOut"),
               QStringLiteral("出力するExcelブック名(フォルダを指定しない場合はマイドキュメントに作成されます）"),
               QRect(12, 10, 704, 20));
    txtOtFname = kit::input(out, QStringLiteral("txtOtFname"), 255, QRect(12, 34, 600, 26));
    cmdF9 = kit::button(out, QStringLiteral("cmdF9"), QStringLiteral("F9:参照"), QRect(620, 32, 96, 30));
    chkNama = kit::check(out, QStringLiteral("chkNama"), QStringLiteral("各シートに「抽出条件へ」というハイパーリンクを設定する。"),
                         QRect(12, 68, 700, 24));
    chkAddFuka = kit::check(out, QStringLiteral("chkAddFuka"), QStringLiteral("出力ブック名に帳票名を付加する。"), QRect(12, 98, 700, 24));

    QGroupBox *cond = kit::frame(this, QStringLiteral("fraCond"), QStringLiteral("抽出条件"), QRect(16, 308, 728, 180));
    cmdNew = kit::button(cond, QStringLiteral("cmdNew"), QStringLiteral("設    定"), QRect(12, 24, 140, 30));
    cmdMae = kit::button(cond, QStringLiteral("cmdMae"), QStringLiteral("前条件に戻す"), QRect(12, 60, 140, 30));
    cmdDM = kit::button(cond, QStringLiteral("cmdDM"), QStringLiteral("ＤＭ設定から取得"), QRect(12, 96, 140, 30));
    cmdEL = kit::button(cond, QStringLiteral("cmdEL"), QStringLiteral("メール設定から取得"), QRect(12, 132, 140, 30));
    List1 = kit::list(cond, QStringLiteral("List1"), QRect(160, 24, 556, 146));

    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:Excel出力"), QRect(496, 508, 120, 36));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:前画面"), QRect(624, 508, 120, 36));
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(452, 510, 32, 32));

    // The function keys are bound to the buttons, so key and click run the same handlers.
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F9, cmdF9);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);

    // Wraps a click handler so that it runs inside tav::guarded. The handlers below use it; the
    // report buttons are connected directly, as they only switch controls on and off.
    auto g = [](auto fn) { return [fn] { tav::guarded(fn); }; };
    for (const LauncherReport &r : reports)
        connect(optPrnSybt[r.index], &QRadioButton::toggled, this, [this] { SP_ContentLauncherApplyReportOptions(); });
    wireConditionButtons();
    connect(cmdF9, &QPushButton::clicked, this, g([this] { chooseWorkbookFile(txtOtFname); }));
    connect(cmdF12, &QPushButton::clicked, this, g([this] { SP_ContentLauncherRun(); }));
    connect(cmdEsc, &QPushButton::clicked, this, g([this] {
        // The closing steps are passed as a callback and run in this order: settings saved,
        // databases closed, window hidden.
        tav::SP_ExitProgram([this] {
            SP_ContentLauncherSaveSettings();
            SP_CloseDatabases();
            hide();
        });
    }));
}

// Gives the report number from 1 to 5, or 0 when no button is checked;
// SP_ContentLauncherSaveSettings relies on that 0.
int ContentLauncherScreen::selectedReport() const
{
    for (int i = 1; i <= 5; ++i)
        if (optPrnSybt[i]->isChecked())
            return i;
    return 0;
}

void ContentLauncherScreen::SP_ContentLauncherApplyReportOptions()
{
    const bool ledger = selectedReport() == 2;
    txtExs->setEnabled(ledger);
    UpdExs->setEnabled(ledger);
    chkNama->setEnabled(ledger);
}

// Answers "OK" or "NG". The count is tested only for report 2, so a wrong number left in the
// disabled field does not block the other reports.
QString ContentLauncherScreen::SP_ContentLauncherCheckInput()
{
    if (selectedReport() != 2)
        return QStringLiteral("OK");
    const int sheets = SP_ToInt(txtExs->text().trimmed());
    if (sheets >= 1 && sheets <= 999)
        return QStringLiteral("OK");
    msgbox::show(QStringLiteral("１～９９９の範囲で指定してください"));
    // The focus is moved only when the field can take it.
    if (txtExs->isEnabled() && txtExs->isVisible())
        txtExs->setFocus();
    return QStringLiteral("NG");
}

// Leaves the screen as the constructor built it when no settings can be read.
void ContentLauncherScreen::SP_ContentLauncherLoadSettings()
{
    const std::optional<ContentLauncherSettings> s = readContentLauncherSettings(launcherSettingsPath(Own));
    if (!s)
        return;
    txtOtFname->setText(s->outputBook);
    dialogFolder = SP_SplitPath(s->outputBook).folder;
    // The text is kept as read, so that saving without a chosen report can write it back
    // unchanged.
    storedReport = s->reportNumber;
    const int report = SP_ToInt(s->reportNumber);
    // A number outside 1 to 5 keeps the present choice and also protects the array index.
    if (report >= 1 && report <= 5)
        optPrnSybt[report]->setChecked(true);
    chkNama->setChecked(s->hyperlink == QLatin1String("1"));
    chkAddFuka->setChecked(s->addReportName == QLatin1String("1"));
    const int sheets = SP_ToInt(s->sheetsPerBook.trimmed());
    // A count that reads as 0 is replaced by the same 250 the constructor sets.
    txtExs->setText(sheets != 0 ? QString::number(sheets) : QStringLiteral("250"));
    conditions = selection::SP_ReadConditionFile(conditionPath(), QString());
    selection::SP_RunConditionScreen(QStringLiteral("SR"), QString(), conditions);
    refreshConditionList();
    lastDm = s->lastDm;
    lastMail = s->lastMail;
    // Needed although toggled is connected: Qt sends that signal only on a change, so a stored
    // report 1, already checked, would not trigger it.
    SP_ContentLauncherApplyReportOptions();
}

void ContentLauncherScreen::SP_ContentLauncherSaveSettings()
{
    ContentLauncherSettings s;
    const int report = selectedReport();
    // Written with two digits, so report 2 becomes "02"; SP_ToInt turns it back when loading.
    s.reportNumber = report ? QStringLiteral("%1").arg(report, 2, 10, QLatin1Char('0')) : storedReport;
    s.hyperlink = chkNama->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // Saved as typed, without a range check here.
    s.sheetsPerBook = txtExs->text();
    s.addReportName = chkAddFuka->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    s.outputBook = txtOtFname->text();
    s.lastDm = lastDm;
    s.lastMail = lastMail;
    writeContentLauncherSettings(launcherSettingsPath(Own), s);
    selection::SP_WriteConditionFile(conditionPath(), conditions);
}

// Each step returns early on failure, so the extraction starts only after both the input and the
// book name have passed.
void ContentLauncherScreen::SP_ContentLauncherRun()
{
    if (SP_ContentLauncherCheckInput() != QLatin1String("OK"))
        return;
    if (excel::SP_CheckOutputBookName(txtOtFname) != QLatin1String("OK"))
        return;
    SP_ContentLauncherStartWriter(QStringLiteral("EXC"));
}

void ContentLauncherScreen::SP_ContentLauncherStartWriter(const QString &device)
{
    Q_UNUSED(device);
    // Without extracted members there is nothing to hand over, so the settings are not saved on
    // this path either.
    if (!extractMembers())
        return;
    handOverToWriter(
        contentLauncherReports(), selectedReport(), txtOtFname->text(), chkAddFuka->isChecked(), chkNama->isChecked(),
        [this](tav::JobRequestRecord &r) { r.setField(22, txtExs->text().trimmed()); },
        [this] { SP_ContentLauncherSaveSettings(); });
}

void SP_ContentLauncherMain()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto *s = new ContentLauncherScreen();
    // Set before the launcher opens, so code that runs during opening can already reach the
    // screen.
    g_screen = s;
    s->openLauncher(s->cmdF12, [s] { s->SP_ContentLauncherLoadSettings(); });
}

} // namespace workbooks
