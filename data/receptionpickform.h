#pragma once
// The reception-number list window FRM_TAVA0107 and the address button of the
// customer edit screen (cmdMgt beside txtMgt and txtEmaAdr).
#include "data/receptionpick.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace receptionpick {

// Set to 1 whenever an address is taken from the reception-number file; the
// customer screen sets it to 0 when it opens the edit screen and reads it when
// it saves the customer (ReceptionTakenFlag).
extern int ReceptionTakenFlag;

class ListWindow : public QDialog {
    Q_OBJECT
public:
    explicit ListWindow(QWidget *parent = nullptr);

    void setSettings(const CollectionSettings &s) { m_settings = s; }
    void display(int which); // cmdDisp1 ... cmdDisp3
    void takeChosen();       // double click on List1
    void escape();           // cmdESC

    // Where a taken line goes: the edit form's txtMgt and txtEmaAdr.
    QWidget *editForm = nullptr;
    QString pickResult = QStringLiteral("CAN"); // ReceptionPickResult

    QLabel *lblMGT, *lblNiyo;
    QListWidget *List1;
    QPushButton *cmdDisp1, *cmdDisp2, *cmdDisp3, *cmdESC;

    void reject() override { escape(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    CollectionSettings m_settings;
    bool m_placed = false;
};

// The window of the program run (made at first use, hidden afterwards).
ListWindow *listWindow();

// The address button: takes the address by the number in txtMgt, or opens the list.
void takeAddressByReceptionNumber(QWidget *editForm, const CollectionSettings &s);

} // namespace receptionpick

// The same with the collection settings of the mail pack settings record.
void SP_TakeAddressByReceptionNumber(QWidget *editForm);
