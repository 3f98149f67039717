#pragma once
// The customer editor TAVA010: the number screen FRM_TAVA0101, on which a
// member number is chosen and an action started by a function key, and the
// edit screen FRM_TAVA0102, on which one customer is registered, changed or
// deleted.
#include "customers/customerlogic.h"
#include "data/classification.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
namespace widgets {
class MaskedText;
class DateEntry;
}

namespace customers {

class CustomerEditor;

class NumberScreen : public QWidget {
    Q_OBJECT
public:
    explicit NumberScreen(CustomerEditor *editor);
    widgets::MaskedText *txtKaiBan, *txtYoku, *txtJyunb;
    QLabel *lblFrmmemo, *lbl1Jyunb, *lbl2Jyunb, *lbl3Jyunb, *lblOUT;
    QWidget *picYoku, *picHELP1, *pnlOUT, *pnlDEBUG;
    QPushButton *cmdF2, *cmdF4, *cmdF7, *cmdF8, *cmdF9, *cmdF10, *cmdF11, *cmdF12, *cmdESC;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    CustomerEditor *m_editor;
    bool m_placed = false;
};

class EditScreen : public QWidget {
    Q_OBJECT
public:
    explicit EditScreen(CustomerEditor *editor);
    QLabel *lblKaiBaN, *lblKubun, *lblMGT;
    QLabel *lblZok[4];
    QComboBox *cmbZok[4];
    widgets::DateEntry *imdKhSraB, *imdSakSfb, *imdSakDmH, *imdSakHby;
    widgets::MaskedText *txtMisBan, *txtKikBan, *txtKhNamZ, *txtKhNamH, *txtKhSeib, *txtKhBart_gg, *txtKhBart_yy,
        *txtKhBart_mm, *txtKhBart_dd, *txtKhNenS, *txtKhZIP1, *txtKhZIP2, *txtKhADD1, *txtKhADD2, *txtKhADD3,
        *txtKhTEL1, *txtKhTEL2, *txtKhMemo, *txtEmaOsr, *txtEmaAdr, *txtEmaSbt, *txtSakEka, *txtDmmOsr, *txtSakDmk,
        *txtSakRgk, *txtSakHb1, *txtSakHb2, *txtSakGak, *txtSakRik, *txtSakRak, *txtSakPoG, *txtSakPoL, *txtSakPoZ,
        *txtSakPoK, *txtMgt;
    QListWidget *lstDM, *lstML, *lstPo;
    QWidget *picDEL, *picRUN;
    QPushButton *cmdF2, *cmdF3, *cmdF10, *cmdF12, *cmdESC, *cmdMgt;

protected:
    void showEvent(QShowEvent *event) override;

private:
    CustomerEditor *m_editor;
    bool m_placed = false;
};

class CustomerEditor : public QObject {
    Q_OBJECT
public:
    // shopPrefixed: terminal kind 2 with member-number mode 1.
    explicit CustomerEditor(bool shopPrefixed = false, QObject *parent = nullptr);
    ~CustomerEditor() override;

    NumberScreen *number() const { return m_number; }
    EditScreen *edit() const { return m_edit; }
    QString mode() const { return m_mode; } // CustomerEditMode
    const CustomerRecord &record() const { return m_record; }

    void setClassifications(const ClassificationTable &table);
    void loadSettings();  // SP_LoadCustomerEditorSettings
    void saveSettings();  // SP_SaveCustomerEditorSettings
    void showNumberScreen();

    // Number screen.
    void normaliseNumber(); // leaving txtKaiBan
    QString checkCustomerNumber(const QString &secondLine); // SP_CheckCustomerNumber
    void selectByList();     // F2
    void showPrevious();     // F4
    void showNext();         // F9
    void startDelete();      // F10
    void startNew();         // F11
    void startModify();      // F12
    void exitEditor();       // Esc
    void previewCard();      // F7
    void printCard();        // F8

    // Edit screen.
    void showCustomer(const CustomerRecord &rec); // SP_ShowCustomer
    void clearScreen();                           // SP_ClearCustomerScreen
    CustomerRecord screenToRecord() const;        // SP_ScreenToCustomerRecord
    void applyMode();                             // SP_ApplyEditScreenMode
    QString validateInput();                      // SP_ValidateCustomerInput
    void saveCustomer();                          // F12
    void deleteCustomer();                        // F10
    void fillAddress(const QString &mode);        // F2 "", F3 "SET"
    void confirmLeave();                          // Esc
    void takeReceptionAddress();                  // cmdMgt

private:
    void stepAround(bool next);
    void openEdit(const QString &mode);
    void backToNumberScreen();
    void startCardPrint(const QString &device);
    NumberScreen *m_number;
    EditScreen *m_edit;
    bool m_shopPrefixed;
    QString m_mode;
    CustomerRecord m_record;
};

// The program: its start routine (TAVA010's start function for tav::runProgram).
void SP_SetUpCustomerEditor();

} // namespace customers
