#pragma once
// The customer editor TAVA010: the number screen FRM_TAVA0101, on which a
// member number is chosen and an action started by a function key, and the
// edit screen FRM_TAVA0102, on which one customer is registered, changed or
// deleted.
#include "customers/customerlogic.h"
#include "data/classification.h"

#include <QHash>
#include <QWidget>
#include <memory>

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
    QWidget *picDEL, *picRUN, *picHELP1, *picHelpHan, *picHelp2, *picBun, *pnlOUT, *pnlDEBUG;
    QLabel *lblOUT, *lbl1KhSeib, *lbl2KhSeib, *lbl1EmaOsr, *lbl2EmaOsr, *lbl3EmaOsr, *lbl1EmaSbt, *lbl2EmaSbt,
        *lbl3EmaSbt, *lbl1DmmOsr, *lbl2DmmOsr;
    QPushButton *cmdF2, *cmdF3, *cmdF10, *cmdF12, *cmdESC, *cmdMgt, *cmdHelP_K, *cmdBigPO, *cmdBigDM, *cmdBigML;

    // The 27 inputs that follow the mode, in the order they are set.
    QList<QWidget *> modeInputs() const;
    // The input method reported the reading of text converted in the kanji name.
    void takeNameReading(const QString &reading);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setUpInputs();
    CustomerEditor *m_editor;
    bool m_placed = false;
    QHash<QWidget *, QWidget *> m_help;
    QHash<QWidget *, std::pair<widgets::MaskedText *, QString>> m_options;
    QString m_pendingReading;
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
    void showPointHistoryWindow();                // cmdBigPO
    void showDmHistoryWindow();                   // cmdBigDM
    void showMailHistoryWindow();                 // cmdBigML
    void showMobileDomainHelp();                  // cmdHelP_K
    QWidget *historyWindow(int which) const;      // 0 points, 1 DM, 2 mail; null before the first click
    QWidget *domainHelpWindow() const;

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
    CustomerRecord m_shown; // the screen's collected values when it was opened
    QWidget *m_history[3] = {nullptr, nullptr, nullptr};
    QWidget *m_domainHelp = nullptr;
};

// The program: its start routine (TAVA010's start function for tav::runProgram).
void SP_SetUpCustomerEditor();

} // namespace customers
