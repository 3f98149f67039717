// The import chain as real programs: the maintenance menu starts the source
// choice, which hands on to the text-file source and comes back, and returns
// to the menu.
#include "menus/tests/menufixture.h"

#include "import/custimportdef.h"

TEST(CustImportProcess, MenuToSourceChoiceToTextFileAndBack)
{
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run{inst};
    for (const char *code : {"TAVM000", "TAVM010", "TAVM910", "TAVV010", "TAVV011"})
        ASSERT_TRUE(run.copyProgram(code)) << code;
    ASSERT_TRUE(textfile::writeLines(run.script, {"TAVM000 login BOSS pass2; click cmdTAVM000", "TAVM010 click cmdTAVM910", "TAVM910 click cmdTAVV010", "TAVV010 click optCsv; click cmdF12",
                                                  "TAVV011 click cmdEsc", "TAVV010 click cmdEsc", "TAVM910 click cmdESC", "TAVM010 key esc", "TAVM000 click cmdEsc"}));
    QProcess p;
    run.start(p, "TAVM000");
    ASSERT_TRUE(p.waitForStarted(5000));
    const bool back = run.waitFor(run.log, "TAVM000 click cmdEsc");
    const QString log = run.lines(run.log).join('\n'), msgs = run.lines(run.messages).join('\n');
    ASSERT_TRUE(back) << log.toStdString() << "\n" << msgs.toStdString();
    EXPECT_TRUE(log.contains("TAVV010 start\nTAVV010 click optCsv\nTAVV010 click cmdF12\nTAVV011 start\n"
                             "TAVV011 click cmdEsc\nTAVV010 start\nTAVV010 click cmdEsc\nTAVM910 start"))
        << log.toStdString();
    // The source choice and the text file's choice of header reached the record.
    tav::ctx().settings.workFolder = inst.layout.workFolder;
    const custimport::ReadDefinition d = custimport::SP_ReadImportDefinition();
    EXPECT_EQ(d.record.SourceKind, QStringLiteral("2"));
    EXPECT_EQ(d.record.FirstRowIsHeader, QStringLiteral("0"));
    p.waitForFinished(5000);
}
