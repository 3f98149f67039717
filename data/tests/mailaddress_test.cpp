#include "data/mailaddress.h"

#include <algorithm>
#include <gtest/gtest.h>

TEST(MailAddress, Syntax)
{
    struct Case { QString address; const char *result; } cases[] = {
        {"taro@example.jp", "OK"},
        {" taro@example.jp ", "OK"},
        {QString::fromUtf8("　taro@example.jp　"), "OK"},
        {"", "NG"},
        {"   ", "NG"},
        {QString::fromUtf8("　 　"), "NG"},
        {"ta..ro@example.jp", "NG"},
        {"taro@example..jp", "NG"},
        {"taro.example.jp", "NG"},
        {"@example.jp", "NG"},
        {"taro@", "NG"},
        {"taro@exa@mple.jp", "NG"},
        {"taro@a.", "NG"},  // two characters with a full stop
        {"taro@a.b", "OK"}, // three
        {"taro@example", "NG"},
        {"taro@example.jp.", "OK"},
        {"ta(ro@example.jp", "NG"},
        {"taro@exa(mple.jp", "OK"}, // forbidden characters count before the "@" only
        {"ta\\ro@example.jp", "NG"}, {"ta)ro@example.jp", "NG"}, {"ta<ro@example.jp", "NG"},
        {"ta>ro@example.jp", "NG"}, {"ta[ro@example.jp", "NG"}, {"ta]ro@example.jp", "NG"},
        {"ta,ro@example.jp", "NG"}, {"ta;ro@example.jp", "NG"}, {"ta:ro@example.jp", "NG"},
        {"ta'ro@example.jp", "NG"}, {"ta&ro@example.jp", "NG"}, {"ta ro@example.jp", "NG"},
        {"ta|ro@example.jp", "NG"}, {"ta/ro@example.jp", "NG"},
        {"ta-ro_1+x@example.jp", "OK"},
        {QString::fromUtf8("たろう@example.jp"), "OK"}, // non-ASCII is not refused
        // control characters anywhere would reach the mail's headers
        {"taro@example.jp\r\nBcc: x@example.jp", "NG"},
        {"taro@example.jp\n", "NG"},
        {"\rtaro@example.jp", "NG"},
        {"ta\tro@example.jp", "NG"},
        {"taro@exam\x01ple.jp", "NG"},
        {QString("taro@example.jp") + QChar(0x7F), "NG"},
        {QString("taro@exa") + QChar(0x85) + "mple.jp", "NG"},
        {QString("taro@exa") + QChar(0x2028) + "mple.jp", "NG"},
        {QString("taro@exa") + QChar(0) + "mple.jp", "NG"},
        {QString("taro@example.jp") + QChar(0) + QChar(0), "OK"}, // the fill of a fixed field
    };
    for (const auto &c : cases)
        EXPECT_EQ(SP_CheckMailAddressSyntax(c.address), c.result) << c.address.toStdString();
}

TEST(MailAddress, CarrierTable)
{
    const QStringList t = SP_LoadCarrierDomainTable();
    ASSERT_EQ(t.size(), 41);
    const int labels[] = {1, 3, 5, 7, 17, 27, 33, 35};
    int labelCount = 0;
    for (int i = 1; i <= 41; ++i) {
        const QString &e = t[i - 1];
        const bool isLabel = std::find(std::begin(labels), std::end(labels), i) != std::end(labels);
        EXPECT_EQ(e.startsWith('[') && e.endsWith(']'), isLabel) << i << " " << e.toStdString();
        labelCount += isLabel;
        if (!isLabel) {
            EXPECT_EQ(e, e.toLower());
            EXPECT_FALSE(e.contains('@'));
            EXPECT_TRUE(e.contains('.'));
        }
    }
    EXPECT_EQ(labelCount, 8);
    EXPECT_EQ(t[0], "[NTT DoCoMo]");
    EXPECT_EQ(t[34], "[OTHER]");
    QStringList copy = t;
    EXPECT_EQ(copy.removeDuplicates(), 0);
}

TEST(MailAddress, Classification)
{
    struct Case { QString address; const char *kind; } cases[] = {
        {"taro@example.jp", "1"},
        {"taro@docomo.ne.jp", "2"},
        {"taro@ezweb.ne.jp", "2"},
        {"taro@q.vodafone.ne.jp", "2"},
        {"taro@dk.pdx.ne.jp", "2"},
        {"taro@i.softbank.jp", "2"},
        {"ta(ro@docomo.ne.jp", "2"},  // fails the syntax check, still mobile
        {"ta(ro@example.jp", ""},
        {"taro@DOCOMO.NE.JP", "1"},   // case-sensitive search
        {"", ""},
        {QString::fromUtf8("　 "), ""},
        {"[OTHER]", "2"},             // the labels take part in the search
    };
    for (const auto &c : cases)
        EXPECT_EQ(SP_ClassifyMailAddress(c.address), c.kind) << c.address.toStdString();
    // Every domain of the table makes an address mobile.
    for (const QString &e : SP_LoadCarrierDomainTable()) {
        if (!e.startsWith('[')) {
            EXPECT_EQ(SP_ClassifyMailAddress("user@" + e), "2") << e.toStdString();
        }
    }
}

TEST(MailAddress, DomainCaseAndSplit)
{
    struct Case { QString address; const char *result, *suggestion; } cases[] = {
        {"Taro@DoCoMo.ne.jp", "NG", "Taro@docomo.ne.jp"},
        {"Taro@docomo.ne.jp", "OK", ""},
        {"TARO", "OK", ""},
        {"taro@", "OK", ""},
        {"a@b@C.jp", "NG", "a@b@c.jp"}, // split at the last "@"
    };
    for (const auto &c : cases) {
        const DomainCaseCheck r = SP_CheckDomainCase(c.address);
        EXPECT_EQ(r.result, c.result) << c.address.toStdString();
        EXPECT_EQ(r.suggestion, c.suggestion) << c.address.toStdString();
    }

    struct Split { QString address, local, domain; } splits[] = {
        {"taro@example.jp", "taro", "example.jp"},
        {"a@b@c.jp", "a@b", "c.jp"},
        {"taro", "", ""},
        {"@x", "", "x"},
        {"x@", "x", ""},
        {"", "", ""},
    };
    for (const auto &s : splits) {
        const MailAddressParts p = SP_SplitMailAddress(s.address);
        EXPECT_EQ(p.local, s.local) << s.address.toStdString();
        EXPECT_EQ(p.domain, s.domain) << s.address.toStdString();
    }
}

// What may go into an SMTP command or a header: the syntax check's addresses
// without anything that would end the address or add to the command.
TEST(MailAddress, Sendable)
{
    struct Case { QString address; bool sendable; } cases[] = {
        {" taro@example.com　", true},
        {"taro.y+dm@mail.example.co.jp", true},
        {"taro@example.com> NOTIFY=SUCCESS", false},
        {"taro@exam ple.com", false},
        {"taro@example.com<", false},
        {"山田@example.jp", false},
        {"taro@例え.jp", false},
        {"taro@example.ｃｏｍ", false},
        {"taro@example.com\x7f", false},
        {"no-at-sign", false},
    };
    for (const auto &k : cases)
        EXPECT_EQ(SP_IsSendableMailAddress(k.address), k.sendable) << k.address.toStdString();
}
