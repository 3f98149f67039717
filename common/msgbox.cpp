#include "common/msgbox.h"

#include <QApplication>
#include <QMessageBox>

namespace msgbox {
namespace {
Handler &handler()
{
    static Handler h;
    return h;
}

Answer firstButton(Buttons b)
{
    switch (b) {
    case Buttons::Ok:
    case Buttons::OkCancel: return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Retry;
    }
    return Answer::Ok;
}
} // namespace

QString asLines(const QString &text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

void setHandler(Handler h) { handler() = std::move(h); }

Answer show(const QString &text, Icon icon, Buttons buttons, const QString &title, QWidget *parent)
{
    if (handler())
        return handler()(Shown{text, title, icon, buttons});

    QMessageBox box(parent);
    box.setText(asLines(text));
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
    switch (icon) {
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::None: break;
    }
    QMessageBox::StandardButtons sb;
    switch (buttons) {
    case Buttons::Ok: sb = QMessageBox::Ok; break;
    case Buttons::OkCancel: sb = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNo: sb = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::YesNoCancel: sb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case Buttons::RetryCancel: sb = QMessageBox::Retry | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(sb);
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Retry: return Answer::Retry;
    default: return Answer::Cancel;
    }
}

Recorder::Recorder()
{
    setHandler([this](const Shown &s) {
        shown << s;
        return answer ? answer(s) : firstButton(s.buttons);
    });
}

Recorder::Recorder(Answer a) : Recorder()
{
    answer = [a](const Shown &) { return a; };
}

Recorder::~Recorder() { setHandler(Handler()); }

} // namespace msgbox
