#include "collection/mailheaders.h"

#include <gtest/gtest.h>

using namespace collect;

TEST(MailHeaders, SubjectFlag)
{
    struct Case { const char *text; const char *flag; } cases[] = {
        {"+OK 10 octets\r\nFrom: a@b.jp\r\n\r\nhi\r\n.\r\n", "OK"},            // no Subject header
        {"From: a@b.jp\r\nSubject:\r\n\r\nhi\r\n", "OK"},
        {"From: a@b.jp\r\nSubject: \r\n\r\nhi\r\n", "OK"},
        {"From: a@b.jp\r\nSubject: x\r\n\r\nhi\r\n", "OK"},                     // one character
        {"From: a@b.jp\r\nSubject: xy\r\n\r\nhi\r\n", "AR"},
        {"From: a@b.jp\r\nSUBJECT:\r\n\r\nhi\r\n", "OK"},                        // field names ignore case
        {"From: a@b.jp\r\n\r\n> Subject: quoted in the body\r\n", "OK"},        // only the header counts
        {"From: a@b.jp\r\nSubject: =?ISO-2022-JP?B?GyRCJDMbKEI=?=\r\n\r\n", "AR"},
        {"From: a@b.jp\r\nSubject:\r\n  folded\r\n\r\n", "AR"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SP_GetSubjectFlag(QString::fromUtf8(c.text)), c.flag) << c.text;
}

TEST(MailHeaders, Senders)
{
    const QString m = "Return-Path: <bounce+x@mta.example.com>\r\nFrom: \"Taro\" <taro@example.com>\r\n"
                      "Reply-To: taro.home@example.net (home)\r\n\r\nbody\r\n";
    const Sender s = senderOf(m);
    EXPECT_EQ(s.replyTo, "taro.home@example.net");
    EXPECT_EQ(s.from, "taro@example.com");
    EXPECT_EQ(s.returnPath, "bounce+x@mta.example.com");
    EXPECT_EQ(SP_ParseReturnPath("Return-Path: <>\r\n\r\n").result, "NG");
    EXPECT_EQ(SP_ParseReturnPath("From: a@b.jp\r\n\r\n").result, "NG");
    EXPECT_EQ(senderOf("From: a@b.jp\r\n\r\n").replyTo, "a@b.jp");
}

TEST(MailHeaders, FillMarkers)
{
    struct Case { const char *tmpl; const char *text; const char *result; } cases[] = {
        {"番号 ★1★ と ★１★", "番号 0042 と 0042", "OK"},
        {"  番号なし  ", "番号なし", "NG"},
        {"", "", "NG"},
    };
    for (const auto &c : cases) {
        const FillResult f = SP_FillReceptionNumber("0042", QString::fromUtf8(c.tmpl));
        EXPECT_EQ(f.text, QString::fromUtf8(c.text));
        EXPECT_EQ(f.result, c.result);
    }
    EXPECT_EQ(SP_FillPreviousReception("2026/01/15 11:20:00 受付番号 0001", "(★２★)").text,
              "(2026/01/15 11:20:00 受付番号 0001)");
}
