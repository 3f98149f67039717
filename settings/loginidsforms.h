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

class Editor : public maintlist::Screens<FRM_TAVS1002> {
public:
    Editor();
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
    Table m_table;
};

} // namespace loginids
