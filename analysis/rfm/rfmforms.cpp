/*
 * Runs a recency, frequency and monetary analysis from four screens: thresholds and group painting
 * first, two helper screens that edit the same values from another angle, and an output screen
 * that starts the run. RfmProgram creates the screens, moves the user between them and carries
 * their values to and from the parameter file. A cell's group is held nowhere but in the
 * background colour of its label, so painting, reading, saving and scoring all go through the
 * colour table. The helper screens copy values in when opened and back when left. A run goes from
 * input checks to extraction, scoring and finally an installed writer that receives the result.
 */
#include "analysis/rfm/rfmforms.h"

#include "analysis/decile/chartpictures.h"

#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/files.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/inputcheck.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "excel/cells.h"
#include "excel/progress.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"
#include "selection/extraction.h"
#include "selection/templatechooserform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace analysis {
using namespace excel;

namespace {

// Assigned in StartRfmAnalysis after the constructor has returned, so rfmProgram() does not yet
// give the new object while its screens are being built.
RfmProgram *g_program = nullptr;
// Receives the finished result at the end of runAnalysis. While it is empty, a run ends by leaving
// the program instead.
RfmWorkbookWriter g_writer;

const QString Title = QStringLiteral("ポイント顧客分析（ＲＦＭ分析）");

void on(QPushButton *b, const std::function<void()> &fn) { onClick(b, fn); }

RfmTemplateChooser g_chooser;

// An installed chooser takes precedence over the standard dialog. The kind is "F01" for group
// templates and "F02" for threshold templates. Callers act on "WR" (write) and "RE" (read); with
// another action they leave the screen alone.
selection::TemplateChoice chooseTemplate(const QString &kind)
{
    return g_chooser ? g_chooser(kind) : selection::SP_ChooseTemplateFile(kind);
}

// A template that cannot be read or written is said so; the screen stays as it was.
void templateFault(QWidget *form, const QString &text, const QString &path)
{
    msgbox::show(text + QLatin1Char('\r') + path, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), form);
}

// Group colours; X is the button face.
QColor groupColour(int g)
{
    // These colours are also the stored state: letterOfColour finds a cell's group by exact
    // comparison. Two groups must therefore not share a colour, and none should equal the button
    // face, or painted cells would come back as another group.
    switch (g) {
    case 1: return QColor(0xFF, 0x00, 0x00);
    case 2: return QColor(0xFF, 0x80, 0x00);
    case 3: return QColor(0x00, 0xC0, 0x00);
    case 4: return QColor(0x00, 0xFF, 0xFF);
    case 5: return QColor(0xC0, 0xC0, 0xFF);
    // Covers 6 (X) and also 0, which groupIndex gives for a letter it does not recognise, so such
    // a cell looks unclassified.
    default: return QApplication::palette().color(QPalette::Button);
    }
}
// The leading blank lets a group number serve directly as the position: 1 gives A, 5 gives E and 6
// gives X.
const QString Letters = QStringLiteral(" ABCDEX");

// A grid of 125 cell labels: five blocks by the outer axis (5 at the left),
// rows by the middle axis, columns by the inner axis; label i shows code i of
// the grid's order. axes: outer, middle and inner letter.
void buildGrid(QWidget *parent, int top, const QString &name, const QString &axes, QString (*codeAt)(int),
               std::array<QLabel *, 126> &cells, QObject *filter)
{
    // b counts from the left while ranks fall from 5, hence 5 - b in names and captions; rows and
    // columns run the same way.
    for (int b = 0; b < 5; ++b) {
        const QString outer = axes.at(0) + QString::number(5 - b);
        QGroupBox *block = kit::frame(parent, name + QStringLiteral("_fra") + outer, outer, QRect(4 + b * 196, top, 192, 140));
        for (int c = 0; c < 5; ++c)
            kit::label(block, name + QStringLiteral("_col%1_%2").arg(5 - b).arg(5 - c), axes.at(2) + QString::number(5 - c),
                       QRect(30 + c * 32, 16, 30, 16))->setAlignment(Qt::AlignCenter);
        for (int r = 0; r < 5; ++r) {
            kit::label(block, name + QStringLiteral("_row%1_%2").arg(5 - b).arg(5 - r), axes.at(1) + QString::number(5 - r),
                       QRect(4, 34 + r * 20, 24, 18));
            for (int c = 0; c < 5; ++c) {
                // Codes run through the inner axis fastest. For b = 1, r = 2, c = 3 this gives 25
                // + 10 + 3 + 1 = 39, the cell at outer rank 4, middle rank 3, inner rank 2. codeAt
                // must follow the same nesting, or the headings would not match the cells.
                const int i = b * 25 + r * 5 + c + 1;
                // Both the name and the text matter later: cellIndexOfLabel takes the index from
                // the name's suffix, and the viewpoint screen matches cells across its grids by
                // their text.
                QLabel *cell = kit::label(block, name + QStringLiteral("_%1").arg(i), codeAt(i), QRect(30 + c * 32, 34 + r * 20, 30, 18));
                cell->setAlignment(Qt::AlignCenter);
                cell->setFrameShape(QFrame::Box);
                // Without tracking, Qt reports moves only while a button is held, and painting by
                // moving the mouse with Shift down would not work.
                cell->setMouseTracking(true);
                cell->installEventFilter(filter);
                // Slots 1 to 125 are filled so that the index equals the number in the label's
                // name; slot 0 is left alone.
                cells[size_t(i)] = cell;
            }
        }
    }
}

// The six group options in one row ("設定するグループ").
void buildGroupOptions(QWidget *parent, int left, int top, std::array<QRadioButton *, 7> &options)
{
    const QStringList captions{QString(), QStringLiteral("グループＡ"), QStringLiteral("グループＢ"), QStringLiteral("グループＣ"),
                               QStringLiteral("グループＤ"), QStringLiteral("グループＥ"), QStringLiteral("未分類")};
    // E's button has a deeper blue than E's cells. That does no harm to the colour lookup, because
    // the chosen group is taken from which button is checked and not from its colour.
    const QColor colours[] = {QColor(), groupColour(1), groupColour(2), groupColour(3), groupColour(4),
                              QColor(0x80, 0x80, 0xFF), groupColour(6)};
    for (int g = 1; g <= 6; ++g) {
        // The slot is the group number, which chosen and choose later store and restore as text.
        options[size_t(g)] = kit::option(parent, QStringLiteral("lblGrp_") + Letters.at(g), captions[g],
                                         QRect(left + (g - 1) * 84, top, 82, 22));
        setBackground(options[size_t(g)], colours[g]);
    }
    // X is the starting brush, so a first click on a cell clears it rather than assigning a group.
    options[6]->setChecked(true);
}

// The top of the threshold row of an axis (0 R, 1 F, 2 M) in its frame.
int thresholdRowTop(int axis) { return 50 + axis * 38; }

// The fifteen threshold fields under "ランク５".."ランク１", one row per axis.
void buildThresholdRows(QWidget *f1, std::array<std::array<widgets::MaskedText *, 6> *, 3> arrays, QObject *filter)
{
    const QStringList legends{QStringLiteral("R（recency：最終来店日時）"), QStringLiteral("F（frequency：利用回数）"),
                              QStringLiteral("M（monetary：累計購買額）")};
    const QStringList names{QStringLiteral("txtPrmR"), QStringLiteral("txtPrmF"), QStringLiteral("txtPrmM")};
    const QStringList units{QStringLiteral("日以内"), QStringLiteral("回以上"), QStringLiteral("万以上")};
    const QStringList lastUnits{QStringLiteral("日超"), QStringLiteral("回未満"), QStringLiteral("万未満")};
    // Rank 5 stands at the left, at x = 230, and each lower rank 110 further right, so rank 1 is
    // at 670. The fields below use the same formula and must stay in line with these headings.
    for (int k = 5; k >= 1; --k)
        kit::label(f1, QStringLiteral("lblRank_%1").arg(k), QStringLiteral("ランク%1").arg(QChar(u'０' + k)),
                   QRect(230 + (5 - k) * 110, 16, 100, 20));
    // Which way each band bounds: a small caption above the unit of ranks 4 to 2.
    const QStringList bounds{QStringLiteral("超"), QStringLiteral("未満"), QStringLiteral("未満")};
    for (int a = 0; a < 3; ++a) {
        const int top = thresholdRowTop(a);
        kit::label(f1, QStringLiteral("lblAxis_%1").arg(a), legends[a], QRect(10, top, 215, 24));
        for (int k = 5; k >= 1; --k) {
            const int x = 230 + (5 - k) * 110;
            auto *t = kit::input(f1, names[a] + QStringLiteral("_%1").arg(k), 6, QRect(x, top, 50, 24));
            t->setAlignment(Qt::AlignRight);
            (*arrays[size_t(a)])[size_t(k)] = t;
            // Rank 1 has its own unit because it is the open end of the scale: over that many days
            // for R, below that count or amount for F and M.
            kit::label(f1, names[a] + QStringLiteral("Unit_%1").arg(k), k == 1 ? lastUnits[a] : units[a], QRect(x + 52, top, 56, 24));
            // The parameter screen uses this to notice when a rank 2 field loses the focus.
            t->installEventFilter(filter);
            // Ranks 4 to 2 are bounded on both sides, and the hint names the side set by the
            // neighbour. For rank 4 of R it reads "ランク5超", so the band starts beyond the value
            // entered for rank 5.
            if (k >= 2 && k <= 4) {
                QLabel *hint = kit::label(f1, names[a] + QStringLiteral("Band_%1").arg(k),
                                          QStringLiteral("ランク") + QChar(u'０' + k + 1) + bounds[a], QRect(x + 40, top - 13, 70, 13));
                QFont small = hint->font();
                small.setPixelSize(10);
                hint->setFont(small);
            }
        }
        // The tint marks rank 1 as the field that follows rank 2. Both name the same boundary:
        // with 180 for R, rank 2 is within 180 days and rank 1 over 180.
        QPalette p = (*arrays[size_t(a)])[1]->palette();
        p.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xC0));
        (*arrays[size_t(a)])[1]->setPalette(p);
    }
}

// Takes the texts exactly as typed, with no check or conversion. The arrays must come in the order
// R, F, M, since position alone decides which axis a row belongs to.
ThresholdSet thresholdsOf(const std::array<std::array<widgets::MaskedText *, 6> *, 3> &arrays)
{
    ThresholdSet t;
    Thresholds *axes[] = {&t.r, &t.f, &t.m};
    for (int a = 0; a < 3; ++a)
        for (int k = 1; k <= 5; ++k)
            (*axes[a])[size_t(k)] = (*arrays[size_t(a)])[size_t(k)]->text();
    return t;
}

// The counterpart of thresholdsOf, with the same axis order. Setting a text raises no focus event,
// so rank 1 is written from the set itself and is not overwritten by rank 2 here.
void putThresholds(const std::array<std::array<widgets::MaskedText *, 6> *, 3> &arrays, const ThresholdSet &t)
{
    const Thresholds *axes[] = {&t.r, &t.f, &t.m};
    for (int k = 5; k >= 1; --k)
        for (int a = 0; a < 3; ++a)
            (*arrays[size_t(a)])[size_t(k)]->setText((*axes[a])[size_t(k)]);
}

// Gives the cell index, or 0 for anything that is not a cell of the named grid. "lblR54321_39"
// gives 39; a block named "lblR54321_fraR5" shares the prefix, but "fraR5" is no number and toInt
// returns 0.
int cellIndexOfLabel(const QObject *o, const QString &name)
{
    const QString n = o->objectName();
    return n.startsWith(name + QLatin1Char('_')) ? n.mid(name.size() + 1).toInt() : 0;
}

// The inverse of groupColour. The button face is never compared: any colour outside the five
// counts as X, so a change of palette does not turn unclassified cells into a group.
QString letterOfColour(const QColor &c)
{
    for (int k = 1; k <= 5; ++k)
        if (c == groupColour(k))
            return Letters.at(k);
    return QStringLiteral("X");
}

QString checkedLetter(const std::array<QRadioButton *, 7> &options)
{
    for (int g = 1; g <= 6; ++g)
        if (options[size_t(g)]->isChecked())
            return Letters.at(g);
    return QStringLiteral("X");
}

// The parameter file holds check marks as "1" and "0"; loadSettings takes everything other than
// "1" as unchecked.
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
QString flag(const QCheckBox *b) { return flag(b->isChecked()); }

// Returns the number of the checked option as text, or the current value when none is checked, so
// a stored choice is not lost. The search starts at 1 because slot 0 holds no button.
template <size_t N> QString chosen(const std::array<QRadioButton *, N> &options, const QString &current)
{
    for (size_t i = 1; i < N; ++i)
        if (options[i]->isChecked())
            return QString::number(i);
    return current;
}
// A value of 0 or beyond the last slot changes nothing, so the option checked when the screen was
// built stays in force.
template <size_t N> void choose(const std::array<QRadioButton *, N> &options, const QString &value)
{
    const int i = SP_ToInt(value);
    if (i >= 1 && size_t(i) < N)
        options[size_t(i)]->setChecked(true);
}

} // namespace

// ------------------------------------------------------------ parameter screen

RfmParameterScreen::RfmParameterScreen(RfmProgram *program) : m_program(program)
{
    const int W = 1010, H = 832;
    // The function key buttons have to exist before dressForm, which receives them as arguments.
    cmdEsc = new QPushButton(QStringLiteral("ESC:メニューへ"), this);
    cmdEsc->setObjectName(QStringLiteral("cmdEsc"));
    cmdEsc->setGeometry(740, H - 64, 120, 34);
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:次画面"), QRect(870, H - 64, 128, 34));
    dressForm(this, QStringLiteral("FRM_TAVFP801"), QStringLiteral("(TAVFP801) "), Title, W, H, cmdEsc, nullptr, cmdF12);
    ParameterCaptions captions;
    captions.note = QStringLiteral("通常は来店日の範囲指定のみですが、たとえば女性だけに絞り込んで分析を行いたい場合等は詳細条件を設定できます。");
    captions.lastVisitPresets = captions.detailPresets = {QStringLiteral("前3ヵ月"), QStringLiteral("前6ヵ月"), QStringLiteral("前１年"),
                                                          QStringLiteral("前２年"), QStringLiteral("前１０年")};
    captions.replaceLastVisit = true;
    frames = addParameterFrames(this, captions, 712);
    // These members point to the same widgets as frames does; they are shortcuts and hold no state
    // of their own.
    List1 = frames.List1;
    imdPinRai_F = frames.imdPinRai_F;
    imdPinRai_T = frames.imdPinRai_T;
    imdPinRai_2F = frames.imdPinRai_2F;
    imdPinRai_2T = frames.imdPinRai_2T;
    txtPinRai_X = frames.txtPinRai_X;
    chkKs1 = frames.chkKs1;
    chkKs2 = frames.chkKs2;
    picHelp2 = frames.picHelp2;
    // clicked is raised by the user's action and not by setChecked, which is why loadSettings
    // calls syncDetailControls itself after restoring the box.
    QObject::connect(chkKs1, &QCheckBox::clicked, this, [this] { frames.syncDetailControls(); });
    onClick(frames.Command8, [this] { openExplanationDocument(this, QStringLiteral("説明：RFM分析日付の関係.pdf")); });

    // thresholds and base date
    QGroupBox *f1 = kit::frame(this, QStringLiteral("Frame1"), QStringLiteral("RFＭ分析パラメータ"), QRect(10, 300, 990, 192));
    buildThresholdRows(f1, {&txtPrmR, &txtPrmF, &txtPrmM}, this);
    auto *cmd1 = kit::button(f1, QStringLiteral("Command1"), QStringLiteral("サンプル設定"), QRect(230, 158, 100, 26));
    auto *tpl2 = kit::button(f1, QStringLiteral("cmdTeplate2"), QStringLiteral("テンプレート"), QRect(340, 158, 100, 26));
    auto *cmd9 = kit::button(f1, QStringLiteral("Command9"), QStringLiteral("便利画面"), QRect(450, 158, 100, 26));
    // Saving takes the fields as they stand, without checking their order. Loading replaces the
    // whole set or, when the file gives no result, leaves every field as it was and reports the
    // path.
    onClick(tpl2, [this] {
        const selection::TemplateChoice c = chooseTemplate(QStringLiteral("F02"));
        if (c.action == QLatin1String("WR")) {
            if (!writeThresholdTemplate(c.path, thresholds()))
                templateFault(this, textfile::failedWriteMessage(QStringLiteral("テンプレートを保存できませんでした")), c.path);
        } else if (c.action == QLatin1String("RE")) {
            if (const std::optional<ThresholdSet> t = readThresholdTemplate(c.path))
                setThresholds(*t);
            else
                templateFault(this, QStringLiteral("テンプレートが壊れているため読み込めません"), c.path);
        }
    });
    // The helper screen is looked up at the click, not now: RfmProgram creates it after this
    // screen, so it does not exist yet while this constructor runs.
    onClick(cmd9, [program] { program->thresholdHelper()->open(program->first()); });
    kit::label(f1, QStringLiteral("lblKijyun"), QStringLiteral("基準日"), QRect(790, 22, 50, 24));
    imdKijyun = kit::date(f1, QStringLiteral("imdKijyun"), QRect(840, 22, 110, 24));
    auto *hi1 = kit::button(f1, QStringLiteral("cmdHi1"), QStringLiteral("本日"), QRect(790, 52, 62, 26));
    auto *hi2 = kit::button(f1, QStringLiteral("cmdHi2"), QStringLiteral("当月"), QRect(856, 52, 62, 26));
    auto *hi3 = kit::button(f1, QStringLiteral("cmdHi3"), QStringLiteral("前月"), QRect(922, 52, 62, 26));
    auto *cmd6 = kit::button(f1, QStringLiteral("Command6"), QStringLiteral("最終来店日から設定"), QRect(790, 84, 194, 26));
    on(hi1, [this] { imdKijyun->setNumber(today()); });
    // Dates are numbers with the day in the last two digits. Dividing and multiplying by 100
    // clears the day and adding 1 gives the first of the month: a number ending in 0517 becomes
    // one ending in 0501.
    on(hi2, [this] { imdKijyun->setNumber(today() / 100 * 100 + 1); });
    on(hi3, [this] { imdKijyun->setNumber(SP_DefaultPeriod(-1).from.toInt()); });
    // Copies the end of the last visit range as it stands at the click; later changes to the range
    // do not follow.
    on(cmd6, [this] { imdKijyun->setNumber(imdPinRai_T->number()); });
    on(cmd1, [this] { setThresholds(sampleThresholds()); });

    // grid
    QGroupBox *f4 = kit::frame(this, QStringLiteral("Frame4"), QStringLiteral("RFＭ分析でのグループ分け"), QRect(10, 497, 990, 210));
    kit::label(f4, QStringLiteral("lblGrpCap"), QStringLiteral("設定するグループ"), QRect(10, 18, 100, 22));
    buildGroupOptions(f4, 110, 18, lblGrp);
    auto *cmd5 = kit::button(f4, QStringLiteral("Command5"), QStringLiteral("全て設定"), QRect(620, 16, 88, 26));
    auto *tpl = kit::button(f4, QStringLiteral("cmdTeplate"), QStringLiteral("テンプレート"), QRect(712, 16, 88, 26));
    auto *cmd2 = kit::button(f4, QStringLiteral("Command2"), QStringLiteral("サンプル設定"), QRect(804, 16, 88, 26));
    auto *cmd7 = kit::button(f4, QStringLiteral("Command7"), QStringLiteral("他の視点から"), QRect(896, 16, 88, 26));
    // Works like the threshold template. What is saved is read back from the cell colours, so it
    // is what the user sees on the grid.
    onClick(tpl, [this] {
        const selection::TemplateChoice c = chooseTemplate(QStringLiteral("F01"));
        if (c.action == QLatin1String("WR")) {
            if (!writeGroupTemplate(c.path, readCellGroups()))
                templateFault(this, textfile::failedWriteMessage(QStringLiteral("テンプレートを保存できませんでした")), c.path);
        } else if (c.action == QLatin1String("RE")) {
            if (const std::optional<Grouping> g = readGroupTemplate(c.path))
                paintCellGroups(*g);
            else
                templateFault(this, QStringLiteral("テンプレートが壊れているため読み込めません"), c.path);
        }
    });
    onClick(cmd7, [program] { program->viewpoints()->open(program->first()); });
    kit::label(f4, QStringLiteral("lblHint"),
               QStringLiteral("該当部分をクリックするか　または　Ｓｈｉｆｔキーを押しながらマウスでなぞって　指定します。"),
               QRect(10, 44, 970, 18));
    buildGrid(f4, 64, QStringLiteral("lblR54321"), QStringLiteral("RMF"), CellCodeAt, lblR54321, this);
    paintCellGroups(unclassifiedGrouping());
    // paintCell asks for the checked group on each call, so the whole grid takes the group
    // selected at this moment, X included.
    on(cmd5, [this] {
        for (int i = 1; i <= 125; ++i)
            paintCell(i);
    });
    on(cmd2, [this] { paintCellGroups(sampleGrouping()); });

    // The focus handling in eventFilter shows the help picture while one of these three dates is
    // being edited.
    for (auto *d : {imdPinRai_F, imdPinRai_T, imdKijyun})
        d->installEventFilter(this);

    on(cmdF12, [program] { program->goToOutputScreen(); });
    on(cmdEsc, [program] { program->exitProgram(); });
    finishForm(this);
}

// Turns the colours back into letters, indexed 1 to 125 in the order of CellCodeAt. Saving,
// templates, the viewpoint screen and scoring all get the grouping from here.
Grouping RfmParameterScreen::readCellGroups() const
{
    Grouping g = unclassifiedGrouping();
    for (int i = 1; i <= 125; ++i) {
            // The Window role has to be the one that setBackground fills; with another role every
            // cell would read as the label's default colour and come back as X.
            g[size_t(i)] = letterOfColour(lblR54321[size_t(i)]->palette().color(QPalette::Window));
    }
    return g;
}

// Paints every cell, so nothing of the earlier grouping remains. A letter that groupIndex does not
// know is shown as unclassified.
void RfmParameterScreen::paintCellGroups(const Grouping &g)
{
    for (int i = 1; i <= 125; ++i)
        setBackground(lblR54321[size_t(i)], groupColour(groupIndex(g[size_t(i)])));
}

QString RfmParameterScreen::paintLetter() const { return checkedLetter(lblGrp); }

// An index outside 1 to 125 is ignored, which keeps the unused slot 0 from being reached.
void RfmParameterScreen::paintCell(int index)
{
    if (index >= 1 && index <= 125)
        setBackground(lblR54321[size_t(index)], groupColour(groupIndex(paintLetter())));
}

ThresholdSet RfmParameterScreen::thresholds() const
{
    // thresholdsOf wants pointers to non-const arrays because its parameter type is shared with
    // putThresholds. It only reads the texts, so the screen stays unchanged behind the casts.
    return thresholdsOf({const_cast<std::array<widgets::MaskedText *, 6> *>(&txtPrmR),
                         const_cast<std::array<widgets::MaskedText *, 6> *>(&txtPrmF),
                         const_cast<std::array<widgets::MaskedText *, 6> *>(&txtPrmM)});
}

void RfmParameterScreen::setThresholds(const ThresholdSet &t) { putThresholds({&txtPrmR, &txtPrmF, &txtPrmM}, t); }

bool RfmParameterScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Cells are handled first and return from this block, so the focus rules below are never tried
    // for them.
    if (const int i = cellIndexOfLabel(watched, QStringLiteral("lblR54321")); i != 0) {
        // A press paints with or without a modifier key and is consumed, so the label itself does
        // not see it.
        if (event->type() == QEvent::MouseButtonPress) {
            paintCell(i);
            return true;
        }
        // Any modifier key will do, not just Shift, and no button needs to be held. Without the
        // modifier, passing over the grid paints nothing.
        if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->modifiers() != Qt::NoModifier)
            paintCell(i);
        return false;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (watched == imdPinRai_F || watched == imdPinRai_T || watched == imdKijyun)
            picHelp2->setVisible(event->type() == QEvent::FocusIn);
        else if (event->type() == QEvent::FocusOut)
            for (auto *a : {&txtPrmR, &txtPrmF, &txtPrmM})
                if (watched == (*a)[2])
                    (*a)[1]->setText((*a)[2]->text());
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------ viewpoint screen

RfmViewpointScreen::RfmViewpointScreen(RfmProgram *program)
{
    const int W = 1010, H = 640;
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:前画面"), QRect(870, H - 60, 128, 34));
    auto *none = new QPushButton(this); // no Esc on this screen: F12 is the way back
    none->hide();
    dressForm(this, QStringLiteral("FRM_TAVFP802"), QStringLiteral("(TAVFP802) "), Title, W, H, none, nullptr, cmdF12);
    QGroupBox *fg = kit::frame(this, QStringLiteral("fraGrp"), QStringLiteral("グループ指定"), QRect(10, 40, 600, 48));
    buildGroupOptions(fg, 10, 18, lblGrp);
    const QStringList captions{QStringLiteral("R（recency：最終来店日時）の視点"), QStringLiteral("F（frequency：利用回数）の視点"),
                               QStringLiteral("M（monetary：累計購買額）の視点")};
    const QStringList names{QStringLiteral("lblR54321"), QStringLiteral("lblF54321"), QStringLiteral("lblM54321")};
    // Each string has to agree with the function at the same position in orders. "FMR" means
    // blocks by F, rows by M and columns by R, which is the nesting CellCodeAtByFrequency must
    // produce for the headings to be right.
    const QStringList axes{QStringLiteral("RMF"), QStringLiteral("FMR"), QStringLiteral("MRF")};
    QString (*orders[])(int) = {CellCodeAt, CellCodeAtByFrequency, CellCodeAtByMonetary};
    // The position in this list is the grid number that eventFilter passes to paint, so names,
    // orders and grids keep the same sequence.
    std::array<QLabel *, 126> *grids[] = {&lblR54321, &lblF54321, &lblM54321};
    for (int v = 0; v < 3; ++v) {
        QGroupBox *f = kit::frame(this, QStringLiteral("fraView%1").arg(v), captions[v], QRect(10, 92 + v * 162, 990, 160));
        buildGrid(f, 16, names[v], axes[v], orders[v], *grids[v], this);
    }
    onClick(cmdF12, [this, program] { apply(program->first()); });
    finishForm(this);
}

// Loads the three grids from the parameter screen. The group is looked up by each label's code and
// not by its position, because one code sits at a different index in each grid.
void RfmViewpointScreen::open(RfmParameterScreen *from)
{
    const Grouping g = from->readCellGroups();
    for (auto *grid : {&lblR54321, &lblF54321, &lblM54321})
        for (int i = 1; i <= 125; ++i)
            setBackground((*grid)[size_t(i)], groupColour(groupIndex(SP_GroupOfCell(g, (*grid)[size_t(i)]->text()))));
    for (int k = 1; k <= 6; ++k)
        lblGrp[size_t(k)]->setChecked(from->lblGrp[size_t(k)]->isChecked());
    // The new screen is shown before the old one is hidden, so a window stays on the display
    // during the change. The other switches keep this order too.
    show();
    from->hide();
}

// Hands the grouping and the selected brush back. Reading the R grid is enough, because paint
// changes the same code in all three grids at once.
void RfmViewpointScreen::apply(RfmParameterScreen *to)
{
    Grouping g = unclassifiedGrouping();
    // The slot comes from the label's code through SP_CellIndexOf, so the result is in the order
    // that paintCellGroups expects.
    for (int i = 1; i <= 125; ++i)
        g[size_t(SP_CellIndexOf(lblR54321[size_t(i)]->text()))] = letterOfColour(lblR54321[size_t(i)]->palette().color(QPalette::Window));
    to->paintCellGroups(g);
    for (int k = 1; k <= 6; ++k)
        to->lblGrp[size_t(k)]->setChecked(lblGrp[size_t(k)]->isChecked());
    to->show();
    hide();
}

// Colours the clicked code wherever it appears. The label's text is the key, so clicking a cell in
// the F grid also changes the matching cells of the R and M grids.
void RfmViewpointScreen::paint(int grid, int index)
{
    std::array<QLabel *, 126> *grids[] = {&lblR54321, &lblF54321, &lblM54321};
    const QColor colour = groupColour(groupIndex(checkedLetter(lblGrp)));
    const QString code = (*grids[grid])[size_t(index)]->text();
    for (auto *g : grids)
        for (int i = 1; i <= 125; ++i)
            if ((*g)[size_t(i)]->text() == code) {
                setBackground((*g)[size_t(i)], colour);
                // A code occurs once in each grid, so the search can go on to the next grid after
                // the first hit.
                break;
            }
}

bool RfmViewpointScreen::eventFilter(QObject *watched, QEvent *event)
{
    const QString names[] = {QStringLiteral("lblR54321"), QStringLiteral("lblF54321"), QStringLiteral("lblM54321")};
    // v is both the position in names and the grid number for paint. The prefixes differ, so a
    // label can match one grid at most.
    for (int v = 0; v < 3; ++v)
        if (const int i = cellIndexOfLabel(watched, names[v]); i != 0) {
            if (event->type() == QEvent::MouseButtonPress) {
                paint(v, i);
                return true;
            }
            if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->modifiers() != Qt::NoModifier)
                paint(v, i);
            return false;
        }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------ threshold convenience screen

RfmThresholdScreen::RfmThresholdScreen(RfmProgram *program)
{
    const int W = 1010, H = 280;
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:前画面"), QRect(870, H - 64, 128, 34));
    // The same button fills the Esc and the F12 place, so either key returns with the edited
    // values; this screen has no way to leave without applying them.
    dressForm(this, QStringLiteral("FRM_TAVFP804"), QStringLiteral("(TAVFP801) "), Title, W, H, cmdF12, nullptr, cmdF12);
    QGroupBox *f1 = kit::frame(this, QStringLiteral("Frame1"), QStringLiteral("RFＭ分析パラメータ"), QRect(10, 40, 990, 164));
    // Holds pointers to the member arrays, so the copy captured by each button's handler still
    // reaches the live fields.
    std::array<std::array<widgets::MaskedText *, 6> *, 3> arrays{&txtPrmR, &txtPrmF, &txtPrmM};
    buildThresholdRows(f1, arrays, this);
    // R: Command2 1up, Command4 10up, Command1 1Down, Command3 10Down; F and M likewise.
    const int numbers[3][4] = {{2, 4, 1, 3}, {8, 7, 6, 5}, {9, 10, 11, 12}};
    // Steps, captions and each row of numbers share one order. For a = 1 and b = 3 the button is
    // Command5, captioned "10Down", and lowers F by 10.
    const int steps[] = {1, 10, -1, -10};
    const QStringList captions{QStringLiteral("1up"), QStringLiteral("10up"), QStringLiteral("1Down"), QStringLiteral("10Down")};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 4; ++b) {
            // Wide enough for "10Down" beside the last unit.
            const int lefts[] = {780, 824, 874, 928}, widths[] = {42, 48, 52, 60};
            auto *button = kit::button(f1, QStringLiteral("Command%1").arg(numbers[a][b]), captions[b],
                                       QRect(lefts[b], thresholdRowTop(a), widths[b], 24));
            const int step = steps[b];
            // Reads the three axes, steps the one that belongs to the button and writes everything
            // back; the other two return with the text they had.
            onClick(button, [this, arrays, a, step] {
                ThresholdSet t = thresholdsOf(arrays);
                Thresholds *axes[] = {&t.r, &t.f, &t.m};
                stepThresholds(*axes[a], step);
                putThresholds(arrays, t);
            });
        }
    onClick(cmdF12, [this, program] { apply(program->first()); });
    finishForm(this);
}

void RfmThresholdScreen::open(RfmParameterScreen *from)
{
    putThresholds({&txtPrmR, &txtPrmF, &txtPrmM}, from->thresholds());
    show();
    from->hide();
}

// The values go back unchecked. Their order is tested when the user leaves the parameter screen
// for the output screen.
void RfmThresholdScreen::apply(RfmParameterScreen *to)
{
    to->setThresholds(thresholdsOf({&txtPrmR, &txtPrmF, &txtPrmM}));
    to->show();
    hide();
}

// ------------------------------------------------------------ output screen

RfmOutputScreen::RfmOutputScreen(RfmProgram *program) : m_program(program)
{
    const int W = 820, H = 640;
    cmdEsc = new QPushButton(QStringLiteral("ESC:前画面"), this);
    cmdEsc->setObjectName(QStringLiteral("cmdEsc"));
    cmdEsc->setGeometry(550, H - 64, 120, 34);
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:Excel出力"), QRect(680, H - 64, 128, 34));
    // Created on the form because dressForm needs it now; it moves into the workbook frame once
    // that frame exists.
    cmdF9 = new QPushButton(QStringLiteral("F9:参照"), this);
    cmdF9->setObjectName(QStringLiteral("cmdF9"));
    dressForm(this, QStringLiteral("FRM_TAVFP803"), QStringLiteral("(TAVFP801) "), Title, W, H, cmdEsc, cmdF9, cmdF12);
    addChartIcon(this, QStringLiteral("Image4"), excel::chart_type::ColumnClustered, QRect(440, 6, 30, 28));
    addChartIcon(this, QStringLiteral("Image5"), excel::chart_type::Pie, QRect(474, 6, 30, 28));

    QGroupBox *fs = kit::frame(this, QStringLiteral("fraSheets"), QStringLiteral("出力物の選択"), QRect(10, 40, 800, 190));
    // The position in this list is fixed by its users: 0 parameters, 1 group values, 2 customer
    // list, 3 to 8 the viewpoint sheets. Loading, saving and the run address the boxes by these
    // numbers.
    const QStringList names{QStringLiteral("chkP10"), QStringLiteral("chkP20"), QStringLiteral("chkP25"),
                            QStringLiteral("chkP30"), QStringLiteral("chkP31"), QStringLiteral("chkP40"),
                            QStringLiteral("chkP41"), QStringLiteral("chkP50"), QStringLiteral("chkP51")};
    const QStringList captions{QStringLiteral("RFM解析パラメータ"), QStringLiteral("グループ値"), QStringLiteral("RFM顧客一覧"),
                               QStringLiteral("Ｒ視点人数"), QStringLiteral("Ｒ視点金額"), QStringLiteral("Ｆ視点人数"),
                               QStringLiteral("Ｆ視点金額"), QStringLiteral("Ｍ視点人数"), QStringLiteral("Ｍ視点金額")};
    // Filled downwards in columns of three: i = 5 goes to column 1, row 2, at x = 150 and y = 74.
    for (int i = 0; i < 9; ++i)
        sheets[size_t(i)] = kit::check(fs, names[i], captions[i], QRect(10 + (i / 3) * 140, 22 + (i % 3) * 26, 136, 22));
    auto *cmd8 = kit::button(fs, QStringLiteral("Command8"), QStringLiteral("全部解除"), QRect(10, 104, 96, 26));
    auto *cmd9 = kit::button(fs, QStringLiteral("Command9"), QStringLiteral("全部チェック"), QRect(112, 104, 96, 26));
    on(cmd8, [this] { for (auto *c : sheets) c->setChecked(false); });
    on(cmd9, [this] { for (auto *c : sheets) c->setChecked(true); });
    QGroupBox *fl = kit::frame(fs, QStringLiteral("fraG2"), QStringLiteral("グループ値のグラフの種類(左)"), QRect(430, 12, 360, 66));
    QGroupBox *fr = kit::frame(fs, QStringLiteral("fraG3"), QStringLiteral("グループ値のグラフの種類(右)"), QRect(430, 80, 360, 106));
    // Each option with the picture of its chart kind on its left.
    const int leftTypes[] = {0, TemplateLeftChartType, leftChartType(QStringLiteral("2")), leftChartType(QStringLiteral("3"))};
    for (int k = 1; k <= 3; ++k)
        optG2[size_t(k)] = addChartKindOption(fl, QStringLiteral("optG2%1").arg(k), k, k, leftTypes[k], QPoint(10 + (k - 1) * 116, 20));
    for (int k = 1; k <= 6; ++k)
        optG3[size_t(k)] = addChartKindOption(fr, QStringLiteral("optG3%1").arg(k), k, RightKindPictures[k], rightChartType(QString::number(k)),
                                              QPoint(10 + ((k - 1) % 3) * 116, 20 + ((k - 1) / 3) * 42));
    optG2[1]->setChecked(true);
    optG3[4]->setChecked(true);
    // Choosing a chart kind implies wanting the sheet it belongs to, so a click ticks the group
    // value sheet. The null test passes over slot 0, which has no button.
    for (auto *o : optG2)
        if (o)
            QObject::connect(o, &QRadioButton::clicked, this, [this] { sheets[1]->setChecked(true); });
    for (auto *o : optG3)
        if (o)
            QObject::connect(o, &QRadioButton::clicked, this, [this] { sheets[1]->setChecked(true); });

    QGroupBox *fc = kit::frame(this, QStringLiteral("fraList"), QStringLiteral("RFM顧客一覧の出力項目/順序"), QRect(10, 236, 800, 270));
    lists = addColumnLists(fc, 10, 18, this);
    // The catalogue must be complete before this screen is built; RfmProgram's constructor keeps
    // that order.
    lists->catalogue = program->catalogue();
    // Changing the columns ticks the customer list sheet, in the same way as the chart options
    // tick theirs.
    lists->touched = [this] { sheets[2]->setChecked(true); };
    List2 = lists->List2;
    List3 = lists->List3;
    cmdAllSet = lists->cmdAllSet;
    cmdM2KSen = lists->cmdM2KSen;
    cmdK2MSen = lists->cmdK2MSen;
    cmdAllCLEAR = lists->cmdAllCLEAR;

    kit::label(fc, QStringLiteral("lblOrder"), QStringLiteral("出力順序"), QRect(570, 18, 200, 18));
    const QStringList orders{QString(), QStringLiteral("会員番号順"), QStringLiteral("RFM値順"), QStringLiteral("グループ順")};
    // Radio buttons exclude one another within one parent, so a box of their own keeps these three
    // a separate choice.
    auto *orderBox = new QWidget(fc);
    orderBox->setGeometry(570, 38, 220, 80);
    for (int k = 1; k <= 3; ++k)
        optJR[size_t(k)] = kit::option(orderBox, QStringLiteral("optJR%1").arg(k), orders[k], QRect(0, (k - 1) * 24, 200, 22));
    optJR[1]->setChecked(true);
    kit::label(fc, QStringLiteral("lblGroups"), QStringLiteral("出力グループ"), QRect(570, 118, 200, 18));
    const QStringList grp{QString(), QStringLiteral("グループＡ"), QStringLiteral("グループＢ"), QStringLiteral("グループＣ"),
                          QStringLiteral("グループＤ"), QStringLiteral("グループＥ"), QStringLiteral("未分類")};
    // Slots 1 to 6 again follow the group numbers, two to a row: g = 5 goes to the left column of
    // the third row.
    for (int g = 1; g <= 6; ++g)
        chkGrp[size_t(g)] = kit::check(fc, QStringLiteral("chkGrp_") + Letters.at(g), grp[g],
                                       QRect(570 + ((g - 1) % 2) * 110, 138 + ((g - 1) / 2) * 24, 106, 22));
    auto *c1 = kit::button(fc, QStringLiteral("Command1"), QStringLiteral("全部解除"), QRect(570, 214, 100, 26));
    auto *c2 = kit::button(fc, QStringLiteral("Command2"), QStringLiteral("全部チェック"), QRect(680, 214, 100, 26));
    on(c1, [this] { for (size_t g = 1; g <= 6; ++g) chkGrp[g]->setChecked(false); });
    on(c2, [this] { for (size_t g = 1; g <= 6; ++g) chkGrp[g]->setChecked(true); });

    QGroupBox *fb = kit::frame(this, QStringLiteral("fraBook"),
                               QStringLiteral("出力するExcelブック名(フォルダを指定しない場合はマイドキュメントに作成されます）"),
                               QRect(10, 512, 800, 60));
    txtOtFname = kit::input(fb, QStringLiteral("txtOtFname"), 0, QRect(10, 24, 660, 26));
    // The geometry has to be set again after the move, because it now counts from the corner of
    // the frame.
    cmdF9->setParent(fb);
    cmdF9->setGeometry(680, 22, 110, 30);
    on(cmdF9, [this] { chooseBookFile(this, txtOtFname, m_program->run.lastFolder, m_program->run.lastFileName); });
    on(cmdF12, [program] { program->runFromOutputScreen(); });
    on(cmdEsc, [program] { program->backToFirstScreen(); });
    finishForm(this);
}

QStringList RfmOutputScreen::excludedItems() const { return lists->excluded(); }

// Records the excluded items in the run data before the lists are rebuilt. loadSettings calls this
// after filling both lists.
void RfmOutputScreen::rebuildOutputList()
{
    m_program->run.excluded = excludedItems();
    lists->rebuild();
}

// ------------------------------------------------------------ program

void setRfmTemplateChooser(RfmTemplateChooser chooser) { g_chooser = std::move(chooser); }

// To be installed before a run starts; runAnalysis looks at it after the data has been prepared.
void setRfmWorkbookWriter(RfmWorkbookWriter writer) { g_writer = std::move(writer); }

const RfmWorkbookWriter &rfmWorkbookWriter() { return g_writer; }

RfmProgram::RfmProgram()
{
    // The classification table comes first, since the condition host and the catalogue of output
    // items are built with it.
    m_classes = SP_ReadClassificationFile();
    selection::setConditionClassificationTable(m_classes);
    m_first = new RfmParameterScreen(this);
    // The host works on the first screen's frames and calls back into checkBaseDate, so m_first
    // must already be set.
    host = new ConditionHost(m_first, m_first->frames, QStringLiteral("TAVFP80"), [this] { return checkBaseDate(); });
    host->classes = m_classes;
    selection::SP_RunConditionScreen(QStringLiteral("JB"), QString(), host->conditions);
    // Has to precede the output screen, whose constructor takes the catalogue from here.
    m_catalogue = outputItemCatalogue(selection::classificationNames());
    m_output = new RfmOutputScreen(this);
    m_viewpoints = new RfmViewpointScreen(this);
    m_helper = new RfmThresholdScreen(this);
}

RfmProgram *StartRfmAnalysis()
{
    QApplication::processEvents();
    QApplication::processEvents();
    g_program = new RfmProgram();
    g_program->start();
    return g_program;
}

RfmProgram *rfmProgram() { return g_program; }

void RfmProgram::start()
{
    showFirstScreen(m_first, m_first->cmdF12, [this] { loadSettings(); });
}

// Fills the screens from the parameter file. Invalid numbers and letters fall back to defaults
// instead of stopping the load. The record is kept in m_record, because saveSettings later updates
// that same record.
void RfmProgram::loadSettings()
{
    RfmOutputScreen *o = m_output;
    RfmParameterScreen *p = m_first;
    o->List2->clear();
    o->List2->addItems(m_catalogue);
    m_record = readRfmParameterFile(workFile("TAVFP80.PRM"));
    const RfmParameterRecord &r = m_record;
    {
        // Both dates are set with their signals held back, so whatever is connected to them does
        // not react to a half-restored range. The block ends before the base date is set.
        const QSignalBlocker b1(p->imdPinRai_F), b2(p->imdPinRai_T);
        SP_SetNumberText(p->imdPinRai_F, r.lastVisitFrom);
        SP_SetNumberText(p->imdPinRai_T, r.lastVisitTo);
    }
    SP_SetNumberText(p->imdKijyun, r.baseDate);
    p->txtPinRai_X->setText(r.months);
    ThresholdSet t;
    for (size_t k = 1; k <= 5; ++k) {
        // Blanks around the stored values are dropped, so the fields show the bare number.
        t.r[k] = r.prmR[k].trimmed();
        t.f[k] = r.prmF[k].trimmed();
        t.m[k] = r.prmM[k].trimmed();
    }
    p->setThresholds(t);
    choose(p->lblGrp, r.paint);
    Grouping g = unclassifiedGrouping();
    // An entry that is no known group letter keeps its unclassified default, so a blank or damaged
    // cell does not affect the others.
    for (size_t i = 1; i <= 125; ++i)
        if (groupIndex(r.groups[i]) != 0)
            g[i] = r.groups[i];
    p->paintCellGroups(g);
    p->chkKs1->setChecked(r.detail == QLatin1String("1"));
    p->chkKs2->setChecked(r.replaceLastVisit == QLatin1String("1"));
    SP_SetNumberText(p->imdPinRai_2F, r.detailFrom);
    SP_SetNumberText(p->imdPinRai_2T, r.detailTo);
    o->List3->clear();
    // The stored count is used as an array bound, so it is forced into 0 to 40: 99 is read as 40
    // and a negative number as 0.
    const int count = std::clamp(int(SP_ToInt(r.excludedCount)), 0, 40);
    for (int i = 1; i <= count; ++i)
        o->List3->addItem(SP_TrimAll(r.excluded[size_t(i)]));
    // Needs both lists filled: List2 with the full catalogue and List3 with the excluded items.
    o->rebuildOutputList();
    host->load();
    o->txtOtFname->setText(SP_TrimAll(r.bookPath));
    const SplitPathResult split = SP_SplitPath(o->txtOtFname->text());
    run.lastFolder = split.folder;
    run.lastFileName = split.name;
    // Same order as the boxes in sheets, and as the list in saveSettings; the three must be
    // changed together.
    const std::array<const QString *, 9> sheetFlags{&r.parameterSheet, &r.groupSheet, &r.listSheet,
                                                    &r.viewpointSheets[0], &r.viewpointSheets[1], &r.viewpointSheets[2],
                                                    &r.viewpointSheets[3], &r.viewpointSheets[4], &r.viewpointSheets[5]};
    // Position 1, the group value sheet, is left unticked here and gets its stored value at the
    // end.
    for (size_t i = 0; i < 9; ++i)
        o->sheets[i]->setChecked(i != 1 && *sheetFlags[i] == QLatin1String("1"));
    choose(o->optG2, r.leftChart);
    choose(o->optG3, r.rightChart);
    choose(o->optJR, r.listOrder);
    for (size_t gi = 1; gi <= 6; ++gi)
        o->chkGrp[gi]->setChecked(r.listedGroups[gi] == QLatin1String("1"));
    p->frames.syncDetailControls();
    // Last: choosing a chart option ticks the group value sheet.
    o->sheets[1]->setChecked(r.groupSheet == QLatin1String("1"));
}

// The mirror of loadSettings. It writes into the record that was read, so anything the screens do
// not supply keeps its earlier value.
void RfmProgram::saveSettings()
{
    RfmParameterRecord &r = m_record;
    RfmParameterScreen *p = m_first;
    RfmOutputScreen *o = m_output;
    r.lastVisitFrom = dateText(p->imdPinRai_F);
    r.lastVisitTo = dateText(p->imdPinRai_T);
    r.baseDate = dateText(p->imdKijyun);
    r.months = p->txtPinRai_X->text();
    const ThresholdSet t = p->thresholds();
    for (size_t k = 1; k <= 5; ++k) {
        r.prmR[k] = t.r[k];
        r.prmF[k] = t.f[k];
        r.prmM[k] = t.m[k];
    }
    // Stored as a number, while the cells below are stored as letters: with group C selected this
    // is "3".
    r.paint = chosen(p->lblGrp, r.paint);
    const Grouping g = p->readCellGroups();
    for (size_t i = 1; i <= 125; ++i)
        r.groups[i] = g[i];
    r.detail = flag(p->chkKs1);
    r.replaceLastVisit = flag(p->chkKs2);
    r.detailFrom = dateText(p->imdPinRai_2F);
    r.detailTo = dateText(p->imdPinRai_2T);
    r.bookPath = o->txtOtFname->text();
    std::array<QString *, 9> sheetFlags{&r.parameterSheet, &r.groupSheet, &r.listSheet,
                                        &r.viewpointSheets[0], &r.viewpointSheets[1], &r.viewpointSheets[2],
                                        &r.viewpointSheets[3], &r.viewpointSheets[4], &r.viewpointSheets[5]};
    for (size_t i = 0; i < 9; ++i)
        *sheetFlags[i] = flag(o->sheets[i]);
    r.leftChart = chosen(o->optG2, r.leftChart);
    r.rightChart = chosen(o->optG3, r.rightChart);
    r.listOrder = chosen(o->optJR, r.listOrder);
    for (size_t gi = 1; gi <= 6; ++gi)
        r.listedGroups[gi] = flag(o->chkGrp[gi]);
    run.excluded = o->excludedItems();
    // The record has room for 40 items and a two-digit count. Three excluded items give "03"; with
    // 52, the first 40 are stored and the count is "40".
    const int count = std::min<int>(40, int(run.excluded.size()));
    r.excludedCount = QString::asprintf("%02d", count);
    // Slots beyond the count may still hold older names; the count tells loadSettings where to
    // stop.
    for (int i = 1; i <= count; ++i)
        r.excluded[size_t(i)] = run.excluded.at(i - 1);
    writeRfmParameterFile(workFile("TAVFP80.PRM"), r);
    selection::SP_WriteConditionFile(workFile("TAVFP80.KQX"), host->conditions);
}

// Saving is passed on as a callback, so every exit that comes through here, including a cancelled
// run, stores the screens' values by the same route.
void RfmProgram::exitProgram()
{
    tav::SP_ExitProgram([this] { saveSettings(); });
}

// Gathers the dates from the first screen and shows a failure there. Both the move to the output
// screen and the condition host use it, so they apply one rule.
bool RfmProgram::checkBaseDate()
{
    RfmParameterScreen *p = m_first;
    RfmDates d;
    d.lastVisitFrom = p->imdPinRai_F->number();
    d.lastVisitTo = p->imdPinRai_T->number();
    d.baseDate = p->imdKijyun->number();
    d.detail = p->chkKs1->isChecked();
    d.detailFrom = p->imdPinRai_2F->number();
    d.detailTo = p->imdPinRai_2T->number();
    // The namespace is needed: inside the class the plain name would find this method, which takes
    // no arguments, and not the function that does the checking.
    return showCheck(analysis::checkBaseDate(d, today()), p);
}

void RfmProgram::goToOutputScreen()
{
    // The second check runs only if the first passes, so the user gets one message at a time and
    // stays on this screen.
    if (!checkBaseDate() || !showCheck(checkThresholdOrder(m_first->thresholds()), m_first))
        return;
    m_output->show();
    m_first->hide();
}

void RfmProgram::backToFirstScreen()
{
    m_first->show();
    m_output->hide();
}

void RfmProgram::runFromOutputScreen()
{
    RfmOutputScreen *o = m_output;
    // Stays in its default state when neither test objects; it is passed to confirmOutput in
    // either case, which decides whether to go on.
    FieldCheck c;
    if (std::none_of(o->sheets.begin(), o->sheets.end(), [](QCheckBox *b) { return b->isChecked(); }))
        c = {QStringLiteral("NG"), QStringLiteral("どれか１つは、出力物を選択してください"), QStringLiteral("chkP10")};
    else if (o->sheets[2]->isChecked() &&
             std::none_of(o->chkGrp.begin() + 1, o->chkGrp.end(), [](QCheckBox *b) { return b->isChecked(); }))
        c = {QStringLiteral("NG"), QStringLiteral("どれか１つは、出力グループを選択してください"), QStringLiteral("chkGrp_A")};
    if (!confirmOutput(c, o, o->txtOtFname))
        return;
    run.bookPath = SP_TrimAll(o->txtOtFname->text());
    run.parameterSheet = o->sheets[0]->isChecked();
    run.groupSheet = o->sheets[1]->isChecked();
    run.listSheet = o->sheets[2]->isChecked();
    // The viewpoint boxes follow the first three, so i = 0 reads box 3 and i = 5 reads box 8.
    for (size_t i = 0; i < 6; ++i)
        run.viewpointSheets[i] = o->sheets[i + 3]->isChecked();
    run.leftChart = chosen(o->optG2, run.leftChart);
    run.rightChart = chosen(o->optG3, run.rightChart);
    run.listOrder = chosen(o->optJR, run.listOrder);
    run.excluded = o->excludedItems();
    for (size_t g = 1; g <= 6; ++g)
        run.listedGroups[g] = o->chkGrp[g]->isChecked();
    // The detail period is set on the first screen, which is hidden by now, but its widgets keep
    // their values.
    run.period.on = m_first->chkKs1->isChecked();
    run.period.replaceLastVisit = m_first->chkKs2->isChecked();
    run.period.from = QString::number(m_first->imdPinRai_2F->number());
    run.period.to = QString::number(m_first->imdPinRai_2T->number());
    // Written before the run begins, so the file on disk matches the conditions used for this
    // extraction.
    selection::SP_WriteConditionFile(workFile("TAVFP80.KQX"), host->conditions);
    runAnalysis();
}

// Expects run to have been filled by runFromOutputScreen; the remaining scoring input is read from
// the first screen.
void RfmProgram::runAnalysis()
{
    const qint32 found = extractForRun(*host, QStringLiteral("TAVFP80"), m_output);
    // With no customers found the screens are still as they were, so the user can change the
    // selection and try again.
    if (found == 0)
        return;
    m_first->hide();
    m_output->hide();
    m_viewpoints->hide();
    // Lets the windows disappear from the display before the long preparation occupies this
    // thread.
    QApplication::processEvents();
    RfmScoring s;
    s.baseDate = QString::number(m_first->imdKijyun->number());
    s.thresholds = m_first->thresholds();
    // The grouping comes from the cell colours at this moment, so edits made on the viewpoint
    // screen count once they have been applied.
    s.grouping = m_first->readCellGroups();
    s.period = run.period;
    const RfmResult result =
        PrepareRfmData(SP_Db(), workFile("TAVFP80.KEY"), QStringLiteral("WorkRFM_1"), s, found, showRunProgress());
    if (result.cancelled) {
        // The progress window is removed first, so it does not stay on the display while the
        // program exits.
        SP_UnloadProgressWindow();
        exitProgram();
    }
    // With no writer there is nobody to take the result, so the program is left.
    if (!g_writer)
        exitProgram();
    // From here the writer has control: it gets the program for its run settings, the scored
    // result and the number found. No screen is shown again by this method.
    g_writer(*this, result, found);
}

} // namespace analysis
