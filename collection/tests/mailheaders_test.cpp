/*
 * Runs literal mail texts and reply templates through the header readers and marker fillers and
 * compares the results with literal answers. Most checks are tables of input and expected output,
 * so a new edge case is usually one more row. The last test goes further: it condenses each mail
 * into one bar-separated line and asks for that line twice, from the raw text and from a header
 * object built from it, so both routes are held to the same answers. The tests share no mutable
 * state and can run in any order.
 */
#include "collection/mailheaders.h"

#include <gtest/gtest.h>

using namespace collect;

// The flag turns from OK to AR between one and two characters of subject: "x" is still OK, "xy" is
// AR. A missing field counts like an empty one, and an encoded word is AR.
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

// Addresses come back bare: the display name, the angle brackets and a trailing comment such as
// "(home)" are dropped.
TEST(MailHeaders, Senders)
{
    const QString m = "Return-Path: <bounce+x@mta.example.com>\r\nFrom: \"Taro\" <taro@example.com>\r\n"
                      "Reply-To: taro.home@example.net (home)\r\n\r\nbody\r\n";
    const Sender s = senderOf(m);
    EXPECT_EQ(s.replyTo, "taro.home@example.net");
    EXPECT_EQ(s.from, "taro@example.com");
    EXPECT_EQ(s.returnPath, "bounce+x@mta.example.com");
    // An empty return path, as bounces carry, gives the same NG as a missing field.
    EXPECT_EQ(SP_ParseReturnPath("Return-Path: <>\r\n\r\n").result, "NG");
    EXPECT_EQ(SP_ParseReturnPath("From: a@b.jp\r\n\r\n").result, "NG");
    // Without a Reply-To the reply address falls back to From.
    EXPECT_EQ(senderOf("From: a@b.jp\r\n\r\n").replyTo, "a@b.jp");
}

TEST(MailHeaders, FillMarkers)
{
    // The first row mixes an ASCII and a full-width digit between the stars; both are replaced, at
    // each occurrence. Without a marker the result is NG, yet the text still comes back, with its
    // outer spaces trimmed.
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
    // The previous reception has its own marker, with the digit 2, and the inserted text is taken
    // whole, spaces and colons included.
    EXPECT_EQ(SP_FillPreviousReception("2026/01/15 11:20:00 受付番号 0001", "(★２★)").text,
              "(2026/01/15 11:20:00 受付番号 0001)");
}

namespace {

// Everything the collector asks of one mail, on one line: reply address | From
// | return path | its result | subject flag | why not to answer | sent by the
// collector itself (own and forward addresses of the shop below). Asked of the
// mail's text or of its header read once.
template <typename Mail>
QString answersOf(const Mail &mail)
{
    const Sender s = senderOf(mail);
    return QStringList{s.replyTo, s.from, s.returnPath, SP_ParseReturnPath(mail).result, SP_GetSubjectFlag(mail),
                       machineMailReason(mail, "shop@example.jp"),
                       sentByCollector(mail, "shop@example.jp", "office@example.jp") ? "1" : "0"}
        .join('|');
}

// One raw mail and the line answersOf must give for it. Some rows pin strict parsing: a bare \n
// does not end a field, so the following Subject becomes part of the From address and the subject
// flag stays OK; "Subject :" with a space before the colon is not taken as the field; of two From
// fields the first wins.
struct HeaderCase {
    QString text, answers;
};

// Headers as phones, list servers and mailer daemons really write them: folded
// lines, field names in any case, encoded words, fields given twice, fields
// that only look like one.
const HeaderCase trickyHeaders[] = {
    {"Return-Path: <a@b.jp>\r\nFrom: a@b.jp\r\nSubject: hi there\r\n\r\nbody\r\n", "a@b.jp|a@b.jp|a@b.jp|OK|AR||0"},
    {"+OK 120 octets\r\nReturn-Path: <x@y.jp>\r\nFrom: x@y.jp\r\nSubject:\r\n\r\nbody\r\n.\r\n",
     "x@y.jp|x@y.jp|x@y.jp|OK|OK||0"},
    {"From: \"Taro\"\r\n <taro@example.com>\r\nReply-To: taro.home@example.net (home)\r\n\r\n",
     "taro.home@example.net|taro@example.com||NG|OK||0"},
    {"FROM: A@B.JP\r\nreply-to: c@d.jp\r\nRETURN-PATH: <e@f.jp>\r\nsubject: xy\r\n\r\n", "c@d.jp|A@B.JP|e@f.jp|OK|AR||0"},
    {"From: first@b.jp\r\nFrom: second@b.jp\r\nSubject:\r\nSubject: later\r\n\r\n",
     "first@b.jp|first@b.jp||NG|OK||0"},
    {"From: =?UTF-8?B?5aSq6YOO?= <t@e.jp>\r\nSubject: =?ISO-2022-JP?B?GyRCJDMbKEI=?=\r\n\r\n", "t@e.jp|t@e.jp||NG|AR||0"},
    {"From: a@b.jp\r\n\r\nReply-To: x@y.jp\r\nAuto-Submitted: auto-replied\r\nList-Id: z\r\n", "a@b.jp|a@b.jp||NG|OK||0"},
    {"From: a@b.jp\r\nAuto-Submitted: No\r\n\r\n", "a@b.jp|a@b.jp||NG|OK||0"},
    {QStringLiteral("From: shop@example.jp\r\nReturn-Path: <shop@example.jp>\r\nAuto-Submitted: auto-replied\r\n"
                    "Subject: 受付\r\n\r\n"),
     "shop@example.jp|shop@example.jp|shop@example.jp|OK|AR|Auto-Submitted|1"},
    {"From: Office@Example.JP\r\nAuto-Submitted: auto-generated\r\n\r\n",
     "Office@Example.JP|Office@Example.JP||NG|OK|Auto-Submitted|1"},
    {"From: a@b.jp\r\nX-Autoreply: yes\r\n\r\n", "a@b.jp|a@b.jp||NG|OK|Auto-Reply|0"},
    {"From: a@b.jp\r\nx-autorespond: 1\r\n\r\n", "a@b.jp|a@b.jp||NG|OK|Auto-Reply|0"},
    {"From: a@b.jp\r\nPrecedence:  Bulk \r\n\r\n", "a@b.jp|a@b.jp||NG|OK|Precedence|0"},
    {"From: a@b.jp\r\nPrecedence: first-class\r\n\r\n", "a@b.jp|a@b.jp||NG|OK||0"},
    {"From: a@b.jp\r\nlist-unsubscribe: <mailto:u@b.jp>\r\n\r\n", "a@b.jp|a@b.jp||NG|OK|List|0"},
    {"From: a@b.jp\r\nX-Note: a\r\n List-Id: b\r\n\r\n", "a@b.jp|a@b.jp||NG|OK||0"},
    {"Return-Path: <>\r\nFrom: a@b.jp\r\n\r\n", "a@b.jp|a@b.jp||NG|OK|Bounce|0"},
    {"Return-Path: <MAILER-DAEMON@mx.jp>\r\nFrom: a@b.jp\r\n\r\n", "a@b.jp|a@b.jp|MAILER-DAEMON@mx.jp|OK|OK|MAILER-DAEMON|0"},
    {"From: a@b.jp\r\nReply-To: Postmaster@b.jp\r\n\r\n", "Postmaster@b.jp|a@b.jp||NG|OK|MAILER-DAEMON|0"},
    {"From: Shop@Example.JP\r\n\r\n", "Shop@Example.JP|Shop@Example.JP||NG|OK|Own|0"},
    {"From: a@b.jp\r\nSubject : hi\r\n\r\n", "a@b.jp|a@b.jp||NG|OK||0"},
    {"From: a@b.jp\nSubject: xy\r\n\r\n", "a@b.jp\nSubject: xy|a@b.jp\nSubject: xy||NG|OK||0"},
    {"From: a@b.jp\r\nSubject: xy", "a@b.jp|a@b.jp||NG|AR||0"},
    {"From: a@b.jp\r\nSubject:\r\n\tx\r\n\r\n", "a@b.jp|a@b.jp||NG|AR||0"},
    {" From: a@b.jp\r\nFrom: c@d.jp\r\n\r\n", "c@d.jp|c@d.jp||NG|OK||0"},
    {QStringLiteral("From: a@b.jp\r\nſubject: xy\r\n\r\n"), "a@b.jp|a@b.jp||NG|AR||0"},
    {QStringLiteral("From:　a@b.jp　\r\n\r\n"), "a@b.jp|a@b.jp||NG|OK||0"},
    {"From: a@b.jp\r\nReply-To: (no reply)\r\n\r\n", "a@b.jp|a@b.jp||NG|OK||0"},
    {"", "|||NG|OK||0"},
    {"+OK", "|||NG|OK||0"},
    {"\r\n\r\nFrom: a@b.jp\r\n", "|||NG|OK||0"},
};

} // namespace

TEST(MailHeaders, AHeaderReadOnceGivesTheAnswersOfItsText)
{
    for (const HeaderCase &c : trickyHeaders) {
        // Both routes are compared with the literal answers, not with each other, so a mistake
        // they share still fails. EXPECT_EQ goes on after a mismatch, so one run shows whether the
        // text, the header or both are wrong.
        EXPECT_EQ(answersOf(c.text), c.answers) << qPrintable(c.text);
        EXPECT_EQ(answersOf(MailHeader(c.text)), c.answers) << qPrintable(c.text);
    }
}
