/*
 * Checks the sender e-mail fields of a shop and keeps one remembered copy of the detail screen.
 * The check functions work on the passed text alone and answer with a message, empty when nothing
 * is wrong. The two memo functions mirror each other: one writes sixteen texts into a single
 * fixed-length record, the other reads them back by position. Both take the work folder and the
 * key file path from tav::ctx() at each call, so the context must be filled in first.
 */
#include "settings/senderemail.h"

#include "common/context.h"
#include "common/recordfile.h"
#include "common/secrets.h"
#include "common/trim.h"
#include "data/mailaddress.h"

#include <QRegularExpression>

namespace senderemail {

QString reentryMismatchMessage() { return QStringLiteral("再入力した値が違います"); }
QString badAddressMessage() { return QStringLiteral("メールアドレスが間違っています。"); }
QString portNotNumberMessage() { return QStringLiteral("数字以外は入力できません"); }
QString accountNeededMessage() { return QStringLiteral("ＳＭＴＰ認証をする場合はアカウントを入力する必要があります"); }
QString passwordNeededMessage() { return QStringLiteral("ＳＭＴＰ認証をする場合はパスワードを入力する必要があります"); }
QString rememberQuestion() { return QStringLiteral("今の画面内容を記憶します。\rよろしいですか？"); }
QString recallQuestion() { return QStringLiteral("前回記憶した内容を画面に設定します。\rよろしいですか？"); }
QString memoWriteFailedMessage(const QString &path) { return path + QStringLiteral(" に記憶できませんでした"); }

bool passwordNeedsReentry(const QString &screenPassword, const QString &storedPassword)
{
    return screenPassword.trimmed() != SP_TrimAll(storedPassword);
}

QString reentryProblem(const QString &typedAgain, const QString &screenPassword)
{
    return typedAgain.trimmed() == screenPassword.trimmed() ? QString() : reentryMismatchMessage();
}

bool readsAsNumber(const QString &text)
{
    // "587", " +25 ", "5." and ".5" match; ".", "1e3" and "1,000" do not.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return number.match(text).hasMatch();
}

// The order of the checks decides which message appears when several fields are wrong: address,
// port, account, password. A blank address or port passes.
FieldProblem checkSenderFields(const shopsettings::ShopDetailFields &f)
{
    const QString address = f.senderAddress.trimmed();
    if (!address.isEmpty() && SP_CheckMailAddressSyntax(address) != QLatin1String("OK"))
        return {badAddressMessage(), QStringLiteral("txtEmaAdr")};
    const QString port = f.port.trimmed();
    if (!port.isEmpty() && !readsAsNumber(port))
        return {portNotNumberMessage(), QStringLiteral("txtPORT2008")};
    if (f.smtpCode == QLatin1String("1")) {
        if (f.account.trimmed().isEmpty())
            return {accountNeededMessage(), QStringLiteral("txtEmaPOP")};
        if (f.password.trimmed().isEmpty())
            return {passwordNeededMessage(), QStringLiteral("txtEmaPsw")};
    }
    return {};
}

QString memoPath() { return tav::ctx().settings.workFolder + QStringLiteral("TAVE010.MEM"); }

static QString keyFile() { return tav::ctx().paths.settingsFolder + QLatin1String(secrets::KeyFileName); }

bool SP_RememberShopScreen(const shopsettings::ShopDetailFields &f)
{
    bool ok = true;
    const QString password = f.password.trimmed();
    // An empty password skips protect, so ok stays true and an empty text is stored.
    const QString protectedPassword = password.isEmpty() ? QString() : secrets::protect(password, keyFile(), &ok);
    // Leaving here keeps the previous memo, as the file has not been touched yet.
    if (!ok)
        return false;
    // This order is the file format: SP_RecallShopScreen picks the texts by index, the password at
    // 12 and the port at 15. Change both together with MemoFieldCount.
    const QStringList texts{f.name.trimmed(),     f.zip1,
                            f.zip2,               f.address1.trimmed(),
                            f.address2.trimmed(), f.address3.trimmed(),
                            f.phone1.trimmed(),   f.phone2.trimmed(),
                            f.memo.trimmed(),     f.smtpServer.trimmed(),
                            f.account.trimmed(),  f.senderAddress.trimmed(),
                            protectedPassword,    f.signature.trimmed(),
                            f.smtpCode,           f.port.trimmed()};
    bool fits = true;
    const bool written = recfile::updateRecord(memoPath(), MemoRecordLength, 1, [&](recfile::Record &rec) {
        // Starting from a new record keeps nothing of the previous memo.
        rec = recfile::Record(MemoRecordLength);
        fits = recfile::writeVarTexts(rec, texts);
    });
    // The lambda returns nothing to updateRecord, so the result of writeVarTexts has to be joined
    // in here.
    return written && fits;
}

shopsettings::ShopDetailFields SP_RecallShopScreen()
{
    QStringList v;
    if (const auto rec = recfile::readRecord(memoPath(), MemoRecordLength, 1, true))
        v = recfile::readVarTexts(*rec, MemoFieldCount);
    // Padding keeps v[0] to v[15] in range when the record is unreadable or holds fewer texts.
    while (v.size() < MemoFieldCount)
        v << QString();
    shopsettings::ShopDetailFields f;
    f.name = v[0];
    f.zip1 = v[1];
    f.zip2 = v[2];
    f.address1 = v[3];
    f.address2 = v[4];
    f.address3 = v[5];
    f.phone1 = v[6];
    f.phone2 = v[7];
    f.memo = v[8];
    f.smtpServer = v[9];
    f.account = v[10];
    f.senderAddress = v[11];
    bool ok = true;
    f.password = secrets::unprotect(v[12], keyFile(), &ok);
    if (!ok)
        f.password.clear();
    f.signature = v[13];
    const QString code = v[14].trimmed();
    // With "1", checkSenderFields asks for an account and a password.
    f.smtpCode = code.isEmpty() ? QStringLiteral("1") : code;
    f.port = v[15].trimmed();
    return f;
}

} // namespace senderemail
