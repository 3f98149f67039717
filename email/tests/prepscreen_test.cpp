// The preparation screens offscreen: a new campaign through the definition
// screen, the condition screen and the body editor, saved with its number.
#include "email/prepforms.h"
#include "email/mailcampaign.h"
#include "common/testsupport/layoutcheck.h"
#include "email/mailprep.h"
#include "email/tests/mailfixture.h"
#include "common/msgbox.h"
#include "common/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace mailprep;

namespace {

// Drives the real screens by object name, as a user would click them. The two customers are the
// ones a campaign with untouched conditions is expected to pick up.
class PrepScreen : public MailSending {
protected:
    void SetUp() override
    {
        MailSending::SetUp();
        if (IsSkipped())
            return;
        addCustomer("0000001", "客", "a@example.com");
        addCustomer("0000002", "客", "b@example.com");
    }
    // The screens go before the base TearDown and before the installation they work on is
    // destroyed. Left alive, they could also be found by name in the next test.
    void TearDown() override
    {
        // The list may hold a window together with its parent. A direct delete of the parent would
        // leave a dangling pointer further on in the list; a deferred one does not.
        for (QWidget *w : QApplication::topLevelWidgets())
            w->deleteLater();
        // No event loop runs here, so the deferred deletes have to be delivered by hand.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MailSending::TearDown();
    }
    // Finds hidden windows too, and gives null when no top-level widget has the name.
    QWidget *window(const char *name)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name))
                return w;
        return nullptr;
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the tests check the
    // resulting screen themselves. A disabled button ignores the click without a failure.
    void click(const char *form, const char *button)
    {
        QWidget *f = window(form);
        ASSERT_TRUE(f) << form;
        auto *b = f->findChild<QAbstractButton *>(QString::fromLatin1(button));
        ASSERT_TRUE(b) << button;
        b->click();
    }
};

} // namespace

TEST_F(PrepScreen, ANewCampaignIsCheckedAndSavedWithItsNumber)
{
    SP_StartMailPreparation();
    // Collects the message boxes, so their texts can be checked after the clicks.
    msgbox::Recorder boxes;
    click("FRM_TAVL0101", "cmdF11");
    DefinitionScreen *d = screens().definition;
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->lblKubun->text(), "追加");
    EXPECT_EQ(d->lblEmlBan->text(), "自動発番されます");
    EXPECT_FALSE(d->picDEL->isVisible());

    d->imdKihYot->setNumber(20261224);
    d->txtKihMem->setText("冬のご案内");
    click("FRM_TAVL0102", "cmdBig");
    ASSERT_TRUE(screens().editor->isVisible());
    screens().editor->txtHonBun->setPlainText("★Ａ★ 様\nご来店ください");
    // The second text box follows the typing at once, with no button pressed in between.
    EXPECT_EQ(screens().editor->findChild<QPlainTextEdit *>("txtKeitai02")->toPlainText(), "★Ａ★ 様\nご来店ください");
    // Esc keeps the text typed: the body file checked at the end holds it.
    click("FRM_TAVL0105", "cmdEsc");
    ASSERT_TRUE(d->isVisible());

    // the conditions were never looked at
    click("FRM_TAVL0102", "cmdF12");
    EXPECT_EQ(boxes.lastText(), "抽出条件を１度は確認してください");
    // looking at them and leaving with Esc is enough
    click("FRM_TAVL0102", "cmdF11");
    ASSERT_FALSE(d->isVisible());
    click("FRM_DMSentk1", "cmdEsc");
    ASSERT_TRUE(d->isVisible());
    // The earlier refusal is still the last text, so a save without a message shows in the
    // unchanged count of boxes.
    const int before = boxes.shown.size();
    click("FRM_TAVL0102", "cmdF12");
    EXPECT_EQ(boxes.shown.size(), before) << boxes.lastText().toStdString();
    SelectionScreen *s = screens().selection;
    EXPECT_TRUE(s->isVisible());
    // The first number given out in an installation without campaigns; the screen had shown a
    // placeholder text until the save.
    EXPECT_EQ(s->row.number->text(), "00001");
    EXPECT_EQ(s->row.subject->text(), "冬のご案内");
    EXPECT_EQ(textfile::readLines(SP_MailBodyFilePath("00001")).value_or(QStringList()),
              (QStringList{"★Ａ★ 様", "ご来店ください"}));
    // Both customers of the fixture, since the condition screen was left without a change.
    EXPECT_EQ(selection::readMemberList(SP_MailTargetFilePath("00001")).size(), 2);

    // the number stays for the send screen's preset
    s->saveSettings();
    EXPECT_EQ(email::SP_LoadMailPrepSettings().mailNumber, "00001");
}

TEST_F(PrepScreen, ADeleteRefusedForMailSentMeanwhileShowsTheHistoryNotice)
{
    addCampaign("00001", "冬のご案内", {"本文"}, {"0000001"});
    SP_StartMailPreparation();
    msgbox::Recorder boxes(msgbox::Answer::Ok);
    SelectionScreen *s = screens().selection;
    // Puts the number in directly in place of a pick through the campaign list.
    s->row.number->setText("00001");
    click("FRM_TAVL0101", "cmdF10");
    DefinitionScreen *d = screens().definition;
    ASSERT_TRUE(d->isVisible());
    EXPECT_TRUE(d->picDEL->isVisible()); // nothing sent when the screen opened
    // The timed sender sends one mail while the delete screen is shown.
    Statement st = db().prepare(tables::insertSql(tables::mailHistoryTable()));
    // Written after the screen has looked at the history, so the delete has to look again and not
    // rely on what it found when it opened.
    SP_PutMailHistoryRecord(st, MailHistoryRecord{"00001", "0000001", "20261224", "090000"});
    st.exec();
    click("FRM_TAVL0102", "cmdF10");
    // The count in the message is that one new row. The delete panel then gives way, and the
    // campaign's row must still be there.
    EXPECT_EQ(boxes.lastText(), QStringLiteral("すでにメールを下記件数送信しています。\r１ 件\rこのメール番号を削除する事はできません"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->picDEL->isVisible());
    EXPECT_EQ(email::readMailCampaignRow(db(), "00001").status, "OK");
}

// The copy, signature and body-check windows show their hard-copy picture
// clear of their text boxes.
TEST_F(PrepScreen, PickAndCheckWindowsKeepTheirControlsApart)
{
    SP_StartMailPreparation();
    for (const char *name : {"FRM_TAVL0103", "FRM_TAVL0104", "FRM_Help3"}) {
        // The windows exist, hidden, from the start of the preparation, so they are found without
        // a click.
        QWidget *w = window(name);
        ASSERT_TRUE(w) << name;
        // Shown first, so that the layout check sees the controls laid out.
        w->show();
        EXPECT_EQ(tavtest::layoutFaultText(w), "") << name;
        w->hide();
    }
}

// Body copy leaves out the campaign being edited; a new campaign is none of
// them, even with the number picked before still in the selection screen.
TEST_F(PrepScreen, BodyCopyLeavesOutOnlyTheCampaignBeingEdited)
{
    addCampaign("00001", "冬のご案内", {"冬の本文"}, {"0000001"});
    SP_StartMailPreparation();
    msgbox::Recorder boxes(msgbox::Answer::Ok);
    SelectionScreen *s = screens().selection;
    PickDialog *copy = screens().bodyCopy;
    // The button on the selection screen decides the case: cmdF12 opens 00001 for editing, cmdF11
    // starts a new campaign.
    struct Case { const char *opens; QString message; QStringList listed; } cases[] = {
        {"cmdF12", "複写できる本文はありません", {}}, // editing 00001, the only body
        {"cmdF11", QString(), {"00001"}},             // a new campaign after 00001 was picked
    };
    for (const Case &c : cases) {
        // Set in both cases, so the new campaign also starts with 00001 still in the selection
        // screen.
        s->row.number->setText("00001");
        click("FRM_TAVL0101", c.opens);
        ASSERT_TRUE(screens().definition->isVisible()) << c.opens << boxes.lastText().toStdString();
        click("FRM_TAVL0102", "cmdBig");
        ASSERT_TRUE(screens().editor->isVisible()) << c.opens;
        const int before = boxes.shown.size();
        click("FRM_TAVL0105", "cmdCopy");
        // The last text outlives its case, so it counts only when a box was added since; otherwise
        // the second case would read the message of the first.
        EXPECT_EQ((boxes.shown.size() > before ? boxes.lastText() : QString()).toStdString(), c.message.toStdString()) << c.opens;
        QStringList listed;
        // The list is read only while the window is open; a refused copy leaves listed empty.
        for (int i = 0; copy->isVisible() && i < copy->List1->count(); ++i)
            listed << copy->List1->item(i)->text();
        EXPECT_EQ(listed.join(',').toStdString(), c.listed.join(',').toStdString()) << c.opens;
        if (copy->isVisible()) {
            click("FRM_TAVL0103", "cmdOk");
            // The copied body ends each of its lines with a line break, hence the one after its
            // single line.
            EXPECT_EQ(screens().editor->txtHonBun->toPlainText().toStdString(), "冬の本文\n") << c.opens;
        }
        ASSERT_TRUE(screens().editor->isVisible()) << c.opens;
        // Two steps back, from the editor to the definition and on to the selection screen, where
        // the next case begins.
        click("FRM_TAVL0105", "cmdEsc");
        click("FRM_TAVL0102", "cmdEsc");
        ASSERT_TRUE(s->isVisible()) << c.opens << boxes.lastText().toStdString();
    }
}
