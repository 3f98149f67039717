#pragma once
// The customer merge TAVC010: the number screen FRM_TAVC0101 with the
// survivor above and the source below, and the confirmation screen
// FRM_TAVC0102 that shows both side by side before the merge.
#include <QWidget>

struct CustomerRecord;

class QLabel;
class QPushButton;
namespace widgets {
class MaskedText;
class DateEntry;
}

namespace customers {

class CustomerMerge;

class MergeNumberScreen : public QWidget {
    Q_OBJECT
public:
    explicit MergeNumberScreen(CustomerMerge *merge);
    widgets::MaskedText *txtKaiBan, *txtJyunb, *txtKaiBan2, *txtJyunb2;
    QLabel *lblFrmmemo, *lblFrmmemo2;
    QWidget *picHELP1;
    QPushButton *cmdF2, *cmdF3, *cmdF4, *cmdF5, *cmdF7, *cmdF8, *cmdF12, *cmdEsc;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class MergeConfirmScreen : public QWidget {
    Q_OBJECT
public:
    explicit MergeConfirmScreen(CustomerMerge *merge);
    // Index 1 survivor, 2 source (index 0 unused, as the control arrays count).
    QLabel *lblKaiBaN[3];
    widgets::DateEntry *imdKhSraB[3], *imdKhBart[3];
    widgets::MaskedText *txtKhNamH[3], *txtKhNamZ[3], *txtKhSeib[3], *txtKhNenS[3], *txtKhZIP1[3], *txtKhZIP2[3],
        *txtKhADD1[3], *txtKhADD2[3], *txtKhADD3[3], *txtKhTEL1[3], *txtKhTEL2[3], *txtKhMemo[3], *txtMisBan[3],
        *txtKikBan[3];
    QPushButton *cmdF12, *cmdEsc;

protected:
};

class CustomerMerge : public QObject {
    Q_OBJECT
public:
    explicit CustomerMerge(QObject *parent = nullptr);
    ~CustomerMerge() override;
    MergeNumberScreen *first() const { return m_first; }
    MergeConfirmScreen *confirm() const { return m_confirm; }

    void loadSettings(); // SP_CustomerMergeLoadSettings
    void saveSettings(); // SP_CustomerMergeSaveSettings
    void showFirst();
    void pickSurvivor();  // F2
    void pickSource();    // F3
    void cardOf(int which, const QString &device); // F4, F5, F7, F8
    void check();         // F12 of the first screen: SP_CustomerMergeCheck
    void merge();         // F12 of the confirmation screen: SP_MergeCustomers
    void back();          // Esc of the confirmation screen
    void exitProgram();   // Esc of the first screen

private:
    void pick(int which);
    void showConfirm(int which, const ::CustomerRecord &rec);
    MergeNumberScreen *m_first;
    MergeConfirmScreen *m_confirm;
};

// The program's start: builds both screens and shows the first one.
void SP_CustomerMergeMain();
// The running program's screens (tests).
CustomerMerge *customerMerge();

} // namespace customers
