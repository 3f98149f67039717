/*
 * Runs the condition screen: it builds the form, moves a ConditionRecord between the form and the
 * module state, and carries out the buttons. SP_RunConditionScreen is the way in and picks its
 * work by an action code; "JB" fills the classification lists and has to come before a record is
 * shown, because the list checks can be set only on existing items. After that a change in a
 * widget goes to SP_MarkConditionsChanged, which refreshes the enabling, the record, the
 * description and the summary in that order. Filling the form from code fires the same signals, so
 * the loading paths hold a Suppress guard. Confirming saves the record and calls a hook;
 * cancelling puts the backup back.
 */
#include "selection/conditionscreen.h"

#include "common/context.h"
#include "common/dates.h"
#include "common/inputcheck.h"
#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/textutil.h"
#include "common/widgets.h"
#include "printing/hardcopy.h"
#include "selection/conditionfile.h"
#include "selection/conditionhelp.h"
#include "selection/conditionquery.h"
#include "selection/extraction.h"
#include "selection/extractionwait.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace selection {

namespace {

// What the free functions and the form share. global is the record being edited and backup is the
// copy taken when the screen was last entered. form is a QPointer, so it turns null by itself when
// the form is deleted, and conditionScreen() then builds a new one.
struct ModuleState {
    ConditionRecord global, backup;
    qint16 suppressed = 0;
    std::array<QString, 4> names;
    ClassificationItemNames itemNames;
    ConditionDescription description;
    ClassificationTable table;
    bool tableSet = false;
    QPointer<ConditionScreenForm> form;
    ConditionScreenHooks hooks;
    TemplateChooserFunction chooser;
};

// A function-local static is built at first use, so the state can be used whatever the order in
// which other globals are initialised.
ModuleState &state()
{
    static ModuleState s;
    return s;
}

// Notices off while code fills the screen; back on however the filling ends.
struct Suppress {
    // The switch is a plain 0 or 1 and not a counter: the end of an inner guard would turn the
    // notices on again while an outer one is still filling. Guards must therefore not be nested.
    Suppress() { state().suppressed = 1; }
    ~Suppress() { state().suppressed = 0; }
};

// The position of a caption is the id of its radio button, counted from 1, and matches the stored
// modes: "1" unused, "2" include, "3" required, "4" exclude. Reordering the captions would change
// the meaning of stored records.
const QStringList modeCaptions = {QStringLiteral("指定しない"), QStringLiteral("指定（含める）"),
                                  QStringLiteral("指定（かつ）"), QStringLiteral("除外する")};

} // namespace

void setConditionScreenHooks(const ConditionScreenHooks &hooks) { state().hooks = hooks; }

// Acts for the three sources listed and leaves conditions untouched for others. The caller's
// record is overwritten with the backup, and the screen is then filled from it through the "SR"
// action, which does not show the form.
void SP_RestoreConditionsAfterCancel(const QString &source, const ConditionRecord &backup, ConditionRecord &conditions)
{
    static const QStringList fromFile{QStringLiteral("前条件"), QStringLiteral("ＤＭ"), QStringLiteral("メール")};
    if (!fromFile.contains(source))
        return;
    conditions = backup;
    SP_RunConditionScreen(QStringLiteral("SR"), QString(), conditions);
}

void setTemplateChooserFunction(TemplateChooserFunction fn) { state().chooser = std::move(fn); }
void setConditionClassificationTable(const ClassificationTable &table)
{
    state().table = table;
    state().tableSet = true;
}

ConditionScreenForm *conditionScreen()
{
    // The pointer is assigned after the constructor has returned. A change notice sent during
    // construction would come back here, still find null and start building a second form, so the
    // constructor must not set off SP_MarkConditionsChanged.
    if (!state().form)
        state().form = new ConditionScreenForm;
    return state().form;
}

void resetConditionModule()
{
    // The form goes first, while the old state still exists. The hooks and the chooser were
    // installed from outside and are carried over; the records, the names and the classification
    // table are dropped, so the next "JB" reads the classification file again.
    delete state().form.data();
    ModuleState fresh;
    fresh.hooks = state().hooks;
    fresh.chooser = state().chooser;
    state() = fresh;
    setCurrentScreenMode(QString());
}

const ConditionRecord &conditionScreenRecord() { return state().global; }
const ConditionRecord &conditionBackupRecord() { return state().backup; }
const ConditionDescription &conditionScreenDescription() { return state().description; }
const std::array<QString, 4> &classificationNames() { return state().names; }
const ClassificationItemNames &conditionItemNames() { return state().itemNames; }
bool conditionNoticesSuppressed() { return state().suppressed == 1; }

// ------------------------------------------------------------------ transfer

// Record 1 of a condition file, written without stamping the tag.
static void writeConditionRecordAsIs(const QString &path, const ConditionRecord &record)
{
    // Packing comes before the file is touched, so a record that is too long throws without
    // anything having been written.
    QByteArray bytes;
    if (!packConditionRecord(record, &bytes))
        throw ConditionFileError(QStringLiteral("条件が長すぎて保存できません: ") + path);
    if (!recfile::writeRecord(path, recfile::Record(bytes), 1))
        throw ConditionFileError(QStringLiteral("条件ファイルに書き込めません: ") + path);
}

void SP_ConditionsToScreen()
{
    ConditionScreenForm *f = conditionScreen();
    // The current view is passed in as the starting point and the result is put back in one go.
    // The loading paths hold a Suppress guard around this call; without it each changed widget
    // would start a refresh that reads the half-filled form back into global.
    f->setView(selection::SP_ConditionsToScreen(state().global, f->view()));
}

void SP_ConditionsFromScreen()
{
    state().global = selection::SP_ConditionsFromScreen(conditionScreen()->view(), state().global);
}

void SP_RefreshConditionScreen()
{
    ConditionScreenForm *f = conditionScreen();
    // The steps build on each other: the enabling follows from the form, the record is read from
    // the form, the description is made from that record, and the summary from the description.
    // Describing before reading would show the conditions as they were before the last change.
    f->applyEnabling(SP_RefreshEnabling(f->view(), currentScreenMode()));
    SP_ConditionsFromScreen();
    state().description = SP_DescribeConditions(state().global, state().table);
    f->showSummary(conditionSummary(state().description, state().itemNames));
}

void SP_MarkConditionsChanged()
{
    // Stops notices caused by code filling the form, and also those that the refresh below might
    // cause itself, which would otherwise call this function again.
    if (state().suppressed == 1)
        return;
    // The number in the label was counted for the earlier conditions, so it is removed as soon as
    // one of them changes.
    if (auto *ken = conditionScreen()->findChild<QLabel *>(QStringLiteral("lblKen")))
        ken->setText(QString());
    Suppress s;
    SP_RefreshConditionScreen();
}

void SP_ShowConditionPage(int page) { conditionScreen()->tabs()->setCurrentIndex(page); }

void SP_LoadLastConditions()
{
    // The file is read before the guard is made and before a widget is touched, so a read that
    // throws leaves both the record and the form as they were.
    state().global = SP_ReadConditionFile(lastConditionsFilePath(), currentScreenMode());
    Suppress s;
    SP_ConditionsToScreen();
    SP_RefreshConditionScreen();
}

void SP_SaveLastConditions()
{
    // The form is read once more because the record may be behind it: the month counts of the two
    // visit-date items send no change notice.
    SP_ConditionsFromScreen();
    // The record is written as it stands: the tag is not stamped here.
    writeConditionRecordAsIs(lastConditionsFilePath(), state().global);
}

// ---------------------------------------------------------------- entry point

static void fillClassificationList(int n)
{
    // The number indexes three arrays below, so a wrong one has to be stopped here.
    if (n < 1 || n > 4)
        throw std::out_of_range("classification number");
    const ClassificationRecord &c = state().table[size_t(n - 1)];
    state().names[size_t(n - 1)] = c.name;
    QStringList lines;
    // A classification has 20 flags in the record, so a count of 25 is cut to 20 and a negative
    // one becomes 0.
    const int count = qBound(0, int(c.itemCount), 20);
    for (int i = 1; i <= count; ++i) {
        lines << c.itemCodes[size_t(i - 1)] + QStringLiteral(":") + c.itemNames[size_t(i - 1)];
        state().itemNames[size_t(n - 1)][size_t(i - 1)] = c.itemNames[size_t(i - 1)];
    }
    conditionScreen()->fillClassification(n, c.name, lines);
}

// Returns the given record in the cases that fill or show the form, not what the user later
// chooses. show() does not wait, so the result of an edit arrives through the hooks and
// conditionScreenRecord(). "CL" and "GT" are the actions whose return value carries something new.
ConditionRecord SP_RunConditionScreen(const QString &action, const QString &mode, const ConditionRecord &record)
{
    ModuleState &s = state();
    ConditionScreenForm *f = conditionScreen();
    if (action == QLatin1String("JB")) {
        // The file is read only when no table has been set, so one given through
        // setConditionClassificationTable is used instead.
        if (!s.tableSet) {
            s.table = SP_ReadClassificationFile();
            s.tableSet = true;
        }
        for (int n = 1; n <= 4; ++n)
            fillClassificationList(n);
        return record;
    }
    // Every action but "JB" takes this backup, including those that merely ask for a record. It
    // must be taken before global is replaced further down, or cancelling would have nothing older
    // to return to.
    s.backup = s.global;
    setCurrentScreenMode(mode);
    // The pointers from findChild are used without a test, here and in the commands: the
    // constructor has to create the widgets under exactly these object names.
    f->findChild<QLabel *>(QStringLiteral("lblKen"))->setText(QString());
    f->findChild<QWidget *>(QStringLiteral("cmdDebug"))->setVisible(tav::ctx().settings.debugSwitch == 1);
    if (const QString notice = refusalNotice(mode); !notice.isEmpty()) {
        f->findChild<QWidget *>(QStringLiteral("picHelp9"))->setVisible(true);
        f->findChild<QLabel *>(QStringLiteral("lblHelp9"))->setText(notice);
    }
    // Only computes the defaults for the mode; neither global nor the fields of the form are
    // changed.
    if (action == QLatin1String("CL"))
        return SP_ResetConditionsForMode(record, mode);
    if (action == QLatin1String("GT")) {
        SP_ConditionsFromScreen();
        return s.global;
    }
    // Fills the fields but does not refresh, so the enabling, the description and the summary stay
    // as they were until the next refresh.
    if (action == QLatin1String("SR")) {
        s.global = record;
        Suppress guard;
        SP_ConditionsToScreen();
        return record;
    }
    s.description = ConditionDescription();
    if (action == QLatin1String("YS")) {
        s.global = record;
        Suppress guard;
        SP_ConditionsToScreen();
        SP_RefreshConditionScreen();
    } else {
        // An action not handled above opens the form on the last saved conditions and ignores the
        // given record.
        SP_LoadLastConditions();
    }
    f->show();
    f->raise();
    f->activateWindow();
    return record;
}

// ----------------------------------------------------------------- validation

QString ValidateConditionsOnScreen()
{
    ConditionScreenForm *f = conditionScreen();
    const ValidationResult r = ValidateConditions(f->view(), state().names);
    if (r.status == QLatin1String("OK"))
        return r.status;
    // A negative page means that no page needs to be turned. Turning comes before the message, so
    // the user sees the entry in question while reading it.
    if (r.page >= 0)
        f->tabs()->setCurrentIndex(r.page);
    msgbox::show(r.message, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), f);
    // The focus is set after the message box has closed, as the box holds the focus while it is
    // open. An empty name gives a null control and is skipped, and so is a disabled one.
    if (QWidget *c = f->control(r.focus); c && c->isEnabled())
        c->setFocus(Qt::OtherFocusReason);
    return r.status;
}

// ------------------------------------------------------------------- commands

void CountMatchingCustomers()
{
    // Validation shows its own message, so a failure simply ends the command.
    if (ValidateConditionsOnScreen() != QLatin1String("OK"))
        return;
    // The count is of what the screen shows, typed or not yet noticed.
    SP_ConditionsFromScreen();
    ExtractionOptions options;
    options.screenMode = currentScreenMode();
    const ExtractionResult r =
        SP_RunExtractionWithWindow(*tav::ctx().db, QStringLiteral("KN"), state().global, QString(), QString(), 0, options);
    conditionScreen()->findChild<QLabel *>(QStringLiteral("lblKen"))->setText(countLabelText(r.found));
    msgbox::show(countMessageText(r.found), msgbox::Icon::Information, msgbox::Buttons::Ok, QString(),
                 conditionScreen());
}

void ConfirmConditionScreen()
{
    if (ValidateConditionsOnScreen() != QLatin1String("OK"))
        return;
    // The hook comes last so that a listener finds the new record both in the file and in
    // conditionScreenRecord(). If the write throws, the hook is not called.
    conditionScreen()->hide();
    SP_SaveLastConditions();
    if (state().hooks.SP_ConditionsAccepted)
        state().hooks.SP_ConditionsAccepted();
}

void CancelConditionScreen()
{
    // Restoring global first matters: the call below begins by copying global into the backup, and
    // would otherwise store the abandoned entries there.
    state().global = state().backup;
    // A separate copy, because the call takes its record by reference and assigns to
    // state().backup before reading it.
    const ConditionRecord backup = state().backup;
    SP_RunConditionScreen(QStringLiteral("SR"), QString(), backup);
    conditionScreen()->hide();
    if (state().hooks.SP_ConditionsCancelled)
        state().hooks.SP_ConditionsCancelled();
}

void ClearAllConditions()
{
    if (msgbox::show(QStringLiteral("すべてを指定しないにしてもよろしいですか？"), msgbox::Icon::Question,
                     msgbox::Buttons::OkCancel, QString(), conditionScreen()) != msgbox::Answer::Ok)
        return;
    ConditionScreenForm *f = conditionScreen();
    // The new view is complete before the first widget is set, so the refreshes set off along the
    // way cannot disturb it.
    f->setView(clearAllConditions(f->view(), currentScreenMode()));
    // Refreshes even when the form was already clear and no widget has sent a notice.
    SP_MarkConditionsChanged();
}

void ReadConditionTemplate(const QString &path)
{
    // The tag is not examined: a template is read as it was saved.
    const std::optional<recfile::Record> rec = recfile::readRecord(path, ConditionFileRecordLength, 1, true);
    if (!rec)
        throw ConditionFileError(QStringLiteral("条件ファイルを開けません: ") + path);
    ConditionRecord read;
    const QStringList texts = recfile::readVarTexts(*rec, ConditionSlots);
    // A template with fewer texts leaves the remaining slots empty: with 77 texts, slots 0 to 76
    // are filled and 77 to 160 stay blank. Texts beyond the last slot are ignored.
    for (int i = 0; i < ConditionSlots && i < texts.size(); ++i)
        read[i] = texts[i];
    // global is replaced only after the whole template has been read, so an unreadable file
    // changes nothing. The adjustment also gets the backup, which is the record from when the
    // screen was entered, and not the entries made since.
    state().global = adjustTemplateForMode(read, state().backup, currentScreenMode());
    Suppress s;
    SP_ConditionsToScreen();
    SP_RefreshConditionScreen();
}

void ConditionTemplateButton()
{
    ConditionScreenForm *f = conditionScreen();
    // An installed chooser takes the place of the built-in dialog. A choice that is neither "WR"
    // nor "RE" does nothing.
    const TemplateChoice choice = state().chooser ? state().chooser(QStringLiteral("T01"))
                                                  : SP_ChooseTemplateFile(QStringLiteral("T01"));
    try {
        if (choice.action == QLatin1String("WR")) {
            // Saving takes what the form shows now, as the month counts may not have reached the
            // record yet.
            SP_ConditionsFromScreen();
            writeConditionRecordAsIs(choice.path, state().global);
        } else if (choice.action == QLatin1String("RE")) {
            ReadConditionTemplate(choice.path);
            f->hide();
            f->show();
        }
    } catch (const std::exception &) {
        // The screen stays as it was; the user learns the template failed.
        msgbox::show(QStringLiteral("テンプレートを処理できませんでした\r") + choice.path, msgbox::Icon::Critical,
                     msgbox::Buttons::Ok, QString(), f);
    }
}

void CopyConditionSqlToClipboard()
{
    SP_ConditionsFromScreen();
    // The SQL keeps its "?" placeholders and the values are listed apart from it, so the copied
    // text needs the values filled in before it can be run by hand.
    const ConditionWhere w = SP_BuildConditionWhere(state().global);
    if (QClipboard *c = QGuiApplication::clipboard()) {
        c->clear();
        auto values = [](const SqlCondition &c) {
            QStringList out;
            for (const QVariant &v : c.params)
                out << v.toString();
            return out;
        };
        c->setText(conditionSqlClipText(w.selection.sql, w.exclusion.sql, values(w.selection), values(w.exclusion)));
    }
    msgbox::show(QStringLiteral("クリップしました"), msgbox::Icon::None, msgbox::Buttons::Ok, QString(),
                 conditionScreen());
}

void SP_CheckAllListItems(QListWidget *list)
{
    // Each item that changes sends its own notice: 20 unticked items cause 20 refreshes, and the
    // last of them sees the whole list ticked.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Checked);
    // Leaves no row as the current one, so no line stays highlighted after the button is used.
    list->setCurrentRow(-1);
}

void SP_UncheckAllListItems(QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
}

// ----------------------------------------------------------------------- form

QColor ConditionScreenForm::offColour() { return QColor(255, 255, 225); }

// Builds the whole form at once, pages before buttons and buttons before the key bindings. The
// connections are made so that nothing set during construction sends a change notice.
ConditionScreenForm::ConditionScreenForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM_DMSentk1"));
    setWindowTitle(QStringLiteral("FRM_DMSentk1 抽出条件の設定"));
    // A fixed window without a control box or a task-bar entry of its own.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 9));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 4, 6, 4);
    outer->setSpacing(4);

    // The hard-copy picture in the top-left corner, clear of the other controls.
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(printing::addHardCopyImage(this, this, QRect(0, 0, 27, 27)));
    top->addStretch();
    outer->addLayout(top);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    // The position is the page number that buildPage switches on, and also the one
    // SP_ShowConditionPage and the validation turn to. A page moved here has to be moved in those
    // places too.
    const QStringList pages = {QStringLiteral("基本情報"),     QStringLiteral("年齢情報"), QStringLiteral("ポイント情報"),
                               QStringLiteral("ＤＭ情報"),     QStringLiteral("メール情報"),
                               QStringLiteral("基本情報メモ欄"), QStringLiteral("分類情報")};
    // A page taller than the screen's share scrolls inside the page.
    for (int p = 0; p < pages.size(); ++p) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("scrPage_%1").arg(p));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(buildPage(p));
        m_tabs->addTab(scroll, pages[p]);
    }
    // The plain text boxes send the change notice too (the number boxes send
    // theirs with their sliders), so the summary follows every key typed.
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        if (!m_sliders.contains(it.key()))
            connect(it.value(), &QLineEdit::textChanged, this, [] { SP_MarkConditionsChanged(); });
    // Counted from 0, so the e-mail page is in front when the form is first shown.
    m_tabs->setCurrentIndex(4);

    auto *middle = new QHBoxLayout;
    m_summary = new QListWidget(this);
    m_summary->setObjectName(QStringLiteral("List1"));
    // The summary is wide enough for its lines' mode column ("指定（含める）").
    middle->addWidget(m_tabs, 3);
    middle->addWidget(m_summary, 2);
    outer->addLayout(middle);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Picture1"));
    auto *barLayout = new QHBoxLayout(bar);
    struct Cmd {
        const char *name;
        QString caption;
        std::function<void()> run;
    };
    const QList<Cmd> cmds = {
        {"cmdF1", QStringLiteral("F1: 件数確認"), CountMatchingCustomers},
        {"cmdF12", QStringLiteral("F12: 選択完了"), ConfirmConditionScreen},
        {"cmdEsc", QStringLiteral("ESC: キャンセル"), CancelConditionScreen},
        {"cmdAllDel", QStringLiteral("全て指定しないに"), ClearAllConditions},
        {"cmdTeplate", QStringLiteral("テンプレート機能"), ConditionTemplateButton},
        {"cmdHelp", QStringLiteral("説明"), [this] { showConditionHelp(this); }},
        {"cmdDebug", QStringLiteral("DEBUG_SQLクリップ"), CopyConditionSqlToClipboard},
    };
    for (const Cmd &c : cmds) {
        auto *b = button(QString::fromLatin1(c.name), c.caption, bar);
        barLayout->addWidget(b);
        // The function is copied into the connection because the list of commands ends with the
        // constructor, while the button lives on.
        connect(b, &QAbstractButton::clicked, this, [run = c.run] { run(); });
    }
    auto *ken = new QLabel(QStringLiteral("件数"), bar);
    ken->setObjectName(QStringLiteral("lblKen"));
    barLayout->addWidget(ken);
    outer->addWidget(bar);

    // Created hidden. SP_RunConditionScreen shows it and replaces the text when there is a notice
    // for the screen mode.
    auto *help9 = new QWidget(this);
    help9->setObjectName(QStringLiteral("picHelp9"));
    auto *h9 = new QHBoxLayout(help9);
    auto *img9 = new QLabel(QStringLiteral("！"), help9);
    img9->setObjectName(QStringLiteral("imgHelp9_0"));
    auto *lbl9 = new QLabel(QStringLiteral("ＤＭを拒否している人は対象になりません。"), help9);
    lbl9->setObjectName(QStringLiteral("lblHelp9"));
    h9->addWidget(img9);
    h9->addWidget(lbl9);
    help9->hide();
    outer->addWidget(help9);

    // The calendar hint, which eventFilter shows while a date box has the focus.
    auto *help2 = new QWidget(this);
    help2->setObjectName(QStringLiteral("picHelp2"));
    auto *h2 = new QHBoxLayout(help2);
    auto *img2 = new QLabel(QStringLiteral("？"), help2);
    img2->setObjectName(QStringLiteral("Image1_1"));
    auto *lbl2 = new QLabel(QStringLiteral("F4キーでカレンダーから入力できます"), help2);
    lbl2->setObjectName(QStringLiteral("Label10_1"));
    h2->addWidget(img2);
    h2->addWidget(lbl2);
    help2->hide();
    outer->addWidget(help2);

    auto *status = new QLabel(this);
    status->setObjectName(QStringLiteral("stb_Guaid"));
    outer->addWidget(status);

    auto *keys = new widgets::KeyPreview(this);
    // The keys are bound to the buttons themselves, which are looked up by name and so have to
    // exist by now.
    keys->bind(Qt::Key_F1, findChild<QAbstractButton *>(QStringLiteral("cmdF1")));
    keys->bind(Qt::Key_F12, findChild<QAbstractButton *>(QStringLiteral("cmdF12")));
    keys->bind(Qt::Key_Escape, findChild<QAbstractButton *>(QStringLiteral("cmdEsc")));
    setFixedSize(widgets::twips(15600), widgets::twips(10200));
    widgets::placeFormOnLoad(this, false);
}

QWidget *ConditionScreenForm::control(const QString &name) const
{
    // findChild takes a null name as a match for any object and would return some unrelated
    // widget, so a missing name has to be turned away first.
    if (name.isEmpty())
        return nullptr;
    return findChild<QWidget *>(name);
}

// n runs from 1 to 4 and is not checked; the list exists once the classification page has been
// built.
QListWidget *ConditionScreenForm::classificationList(int n) const { return m_lists[n - 1]; }

// Entering the box in m_texts is what makes it part of view() and setView(), and what the
// constructor uses to connect its change notice. The parent needs a layout already, since the box
// is added to it.
widgets::MaskedText *ConditionScreenForm::text(const QString &name, int maxBytes, QWidget *parent)
{
    auto *t = new widgets::MaskedText(parent);
    t->setObjectName(name);
    t->setMaxBytes(maxBytes);
    m_texts.insert(name, t);
    t->installEventFilter(this);
    parent->layout()->addWidget(t);
    return t;
}

// Unlike the text boxes, a date box is connected to the change notice right here. The event filter
// brings up the calendar hint.
widgets::DateEntry *ConditionScreenForm::date(const QString &name, int form, QWidget *parent)
{
    auto *d = new widgets::DateEntry(parent);
    d->setObjectName(name);
    d->setDisplayForm(widgets::DateForm(form));
    m_dates.insert(name, d);
    d->installEventFilter(this);
    connect(d, &widgets::DateEntry::numberChanged, this, [] { SP_MarkConditionsChanged(); });
    parent->layout()->addWidget(d);
    return d;
}

QAbstractButton *ConditionScreenForm::button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    if (parent->layout())
        parent->layout()->addWidget(b);
    return b;
}

// Adds a borderless horizontal strip to the parent's layout and returns it as the parent for the
// next widgets. The parent must have a layout.
static QWidget *row(QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    parent->layout()->addWidget(w);
    return w;
}

static QLabel *label(const QString &caption, QWidget *parent)
{
    auto *l = new QLabel(caption, parent);
    parent->layout()->addWidget(l);
    return l;
}

// One condition item: a titled box that starts with the four mode buttons. The caller adds the
// value fields below them.
QWidget *ConditionScreenForm::itemFrame(int index, const QString &caption, const QString &group, QWidget *page)
{
    auto *frame = new QGroupBox(caption, page);
    frame->setObjectName(index >= 0 ? QStringLiteral("Frame1_%1").arg(index) : QString());
    // Has to come before valueGroup, which adds its row to the layout of the frame.
    new QVBoxLayout(frame);
    page->layout()->addWidget(frame);
    valueGroup(group, modeCaptions, frame);
    return frame;
}

// Radio buttons with ids from 1, so that an id can stand for a stored choice and 0 is left for
// "nothing chosen". The buttons are named after the group: the second one of optKihZip is
// optKihZip_2.
void ConditionScreenForm::valueGroup(const QString &group, const QStringList &captions, QWidget *parent)
{
    QWidget *r = row(parent);
    auto *g = new QButtonGroup(this);
    g->setObjectName(group);
    for (int k = 1; k <= captions.size(); ++k) {
        auto *b = new QRadioButton(captions[k - 1], r);
        b->setObjectName(QStringLiteral("%1_%2").arg(group).arg(k));
        g->addButton(b, k);
        r->layout()->addWidget(b);
    }
    // A change of choice toggles two buttons, the old one off and the new one on. Reacting to the
    // second alone gives one refresh, with the new choice already in place.
    connect(g, &QButtonGroup::idToggled, this, [](int, bool on) {
        if (on)
            SP_MarkConditionsChanged();
    });
    m_groups.insert(group, g);
}

// A text box, an up-down and a slider for one number. The box holds the value that view() reads,
// and the slider follows it and can write to it. For item DmkHas and side "_A" the names are
// txtDmkHas_A, updDmkHas_A and sldDmkHas_A; for KihHjm and "_X" they are txtKihHjm_X, updKihHjm
// and sldKihHjm.
void ConditionScreenForm::numberBox(const QString &item, const QString &side, const QString &up, int maxBytes,
                                    int lo, int hi, int large, QWidget *parent, const QString &unit)
{
    const QString boxName = QStringLiteral("txt%1%2").arg(item, side);
    QWidget *r = row(parent);
    auto *box = text(boxName, maxBytes, r);
    box->setAutoTab(true);
    auto *ud = new widgets::UpDown(r);
    // The slider and up-down of a months box carry the item's name alone.
    const bool monthsBox = side == QLatin1String("_X");
    ud->setObjectName(monthsBox ? QStringLiteral("upd%1").arg(up) : QStringLiteral("upd%1%2").arg(up, side));
    ud->setBuddy(box);
    ud->setRange(lo, hi);
    r->layout()->addWidget(ud);
    auto *sl = new QSlider(Qt::Horizontal, r);
    sl->setObjectName(monthsBox ? QStringLiteral("sld%1").arg(item) : QStringLiteral("sld%1%2").arg(item, side));
    // A new slider stands at 0, so a range starting at 1 moves it at once. The connections come
    // further down for that reason: made earlier, the move would write a 1 into a box that should
    // stay empty.
    sl->setRange(lo, hi);
    sl->setSingleStep(1);
    sl->setPageStep(large);
    r->layout()->addWidget(sl);
    if (!unit.isEmpty())
        label(unit, r);
    // Being listed here keeps the box out of the constructor's general connection, which would
    // give it a second change notice.
    m_sliders.insert(boxName, sl);
    const bool months = boxName == QLatin1String("txtKihHjm_X") || boxName == QLatin1String("txtPinRai_X");
    const bool mailCount = item == QLatin1String("EmlHKs");
    connect(sl, &QSlider::valueChanged, this, [this, box](int v) {
        if (!m_syncing)
            box->setText(QString::number(v));
    });
    connect(box, &QLineEdit::textChanged, this, [this, sl, months, mailCount](const QString &t) {
        // The e-mail counts move their sliders like every other box.
        Q_UNUSED(mailCount);
        // Stops the slider from writing back what it was just given. With a range of 1 to 120, a
        // typed 150 moves the slider to 120; without the flag the box would be changed to 120
        // under the user's hands.
        m_syncing = true;
        sl->setValue(months ? int(SP_ToInt(t)) : int(SP_ToCurrency(t) / kCurrencyScale));
        m_syncing = false;
        // The months boxes only feed the button that works out an end date and are no condition
        // themselves, so they cause no refresh.
        if (!months)
            SP_MarkConditionsChanged();
    });
}

void ConditionScreenForm::preset(const QString &name, const QString &caption, int n, const QString &from,
                                 const QString &to, QWidget *parent)
{
    auto *b = button(name, caption, parent);
    // The period is worked out at the click and not when the page is built, so a form that stays
    // open does not keep an old one. n counts months from the present one: 0 for this month, -1
    // for the last.
    connect(b, &QAbstractButton::clicked, this, [this, n, from, to] {
        const Period p = SP_DefaultPeriod(qint16(n));
        SP_SetNumberText(m_dates.value(from), p.from);
        SP_SetNumberText(m_dates.value(to), p.to);
    });
}

// Returns the page without a parent; the scroll area it is placed in takes ownership. The three
// helpers below cover the patterns that repeat, and the switch lists the items of each page.
QWidget *ConditionScreenForm::buildPage(int page)
{
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    auto minMax = [this](const QString &item, int minV, int maxV, QWidget *parent) {
        QWidget *r = row(parent);
        auto *mn = button(QStringLiteral("cmd%1_F").arg(item), QStringLiteral("Min"), r);
        auto *mx = button(QStringLiteral("cmd%1_T").arg(item), QStringLiteral("Max"), r);
        connect(mn, &QAbstractButton::clicked, this,
                [this, item, minV] { m_texts.value(QStringLiteral("txt%1_F").arg(item))->setText(QString::number(minV)); });
        connect(mx, &QAbstractButton::clicked, this,
                [this, item, maxV] { m_texts.value(QStringLiteral("txt%1_T").arg(item))->setText(QString::number(maxV)); });
    };
    // A from-to pair of number boxes with Min and Max buttons. lo and hi bound the sliders, while
    // minV and maxV are what the buttons write, and the two pairs may differ. This helper may
    // capture by reference because it is used only during this call; the click handlers outlive it
    // and capture by value.
    auto range = [&](int frame, const QString &caption, const QString &item, const QString &up, int bytes, int lo,
                     int hi, int large, int minV, int maxV, const QString &unitF, const QString &unitT) {
        QWidget *f = itemFrame(frame, caption, QStringLiteral("opt%1").arg(item), w);
        numberBox(item, QStringLiteral("_F"), up, bytes, lo, hi, large, f, unitF);
        numberBox(item, QStringLiteral("_T"), up, bytes, lo, hi, large, f, unitT);
        minMax(item, minV, maxV, f);
    };
    // A from-to pair of dates, a button that sets the end date a number of months after the start,
    // and five buttons for ready-made periods.
    auto period = [&](int frame, const QString &caption, const QString &group, const QString &from, const QString &to,
                      const QString &item, const QString &cmd, const QStringList &presetNames) {
        QWidget *f = itemFrame(frame, caption, group, w);
        QWidget *r = row(f);
        date(from, int(widgets::DateForm::Kanji), r);
        label(QStringLiteral("～"), r);
        date(to, int(widgets::DateForm::Kanji), r);
        QWidget *r2 = row(f);
        label(QStringLiteral("上記の後日付に"), r2);
        numberBox(item, QStringLiteral("_X"), item, 2, 1, 99, 5, f, QStringLiteral("ヵ月後の"));
        auto *set = button(cmd, QStringLiteral("日付設定"), r2);
        connect(set, &QAbstractButton::clicked, this, [this, from, to, item] {
            SP_EndDateFromMonths(m_dates.value(to), m_dates.value(from),
                                 m_texts.value(QStringLiteral("txt%1_X").arg(item)));
        });
        QWidget *r3 = row(f);
        const QStringList captions = {QStringLiteral("当月"), QStringLiteral("前月"), QStringLiteral("前2ヵ月"),
                                      QStringLiteral("前6ヵ月"), QStringLiteral("前１年")};
        // Captions, offsets and presetNames belong together by position, so each caller has to
        // pass five names.
        const int offsets[] = {0, -1, -2, -6, -12};
        for (int i = 0; i < 5; ++i)
            preset(presetNames[i], captions[i], offsets[i], from, to, r3);
    };
    switch (page) {
    case 0: {
        QWidget *f = itemFrame(0, QStringLiteral("会員番号"), QStringLiteral("optKihKai"), w);
        QWidget *r = row(f);
        text(QStringLiteral("txtKihKai_F"), 7, r);
        label(QStringLiteral("～"), r);
        text(QStringLiteral("txtKihKai_T"), 7, r);
        f = itemFrame(1, QStringLiteral("性別"), QStringLiteral("optKihSeI"), w);
        valueGroup(QStringLiteral("optKihSeI_A"), {QStringLiteral("男"), QStringLiteral("女")}, f);
        f = itemFrame(2, QStringLiteral("登録店番"), QStringLiteral("optMisBan"), w);
        text(QStringLiteral("txtMisBan_A"), 4, row(f));
        period(3, QStringLiteral("初回来店日"), QStringLiteral("optKihHjm"), QStringLiteral("imdSeiFR"),
               QStringLiteral("imdSeiTO"), QStringLiteral("KihHjm"), QStringLiteral("cmdKihHjm_X"),
               {QStringLiteral("cmdA0"), QStringLiteral("cmdAA"), QStringLiteral("cmdB0"), QStringLiteral("cmdC0"),
                QStringLiteral("cmdD0")});
        f = itemFrame(4, QStringLiteral("郵便番号"), QStringLiteral("optKihZip"), w);
        r = row(f);
        text(QStringLiteral("txtKihZip_A"), 3, r)->setAutoTab(true);
        label(QStringLiteral("-"), r);
        text(QStringLiteral("txtKihZip_B"), 4, r)->setAutoTab(true);
        label(QStringLiteral("必要な前桁数のみ指定してください。"), f);
        label(QStringLiteral("指定した番号を含むものを抽出します。"), f);
        label(QStringLiteral("ある程度地域を絞り込むことができます。"), f);
        f = itemFrame(5, QStringLiteral("住所"), QStringLiteral("optKihAdr"), w);
        text(QStringLiteral("txtKihAdr_A"), 255, row(f));
        label(QStringLiteral("ここで指定した文字を含むものを抽出します。(住所１の内容）"), f);
        label(QStringLiteral("ある程度地域を絞り込むことができます。"), f);
        break;
    }
    case 1: {
        QWidget *f = itemFrame(6, QStringLiteral("生年月日"), QStringLiteral("optTosTan"), w);
        QWidget *r = row(f);
        date(QStringLiteral("imdTosTan_F"), int(widgets::DateForm::Era), r);
        label(QStringLiteral("～"), r);
        date(QStringLiteral("imdTosTan_T"), int(widgets::DateForm::Era), r);
        label(QStringLiteral("元号(M,T,S,H,R)"), f);
        f = itemFrame(7, QStringLiteral("誕生月"), QStringLiteral("optTosTuk"), w);
        auto *months = new QWidget(f);
        months->setObjectName(QStringLiteral("Frame24"));
        auto *grid = new QGridLayout(months);
        const QString fw = QStringLiteral("１２３４５６７８９");
        for (int k = 1; k <= 12; ++k) {
            auto *c = new QCheckBox(k <= 9 ? QString(fw[k - 1]) + QStringLiteral("月") : QStringLiteral("%1月").arg(k),
                                    months);
            c->setObjectName(QStringLiteral("chkTosTuk_%1").arg(k));
            // Two rows of six: July, k = 7, goes to row 1, column 0.
            grid->addWidget(c, (k - 1) / 6, (k - 1) % 6);
            m_checks.insert(c->objectName(), c);
            connect(c, &QCheckBox::toggled, this, [] { SP_MarkConditionsChanged(); });
        }
        f->layout()->addWidget(months);
        auto *clr = button(QStringLiteral("cmdCLR"), QStringLiteral("クリア"), f);
        // Each box that was ticked sends its own change notice; boxes already clear send none.
        connect(clr, &QAbstractButton::clicked, this, [this] {
            for (int k = 1; k <= 12; ++k)
                m_checks.value(QStringLiteral("chkTosTuk_%1").arg(k))->setChecked(false);
        });
        range(8, QStringLiteral("年齢/推定年齢"), QStringLiteral("TosNen"), QStringLiteral("TosNen"), 2, 1, 99, 10, 1,
              99, QStringLiteral("以上"), QStringLiteral("以下"));
        f = itemFrame(9, QStringLiteral("誕生日"), QStringLiteral("optTosBar"), w);
        r = row(f);
        date(QStringLiteral("imdTosBar_A"), int(widgets::DateForm::MonthDay), r);
        auto *now = button(QStringLiteral("cmdNow"), QStringLiteral("本日"), r);
        auto *now2 = button(QStringLiteral("cmdNow2"), QStringLiteral("明日"), r);
        // The box displays month and day, but it is given the whole date as eight digits.
        connect(now, &QAbstractButton::clicked, this, [this] {
            SP_SetNumberText(m_dates.value(QStringLiteral("imdTosBar_A")),
                             QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        });
        connect(now2, &QAbstractButton::clicked, this, [this] {
            // Adding the day on the date itself carries over the end of a month or year, so 31
            // December gives 1 January.
            SP_SetNumberText(m_dates.value(QStringLiteral("imdTosBar_A")),
                             QDate::currentDate().addDays(1).toString(QStringLiteral("yyyyMMdd")));
        });
        break;
    }
    case 2:
        range(10, QStringLiteral("現在ポイント"), QStringLiteral("PinGen"), QStringLiteral("PinGen"), 5, 0, 99999, 10,
              0, 99999, QStringLiteral("以上"), QStringLiteral("以下"));
        range(11, QStringLiteral("生涯ポイント"), QStringLiteral("PinLif"), QStringLiteral("PinLif"), 6, 0, 999999,
              100, 0, 999999, QStringLiteral("以上"), QStringLiteral("以下"));
        range(12, QStringLiteral("利用回数"), QStringLiteral("PinUse"), QStringLiteral("PinUse"), 5, 0, 99999, 10, 0,
              99999, QStringLiteral("以上"), QStringLiteral("以下"));
        // The names follow the order of the captions and not the alphabet: cmdSetD goes back six
        // months and cmdSetC one year.
        period(13, QStringLiteral("最終来店日"), QStringLiteral("optPinRai"), QStringLiteral("imdPinRai_F"),
               QStringLiteral("imdPinRai_T"), QStringLiteral("PinRai"), QStringLiteral("cmdPinRai"),
               {QStringLiteral("cmdSetA"), QStringLiteral("cmdSetA1"), QStringLiteral("cmdSetB"),
                QStringLiteral("cmdSetD"), QStringLiteral("cmdSetC")});
        // The unit is a thousand yen, so 50 in the box stands for 50,000 yen. The up-downs are
        // spelled with a capital K, updPinGaK_F and updPinGaK_T, unlike the boxes and sliders, and
        // a lookup by name is case-sensitive.
        range(14, QStringLiteral("累計購買額"), QStringLiteral("PinGak"), QStringLiteral("PinGaK"), 5, 0, 99999, 10, 0,
              99999, QStringLiteral("千円 以上"), QStringLiteral("千円 以下"));
        range(15, QStringLiteral("累計購買額順位"), QStringLiteral("PinJun"), QStringLiteral("PinJun"), 5, 0, 99999,
              10, 0, 99999, QStringLiteral("位から"), QStringLiteral("位まで"));
        break;
    case 3: {
        QWidget *f = itemFrame(16, QStringLiteral("前回ＤＭ発送日から"), QStringLiteral("optDmkHas"), w);
        numberBox(QStringLiteral("DmkHas"), QStringLiteral("_A"), QStringLiteral("DmkHas"), 3, 1, 120, 10, f,
                  QStringLiteral("ヵ月以上経過"));
        // The Min button writes 0 although the slider begins at 1. The slider then rests at 1 and
        // the box keeps its 0, as the slider does not write back while it is being moved by the
        // box.
        range(17, QStringLiteral("DM送付回数"), QStringLiteral("DmkHKs"), QStringLiteral("DmkHKs"), 3, 1, 999, 10, 0,
              999, QStringLiteral("以上"), QStringLiteral("以下"));
        f = itemFrame(18, QStringLiteral("DM送付許諾"), QStringLiteral("optDmkOSR"), w);
        // The order is part of the stored data: the "DM" screen mode forces permission "1", which
        // has to remain the button for customers who permit direct mail.
        valueGroup(QStringLiteral("optDmkYNo"), {QStringLiteral("許諾の者"), QStringLiteral("拒否の者")}, f);
        break;
    }
    case 4: {
        QWidget *f = itemFrame(19, QStringLiteral("前回メール送信日から"), QStringLiteral("optEmlHas"), w);
        numberBox(QStringLiteral("EmlHas"), QStringLiteral("_A"), QStringLiteral("EmlHas"), 3, 1, 999, 10, f,
                  QStringLiteral("ヵ月以上経過"));
        range(20, QStringLiteral("メール送信回数"), QStringLiteral("EmlHKs"), QStringLiteral("EmlHKs"), 3, 1, 999, 10,
              0, 999, QStringLiteral("以上"), QStringLiteral("以下"));
        // As with direct mail, the first button has to stay the one for customers who permit
        // e-mail, since the "EL" mode forces "1". A wrong address is a third choice here.
        f = itemFrame(21, QStringLiteral("メール送付許諾"), QStringLiteral("optEmlOSR"), w);
        valueGroup(QStringLiteral("optEmlYNo"),
                   {QStringLiteral("許諾の者"), QStringLiteral("拒否の者"), QStringLiteral("メールアドレス誤りの者")}, f);
        f = itemFrame(22, QStringLiteral("メール種別"), QStringLiteral("optEmlSbt"), w);
        QWidget *kinds = row(f);
        kinds->setObjectName(QStringLiteral("Frame28"));
        const QStringList names = {QStringLiteral("PCメール"), QStringLiteral("携帯メール"), QStringLiteral("種別不明")};
        for (int k = 1; k <= 3; ++k) {
            auto *c = new QCheckBox(names[k - 1], kinds);
            c->setObjectName(QStringLiteral("chkEmlSbt_%1").arg(k));
            kinds->layout()->addWidget(c);
            m_checks.insert(c->objectName(), c);
            connect(c, &QCheckBox::toggled, this, [] { SP_MarkConditionsChanged(); });
        }
        break;
    }
    case 5: {
        QWidget *f = itemFrame(23, QStringLiteral("メモ"), QStringLiteral("optKhmemo"), w);
        text(QStringLiteral("txtKhmemo_A"), 255, row(f));
        label(QStringLiteral("ここで指定した文字を含むものを抽出します。"), f);
        break;
    }
    case 6:
        for (int n = 1; n <= 4; ++n) {
            // U+FF10 is the full-width zero, so n = 1 gives the full-width digit one. The title is
            // replaced by the name of the classification when the lists are filled.
            auto *frame = new QGroupBox(QStringLiteral("分類") + QChar(0xFF10 + n), w);
            frame->setObjectName(QStringLiteral("frmBun%1").arg(n));
            new QVBoxLayout(frame);
            layout->addWidget(frame);
            valueGroup(QStringLiteral("optBun%1").arg(n), modeCaptions, frame);
            auto *list = new QListWidget(frame);
            list->setObjectName(QStringLiteral("lstZok%1").arg(n));
            frame->layout()->addWidget(list);
            // view() and setView() use all four entries without a test, so this page has to be
            // built before either is called.
            m_lists[n - 1] = list;
            connect(list, &QListWidget::itemChanged, this, [] { SP_MarkConditionsChanged(); });
            QWidget *r = row(frame);
            // The buttons are numbered from 0 and the frames from 1: cmdBunKai0_0 and cmdBunKai1_0
            // belong to frmBun1.
            auto *all = button(QStringLiteral("cmdBunKai0_%1").arg(n - 1), QStringLiteral("全チェック"), r);
            auto *none = button(QStringLiteral("cmdBunKai1_%1").arg(n - 1), QStringLiteral("全チェック解除"), r);
            connect(all, &QAbstractButton::clicked, this, [list] { SP_CheckAllListItems(list); });
            connect(none, &QAbstractButton::clicked, this, [list] { SP_UncheckAllListItems(list); });
        }
        break;
    }
    // Takes up the spare height, so that a page with few items keeps them together at the top.
    layout->addStretch();
    return w;
}

// A snapshot of the input widgets, keyed by object name, which lets the conversion and validation
// functions work without the form. A group with no button chosen reports -1, which becomes 0 here.
// Each list gives as many entries as it has items, so an unfilled list gives none.
ConditionView ConditionScreenForm::view() const
{
    ConditionView v;
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it)
        v.options[it.key()] = qMax(0, it.value()->checkedId());
    for (auto it = m_texts.begin(); it != m_texts.end(); ++it)
        v.texts[it.key()] = it.value()->text();
    for (auto it = m_dates.begin(); it != m_dates.end(); ++it)
        v.dates[it.key()] = it.value()->number();
    for (auto it = m_checks.begin(); it != m_checks.end(); ++it)
        v.checks[it.key()] = it.value()->isChecked();
    for (int n = 0; n < 4; ++n)
        for (int i = 0; i < m_lists[n]->count(); ++i)
            v.lists[size_t(n)].append(m_lists[n]->item(i)->checkState() == Qt::Checked);
    return v;
}

// The reverse of view(). Names that the form does not have are ignored, and widgets that the view
// does not mention keep their state. Signals are not blocked here; a caller that wants no
// refreshes has to hold a Suppress guard.
void ConditionScreenForm::setView(const ConditionView &v)
{
    for (auto it = v.options.begin(); it != v.options.end(); ++it)
        if (QButtonGroup *g = m_groups.value(it.key()); g && it.value() >= 1)
            if (QAbstractButton *b = g->button(it.value()))
                b->setChecked(true);
    for (auto it = v.texts.begin(); it != v.texts.end(); ++it)
        if (auto *t = m_texts.value(it.key()); t && t->text() != it.value())
            t->setText(it.value());
    for (auto it = v.dates.begin(); it != v.dates.end(); ++it)
        if (auto *d = m_dates.value(it.key()))
            d->setNumber(it.value());
    for (auto it = v.checks.begin(); it != v.checks.end(); ++it)
        if (auto *c = m_checks.value(it.key()))
            c->setChecked(it.value());
    for (int n = 0; n < 4; ++n)
        for (int i = 0; i < m_lists[n]->count() && i < v.lists[size_t(n)].size(); ++i)
            m_lists[n]->item(i)->setCheckState(v.lists[size_t(n)][i] ? Qt::Checked : Qt::Unchecked);
}

void ConditionScreenForm::applyEnabling(const ScreenEnabling &e)
{
    for (auto it = e.enabled.begin(); it != e.enabled.end(); ++it)
        if (QWidget *w = control(it.key()))
            w->setEnabled(it.value());
    for (auto it = e.off.begin(); it != e.off.end(); ++it)
        if (QWidget *w = control(it.key())) {
            // Starts from the widget's own palette so that only the field background changes. The
            // off colour is set apart from the enabled state, and the two maps may name different
            // widgets.
            QPalette p = w->palette();
            p.setColor(QPalette::Base, it.value() ? offColour() : QColor(Qt::white));
            w->setPalette(p);
        }
}

// Replaces the title and all lines of list n, from 1 to 4. Every item comes back unticked, so the
// flags of a record have to be set again afterwards.
void ConditionScreenForm::fillClassification(int n, const QString &name, const QStringList &lines)
{
    findChild<QGroupBox *>(QStringLiteral("frmBun%1").arg(n))->setTitle(name);
    QListWidget *list = m_lists[n - 1];
    // Blocks the list's own signals, so that no itemChanged starts a refresh on a partly filled
    // list. The model behind the list is a separate object and still tells the view to repaint.
    const QSignalBlocker block(list);
    list->clear();
    for (const QString &l : lines) {
        auto *item = new QListWidgetItem(l, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Needed for the check box to appear at all: an item without a check state is drawn
        // without one, even if it is checkable.
        item->setCheckState(Qt::Unchecked);
    }
}

void ConditionScreenForm::showSummary(const QStringList &lines)
{
    m_summary->clear();
    m_summary->addItems(lines);
}

// Watches the text and date boxes. Date boxes switch the calendar hint on and off with the focus,
// and the number fields for member and shop are padded with zeros when they are left. The event
// itself is passed on, so the boxes still handle it.
bool ConditionScreenForm::eventFilter(QObject *watched, QEvent *event)
{
    const QString name = watched->objectName();
    if (event->type() == QEvent::FocusIn && m_dates.contains(name)) {
        findChild<QWidget *>(QStringLiteral("picHelp2"))->show();
    } else if (event->type() == QEvent::FocusOut && m_dates.contains(name)) {
        findChild<QWidget *>(QStringLiteral("picHelp2"))->hide();
    } else if (event->type() == QEvent::FocusOut && m_texts.contains(name)) {
        widgets::MaskedText *t = m_texts.value(name);
        if (name == QLatin1String("txtKihKai_F") || name == QLatin1String("txtKihKai_T")) {
            // A typed 123 becomes 0000123. A text that reads as 0 is left alone, so that an open
            // bound does not turn into member number 0000000.
            if (const qint32 n = SP_ToLong(t->text()); n != 0)
                t->setText(QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')));
        } else if (name == QLatin1String("txtMisBan_A")) {
            // Padded to four digits, so 12 becomes 0012. There is no test for 0 here: a text that
            // reads as 0 becomes 0000.
            t->setText(QStringLiteral("%1").arg(int(SP_ToInt(t->text())), 4, 10, QLatin1Char('0')));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ConditionScreenForm::mouseDoubleClickEvent(QMouseEvent *)
{
    printing::SP_HardCopyForm(this);
    show();
}

} // namespace selection
