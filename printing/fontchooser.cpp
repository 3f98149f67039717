#include "printing/fontchooser.h"

#include "common/msgbox.h"
#include "common/widgets.h"
#include "printing/printersettings.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace printing {

QString FontChoiceStatus;

namespace {
std::function<QStringList()> &fontSource()
{
    static std::function<QStringList()> s;
    return s;
}
std::function<QStringList()> &japaneseSource()
{
    static std::function<QStringList()> s;
    return s;
}
std::function<void(FRM_FontGet &)> &fontRunner()
{
    static std::function<void(FRM_FontGet &)> r;
    return r;
}
const QString &plainCharacters()
{
    static const QString s = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890 ");
    return s;
}
} // namespace

QStringList offeredFontNames(const QStringList &printerFonts, const QStringList &japaneseFonts)
{
    QStringList out;
    for (const QString &name : printerFonts) {
        if (name.isEmpty() || QStringLiteral("@$&%").contains(name.at(0)))
            continue;
        if (japaneseFonts.contains(name)) {
            out << name;
            continue;
        }
        for (const QChar c : name) {
            if (!plainCharacters().contains(c.toUpper())) {
                out << name;
                break;
            }
        }
    }
    return out;
}

QStringList printerFontNames()
{
    if (fontSource())
        return fontSource()();
    // A CUPS printer prints with the fonts of the desktop.
    return QFontDatabase::families();
}

QStringList japaneseFontNames()
{
    if (fontSource())
        return japaneseSource() ? japaneseSource()() : QStringList();
    // The fonts that cover Japanese, whatever language their names are given in.
    return QFontDatabase::families(QFontDatabase::Japanese);
}

void setPrinterFontSource(std::function<QStringList()> source, std::function<QStringList()> japanese)
{
    fontSource() = std::move(source);
    japaneseSource() = std::move(japanese);
}
void setFontChooserRunner(std::function<void(FRM_FontGet &)> runner) { fontRunner() = std::move(runner); }

FRM_FontGet::FRM_FontGet(QWidget *parent) : QDialog(parent)
{
    using widgets::twips;
    setObjectName(QStringLiteral("FRM_FontGet"));
    setWindowTitle(QStringLiteral("フォントの選択"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(twips(5400), twips(5400));
    lbl1 = new QLabel(QStringLiteral("指定したいフォントをクリックして、選択ボタンを押してください"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setWordWrap(true);
    lbl1->setGeometry(twips(120), twips(90), twips(5160), twips(480));
    list1 = new QListWidget(this);
    list1->setObjectName(QStringLiteral("list1"));
    list1->setSortingEnabled(true);
    list1->setGeometry(twips(120), twips(600), twips(5160), twips(3960));
    picExit = new QWidget(this);
    picExit->setObjectName(QStringLiteral("picExit"));
    picExit->setGeometry(0, twips(4680), twips(5400), twips(720));
    cmdSen = new QPushButton(QStringLiteral("F12:選択"), picExit);
    cmdSen->setObjectName(QStringLiteral("cmdSen"));
    cmdSen->setGeometry(twips(120), twips(120), twips(2400), twips(450));
    cmdCan = new QPushButton(QStringLiteral("ESC:キャンセル"), picExit);
    cmdCan->setObjectName(QStringLiteral("cmdCan"));
    cmdCan->setGeometry(twips(2880), twips(120), twips(2400), twips(450));
    for (QPushButton *b : {cmdSen, cmdCan})
        b->setAutoDefault(false);

    auto choose = [this] {
        QListWidgetItem *item = list1->currentItem();
        if (!item || !item->isSelected()) {
            msgbox::show(noFontMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
            return;
        }
        FontChoiceStatus = QStringLiteral("SEN");
        hide();
    };
    connect(cmdSen, &QPushButton::clicked, this, choose);
    connect(list1, &QListWidget::itemDoubleClicked, this, choose);
    connect(cmdCan, &QPushButton::clicked, this, [this] {
        FontChoiceStatus = QStringLiteral("CAN");
        hide();
    });
    // The captions name the keys, so the keys press the buttons.
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdSen);
    keys->bind(Qt::Key_Escape, cmdCan);
    widgets::placeFormOnLoad(this, false);
}

void FRM_FontGet::reject() { cmdCan->click(); }

QString SP_ChooseFont(const QString &currentFont, QWidget *parent)
{
    FRM_FontGet dlg(parent);
    dlg.list1->clear();
    dlg.list1->addItems(offeredFontNames(printerFontNames(), japaneseFontNames()));
    for (int i = 0; i < dlg.list1->count(); ++i) {
        if (dlg.list1->item(i)->text() == currentFont) {
            dlg.list1->setCurrentRow(i);
            break;
        }
    }
    if (fontRunner())
        fontRunner()(dlg);
    else
        dlg.exec();
    if (FontChoiceStatus == QLatin1String("SEN")) {
        QListWidgetItem *item = dlg.list1->currentItem();
        if (item && item->isSelected())
            return item->text();
    }
    // Cancelled (or closed otherwise): the font in use stays.
    return currentFont;
}

} // namespace printing
