/*
 * Checks the customer list and the report frame at three levels: the bytes of the job record, the
 * lines sent to a recording writer, and whole runs whose PDF is read back as text. A whole run
 * needs its parts in order: installation, print format file, customers and member list, job
 * request, then the start function, which ends by throwing EndProgram. The recorded tests skip all
 * that and drive CustomerList directly with a hand-filled ReportPrintState. The print engine is
 * shared by the tests in this process, so each one that sets pdfTarget clears it again.
 */
#include "reports/customerlist.h"
#include "reports/jobfields.h"
#include "reports/tests/reportfixture.h"

#include "common/codec.h"
#include "common/endprogram.h"
#include "data/tests/fixture.h"
#include "printing/p3keis.h"
#include "printing/printformat.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <algorithm>
#include <iostream>

using namespace reporttest;

namespace {

// The call to the shared helper must stay qualified, because this four-argument function hides the
// one from reporttest. The purchase total 1234567 is there to show the comma grouping, 1,234,567,
// in the printed list.
void addCustomer(Database &db, const QString &member, const QString &name, qint32 points)
{
    CustomerRecord c = customer(member, name);
    c.M1SakPoG = points;
    c.M1SakRgk = 1234567;
    c.M1EmaAdr = "hanako@example.jp";
    reporttest::addCustomer(db, c);
}

} // namespace

TEST(ReportJobFields, SlotsAsWrittenAndRead)
{
    DataInstallation inst;
    tav::JobRequestRecord previous;
    // Filling all 23 slots first tells a slot that fillReportJob empties from one it leaves alone:
    // 6 and 9 to 15 come out empty, while 19 to 23 keep their "x".
    for (int i = 1; i <= 23; ++i)
        previous.setField(i, "x");
    reports::ReportJobFields f;
    f.caller = "TAVP010";
    f.device = "SCR";
    f.outputMode = "OUT";
    f.outputTarget = "PRN1";
    f.memberList = inst.work + "TAVP010.KEY";
    f.sortColumn = "08";
    f.sortDirection = "2";
    f.tier2 = "1";
    f.tier3 = "0";
    f.tier4 = "1";
    const tav::JobRequestRecord r = reports::fillReportJob(previous, f);
    ASSERT_TRUE(tav::WriteJobRequest(r));
    QFile file(inst.work + "Fctykn1.SYS");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 4096);
    // lengths are 16-bit little-endian, texts CP932, empty slots length 0
    QByteArray expected;
    // Writes the low length byte first, then the high one, then the text. "TAVP010" becomes 7, 0
    // and its seven characters, and an empty slot becomes two zero bytes.
    auto put = [&](const QByteArray &s) {
        expected += char(s.size() & 0xff);
        expected += char(s.size() >> 8);
        expected += s;
    };
    const QStringList slotTexts = {"TAVP010", "SCR", "OUT", "PRN1", f.memberList, "", "08", "2", "", "", "", "", "",
                               "", "", "1", "0", "1", "x", "x", "x", "x", "x"};
    for (const QString &s : slotTexts)
        put(codec::toSjis(s));
    // Just the 23 slots are compared; what fills the record up to 4096 bytes is left open.
    EXPECT_EQ(bytes.left(expected.size()), expected);
    const reports::ReportJobFields back = reports::readReportJob(*tav::SP_OpenJobRequest(tav::JobLayout::Report));
    EXPECT_EQ(back.sortColumn, "08");
    EXPECT_EQ(back.tier4, "1");
    EXPECT_EQ(back.emptyDays, "");
}

TEST(ReportJobFields, SortColumnsAndOrder)
{
    EXPECT_EQ(reports::sortColumnOf("01").column, "M1KaiBan");
    EXPECT_EQ(reports::sortColumnOf("14").caption, "最終メール送信日");
    // "14" is a known sort code and "15" is not, so the lookup answers with an empty column. An
    // unknown code such as "99" makes customerOrder fall back to the member number alone, without
    // a direction.
    EXPECT_TRUE(reports::sortColumnOf("15").column.isEmpty());
    EXPECT_EQ(reports::customerOrder("08", "1"), "M1SakPoG ASC, M1KaiBan ASC");
    // The direction applies to the chosen column only. The member number stays ascending as the
    // second key, which gives customers with equal points a fixed order.
    EXPECT_EQ(reports::customerOrder("08", "2"), "M1SakPoG DESC, M1KaiBan ASC");
    EXPECT_EQ(reports::customerOrder("99", "1"), "M1KaiBan");
}

TEST(CustomerList, TierTexts)
{
    CustomerRecord c;
    c.M1KaiBan = "0000007";
    c.M1MisBan = "0001";
    c.M1KikBan = "01";
    c.M1KhSeib = "9";
    c.M1DmmOsr = "1";
    c.M1KhNamZ = "  山田 ";
    // The entry number is padded to four places, so 3 prints as "   3:". The sex code "9" has no
    // text and prints a full-width blank.
    const QString t1 = reports::customerListTier1(c, 3);
    EXPECT_TRUE(t1.startsWith("   3:0001-01-0000007 ")) << t1.toStdString();
    EXPECT_TRUE(t1.contains(QStringLiteral(" 　 "))); // unknown sex: one full-width blank
    EXPECT_TRUE(t1.contains(QStringLiteral("　する")));
    EXPECT_TRUE(t1.endsWith(" :: ")) << t1.toStdString(); // empty kind
    // The name loses its outer blanks, and each empty field still leaves its separator, so the
    // columns can be told apart.
    EXPECT_EQ(reports::customerListTier3(c), QStringLiteral("     ｜山田｜｜｜｜｜｜｜"));
    c.M1KhMemo = QString(100, u'あ');
    // A memo of 100 characters is cut so that the whole line, indent and separators included, ends
    // at 75.
    EXPECT_EQ(reports::customerListTier3(c).size(), 75);
    EXPECT_TRUE(reports::customerListTier4(c, {}).trimmed().isEmpty());
}

TEST(CustomerList, ProgramPrintsEntriesAndPageBreaks)
{
    DataInstallation inst;
    const QString formats = inst.settings + "FPRINTSYO.SYS";
    ASSERT_TRUE(printing::SP_WriteDefaultPrintFormatFile(formats));
    tav::ctx().paths.printFormatFile = formats;
    QStringList members;
    // Points run from 101 to 130 with the member number, so sorting by "08" descending reverses
    // the members: entry n is customer 31 - n.
    for (int i = 1; i <= 30; ++i) {
        const QString m = QString("%1").arg(i, 7, 10, QChar('0'));
        addCustomer(inst.db(), m, QString("顧客%1").arg(i), 100 + i);
        members << m;
    }
    writeMembers(inst.work + "TAVP010.KEY", members);
    reports::ReportJobFields f;
    f.device = "LPT"; // no caller: nothing to start again
    f.outputMode = "OUT";
    f.sortColumn = "08";
    f.sortDirection = "2";
    f.tier2 = "1";
    f.tier3 = "1";
    f.tier4 = "0";
    ASSERT_TRUE(tav::WriteJobRequest(reports::fillReportJob(tav::JobRequestRecord(), f)));
    printing::engine().pdfTarget = inst.work + "list.pdf";
    bool ended = false;
    try {
        reports::SP_StartCustomerListPrint();
    } catch (const EndProgram &) {
        ended = true;
    }
    // Cleared before the first check that can leave the test, since a failing ASSERT returns at
    // once and would leave the target set for the next test.
    printing::engine().pdfTarget.clear();
    EXPECT_TRUE(ended);
    const QString text = pdfText(inst.work + "list.pdf");
    ASSERT_TRUE(text.contains("ポイント顧客一覧")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("印刷順序:現在ポイント")));
    EXPECT_TRUE(text.contains("1頁"));
    EXPECT_TRUE(text.contains("2頁")) << text.toStdString(); // 30 entries of 4 lines need a second page
    // highest points first: customer 30 is entry 1
    EXPECT_TRUE(text.contains("1:0001-01-0000030")) << text.toStdString();
    EXPECT_TRUE(text.contains("30:0001-01-0000001"));
    EXPECT_TRUE(text.contains("1,234,567"));
    EXPECT_TRUE(text.contains(QStringLiteral("ﾔﾏﾀﾞ｜顧客30")) || text.contains(QStringLiteral("顧客30")));
    if (qEnvironmentVariableIsSet("TAV_DUMP")) std::cout << text.toStdString();
    // pdftotext ends each page with a form feed, so the pieces are the pages in order.
    const QStringList pages = text.split('\f');
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[1].contains("累計購買額")); // headers repeat on every page
    // 8 heading lines, then entries of 3 lines and a separator while line + 3 fits
    const int perPage = (printing::reportWriterParm().intLineSu - 8 - 3) / 4 + 1;
    const QString last = QString("%1:0001-01-%2").arg(perPage).arg(31 - perPage, 7, 10, QChar('0'));
    const QString next = QString("%1:0001-01-%2").arg(perPage + 1).arg(30 - perPage, 7, 10, QChar('0'));
    EXPECT_TRUE(pages[0].contains(last)) << last.toStdString();
    EXPECT_TRUE(pages[1].contains(next)) << next.toStdString();
    // Together with the two checks above this pins the break from both sides: one entry more or
    // fewer on the first page fails.
    EXPECT_FALSE(pages[0].contains(next));
}

namespace {

// The code "0" counts as no classification, which lets a case switch tier 4 on and still get no
// tier 4 line.
CustomerRecord listed(const QString &member)
{
    CustomerRecord c;
    c.M1KaiBan = member;
    c.M1BunJC1 = "0";
    return c;
}

} // namespace

TEST(CustomerList, TiersChooseLinesFontsAndColours)
{
    struct Case {
        QString t2, t3, t4;
        int linesPerEntry; // printed lines, separator included
        qint16 font;
        qint32 colour;
    };
    // Tier 1 is always one line, each further tier that prints adds one, and a separator follows
    // once any tier is switched on: "1", "1", "0" gives 1 + 2 + 1 = 4. With tier 3 on, the first
    // line turns to font 2 and dark blue to stand out from the lines below it.
    const Case cases[] = {
        {"0", "0", "0", 1, 1, 0},
        {"1", "1", "0", 4, 2, reports::DarkBlue},
        {"0", "1", "0", 3, 2, reports::DarkBlue},
        {"0", "0", "1", 2, 1, 0}, // no classification: tier 4 left out, separator kept
    };
    for (const Case &k : cases) {
        reports::ReportPrintState st;
        st.linesPerPage = 60;
        st.job.setField(7, "01");
        st.job.setField(16, k.t2);
        st.job.setField(17, k.t3);
        st.job.setField(18, k.t4);
        st.conditionLines = {"基本情報 会員番号"};
        Recorder rec;
        reports::CustomerList list(st, rec.writer(), {});
        ASSERT_EQ(list.SP_PrintCustomerListHeading(), "OK");
        const int heading = int(rec.calls.size());
        EXPECT_EQ(rec.calls[0].font, 2);
        EXPECT_EQ(rec.calls[1].text, QStringLiteral("     印刷順序:会員番号"));
        EXPECT_EQ(rec.calls[2].text, QStringLiteral("     抽出条件"));
        EXPECT_EQ(rec.calls[3].text, QStringLiteral("     基本情報 会員番号"));
        // The 7 includes two lines for the conditions, their caption and the single condition set
        // above. Each tier switched on adds its own column heading, so the second case has 9
        // lines.
        EXPECT_EQ(heading, 7 + (k.t2 == "1") + (k.t3 == "1") + (k.t4 == "1"));
        // The first heading uses up the condition lines, so headings on later pages do not repeat
        // them.
        EXPECT_TRUE(st.conditionLines.isEmpty());
        ASSERT_EQ(list.SP_PrintCustomerListEntry(listed("0000001")), "OK");
        ASSERT_EQ(list.SP_PrintCustomerListEntry(listed("0000002")), "OK");
        ASSERT_EQ(rec.calls.size(), heading + 2 * k.linesPerEntry);
        const Call &tier1 = rec.calls[heading];
        EXPECT_TRUE(tier1.text.startsWith("   1:")) << tier1.text.toStdString();
        EXPECT_EQ(tier1.font, k.font);
        EXPECT_EQ(tier1.colour, k.colour);
        // The line counter is raised before the writer is called, so the first entry lands on the
        // line right after the heading.
        EXPECT_EQ(tier1.line, heading + 1);
        if (k.linesPerEntry > 1) {
            EXPECT_EQ(rec.calls[heading + k.linesPerEntry - 1].text, " ");
            EXPECT_EQ(rec.calls[heading + 1].font, 1);
            EXPECT_EQ(rec.calls[heading + 1].colour, 0);
        }
        EXPECT_TRUE(rec.calls[heading + k.linesPerEntry].text.startsWith("   2:"));
    }
}

TEST(CustomerList, PageEndsWhenTheEntryDoesNotFitAndABreakStops)
{
    reports::ReportPrintState st;
    st.linesPerPage = 12;
    st.job.setField(16, "1");
    st.job.setField(17, "1");
    Recorder rec;
    reports::CustomerList list(st, rec.writer(), {});
    list.SP_PrintCustomerListHeading(); // lines 1-8 (no conditions)
    EXPECT_EQ(st.line, 8);
    EXPECT_EQ(list.SP_PrintCustomerListEntry(listed("0000001")), "OK"); // 8 + 3 fits; lines 9-12
    EXPECT_EQ(st.page, 1);
    EXPECT_EQ(list.SP_PrintCustomerListEntry(listed("0000002")), "OK"); // 12 + 3 > 12
    EXPECT_EQ(st.page, 2);
    // The page change reaches the writer as one "KAI" call, made before the heading and the entry
    // of page 2.
    const int kai = int(std::count_if(rec.calls.begin(), rec.calls.end(), [](const Call &c) { return c.fcd == "KAI"; }));
    EXPECT_EQ(kai, 1);
    // The entry number runs on across pages; only the line position starts again.
    EXPECT_EQ(st.sequence, 2);
    // The recorder answers "BR" from its next call on, so both the entry and the heading must hand
    // the very first break back to the caller.
    rec.breakAfter = int(rec.calls.size());
    EXPECT_EQ(list.SP_PrintCustomerListEntry(listed("0000003")), "BR");
    EXPECT_EQ(list.SP_PrintCustomerListHeading(), "BR");
}

TEST(CustomerList, Tier4NamesTheClassificationItems)
{
    ClassificationTable table;
    table[0].name = "趣味";
    table[0].itemCodes[0] = "01";
    table[0].itemNames[0] = "釣り";
    table[1].name = "職業";
    CustomerRecord c;
    c.M1BunJC1 = "01";
    c.M1BunJC2 = "05"; // no such item
    c.M1BunJC3 = "00";
    // Each item prints as name, code, colon, item name and two blanks. "05" is not in the table,
    // so its code stays and its name is empty, while "00" means no choice and prints nothing.
    EXPECT_EQ(reports::customerListTier4(c, table), QStringLiteral("     趣味 01:釣り  職業 05:  "));
}

TEST(CustomerList, ADatabaseErrorClosesTheJobAndSaysSo)
{
    DataInstallation inst;
    const QString formats = inst.settings + "FPRINTSYO.SYS";
    ASSERT_TRUE(printing::SP_WriteDefaultPrintFormatFile(formats));
    tav::ctx().paths.printFormatFile = formats;
    addCustomer(inst.db(), "0000001", "顧客1", 1);
    // The program's own database work fails on the repeated member, which provokes an error in the
    // middle of a run without touching the database by hand.
    writeMembers(inst.work + "TAVP010.KEY", {"0000001", "0000001"}); // listed twice: the key refuses it
    reports::ReportJobFields f;
    f.device = "LPT";
    f.outputMode = "OUT";
    f.sortColumn = "01";
    f.sortDirection = "1";
    ASSERT_TRUE(tav::WriteJobRequest(reports::fillReportJob(tav::JobRequestRecord(), f)));
    printing::engine().pdfTarget = inst.work + "failed.pdf";
    QString message;
    try {
        reports::SP_StartCustomerListPrint();
    } catch (const EndProgram &e) {
        message = e.message();
    }
    printing::engine().pdfTarget.clear();
    // Only the fixed first sentence and the carriage return are compared, because the text after
    // them depends on the database error.
    EXPECT_TRUE(message.startsWith(QStringLiteral("帳票の作成中にエラーが発生しました。\r"))) << message.toStdString();
}

TEST(ReportFrame, OpensTheWriterFromTheJob)
{
    DataInstallation inst;
    const QString formats = inst.settings + "FPRINTSYO.SYS";
    ASSERT_TRUE(printing::SP_WriteDefaultPrintFormatFile(formats));
    tav::ctx().paths.printFormatFile = formats;
    tav::ctx().settings.debugSwitch = 1;
    tav::JobRequestRecord job;
    job.setField(1, "TAVP010");
    job.setField(2, "LPT");
    // The blanks around the mode and the target are there to show that opening the job trims them:
    // " PRN1 " arrives as "PRN1".
    job.setField(3, " OUT ");
    job.setField(4, " PRN1 ");
    printing::P3Keis &e = printing::engine();
    e.pdfTarget = inst.work + "open.pdf";
    ASSERT_EQ(printing::SP_OpenReportJob(job, {"TAVP400P", 2, QStringLiteral("ポイント顧客一覧を印刷しています。")}), "OK");
    const printing::P2OutParm &p = printing::reportWriterParm();
    EXPECT_EQ(p.strIOkbn, "LPT");
    EXPECT_EQ(p.strOpenMode, "OUT");
    EXPECT_EQ(p.strOutFile, "PRN1");
    EXPECT_EQ(p.intSyoSiki, 2);
    EXPECT_EQ(p.intFontKind, 1);
    EXPECT_GT(p.intLineSu, 0);
    EXPECT_EQ(p.intScreenWidth, 1024);
    EXPECT_EQ(e.strPrnProgram, "TAVP400P");
    EXPECT_EQ(e.strPrnTitle1, QStringLiteral("ポイント顧客一覧を印刷しています。"));
    // The option is the reverse of the setting: debugSwitch 1 gives a hide flag of 0.
    EXPECT_EQ(e.previewOptions.intHideDebug, 0);
    EXPECT_EQ(e.previewOptions.strNextPageCaption, QStringLiteral("次頁"));
    reports::ReportPrintState st;
    st.line = 4;
    EXPECT_EQ(reports::SP_PrintReportLine(st, reports::programWriter(), "一行"), "OK");
    EXPECT_EQ(st.line, 5);
    EXPECT_EQ(p.intLineNo, 5);
    // The job has to be ended before the PDF is read back below.
    EXPECT_EQ(printing::SP_EndPrintJob(), "OK");
    e.pdfTarget.clear();
    EXPECT_TRUE(pdfText(inst.work + "open.pdf").contains("一行"));
}

TEST(ReportFrame, TitleAndConditionBlock)
{
    const QDateTime now(QDate(2024, 3, 5), QTime(9, 7, 1));
    EXPECT_EQ(reports::reportTitleLine(" (X) 名 ", now, 1), QStringLiteral(" (X) 名 2024年03月05日 09:07:01    1頁"));
    // With no conditions the block is still one empty line, which keeps the heading's height at 8
    // in the page test above.
    EXPECT_EQ(reports::conditionBlock({}), QStringList{QString()});
    QStringList many;
    for (int i = 0; i < 120; ++i)
        many << QString::number(i);
    const QStringList block = reports::conditionBlock(many);
    // The block is capped at 100 lines with the caption first, so at most 99 of the 120 conditions
    // get in.
    EXPECT_EQ(block.size(), 100);
    EXPECT_EQ(block[1], "     0");
}
