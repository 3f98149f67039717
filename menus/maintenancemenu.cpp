/*
 * Runs the data maintenance menu from its start until another program is launched or control goes
 * back to the caller. SP_MaintenanceMenuMain builds the form, opens the databases, checks the
 * login's right and marks the item launched last. Clicks on the item labels reach the form's event
 * filter, which either works inside the menu or hands the item's program and tab position to
 * SP_LaunchFromMaintenanceMenu. The table in items() ties this together: object names select the
 * action, tab positions are what the parameter record stores. Both ways out close the forms first
 * and the databases after them.
 */
#include "printing/hardcopy.h"
#include "common/panels.h"
#include "menus/maintenancemenu.h"
#include "menus/addonimport.h"
#include "menus/maintenancetools.h"
#include "menus/menuform.h"
#include "menus/packextras.h"
#include "menus/testdrive.h"
#include "common/codec.h"
#include "common/context.h"
#include "common/database.h"
#include "common/endprogram.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/settings.h"
#include "common/widgets.h"
#include "common/window.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>

namespace maintenancemenu {
using widgets::twips;

namespace {

// The pointer is weak: it does not own the form and turns null when the form is destroyed.
QPointer<MaintenanceMenuForm> &theForm()
{
    static QPointer<MaintenanceMenuForm> f;
    return f;
}

QString code() { return QString::fromLatin1(Code); }

void letEventsRun()
{
    // processEvents needs an application object; without one there is nothing to deliver.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Forms and databases go before the next program starts.
void closeFormsAndDatabases()
{
    tav::unloadForms();
    // Queued events are delivered after the forms go and before the databases close, so a handler
    // running here does not find them closed by this function.
    letEventsRun();
    ::SP_CloseDatabases();
}

// Both roles are set because labels draw their text with WindowText and buttons with ButtonText.
// The palette is copied, changed and set back, so the widget's other colours stay.
void setTextColour(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

QFrame *colourBox(QWidget *parent, const QColor &colour, const QRect &geometry)
{
    auto *box = new QFrame(parent);
    box->setFrameShape(QFrame::Box);
    // Without this a child frame would not fill itself with its Window colour and the parent would
    // show through.
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, colour);
    box->setPalette(p);
    box->setGeometry(geometry);
    return box;
}

} // namespace

// The work folder has to end with its path separator, since the file name is appended directly.
QString parameterPath() { return tav::ctx().settings.workFolder + code() + QStringLiteral(".PRM"); }

qint16 loadLastItem(const QString &path)
{
    const auto rec = recfile::readRecord(path, ParameterRecordLength, 1, true);
    if (!rec)
        return 0;
    const QByteArray field = rec->raw(0, 3);
    int n = 0;
    // Reading stops at the first character that is not a digit: "034" gives 34, "7" followed by
    // blanks gives 7, a leading blank gives 0. Three digits reach 999 at most, so the cast to
    // qint16 loses nothing.
    for (char ch : field) {
        if (ch < '0' || ch > '9')
            break;
        n = n * 10 + (ch - '0');
    }
    return qint16(n);
}

bool saveLastItem(const QString &path, qint16 lastItem)
{
    return recfile::updateRecord(path, ParameterRecordLength, 1, [&](recfile::Record &r) {
        // The remainder keeps the number within three characters and zeros fill it up: 7 is stored
        // as "007", 34 as "034", and 1034 would become "034".
        r.setText(0, 3, QStringLiteral("%1").arg(int(lastItem) % 1000, 3, 10, QLatin1Char('0')));
    });
}

QString noMaintenanceRightMessage() { return QStringLiteral("この処理には保守可能権限が必要です"); }
// The level is compared as text, so only exactly "2" passes; "02" or an empty level does not.
bool hasMaintenanceRight(const QString &level) { return level == QLatin1String("2"); }

const QList<Item> &items()
{
    // A tab position is also the value kept in the parameter record, so after a renumbering the
    // stored number marks whichever item now has it, or none. Only names starting with "cmd" can
    // be marked or recoloured, which leaves out Label1. The list does not follow the screen order;
    // the constructor places the items by name.
    static const QList<Item> list = {
        {QStringLiteral("cmdTAVR100"), QStringLiteral("データのリストア"), 17, QStringLiteral("TAVR100")},
        {QStringLiteral("cmdTAVS010"), QStringLiteral("お客様情報の履歴の削除"), 33, QStringLiteral("TAVS010")},
        {QStringLiteral("cmdTAVS200"), QStringLiteral("分類情報の設定"), 34, QStringLiteral("TAVS200")},
        {QStringLiteral("cmdTAVS700"), QStringLiteral("お客様情報の一括削除"), 38, QStringLiteral("TAVS700")},
        {QStringLiteral("cmdTAVV010"), QStringLiteral("お客様情報のインポート（外部データの取込）"), 37, QStringLiteral("TAVV010")},
        {QStringLiteral("cmdTAVS900"), QStringLiteral("タックシール用紙設定"), 11, QStringLiteral("TAVS900")},
        {QStringLiteral("cmdTAVS100"), QStringLiteral("ＩＤの登録修正"), 15, QStringLiteral("TAVS100")},
        {QStringLiteral("cmdTAVM920"), QStringLiteral("特殊メンテ"), 7, QStringLiteral("TAVM920")},
        {QStringLiteral("cmdKiki"), QStringLiteral("機器の設定"), 32, QString()},
        {QStringLiteral("cmdKensu"), QStringLiteral("件数の確認"), 19, QString()},
        {QStringLiteral("cmdExp"), QStringLiteral("別売機能の取込"), 30, QString()},
        {QStringLiteral("cmdLiveUp"), QStringLiteral("最新版のチェック"), 14, QString()},
        {QStringLiteral("Label1"), QStringLiteral("ルモについて"), 13, QString()},
        {QStringLiteral("cmdESC"), QStringLiteral("Esc:前画面"), 1, QString()},
    };
    return list;
}

MaintenanceMenuForm::MaintenanceMenuForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FRM_TAVM9101"));
    setWindowTitle(QStringLiteral("(TAVM9101) "));
    // The size is fixed before the items are made, because the labels at the bottom are placed
    // from width() and height().
    setFixedSize(twips(11865), twips(8595));
    setMouseTracking(true);

    printing::addHardCopyImage(this, this, QRect(0, 0, twips(480), twips(480)));
    panels::addPanels(this);

    auto *title = new QLabel(QStringLiteral("保守メニュー"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐ明朝"), 20));
    title->setGeometry(60, 20, 300, 40);

    // Boxes from top to bottom, each with its items one under the other.
    struct Box { QColor colour; QRect geometry; QStringList names; };
    const QList<Box> boxes = {
        {QColor(224, 224, 224), QRect(60, 70, 400, 150),
         {QStringLiteral("cmdTAVS100"), QStringLiteral("cmdTAVS200"), QStringLiteral("cmdTAVS900"),
          QStringLiteral("cmdTAVS010")}},
        {QColor(255, 192, 192), QRect(60, 228, 400, 40), {QStringLiteral("cmdTAVR100")}},
        {QColor(192, 255, 255), QRect(60, 276, 400, 40), {QStringLiteral("cmdKensu")}},
        {QColor(192, 255, 192), QRect(60, 324, 400, 40), {QStringLiteral("cmdKiki")}},
        {QColor(192, 192, 255), QRect(60, 372, 400, 76),
         {QStringLiteral("cmdTAVV010"), QStringLiteral("cmdTAVS700")}},
    };
    // The object name and the tabIndex property are what later ties a label to its Item: clicks
    // and hovering go by the name, the mark of the last item by the property. The event filter
    // brings the label's mouse events to this form.
    const auto makeItem = [this](QWidget *parent, const Item &it, int pointSize) {
        auto *l = new menuform::ItemLabel(it.caption, parent);
        l->setObjectName(it.name);
        l->setProperty("tabIndex", it.tabIndex);
        l->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐ明朝"), pointSize));
        l->installEventFilter(this);
        return l;
    };
    // An unknown name yields an empty Item, hence a label without text or name, for which a click
    // does nothing.
    const auto find = [](const QString &name) {
        for (const Item &it : items())
            if (it.name == name)
                return it;
        return Item{};
    };
    // Labels are 30 high and 36 apart, starting at 6, so n of them end at 36 * n: four end at 144
    // in the box of height 150, two at 72 in the one of 76. A further item needs a taller box and
    // the boxes below it moved down.
    for (const Box &b : boxes) {
        QFrame *box = colourBox(this, b.colour, b.geometry);
        int top = 6;
        for (const QString &name : b.names) {
            QLabel *l = makeItem(box, find(name), 14);
            l->setGeometry(12, top, b.geometry.width() - 24, 30);
            top += 36;
        }
    }
    QFrame *small = colourBox(this, QColor(255, 255, 192), QRect(480, 70, 300, 80));
    makeItem(small, find(QStringLiteral("cmdLiveUp")), 12)->setGeometry(10, 8, 140, 26);
    makeItem(small, find(QStringLiteral("Label1")), 12)->setGeometry(160, 8, 130, 26);
    makeItem(small, find(QStringLiteral("cmdExp")), 12)->setGeometry(160, 44, 130, 26);

    auto *counts = new QFrame(this);
    counts->setObjectName(QStringLiteral("picKen"));
    counts->setFrameShape(QFrame::Box);
    counts->setGeometry(480, 160, 300, 170);
    auto *ct = new QLabel(QStringLiteral("各種件数"), counts);
    ct->setGeometry(10, 6, 200, 24);
    // The second text of a row is the object name by which maintenance::SP_ShowRecordCounts finds
    // the label. It must equal a countLabel in maintenance::recordCounts, or the placeholder text
    // stays.
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("お客様情報"), QStringLiteral("lblKenM1")},
        {QStringLiteral("ポイント履歴情報"), QStringLiteral("lblKenM2")},
        {QStringLiteral("ＤＭ履歴情報"), QStringLiteral("lblKenMB")},
        {QStringLiteral("メール履歴情報"), QStringLiteral("lblKenMC")},
    };
    int top = 36;
    for (const auto &r : rows) {
        (new QLabel(r.first, counts))->setGeometry(10, top, 140, 24);
        auto *n = new QLabel(QStringLiteral("件数調査中"), counts);
        n->setObjectName(r.second);
        n->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        n->setGeometry(150, top, 140, 24);
        top += 32;
    }
    // The frame stays hidden until the counts are asked for; SP_ShowRecordCounts then shows it by
    // its name picKen.
    counts->hide();

    QLabel *esc = makeItem(this, find(QStringLiteral("cmdESC")), 12);
    esc->setAlignment(Qt::AlignCenter);
    esc->setAutoFillBackground(true);
    QPalette ep = esc->palette();
    ep.setColor(QPalette::Window, QColor(255, 255, 0));
    esc->setPalette(ep);
    esc->setGeometry(20, height() - 46, 110, 26);
    QLabel *special = makeItem(this, find(QStringLiteral("cmdTAVM920")), 12);
    special->setGeometry(width() - 140, height() - 46, 120, 26);

    // The Esc key leaves the menu just as a click on cmdESC does; for other keys the handler
    // returns false.
    auto *keys = new widgets::KeyPreview(this);
    keys->handler = [this](QKeyEvent *e) {
        if (e->key() != Qt::Key_Escape)
            return false;
        tav::guarded([] { SP_ExitTAVM910(); });
        return true;
    };
}

MaintenanceMenuForm::~MaintenanceMenuForm()
{
    // m_addOn is a QPointer, so a form already destroyed reads as null and is not deleted twice.
    // m_terminal needs no step here: this form is its parent and Qt deletes it along with the
    // other children.
    if (m_addOn)
        delete m_addOn;
}

void MaintenanceMenuForm::load() { menuform::loadMenuForm(this, code()); }

// Null when no label has the name. SP_MaintenanceMenuMain uses the result for cmdTAVM920
// unchecked, so that label has to exist.
QLabel *MaintenanceMenuForm::item(const QString &name) const { return findChild<QLabel *>(name); }

addon::AddOnImportForm *MaintenanceMenuForm::addOnForm() const { return m_addOn; }

bool MaintenanceMenuForm::eventFilter(QObject *watched, QEvent *event)
{
    const QString name = watched->objectName();
    if (event->type() == QEvent::MouseMove) {
        // Over cmdExp, cmdLiveUp, Label1 and cmdESC, which are not listed, the colours stay as the
        // last hover left them.
        static const QStringList hovered = {
            QStringLiteral("cmdTAVR100"), QStringLiteral("cmdTAVS010"), QStringLiteral("cmdTAVS200"),
            QStringLiteral("cmdTAVS700"), QStringLiteral("cmdTAVV010"), QStringLiteral("cmdTAVS900"),
            QStringLiteral("cmdTAVS100"), QStringLiteral("cmdTAVM920"), QStringLiteral("cmdKiki"),
            QStringLiteral("cmdKensu")};
        if (hovered.contains(name))
            SP_HighlightMaintenanceItem(this, name);
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    // cmdTAVM920 has a program of its own and must be tested before the last branch, which would
    // launch it without the staff check. A name that belongs to no item also ends in the last
    // branch and starts nothing.
    tav::guarded([this, name] {
        if (name == QLatin1String("cmdESC"))
            SP_ExitTAVM910();
        else if (name == QLatin1String("cmdTAVM920"))
            chooseSpecialMaintenance();
        else if (name == QLatin1String("cmdKensu"))
            showRecordCounts();
        else if (name == QLatin1String("cmdKiki"))
            editTerminalSettings();
        else if (name == QLatin1String("cmdExp"))
            openAddOnImport();
        else if (name == QLatin1String("cmdLiveUp"))
            openLatestVersion();
        else if (name == QLatin1String("Label1"))
            showInfoBox();
        else
            chooseProgramItem(name);
    });
    return true;
}

void MaintenanceMenuForm::chooseProgramItem(const QString &name)
{
    // Items without a program are passed over. For cmdTAVS200 the loop finds TAVS200 and tab
    // position 34, which the launch stores as "034" and the next start marks.
    for (const Item &it : items()) {
        if (it.name != name || it.program.isEmpty())
            continue;
        setEnabled(false);
        SP_LaunchFromMaintenanceMenu(it.program, qint16(it.tabIndex));
    }
}

void MaintenanceMenuForm::chooseSpecialMaintenance()
{
    if (maintenance::SP_RunMaintenanceStaffCheck(this) != QLatin1String("OK"))
        return;
    chooseProgramItem(QStringLiteral("cmdTAVM920"));
}

void MaintenanceMenuForm::showRecordCounts() { maintenance::SP_ShowRecordCounts(this, SP_Db()); }

maintenance::TerminalSettingsForm *MaintenanceMenuForm::terminalForm()
{
    // Made at the first use and then kept, so the dialog goes through its load steps only once.
    if (!m_terminal)
        m_terminal = new maintenance::TerminalSettingsForm(this);
    return m_terminal;
}

void MaintenanceMenuForm::editTerminalSettings() { maintenance::SP_EditCardTerminalSettings(this, terminalForm()); }

void MaintenanceMenuForm::openAddOnImport()
{
    // A form left from an earlier opening is used again and has to read the drives anew. It is
    // shown before the menu hides, so that one window stays visible.
    if (!m_addOn)
        m_addOn = new addon::AddOnImportForm(this);
    else
        m_addOn->refreshDrives();
    m_addOn->show();
    hide();
}

void MaintenanceMenuForm::showInfoBox()
{
    packextras::PackDocuments doc;
    doc.versionFile = QStringLiteral("verdata.dat");
    doc.aboutForm = QStringLiteral("FRM_TAVM9102");
    doc.aboutTitle = QStringLiteral("ルモ");
    packextras::SP_ShowPackAboutBox(this, doc, false);
}

void MaintenanceMenuForm::openLatestVersion() { maintenance::SP_OpenLatestVersionPage(item(QStringLiteral("cmdLiveUp"))); }

MaintenanceMenuForm *menuForm() { return theForm(); }

void SP_MaintenanceMenuMain()
{
    auto *form = new MaintenanceMenuForm;
    // Registered before load(), so menuForm() already returns the form while the load steps run.
    theForm() = form;
    // The load precedes the opening of the databases, so a second copy, which is refused in it,
    // has not opened them.
    form->load();
    ::SP_OpenDatabases();
    const tav::LoginRecord login = tav::SP_LoadLoginRecord();
    // The right is checked before the form is shown. SP_ExitTAVM910 does not return, so nothing
    // below runs for a refused login.
    if (!hasMaintenanceRight(login.level)) {
        msgbox::show(noMaintenanceRightMessage(), msgbox::Icon::None, msgbox::Buttons::Ok);
        SP_ExitTAVM910();
    }
    const qint16 last = loadLastItem(parameterPath());
    form->item(QStringLiteral("cmdTAVM920"))->setVisible(tav::ctx().settings.debugSwitch == 1);
    form->show();
    SP_MarkLastMaintenanceItem(form, last);
    testdrive::drive(form, code());
}

void SP_LaunchFromMaintenanceMenu(const QString &programCode, qint16 lastItem)
{
    // The last item is saved before the forms go, so it is marked even if its program could not be
    // run.
    menuform::launch(code(), programCode, [lastItem] {
        saveLastItem(parameterPath(), lastItem);
        closeFormsAndDatabases();
    });
    // By now the old form is unloaded and the databases are closed, so the whole start routine
    // runs again, the check of the right included.
    SP_MaintenanceMenuMain();
}

void SP_ExitTAVM910()
{
    // The last item is not saved on this way out; the record keeps the one from the latest launch.
    menuform::exitToCaller(code(), [] { closeFormsAndDatabases(); });
}

void SP_MarkLastMaintenanceItem(QWidget *form, qint16 lastItem)
{
    for (QWidget *w : form->findChildren<QWidget *>()) {
        const QVariant tab = w->property("tabIndex");
        // toInt() gives 0 for a control without the property, so the validity test keeps such a
        // control from matching a last item of 0. With 34 the search stops at cmdTAVS200; with 0,
        // as read from an empty record, no item of the menu matches.
        if (!tab.isValid() || tab.toInt() != lastItem || !w->objectName().startsWith(QLatin1String("cmd")))
            continue;
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
        setTextColour(w, QColor(0, 0, 255));
        return;
    }
}

void SP_HighlightMaintenanceItem(QWidget *form, const QString &controlName)
{
    // All "cmd" controls turn plain before one is coloured, so at most one is blue, and an unknown
    // name leaves none. This also takes the blue from the last item, whose bold text stays.
    const QColor plain = QApplication::palette().color(QPalette::ButtonText);
    for (QWidget *w : form->findChildren<QWidget *>())
        if (w->objectName().startsWith(QLatin1String("cmd")))
            setTextColour(w, plain);
    for (QWidget *w : form->findChildren<QWidget *>())
        if (w->objectName() == controlName) {
            setTextColour(w, QColor(0, 0, 255));
            return;
        }
}

} // namespace maintenancemenu
