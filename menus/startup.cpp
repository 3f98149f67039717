/*
 * Leads from the start of the program to the main menu or to its end. SP_StartUpMain builds the
 * welcome screen, lets it check for a second copy, shows it and returns; from then on clicks and
 * Esc drive everything. Each handler runs inside tav::guarded, because a completed login and a
 * close both end in a thrown EndProgram. The Hooks given at the start travel through the screen
 * into the hand-over, which finishes the database work before it unloads the screens and starts
 * the next program.
 */
#include "printing/hardcopy.h"
#include "menus/startup.h"
#include "menus/menuform.h"
#include "menus/pictures.h"
#include "menus/testdrive.h"

#include "common/archiver.h"
#include "common/context.h"
#include "common/database.h"
#include "common/endprogram.h"
#include "common/frame.h"
#include "common/instance.h"
#include "common/login.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/settings.h"
#include "common/switching.h"
#include "common/trim.h"
#include "common/waitwindow.h"
#include "common/widgets.h"
#include "common/window.h"
#include "data/mailaddress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace startup {
namespace {

using widgets::twips;

void processEvents()
{
    QCoreApplication::processEvents();
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QRect twipsRect)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(twips(twipsRect.x()), twips(twipsRect.y()), twips(twipsRect.width()), twips(twipsRect.height()));
    return l;
}

// Used for the main menu and for the closing command alike, so a replaced startProgram sees both.
void startWith(const Hooks &hooks, const QString &code)
{
    if (hooks.startProgram)
        hooks.startProgram(code);
    else
        tav::SP_StartProgram(code);
}

// A hook replaces the whole unloading, the password dialog included. Without one the forms go
// first and the dialog after them.
void unloadScreens(const Hooks &hooks)
{
    if (hooks.unloadForms) {
        hooks.unloadForms();
        return;
    }
    tav::unloadForms();
    processEvents();
    ::unloadPasswordDialog();
    processEvents();
}

} // namespace

QString supportLabelText(const QString &address)
{
    return address + QStringLiteral("(サポート情報へ）");
}

QString supportPageUrl(const QString &address)
{
    return address + QStringLiteral(".htm");
}

BackupHook archiverBackup()
{
    return [](const QString &folder, const QString &files, const QString &prefix, const QString &memo) {
        // The hook gets the file list before the prefix, the archiver wants the prefix first. Both
        // are strings, so a mix-up would still compile.
        return SP_AutoBackupArchive(folder, prefix, files, memo).status == QLatin1String("OK");
    };
}

UpgradeHooks programUpgradeHooks()
{
    UpgradeHooks h;
    h.backup = archiverBackup();
    h.backupFolder = tav::driveC() + tav::ctx().paths.backupFolderName;
    h.classifyMailAddress = [](const QString &a) { return SP_ClassifyMailAddress(a); };
    h.message = [](const QString &t) { msgbox::show(t); };
    h.warning = [](const QString &t) { msgbox::show(t, msgbox::Icon::Exclamation); };
    h.progress = [](const QString &label) {
        // Static, so that successive labels reuse one window. The QPointer becomes null once that
        // window is deleted, and the next label then makes a new one.
        static QPointer<OMATI_IKOU> wait;
        if (label.isEmpty()) {
            if (wait)
                wait->deleteLater();
            return;
        }
        if (!wait)
            wait = new OMATI_IKOU;
        wait->lblMsg1->setText(label);
        wait->show();
        // The upgrade steps run without returning to the event loop, so the new text is painted
        // only if events are processed here.
        processEvents();
    };
    return h;
}

void SP_SaveRunPath(const QString &programFolder)
{
    SP_SaveSetting(QStringLiteral("Qxpoin"), QStringLiteral("MnuKey"), QStringLiteral("RunPath"), programFolder);
}

void SP_GoToMainMenu(const QString &target, const Hooks &hooks)
{
    const DbResult rebuilt = SP_RebuildWorkDatabase();
    if (rebuilt.status != QLatin1String("OK"))
        throw EndProgram(rebuilt.message);

    // Each step sees for itself whether its change is there already.
    for (auto step : {SP_MDBCRE_SUB2, SP_MDBCRE_SUB3, SP_MDBCRE_SUB142, SP_MDBCRE_SUB150}) {
        // The first status other than OK throws: the later steps are not tried, the screens stay
        // loaded and the target is not started.
        const UpgradeResult r = step(hooks.upgrade);
        if (r.status != QLatin1String("OK"))
            throw EndProgram(r.message);
    }
    // An empty label takes the wait window down. The hook may be unset, and calling an empty
    // std::function would throw.
    if (hooks.upgrade.progress)
        hooks.upgrade.progress(QString());

    unloadScreens(hooks);
    // Registered before the start, because tav::SP_StartProgram ends the program and nothing after
    // it would run.
    tav::SP_RegisterCaller(ProgramCode, target);
    startWith(hooks, target);
}

void SP_CloseStartUp(const Hooks &hooks)
{
    unloadScreens(hooks);
    const QString command = SP_TrimAll(tav::ctx().settings.closingCommand);
    if (!command.isEmpty())
        startWith(hooks, command);
    // Reached when no command is set, or when a replaced startProgram returns.
    throw EndProgram(QString(), false);
}

// ------------------------------------------------------------ FRM_TAVM0001

WelcomeScreen::WelcomeScreen(const Hooks &hooks, const QString &supportAddress, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_hooks(hooks),
      m_supportAddress(supportAddress)
{
    setObjectName(QStringLiteral("FRM_TAVM0001"));
    setWindowTitle(QStringLiteral("(TAVM0001)"));
    setFixedSize(twips(8835), twips(5025));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *picture = makeLabel(this, "Picture1", QString(), QRect(0, 0, 8835, 4200));
    picture->setPixmap(welcomePicture(picture->size()));

    QFont big = widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 20);
    big.setBold(true);
    QLabel *l1 = makeLabel(picture, "Label1", QStringLiteral("dezurevaviva"), QRect(600, 900, 7600, 600));
    l1->setFont(big);
    l1->setAlignment(Qt::AlignCenter);
    QLabel *l2 = makeLabel(picture, "Label2", QStringLiteral("ルモ Ver1 へようこそ"), QRect(600, 1700, 7600, 600));
    l2->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 16));
    l2->setAlignment(Qt::AlignCenter);
    m_support = makeLabel(picture, "Label3", supportLabelText(supportAddress), QRect(300, 3600, 8235, 300));
    QFont uf = m_support->font();
    uf.setUnderline(true);
    m_support->setFont(uf);
    m_support->setAlignment(Qt::AlignCenter);
    m_support->setCursor(Qt::PointingHandCursor);
    m_support->setToolTip(QStringLiteral("最新版があるか定期的にチェックしてください。"));
    // A QLabel has no clicked signal, so the screen watches the mouse events of this label, and of
    // the bird below, in eventFilter.
    m_support->installEventFilter(this);

    printing::addHardCopyImage(picture, this, QRect(twips(60), twips(60), twips(360), twips(360)));

    m_bird = makeLabel(picture, "imgTori", QString(), QRect(1500, 100, 600, 450));
    m_bird->setPixmap(birdPicture(m_bird->size()));
    m_bird->setCursor(Qt::PointingHandCursor);
    m_bird->installEventFilter(this);

    auto *menu = new QPushButton(QStringLiteral("メニューへ"), this);
    menu->setObjectName(QStringLiteral("cmdTAVM000"));
    menu->setGeometry(twips(6600), twips(4350), twips(2000), twips(500));
    // Qt does not support exceptions leaving a slot, hence the guarded call around code that ends
    // the program by throwing.
    connect(menu, &QPushButton::clicked, this, [this] { tav::guarded([this] { goToMenu(); }); });
    auto *esc = new QPushButton(QStringLiteral("終了"), this);
    esc->setObjectName(QStringLiteral("cmdEsc"));
    esc->setGeometry(twips(235), twips(4350), twips(1600), twips(500));
    connect(esc, &QPushButton::clicked, this, [this] { tav::guarded([this] { closeStartUp(); }); });
    menu->setDefault(true);
    menu->setFocus();
}

void WelcomeScreen::load()
{
    // SP_StartUpMain shows the screen only after load has returned, so the screen of a second copy
    // never appears.
    if (SP_IsAnotherInstanceRunning(ProgramCode))
        throw EndProgram(AlreadyRunning, false);
    widgets::centreOnScreen(this);
    tav::SP_PlaceFormOnScreenHalf(this);
    tav::SP_SetWindowTitle(this);
}

void WelcomeScreen::goToMenu()
{
    tav::SP_LoadLoginRecord();
    const LoginPromptResult r = SP_LoginPrompt(QStringLiteral("WRT"), tav::ctx().login);
    // Three outcomes: "CAN" stays on the screen without a word, "OK" goes on, and anything else is
    // itself the text to show.
    if (r.result == QLatin1String("CAN"))
        return;
    if (r.result != QLatin1String("OK")) {
        msgbox::show(r.result, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        return;
    }
    // Saved before SP_GoToMainMenu, which normally does not return. SP_SaveLoginRecord takes no
    // argument, so the record goes into the context first.
    if (r.storeRecord) {
        tav::ctx().login = r.record;
        tav::SP_SaveLoginRecord();
    }
    SP_GoToMainMenu(MainMenuCode, m_hooks);
    // Reached only when a replaced startProgram returns; the program ends all the same.
    throw EndProgram(QString(), false);
}

void WelcomeScreen::animatedLogin()
{
    // 10 steps of 50 twips, 10 of 100, 15 of 200, a short pause each.
    for (int i = 0; i < 35; ++i) {
        // The way adds up to 500 + 1000 + 3000 = 4500 twips. Starting at 100, the bird leaves the
        // picture, which is 4200 high, at its lower edge. The 35 pauses take about 1.75 seconds.
        const int step = i < 10 ? 50 : (i < 20 ? 100 : 200);
        m_bird->move(m_bird->x(), m_bird->y() + twips(step));
        QThread::msleep(50);
        // The pause blocks the thread that paints; without this call the single moves would not be
        // seen.
        processEvents();
    }
    // The same place as in the constructor, so that after a cancelled login the bird can be
    // clicked again.
    m_bird->move(twips(1500), twips(100));
    goToMenu();
}

void WelcomeScreen::closeStartUp()
{
    SP_CloseStartUp(m_hooks);
}

void WelcomeScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        tav::guarded([this] { closeStartUp(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

bool WelcomeScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The release acts, not the press. True keeps the event from the label; all other events go on
    // to QWidget.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_support) {
            tav::guarded([this] { SP_OpenUrlInBrowser(supportPageUrl(m_supportAddress)); });
            return true;
        }
        if (watched == m_bird) {
            tav::guarded([this] { animatedLogin(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

WelcomeScreen *SP_StartUpMain(const Hooks &hooks, const QString &supportAddress)
{
    auto *screen = new WelcomeScreen(hooks, supportAddress);
    // The screen has no parent and was never shown, so nothing else would delete it when load
    // throws.
    try {
        screen->load();
    } catch (...) {
        delete screen;
        throw;
    }
    screen->show();
    processEvents();
    tav::SP_ClearReturnTable();
    SP_SaveRunPath(tav::ctx().programFolder);
    testdrive::drive(screen, ProgramCode);
    return screen;
}

} // namespace startup
