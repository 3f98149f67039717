#pragma once
// TAVS200, the classification editor: list screen FRM_TAVS2001 (four lines)
// and detail screen FRM_TAVS2002 over settings/classificationedit.h.
#include "settings/classificationedit.h"
#include "settings/loginidspattern.h"

#include <array>
#include <QPointer>

namespace widgets {
class MaskedText;
}

namespace classificationedit {

class FRM_TAVS2002 : public maintlist::Screen {
    Q_OBJECT
public:
    FRM_TAVS2002(std::function<void()> onSave, std::function<void()> onBack, std::function<void()> onOccupation,
                 std::function<void()> onInterest, std::function<void()> onClear);
    widgets::MaskedText *txtNAM;
    std::array<widgets::MaskedText *, ClassificationItems> txtBun; // elements 1 to 20
    QPushButton *cmdMiho1;
    QPushButton *cmdMiho2;
    QPushButton *cmdAllClr;
    DetailInput input() const;
    void fill(const DetailInput &in);
};

class Editor : public maintlist::Screens<FRM_TAVS2002> {
public:
    Editor();
    const ClassificationTable &table() const { return m_table; }
    int editing() const { return m_editing; }

    void SP_ClassificationMaintenanceMain();
    void SP_ListClassificationItems();
    void SP_OpenClassificationItem();
    QString SP_LoadClassificationForEdit();
    void SP_SaveClassificationItem();
    void SP_SetOccupationSample();
    void SP_SetInterestSample();
    void SP_ClearClassificationItem();
    void backToList();
    [[noreturn]] void SP_ExitTAVS200();

private:
    ClassificationTable m_table;
    int m_editing = 0;
};

} // namespace classificationedit
