#include "settings/loginidsforms.h"

#include "common/focus.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace loginids {

namespace {
// IDs and passwords are half-width; the comma and the quote would break the line.
QValidator *halfWidthValidator(QObject *parent)
{
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{21}\\x{23}-\\x{2B}\\x{2D}-\\x{7E}\\x{FF61}-\\x{FF9F}]{0,8}")), parent);
}
} // namespace

FRM_TAVS1002::FRM_TAVS1002(std::function<void()> onSave, std::function<void()> onBack)
    : maintlist::Screen(QStringLiteral("FRM_TAVS1002"), QStringLiteral("(TAVS1002) "), QStringLiteral("ＩＤの追加"),
                        QSize(widgets::twips(9600), widgets::twips(6000)), true)
{
    int y = 60;
    addLabel(QStringLiteral("ＩＤ(半角8桁以内）"), QRect(20, y, 200, 24));
    txtID = kit::input(this, QStringLiteral("txtID"), 0, QRect(230, y, 110, 24));
    txtID->setValidator(halfWidthValidator(txtID));
    txtID->setProperty("tag", QStringLiteral("1"));
    lblGaide = addLabel(maintlist::deleteHint(), QRect(350, y, 260, 24), QStringLiteral("lblGaide"));
    y += 40;
    addLabel(QStringLiteral("パスワード(半角8桁以内）"), QRect(20, y, 200, 24));
    txtPS = kit::input(this, QStringLiteral("txtPS"), 0, QRect(230, y, 110, 24));
    txtPS->setValidator(halfWidthValidator(txtPS));
    txtPS->setEchoMode(QLineEdit::Password);
    txtPS->setProperty("tag", QStringLiteral("2"));
    y += 40;
    addLabel(QStringLiteral("権限"), QRect(20, y, 200, 24));
    chkKn = kit::check(this, QStringLiteral("chkKn"), QStringLiteral("保守可能"), QRect(230, y, 150, 24));
    chkKn->setProperty("tag", QStringLiteral("3"));
    y += 40;
    addLabel(QStringLiteral("メモ"), QRect(20, y, 200, 24));
    // The memo takes 255 characters, whatever their width.
    txtMM = kit::input(this, QStringLiteral("txtMM"), 0, QRect(230, y, width() - 250, 24));
    txtMM->setMaxLength(maintlist::MemoMaxChars);
    txtMM->setProperty("tag", QStringLiteral("4"));
    const int by = height() - 80;
    addButton(QStringLiteral("cmdF12"), QStringLiteral("F12:更　新"), QRect(20, by, 120, 36), std::move(onSave));
    addButton(QStringLiteral("cmdEsc"), QStringLiteral("ESC:更新せず前画面へ"), QRect(width() - 230, by, 170, 36),
              std::move(onBack));
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    setTabOrder(txtID, txtPS);
    setTabOrder(txtPS, chkKn);
    setTabOrder(chkKn, txtMM);
}

DetailInput FRM_TAVS1002::input() const
{
    return {txtID->text(), txtPS->text(), chkKn->isChecked(), txtMM->text()};
}

void FRM_TAVS1002::fill(const DetailInput &in)
{
    txtID->setText(in.id);
    txtPS->clear();
    chkKn->setChecked(in.maintenance);
    txtMM->setText(in.memo);
}

Editor::Editor()
{
    m_list = new maintlist::ListScreen(
        QStringLiteral("FRM_TAVS1001"), QStringLiteral("(TAVS1001) "), QStringLiteral("ＩＤの登録修正"), true, true,
        [this] { SP_ShowAddIdForm(); }, [this] { SP_ShowEditIdForm(); }, [this] { SP_ExitTAVS100(); });
    m_detail = new FRM_TAVS1002([this] { SP_SaveLoginId(); }, [this] { backToList(); });
}

void Editor::SP_LoginIdMaintenanceMain()
{
    openList([this] { SP_ListLoginIds(); });
}

void Editor::SP_ListLoginIds()
{
    m_table.entries = SP_ReadUserFile();
    m_list->setLines(listLines(m_table.entries));
}

void Editor::SP_ShowAddIdForm()
{
    m_detail->lblTitle->setText(QStringLiteral("ＩＤの追加"));
    m_detail->lblGaide->hide();
    m_detail->fill(DetailInput());
    m_table.mode = QStringLiteral("ADD");
    toDetail();
}

void Editor::SP_ShowEditIdForm()
{
    m_detail->lblTitle->setText(QStringLiteral("ＩＤの修正"));
    m_detail->lblGaide->show();
    if (SP_LoadLoginIdForEdit() == QLatin1String("NG"))
        return;
    m_table.mode = QStringLiteral("UPD");
    toDetail();
}

QString Editor::SP_LoadLoginIdForEdit()
{
    m_table.selected = maintlist::selectedEntry(
        m_list.data(), maintlist::notSelectedMessage(QStringLiteral("該当IDをクリックしてから")),
        [this](const QString &line) { return SP_FindUserId(keyOfLine(line), m_table.entries); });
    if (m_table.selected == 0)
        return QStringLiteral("NG");
    m_detail->fill(inputFor(m_table.entries.at(m_table.selected - 1)));
    return QStringLiteral("OK");
}

void Editor::SP_SaveLoginId()
{
    const DetailInput in = m_detail->input();
    const bool saved = maintlist::checkAndSave(
        m_detail.data(),
        [&](bool confirmed) {
            const Check c = checkInput(m_table, in, confirmed);
            return maintlist::Verdict{c.result, c.message, c.focus};
        },
        [&] {
            const SaveResult r = save(m_table, in);
            m_table.entries = r.entries;
            m_list->setLines(listLines(m_table.entries));
            return maintlist::Saved{r.status, r.message};
        },
        QStringLiteral("txtID"));
    if (!saved)
        return;
    m_detail->txtPS->clear(); // a typed password does not stay on the screen
    toList();
}

void Editor::backToList()
{
    m_detail->txtPS->clear();
    toList();
}

void Editor::SP_ExitTAVS100()
{
    tav::SP_ExitProgram();
}

} // namespace loginids
