// The three list editors as real programs: started from the data-maintenance
// menu with the launch token, Esc goes back to the menu; without the token they
// refuse to start.
#include "menus/tests/menufixture.h"

#include "common/switching.h"

namespace {

// The parameter is the program's own code, so both tests below run once for each code listed in
// the instantiation.
struct EditorProgram : ::testing::TestWithParam<const char *> {};

TEST_P(EditorProgram, EscReturnsToTheMenuThatStartedIt)
{
    const QString code = QString::fromLatin1(GetParam());
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run(inst);
    ASSERT_TRUE(run.copyProgram(code));
    const QString started = inst.dir.path() + "/started";
    // A shell script takes the menu's place and appends its name to a file, which proves the menu
    // was started without opening a real one.
    tavtest::writeAll(inst.program("TAVM910"), "#!/bin/sh\necho TAVM910 >> '" + started.toLocal8Bit() + "'\n");
    QFile::setPermissions(inst.program("TAVM910"), QFile::permissions(inst.program("TAVM910")) | QFile::ExeOwner);
    // The caller has to be on record before the editor starts, because Esc returns to the program
    // registered here.
    tav::SP_RegisterCaller(QStringLiteral("TAVM910"), code);
    tavtest::writeAll(inst.work("MENU.DAT"), "1");
    textfile::writeLines(run.script, {code + QStringLiteral(" click cmdEsc")});

    QProcess p;
    run.start(p, code);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    // The script runs as a process of its own and may write its line after the editor has exited,
    // hence a wait and not a single read.
    EXPECT_TRUE(run.waitFor(started, QStringLiteral("TAVM910")));
    EXPECT_FALSE(QFile::exists(inst.work("MENU.DAT")));
    EXPECT_TRUE(run.lines(run.messages).isEmpty());
}

TEST_P(EditorProgram, WithoutTheLaunchTokenItRefusesToStart)
{
    const QString code = QString::fromLatin1(GetParam());
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run(inst);
    ASSERT_TRUE(run.copyProgram(code));
    // A token that is already absent is fine here: remove() then just returns false.
    QFile::remove(inst.work("MENU.DAT"));
    QProcess p;
    run.start(p, code);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(run.lines(run.messages), QStringList{code + QStringLiteral(": メニューからしか起動できません")});
}

INSTANTIATE_TEST_SUITE_P(Maintenance, EditorProgram, ::testing::Values("TAVS100", "TAVS200", "TAVS900"));

} // namespace
