#include "printing/hardcopy.h"
#include "common/panels.h"
#include "menus/packmenus.h"
#include "menus/menuform.h"
#include "menus/menuparams.h"
#include "menus/pictures.h"
#include "menus/testdrive.h"
#include "common/context.h"
#include "common/endprogram.h"
#include "common/frame.h"
#include "common/switching.h"
#include "common/widgets.h"
#include "common/window.h"

#include <algorithm>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace packmenu {
using widgets::twips;

namespace {

QList<PackItem> numbered(QList<PackItem> items)
{
    for (int i = 0; i < items.size(); ++i)
        items[i].tabIndex = i + 1;
    return items;
}

// A function, not a global: the pack definitions may be built during the
// start-up of other files.
QString maintGroup() { return QStringLiteral("保守"); }

PackItem manualItem() { return {QStringLiteral("cmdDispManu"), QStringLiteral("操作マニュアルの表示"), maintGroup(), QString()}; }

QPointer<PackMenu> &running()
{
    static QPointer<PackMenu> m;
    return m;
}

void letEventsRun()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void setColours(QWidget *w, const QColor &text, const QColor &back = QColor())
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    if (back.isValid()) {
        p.setColor(QPalette::Window, back);
        w->setAutoFillBackground(true);
    }
    w->setPalette(p);
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &g)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(g);
    return l;
}

} // namespace

const PackDefinition &mailPack()
{
    static const PackDefinition p{
        QStringLiteral("TAVZM10"),
        QStringLiteral("ルモ メール収集パック"),
        QStringLiteral("FRM_TAVZM101"),
        QStringLiteral("FRM_TAVZM103"),
        numbered({
            {QStringLiteral("cmdTAVZS10"), QStringLiteral("諸元設定"), QString(), QStringLiteral("TAVZS10")},
            {QStringLiteral("cmdTAVZA10"), QStringLiteral("メール収集の起動"), QString(), QStringLiteral("TAVZA10")},
            {QStringLiteral("cmdTAVZT10"), QStringLiteral("メールアドレスの収集結果取り出し"), QString(),
             QStringLiteral("TAVZT10")},
            {QStringLiteral("cmdTAVZT20"), QStringLiteral("ログの表示"), QString(), QStringLiteral("TAVZT20")},
            manualItem(),
            {QStringLiteral("cmdAboutUs"), QStringLiteral("メール収集パックについて"), maintGroup(), QString()},
        }),
        {QStringLiteral("ルモV1メール収集パックマニュアル.pdf"), QString(), QString(), QStringLiteral("verdata_t.dat"),
         QStringLiteral("FRM_TAVZM102"), QStringLiteral("ルモ メール収集パック")},
    };
    return p;
}

const PackDefinition &excelPack()
{
    const QString g1 = QStringLiteral("ポイント顧客分析"), g2 = QStringLiteral("補助処理");
    static const PackDefinition p{
        QStringLiteral("TAVYM10"),
        QStringLiteral("ルモ Excel出力パック"),
        QStringLiteral("FRM_TAVYM101"),
        QStringLiteral("FRM_TAVYM103"),
        numbered({
            {QStringLiteral("cmdTAVYP01"), QStringLiteral("顧客内容"), g1, QStringLiteral("TAVYP01")},
            {QStringLiteral("cmdTAVYP02"), QStringLiteral("ポイント顧客分析"), g1, QStringLiteral("TAVYP02")},
            {QStringLiteral("cmdTAVYP03"), QStringLiteral("DM分析"), g1, QStringLiteral("TAVYP03")},
            {QStringLiteral("cmdTAVYP04"), QStringLiteral("メール分析"), g1, QStringLiteral("TAVYP04")},
            {QStringLiteral("cmdTAVYS01"), QStringLiteral("複数ブックのシートまとめ"), g2, QStringLiteral("TAVYS01")},
            {QStringLiteral("cmdTAVYS02"), QStringLiteral("複数ブックの連続印刷"), g2, QStringLiteral("TAVYS02")},
            {QStringLiteral("cmdTAVYS04"), QStringLiteral("複数ブックの連続ページ設定"), g2, QStringLiteral("TAVYS04")},
            {QStringLiteral("cmdTAVYS03"), QStringLiteral("シート一覧の作成"), g2, QStringLiteral("TAVYS03")},
            manualItem(),
            {QStringLiteral("cmdDispMihon"), QStringLiteral("Excel出力パックの出力見本"), maintGroup(), QString()},
            {QStringLiteral("cmdAboutUs"), QStringLiteral("ルモExcel出力パックについて"), maintGroup(), QString()},
        }),
        {QStringLiteral("ルモV1エクセル出力パックマニュアル.pdf"), QStringLiteral("ルモV1エクセル出力パック見本.xls"),
         QStringLiteral("表示用エクセル出力見本.xls"), QStringLiteral("verdata_e.dat"), QStringLiteral("FRM_TAVYM102"),
         QStringLiteral("ルモ エクセル出力パック")},
    };
    return p;
}

const PackDefinition &analysisPack()
{
    const QString g1 = QStringLiteral("ポイント顧客分析"), g2 = QStringLiteral("分析結果の利用");
    static const PackDefinition p{
        QStringLiteral("TAVFM20"),
        QStringLiteral("ルモ 分析パック"),
        QStringLiteral("FRM_TAVFM201"),
        QStringLiteral("FRM_TAVFM203"),
        numbered({
            {QStringLiteral("cmdTAVFP80"), QStringLiteral("ＲＦＭ分析"), g1, QStringLiteral("TAVFP80")},
            {QStringLiteral("cmdTAVFR10"), QStringLiteral("デシル分析"), g1, QStringLiteral("TAVFR10")},
            {QStringLiteral("cmdTAVFD10"), QStringLiteral("分析結果からＤＭ準備"), g2, QStringLiteral("TAVFD10")},
            {QStringLiteral("cmdTAVFL10"), QStringLiteral("分析結果からメール準備"), g2, QStringLiteral("TAVFL10")},
            manualItem(),
            {QStringLiteral("cmdDispMihon"), QStringLiteral("分析パックの出力見本"), maintGroup(), QString()},
            {QStringLiteral("cmdAboutUs"), QStringLiteral("ルモ分析パックについて"), maintGroup(), QString()},
        }),
        {QStringLiteral("ルモV1分析パックマニュアル.pdf"), QStringLiteral("ルモV1分析パック見本.xls"),
         QStringLiteral("表示用分析パック見本.xls"), QStringLiteral("verdata_b.dat"), QStringLiteral("FRM_TAVFM202"),
         QStringLiteral("ルモ 分析パック")},
    };
    return p;
}

QString collectorRunningNotice() { return QStringLiteral("すでに稼働中です。"); }

// ---------------------------------------------------------------- the forms

PackMenuForm::PackMenuForm(const PackDefinition &pack, bool classic, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_pack(pack), m_classic(classic)
{
    setObjectName(classic ? pack.classicForm : pack.pictureForm);
    setWindowTitle(QLatin1Char('(') + objectName().mid(4) + QStringLiteral(") "));
    setFixedSize(twips(classic ? 11880 : 11865), twips(8595));
    setMouseTracking(true);

    printing::addHardCopyImage(this, this, QRect(0, 0, twips(480), twips(480)));
    if (classic)
        buildClassic();
    else
        buildPicture();
    panels::addPanels(this);

    auto *keys = new widgets::KeyPreview(this);
    keys->handler = [this](QKeyEvent *e) {
        if (e->key() != Qt::Key_Escape)
            return false;
        emit escape();
        return true;
    };
}

void PackMenuForm::buildPicture()
{
    // The titles keep clear of the hard-copy picture at the left and the mark at the right.
    auto *l0 = label(this, QStringLiteral("Label1_0"), QStringLiteral("dezurevaviva"), QRect(40, 8, width() - 80, 20));
    l0->setAlignment(Qt::AlignHCenter);
    l0->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 11));
    auto *l1 = label(this, QStringLiteral("Label1_1"), m_pack.title, QRect(40, 28, width() - 200, 48));
    l1->setAlignment(Qt::AlignHCenter);
    l1->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 28));
    for (QLabel *l : {l0, l1}) {
        l->setMouseTracking(true);
        l->installEventFilter(this);
    }
    auto *en = label(this, QStringLiteral("shpEn"), QStringLiteral("キューシステム"), QRect(width() - 150, 50, 120, 20));
    setColours(en, QColor(0, 0, 192));

    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("Picture1"));
    strip->setGeometry(40, 84, 7 * (twips(450) + 4) + 4, twips(390) + 8);
    for (int k = 1; k <= 7; ++k) {
        auto *t = label(strip, QStringLiteral("imgN1_%1").arg(k), QString(),
                        QRect(4 + (k - 1) * (twips(450) + 4), 4, twips(450), twips(390)));
        t->setProperty("index", k);
        t->setPixmap(menuThumbnail(k, t->size()));
        t->setScaledContents(true);
        t->setCursor(Qt::PointingHandCursor);
        t->installEventFilter(this);
    }
    auto *guide = label(this, QStringLiteral("lblGaide"), QStringLiteral("↑クリックすると背景がかわります"),
                        QRect(40, strip->geometry().bottom() + 4, 300, 20));
    guide->hide();

    // The item column is squeezed where a long pack would run off the form.
    int groupStep = 26, itemStep = 32, noteStep = 36;
    {
        int groups = 0, items = 0, notes = 0;
        QString g;
        for (const PackItem &it : m_pack.items) {
            if (!it.group.isEmpty() && it.group != g) {
                g = it.group;
                ++groups;
            }
            ++items;
            notes += it.name == QLatin1String("cmdDispManu") ? 1 : 0;
        }
        const int room = height() - 130 - 8;
        const int need = groups * groupStep + items * itemStep + notes * noteStep;
        if (need > room) {
            itemStep = std::max(24, (room - groups * groupStep - notes * noteStep) / std::max(items, 1));
            if (groups * groupStep + items * itemStep + notes * noteStep > room)
                groupStep = 22;
        }
    }
    int top = 130;
    QString group;
    for (const PackItem &it : m_pack.items) {
        if (!it.group.isEmpty() && it.group != group) {
            group = it.group;
            auto *g = label(this, QString(), group, QRect(width() - 330, top, 300, 22));
            QFont f = widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 12);
            f.setBold(true);
            g->setFont(f);
            setColours(g, QColor(0, 128, 0));
            top += groupStep;
        }
        auto *l = new menuform::ItemLabel(it.caption, this);
        l->setObjectName(it.name);
        l->setProperty("tabIndex", it.tabIndex);
        l->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 14));
        l->setGeometry(width() - 310, top, 290, std::min(28, itemStep - 2));
        QPalette p = l->palette();
        p.setColor(QPalette::Window,
                   it.name == QLatin1String("cmdAboutUs") ? QColor(255, 255, 192) : QColor(128, 255, 255));
        l->setPalette(p);
        connect(l, &menuform::ItemLabel::clicked, this, [this, n = it.name] { emit itemChosen(n); });
        connect(l, &menuform::ItemLabel::hovered, this, [this, n = it.name] { SP_HighlightHoveredItem(this, n); });
        top += itemStep;
        if (it.name == QLatin1String("cmdDispManu")) {
            auto *note = label(this, QStringLiteral("cmdDummy"),
                               QStringLiteral("操作マニュアルの表示には『Adobe Acrobat Reader(アドビ アクロバット リーダー)』が必要です。"),
                               QRect(width() - 310, top, 290, 34));
            note->setWordWrap(true);
            note->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 8));
            top += noteStep;
        }
    }
    auto *esc = new menuform::ItemLabel(QStringLiteral("Esc:前画面"), this);
    esc->setObjectName(QStringLiteral("cmdESC"));
    esc->setAlignment(Qt::AlignCenter);
    setColours(esc, QColor(0, 0, 128), QColor(255, 255, 0));
    esc->setGeometry(20, height() - 46, 110, 26);
    connect(esc, &menuform::ItemLabel::clicked, this, &PackMenuForm::escape);
    connect(esc, &menuform::ItemLabel::hovered, this, [this] { SP_HighlightHoveredItem(this, QStringLiteral("cmdESC")); });
    setAutoFillBackground(true);
    paintBackground();
}

void PackMenuForm::buildClassic()
{
    auto *titleBox = new QFrame(this);
    titleBox->setObjectName(QStringLiteral("Picture1"));
    titleBox->setGeometry(80, 8, width() - 160, 80);
    setColours(titleBox, Qt::white, QColor(0, 128, 128));
    auto *l0 = label(titleBox, QStringLiteral("Label1_0"), QStringLiteral("dezurevaviva"), QRect(0, 4, titleBox->width(), 20));
    auto *l1 = label(titleBox, QStringLiteral("Label1_1"), m_pack.title, QRect(0, 24, titleBox->width(), 50));
    l1->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 28));
    for (QLabel *l : {l0, l1}) {
        l->setAlignment(Qt::AlignHCenter);
        setColours(l, Qt::white);
    }
    auto *en = label(this, QStringLiteral("shpEn"), QStringLiteral("キューシステム"), QRect(width() - 150, 92, 120, 20));
    setColours(en, QColor(0, 0, 192));
    auto *thumb = label(this, QStringLiteral("imgN1_2"), QString(), QRect(40, 40, twips(450), twips(390)));
    thumb->setProperty("index", 2);
    thumb->setPixmap(menuThumbnail(2, thumb->size()));
    thumb->setScaledContents(true);
    thumb->installEventFilter(this);

    // Working items in teal boxes by group, the "保守" items in a plain box.
    QList<QPair<QString, QList<PackItem>>> groups;
    for (const PackItem &it : m_pack.items) {
        if (groups.isEmpty() || groups.last().first != it.group)
            groups.append({it.group, {}});
        groups.last().second.append(it);
    }
    // The working boxes fill the left column down to the exit box, then the
    // right one down to the maintenance box, so every item stays on the form.
    int maintHeight = 0;
    for (const auto &g : groups)
        if (g.first == maintGroup())
            maintHeight = 30 + 36 * int(g.second.size()) + 36;
    const int columnX[2] = {20, width() / 2 + 6};
    const int columnBottom[2] = {height() - 66, height() - maintHeight - 18};
    const int columnWidth = width() / 2 - 32;
    int top = 120, boxNo = 0, column = 0;
    for (const auto &g : groups) {
        const bool maint = g.first == maintGroup();
        bool withNote = false; // the reader note under the manual button
        for (const PackItem &it : g.second)
            withNote |= it.name == QLatin1String("cmdDispManu");
        const int h = 30 + 36 * int(g.second.size()) + (maint || withNote ? 36 : 0);
        auto *box = new QFrame(this);
        box->setObjectName(maint ? QStringLiteral("picHosyu") : QStringLiteral("Picture3_%1").arg(boxNo++));
        box->setFrameShape(QFrame::Box);
        if (maint)
            box->setGeometry(width() - 340, height() - h - 10, 320, h);
        else {
            if (column == 0 && top + h > columnBottom[0]) {
                column = 1;
                top = 120;
            }
            box->setGeometry(columnX[column], top, columnWidth, h);
            setColours(box, Qt::white, QColor(0, 128, 128));
            top += h + 8;
        }
        label(box, QString(), g.first, QRect(10, 4, 300, 22));
        int y = 28;
        for (const PackItem &it : g.second) {
            auto *b = new QPushButton(it.caption, box);
            b->setObjectName(it.name);
            b->setProperty("tabIndex", it.tabIndex);
            b->setGeometry(10, y, box->width() - 20, 32);
            connect(b, &QPushButton::clicked, this, [this, n = it.name] { emit itemChosen(n); });
            y += 36;
            if (it.name == QLatin1String("cmdDispManu")) {
                auto *note = label(box, QStringLiteral("cmdDummy"),
                                   QStringLiteral("操作マニュアルの表示には『Adobe Acrobat Reader(アドビ アクロバット リーダー)』が必要です。"),
                                   QRect(10, y, box->width() - 20, 34));
                note->setWordWrap(true);
                y += 36;
            }
        }
    }
    auto *exitBox = new QFrame(this);
    exitBox->setObjectName(QStringLiteral("picExit"));
    exitBox->setGeometry(16, height() - 56, 140, 46);
    setColours(exitBox, Qt::white, Qt::black);
    auto *esc = new QPushButton(QStringLiteral("ESC:前画面"), exitBox);
    esc->setObjectName(QStringLiteral("cmdEsc"));
    esc->setGeometry(6, 6, 128, 34);
    connect(esc, &QPushButton::clicked, this, &PackMenuForm::escape);
}

void PackMenuForm::setBackground(int index)
{
    m_background = index < 1 || index > 6 ? 2 : index;
    setProperty("background", m_background);
    paintBackground();
}

void PackMenuForm::paintBackground()
{
    if (m_classic)
        return;
    QPalette p = palette();
    p.setBrush(QPalette::Window, QBrush(menuBackground(m_background, size())));
    setPalette(p);
}

void PackMenuForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    paintBackground();
}

void PackMenuForm::mouseMoveEvent(QMouseEvent *event)
{
    if (QWidget *g = findChild<QWidget *>(QStringLiteral("lblGaide")))
        g->hide();
    QWidget::mouseMoveEvent(event);
}

QWidget *PackMenuForm::item(const QString &name) const { return findChild<QWidget *>(name); }

bool PackMenuForm::eventFilter(QObject *watched, QEvent *event)
{
    const QString name = watched->objectName();
    if (event->type() == QEvent::MouseButtonPress && name.startsWith(QLatin1String("imgN1_"))) {
        emit thumbnailClicked(watched->property("index").toInt());
        return true;
    }
    if (event->type() == QEvent::MouseMove && name.startsWith(QLatin1String("Label1_"))) {
        if (QWidget *g = findChild<QWidget *>(QStringLiteral("lblGaide")))
            g->show();
    }
    return QWidget::eventFilter(watched, event);
}

CollectorNotice::CollectorNotice(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_TAVZM105"));
    setWindowTitle(QStringLiteral("LUMOについて"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(twips(4755), twips(1590));
    auto *l1 = label(this, QStringLiteral("Label1"), collectorRunningNotice(), QRect(0, 4, width(), 26));
    l1->setAlignment(Qt::AlignHCenter);
    l1->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐゴシック"), 16));
    label(this, QStringLiteral("Label2"), QStringLiteral("画面右下のタスクトレイにある"), QRect(8, 34, 190, 18));
    auto *icon = label(this, QStringLiteral("Image1"), QString(), QRect(198, 34, 18, 18));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    label(this, QStringLiteral("Label3"), QStringLiteral("をクリックして画面を表示してください。"), QRect(8, 54, width() - 90, 18));
    auto *ok = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(width() - 76, height() - 32, 68, 26);
    connect(ok, &QPushButton::clicked, this, &QDialog::reject);
}

void CollectorNotice::showEvent(QShowEvent *event)
{
    widgets::centreOnScreen(this);
    tav::SP_PlaceFormOnScreenHalf(this);
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------- the menu

PackMenu::PackMenu(const PackDefinition &pack, std::function<qint16()> collectorRunning)
    : m_pack(pack), m_collectorRunning(std::move(collectorRunning))
{
    running() = this;
}

PackMenu::~PackMenu()
{
    if (m_form)
        delete m_form;
}

PackMenu *currentPackMenu() { return running(); }

QString PackMenu::parameterPath() const { return menuParameterPath(m_pack.code); }

PackMenuForm *PackMenu::makeForm(bool classic)
{
    auto *f = new PackMenuForm(m_pack, classic);
    connect(f, &PackMenuForm::itemChosen, this, [this](const QString &n) { tav::guarded([&] { choose(n); }); });
    connect(f, &PackMenuForm::escape, this, [this] { tav::guarded([&] { exitMenu(); }); });
    connect(f, &PackMenuForm::thumbnailClicked, this, [this, f](int k) {
        tav::guarded([&] {
            if (f->isClassic())
                showPicture();
            else
                setPackMenuBackground(k);
        });
    });
    menuform::loadMenuForm(f, m_pack.code);
    return f;
}

void PackMenu::replaceForm(PackMenuForm *next)
{
    PackMenuForm *old = m_form;
    m_form = next;
    next->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    letEventsRun();
}

void PackMenu::start()
{
    const MenuParameterRecord rec = loadMenuParameters(parameterPath());
    m_lastItem = rec.lastItem;
    m_menuKind = rec.menuKind;
    if (isClassicMenu(m_menuKind)) {
        showClassic();
    } else {
        m_form = makeForm(false);
        setPackMenuBackground(m_menuKind);
        m_form->show();
        letEventsRun();
        SP_MarkLastItemPicture(m_form, m_lastItem);
    }
    testdrive::drive(m_form, m_pack.code);
}

void PackMenu::setPackMenuBackground(int kind)
{
    if (kind == 7) {
        m_menuKind = 7;
        showClassic();
        return;
    }
    if (kind == 0)
        kind = 2;
    if (m_form)
        m_form->setBackground(kind);
    m_menuKind = qint16(kind);
}

void PackMenu::showClassic()
{
    m_menuKind = 7;
    replaceForm(makeForm(true));
    SP_MarkLastItemClassic(m_form, m_lastItem);
}

void PackMenu::showPicture()
{
    m_menuKind = 2;
    PackMenuForm *f = makeForm(false);
    f->setBackground(2);
    replaceForm(f);
    SP_MarkLastItemPicture(m_form, m_lastItem);
}

void PackMenu::choose(const QString &name)
{
    for (const PackItem &it : m_pack.items) {
        if (it.name != name)
            continue;
        if (name == QLatin1String("cmdTAVZA10")) {
            startCollector(name);
        } else if (!it.program.isEmpty()) {
            if (m_form)
                m_form->setEnabled(false);
            m_lastItem = qint16(it.tabIndex);
            launch(it.program);
        } else if (name == QLatin1String("cmdDispManu")) {
            packextras::SP_OpenPackManual(m_form, m_pack.docs);
        } else if (name == QLatin1String("cmdDispMihon")) {
            packextras::SP_OpenPackSample(m_form, m_pack.docs);
        } else if (name == QLatin1String("cmdAboutUs")) {
            packextras::SP_ShowPackAboutBox(m_form, m_pack.docs);
        }
        return;
    }
}

void PackMenu::launch(const QString &programCode)
{
    menuform::launch(m_pack.code, programCode, [this] {
        saveMenuParametersAtLaunch(parameterPath(), {m_lastItem, m_menuKind});
    });
    if (m_form)
        m_form->setEnabled(true);
}

void PackMenu::startCollector(const QString &name)
{
    for (const PackItem &it : m_pack.items)
        if (it.name == name)
            m_lastItem = qint16(it.tabIndex);
    // Asked before anything is started: the new collector sets the flag itself.
    const bool wasRunning = m_collectorRunning && m_collectorRunning() != 0;
    saveMenuParametersAtLaunch(parameterPath(), {m_lastItem, m_menuKind});
    const QString collector = QStringLiteral("TAVZA10");
    tav::SP_RegisterCaller(m_pack.code, collector);
    tav::SP_WriteLaunchToken(m_pack.code);
    tav::SP_TryStartProgram(collector);
    if (wasRunning) {
        auto *notice = new CollectorNotice(m_form);
        notice->setAttribute(Qt::WA_DeleteOnClose);
        m_notice = notice;
        notice->exec();
    }
}

void PackMenu::exitMenu()
{
    menuform::exitToCaller(m_pack.code, [this] { saveMenuKindAtExit(parameterPath(), m_menuKind); });
}

// ------------------------------------------------------ named entry points

namespace {
PackMenu &startPack(const PackDefinition &pack, std::function<qint16()> collectorRunning = {})
{
    auto *m = new PackMenu(pack, std::move(collectorRunning));
    m->setParent(qApp);
    m->start();
    return *m;
}
} // namespace

void StartMailPackMenu(std::function<qint16()> collectorRunning) { startPack(mailPack(), std::move(collectorRunning)); }
void StartExcelPackMenu() { startPack(excelPack()); }
void StartAnalysisMenu() { startPack(analysisPack()); }

void SP_LaunchFromMailPackMenu(const QString &programCode) { running()->launch(programCode); }
void SP_LaunchFromExcelPackMenu(const QString &programCode) { running()->launch(programCode); }
void SP_LaunchFromAnalysisPackMenu(const QString &programCode) { running()->launch(programCode); }
void SP_ExitTAVZM10() { running()->exitMenu(); }
void SP_ExitTAVYM10() { running()->exitMenu(); }
void SP_ExitTAVFM20() { running()->exitMenu(); }

bool SP_OpenMailPackManual(QWidget *menuForm) { return packextras::SP_OpenPackManual(menuForm, mailPack().docs); }
bool SP_OpenExcelPackManual(QWidget *menuForm) { return packextras::SP_OpenPackManual(menuForm, excelPack().docs); }
bool SP_OpenAnalysisPackManual(QWidget *menuForm) { return packextras::SP_OpenPackManual(menuForm, analysisPack().docs); }
bool SP_OpenExcelPackSample(QWidget *menuForm) { return packextras::SP_OpenPackSample(menuForm, excelPack().docs); }
bool SP_OpenAnalysisPackSample(QWidget *menuForm) { return packextras::SP_OpenPackSample(menuForm, analysisPack().docs); }

} // namespace packmenu
