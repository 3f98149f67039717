#pragma once
// Campaign preparation TAVD010: the DM number screen FRM_TAVD0101, the
// definition screen FRM_TAVD0102 and the copy screen FRM_TAVD0103, with the
// shared condition screen in between.
#include "data/records.h"
#include "directmail/campaign.h"
#include "selection/conditionrecord.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
namespace widgets {
class DateEntry;
class MaskedText;
} // namespace widgets

namespace directmail {

class FRM_TAVD0101 : public QWidget {
    Q_OBJECT
public:
    FRM_TAVD0101();
    widgets::MaskedText *txtDmmBan, *txtJyunb;
    QLabel *lblFrmmemo, *lbl1Jyunb, *lbl2Jyunb, *picHELP1;
    QPushButton *cmdF2, *cmdF11, *cmdF12, *cmdF10, *cmdF5, *cmdF7, *cmdF8, *cmdEsc;

protected:
};

class FRM_TAVD0102 : public QWidget {
    Q_OBJECT
public:
    FRM_TAVD0102();
    QLabel *lblDmmBan, *lblKubun, *LBLg1, *lblNowKen, *lblPrnDate, *lblPrnKaz, *picHelp2;
    widgets::DateEntry *imdKihYot;
    widgets::MaskedText *txtKihMem, *txtTyuYts;
    QRadioButton *optTyuOvf_1, *optTyuOvf_2;
    QListWidget *List1;
    QGroupBox *picRUN, *picDEL;
    QPushButton *cmdF11, *cmdF12, *cmdF10, *cmdEsc;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class FRM_TAVD0103 : public QWidget {
    Q_OBJECT
public:
    FRM_TAVD0103();
    QLabel *lblDmmBan, *lblKubun;
    widgets::DateEntry *imdKihYot;
    widgets::MaskedText *txtKihMem;
    QPushButton *cmdF12, *cmdEsc;

protected:
};

// The program: its three screens and the campaign in hand.
struct DmPreparation {
    FRM_TAVD0101 *number = nullptr;
    FRM_TAVD0102 *definition = nullptr;
    FRM_TAVD0103 *copy = nullptr;
    QString mode;
    selection::ConditionRecord conditions;
    bool conditionsOpened = false;
    DmMasterRecord read;
};
DmPreparation &dmPreparation();

void SP_DmPreparationMain();

} // namespace directmail
