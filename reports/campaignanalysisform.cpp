/*
 * Builds the option screen for DM or mail analysis and carries a report request from the input
 * fields to a separate print program. Stored inputs are shown first, then preview and print
 * validate them and call run(), which writes the job request, saves the inputs, starts the print
 * program and ends this one by throwing EndProgram. The campaign kind fixed at construction
 * decides the texts, the database lookups and the list pickers. The report number shown at load is
 * remembered, so that saving without a chosen option can fall back on it.
 */
#include "reports/campaignanalysisform.h"

#include "common/context.h"
#include "common/database.h"
#include "common/endprogram.h"
#include "common/focus.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/inputcheck.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/settings.h"
#include "common/switching.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "data/pickersform.h"
#include "data/records.h"
#include "printing/hardcopy.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace reports {

using kit::tw;
using widgets::MaskedText;

namespace {

// Handlers run inside tav::guarded because run() ends by throwing EndProgram, and Qt does not
// support exceptions that escape from a slot. Using the button as context drops the connection
// when it is destroyed.
void on(QPushButton *b, const std::function<void()> &fn)
{
    QObject::connect(b, &QPushButton::clicked, b, [fn] { tav::guarded(fn); });
}

// A disabled field takes the application's tooltip base colour, so it stands out from the white
// fields that accept input.
void setFieldBackground(QWidget *field, bool enabled)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Base, enabled ? QColor(Qt::white) : QApplication::palette().color(QPalette::ToolTipBase));
    field->setPalette(p);
}

} // namespace

// Lays out the widgets first and connects the signals afterwards. The object names of the two
// number fields come from the name table, and validate() finds the fields again by these names.
CampaignAnalysisScreen::CampaignAnalysisScreen(CampaignKind kind) : m_kind(kind)
{
    const AnalysisScreenNames &n = analysisScreenNames(kind);
    setObjectName(n.form);
    setWindowTitle(n.caption);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(tw(0, 0, 10200, 8400).size());

    auto *heading = kit::label(this, QStringLiteral("Label6"), n.heading, tw(300, 150, 6000, 400));
    QFont big = heading->font();
    big.setPointSize(big.pointSize() + 4);
    heading->setFont(big);

    auto *range = kit::frame(this, QStringLiteral("fraRange"), n.rangeFrame, tw(300, 700, 9600, 2900));
    kit::label(range, QString(), n.numberLabel, tw(200, 450, 1300, 330));
    txtFirst = kit::input(range, n.firstField, 5, tw(1500, 420, 900, 360), MaskedText::Kind::DigitsOnly);
    kit::label(range, QString(), QStringLiteral("から"), tw(2450, 450, 500, 330));
    lblFrmmemo = kit::label(range, QStringLiteral("lblFrmmemo"), QString(), tw(3000, 450, 3600, 330));
    Command3 = kit::button(range, QStringLiteral("Command3"), QStringLiteral("最初から"), tw(6700, 400, 1200, 400));
    Command4 = kit::button(range, QStringLiteral("Command4"), QStringLiteral("最新を"), tw(7950, 400, 1200, 400));
    cmdF2 = kit::button(range, QStringLiteral("cmdF2"), QStringLiteral("F2:一覧表示"), tw(1500, 850, 1700, 400));
    kit::label(range, QString(), QStringLiteral("索引リストからの選択"), tw(3300, 900, 2800, 330));

    kit::label(range, QString(), n.numberLabel, tw(200, 1450, 1300, 330));
    txtLast = kit::input(range, n.lastField, 5, tw(1500, 1420, 900, 360), MaskedText::Kind::DigitsOnly);
    kit::label(range, QString(), QStringLiteral("まで"), tw(2450, 1450, 500, 330));
    lblFrmmemoA = kit::label(range, QStringLiteral("lblFrmmemoA"), QString(), tw(3000, 1450, 3600, 330));
    Command1 = kit::button(range, QStringLiteral("Command1"), QStringLiteral("からと同じ"), tw(6700, 1400, 1200, 400));
    Command2 = kit::button(range, QStringLiteral("Command2"), QStringLiteral("最後まで"), tw(7950, 1400, 1200, 400));
    cmdF3 = kit::button(range, QStringLiteral("cmdF3"), QStringLiteral("F3:一覧表示"), tw(1500, 1850, 1700, 400));
    kit::label(range, QString(), QStringLiteral("索引リストからの選択"), tw(3300, 1900, 2800, 330));

    kit::label(range, QString(), QStringLiteral("一覧の順"), tw(200, 2400, 1300, 330));
    txtJyunb = kit::input(range, QStringLiteral("txtJyunb"), 1, tw(1500, 2370, 400, 360), MaskedText::Kind::DigitsOnly);
    lbl1Jyunb = kit::label(range, QStringLiteral("lbl1Jyunb"), QStringLiteral("1:先頭から"), tw(2000, 2400, 1300, 330));
    lbl2Jyunb = kit::label(range, QStringLiteral("lbl2Jyunb"), QStringLiteral("2:指定番号以降"), tw(3350, 2400, 1700, 330));
    picHELP1 = kit::label(range, QStringLiteral("picHELP1"), QStringLiteral("内の言葉をｸﾘｯｸするとその値を入力できます"),
                          tw(5100, 2400, 4400, 330));
    picHELP1->hide();
    for (QLabel *l : {lbl1Jyunb, lbl2Jyunb})
        l->setCursor(Qt::PointingHandCursor);
    kit::choiceLabels(txtJyunb, picHELP1, {{lbl1Jyunb, QStringLiteral("1")}, {lbl2Jyunb, QStringLiteral("2")}});
    // Both ends of the range are padded to five digits on leaving the field, so 42 becomes 00042.
    kit::zeroPaddedOnLeave(txtFirst, 5);
    kit::zeroPaddedOnLeave(txtLast, 5);

    auto *reports = kit::frame(this, QStringLiteral("fraReport"), QStringLiteral("該当帳票"), tw(300, 3750, 9600, 2800));
    // Option i stands for report i + 7. The 550 step puts report 8 at 950 and report 9 at 1500,
    // level with the months and days fields that belong to them.
    for (int i = 0; i < 4; ++i)
        optPrnSybt[i] = kit::option(reports, QStringLiteral("optPrnSybt_%1").arg(i + 7), n.reportCaptions[i],
                                    tw(300, 400 + i * 550, 4300, 360));
    kit::label(reports, QString(), QStringLiteral("有効期間"), tw(4700, 980, 1000, 330));
    txtYum = kit::input(reports, QStringLiteral("txtYum"), 2, tw(5750, 950, 600, 360), MaskedText::Kind::DigitsOnly);
    updYum = new widgets::UpDown(reports);
    updYum->setObjectName(QStringLiteral("updYum"));
    updYum->setGeometry(tw(6380, 950, 300, 360));
    updYum->setBuddy(txtYum);
    updYum->setRange(1, 99);
    kit::label(reports, QString(), QStringLiteral("ヵ月"), tw(6750, 980, 700, 330));
    kit::label(reports, QString(), QStringLiteral("前後"), tw(4700, 1530, 1000, 330));
    txtZeg = kit::input(reports, QStringLiteral("txtZeg"), 3, tw(5750, 1500, 600, 360), MaskedText::Kind::DigitsOnly);
    UpdZEG = new widgets::UpDown(reports);
    UpdZEG->setObjectName(QStringLiteral("UpdZEG"));
    UpdZEG->setGeometry(tw(6380, 1500, 300, 360));
    UpdZEG->setBuddy(txtZeg);
    UpdZEG->setRange(1, 999);
    kit::label(reports, QString(), QStringLiteral("日を印刷"), tw(6750, 1530, 1200, 330));
    chkKani = kit::check(reports, QStringLiteral("chkKani"),
                         QStringLiteral("|　によるインクセーブグラフで印刷 (チェックしない場合は横棒グラフ）"),
                         tw(700, 2380, 8700, 330));

    cmdF7 = kit::button(this, QStringLiteral("cmdF7"), QStringLiteral("F7:印刷プレビュー"), tw(300, 6800, 2300, 500));
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:印 刷"), tw(2750, 6800, 2300, 500));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), tw(7600, 6800, 2300, 500));
    auto *stb = kit::label(this, QStringLiteral("stb_Guaid"), QString(), tw(0, 8040, 10200, 330));
    stb->setFrameShape(QFrame::Panel);
    stb->setFrameShadow(QFrame::Sunken);
    auto tick = [stb] { stb->setText(QDateTime::currentDateTime().toString(QStringLiteral(" yyyy/MM/dd  HH:mm"))); };
    // Shows the time at once, as the timer first fires after 30 seconds.
    tick();
    auto *clock = new QTimer(this);
    connect(clock, &QTimer::timeout, stb, tick);
    clock->start(30000);
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, tw(9300, 120, 500, 500));

    int tab = 0;
    // The tab index follows this list: first number 0, last number 1, order 2, months 3, days 4.
    for (MaskedText *t : {txtFirst, txtLast, txtJyunb, txtYum, txtZeg}) {
        t->setProperty("tag", QStringLiteral("IN"));
        t->setProperty("tabIndex", tab++);
        t->setAutoTab(true);
    }
    for (QLabel *memo : {lblFrmmemo, lblFrmmemoA}) {
        memo->setFrameShape(QFrame::Panel);
        memo->setFrameShadow(QFrame::Sunken);
    }
    // Any change to a number clears its memo, so a memo never stays beside a changed number. Code
    // that sets both must therefore set the number first and the memo after it; the other way
    // round, the new memo would be wiped.
    connect(txtFirst, &QLineEdit::textChanged, lblFrmmemo, [this] { lblFrmmemo->clear(); });
    connect(txtLast, &QLineEdit::textChanged, lblFrmmemoA, [this] { lblFrmmemoA->clear(); });
    // Switching from one option to another emits toggled for both buttons, so enableFields() may
    // run twice; it works from the current state, so repeating it does no harm.
    for (QRadioButton *o : optPrnSybt)
        connect(o, &QRadioButton::toggled, this, [this] { enableFields(); });

    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F2, cmdF2);
    keys->bind(Qt::Key_F3, cmdF3);
    keys->bind(Qt::Key_F7, cmdF7);
    keys->bind(Qt::Key_F12, cmdF12);
    // Escape has no direct binding like the function keys; it is passed on to cmdEsc, so key and
    // button share one exit path.
    keys->handler = [this](QKeyEvent *e) {
        if (e->key() == Qt::Key_Escape) {
            widgets::pressFunctionButton(cmdEsc);
            return true;
        }
        return false;
    };

    on(Command3, [this] {
        txtFirst->setText(QStringLiteral("00001"));
        lblFrmmemo->setText(memoOf(txtFirst->text()));
    });
    // Sets both ends to the newest number, which narrows the range to a single campaign. The memo
    // comes with the same lookup, so memoOf() is not needed.
    on(Command4, [this] {
        const LatestNumber latest = m_kind == CampaignKind::DirectMail ? SP_GetLatestDmNumber(SP_Db())
                                                                       : SP_GetLatestMailNumber(SP_Db());
        txtFirst->setText(latest.number);
        txtLast->setText(latest.number);
        lblFrmmemo->setText(latest.memo);
        lblFrmmemoA->setText(latest.memo);
    });
    on(Command1, [this] {
        txtLast->setText(txtFirst->text());
        lblFrmmemoA->setText(memoOf(txtLast->text()));
    });
    // 99999 is the highest number the five-digit field can hold, so it leaves the range open at
    // the top. No memo is looked up for it.
    on(Command2, [this] { txtLast->setText(QStringLiteral("99999")); });
    on(cmdF2, [this] { pickFirst(); });
    on(cmdF3, [this] { pickLast(); });
    on(cmdF7, [this] { preview(); });
    on(cmdF12, [this] { print(); });
    on(cmdEsc, [this] { exitProgram(); });
}

QString CampaignAnalysisScreen::memoOf(const QString &number) const
{
    const LookupResult r = m_kind == CampaignKind::DirectMail ? SP_LookupDmMemo(SP_Db(), number)
                                                              : SP_LookupMailMemo(SP_Db(), number);
    return SP_TrimAll(r.text);
}

AnalysisInputs CampaignAnalysisScreen::inputs() const
{
    AnalysisInputs in;
    // The struct defaults to report 10, so it is reset to 0 here to tell "no option chosen" from a
    // real choice.
    in.report = 0;
    for (int i = 0; i < 4; ++i)
        if (optPrnSybt[i]->isChecked()) {
            in.report = i + 7;
            break;
        }
    in.first = txtFirst->text();
    in.order = txtJyunb->text();
    in.last = txtLast->text();
    in.months = txtYum->text();
    in.days = txtZeg->text();
    return in;
}

void CampaignAnalysisScreen::showInputs(const AnalysisInputs &in)
{
    // Kept even when it matches no option, because saveSettings() falls back on it.
    m_storedReport = in.report;
    if (in.report >= 7 && in.report <= 10)
        optPrnSybt[in.report - 7]->setChecked(true);
    txtFirst->setText(in.first);
    txtJyunb->setText(in.order);
    txtLast->setText(in.last);
    txtYum->setText(in.months);
    txtZeg->setText(in.days);
    // The memos are filled after both numbers, since setting a number clears its memo.
    lblFrmmemo->setText(memoOf(in.first));
    lblFrmmemoA->setText(memoOf(in.last));
    // The graph mode comes from the common settings, not from the inputs of this screen.
    chkKani->setChecked(tav::ctx().settings.graphMode == QLatin1String("KN"));
    // Needed in addition to the toggled signal, which is not sent when the stored report selects
    // no option or one that is already checked.
    enableFields();
}

// Report 8 (index 1) opens the months field and report 9 (index 2) the days field together with
// the graph check box. Disabled fields keep their text, and inputs() still reads it, so both
// values are saved and put into the job request whatever report is chosen.
void CampaignAnalysisScreen::enableFields()
{
    const bool months = optPrnSybt[1]->isChecked(), days = optPrnSybt[2]->isChecked();
    txtYum->setEnabled(months);
    updYum->setEnabled(months);
    setFieldBackground(txtYum, months);
    txtZeg->setEnabled(days);
    UpdZEG->setEnabled(days);
    chkKani->setEnabled(days);
    setFieldBackground(txtZeg, days);
}

void CampaignAnalysisScreen::saveSettings()
{
    AnalysisInputs in = inputs();
    // Without a chosen option the report shown at load is written back rather than 0.
    if (in.report == 0)
        in.report = m_storedReport;
    SP_AnalysisSaveSettings(m_kind, in);
    tav::SP_SaveGraphMode(chkKani->isChecked() ? QStringLiteral("KN") : QStringLiteral("BO"));
}

bool CampaignAnalysisScreen::validate()
{
    const AnalysisCheck c = SP_AnalysisValidate(m_kind, inputs());
    if (c.status == QLatin1String("OK"))
        return true;
    // The field name returned by the check must equal the widget's object name; otherwise the
    // message appears but the focus stays where it was. The focus is set before the message box
    // opens, so the user is back in the faulty field once it closes.
    if (auto *w = findChild<QWidget *>(c.field))
        w->setFocus();
    msgbox::show(c.message, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), this);
    return false;
}

// Starts without a confirmation, unlike print(). The device SCR goes into the job request
// unchanged.
void CampaignAnalysisScreen::preview()
{
    if (validate())
        run(QStringLiteral("SCR"));
}

void CampaignAnalysisScreen::print()
{
    if (!validate())
        return;
    // Only Ok continues. LPT is a placeholder that analysisJob() replaces with the output port
    // from the settings.
    if (msgbox::show(QStringLiteral("印刷してもよろしいですか？"), msgbox::Icon::Question, msgbox::Buttons::OkCancel,
                     QString(), this) == msgbox::Answer::Ok)
        run(QStringLiteral("LPT"));
}

// Opens the list in the order the user chose, beginning from the number in the first field. The
// order is checked beforehand because it becomes the picker's mode; a result of CAN leaves the
// number and memo untouched.
void CampaignAnalysisScreen::pickFirst()
{
    if (SP_CheckSelection(txtJyunb, QStringLiteral("12"), QStringLiteral("NULLNG")) == QLatin1String("NG"))
        return;
    PickerRequest req;
    req.startKey = txtFirst->text();
    req.mode = SP_ToInt(txtJyunb->text());
    const PickerRequest r = m_kind == CampaignKind::DirectMail ? SP_PickFromDmList(req, this) : SP_PickFromMailList(req, this);
    if (r.result == QLatin1String("CAN"))
        return;
    txtFirst->setText(r.chosenKey);
    lblFrmmemo->setText(memoOf(r.chosenKey));
    SP_FocusFirstControl(this);
}

// Starts from the first number, not from the last one, and uses the fixed mode 5, so the order
// field has no influence and is not checked here.
void CampaignAnalysisScreen::pickLast()
{
    PickerRequest req;
    req.startKey = txtFirst->text();
    req.mode = 5;
    const PickerRequest r = m_kind == CampaignKind::DirectMail ? SP_PickFromDmList(req, this) : SP_PickFromMailList(req, this);
    if (r.result == QLatin1String("CAN"))
        return;
    txtLast->setText(r.chosenKey);
    lblFrmmemoA->setText(memoOf(r.chosenKey));
    SP_FocusFirstControl(this);
}

// The order of steps matters. The job request is written before the print program starts, because
// that program takes its range and device from it. Program name, job and settings are read from
// the widgets before unloadForms(), and the databases are closed before the other program is
// launched.
void CampaignAnalysisScreen::run(const QString &device)
{
    hide();
    // Lets the window really disappear before the remaining work blocks the event loop.
    QApplication::processEvents();
    const QString program = SP_AnalysisReportProgram(m_kind, inputs().report);
    tav::JobRequestRecord job = analysisJob(m_kind, inputs(), device);
    tav::WriteJobRequest(job);
    saveSettings();
    ::SP_CloseDatabases();
    tav::unloadForms();
    // The launch token stays, so the print program passes its start check.
    tav::SP_StartProgram(program);
    // Leaves the click handler by exception, so nothing after the call to run() is executed.
    throw EndProgram(QString(), false);
}

// Hands saveSettings() over as a callback; the inputs are not validated on this path, so
// incomplete values may be stored too.
void CampaignAnalysisScreen::exitProgram()
{
    tav::SP_ExitProgram([this] { saveSettings(); });
}

void SP_CampaignAnalysisMain(CampaignKind kind)
{
    auto *screen = new CampaignAnalysisScreen(kind);
    widgets::placeFormOnLoad(screen, true);
    panels::applyPanels(screen);
    // Printing stays disabled until the stored inputs are filled in and the window is shown,
    // because processEvents() below could otherwise deliver an early F12 or click to a
    // half-prepared screen.
    screen->cmdF12->setEnabled(false);
    screen->showInputs(SP_AnalysisLoadSettings(kind));
    QApplication::processEvents();
    screen->show();
    screen->cmdF12->setEnabled(true);
    QApplication::processEvents();
}

} // namespace reports
