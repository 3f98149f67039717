#pragma once
// The sender e-mail block of the shop detail screen: the check before a shop
// is saved (re-entry of a changed password, sender address, port, the account
// and password that SMTP authentication needs) and the screen memo TAVE010.MEM,
// one remembered copy of the whole detail screen for all shops.
#include "settings/shopsettings.h"

#include <QString>

namespace senderemail {

inline constexpr int MemoRecordLength = 30000;
inline constexpr int MemoFieldCount = 16;

QString reentryMismatchMessage(); // "再入力した値が違います"
QString badAddressMessage();      // "メールアドレスが間違っています。"
QString portNotNumberMessage();   // "数字以外は入力できません"
QString accountNeededMessage();   // "ＳＭＴＰ認証をする場合はアカウントを入力する必要があります"
QString passwordNeededMessage();  // "ＳＭＴＰ認証をする場合はパスワードを入力する必要があります"
QString rememberQuestion();       // "今の画面内容を記憶します。" CR "よろしいですか？"
QString recallQuestion();         // "前回記憶した内容を画面に設定します。" CR "よろしいですか？"
QString memoWriteFailedMessage(const QString &path);

// The password on the screen differs from the one read with the row (empty
// for a new shop): it must be typed again before the shop is saved.
bool passwordNeedsReentry(const QString &screenPassword, const QString &storedPassword);
// What the re-entry answers: "" when it matches the screen's password, else the message.
QString reentryProblem(const QString &typedAgain, const QString &screenPassword);

// Text that reads as a number (sign and decimal point allowed, blanks around).
bool readsAsNumber(const QString &text);

// The checks after the password: the first problem found, with the objectName
// of the field that gets the focus; an empty message when all is well.
struct FieldProblem {
    QString message;
    QString field;
    bool ok() const { return message.isEmpty(); }
};
FieldProblem checkSenderFields(const shopsettings::ShopDetailFields &fields);

// TAVE010.MEM in the work folder.
QString memoPath();
// Record 1: the 16 fields in their order, trimmed (the postal code parts as
// typed), the password protected under the installation's key. False when the
// file or the key could not be written; the password is never stored in clear.
bool SP_RememberShopScreen(const shopsettings::ShopDetailFields &fields);
// Record 1 back (empty fields when it was never written). The code comes back
// trimmed and as stored, "" read as "1"; a password that does not decrypt is
// left empty; one stored in clear is read unchanged.
shopsettings::ShopDetailFields SP_RecallShopScreen();

} // namespace senderemail
