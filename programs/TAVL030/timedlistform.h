#pragma once
// The timed-send list FRM_TAVL0301 and its recovery window FRM_TAVL0302.
#include "email/mailforms.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace timedlist {

class ListScreen : public email::MailForm {
public:
    ListScreen();
    QListWidget *List1, *List2, *List3;
    QLabel *lblFrmmemo, *lblHani, *lblDay, *lblCmn, *lblFAQ;
    QPushButton *cmdF12, *cmdFUKYU, *cmdLog, *cmdEsc;
    void load();
    void prepare();
};

void SP_TimedSendListMain();

} // namespace timedlist
