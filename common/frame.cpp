#include "common/frame.h"
#include "common/files.h"
#include "common/window.h"
#include "common/widgets.h"
#include "common/database.h"
#include "common/context.h"
#include "common/endprogram.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/switching.h"
#include "common/waitwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tav {
namespace {

QString &folderOverride()
{
    static QString f;
    return f;
}

bool &ending()
{
    static bool e = false;
    return e;
}

// A handler's end asked Qt's event loops to quit; Qt keeps that request for
// every loop started later in the process until its application loop runs.
bool &quitAsked()
{
    static bool q = false;
    return q;
}

int &endCode()
{
    static int c = 0;
    return c;
}

void processEvents(int times)
{
    if (QCoreApplication::instance())
        for (int i = 0; i < times; ++i)
            QCoreApplication::processEvents();
}

bool anyWindowOpen()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

// A program ends only through its exit routine, never because its last window
// closed: a screen hidden during a print run, a send or an import comes back
// after the run's own windows have gone. The user closing the last screen from
// its title bar gets what Esc does there, the program's own way out.
class LastWindowGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (!w->isWindow() || !w->isVisible() || qobject_cast<QDialog *>(w) || ending())
            return false;
        for (QWidget *other : QApplication::topLevelWidgets()) {
            const Qt::WindowType kind = other->windowType();
            if (other != w && other->isVisible() && kind != Qt::ToolTip && kind != Qt::Popup)
                return false;
        }
        event->ignore();
        QPointer<QWidget> form(w);
        QTimer::singleShot(0, w, [form] {
            if (form)
                guarded([&form] { widgets::pressEscape(form); });
        });
        return true;
    }
};

void guardAgainstLastWindowQuit()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    QApplication::setQuitOnLastWindowClosed(false);
    static QPointer<LastWindowGuard> guard;
    if (!guard) {
        guard = new LastWindowGuard(app);
        app->installEventFilter(guard);
    }
}

} // namespace

QString programFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    if (!QCoreApplication::instance())
        return QString();
    return QDir::fromNativeSeparators(QCoreApplication::applicationDirPath()) + QLatin1Char('/');
}

void setProgramFolder(const QString &folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    folderOverride() = f;
}

void SP_ProgramStart(const QString &programCode, ProgramKind kind, bool usesDatabase)
{
    processEvents(2);
    ProgramContext &c = ctx();
    c.programCode = programCode;
    c.ownCode = kind == ProgramKind::Menu ? QStringLiteral("MN") : programCode;
    c.programFolder = programFolder();
    SP_LoadSystemSettings();
    // The shared windows (login, pickers, warnings) place and title themselves
    // as the program's own screens do, once the settings are known.
    widgets::placeOnScreenHalfHook = [](QWidget *form) { SP_PlaceFormOnScreenHalf(form); };
    widgets::windowTitleHook = [](QWidget *form) { SP_SetWindowTitle(form); };
    // A save that waits for another program (a card import holds the master
    // for a whole file) shows a wait window instead of a frozen screen.
    Database::setBusyHook([](bool waiting) {
        static QPointer<OMATI> wait;
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return; // a program without screens just waits
        if (!waiting) {
            if (wait)
                wait->hide();
            return;
        }
        if (!wait) {
            wait = new OMATI;
            wait->setObjectName(QStringLiteral("OMATI_BUSY"));
            wait->setWindowTitle(QStringLiteral("書き込み待ち"));
            wait->Label1->setText(QStringLiteral("他のプログラムがデータを書き込んでいます。しばらくお待ち下さい"));
        }
        if (!wait->isVisible()) {
            wait->show();
            // Only painting: no click may start other work while a statement waits.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        wait->repaint();
    });
    if (usesDatabase)
        ::SP_OpenDatabases();
}

void unloadForms()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        w->hide();
        w->deleteLater();
    }
    processEvents(1);
}

void finishProgram(const EndProgram &e)
{
    try {
        ::SP_CloseDatabases();
    } catch (...) {
        // the program is ending; a close that fails changes nothing now
    }
    unloadForms();
    if (!e.message().isEmpty())
        msgbox::show(e.message(), e.critical() ? msgbox::Icon::Critical : msgbox::Icon::None);
}

void SP_ExitProgram(const std::function<void()> &saveOwnFiles, bool keepToken)
{
    if (saveOwnFiles)
        saveOwnFiles();
    ::SP_CloseDatabases();
    const QString caller = SP_LookupCaller(ctx().programCode);
    unloadForms();
    if (!keepToken)
        SP_DeleteLaunchToken();
    SP_StartProgram(caller);
    throw EndProgram(QString(), false);
}

bool loadJapaneseQtTranslation()
{
    static bool loaded = false;
    if (loaded || !QCoreApplication::instance())
        return loaded;
    // Standard buttons and dialogs read as on a Japanese desktop ("キャンセル", "はい").
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    loaded = true;
    return true;
}

void useJapaneseScreenFont()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
}

namespace {

// What the program said it keeps when a busy database ends it.
QString &databaseStopKept()
{
    static QString kept;
    return kept;
}

// A database error that no routine of the program handled (another program
// held the data past the wait, a damaged file): the program cannot go on
// safely, so it says so and ends through its own way out instead of aborting
// with its files and flags half written.
EndProgram databaseStop(const DbError &e)
{
    // A busy database's notice says once that another program held it.
    const QString reason = e.isBusy() && !databaseStopKept().isEmpty() ? databaseBusyNotice(databaseStopKept())
                                                                        : e.message();
    return EndProgram(QStringLiteral("データベースの処理中にエラーが発生しました。\r") + reason + QLatin1Char('\r')
                          + QStringLiteral("処理続行不可能"),
                      true, 1);
}

void endFromHandler(const EndProgram &e)
{
    if (ending())
        return;
    ending() = true;
    endCode() = e.exitCode();
    finishProgram(e);
    quitAsked() = true;
    QCoreApplication::exit(e.exitCode());
}

} // namespace

int runProgram(const QString &programCode, ProgramKind kind, const std::function<void()> &start,
               bool usesDatabase)
{
    loadJapaneseQtTranslation();
    useJapaneseScreenFont();
    guardAgainstLastWindowQuit();
    keepNewFilesPrivate(); // what the program writes is for no other account
    ending() = false;
    endCode() = 0;
    databaseStopKept().clear();
    try {
        SP_ProgramStart(programCode, kind, usesDatabase);
        if (start)
            start();
    } catch (const EndProgram &e) {
        finishProgram(e);
        return e.exitCode();
    } catch (const DbError &e) {
        const EndProgram stop = databaseStop(e);
        finishProgram(stop);
        return stop.exitCode();
    }
    if (ending())
        return endCode();
    if (!anyWindowOpen())
        return 0;
    return QCoreApplication::exec();
}

void setDatabaseStopKept(const QString &kept) { databaseStopKept() = kept; }

void clearProgramEnd()
{
    ending() = false;
    endCode() = 0;
    if (quitAsked()) {
        // The application loop forgets the quit request when it ends.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        quitAsked() = false;
    }
}

void guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const EndProgram &e) {
        endFromHandler(e);
    } catch (const DbError &e) {
        endFromHandler(databaseStop(e));
    }
}

} // namespace tav
