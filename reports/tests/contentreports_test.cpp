// The customer content reports after the customer list: purchase history,
// direct-mail and e-mail history and the customer cards, over real databases,
// as text files compared byte for byte and as PDFs read back.
#include "reports/campaignhistory.h"
#include "reports/customercards.h"
#include "reports/purchasehistory.h"
#include "reports/tests/reportfixture.h"

#include "common/codec.h"
#include "common/testsupport/testsupport.h"
#include "selection/conditionfile.h"

using namespace reporttest;

namespace {

QString sp(int n) { return QString(n, ' '); }
const QString kStamp = QStringLiteral("2024年03月15日 10:20:30");

// Customers 1 and 2 (equal points) and 3 (more points); member 9 was listed
// but deleted since.
struct ContentFixture : ::testing::Test {
    ReportInstallation inst;
    void SetUp() override
    {
        CustomerRecord a = customer("0000001", "顧客一  "), b = customer("0000002", "顧客二"),
                       c = customer("0000003", "顧客三");
        a.M1SakPoG = b.M1SakPoG = 10;
        c.M1SakPoG = 50;
        for (const CustomerRecord &r : {a, b, c})
            addCustomer(inst.db(), r);
        writeMembers(inst.work + "TAVP010.KEY", {"0000001", "0000002", "0000003", "0000009"});
    }
    QString text(const QString &name) { return codec::fromSjis(tavtest::readAll(inst.work + name)); }
    void campaign(const char *table, const char *number, const char *memo)
    {
        const bool mail = QString(table).startsWith("M6");
        Statement st = inst.db().prepare(QString("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                                             .arg(table, mail ? "M6EmlBan" : "M4DmmBan", mail ? "M6KihMem" : "M4KihMem"));
        st.bind(1, number).bind(2, memo);
        st.exec();
    }
    void sent(const char *table, const char *member, const char *number, const char *ymd, const char *hms)
    {
        const QString p = QString(table).startsWith("MC") ? "MC" : "MB";
        Statement st = inst.db().prepare(QString("INSERT INTO %1 (%2KaiBan, %3, %2PrnYMD, %2PrnHMS) VALUES (?, ?, ?, ?)")
                                             .arg(table, p, p == "MC" ? "MCEmlBan" : "MBDmmBan"));
        st.bind(1, member).bind(2, number).bind(3, ymd).bind(4, hms);
        st.exec();
    }
};

reports::ReportJobFields job(const char *sort, const char *direction)
{
    reports::ReportJobFields f;
    f.device = "FIL";
    f.sortColumn = sort;
    f.sortDirection = direction;
    return f;
}

} // namespace

TEST_F(ContentFixture, PurchaseHistoryAsATextFile)
{
    addHistory(inst.db(), {"0000003", "20240301", "093000", "6", "09", "1", "", 1200});
    addHistory(inst.db(), {"0000003", "20240302", "000000", "9", "00", "0", "1", -200});
    // Points descending: 3 first, then 1 and 2 (equal points) by member number.
    inst.run(job("08", "2"), inst.work + "history.txt", [] { reports::SP_StartPurchaseHistoryPrint(); });
    const QString title = QStringLiteral(" (TAVP500P) ポイント顧客購買履歴") + sp(29) + kStamp + sp(4);
    const QString header = QStringLiteral(" SEQ 店番 機     購買日時     曜   状態      購買額  発行ポイント 交換ポイント 現ポイント");
    auto page = [&](int n, const QString &member, const QString &name) {
        return QStringList{title + QString::number(n) + QStringLiteral("頁"),
                           QStringLiteral("     会員番号：") + member + " " + name + QStringLiteral(" （ﾔﾏﾀﾞ）"), "", "",
                           header, ""};
    };
    QStringList lines = page(1, "0000003", QStringLiteral("顧客三"));
    lines << QStringLiteral("   1:0001 02 2024/03/02       　   返品 ") + sp(7) + "-200" + sp(11) + "5" + sp(11) + "0" +
                 sp(9) + "100 ";
    lines << QStringLiteral("   2:0001 02 2024/03/01 09:30 金   買物 ") + sp(6) + "1,200" + sp(11) + "5" + sp(11) + "0" +
                 sp(9) + "100 ";
    lines << sp(32) + QStringLiteral("   合計 ") + sp(6) + "1,000" + sp(10) + "10" + sp(11) + "0 ";
    lines << "\f" << page(2, "0000001", QStringLiteral("顧客一")) << "\f" << page(3, "0000002", QStringLiteral("顧客二"))
          << "\f";
    const QString got = text("history.txt");
    EXPECT_EQ(got, lines.join("\r\n") + "\r\n") << got.toStdString();
}

TEST(PurchaseHistory, LongHistoriesRepeatTheHeadingAndABreakStops)
{
    DataInstallation inst;
    addJanuaryPurchases(inst.db(), "0000001");
    reports::ReportPrintState st;
    st.linesPerPage = 20;
    st.conditionLines = {"条件"};
    Recorder rec;
    reports::PurchaseHistory report(inst.db(), st, rec.writer());
    ASSERT_EQ(report.SP_PrintCustomerPurchases("0000001", "     会員番号：0000001"), "OK");
    const QStringList out = rec.printed();
    // heading of 7 lines; a line goes on while line + 4 + 1 condition line fits in 20
    ASSERT_EQ(out.count("     会員番号：0000001"), 2);
    ASSERT_EQ(out.count(QStringLiteral("     条件")), 2); // the conditions on every page
    const int second = int(out.indexOf("<KAI>"));
    ASSERT_EQ(second, 7 + 9);
    EXPECT_TRUE(out[second + 8].startsWith("  10:")) << out[second + 8].toStdString();
    EXPECT_TRUE(out.last().contains("1,200"));
    EXPECT_EQ(out.filter(QStringLiteral("合計")).size(), 1);

    Recorder broken;
    broken.breakAfter = 11; // during the first lines
    reports::ReportPrintState st2;
    st2.linesPerPage = 60;
    reports::PurchaseHistory again(inst.db(), st2, broken.writer());
    EXPECT_EQ(again.SP_PrintCustomerPurchases("0000001", "x"), "BR");
    EXPECT_EQ(broken.calls.size(), 13); // 6 heading lines, 5 lines, the break, the total answering "BR"
}

TEST_F(ContentFixture, CampaignHistoriesOfBothKinds)
{
    campaign("M6_メールマスタ", "00002", "  春の案内  ");
    campaign("M4_ＤＭマスタ", "00010", "夏のはがき");
    sent("MC_お客様メール履歴", "0000001", "00002", "20240304", "101500");
    sent("MC_お客様メール履歴", "0000001", "00005", "20240305", "000000"); // campaign deleted since
    sent("MB_お客様ＤＭ履歴", "0000001", "00010", "20240306", "090000");
    writeQuarterConditions(inst.work + "TAVP010.KQX");
    struct Case {
        reports::CampaignHistoryKind kind;
        QString file, title, header;
        QStringList lines;
    };
    const Case cases[] = {
        {reports::CampaignHistoryKind::Mail, "mail.txt", QStringLiteral(" (TAVP520P) ポイント顧客メール履歴"),
         QStringLiteral(" SEQ ﾒｰﾙ番号    最終送信日時    メールマスタのメモ"),
         {QStringLiteral("   1:00005 2024/03/05 火") + sp(8) + QStringLiteral("未登録"), QStringLiteral("   2:00002 2024/03/04 月 10:15  春の案内")}},
        {reports::CampaignHistoryKind::DirectMail, "dm.txt", QStringLiteral(" (TAVP510P) ポイント顧客ＤＭ履歴"),
         QStringLiteral(" SEQ DM番号    最終印刷日時     DMマスタのメモ"),
         {QStringLiteral("   1:00010 2024/03/06 水 09:00  夏のはがき")}},
    };
    for (const Case &c : cases) {
        inst.run(job("01", "1"), inst.work + c.file, [&] { reports::SP_StartCampaignHistoryPrint(c.kind); });
        const QStringList pages = text(c.file).split("\f\r\n");
        ASSERT_EQ(pages.size(), 4) << inst.lastMessage.toStdString(); // three customers and the closing page end
        const QStringList first = pages[0].split("\r\n");
        EXPECT_EQ(first[0], c.title + sp(29) + kStamp + QStringLiteral("    1頁"));
        EXPECT_EQ(first[1], QStringLiteral("     会員番号：0000001 顧客一 （ﾔﾏﾀﾞ）"));
        EXPECT_EQ(first[2], QStringLiteral("     抽出条件"));
        const int header = int(first.indexOf(c.header));
        ASSERT_GT(header, 3);
        EXPECT_EQ(first.mid(header + 2, c.lines.size()), c.lines);
        // the conditions print on the first page only
        const QStringList second = pages[1].split("\r\n");
        EXPECT_EQ(second.mid(1, 5), QStringList({QStringLiteral("     会員番号：0000002 顧客二 （ﾔﾏﾀﾞ）"), "", "", c.header, ""}));
    }
}

TEST_F(ContentFixture, CustomerCardsOnPaperAfterTheConditionPage)
{
    writeQuarterConditions(inst.work + "TAVP010.KQX");
    addHistory(inst.db(), {"0000002", "20240301", "093000", "6", "09", "1", "", 1200});
    reports::ReportJobFields f = job("01", "2");
    f.device = "LPT";
    inst.run(f, inst.work + "cards.pdf", [] { reports::SP_StartCustomerDetailsPrint(); });
    const QStringList pages = pdfText(inst.work + "cards.pdf").split('\f');
    ASSERT_GE(pages.size(), 4) << pages.join("<FF>").toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("(TAVP410P) ポイント顧客内容")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("抽出条件")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("頁")));
    // descending member numbers, numbered over the report
    EXPECT_TRUE(pages[1].contains(QStringLiteral("[TAVA410P] ポイント顧客内容")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("1頁")));
    EXPECT_TRUE(pages[1].contains("1:0000003") && pages[1].contains(QStringLiteral("顧客三"))) << pages[1].toStdString();
    EXPECT_TRUE(pages[2].contains("2:0000002") && pages[2].contains(QStringLiteral("顧客二"))) << pages[2].toStdString();
    EXPECT_TRUE(pages[2].contains("1,200"));
    EXPECT_TRUE(pages[3].contains(QStringLiteral("3頁")));
}

TEST(CustomerCards, ACardLongerThanThePageGoesOnUnderAHeading)
{
    DataInstallation inst;
    addJanuaryPurchases(inst.db(), "0000001");
    reports::ReportPrintState st;
    st.linesPerPage = 30;
    Recorder rec;
    reports::CustomerCards cards(inst.db(), st, rec.writer(), {}, 200);
    cards.SP_PrintCardHeading();
    ASSERT_EQ(cards.SP_PrintCustomerCardBody(customer("0000001", "顧客一")), "OK");
    int headings = 0;
    for (const Call &c : rec.calls) {
        EXPECT_LE(c.line, 30) << c.text.toStdString();
        headings += c.text.startsWith(QStringLiteral(" [TAVA410P]"));
    }
    EXPECT_EQ(headings, 2);
    EXPECT_EQ(st.sequence, 1);
}
