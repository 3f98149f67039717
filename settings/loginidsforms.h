#pragma once
// TAVS100, the login-ID editor: list screen FRM_TAVS1001 and detail screen
// FRM_TAVS1002 over the logic of settings/loginids.h.
#include "settings/loginids.h"
#include "settings/loginidspattern.h"

#include <QPointer>

class QCheckBox;

namespace widgets {
class MaskedText;
}

namespace loginids {

class FRM_TAVS1002 : public maintlist::Screen {
    Q_OBJECT
public:
    FRM_TAVS1002(std::function<void()> onSave, std::function<void()> onBack);
    widgets::MaskedText *txtID;
    widgets::MaskedText *txtPS;
    QCheckBox *chkKn;
    widgets::MaskedText *txtMM;
    QLabel *lblGaide;
    DetailInput input() const;
    void fill(const DetailInput &in);
};

class Editor {
public:
    Editor();
    ~Editor();
    maintlist::ListScreen *list() const { return m_list.data(); }
    FRM_TAVS1002 *detail() const { return m_detail.data(); }
    const Table &table() const { return m_table; }

    void SP_LoginIdMaintenanceMain(); // shows the list
    void SP_ListLoginIds();
    void SP_ShowAddIdForm();
    void SP_ShowEditIdForm();
    QString SP_LoadLoginIdForEdit();
    void SP_SaveLoginId();
    void backToList();
    [[noreturn]] void SP_ExitTAVS100();

private:
    QPointer<maintlist::ListScreen> m_list; // the frame may release the windows at the end
    QPointer<FRM_TAVS1002> m_detail; // the frame may release the windows at the end
    Table m_table;
};

} // namespace loginids
