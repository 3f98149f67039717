// The workbook tools as real programs: the Excel pack menu starts each one,
// the tool does its work on real books and the menu comes back.
#include "menus/tests/menufixture.h"

#include "excel/booktools.h"
#include "excel/spreadsheet.h"
#include "excel/templatebooks.h"

#include "common/outside.h"

#include <csignal>
#include <optional>
#include <sys/stat.h>

namespace {

// The Excel pack menu started on the run's script, once it took its last
// step (or the time ran out): its log and messages, each as one text.
struct MenuSteps {
    bool back = false;
    QString log, messages;
};
MenuSteps runMenu(const ProgramRun &run, QProcess &p, int ms)
{
    run.start(p, "TAVYM10");
    MenuSteps steps;
    steps.back = p.waitForStarted(5000) && run.waitFor(run.log, "TAVYM10 key esc", ms);
    steps.log = run.lines(run.log).join('\n');
    steps.messages = run.lines(run.messages).join('\n');
    return steps;
}

// A book of one sheet of that name, with the name in A1, written by app.
QString oneSheetBook(excel::Application &app, const QString &folder, const QString &name, const QString &sheet)
{
    auto b = app.add();
    b->sheet(1)->setName(sheet);
    b->sheet(1)->setValue(1, 1, sheet);
    const QString path = folder + QLatin1Char('/') + name;
    b->saveAs(path, excel::FileFormat::Excel97);
    b->close();
    return path;
}

// The combine tool's settings: the books into the output, exact exclusion.
bool writeCombineSettings(const QString &output, const QStringList &books)
{
    excel::CombineBooksSettingsRecord c;
    c.OutputBookName = output;
    c.BookPaths = books;
    c.ExclusionMode = QStringLiteral("1");
    return excel::SP_WriteCombineBooksSettings(c);
}

} // namespace

TEST(ToolProcess, EachToolRunsFromTheExcelPackMenuAndReturns)
{
    qputenv("TAV_SPREADSHEET", "memory");
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run{inst};
    for (const char *code : {"TAVYM10", "TAVYS01", "TAVYS02", "TAVYS03", "TAVYS04"})
        ASSERT_TRUE(run.copyProgram(code)) << code;
    qputenv("HOME", inst.dir.path().toUtf8());
    QDir(inst.dir.path()).mkpath(QStringLiteral("Documents"));
    // Without a printer the print tool's PDFs go where an unattended run names them.
    const QString pdfFolder = inst.dir.path() + QStringLiteral("/PDF");
    QDir().mkpath(pdfFolder);
    qputenv("TAV_PDF_OUTPUT", QFile::encodeName(pdfFolder));

    auto app = excel::createMemoryApplication();
    for (const excel::TemplateDefinition &d : excel::templateDefinitions())
        if (d.program.startsWith(QLatin1String("TAVYS")))
            excel::writeTemplateBook(*app, d, inst.layout.programFolder);
    const QString jan = oneSheetBook(*app, inst.dir.path(), QStringLiteral("1月.xls"), QStringLiteral("A支店"));
    const QString feb = oneSheetBook(*app, inst.dir.path(), QStringLiteral("2月.xls"), QStringLiteral("B支店"));
    const QString output = inst.dir.path() + QStringLiteral("/年間.xls");
    ASSERT_TRUE(writeCombineSettings(output, {jan, feb}));
    ASSERT_TRUE(excel::SP_WritePrintBooksSettings({QStringLiteral("1"), {jan}}));
    ASSERT_TRUE(excel::SP_WriteSheetIndexSettings(feb));

    ASSERT_TRUE(textfile::writeLines(run.script, {"TAVYM10 click cmdTAVYS01", "TAVYS01 click cmdF12",
                                                  "TAVYM10 click cmdTAVYS02", "TAVYS02 click cmdF12",
                                                  "TAVYM10 click cmdTAVYS03", "TAVYS03 click cmdF12",
                                                  "TAVYM10 click cmdTAVYS04", "TAVYS04 click cmdEsc", "TAVYM10 key esc"}));
    QProcess p;
    const auto [back, log, msgs] = runMenu(run, p, 60000);
    ASSERT_TRUE(back) << log.toStdString() << "\n" << msgs.toStdString();
    EXPECT_TRUE(log.contains("TAVYS01 click cmdF12\nshow-book " + output + "\nTAVYM10 start")) << log.toStdString();
    EXPECT_TRUE(log.contains("TAVYS03 click cmdF12\nshow-book " + feb + "\nTAVYM10 start")) << log.toStdString();
    EXPECT_TRUE(log.contains("TAVYS04 click cmdEsc\nTAVYM10 start")) << log.toStdString();

    auto check = excel::createMemoryApplication();
    EXPECT_EQ(check->open(output)->sheetNames(),
              (QStringList{QStringLiteral("シート一覧"), QStringLiteral("A支店"), QStringLiteral("B支店")}));
    EXPECT_EQ(check->open(feb)->sheetNames().first(), QStringLiteral("シート一覧"));
    const QStringList pdfs = QDir(pdfFolder).entryList({QStringLiteral("連続印刷_*.pdf")}, QDir::Files);
    EXPECT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(msgs.contains(QStringLiteral("TAVYS02: 次のフォルダにPDFファイルを作成しました。<CR>") + pdfFolder + QStringLiteral("/<CR>") +
                              pdfs.value(0)))
        << msgs.toStdString();
    // Esc saved the page-setup tool's settings with its marker.
    EXPECT_EQ(excel::SP_ReadPageSetupToolSettings()->Marker, QStringLiteral("DUZ"));
    p.waitForFinished(5000);
    qunsetenv("TAV_PDF_OUTPUT");
    qunsetenv("TAV_SPREADSHEET");
}

// A tool started from the menu is the user's as the menu is: the office it
// starts gets the umask the user started the menu with, not the menu's
// private one, for the office makes folders there for every account of the
// computer. The office is seen through a start script in front of it.
TEST(ToolProcess, AToolStartedFromTheMenuStartsItsOfficeWithTheMenusUmask)
{
    const QString office = QFileInfo(ExcelAppPath(QStringLiteral("EXCEL.EXE"))).canonicalFilePath();
    if (office.isEmpty())
        TAV_SKIP_FOR_MISSING_PEER("no office installed");
    const tavtest::ScopedEnv realOffice("TAV_SPREADSHEET", QByteArray());
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run{inst};
    for (const char *code : {"TAVYM10", "TAVYS03"})
        ASSERT_TRUE(run.copyProgram(code)) << code;
    const QString front = inst.dir.path() + QStringLiteral("/office/soffice");
    const QString seen = inst.dir.path() + QStringLiteral("/office-umasks");
    ASSERT_TRUE(tavtest::writeAll(front, "#!/bin/sh\numask >> '" + QFile::encodeName(seen) + "'\nexec '" +
                                             QFile::encodeName(office) + "' \"$@\"\n"));
    ASSERT_TRUE(QFile::setPermissions(front, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const tavtest::ScopedEnv home("HOME", QFile::encodeName(inst.dir.path()));

    // Books the office itself wrote: the tool opens them in it.
    auto app = excel::createOfficeApplication();
    for (const excel::TemplateDefinition &d : excel::templateDefinitions())
        if (d.program == QLatin1String("TAVYS03X"))
            excel::writeTemplateBook(*app, d, inst.layout.programFolder);
    const QString book = inst.dir.path() + QStringLiteral("/売上.xls");
    {
        auto b = app->add();
        b->sheet(1)->setName(QStringLiteral("A支店"));
        b->sheet(1)->setValue(1, 1, QStringLiteral("売上"));
        b->saveAs(book, excel::FileFormat::Excel97);
        b->close();
    }
    app->quit();
    ASSERT_TRUE(excel::SP_WriteSheetIndexSettings(book));
    const tavtest::ScopedEnv path("PATH", QFile::encodeName(QFileInfo(front).absolutePath()) + ':' + qgetenv("PATH"));
    ASSERT_TRUE(textfile::writeLines(run.script, {"TAVYM10 click cmdTAVYS03", "TAVYS03 click cmdF12", "TAVYM10 key esc"}));

    QProcess p;
    p.setChildProcessModifier([] { ::umask(022); }); // the user's umask
    const auto [back, log, msgs] = runMenu(run, p, 180000);
    ASSERT_TRUE(back) << log.toStdString() << "\n" << msgs.toStdString();
    EXPECT_TRUE(log.contains("TAVYS03 click cmdF12\nshow-book " + book + "\nTAVYM10 start")) << log.toStdString();
    QStringList umasks = run.lines(seen); // one line for each start of the office
    umasks.removeDuplicates();
    EXPECT_EQ(umasks.join(' ').toStdString(), "0022") << msgs.toStdString();
    p.waitForFinished(5000);
}

namespace {

// An installation with the Excel pack menu and the combine tool, on the real
// office seen through a start script in front of it that notes each start's
// environment (its own /proc/<pid>/environ) and then runs the office; two
// books the office wrote; the shop's own home folder.
struct CombineFromTheMenu {
    MenuInstallation inst;
    ProgramRun run{inst};
    QString office, starts, jan, feb;
    std::optional<tavtest::ScopedEnv> home, path, realOffice;
    bool ok = false;

    CombineFromTheMenu()
    {
        office = QFileInfo(ExcelAppPath(QStringLiteral("EXCEL.EXE"))).canonicalFilePath();
        if (office.isEmpty() || !inst.ok)
            return;
        realOffice.emplace("TAV_SPREADSHEET", QByteArray());
        for (const char *code : {"TAVYM10", "TAVYS01"})
            if (!run.copyProgram(code))
                return;
        const QString front = inst.dir.path() + QStringLiteral("/office/soffice");
        starts = inst.dir.path() + QStringLiteral("/office-starts");
        if (!tavtest::writeAll(front, "#!/bin/sh\ntr '\\0' '\\n' < /proc/$$/environ >> '" + QFile::encodeName(starts) +
                                          "'\necho ---- >> '" + QFile::encodeName(starts) + "'\nexec '" +
                                          QFile::encodeName(office) + "' \"$@\"\n") ||
            !QFile::setPermissions(front, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return;
        home.emplace("HOME", QFile::encodeName(inst.dir.path()));
        auto app = excel::createOfficeApplication();
        for (const excel::TemplateDefinition &d : excel::templateDefinitions())
            if (d.program == QLatin1String("TAVYS03X"))
                excel::writeTemplateBook(*app, d, inst.layout.programFolder);
        jan = oneSheetBook(*app, inst.dir.path(), QStringLiteral("1月.xls"), QStringLiteral("A支店"));
        feb = oneSheetBook(*app, inst.dir.path(), QStringLiteral("2月.xls"), QStringLiteral("B支店"));
        app->quit();
        path.emplace("PATH", QFile::encodeName(QFileInfo(front).absolutePath()) + ':' + qgetenv("PATH"));
        ok = true;
    }
    bool combineInto(const QString &output) const { return writeCombineSettings(output, {jan, feb}); }
};

} // namespace

// The combine tool started from the menu on an output that another computer's
// office holds (its lock beside the book, as a folder the shop's computers
// share has it): the tool says who holds it before it writes anything and
// goes back to the menu; the book and its lock stay as they were.
TEST(ToolProcess, TheCombineToolRefusesAnOutputAnotherComputerHoldsAndLeavesIt)
{
    CombineFromTheMenu t;
    if (t.office.isEmpty())
        TAV_SKIP_FOR_MISSING_PEER("no office installed");
    ASSERT_TRUE(t.ok);
    const QString shared = t.inst.dir.path() + QStringLiteral("/共有");
    QDir().mkpath(shared);
    const QString output = shared + QStringLiteral("/d.xls");
    const QString lock = shared + QStringLiteral("/.~lock.d.xls#");
    ASSERT_TRUE(tavtest::writeAll(output, tavtest::readAll(t.jan)));
    ASSERT_TRUE(tavtest::writeAll(lock, ",店長,レジ横のPC,28.12.2026 09:00,file:///C:/Users/tencho/AppData/Roaming/LibreOffice/4;"));
    const QByteArray book = tavtest::readAll(output), held = tavtest::readAll(lock);
    ASSERT_TRUE(t.combineInto(output));
    ASSERT_TRUE(textfile::writeLines(t.run.script, {"TAVYM10 click cmdTAVYS01", "TAVYS01 click cmdF12", "TAVYM10 key esc"}));
    QProcess p;
    const auto [back, log, msgs] = runMenu(t.run, p, 180000);
    ASSERT_TRUE(back) << log.toStdString() << "\n" << msgs.toStdString();
    EXPECT_TRUE(log.contains("TAVYS01 click cmdF12\nTAVYM10 start")) << log.toStdString();
    EXPECT_FALSE(log.contains("show-book")) << log.toStdString();
    EXPECT_EQ(msgs, QStringLiteral("TAVYS01: ファイルをコピーできません: ") + output +
                        QStringLiteral("<CR>ファイルが他のプログラムで使用中です(レジ横のPC で 店長 が開いています)"));
    EXPECT_EQ(tavtest::readAll(output), book);
    EXPECT_EQ(tavtest::readAll(lock), held);
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral(".~lock.d.xls#"), QStringLiteral("d.xls")}));
    p.waitForFinished(5000);
}

// A tool that used the office gave itself the office's bootstrap for its
// connection: the menu it goes back to does not get it, seen in the menu's
// own environment while it waits for the shop, nor does any office started
// along the way.
TEST(ToolProcess, TheMenuAToolGoesBackToGetsNothingOfTheToolsOfficeConnection)
{
    CombineFromTheMenu t;
    if (t.office.isEmpty())
        TAV_SKIP_FOR_MISSING_PEER("no office installed");
    ASSERT_TRUE(t.ok);
    const QString output = t.inst.dir.path() + QStringLiteral("/年間.xls");
    ASSERT_TRUE(t.combineInto(output));
    // The menu the tool goes back to finds no step of its own: it waits.
    ASSERT_TRUE(textfile::writeLines(t.run.script, {"TAVYM10 click cmdTAVYS01", "TAVYS01 click cmdF12"}));
    QProcess p;
    t.run.start(p, "TAVYM10");
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(t.run.waitFor(t.run.log, "show-book " + output, 180000)) << t.run.lines(t.run.log).join('\n').toStdString();
    QList<qint64> menus;
    QDeadlineTimer deadline(60000);
    while (menus.isEmpty() && !deadline.hasExpired()) {
        for (qint64 pid : tavtest::processesWithEnvironment("TAV_TEST_SCRIPT", t.run.script.toUtf8()))
            if (tavtest::readAll(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed() == "TAVYM10" &&
                t.run.lines(t.run.log).count("TAVYM10 start") == 2)
                menus << pid;
        QTest::qWait(50);
    }
    ASSERT_EQ(menus.size(), 1) << t.run.lines(t.run.log).join('\n').toStdString();
    const QList<QByteArray> environment = tavtest::readAll(QStringLiteral("/proc/%1/environ").arg(menus[0])).split('\0');
    EXPECT_TRUE(environment.contains("TAV_TEST_SCRIPT=" + t.run.script.toUtf8()));
    for (const QByteArray &e : environment)
        EXPECT_FALSE(e.startsWith("URE_BOOTSTRAP=")) << "the menu: " << e.toStdString();
    const QByteArray starts = tavtest::readAll(t.starts);
    EXPECT_TRUE(starts.contains("----")) << "the office was not started through the script in front of it";
    EXPECT_FALSE(starts.contains("URE_BOOTSTRAP=")) << starts.toStdString();
    ::kill(pid_t(menus[0]), SIGTERM);
    p.waitForFinished(5000);
}
