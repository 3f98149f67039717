#pragma once
// Items of the data-maintenance menu that work inside the menu program: the
// record counts of the master tables, the card terminal settings (FRM_TAVM9104),
// the maker's support page and the maintenance-staff screen IDCHK in front of
// the special maintenance.
#include "common/settings.h"

#include <QDialog>
#include <QList>
#include <QString>

class Database;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace widgets {
class MaskedText;
class KeyPreview;
} // namespace widgets

namespace maintenance {

// ---------------------------------------------------------------- record counts

struct TableCount {
    QString table;     // M1_お客様マスタ ...
    QString rowLabel;  // "お客様情報" ...
    QString countLabel; // objectName of the count label, lblKenM1 ...
    bool ok = false;
    qint64 count = 0;
    QString text;      // what the count label shows
};
// "###,##0" followed by " 件": 12345 -> "12,345 件".
QString formatRecordCount(qint64 n);
// What a count label shows when its table cannot be counted.
QString countFailureText();
// Counts the rows of one master table (the table name comes from code).
TableCount SP_ShowTableCount(Database &db, const QString &table);
// The four counted tables in their order: customers, point history, direct-mail
// history, e-mail history.
QList<TableCount> recordCounts(Database &db);
// Shows the count box picKen of the menu form and fills its count labels.
void SP_ShowRecordCounts(QWidget *menuForm, Database &db);

// ----------------------------------------------------------- terminal settings

struct TerminalChoice {
    qint16 kind = 1;   // 1 CRW-STA, 2 TCP300ⅡV
    qint16 option = 1; // member-number composition 1 or 2
};

// FRM_TAVM9104. Made once per run and only hidden afterwards, so a second
// opening shows the options as they were left.
class TerminalSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TerminalSettingsForm(QWidget *parent = nullptr);
    QRadioButton *optKiki1, *optKiki2, *optOpt1, *optOpt2;
    QPushButton *cmdF12;
    QLabel *cmdESC;

    // Selects the options for the stored settings (kind 1 leaves the
    // composition options as they are).
    void showSettings(const tav::TerminalType &stored);
    // The selection shown; a pair of options both unselected keeps the stored value.
    TerminalChoice selection(const tav::TerminalType &stored) const;
    // SP_EnableTerminalOptions: composition options only for terminal kind 2.
    void enableTerminalOptions();
    void reject() override; // Esc and "Esc:前画面": back without storing

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_loaded = false;
};

// "機器の設定": shows the form modally with the stored settings. Only F12
// ("F12:設定") stores the selection; Esc leaves the terminal settings file as it
// was, since a changed composition would change how card files are decoded.
// Afterwards the menu form's title shows the terminal now stored. True when stored.
bool SP_EditCardTerminalSettings(QWidget *menuForm, TerminalSettingsForm *form);

// ------------------------------------------------------------ support page

// "最新版のチェック": the support page opened while the item reads "お待ちください".
void SP_OpenLatestVersionPage(QLabel *cmdLiveUp);

// --------------------------------------------------------- maintenance staff

struct StaffCheck {
    QString status;  // "OK" or "CAN"
    QString message; // shown when refused; never holds what was typed
};
// The typed text trimmed: the master login code in any case, or the stored
// maintenance-staff password (trimmed) exactly.
StaffCheck checkMaintenanceStaffPassword(const QString &typed, const QString &masterCode,
                                         const QString &storedPassword);
QString wrongStaffPasswordMessage(); // "パスワードが違います"

// The outcome of the last maintenance-staff check of the run.
QString &MaintenanceStaffCheckStatus();

// IDCHK: the maintenance-staff password. "保守員として入る" (also Esc) checks
// it; "この画面を閉じる" gives up.
class IDCHK : public QDialog {
    Q_OBJECT
public:
    explicit IDCHK(QWidget *parent = nullptr);
    widgets::MaskedText *txtPAS;
    QPushButton *cmdHosyu;
    QPushButton *Command1;
    void reject() override; // Esc presses cmdHosyu
    void check();

protected:
    void showEvent(QShowEvent *event) override;
};

// Shows IDCHK modally and returns MaintenanceStaffCheckStatus afterwards.
QString SP_RunMaintenanceStaffCheck(QWidget *parent);

} // namespace maintenance
