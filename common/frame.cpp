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
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QDir>
#include <QLabel>
#include <QPointer>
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

int runProgram(const QString &programCode, ProgramKind kind, const std::function<void()> &start,
               bool usesDatabase)
{
    loadJapaneseQtTranslation();
    keepNewFilesPrivate(); // what the program writes is for no other account
    ending() = false;
    endCode() = 0;
    try {
        SP_ProgramStart(programCode, kind, usesDatabase);
        if (start)
            start();
    } catch (const EndProgram &e) {
        finishProgram(e);
        return e.exitCode();
    }
    if (ending())
        return endCode();
    if (!anyWindowOpen())
        return 0;
    return QCoreApplication::exec();
}

void guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const EndProgram &e) {
        if (ending())
            return;
        ending() = true;
        endCode() = e.exitCode();
        finishProgram(e);
        QCoreApplication::exit(e.exitCode());
    }
}

} // namespace tav
