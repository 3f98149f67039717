#include "printing/hardcopy.h"
#include "common/panels.h"
#include "menus/mainmenu.h"
#include "menus/menuform.h"
#include "menus/pictures.h"
#include "menus/testdrive.h"

#include "common/context.h"
#include "common/endprogram.h"
#include "common/frame.h"
#include "common/instance.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/switching.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "common/window.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

namespace mainmenu {
namespace {

using widgets::twips;

void processEvents()
{
    QCoreApplication::processEvents();
}

Item item(const char *code, const char *caption, const char *classicCaption, const char *group,
          const char *classicGroup, int tab, bool pack = false)
{
    Item i;
    i.programCode = QString::fromUtf8(code);
    i.name = QStringLiteral("cmd") + i.programCode;
    i.caption = QString::fromUtf8(caption);
    i.classicCaption = QString::fromUtf8(classicCaption);
    i.group = QString::fromUtf8(group);
    i.classicGroup = QString::fromUtf8(classicGroup);
    i.tabIndex = tab;
    i.pack = pack;
    return i;
}

const Item *findItem(const QString &name)
{
    for (const Item &i : items())
        if (i.name == name)
            return &i;
    return nullptr;
}

// Where each group stands on both forms (pixels): column, first row.
struct GroupPlace {
    QString title;
    int x, y;
};

const QList<GroupPlace> &groupPlaces()
{
    static const QList<GroupPlace> p = {
        {QStringLiteral("カード情報"), 30, 110},       {QStringLiteral("お客様管理"), 30, 180},
        {QStringLiteral("ダイレクトメール"), 30, 305}, {QStringLiteral("eメール"), 290, 110},
        {QStringLiteral("ポイント顧客分析"), 290, 205}, {QStringLiteral("各種設定"), 550, 110},
        {QStringLiteral("拡張機能"), 550, 205},
    };
    return p;
}

constexpr int GroupWidth = 220, TitleHeight = 24, ItemHeight = 28;

} // namespace

const QList<Item> &items()
{
    static const QList<Item> list = {
        item("TAVT010", "カード情報取込", "カード情報取込", "カード情報", "カード情報", 1),
        item("TAVA010", "お客様情報登録修正", "お客様情報登録修正", "お客様管理", "お客様管理", 2),
        item("TAVC010", "お客様情報の結合", "お客様情報の結合", "お客様管理", "お客様管理", 3),
        item("TAVC100", "お客様情報の取り出し", "お客様情報の取り出し", "お客様管理", "お客様管理", 4),
        item("TAVD010", "DM宛先準備", "DM宛先準備", "ダイレクトメール", "ダイレクトメール", 5),
        item("TAVD020", "DM宛先印刷", "DM宛先印刷", "ダイレクトメール", "ダイレクトメール", 6),
        item("TAVL010", "メール準備", "メール準備", "eメール", "ｅメール", 7),
        item("TAVL020", "メール送信", "メール送信", "eメール", "ｅメール", 8),
        item("TAVP010", "顧客内容", "顧客内容", "ポイント顧客分析", "ポイント顧客分析", 9),
        item("TAVP020", "ポイント顧客分析", "ポイント顧客分析", "ポイント顧客分析", "ポイント顧客分析", 10),
        item("TAVP030", "DM分析", "DM分析", "ポイント顧客分析", "ポイント顧客分析", 11),
        item("TAVP040", "メール分析", "メール分析", "ポイント顧客分析", "ポイント顧客分析", 12),
        item("TAVE010", "店情報設定", "店情報設定", "各種設定", "各種設定", 13),
        item("TAVR010", "データのバックアップ", "データのバックアップ", "各種設定", "各種設定", 14),
        item("NETSM10", "Webで送信", "Ｗebで送信", "拡張機能", "拡張機能", 15, true),
        item("TAVYM10", "Ｅｘｃｅｌ出力パック", "Ｅｘｃｅｌ出力パック", "拡張機能", "拡張機能", 16, true),
        item("TAVFM20", "分析パック", "分析パック", "拡張機能", "拡張機能", 17, true),
        item("TAVZM10", "メール収集パック", "メール収集パック", "拡張機能", "拡張機能", 18, true),
        item("TAVM910", "データ保守", "", "", "", 19),
    };
    return list;
}


// ---------------------------------------------------------------- MainMenu

MainMenu::MainMenu(const Hooks &hooks) : m_hooks(hooks) {}

MainMenu::~MainMenu()
{
    if (m_current)
        delete m_current.data();
}

void MainMenu::start()
{
    const MenuParameterRecord rec = loadMenuParameters(menuParameterPath(ProgramCode));
    m_lastItem = rec.lastItem;
    m_menuKind = rec.menuKind;
    if (isClassicMenu(m_menuKind)) {
        SP_ShowClassicMainMenu();
        return;
    }
    m_current = loadForm(false);
    SP_SetMainMenuBackground(m_menuKind);
    m_current->showPackItems();
    SP_ShowScheduledSendStatus();
    m_current->show();
    processEvents();
    SP_MarkLastItemPicture(m_current, m_lastItem);
    testdrive::drive(m_current, ProgramCode);
}

Form *MainMenu::loadForm(bool classic)
{
    auto *f = new Form(this, classic);
    f->load();
    connect(f->timer(), &QTimer::timeout, this, [this] { SP_ShowScheduledSendStatus(); });
    f->timer()->start();
    return f;
}

void MainMenu::replaceCurrent(Form *next)
{
    QPointer<Form> old = m_current;
    m_current = next;
    next->showPackItems();
    SP_ShowScheduledSendStatus();
    next->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    processEvents();
}

void MainMenu::SP_ShowClassicMainMenu()
{
    replaceCurrent(loadForm(true));
    SP_MarkLastItemClassic(m_current, m_lastItem);
}

void MainMenu::SP_ShowPictureMainMenu()
{
    m_menuKind = 2;
    Form *f = loadForm(false);
    f->setBackground(2);
    replaceCurrent(f);
    SP_MarkLastItemPicture(m_current, m_lastItem);
}

void MainMenu::SP_SetMainMenuBackground(qint16 kind)
{
    if (isClassicMenu(kind)) {
        m_menuKind = 7;
        SP_ShowClassicMainMenu();
        return;
    }
    const int background = pictureBackgroundOf(kind);
    if (m_current && !m_current->isClassic())
        m_current->setBackground(background);
    m_menuKind = qint16(background);
}

void MainMenu::SP_ShowScheduledSendStatus()
{
    if (!m_current || !m_hooks.statusSources)
        return;
    applyScheduledSendStatus(computeScheduledSendStatus(m_hooks.statusSources()), m_current->lblJs(),
                             m_current->lblER());
}

void MainMenu::choose(const QString &itemName)
{
    const Item *it = findItem(itemName);
    if (!it || !m_current)
        return;
    if (it->programCode == MaintenanceCode && SP_TrimAll(tav::ctx().login.level) != QLatin1String("2")) {
        msgbox::show(MaintenanceRefused, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_current);
        return;
    }
    // A program not installed yet: its message, and the menu stays, rather
    // than leaving the staff without any screen.
    const QString exe = tav::programExecutable(it->programCode);
    if (exe.isEmpty() || !QFileInfo(exe).isExecutable()) {
        msgbox::show(tav::missingProgramMessage(it->programCode), msgbox::Icon::Critical, msgbox::Buttons::Ok,
                     QString(), m_current);
        return;
    }
    m_current->setEnabled(false);
    // The classic menu's maintenance picture is no item of a box: it leaves the last item alone.
    if (!(m_current->isClassic() && it->programCode == MaintenanceCode))
        m_lastItem = qint16(it->tabIndex);
    SP_LaunchFromMainMenu(it->programCode);
}

void MainMenu::SP_LaunchFromMainMenu(const QString &programCode)
{
    saveMenuParametersAtLaunch(menuParameterPath(ProgramCode), {m_lastItem, m_menuKind});
    tav::unloadForms();
    processEvents();
    tav::SP_RegisterCaller(ProgramCode, programCode);
    tav::SP_WriteLaunchToken(ProgramCode);
    if (m_hooks.startProgram) {
        m_hooks.startProgram(programCode);
        throw EndProgram(QString(), false);
    }
    // Back here only when the program could not be run, the shop told why.
    tav::SP_StartProgram(programCode);
    start();
}

void MainMenu::SP_ExitMainMenu()
{
    tav::unloadForms();
    saveMenuKindAtExit(menuParameterPath(ProgramCode), m_menuKind);
    QString caller = tav::SP_LookupCaller(ProgramCode);
    if (caller.isEmpty()) // every visit ends at the start-up program
        caller = QStringLiteral("TAVM000");
    if (m_hooks.startProgram)
        m_hooks.startProgram(caller);
    else
        tav::SP_StartProgram(caller);
    throw EndProgram(QString(), false);
}

// -------------------------------------------------------------------- Form

Form::Form(MainMenu *menu, bool classic)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_menu(menu), m_classic(classic)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (classic)
        buildClassic();
    else
        buildPicture();
    buildCommon();
}

QWidget *Form::makeItem(QWidget *parent, const Item &it, const QRect &rect)
{
    QWidget *w;
    if (m_classic) {
        auto *b = new QPushButton(it.classicCaption, parent);
        connect(b, &QPushButton::clicked, this, [this, name = it.name] { tav::guarded([&] { m_menu->choose(name); }); });
        w = b;
    } else {
        auto *l = new QLabel(it.caption, parent);
        l->setCursor(Qt::PointingHandCursor);
        QFont f = l->font();
        f.setPointSize(11);
        l->setFont(f);
        l->installEventFilter(this);
        w = l;
    }
    w->setObjectName(it.name);
    w->setProperty("tabIndex", it.tabIndex);
    w->setGeometry(rect);
    if (it.pack) {
        w->hide(); // shown at start with the "拡張機能" group
        m_packWidgets << w;
    }
    return w;
}

void Form::buildPicture()
{
    setObjectName(QStringLiteral("FRM_TAVM0101"));
    setWindowTitle(QStringLiteral("(TAVM0101) "));
    setFixedSize(twips(11865), twips(8595));
    m_back = new QLabel(this);
    m_back->setObjectName(QStringLiteral("imgBack"));
    m_back->setGeometry(rect());
    m_back->installEventFilter(this);

    QFont title = widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 20);
    title.setBold(true);
    auto *ue = new QLabel(QStringLiteral("dezurevaviva"), this);
    ue->setObjectName(QStringLiteral("lblUE"));
    ue->setFont(title);
    ue->setGeometry(30, 15, 320, 40);
    auto *sei = new QLabel(QStringLiteral("ルモ Ver1.6"), this);
    sei->setObjectName(QStringLiteral("lblSeiTitle"));
    sei->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 14));
    sei->setGeometry(30, 58, 240, 30);
    sei->installEventFilter(this);
    auto *en = new QLabel(QStringLiteral("dezurevaviva"), this);
    en->setObjectName(QStringLiteral("shpEn"));
    en->setGeometry(360, 28, 150, 20);

    QFont groupFont = widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 11);
    groupFont.setBold(true);
    for (const GroupPlace &g : groupPlaces()) {
        auto *t = new QLabel(g.title, this);
        t->setObjectName(g.title == QStringLiteral("拡張機能") ? QStringLiteral("lblKaku_M") : QStringLiteral("lblGroup"));
        t->setFont(groupFont);
        t->setStyleSheet(QStringLiteral("color: #006400;"));
        t->setGeometry(g.x, g.y, GroupWidth, TitleHeight);
        int row = 0;
        for (const Item &it : items())
            if (it.group == g.title)
                makeItem(this, it, QRect(g.x + 16, g.y + TitleHeight + row++ * ItemHeight, GroupWidth - 16, ItemHeight - 2));
        if (t->objectName() == QLatin1String("lblKaku_M")) {
            t->hide();
            m_packWidgets << t;
        }
    }
    makeItem(this, items().last(), QRect(660, 420, 110, 26));

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("Picture1"));
    strip->setGeometry(300, 470, 7 * 52, 44);
    for (int i = 1; i <= 7; ++i) {
        auto *thumb = new QLabel(strip);
        thumb->setObjectName(QStringLiteral("imgN1_%1").arg(i)); // one name each, as the pack menus

        thumb->setProperty("index", i);
        thumb->setGeometry((i - 1) * 52 + 2, 2, 48, 40);
        thumb->setPixmap(menuThumbnail(i, thumb->size()));
        thumb->setCursor(Qt::PointingHandCursor);
        thumb->installEventFilter(this);
    }
    m_guide = new QLabel(QStringLiteral("↑クリックすると背景がかわります"), this);
    m_guide->setObjectName(QStringLiteral("lblGaide"));
    m_guide->setGeometry(300, 516, 300, 20);
    m_guide->hide();

    auto *esc = new QLabel(QStringLiteral("Esc:前画面"), this);
    esc->setObjectName(QStringLiteral("cmdESC"));
    esc->setProperty("tabIndex", EscTabIndex);
    esc->setGeometry(12, 545, 110, 22);
    esc->setCursor(Qt::PointingHandCursor);
    esc->installEventFilter(this);
}

void Form::buildClassic()
{
    setObjectName(QStringLiteral("FRM_TAVM0102"));
    setWindowTitle(QStringLiteral("(TAVM0102) "));
    setFixedSize(twips(11880), twips(8595));
    setStyleSheet(QStringLiteral("QWidget#FRM_TAVM0102 { background: #f0f0f0; }"));

    auto *titleBox = new QFrame(this);
    titleBox->setObjectName(QStringLiteral("picTitle"));
    titleBox->setGeometry(80, 12, 480, 70);
    titleBox->setFrameShape(QFrame::Box);
    QFont title = widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 18);
    title.setBold(true);
    auto *ue = new QLabel(QStringLiteral("dezurevaviva"), titleBox);
    ue->setObjectName(QStringLiteral("lblUE"));
    ue->setFont(title);
    ue->setGeometry(10, 4, 300, 34);
    auto *sei = new QLabel(QStringLiteral("ルモ Ver1.6"), titleBox);
    sei->setObjectName(QStringLiteral("lblSeiTitle"));
    sei->setGeometry(10, 40, 300, 24);

    auto *thumb = new QLabel(this);
    thumb->setObjectName(QStringLiteral("imgN1_2"));
    thumb->setProperty("index", 2);
    thumb->setGeometry(12, 16, 56, 46);
    thumb->setPixmap(menuThumbnail(2, thumb->size()));
    thumb->setCursor(Qt::PointingHandCursor);
    thumb->installEventFilter(this);

    for (const GroupPlace &g : groupPlaces()) {
        QList<const Item *> members;
        for (const Item &it : items())
            if (it.group == g.title)
                members << &it;
        auto *box = new QFrame(this);
        const bool kaku = g.title == QStringLiteral("拡張機能");
        box->setObjectName(kaku ? QStringLiteral("picKaku_M") : QStringLiteral("picGroup"));
        box->setStyleSheet(QStringLiteral("QFrame { background: #008080; }"));
        box->setGeometry(g.x, g.y, GroupWidth, TitleHeight + int(members.size()) * 30 + 6);
        auto *t = new QLabel(members.first()->classicGroup, box);
        t->setObjectName(QStringLiteral("lblGroup"));
        t->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
        t->setGeometry(8, 2, GroupWidth - 16, TitleHeight - 2);
        int row = 0;
        for (const Item *it : members)
            makeItem(box, *it, QRect(8, TitleHeight + row++ * 30, GroupWidth - 16, 28))
                ->setStyleSheet(QStringLiteral("background: palette(button); color: black;"));
        if (kaku) {
            box->hide();
            m_packWidgets << box;
        }
    }
    auto *maint = qobject_cast<QPushButton *>(makeItem(this, items().last(), QRect(730, 470, 48, 40)));
    maint->setIcon(QIcon(maintenancePicture(QSize(40, 32))));
    maint->setIconSize(QSize(40, 32));
    maint->setToolTip(QStringLiteral("データ保守"));

    auto *escBox = new QFrame(this);
    escBox->setObjectName(QStringLiteral("picEsc"));
    escBox->setStyleSheet(QStringLiteral("QFrame { background: black; }"));
    escBox->setGeometry(8, 500, 130, 44);
    auto *esc = new QPushButton(QStringLiteral("ESC:前画面"), escBox);
    esc->setObjectName(QStringLiteral("cmdEsc"));
    esc->setProperty("tabIndex", EscTabIndex);
    esc->setGeometry(6, 6, 118, 32);
    esc->setStyleSheet(QStringLiteral("background: palette(button); color: black;"));
    connect(esc, &QPushButton::clicked, this, [this] { tav::guarded([this] { m_menu->SP_ExitMainMenu(); }); });

    auto *status = new QLabel(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setFrameShape(QFrame::Panel);
    status->setFrameShadow(QFrame::Sunken);
    status->setGeometry(0, height() - 22, width(), 22);
}

void Form::buildCommon()
{
    panels::addPanels(this);

    m_lblJs = new QLabel(QStringLiteral("時刻指定送信稼働中"), this);
    m_lblJs->setObjectName(QStringLiteral("lblJs"));
    m_lblJs->setStyleSheet(QStringLiteral("color: #8b0000;"));
    m_lblJs->setGeometry(30, m_classic ? 450 : 420, 420, 20);
    m_lblJs->hide();
    m_lblER = new QLabel(QStringLiteral("時刻指定送信稼働中"), this);
    m_lblER->setObjectName(QStringLiteral("lblER"));
    m_lblER->setStyleSheet(QStringLiteral("color: red;"));
    m_lblER->setGeometry(30, m_classic ? 472 : 442, 620, 20); // wide enough for the way to the timed-send list
    m_lblER->hide();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(2000);

    printing::addHardCopyImage(this, this, QRect(2, 2, 24, 24));
}

void Form::load()
{
    widgets::centreOnScreen(this);
    tav::SP_PlaceFormOnScreenHalf(this);
    menuform::refuseSecondInstance(ProgramCode);
    tav::SP_SetWindowTitle(this); // loads the last-login record too
    panels::applyPanels(this);
}

void Form::showPackItems()
{
    for (QWidget *w : m_packWidgets)
        w->show();
}

void Form::setBackground(int index)
{
    m_background = index;
    if (m_back) {
        m_back->setPixmap(menuBackground(index, size()));
        m_back->lower();
    }
}

void Form::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        tav::guarded([this] { m_menu->SP_ExitMainMenu(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Form::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return QWidget::eventFilter(watched, event);
    const QString name = w->objectName();
    if (event->type() == QEvent::MouseButtonRelease) {
        if (name.startsWith(QLatin1String("imgN1_"))) {
            const qint16 index = qint16(w->property("index").toInt());
            tav::guarded([this, index] {
                if (m_classic)
                    m_menu->SP_ShowPictureMainMenu();
                else
                    m_menu->SP_SetMainMenuBackground(index);
            });
            return true;
        }
        if (name == QLatin1String("cmdESC")) {
            tav::guarded([this] { m_menu->SP_ExitMainMenu(); });
            return true;
        }
        if (name.startsWith(QLatin1String("cmd")) && !m_classic) {
            tav::guarded([this, name] { m_menu->choose(name); });
            return true;
        }
    } else if (event->type() == QEvent::Enter && !m_classic) {
        if (name.startsWith(QLatin1String("cmd")))
            SP_HighlightHoveredItem(this, name);
        else if (name == QLatin1String("lblSeiTitle"))
            m_guide->show();
        else if (w == m_back)
            m_guide->hide();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mainmenu
