#pragma once
// Address printing TAVD020: the screen FRM_TAVD0201 and the print run that
// builds the address file and hands it to the address layout engine pass after
// pass, recording the history of what reached the printer.
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
namespace widgets {
class MaskedText;
}
class Database;
namespace printing {
class P3Keis;
}

namespace directmail {

class FRM_TAVD0201 : public QWidget {
    Q_OBJECT
public:
    FRM_TAVD0201();
    widgets::MaskedText *txtDmmBan, *txtJyunb, *txtKEn, *txtKeFr, *txtKeTo;
    QLabel *lblFrmmemo, *lbl1Jyunb, *lbl2Jyunb, *picHELP1;
    QPushButton *cmdA1, *cmdF2, *cmdF7, *cmdF8, *cmdF12, *cmdEsc;
    QRadioButton *optTai[5]{}; // 1 to 4
    QRadioButton *optSybt[3]{}; // 1, 2
    QSpinBox *updKEn;
    QComboBox *cmbShop, *cmbSybt;
    QStringList labelIds; // the label-sheet ID of each cmbSybt entry

    void SP_EnableDmPrintRangeInputs();
    int range() const;

protected:
};

// The run of F12: "条件に当てはまるデータは０件でした" when nobody is selected.
void SP_RunDmPrint(Database &db, printing::P3Keis &engine, const QString &dmNumber, const QString &shopCode,
                   const QString &range, const QString &n, const QString &from, const QString &to,
                   const QString &medium, const QString &labelId);

void SP_DmPrintMain();
// The program's one screen once SP_DmPrintMain has made it.
FRM_TAVD0201 *dmPrintScreen();

} // namespace directmail
