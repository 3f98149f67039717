// TAVD010 and TAVD020 as real programs on an installation: started with the
// launch token, Esc goes back to the caller; the list prints hand their job to
// TAVD010P and TAVD100P, whose absence is reported.
#include "menus/tests/menufixture.h"

#include "common/database.h"
#include "common/jobrequest.h"
#include "common/recordfile.h"
#include "common/switching.h"

namespace {

struct DmProgram : ::testing::TestWithParam<const char *> {};

void addCampaign(MenuInstallation &inst)
{
    auto db = Database::open(inst.layout.dataFolder + "DATA/TAV_MST.MDB");
    db->exec(QString::fromUtf8("INSERT INTO \"M4_ＤＭマスタ\" (M4DmmBan, M4KihMem) VALUES ('00004', '秋の案内')"));
}

TEST_P(DmProgram, EscReturnsToTheCaller)
{
    const QString code = QString::fromLatin1(GetParam());
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run(inst);
    ASSERT_TRUE(run.copyProgram(code));
    SP_RebuildWorkDatabase(); // as the menu makes it at its start
    const QString started = inst.dir.path() + "/started";
    tavtest::writeAll(inst.program("TAVM010"), "#!/bin/sh\necho TAVM010 >> '" + started.toLocal8Bit() + "'\n");
    QFile::setPermissions(inst.program("TAVM010"), QFile::permissions(inst.program("TAVM010")) | QFile::ExeOwner);
    tav::SP_RegisterCaller(QStringLiteral("TAVM010"), code);
    tavtest::writeAll(inst.work("MENU.DAT"), "1");
    textfile::writeLines(run.script, {code + QStringLiteral(" click cmdEsc")});
    QProcess p;
    run.start(p, code);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(run.waitFor(started, QStringLiteral("TAVM010")));
    EXPECT_TRUE(run.lines(run.messages).isEmpty()) << run.lines(run.messages).join("|").toStdString();
    EXPECT_TRUE(QFile::exists(inst.work(code + ".PRM")));
}

TEST_P(DmProgram, ListPrintHandsOverToItsPrintProgram)
{
    const QString code = QString::fromLatin1(GetParam());
    const bool preparation = code == QLatin1String("TAVD010");
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run(inst);
    ASSERT_TRUE(run.copyProgram(code));
    SP_RebuildWorkDatabase(); // as the menu makes it at its start
    addCampaign(inst);
    // The campaign of the last session, with a target list for address printing.
    recfile::Record prm(2560, ' ');
    prm.setText(0, 12, "00004");
    prm.setText(12, 1, "1");
    recfile::writeRecord(inst.work(code + ".PRM"), prm);
    QDir().mkpath(inst.layout.dataFolder + "DMDT");
    tavtest::writeAll(inst.layout.dataFolder + "DMDT/DM00004.DAT", QByteArray("0000001 20250101000000") + QByteArray(26, ' '));
    auto db = Database::open(inst.layout.dataFolder + "DATA/TAV_MST.MDB");
    db->exec("INSERT INTO \"M3_店番マスタ\" (M3ShpCod, M3ShpNam) VALUES ('0001', 'x')");
    tavtest::writeAll(inst.work("MENU.DAT"), "1");
    // Address printing needs a shop and a label type chosen: the shop list's
    // first entry by its stored code, a label type from the file.
    if (!preparation) {
        prm.setText(13, 4, "0001");
        prm.setText(31, 2, "00");
        recfile::writeRecord(inst.work(code + ".PRM"), prm);
        QDir().mkpath(inst.layout.dataFolder + "DATA");
        tavtest::writeAll(inst.layout.dataFolder + "DATA/S2TACKS.DAT", "A4,A4 12,21.5,86.4,42.3,0,18.6,2,6\r\n");
    }
    textfile::writeLines(run.script, {code + QStringLiteral(" click cmdF7")});
    QProcess p;
    run.start(p, code);
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString target = preparation ? QStringLiteral("TAVD010P") : QStringLiteral("TAVD100P");
    const QStringList shown = run.lines(run.messages);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.join("|").contains(target)) << shown.join("|").toStdString();
    tav::ctx().settings.workFolder = inst.layout.workFolder;
    const auto job = tav::SP_OpenJobRequest(tav::JobLayout::Report);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->field(1), code);
    EXPECT_EQ(job->field(2), "SCR");
    EXPECT_EQ(job->field(5), "00004");
    EXPECT_EQ(job->field(6), "00004");
    if (!preparation) EXPECT_EQ(job->field(12), "1");
}

INSTANTIATE_TEST_SUITE_P(DirectMail, DmProgram, ::testing::Values("TAVD010", "TAVD020"));

} // namespace
