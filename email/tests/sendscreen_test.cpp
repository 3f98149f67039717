// The send screen offscreen: what a first start shows, which range inputs a
// stored option enables, the number's five digits, and the refusals before
// the schedule dialog opens.
#include "email/sendforms.h"
#include "email/tests/mailfixture.h"
#include "common/msgbox.h"
#include "common/recordfile.h"

#include <QApplication>
#include <QEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace mailsend;

namespace {

class SendScreenTest : public MailSending {
protected:
    void SetUp() override
    {
        MailSending::SetUp();
        if (IsSkipped())
            return;
        addShop("0001");
        addCustomer("0000001", "客", "a@example.com");
        addCampaign("00001", "冬のご案内", {"本文"}, {"0000001"});
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->deleteLater();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MailSending::TearDown();
    }
    template <class T> T *find(const char *name)
    {
        T *w = sendScreen()->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QStringList enabledRangeInputs()
    {
        QStringList on;
        for (const char *n : {"txtKEn", "txtKeFr", "txtKeTo", "txtJdoKEn", "txtJdoFun"})
            if (find<QLineEdit>(n)->isEnabled())
                on << n;
        for (const char *n : {"updKEn", "UpdJdoKEn", "updJdoFun"})
            if (find<QWidget>(n)->isEnabled())
                on << n;
        return on;
    }
};

} // namespace

TEST_F(SendScreenTest, FirstStartShowsTheDefaults)
{
    SP_MailSendMain();
    EXPECT_EQ(find<QLineEdit>("txtMailBan")->text(), "");
    EXPECT_EQ(find<QLabel>("lblFrmmemo")->text(), "未登録");
    EXPECT_EQ(find<QLineEdit>("txtJyunb")->text(), "1");
    EXPECT_TRUE(find<QRadioButton>("optTai_1")->isChecked());
    EXPECT_EQ(find<QLineEdit>("txtKEn")->text(), "0");
    EXPECT_EQ(find<QLineEdit>("txtJdoKEn")->text(), "0");
    EXPECT_EQ(find<QComboBox>("cmbShop")->currentIndex(), -1);
    EXPECT_TRUE(enabledRangeInputs().isEmpty());
    EXPECT_TRUE(find<QPushButton>("cmdF12")->isEnabled());

    // typing 12 and leaving the field gives five digits and an empty subject
    QLineEdit *number = find<QLineEdit>("txtMailBan");
    number->setFocus();
    QTest::keyClicks(number, "12");
    QTest::keyClick(number, Qt::Key_Tab);
    EXPECT_EQ(number->text(), "00012");
    EXPECT_EQ(find<QLabel>("lblFrmmemo")->text(), "");
}

TEST_F(SendScreenTest, AStoredOptionEnablesItsInputsAndTheScheduleNeedsOptionFive)
{
    ASSERT_TRUE(recfile::updateRecord(inst.work + "TAVL020.PRM", 2560, 1, [](recfile::Record &r) {
        r.setText(0, 12, "00001");
        r.setText(13, 4, "0001");
        r.setText(17, 1, "4");
    }));
    SP_MailSendMain();
    EXPECT_EQ(find<QLabel>("lblFrmmemo")->text(), "冬のご案内");
    EXPECT_EQ(find<QComboBox>("cmbShop")->currentText(), "0001 本店");
    EXPECT_EQ(enabledRangeInputs(), (QStringList{"txtKeFr", "txtKeTo"}));

    msgbox::Recorder boxes;
    find<QPushButton>("cmdF3")->click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.lastText(), "この処理は、送信範囲が 未送信のものをn件づつm分毎に送信 の時のみ行えます");
    EXPECT_FALSE(scheduleDialog()->isVisible());

    // option 5 with n = 0: the input check refuses before the dialog opens
    find<QRadioButton>("optTai_5")->click();
    EXPECT_EQ(enabledRangeInputs(), (QStringList{"txtJdoKEn", "txtJdoFun", "UpdJdoKEn", "updJdoFun"}));
    find<QPushButton>("cmdF3")->click();
    EXPECT_EQ(boxes.lastText(), "送信件数を指定してください");
    EXPECT_FALSE(scheduleDialog()->isVisible());

    find<QLineEdit>("txtJdoKEn")->setText("10");
    find<QLineEdit>("txtJdoFun")->setText("5");
    find<QPushButton>("cmdF3")->click();
    EXPECT_TRUE(scheduleDialog()->isVisible());
    EXPECT_EQ(scheduleDialog()->findChild<QLabel *>("lblHani")->text(), "5:未送信のものを10件づつ5分毎に自動送信");
    EXPECT_FALSE(sendScreen()->isVisible());
}
