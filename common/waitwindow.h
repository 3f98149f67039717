#pragma once
// The small windows that tell the user something is happening: OMATI while a
// program starts, OMATI_LONG while a report is prepared, KEIKADS2 with a count,
// a bar and a little animation during long runs. They are shown without
// blocking: the caller shows one, goes on working, lets window events run from
// time to time, and hides or deletes it when done.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;

namespace waitwindow {

// Position of a window of the given size centred on the screen.
QPoint centredPosition(const QRect &screen, const QSize &window);
// Centred, then raised: the top at 0.7 of the centred top.
QPoint raisedPosition(const QRect &screen, const QSize &window);

// Whole numbers with thousands separators; zero is "" unless zeroDigit
// ("##,###" prints no digit for 0, "###,##0" prints "0").
QString formatCount(qint64 n, bool zeroDigit);
// The count line of OMATI_LONG: done and total as "###,##0", joined by "/".
QString longWaitCountText(qint64 done, qint64 total);

} // namespace waitwindow

// "プログラム切替中": shown while a program prepares its first screen.
class OMATI : public QWidget {
    Q_OBJECT
public:
    explicit OMATI(QWidget *parent = nullptr);
    QLabel *Label1;
};

// "準備中": report preparation, with a step line and a count line the caller fills.
class OMATI_LONG : public QWidget {
    Q_OBJECT
public:
    explicit OMATI_LONG(QWidget *parent = nullptr);
    QLabel *lblMsg1;
    QLabel *lblMsg2; // step text ("Step １")
    QLabel *lblMsg3; // count text (waitwindow::longWaitCountText)
};

// "データ移行中": shown by the start-up program while it migrates the shop's
// data; the migration changes its one label as it goes. No close button: the
// migration ends it.
class OMATI_IKOU : public QWidget {
    Q_OBJECT
public:
    explicit OMATI_IKOU(QWidget *parent = nullptr);
    QLabel *lblMsg1;
};

// What the animation of KEIKADS2 does on one change of its count.
struct AnimationStep {
    QString picture;               // objectName of the source picture kore now shows; "" = keep
    std::optional<int> left;       // new left edge of kore, in pixels
    std::optional<int> widthTwips; // new width of kore
};

// The state of the KEIKADS2 animation, apart from the window.
class ProgressAnimation {
public:
    // Kind for a draw t of 0 to 9: 0-5 rabbit (1), 6-7 penguin (2), 8 hand (3), 9 bear (4).
    static int kindFor(int t);
    static constexpr int InitialWidthTwips = 480;

    explicit ProgressAnimation(int kind);
    // One change of the count, with the bar's value (0-100) and width in pixels.
    AnimationStep advance(int barValue, int barWidth);

    int kind() const { return m_kind; }
    qint16 counter() const { return m_counter; }
    int widthTwips() const { return m_width; }

private:
    int m_kind;
    qint16 m_counter = 0;
    bool m_changedOnce = false;
    bool m_passed75 = false;
    bool m_shrinking = false;
    int m_width = InitialWidthTwips;
};

// "経過表示": progress of a long run.
class KEIKADS2 : public QWidget {
    Q_OBJECT
public:
    // t: the draw that chooses the animation, 0 to 9; -1 draws it at random.
    explicit KEIKADS2(int t = -1, QWidget *parent = nullptr);

    // Sets the count text; a change of it advances the animation and lets
    // pending window events run.
    void setKensu(const QString &text);
    const ProgressAnimation &animation() const { return m_animation; }

    QLabel *lblKensu;
    QLabel *lblKey;
    QProgressBar *proBAR;
    QLabel *kore; // property "source": objectName of the picture it shows

private:
    void showPicture(const QString &source);
    ProgressAnimation m_animation;
};

// Turns the calls of a long run into updates of KEIKADS2: every fifth call.
struct PrintProgressUpdate {
    QString text;            // "done/total", each as "##,###"
    std::optional<int> bar;  // percentage, when it can be told
};
class PrintProgress {
public:
    std::optional<PrintProgressUpdate> call(qint32 done, qint32 total);
    void reset() { m_calls = 0; }

private:
    qint16 m_calls = 0;
};

// The program's progress window, made on first use (not shown: the caller shows it).
KEIKADS2 &progressWindow();
// Deletes the progress window; the next use makes a new one.
void closeProgressWindow();
// Shows done and total on the progress window (the program's own unless one is
// given) at every fifth call; callers call it once per record of their run.
void SP_ShowPrintProgress(qint32 done, qint32 total, KEIKADS2 *window = nullptr);
// Starts the call count again (a new run; tests).
void resetPrintProgress();

// The program's long wait window, made on first use (not shown: the caller shows it).
OMATI_LONG &longWaitWindow();
void closeLongWaitWindow();
// Counting display of a long survey: a counter that lives as long as the
// program grows by one per call; each time it reaches step it starts again and
// lblMsg3 of the long wait window (the program's own unless one is given)
// shows count as "###,##0", and window events run.
void SP_TickProgressCount(qint32 count, qint32 step, OMATI_LONG *window = nullptr);
// Starts the tick counter again (a new run; tests).
void resetTickProgressCount();
