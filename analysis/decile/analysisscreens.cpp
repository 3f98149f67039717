/*
 * Builds the widgets that the parameter and output screens share and connects them to the
 * condition screen, the extraction and the statistics. addParameterFrames creates the frames, and
 * ConditionHost keeps a copy of the returned pointers, hooks up the buttons and holds the
 * condition record that travels to and from the condition screen. The open methods hide the form,
 * and control comes back through accepted() or cancelled(), registered as hooks in load(), so
 * load() has to run before a condition screen is opened. Extraction turns the record into a key
 * file, which the statistics then read. The column lists keep their state in List3 and derive
 * List2 from it.
 */
#include "analysis/decile/analysisscreens.h"

#include "analysis/decile/statistics.h"
#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/files.h"
#include "common/focus.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/panels.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/pickers.h"
#include "data/pickersform.h"
#include "excel/cells.h"
#include "excel/progress.h"
#include "printing/hardcopy.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"
#include "selection/extraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

namespace analysis {

void onClick(QPushButton *b, const std::function<void()> &fn)
{
    // The button is also the context object, so the connection ends with it. fn is copied into the
    // handler, and whatever it captures by pointer has to stay alive as long as the button can be
    // clicked.
    QObject::connect(b, &QPushButton::clicked, b, [fn] { tav::guarded(fn); });
}

// f9 may be null for a form without that key, while esc and f12 are used unconditionally. Call it
// before finishForm(), which places its pictures by the width fixed here.
void dressForm(QWidget *form, const QString &name, const QString &caption, const QString &title, int w, int h,
               QPushButton *esc, QPushButton *f9, QPushButton *f12)
{
    form->setObjectName(name);
    form->setWindowTitle(caption);
    // With CustomizeWindowHint the window gets just the decorations named here: a title bar, but
    // no system close, minimise or maximise button. Leaving the form therefore goes through its
    // own buttons.
    form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    form->setFixedSize(w, h);
    auto *keys = new widgets::KeyPreview(form);
    if (f9)
        keys->bind(Qt::Key_F9, f9);
    keys->bind(Qt::Key_F12, f12);
    // Esc is routed to the cancel button here instead of through bind(). Only Esc reports true;
    // other keys return false.
    keys->handler = [esc](QKeyEvent *e) {
        if (e->key() == Qt::Key_Escape) {
            widgets::pressFunctionButton(esc);
            return true;
        }
        return false;
    };
    auto *band = kit::label(form, QStringLiteral("Label6"), title, QRect(12, 6, 420, 28));
    QFont big = band->font();
    big.setPointSize(big.pointSize() + 5);
    big.setBold(true);
    band->setFont(big);
    auto *stb = kit::label(form, QStringLiteral("stb_Guaid"), QString(), QRect(0, h - 22, w, 22));
    stb->setFrameShape(QFrame::Panel);
    stb->setFrameShadow(QFrame::Sunken);
    stb->setText(QDateTime::currentDateTime().toString(QStringLiteral(" yyyy/MM/dd")));
}

void finishForm(QWidget *form)
{
    // The panels have to exist before the lookup by name that follows, which skips a name it
    // doesn't find. On a form 1000 pixels wide both panels move to x 760 and keep their own y, and
    // the hard-copy picture starts at 956.
    panels::addPanels(form);
    // The panels stand left of the hard-copy picture in the corner.
    for (const char *name : {"pnlOUT", "pnlDEBUG"})
        if (auto *panel = form->findChild<QWidget *>(QLatin1String(name)))
            panel->move(form->width() - 240, panel->y());
    printing::addHardCopyImage(form, form, QRect(form->width() - 44, 6, 32, 32));
    widgets::placeFormOnLoad(form, true);
    panels::applyPanels(form);
}

void setBackground(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    // A child widget doesn't paint its Window colour by default, so without the fill the new
    // palette colour would stay invisible.
    w->setAutoFillBackground(true);
}

// A date is held as one number, such as 20240131, and 0 means that nothing was entered. The 0 is
// turned into an empty text here so it never shows up as a date.
QString dateText(const widgets::DateEntry *d) { return d->number() == 0 ? QString() : QString::number(d->number()); }

// The two parts are joined as they are, so workFolder has to end with its separator.
QString workFile(const char *name) { return tav::ctx().settings.workFolder + QString::fromUtf8(name); }

// 5 March 2024 becomes 20240305. Numbers in this form compare in date order and match what the
// date fields hold.
int today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt(); }

// Only the result "NG" blocks; any other text, even an empty one, passes. c.field is the object
// name of a widget, and if the form has none by that name the message still appears and the focus
// stays where it is.
bool showCheck(const FieldCheck &c, QWidget *form)
{
    if (c.result != QLatin1String("NG"))
        return true;
    msgbox::show(c.message, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), form);
    if (auto *w = form->findChild<QWidget *>(c.field))
        SP_FocusIfEnabled(w);
    return false;
}

// The order matters: the book name is examined only after the field check has passed, and the
// question is asked only when both are in order. The user therefore never confirms a run that is
// refused afterwards for its input.
bool confirmOutput(const FieldCheck &c, QWidget *form, QLineEdit *book)
{
    if (!showCheck(c, form) || excel::SP_CheckOutputBookName(book) != QLatin1String("OK"))
        return false;
    return msgbox::show(QStringLiteral("処理してもよろしいですか？"), msgbox::Icon::Question, msgbox::Buttons::OkCancel,
                        QString(), form) == msgbox::Answer::Ok;
}

void showFirstScreen(QWidget *screen, QPushButton *f12, const std::function<void()> &loadSettings)
{
    // Events are processed before the screen is shown, and input handled then must not start a run
    // on half-loaded settings. F12 is released only once the settings are in and the screen is up.
    f12->setEnabled(false);
    loadSettings();
    QApplication::processEvents();
    selection::SP_ShowConditionPage(0);
    screen->show();
    f12->setEnabled(true);
    QApplication::processEvents();
}

void openExplanationDocument(QWidget *form, const QString &name)
{
    const QString path = tav::programFolder() + name;
    // isFile() is also false for a folder of that name, so just a real file gets as far as being
    // opened.
    if (!QFileInfo(path).isFile()) {
        msgbox::show(name + QStringLiteral(" が見つかりません"), msgbox::Icon::Exclamation, msgbox::Buttons::Ok, QString(), form);
        return;
    }
    SP_ShellExecute(form, path, QString(), QString());
}

// Makes the detail controls follow chkKs1. addParameterFrames() only fills the list and neither
// calls this nor connects the check box, so the caller has to run it after loading the settings
// and after each change of the box.
void ParameterFrames::syncDetailControls()
{
    for (QWidget *w : detailControls)
        w->setEnabled(chkKs1->isChecked());
}

// The returned struct holds plain pointers, and the widgets belong to their Qt parents. Copies of
// it, like the one in ConditionHost, address the same widgets and are usable only while the form
// lives. The handlers below capture single widget pointers because f itself is a local that is
// gone when they run.
ParameterFrames addParameterFrames(QWidget *form, const ParameterCaptions &c, int statsTop)
{
    ParameterFrames f;
    QGroupBox *f3 = kit::frame(form, QStringLiteral("Frame3"), QStringLiteral("抽出条件"), QRect(10, 40, 490, 255));
    f.cmdNew = kit::button(f3, QStringLiteral("cmdNew"), QStringLiteral("設    定"), QRect(10, 22, 140, 30));
    f.cmdMae = kit::button(f3, QStringLiteral("cmdMae"), QStringLiteral("前条件に戻す"), QRect(10, 58, 140, 30));
    f.cmdDM = kit::button(f3, QStringLiteral("cmdDM"), QStringLiteral("ＤＭ設定から取得"), QRect(10, 94, 140, 30));
    f.cmdEL = kit::button(f3, QStringLiteral("cmdEL"), QStringLiteral("メール設定から取得"), QRect(10, 130, 140, 30));
    f.List1 = kit::list(f3, QStringLiteral("List1"), QRect(158, 22, 322, 170));
    kit::label(f3, QStringLiteral("Label1"), c.note, QRect(10, 196, 470, 52))->setWordWrap(true);

    QGroupBox *f10 = kit::frame(form, QStringLiteral("Frame10"), QStringLiteral("最終来店日"), QRect(510, 40, 490, 120));
    f.imdPinRai_F = kit::date(f10, QStringLiteral("imdPinRai_F"), QRect(10, 22, 110, 24));
    kit::label(f10, QStringLiteral("lblKara1"), QStringLiteral("～"), QRect(124, 22, 20, 24));
    f.imdPinRai_T = kit::date(f10, QStringLiteral("imdPinRai_T"), QRect(146, 22, 110, 24));
    // The names, the months and the captions passed in are matched by index, with D ahead of C.
    // The button ending in B, for example, is index 2 and takes -12 months. Reordering one list
    // means reordering all three.
    const QStringList names{QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("C")};
    const int months[] = {-3, -6, -12, -24, -120};
    // Builds one row of five preset buttons and is used for both date ranges. Index 2 with prefix
    // "cmdSet" gives cmdSetB at x 10 + 2 * 78 = 166. The lambda may capture by reference because
    // it is called only inside this function, whereas the click handler outlives it and takes
    // copies. A missing caption gives an empty button text.
    auto presets = [&](QWidget *parent, const QString &prefix, const QStringList &captions, int top,
                       widgets::DateEntry *from, widgets::DateEntry *to, QList<QWidget *> *collect) {
        for (int i = 0; i < 5; ++i) {
            auto *b = kit::button(parent, prefix + names[i], captions.value(i), QRect(10 + i * 78, top, 74, 26));
            const int n = months[i];
            onClick(b, [from, to, n] {
                const Period p = SP_DefaultPeriod(int16_t(n));
                from->setNumber(p.from.toInt());
                to->setNumber(p.to.toInt());
            });
            // The last-visit row passes null because its buttons stay usable whatever chkKs1 says.
            // The detail row passes its list so that syncDetailControls() can switch the buttons.
            if (collect)
                *collect << b;
        }
    };
    presets(f10, QStringLiteral("cmdSet"), c.lastVisitPresets, 52, f.imdPinRai_F, f.imdPinRai_T, nullptr);
    kit::label(f10, QStringLiteral("lblPinRai1"), QStringLiteral("上記の後日付に"), QRect(10, 86, 96, 24));
    f.txtPinRai_X = kit::input(f10, QStringLiteral("txtPinRai_X"), 2, QRect(106, 86, 36, 24), widgets::MaskedText::Kind::DigitsOnly);
    auto *upd = new widgets::UpDown(f10);
    upd->setObjectName(QStringLiteral("updPinRai"));
    upd->setGeometry(142, 86, 18, 24);
    kit::label(f10, QStringLiteral("lblPinRai2"), QStringLiteral("ヵ月後の"), QRect(164, 86, 60, 24));
    f.sldPinRai = new QSlider(Qt::Horizontal, f10);
    f.sldPinRai->setObjectName(QStringLiteral("sldPinRai"));
    f.sldPinRai->setRange(1, 99);
    f.sldPinRai->setGeometry(224, 86, 170, 24);
    f.cmdPinRai = kit::button(f10, QStringLiteral("cmdPinRai"), QStringLiteral("日付設定"), QRect(400, 84, 80, 28));
    widgets::MaskedText *monthsField = f.txtPinRai_X;
    QSlider *slider = f.sldPinRai;
    QObject::connect(upd, &widgets::UpDown::valueChanged, form, [monthsField](int delta) {
        // Only the sign of delta counts, so a delta of 5 still moves by one month. The clamp holds
        // the ends: 99 stepped up stays 99, and 1 stepped down stays 1.
        monthsField->setText(QString::number(std::clamp(SP_ToInt(monthsField->text()) + (delta > 0 ? 1 : -1), 1, 99)));
    });
    // The text drives the slider at each change, but the slider writes back only on release.
    // setValue() doesn't emit sliderReleased, so the two can't chase each other. The slider also
    // limits itself to 1 to 99: a typed 0 puts it at 1 and leaves the text alone.
    QObject::connect(monthsField, &QLineEdit::textChanged, form, [slider](const QString &t) { slider->setValue(SP_ToInt(t)); });
    QObject::connect(slider, &QSlider::sliderReleased, form,
                     [monthsField, slider] { monthsField->setText(QString::number(slider->value())); });
    widgets::DateEntry *from = f.imdPinRai_F, *to = f.imdPinRai_T;
    onClick(f.cmdPinRai, [from, to, monthsField] { SP_EndDateFromMonths(to, from, monthsField); });

    QGroupBox *f6 = kit::frame(form, QStringLiteral("Frame6"), QStringLiteral("購買日付詳細指定"), QRect(510, 165, 490, 130));
    f.chkKs1 = kit::check(f6, QStringLiteral("chkKs1"), QStringLiteral("購買日付詳細指定をする"), QRect(10, 20, 260, 22));
    f.Command8 = kit::button(f6, QStringLiteral("Command8"), QStringLiteral("説明"), QRect(400, 18, 80, 26));
    f.imdPinRai_2F = kit::date(f6, QStringLiteral("imdPinRai_2F"), QRect(10, 46, 110, 24));
    kit::label(f6, QStringLiteral("lblKara2"), QStringLiteral("～"), QRect(124, 46, 20, 24));
    f.imdPinRai_2T = kit::date(f6, QStringLiteral("imdPinRai_2T"), QRect(146, 46, 110, 24));
    presets(f6, QStringLiteral("cmdSet2"), c.detailPresets, 74, f.imdPinRai_2F, f.imdPinRai_2T, &f.detailControls);
    // chkKs2 exists only for a screen that asks for it and is null otherwise, so test the pointer
    // before using it.
    if (c.replaceLastVisit) {
        f.chkKs2 = kit::check(f6, QStringLiteral("chkKs2"), QStringLiteral("最終来店日を購買日付詳細範囲の日付とする。"),
                              QRect(10, 102, 470, 22));
        f.detailControls << f.chkKs2;
    }
    // chkKs1 is deliberately absent from the list: once it had disabled itself, it could no longer
    // be ticked again.
    f.detailControls << f.imdPinRai_2F << f.imdPinRai_2T;

    QGroupBox *f5 = kit::frame(form, QStringLiteral("Frame5"), QStringLiteral("参考：上部抽出条件での各値"), QRect(10, statsTop, 720, 62));
    f.Command3 = kit::button(f5, QStringLiteral("Command3"), QStringLiteral("各値を得る"), QRect(10, 24, 90, 28));
    // previewStatistics() finds the value labels by these same object names in the same order. A
    // name changed here has to be changed there too, since the lookup result is used without a
    // test.
    const QStringList statNames{QStringLiteral("lblSgnMin"), QStringLiteral("lblSgnMax"), QStringLiteral("lblSgnSum"),
                                QStringLiteral("lblSgnAVG"), QStringLiteral("lblSgnCnt")};
    const QStringList statCaptions{QStringLiteral("最小購買額"), QStringLiteral("最大購買額"), QStringLiteral("購買額累計"),
                                   QStringLiteral("平均額累計"), QStringLiteral("データ数")};
    for (int i = 0; i < 5; ++i) {
        kit::label(f5, statNames[i] + QStringLiteral("Cap"), statCaptions[i], QRect(110 + i * 120, 16, 116, 18));
        kit::label(f5, statNames[i], QStringLiteral("............"), QRect(110 + i * 120, 36, 116, 18));
    }

    f.picHelp2 = new QFrame(form);
    f.picHelp2->setObjectName(QStringLiteral("picHelp2"));
    f.picHelp2->setGeometry(440, 10, 284, 24);
    auto *info = kit::label(f.picHelp2, QStringLiteral("Image1"), QString(), QRect(4, 2, 20, 20));
    info->setPixmap(form->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(18, 18));
    kit::label(f.picHelp2, QStringLiteral("Label10"), QStringLiteral("F4キーでカレンダーから入力できます"), QRect(28, 2, 252, 20));
    setBackground(f.picHelp2, QColor(0xFF, 0xFF, 0xC0));
    // The calendar hint starts hidden, and nothing in this function shows it; that is left to
    // whoever holds picHelp2.
    f.picHelp2->hide();
    return f;
}

QStringList ColumnLists::excluded() const
{
    QStringList items;
    for (int i = 0; i < List3->count(); ++i)
        items << List3->item(i)->text();
    return items;
}

// List3 is the one place where the choice is kept. An action changes List3 and calls this, and
// List2 is recomputed from scratch, which also drops its selection.
void ColumnLists::rebuild()
{
    List2->clear();
    List2->addItems(itemsToOutput(catalogue, excluded()));
}

// The result starts with an empty catalogue and no touched callback. The caller fills the
// catalogue, adds any excluded items to List3 and then calls rebuild(); until then List2 is empty.
ColumnLists *addColumnLists(QWidget *frame, int left, int top, QObject *owner)
{
    auto *c = new ColumnLists();
    // ColumnLists is not a QObject, so its lifetime is tied to the owner by hand. Callers must not
    // delete it themselves or use it after the owner is gone.
    QObject::connect(owner, &QObject::destroyed, [c] { delete c; });
    kit::label(frame, QStringLiteral("lblList2"), QStringLiteral("出力項目"), QRect(left, top, 200, 18));
    c->List2 = kit::list(frame, QStringLiteral("List2"), QRect(left, top + 20, 220, 222));
    kit::label(frame, QStringLiteral("lblList3"), QStringLiteral("出力不要項目"), QRect(left + 326, top, 200, 18));
    c->List3 = kit::list(frame, QStringLiteral("List3"), QRect(left + 326, top + 20, 220, 222));
    // Both lists show their items in text order, not in catalogue order, and an item added later
    // is put in its sorted place.
    c->List2->setSortingEnabled(true);
    c->List3->setSortingEnabled(true);
    c->cmdAllSet = kit::button(frame, QStringLiteral("cmdAllSet"), QStringLiteral("全不要"), QRect(left + 228, top + 26, 90, 28));
    c->cmdM2KSen = kit::button(frame, QStringLiteral("cmdM2KSen"), QStringLiteral("不要"), QRect(left + 228, top + 60, 90, 28));
    c->cmdK2MSen = kit::button(frame, QStringLiteral("cmdK2MSen"), QStringLiteral("出力"), QRect(left + 228, top + 94, 90, 28));
    c->cmdAllCLEAR = kit::button(frame, QStringLiteral("cmdAllCLEAR"), QStringLiteral("全出力"), QRect(left + 228, top + 128, 90, 28));
    kit::label(frame, QStringLiteral("lblDbl"), QStringLiteral("ダブルクリックでも指定/解除できます。"),
               QRect(left + 226, top + 162, 96, 60))->setWordWrap(true);
    // Wraps a list action as a slot. c->touched is looked up at the click, so it can be assigned
    // after this function has returned. It also runs when the action changed nothing, as after the
    // "not selected" message, but not when fn throws.
    auto touched = [c](const std::function<void()> &fn) {
        return [c, fn] {
            tav::guarded([c, fn] {
                fn();
                if (c->touched)
                    c->touched();
            });
        };
    };
    auto move = [c](QListWidget *from, bool exclude) {
        // Both tests are needed: a list can have a current item that isn't selected, and moving it
        // would surprise the user.
        if (!from->currentItem() || !from->currentItem()->isSelected()) {
            msgbox::show(QStringLiteral("選択されていません"), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), from->window());
            return;
        }
        // Excluding only adds the text to List3, and the rebuild then makes it vanish from List2.
        // Including removes it from List3, and the rebuild brings it back. takeItem() hands over
        // ownership, hence the delete.
        if (exclude)
            c->List3->addItem(from->currentItem()->text());
        else
            delete c->List3->takeItem(c->List3->currentRow());
        c->rebuild();
    };
    auto exclude = [c, move] { move(c->List2, true); };
    auto include = [c, move] { move(c->List3, false); };
    QObject::connect(c->cmdM2KSen, &QPushButton::clicked, owner, touched(exclude));
    QObject::connect(c->List2, &QListWidget::itemDoubleClicked, owner, touched(exclude));
    QObject::connect(c->cmdK2MSen, &QPushButton::clicked, owner, touched(include));
    QObject::connect(c->List3, &QListWidget::itemDoubleClicked, owner, touched(include));
    // List3 is emptied before the catalogue goes in, otherwise items already excluded would appear
    // twice. With everything excluded List2 is simply empty, so no rebuild is needed.
    QObject::connect(c->cmdAllSet, &QPushButton::clicked, owner, touched([c] {
        c->List2->clear();
        c->List3->clear();
        c->List3->addItems(c->catalogue);
    }));
    QObject::connect(c->cmdAllCLEAR, &QPushButton::clicked, owner, touched([c] {
        c->List3->clear();
        c->rebuild();
    }));
    return c;
}

// ------------------------------------------------------------ conditions

ConditionHost::ConditionHost(QWidget *form, const ParameterFrames &f, const QString &program, std::function<bool()> check)
    : m_form(form), m_f(f), m_program(program), m_file(workFile((program + QStringLiteral(".KQX")).toUtf8().constData())),
      m_check(std::move(check))
{
    f.Command3->setEnabled(true);
    // The handlers hold this, and the class is not a QObject that would cut them off. The host
    // must outlive the clicks on these buttons and must not be copied or moved to take its place.
    onClick(f.Command3, [this] { previewStatistics(); });
    onClick(f.cmdNew, [this] { openNew(); });
    onClick(f.cmdMae, [this] { openPrevious(); });
    onClick(f.cmdDM, [this] { openCampaign(false); });
    onClick(f.cmdEL, [this] { openCampaign(true); });
    // Keeps the record, the condition screen and the summary list in step with the two dates. The
    // conditions are marked as changed before the new range goes in.
    for (auto *d : {f.imdPinRai_F, f.imdPinRai_T})
        QObject::connect(d, &widgets::DateEntry::numberChanged, form, [this] {
            tav::guarded([this] {
                selection::SP_MarkConditionsChanged();
                applyLastVisitRange();
            });
        });
}

// The range in the file is overwritten at once by the dates on the screen, so the date fields, and
// classes for the summary, have to be filled before this call. The record is handed to the
// condition screen before the summary is shown. The hooks capture this, so the host has to live as
// long as they may fire.
void ConditionHost::load()
{
    conditions = selection::SP_ReadConditionFile(m_file);
    putLastVisitRange();
    selection::SP_RunConditionScreen(QStringLiteral("SR"), QStringLiteral("P1"), conditions);
    showConditions();
    selection::setConditionScreenHooks({[this] { accepted(); }, [this] { cancelled(); }});
}

// Slots 47 to 50 carry the last-visit range. An empty date goes in as "0", unlike dateText(),
// which gives an empty text. For 1 January to 31 March 2024 the slots hold "3", "20240101",
// "20240331" and the text of the months field.
void ConditionHost::putLastVisitRange()
{
    conditions[47] = QStringLiteral("3");
    conditions[48] = QString::number(m_f.imdPinRai_F->number());
    conditions[49] = QString::number(m_f.imdPinRai_T->number());
    conditions[50] = m_f.txtPinRai_X->text();
}

void ConditionHost::applyLastVisitRange()
{
    // The range has to be in the record before the record goes to the condition screen, or the
    // screen would keep the old dates while the list shows the new ones.
    putLastVisitRange();
    selection::SP_RunConditionScreen(QStringLiteral("SR"), QStringLiteral("P1"), conditions);
    showConditions();
}

void ConditionHost::showConditions()
{
    selection::SP_ListConditionSummary(m_f.List1, selection::SP_DescribeConditions(conditions, classes),
                                       selection::classificationItemNames(classes));
}

void ConditionHost::openNew()
{
    // A failed check returns before the form is hidden or source is changed, so the user stays on
    // this screen with nothing altered. The other two open methods begin the same way.
    if (!m_check())
        return;
    m_form->hide();
    // Lets the hidden form really disappear before the condition screen is opened.
    QApplication::processEvents();
    source = QStringLiteral("設定");
    selection::SP_RunConditionScreen(QStringLiteral("YS"), QStringLiteral("P1"), conditions);
}

void ConditionHost::openPrevious()
{
    if (!m_check())
        return;
    // The backup has to be taken before conditions is replaced from the file below; cancelled()
    // passes it on for restoring. openNew() needs none of its own because it leaves the record as
    // it is.
    backup = selection::SP_RunConditionScreen(QStringLiteral("GT"), QString(), conditions);
    m_form->hide();
    QApplication::processEvents();
    source = QStringLiteral("前条件");
    // Reads the same file as load(), but the last-visit range stays as it is in the file.
    // openCampaign() differs there and puts the screen's range in.
    conditions = selection::SP_ReadConditionFile(m_file);
    selection::SP_RunConditionScreen(QStringLiteral("YS"), QStringLiteral("P1"), conditions);
}

void ConditionHost::openCampaign(bool mail)
{
    if (!m_check())
        return;
    PickerRequest request;
    request.mode = 1;
    const PickerRequest answer = mail ? SP_PickFromMailList(request, m_form) : SP_PickFromDmList(request, m_form);
    // Only "SEN" means that an entry was chosen. Up to this point nothing has been changed, so any
    // other answer leaves the record, the backup and source untouched.
    if (answer.result != QLatin1String("SEN"))
        return;
    backup = selection::SP_RunConditionScreen(QStringLiteral("GT"), QString(), conditions);
    // The key becomes part of a file path, so it is trimmed first. The flag mail selects the
    // picker, the path and the source text, and these three have to agree.
    const QString number = SP_TrimAll(answer.chosenKey);
    conditions = selection::SP_ReadConditionFile(mail ? SP_MailConditionFilePath(number) : SP_DmConditionFilePath(number));
    m_form->hide();
    QApplication::processEvents();
    source = mail ? QStringLiteral("メール") : QStringLiteral("ＤＭ");
    // The dates on the screen take precedence over those stored with the chosen campaign.
    putLastVisitRange();
    selection::SP_RunConditionScreen(QStringLiteral("YS"), QStringLiteral("P1"), conditions);
}

// Hook for leaving the condition screen with its input kept. The edited record is fetched and the
// summary refreshed while the form is still hidden, so it reappears with the new list.
void ConditionHost::accepted()
{
    conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), QStringLiteral("P1"), conditions);
    showConditions();
    m_form->show();
}

// Hook for leaving the condition screen without keeping its input. source and backup were left by
// the open method that led there, and what is restored depends on them.
void ConditionHost::cancelled()
{
    selection::SP_RestoreConditionsAfterCancel(source, backup, conditions);
    m_form->show();
}

} // namespace analysis

namespace analysis {

// Runs a full extraction to fill the five labels. The record fetched from the condition screen
// stays local, so conditions is not altered, whereas extractForRun() stores it in the host.
void ConditionHost::previewStatistics()
{
    const char *names[] = {"lblSgnMin", "lblSgnMax", "lblSgnSum", "lblSgnAVG", "lblSgnCnt"};
    const QStringList waiting{QStringLiteral("カウント中"), QStringLiteral("しばらく"), QStringLiteral("お待ちください"), QString(), QString()};
    QList<QLabel *> labels;
    for (int i = 0; i < 5; ++i) {
        labels << m_form->findChild<QLabel *>(QString::fromLatin1(names[i]));
        labels.last()->setText(waiting[i]);
    }
    // The extraction runs in this same thread, so the waiting texts would not be painted unless
    // the events are processed first.
    QApplication::processEvents();
    const selection::ConditionRecord record =
        selection::SP_RunConditionScreen(QStringLiteral("GT"), QStringLiteral("P1"), conditions);
    // For program TAVFP80 this is TAVFP80.KEY in the work folder, the name extractForRun() builds
    // as well. A preview and a run therefore write to the same key file.
    const QString key = workFile((m_program + QStringLiteral(".KEY")).toUtf8().constData());
    const selection::ExtractionResult found =
        selection::SP_RunExtraction(SP_Db(), QStringLiteral("CR"), record, key, QStringLiteral("NOR"), 0);
    if (found.found == 0) {
        msgbox::show(QStringLiteral("抽出件数が０件です") + QLatin1Char('\r') + QStringLiteral("抽出条件を見直してください"),
                     msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), m_form);
        return;
    }
    // TAVFP80 gives the work tables WorkTAVFP80X_1 and WorkTAVFP80X_2, so the two programs don't
    // share tables. The texts come back in the order of the labels above.
    const QString work = QStringLiteral("Work") + m_program + QStringLiteral("X_");
    const QStringList texts = statisticsTexts(purchaseStatistics(SP_Db(), key, work + QLatin1Char('1'), work + QLatin1Char('2')));
    for (int i = 0; i < 5; ++i)
        labels[i]->setText(texts[i]);
}

} // namespace analysis

namespace analysis {

// Stores the fetched record in the host, so that what is read from it later matches the people
// extracted. The return value is the number found, and the caller has to stop at 0, for which the
// message has already been shown.
qint32 extractForRun(ConditionHost &host, const QString &program, QWidget *form)
{
    host.conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), QStringLiteral("P1"), host.conditions);
    const selection::ExtractionResult found = selection::SP_RunExtraction(
        SP_Db(), QStringLiteral("CR"), host.conditions, workFile((program + QStringLiteral(".KEY")).toUtf8().constData()),
        QStringLiteral("NOR"), 0);
    if (found.found == 0)
        msgbox::show(QStringLiteral("抽出件数が０件です") + QLatin1Char('\r') + QStringLiteral("抽出条件を見直してください"),
                     msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), form);
    return found.found;
}

std::function<bool(qint64 done, qint64 total)> showRunProgress()
{
    // The flag is shared between runs. A "CAN" left from an earlier run would make the first
    // progress call report a cancel, so it is cleared before the window appears.
    excel::RunCancelFlag().clear();
    excel::SP_ShowProgressWindow();
    return [](qint64 done, qint64 total) {
        excel::SP_ShowProgressCount(qint32(done), qint32(total), 100);
        // False tells the worker to stop. The flag is read after the count has been shown, so a
        // cancel takes effect at the next progress call and not in between. Both counts are
        // narrowed to 32 bits and have to fit.
        return excel::RunCancelFlag() != QLatin1String("CAN");
    };
}

void chooseBookFile(QWidget *form, widgets::MaskedText *box, QString &lastFolder, QString &lastFileName)
{
    const QString name = excel::SP_ChooseOutputBook(form, box, lastFolder);
    // An empty name leaves the last file name as it was.
    if (!name.isEmpty())
        lastFileName = name;
}

} // namespace analysis
