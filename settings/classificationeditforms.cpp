#include "settings/classificationeditforms.h"

#include "common/focus.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/widgets.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace classificationedit {

namespace {
QString fullWidthNumber(int n)
{
    QString s = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    for (QChar &c : s)
        c = QChar(c.unicode() - '0' + 0xff10);
    return s;
}
} // namespace

FRM_TAVS2002::FRM_TAVS2002(std::function<void()> onSave, std::function<void()> onBack,
                           std::function<void()> onOccupation, std::function<void()> onInterest,
                           std::function<void()> onClear)
    : maintlist::Screen(QStringLiteral("FRM_TAVS2002"), QStringLiteral("(TAVS2002) "), QStringLiteral("分類情報の設定"),
                        QSize(widgets::twips(10800), widgets::twips(8400)), false)
{
    addLabel(QStringLiteral("分類名"), QRect(20, 50, 80, 24));
    txtNAM = kit::input(this, QStringLiteral("txtNAM"), 20, QRect(100, 50, 180, 24));
    txtNAM->setProperty("tag", QStringLiteral("1"));
    QWidget *previous = txtNAM;
    for (int col = 0; col < 2; ++col) {
        const int x = 20 + col * 340;
        addLabel(QStringLiteral("項目ID"), QRect(x, 86, 60, 20));
        addLabel(QStringLiteral("項目名称"), QRect(x + 60, 86, 200, 20));
        for (int row = 0; row < 10; ++row) {
            const int j = col * 10 + row; // element j + 1
            const int y = 108 + row * 28;
            addLabel(fullWidthNumber(j + 1), QRect(x + 10, y, 40, 24));
            auto *t = kit::input(this, QStringLiteral("txtBun"), 40, QRect(x + 60, y, 260, 24));
            t->setProperty("index", j + 1);
            t->setProperty("tag", QStringLiteral("2"));
            setTabOrder(previous, t);
            previous = t;
            txtBun[j] = t;
        }
    }
    const int by = height() - 80;
    cmdMiho1 = addButton(QStringLiteral("cmdMiho1"), QStringLiteral("見本設定（職業）"), QRect(300, 48, 130, 28),
                         std::move(onOccupation));
    cmdMiho2 = addButton(QStringLiteral("cmdMiho2"), QStringLiteral("見本設定（興味）"), QRect(436, 48, 130, 28),
                         std::move(onInterest));
    cmdAllClr = addButton(QStringLiteral("cmdAllClr"), QStringLiteral("全てクリア"), QRect(572, 48, 90, 28),
                          std::move(onClear));
    addButton(QStringLiteral("cmdF12"), QStringLiteral("F12:更　新"), QRect(20, by, 120, 36), std::move(onSave));
    addButton(QStringLiteral("cmdEsc"), QStringLiteral("ESC:更新せず前画面へ"), QRect(width() - 230, by, 170, 36),
              std::move(onBack));
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
}

DetailInput FRM_TAVS2002::input() const
{
    DetailInput in;
    in.name = txtNAM->text();
    for (int j = 0; j < ClassificationItems; ++j)
        in.items[j] = txtBun[j]->text();
    return in;
}

void FRM_TAVS2002::fill(const DetailInput &in)
{
    txtNAM->setText(in.name);
    for (int j = 0; j < ClassificationItems; ++j)
        txtBun[j]->setText(in.items[j]);
}

Editor::Editor()
{
    m_list = new maintlist::ListScreen(
        QStringLiteral("FRM_TAVS2001"), QStringLiteral("(TAVS2001) "), QStringLiteral("分類情報の設定"), false, false,
        nullptr, [this] { SP_OpenClassificationItem(); }, [this] { SP_ExitTAVS200(); });
    m_detail = new FRM_TAVS2002([this] { SP_SaveClassificationItem(); }, [this] { backToList(); },
                                              [this] { SP_SetOccupationSample(); },
                                              [this] { SP_SetInterestSample(); },
                                              [this] { SP_ClearClassificationItem(); });
}

void Editor::SP_ClassificationMaintenanceMain()
{
    openList([this] { SP_ListClassificationItems(); });
}

void Editor::SP_ListClassificationItems()
{
    m_table = readTable();
    m_list->setLines(listLines(m_table));
}

void Editor::SP_OpenClassificationItem()
{
    if (SP_LoadClassificationForEdit() == QLatin1String("NG"))
        return;
    toDetail();
}

QString Editor::SP_LoadClassificationForEdit()
{
    m_editing = maintlist::selectedEntry(m_list.data(), notSelectedMessage(),
                                         [](const QString &line) { return numberOfLine(line); });
    if (m_editing == 0)
        return QStringLiteral("NG");
    m_detail->fill(inputFor(m_table.at(m_editing - 1)));
    return QStringLiteral("OK");
}

void Editor::SP_SaveClassificationItem()
{
    const DetailInput in = m_detail->input();
    const bool saved = maintlist::checkAndSave(
        m_detail.data(),
        [&](bool) {
            const Check c = checkInput(in);
            return maintlist::Verdict{c.result, c.message, c.focus};
        },
        [&] {
            const SaveResult r = save(m_table, m_editing, in);
            m_table = r.table;
            m_list->setLines(listLines(m_table));
            return maintlist::Saved{r.status, r.message};
        },
        QString());
    if (saved)
        toList();
}

namespace {
bool confirmed(const QString &question, QWidget *parent)
{
    return msgbox::show(question, msgbox::Icon::Question, msgbox::Buttons::OkCancel, QString(), parent)
        == msgbox::Answer::Ok;
}
} // namespace

void Editor::SP_SetOccupationSample()
{
    if (confirmed(occupationQuestion(), m_detail.data()))
        m_detail->fill(occupationSample());
}

void Editor::SP_SetInterestSample()
{
    if (confirmed(interestQuestion(), m_detail.data()))
        m_detail->fill(interestSample());
}

void Editor::SP_ClearClassificationItem()
{
    if (confirmed(clearQuestion(), m_detail.data()))
        m_detail->fill(DetailInput());
}

void Editor::backToList()
{
    toList();
}

void Editor::SP_ExitTAVS200()
{
    tav::SP_ExitProgram();
}

} // namespace classificationedit
