#include "workbooks/pointlauncherform.h"
#include "workbooks/launcher.h"

#include "common/context.h"
#include "common/dates.h"
#include "common/files.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/inputcheck.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/textutil.h"
#include "common/widgets.h"
#include "data/pickersform.h"
#include "excel/cells.h"
#include "excel/chartoptions.h"
#include "printing/hardcopy.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"
#include "selection/extraction.h"
#include "common/database.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace workbooks {

namespace {

PointLauncherScreen *g_screen = nullptr;
const QString ScreenMode = QStringLiteral("P1");
const QString Own = QStringLiteral("TAVYP02");

QString dateText(widgets::DateEntry *d) { return QString::number(d->number()); }

} // namespace

PointLauncherScreen *pointLauncherScreen() { return g_screen; }

PointLauncherScreen::PointLauncherScreen() : ConditionLauncherScreen(QStringLiteral("TAVYP02"), QStringLiteral("P1"))
{
    using kit::tw;
    setObjectName(QStringLiteral("FRM_TAVYP021"));
    setWindowTitle(QStringLiteral("(TAVYP021) "));
    resize(760, 700);
    kit::label(this, QStringLiteral("lblTitle"), QStringLiteral("Excel出力パック(ポイント顧客分析）"), QRect(16, 8, 500, 24));

    QGroupBox *cond = kit::frame(this, QStringLiteral("fraCond"), QStringLiteral("抽出条件"), QRect(16, 40, 728, 300));
    QGroupBox *last = kit::frame(cond, QStringLiteral("fraLast"), QStringLiteral("最終来店日"), QRect(12, 22, 704, 96));
    imdPinRai_F = kit::date(last, QStringLiteral("imdPinRai_F"), QRect(12, 24, 120, 26));
    kit::label(last, QStringLiteral("lblKara"), QStringLiteral("～"), QRect(138, 28, 20, 20));
    imdPinRai_T = kit::date(last, QStringLiteral("imdPinRai_T"), QRect(160, 24, 120, 26));
    cmdSetA = kit::button(last, QStringLiteral("cmdSetA"), QStringLiteral("当月"), QRect(292, 22, 76, 30));
    cmdSetA1 = kit::button(last, QStringLiteral("cmdSetA1"), QStringLiteral("前月"), QRect(372, 22, 76, 30));
    cmdSetB = kit::button(last, QStringLiteral("cmdSetB"), QStringLiteral("前2ヵ月"), QRect(452, 22, 76, 30));
    cmdSetD = kit::button(last, QStringLiteral("cmdSetD"), QStringLiteral("前6ヵ月"), QRect(532, 22, 76, 30));
    cmdSetC = kit::button(last, QStringLiteral("cmdSetC"), QStringLiteral("前１年"), QRect(612, 22, 76, 30));
    kit::label(last, QStringLiteral("lblAto"), QStringLiteral("上記の後日付に"), QRect(12, 62, 110, 20));
    txtPinRai_X = kit::input(last, QStringLiteral("txtPinRai_X"), 3, QRect(124, 58, 44, 26));
    updPinRai = new widgets::UpDown(last);
    updPinRai->setObjectName(QStringLiteral("updPinRai"));
    updPinRai->setGeometry(170, 58, 18, 26);
    updPinRai->setBuddy(txtPinRai_X);
    updPinRai->setRange(0, 120);
    sldPinRai = new QSlider(Qt::Horizontal, last);
    sldPinRai->setObjectName(QStringLiteral("sldPinRai"));
    sldPinRai->setGeometry(196, 60, 200, 24);
    sldPinRai->setRange(0, 36);
    kit::label(last, QStringLiteral("lblKagetu"), QStringLiteral("ヵ月後の"), QRect(404, 62, 70, 20));
    cmdPinRai = kit::button(last, QStringLiteral("cmdPinRai"), QStringLiteral("日付設定"), QRect(476, 56, 90, 30));
    kit::label(cond, QStringLiteral("lblHint"),
               QStringLiteral("通常は上記来店日の範囲指定のみですが、たとえば女性だけに絞り込んで分析を行いたい場合等は下記で詳細条件を設定できます。"),
               QRect(12, 122, 704, 36))
        ->setWordWrap(true);
    cmdNew = kit::button(cond, QStringLiteral("cmdNew"), QStringLiteral("設    定"), QRect(12, 162, 140, 30));
    cmdMae = kit::button(cond, QStringLiteral("cmdMae"), QStringLiteral("前条件に戻す"), QRect(12, 196, 140, 30));
    cmdDM = kit::button(cond, QStringLiteral("cmdDM"), QStringLiteral("ＤＭ設定から取得"), QRect(12, 230, 140, 30));
    cmdEL = kit::button(cond, QStringLiteral("cmdEL"), QStringLiteral("メール設定から取得"), QRect(12, 264, 140, 30));
    List1 = kit::list(cond, QStringLiteral("List1"), QRect(160, 162, 556, 130));

    picHelp2 = kit::label(this, QStringLiteral("picHelp2"), QStringLiteral("F4キーでカレンダーから入力できます"),
                          QRect(420, 12, 320, 22));
    picHelp2->hide();

    QGroupBox *rep = kit::frame(this, QStringLiteral("fraReport"), QStringLiteral("該当帳票"), QRect(16, 346, 728, 150));
    int y = 22;
    for (const LauncherReport &r : pointLauncherReports()) {
        optPrnSybt[r.index] = kit::option(rep, QStringLiteral("optPrnSybt_%1").arg(r.index), r.caption, QRect(16, y, 320, 22));
        y += 24;
    }
    QGroupBox *zero = kit::frame(rep, QStringLiteral("fraZero"), QString(), QRect(360, 60, 350, 80));
    optPrnSybt_A = kit::option(zero, QStringLiteral("optPrnSybt_A"), QStringLiteral("購買額0の日付は印刷しない"), QRect(12, 14, 320, 24));
    optPrnSybT_B = kit::option(zero, QStringLiteral("optPrnSybT_B"), QStringLiteral("購買額0の日も印刷する"), QRect(12, 44, 320, 24));
    kit::optionSet(this, {optPrnSybt_A, optPrnSybT_B});
    optPrnSybt_A->setChecked(true);

    QGroupBox *out = kit::frame(this, QStringLiteral("fraOut"), QString(), QRect(16, 502, 728, 136));
    kit::label(out, QStringLiteral("lblOut"),
               QStringLiteral("出力するExcelブック名(フォルダを指定しない場合はマイドキュメントに作成されます）"),
               QRect(12, 10, 704, 20));
    txtOtFname = kit::input(out, QStringLiteral("txtOtFname"), 255, QRect(12, 34, 600, 26));
    cmdF9 = kit::button(out, QStringLiteral("cmdF9"), QStringLiteral("F9:参照"), QRect(620, 32, 96, 30));
    chkAddFuka = kit::check(out, QStringLiteral("chkAddFuka"), QStringLiteral("出力ブック名に帳票名を付加する。"), QRect(12, 68, 600, 24));
    chkNama = kit::check(out, QStringLiteral("chkNama"),
                         QStringLiteral("抽出条件シートに対象データを出力する（ここをチェックすると速度は低下します）"),
                         QRect(12, 98, 704, 24));

    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:Excel出力"), QRect(496, 648, 120, 36));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:前画面"), QRect(624, 648, 120, 36));
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(452, 650, 32, 32));

    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F9, cmdF9);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);

    auto g = [](auto fn) { return [fn] { tav::guarded(fn); }; };
    auto preset = [this](int months) {
        const Period p = SP_DefaultPeriod(int16_t(months));
        SP_SetNumberText(imdPinRai_F, p.from);
        SP_SetNumberText(imdPinRai_T, p.to);
    };
    connect(cmdSetA, &QPushButton::clicked, this, [preset] { preset(0); });
    connect(cmdSetA1, &QPushButton::clicked, this, [preset] { preset(-1); });
    connect(cmdSetB, &QPushButton::clicked, this, [preset] { preset(-2); });
    connect(cmdSetD, &QPushButton::clicked, this, [preset] { preset(-6); });
    connect(cmdSetC, &QPushButton::clicked, this, [preset] { preset(-12); });
    connect(cmdPinRai, &QPushButton::clicked, this, g([this] { SP_EndDateFromMonths(imdPinRai_T, imdPinRai_F, txtPinRai_X); }));
    for (widgets::DateEntry *d : {imdPinRai_F, imdPinRai_T}) {
        connect(d, &widgets::DateEntry::numberChanged, this, [this] {
            selection::SP_MarkConditionsChanged();
            SP_PointLauncherApplyLastVisitRange();
        });
        d->installEventFilter(this);
    }
    connect(sldPinRai, &QSlider::valueChanged, this, [this](int v) {
        if (SP_ToInt(txtPinRai_X->text()) != v)
            txtPinRai_X->setText(QString::number(v));
    });
    connect(txtPinRai_X, &QLineEdit::textChanged, this, [this](const QString &t) {
        const QSignalBlocker b(sldPinRai);
        sldPinRai->setValue(SP_ToInt(t));
    });
    for (const LauncherReport &r : pointLauncherReports())
        connect(optPrnSybt[r.index], &QRadioButton::toggled, this, [this] { SP_PointLauncherEnableZeroDayOption(); });

    wireConditionButtons();
    connect(cmdF9, &QPushButton::clicked, this, g([this] { chooseWorkbookFile(txtOtFname); }));
    connect(cmdF12, &QPushButton::clicked, this, g([this] { SP_RunPointCustomerLauncher(); }));
    connect(cmdEsc, &QPushButton::clicked, this, g([this] {
        tav::SP_ExitProgram([this] {
            SP_PointLauncherSaveSettings();
            SP_CloseDatabases();
            hide();
        });
    }));
}

bool PointLauncherScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imdPinRai_F || watched == imdPinRai_T) {
        if (event->type() == QEvent::FocusIn)
            picHelp2->show();
        else if (event->type() == QEvent::FocusOut)
            picHelp2->hide();
    }
    return QWidget::eventFilter(watched, event);
}

int PointLauncherScreen::selectedReport() const
{
    for (int i = 1; i <= 10; ++i)
        if (optPrnSybt[i] && optPrnSybt[i]->isChecked())
            return i;
    return 0;
}

void PointLauncherScreen::SP_PointLauncherApplyLastVisitRange()
{
    conditions = withLastVisitRange(conditions, dateText(imdPinRai_F), dateText(imdPinRai_T), txtPinRai_X->text());
    selection::SP_RunConditionScreen(QStringLiteral("SR"), ScreenMode, conditions);
    SP_PointLauncherRefreshConditionList();
}

void PointLauncherScreen::SP_PointLauncherRefreshConditionList()
{
    refreshConditionList();
}

selection::ConditionRecord PointLauncherScreen::withOwnItems(const selection::ConditionRecord &r)
{
    return withLastVisitRange(r, dateText(imdPinRai_F), dateText(imdPinRai_T), txtPinRai_X->text());
}

void PointLauncherScreen::SP_PointLauncherEnableZeroDayOption()
{
    const bool on = selectedReport() == 4;
    optPrnSybt_A->setEnabled(on);
    optPrnSybT_B->setEnabled(on);
}

QString PointLauncherScreen::SP_PointLauncherCheckInput()
{
    auto fail = [](QWidget *w, const QString &m) {
        msgbox::show(m, msgbox::Icon::Critical);
        w->setFocus();
        return QStringLiteral("NG");
    };
    if (imdPinRai_F->number() == 0)
        return fail(imdPinRai_F, QStringLiteral("省略できません"));
    if (imdPinRai_T->number() == 0)
        return fail(imdPinRai_T, QStringLiteral("省略できません"));
    if (!SP_CheckRange(dateText(imdPinRai_F), dateText(imdPinRai_T)).isEmpty())
        return fail(imdPinRai_F, QStringLiteral("範囲の指定が間違っています。"));
    return QStringLiteral("OK");
}

void PointLauncherScreen::SP_PointLauncherLoadSettings()
{
    const std::optional<PointLauncherSettings> s = readPointLauncherSettings(launcherSettingsPath(Own));
    if (!s)
        return;
    txtOtFname->setText(s->outputBook);
    dialogFolder = SP_SplitPath(s->outputBook).folder;
    storedReport = s->reportNumber;
    const int report = SP_ToInt(s->reportNumber);
    if (report >= 1 && report <= 10 && optPrnSybt[report])
        optPrnSybt[report]->setChecked(true);
    (s->zeroDay == QLatin1String("1") ? optPrnSybt_A : optPrnSybT_B)->setChecked(true);
    chkNama->setChecked(s->rawData == QLatin1String("1"));
    chkAddFuka->setChecked(s->addReportName == QLatin1String("1"));
    {
        const QSignalBlocker bf(imdPinRai_F), bt(imdPinRai_T);
        SP_SetNumberText(imdPinRai_F, s->visitFrom);
        SP_SetNumberText(imdPinRai_T, s->visitTo);
    }
    txtPinRai_X->setText(s->months);
    conditions = selection::SP_ReadConditionFile(conditionPath(), ScreenMode);
    SP_PointLauncherApplyLastVisitRange();
    lastDm = s->lastDm;
    lastMail = s->lastMail;
    if (imdPinRai_F->number() == 0)
        SP_SetNumberText(imdPinRai_F, QStringLiteral("20000101"));
    if (imdPinRai_T->number() == 0)
        SP_SetNumberText(imdPinRai_T, QStringLiteral("20300101"));
}

void PointLauncherScreen::SP_PointLauncherSaveSettings()
{
    PointLauncherSettings s;
    const int report = selectedReport();
    s.reportNumber = report ? QStringLiteral("%1").arg(report, 2, 10, QLatin1Char('0')) : storedReport;
    s.visitFrom = dateText(imdPinRai_F);
    s.visitTo = dateText(imdPinRai_T);
    s.months = txtPinRai_X->text();
    s.zeroDay = optPrnSybt_A->isChecked() ? QStringLiteral("1") : QStringLiteral("2");
    s.rawData = chkNama->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    s.addReportName = chkAddFuka->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    s.outputBook = txtOtFname->text();
    s.lastDm = lastDm;
    s.lastMail = lastMail;
    writePointLauncherSettings(launcherSettingsPath(Own), s);
    selection::SP_WriteConditionFile(conditionPath(), conditions);
}

void PointLauncherScreen::SP_RunPointCustomerLauncher()
{
    if (SP_PointLauncherCheckInput() != QLatin1String("OK"))
        return;
    if (excel::SP_CheckOutputBookName(txtOtFname) != QLatin1String("OK"))
        return;
    if (selectedReport() != 0) {
        const excel::ChartOptionOffer offer{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")};
        if (excel::SP_ShowChartOptions(offer) == QLatin1String("CAN"))
            return;
    }
    StartExcelWriter(QStringLiteral("EXC"));
}

void PointLauncherScreen::StartExcelWriter(const QString &device)
{
    Q_UNUSED(device);
    if (!extractMembers())
        return;
    handOverToWriter(
        pointLauncherReports(), selectedReport(), txtOtFname->text(), chkAddFuka->isChecked(), chkNama->isChecked(),
        [this](tav::JobRequestRecord &r) {
            r.setField(13, optPrnSybt_A->isChecked() ? QStringLiteral("1") : QStringLiteral("2"));
        },
        [this] { SP_PointLauncherSaveSettings(); });
}

void SP_PointLauncherMain()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto *s = new PointLauncherScreen();
    g_screen = s;
    s->openLauncher(s->cmdF12, [s] {
        s->SP_PointLauncherLoadSettings();
        s->SP_PointLauncherEnableZeroDayOption();
    });
}

} // namespace workbooks
