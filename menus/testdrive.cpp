/*
 * Plays scripted user actions into a running menu program and notes its start and message boxes in
 * files, steered by environment variables. begin stores the program code and redirects the boxes;
 * it belongs before drive, whose log lines use that code. drive takes one line from the script and
 * queues its actions on the event loop, where they become clicks, keys or a login answer. The
 * script is rewritten as lines are used up, so it is handled under a file lock.
 */
#include "menus/testdrive.h"

#include "common/filelock.h"
#include "common/msgbox.h"
#include "common/textfile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace testdrive {
namespace {

// Set by begin, empty until then; the queued part of drive reads it for its log lines.
QString g_code;

void click(QWidget *w)
{
    // A button acts on click(). Other widgets get a press and a release at their centre, which is
    // what the welcome screen's event filter waits for.
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        b->click();
        return;
    }
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // As with a real mouse, the released button is named as the cause but no longer counted among
    // the buttons held down.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Answers the login dialog as soon as it is on the screen.
void answerLoginWhenShown(const QString &id, const QString &password)
{
    // Only arms a timer and returns, so that the click opening the dialog can follow in the same
    // script line.
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, id, password] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("FRM_PASSWORD") || !w->isVisible())
                continue;
            // Stopped before cmdRUN is clicked, so that it cannot answer a second time.
            // deleteLater, because the captured id and password are still read below.
            timer->stop();
            timer->deleteLater();
            if (auto *f = w->findChild<QLineEdit *>(QStringLiteral("txtID")))
                f->setText(id);
            if (auto *f = w->findChild<QLineEdit *>(QStringLiteral("txtPASWRD")))
                f->setText(password);
            if (auto *b = w->findChild<QAbstractButton *>(QStringLiteral("cmdRUN")))
                b->click();
            return;
        }
    });
    timer->start(20);
}

// A key as a person types it: to the control that has the focus (the form's
// key preview looks at it there), else to the form; pressed and released.
void typeKey(QWidget *form, int key)
{
    // The press may delete its receiver, as when Esc closes a form; the QPointer is then null and
    // the release is left out.
    QPointer<QWidget> to = QApplication::focusWidget() ? QApplication::focusWidget() : form;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
    if (to) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(to, &release);
    }
}

} // namespace

void begin(const QString &programCode)
{
    g_code = programCode;
    const QString messages = qEnvironmentVariable("TAV_TEST_MESSAGES");
    if (!messages.isEmpty())
        msgbox::setHandler([messages, programCode](const msgbox::Shown &s) {
            // Every box is answered Ok at once, questions too. "A\rB" in TAVM000 is written as
            // "TAVM000: A<CR>B".
            QString text = s.text;
            text.replace(QLatin1Char('\r'), QStringLiteral("<CR>"));
            textfile::appendLine(messages, programCode + QStringLiteral(": ") + text);
            return msgbox::Answer::Ok;
        });
    log(programCode + QStringLiteral(" start"));
}

void log(const QString &line)
{
    const QString path = qEnvironmentVariable("TAV_TEST_LOG");
    if (!path.isEmpty())
        textfile::appendLine(path, line);
}

QString nextActions(const QString &programCode)
{
    const QString path = qEnvironmentVariable("TAV_TEST_SCRIPT");
    if (path.isEmpty())
        return QString();
    // Held from reading to rewriting. Otherwise two programs starting together could take the same
    // line, or one could write back what the other removed. Without the lock there are no actions.
    FileLock lock(FileLock::lockPathFor(path));
    if (!lock.lock())
        return QString();
    QStringList lines = textfile::readLines(path).value_or(QStringList());
    // The blank is part of the prefix, so TAVM01 does not take a line meant for TAVM010.
    const QString prefix = programCode + QLatin1Char(' ');
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).startsWith(prefix))
            continue;
        const QString actions = lines.at(i).mid(prefix.size()).trimmed();
        lines.removeAt(i);
        textfile::writeLines(path, lines);
        return actions;
    }
    return QString();
}

void drive(QWidget *form, const QString &programCode)
{
    const QString actions = nextActions(programCode);
    if (actions.isEmpty())
        return;
    QPointer<QWidget> target(form);
    // With the form as context, the call is dropped if the form is deleted first. The QPointer
    // covers a form deleted by one of the actions; the rest are then skipped.
    QTimer::singleShot(0, form, [target, actions] {
        for (const QString &action : actions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList w = action.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (w.isEmpty() || !target)
                continue;
            // Noted before it runs, and only the first two words: "login 5 abc" is logged as
            // "login 5", without the password.
            log(g_code + QStringLiteral(" ") + w.join(QLatin1Char(' ')).section(QLatin1Char(' '), 0, 1));
            if (w.first() == QLatin1String("login") && w.size() == 3) {
                answerLoginWhenShown(w.at(1), w.at(2));
            } else if (w.first() == QLatin1String("click") && w.size() == 2) {
                if (QWidget *c = target->findChild<QWidget *>(w.at(1)))
                    click(c);
            } else if (w.first() == QLatin1String("key") && w.size() == 2 && w.at(1) == QLatin1String("esc")) {
                typeKey(target, Qt::Key_Escape);
            }
        }
    });
}

} // namespace testdrive
