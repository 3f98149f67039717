#pragma once
// The auto-sender's status window FRM_TAVL2001: the state of the run, its
// counts, the list of what was sent, and the buttons "トレイへ格納" and
// "処理の終了". The program TAVL200 drives it.
#include "email/mailforms.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace email {

class FRM_TAVL2001 : public MailForm {
public:
    FRM_TAVL2001();
    QLabel *lblImaJky, *lblStsKidouJikoku, *lblStsKeika, *lblD1, *lblNow, *lblD2, *lblStsSndSu, *lblStsErSSu,
        *lblStsZanSu, *lblStsUkeno, *lblNowE, *lbl5fun;
    QListWidget *List2;
    QPushButton *cmdEnd, *Command6;
};

} // namespace email
