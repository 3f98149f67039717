#include "excel/presence.h"

#include "common/formkit.h"
#include "common/msgbox.h"
#include "common/widgets.h"
#include "excel/progress.h"
#include "excel/spreadsheet.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThread>

namespace excel {

namespace {
PresenceHooks &hooks()
{
    static PresenceHooks h;
    return h;
}

std::unique_ptr<Application> &session()
{
    static std::unique_ptr<Application> s;
    return s;
}

// The dialog keeps the user's last choice while it stays loaded. Held by a
// guarded pointer: the program's end unloads every window itself.
QPointer<Frm_excel2jyu> &dialog()
{
    static QPointer<Frm_excel2jyu> d;
    return d;
}

void showDialog()
{
    if (!dialog())
        dialog() = new Frm_excel2jyu;
    if (hooks().runDialog)
        hooks().runDialog(*dialog());
    else
        dialog()->exec();
}

void waitHalfSecond()
{
    if (hooks().wait) {
        hooks().wait();
        return;
    }
    QCoreApplication::processEvents();
    QThread::msleep(500);
}
} // namespace

void setPresenceHooks(PresenceHooks h) { hooks() = std::move(h); }

bool SP_IsExcelInstalled() { return hooks().installed ? hooks().installed() : isInstalled(); }

bool IsExcelRunning()
{
    if (hooks().running)
        return hooks().running();
    return currentBackend() == Backend::Office && runningInstanceCount() > 0;
}

bool QuitRunningExcel()
{
    if (hooks().quitOne)
        return hooks().quitOne();
    return currentBackend() == Backend::Office && quitOneRunningInstance();
}

QString SP_ExcelNotInstalledMessage()
{
    return QStringLiteral("Excelがインスツールされていない、または\rExcelのバージョンを認識できません。\r"
                          "この処理は実行できません。");
}

qint16 SP_CheckExcelBeforeRun()
{
    if (!SP_IsExcelInstalled()) {
        msgbox::show(SP_ExcelNotInstalledMessage(), msgbox::Icon::Critical);
        return NotAvailable;
    }
    if (!IsExcelRunning())
        return GoOn;
    showDialog();
    if (dialog()->optTyudan->isChecked()) {
        delete dialog().data();
        return Aborted;
    }
    if (dialog()->optZokkou->isChecked()) {
        bool autoQuit = false;
        qint16 result = GoOn; // when the passes run out
        for (int pass = 1; pass <= 1000; ++pass) {
            if (!IsExcelRunning()) {
                result = ClosedByUser;
                break;
            }
            msgbox::show(QStringLiteral("Excel はまだ起動しています"));
            showDialog();
            if (dialog()->optTyudan->isChecked()) {
                delete dialog().data();
                return Aborted;
            }
            if (dialog()->optAutoQuit->isChecked()) {
                autoQuit = true;
                break;
            }
        }
        if (!autoQuit)
            return result;
    }
    for (int pass = 0; pass < 7200; ++pass) {
        waitHalfSecond();
        if (!QuitRunningExcel())
            break;
    }
    qint16 result = ClosedByProgram;
    if (QuitRunningExcel()) {
        msgbox::show(QStringLiteral("EXCELが終了できません"));
        result = NotAvailable;
    }
    delete dialog().data();
    return result;
}

QString SP_StartExcelApplication()
{
    const qint16 check = SP_CheckExcelBeforeRun();
    if (check == Aborted || check == NotAvailable)
        return QStringLiteral("NG");
    try {
        session() = createApplication();
        session()->setDisplayAlerts(false);
        session()->setVisible(false);
    } catch (const Error &e) {
        session().reset();
        msgbox::show(SP_ExcelNotInstalledMessage() + QLatin1Char('\r') + e.text(), msgbox::Icon::Critical);
        return QStringLiteral("NG");
    }
    return QStringLiteral("OK");
}

Application *SP_ExcelSession() { return session().get(); }

void SP_EndExcelSession()
{
    if (session()) {
        session()->quit();
        session().reset();
    }
}

Frm_excel2jyu::Frm_excel2jyu(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_excel2jyu"));
    setWindowTitle(QStringLiteral("ＥＸＣＥＬ２重起動"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 12));
    // A little wider than the design so that Label2's line fits whole in the
    // suite's 12-point font.
    setFixedSize(widgets::twips(6135), widgets::twips(3495));
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("選択した処理を行う"), kit::tw(3180, 3060, 2535, 375));
    kit::label(this, QStringLiteral("Label1"), QStringLiteral("Excelが起動しています。"), kit::tw(300, 180, 5400, 330));
    kit::label(this, QStringLiteral("Label2"), QStringLiteral("この処理はExcelが起動している場合は行えません。"),
               kit::tw(300, 570, 5700, 330));
    QLabel *l3 = kit::label(this, QStringLiteral("Label3"), QStringLiteral("Excelを終了させてください。"),
                            kit::tw(300, 960, 5400, 330));
    l3->setStyleSheet(QStringLiteral("color: #0000C0;"));
    QLabel *l4 = kit::label(this, QStringLiteral("Label4"), QStringLiteral("処理の選択"), kit::tw(300, 1380, 5400, 330));
    l4->setStyleSheet(QStringLiteral("color: #800000;"));
    optTyudan = kit::option(this, QStringLiteral("optTyudan"), QStringLiteral("処理を中断する"), kit::tw(480, 1740, 5300, 360));
    optZokkou = kit::option(this, QStringLiteral("optZokkou"), QStringLiteral("Excelを終了したので、処理を続行する。"),
                            kit::tw(480, 2160, 5300, 360));
    optAutoQuit = kit::option(this, QStringLiteral("optAutoQuit"), QStringLiteral("Excelを自動終了させて、処理を続行する。"),
                              kit::tw(480, 2580, 5300, 360));
    optAutoQuit->setChecked(true);
    cmdF12->setDefault(true);
    setTabOrder(cmdF12, optTyudan);
    connect(cmdF12, &QPushButton::clicked, this, [this] {
        hide();
        done(QDialog::Accepted);
    });
    placeCentredOnWideScreenLeft(this);
    cmdF12->setFocus();
}

} // namespace excel
