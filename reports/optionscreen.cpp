#include "reports/optionscreen.h"

#include "common/context.h"
#include "common/files.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "data/pickersform.h"
#include "printing/hardcopy.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace reports {

using kit::tw;

OptionScreen::OptionScreen(const QString &code, const QString &conditionMode) : m_code(code), m_mode(conditionMode)
{
}

QString OptionScreen::workFile(const char *suffix) const
{
    return tav::ctx().settings.workFolder + m_code + QString::fromLatin1(suffix);
}

void OptionScreen::showConditions()
{
    selection::SP_ListConditionSummary(List1, selection::SP_DescribeConditions(conditions, classifications),
                                       selection::classificationItemNames(classifications));
}

void OptionScreen::buildCommon(const QString &title, const QRect &g)
{
    auto *band = kit::label(this, QStringLiteral("Label6"), title, tw(120, 120, 6000, 420));
    QFont f = band->font();
    f.setPointSize(14);
    f.setBold(true);
    band->setFont(f);
    QGroupBox *frame = kit::frame(this, QStringLiteral("fraJyoken"), QStringLiteral("抽出条件"), g);
    cmdNew = kit::button(frame, QStringLiteral("cmdNew"), QStringLiteral("設    定"), tw(180, 360, 2400, 450));
    cmdMae = kit::button(frame, QStringLiteral("cmdMae"), QStringLiteral("前条件に戻す"), tw(180, 900, 2400, 450));
    cmdDM = kit::button(frame, QStringLiteral("cmdDM"), QStringLiteral("ＤＭ設定から取得"), tw(180, 1440, 2400, 450));
    cmdEL = kit::button(frame, QStringLiteral("cmdEL"), QStringLiteral("メール設定から取得"), tw(180, 1980, 2400, 450));
    List1 = kit::list(frame, QStringLiteral("List1"), QRect(180, 24, g.width() - 192, g.height() - 36));
    const int y = height() - 84;
    cmdF7 = kit::button(this, QStringLiteral("cmdF7"), QStringLiteral("F7:印刷プレビュー"), QRect(width() - 540, y, 170, 40));
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:印 刷"), QRect(width() - 360, y, 170, 40));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), QRect(width() - 180, y, 170, 40));
    stb_Guaid = new QStatusBar(this);
    stb_Guaid->setObjectName(QStringLiteral("stb_Guaid"));
    stb_Guaid->setGeometry(0, height() - 28, width(), 28);
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(width() - 44, 8, 32, 32));

    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F7, cmdF7);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);

    auto g2 = [](auto fn) { return [fn] { tav::guarded(fn); }; };
    auto checked = [this] { return !check || check(); };
    connect(cmdNew, &QPushButton::clicked, this, g2([this, checked] {
        if (!checked())
            return;
        hide();
        source = QStringLiteral("設定");
        selection::SP_RunConditionScreen(QStringLiteral("YS"), m_mode, conditions);
    }));
    connect(cmdMae, &QPushButton::clicked, this, g2([this, checked] {
        if (!checked())
            return;
        backup = selection::SP_RunConditionScreen(QStringLiteral("GT"), m_mode, conditions);
        hide();
        source = QStringLiteral("前条件");
        conditions = selection::SP_ReadConditionFile(workFile(".KQX"), m_mode);
        selection::SP_RunConditionScreen(QStringLiteral("YS"), m_mode, conditions);
    }));
    for (QPushButton *b : {cmdDM, cmdEL})
        connect(b, &QPushButton::clicked, this, g2([this, b, checked] {
            if (!checked())
                return;
            const bool mail = b == cmdEL;
            PickerRequest request;
            request.mode = 1;
            const PickerRequest answer = mail ? SP_PickFromMailList(request, this) : SP_PickFromDmList(request, this);
            if (answer.result != QLatin1String("SEN"))
                return;
            backup = selection::SP_RunConditionScreen(QStringLiteral("GT"), m_mode, conditions);
            const QString number = SP_TrimAll(answer.chosenKey);
            conditions = selection::SP_ReadConditionFile(mail ? SP_MailConditionFilePath(number)
                                                              : SP_DmConditionFilePath(number), m_mode);
            if (adjustCampaignConditions)
                conditions = adjustCampaignConditions(conditions);
            hide();
            source = mail ? QStringLiteral("メール") : QStringLiteral("ＤＭ");
            selection::SP_RunConditionScreen(QStringLiteral("YS"), m_mode, conditions);
        }));
    connect(cmdF7, &QPushButton::clicked, this, g2([this, checked] {
        if (checked())
            run(QStringLiteral("SCR"));
    }));
    connect(cmdF12, &QPushButton::clicked, this, g2([this, checked] {
        if (!checked())
            return;
        if (msgbox::show(QStringLiteral("印刷してもよろしいですか？"), msgbox::Icon::Question, msgbox::Buttons::OkCancel) ==
            msgbox::Answer::Ok)
            run(QStringLiteral("LPT"));
    }));
    connect(cmdEsc, &QPushButton::clicked, this, g2([this] { tav::SP_ExitProgram([this] { saveSettings(); }); }));
}

void OptionScreen::start(const std::function<void()> &loadSettings)
{
    classifications = SP_ReadClassificationFile();
    selection::setConditionClassificationTable(classifications);
    selection::SP_RunConditionScreen(QStringLiteral("JB"), m_mode, conditions);
    selection::setConditionScreenHooks(
        {[this] {
             conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), m_mode, conditions);
             showConditions();
             show();
         },
         [this] {
             selection::SP_RestoreConditionsAfterCancel(source, backup, conditions);
             show();
         }});
    cmdF12->setEnabled(false);
    loadSettings();
    if (auto *tabs = selection::conditionScreen()->tabs())
        tabs->setCurrentIndex(0);
    widgets::placeFormOnLoad(this, true);
    panels::applyPanels(this);
    show();
    cmdF12->setEnabled(true);
    QApplication::processEvents();
}

void OptionScreen::handOver(const OptionRun &r)
{
    if (r.status != QLatin1String("OK")) {
        show();
        msgbox::show(r.message, msgbox::Icon::Critical);
        return;
    }
    hide();
    tav::SP_HandOverJob(r.job, r.program, [this] { saveSettings(); });
}

} // namespace reports
