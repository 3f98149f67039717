// The option screen and a report program as real processes: the main menu
// starts TAVP020, F12 hands the job to TAVP120P, which writes the report and
// starts TAVP020 again, whose Esc goes back to the menu.
#include "menus/tests/menufixture.h"

#include "common/codec.h"
#include "common/database.h"
#include "common/recordfile.h"
#include "common/switching.h"
#include "data/records.h"
#include "printing/printformat.h"

namespace {

// Stores customer 0000001 and one purchase by the same member, the data behind the March line
// checked at the end. The history insert names just five columns and leaves the others to the
// database.
void addCustomerWithHistory(Database &db)
{
    CustomerRecord c = SP_ClearCustomerRecord();
    c.M1KaiBan = "0000001";
    c.M1SakHby = "20240310";
    Statement st = db.prepare(tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(st, c);
    st.exec();
    Statement h = db.prepare("INSERT INTO M2_ポイント履歴 (M2CusCod, M2BuyYmd, M2BuyHks, M2FlgSyu, M2BuyGak)"
                             " VALUES ('0000001', '20240310', '101500', '1', 2500)");
    h.exec();
}

} // namespace

TEST(ReportPrograms, FromTheMenuThroughTheReportAndBack)
{
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run(inst);
    ASSERT_TRUE(run.copyProgram("TAVP020"));
    ASSERT_TRUE(run.copyProgram("TAVP120P"));
    // The shop's output goes to a text file.
    const QString report = inst.dir.path() + "/report.txt";
    // Record 1 is patched in place before SP_LoadSystemSettings runs, so this process loads the
    // same output settings that the started programs find on disk.
    ASSERT_TRUE(recfile::updateRecord(inst.layout.settingsFolder + QLatin1String(tav::SystemSettingsFileName),
                                      tav::sysrec::Length, 1, [&](recfile::Record &r) {
                                          r.setText(tav::sysrec::OutputPort, tav::sysrec::OutputPortW, "FIL");
                                          r.setText(tav::sysrec::OutputTarget, tav::sysrec::OutputTargetW, report);
                                      }));
    ASSERT_TRUE(printing::SP_WriteDefaultPrintFormatFile(inst.layout.settingsFolder + "FPRINTSYO.SYS"));
    tav::SP_LoadSystemSettings();
    // The work database is rebuilt before the databases are opened, and they are closed again
    // before the programs start and open them on their own.
    ASSERT_EQ(SP_RebuildWorkDatabase().status, "OK");
    SP_OpenDatabases();
    addCustomerWithHistory(SP_Db());
    SP_CloseDatabases();

    const QString started = inst.dir.path() + "/started";
    // A shell script takes the menu program's place and appends its name to a file, which makes
    // the return to the menu visible to the test.
    tavtest::writeAll(inst.program("TAVM010"), "#!/bin/sh\necho TAVM010 >> '" + started.toLocal8Bit() + "'\n");
    QFile::setPermissions(inst.program("TAVM010"), QFile::permissions(inst.program("TAVM010")) | QFile::ExeOwner);
    tav::SP_RegisterCaller(QStringLiteral("TAVM010"), QStringLiteral("TAVP020"));
    tavtest::writeAll(inst.work("MENU.DAT"), "TAVM010");
    // Two separate runs of TAVP020 use up these clicks: F12 goes to the one started here, Esc to
    // the one that TAVP120P starts.
    textfile::writeLines(run.script, {QStringLiteral("TAVP020 click cmdF12"), QStringLiteral("TAVP020 click cmdEsc")});

    QProcess p;
    run.start(p, "TAVP020");
    const bool finished = p.waitForFinished(20000);
    if (!finished)
        p.kill();
    ASSERT_TRUE(finished) << run.lines(run.messages).join(QChar(10)).toStdString() << run.lines(run.log).join(QChar(10)).toStdString()
                          << tavtest::readAll(inst.dir.path() + "/stderr").toStdString();
    // The process object covers just the first TAVP020, so the end of the chain is awaited through
    // the file the script writes.
    ASSERT_TRUE(run.waitFor(started, QStringLiteral("TAVM010"), 30000)) << run.lines(run.messages).join('\n').toStdString();
    EXPECT_EQ(run.lines(run.messages), QStringList{QStringLiteral("TAVP020: 印刷してもよろしいですか？")});
    const QString text = codec::fromSjis(tavtest::readAll(report));
    EXPECT_TRUE(text.startsWith(QStringLiteral(" (TAVP120P) ポイント顧客月別購買額"))) << text.toStdString();
    // One purchase of 2500 in March gives the count 1 and the amount 2,500.
    EXPECT_TRUE(text.contains(QStringLiteral("３月") + QString(9, ' ') + "1" + QString(9, ' ') + "2,500")) << text.toStdString();
    EXPECT_FALSE(QFile::exists(inst.work("MENU.DAT"))); // the screen's own exit took the token
    EXPECT_TRUE(QFile::exists(inst.work("TAVP020.PRM")));
}
