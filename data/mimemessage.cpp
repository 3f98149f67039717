#include "data/mimemessage.h"
#include "common/codec.h"
#include "common/trim.h"
#include "common/textutil.h"
#include "data/mailaddress.h"

#include <QUuid>

namespace mime {

namespace {

bool isHalfWidthKana(QChar c) { return c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F; }

// Half-width katakana runs become full width (voiced marks joined); the set
// has no half-width katakana.
QString widenKana(const QString &text)
{
    QString out;
    int i = 0;
    while (i < text.size()) {
        if (isHalfWidthKana(text.at(i))) {
            int j = i;
            while (j < text.size() && isHalfWidthKana(text.at(j)))
                ++j;
            out += textutil::toFullWidth(text.mid(i, j - i));
            i = j;
        } else {
            out += text.at(i++);
        }
    }
    return out;
}

// JIS X 0208 row/cell bytes of one character through its Shift-JIS form; false
// when there is none (IBM extensions, user-defined area, characters outside CP932).
bool jisBytes(QChar c, char &j1, char &j2)
{
    const QByteArray s = codec::toSjis(QString(c));
    if (s.size() != 2 || codec::fromSjis(s) != QString(c))
        return false;
    int s1 = quint8(s[0]), s2 = quint8(s[1]);
    if (s1 >= 0xED) // NEC-selected IBM extensions and beyond
        return false;
    int r = (s1 - (s1 <= 0x9F ? 0x70 : 0xB0)) * 2;
    int k;
    if (s2 < 0x9F) {
        r -= 1;
        k = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
    } else {
        k = s2 - 0x7E;
    }
    if (r < 0x21 || r > 0x7E || k < 0x21 || k > 0x7E)
        return false;
    j1 = char(r);
    j2 = char(k);
    return true;
}

const QByteArray kanjiIn("\x1b$B");
const QByteArray asciiIn("\x1b(B");

} // namespace

std::optional<QByteArray> toIso2022Jp(const QString &source)
{
    const QString text = widenKana(source);
    QByteArray out;
    bool kanji = false;
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            if (c.unicode() == 0x1b || c.unicode() == 0x0e || c.unicode() == 0x0f)
                return std::nullopt;
            if (kanji) {
                out += asciiIn;
                kanji = false;
            }
            out += char(c.unicode());
            continue;
        }
        char j1, j2;
        if (!jisBytes(c, j1, j2))
            return std::nullopt;
        if (!kanji) {
            out += kanjiIn;
            kanji = true;
        }
        out += j1;
        out += j2;
    }
    if (kanji)
        out += asciiIn;
    return out;
}

bool hasControlCharacter(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar(0x2028) || c == QChar(0x2029))
            return true;
    return false;
}

QByteArray encodeHeaderText(const QString &text)
{
    bool plain = !text.contains(QLatin1String("=?"));
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            plain = false;
    if (plain)
        return text.toLatin1();

    const bool jis = toIso2022Jp(text).has_value();
    const QByteArray prefix = jis ? "=?ISO-2022-JP?B?" : "=?UTF-8?B?";
    const QString wide = jis ? widenKana(text) : text;
    // Each word is whole in itself: at most 39 bytes before base64, so a folded
    // line stays under 76 characters; a character pair is never split.
    QList<QByteArray> words;
    QString chunk;
    auto bytesOf = [jis](const QString &s) { return jis ? *toIso2022Jp(s) : s.toUtf8(); };
    for (int i = 0; i < wide.size(); ++i) {
        QString piece(wide.at(i));
        if (wide.at(i).isHighSurrogate() && i + 1 < wide.size())
            piece += wide.at(++i);
        if (!chunk.isEmpty() && bytesOf(chunk + piece).size() > 39) {
            words << prefix + bytesOf(chunk).toBase64() + "?=";
            chunk.clear();
        }
        chunk += piece;
    }
    if (!chunk.isEmpty())
        words << prefix + bytesOf(chunk).toBase64() + "?=";
    return words.join("\r\n ");
}

Built buildMessage(const Message &m, const QDateTime &date)
{
    Built b;
    if (!SP_IsSendableMailAddress(m.from) || !SP_IsSendableMailAddress(m.to)) {
        b.error = QStringLiteral("メールアドレスに改行や制御文字、空白、山かっこ、半角英数字以外の文字が含まれています。");
        return b;
    }
    if (hasControlCharacter(m.subject)) {
        b.error = QStringLiteral("件名に改行や制御文字が含まれています。");
        return b;
    }
    QString body = m.body;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!body.endsWith(QLatin1Char('\n')))
        body += QLatin1Char('\n');
    body.replace(QLatin1String("\n"), QLatin1String("\r\n"));

    const QString domain = m.from.section(QLatin1Char('@'), 1).trimmed();
    QByteArray h;
    h += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    h += "From: " + SP_TrimAll(m.from).toUtf8() + "\r\n";
    h += "To: " + SP_TrimAll(m.to).toUtf8() + "\r\n";
    h += "Subject: " + encodeHeaderText(m.subject) + "\r\n";
    h += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@"
         + (domain.isEmpty() ? QByteArray("localhost") : domain.toLatin1()) + ">\r\n";
    if (m.autoSubmitted == QLatin1String("auto-replied") || m.autoSubmitted == QLatin1String("auto-generated"))
        h += "Auto-Submitted: " + m.autoSubmitted.toLatin1() + "\r\n";
    h += "MIME-Version: 1.0\r\n";
    if (auto jis = toIso2022Jp(body)) {
        h += "Content-Type: text/plain; charset=ISO-2022-JP\r\n";
        h += "Content-Transfer-Encoding: 7bit\r\n\r\n";
        b.bytes = h + *jis;
    } else {
        h += "Content-Type: text/plain; charset=UTF-8\r\n";
        h += "Content-Transfer-Encoding: base64\r\n\r\n";
        const QByteArray enc = body.toUtf8().toBase64();
        QByteArray lines;
        for (int i = 0; i < enc.size(); i += 76)
            lines += enc.mid(i, 76) + "\r\n";
        b.bytes = h + lines;
    }
    return b;
}

} // namespace mime
