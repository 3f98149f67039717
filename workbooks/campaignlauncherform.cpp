/*
 * Builds and runs the screen on which a range of campaigns and one of several reports are chosen,
 * for both the DM and the e-mail program; a CampaignLauncherKind supplies the differences.
 * StartCampaignLauncher creates the screen, fills it from the settings record and shows it. F12
 * goes through run: checkInput, the output book check, for report 9 the chart options, then
 * startWriter, which writes the job request and starts the writer. The text boxes themselves hold
 * the state between these steps, and the databases must already be open, since loading the
 * settings looks up campaign memos.
 */
#include "workbooks/campaignlauncherform.h"

#include "common/context.h"
#include "common/database.h"
#include "common/endprogram.h"
#include "common/files.h"
#include "common/focus.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/inputcheck.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/switching.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "data/pickersform.h"
#include "data/records.h"
#include "excel/cells.h"
#include "excel/chartoptions.h"
#include "printing/hardcopy.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace workbooks {

namespace {

// Null until StartCampaignLauncher has built the screen, so callers of campaignLauncherScreen have
// to allow for that.
CampaignLauncherScreen *g_screen = nullptr;

// checkInput answers with these texts and compares the SP_Check... results with them, so the
// spelling must match what those functions return.
const QString OK = QStringLiteral("OK");
const QString NG = QStringLiteral("NG");

// The arrows take their place from the buddy's geometry, so the buddy must already be placed and
// share the same parent. For a box at x 604, 40 wide, right() is 643 and the arrows cover 645 to
// 662, just short of the label at 666. The range starts at 0, a value checkInput refuses for the
// boxes the chosen report uses.
widgets::UpDown *upDown(QWidget *parent, const QString &name, widgets::MaskedText *buddy, int max)
{
    auto *u = new widgets::UpDown(parent);
    u->setObjectName(name);
    const QRect g = buddy->geometry();
    u->setGeometry(g.right() + 2, g.top(), 18, g.height());
    u->setBuddy(buddy);
    u->setRange(0, max);
    return u;
}

// Box and arrows are switched together, otherwise the arrows could still change a disabled box.
// The background follows the state: white when open for input, the application's tooltip colour
// when closed.
void setInputEnabled(QWidget *box, QWidget *updown, bool on)
{
    box->setEnabled(on);
    updown->setEnabled(on);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, on ? QColor(Qt::white) : QApplication::palette().color(QPalette::ToolTipBase));
    box->setPalette(p);
}

} // namespace

CampaignLauncherScreen *campaignLauncherScreen() { return g_screen; }

// The kind is kept as a reference, not copied, so it has to outlive the screen. Its reports must
// include index 10, because that button is checked without a null test.
CampaignLauncherScreen::CampaignLauncherScreen(const CampaignLauncherKind &k) : kind(k)
{
    setObjectName(k.screenName);
    setWindowTitle(k.caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(760, 600);
    kit::label(this, QStringLiteral("Picture4"), k.title, QRect(16, 8, 500, 24));

    QGroupBox *range = kit::frame(this, QStringLiteral("Frame3"), k.rangeCaption, QRect(16, 38, 728, 150));
    kit::label(range, QStringLiteral("lblFrom"), k.numberLabel, QRect(12, 26, 80, 24));
    txtFrom = kit::input(range, k.fromBox, CampaignNumberWidth, QRect(96, 24, 60, 26));
    kit::label(range, QStringLiteral("lblKara"), QStringLiteral("から"), QRect(160, 26, 36, 24));
    lblFrmmemo = kit::label(range, QStringLiteral("lblFrmmemo"), QString(), QRect(198, 26, 250, 24));
    Command3 = kit::button(range, QStringLiteral("Command3"), QStringLiteral("最初から"), QRect(452, 22, 80, 28));
    Command4 = kit::button(range, QStringLiteral("Command4"), QStringLiteral("最新を"), QRect(536, 22, 80, 28));
    cmdF2 = kit::button(range, QStringLiteral("cmdF2"), QStringLiteral("F2:一覧表示"), QRect(620, 22, 96, 28));
    kit::label(range, QStringLiteral("lblSakuin"), QStringLiteral("索引リストからの選択"), QRect(96, 56, 150, 22));
    QLabel *lbl1 = kit::label(range, QStringLiteral("lbl1Jyunb"), QStringLiteral("1:先頭から"), QRect(250, 56, 90, 22));
    QLabel *lbl2 = kit::label(range, QStringLiteral("lbl2Jyunb"), QStringLiteral("2:指定番号以降"), QRect(344, 56, 120, 22));
    txtJyunb = kit::input(range, QStringLiteral("txtJyunb"), 1, QRect(468, 54, 26, 26));
    QLabel *help = kit::label(range, QStringLiteral("picHELP1"), QStringLiteral("内の言葉をｸﾘｯｸするとその値を入力できます"),
                              QRect(250, 120, 466, 22));
    kit::choiceLabels(txtJyunb, help, {{lbl1, QStringLiteral("1")}, {lbl2, QStringLiteral("2")}});
    kit::label(range, QStringLiteral("lblTo"), k.numberLabel, QRect(12, 92, 80, 24));
    txtTo = kit::input(range, k.toBox, CampaignNumberWidth, QRect(96, 90, 60, 26));
    kit::label(range, QStringLiteral("lblMade"), QStringLiteral("まで"), QRect(160, 92, 36, 24));
    lblFrmmemoA = kit::label(range, QStringLiteral("lblFrmmemoA"), QString(), QRect(198, 92, 250, 24));
    Command1 = kit::button(range, QStringLiteral("Command1"), QStringLiteral("からと同じ"), QRect(452, 88, 80, 28));
    Command2 = kit::button(range, QStringLiteral("Command2"), QStringLiteral("最後まで"), QRect(536, 88, 80, 28));
    cmdF3 = kit::button(range, QStringLiteral("cmdF3"), QStringLiteral("F3:一覧表示"), QRect(620, 88, 96, 28));
    kit::label(range, QStringLiteral("lblSakuinA"), QStringLiteral("索引リストからの選択"), QRect(96, 120, 150, 22));

    QGroupBox *rep = kit::frame(this, QStringLiteral("Frame2"), QStringLiteral("該当帳票"), QRect(16, 194, 728, 170));
    int y = 24;
    // The list order decides the position on the screen, the report's index decides the slot in
    // optPrnSybt. With the order 10, 7, 8, 9 the button of report 10 stands at y 24 and that of
    // report 7 at y 54, while slots without a report stay null.
    for (const LauncherReport &r : k.reports) {
        optPrnSybt[r.index] = kit::option(rep, QStringLiteral("optPrnSybt_%1").arg(r.index), r.caption, QRect(16, y, 440, 24));
        y += 30;
    }
    // Nothing is connected to toggled yet, so this does not adjust the option boxes; loadSettings
    // does that at its end.
    optPrnSybt[10]->setChecked(true);
    kit::label(rep, QStringLiteral("lblExs"), QStringLiteral("1ブックのシート数"), QRect(470, 26, 130, 22));
    txtExs = kit::input(rep, QStringLiteral("txtExs"), 3, QRect(604, 24, 50, 26));
    UpdExs = upDown(rep, QStringLiteral("UpdExs"), txtExs, 999);
    kit::label(rep, QStringLiteral("lblYum"), QStringLiteral("有効期間"), QRect(470, 62, 130, 22));
    txtYum = kit::input(rep, QStringLiteral("txtYum"), 2, QRect(604, 60, 40, 26));
    updYum = upDown(rep, QStringLiteral("updYum"), txtYum, 99);
    kit::label(rep, QStringLiteral("lblYumA"), QStringLiteral("ヵ月"), QRect(666, 62, 50, 22));
    kit::label(rep, QStringLiteral("lblZeg"), QStringLiteral("前後"), QRect(470, 98, 130, 22));
    txtZeg = kit::input(rep, QStringLiteral("txtZeg"), 2, QRect(604, 96, 40, 26));
    UpdZEG = upDown(rep, QStringLiteral("UpdZEG"), txtZeg, 99);
    kit::label(rep, QStringLiteral("lblZegA"), QStringLiteral("日を印刷"), QRect(666, 98, 56, 22));
    // These starting values remain only when the settings record cannot be read; loadSettings
    // otherwise replaces all three.
    txtYum->setText(QStringLiteral("2"));
    txtZeg->setText(QStringLiteral("2"));
    txtExs->setText(QStringLiteral("250"));

    QGroupBox *out = kit::frame(this, QStringLiteral("Picture6"), QString(), QRect(16, 370, 728, 136));
    kit::label(out, QStringLiteral("lblOut"),
               QStringLiteral("出力するExcelブック名(フォルダを指定しない場合はマイドキュメントに作成されます）"),
               QRect(12, 10, 704, 20));
    txtOtFname = kit::input(out, QStringLiteral("txtOtFname"), OutputBookWidth, QRect(12, 34, 600, 26));
    cmdF9 = kit::button(out, QStringLiteral("cmdF9"), QStringLiteral("F9:参照"), QRect(620, 32, 96, 30));
    chkNama = kit::check(out, QStringLiteral("chkNama"), QStringLiteral("各シートに「抽出条件へ」というハイパーリンクを設定する。"),
                         QRect(12, 68, 700, 24));
    chkAddFuka = kit::check(out, QStringLiteral("chkAddFuka"), QStringLiteral("出力ブック名に帳票名を付加する。"), QRect(12, 98, 700, 24));

    QWidget *picRUN = new QWidget(this);
    picRUN->setObjectName(QStringLiteral("picRUN"));
    picRUN->setGeometry(488, 540, 132, 44);
    cmdF12 = kit::button(picRUN, QStringLiteral("cmdF12"), QStringLiteral("F12:Excel出力"), QRect(4, 4, 124, 36));
    QWidget *picExit = new QWidget(this);
    picExit->setObjectName(QStringLiteral("picExit"));
    picExit->setGeometry(620, 540, 132, 44);
    cmdEsc = kit::button(picExit, QStringLiteral("cmdEsc"), k.escCaption, QRect(4, 4, 124, 36));
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(444, 546, 32, 32));

    // Tab order and the first-input marks of the boxes.
    QList<QWidget *> order{txtExs, txtYum, txtZeg, txtFrom, txtTo};
    // The two programs differ in the last two stops: e-mail goes to the list order before the book
    // name, DM the other way round.
    order << (k.mail ? QList<QWidget *>{txtJyunb, txtOtFname} : QList<QWidget *>{txtOtFname, txtJyunb});
    for (int i = 0; i < order.size(); ++i) {
        order[i]->setProperty("tag", QStringLiteral("IN"));
        if (i > 0)
            setTabOrder(order[i - 1], order[i]);
    }

    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F2, cmdF2);
    keys->bind(Qt::Key_F3, cmdF3);
    keys->bind(Qt::Key_F9, cmdF9);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);

    kit::zeroPaddedOnLeave(txtFrom, CampaignNumberWidth);
    kit::zeroPaddedOnLeave(txtTo, CampaignNumberWidth);
    // Any change of a number blanks the memo beside it, so a memo never stays next to a number it
    // does not belong to. Code that sets both must therefore set the number first; in the reverse
    // order the new memo would be wiped.
    connect(txtFrom, &QLineEdit::textChanged, lblFrmmemo, &QLabel::clear);
    connect(txtTo, &QLineEdit::textChanged, lblFrmmemoA, &QLabel::clear);

    // The button actions run inside tav::guarded because startWriter ends the program by throwing
    // EndProgram, and Qt does not support exceptions leaving a slot.
    auto g = [](auto fn) { return [fn] { tav::guarded(fn); }; };
    // A change of report emits toggled twice, from the button going off and the one coming on. The
    // repeat does no harm, as applyReportOptions works everything out again from the checked
    // button.
    for (const LauncherReport &r : k.reports)
        connect(optPrnSybt[r.index], &QRadioButton::toggled, this, [this] { applyReportOptions(); });
    connect(Command3, &QPushButton::clicked, this, g([this] {
        txtFrom->setText(QStringLiteral("00001"));
        lblFrmmemo->setText(memoOf(txtFrom->text()));
    }));
    // A single lookup serves both ends: the range becomes just the latest campaign, and its memo
    // is shown twice without another query.
    connect(Command4, &QPushButton::clicked, this, g([this] {
        const LatestNumber n = kind.mail ? SP_GetLatestMailNumber(SP_Db()) : SP_GetLatestDmNumber(SP_Db());
        txtFrom->setText(n.number);
        txtTo->setText(n.number);
        lblFrmmemo->setText(n.memo);
        lblFrmmemoA->setText(n.memo);
    }));
    connect(Command1, &QPushButton::clicked, this, g([this] {
        txtTo->setText(txtFrom->text());
        lblFrmmemoA->setText(memoOf(txtTo->text()));
    }));
    // 99999 is the highest five-digit number and serves as an open end, not as a campaign, so no
    // memo is looked up.
    connect(Command2, &QPushButton::clicked, this, g([this] { txtTo->setText(QStringLiteral("99999")); }));
    connect(cmdF2, &QPushButton::clicked, this, g([this] { pickFromNumber(); }));
    connect(cmdF3, &QPushButton::clicked, this, g([this] { pickToNumber(); }));
    connect(cmdF9, &QPushButton::clicked, this, g([this] { chooseWorkbookFile(); }));
    connect(cmdF12, &QPushButton::clicked, this, g([this] { run(); }));
    connect(cmdEsc, &QPushButton::clicked, this, g([this] { exitLauncher(); }));
}

// Queries the database on each call, in the mail or the DM table according to the kind.
QString CampaignLauncherScreen::memoOf(const QString &number) const
{
    const LookupResult r = kind.mail ? SP_LookupMailMemo(SP_Db(), number) : SP_LookupDmMemo(SP_Db(), number);
    return r.text.trimmed();
}

// The button's slot number is the report number itself. Returns 0 when no button is checked, which
// callers treat as "no report".
int CampaignLauncherScreen::selectedReport() const
{
    for (int i = 1; i <= 10; ++i)
        if (optPrnSybt[i] && optPrnSybt[i]->isChecked())
            return i;
    return 0;
}

// Report 10 uses months, sheets and the hyperlink, 8 the months, 9 the days and the hyperlink, and
// 7 none of them. checkInput tests months, days and sheets by the same cases, so a change here has
// to be made there too.
void CampaignLauncherScreen::applyReportOptions()
{
    const int r = selectedReport();
    setInputEnabled(txtYum, updYum, r == 10 || r == 8);
    setInputEnabled(txtZeg, UpdZEG, r == 9);
    txtExs->setEnabled(r == 10);
    UpdExs->setEnabled(r == 10);
    chkNama->setEnabled(r == 10 || r == 9);
}

void CampaignLauncherScreen::loadSettings()
{
    const std::optional<CampaignLauncherSettings> s = readCampaignLauncherSettings(launcherSettingsPath(kind.own));
    if (s) {
        // Kept so that saveSettings can write the old report number back if no button is checked.
        storedReport = s->reportNumber;
        const int report = SP_ToInt(s->reportNumber);
        // The range test protects the array index, the null test the numbers that have no button
        // in this kind. For such a value the preset report 10 stays checked.
        if (report >= 1 && report <= 10 && optPrnSybt[report])
            optPrnSybt[report]->setChecked(true);
        txtOtFname->setText(s->outputBook);
        dialogFolder = SP_SplitPath(s->outputBook).folder;
        txtFrom->setText(s->fromNumber);
        txtJyunb->setText(s->listOrder);
        txtTo->setText(s->toNumber);
        txtYum->setText(s->months);
        txtZeg->setText(s->days);
        chkNama->setChecked(s->hyperlink == QLatin1String("1"));
        chkAddFuka->setChecked(s->addReportName == QLatin1String("1"));
        // The memos come after both numbers are set, since setting a number clears its memo.
        lblFrmmemo->setText(memoOf(txtFrom->text()));
        lblFrmmemoA->setText(memoOf(txtTo->text()));
        // Only the leading digits count: "250" gives 250, while an empty text or "0" gives 0 and
        // the kind's default is shown instead.
        const int sheets = leadingNumber(s->sheetsPerBook);
        txtExs->setText(sheets != 0 ? QString::number(sheets) : kind.defaultSheets);
    }
    if (txtJyunb->text().isEmpty())
        txtJyunb->setText(QStringLiteral("1"));
    // Needed even when the saved report is the one already checked: no toggled signal is sent
    // then, and the boxes would keep their initial state.
    applyReportOptions();
}

void CampaignLauncherScreen::saveSettings()
{
    CampaignLauncherSettings s;
    const int report = selectedReport();
    // Two digits with a leading zero, so report 8 is saved as "08" and 10 as "10".
    s.reportNumber = report ? QStringLiteral("%1").arg(report, 2, 10, QLatin1Char('0')) : storedReport;
    s.fromNumber = txtFrom->text();
    s.listOrder = txtJyunb->text();
    s.toNumber = txtTo->text();
    s.months = txtYum->text();
    s.days = txtZeg->text();
    s.sheetsPerBook = txtExs->text();
    s.hyperlink = chkNama->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    s.addReportName = chkAddFuka->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    s.outputBook = txtOtFname->text();
    writeCampaignLauncherSettings(launcherSettingsPath(kind.own), s);
}

// The list order must be 1 or 2 before the list opens, because it is passed on as the picker's
// mode. A cancelled pick leaves number and memo as they were.
void CampaignLauncherScreen::pickFromNumber()
{
    if (SP_CheckSelection(txtJyunb, QStringLiteral("12"), QStringLiteral("NULLNG")) == NG)
        return;
    PickerRequest req;
    req.startKey = txtFrom->text();
    req.mode = qint16(SP_ToLong(txtJyunb->text()));
    const PickerRequest got = kind.mail ? SP_PickFromMailList(req, this) : SP_PickFromDmList(req, this);
    if (got.result == QLatin1String("CAN"))
        return;
    txtFrom->setText(got.chosenKey);
    lblFrmmemo->setText(memoOf(got.chosenKey));
    SP_FocusFirstControl(this);
}

void CampaignLauncherScreen::pickToNumber()
{
    PickerRequest req;
    req.startKey = txtFrom->text(); // the list starts at the first number of the range
    req.mode = 5;
    const PickerRequest got = kind.mail ? SP_PickFromMailList(req, this) : SP_PickFromDmList(req, this);
    if (got.result == QLatin1String("CAN"))
        return;
    txtTo->setText(got.chosenKey);
    lblFrmmemoA->setText(memoOf(got.chosenKey));
    SP_FocusFirstControl(this);
}

void CampaignLauncherScreen::chooseWorkbookFile()
{
    excel::SP_ChooseOutputBook(this, txtOtFname, dialogFolder);
}

// Stops at the first failure, with the focus put on the box concerned, and returns NG. The cheap
// tests on the boxes come first and the database count last, so the query runs only for a
// well-formed range.
QString CampaignLauncherScreen::checkInput()
{
    const auto stop = [](QWidget *box, const QString &text) {
        box->setFocus();
        msgbox::show(text, msgbox::Icon::Critical);
        return NG;
    };
    const QString pick = QStringLiteral("指定してください");
    if (SP_ToCurrency(txtFrom->text()) == 0)
        return stop(txtFrom, pick);
    if (SP_ToCurrency(txtTo->text()) == 0)
        return stop(txtTo, pick);
    // The numbers are compared by value here: 00120 to 00045 is refused, 00045 to 00045 is a valid
    // range of one campaign.
    if (SP_ToCurrency(txtFrom->text()) > SP_ToCurrency(txtTo->text()))
        return stop(txtTo, QStringLiteral("範囲の指定が間違っています"));
    const int report = selectedReport();
    // Just the box the report uses is tested; the other entry is null and skipped. Report 7 skips
    // both, so leftover values in disabled boxes cannot block it.
    for (widgets::MaskedText *box : {report == 10 || report == 8 ? txtYum : nullptr, report == 9 ? txtZeg : nullptr}) {
        if (!box)
            continue;
        if (SP_ToInt(box->text()) == 0)
            return stop(box, pick);
        if (SP_CheckDigitsOnly(box) != OK)
            return NG;
    }
    if (report == 10) {
        const int sheets = leadingNumber(txtExs->text());
        if (sheets < 1 || sheets > 999) {
            msgbox::show(QStringLiteral("１～９９９の範囲で指定してください"));
            SP_FocusIfEnabled(txtExs);
            return NG;
        }
    }
    if (countCampaignsInRange(SP_Db(), kind, txtFrom->text(), txtTo->text()) == 0) {
        msgbox::show(QStringLiteral("該当範囲のデータはありません"));
        SP_FocusIfEnabled(txtFrom);
        return NG;
    }
    return OK;
}

// Nothing is written until all questions are answered: cancelling the chart options of report 9
// returns to the screen with job request and settings untouched.
void CampaignLauncherScreen::run()
{
    if (checkInput() != OK)
        return;
    if (excel::SP_CheckOutputBookName(txtOtFname) != OK)
        return;
    if (selectedReport() == 9) {
        const excel::ChartOptionOffer offer{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")};
        if (excel::SP_ShowChartOptions(offer) == QLatin1String("CAN"))
            return;
    }
    startWriter(QStringLiteral("EXC"));
}

void CampaignLauncherScreen::startWriter(const QString &device)
{
    hide();
    // Lets the hiding take effect on the screen before the work below holds up the event loop.
    QCoreApplication::processEvents();
    const LauncherReport *report = findReport(kind.reports, selectedReport());
    CampaignJob job;
    job.from = txtFrom->text();
    job.to = txtTo->text();
    // Months, days and sheets are passed whatever the report, including those from disabled boxes.
    job.months = txtYum->text();
    job.days = txtZeg->text();
    job.sheets = txtExs->text();
    job.hyperlink = chkNama->isChecked();
    job.book = outputBookName(txtOtFname->text(), report ? report->reportName : QString(), chkAddFuka->isChecked());
    tav::JobRequestRecord request = campaignJobRequest(kind, job);
    request.setField(2, device);
    // The request is written before the settings are saved and the databases closed; if it fails,
    // the program ends here with the settings file unchanged.
    if (!tav::WriteJobRequest(request))
        throw EndProgram(EndProgram::missingFileMessage(tav::jobRequestPath()));
    saveSettings();
    SP_CloseDatabases();
    // The campaign writers come with a later installation: until then the
    // missing-program message is shown and the launcher stays.
    if (tav::SP_TryStartProgram(report ? report->writer : QString()) == tav::StartResult::Started)
        throw EndProgram(QString(), false);
    SP_OpenDatabases();
    show();
}

// The boxes are saved as they stand, without checkInput, so loadSettings has to cope with empty or
// out-of-range values.
void CampaignLauncherScreen::exitLauncher()
{
    tav::SP_ExitProgram([this] {
        saveSettings();
        SP_CloseDatabases();
        hide();
    });
}

// F12 is off while the settings load, because processEvents can deliver a key press before the
// boxes are filled. The screen is placed and its panels applied before it is shown.
void StartCampaignLauncher(const CampaignLauncherKind &kind)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto *s = new CampaignLauncherScreen(kind);
    g_screen = s;
    s->cmdF12->setEnabled(false);
    s->loadSettings();
    QCoreApplication::processEvents();
    widgets::placeFormOnLoad(s, true);
    panels::applyPanels(s);
    s->show();
    s->cmdF12->setEnabled(true);
    QCoreApplication::processEvents();
}

void StartMailAnalysisLauncher() { StartCampaignLauncher(mailLauncherKind()); }
void StartDmAnalysisLauncher() { StartCampaignLauncher(dmLauncherKind()); }

} // namespace workbooks
