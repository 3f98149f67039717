/*
 * Exercises the job request record, its 4096-byte file, and the order in which the report and
 * workbook programs work through a request. A record is filled by field number, written with
 * WriteJobRequest, and read back directly or by the main routine under test. The main routines
 * finish by throwing EndProgram, so the tests call them through ends() and then compare a list of
 * step names that the hooks filled in. The program context and the print hooks outlive a single
 * call, so what a test sets there holds until it is replaced.
 */
#include "common/endprogram.h"
#include "common/jobrequest.h"
#include "common/testsupport/testsupport.h"
#include "installation_fixture.h"

using tavtest::readAll;
using tavtest::sjis;

namespace {
// True only when f left by throwing EndProgram, false when it simply returned. Other exceptions
// pass through and fail the test.
bool ends(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EndProgram &) {
        return true;
    }
    return false;
}
} // namespace

TEST(JobRequest, ClearKeepsTheFieldsEachLayoutKeeps)
{
    tav::JobRequestRecord r(tav::JobLayout::Report);
    for (int n = 1; n <= 23; ++n)
        r.setField(n, QString::number(n));
    const tav::JobRequestRecord c = tav::SP_ClearJobRequest(r);
    for (int n = 1; n <= 23; ++n)
        EXPECT_EQ(c.field(n), n <= 17 ? QString() : QString::number(n)) << n;
    EXPECT_EQ(r.field(1), "1"); // the input stays as it was

    tav::JobRequestRecord w(tav::JobLayout::Workbook);
    ASSERT_EQ(w.count(), 35);
    for (int n = 1; n <= 35; ++n)
        w.setField(n, QString::number(n));
    // Array items share their places with the numbered fields: item 9 is field 33 and replaces the
    // "33" from the loop.
    w.setArrayItem(9, "配列10");
    EXPECT_EQ(w.field(33), "配列10");
    const tav::JobRequestRecord wc = tav::SP_ClearExcelJobRequest(w);
    for (int n = 1; n <= 35; ++n)
        EXPECT_EQ(wc.field(n), n == 22 ? QString("22") : QString()) << n;
    EXPECT_EQ(tav::JobRequestRecord(tav::JobLayout::Sending).count(), 25);
}

TEST(JobRequest, WrittenAndReadAsLengthPrefixedTexts)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    // Set in memory after the load, so the header must take them from the context and not from the
    // settings file.
    tav::ctx().settings.outputPort = "PR2";
    tav::ctx().settings.outputTarget = "事務所";

    tav::JobRequestRecord r = tav::fillRequestHeader(tav::JobRequestRecord(tav::JobLayout::Report), "TAVP010", "LPT");
    EXPECT_EQ(r.device(), "PR2"); // a request for "LPT" prints on the settings' port
    EXPECT_EQ(tav::fillRequestHeader(r, "TAVP010", "SCR").device(), "SCR");
    r.setField(5, "1");
    ASSERT_TRUE(tav::WriteJobRequest(r));

    const QByteArray b = readAll(tav::jobRequestPath());
    ASSERT_EQ(b.size(), 4096);
    // A length is two bytes, low byte first, and counts CP932 bytes, not characters: 事務所 has three
    // characters but is stored as 06 00 and six bytes.
    QByteArray expected = QByteArray("\x07\x00", 2) + "TAVP010" + QByteArray("\x03\x00", 2) + "PR2" +
                          QByteArray("\x03\x00", 2) + "OUT" + QByteArray("\x06\x00", 2) + sjis("事務所") +
                          QByteArray("\x01\x00", 2) + "1";
    // An empty field still takes its two length bytes. Fields 6 to 23 add 36 bytes to the 30
    // before them, so the zero filling starts at byte 66.
    for (int n = 6; n <= 23; ++n)
        expected += QByteArray("\x00\x00", 2);
    EXPECT_EQ(b.left(expected.size()), expected);
    EXPECT_EQ(b.mid(expected.size()), QByteArray(4096 - expected.size(), '\0'));

    std::optional<tav::JobRequestRecord> back = tav::SP_OpenJobRequest(tav::JobLayout::Report);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fields(), r.fields());

    // A request that does not fit its record is refused and the file stays.
    tav::JobRequestRecord big(tav::JobLayout::Workbook);
    big.setField(30, QString(4100, 'x'));
    EXPECT_FALSE(tav::WriteJobRequest(big));
    EXPECT_EQ(readAll(tav::jobRequestPath()), b);
}

TEST(JobRequest, ReportProgramRunsItsStepsInOrderAndEnds)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    QStringList steps;
    tav::PrintHooks ph;
    // Captured by reference, so changing it later changes what the installed hook answers.
    QString openResult = "OK";
    ph.openReportJob = [&](const tav::JobRequestRecord &r) {
        steps << "open " + r.device();
        return openResult;
    };
    ph.endPrintJob = [&] {
        steps << "end";
        return QString("OK");
    };
    // The databases are closed before the print forms go.
    ph.unloadPrintForms = [&] { steps << (tav::ctx().db ? "unload with databases open" : "unload"); };
    tav::setPrintHooks(ph);

    tav::JobRequestRecord r(tav::JobLayout::Report);
    r.setField(2, "SCR"); // field 1 empty: nothing to start at the end
    ASSERT_TRUE(tav::WriteJobRequest(r));
    tav::ReportProgram rp;
    rp.produce = [&](const tav::JobRequestRecord &) { steps << "produce"; };
    EXPECT_TRUE(ends([&] { tav::SP_ReportProgramMain(rp); }));
    EXPECT_EQ(steps, (QStringList{"open SCR", "produce", "end", "unload"}));

    steps.clear();
    openResult = "NG";
    // A refused open skips produce, end and unload, yet the program still leaves through
    // EndProgram.
    EXPECT_TRUE(ends([&] { tav::SP_ReportProgramMain(rp); }));
    EXPECT_EQ(steps, (QStringList{"open SCR"}));
    // The hooks refer to this test's local variables and must be gone before it returns.
    tav::setPrintHooks({});
}

TEST(JobRequest, WorkbookWriterEndsOnceThroughWriterEnd)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    ASSERT_TRUE(tav::WriteJobRequest(tav::JobRequestRecord(tav::JobLayout::Workbook)));
    QStringList steps;
    tav::WorkbookWriter w;
    w.readClassificationNames = [&] { steps << "names"; };
    w.dataStep = [&](const tav::JobRequestRecord &) { steps << "data"; };
    w.endHook = [&] { steps << "endHook"; };
    w.entry = [&](const tav::JobRequestRecord &r) {
        steps << "entry";
        // Both end callbacks add the same word, so an end that ran twice would show as a second
        // "endHook". WriterEnd returns to its caller, which is why "open workbook" can follow.
        tav::WriterEnd(r, [&] { steps << "endHook"; });
        steps << "open workbook";
    };
    EXPECT_TRUE(ends([&] { tav::WriterMain("TAVYP04X", w); }));
    EXPECT_EQ(steps, (QStringList{"names", "data", "entry", "endHook", "open workbook"}));
    steps.clear();
    w.entry = nullptr; // an entry that never ran WriterEnd still goes back
    EXPECT_TRUE(ends([&] { tav::WriterMain("TAVYP29X", w); }));
    // No "names" here although the hook is still set: the program code decides whether that step
    // runs.
    EXPECT_EQ(steps, (QStringList{"data", "endHook"}));
}
