#pragma once
// The input controls every screen of the suite uses, and the form services
// around them: masked text, date entry, the up-down button attached to a number
// box, key preview with function-key buttons, and the load-time placement.
#include <QCalendarWidget>
#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QToolButton;

class QLabel;
class QPushButton;

namespace widgets {

// ---------------------------------------------------------------- masked text

// Text field whose length limit counts CP932 bytes (a full-width character
// takes two), as the files the text goes into do. Enter and Down move to the
// next input, Up to the previous one; with autoTab on, a field typed full moves
// on by itself (SP_AutoTabWhenFull).
class MaskedText : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int maxBytes READ maxBytes WRITE setMaxBytes)
    Q_PROPERTY(bool autoTab READ autoTab WRITE setAutoTab)
    Q_PROPERTY(bool downMovesOn READ downMovesOn WRITE setDownMovesOn)
public:
    enum class Kind { Any, FullWidthOnly, DigitsOnly };

    explicit MaskedText(QWidget *parent = nullptr);

    // 0: no limit.
    int maxBytes() const { return m_maxBytes; }
    void setMaxBytes(int bytes);
    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    bool autoTab() const { return m_autoTab; }
    void setAutoTab(bool on) { m_autoTab = on; }
    bool downMovesOn() const { return m_downMovesOn; }
    void setDownMovesOn(bool on) { m_downMovesOn = on; }

    // True when the text would be accepted as typed (kind and byte limit).
    bool accepts(const QString &text) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    int m_maxBytes = 0;
    Kind m_kind = Kind::Any;
    bool m_autoTab = false;
    bool m_downMovesOn = true;
    bool m_typed = false; // the last key pressed changed the text
};

// ----------------------------------------------------------------- date entry

// Display forms of a date entry when it does not have the focus.
enum class DateForm {
    Slash,    // "YYYY/MM/DD"
    Kanji,    // "YYYY年MM月DD日"
    Era,      // the Japanese era form of the era converter
    MonthDay, // month and day only
};

// The text a date entry shows for a number YYYYMMDD (never 0). Replaceable; the
// default writes "YYYY/MM/DD", Kanji "YYYY年MM月DD日", MonthDay "MM/DD" and the
// era form through the era converter.
using DateDisplayFunction = std::function<QString(int number, DateForm form)>;
void setDateDisplayFunction(DateDisplayFunction fn); // empty: back to the default
QString dateDisplayText(int number, DateForm form);
QString defaultDateDisplayText(int number, DateForm form);

// The number YYYYMMDD of a typed date ("20240131", "2024/1/31", "2024-01-31",
// "2024.1.31"); 0 for an empty text; -1 when the text is no possible date.
int parseDateInput(const QString &text);
// True for 0 (empty) and for a number that is a real calendar date.
bool isPossibleDateNumber(int number);

// Date field holding its date as the number YYYYMMDD in the property "number"
// (0 when empty). It is typed as a western date; an impossible date is refused
// (the field goes back to its last date and refused() is emitted). Without the
// focus it shows its display form. F4 opens a calendar.
class DateEntry : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged USER true)
public:
    explicit DateEntry(QWidget *parent = nullptr);

    int number() const { return m_number; }
    // Sets the date; an impossible number is ignored.
    void setNumber(int number);
    // Same, saying whether the number was taken.
    bool trySetNumber(int number);

    DateForm displayForm() const { return m_form; }
    void setDisplayForm(DateForm form);

    // Takes what is typed now: true when it was a possible date (or empty).
    bool commitTyped();
    // Opens the calendar under the field (F4).
    void openCalendar();
    // The calendar while it is open, else nullptr.
    QCalendarWidget *calendar() const { return m_calendar; }

signals:
    void numberChanged(int number);
    void refused(const QString &typed);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showDisplay();
    void showEditing();
    int m_number = 0;
    DateForm m_form = DateForm::Slash;
    QPointer<QCalendarWidget> m_calendar;
};

// -------------------------------------------------------------------- up-down

// The pair of arrow buttons beside a number box: each press steps the box's
// number by the increment within the bounds and writes it back as text. Qt's
// spin box joins box and arrows in one control; the screens keep them apart,
// with a slider on the same box.
class UpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
public:
    explicit UpDown(QWidget *parent = nullptr);

    void setBuddy(QLineEdit *box) { m_buddy = box; }
    QLineEdit *buddy() const { return m_buddy; }
    void setRange(int min, int max);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    void setIncrement(int step) { m_step = step; }
    int value() const { return m_value; }
    void setValue(int value);

    void stepUp() { step(+1); }
    void stepDown() { step(-1); }
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

signals:
    void valueChanged(int value);

private:
    void step(int direction);
    QPointer<QLineEdit> m_buddy;
    QToolButton *m_up;
    QToolButton *m_down;
    int m_min = 0, m_max = 100, m_step = 1, m_value = 0;
};

// ------------------------------------------------------------- form services

// "Visible" as the screens mean it: shown within its form once the form is shown
// (a control on a hidden tab page is not), whether or not the form is on screen yet.
bool isShownOn(const QWidget *control, const QWidget *form);

// A function key's button: the focus moves to it first (so the field being
// left reformats and checks itself), then it is clicked; only when the button
// is enabled and shown. True when it was pressed.
bool pressFunctionButton(QAbstractButton *button);

// Key preview of a form: the form sees its keys before the focused control.
// Function keys bound to buttons press them (pressFunctionButton) and are
// swallowed; the handler sees every other key first and swallows it by
// returning true. Owned by the form.
class KeyPreview : public QObject {
    Q_OBJECT
public:
    explicit KeyPreview(QWidget *form);
    void bind(int qtKey, QAbstractButton *button);
    std::function<bool(QKeyEvent *)> handler;
    QAbstractButton *boundButton(int qtKey) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    QList<QPair<int, QPointer<QAbstractButton>>> m_bindings;
};

// Does what Esc does on the form, as if typed into its focused control: the
// button bound to Esc is pressed, else the key goes to the form's own handling.
void pressEscape(QWidget *form);

// Load-time placement of a form: centred on the screen, then the frame's
// placement into the chosen screen half, then (withTitle) the frame's window
// title. The frame sets the two hooks; without them only the centring happens.
extern std::function<void(QWidget *)> placeOnScreenHalfHook;
extern std::function<void(QWidget *)> windowTitleHook;
void centreOnScreen(QWidget *form);
// A fixed-size form larger than the screen's free area is made to fit it: a form of
// placed controls scrolls over its design size (so nothing is off-screen and
// every control can be reached), a laid-out one is squeezed. True when it changed.
bool fitFormToScreen(QWidget *form);
// The same for a given free area.
bool fitFormToArea(QWidget *form, const QSize &room);
void placeFormOnLoad(QWidget *form, bool withTitle);

// Lays a screen's controls out row by row, left to right, on a simple grid:
// FormGrid g{form, left, top}; g.label(...); g.text(...); g.row();
struct FormGrid {
    QWidget *parent;
    int x0 = 10, y = 10;
    int x = x0;
    int rowHeight = 28;
    int labelWidth = 110;
    int buttonWidth = 110;
    int buttonHeight = 22;
    bool tagInputs = false; // inputs take part in the first-field search (dynamic property "tag")

    void row(int height = 0);
    QLabel *label(const QString &text, int width = 0);
    template <class W> W *put(W *widget, const QString &name, int width, int height = 22)
    {
        widget->setObjectName(name);
        widget->setGeometry(x, y, width, height);
        x += width + 6;
        return widget;
    }
    MaskedText *text(const QString &name, int maxBytes, int width = 0);
    DateEntry *date(const QString &name);
    QPushButton *button(const QString &name, const QString &caption, int width = 0);
};

// Screen font of a Windows font name ("ＭＳ 明朝", "ＭＳ ゴシック", ...) in the IPA fonts.
QFont screenFont(const QString &windowsName, int pointSize);

// Widths and heights given in twips, in pixels.
constexpr int twips(int t) { return t / 15; }

} // namespace widgets
