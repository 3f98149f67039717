#pragma once
// TAVS900, the label-sheet size editor: list screen FRM_TAVS9001 and detail
// screen FRM_TAVS9002 over settings/labelsheetedit.h.
#include "settings/labelsheetedit.h"
#include "settings/loginidspattern.h"

#include <QPointer>

namespace widgets {
class MaskedText;
}

namespace labelsheetedit {

class FRM_TAVS9002 : public maintlist::Screen {
    Q_OBJECT
public:
    FRM_TAVS9002(std::function<void()> onSave, std::function<void()> onBack);
    widgets::MaskedText *txtID;
    widgets::MaskedText *txtMM;
    widgets::MaskedText *txtPrmA;
    widgets::MaskedText *txtPrmB;
    widgets::MaskedText *txtPrmC;
    widgets::MaskedText *txtPrmD;
    widgets::MaskedText *txtPrmE;
    widgets::MaskedText *txtPrmT;
    widgets::MaskedText *txtPrmY;
    QLabel *lblGaide;
    QLabel *Image1;
    LabelSheetDefinition input() const;
    void fill(const LabelSheetDefinition &in);
};

class Editor : public maintlist::Screens<FRM_TAVS9002> {
public:
    Editor();
    const Table &table() const { return m_table; }

    void SP_LabelSizeMaintenanceMain();
    void SP_ListLabelSizes();
    void SP_NewLabelSize();
    void SP_EditLabelSize();
    QString SP_LoadLabelSizeForEdit();
    void SP_SaveLabelSize();
    void SP_BackToLabelSizeList();
    [[noreturn]] void SP_ExitTAVS900();

private:
    Table m_table;
};

} // namespace labelsheetedit
