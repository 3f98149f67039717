/*
 * Exercises the login-ID file, the credential check and the two password dialogs inside a
 * temporary installation. The fixture points the global context at its own folders and makes a key
 * file, because passwords cannot be saved without one. File tests put entries on disk through
 * SP_WriteUserFile or as raw bytes, then judge the outcome by SP_ReadUserFile, SP_CheckLogin or
 * the stored bytes. Dialog tests queue their answers on a timer before the modal call, since that
 * call returns only when the dialog closes.
 */
#include "common/login.h"
#include "common/msgbox.h"
#include "common/secrets.h"
#include "common/testsupport/testsupport.h"
#include "common/widgets.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class LoginTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString userFile;
    void SetUp() override
    {
        // The context is shared by the whole process, so it is reset first and only then pointed
        // at this test's folders.
        tav::resetContext();
        // The trailing slash matters: the paths below are built by plain concatenation.
        const QString root = dir.path() + "/";
        tav::ctx().paths.settingsFolder = root + "INI/";
        tav::ctx().settings.dataFolder = root + "DATA0/";
        tav::ctx().paths.dataSubfolder = root + "DATA0/DATA/";
        QDir().mkpath(tav::ctx().paths.settingsFolder);
        QDir().mkpath(tav::ctx().paths.dataSubfolder);
        // A failed ASSERT here makes GoogleTest skip the test body, so no test runs without a key.
        ASSERT_TRUE(secrets::createKeyFile(login::keyFilePath()));
        userFile = tav::ctx().paths.dataSubfolder + "S1PASID.DAT";
        // Tests write to userFile directly, so it must be the very path the login code uses.
        EXPECT_EQ(login::userFilePath(), userFile);
    }
    void TearDown() override
    {
        // The dialog outlives a prompt (tests read passwordDialog() after SP_LoginPrompt has
        // returned), so it is unloaded to keep its state from the next test.
        unloadPasswordDialog();
        tav::resetContext();
    }
    // Answers the login dialog from inside its modal display.
    LoginPromptResult prompt(const QString &mode, const QString &id, const QString &password,
                             const char *button = "cmdRUN", tav::LoginRecord current = {})
    {
        // Must be queued before SP_LoginPrompt: the timer fires in the dialog's own event loop.
        // Queued afterwards, nobody would press a button and the test would hang.
        QTimer::singleShot(0, [=] {
            PasswordDialog *d = passwordDialog();
            auto *txtID = d->findChild<widgets::MaskedText *>("txtID");
            auto *txtPASWRD = d->findChild<widgets::MaskedText *>("txtPASWRD");
            // A null id leaves the field as the dialog filled it; an empty but non-null one clears
            // it. Without the clear, the typed text would join the ID already shown.
            if (!id.isNull()) {
                txtID->clear();
                QTest::keyClicks(txtID, id);
            }
            QTest::keyClicks(txtPASWRD, password);
            d->findChild<QPushButton *>(button)->click();
        });
        return SP_LoginPrompt(mode, current);
    }
};

// Builds an entry from literals; ID and memo are decoded as UTF-8 because tests put Japanese text
// in them.
LoginUserEntry entry(const char *level, const char *id, const char *password, const char *memo)
{
    LoginUserEntry e;
    e.level = level;
    e.id = QString::fromUtf8(id);
    e.password = password;
    e.memo = QString::fromUtf8(memo);
    return e;
}

} // namespace

TEST_F(LoginTest, UserFileIsWrittenProtectedAndReadBack)
{
    // The middle entry has an ID of blanks only and must be dropped on writing, so three entries
    // give two lines.
    QList<LoginUserEntry> list{entry("2", "ADMIN", "secret1", "店長"), entry("1", "   ", "x", "dropped"),
                               entry("1", "tanaka", "", "メモ, 二つ目")};
    ASSERT_EQ(SP_WriteUserFile(list), "OK");
    const QByteArray bytes = tavtest::readAll(userFile);
    EXPECT_FALSE(bytes.contains("secret1"));
    EXPECT_FALSE(bytes.contains("dropped"));
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting at LF gives a third, empty piece after the last line end and leaves the CR at the
    // end of the other two.
    ASSERT_EQ(lines.size(), 3); // two lines, each ended with CR LF
    // The protected password differs from what was typed, so only its {S1} mark and the fields
    // around it are compared.
    EXPECT_TRUE(lines[0].startsWith("2,ADMIN,{S1}"));
    EXPECT_TRUE(lines[0].endsWith(tavtest::sjis(",店長\r")));
    // The user without a password keeps an empty field; a memo with a comma is quoted.
    EXPECT_EQ(lines[1], tavtest::sjis("1,tanaka,,\"メモ, 二つ目\"\r"));
    EXPECT_EQ(lines[2], "");

    const QList<LoginUserEntry> back = SP_ReadUserFile();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].id, "ADMIN");
    EXPECT_EQ(back[0].password, "secret1");
    EXPECT_EQ(back[0].memo, QString::fromUtf8("店長"));
    EXPECT_EQ(back[1].memo, QString::fromUtf8("メモ, 二つ目"));
    // A finished write must leave no temporary file beside the real one.
    EXPECT_FALSE(QFileInfo::exists(userFile + ".tmp"));
}

TEST_F(LoginTest, ClearTextOfOlderInstallationsIsReadAndSavedProtected)
{
    // Blanks around fields are trimmed: " 1 , yamada , pass9 , 旧" reads as level 1, ID yamada,
    // password pass9. The blank second line becomes an entry with an empty ID.
    ASSERT_TRUE(tavtest::writeAll(userFile, tavtest::sjis(" 1 , yamada , pass9 , 旧\r\n\r\n2,Ab,Pw,\r\n")));
    QList<LoginUserEntry> list = SP_ReadUserFile();
    ASSERT_EQ(list.size(), 3); // an empty line is an entry too
    EXPECT_EQ(list[0].level, "1");
    EXPECT_EQ(list[0].id, "yamada");
    EXPECT_EQ(list[0].password, "pass9");
    EXPECT_EQ(list[1].id, "");
    EXPECT_EQ(SP_CheckLogin("YAMADA", "PASS9").result, "OK");
    ASSERT_EQ(SP_WriteUserFile(list), "OK");
    const QByteArray bytes = tavtest::readAll(userFile);
    EXPECT_FALSE(bytes.contains("pass9"));
    EXPECT_TRUE(bytes.startsWith(tavtest::sjis("1,yamada,{S1}")));
    // The entry from the blank line has no ID, so the rewrite dropped it: three entries read
    // before, two now.
    EXPECT_EQ(SP_ReadUserFile().size(), 2);
    EXPECT_EQ(SP_CheckLogin("yamada", "pass9").result, "OK");
}

TEST_F(LoginTest, NineHundredNinetyNineLinesAtMost)
{
    QByteArray bytes;
    // One line more than the limit, so U999 is the last user read and U1000 counts as unknown.
    for (int i = 1; i <= 1000; ++i)
        bytes += "1,U" + QByteArray::number(i) + ",p,\r\n";
    ASSERT_TRUE(tavtest::writeAll(userFile, bytes));
    EXPECT_EQ(SP_ReadUserFile().size(), 999);
    EXPECT_EQ(SP_CheckLogin("U999", "p").result, "OK");
    EXPECT_EQ(SP_CheckLogin("U1000", "p").result, login::unknownIdMessage());
}

TEST_F(LoginTest, FailedWriteSaysSoAndKeepsTheOldFile)
{
    // A good file has to exist first, so that the refused write below has something to destroy.
    ASSERT_EQ(SP_WriteUserFile({entry("2", "A", "p", "")}), "OK");
    const QByteArray before = tavtest::readAll(userFile);
    QFile::remove(login::keyFilePath()); // cannot protect: nothing is written in the clear
    EXPECT_EQ(SP_WriteUserFile({entry("1", "B", "q", "")}), "NG");
    EXPECT_EQ(tavtest::readAll(userFile), before);
    EXPECT_TRUE(login::writeFailedMessage(userFile).contains(userFile));
}

TEST_F(LoginTest, UndecryptablePasswordNeverMatchesAndSurvivesARewrite)
{
    ASSERT_EQ(SP_WriteUserFile({entry("2", "A", "p", ""), entry("1", "B", "", "")}), "OK");
    QFile::remove(login::keyFilePath());
    // The password of A was protected under the removed key, so it can no longer be recovered with
    // this one.
    ASSERT_TRUE(secrets::createKeyFile(login::keyFilePath())); // another key
    QList<LoginUserEntry> list = SP_ReadUserFile();
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(list[0].passwordUnreadable);
    // An empty password must be refused as well; otherwise an unreadable password would behave
    // like no password.
    EXPECT_EQ(SP_CheckLogin("A", "").result, login::wrongPasswordMessage());
    // Level and ID come first, so index 2 is the stored password of A. Rewriting the list has to
    // put back this same text, or the password would be lost even if the old key returned.
    const QByteArray stored = tavtest::readAll(userFile).split(',')[2];
    ASSERT_EQ(SP_WriteUserFile(list), "OK");
    EXPECT_EQ(tavtest::readAll(userFile).split(',')[2], stored);
}

TEST_F(LoginTest, CheckComparesTrimmedWithoutCaseFirstEntryWins)
{
    // Two entries share an ID apart from case, with different passwords and levels, to show which
    // one decides.
    ASSERT_EQ(SP_WriteUserFile({entry("1", "Suzuki", "Pass", ""), entry("2", "SUZUKI", "other", ""),
                                entry("2", "boss", "b", "")}),
              "OK");
    // A refused login carries an empty level. In the second case "  SUZUKI " and " pass  " are
    // trimmed to SUZUKI and pass, which match the first entry without regard to case, hence level
    // 1.
    struct Case { const char *id, *pw, *result, *level; };
    const Case cases[] = {
        {"suzuki", "PASS", "OK", "1"},
        {"  SUZUKI ", " pass  ", "OK", "1"},
        {"suzuki", "other", "パスワードが違います", ""}, // the second SUZUKI is never reached
        {"boss", "B", "OK", "2"},
        {"nobody", "x", "該当 ID は登録されていません", ""},
    };
    for (const Case &c : cases) {
        const LoginCheckResult r = SP_CheckLogin(c.id, c.pw);
        EXPECT_EQ(r.result, QString::fromUtf8(c.result)) << c.id;
        EXPECT_EQ(r.level, c.level) << c.id;
    }
    const QList<LoginUserEntry> list = SP_ReadUserFile();
    // Unlike the login check, this search minds case, though it still trims. Positions count from
    // 1 and 0 means not found, so " SUZUKI " gives 2 and "suzuki" gives 0.
    EXPECT_EQ(SP_FindUserId("Suzuki", list), 1);
    EXPECT_EQ(SP_FindUserId(" SUZUKI ", list), 2);
    EXPECT_EQ(SP_FindUserId("suzuki", list), 0);
}

TEST_F(LoginTest, MasterLoginCodeIsASettingOfTheInstallation)
{
    // Without the setting there is no master code (an empty field is no master code).
    EXPECT_EQ(login::masterLoginCode(), "");
    // Two empty fields must not match the master code that is not set; the check goes on to the
    // missing file.
    EXPECT_EQ(SP_CheckLogin("", "").result, login::noFileMessage());

    ASSERT_TRUE(login::saveMasterLoginCode("QWERTY"));
    const QByteArray stored = tavtest::readAll(tav::ctx().paths.settingsFolder + login::MasterCodeFileName);
    EXPECT_FALSE(stored.contains("QWERTY"));
    EXPECT_EQ(login::masterLoginCode(), "QWERTY");
    // In either field, any case, with no login-ID file at all.
    EXPECT_FALSE(QFile::exists(userFile));
    EXPECT_EQ(SP_CheckLogin("qwerty", "anything").level, "2");
    EXPECT_EQ(SP_CheckLogin("someone", "QwErTy").result, "OK");
    // With neither field matching the code, the login-ID file is needed after all, and its absence
    // is reported.
    EXPECT_EQ(SP_CheckLogin("someone", "other").result, login::noFileMessage());

    // An installer may write it as typed.
    ASSERT_TRUE(tavtest::writeAll(tav::ctx().paths.settingsFolder + login::MasterCodeFileName, "ZXCVBN\r\n"));
    // The CR LF after the code must not count as part of it.
    EXPECT_EQ(SP_CheckLogin("zxcvbn", "").result, "OK");
}

TEST_F(LoginTest, DialogOnScreenGivesTheMessagesAndTheRecord)
{
    tav::LoginRecord current{"OLDID", "1"};
    // No file yet.
    LoginPromptResult r = prompt("WRT", "abc", "x", "cmdRUN", current);
    EXPECT_EQ(r.result, login::noFileMessage());
    EXPECT_FALSE(r.storeRecord);

    ASSERT_EQ(SP_WriteUserFile({entry("2", "LONGUSERID", "pw", ""), entry("1", "clerk", "c1", "")}), "OK");
    // "pw" is the password of another user; an unknown ID is still reported as such.
    EXPECT_EQ(prompt("WRT", "stranger", "pw").result, login::unknownIdMessage());
    EXPECT_EQ(prompt("WRT", "clerk", "wrong").result, login::wrongPasswordMessage());

    // The full ten-character ID is matched first. The record then takes the ID as typed, in lower
    // case, and shortens it.
    r = prompt("WRT", "longuserid", "PW");
    EXPECT_EQ(r.result, "OK");
    ASSERT_TRUE(r.storeRecord);
    EXPECT_EQ(r.record.loginId, "longuser"); // cut to 8
    EXPECT_EQ(r.record.level, "2");

    r = prompt("", "clerk", "c1");
    EXPECT_EQ(r.result, "OK");
    EXPECT_FALSE(r.storeRecord); // only mode "WRT" stores the record

    // The ID and password are right, yet cancelling still wins and stores nothing.
    r = prompt("WRT", "clerk", "c1", "cmdCAN");
    EXPECT_EQ(r.result, "CAN");
    EXPECT_FALSE(r.storeRecord);
    EXPECT_EQ(PasswordDialogStatus(), "CAN");
}

TEST_F(LoginTest, DialogShowsTheLastIdAndForgetsThePassword)
{
    ASSERT_EQ(SP_WriteUserFile({entry("1", "clerk", "c1", "")}), "OK");
    // The lambda fills these by reference; they stay alive because SP_LoginPrompt returns only
    // after it has run.
    QString shownId, shownPassword, title;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QTimer::singleShot(0, [&] {
        PasswordDialog *d = passwordDialog();
        // Keys go to the focus widget, which exists only while a window of the program is active,
        // so activation is awaited first.
        QApplication::setActiveWindow(d);
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        title = d->windowTitle();
        shownId = d->idField()->text();
        echo = d->passwordField()->echoMode();
        QTest::keyClicks(QApplication::focusWidget(), "c1"); // the focus waits in the password field
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // on to 実行
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // presses it
    });
    LoginPromptResult r = SP_LoginPrompt("WRT", tav::LoginRecord{"clerk   ", "1"});
    EXPECT_EQ(title, QString::fromUtf8("PASSWORD　パスワード確認"));
    // The record's ID was padded to "clerk   "; the blanks must not reach the field.
    EXPECT_EQ(shownId, "clerk");
    EXPECT_EQ(echo, QLineEdit::Password);
    EXPECT_EQ(r.result, "OK");
    EXPECT_EQ(passwordDialog()->passwordField()->text(), "");
    EXPECT_FALSE(passwordDialog()->isVisible());
}

TEST_F(LoginTest, ConfirmationDialogReadsTheOpenersField)
{
    QWidget opener;
    // The dialog is given only its opener, not the password. It finds the password through the
    // opener's field, so these object names matter.
    opener.setObjectName("FRM_TAVE0102");
    auto *own = new widgets::MaskedText(&opener);
    own->setObjectName("txtEmaPsw");
    own->setText("mailpw");
    PasswordConfirmDialog dlg(&opener);
    QString shown;
    QTimer::singleShot(0, [&] {
        // A double click on the label reveals the opener's password; the label must show its
        // normal text again once the dialog has closed.
        QTest::mouseDClick(dlg.label1(), Qt::LeftButton);
        shown = dlg.label1()->text();
        QTest::keyClicks(dlg.passwordField(), " mailpw ");
        dlg.findChild<QPushButton *>("cmdRUN")->click();
    });
    PasswordConfirmation c = confirmPasswordAgain(&dlg);
    EXPECT_EQ(shown, "mailpw");
    EXPECT_EQ(c.status, "OK");
    EXPECT_EQ(c.typed, "mailpw");
    EXPECT_EQ(dlg.passwordField()->text(), "");
    EXPECT_EQ(dlg.label1()->text(), QString::fromUtf8("確認のため再入力してください"));

    // The same dialog object is used a second time, so it must still work after a completed
    // confirmation.
    QTimer::singleShot(0, [&] { dlg.findChild<QPushButton *>("cmdCAN")->click(); });
    EXPECT_EQ(confirmPasswordAgain(&dlg).status, "CAN");
}
