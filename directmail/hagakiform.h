#pragma once
// The postcard and label print settings screen FRM_Hagaki, the label start
// position picker FRM_Takku, and the address layout engine's entry that shows
// the screen and previews or prints a pass.
#include "directmail/hagaki.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace printing {
class P3Keis;
}

namespace directmail {

class FRM_Hagaki : public QDialog {
    Q_OBJECT
public:
    FRM_Hagaki(QWidget *parent = nullptr);
    QPushButton *cmdEsc, *cmdPF6, *cmdPF7, *cmdPF8, *cmdPF12;
    QLabel *lblNin, *lblHagaki, *lblNowPrinter, *lblFntNam, *lblTakTate, *lblTakYoko, *lblStaTus, *imgH1, *imgH2;
    QPushButton *cmdFntGet, *cmdSetDeflt, *cmdPrn0, *cmdPrn1, *cmdPrn2, *cmdIti;
    QRadioButton *optFsize_1, *optFsize_2, *optPrnHan_1, *optPrnHan_2, *optTyoHz_1, *optTyoHz_2, *optTyoVt_1,
        *optTyoVt_2, *optSasi_1, *optSasi_2, *optKain_1, *optKain_2, *optTika_1, *optTika_2, *optTika_3, *optTy_1,
        *optTy_2, *optWak_1, *optWak_2;
    QComboBox *cmbFsize_1, *cmbFsize_A, *cmbPrnKai, *cmbPrnEnd, *cmbTyoHZ, *cmbTyoVT;
    QGroupBox *Frame1, *Frame2, *Frame3, *Frame4, *Frame5, *Frame6, *Frame7, *Frame8, *Frame9, *Frame10;

    QString kind;            // "HG" or "TK"
    int rememberedHeight = 0; // pixels
    HagakiApiParm parm;      // the sheet the start position is picked on
    QByteArray reserved;     // slot kept in templates
    qint32 count = 0;

    // Leave check of an editable list; false (message shown, focus back) when refused.
    bool checkList(QComboBox *list);
    void applyDependencies();
    void showHelp(int which); // 1 font sizes, 2 hyphens, 0 none

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override; // Esc presses cmdEsc

private:
    void exitWith(const QString &status);
    void pressKeyButton(QPushButton *b);
};

// "OK" and that entry selected when text equals an entry, else "NG".
QString SP_SelectListEntry(QComboBox *list, const QString &text);
void SP_ShowHagakiSettings(FRM_Hagaki &f, const HagakiSettings &s);
void SP_TakeHagakiSettings(const FRM_Hagaki &f, HagakiSettings &s);
void SP_HagakiSettingsTemplate(FRM_Hagaki &f);
void SP_PickLabelStartPosition(FRM_Hagaki &f);

class FRM_Takku : public QDialog {
    Q_OBJECT
public:
    explicit FRM_Takku(QWidget *parent = nullptr);
    QWidget *MOTHER;
    QLabel *lblT1, *lblT2, *lblTakTate, *lblTakYoko, *lblStaTus;
    QPushButton *cmdPF12, *cmdEsc;
    QList<QLabel *> lblTak; // elements 1 to 79 (index 0 unused)
    qint16 across = 0, cells = 0;
    void layOut(const HagakiApiParm &p);
    void SP_MarkLabelStartCell(qint16 cell);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;
};

// Modal displays, replaceable for tests (default exec()).
void setHagakiScreenRunner(std::function<void(FRM_Hagaki &)> runner);
void setTakkuRunner(std::function<void(FRM_Takku &)> runner);

// One pass of a print series: the address file read, the settings screen
// shown, the settings saved, then the preview ("PV") or the print ("OK");
// "CAN" when left with Esc, "NG" when the address file is missing.
struct HagakiPass {
    QString result;
    qint32 count = 0;
};
HagakiPass SP_P4ApiHagaki(printing::P3Keis &engine, const QString &kind, int pass, const HagakiApiParm &parm);

} // namespace directmail
