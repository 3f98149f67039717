#include "settings/labelsheeteditforms.h"

#include "common/focus.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/widgets.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace labelsheetedit {

namespace {

// The example sheet: A4 with two columns of six labels and the measures A to E.
QPixmap sheetPicture()
{
    QPixmap pm(220, 300);
    pm.fill(Qt::white);
    QPainter p(&pm);
    const double k = 0.9; // pixels per millimetre
    const QPointF o(15, 12);
    p.setPen(Qt::black);
    p.drawRect(QRectF(o, QSizeF(210 * k, 297 * k)));
    p.setPen(Qt::darkGray);
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 6; ++row)
            p.drawRect(QRectF(o.x() + (20.3 + col * (83.8 + 3.8)) * k, o.y() + (20.3 + row * 42.3) * k, 83.8 * k,
                              42.3 * k));
    p.setPen(Qt::red);
    QFont f = p.font();
    f.setPointSize(8);
    p.setFont(f);
    p.drawText(QPointF(o.x() + 2, o.y() + 12), QStringLiteral("A 20.3"));
    p.drawText(QPointF(o.x() + 60 * k, o.y() + 18 * k), QStringLiteral("B 83.8"));
    p.drawText(QPointF(o.x() + 22 * k, o.y() + 45 * k), QStringLiteral("C 42.3"));
    p.drawText(QPointF(o.x() + 96 * k, o.y() + 90 * k), QStringLiteral("D 3.8"));
    p.drawText(QPointF(o.x() + 1, o.y() + 120 * k), QStringLiteral("E 20.3"));
    p.drawText(QPointF(o.x() + 40 * k, o.y() + 292 * k), QStringLiteral("縦 6  横 2"));
    return pm;
}

} // namespace

FRM_TAVS9002::FRM_TAVS9002(std::function<void()> onSave, std::function<void()> onBack)
    : maintlist::Screen(QStringLiteral("FRM_TAVS9002"), QStringLiteral("(TAVS9002) "),
                        QStringLiteral("タックシールサイズＩＤの追加"), QSize(widgets::twips(10800), widgets::twips(7200)),
                        true)
{
    struct Row {
        widgets::MaskedText **field;
        const char *name;
        QString label;
        int maxBytes; // 0: the memo, counted in characters
        QString note;
    };
    const Row rows[] = {
        {&txtID, "txtID", QStringLiteral("ＩＤ"), 4, QString()},
        {&txtMM, "txtMM", QStringLiteral("名称"), 0, QString()},
        {&txtPrmA, "txtPrmA", QStringLiteral("Ａ："), 8, QString()},
        {&txtPrmB, "txtPrmB", QStringLiteral("Ｂ："), 8, QString()},
        {&txtPrmC, "txtPrmC", QStringLiteral("Ｃ："), 8, QString()},
        {&txtPrmD, "txtPrmD", QStringLiteral("Ｄ："), 8, QString()},
        {&txtPrmE, "txtPrmE", QStringLiteral("Ｅ："), 8, QString()},
        {&txtPrmT, "txtPrmT", QStringLiteral("縦："), 8, QStringLiteral("６以内")},
        {&txtPrmY, "txtPrmY", QStringLiteral("横："), 8, QStringLiteral("２以内")},
    };
    int y = 56;
    QWidget *previous = nullptr;
    int tag = 1;
    for (const Row &r : rows) {
        addLabel(r.label, QRect(20, y, 60, 24));
        auto *t = kit::input(this, QString::fromLatin1(r.name), r.maxBytes, QRect(84, y, r.maxBytes == 0 ? 300 : 90, 24));
        if (r.maxBytes == 0)
            t->setMaxLength(maintlist::MemoMaxChars);
        t->setProperty("tag", QString::number(tag++));
        if (!r.note.isEmpty())
            addLabel(r.note, QRect(180, y, 80, 24));
        if (previous)
            setTabOrder(previous, t);
        previous = t;
        *r.field = t;
        y += 34;
    }
    lblGaide = addLabel(maintlist::deleteHint(), QRect(180, 56, 220, 24), QStringLiteral("lblGaide"));
    Image1 = addLabel(QString(), QRect(width() - 250, 50, 220, 300), QStringLiteral("Image1"));
    Image1->setPixmap(sheetPicture());
    const int by = height() - 80;
    addButton(QStringLiteral("cmdF12"), QStringLiteral("F12:更　新"), QRect(20, by, 120, 36), std::move(onSave));
    addButton(QStringLiteral("cmdEsc"), QStringLiteral("ESC:更新せず前画面へ"), QRect(width() - 300, by, 170, 36),
              std::move(onBack));
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
}

LabelSheetDefinition FRM_TAVS9002::input() const
{
    LabelSheetDefinition d;
    d.id = txtID->text();
    d.name = txtMM->text();
    d.a = txtPrmA->text();
    d.b = txtPrmB->text();
    d.c = txtPrmC->text();
    d.d = txtPrmD->text();
    d.e = txtPrmE->text();
    d.across = txtPrmY->text();
    d.down = txtPrmT->text();
    return d;
}

void FRM_TAVS9002::fill(const LabelSheetDefinition &d)
{
    txtID->setText(d.id);
    txtMM->setText(d.name);
    txtPrmA->setText(d.a);
    txtPrmB->setText(d.b);
    txtPrmC->setText(d.c);
    txtPrmD->setText(d.d);
    txtPrmE->setText(d.e);
    txtPrmY->setText(d.across);
    txtPrmT->setText(d.down);
}

Editor::Editor()
{
    m_list = new maintlist::ListScreen(
        QStringLiteral("FRM_TAVS9001"), QStringLiteral("(TAVS9001) "), QStringLiteral("タックシールサイズの設定"), true,
        true, [this] { SP_NewLabelSize(); }, [this] { SP_EditLabelSize(); }, [this] { SP_ExitTAVS900(); });
    m_detail = new FRM_TAVS9002([this] { SP_SaveLabelSize(); }, [this] { SP_BackToLabelSizeList(); });
}

void Editor::SP_LabelSizeMaintenanceMain()
{
    openList([this] { SP_ListLabelSizes(); });
}

void Editor::SP_ListLabelSizes()
{
    m_table.sheets = SP_ReadLabelSheetFile();
    m_list->setLines(listLines(m_table.sheets));
}

void Editor::SP_NewLabelSize()
{
    m_detail->lblTitle->setText(QStringLiteral("タックシールサイズＩＤの追加"));
    m_detail->lblGaide->hide();
    m_detail->fill(newInput());
    m_table.mode = QStringLiteral("ADD");
    toDetail();
}

void Editor::SP_EditLabelSize()
{
    m_detail->lblTitle->setText(QStringLiteral("タックシールサイズＩＤの修正"));
    m_detail->lblGaide->show();
    if (SP_LoadLabelSizeForEdit() == QLatin1String("NG"))
        return;
    m_table.mode = QStringLiteral("UPD");
    toDetail();
}

QString Editor::SP_LoadLabelSizeForEdit()
{
    m_table.selected = maintlist::selectedEntry(
        m_list.data(), maintlist::notSelectedMessage(QStringLiteral("該当IDをクリックしてから")),
        [this](const QString &line) { return SP_FindLabelSheet(keyOfLine(line), m_table.sheets); });
    if (m_table.selected == 0)
        return QStringLiteral("NG");
    m_detail->fill(m_table.sheets.at(m_table.selected - 1));
    return QStringLiteral("OK");
}

void Editor::SP_SaveLabelSize()
{
    const LabelSheetDefinition in = m_detail->input();
    const bool saved = maintlist::checkAndSave(
        m_detail.data(),
        [&](bool confirmed) {
            const Check c = checkInput(m_table, in, confirmed);
            return maintlist::Verdict{c.result, c.message, c.focus, c.critical};
        },
        [&] {
            const SaveResult r = save(m_table, in);
            m_table.sheets = r.sheets;
            m_list->setLines(listLines(m_table.sheets));
            return maintlist::Saved{r.status, r.message};
        },
        QStringLiteral("txtID"));
    if (saved)
        toList();
}

void Editor::SP_BackToLabelSizeList()
{
    toList();
}

void Editor::SP_ExitTAVS900()
{
    tav::SP_ExitProgram();
}

} // namespace labelsheetedit
