// The customer card: its lines from the master, and the printed page.
#include "customers/cardprint.h"
#include "customers/customerlogic.h"

#include "common/endprogram.h"
#include "common/jobrequest.h"
#include "data/tests/fixture.h"
#include "printing/p2out.h"
#include "printing/p3keis.h"
#include "printing/printformat.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace customers;

namespace {

// Adds one history row with fixed shop, machine and point values. merged goes to M2KetCod, which
// the history line prints after an asterisk.
void addPoint(Database &db, const QString &member, const QString &ymd, const QString &hms, const QString &kind,
              int amount, const QString &merged = QString())
{
    Statement st = db.prepare("INSERT INTO M2_ポイント履歴 (M2CusCod, M2MisBan, M2KikBan, M2BuyYmd, M2BuyHks, M2FlgSyu,"
                              " M2FlgHpn, M2BuyGak, M2PitCur, M2PitKon, M2PitUse, M2KetCod)"
                              " VALUES (?, '0001', '02', ?, ?, ?, '', ?, 10, 1, 0, ?)");
    st.bind(1, member).bind(2, ymd).bind(3, hms).bind(4, kind).bind(5, amount).bind(6, merged);
    st.exec();
}

// Only the first address line is filled, and shop and machine stay empty; the page test relies on
// these gaps.
CustomerRecord customer(const QString &member, const QString &name)
{
    CustomerRecord r = SP_ClearCustomerRecord();
    r.M1KaiBan = member;
    r.M1KhNamZ = name;
    r.M1KhSeib = "2";
    r.M1KhSraB = "20100401";
    r.M1KhBart = "19800101";
    r.M1KhZIPC = "1000001";
    r.M1KhADD1 = "東京都千代田区";
    r.M1SakPoG = 1234;
    return r;
}

struct Printed {
    int line, font;
    QString fcd, text;
};

// Stands in for the printer: writer records each call in out and answers OK, so the print goes on.
// The lambda holds this, so it is valid only as long as the fixture.
struct CardTest : ::testing::Test {
    DataInstallation inst;
    QList<Printed> out;
    CardWriter writer = [this](const QString &fcd, int line, int font, const QString &text) {
        out.append({line, font, fcd, text});
        return QStringLiteral("OK");
    };
    // Keeps the printed lines alone; other calls such as the page feed KAI are dropped.
    QStringList texts() const
    {
        QStringList t;
        for (const Printed &p : out)
            if (p.fcd == "PRN")
                t << p.text;
        return t;
    }
};

} // namespace

TEST_F(CardTest, MeanVisitIntervalRoundsHalvesToEven)
{
    Database &db = inst.db();
    // Two purchases on one day count as one visit. The days 1, 11 and 31 January give gaps of 10
    // and 20, so the mean is 15; counting all four rows would give 10.
    addPoint(db, "A", "20110101", "100000", "1", 1);
    addPoint(db, "A", "20110101", "110000", "1", 1);
    addPoint(db, "A", "20110111", "100000", "1", 1);
    addPoint(db, "A", "20110131", "100000", "1", 1);
    EXPECT_EQ(meanVisitInterval(db, "A"), 15);
    for (const char *d : {"20110101", "20110102", "20110104"})
        addPoint(db, "B", d, "100000", "1", 1); // 1.5
    for (const char *d : {"20110101", "20110103", "20110106"})
        addPoint(db, "C", d, "100000", "1", 1); // 2.5
    // Rounding to the even neighbour takes 1.5 up to 2 and 2.5 down to 2, where ordinary rounding
    // would make the second 3.
    EXPECT_EQ(meanVisitInterval(db, "B"), 2);
    EXPECT_EQ(meanVisitInterval(db, "C"), 2);
    // Without any visit there is no gap to average, and the result is 0.
    EXPECT_EQ(meanVisitInterval(db, "none"), 0);
}

TEST_F(CardTest, HistoryReadsKeepTheLatest)
{
    Database &db = inst.db();
    // Eight mailings dated 1 to 8 January; the read keeps six, newest first, so it runs from the
    // 8th back to the 3rd.
    for (int i = 1; i <= 8; ++i)
        db.exec(QStringLiteral("INSERT INTO MB_お客様ＤＭ履歴 (MBDmmBan, MBKaiBan, MBPrnYMD, MBPrnHMS) VALUES ('0000%1', '0000007', '2024010%1', '120000')").arg(i));
    // Only mailing 00008 has a master row. Its 40-character title is cut to 30, while 00003 is
    // listed with an empty title.
    db.exec("INSERT INTO M4_ＤＭマスタ (M4DmmBan, M4KihMem) VALUES ('00008', '" + QString(40, QChar(u'案')) + "')");
    const QStringList dm = latestDmHistory(db, "0000007");
    ASSERT_EQ(dm.size(), 6);
    EXPECT_EQ(dm[0], "2024/01/08 00008 " + QString(30, QChar(u'案')));
    EXPECT_EQ(dm[5], "2024/01/03 00003 ");
    addPoint(db, "0000007", "20240101", "101500", "0", 0);
    addPoint(db, "0000007", "20240102", "101500", "1", 12345, "0099999");
    const PointHistoryRead p = latestPointHistory(db, "0000007");
    ASSERT_EQ(p.lines.size(), 2);
    // One row with a merged number is enough to set the flag for the whole history.
    EXPECT_TRUE(p.merged);
    EXPECT_EQ(p.lines[0], "0001 02 2024/01/02 10:15 1:買物" + QString(11, ' ') + "12,345" + QString(6, ' ') + "10" +
                             QString(7, ' ') + "1" + QString(9, ' ') + "*0099999");
    // Kind 0 prints blanks as wide as 1:買物, which keeps the later columns in place.
    EXPECT_TRUE(p.lines[1].contains("10:15 " + QString(6, ' ') + " " + QString(6, ' ') + " "));
}

// The third argument, the width, decides the layout: 200 puts all classifications on one line, 20
// gives each of the four its own.
TEST_F(CardTest, ClassificationsOnOneOrFourLines)
{
    ClassificationTable table;
    for (int i = 0; i < 4; ++i) {
        table[i].name = QStringLiteral("分類%1").arg(i + 1);
        table[i].itemCodes[0] = "01";
        table[i].itemNames[0] = "項目";
    }
    CustomerRecord r = customer("0000007", "佐藤");
    r.M1BunJC1 = "01";
    // Code 05 is not in the table, so the name 分類2 is printed with blanks in place of the item.
    r.M1BunJC2 = "05";
    const QStringList one = classificationLines(r, table, 200);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0], "         分類情報 分類1 01:項目  分類2   ");
    const QStringList four = classificationLines(r, table, 20);
    ASSERT_EQ(four.size(), 4);
    EXPECT_EQ(four[1], "         分類情報 分類2   ");
    // The customer has no fourth code, yet the line is still there with its heading alone.
    EXPECT_EQ(four[3], "         分類情報 ");
}

TEST_F(CardTest, ThreeMembersThreePages)
{
    // The fourth member lies outside the printed range and must not add a page.
    for (const char *m : {"0000001", "0000002", "0000003", "0000004"})
        saveCustomerRow(inst.db(), customer(m, "佐藤"));
    CardPrint card(inst.db(), {}, 200, writer, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    card.SP_PrintCustomerCards("0000001", "0000003");
    int feeds = 0;
    QStringList titles, firsts;
    for (int i = 0; i < out.size(); ++i) {
        if (out[i].fcd == "KAI")
            ++feeds;
        if (out[i].fcd == "PRN" && out[i].line == 1) {
            titles << out[i].text;
            EXPECT_EQ(out[i].font, 2);
        }
        if (out[i].fcd == "PRN" && out[i].line == 5)
            firsts << out[i].text;
    }
    // Feeds come between cards, not after the last one: three pages, two feeds. Whoever prints
    // sends the final feed, as the PDF test does.
    EXPECT_EQ(feeds, 2);
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles[0], " (TAVA010P) ポイント顧客内容" + QString(31, ' ') + "2024年05月06日 07:08:09    1頁");
    EXPECT_TRUE(titles[2].endsWith("    3頁"));
    EXPECT_EQ(firsts, QStringList({"   1:0000001  佐藤    ", "   2:0000002  佐藤    ", "   3:0000003  佐藤    "}));
    // Empty address lines 2 and 3 are left out; the card closes with its one-space line.
    const QStringList t = texts();
    EXPECT_TRUE(t.contains("        〒100-0001 東京都千代田区"));
    const int zip = t.indexOf("        〒100-0001 東京都千代田区");
    EXPECT_TRUE(t[zip + 1].contains("Tel1 "));
    // Empty shop and machine numbers leave only the hyphen between them.
    EXPECT_TRUE(t.contains("        登録店番-機番:-    初回来店日:2010年04月01日    性別:女"));
    EXPECT_TRUE(t.contains("         ポイント履歴 最近１２回分"));
    EXPECT_TRUE(t.contains("                   最終発行ポイント:" + QString(10, ' ') + "    最終交換ポイント:" + QString(10, ' ')));
    EXPECT_EQ(t.last(), " ");
}

// A writer that answers BR stops the whole print at once: no further line of this card and no
// second card.
TEST_F(CardTest, BreakEndsTheRun)
{
    for (const char *m : {"0000001", "0000002"})
        saveCustomerRow(inst.db(), customer(m, "佐藤"));
    int prn = 0;
    CardPrint card(inst.db(), {}, 200, [&](const QString &fcd, int, int, const QString &) {
        // The && keeps the count to PRN calls, so the break falls on the seventh printed line
        // whatever other calls come between.
        if (fcd == "PRN" && ++prn == 7)
            return QStringLiteral("BR");
        return QStringLiteral("OK");
    });
    card.SP_PrintCustomerCards("0000001", "0000002");
    EXPECT_EQ(prn, 7);
    EXPECT_EQ(card.page, 1);
}

TEST_F(CardTest, PrintsToPdf)
{
    using namespace printing;
    const QString formats = inst.settings + "FPRINTSYO.SYS";
    // The file has to exist before loadPrintFormat reads format 1 from it.
    ASSERT_TRUE(SP_WriteDefaultPrintFormatFile(formats));
    CustomerRecord r = customer("0000007", "山田花子");
    r.M1KhMemo = "よく来る";
    saveCustomerRow(inst.db(), r);
    addPoint(inst.db(), "0000007", "20240102", "101500", "1", 12345);
    P3Keis e;
    e.pdfTarget = inst.work + "card.pdf";
    e.SharedP3KeisParm.intFormatNo = 1;
    e.SharedP3KeisParm.strFormatFile = formats;
    ASSERT_TRUE(e.loadPrintFormat(e.SharedP3KeisParm));
    P2Out w(e);
    P2OutTable t;
    P2OutParm p;
    p.strIOkbn = "LPT";
    p.intSyoSiki = 1;
    p.intFontKind = 1;
    p.sngImjp = e.printStatus.sngPointSize;
    p.intLineSu = e.printStatus.intLinesPerPage;
    p.strFormatFile = formats;
    ASSERT_EQ(w.call("OPN", {}, p, t), "OK");
    CardPrint card(inst.db(), {}, e.activeFormat().intFormatExtra,
                   [&](const QString &fcd, int line, int font, const QString &text) {
                       p.intLineNo = qint16(line);
                       p.intFontKind = qint16(font);
                       return w.call(fcd, text, p, t);
                   });
    card.SP_PrintCustomerCards("0000007", "0000007");
    // The card sends no feed after its last page, so it is sent here; CLS follows, and only then
    // is the PDF read.
    w.call("KAI", {}, p, t);
    w.call("CLS", {}, p, t);
    QProcess pdf;
    // Needs the pdftotext program on the machine; without it the wait below fails. The final
    // hyphen sends the text to standard output.
    pdf.start("pdftotext", {"-layout", e.pdfTarget, "-"});
    ASSERT_TRUE(pdf.waitForFinished(20000));
    const QString text = QString::fromUtf8(pdf.readAllStandardOutput());
    EXPECT_TRUE(text.contains("ポイント顧客内容")) << text.toStdString();
    EXPECT_TRUE(text.contains("0000007")) << text.toStdString();
    EXPECT_TRUE(text.contains("山田花子"));
    EXPECT_TRUE(text.contains("よく来る"));
    EXPECT_TRUE(text.contains("12,345"));
}

TEST_F(CardTest, ProgramPrintsTheRequestedMember)
{
    const QString formats = inst.settings + "FPRINTSYO.SYS";
    ASSERT_TRUE(printing::SP_WriteDefaultPrintFormatFile(formats));
    // The started program gets no format path from the test directly, so it is set in the shared
    // context.
    tav::ctx().paths.printFormatFile = formats;
    saveCustomerRow(inst.db(), customer("0000007", "山田花子"));
    saveCustomerRow(inst.db(), customer("0000008", "鈴木一郎"));
    tav::JobRequestRecord job(tav::JobLayout::Report);
    job.setField(2, "LPT"); // field 1 empty: no caller to start again
    job.setField(3, "OUT");
    // First and last member of the range are the same, so 0000008 must not appear in the text.
    job.setField(5, "0000007");
    job.setField(6, "0000007");
    ASSERT_TRUE(tav::WriteJobRequest(job));
    // The engine is shared by the process; the target is cleared after the run so that later
    // prints do not go to this file.
    printing::engine().pdfTarget = inst.work + "program.pdf";
    bool ended = false;
    // The program ends by throwing EndProgram; it is caught here so that the test process lives
    // on, and ended proves that the end was reached.
    try {
        SP_StartCustomerCardPrint();
    } catch (const EndProgram &) {
        ended = true;
    }
    printing::engine().pdfTarget.clear();
    EXPECT_TRUE(ended);
    QProcess pdf;
    pdf.start("pdftotext", {"-layout", inst.work + "program.pdf", "-"});
    ASSERT_TRUE(pdf.waitForFinished(20000));
    const QString text = QString::fromUtf8(pdf.readAllStandardOutput());
    EXPECT_TRUE(text.contains("山田花子")) << text.toStdString();
    EXPECT_FALSE(text.contains("鈴木一郎"));
}
