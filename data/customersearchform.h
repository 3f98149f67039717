#pragma once
// The customer search windows: the condition window FRM_SentkExp, which keeps
// its entries for the whole program run, and the result list FRM_TBLBRSMJ2.
#include "data/customersearch.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;
namespace widgets {
class MaskedText;
class DateEntry;
} // namespace widgets

namespace custsearch {

class ConditionWindow : public QDialog {
    Q_OBJECT
public:
    explicit ConditionWindow(QWidget *parent = nullptr);

    SearchConditions conditions() const;
    void confirm(); // F2
    void cancel();  // Esc
    void clear();   // クリア
    QString result() const { return m_result; }

    widgets::MaskedText *txtKhNamH, *txtKhNamZ, *txtKhZIP1, *txtKhZIP2, *txtKhADD1, *txtKhTEL1, *txtEmaAdr,
        *txtKhMemo;
    widgets::DateEntry *imdKhBart;
    QWidget *picHelpHan, *picHelp2;
    QPushButton *cmdF2, *cmdEsc, *cmdAllCls;

    void reject() override { cancel(); }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusMoved(QWidget *now);
    QString m_result = QStringLiteral("CAN");
    bool m_placed = false;
};


struct SearchOutcome {
    QString result;         // "SEN" or "CAN"
    QString chosenMemberNo; // SearchChosenMemberNo: the last one chosen in this run
};

// The condition window of the program run (made on first use).
ConditionWindow *conditionWindow();

// Runs the search against db: conditions, then the result list.
SearchOutcome searchCustomer(Database &db, QWidget *parent = nullptr);

} // namespace custsearch

// The search over the program's open database.
custsearch::SearchOutcome SP_SearchCustomer(QWidget *parent = nullptr);
