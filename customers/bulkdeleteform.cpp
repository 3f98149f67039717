#include "customers/conditionhost.h"
#include "customers/bulkdeleteform.h"
#include "customers/exportform.h"

#include "common/context.h"
#include "common/database.h"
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

namespace customers {

namespace {

BulkDeletionScreen *g_screen = nullptr;

QString workFile(const QString &name) { return tav::ctx().settings.workFolder + name; }

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &g)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(g);
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &g)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(g);
    return l;
}

QString tempFolder()
{
    const QString t = qEnvironmentVariable("TEMP");
    return t.isEmpty() ? QDir::tempPath() : t;
}

void openCopy(QWidget *owner, const QString &path)
{
    if (!path.isEmpty())
        SP_ShellExecute(owner, path, QString(), QString());
}

} // namespace

BulkDeletionResultScreen::BulkDeletionResultScreen()
{
    setObjectName(QStringLiteral("FRM_TAVS7002"));
    setWindowTitle(QStringLiteral("(TAVS7002) "));
    resize(700, 500);
    label(this, "Label3", QStringLiteral("お客様情報の一括削除：処理結果"), QRect(16, 8, 400, 24));
    label(this, "Label30", QStringLiteral("処理状況"), QRect(16, 40, 80, 24));
    lblTyu = label(this, "lblTyu", QStringLiteral("削除は終了しました。"), QRect(100, 40, 400, 24));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(16, 72, 668, 360);
    cmdOut = button(this, "cmdOut", QStringLiteral("↓外部へ取り出し"), QRect(16, 448, 160, 36));
    cmdF12 = button(this, "cmdF12", QStringLiteral("F12:確認"), QRect(564, 448, 120, 36));
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(width() - 50, 4, 32, 32));
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdF12);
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
    label(this, "Label2", QStringLiteral("お客様情報の一括削除削除"), QRect(16, 8, 400, 24));
    label(this, "Label3", QStringLiteral("初回登録日等多彩な条件を指定してお客様情報の一括削除を行う事ができます。"),
          QRect(16, 36, 700, 24));
    label(this, "Label10", QStringLiteral("注意事項"), QRect(16, 68, 100, 22));
    label(this, "Label1", QStringLiteral("処理に先立ってバックアップを取ることを強く推奨します。"), QRect(32, 92, 500, 22));
    Label7 = label(this, "Label7", QStringLiteral("バックアップはこちらからどうぞ"), QRect(48, 114, 300, 22));
    label(this, "Label8", QStringLiteral("バックアップを取っていれば元の状態に戻せます。"), QRect(32, 138, 500, 22));
    Label9 = label(this, "Label9", QStringLiteral("戻す（リストア）はこちらからどうぞ"), QRect(48, 160, 300, 22));
    for (QLabel *l : {Label7, Label9}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    cmdMiru = button(this, "cmdMiru", QStringLiteral("直前の処理結果を見る"), QRect(540, 150, 200, 32));
    auto *cond = new QGroupBox(QStringLiteral("抽出条件"), this);
    cond->setGeometry(16, 192, 728, 300);
    cmdNew = button(cond, "cmdNew", QStringLiteral("設    定"), QRect(12, 24, 140, 30));
    cmdMae = button(cond, "cmdMae", QStringLiteral("前条件に戻す"), QRect(12, 60, 140, 30));
    cmdDM = button(cond, "cmdDM", QStringLiteral("ＤＭ設定から取得"), QRect(12, 96, 140, 30));
    cmdEL = button(cond, "cmdEL", QStringLiteral("メール設定から取得"), QRect(12, 132, 140, 30));
    List1 = new QListWidget(cond);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(160, 24, 556, 266);
    cmdF12 = button(this, "cmdF12", QStringLiteral("F12:実 行"), QRect(500, 512, 120, 36));
    cmdEsc = button(this, "cmdEsc", QStringLiteral("ESC:メニューへ"), QRect(624, 512, 120, 36));
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(width() - 50, 4, 32, 32));
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    auto g = [](auto fn) { return [fn] { tav::guarded(fn); }; };
    connect(cmdMiru, &QPushButton::clicked, this, g([this] {
        if (SP_FileExists(bulkDeletionLogPath()) != QLatin1String("ARI")) {
            msgbox::show(QString::fromUtf8(BulkDeletionNeverRunMessage));
            return;
        }
        const QString copy = tempFolder() + QStringLiteral("/WORK.TXT");
        QFile::remove(copy);
        if (QFile::copy(bulkDeletionLogPath(), copy))
            openCopy(this, copy);
    }));
    connect(cmdNew, &QPushButton::clicked, this, g([this] {
        source = QStringLiteral("設定");
        hide();
        selection::SP_RunConditionScreen(QStringLiteral("YS"), QString(), conditions);
    }));
    connect(cmdMae, &QPushButton::clicked, this, g([this] {
        backup = selection::SP_RunConditionScreen(QStringLiteral("GT"), QString(), conditions);
        conditions = selection::SP_ReadConditionFile(workFile(QStringLiteral("TAVS700.KQX")));
        source = QStringLiteral("前条件");
        hide();
        selection::SP_RunConditionScreen(QStringLiteral("YS"), QString(), conditions);
    }));
    for (QPushButton *b : {cmdDM, cmdEL})
        connect(b, &QPushButton::clicked, this, g([this, b] {
            const auto picked = conditionsFromCampaign(b == cmdEL, conditions, this);
            if (!picked)
                return;
            conditions = picked->conditions;
            backup = picked->backup;
            source = picked->source;
            hide();
            selection::SP_RunConditionScreen(QStringLiteral("YS"), picked->mode, conditions);
        }));
    connect(cmdF12, &QPushButton::clicked, this, g([this] { runDeletion(); }));
    auto exit = [this] {
        tav::SP_ExitProgram([this] {
            saveSettings();
            if (result)
                result->hide();
            hide();
        });
    };
    connect(cmdEsc, &QPushButton::clicked, this, g(exit));
    result = new BulkDeletionResultScreen();
    connect(result->cmdF12, &QPushButton::clicked, this, g(exit));
}

void BulkDeletionScreen::showConditions()
{
    const selection::ConditionDescription d = selection::SP_DescribeConditions(conditions, classifications);
    describedConditions = d.count();
    selection::SP_ListConditionSummary(List1, d, selection::classificationItemNames(classifications));
}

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

void BulkDeletionScreen::runDeletion()
{
    if (guard() != QLatin1String("OK"))
        return;
    setEnabled(false);
    QApplication::processEvents();
    conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), QString(), conditions);
    const QString list = workFile(QStringLiteral("TAVS700.KEY"));
    qint32 hits = 0;
    try {
        hits = SP_BulkDeletionExtract(SP_Db(), conditions, list);
    } catch (const DbError &e) {
        msgbox::show(e.message(), msgbox::Icon::Critical);
        setEnabled(true);
        return;
    } catch (const selection::MemberListError &e) {
        msgbox::show(e.message(), msgbox::Icon::Critical);
        setEnabled(true);
        return;
    }
    if (hits == 0) {
        msgbox::show(QString::fromUtf8(BulkDeletionNoHitMessage));
        setEnabled(true);
        return;
    }
    if (msgbox::show(bulkDeletionConfirmQuestion(hits), msgbox::Icon::Critical, msgbox::Buttons::YesNo)
        != msgbox::Answer::Yes) {
        setEnabled(true);
        return;
    }
    const BulkDeletionResult r =
        SP_BulkDeletionDeleteListed(SP_Db(), list, bulkDeletionLogPath(), QDateTime::currentDateTime());
    if (r.status != QLatin1String("OK")) {
        msgbox::show(r.message, msgbox::Icon::Critical);
        setEnabled(true);
        return;
    }
    if (!r.message.isEmpty())
        msgbox::show(r.message, msgbox::Icon::Exclamation);
    result->List1->clear();
    result->List1->addItems(r.lines);
    widgets::placeFormOnLoad(result, true);
    panels::applyPanels(result);
    result->show();
}

void BulkDeletionScreen::saveSettings()
{
    const QString prm = workFile(QStringLiteral("TAVS700.PRM"));
    recfile::updateRecord(prm, 4096, 1, [](recfile::Record &) {});
    selection::SP_WriteConditionFile(workFile(QStringLiteral("TAVS700.KQX")), conditions);
}

void BulkDeletionScreen::switchTo(const QString &programCode)
{
    saveSettings();
    hide();
    QApplication::processEvents();
    tav::SP_RegisterCaller(QStringLiteral("TAVS700"), programCode);
    tav::SP_DeleteLaunchToken();
    tav::SP_StartProgram(programCode);
}

bool BulkDeletionScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && (watched == Label7 || watched == Label9)) {
        const QString target = watched == Label7 ? QStringLiteral("TAVR010") : QStringLiteral("TAVR100");
        tav::guarded([this, target] { switchTo(target); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BulkDeletionScreen::mousePressEvent(QMouseEvent *event)
{
    panels::togglePanels(this);
    QWidget::mousePressEvent(event);
}

BulkDeletionScreen *bulkDeletionScreen() { return g_screen; }

void SP_BulkDeletionMain()
{
    auto *s = new BulkDeletionScreen();
    g_screen = s;
    s->classifications = SP_ReadClassificationFile();
    selection::setConditionClassificationTable(s->classifications);
    selection::SP_RunConditionScreen(QStringLiteral("JB"), QString(), s->conditions);
    s->cmdF12->setEnabled(false);
    recfile::readRecord(workFile(QStringLiteral("TAVS700.PRM")), 4096, 1, true);
    s->conditions = selection::SP_ReadConditionFile(workFile(QStringLiteral("TAVS700.KQX")));
    selection::SP_RunConditionScreen(QStringLiteral("SR"), QString(), s->conditions);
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
