/*
 * Builds the option screen, converts between its buttons and a ContentPrintChoices, and connects
 * it to the settings files and the print run. At start the stored choices and conditions are
 * loaded into the screen. A run takes the conditions from the condition screen first and then
 * passes them on with the choices read from the buttons.
 */
#include "reports/contentoptionsform.h"

#include "common/database.h"
#include "common/formkit.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

namespace reports {

using kit::tw;

namespace {
// Null until SP_StartContentAnalysis has made a screen.
ContentOptionsScreen *g_screen = nullptr;
}

ContentOptionsScreen::ContentOptionsScreen() : OptionScreen(QStringLiteral("TAVP010"), QString())
{
    setObjectName(QStringLiteral("FRM_TAVP0101"));
    setWindowTitle(QStringLiteral("(TAVP0101) "));
    setFixedSize(tw(0, 0, 10800, 9300).size());

    QGroupBox *kind = kit::frame(this, QStringLiteral("fraPrnSybt"), QStringLiteral("該当帳票"), tw(120, 660, 5040, 2700));
    const QStringList reports = {QStringLiteral("ポイント顧客一覧"), QStringLiteral("ポイント顧客内容"),
                                 QStringLiteral("ポイント顧客購買履歴"), QStringLiteral("ポイント顧客ＤＭ履歴"),
                                 QStringLiteral("ポイント顧客メール履歴")};
    // Buttons are stored under the number kept in the settings, so slot 0 of the array stays null
    // and the captions are read at i - 1.
    for (int i = 1; i <= 5; ++i)
        optPrnSybt[i] = kit::option(kind, QStringLiteral("optPrnSybt_%1").arg(i), reports[i - 1],
                                    tw(240, 360 + (i - 1) * 450, 2880, 360));
    chk2 = kit::check(kind, QStringLiteral("chk2"), QStringLiteral("2段目印刷"), tw(3240, 360, 1680, 360));
    chk3 = kit::check(kind, QStringLiteral("chk3"), QStringLiteral("3段目印刷"), tw(3240, 780, 1680, 360));
    chk4 = kit::check(kind, QStringLiteral("chk4"), QStringLiteral("4段目印刷"), tw(3240, 1200, 1680, 360));

    QGroupBox *direction = kit::frame(this, QStringLiteral("fraPrnJyun2"), QStringLiteral("印刷順序2"), tw(120, 3480, 5040, 840));
    optSjyun1 = kit::option(direction, QStringLiteral("optSjyun1"), QStringLiteral("昇順"), tw(240, 360, 1500, 360));
    optSjyun2 = kit::option(direction, QStringLiteral("optSjyun2"), QStringLiteral("降順"), tw(1920, 360, 1500, 360));

    QGroupBox *order = kit::frame(this, QStringLiteral("fraPrnJyun1"), QStringLiteral("印刷順序1"), tw(5280, 660, 5400, 3660));
    const QStringList sorts = {QStringLiteral("会員番号"), QStringLiteral("氏名"), QStringLiteral("カナ氏名"),
                               QStringLiteral("郵便番号"), QStringLiteral("住所１"), QStringLiteral("電話１"),
                               QStringLiteral("利用回数"), QStringLiteral("現在ポイント"), QStringLiteral("最終来店日"),
                               QStringLiteral("累計購買高"), QStringLiteral("DM送付回数"), QStringLiteral("最終ＤＭ送付日"),
                               QStringLiteral("メール送信回数"), QStringLiteral("最終メール送信日")};
    // Two columns of seven: button 7 ends the left column at y 3060, button 8 starts the right one
    // at x 2880, y 360.
    for (int i = 1; i <= 14; ++i)
        optPrnJyun[i] = kit::option(order, QStringLiteral("optPrnJyun_%1").arg(i), sorts[i - 1],
                                    tw(240 + ((i - 1) / 7) * 2640, 360 + ((i - 1) % 7) * 450, 2520, 360));

    buildCommon(QStringLiteral("印刷指定(顧客内容）"), tw(120, 4440, 10560, 3300));
    // The clicked signal comes from the user's clicks and not from setChecked, which is why
    // setChoices calls updateRowOptions itself.
    for (int i = 1; i <= 5; ++i)
        connect(optPrnSybt[i], &QRadioButton::clicked, this, [this] { updateRowOptions(); });
    // what the screen starts with before the settings are read
    optPrnSybt[1]->setChecked(true);
    optPrnJyun[1]->setChecked(true);
    optSjyun1->setChecked(true);
}

// Starts from the struct's defaults, so a group without a checked button yields 1. The line boxes
// are read even while disabled, so their ticks are kept and saved when a report other than 1 is
// selected.
ContentPrintChoices ContentOptionsScreen::choices() const
{
    ContentPrintChoices c;
    for (int i = 1; i <= 5; ++i)
        if (optPrnSybt[i]->isChecked())
            c.report = i;
    for (int i = 1; i <= 14; ++i)
        if (optPrnJyun[i]->isChecked())
            c.sort = i;
    c.ascending = optSjyun1->isChecked();
    c.line2 = chk2->isChecked();
    c.line3 = chk3->isChecked();
    c.line4 = chk4->isChecked();
    return c;
}

// Uses report and sort as array indexes without a test: they must lie in 1 to 5 and 1 to 14, which
// SP_ContentAnalysisLoadSettings ensures.
void ContentOptionsScreen::setChoices(const ContentPrintChoices &c)
{
    optPrnSybt[c.report]->setChecked(true);
    optPrnJyun[c.sort]->setChecked(true);
    (c.ascending ? optSjyun1 : optSjyun2)->setChecked(true);
    chk2->setChecked(c.line2);
    chk3->setChecked(c.line3);
    chk4->setChecked(c.line4);
    updateRowOptions();
}

// The extra lines can be chosen only with report 1. Disabling the boxes leaves their ticks as they
// are, so they show again when the user returns to that report.
void ContentOptionsScreen::updateRowOptions()
{
    const bool list = optPrnSybt[1]->isChecked();
    for (QCheckBox *b : {chk2, chk3, chk4})
        b->setEnabled(list);
}

void ContentOptionsScreen::saveSettings()
{
    // Choices and conditions go to two separate files, the same two that SP_StartContentAnalysis
    // reads back.
    SP_ContentAnalysisSaveSettings(workFile(".PRM"), choices());
    selection::SP_WriteConditionFile(workFile(".KQX"), conditions);
}

void ContentOptionsScreen::run(const QString &device)
{
    hide();
    // The result replaces the member before the extraction uses it, so the job runs with the
    // conditions as this call returned them. The choices are still read from the hidden screen's
    // buttons.
    conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), QString(), conditions);
    handOver(SP_ContentAnalysisRun(SP_Db(), device, choices(), conditions));
}

void SP_StartContentAnalysis()
{
    auto *s = new ContentOptionsScreen();
    g_screen = s;
    // The steps run inside the callback given to start. The conditions must be read before the
    // "SR" call and showConditions, since both work on them; the result of the "SR" call is not
    // kept, unlike that of the "GT" call in run.
    s->start([s] {
        s->setChoices(SP_ContentAnalysisLoadSettings(s->workFile(".PRM")));
        s->conditions = selection::SP_ReadConditionFile(s->workFile(".KQX"), QString());
        selection::SP_RunConditionScreen(QStringLiteral("SR"), QString(), s->conditions);
        s->showConditions();
    });
}

ContentOptionsScreen *contentOptionsScreen() { return g_screen; }

} // namespace reports
