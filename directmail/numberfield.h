#pragma once
// The DM number and list order inputs that campaign preparation and address
// printing share: the number formatted on leaving, the order labels that fill
// the order field, its hint, and the campaign list picker of F2.
#include <QString>

class QLabel;
class QWidget;
namespace widgets {
class MaskedText;
}

namespace directmail {

struct CampaignNumberFields {
    widgets::MaskedText *txtDmmBan = nullptr, *txtJyunb = nullptr;
    QLabel *lblFrmmemo = nullptr, *lbl1Jyunb = nullptr, *lbl2Jyunb = nullptr, *picHELP1 = nullptr;
};

void wireCampaignNumberFields(QWidget *form, const CampaignNumberFields &f);
// F2: checks the list order, runs the picker and shows the chosen campaign.
void SP_PickDmFromList(QWidget *form, const CampaignNumberFields &f);
// The white of an input in use, or the tool-tip colour of one that is not.
void setInputBack(QWidget *w, bool white);

} // namespace directmail
