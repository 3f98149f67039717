/*
 * Turns the text typed on a settings screen into a tav::MailPackSettings record and back, checks
 * it, and moves its server part to and from fixed-layout template files. Data starts in
 * screenFromSettings, is edited as a PackScreen, passes checkPackScreen and then goes through
 * settingsFromScreen for saving or testSettingsFromScreen for a test run. These two refuse nothing
 * themselves, so the check has to come first. Template passwords are protected with the key file
 * on writing and recovered on reading. The remaining functions clear the stored reception data of
 * an ID and create or remove the log-on start entry.
 */
#include "collection/packsettings.h"
#include "collection/mailheaders.h"
#include "collection/mailledger.h"
#include "common/codec.h"
#include "common/context.h"
#include "common/frame.h"
#include "common/recordfile.h"
#include "common/secrets.h"
#include "common/trim.h"
#include "data/mailaddress.h"
#include "data/reception.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace collect {

namespace {

const QString Letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

QString numberText(int value) { return QString::number(value); }

// Reads up to five digits from the start and stops at the first other character: "12a" gives 12,
// "" and "abc" give 0. Five digits cannot overflow an int, and the cap turns "99999" into 32767.
int leadingDigits(const QString &text)
{
    int v = 0, n = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || n == 5)
            break;
        v = v * 10 + c.digitValue();
        ++n;
    }
    return std::min(v, 32767);
}

// The first bytes of a text that fit the record field, whole characters only.
QString firstBytes(const QString &text, int bytes)
{
    QString out;
    int used = 0;
    for (const QChar c : text) {
        const int w = codec::byteWidth(QString(c));
        // Stops before the first character that does not fit: with 1023 of 1024 bytes used, a
        // two-byte character ends the text. Narrower characters after it are not tried, so the
        // result is a prefix of the input.
        if (used + w > bytes)
            break;
        out += c;
        used += w;
    }
    return out;
}

bool allDigits(const QString &t)
{
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString keyFile() { return tav::ctx().paths.settingsFolder + QLatin1String(secrets::KeyFileName); }

namespace tpl {
inline constexpr int Length = 8192;
struct F { int offset, width; };
// Each field starts where the one before it ends, from 0 up to 521 (457 + 64). Reader and writer
// share these positions, so moving or widening a field makes existing templates read wrongly.
inline constexpr F SmtpServer{0, 64}, Pop3Server{64, 64}, SmtpAuth{128, 1}, SmtpPort{129, 4}, Pop3Port{133, 4},
    Pop3Account{137, 64}, Pop3Password{201, 64}, SmtpAccount{265, 64}, SmtpPassword{329, 64}, OwnAddress{393, 64},
    ForwardAddress{457, 64};
// The protected passwords, beyond the template fields.
inline constexpr F Pop3Protected{1024, 1024}, SmtpProtected{2048, 1024};
} // namespace tpl

} // namespace

QString defaultReplyBody()
{
    return QStringLiteral("受付番号　★１★\r\nメール会員の登録ありがとうございます。\r\n"
                          "係のものから会員登録用紙を受け取り、お名前等とともに上記受付番号をご記入ください。\r\n"
                          "ＸＸＸＸ本店ＸＸＸＸＸ");
}

QString defaultRepeatBody()
{
    return QStringLiteral("メールありがとうございます。\r\n"
                          "お客様には既にメールを返送させていただいております。(★２★)。係員から登録用紙を受け取り、"
                          "お名前等とともに受付番号をご記入いただき本登録をお願い申し上げます。\r\n"
                          "ＸＸＸＸ本店ＸＸＸＸＸ");
}

PackScreen screenFromSettings(const tav::MailPackSettings &s, bool *firstUse)
{
    PackScreen v;
    const bool first = s.collectionId.isEmpty();
    if (firstUse)
        *firstUse = first;
    v.collectionId = first ? QStringLiteral("A") : s.collectionId;
    v.validityDays = numberText(s.validityDays);
    v.checkInterval = numberText(s.checkInterval);
    // Both "0" and "1" tick the box, while settingsFromScreen writes only "1" or "2". A stored "0"
    // therefore becomes "1" at the next save if the box stays ticked.
    v.startAtLogon = s.startAtLogon == QLatin1String("0") || s.startAtLogon == QLatin1String("1");
    v.smtpServer = s.smtpServer;
    v.pop3Server = s.pop3Server;
    v.smtpPort = numberText(s.smtpPort);
    v.pop3Port = numberText(s.pop3Port);
    v.pop3Account = s.pop3Account;
    v.pop3Password = s.pop3Password;
    v.pop3Security = s.pop3Security.isEmpty() ? QStringLiteral("0") : s.pop3Security;
    v.smtpAccount = s.smtpAccount;
    v.smtpPassword = s.smtpPassword;
    v.ownAddress = s.ownAddress;
    v.forwardAddress = s.forwardAddress;
    if (s.smtpAuth == QLatin1String("0") || s.smtpAuth == QLatin1String("1") || s.smtpAuth == QLatin1String("2"))
        v.smtpAuth = s.smtpAuth;
    v.replyBody = first ? defaultReplyBody() : s.replyBody;
    v.replySubject = first ? QStringLiteral("受付完了のお知らせ") : s.replySubject;
    v.repeatOption = s.repeatOption == QLatin1String("2") ? QStringLiteral("2") : QStringLiteral("1");
    // Anything but "2" is shown as option "1", but the stored repeat texts are used only if the
    // option was really saved as "1" or "2". Without it the default body and subject appear
    // instead of blanks.
    const bool storedRepeat = s.repeatOption == QLatin1String("1") || s.repeatOption == QLatin1String("2");
    v.repeatBody = storedRepeat && !first ? s.repeatBody : defaultRepeatBody();
    v.repeatSubject = storedRepeat && !first ? s.repeatSubject : QStringLiteral("メールありがとうございます");
    return v;
}

// Shared by saving and testing so that both work with the same server values. The collection ID,
// the control numbers and the mail texts are left to the callers.
static void copyCommon(const PackScreen &v, tav::MailPackSettings &s)
{
    s.smtpServer = SP_TrimAll(v.smtpServer);
    s.pop3Server = SP_TrimAll(v.pop3Server);
    s.pop3Account = SP_TrimAll(v.pop3Account);
    s.pop3Password = SP_TrimAll(v.pop3Password);
    s.smtpAccount = SP_TrimAll(v.smtpAccount);
    s.smtpPassword = SP_TrimAll(v.smtpPassword);
    s.ownAddress = SP_TrimAll(v.ownAddress);
    s.forwardAddress = SP_TrimAll(v.forwardAddress);
    s.smtpPort = leadingDigits(SP_TrimAll(v.smtpPort));
    s.pop3Port = leadingDigits(SP_TrimAll(v.pop3Port));
    // An empty text means that no button is selected; the base record's value then survives.
    if (!v.smtpAuth.isEmpty())
        s.smtpAuth = v.smtpAuth;
    s.pop3Security = v.pop3Security;
    s.repeatOption = v.repeatOption;
}

// s is a copy of the base record, so fields that the screen does not hold keep their values.
tav::MailPackSettings settingsFromScreen(const PackScreen &v, tav::MailPackSettings s)
{
    s.collectionId = v.collectionId;
    s.validityDays = leadingDigits(v.validityDays);
    s.checkInterval = leadingDigits(v.checkInterval);
    s.startAtLogon = v.startAtLogon ? QStringLiteral("1") : QStringLiteral("2");
    copyCommon(v, s);
    s.replySubject = SP_TrimAll(v.replySubject);
    // Trimming comes before the cut so that outer blanks do not use up the 1024 bytes.
    s.replyBody = firstBytes(SP_TrimAll(v.replyBody), 1024);
    s.repeatSubject = SP_TrimAll(v.repeatSubject);
    s.repeatBody = firstBytes(SP_TrimAll(v.repeatBody), 1024);
    return s;
}

// Validity, interval and log-on flag stay as in the base record, and the bodies are not cut. The
// ID "0" lies outside the letters that checkPackScreen accepts, so a test does not run under an ID
// the user can choose.
tav::MailPackSettings testSettingsFromScreen(const PackScreen &v, tav::MailPackSettings s)
{
    s.collectionId = QStringLiteral("0");
    copyCommon(v, s);
    s.replySubject = SP_TrimAll(v.replySubject);
    s.replyBody = SP_TrimAll(v.replyBody);
    s.repeatSubject = SP_TrimAll(v.repeatSubject);
    s.repeatBody = SP_TrimAll(v.repeatBody);
    return s;
}

// Returns at the first failure, so one problem is reported at a time and the order of the checks
// decides which. The control names must equal the object names on the form, and the page numbers
// its tab order, because the form uses both to lead the user there.
std::optional<PackProblem> checkPackScreen(const PackScreen &v)
{
    auto problem = [](const char *control, int page, const QString &message) {
        return std::optional<PackProblem>(PackProblem{QLatin1String(control), page, message});
    };
    const QString omit = QStringLiteral("省略できません");
    const QString digits = QStringLiteral("数字以外は入力できません");
    const QString address = QStringLiteral("メールアドレスが間違っています。");
    // leadingDigits makes the limits apply to the value that would be stored: "7x" counts as 7 and
    // passes, "" counts as 0 and fails.
    const int days = leadingDigits(v.validityDays);
    if (days < 1 || days > 99)
        return problem("txtMailGathuK", 0, QStringLiteral("01～99 の間で設定してください"));
    const int interval = leadingDigits(v.checkInterval);
    if (interval < 10 || interval > 65)
        return problem("txtMailInterB", 0, QStringLiteral("10～65 の間で設定してください"));
    // The marker may be typed with a half-width or a full-width digit; preview() replaces both
    // forms.
    if (!v.replyBody.contains(QStringLiteral("★1★")) && !v.replyBody.contains(QStringLiteral("★１★")))
        return problem("txtMailHonbun", 0, QStringLiteral("受付番号を示す★１★は必ず入力してください"));
    if (SP_TrimAll(v.smtpServer).isEmpty())
        return problem("txtMailSmpSvr", 2, omit);
    if (SP_TrimAll(v.pop3Server).isEmpty())
        return problem("txtMailPopSvr", 2, omit);
    if (!allDigits(SP_TrimAll(v.smtpPort)))
        return problem("txtMailSnPort", 2, digits);
    if (!allDigits(SP_TrimAll(v.pop3Port)))
        return problem("txtMailRvPort", 2, digits);
    if (SP_TrimAll(v.pop3Account).isEmpty())
        return problem("txtMailAcount", 2, omit);
    const QString own = SP_TrimAll(v.ownAddress);
    if (!own.isEmpty() && SP_CheckMailAddressSyntax(own) != QLatin1String("OK"))
        return problem("txtMailAddres", 2, address);
    const QString fwd = SP_TrimAll(v.forwardAddress);
    if (!fwd.isEmpty() && SP_CheckMailAddressSyntax(fwd) != QLatin1String("OK"))
        return problem("txtMailMidnas", 2, address);
    if (SP_TrimAll(v.pop3Password).isEmpty())
        return problem("txtMailPaswrd", 2, omit);
    if (v.smtpAuth == QLatin1String("1") || v.smtpAuth == QLatin1String("2")) {
        if (SP_TrimAll(v.smtpAccount).isEmpty())
            return problem("txtMailAcsmtp", 2, omit);
        if (SP_TrimAll(v.smtpPassword).isEmpty())
            return problem("txtMailPasmtp", 2, omit);
    }
    if (!fwd.isEmpty() && SP_SameMailAddress(fwd, own))
        return problem("txtMailMidnas", 2, QStringLiteral("Emailアドレスと同じアドレスは使用できません"));
    // Emptiness needs its own test: QString::contains() is true for an empty text, so the letter
    // test below would let it through.
    if (v.collectionId.isEmpty())
        return problem("txtMailGathId", 4, QStringLiteral("選択してください"));
    if (!Letters.contains(v.collectionId))
        return problem("txtMailGathId", 4, QStringLiteral("その値は選択できません"));
    return std::nullopt;
}

// Both spellings of the marker get the same sample value, in subject and body. In the default
// reply body, ★１★ in the first line becomes 1234.
static QString preview(const QString &subject, const QString &body, const QString &half, const QString &full,
                       const QString &value)
{
    auto fill = [&](QString t) { return t.replace(half, value).replace(full, value); };
    return QStringLiteral("□") + fill(subject) + QStringLiteral("\r\n") + QString(24, QLatin1Char('-'))
           + QStringLiteral("\r\n") + fill(body);
}

QString previewReply(const QString &subject, const QString &body)
{
    return preview(subject, body, QStringLiteral("★1★"), QStringLiteral("★１★"), QStringLiteral("1234"));
}

QString previewRepeat(const QString &subject, const QString &body)
{
    return preview(subject, body, QStringLiteral("★2★"), QStringLiteral("★２★"),
                   QStringLiteral("2008/1/15 11:20:00 受付番号 1234"));
}

// The passwords are still clear text in the result; writePackTemplate protects them. The ports
// stay as typed and are trimmed on reading back.
PackTemplate templateFromScreen(const PackScreen &v)
{
    PackTemplate t;
    t.smtpServer = SP_TrimAll(v.smtpServer);
    t.pop3Server = SP_TrimAll(v.pop3Server);
    t.smtpAuth = v.smtpAuth;
    t.smtpPort = v.smtpPort;
    t.pop3Port = v.pop3Port;
    t.pop3Account = SP_TrimAll(v.pop3Account);
    t.pop3Password = SP_TrimAll(v.pop3Password);
    t.smtpAccount = SP_TrimAll(v.smtpAccount);
    t.smtpPassword = SP_TrimAll(v.smtpPassword);
    t.ownAddress = SP_TrimAll(v.ownAddress);
    t.forwardAddress = SP_TrimAll(v.forwardAddress);
    return t;
}

bool writePackTemplate(const QString &path, const PackTemplate &t)
{
    // Both passwords are protected before the record is built, so a failure of either returns
    // before anything is written to path.
    bool ok1 = true, ok2 = true;
    const QString pop3 = secrets::protect(t.pop3Password, keyFile(), &ok1);
    const QString smtp = secrets::protect(t.smtpPassword, keyFile(), &ok2);
    if (!ok1 || !ok2)
        return false; // never a password in the clear
    // The blank fill matters for Pop3Password and SmtpPassword, which are not written:
    // readPackTemplate takes a blank clear-text field as the sign to use the protected one.
    recfile::Record r(tpl::Length, ' ');
    auto put = [&](tpl::F f, const QString &v) { r.setText(f.offset, f.width, v); };
    put(tpl::SmtpServer, t.smtpServer);
    put(tpl::Pop3Server, t.pop3Server);
    put(tpl::SmtpAuth, t.smtpAuth);
    put(tpl::SmtpPort, t.smtpPort);
    put(tpl::Pop3Port, t.pop3Port);
    put(tpl::Pop3Account, t.pop3Account);
    put(tpl::SmtpAccount, t.smtpAccount);
    put(tpl::OwnAddress, t.ownAddress);
    put(tpl::ForwardAddress, t.forwardAddress);
    put(tpl::Pop3Protected, pop3);
    put(tpl::SmtpProtected, smtp);
    return recfile::writeRecord(path, r, 1);
}

std::optional<PackTemplate> readPackTemplate(const QString &path)
{
    const std::optional<recfile::Record> rec = recfile::readRecord(path, tpl::Length, 1, false);
    if (!rec)
        return std::nullopt;
    auto get = [&](tpl::F f) { return SP_TrimAll(rec->text(f.offset, f.width)); };
    auto password = [&](tpl::F field, tpl::F protectedField) {
        const QString plain = get(field);
        return plain.isEmpty() ? secrets::unprotect(get(protectedField), keyFile()) : plain;
    };
    PackTemplate t;
    t.smtpServer = get(tpl::SmtpServer);
    t.pop3Server = get(tpl::Pop3Server);
    t.smtpAuth = get(tpl::SmtpAuth);
    t.smtpPort = get(tpl::SmtpPort);
    t.pop3Port = get(tpl::Pop3Port);
    t.pop3Account = get(tpl::Pop3Account);
    t.pop3Password = password(tpl::Pop3Password, tpl::Pop3Protected);
    t.smtpAccount = get(tpl::SmtpAccount);
    t.smtpPassword = password(tpl::SmtpPassword, tpl::SmtpProtected);
    t.ownAddress = get(tpl::OwnAddress);
    t.forwardAddress = get(tpl::ForwardAddress);
    return t;
}

bool resetCollectionData(const QString &id)
{
    const bool cleared = reception::SP_MaintainReceptionFile(id, QStringLiteral("CLR"), QString())
                         && reception::SP_MaintainReceptionFile(id, QStringLiteral("CMT"), QString());
    // QFile::remove() also returns false when there is no ledger, so its result does not count
    // towards the return value.
    QFile::remove(MailLedger::pathFor(id));
    return cleared;
}

QString startupEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/QXGTSATRT.desktop");
}

bool SP_WriteStartupShortcut(const QString &executable)
{
    const QString folder = tav::ctx().programFolder.isEmpty() ? tav::programFolder() : tav::ctx().programFolder;
    const QString path = startupEntryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Backslashes are doubled first; in the other order, those added in front of quotes would be
    // doubled too. The name a"b becomes "a\"b".
    auto quoted = [](QString s) {
        return QLatin1Char('"') + s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""))
               + QLatin1Char('"');
    };
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=キュー　メール収集\n"
                                        "Comment=キュー　メール収集\nExec=")
                         + quoted(folder + executable) + QStringLiteral(" FROMST\nPath=") + folder
                         + QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    // The entry is written under a temporary name and then moved into place, so a failed write
    // leaves the existing entry as it was.
    QFile tmp(path + QStringLiteral(".tmp"));
    if (!tmp.open(QIODevice::WriteOnly) || tmp.write(text.toUtf8()) < 0)
        return false;
    tmp.close();
    // QFile::rename() does not overwrite, so the old entry has to go first. The close before it
    // flushes the text to the file ahead of the move.
    QFile::remove(path);
    return QFile::rename(tmp.fileName(), path);
}

// A missing entry counts as success, so a second call also returns true.
bool removeStartupShortcut()
{
    return !QFile::exists(startupEntryPath()) || QFile::remove(startupEntryPath());
}

} // namespace collect
