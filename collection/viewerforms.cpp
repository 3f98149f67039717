#include "collection/viewerforms.h"
#include "collection/collectorlog.h"
#include "common/endprogram.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/settings.h"
#include "common/switching.h"
#include "common/waitwindow.h"
#include "printing/hardcopy.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace collect {

namespace {

QComboBox *combo(QWidget *parent, const QString &name, const QRect &g)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setGeometry(g);
    return c;
}

const QString NoMonth = QStringLiteral("年月を指定してください");
const QString NoDay = QStringLiteral("日を指定してください");
const QString DayMissing = QStringLiteral("その日のデータはありませんでした");
const QString NoViewer = QStringLiteral("関連づけされたプログラムが無いためとりだせません");

// The day row at y1, the month row at y2, the export panel and the back button
// at the bottom of a 9600-twip wide screen.
void buildShared(QWidget *f, ViewerControls &c, int dayY, int monthY, int listY, int listH, int dayLabelX,
                 const QString &dayLabel, const QString &monthLabel)
{
    c.cmdJmp0 = kit::button(f, QStringLiteral("cmdJmp0"), QStringLiteral("本日"), kit::tw(dayLabelX + 2400, dayY, 900, 360));
    c.cmdJmp1 = kit::button(f, QStringLiteral("cmdJmp1"), QStringLiteral("前日"), kit::tw(dayLabelX + 3330, dayY, 900, 360));
    c.cmdJmp2 = kit::button(f, QStringLiteral("cmdJmp2"), QStringLiteral("前々日"), kit::tw(dayLabelX + 4260, dayY, 900, 360));
    c.listHi = combo(f, QStringLiteral("listHi"), kit::tw(dayLabelX + 5280, dayY + 15, 800, 330));
    c.cmdJmp3 = kit::button(f, QStringLiteral("cmdJmp3"), QStringLiteral("→で指定する日"), kit::tw(dayLabelX + 6150, dayY, 2100, 360));
    kit::label(f, QString(), dayLabel, kit::tw(dayLabelX, dayY + 45, 2350, 300));
    c.cmdTuk0 = kit::button(f, QStringLiteral("cmdTuk0"), QStringLiteral("当月分"), kit::tw(dayLabelX + 2400, monthY, 900, 360));
    c.cmdTuk1 = kit::button(f, QStringLiteral("cmdTuk1"), QStringLiteral("前月分"), kit::tw(dayLabelX + 3330, monthY, 900, 360));
    c.cmdTuk2 = kit::button(f, QStringLiteral("cmdTuk2"), QStringLiteral("前々月分"), kit::tw(dayLabelX + 4260, monthY, 900, 360));
    c.listYM = combo(f, QStringLiteral("listYM"), kit::tw(dayLabelX + 5280, monthY + 15, 1200, 330));
    c.cmdTuk3 = kit::button(f, QStringLiteral("cmdTuk3"), QStringLiteral("→で指定する年月分"), kit::tw(dayLabelX + 6540, monthY, 2300, 360));
    c.lblSts = kit::label(f, QStringLiteral("lblSts"), monthLabel, kit::tw(dayLabelX, monthY + 45, 2350, 300));
    c.List1 = kit::list(f, QStringLiteral("List1"), kit::tw(120, listY, 9360, listH));
    const int y = listY + listH + 120;
    c.cmdOut = kit::button(f, QStringLiteral("cmdOut"), QStringLiteral("外部へ取り出し"), kit::tw(120, y, 2000, 420));
    kit::label(f, QString(), QStringLiteral("下記に表示されている、内容をファイルとして取り出します。"), kit::tw(2250, y - 60, 7200, 270));
    kit::label(f, QString(), QStringLiteral("取り出し後は、拡張子TXT に関連付けされているプログラムを起動し、表示します。"),
               kit::tw(2250, y + 180, 7200, 270));
    kit::label(f, QString(), QStringLiteral("保存等は起動されたプログラムで行ってください。"), kit::tw(2250, y + 420, 7200, 270));
    c.cmdESC = kit::button(f, QStringLiteral("cmdESC"), QStringLiteral("ESC:前画面"), kit::tw(120, y + 780, 1800, 420));
    c.imgHDCopy = printing::addHardCopyImage(f, f, kit::tw(9000, y + 780, 480, 420));
    auto *keys = new widgets::KeyPreview(f);
    keys->bind(Qt::Key_Escape, c.cmdESC);
}

void openExport(QWidget *form, const QString &path)
{
    const qint16 r = SP_ShellExecute(form, path, QString(), QString());
    // The dump is written all the same: say where, so the shop can open it by hand.
    if (r <= 32)
        msgbox::show(QString::number(r) + QStringLiteral(" ") + QStringLiteral(" \r") + NoViewer + QLatin1Char('\r') +
                     savedFileLocationText(path));
}

QString backCaption(const QString &code)
{
    return tav::SP_LookupCaller(code) == QLatin1String("TAVZA10") ? QStringLiteral("ESC:閉じる") : QStringLiteral("ESC:前画面");
}

[[noreturn]] void exitViewer(const QString &code)
{
    const QString caller = tav::SP_LookupCaller(code);
    tav::unloadForms();
    if (caller != QLatin1String("TAVZA10") && !caller.isEmpty())
        tav::SP_StartProgram(caller);
    throw EndProgram(); // the launch token stays for the collector
}

template <typename F> auto guard(F f)
{
    return [f] { tav::guarded(f); };
}

// The month buttons and list, and the day buttons and list, of both viewers.
void wireChoices(ViewerControls &c, QObject *owner, const std::function<void(const QString &)> &month,
                 const std::function<void(const QString &)> &day)
{
    const QDate today = QDate::currentDate();
    for (int n = 0; n < 3; ++n) {
        QPushButton *byMonth[] = {c.cmdTuk0, c.cmdTuk1, c.cmdTuk2};
        QPushButton *byDay[] = {c.cmdJmp0, c.cmdJmp1, c.cmdJmp2};
        QObject::connect(byMonth[n], &QPushButton::clicked, owner, guard([month, n] { month(monthByOffset(-n)); }));
        QObject::connect(byDay[n], &QPushButton::clicked, owner,
                         guard([day, today, n] { day(today.addDays(-n).toString(QStringLiteral("dd"))); }));
    }
    QComboBox *listYM = c.listYM, *listHi = c.listHi;
    QObject::connect(c.cmdTuk3, &QPushButton::clicked, owner, guard([month, listYM] {
        if (listYM->currentIndex() < 0)
            msgbox::show(NoMonth);
        else
            month(monthOfChoice(listYM->currentText()));
    }));
    QObject::connect(c.cmdJmp3, &QPushButton::clicked, owner, guard([day, listHi] {
        if (listHi->currentIndex() < 0)
            msgbox::show(NoDay);
        else
            day(listHi->currentText());
    }));
}

} // namespace

void ViewerControls::fillChoices()
{
    const QStringList days = dayButtonCaptions();
    cmdJmp0->setText(days[0]);
    cmdJmp1->setText(days[1]);
    cmdJmp2->setText(days[2]);
    listHi->clear();
    for (int d = 1; d <= 31; ++d)
        listHi->addItem(QString::number(d).rightJustified(2, QLatin1Char('0')));
    listHi->setCurrentIndex(-1);
    listYM->clear();
    listYM->addItems(monthChoices());
    listYM->setCurrentIndex(-1);
    List1->clear();
}

bool ViewerControls::showDay(const QString &dd, int firstLine)
{
    QStringList lines;
    for (int i = 0; i < List1->count(); ++i)
        lines << List1->item(i)->text();
    const int at = findDayLine(lines, dd, firstLine);
    if (at < 0)
        return false;
    List1->setCurrentRow(List1->count() - 1);
    List1->scrollToBottom();
    List1->setCurrentRow(at);
    List1->scrollToItem(List1->item(at), QAbstractItemView::PositionAtTop);
    return true;
}

FRM_TAVZT102::FRM_TAVZT102(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM_TAVZT102"));
    setWindowTitle(QStringLiteral("(TAVZT102) "));
    setFixedSize(widgets::twips(9600), widgets::twips(7500));
    kit::label(this, QString(), QStringLiteral("表示条件"), kit::tw(120, 165, 1200, 300));
    optN3 = kit::option(this, QStringLiteral("optN3"), QStringLiteral("両方"), kit::tw(1320, 150, 900, 330));
    optN1 = kit::option(this, QStringLiteral("optN1"), QStringLiteral("受付番号を画面で入力済みのみ"), kit::tw(2280, 150, 3300, 330));
    optN2 = kit::option(this, QStringLiteral("optN2"), QStringLiteral("受付番号を画面で未入力のみ"), kit::tw(5640, 150, 3300, 330));
    chkJkn1 = kit::check(this, QStringLiteral("chkJkn1"), QStringLiteral("有効期限内のもののみ"), kit::tw(1320, 540, 2700, 330));
    kit::label(this, QString(), QStringLiteral("表示の絞込なし"), kit::tw(4440, 570, 1800, 300));
    cmdAll = kit::button(this, QStringLiteral("cmdAll"), QStringLiteral("全　　部"), kit::tw(6300, 525, 1200, 360));
    buildShared(this, *this, 1440, 990, 2220, 3540, 120, QStringLiteral("受付日の最新に位置づけ"),
                QStringLiteral("月で表示を絞込"));
    const char *titles[] = {"受付番号", "受付日時", "受付完了日時", "登録日時", "会員番号", "メールアドレス"};
    const int xs[] = {120, 1200, 2700, 4200, 5700, 6800};
    for (int i = 0; i < 6; ++i)
        kit::label(this, QString(), QString::fromUtf8(titles[i]), kit::tw(xs[i], 1920, 1500, 270));
}

FRM_TAVZT202::FRM_TAVZT202(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM_TAVZT202"));
    setWindowTitle(QStringLiteral("(TAVZT202) "));
    setFixedSize(widgets::twips(9600), widgets::twips(7500));
    buildShared(this, *this, 150, 600, 1500, 4260, 120, QStringLiteral("指定日の最新に位置づけ"), QString());
    lblSts->setGeometry(kit::tw(120, 1080, 9360, 300));
    lblSts->setText(QStringLiteral("データ収集のログを表示します。"));
    kit::label(this, QString(), QStringLiteral("月指定"), kit::tw(120, 645, 2350, 300));
}

// ---- TAVZT10 ----

QString ResultsViewer::statusFilter() const
{
    return form->optN1->isChecked() ? QStringLiteral("1") : form->optN2->isChecked() ? QStringLiteral("2") : QStringLiteral("3");
}

void ResultsViewer::start()
{
    pack = tav::SP_LoadMailPackSettings();
    form = new FRM_TAVZT102;
    widgets::placeFormOnLoad(form, true);
    const ViewOptions o = loadViewOptions();
    form->chkJkn1->setChecked(o.validityOnly);
    form->optN3->setChecked(true);
    if (o.statusFilter == QLatin1String("1"))
        form->optN1->setChecked(true);
    else if (o.statusFilter == QLatin1String("2"))
        form->optN2->setChecked(true);
    form->fillChoices();
    form->cmdESC->setText(backCaption(QStringLiteral("TAVZT10")));
    wireChoices(*form, this, [this](const QString &m) { showMonth(m); }, [this](const QString &d) { showDay(d); });
    connect(form->cmdAll, &QPushButton::clicked, this, guard([this] { SP_ShowCollectionUnfiltered(); }));
    connect(form->cmdOut, &QPushButton::clicked, this, guard([this] { SP_ExportCollectionList(); }));
    connect(form->cmdESC, &QPushButton::clicked, this, guard([this] { SP_ExitTAVZT10(); }));
    form->show();
}

void ResultsViewer::showList(const QStringList &entries)
{
    form->List1->clear();
    form->List1->addItems(resultsHeader(pack.collectionId));
    form->List1->addItems(entries);
}

void ResultsViewer::showMonth(const QString &yyyymm)
{
    showList(monthEntries(pack.collectionId, statusFlagsFor(statusFilter()), yyyymm));
}

void ResultsViewer::SP_ShowCollectionUnfiltered()
{
    showList(allEntries(pack.collectionId, statusFlagsFor(statusFilter()), form->chkJkn1->isChecked(), pack.validityDays));
}

void ResultsViewer::showDay(const QString &dd)
{
    if (!form->showDay(dd, 3)) // the header lines are never a day's line
        msgbox::show(DayMissing);
}

void ResultsViewer::SP_ExportCollectionList()
{
    QStringList lines;
    for (int i = 0; i < form->List1->count(); ++i)
        lines << form->List1->item(i)->text();
    if (!writeExport(exportPath(), lines)) {
        msgbox::show(QStringLiteral("ファイルを書き込めません"), msgbox::Icon::Critical);
        return;
    }
    openExport(form, exportPath());
}

void ResultsViewer::SP_ExitTAVZT10()
{
    ViewOptions o;
    o.validityOnly = form->chkJkn1->isChecked();
    o.statusFilter = statusFilter();
    saveViewOptions(o);
    exitViewer(QStringLiteral("TAVZT10"));
}

// ---- TAVZT20 ----

void LogViewer::start()
{
    form = new FRM_TAVZT202;
    widgets::placeFormOnLoad(form, true);
    form->fillChoices();
    form->cmdESC->setText(backCaption(QStringLiteral("TAVZT20")));
    wireChoices(*form, this, [this](const QString &m) { showMonth(m); }, [this](const QString &d) { showDay(d); });
    connect(form->cmdOut, &QPushButton::clicked, this, guard([this] { SP_ExportCollectorLog(); }));
    connect(form->cmdESC, &QPushButton::clicked, this, guard([this] { SP_ExitTAVZT20(); }));
    form->show();
}

bool LogViewer::SP_FillLogList(const QString &yyyymm)
{
    if (yyyymm != loaded.month) {
        std::optional<CollectorLogMonth> m = SP_ReadCollectorLog(yyyymm);
        if (!m) {
            msgbox::show(QStringLiteral("その月のデータはありません"));
            return false;
        }
        loaded = *m;
    }
    form->List1->clear();
    const bool big = loaded.lines.size() > 5000;
    if (big) {
        KEIKADS2 &k = progressWindow();
        k.lblKensu->clear();
        k.proBAR->setValue(0);
        k.proBAR->hide();
        k.lblKey->setText(QStringLiteral("対象データ読み込み中"));
        k.show();
        QCoreApplication::processEvents();
    }
    form->List1->addItems(shownLogLines(loaded.lines));
    if (big) {
        progressWindow().proBAR->show();
        progressWindow().hide();
    }
    QCoreApplication::processEvents();
    if (loaded.lines.size() >= MaxShownLines)
        msgbox::show(QStringLiteral("１月の送信数が３２０００件を超えています。途中までしか表示していません"),
                     msgbox::Icon::Critical);
    return true;
}

void LogViewer::showMonth(const QString &yyyymm)
{
    if (SP_FillLogList(yyyymm))
        form->lblSts->setText(logMonthStatus(loaded));
}

void LogViewer::showDay(const QString &dd)
{
    if (!form->showDay(dd, 0))
        msgbox::show(DayMissing);
}

void LogViewer::SP_ExportCollectorLog()
{
    const QString copy = copyLogForExport(loaded.month);
    if (copy.isEmpty()) {
        msgbox::show(QStringLiteral("53 ファイルが見つかりません。 \rログファイルを取り出せません"));
        return;
    }
    openExport(form, copy);
}

void LogViewer::SP_ExitTAVZT20() { exitViewer(QStringLiteral("TAVZT20")); }

static ResultsViewer *theResults = nullptr;
static LogViewer *theLog = nullptr;

void SP_ResultsViewerMain()
{
    delete theResults;
    theResults = new ResultsViewer;
    theResults->start();
}

void SP_LogViewerMain()
{
    delete theLog;
    theLog = new LogViewer;
    theLog->start();
}

} // namespace collect
