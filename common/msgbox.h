#pragma once
// Message boxes of the suite. Every screen shows its messages through here, so
// that tests can see the text and answer the box without a modal loop.
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace msgbox {

enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Answer { Ok, Cancel, Yes, No, Retry };

struct Shown {
    QString text;
    QString title;
    Icon icon;
    Buttons buttons;
};

// A message's text with its line breaks ("\r", as the boxes take them) as
// plain text shows them: on a console, in a text field.
QString asLines(const QString &text);

// Shows a box and returns the button chosen.
Answer show(const QString &text, Icon icon = Icon::None, Buttons buttons = Buttons::Ok,
            const QString &title = QString(), QWidget *parent = nullptr);

// For tests: every box goes to the handler instead of the screen. An empty
// handler restores the real boxes.
using Handler = std::function<Answer(const Shown &)>;
void setHandler(Handler handler);

// For tests: records every box and answers with a fixed answer (the first
// button of the box when none is given). Restores the real boxes when destroyed.
class Recorder {
public:
    Recorder();
    explicit Recorder(Answer answer);
    ~Recorder();
    QList<Shown> shown;
    std::function<Answer(const Shown &)> answer;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
};

} // namespace msgbox
