// TAVT010 as a real program started from a menu: it opens its screen, shows
// the last import and goes back to its caller on Esc.
#include "menus/tests/menufixture.h"

#include "common/database.h"
#include "common/switching.h"
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

TEST(CardProcess, StartsFromTheMenuAndReturnsToIt)
{
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run(inst);
    ASSERT_TRUE(run.copyProgram("TAVT010"));
    // The caller stands in as a script that notes its start.
    const QString back = inst.dir.path() + "/back";
    {
        QFile f(inst.program("TAVM910"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\necho back > '" + back + "'\n").toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    SP_RebuildWorkDatabase(); // as the start-up program leaves it
    tav::SP_RegisterCaller("TAVM910", "TAVT010");
    tav::SP_WriteLaunchToken("MN");
    ASSERT_TRUE(textfile::writeLines(run.script, {"TAVT010 click cmdEsc"}));

    QProcess p;
    run.start(p, "TAVT010");
    ASSERT_TRUE(p.waitForStarted(5000));
    const bool finished = p.waitForFinished(20000);
    if (!finished)
        p.kill();
    ASSERT_TRUE(finished) << tavtest::readAll(inst.dir.path() + "/stderr").toStdString() << run.lines(run.log).join(QLatin1Char(10)).toStdString();
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(run.waitFor(back, "back")) << run.lines(run.messages).join('\n').toStdString();
    EXPECT_TRUE(run.lines(run.messages).isEmpty()) << run.lines(run.messages).join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(tav::launchTokenPath()));
    EXPECT_TRUE(QFile::exists(tav::ctx().settings.dataFolder + "DATA/DENSOU.LOG"));
}
