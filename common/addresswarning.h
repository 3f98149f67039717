#pragma once
// The warning window FRM_CHKERR: the customer's e-mail address (or its domain)
// failed at an earlier send; the window shows when and why and lets the user
// choose what to do with the address.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QRadioButton;

namespace addresswarning {

// The user's choice: 1 correct the address, 2 no error this time, 3 no error
// and no more warnings for this address.
int choiceOf(bool opt1, bool opt2);

} // namespace addresswarning

// FRM_CHKERR. Loaded at its first use in a run and then only hidden, so a later
// warning shows the choice made last time.
class AddressWarningWindow : public QDialog {
    Q_OBJECT
public:
    explicit AddressWarningWindow(QWidget *parent = nullptr);
    // The caller fills these three before it shows the window.
    QLabel *lblADDR() const { return m_addr; }
    QLabel *lblErYMD() const { return m_ymd; }
    QLabel *lblErNai() const { return m_nai; }
    QRadioButton *opt1() const { return m_opt1; }
    QRadioButton *opt2() const { return m_opt2; }
    QRadioButton *opt3() const { return m_opt3; }
    QPushButton *cmdF12() const { return m_f12; }
    int choice() const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override; // Esc is not a way out
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_addr, *m_ymd, *m_nai;
    QRadioButton *m_opt1, *m_opt2, *m_opt3;
    QPushButton *m_f12;
    bool m_placed = false;
};

// The window of the run, created on first use.
AddressWarningWindow *addressWarningWindow();
// Fills the window, shows it modally and returns the choice (1, 2 or 3).
int SP_ShowAddressWarning(const QString &address, const QString &errorTime, const QString &errorKind);
