/*
 * Pins down the conversion between QString and CP932 bytes, and the helpers that measure, cut and
 * pad text by its CP932 width. The expected values rest on one byte for ASCII and half-width kana
 * and two for full-width characters.
 */
#include "common/codec.h"
#include "common/testsupport/testsupport.h"

#include <gtest/gtest.h>

using tavtest::sjis;

TEST(Codec, RoundTripsCp932Extensions)
{
    // NEC and IBM extensions and half-width kana must survive a file.
    const QString text = QString::fromUtf8("①～Ⅱ㈱ｱｲｳ髙﨑テスト abc");
    QByteArray bytes = codec::toSjis(text);
    EXPECT_EQ(codec::fromSjis(bytes), text);
    EXPECT_EQ(bytes.left(2), QByteArray("\x87\x40"));           // ①
    // Both tildes share these two bytes; the round trip above shows that reading gives back the
    // full-width one.
    EXPECT_EQ(codec::toSjis(QString::fromUtf8("～")), QByteArray("\x81\x60"));
    EXPECT_EQ(codec::toSjis(QString::fromUtf8("〜")), QByteArray("\x81\x60")); // wave dash typed on Linux
    EXPECT_EQ(codec::toSjis(QString::fromUtf8("ｱ")), QByteArray("\xB1"));
}

TEST(Codec, UnmappableBecomesQuestionMark)
{
    // The emoji is two UTF-16 units but gives a single "?".
    EXPECT_EQ(codec::toSjis(QString::fromUtf8("a😀b")), QByteArray("a?b"));
    EXPECT_EQ(codec::toSjis(QString::fromUtf8("a\u00E9b")), QByteArray("a?b"));
}

TEST(Codec, ByteWidths)
{
    struct Case { const char *text; int width; } cases[] = {
        {"", 0}, {"abc", 3}, {"あいう", 6}, {"ｱｲｳ", 3}, {"①Ａa", 5}, {"　", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codec::byteWidth(QString::fromUtf8(c.text)), c.width) << c.text;
}

TEST(Codec, CuttingNeverSplitsADoubleByteCharacter)
{
    const QString t = QString::fromUtf8("aあいう");
    // あ would need bytes 2 and 3, so a limit of 2 leaves only "a".
    EXPECT_EQ(codec::cutToBytes(t, 2), QString::fromUtf8("a"));
    EXPECT_EQ(codec::cutToBytes(t, 3), QString::fromUtf8("aあ"));
    // "aあ" fills 3 bytes; the fourth is a blank because い does not fit.
    EXPECT_EQ(codec::fitBytes(t, 4), sjis("aあ "));
    EXPECT_EQ(codec::fitBytes(t, 9), sjis("aあいう  "));
    EXPECT_EQ(codec::fitBytes(QString(), 3), QByteArray("   "));
    EXPECT_EQ(codec::padLeftBytes(QString::fromUtf8("あ"), 5), QString::fromUtf8("   あ"));
}

TEST(Codec, MidBytesKeepsWholeCharacters)
{
    const QString t = QString::fromUtf8("abあいc");
    // Positions count from 1: a is byte 1, b 2, あ 3 and 4, い 5 and 6, c 7.
    EXPECT_EQ(codec::midBytes(t, 1, 2), QString::fromUtf8("ab"));
    EXPECT_EQ(codec::midBytes(t, 3, 2), QString::fromUtf8("あ"));
    EXPECT_EQ(codec::midBytes(t, 4, 2), QString::fromUtf8("  "));   // halves of あ and い
    // A length reaching past the end gives what is there, without padding.
    EXPECT_EQ(codec::midBytes(t, 7, 5), QString::fromUtf8("c"));
    EXPECT_EQ(codec::midBytes(t, 20, 5), QString());
}

TEST(Codec, DecodesInvalidBytesWithoutLosingTheRest)
{
    QByteArray b("a\x85\x40z", 4); // 0x8540 is not defined in CP932
    QString s = codec::fromSjis(b);
    EXPECT_TRUE(s.startsWith(QLatin1Char('a')));
    EXPECT_TRUE(s.endsWith(QLatin1Char('z')));
    // The field ends at the first NUL; the explicit length 5 keeps the bytes behind it in the
    // input.
    EXPECT_EQ(codec::fromSjisField(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
}
