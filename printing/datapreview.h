#pragma once
// FRM_P3keishg, the data preview of postcard printing: one page of the logged
// output, paging, print of the shown page, grid and margin frame, break.
#include "printing/previewsource.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace printing {

class FRM_P3keishg : public QDialog {
    Q_OBJECT
public:
    explicit FRM_P3keishg(PreviewSource &source, QWidget *parent = nullptr);
    QLabel *YOUSI;
    QLabel *IMAPAGE;
    QLabel *lblZoom;
    QPushButton *cmdMaxZoom, *cmdNEXTPAGE, *cmdMAEPAGE, *cmdPRINT, *cmdBreak, *cmdGRID, *cmdMGNDSP;
    QCheckBox *chkTATE, *chkYOKO, *chkMT, *chkMY;
    QComboBox *cboKANKAKU;
    QWidget *picDEBUG;

    void refreshFromSource();

protected:
    void reject() override; // Esc = "閉じる"

private:
    PreviewSource &m_source;
};

} // namespace printing
