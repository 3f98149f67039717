#include "reports/pointoptionsform.h"

#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/textutil.h"
#include "common/widgets.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace reports {

using kit::tw;

namespace {
PointOptionsScreen *g_screen = nullptr;
}

PointOptionsScreen::PointOptionsScreen() : OptionScreen(QStringLiteral("TAVP020"), QStringLiteral("P1"))
{
    setObjectName(QStringLiteral("FRM_TAVP0201"));
    setWindowTitle(QStringLiteral("(TAVP0201) "));
    setFixedSize(tw(0, 0, 11400, 9900).size());

    QGroupBox *period = kit::frame(this, QStringLiteral("fraPinRai"), QStringLiteral("最終来店日"), tw(120, 660, 11160, 1680));
    imdPinRai_F = kit::date(period, QStringLiteral("imdPinRai_F"), tw(240, 360, 2400, 390));
    kit::label(period, QStringLiteral("lblKara"), QStringLiteral("～"), tw(2700, 390, 300, 330));
    imdPinRai_T = kit::date(period, QStringLiteral("imdPinRai_T"), tw(3060, 360, 2400, 390));
    for (widgets::DateEntry *d : {imdPinRai_F, imdPinRai_T})
        d->setDisplayForm(widgets::DateForm::Kanji);
    const QStringList presets = {QStringLiteral("当月"), QStringLiteral("前月"), QStringLiteral("前2ヵ月"),
                                 QStringLiteral("前6ヵ月"), QStringLiteral("前１年")};
    const char *const names[] = {"cmdSetA", "cmdSetA1", "cmdSetB", "cmdSetD", "cmdSetC"};
    const int offsets[] = {0, -1, -2, -6, -12};
    QPushButton **buttons[] = {&cmdSetA, &cmdSetA1, &cmdSetB, &cmdSetD, &cmdSetC};
    for (int i = 0; i < 5; ++i) {
        *buttons[i] = kit::button(period, QString::fromLatin1(names[i]), presets[i], tw(5700 + i * 1080, 330, 1020, 450));
        const int n = offsets[i];
        connect(*buttons[i], &QPushButton::clicked, this, [this, n] {
            const Period p = SP_DefaultPeriod(qint16(n));
            imdPinRai_F->setNumber(p.from.toInt());
            imdPinRai_T->setNumber(p.to.toInt());
        });
    }
    kit::label(period, QStringLiteral("lblAto"), QStringLiteral("上記の後日付に"), tw(240, 1020, 1800, 330));
    txtPinRai_X = kit::input(period, QStringLiteral("txtPinRai_X"), 2, tw(2040, 990, 540, 390), widgets::MaskedText::Kind::DigitsOnly);
    updPinRai = new widgets::UpDown(period);
    updPinRai->setObjectName(QStringLiteral("updPinRai"));
    updPinRai->setGeometry(tw(2580, 990, 270, 390));
    updPinRai->setBuddy(txtPinRai_X);
    updPinRai->setRange(1, 99);
    sldPinRai = new QSlider(Qt::Horizontal, period);
    sldPinRai->setObjectName(QStringLiteral("sldPinRai"));
    sldPinRai->setGeometry(tw(3000, 990, 4200, 390));
    sldPinRai->setRange(1, 99);
    kit::label(period, QStringLiteral("lblGo"), QStringLiteral("ヵ月後の"), tw(7320, 1020, 1080, 330));
    cmdPinRai = kit::button(period, QStringLiteral("cmdPinRai"), QStringLiteral("日付設定"), tw(8460, 960, 1500, 450));

    auto *hint = kit::label(this, QStringLiteral("Label1"),
                            QStringLiteral("通常は上記来店日の範囲指定のみですが、たとえば女性だけに絞り込んで分析を行いたい場合等は"
                                           "下記で詳細条件を設定できます。"),
                            tw(120, 2400, 11160, 600));
    hint->setWordWrap(true);

    buildCommon(QStringLiteral("印刷指定(ポイント顧客分析）"), tw(120, 3000, 11160, 2760));

    QGroupBox *kind = kit::frame(this, QStringLiteral("fraPrnSybt"), QStringLiteral("該当帳票"), tw(120, 5820, 11160, 1980));
    const QStringList reports = {QStringLiteral("ポイント顧客月別一覧"), QStringLiteral("ポイント顧客曜日別一覧"),
                                 QStringLiteral("ポイント顧客日別一覧"), QStringLiteral("ポイント顧客時間帯別一覧"),
                                 QStringLiteral("ポイント年代別一覧")};
    const QRect places[] = {tw(240, 360, 3300, 360), tw(240, 840, 3300, 360), tw(240, 1320, 3300, 360),
                            tw(7500, 360, 3300, 360), tw(7500, 840, 3300, 360)};
    for (int i = 2; i <= 6; ++i) {
        optPrnSybt[i] = kit::option(kind, QStringLiteral("optPrnSybt_%1").arg(i), reports[i - 2], places[i - 2]);
        connect(optPrnSybt[i], &QRadioButton::clicked, this, [this] { updateZeroDayOptions(); });
    }
    // the pair of day options beside the day report, in a group of their own
    auto *days = new QWidget(kind);
    days->setGeometry(tw(3600, 1080, 3840, 840));
    optPrnSybt_A = kit::option(days, QStringLiteral("optPrnSybt_A"), QStringLiteral("購買額0の日付は印刷しない"), tw(0, 0, 3840, 360));
    optPrnSybT_B = kit::option(days, QStringLiteral("optPrnSybT_B"), QStringLiteral("購買額0の日も印刷する"), tw(0, 420, 3840, 360));
    kit::optionSet(this, {optPrnSybt_A, optPrnSybT_B});
    chkKani = kit::check(this, QStringLiteral("chkKani"),
                         QStringLiteral("|　によるインクセーブグラフで印刷 (チェックしない場合は横棒グラフ）"),
                         tw(240, 7860, 9000, 360));

    for (widgets::DateEntry *d : {imdPinRai_F, imdPinRai_T})
        connect(d, &widgets::DateEntry::numberChanged, this, [this] {
            selection::SP_MarkConditionsChanged();
            setPeriodConditions();
        });
    connect(cmdPinRai, &QPushButton::clicked, this,
            [this] { tav::guarded([this] { SP_EndDateFromMonths(imdPinRai_T, imdPinRai_F, txtPinRai_X); }); });
    connect(sldPinRai, &QSlider::actionTriggered, this, [this] {
        txtPinRai_X->setText(QString::number(sldPinRai->sliderPosition()));
    });
    connect(txtPinRai_X, &QLineEdit::textChanged, this, [this](const QString &t) {
        const int n = SP_ToInt(t);
        if (n >= 1 && n <= 99) // other values leave the slider where it is
            sldPinRai->setValue(n);
    });
    check = [this] { return validate(); };
    adjustCampaignConditions = [this](const selection::ConditionRecord &c) {
        return withPeriod(c, imdPinRai_F->number(), imdPinRai_T->number(), txtPinRai_X->text());
    };
}

PointAnalysisChoices PointOptionsScreen::choices() const
{
    PointAnalysisChoices c;
    c.report = 0;
    for (int i = 2; i <= 6; ++i)
        if (optPrnSybt[i]->isChecked())
            c.report = i;
    c.skipZeroDays = optPrnSybt_A->isChecked();
    c.from = imdPinRai_F->number();
    c.to = imdPinRai_T->number();
    c.months = txtPinRai_X->text();
    return c;
}

void PointOptionsScreen::setChoices(const PointAnalysisChoices &c)
{
    if (c.report >= 2 && c.report <= 6)
        optPrnSybt[c.report]->setChecked(true);
    (c.skipZeroDays ? optPrnSybt_A : optPrnSybT_B)->setChecked(true);
    txtPinRai_X->setText(c.months);
    imdPinRai_F->setNumber(c.from);
    imdPinRai_T->setNumber(c.to);
    updateZeroDayOptions();
}

void PointOptionsScreen::updateZeroDayOptions()
{
    const bool day = optPrnSybt[4]->isChecked();
    optPrnSybt_A->setEnabled(day);
    optPrnSybT_B->setEnabled(day);
}

void PointOptionsScreen::setPeriodConditions()
{
    conditions = withPeriod(conditions, imdPinRai_F->number(), imdPinRai_T->number(), txtPinRai_X->text());
    selection::SP_RunConditionScreen(QStringLiteral("SR"), QStringLiteral("P1"), conditions);
    showConditions();
}

bool PointOptionsScreen::validate()
{
    const PeriodCheck r = SP_PointAnalysisValidate(imdPinRai_F->number(), imdPinRai_T->number());
    if (r.status == QLatin1String("OK"))
        return true;
    msgbox::show(r.message, msgbox::Icon::Critical);
    widgets::DateEntry *field = r.field == PeriodCheck::Field::To ? imdPinRai_T : imdPinRai_F;
    if (field->isEnabled() && field->isVisible())
        field->setFocus();
    return false;
}

void PointOptionsScreen::saveSettings()
{
    SP_PointAnalysisSaveSettings(workFile(".PRM"), choices());
    selection::SP_WriteConditionFile(workFile(".KQX"), conditions);
    tav::SP_SaveGraphMode(chkKani->isChecked() ? QStringLiteral("KN") : QStringLiteral("BO"));
}

void PointOptionsScreen::run(const QString &device)
{
    conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), QStringLiteral("P1"), conditions);
    handOver(SP_PointAnalysisRun(SP_Db(), device, choices(), conditions));
}

void SP_StartPointAnalysis()
{
    auto *s = new PointOptionsScreen();
    g_screen = s;
    s->start([s] {
        const PointAnalysisChoices c = SP_PointAnalysisLoadSettings(s->workFile(".PRM"));
        s->conditions = selection::SP_ReadConditionFile(s->workFile(".KQX"), QStringLiteral("P1"));
        s->setChoices(c);
        s->setPeriodConditions();
        s->chkKani->setChecked(tav::ctx().settings.graphMode == QLatin1String("KN"));
    });
}

PointOptionsScreen *pointOptionsScreen() { return g_screen; }

} // namespace reports
