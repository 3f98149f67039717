#include "settings/loginidspattern.h"
#include <QApplication>
#include "common/focus.h"
#include "common/formkit.h"
#include "common/msgbox.h"
#include "common/panels.h"

#include "common/context.h"
#include "common/frame.h"
#include "common/widgets.h"
#include "common/window.h"
#include "printing/hardcopy.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>

namespace maintlist {

QString notSelectedMessage(const QString &clickHint)
{
    return QStringLiteral("選択されていません\r") + clickHint + QStringLiteral("\r実行をクリックしてください。");
}
QString noIdMessage() { return QStringLiteral("ID を入力していません"); }
QString deleteConfirmMessage() { return QStringLiteral("ID が空白です\r削除していいですか\r"); }
QString deleteHint() { return QStringLiteral("ここを空白にすると削除されます"); }
QString writeFailedMessage(const QString &path)
{
    return QStringLiteral("ファイル ") + path + QStringLiteral(" を書き込めませんでした。\r登録内容は保存されていません");
}
QString tableFullMessage(int limit)
{
    return QStringLiteral("登録できるのは ") + QString::number(limit) + QStringLiteral(" 件までです");
}

Screen::Screen(const QString &objectName, const QString &caption, const QString &title, QSize size, bool panels)
    : m_panels(panels)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setFixedSize(size);
    lblTitle = addLabel(title, QRect(12, 8, 400, 28), QStringLiteral("lblTitle"));
    QFont tf = widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 14);
    tf.setBold(true);
    lblTitle->setFont(tf);
    cmdF12 = new QPushButton(this);
    cmdEsc = new QPushButton(this);
    stb_Guaid = new QStatusBar(this);
    stb_Guaid->setObjectName(QStringLiteral("stb_Guaid"));
    stb_Guaid->setSizeGripEnabled(false);
    stb_Guaid->setGeometry(0, size.height() - 22, size.width(), 22);
    printing::addHardCopyImage(this, this, QRect(size.width() - 44, size.height() - 66, 36, 36));
    if (panels)
        panels::addPanels(this);
    keys = new widgets::KeyPreview(this);
}

QPushButton *Screen::addButton(const QString &name, const QString &caption, const QRect &geometry,
                               std::function<void()> onClick)
{
    QPushButton *b = name == QLatin1String("cmdF12") ? cmdF12
                     : name == QLatin1String("cmdEsc") ? cmdEsc
                                                        : kit::button(this, name, caption, geometry);
    b->setObjectName(name);
    b->setText(caption);
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, this, [fn = std::move(onClick)] {
        if (fn)
            tav::guarded(fn);
    });
    return b;
}

QLabel *Screen::addLabel(const QString &text, const QRect &geometry, const QString &name)
{
    return kit::label(this, name, text, geometry);
}

void Screen::loadScreen()
{
    widgets::centreOnScreen(this);
    tav::SP_PlaceFormOnScreenHalf(this);
    applyPanels();
    tav::SP_SetWindowTitle(this);
}

void Screen::applyPanels()
{
    if (m_panels)
        panels::applyPanels(this);
}

ListScreen::ListScreen(const QString &objectName, const QString &caption, const QString &title, bool withAdd,
                       bool panels, std::function<void()> onAdd, std::function<void()> onOpen,
                       std::function<void()> onExit)
    : Screen(objectName, caption, title, QSize(widgets::twips(9600), widgets::twips(7200)), panels)
{
    List1 = kit::list(this, QStringLiteral("List1"), QRect(12, 44, width() - 24, widgets::twips(4800)));
    List1->setProperty("tag", QStringLiteral("1"));
    List1->setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 11));
    const int by = 44 + widgets::twips(4800) + 12;
    if (withAdd) {
        cmdF11 = addButton(QStringLiteral("cmdF11"), QStringLiteral("F11:追  加"), QRect(12, by, 120, 36), onAdd);
        keys->bind(Qt::Key_F11, cmdF11);
    }
    addButton(QStringLiteral("cmdF12"), QStringLiteral("F12:実　行"), QRect(140, by, 120, 36), onOpen);
    addButton(QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), QRect(width() - 180, by, 130, 36), onExit);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    QObject::connect(List1, &QListWidget::itemDoubleClicked, this, [fn = std::move(onOpen)] {
        if (fn)
            tav::guarded(fn);
    });
}

QString ListScreen::selectedLine() const
{
    QListWidgetItem *item = List1->currentItem();
    if (!item || !item->isSelected())
        return QString();
    return item->text();
}

void ListScreen::setLines(const QStringList &lines)
{
    List1->clear();
    List1->addItems(lines);
}

void openListScreen(ListScreen *list, Screen *detail, const std::function<void()> &fill)
{
    list->loadScreen();
    list->show();
    list->cmdF12->setEnabled(true);
    QApplication::processEvents();
    if (fill)
        fill();
    detail->loadScreen();
    SP_FocusFirstControl(list);
}

void switchScreen(QWidget *from, QWidget *to)
{
    from->hide();
    to->show();
    QApplication::processEvents();
    SP_FocusFirstControl(to);
}

int selectedEntry(ListScreen *list, const QString &notSelected, const std::function<int(const QString &line)> &find)
{
    const QString line = list->selectedLine();
    if (line.isEmpty()) {
        msgbox::show(notSelected, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), list);
        return 0;
    }
    return find(line);
}

bool checkAndSave(Screen *detail, const std::function<Verdict(bool deleteConfirmed)> &check,
                  const std::function<Saved()> &save, const QString &retryFocus)
{
    Verdict v = check(false);
    if (v.result == QLatin1String("ASK")) {
        const auto answer = msgbox::show(v.message, msgbox::Icon::None, msgbox::Buttons::OkCancel, QString(), detail);
        v = answer == msgbox::Answer::Ok ? check(true) : Verdict{QStringLiteral("NG"), QString(), v.focus};
        if (v.result != QLatin1String("OK") && !v.message.isEmpty())
            msgbox::show(v.message, v.critical ? msgbox::Icon::Critical : msgbox::Icon::None, msgbox::Buttons::Ok,
                         QString(), detail);
    } else if (v.result != QLatin1String("OK")) {
        msgbox::show(v.message, v.critical ? msgbox::Icon::Critical : msgbox::Icon::None, msgbox::Buttons::Ok,
                     QString(), detail);
    }
    if (v.result != QLatin1String("OK")) {
        SP_FocusNamedControl(detail, v.focus);
        return false;
    }
    const Saved r = save();
    if (r.status != QLatin1String("OK")) {
        msgbox::show(r.message, msgbox::Icon::Exclamation, msgbox::Buttons::Ok, QString(), detail);
        if (!retryFocus.isEmpty())
            SP_FocusNamedControl(detail, retryFocus);
        return false;
    }
    return true;
}

} // namespace maintlist
