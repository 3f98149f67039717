#include "settings/loginidsforms.h"

#include "common/focus.h"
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
    txtID = new widgets::MaskedText(this);
    txtID->setObjectName(QStringLiteral("txtID"));
    txtID->setGeometry(230, y, 110, 24);
    txtID->setValidator(halfWidthValidator(txtID));
    txtID->setProperty("tag", QStringLiteral("1"));
    lblGaide = addLabel(maintlist::deleteHint(), QRect(350, y, 260, 24), QStringLiteral("lblGaide"));
    y += 40;
    addLabel(QStringLiteral("パスワード(半角8桁以内）"), QRect(20, y, 200, 24));
    txtPS = new widgets::MaskedText(this);
    txtPS->setObjectName(QStringLiteral("txtPS"));
    txtPS->setGeometry(230, y, 110, 24);
    txtPS->setValidator(halfWidthValidator(txtPS));
    txtPS->setEchoMode(QLineEdit::Password);
    txtPS->setProperty("tag", QStringLiteral("2"));
    y += 40;
    addLabel(QStringLiteral("権限"), QRect(20, y, 200, 24));
    chkKn = new QCheckBox(QStringLiteral("保守可能"), this);
    chkKn->setObjectName(QStringLiteral("chkKn"));
    chkKn->setGeometry(230, y, 150, 24);
    chkKn->setProperty("tag", QStringLiteral("3"));
    y += 40;
    addLabel(QStringLiteral("メモ"), QRect(20, y, 200, 24));
    txtMM = new widgets::MaskedText(this);
    txtMM->setObjectName(QStringLiteral("txtMM"));
    txtMM->setGeometry(230, y, width() - 250, 24);
    txtMM->setMaxBytes(255);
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

Editor::~Editor()
{
    delete m_detail.data();
    delete m_list.data();
}

void Editor::SP_LoginIdMaintenanceMain()
{
    maintlist::openListScreen(m_list.data(), m_detail.data(), [this] { SP_ListLoginIds(); });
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
    maintlist::switchScreen(m_list.data(), m_detail.data());
}

void Editor::SP_ShowEditIdForm()
{
    m_detail->lblTitle->setText(QStringLiteral("ＩＤの修正"));
    m_detail->lblGaide->show();
    if (SP_LoadLoginIdForEdit() == QLatin1String("NG"))
        return;
    m_table.mode = QStringLiteral("UPD");
    maintlist::switchScreen(m_list.data(), m_detail.data());
}

QString Editor::SP_LoadLoginIdForEdit()
{
    const QString line = m_list->selectedLine();
    if (line.isEmpty()) {
        msgbox::show(maintlist::notSelectedMessage(QStringLiteral("該当IDをクリックしてから")), msgbox::Icon::None,
                     msgbox::Buttons::Ok, QString(), m_list.data());
        return QStringLiteral("NG");
    }
    m_table.selected = SP_FindUserId(keyOfLine(line), m_table.entries);
    if (m_table.selected == 0)
        return QStringLiteral("NG");
    m_detail->fill(inputFor(m_table.entries.at(m_table.selected - 1)));
    return QStringLiteral("OK");
}

void Editor::SP_SaveLoginId()
{
    const DetailInput in = m_detail->input();
    Check c = checkInput(m_table, in);
    if (c.result == QLatin1String("ASK")) {
        const auto answer = msgbox::show(c.message, msgbox::Icon::None, msgbox::Buttons::OkCancel, QString(),
                                         m_detail.data());
        c = answer == msgbox::Answer::Ok ? checkInput(m_table, in, true)
                                         : Check{QStringLiteral("NG"), QString(), QStringLiteral("txtID")};
    } else if (c.result != QLatin1String("OK")) {
        msgbox::show(c.message, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_detail.data());
    }
    if (c.result != QLatin1String("OK")) {
        SP_FocusNamedControl(m_detail.data(), c.focus);
        return;
    }
    const SaveResult r = save(m_table, in);
    if (r.status != QLatin1String("OK")) {
        // The file kept its former contents; the input stays for another try.
        m_table.entries = r.entries;
        m_list->setLines(listLines(m_table.entries));
        msgbox::show(r.message, msgbox::Icon::Exclamation, msgbox::Buttons::Ok, QString(), m_detail.data());
        SP_FocusNamedControl(m_detail.data(), QStringLiteral("txtID"));
        return;
    }
    m_table.entries = r.entries;
    m_list->setLines(listLines(m_table.entries));
    m_detail->txtPS->clear(); // a typed password does not stay on the screen
    maintlist::switchScreen(m_detail.data(), m_list.data());
}

void Editor::backToList()
{
    m_detail->txtPS->clear();
    maintlist::switchScreen(m_detail.data(), m_list.data());
}

void Editor::SP_ExitTAVS100()
{
    tav::SP_ExitProgram();
}

} // namespace loginids
