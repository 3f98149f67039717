#pragma once
// The users of the system and their login: the login-ID file S1PASID.DAT (one
// line per user: level, ID, password in protected form, memo), the login check
// with the installation's master login code, the login dialog FRM_PASSWORD and
// the password confirmation dialog FRM_PASSWORDHen of the e-mail settings screens.
#include "common/context.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;

namespace widgets {
class MaskedText;
}

// One line of the login-ID file.
struct LoginUserEntry {
    QString level;    // "1" ordinary user, "2" maintenance right
    QString id;
    QString password; // the password itself, in memory only
    QString memo;
    // A protected password this installation cannot decrypt (another key): it
    // never matches and is written back as it was stored.
    bool passwordUnreadable = false;
    QString storedPassword;
};

namespace login {

// Most lines of the login-ID file taken.
inline constexpr int MaxUsers = 999;
// File of the settings folder holding the master login code (one line, the
// code in protected form or as typed).
inline constexpr const char *MasterCodeFileName = "TAVMSTID.QXS";

// Refusals of the login check.
QString noFileMessage();      // "パスワードファイルなし"
QString unknownIdMessage();   // "該当 ID は登録されていません"
QString wrongPasswordMessage(); // "パスワードが違います"
// What the ID editor shows when the login-ID file cannot be written.
QString writeFailedMessage(const QString &path);

// data folder & "DATA/S1PASID.DAT"
QString userFilePath();
// settings folder & the installation's key file
QString keyFilePath();

// The master login code of the installation; empty (no master code) when the
// setting is absent or unreadable.
QString masterLoginCode();
// Stores the master login code in protected form (installer); false on failure.
bool saveMasterLoginCode(const QString &code);

// Level and ID of the login record as it is stored: the ID cut to 8, the level to 1.
tav::LoginRecord loginRecordFor(const QString &id, const QString &level);

} // namespace login

// Reads the login-ID file: at most 999 lines, every line an entry (an empty
// line too); a missing or unreadable file gives no entry.
QList<LoginUserEntry> SP_ReadUserFile();
// Replaces the login-ID file with the entries whose ID is not blank, passwords
// protected. Written to a temporary name and renamed: "OK", or "NG" when the
// file (or the key) could not be written, the old file then untouched.
QString SP_WriteUserFile(const QList<LoginUserEntry> &entries);
// Number (from 1) of the first entry whose ID equals the trimmed ID exactly; 0 when none.
int SP_FindUserId(const QString &id, const QList<LoginUserEntry> &entries);

struct LoginCheckResult {
    QString result; // "OK" or one of the three refusal messages
    QString level;  // with "OK"
};
// IDs and passwords compared trimmed, without regard to case; the master login
// code in either field logs in with level "2" without reading the file.
LoginCheckResult SP_CheckLogin(const QString &id, const QString &password);

// "OK" after 実行, "CAN" after ｷｬﾝｾﾙ: the last answer of either password dialog.
QString &PasswordDialogStatus();

// FRM_PASSWORD: ID and password. Hidden, not destroyed, after each answer.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget *parent = nullptr);
    widgets::MaskedText *idField() const { return m_id; }
    widgets::MaskedText *passwordField() const { return m_password; }
    void accept() override; // 実行
    void reject() override; // ｷｬﾝｾﾙ, Esc

protected:
    void showEvent(QShowEvent *event) override;

private:
    widgets::MaskedText *m_id;
    widgets::MaskedText *m_password;
    QPushButton *m_run;
    QPushButton *m_cancel;
    bool m_placed = false;
};

// The program's login dialog, created on first use.
PasswordDialog *passwordDialog();
// The start-up program drops the dialog when it goes on to the menu.
void unloadPasswordDialog();

struct LoginPromptResult {
    QString result;          // "OK", "CAN" or the refusal message
    bool storeRecord = false; // mode "WRT" and "OK": the caller saves record (SP_SaveLoginRecord)
    tav::LoginRecord record;
};
// Shows FRM_PASSWORD with the current login ID filled in and checks the answer.
// The password typed is cleared from the field once it has been checked.
LoginPromptResult SP_LoginPrompt(const QString &mode, const tav::LoginRecord &current);

// FRM_PASSWORDHen: the e-mail password typed again. A double click on Label1
// shows the password typed on the opener's screen (its field txtEmaPsw or
// txtMailPaswrd).
class PasswordConfirmDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordConfirmDialog(QWidget *opener);
    widgets::MaskedText *passwordField() const { return m_password; }
    QLabel *label1() const { return m_label1; }
    void accept() override;
    void reject() override;
    // The opener's password as typed there.
    QString openerPassword() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish(const QString &status);
    QWidget *m_opener;
    QLabel *m_label1;
    widgets::MaskedText *m_password;
    bool m_placed = false;
};

struct PasswordConfirmation {
    QString status; // "OK" or "CAN"
    QString typed;  // trimmed, with "OK"
};
// Clears the field, shows the dialog modally, reads the answer and clears the
// field again, so the password does not stay in the dialog.
PasswordConfirmation confirmPasswordAgain(PasswordConfirmDialog *dialog);
