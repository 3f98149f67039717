// Shop settings TAVE010 on a real installation: the shop rows in SQLite, the
// screens driven by keys, the sender checks and the screen memo.
#include "menus/tests/menufixture.h"

#include "common/database.h"
#include "common/login.h"
#include "common/msgbox.h"
#include "common/recordfile.h"
#include "common/testsupport/layoutcheck.h"
#include "common/secrets.h"
#include "common/widgets.h"
#include "data/records.h"
#include "settings/senderemail.h"
#include "settings/shopsettings.h"
#include "settings/shopsettingsform.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace shopsettings;

namespace {

// The base is built first and destroyed last, so the databases are opened inside a finished
// installation and closed before that installation goes away.
struct ShopInstallation : MenuInstallation {
    ShopInstallation()
    {
        // The program identity is set before the work database is rebuilt and opened, so those
        // calls already run as TAVE010.
        tav::ctx().ownCode = QStringLiteral("E0");
        tav::ctx().programCode = QStringLiteral("TAVE010");
        SP_RebuildWorkDatabase();
        SP_OpenDatabases();
    }
    ~ShopInstallation() { SP_CloseDatabases(); }
    Database &db() { return SP_Db(); }
    QString column(const QString &code, const QString &col)
    {
        Statement st = db().prepare(QStringLiteral("SELECT ") + col +
                                    QStringLiteral(" FROM \"M3_店番マスタ\" WHERE M3ShpCod = ?"));
        st.bind(1, code);
        return st.next() ? st.text(0) : QStringLiteral("<none>");
    }
};

// The account and password are filled in because authentication 1 demands both; a shop from here
// can be saved from the detail screen without further typing.
ShopRecord sampleShop(const QString &code)
{
    ShopRecord r;
    r.M3ShpCod = code;
    r.M3ShpNam = QStringLiteral("本店");
    r.M3ShpZip = QStringLiteral("1000001");
    r.M3EmaSMP = QStringLiteral("smtp.example.jp");
    r.M3EmaPOP = QStringLiteral("shop");
    r.M3EmaAdr = QStringLiteral("shop@example.jp");
    r.M3EmaPsw = QStringLiteral("himitsu");
    r.M3SMTP2008 = QStringLiteral("1");
    r.M3PORT2008 = QStringLiteral("587");
    return r;
}

// Sends the key to the focused field if that field belongs to this form, as real typing would, so
// that leaving the field and its key handling take part. With no focus, or focus in another
// window, the form itself gets the key.
void press(QWidget *form, int key)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == form ? focus : form, Qt::Key(key));
}

} // namespace

TEST(ShopSettings, CodeAndAddressRules)
{
    // Short codes are padded to four digits, while empty and non-numeric input both end up as
    // "0000", the code the screen refuses.
    for (auto [typed, shown] : {std::pair{"12", "0012"}, {"", "0000"}, {"ab", "0000"}, {"9999", "9999"}})
        EXPECT_EQ(normaliseShopCode(QString::fromUtf8(typed)), QString::fromUtf8(shown)) << typed;

    // The first address line holds 20 characters. 19 leave line2 unset, 20 set it to an empty
    // text, and 23 move the last 3 into it and ask for the focus there.
    const QString a19(19, QChar(0x3042)), a20(20, QChar(0x3042)), a23(23, QChar(0x3042));
    AddressSplit s = splitLookedUpAddress(a19);
    EXPECT_EQ(s.line1, a19);
    EXPECT_FALSE(s.line2.has_value());
    s = splitLookedUpAddress(a20);
    EXPECT_EQ(s.line1, a20);
    // An optional compares equal to a QString only if it holds a value, so this also tells an
    // empty second line from an unset one.
    EXPECT_EQ(s.line2, QString());
    s = splitLookedUpAddress(a23);
    EXPECT_EQ(s.line1, a20);
    EXPECT_EQ(s.line2, QString(3, QChar(0x3042)));
    EXPECT_TRUE(s.focusLine2);
    // The last argument decides whether the prefecture is put in front. Half-width spaces around
    // the parts are dropped before joining.
    EXPECT_EQ(postalAddressText(QStringLiteral("東京都  "), QStringLiteral(" 千代田区"), QStringLiteral("丸の内 "), true),
              QStringLiteral("東京都千代田区丸の内"));
    EXPECT_EQ(postalAddressText(QStringLiteral("東京都"), QStringLiteral("千代田区"), QStringLiteral("丸の内"), false),
              QStringLiteral("千代田区丸の内"));

    ShopDetailFields f = emptyShopDetail();
    // The two zip parts are joined without padding, "12" and "3456" to "123456", and split again
    // after the third character. The round trip therefore gives "123" and "456", not what was
    // typed.
    f.zip1 = QStringLiteral("12");
    f.zip2 = QStringLiteral("3456");
    // The leading space is full-width and must survive, while the trailing half-width one is
    // trimmed.
    f.address1 = QStringLiteral("　銀座 ");
    f.name = QStringLiteral(" 本店 ");
    const ShopRecord r = screenToShopRecord(QStringLiteral("0012"), f);
    EXPECT_EQ(r.M3ShpZip, QStringLiteral("123456"));
    EXPECT_EQ(r.M3ShpAd1, QStringLiteral("　銀座"));
    EXPECT_EQ(r.M3ShpNam, QStringLiteral("本店"));
    const ShopDetailFields back = shopRecordToScreen(r);
    EXPECT_EQ(back.zip1, QStringLiteral("123"));
    EXPECT_EQ(back.zip2, QStringLiteral("456"));
}

TEST(ShopSettings, SenderChecks)
{
    // Each row holds the inputs followed by the expected message and the field to blame; two empty
    // texts mean the input passes. Only code "1" demands an account and a password, and with both
    // missing the account is reported first. An empty address or port is accepted, and so is a
    // signed port such as "+465".
    struct Case {
        const char *code, *account, *password, *address, *port, *message, *field;
    } cases[] = {
        {"2", "", "", "", "", "", ""},
        {"0", "", "", "", "587", "", ""},
        {"1", "", "", "", "", "ＳＭＴＰ認証をする場合はアカウントを入力する必要があります", "txtEmaPOP"},
        {"1", "acc", "", "", "", "ＳＭＴＰ認証をする場合はパスワードを入力する必要があります", "txtEmaPsw"},
        {"1", "acc", "pw", "", "", "", ""},
        {"2", "", "", "no-at-sign", "", "メールアドレスが間違っています。", "txtEmaAdr"},
        {"2", "", "", "a@example.jp", "abc", "数字以外は入力できません", "txtPORT2008"},
        {"2", "", "", "", "+465", "", ""},
    };
    for (const Case &c : cases) {
        ShopDetailFields f = emptyShopDetail();
        f.smtpCode = QString::fromUtf8(c.code);
        f.account = QString::fromUtf8(c.account);
        f.password = QString::fromUtf8(c.password);
        f.senderAddress = QString::fromUtf8(c.address);
        f.port = QString::fromUtf8(c.port);
        const senderemail::FieldProblem p = senderemail::checkSenderFields(f);
        EXPECT_EQ(p.message, QString::fromUtf8(c.message)) << c.code << c.account << c.address << c.port;
        EXPECT_EQ(p.field, QString::fromUtf8(c.field));
    }
    // Re-entry is asked for only when the typed password, without its outer spaces, is not empty
    // and differs from the stored one. " old " against "old" therefore counts as unchanged.
    EXPECT_TRUE(senderemail::passwordNeedsReentry(QStringLiteral("new"), QString()));
    EXPECT_FALSE(senderemail::passwordNeedsReentry(QStringLiteral(" old "), QStringLiteral("old")));
    EXPECT_FALSE(senderemail::passwordNeedsReentry(QString(), QString()));
    EXPECT_EQ(senderemail::reentryProblem(QStringLiteral("x"), QStringLiteral("y")),
              QStringLiteral("再入力した値が違います"));
}

TEST(ShopSettings, MemoKeepsThePasswordProtected)
{
    ShopInstallation inst;
    ASSERT_TRUE(inst.ok);
    // Never remembered: empty fields, authentication 1.
    const ShopDetailFields none = senderemail::SP_RecallShopScreen();
    EXPECT_EQ(none.name, QString());
    EXPECT_EQ(none.smtpCode, QStringLiteral("1"));
    EXPECT_EQ(none.port, QString());

    ShopDetailFields f = emptyShopDetail();
    f.name = QStringLiteral("支店");
    f.password = QStringLiteral("topsecret99");
    f.smtpCode = QStringLiteral("2");
    ASSERT_TRUE(senderemail::SP_RememberShopScreen(f));
    // The memo file is read raw here, since SP_RecallShopScreen would hand back the password in
    // clear and hide how it was stored.
    const auto rec = recfile::readRecord(senderemail::memoPath(), senderemail::MemoRecordLength);
    ASSERT_TRUE(rec);
    EXPECT_FALSE(rec->bytes().contains("topsecret99"));
    EXPECT_TRUE(secrets::isProtected(recfile::readVarTexts(*rec, 16).value(12)));
    // Comparing the whole struct shows that the protection is undone on recall and that no other
    // field is lost on the way.
    EXPECT_EQ(senderemail::SP_RecallShopScreen(), f);
}

// One long session on a single program object. Each step starts from what the previous one left
// behind: the code in the field, the row in the table and the running count of confirmations.
// Steps cannot be reordered or removed on their own.
TEST(ShopSettings, ScreensAddUpdateAndDeleteShops)
{
    ShopInstallation inst;
    ASSERT_TRUE(inst.ok);
    // Shop 0001 exists from the start, so that adding it again can be refused as a duplicate.
    saveShop(inst.db(), sampleShop(QStringLiteral("0001")));
    // Each message box is answered with Ok at once and its text is recorded, so questions such as
    // the one before a delete go ahead.
    msgbox::Recorder boxes(msgbox::Answer::Ok);
    ShopSettingsProgram prog;
    int confirmations = 0;
    QString answer;
    // Stands in for the re-entry dialog. It captures by reference, so a later change of answer
    // takes effect at the next call: an empty answer means cancel, any other text is returned as
    // the re-entered password.
    prog.confirmPassword = [&] {
        ++confirmations;
        return answer.isEmpty() ? PasswordConfirmation{QStringLiteral("CAN"), QString()}
                                : PasswordConfirmation{QStringLiteral("OK"), answer};
    };
    prog.start();
    FRM_TAVE0101 *code = prog.codeScreen();
    FRM_TAVE0102 *detail = prog.detailScreen();
    code->activateWindow();
    // press() relies on QApplication::focusWidget(), which is null while no window of the program
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(code));
    // Without TAVE010.PRM: empty code, "未登録", order 1.
    EXPECT_EQ(code->txtShpCod->text(), QString());
    EXPECT_EQ(code->lblFrmmemo->text(), QStringLiteral("未登録"));
    EXPECT_EQ(code->txtJyunb->text(), QStringLiteral("1"));
    ASSERT_TRUE(code->findChild<QLabel *>(QStringLiteral("imgHDCopy")));

    // F11 on an empty code reads "0000" once the field is left and is refused.
    code->txtShpCod->setFocus();
    press(code, Qt::Key_F11);
    EXPECT_EQ(code->txtShpCod->text(), QStringLiteral("0000"));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("０ は指定できません"));
    // F11 on an existing code, F12 and F10 on a missing one.
    code->txtShpCod->setText(QStringLiteral("1"));
    code->txtShpCod->setFocus();
    press(code, Qt::Key_F11);
    EXPECT_EQ(code->txtShpCod->text(), QStringLiteral("0001"));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("該当№のデータはすでに存在します。"));
    code->txtShpCod->setText(QStringLiteral("0007"));
    press(code, Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("該当№のデータはありません。"));
    // F12 and F10 give the same text, so the record is cleared in between; otherwise the box from
    // F12 would satisfy the check for F10.
    boxes.shown.clear();
    press(code, Qt::Key_F10);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("該当№のデータはありません。"));
    EXPECT_FALSE(detail->isVisible());

    // A new shop opens empty with authentication 1 and port 587.
    code->txtShpCod->setText(QStringLiteral("12"));
    code->txtShpCod->setFocus();
    press(code, Qt::Key_F11);
    ASSERT_TRUE(detail->isVisible());
    EXPECT_FALSE(code->isVisible());
    EXPECT_EQ(detail->lblShpCod->text(), QStringLiteral("0012"));
    EXPECT_EQ(detail->lblKubun->text(), QStringLiteral("追加"));
    EXPECT_TRUE(detail->optSMTP1->isChecked());
    EXPECT_EQ(detail->txtPORT2008->text(), QStringLiteral("587"));
    EXPECT_EQ(detail->txtEmaPsw->echoMode(), QLineEdit::Password);
    detail->txtShpNam->setText(QStringLiteral("駅前店"));
    // Uneven zip parts again: they are stored as 123456 and come back as 123 and 456 when the shop
    // is opened for update.
    detail->txtShpZip1->setText(QStringLiteral("12"));
    detail->txtShpZip2->setText(QStringLiteral("3456"));
    detail->txtEmaPOP->setText(QStringLiteral("ekimae"));
    detail->txtEmaAdr->setText(QStringLiteral("ekimae@example.jp"));
    detail->txtEmaSym->setPlainText(QStringLiteral("駅前店\n03-1111-2222"));

    // Authentication 1 without a password is refused; nothing is written.
    boxes.shown.clear();
    press(detail, Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("ＳＭＴＰ認証をする場合はパスワードを入力する必要があります"));
    EXPECT_EQ(inst.column(QStringLiteral("0012"), QStringLiteral("M3ShpNam")), QStringLiteral("<none>"));
    // The field checks come before the re-entry, so a refused screen never reaches the
    // confirmation.
    EXPECT_EQ(confirmations, 0);

    // A new password asks for the re-entry: cancel saves nothing and says nothing.
    detail->txtEmaPsw->setText(QStringLiteral("pass-word-1"));
    boxes.shown.clear();
    press(detail, Qt::Key_F12);
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(detail->isVisible());
    // A different re-entry is refused.
    answer = QStringLiteral("other");
    // The password still counts as new, since nothing has been saved yet, and so the question
    // comes a second time.
    press(detail, Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("再入力した値が違います"));
    EXPECT_EQ(inst.column(QStringLiteral("0012"), QStringLiteral("M3ShpNam")), QStringLiteral("<none>"));
    // The matching re-entry saves the row.
    answer = QStringLiteral("pass-word-1");
    press(detail, Qt::Key_F12);
    EXPECT_TRUE(code->isVisible());
    EXPECT_FALSE(detail->isVisible());
    EXPECT_EQ(code->lblFrmmemo->text(), QStringLiteral("駅前店"));
    EXPECT_EQ(inst.column(QStringLiteral("0012"), QStringLiteral("M3ShpNam")), QStringLiteral("駅前店"));
    EXPECT_EQ(inst.column(QStringLiteral("0012"), QStringLiteral("M3ShpZip")), QStringLiteral("123456"));
    EXPECT_EQ(inst.column(QStringLiteral("0012"), QStringLiteral("M3SMTP2008")), QStringLiteral("1"));
    EXPECT_EQ(inst.column(QStringLiteral("0012"), QStringLiteral("M3PORT2008")), QStringLiteral("587"));
    // The column holds the protected form. The clear password is only available through findShop,
    // as checked after the update.
    const QString stored = inst.column(QStringLiteral("0012"), QStringLiteral("M3EmaPsw"));
    EXPECT_TRUE(secrets::isProtected(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("pass-word")));

    // Update: the row comes back, the password only masked; an unchanged password asks nothing.
    press(code, Qt::Key_F12);
    ASSERT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->lblKubun->text(), QStringLiteral("修正"));
    EXPECT_EQ(detail->txtShpZip1->text(), QStringLiteral("123"));
    EXPECT_EQ(detail->txtShpZip2->text(), QStringLiteral("456"));
    EXPECT_EQ(detail->txtEmaPsw->echoMode(), QLineEdit::Password);
    EXPECT_NE(detail->txtEmaPsw->displayText(), QStringLiteral("pass-word-1"));
    detail->optSMTP2->setChecked(true);
    detail->txtPORT2008->setText(QStringLiteral("abc"));
    boxes.shown.clear();
    press(detail, Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数字以外は入力できません"));
    detail->txtPORT2008->setText(QStringLiteral("465"));
    press(detail, Qt::Key_F12);
    // Still three: the cancelled, the different and the matching re-entry of the add. Neither the
    // refused port nor the successful update asked again.
    EXPECT_EQ(confirmations, 3);
    EXPECT_EQ(inst.column(QStringLiteral("0012"), QStringLiteral("M3SMTP2008")), QStringLiteral("2"));
    EXPECT_EQ(inst.column(QStringLiteral("0012"), QStringLiteral("M3PORT2008")), QStringLiteral("465"));
    // The update went through a masked field, so this makes sure the real password was written
    // back and not its mask.
    EXPECT_EQ(findShop(inst.db(), QStringLiteral("0012"))->M3EmaPsw, QStringLiteral("pass-word-1"));

    // Delete: fields disabled, F12 does nothing, F10 asks and deletes.
    press(code, Qt::Key_F10);
    ASSERT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->lblKubun->text(), QStringLiteral("削除"));
    EXPECT_FALSE(detail->txtShpNam->isEnabled());
    // isVisibleTo() asks whether the button would show within its form, apart from the state of
    // the form itself.
    EXPECT_TRUE(detail->picDEL->isVisibleTo(detail));
    EXPECT_FALSE(detail->picRUN->isVisibleTo(detail));
    // F12 saves in the other modes; here the screen must stay open and the row must be left for
    // F10.
    press(detail, Qt::Key_F12);
    EXPECT_TRUE(detail->isVisible());
    boxes.shown.clear();
    press(detail, Qt::Key_F10);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("削除してもよろしいですか？"));
    EXPECT_TRUE(code->isVisible());
    EXPECT_EQ(inst.column(QStringLiteral("0012"), QStringLiteral("M3ShpNam")), QStringLiteral("<none>"));
    // A delete does not clear the name on the code screen; it keeps showing the shop that was just
    // removed.
    EXPECT_EQ(code->lblFrmmemo->text(), QStringLiteral("駅前店"));

    // The code and order are kept for the next run.
    prog.saveScreenSettings();
    const ShopScreenSettings s = SP_LoadShopScreenSettings();
    EXPECT_EQ(s.shopCode, QStringLiteral("0012"));
    EXPECT_EQ(s.order, QStringLiteral("1"));
}

TEST(ShopSettings, BackWithoutSavingAndRecallOnAnotherShop)
{
    ShopInstallation inst;
    ASSERT_TRUE(inst.ok);
    saveShop(inst.db(), sampleShop(QStringLiteral("0001")));
    // The second shop shares the password of the first and differs in name and authentication
    // code. The later recall and the save without re-entry depend on exactly that.
    ShopRecord other = sampleShop(QStringLiteral("0002"));
    other.M3ShpNam = QStringLiteral("支店");
    other.M3SMTP2008 = QStringLiteral("9"); // unknown code: the buttons stay
    saveShop(inst.db(), other);
    msgbox::Recorder boxes(msgbox::Answer::Ok);
    ShopSettingsProgram prog;
    // Every re-entry is cancelled, so a save that asked for one would fail. The successful save
    // further down thus proves that none was asked.
    prog.confirmPassword = [] { return PasswordConfirmation{QStringLiteral("CAN"), QString()}; };
    prog.start();
    FRM_TAVE0101 *code = prog.codeScreen();
    FRM_TAVE0102 *detail = prog.detailScreen();
    code->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(code));

    code->txtShpCod->setText(QStringLiteral("0001"));
    press(code, Qt::Key_F12);
    ASSERT_TRUE(detail->isVisible());
    // The screen is remembered before the edits below, so the memo holds shop 0001 as stored: 本店
    // with authentication 1.
    detail->cmdKioku->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("今の画面内容を記憶します。\rよろしいですか？"));
    // These edits are thrown away by Esc, but the chosen radio button stays on the reused form and
    // shows up again when the next shop is opened.
    detail->optSMTP0->setChecked(true);
    detail->txtShpNam->setText(QStringLiteral("変更"));
    press(detail, Qt::Key_Escape);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("処理せずに前画面へ戻ります\rよろしいですか？"));
    EXPECT_TRUE(code->isVisible());
    EXPECT_EQ(inst.column(QStringLiteral("0001"), QStringLiteral("M3ShpNam")), QStringLiteral("本店"));

    code->txtShpCod->setText(QStringLiteral("0002"));
    press(code, Qt::Key_F12);
    ASSERT_TRUE(detail->isVisible());
    EXPECT_TRUE(detail->optSMTP0->isChecked()); // "9" left the buttons as they were
    detail->cmdFukugen->click();
    EXPECT_EQ(detail->txtShpNam->text(), QStringLiteral("本店"));
    // Recall replaces the fields but not the shop being edited: the code stays 0002, so the
    // following save goes to that row.
    EXPECT_EQ(detail->lblShpCod->text(), QStringLiteral("0002"));
    EXPECT_TRUE(detail->optSMTP1->isChecked());
    press(detail, Qt::Key_F12); // the recalled password equals the stored one: no re-entry
    EXPECT_TRUE(code->isVisible());
    // Shop 0002 was seeded as 支店, so finding 本店 in its row shows that the recalled values were
    // written.
    EXPECT_EQ(inst.column(QStringLiteral("0002"), QStringLiteral("M3ShpNam")), QStringLiteral("本店"));

    // "見える形で入力する" unmasks for the rest of the run; "説明" opens the examples.
    press(code, Qt::Key_F12);
    detail->Command2->click();
    EXPECT_EQ(detail->txtEmaPsw->echoMode(), QLineEdit::Normal);
    detail->Command1->click();
    EXPECT_TRUE(prog.examplesWindow()->isVisible());
    prog.examplesWindow()->Command1->click();
    EXPECT_FALSE(prog.examplesWindow()->isVisible());
}

// The examples window shows each example value whole, notes included, with
// nothing covering anything else.
TEST(ShopSettings, ExamplesWindowShowsWholeValues)
{
    // The window is tested alone, without the program or a database, because its texts are fixed.
    shopsettings::FRM_TAVE0103 w;
    w.show();
    // Pending events are handled first, so that the geometry is settled when the layout is
    // measured.
    QApplication::processEvents();
    EXPECT_EQ(tavtest::layoutFaultText(&w), "");
    QStringList values;
    // A label that is not found adds nothing, so a renamed or missing one fails the list
    // comparison below and does not crash the test.
    for (const char *name : {"lblRei1_2", "lblRei2_3"})
        if (auto *l = w.findChild<QLabel *>(name))
            values << l->text();
    EXPECT_EQ(values, QStringList({QStringLiteral("taro@example.ne.jp (eメールアドレスと同じ)"),
                                   QStringLiteral("shop@example.com (どのメールアドレスでも可)")}));
}
