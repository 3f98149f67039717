/*
 * Builds the two screens of the decile analysis and carries a run from the user's choices to the
 * finished tallies. The screens pass their main buttons to DecileProgram, which checks the dates
 * before the output screen opens, copies the choices into run, has the customers extracted and
 * lets PrepareDecileData group them. The result goes to the writer kept in g_writer, which
 * therefore has to be set before a run. Stored settings pass through m_record: loadSettings fills
 * it and the widgets, saveSettings takes the widgets back into it, so both screens must exist
 * before loading.
 */
#include "analysis/decile/decileforms.h"

#include "analysis/decile/chartpictures.h"

#include "common/database.h"
#include "common/files.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/inputcheck.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "excel/cells.h"
#include "excel/progress.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"
#include "selection/extraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace analysis {

namespace {

DecileWorkbookWriter g_writer;
const QString Title = QStringLiteral("ポイント顧客分析（デシル分析）");

// loadSettings compares these texts with "1", so an empty or unexpected text in the file reads as
// not ticked.
QString flag(const QCheckBox *b) { return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

// One writer serves the whole process, and a later call replaces the earlier one. runAnalysis
// looks at it only after the deciles are made.
void setDecileWorkbookWriter(DecileWorkbookWriter writer) { g_writer = std::move(writer); }

// ------------------------------------------------------------ parameter screen

DecileParameterScreen::DecileParameterScreen(DecileProgram *program)
{
    const int W = 1010, H = 460;
    cmdEsc = new QPushButton(QStringLiteral("ESC:メニューへ"), this);
    cmdEsc->setObjectName(QStringLiteral("cmdEsc"));
    cmdEsc->setGeometry(740, H - 64, 120, 34);
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:次画面"), QRect(870, H - 64, 128, 34));
    dressForm(this, QStringLiteral("FRM_TAVFR101"), QStringLiteral("(TAVFR101) "), Title, W, H, cmdEsc, nullptr, cmdF12);
    // The title band and each of the two buttons stand in a box of their own.
    auto box = [this](const char *name, QWidget *inside, const QRect &g) {
        // Reparenting changes what a position is measured from, so the box's corner is subtracted
        // to keep the widget where it was: one at (870, 396) in a box with that corner ends at (0,
        // 0). For the buttons g refers to the widget's own geometry, so it must not be read after
        // the move. setParent hides a widget, hence the show() at the end.
        auto *b = new QWidget(this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(g);
        inside->setParent(b);
        inside->move(inside->pos() - g.topLeft());
        inside->show();
    };
    // Label6 is looked up by name because nothing in this constructor creates it directly;
    // dressForm has to run first.
    box("Picture4", findChild<QWidget *>(QStringLiteral("Label6")), QRect(0, 0, 436, 38));
    box("picRUN", cmdF12, cmdF12->geometry());
    box("picExit", cmdEsc, cmdEsc->geometry());
    ParameterCaptions c;
    c.note = QStringLiteral("通常は上記来店日の範囲指定のみですが、たとえば女性だけに絞り込んで分析を行いたい場合等は下記で詳細条件を設定できます。");
    c.lastVisitPresets = {QStringLiteral("前３ヵ月"), QStringLiteral("前６ヵ月"), QStringLiteral("前１年"), QStringLiteral("前２年"),
                          QStringLiteral("前１0年")};
    c.detailPresets = {QStringLiteral("前3ヵ月"), QStringLiteral("前6ヵ月"), QStringLiteral("前１年"), QStringLiteral("前２年"),
                       QStringLiteral("前１０年")};
    frames = addParameterFrames(this, c, 300);
    // clicked comes from the user's click and not from setChecked, which is why loadSettings calls
    // syncDetailControls itself after setting the box.
    QObject::connect(frames.chkKs1, &QCheckBox::clicked, this, [this] { frames.syncDetailControls(); });
    onClick(frames.Command8, [this] { openExplanationDocument(this, QStringLiteral("説明：デシル分析日付の関係.pdf")); });
    // Only the two last-visit dates are watched; their focus drives the help picture in
    // eventFilter.
    for (auto *d : {frames.imdPinRai_F, frames.imdPinRai_T})
        d->installEventFilter(this);
    onClick(cmdF12, [program] { program->goToOutputScreen(); });
    onClick(cmdEsc, [program] { program->exitProgram(); });
    finishForm(this);
}

// Shows picHelp2 while a watched date has the focus. Moving from one date to the other hides it on
// FocusOut and shows it again on FocusIn. The event is passed on to the base class, so the field
// still handles its focus as usual.
bool DecileParameterScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        frames.picHelp2->setVisible(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------ output screen

DecileOutputScreen::DecileOutputScreen(DecileProgram *program)
{
    const int W = 820, H = 640;
    cmdEsc = new QPushButton(QStringLiteral("ESC:前画面"), this);
    cmdEsc->setObjectName(QStringLiteral("cmdEsc"));
    cmdEsc->setGeometry(550, H - 64, 120, 34);
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:Excel出力"), QRect(680, H - 64, 128, 34));
    // Made on the form because dressForm takes it with the other keys; it moves into the book
    // frame further down.
    cmdF9 = new QPushButton(QStringLiteral("F9:参照"), this);
    cmdF9->setObjectName(QStringLiteral("cmdF9"));
    dressForm(this, QStringLiteral("FRM_TAVFR103"), QStringLiteral("(TAVFR101) "), Title, W, H, cmdEsc, cmdF9, cmdF12);
    addChartIcon(this, QStringLiteral("Image4"), excel::chart_type::ColumnClustered, QRect(440, 6, 30, 28));
    addChartIcon(this, QStringLiteral("Image5"), excel::chart_type::Pie, QRect(474, 6, 30, 28));

    QGroupBox *fs = kit::frame(this, QStringLiteral("fraSheets"), QStringLiteral("出力物の選択"), QRect(10, 40, 800, 110));
    chkP20 = kit::check(fs, QStringLiteral("chkP20"), QStringLiteral("分析値"), QRect(10, 24, 136, 22));
    chkP25 = kit::check(fs, QStringLiteral("chkP25"), QStringLiteral("デシル顧客一覧"), QRect(10, 52, 136, 22));
    QGroupBox *fr = kit::frame(fs, QStringLiteral("fraG3"), QStringLiteral("グラフの種類(右)"), QRect(150, 14, 640, 66));
    // Slot k belongs to chart kind k, and slot 0 stays null. The cells are 104 pixels apart: kind
    // 1 starts at x = 10 and kind 6 at 530, ending at 634 within the 640 pixels of the frame.
    for (int k = 1; k <= 6; ++k) {
        optG3[size_t(k)] = addChartKindOption(fr, QStringLiteral("optG3%1").arg(k), k, RightKindPictures[k],
                                              rightChartType(QString::number(k)), QPoint(10 + (k - 1) * 104, 20));
        // Picking a chart makes sense only with the value sheet, so a click ticks it. Setting an
        // option by setChecked, as for kind 4 below, sends no clicked signal.
        QObject::connect(optG3[size_t(k)], &QRadioButton::clicked, this, [this] { chkP20->setChecked(true); });
    }
    optG3[4]->setChecked(true);

    QGroupBox *fc = kit::frame(this, QStringLiteral("fraList"), QStringLiteral("デシル分析顧客一覧の出力項目/順序"), QRect(10, 156, 800, 350));
    lists = addColumnLists(fc, 10, 18, this);
    // Working on the column lists selects the customer list for output, in the same way as a chart
    // click selects the value sheet.
    lists->touched = [this] { chkP25->setChecked(true); };
    kit::label(fc, QStringLiteral("lblOrder"), QStringLiteral("出力順序"), QRect(570, 18, 200, 18));
    // Radio buttons exclude each other among the children of one parent; a box of their own keeps
    // these two a separate choice within the frame.
    auto *orderBox = new QWidget(fc);
    orderBox->setGeometry(570, 38, 220, 50);
    optJR[1] = kit::option(orderBox, QStringLiteral("optJR1"), QStringLiteral("会員番号順"), QRect(0, 0, 200, 22));
    optJR[2] = kit::option(orderBox, QStringLiteral("optJR2"), QStringLiteral("デシル値順"), QRect(0, 24, 200, 22));
    optJR[1]->setChecked(true);
    kit::label(fc, QStringLiteral("lblGroups"), QStringLiteral("出力するデシルグループ"), QRect(570, 92, 220, 18));
    // The empty first entry lines the captions up with the decile numbers, so that bands[1] is the
    // top tenth and bands[10] the last.
    const QStringList bands{QString(), QStringLiteral("上位１０％以内"), QStringLiteral("１１％～２０％"), QStringLiteral("２１％～３０％"),
                            QStringLiteral("３１％～４０％"), QStringLiteral("４１％～５０％"), QStringLiteral("５１％～６０％"),
                            QStringLiteral("６１％～７０％"), QStringLiteral("７１％～８０％"), QStringLiteral("８１％～９０％"),
                            QStringLiteral("９１％～")};
    // Rows are 20 pixels high from y = 110, so decile 10 sits at 290 and ends at 308, just above
    // the two buttons at 314.
    for (int d = 1; d <= 10; ++d) {
        kit::label(fc, QStringLiteral("lblBand_%1").arg(d), bands[d], QRect(570, 110 + (d - 1) * 20, 100, 18));
        chkGrp[size_t(d)] = kit::check(fc, QStringLiteral("chkGrp_%1").arg(d), QStringLiteral("デシル%1データ").arg(d),
                                       QRect(672, 110 + (d - 1) * 20, 120, 18));
    }
    auto *c1 = kit::button(fc, QStringLiteral("Command1"), QStringLiteral("全部解除"), QRect(570, 314, 100, 26));
    auto *c2 = kit::button(fc, QStringLiteral("Command2"), QStringLiteral("全部チェック"), QRect(680, 314, 100, 26));
    onClick(c1, [this] { for (size_t d = 1; d <= 10; ++d) chkGrp[d]->setChecked(false); });
    onClick(c2, [this] { for (size_t d = 1; d <= 10; ++d) chkGrp[d]->setChecked(true); });

    QGroupBox *fb = kit::frame(this, QStringLiteral("fraBook"),
                               QStringLiteral("出力するExcelブック名(フォルダを指定しない場合はマイドキュメントに作成されます）"),
                               QRect(10, 512, 800, 60));
    txtOtFname = kit::input(fb, QStringLiteral("txtOtFname"), 0, QRect(10, 24, 660, 26));
    // The parent changes before the geometry is set, since the coordinates count from the book
    // frame and no longer from the form.
    cmdF9->setParent(fb);
    cmdF9->setGeometry(680, 22, 110, 30);
    onClick(cmdF9, [this, program] { chooseBookFile(this, txtOtFname, program->run.lastFolder, program->run.lastFileName); });
    onClick(cmdF12, [program] { program->runFromOutputScreen(); });
    onClick(cmdEsc, [program] { program->backToFirstScreen(); });
    finishForm(this);
}

// ------------------------------------------------------------ program

DecileProgram::DecileProgram()
{
    m_classes = SP_ReadClassificationFile();
    selection::setConditionClassificationTable(m_classes);
    m_first = new DecileParameterScreen(this);
    host = new ConditionHost(m_first, m_first->frames, QStringLiteral("TAVFR10"), [this] { return checkParameters(); });
    host->classes = m_classes;
    selection::SP_RunConditionScreen(QStringLiteral("JB"), QString(), host->conditions);
    m_output = new DecileOutputScreen(this);
    m_output->lists->catalogue = outputItemCatalogue(selection::classificationNames());
}

DecileProgram *StartDecileAnalysis()
{
    QApplication::processEvents();
    QApplication::processEvents();
    // Nothing here deletes the program. The screens' click handlers keep its pointer, so it has to
    // live at least as long as they do.
    auto *p = new DecileProgram();
    p->start();
    return p;
}

void DecileProgram::start()
{
    // Loading is handed over as a callback; by now the constructor has made both screens, whose
    // widgets loadSettings fills.
    showFirstScreen(m_first, m_first->cmdF12, [this] { loadSettings(); });
}

void DecileProgram::loadSettings()
{
    DecileOutputScreen *o = m_output;
    ParameterFrames &f = m_first->frames;
    m_record = readDecileParameterFile(workFile("TAVFR10.PRM"));
    const DecileParameterRecord &r = m_record;
    {
        // The two dates are set with their signals blocked, so that filling them in does not set
        // off what reacts to a user's change. The months text follows once the blockers are gone.
        const QSignalBlocker b1(f.imdPinRai_F), b2(f.imdPinRai_T);
        SP_SetNumberText(f.imdPinRai_F, r.lastVisitFrom);
        SP_SetNumberText(f.imdPinRai_T, r.lastVisitTo);
    }
    f.txtPinRai_X->setText(r.months);
    f.chkKs1->setChecked(r.detail == QLatin1String("1"));
    SP_SetNumberText(f.imdPinRai_2F, r.detailFrom);
    SP_SetNumberText(f.imdPinRai_2T, r.detailTo);
    o->lists->List3->clear();
    // The count comes from a file and indexes a table used from 1 to 40, so it is clamped: 57
    // becomes 40 and -1 becomes 0, which leaves List3 empty.
    const int count = std::clamp(int(SP_ToInt(r.excludedCount)), 0, 40);
    for (int i = 1; i <= count; ++i)
        o->lists->List3->addItem(SP_TrimAll(r.excluded[size_t(i)]));
    o->lists->rebuild();
    host->load();
    o->txtOtFname->setText(SP_TrimAll(r.bookPath));
    // Folder and name are kept apart in run as the starting point for the file dialog behind F9.
    const SplitPathResult split = SP_SplitPath(o->txtOtFname->text());
    run.lastFolder = split.folder;
    run.lastFileName = split.name;
    // Set after the lists are rebuilt, so that the stored choice has the last word over the
    // touched callback, which ticks this box.
    o->chkP25->setChecked(r.listSheet == QLatin1String("1"));
    // A number outside 1..6 changes nothing; on a fresh screen kind 4 then stays chosen. The list
    // order below works alike, with order 1 as its preset.
    if (const int k = SP_ToInt(r.chartKind); k >= 1 && k <= 6)
        o->optG3[size_t(k)]->setChecked(true);
    if (const int k = SP_ToInt(r.listOrder); k >= 1 && k <= 2)
        o->optJR[size_t(k)]->setChecked(true);
    for (size_t d = 1; d <= 10; ++d)
        o->chkGrp[d]->setChecked(r.deciles[d] == QLatin1String("1"));
    f.syncDetailControls();
    // Last: choosing a chart option ticks the value sheet.
    o->chkP20->setChecked(r.valueSheet == QLatin1String("1"));
}

void DecileProgram::saveSettings()
{
    // The loaded record is updated in place rather than built anew, so its reserved bytes go back
    // to the file as they were read.
    DecileParameterRecord &r = m_record;
    ParameterFrames &f = m_first->frames;
    DecileOutputScreen *o = m_output;
    r.lastVisitFrom = dateText(f.imdPinRai_F);
    r.lastVisitTo = dateText(f.imdPinRai_T);
    r.months = f.txtPinRai_X->text();
    r.detail = flag(f.chkKs1);
    r.detailFrom = dateText(f.imdPinRai_2F);
    r.detailTo = dateText(f.imdPinRai_2T);
    r.bookPath = o->txtOtFname->text();
    r.valueSheet = flag(o->chkP20);
    r.listSheet = flag(o->chkP25);
    for (int k = 1; k <= 6; ++k)
        if (o->optG3[size_t(k)]->isChecked())
            r.chartKind = QString::number(k);
    for (int k = 1; k <= 2; ++k)
        if (o->optJR[size_t(k)]->isChecked())
            r.listOrder = QString::number(k);
    for (size_t d = 1; d <= 10; ++d)
        r.deciles[d] = flag(o->chkGrp[d]);
    const QStringList excluded = o->lists->excluded();
    // At most 40 names are stored. Texts beyond the count are not cleared: after going from five
    // names to three, the count is "03" and the old fourth and fifth remain, but loadSettings
    // stops at the count.
    const int count = std::min<int>(40, int(excluded.size()));
    r.excludedCount = QString::asprintf("%02d", count);
    for (int i = 1; i <= count; ++i)
        r.excluded[size_t(i)] = excluded.at(i - 1);
    writeDecileParameterFile(workFile("TAVFR10.PRM"), r);
    selection::SP_WriteConditionFile(workFile("TAVFR10.KQX"), host->conditions);
}

void DecileProgram::exitProgram()
{
    // Saving is passed as a callback, to be carried out as part of the exit.
    tav::SP_ExitProgram([this] { saveSettings(); });
}

// Used on the way to the output screen and, through the callback given to ConditionHost, by the
// host as well. The detail dates are always collected, but they are judged only when the detail
// box is ticked.
bool DecileProgram::checkParameters()
{
    const ParameterFrames &f = m_first->frames;
    DecileDates d;
    d.lastVisitFrom = f.imdPinRai_F->number();
    d.lastVisitTo = f.imdPinRai_T->number();
    d.detail = f.chkKs1->isChecked();
    d.detailFrom = f.imdPinRai_2F->number();
    d.detailTo = f.imdPinRai_2T->number();
    return showCheck(checkDecileParameters(d), m_first);
}

void DecileProgram::goToOutputScreen()
{
    if (!checkParameters())
        return;
    // The next screen is shown before the old one is hidden, so one of them stays visible during
    // the change.
    m_output->show();
    m_first->hide();
}

void DecileProgram::backToFirstScreen()
{
    m_first->show();
    m_output->hide();
}

void DecileProgram::runFromOutputScreen()
{
    DecileOutputScreen *o = m_output;
    FieldCheck c;
    // Each failed check names the control concerned. The first applies when neither output is
    // ticked, the second when the customer list is wanted but no decile is. The search starts at
    // begin() + 1 because slot 0 holds a null pointer.
    if (!o->chkP20->isChecked() && !o->chkP25->isChecked())
        c = {QStringLiteral("NG"), QStringLiteral("どれか１つは、出力物を選択してください"), QStringLiteral("chkP20")};
    else if (o->chkP25->isChecked() &&
             std::none_of(o->chkGrp.begin() + 1, o->chkGrp.end(), [](QCheckBox *b) { return b->isChecked(); }))
        c = {QStringLiteral("NG"), QStringLiteral("どれか１つは、出力するものを選択してください"), QStringLiteral("chkGrp_1")};
    // run is filled only after the confirmation, so a refusal leaves the choices of the previous
    // run in place.
    if (!confirmOutput(c, o, o->txtOtFname))
        return;
    const ParameterFrames &f = m_first->frames;
    run.bookPath = SP_TrimAll(o->txtOtFname->text());
    run.valueSheet = o->chkP20->isChecked();
    run.listSheet = o->chkP25->isChecked();
    for (int k = 1; k <= 6; ++k)
        if (o->optG3[size_t(k)]->isChecked())
            run.chartKind = QString::number(k);
    for (int k = 1; k <= 2; ++k)
        if (o->optJR[size_t(k)]->isChecked())
            run.listOrder = QString::number(k);
    run.excluded = o->lists->excluded();
    for (size_t d = 1; d <= 10; ++d)
        run.deciles[d] = o->chkGrp[d]->isChecked();
    // The dates are copied even when the period is off; period.on decides whether they count.
    run.period.on = f.chkKs1->isChecked();
    run.period.from = QString::number(f.imdPinRai_2F->number());
    run.period.to = QString::number(f.imdPinRai_2T->number());
    selection::SP_WriteConditionFile(workFile("TAVFR10.KQX"), host->conditions);
    runAnalysis();
}

// Extracts the customers, then groups them. When none are found it returns with the output screen
// still open, so the conditions can be changed. The number found sets the group size: with 1234
// customers each group takes 123, and decile 10 also takes the remainder, 127 in all.
void DecileProgram::runAnalysis()
{
    const qint32 found = extractForRun(*host, QStringLiteral("TAVFR10"), m_output);
    if (found == 0)
        return;
    m_first->hide();
    m_output->hide();
    // Lets the hidden windows vanish from the screen before the long pass starts.
    QApplication::processEvents();
    const DecileResult result =
        PrepareDecileData(SP_Db(), workFile("TAVFR10.KEY"), QStringLiteral("WorkDesir_1"), run.period, found, showRunProgress());
    if (result.cancelled || !g_writer) {
        excel::SP_UnloadProgressWindow();
        exitProgram();
    }
    g_writer(*this, result, found);
}

} // namespace analysis
