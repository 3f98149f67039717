#pragma once
// The text of one plain-text e-mail as it goes to the SMTP server. Japanese
// mail travels as ISO-2022-JP (7 bit) as Japanese mail programs expect; a text
// holding a character that set cannot carry goes as UTF-8 (base64) instead, so
// nothing the shop wrote is lost. Non-ASCII subjects become encoded words.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace mime {

// The ISO-2022-JP bytes of a text (half-width katakana as full-width), ending
// in ASCII mode; nullopt when a character has no place in the set.
std::optional<QByteArray> toIso2022Jp(const QString &text);

// A header value as encoded words ("=?ISO-2022-JP?B?...?=", folded with
// CR LF + blank) when it is not plain printable ASCII; plain ASCII comes back
// as it is.
QByteArray encodeHeaderText(const QString &text);

// True when text holds a CR, an LF or another control character, which must
// never reach a header line or an SMTP command.
bool hasControlCharacter(const QString &text);

struct Message {
    QString from;
    QString to;
    QString subject;
    QString body;
    QString autoSubmitted; // "auto-replied", "auto-generated" or empty (a person's mail)
};

struct Built {
    QByteArray bytes; // empty when refused
    QString error;    // why it was refused
};

// Builds the message: Date, From, To, Subject, Message-ID, MIME headers, a blank
// line and the body with CR LF line ends. Refuses addresses or a subject
// holding line breaks or other control characters.
Built buildMessage(const Message &message, const QDateTime &date = QDateTime::currentDateTime());

} // namespace mime
