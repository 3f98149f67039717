/*
 * Implements the text, date and up-down inputs, and the services that route keys and place forms.
 * A masked field's validator asks the field itself whether a text will do, while a date field
 * keeps its YYYYMMDD number apart from its text and swaps that text as focus comes and goes. An
 * application-wide event filter looks at a key before the focused control does and presses the
 * button bound to it. At load a form is fitted to the screen, then centred, then handed to the
 * hooks, since the later steps work from the size and place left by the earlier ones. The date
 * display function and the two hooks are shared by the whole process.
 */
#include "common/widgets.h"
#include <QPushButton>
#include <QLabel>
#include "common/era.h"
#include "common/codec.h"
#include "common/focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRadioButton>
#include <QCheckBox>
#include <QCalendarWidget>
#include <QDate>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace widgets {

// ---------------------------------------------------------------- masked text

namespace {

// Answers Invalid rather than Intermediate, so QLineEdit drops an offending keystroke or paste at
// once instead of letting it stand until editing ends. The field is the parent and deletes the
// validator along with itself.
class MaskedValidator : public QValidator {
public:
    explicit MaskedValidator(MaskedText *field) : QValidator(field), m_field(field) {}
    State validate(QString &input, int &) const override
    {
        return m_field->accepts(input) ? Acceptable : Invalid;
    }

private:
    MaskedText *m_field;
};

// Compares the range directly because QChar::isDigit would also pass full-width digits such as
// "５".
bool isHalfWidthDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

MaskedText::MaskedText(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new MaskedValidator(this));
}

void MaskedText::setMaxBytes(int bytes)
{
    // Zero or a negative count lifts the byte limit; the character limit then returns to 32767,
    // QLineEdit's own default.
    m_maxBytes = qMax(0, bytes);
    // Characters never outnumber bytes, so the character limit only helps.
    setMaxLength(m_maxBytes > 0 ? m_maxBytes : 32767);
}

void MaskedText::setKind(Kind kind) { m_kind = kind; }

// With a limit of 5 bytes, two full-width characters and one half-width one fit (2 + 2 + 1), but
// three full-width ones (6) are refused.
bool MaskedText::accepts(const QString &text) const
{
    for (QChar c : text) {
        if (m_kind == Kind::DigitsOnly && !isHalfWidthDigit(c))
            return false;
        // A character beyond the basic plane arrives as two QChars; its first half is judged and
        // the second skipped.
        if (m_kind == Kind::FullWidthOnly && !c.isLowSurrogate() && codec::charWidth(c) != 2)
            return false;
    }
    return m_maxBytes == 0 || codec::byteWidth(text) <= m_maxBytes;
}

void MaskedText::keyPressEvent(QKeyEvent *event)
{
    // Enter on the numeric keypad carries KeypadModifier, so that modifier counts as none.
    // Combinations such as Shift+Enter go on to QLineEdit.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            focusNextChild();
            event->accept();
            return;
        case Qt::Key_Down:
            if (m_downMovesOn) {
                focusNextChild();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Up:
            focusPreviousChild();
            event->accept();
            return;
        default:
            break;
        }
    }
    // The key alone does not tell whether the text changed, as the validator or the length limit
    // may have refused it, so the texts before and after are compared.
    const QString before = text();
    QLineEdit::keyPressEvent(event);
    m_typed = text() != before;
}

void MaskedText::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    // Only a key that typed moves on: Ctrl+A, Shift or a cursor key in a full
    // box must leave the focus where the next key is to replace the text.
    const bool typed = m_typed;
    // The flag serves a single release. A field just entered by Tab gets that key's release
    // without its press, finds the flag false and keeps the focus.
    m_typed = false;
    if (m_autoTab && typed && hasFocus() && !event->isAutoRepeat())
        SP_AutoTabWhenFull(this, event->key());
}

// ----------------------------------------------------------------- date entry

namespace {

// A static inside a function is built on first use, so the setter also works during the static
// initialisation of another source file.
DateDisplayFunction &displayFunction()
{
    static DateDisplayFunction fn;
    return fn;
}

// Pads to at least two digits: 4 gives "04".
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

void setDateDisplayFunction(DateDisplayFunction fn) { displayFunction() = std::move(fn); }

QString defaultDateDisplayText(int number, DateForm form)
{
    // 20240131 splits into 20240131 / 10000 = 2024, 202401 % 100 = 1 and 20240131 % 100 = 31. The
    // parts are not checked here.
    const int y = number / 10000, m = number / 100 % 100, d = number % 100;
    const QString year = QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
    switch (form) {
    case DateForm::Kanji:
        return year + QStringLiteral("年") + two(m) + QStringLiteral("月") + two(d) + QStringLiteral("日");
    case DateForm::MonthDay:
        return two(m) + QStringLiteral("月") + two(d) + QStringLiteral("日");
    case DateForm::Era: {
        // Era name, then the era year, month and day as two digits each: "昭和 40年04月12日".
        const HidukeResult r = SP_HIDUKE(QStringLiteral("S2W"), year + two(m) + two(d), QStringLiteral("0"), QStringLiteral("YMD"));
        // Era year 0 from the converter means there is nothing to show as an era date, so the
        // western slash form stands in.
        if (r.year == 0)
            return year + QLatin1Char('/') + two(m) + QLatin1Char('/') + two(d);
        // The era name is the first two characters of the converter's date text; month and day
        // come from the number itself.
        return r.date.left(2) + QLatin1Char(' ') + two(r.year) + QStringLiteral("年") + two(m) + QStringLiteral("月") +
               two(d) + QStringLiteral("日");
    }
    case DateForm::Slash:
        break;
    }
    return year + QLatin1Char('/') + two(m) + QLatin1Char('/') + two(d);
}

QString dateDisplayText(int number, DateForm form)
{
    // Zero is answered here, so neither a replaced display function nor the default has to deal
    // with the empty date.
    if (number == 0)
        return QString();
    if (displayFunction())
        return displayFunction()(number, form);
    return defaultDateDisplayText(number, form);
}

bool isPossibleDateNumber(int number)
{
    if (number == 0)
        return true;
    // The lowest number taken is 10101, 1 January of year 1; the upper bound keeps the year to
    // four digits. Negative numbers fall out here too.
    if (number < 10101 || number > 99991231)
        return false;
    // 20230229 lies within the range and is refused here, as 2023 has no 29 February.
    return QDate(number / 10000, number / 100 % 100, number % 100).isValid();
}

int parseDateInput(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // Without the Unicode option \d matches ASCII digits alone, so a text in full-width digits is
    // left to the era converter.
    static const QRegularExpression digits8(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    // The two separators are matched independently, so "2024/1-31" is read as well.
    static const QRegularExpression separated(QStringLiteral("^(\\d{4})[/.\\-](\\d{1,2})[/.\\-](\\d{1,2})$"));
    QRegularExpressionMatch m = digits8.match(t);
    if (!m.hasMatch())
        m = separated.match(t);
    if (!m.hasMatch()) {
        // An era date: "R6/1/31", "H05.01.15", "昭和40年4月12日".
        const int era = SP_EraInputToNumber(t);
        // A result of 0 from the converter becomes -1, because 0 already stands for an empty text.
        return era > 0 ? era : -1;
    }
    // Both patterns capture year, month and day in the same order, so one conversion serves either
    // match.
    const int y = m.captured(1).toInt(), mo = m.captured(2).toInt(), d = m.captured(3).toInt();
    if (y < 1 || !QDate(y, mo, d).isValid())
        return -1;
    return y * 10000 + mo * 100 + d;
}

DateEntry::DateEntry(QWidget *parent) : QLineEdit(parent)
{
    // Western dates, and era dates by letter (M, T, S, H, R) or name.
    static const QRegularExpression allowed(
        QStringLiteral("[0-9０-９/.\\-MTSHRmtshrＭＴＳＨＲｍｔｓｈｒ明治大正昭和平成令元年月日 　]{0,16}"));
    // The pattern limits characters and length, not meaning, so a half-typed date can stand while
    // typing goes on; parseDateInput judges it on commit or when the focus leaves.
    setValidator(new QRegularExpressionValidator(allowed, this));
}

void DateEntry::setNumber(int number) { trySetNumber(number); }

// The text is rewritten even when the number stays the same, which turns a typed "2024/1/5" into
// "2024/01/05".
bool DateEntry::trySetNumber(int number)
{
    if (!isPossibleDateNumber(number))
        return false;
    const bool changed = number != m_number;
    // Stored before numberChanged goes out, so a slot that reads number() gets the new date.
    m_number = number;
    if (hasFocus())
        showEditing();
    else
        showDisplay();
    if (changed)
        emit numberChanged(m_number);
    return true;
}

void DateEntry::setDisplayForm(DateForm form)
{
    m_form = form;
    // While the field has the focus its editing text stays; the new form appears once the focus
    // leaves.
    if (!hasFocus())
        showDisplay();
}

void DateEntry::showDisplay() { QLineEdit::setText(dateDisplayText(m_number, m_form)); }

void DateEntry::showEditing()
{
    if (m_number && m_form == DateForm::Era) {
        // The era box is typed as it reads: letter, era year, month, day ("S40.04.12").
        const HidukeResult r = SP_HIDUKE(QStringLiteral("S2W"), QString::number(m_number), QStringLiteral("0"),
                                         QStringLiteral("YMD"));
        if (r.year != 0) {
            QLineEdit::setText(r.era + two(r.year) + QLatin1Char('.') + two(m_number / 100 % 100) + QLatin1Char('.') +
                               two(m_number % 100));
            return;
        }
    }
    // Forms other than Era are edited as YYYY/MM/DD. A MonthDay text such as "01月31日" holds no
    // year to read back.
    QLineEdit::setText(m_number ? defaultDateDisplayText(m_number, DateForm::Slash) : QString());
}

// An empty field commits as 0 and returns true, so Enter on an empty date still moves on.
bool DateEntry::commitTyped()
{
    // Copied before the field is rewritten, so that refused() can carry what was typed.
    const QString typed = text();
    const int n = parseDateInput(typed);
    if (n < 0) {
        // The field keeps its last date: an impossible date never gets in.
        if (hasFocus())
            showEditing();
        else
            showDisplay();
        emit refused(typed);
        return false;
    }
    trySetNumber(n);
    return true;
}

void DateEntry::focusInEvent(QFocusEvent *event)
{
    // Must come before selectAll, since setting the text drops the selection.
    showEditing();
    QLineEdit::focusInEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        selectAll();
}

void DateEntry::focusOutEvent(QFocusEvent *event)
{
    // While a popup such as the context menu takes the focus, the typed text is neither judged nor
    // replaced by the display form.
    if (event->reason() != Qt::PopupFocusReason) {
        if (parseDateInput(text()) < 0) {
            emit refused(text());
        } else {
            const int n = parseDateInput(text());
            const bool changed = n != m_number;
            m_number = n;
            if (changed)
                emit numberChanged(m_number);
        }
        // Runs after the signal, so a date set by a slot of numberChanged is the one shown. For a
        // refused text it puts the last date back.
        showDisplay();
    }
    QLineEdit::focusOutEvent(event);
}

void DateEntry::keyPressEvent(QKeyEvent *event)
{
    // A KeyPreview on the form with F4 bound to a button takes the key before it gets here.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) {
        openCalendar();
        event->accept();
        return;
    }
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            // A refused date keeps the focus here for correction. The key is accepted either way,
            // so it does not travel on to the parent.
            if (commitTyped())
                focusNextChild();
            event->accept();
            return;
        case Qt::Key_Up:
            if (commitTyped())
                focusPreviousChild();
            event->accept();
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DateEntry::openCalendar()
{
    // The QPointer turns null once the closed calendar is deleted, so this stops a second calendar
    // while one is open.
    if (m_calendar)
        return;
    // Committing first lets the calendar open on the date just typed; an impossible text keeps it
    // from opening.
    if (!commitTyped())
        return;
    auto *cal = new QCalendarWidget(this);
    cal->setObjectName(QStringLiteral("calendar"));
    // The popup flag makes this child a window of its own, which closes on a click outside it.
    cal->setWindowFlags(Qt::Popup);
    cal->setAttribute(Qt::WA_DeleteOnClose);
    cal->setGridVisible(true);
    const QDate current = m_number ? QDate(m_number / 10000, m_number / 100 % 100, m_number % 100)
                                   : QDate::currentDate();
    cal->setSelectedDate(current);
    // A mouse click arrives through clicked, Enter through activated. close() deletes the calendar
    // later, not at once, so cal stays valid while its own signal is still being handled.
    auto take = [this, cal](QDate d) {
        trySetNumber(d.year() * 10000 + d.month() * 100 + d.day());
        cal->close();
        setFocus(Qt::OtherFocusReason);
    };
    connect(cal, &QCalendarWidget::activated, this, take);
    connect(cal, &QCalendarWidget::clicked, this, take);
    m_calendar = cal;
    // A popup is placed in screen coordinates; the point is the field's lower left corner.
    cal->move(mapToGlobal(QPoint(0, height())));
    cal->show();
    cal->setFocus(Qt::PopupFocusReason);
}

// -------------------------------------------------------------------- up-down

UpDown::UpDown(QWidget *parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    // With auto-repeat a held arrow keeps sending clicked, so the number runs on.
    m_up->setAutoRepeat(true);
    m_down->setAutoRepeat(true);
    // Clicking an arrow leaves the focus where it is, so a box being typed into is not left.
    m_up->setFocusPolicy(Qt::NoFocus);
    m_down->setFocusPolicy(Qt::NoFocus);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_up);
    lay->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { stepUp(); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepDown(); });
}

void UpDown::setRange(int min, int max)
{
    m_min = min;
    // A maximum below the minimum collapses to it, as qBound needs ordered bounds: setRange(5, 2)
    // gives 5 to 5.
    m_max = qMax(min, max);
    m_value = qBound(m_min, m_value, m_max);
}

// Does not write to the buddy box. step() reads the box first, so with a buddy the number shown
// there takes over at the next press.
void UpDown::setValue(int value)
{
    value = qBound(m_min, value, m_max);
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(m_value);
}

void UpDown::step(int direction)
{
    if (!isEnabled())
        return;
    // The box may have been typed into: step from what it shows.
    if (m_buddy) {
        bool ok = false;
        const int shown = m_buddy->text().trimmed().toInt(&ok);
        // Text that is no number counts as 0 and is then bounded: with a range of 1 to 10, "abc"
        // starts from 1 and a step up by 1 gives 2.
        m_value = qBound(m_min, ok ? shown : 0, m_max);
    }
    const int before = m_value;
    m_value = qBound(m_min, m_value + direction * m_step, m_max);
    if (m_buddy)
        m_buddy->setText(QString::number(m_value));
    if (m_value != before)
        emit valueChanged(m_value);
}

// ------------------------------------------------------------- form services

bool isShownOn(const QWidget *control, const QWidget *form)
{
    if (!control)
        return false;
    // With no separate form to measure against, the control's own hidden flag decides.
    if (!form || control == form)
        return !control->isHidden();
    // isVisible() would be false until the form itself is shown; isVisibleTo asks about the
    // parents between control and form instead.
    return !control->isHidden() && control->isVisibleTo(form);
}

bool pressFunctionButton(QAbstractButton *button)
{
    if (!button || !button->isEnabled() || !isShownOn(button, button->window()))
        return false;
    // Leaving the field lets it reformat and check what was typed before the action runs.
    button->setFocus(Qt::OtherFocusReason);
    button->click();
    return true;
}

KeyPreview::KeyPreview(QWidget *form) : QObject(form), m_form(form)
{
    // The filter sits on the application because one on the form would see a key only after the
    // focused child had ignored it.
    qApp->installEventFilter(this);
}

void KeyPreview::bind(int qtKey, QAbstractButton *button) { m_bindings.append({qtKey, button}); }

QAbstractButton *KeyPreview::boundButton(int qtKey) const
{
    // With several bindings for one key the first whose button still exists wins; a deleted button
    // leaves a null QPointer behind.
    for (const auto &b : m_bindings)
        if (b.first == qtKey && b.second)
            return b.second;
    return nullptr;
}

void pressEscape(QWidget *form)
{
    for (KeyPreview *keys : form->findChildren<KeyPreview *>(Qt::FindDirectChildrenOnly)) {
        if (QAbstractButton *b = keys->boundButton(Qt::Key_Escape)) {
            pressFunctionButton(b);
            return;
        }
    }
    QWidget *at = QApplication::focusWidget();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once, so the event can live on the stack. It also passes the
    // application's filters, so the preview's handler sees this Esc as it would a typed one.
    QApplication::sendEvent(at && form->isAncestorOf(at) ? at : form, &esc);
}

bool KeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The application filter receives events for windows and other objects too; this check makes
    // the cast to QWidget valid.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (w != m_form && !m_form->isAncestorOf(w))
        return false;
    // A key travels up from the focused control to its parents; look at it once.
    QWidget *focused = QApplication::focusWidget();
    // When nothing has the focus, the form itself stands in for the focused control.
    if (focused ? w != focused : w != m_form)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Enter on a focused command button clicks it (check and option buttons keep Enter).
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Comes before the bindings, so on a focused command button Enter clicks that button even
        // if the key is bound to another. A disabled one swallows the key without a click.
        if (auto *button = qobject_cast<QAbstractButton *>(focused);
            button && !button->isCheckable() && !qobject_cast<QCheckBox *>(button) &&
            !qobject_cast<QRadioButton *>(button)) {
            if (button->isEnabled())
                button->click();
            return true;
        }
    }
    if (key->modifiers() == Qt::NoModifier) {
        for (const auto &b : m_bindings) {
            if (b.first == key->key() && b.second) {
                // The result is ignored: a bound key is swallowed even when its button is disabled
                // or hidden, so it does not reach the focused control.
                pressFunctionButton(b.second);
                return true;
            }
        }
    }
    // Keys with a modifier, such as Shift+F1, skip the bindings and come straight here. Without a
    // handler the key goes on to the control.
    return handler ? handler(key) : false;
}

std::function<void(QWidget *)> placeOnScreenHalfHook;
std::function<void(QWidget *)> windowTitleHook;

void centreOnScreen(QWidget *form)
{
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    const QSize size = form->frameGeometry().size();
    // Adding the screen's origin keeps the form on its own monitor: on a 1920 wide screen starting
    // at x = 1920, an 800 wide form goes to 1920 + 560 = 2480.
    form->move(s.x() + (s.width() - size.width()) / 2, s.y() + (s.height() - size.height()) / 2);
}

namespace {
// Keeps the scrolled page of a fitted form as large as the form.
class FitFollower : public QObject {
public:
    FitFollower(QWidget *form, QScrollArea *area) : QObject(form), m_area(area) { form->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_area->resize(static_cast<QWidget *>(watched)->size());
        // False lets the form handle its own resize as well.
        return false;
    }

private:
    QScrollArea *m_area;
};
} // namespace

bool fitFormToScreen(QWidget *form)
{
    // The offscreen platform (tests, batch runs) has no real screen to fit.
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return false;
    // Room for the window's frame and title bar.
    return fitFormToArea(form, screen->availableGeometry().size() - QSize(4, 24));
}

bool fitFormToArea(QWidget *form, const QSize &room)
{
    // The named scroll area marks a form that has been fitted already, so its page is not wrapped
    // a second time.
    if (form->findChild<QScrollArea *>(QStringLiteral("fitArea"), Qt::FindDirectChildrenOnly))
        return false;
    // Only a form of fixed size: one the user can size lays itself out anew.
    const bool fixed = form->minimumSize() == form->maximumSize();
    if (!fixed)
        return false;
    const QSize design = form->size();
    if (design.width() <= room.width() && design.height() <= room.height())
        return false;
    // Cuts each dimension separately: a 1000 x 900 design in a room of 1200 x 700 becomes 1000 x
    // 700.
    const QSize fitted = design.boundedTo(room);
    if (!form->layout()) {
        // The controls keep their places on a page of the design size that scrolls.
        auto *page = new QWidget;
        // The list is a copy, so children can change parent during the loop. Objects that are not
        // widgets, such as a KeyPreview, stay with the form.
        for (QWidget *child : form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // A dialog owned by the form is a window of its own and must not be drawn into the
            // page.
            if (child->isWindow())
                continue;
            const QRect g = child->geometry();
            // setParent hides the child and moves it to (0, 0), so place and hidden state are read
            // before it and put back after.
            const bool hidden = child->isHidden();
            child->setParent(page);
            child->setGeometry(g);
            child->setVisible(!hidden);
        }
        page->setFixedSize(design);
        auto *area = new QScrollArea(form);
        area->setObjectName(QStringLiteral("fitArea"));
        area->setFrameShape(QFrame::NoFrame);
        // The area takes ownership of the page, which was created without a parent.
        area->setWidget(page);
        area->viewport()->setAutoFillBackground(false);
        // setWidget switches the page's background fill on, so switching it off has to come later.
        page->setAutoFillBackground(false);
        area->setGeometry(QRect(QPoint(0, 0), fitted));
        new FitFollower(form, area);
    }
    form->setFixedSize(fitted);
    return true;
}

void placeFormOnLoad(QWidget *form, bool withTitle)
{
    fitFormToScreen(form);
    centreOnScreen(form);
    if (placeOnScreenHalfHook)
        placeOnScreenHalfHook(form);
    if (withTitle && windowTitleHook)
        windowTitleHook(form);
}

QFont screenFont(const QString &windowsName, int pointSize)
{
    // Names not matched below, "ＭＳ ゴシック" among them, get this family.
    QString family = QStringLiteral("IPAGothic");
    if (windowsName == QStringLiteral("ＭＳ 明朝"))
        family = QStringLiteral("IPAMincho");
    else if (windowsName == QStringLiteral("ＭＳ Ｐ明朝"))
        family = QStringLiteral("IPAPMincho");
    else if (windowsName == QStringLiteral("ＭＳ Ｐゴシック"))
        family = QStringLiteral("IPAPGothic");
    QFont f(family);
    f.setPointSize(pointSize);
    return f;
}

void FormGrid::row(int height)
{
    x = x0;
    // Height 0 stands for rowHeight: from y = 10 a plain row() goes to 38.
    y += height ? height : rowHeight;
}

QLabel *FormGrid::label(const QString &text, int width)
{
    const int w = width ? width : labelWidth;
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 22);
    // With the default width of 110, a label at x = 10 puts the next control at 124.
    x += w + 4;
    return l;
}

MaskedText *FormGrid::text(const QString &name, int maxBytes, int width)
{
    auto *t = new MaskedText(parent);
    t->setMaxBytes(maxBytes);
    if (tagInputs)
        t->setProperty("tag", name);
    // Without a given width, nine pixels per byte plus 10: 8 bytes give 82, while 2 bytes give 28
    // and are raised to 30.
    return put(t, name, width ? width : qMax(30, maxBytes * 9 + 10));
}

DateEntry *FormGrid::date(const QString &name)
{
    auto *d = new DateEntry(parent);
    d->setDisplayForm(DateForm::Kanji);
    if (tagInputs)
        d->setProperty("tag", name);
    return put(d, name, 130);
}

QPushButton *FormGrid::button(const QString &name, const QString &caption, int width)
{
    return put(new QPushButton(caption, parent), name, width ? width : buttonWidth, buttonHeight);
}

} // namespace widgets
