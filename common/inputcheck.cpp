/*
 * Reads the text of a control, judges it and, on the interactive path, shows the problem to the
 * user. An SP_ check calls its find function, which reads through controlText and gets a message
 * from a function that knows only strings; an empty message means the input passes. The setters at
 * the end write the same "number" property that controlText reads, with 0 as empty on both sides.
 */
#include "common/inputcheck.h"

#include "common/msgbox.h"
#include "common/textutil.h"
#include "common/trim.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QVariant>

namespace {

const char *const kNumber = "number";

bool isDateBox(const QWidget *w) { return w->property(kNumber).isValid(); }

} // namespace

QString controlText(const QWidget *control)
{
    if (!control)
        return QString();
    // Asked before the casts, so that a date box built on a spin box or line edit yields its
    // number, such as 20240105, and not its displayed text.
    if (isDateBox(control)) {
        const int n = control->property(kNumber).toInt();
        return n == 0 ? QString() : QString::number(n);
    }
    if (auto *e = qobject_cast<const QLineEdit *>(control))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(control))
        return c->currentText();
    if (auto *l = qobject_cast<const QListWidget *>(control))
        return l->currentItem() ? l->currentItem()->text() : QString();
    if (auto *b = qobject_cast<const QAbstractButton *>(control))
        return b->text();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(control))
        return s->text();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(control))
        return p->toPlainText();
    if (auto *t = qobject_cast<const QTextEdit *>(control))
        return t->toPlainText();
    return control->property("text").toString();
}

bool controlShown(const QWidget *control)
{
    // isHidden() tells of a widget's own hiding, not of its parents', so each container is asked
    // in turn. The window's own visibility plays no part.
    for (const QWidget *w = control; w && !w->isWindow(); w = w->parentWidget()) {
        // A stacked widget hides the pages that are not current; they still hold input.
        const bool stackPage = qobject_cast<const QStackedWidget *>(w->parentWidget()) != nullptr;
        if (w->isHidden() && !stackPage)
            return false;
    }
    return true;
}

QString selectionMessage(const QString &text, const QString &allowed, const QString &mode)
{
    // Tested first because contains() is true for an empty text, which is how "NULLOK" lets an
    // empty field through below. The search there uses the untrimmed text.
    if (mode != QLatin1String("NULLOK") && SP_TrimAll(text).isEmpty())
        return QStringLiteral("選択してください");
    if (!allowed.contains(text, Qt::CaseSensitive))
        return QStringLiteral("その値は選択できません");
    return QString();
}

QString digitsMessage(const QString &text, const QString &extra)
{
    // An empty text passes because the loop has nothing to test. With extra "," the text "1,200"
    // passes, while "-5" stops at the minus.
    const QString allowed = QStringLiteral("0123456789") + extra;
    for (QChar c : SP_TrimAll(text))
        if (!allowed.contains(c))
            return QStringLiteral("数字以外は指定できません(マイナスも指定できません)");
    return QString();
}

std::optional<InputProblem> findSelectionProblem(QWidget *control, const QString &allowed, const QString &mode)
{
    // Unlike the digits check, this one judges disabled and hidden controls too. A null control
    // reads as an empty text, so it is a problem unless mode is "NULLOK".
    const QString message = selectionMessage(controlText(control), allowed, mode);
    if (message.isEmpty())
        return std::nullopt;
    return InputProblem{control, message};
}

std::optional<InputProblem> findDigitsProblem(QWidget *control, const QString &extra)
{
    if (!control || !control->isEnabled() || !controlShown(control))
        return std::nullopt;
    const QString message = digitsMessage(controlText(control), extra);
    if (message.isEmpty())
        return std::nullopt;
    return InputProblem{control, message};
}

void reportInputProblem(const InputProblem &problem)
{
    QWidget *control = problem.control;
    QWidget *form = nullptr;
    if (control) {
        // Bring every tab or stacked page that holds the control to the front.
        for (QWidget *w = control; w && !w->isWindow(); w = w->parentWidget()) {
            auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
            if (!stack)
                continue;
            // A QTabWidget keeps its pages in a stacked widget of its own. Switching through the
            // tab widget keeps its tab bar in step with the page.
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()); tabs && tabs->indexOf(w) >= 0)
                tabs->setCurrentWidget(w);
            else
                stack->setCurrentWidget(w);
        }
        control->setFocus(Qt::OtherFocusReason);
        form = control->window();
    }
    msgbox::show(problem.message, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), form);
}

QString SP_CheckSelection(QWidget *control, const QString &allowed, const QString &mode, const QString &status)
{
    if (const auto problem = findSelectionProblem(control, allowed, mode)) {
        reportInputProblem(*problem);
        return QStringLiteral("NG");
    }
    return status;
}

namespace {

QString checkDigits(QWidget *control, const QString &extra)
{
    if (const auto problem = findDigitsProblem(control, extra)) {
        reportInputProblem(*problem);
        return QStringLiteral("NG");
    }
    return QStringLiteral("OK");
}

} // namespace

QString SP_CheckDigitsOnly(QWidget *control) { return checkDigits(control, QString()); }
QString SP_CheckDigitsOrComma(QWidget *control) { return checkDigits(control, QStringLiteral(",")); }
QString SP_CheckDigitsOrPoint(QWidget *control) { return checkDigits(control, QStringLiteral(".")); }

void SP_SetNumberText(QWidget *dateControl, const QString &text)
{
    if (!dateControl)
        return;
    int number = SP_ToLong(text);
    // Integer division splits YYYYMMDD: 20230230 gives 2023, 2 and 30, which QDate refuses, so the
    // box is emptied. 0 already means empty and skips the test.
    if (number != 0 && !QDate(number / 10000, number / 100 % 100, number % 100).isValid())
        number = 0;
    if (number < 0)
        number = 0;
    // The box itself may refuse a date (outside the years it takes): then it is empty.
    dateControl->setProperty(kNumber, number);
    if (dateControl->property(kNumber).toInt() != number)
        dateControl->setProperty(kNumber, 0);
}

void SP_SetMonthDayNumber(QWidget *dateControl, const QString &monthDay)
{
    // Month and day need two digits each: "229" would make 1996229, read as year 199, month 62,
    // and leave the box empty.
    SP_SetNumberText(dateControl, QStringLiteral("1996") + monthDay);
}
