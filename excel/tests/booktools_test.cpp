// The four workbook tools: their settings files, the checks of their screens,
// and their work on real books (in memory, and a few on the office).
#include "excel/booktools.h"
#include "excel/cells.h"
#include "excel/officeprocess.h"
#include "excel/presence.h"
#include "excel/progress.h"
#include "excel/savedbook.h"
#include "excel/spreadsheet.h"
#include "excel/templatebooks.h"
#include "excel/toolscreens.h"
#include "common/testsupport/tinydisk.h"

#include "common/context.h"
#include "common/files.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/recordfile.h"
#include "common/testsupport/testsupport.h"
#include "common/testsupport/xlsreadback.h"
#include "printing/pdfprinter.h"
#include "printing/printersettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QHash>
#include <QMap>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace excel;

namespace {

// A work folder and a program folder with the tools' template books.
struct ToolInstallation {
    QTemporaryDir dir;
    QString work, programs;
    std::unique_ptr<Application> app;
    explicit ToolInstallation(bool office = false)
    {
        if (!office)
            qputenv("TAV_SPREADSHEET", "memory");
        work = dir.path() + QStringLiteral("/WORK/");
        programs = dir.path() + QStringLiteral("/bin/");
        QDir().mkpath(work);
        QDir().mkpath(programs);
        tav::resetContext();
        tav::ctx().settings.workFolder = work;
        tav::setProgramFolder(programs);
        app = office ? createOfficeApplication() : createMemoryApplication();
        for (const TemplateDefinition &d : templateDefinitions())
            if (d.program.startsWith(QLatin1String("TAVYS")))
                writeTemplateBook(*app, d, programs);
    }
    ~ToolInstallation()
    {
        app->quit();
        SP_UnloadProgressWindow();
        qunsetenv("TAV_SPREADSHEET");
    }
    // A book of named sheets, each with its name in A1.
    QString book(const QString &name, const QStringList &sheets, bool locked = false)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        auto b = app->add();
        b->sheet(1)->setName(sheets.first());
        for (int i = 1; i < sheets.size(); ++i)
            b->addSheet(sheets[i]);
        for (int i = 1; i <= sheets.size(); ++i)
            b->sheet(i)->setValue(1, 1, sheets[i - 1]);
        b->saveAs(path, FileFormat::Excel97);
        b->close();
        if (locked) // a book whose password prompt the user cancels
            tavtest::writeAll(path, R"({"memorybook":1,"password":true})");
        return path;
    }
};

// The processes whose command line holds the text.
QList<pid_t> processesWith(const QString &text)
{
    QList<pid_t> found;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
        if (!pid.isEmpty() && pid.at(0).isDigit() &&
            tavtest::readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(text.toUtf8()))
            found << pid_t(pid.toInt());
    return found;
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(ToolSettings, RecordsKeepTheirLayoutAndReadBack)
{
    ToolInstallation inst;
    CombineBooksSettingsRecord c;
    c.OutputBookName = QStringLiteral("/home/shop/年間.xls");
    c.ExcludedSheetName1 = QStringLiteral("計");
    c.BookPaths = {QStringLiteral("/a/1月.xls"), QStringLiteral("/a/2月.xls")};
    c.ExclusionMode = QStringLiteral("2");
    ASSERT_TRUE(SP_WriteCombineBooksSettings(c));
    const auto raw = recfile::readRecord(toolSettingsPath(QStringLiteral("TAVYS01")), ToolSettingsLength);
    ASSERT_TRUE(raw);
    EXPECT_EQ(QFileInfo(toolSettingsPath(QStringLiteral("TAVYS01"))).size(), ToolSettingsLength);
    EXPECT_EQ(raw->text(511 + 255, 255).trimmed(), QStringLiteral("/a/2月.xls"));
    EXPECT_EQ(raw->text(16831, 1), QStringLiteral("2"));
    const auto c2 = SP_ReadCombineBooksSettings();
    EXPECT_EQ(c2->BookPaths, c.BookPaths);
    EXPECT_EQ(c2->ExcludedSheetName1, QStringLiteral("計"));

    // 65 books: the record holds the first 64.
    PrintBooksSettingsRecord p;
    for (int i = 0; i < 65; ++i)
        p.BookPaths << QStringLiteral("/b/%1.xls").arg(i, 2, 10, QLatin1Char('0'));
    p.HeaderFooterChoice = QStringLiteral("1");
    ASSERT_TRUE(SP_WritePrintBooksSettings(p));
    EXPECT_EQ(SP_ReadPrintBooksSettings()->BookPaths.size(), 64);
    EXPECT_EQ(recfile::readRecord(toolSettingsPath(QStringLiteral("TAVYS02")), ToolSettingsLength)->text(1 + 255, 3),
              QStringLiteral("/b/"));

    ASSERT_TRUE(SP_WriteSheetIndexSettings(QStringLiteral(" 売上.xls")));
    EXPECT_EQ(*SP_ReadSheetIndexSettings(), QStringLiteral(" 売上.xls"));

    // First use: nothing stored.
    const auto empty = SP_ReadPageSetupToolSettings();
    EXPECT_TRUE(empty->Marker.isEmpty());
    EXPECT_EQ(empty->PageSetupValues.size(), PageSetupValueCount);
    PageSetupToolSettingsRecord s;
    s.Marker = QStringLiteral("DUZ");
    s.GroupFlags = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")};
    s.BookPaths = {QStringLiteral("/c/売上.xls")};
    for (int i = 0; i < PageSetupValueCount; ++i)
        s.PageSetupValues << QVariant();
    s.PageSetupValues[2] = QStringLiteral("&F");
    s.PageSetupValues[8] = 51.5;
    s.PageSetupValues[14] = true;
    s.PageSetupValues[17] = QVariantList{600, 600};
    s.PageSetupValues[20] = 2;
    ASSERT_TRUE(SP_WritePageSetupToolSettings(s));
    const auto back = SP_ReadPageSetupToolSettings();
    EXPECT_EQ(back->Marker, QStringLiteral("DUZ"));
    EXPECT_EQ(back->GroupFlags, s.GroupFlags);
    EXPECT_EQ(back->BookPaths, s.BookPaths);
    EXPECT_EQ(back->PageSetupValues, s.PageSetupValues);
}

TEST(ToolChecks, BookListsAndOutputNames)
{
    ToolInstallation inst;
    const QString a = inst.book(QStringLiteral("A.xls"), {QStringLiteral("S")});
    QStringList many;
    for (int i = 0; i < 65; ++i)
        many << inst.dir.path() + QStringLiteral("/none.xls");
    EXPECT_EQ(checkBookList(many).message, QStringLiteral("６４ブックまでしか指定できません"));
    EXPECT_EQ(checkBookList({}).message, QStringLiteral("対象ブックが１つも指定されていません。"));
    const ToolCheck missing = checkBookList({a, inst.dir.path() + QStringLiteral("/gone.xls")});
    EXPECT_EQ(missing.message, QStringLiteral("そのファイルは存在しません。対象から外してください"));
    EXPECT_EQ(missing.selectRow, 1);
    EXPECT_EQ(checkBookList({a, a}).status, QStringLiteral("OK")); // the same book twice is accepted

    EXPECT_EQ(checkCombineOutputName(QStringLiteral("  "), {a}).message, QStringLiteral("指定してください。"));
    const QString stem = a.left(a.size() - 4);
    EXPECT_EQ(checkCombineOutputName(stem, {a}).selectRow, 0);
    EXPECT_EQ(checkCombineOutputName(stem + QStringLiteral(".XLS"), {a}).status, QStringLiteral("NG"));
    EXPECT_EQ(checkCombineOutputName(stem + QStringLiteral("2"), {a}).status, QStringLiteral("OK"));
    for (const auto &[in, out] : std::vector<std::pair<QString, QString>>{
             {"売上", "売上.XLS"}, {"売上.xls", "売上.xls"}, {"a.xlsx", "a.xlsx.XLS"}, {"ab", "ab.XLS"}})
        EXPECT_EQ(withXlsExtension(in), out);

    struct Case {
        const char *name, *ex1, *ex2, *mode;
        bool excluded;
    } cases[] = {
        {"Sheet1", "Sheet1", "", "1", true},  {"sheet1", "Sheet1", "", "1", false}, {"Sheet10", "Sheet1", "", "1", false},
        {"合計", "計", "", "2", true},        {"集計表", "", "計", "2", true},       {"売上", "計", "", "2", false},
        {" Sheet1 ", "Sheet1", "", "1", true}, {"売上", "", "", "2", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsExcludedSheet(QString::fromUtf8(c.name), QString::fromUtf8(c.ex1), QString::fromUtf8(c.ex2),
                                  QLatin1String(c.mode)),
                  c.excluded)
            << c.name;
}

namespace {
// HOME pointed at a folder of the test's own with a documents folder in it,
// for names typed without a folder; put back when the test ends.
struct OwnDocumentsFolder {
    QByteArray oldHome = qgetenv("HOME");
    QString docs;
    explicit OwnDocumentsFolder(const QString &home)
    {
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("XDG_DOCUMENTS_DIR");
        docs = home + QStringLiteral("/Documents");
        QDir().mkpath(docs);
    }
    ~OwnDocumentsFolder() { qputenv("HOME", oldHome); }
};
} // namespace

// An output name that names a listed book in another spelling (without its
// folder or with a folder of the documents folder, through a link, with ./ or
// //, without .xls, another name of the same file) is refused before the run,
// which would save the combined book over it. A name that differs from a
// listed book's only in case names another file, and is taken.
TEST(ToolChecks, AnOutputThatIsAListedBookSpelledAnotherWayIsRefused)
{
    QTemporaryDir dir;
    const OwnDocumentsFolder home(dir.path() + QStringLiteral("/home"));
    const QString real = dir.path() + QStringLiteral("/real");
    QDir().mkpath(real);
    ASSERT_TRUE(QFile::link(real, dir.path() + QStringLiteral("/link")));
    const QStringList books = {home.docs + QStringLiteral("/a.xls"), home.docs + QStringLiteral("/b.xls"), real + QStringLiteral("/b.xls"),
                               home.docs + QStringLiteral("/rel/b.xls")};
    for (const QString &b : books)
        ASSERT_TRUE(tavtest::writeAll(b, "book"));
    // Another file whose name differs only in case from a listed one's.
    ASSERT_TRUE(tavtest::writeAll(home.docs + QStringLiteral("/A.xls"), "another book"));
    ASSERT_TRUE(QFile::link(books[2], real + QStringLiteral("/alias.xls")));
    ASSERT_EQ(::link(QFile::encodeName(books[2]).constData(), QFile::encodeName(real + QStringLiteral("/hard.xls")).constData()), 0);

    const struct {
        QString typed;
        int row; // the listed book it is, -1 when none
    } cases[] = {
        {QStringLiteral("b.xls"), 1},
        {QStringLiteral(" b "), 1},
        {QStringLiteral("b.XLS"), 1},
        {home.docs + QStringLiteral("/./a"), 0},
        {dir.path() + QStringLiteral("/link/b.xls"), 2},
        {real + QStringLiteral("/./b"), 2},
        {real + QStringLiteral("//b.xls"), 2},
        {real + QStringLiteral("/alias.xls"), 2},
        {real + QStringLiteral("/hard"), 2},
        {QStringLiteral("rel/b"), 3}, // a folder that is not a full path: in the documents folder
        {QStringLiteral("A.xls"), -1},
        {home.docs + QStringLiteral("/B"), -1},
        {QStringLiteral("c.xls"), -1},
        {real + QStringLiteral("/c"), -1},
        {dir.path() + QStringLiteral("/link/a.xls"), -1},
    };
    const QString refused = QStringLiteral("出力するブック名と同じものがあります。対象から外すか、出力するブック名を変更してください");
    for (const auto &c : cases) {
        const ToolCheck check = checkCombineOutputName(c.typed, books);
        EXPECT_EQ(check.selectRow, c.row) << c.typed.toStdString();
        EXPECT_EQ(check.status.toStdString(), c.row < 0 ? "OK" : "NG") << c.typed.toStdString();
        EXPECT_EQ(check.message == refused, c.row >= 0) << c.typed.toStdString();
    }
}

TEST(CombineTool, SheetsOfSeveralBooksBecomeOneBookWithAnIndex)
{
    ToolInstallation inst;
    const QString a = inst.book(QStringLiteral("A.xls"), {QStringLiteral("A支店"), QStringLiteral("合計")});
    const QString b = inst.book(QStringLiteral("B.xls"), {QStringLiteral("A支店"), QStringLiteral("集計表"), QStringLiteral("B支店")});
    const QString locked = inst.book(QStringLiteral("C.xls"), {QStringLiteral("C支店")}, true);
    const QString d = inst.book(QStringLiteral("D.xls"), {QStringLiteral("D支店")});
    CombineRun run;
    run.outputName = inst.dir.path() + QStringLiteral("/年間.XLS");
    run.exclusion1 = QStringLiteral("計");
    run.mode = QStringLiteral("2");
    run.books = {a, b, locked, d};
    // A file of the user's own beside the output keeps its name and bytes.
    const QString usersOwn = inst.dir.path() + QStringLiteral("/年間.xls.tmp");
    ASSERT_TRUE(tavtest::writeAll(usersOwn, "the user's"));
    msgbox::Recorder box;
    const CombineResult r = CombineBookSheets(*inst.app, run);
    ASSERT_EQ(r.end, RunEnd::Done);
    EXPECT_EQ(r.bookPath, inst.dir.path() + QStringLiteral("/年間.xls"));
    EXPECT_EQ(tavtest::readAll(usersOwn), QByteArray("the user's"));
    EXPECT_EQ(box.lastText(), openFailedMessage()); // the locked book is skipped

    auto out = createMemoryApplication()->open(r.bookPath);
    EXPECT_EQ(out->sheetNames(), (QStringList{QStringLiteral("シート一覧"), QStringLiteral("A支店"), QStringLiteral("A支店_2"),
                                              QStringLiteral("B支店"), QStringLiteral("D支店")}));
    auto index = out->sheet(1);
    EXPECT_EQ(index->value(1, 1).toString(), QStringLiteral("※※　目　　次　※※"));
    EXPECT_EQ(index->value(2, 2).toString(), QStringLiteral("ブック名"));
    EXPECT_EQ(index->value(4, 1).toString(), QStringLiteral("A支店_2"));
    EXPECT_EQ(index->hyperlink(QStringLiteral("A4")), QStringLiteral("'A支店_2'!B1"));
    EXPECT_EQ(index->value(4, 2).toString(), b);
    EXPECT_EQ(index->value(4, 3).toString(), QStringLiteral("A支店"));
    EXPECT_EQ(index->numberFormat(QStringLiteral("C4")), QStringLiteral("@"));
    EXPECT_EQ(index->fontSize(QStringLiteral("A3")), 11);
    EXPECT_EQ(out->sheet(QStringLiteral("A支店_2"))->value(1, 1).toString(), QStringLiteral("A支店"));
    // The first book on disk is untouched.
    EXPECT_EQ(createMemoryApplication()->open(a)->sheetNames(), (QStringList{QStringLiteral("A支店"), QStringLiteral("合計")}));

}

namespace {
// What a folder holds, hidden entries too, each with its bytes ("<dir>" for a
// folder, "-> target" for a link): what a run must leave as it was.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> seen;
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        seen.insert(f.fileName(), f.isSymLink() ? "-> " + QFile::encodeName(f.symLinkTarget())
                                  : f.isDir()   ? QByteArray("<dir>")
                                                : tavtest::readAll(f.filePath()));
    return seen;
}
} // namespace

// The combine tool puts its book under the output name only once the book is
// saved whole: an output another office holds (its lock names it) is refused
// before anything is written, with who holds it, a lock without its book
// too; a first book that cannot be opened, an output the book cannot replace
// (another kind of book, a folder, a folder that is not there) say why, and
// the output's folder stays exactly as it was, the old output in it. A link
// as the output stays a link: the book lands where it leads.
TEST(CombineTool, ARunThatFailsLeavesTheOutputAsItWasAndALinkStaysALink)
{
    ToolInstallation inst;
    const QString a = inst.book(QStringLiteral("A.xls"), {QStringLiteral("A支店")});
    const QString b = inst.book(QStringLiteral("B.xls"), {QStringLiteral("B支店")});
    const QString locked = inst.book(QStringLiteral("L.xls"), {QStringLiteral("L支店")}, true);
    const QString out = inst.dir.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    const QString mine = out + QStringLiteral("/mine.xls");
    const QString cannotCopy = QStringLiteral("ファイルをコピーできません: ");
    const QString held = QStringLiteral("\rファイルが他のプログラムで使用中です(レジ横のPC で 店長 が開いています)");
    const struct {
        const char *what;
        QString output;
        QByteArray lock;    // the output's lock file, when given
        QByteArray content; // the old output's
        QStringList books;
        RunEnd end;
        QString message;
    } cases[] = {
        {"held by another computer's office", mine, ",店長,レジ横のPC,28.12.2026 09:00,file:///C:/Users/tencho/AppData/Roaming/LibreOffice/4;",
         "the user's own", {a, b}, RunEnd::BookNotOpened, cannotCopy + mine + held},
        {"a lock that names no office", mine, "garbage", "the user's own", {a, b}, RunEnd::BookNotOpened,
         cannotCopy + mine + QStringLiteral("\rファイルが他のプログラムで使用中です(ロックファイル: ") + out + QStringLiteral("/.~lock.mine.xls#)")},
        {"a lock without a book", mine, ",店長,レジ横のPC,28.12.2026 09:00,file:///C:/Users/tencho/AppData/Roaming/LibreOffice/4;",
         QByteArray(), {a, b}, RunEnd::BookNotOpened, cannotCopy + mine + held},
        {"a lock that names no office, without a book", mine, "garbage", QByteArray(), {a, b}, RunEnd::BookNotOpened,
         cannotCopy + mine + QStringLiteral("\rファイルが他のプログラムで使用中です(ロックファイル: ") + out + QStringLiteral("/.~lock.mine.xls#)")},
        {"a first book that cannot be opened", mine, QByteArray(), "the user's own", {locked, b}, RunEnd::BookNotOpened,
         openFailedMessage()},
        {"another kind of book", mine, QByteArray(), "PK\x03\x04 a zipped book", {a, b}, RunEnd::NotSaved,
         QStringLiteral("ブックを保存できません: ") + mine + QLatin1Char('\r') + notExcel97Book()},
        {"a folder", out + QStringLiteral("/folder.xls"), QByteArray(), QByteArray(), {a, b}, RunEnd::BookNotOpened,
         cannotCopy + out + QStringLiteral("/folder.xls(ファイルの場所に同じ名前のフォルダがあります)")},
        {"a folder that is not there", out + QStringLiteral("/none/x.xls"), QByteArray(), QByteArray(), {a, b}, RunEnd::BookNotOpened,
         cannotCopy + out + QStringLiteral("/none/x.xls(フォルダまたはファイルが見つかりません)")},
    };
    QDir().mkpath(out + QStringLiteral("/folder.xls"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(mine);
        QFile::remove(bookLockFile(mine));
        if (!c.content.isEmpty())
            ASSERT_TRUE(tavtest::writeAll(mine, c.content));
        if (!c.lock.isEmpty())
            ASSERT_TRUE(tavtest::writeAll(bookLockFile(mine), c.lock));
        const QMap<QString, QByteArray> before = folderContents(out);
        CombineRun run;
        run.outputName = c.output;
        run.mode = QStringLiteral("1");
        run.books = c.books;
        msgbox::Recorder box;
        const CombineResult r = CombineBookSheets(*inst.app, run);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(r.bookPath, QString());
        EXPECT_EQ(box.lastText(), c.message);
        EXPECT_EQ(folderContents(out), before);
    }

    // Through a link, over the book it leads to.
    QFile::remove(mine);
    ASSERT_TRUE(tavtest::writeAll(mine, "the user's own"));
    const QString link = inst.dir.path() + QStringLiteral("/年間.xls");
    ASSERT_TRUE(QFile::link(mine, link));
    CombineRun run;
    run.outputName = link;
    run.mode = QStringLiteral("1");
    run.books = {a, b};
    msgbox::Recorder box;
    const CombineResult r = CombineBookSheets(*inst.app, run);
    EXPECT_EQ(r.end, RunEnd::Done);
    EXPECT_TRUE(box.shown.isEmpty()) << box.lastText().toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), mine);
    EXPECT_EQ(createMemoryApplication()->open(mine)->sheetNames(),
              (QStringList{QStringLiteral("シート一覧"), QStringLiteral("A支店"), QStringLiteral("B支店")}));
    EXPECT_EQ(folderContents(out).keys(), (QStringList{QStringLiteral("folder.xls"), QStringLiteral("mine.xls")}));
}

TEST(PrintTool, BooksPrintLastFirstWithHeadersOnlyOnPaper)
{
    ToolInstallation inst;
    const QString a = inst.book(QStringLiteral("A.xls"), {QStringLiteral("春")});
    const QString b = inst.book(QStringLiteral("B.xls"), {QStringLiteral("夏"), QStringLiteral("秋")});
    const QString locked = inst.book(QStringLiteral("C.xls"), {QStringLiteral("冬")}, true);
    const QByteArray before = tavtest::readAll(b);
    msgbox::Recorder box;
    const QString pdf = inst.dir.path() + QStringLiteral("/印刷.pdf");
    PrintBooks(*inst.app, {locked, b, a}, 1, pdf);
    EXPECT_TRUE(box.shown.isEmpty()); // the locked book is skipped silently
    const QString textB = pdfText(inst.dir.path() + QStringLiteral("/印刷_B.pdf"));
    EXPECT_TRUE(textB.contains(QStringLiteral("B.xls"))) << textB.toStdString();
    EXPECT_TRUE(textB.contains(QStringLiteral("秋")));
    EXPECT_TRUE(textB.contains(QStringLiteral("2/2")));
    EXPECT_TRUE(QFile::exists(inst.dir.path() + QStringLiteral("/印刷_A.pdf")));
    EXPECT_FALSE(QFile::exists(inst.dir.path() + QStringLiteral("/印刷_C.pdf")));
    EXPECT_EQ(tavtest::readAll(b), before); // the book on disk keeps its own page setup
}

TEST(IndexTool, BookGetsAnIndexSheetInFrontEachTimeItRuns)
{
    ToolInstallation inst;
    const QString book = inst.book(QStringLiteral("月報.xls"), {QStringLiteral("1月"), QStringLiteral("2月"), QStringLiteral("3月")});
    ASSERT_EQ(AddSheetIndex(*inst.app, book).end, RunEnd::Done);
    auto b = createMemoryApplication()->open(book);
    EXPECT_EQ(b->sheetNames().first(), QStringLiteral("シート一覧"));
    auto index = b->sheet(1);
    EXPECT_EQ(index->value(2, 1).toString(), QStringLiteral("クリックすると該当シートに移動します"));
    EXPECT_EQ(index->value(5, 1).toString(), QStringLiteral("3月"));
    EXPECT_EQ(index->hyperlink(QStringLiteral("A3")), QStringLiteral("'1月'!A1"));
    ASSERT_EQ(AddSheetIndex(*inst.app, book).end, RunEnd::Done);
    auto again = createMemoryApplication()->open(book);
    EXPECT_EQ(again->sheetNames().mid(0, 2), (QStringList{QStringLiteral("シート一覧_2"), QStringLiteral("シート一覧")}));
    EXPECT_EQ(again->sheet(1)->value(3, 1).toString(), QStringLiteral("シート一覧"));

    // Without the template the book stays as it was.
    QFile::remove(toolTemplatePath(QStringLiteral("TAVYS03X")));
    const QByteArray before = tavtest::readAll(book);
    msgbox::Recorder box;
    EXPECT_EQ(AddSheetIndex(*inst.app, book).end, RunEnd::TemplateMissing);
    EXPECT_TRUE(box.lastText().startsWith(QStringLiteral("必要な下記ファイルがありません。\r")));
    EXPECT_EQ(tavtest::readAll(book), before);
}

TEST(PageSetupTool, OnlyTheChosenPartsReachEverySheetOfEveryBook)
{
    ToolInstallation inst;
    const QString a = inst.book(QStringLiteral("A.xls"), {QStringLiteral("一"), QStringLiteral("二")});
    const QString b = inst.book(QStringLiteral("B.xls"), {QStringLiteral("三")});
    PageSetupRun run;
    run.books = {b, a};
    run.groups = {false, false, true, false};
    QList<QVariant> shown;
    QStringList opened;
    msgbox::Recorder box;
    const PageSetupResult r = ApplyPageSetupToBooks(*inst.app, run, [&](QList<QVariant> &v) {
        shown = v;
        v[int(pageSetupProperties().indexOf(QStringLiteral("CenterHeader")))] = QStringLiteral("&A");
        v[int(pageSetupProperties().indexOf(QStringLiteral("LeftMargin")))] = 10.0;
        return true;
    });
    ASSERT_EQ(r.end, RunEnd::Done);
    EXPECT_EQ(box.lastText(), QStringLiteral("ページ設定は完了しました"));
    EXPECT_EQ(shown.value(int(pageSetupProperties().indexOf(QStringLiteral("PaperSize")))).toInt(), 9); // the template's
    EXPECT_EQ(r.acceptedValues.size(), PageSetupValueCount);
    for (const QString &path : {a, b}) {
        auto book = createMemoryApplication()->open(path);
        for (int i = 1; i <= book->sheetCount(); ++i) {
            EXPECT_EQ(book->sheet(i)->pageSetup(QStringLiteral("CenterHeader")).toString(), QStringLiteral("&A"));
            EXPECT_EQ(book->sheet(i)->pageSetup(QStringLiteral("LeftMargin")).toDouble(), 51.0); // margins not chosen
        }
    }

    // Cancelled: no book is opened or changed, no completion message.
    const QByteArray before = tavtest::readAll(a);
    msgbox::Recorder quiet;
    EXPECT_EQ(ApplyPageSetupToBooks(*inst.app, run, [](QList<QVariant> &) { return false; }).end, RunEnd::Cancelled);
    EXPECT_TRUE(quiet.shown.isEmpty());
    EXPECT_EQ(tavtest::readAll(a), before);
}

// The tool saves every book it sets up in the 97-2003 format under its own
// name: a book of another format in the list is named, left unchanged, and
// the others are set up.
TEST(PageSetupTool, BooksOfOtherFormatsAreLeftAsTheyAre)
{
    ToolInstallation inst;
    const QString a = inst.book(QStringLiteral("A.xls"), {QStringLiteral("一")});
    QStringList others;
    for (const auto &[name, format] : {std::pair<QString, FileFormat>{QStringLiteral("B.xlsx"), FileFormat::Xlsx},
                                       {QStringLiteral("C.ods"), FileFormat::Ods}}) {
        auto b = inst.app->add();
        b->saveAs(inst.dir.path() + QLatin1Char('/') + name, format);
        b->close();
        others << inst.dir.path() + QLatin1Char('/') + name;
    }
    QList<QByteArray> before;
    for (const QString &o : others)
        before << tavtest::readAll(o);
    PageSetupRun run;
    run.books = {others[1], others[0], a};
    run.groups = {false, false, true, false};
    msgbox::Recorder box;
    ASSERT_EQ(ApplyPageSetupToBooks(*inst.app, run,
                                    [](QList<QVariant> &v) {
                                        v[int(pageSetupProperties().indexOf(QStringLiteral("CenterHeader")))] = QStringLiteral("&A");
                                        return true;
                                    })
                  .end,
              RunEnd::Done);
    QStringList said;
    for (const auto &m : box.shown)
        said << m.text;
    EXPECT_EQ(said, (QStringList{QStringLiteral("C.ods\nExcel 97-2003 形式のブック(.xls)ではありません。\nこのブックは処理しません。\n"),
                                 QStringLiteral("B.xlsx\nExcel 97-2003 形式のブック(.xls)ではありません。\nこのブックは処理しません。\n"),
                                 QStringLiteral("ページ設定は完了しました")}));
    for (int i = 0; i < others.size(); ++i)
        EXPECT_EQ(tavtest::readAll(others[i]), before[i]) << others[i].toStdString();
    EXPECT_EQ(createMemoryApplication()->open(a)->sheet(1)->pageSetup(QStringLiteral("CenterHeader")).toString(), QStringLiteral("&A"));
}

// A book another office holds open is not replaced under it: by the
// page-setup tool (its open-failure message, the book skipped and unchanged)
// nor by any save in place. A lock its office left behind holds nothing. It
// runs where it sees no process but its own: an office of another account
// that it may not look at could be holding any book.
TEST(PageSetupTool, ABookAnotherOfficeHoldsOpenIsSkippedAndLeftAlone)
{
    if (tinydisk::ranInOwnNamespaces(true))
        return;
    ToolInstallation inst(true);
    auto lockOf = [](const QString &book) {
        return QFileInfo(book).absolutePath() + QStringLiteral("/.~lock.") + QFileInfo(book).fileName() + QLatin1Char('#');
    };
    auto waitForFile = [](const QString &path) {
        for (int i = 0; i < 600 && !QFileInfo::exists(path); ++i)
            QThread::msleep(100);
        return QFileInfo::exists(path);
    };
    const QString outside = inst.book(QStringLiteral("他の表計算.xls"), {QStringLiteral("一")});
    const QString working = inst.book(QStringLiteral("作業中.xls"), {QStringLiteral("一")});
    const QString ended = inst.book(QStringLiteral("終了済.xls"), {QStringLiteral("一")});
    const QString elsewhere = inst.book(QStringLiteral("別の機械.xls"), {QStringLiteral("一")});
    const QString stale = inst.book(QStringLiteral("残った鍵.xls"), {QStringLiteral("一")});

    // An office outside the suite, with the user's book open in it.
    QProcess user;
    user.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    user.start(ExcelAppPath(QStringLiteral("EXCEL.EXE")),
               {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                QStringLiteral("-env:UserInstallation=") + QString::fromUtf8(QUrl::fromLocalFile(inst.dir.path() + QStringLiteral("/outside-user")).toEncoded()),
                outside});
    ASSERT_TRUE(waitForFile(lockOf(outside)));
    // Suite programs: one at work with its book open, one ended hard (its
    // office killed with it, the lock left behind).
    QProcess workingProgram, endedProgram;
    workingProgram.start(QStringLiteral(TAV_BUILD_BIN_DIR "/tavexcel_holder"), {working});
    endedProgram.start(QStringLiteral(TAV_BUILD_BIN_DIR "/tavexcel_holder"), {ended});
    for (QProcess *p : {&workingProgram, &endedProgram}) {
        ASSERT_TRUE(p->waitForReadyRead(60000));
        ASSERT_EQ(p->readAll().trimmed(), QByteArray("ready"));
    }
    ASSERT_TRUE(QFileInfo::exists(lockOf(working)));
    ASSERT_TRUE(QFileInfo::exists(lockOf(ended)));
    endedProgram.kill();
    endedProgram.waitForFinished();
    QThread::msleep(500);
    ASSERT_TRUE(QFileInfo::exists(lockOf(ended)));
    // Locks as an outside office writes them: of another computer, and one
    // of this computer that no running office has.
    tavtest::writeAll(lockOf(elsewhere), ",店長,レジ横のPC,28.12.2026 09:00,file:///C:/Users/tencho/AppData/Roaming/LibreOffice/4;");
    tavtest::writeAll(lockOf(stale), QStringLiteral(",root,%1,28.12.2026 09:00,%2;")
                                         .arg(QSysInfo::machineHostName(),
                                              QString::fromUtf8(QUrl::fromLocalFile(inst.dir.path() + QStringLiteral("/ended-user")).toEncoded()))
                                         .toUtf8());

    const QStringList books = {outside, working, ended, elsewhere, stale};
    QHash<QString, QByteArray> before;
    for (const QString &b : books)
        before.insert(b, tavtest::readAll(b));
    PageSetupRun run;
    run.books = books;
    run.groups = {false, false, true, false};
    msgbox::Recorder box;
    const PageSetupResult r = ApplyPageSetupToBooks(*inst.app, run, [&](QList<QVariant> &v) {
        v[int(pageSetupProperties().indexOf(QStringLiteral("CenterHeader")))] = QStringLiteral("&A");
        return true;
    });
    ASSERT_EQ(r.end, RunEnd::Done);
    QStringList texts;
    for (const auto &s : box.shown)
        texts << s.text;
    EXPECT_EQ(texts, (QStringList{openFailedMessage(), openFailedMessage(), openFailedMessage(),
                                  QStringLiteral("ページ設定は完了しました")}));
    for (const QString &b : {outside, working, elsewhere})
        EXPECT_EQ(tavtest::readAll(b), before.value(b)) << b.toStdString();
    for (const QString &b : {ended, stale}) {
        EXPECT_NE(tavtest::readAll(b), before.value(b)) << b.toStdString();
        auto book = inst.app->open(b, true);
        EXPECT_EQ(book->sheet(1)->pageSetup(QStringLiteral("CenterHeader")).toString(), QStringLiteral("&A")) << b.toStdString();
        book->close();
    }

    // Any writer's save in place is refused the same way.
    auto writer = inst.app->add();
    for (const QString &b : {outside, working, elsewhere}) {
        try {
            writer->saveAs(b, FileFormat::Excel97);
            ADD_FAILURE() << "saved over a book another office holds: " << b.toStdString();
        } catch (const Error &e) {
            EXPECT_EQ(e.text(), QStringLiteral("ブックを保存できません: ") + b + QStringLiteral("\rファイルが他のプログラムで使用中です"));
        }
        EXPECT_EQ(tavtest::readAll(b), before.value(b));
    }
    writer->close();
    // The outside office killed: its lock stays, and holds nothing.
    const QList<pid_t> userOffice = processesWith(inst.dir.path() + QStringLiteral("/outside-user"));
    ASSERT_FALSE(userOffice.isEmpty());
    for (pid_t pid : userOffice)
        ::kill(pid, SIGKILL);
    user.waitForFinished();
    for (int i = 0; i < 50 && !processesWith(inst.dir.path() + QStringLiteral("/outside-user")).isEmpty(); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(QFileInfo::exists(lockOf(outside)));
    EXPECT_NO_THROW(inst.app->open(outside)->close());
    workingProgram.kill();
    workingProgram.waitForFinished();
}

namespace {

QStringList shownTexts(const msgbox::Recorder &box)
{
    QStringList texts;
    for (const auto &s : box.shown)
        texts << s.text;
    return texts;
}

// The page-setup tool over the books with "&A" as the centre header.
void setCentreHeaders(Application &app, const QStringList &books)
{
    PageSetupRun run;
    run.books = books;
    run.groups = {false, false, true, false};
    ASSERT_EQ(ApplyPageSetupToBooks(app, run,
                                    [](QList<QVariant> &v) {
                                        v[int(pageSetupProperties().indexOf(QStringLiteral("CenterHeader")))] = QStringLiteral("&A");
                                        return true;
                                    })
                  .end,
              RunEnd::Done);
}

// A writer's save over the book is refused for that reason, and the book stays as it was.
void expectSaveRefused(Workbook &writer, const QString &book, const QString &reason, const QByteArray &before)
{
    try {
        writer.saveAs(book, FileFormat::Excel97);
        ADD_FAILURE() << "a writer's save replaced " << book.toStdString();
    } catch (const Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("ブックを保存できません: ") + book + QLatin1Char('\r') + reason);
    }
    EXPECT_EQ(tavtest::readAll(book), before) << book.toStdString();
}

QString centreHeaderOf(const QString &book)
{
    auto app = QFileInfo(book).size() > 0 && tavtest::readAll(book).startsWith("{") ? createMemoryApplication()
                                                                                     : createOfficeApplication();
    auto b = app->open(book, true);
    const QString header = b->sheet(1)->pageSetup(QStringLiteral("CenterHeader")).toString();
    app->quit();
    return header;
}

} // namespace

// What kind of book a file is comes from what it holds, not from its name: a
// newer book under a .xls name (and one under its own name) is neither set up
// nor given an index nor replaced by a writer's 97-2003 book, on either
// backend; each is named and left byte for byte.
TEST(ToolsOnTheOffice, BooksOfAnotherKindWhateverTheirNameAreLeftAsTheyAre)
{
    for (const bool office : {false, true}) {
        SCOPED_TRACE(office ? "office" : "memory");
        ToolInstallation inst(office);
        auto make = [&](const QString &name, FileFormat format) {
            auto b = inst.app->add();
            b->activeSheet()->setValues(QStringLiteral("A1:A3"), {{1}, {2}, {3}});
            const QString saved = inst.dir.filePath(format == FileFormat::Ods ? QStringLiteral("s.ods") : QStringLiteral("s.xlsx"));
            b->saveAs(saved, format);
            b->close();
            const QString path = inst.dir.filePath(name);
            EXPECT_TRUE(QFile::rename(saved, path));
            return path;
        };
        const QStringList others = {make(QStringLiteral("big_as.xls"), FileFormat::Xlsx),
                                    make(QStringLiteral("表.xls"), FileFormat::Ods),
                                    make(QStringLiteral("新.xlsx"), FileFormat::Xlsx)};
        const QString real = inst.book(QStringLiteral("本物.xls"), {QStringLiteral("一")});
        QHash<QString, QByteArray> before;
        for (const QString &o : others)
            before.insert(o, tavtest::readAll(o));
        msgbox::Recorder box;
        setCentreHeaders(*inst.app, QStringList(others) << real);
        QStringList expected;
        for (const QString &o : others)
            expected << notExcel97BookMessage(o);
        EXPECT_EQ(shownTexts(box), QStringList(expected) << QStringLiteral("ページ設定は完了しました"));
        box.shown.clear();
        for (const QString &o : others)
            EXPECT_EQ(AddSheetIndex(*inst.app, o).end, RunEnd::BookNotOpened);
        EXPECT_EQ(shownTexts(box), expected);
        auto writer = inst.app->add();
        for (const QString &o : others)
            expectSaveRefused(*writer, o, notExcel97Book(), before.value(o));
        // A file that is no book at all is replaced, as before.
        const QString noBook = inst.dir.filePath(QStringLiteral("古い.xls"));
        tavtest::writeAll(noBook, "old");
        EXPECT_NO_THROW(writer->saveAs(noBook, FileFormat::Excel97));
        EXPECT_NE(tavtest::readAll(noBook), QByteArray("old"));
        writer->close();
        inst.app->quit();
        EXPECT_EQ(centreHeaderOf(real), QStringLiteral("&A"));
    }
}

// A lock file that names no office (empty, garbage, NUL bytes, too few
// fields) cannot say who holds the book: the book is said to be in use, with
// the lock named, and left alone by the tools and by any save over it.
TEST(ToolsOnTheOffice, ABookWhoseLockNamesNoOfficeIsSaidInUseAndLeftAlone)
{
    for (const bool office : {false, true}) {
        SCOPED_TRACE(office ? "office" : "memory");
        ToolInstallation inst(office);
        const QList<QByteArray> locks = {QByteArray(), QByteArray("\x8e\x97\xff garbage\n"), QByteArray(200, '\0'),
                                         QByteArray(",root,machine,28.12.2026 09:00;")};
        QStringList books, expected;
        QHash<QString, QByteArray> before;
        for (int i = 0; i < locks.size(); ++i) {
            const QString b = inst.book(QStringLiteral("鍵%1.xls").arg(i), {QStringLiteral("一")});
            tavtest::writeAll(bookLockFile(b), locks[i]);
            books << b;
            before.insert(b, tavtest::readAll(b));
            expected << refusedBookMessage(b, bookInUseByLock(bookLockFile(b)));
        }
        msgbox::Recorder box;
        setCentreHeaders(*inst.app, books);
        EXPECT_EQ(shownTexts(box), QStringList(expected) << QStringLiteral("ページ設定は完了しました"));
        box.shown.clear();
        EXPECT_EQ(AddSheetIndex(*inst.app, books.first()).end, RunEnd::BookNotOpened);
        EXPECT_EQ(shownTexts(box), expected.mid(0, 1));
        auto writer = inst.app->add();
        for (const QString &b : books)
            expectSaveRefused(*writer, b, bookInUseByLock(bookLockFile(b)), before.value(b));
        writer->close();
    }
}

// A book reached through a symbolic link is set up where it is: the link
// stays a link, no lock is left beside the book, and an office holding the
// book (its lock beside the book, not the link) is seen. A book with other
// names (hard links) is refused and named, as a new book in its place would
// leave them with the older one.
TEST(ToolsOnTheOffice, ABookReachedThroughALinkIsSetUpWhereItIs)
{
    for (const bool office : {false, true}) {
        SCOPED_TRACE(office ? "office" : "memory");
        ToolInstallation inst(office);
        QDir().mkpath(inst.dir.filePath(QStringLiteral("shared")));
        const QString real = inst.book(QStringLiteral("shared/real.xls"), {QStringLiteral("一")});
        const QString link = inst.dir.filePath(QStringLiteral("link.xls"));
        ASSERT_TRUE(QFile::link(QStringLiteral("shared/real.xls"), link));
        const QString hard = inst.book(QStringLiteral("hard.xls"), {QStringLiteral("一")});
        const QString otherName = inst.dir.filePath(QStringLiteral("shared/hard_too.xls"));
        ASSERT_EQ(::link(QFile::encodeName(hard).constData(), QFile::encodeName(otherName).constData()), 0);
        const QByteArray hardBefore = tavtest::readAll(hard);

        msgbox::Recorder box;
        setCentreHeaders(*inst.app, {link, hard});
        EXPECT_EQ(shownTexts(box), (QStringList{refusedBookMessage(hard, bookHasOtherNames()), QStringLiteral("ページ設定は完了しました")}));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
        EXPECT_EQ(QDir(inst.dir.filePath(QStringLiteral("shared"))).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("hard_too.xls"), QStringLiteral("real.xls")}));
        EXPECT_EQ(tavtest::readAll(hard), hardBefore);
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(hard).constData(), &st), 0);
        EXPECT_EQ(st.st_nlink, 2u);

        // Another computer's office holds the book: seen through the link.
        tavtest::writeAll(bookLockFile(real), ",店長,レジ横のPC,28.12.2026 09:00,file:///C:/Users/tencho/AppData/Roaming/LibreOffice/4;");
        const QByteArray realBefore = tavtest::readAll(real);
        box.shown.clear();
        setCentreHeaders(*inst.app, {link});
        EXPECT_EQ(shownTexts(box), (QStringList{openFailedMessage(), QStringLiteral("ページ設定は完了しました")}));
        EXPECT_EQ(tavtest::readAll(real), realBefore);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        QFile::remove(bookLockFile(real));
        inst.app->quit();
        EXPECT_EQ(centreHeaderOf(link), QStringLiteral("&A"));
    }
}

namespace {

// A folder of the office's own for every account of the computer (its shared
// extension cache) that this account cannot read or enter, with its mode and
// owner; empty when there is none. The office of an account that cannot
// aborts at its start, outside the suite too.
QString officeFolderClosedToThisAccount()
{
    const QString program = officeProgramFolder();
    if (program.isEmpty())
        return QString();
    const QString cache = QFileInfo(program + QStringLiteral("/../share/uno_packages/cache")).canonicalFilePath();
    if (cache.isEmpty())
        return QString();
    QStringList folders{cache};
    for (int i = 0; i < folders.size() && i < 200; ++i) {
        const QByteArray native = QFile::encodeName(folders[i]);
        struct stat st;
        if (::stat(native.constData(), &st) != 0)
            continue;
        if (::access(native.constData(), R_OK | X_OK) != 0)
            return QStringLiteral("%1 (mode %2, owner %3)").arg(folders[i]).arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(st.st_uid);
        for (const QFileInfo &sub : QDir(folders[i]).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
            folders << sub.absoluteFilePath();
    }
    return QString();
}

} // namespace

// A book its user may not write is not written: the page-setup tool says it
// could not open it and leaves it as it is. Root may write any file, so a
// test run as root runs again as nobody for this.
TEST(ToolsOnTheOffice, ABookItsUserMayNotWriteIsLeftAlone)
{
    if (::geteuid() == 0) {
        const struct passwd *nobody = ::getpwnam("nobody");
        if (!nobody || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "no user without rights to run as";
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // Its home, temporary and runtime folders of its own, over /tmp where
        // a mount namespace can be had: what it makes there goes with them.
        const tinydisk::OwnTemporaryFolders own;
        own.giveTo(nobody->pw_uid, nobody->pw_gid);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        own.putInto(env, true);
        p.setProcessEnvironment(env);
        const QStringList asNobody = {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                      QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"),
                                      QCoreApplication::applicationFilePath(),
                                      QStringLiteral("--gtest_filter=ToolsOnTheOffice.ABookItsUserMayNotWriteIsLeftAlone")};
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (!unshare.isEmpty() && QProcess::execute(unshare, {QStringLiteral("-m"), QStringLiteral("true")}) == 0)
            p.start(unshare, QStringList{QStringLiteral("-m")} + own.overTmp(asNobody, true));
        else
            p.start(asNobody.first(), asNobody.mid(1));
        ASSERT_TRUE(p.waitForFinished(600000));
        const QByteArray out = p.readAll();
        if (!out.contains("[ RUN      ]"))
            GTEST_SKIP() << "the tests cannot run as nobody here (their folder is closed to it): " << out.toStdString();
        if (out.contains("[  SKIPPED ] 1 test"))
            GTEST_SKIP() << "as nobody: " << out.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    if (const QString closed = officeFolderClosedToThisAccount(); !closed.isEmpty())
        GTEST_SKIP() << "the office cannot start as this account on this computer: its shared folder "
                     << closed.toStdString() << " was made for its maker alone by an earlier start";
    ToolInstallation inst(true);
    const QString book = inst.book(QStringLiteral("読むだけ.xls"), {QStringLiteral("一")});
    ASSERT_TRUE(QFile::setPermissions(book, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray before = tavtest::readAll(book);
    msgbox::Recorder box;
    setCentreHeaders(*inst.app, {book});
    EXPECT_EQ(shownTexts(box), (QStringList{openFailedMessage(), QStringLiteral("ページ設定は完了しました")}));
    EXPECT_EQ(tavtest::readAll(book), before);
    EXPECT_EQ(QFileInfo(book).permissions() & 0x7777, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther);
}

// A suite program killed while it saves a big book leaves its half-written
// book, the office's temporary file and its office's lock: the next save of
// any program into that folder takes them away, and nothing else there.
TEST(ToolsOnTheOffice, WhatAProgramKilledWhileSavingLeftIsTakenAwayByTheNextSave)
{
    ToolInstallation inst(true);
    const QString book = inst.book(QStringLiteral("売上.xls"), {QStringLiteral("一")});
    const QString folder = QFileInfo(book).absolutePath();
    const QByteArray before = tavtest::readAll(book);
    // What is not ours: a user's file, and the lock of another computer's office.
    tavtest::writeAll(inst.dir.filePath(QStringLiteral("lu12345.tmp")), "user's own");
    const QString held = inst.book(QStringLiteral("他の機械.xls"), {QStringLiteral("一")});
    tavtest::writeAll(bookLockFile(held), ",店長,レジ横のPC,28.12.2026 09:00,file:///C:/Users/tencho/AppData/Roaming/LibreOffice/4;");
    // The killed program's temporary folder (its office's instance, its
    // office's own temporary files): the test's.
    const QString temporary = inst.dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    const QStringList ours = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QProcess saver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temporary);
    saver.setProcessEnvironment(env);
    saver.start(QStringLiteral(TAV_BUILD_BIN_DIR "/tavexcel_holder"), {QStringLiteral("--save"), book});
    ASSERT_TRUE(saver.waitForReadyRead(120000));
    ASSERT_EQ(saver.readLine().trimmed(), QByteArray("saving"));
    // Killed once the office has begun to write the book.
    QStringList left;
    for (int i = 0; i < 12000; ++i) {
        left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &o : ours)
            left.removeAll(o);
        left.removeAll(QFileInfo(bookLockFile(book)).fileName());
        if (!left.isEmpty() || saver.state() != QProcess::Running)
            break;
        QThread::msleep(10);
    }
    ASSERT_FALSE(left.isEmpty()) << "the save ended before it could be killed";
    saver.kill();
    saver.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(bookLockFile(book)));

    auto writer = inst.app->add();
    writer->saveAs(inst.dir.filePath(QStringLiteral("新しい.xls")), FileFormat::Excel97);
    writer->close();
    QStringList after = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QStringList expected = QStringList(ours) << QStringLiteral("新しい.xls");
    after.sort();
    expected.sort();
    EXPECT_EQ(after, expected);
    EXPECT_EQ(tavtest::readAll(book), before);
}

TEST(PageSetupTool, PrintQualityDraftAndBlackAndWhiteReachRealBooks)
{
    ToolInstallation inst(true);
    msgbox::Recorder box;
    const QString a = inst.book(QStringLiteral("A.xls"), {QStringLiteral("一"), QStringLiteral("二")});
    const QString b = inst.book(QStringLiteral("B.xls"), {QStringLiteral("三")});
    auto at = [](const char *name) { return int(pageSetupProperties().indexOf(QLatin1String(name))); };
    auto setups = [&] {
        QJsonArray all;
        for (const QString &path : {a, b})
            for (const QJsonValue &s : tavtest::readXlsPrintSetups(path))
                all.append(s);
        return all;
    };
    auto field = [](const QJsonValue &setup, const char *name) { return setup.toObject().value(QLatin1String(name)); };

    PageSetupRun run;
    run.books = {b, a};
    run.groups = {true, false, false, true}; // page and sheet
    QList<QVariant> shown;
    const PageSetupResult r = ApplyPageSetupToBooks(*inst.app, run, [&](QList<QVariant> &v) {
        shown = v;
        v[at("PrintQuality")] = QVariantList{600, 600};
        v[at("Draft")] = true;
        v[at("BlackAndWhite")] = true;
        return true;
    });
    ASSERT_EQ(r.end, RunEnd::Done);
    EXPECT_EQ(box.lastText(), QStringLiteral("ページ設定は完了しました"));
    // The template's own, as the office has them.
    EXPECT_EQ(shown.value(at("PrintQuality")), QVariant(QVariantList{DefaultPrintQuality, DefaultPrintQuality}));
    EXPECT_EQ(shown.value(at("Draft")), QVariant(false));
    EXPECT_EQ(r.acceptedValues.value(at("PrintQuality")), QVariant(QVariantList{600, 600}));
    EXPECT_EQ(r.acceptedValues.value(at("Draft")), QVariant(true));
    EXPECT_EQ(r.acceptedValues.value(at("BlackAndWhite")), QVariant(true));
    QJsonArray all = setups();
    ASSERT_EQ(all.size(), 3);
    for (const QJsonValue &s : all) {
        EXPECT_TRUE(field(s, "draft").toBool());
        EXPECT_TRUE(field(s, "blackAndWhite").toBool());
        EXPECT_EQ(field(s, "quality").toArray(), (QJsonArray{600, 600}));
    }

    // The sheet part alone: black-and-white goes off, what the page part set stays.
    run.groups = {false, false, false, true};
    run.storedValues = r.acceptedValues;
    run.haveStored = true;
    ASSERT_EQ(ApplyPageSetupToBooks(*inst.app, run,
                                    [&](QList<QVariant> &v) {
                                        shown = v;
                                        v[at("BlackAndWhite")] = false;
                                        v[at("Draft")] = false;
                                        return true;
                                    })
                  .end,
              RunEnd::Done);
    EXPECT_EQ(shown.value(at("Draft")), QVariant(true)); // the stored values were put on the template
    all = setups();
    ASSERT_EQ(all.size(), 3);
    for (const QJsonValue &s : all) {
        EXPECT_TRUE(field(s, "draft").toBool());
        EXPECT_FALSE(field(s, "blackAndWhite").toBool());
        EXPECT_EQ(field(s, "quality").toArray(), (QJsonArray{600, 600}));
    }
}

// The header and footer part alone gives a real book its texts and leaves
// where the page's body begins and ends: the saved book's margins stay as they
// were, when a header or footer comes and when it goes again.
TEST(PageSetupTool, HeaderAndFooterTextsLeaveTheMarginsOfRealBooks)
{
    ToolInstallation inst(true);
    msgbox::Recorder box;
    const QString a = inst.book(QStringLiteral("A.xls"), {QStringLiteral("一"), QStringLiteral("二")});
    // A book whose top and bottom margins leave less room than a header takes.
    const QString b = inst.book(QStringLiteral("B.xls"), {QStringLiteral("三")});
    {
        auto narrow = inst.app->open(b);
        narrow->sheet(1)->setPageSetup(QStringLiteral("TopMargin"), 7.2);
        narrow->sheet(1)->setPageSetup(QStringLiteral("BottomMargin"), 3.6);
        narrow->saveAs(b, FileFormat::Excel97);
        narrow->close();
    }
    auto at = [](const char *name) { return int(pageSetupProperties().indexOf(QLatin1String(name))); };
    auto margins = [&] {
        QStringList out;
        QJsonArray all = tavtest::readXlsPrintSetups(a);
        for (const QJsonValue &s : tavtest::readXlsPrintSetups(b))
            all.append(s);
        for (const QJsonValue &s : all) {
            const QJsonObject o = s.toObject();
            out << QStringLiteral("%1 %2 %3%4%5")
                       .arg(o.value(QLatin1String("top")).toDouble(), 0, 'f', 4)
                       .arg(o.value(QLatin1String("bottom")).toDouble(), 0, 'f', 4)
                       .arg(o.value(QLatin1String("left")).toDouble(), 0, 'f', 4)
                       .arg(o.value(QLatin1String("hasHeader")).toBool() ? QStringLiteral(" header") : QString())
                       .arg(o.value(QLatin1String("hasFooter")).toBool() ? QStringLiteral(" footer") : QString());
        }
        return out.join(QLatin1Char('|'));
    };
    const QString before = margins();
    ASSERT_EQ(before.toStdString(), "0.7875 0.7875 0.7875|0.7875 0.7875 0.7875|0.1000 0.0500 0.7875");
    PageSetupRun run;
    run.books = {b, a};
    run.groups = {false, false, true, false};
    struct Step {
        const char *what;
        QString header, footer;
        const char *marks;
    } steps[] = {
        {"texts come", QStringLiteral("&A"), QStringLiteral("&P"), " header footer"},
        {"texts change", QStringLiteral("月報 &A"), QStringLiteral("&P / &N"), " header footer"},
        {"texts go", QString(), QString(), ""},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(ApplyPageSetupToBooks(*inst.app, run,
                                        [&](QList<QVariant> &v) {
                                            for (const char *n : {"LeftHeader", "RightHeader", "CenterFooter", "RightFooter"})
                                                v[at(n)] = QString();
                                            v[at("CenterHeader")] = step.header;
                                            v[at("LeftFooter")] = step.footer;
                                            return true;
                                        })
                      .end,
                  RunEnd::Done);
        QString want = before;
        want.replace(QStringLiteral(" header"), QString()).replace(QStringLiteral(" footer"), QString());
        QStringList sheets = want.split(QLatin1Char('|'));
        for (QString &s : sheets)
            s += QString::fromUtf8(step.marks);
        EXPECT_EQ(margins().toStdString(), sheets.join(QLatin1Char('|')).toStdString());
    }
}

// Margins and header together, run twice with the same page setup: the
// saved margins are the chosen ones both times, as the body's edges, whether
// the book had its header before or not.
TEST(PageSetupTool, MarginsWithAHeaderAreTheBodysEdgesEveryRun)
{
    ToolInstallation inst(true);
    msgbox::Recorder box;
    const QString a = inst.book(QStringLiteral("A.xls"), {QStringLiteral("一")});
    auto at = [](const char *name) { return int(pageSetupProperties().indexOf(QLatin1String(name))); };
    PageSetupRun run;
    run.books = {a};
    run.groups = {false, true, true, false};
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        const PageSetupResult r = ApplyPageSetupToBooks(*inst.app, run, [&](QList<QVariant> &v) {
            if (pass == 1) {
                v[at("CenterHeader")] = QStringLiteral("&A");
                v[at("CenterFooter")] = QStringLiteral("&P");
                v[at("TopMargin")] = 72.0;
                v[at("BottomMargin")] = 36.0;
            }
            return true;
        });
        ASSERT_EQ(r.end, RunEnd::Done);
        EXPECT_EQ(r.acceptedValues.value(at("TopMargin")).toDouble(), 72.0);
        EXPECT_EQ(r.acceptedValues.value(at("BottomMargin")).toDouble(), 36.0);
        run.storedValues = r.acceptedValues;
        run.haveStored = true;
        const QJsonObject s = tavtest::readXlsPrintSetups(a).at(0).toObject();
        EXPECT_EQ(QStringLiteral("%1 %2%3")
                      .arg(s.value(QLatin1String("top")).toDouble(), 0, 'f', 4)
                      .arg(s.value(QLatin1String("bottom")).toDouble(), 0, 'f', 4)
                      .arg(s.value(QLatin1String("hasHeader")).toBool() ? QStringLiteral(" header") : QString())
                      .toStdString(),
                  "1.0000 0.5000 header");
    }
}

TEST(ToolScreens, IndexToolRunsFromItsScreenAndShowsTheBook)
{
    ToolInstallation inst;
    const QString book = inst.book(QStringLiteral("月報.xls"), {QStringLiteral("1月")});
    QStringList shownCommand;
    setShowBookRunner([&](const QStringList &c) {
        shownCommand = c;
        return true;
    });
    SP_WriteSheetIndexSettings(book);
    SP_MainTAVYS03();
    QWidget *screen = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FRM_TAVYS031") && w->isVisible())
            screen = w;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->findChild<QLineEdit *>(QStringLiteral("txtOtFname"))->text(), book);
    const QString ended = tavtest::endMessage([&] { screen->findChild<QPushButton *>(QStringLiteral("cmdF12"))->click(); });
    EXPECT_EQ(shownCommand.value(0), ExcelAppPath(QStringLiteral("EXCEL.EXE")));
    EXPECT_EQ(shownCommand.last(), book);
    EXPECT_EQ(createMemoryApplication()->open(book)->sheetNames().first(), QStringLiteral("シート一覧"));
    setShowBookRunner({});
    tav::unloadForms();
}

namespace {
// The visible screen of a tool by its form name.
QWidget *shownScreen(const QString &form)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == form && w->isVisible())
            return w;
    return nullptr;
}

// TAVYS04 run from its screen on the settings given (the marker set), its page
// setup screen confirmed as shown.
void runPageSetupToolAsShown(const QStringList &books, const QList<QVariant> &values, const std::array<QString, 4> &groups)
{
    PageSetupToolSettingsRecord r;
    r.Marker = QStringLiteral("DUZ");
    r.GroupFlags = groups;
    r.BookPaths = books;
    r.PageSetupValues = values;
    ASSERT_TRUE(SP_WritePageSetupToolSettings(r));
    setPageSetupScreenRunner([](FRM_TAVYS042 &) { return true; });
    SP_MainTAVYS04();
    QWidget *screen = shownScreen(QStringLiteral("FRM_TAVYS041"));
    ASSERT_NE(screen, nullptr);
    tavtest::endMessage([&] { screen->findChild<QPushButton *>(QStringLiteral("cmdF12"))->click(); });
    setPageSetupScreenRunner({});
    tav::unloadForms();
}
} // namespace

// F12 with a listed book's name typed without its folder: the screen stays,
// the book is selected and no run touches it.
TEST(ToolScreens, CombineToolRefusesAListedBookAsItsOutputAndLeavesItAlone)
{
    ToolInstallation inst;
    const OwnDocumentsFolder home(inst.dir.path() + QStringLiteral("/home"));
    const QString a = inst.book(QStringLiteral("home/Documents/a.xls"), {QStringLiteral("A支店")});
    const QString b = inst.book(QStringLiteral("home/Documents/b.xls"), {QStringLiteral("B支店")});
    const QByteArray before = tavtest::readAll(b);
    CombineBooksSettingsRecord c;
    c.OutputBookName = QStringLiteral("b.xls");
    c.BookPaths = {a, b};
    c.ExclusionMode = QStringLiteral("1");
    ASSERT_TRUE(SP_WriteCombineBooksSettings(c));
    bool shown = false;
    setShowBookRunner([&](const QStringList &) { return shown = true; });
    SP_MainTAVYS01();
    QWidget *screen = shownScreen(QStringLiteral("FRM_TAVYS011"));
    ASSERT_NE(screen, nullptr);
    msgbox::Recorder box;
    EXPECT_EQ(tavtest::endMessage([&] { screen->findChild<QPushButton *>(QStringLiteral("cmdF12"))->click(); }), QString());
    EXPECT_EQ(box.lastText().toStdString(),
              QStringLiteral("出力するブック名と同じものがあります。対象から外すか、出力するブック名を変更してください").toStdString());
    EXPECT_EQ(screen->findChild<QListWidget *>(QStringLiteral("List1"))->currentRow(), 1);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(shown);
    EXPECT_EQ(tavtest::readAll(b), before);
    setShowBookRunner({});
    tav::unloadForms();
}

// F6 of the tools with a book list opens where the user keeps books: the
// folder of the listed books, else the documents folder, else the home folder;
// never the program folder the tool runs from.
TEST(ToolScreens, BookPickersOpenWhereTheBooksAre)
{
    ToolInstallation inst;
    const QString home = inst.dir.path() + QStringLiteral("/home");
    QDir().mkpath(home);
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    const QString listed = inst.book(QStringLiteral("売上.xls"), {QStringLiteral("1月")});
    const struct {
        const char *what;
        void (*start)();
        QString form;
        bool documents;
        bool booksListed;
        QString folder;
    } cases[] = {
        {"TAVYS01, no documents folder", SP_MainTAVYS01, QStringLiteral("FRM_TAVYS011"), false, false, home},
        {"TAVYS02, documents folder", SP_MainTAVYS02, QStringLiteral("FRM_TAVYS021"), true, false, home + QStringLiteral("/Documents")},
        {"TAVYS04, documents folder", SP_MainTAVYS04, QStringLiteral("FRM_TAVYS041"), true, false, home + QStringLiteral("/Documents")},
        {"TAVYS02, books listed", SP_MainTAVYS02, QStringLiteral("FRM_TAVYS021"), true, true, inst.dir.path() + QLatin1Char('/')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(home).removeRecursively();
        QDir().mkpath(home + (c.documents ? QStringLiteral("/Documents") : QString()));
        for (const QString &code : {QStringLiteral("TAVYS01"), QStringLiteral("TAVYS02"), QStringLiteral("TAVYS04")})
            QFile::remove(toolSettingsPath(code));
        if (c.booksListed)
            ASSERT_TRUE(SP_WritePrintBooksSettings({QStringLiteral("3"), {listed}}));
        c.start();
        QWidget *screen = shownScreen(c.form);
        ASSERT_NE(screen, nullptr);
        filedialog::Recorder dialogs;
        screen->findChild<QPushButton *>(QStringLiteral("cmdF6"))->click();
        ASSERT_EQ(dialogs.requests.size(), 1);
        EXPECT_EQ(QDir::cleanPath(dialogs.requests[0].initDir).toStdString(), QDir::cleanPath(c.folder).toStdString());
        tav::unloadForms();
    }
    qputenv("HOME", oldHome);
}

// TAVYS02 on a machine without a printer prints into PDF files the user
// names in the save dialog of every report, one per book, and says where
// they are; a cancelled dialog prints nothing and keeps the screen.
TEST(ToolScreens, PrintToolWithoutAPrinterAsksForThePdfAndSaysWhereItWent)
{
    ToolInstallation inst;
    printing::printers::setInstalledSource([] { return QStringList(); });
    ASSERT_TRUE(printing::printers::setCurrentByName(printing::printers::pdfPrinterName()));
    const QString a = inst.book(QStringLiteral("A.xls"), {QStringLiteral("春")});
    const QString b = inst.book(QStringLiteral("B.xls"), {QStringLiteral("夏")});
    ASSERT_TRUE(SP_WritePrintBooksSettings({QStringLiteral("3"), {a, b}}));
    const QString out = inst.dir.path() + QStringLiteral("/out");
    QDir().mkpath(out);

    SP_MainTAVYS02();
    QWidget *screen = shownScreen(QStringLiteral("FRM_TAVYS021"));
    ASSERT_NE(screen, nullptr);
    {
        filedialog::Recorder dialogs; // cancelled
        msgbox::Recorder box;
        screen->findChild<QPushButton *>(QStringLiteral("cmdF12"))->click();
        ASSERT_EQ(dialogs.requests.size(), 1);
        EXPECT_TRUE(dialogs.requests[0].save);
        EXPECT_TRUE(dialogs.requests[0].fileName.startsWith(QStringLiteral("連続印刷_")));
        EXPECT_TRUE(box.shown.isEmpty());
        EXPECT_TRUE(screen->isVisible());
        EXPECT_TRUE(QDir(out).isEmpty());
    }
    filedialog::Recorder dialogs;
    dialogs.answers << out + QStringLiteral("/春夏");
    msgbox::Recorder box;
    tavtest::endMessage([&] { screen->findChild<QPushButton *>(QStringLiteral("cmdF12"))->click(); });
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/春夏_A.pdf")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/春夏_B.pdf")));
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(box.lastText().toStdString(),
              (QStringLiteral("次のフォルダにPDFファイルを作成しました。\r") + out + QStringLiteral("/\r春夏_B.pdf\r春夏_A.pdf")).toStdString());
    printing::printers::setInstalledSource({});
    tav::unloadForms();
}

// The progress bar of TAVYS04 is full when it says the page setup is done.
TEST(ToolScreens, PageSetupToolEndsWithAFullProgressBar)
{
    ToolInstallation inst;
    const QString a = inst.book(QStringLiteral("A.xls"), {QStringLiteral("一")});
    const QString b = inst.book(QStringLiteral("B.xls"), {QStringLiteral("二")});
    const QString c = inst.book(QStringLiteral("C.xls"), {QStringLiteral("三")});
    PageSetupToolSettingsRecord r;
    r.GroupFlags = {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    r.BookPaths = {a, b, c};
    ASSERT_TRUE(SP_WritePageSetupToolSettings(r));
    setPageSetupScreenRunner([](FRM_TAVYS042 &) { return true; });
    SP_MainTAVYS04();
    QWidget *screen = shownScreen(QStringLiteral("FRM_TAVYS041"));
    ASSERT_NE(screen, nullptr);
    QString barAtEnd;
    msgbox::Recorder box;
    box.answer = [&](const msgbox::Shown &m) {
        const Frm_excelRun *w = SP_ProgressWindow();
        if (m.text == QStringLiteral("ページ設定は完了しました"))
            barAtEnd = QStringLiteral("%1% %2 %3").arg(w->proBAR->value()).arg(w->lblKen1->text()).arg(w->proBAR->isVisible() ? "shown" : "hidden");
        return msgbox::Answer::Ok;
    };
    tavtest::endMessage([&] { screen->findChild<QPushButton *>(QStringLiteral("cmdF12"))->click(); });
    EXPECT_EQ(barAtEnd.toStdString(), "100% 3/3 shown");
    setPageSetupScreenRunner({});
    tav::unloadForms();
}

TEST(ToolScreens, PageSetupScreenCarriesEveryValueBackAndForth)
{
    FRM_TAVYS042 dlg;
    QList<QVariant> v;
    for (int i = 0; i < PageSetupValueCount; ++i)
        v << QVariant();
    auto at = [&](const char *n) -> QVariant & { return v[int(pageSetupProperties().indexOf(QLatin1String(n)))]; };
    at("Orientation") = 2;
    at("PaperSize") = 8;
    at("Zoom") = 80;
    at("LeftMargin") = 72.0;
    at("RightHeader") = QStringLiteral("&P/&N");
    at("PrintTitleRows") = QStringLiteral("$1:$2");
    at("PrintGridlines") = true;
    at("FirstPageNumber") = -4105;
    dlg.setValues(v);
    EXPECT_TRUE(dlg.optLandscape->isChecked());
    EXPECT_DOUBLE_EQ(dlg.spnMargin[0]->value(), 2.54);
    const QList<QVariant> back = dlg.values();
    auto got = [&](const char *n) { return back[int(pageSetupProperties().indexOf(QLatin1String(n)))]; };
    EXPECT_EQ(got("Orientation").toInt(), 2);
    EXPECT_EQ(got("PaperSize").toInt(), 8);
    EXPECT_EQ(got("Zoom").toInt(), 80);
    EXPECT_NEAR(got("LeftMargin").toDouble(), 72.0, 0.2);
    EXPECT_EQ(got("RightHeader").toString(), QStringLiteral("&P/&N"));
    EXPECT_EQ(got("PrintTitleRows").toString(), QStringLiteral("$1:$2"));
    EXPECT_TRUE(got("PrintGridlines").toBool());
    EXPECT_EQ(got("FirstPageNumber").toInt(), -4105);

    // Print quality, draft and black-and-white: what the book has comes back
    // unchanged, also a quality the list does not offer; a choice replaces it.
    struct Quality {
        QVariant given;
        const char *shown;
        int choose; // the item then chosen, -1 for none
        QVariant back;
    };
    const QList<Quality> qualities = {
        {QVariantList{300, 300}, "300 dpi", -1, QVariantList{300, 300}},
        {QVariantList{600, 1200}, "600 dpi", -1, QVariantList{600, 1200}},
        {QVariantList{360, 360}, "360 dpi", -1, QVariantList{360, 360}},
        {QVariantList{600, 1200}, "600 dpi", 2, QVariantList{150, 150}},
    };
    for (const Quality &q : qualities) {
        FRM_TAVYS042 d;
        at("PrintQuality") = q.given;
        at("Draft") = true;
        at("BlackAndWhite") = true;
        d.setValues(v);
        EXPECT_EQ(d.cmbQuality->currentText().toStdString(), q.shown);
        EXPECT_TRUE(d.chkDraft->isChecked());
        EXPECT_TRUE(d.chkBlackWhite->isChecked());
        if (q.choose >= 0)
            d.cmbQuality->setCurrentIndex(q.choose);
        const QList<QVariant> out = d.values();
        auto value = [&](const char *n) { return out[int(pageSetupProperties().indexOf(QLatin1String(n)))]; };
        EXPECT_EQ(value("PrintQuality"), q.back) << q.shown;
        EXPECT_EQ(value("Draft"), QVariant(true));
        EXPECT_EQ(value("BlackAndWhite"), QVariant(true));
    }
    FRM_TAVYS042 plain;
    at("Draft") = false;
    at("BlackAndWhite") = false;
    plain.setValues(v);
    EXPECT_FALSE(plain.chkDraft->isChecked());
    EXPECT_FALSE(plain.chkBlackWhite->isChecked());
}

// OK on the page setup screen without an edit leaves every value as it came,
// also a paper or zoom its lists lack and margins that are no whole number of
// hundredths of a centimetre; what the user changes is taken.
TEST(ToolScreens, PageSetupScreenLeavesWhatTheUserDidNotEdit)
{
    auto at = [](const char *n) { return int(pageSetupProperties().indexOf(QLatin1String(n))); };
    QList<QVariant> v;
    for (int i = 0; i < PageSetupValueCount; ++i)
        v << QVariant();
    v[at("PaperSize")] = 70;
    v[at("Zoom")] = 5;
    v[at("LeftMargin")] = 54.0;
    v[at("RightMargin")] = 21.6;
    v[at("TopMargin")] = 56.7;
    v[at("BottomMargin")] = 56.69;
    v[at("HeaderMargin")] = 21.6;
    v[at("FooterMargin")] = 13.0;
    v[at("Orientation")] = 1;
    v[at("PrintQuality")] = QVariantList{600, 600};
    v[at("FirstPageNumber")] = -4105;
    const struct {
        const char *what;
        int paper;
        QVariant zoom;
        const char *paperShown;
        int zoomShown;
    } cases[] = {
        {"a paper of its own number", 90, 5, "その他の用紙 (90)", 5},
        {"a small paper of the list", 70, 9, "A6", 9},
        {"a size of its own", 256, 400, "ユーザー設定のサイズ", 400},
        {"a listed paper, zoom not set", 8, QVariant(), "A3", 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        v[at("PaperSize")] = c.paper;
        v[at("Zoom")] = c.zoom;
        FRM_TAVYS042 d;
        d.setValues(v);
        d.setValues(v); // shown again: no second extra entry
        EXPECT_EQ(d.cmbPaper->currentText().toStdString(), c.paperShown);
        EXPECT_EQ(d.cmbPaper->count(), paperSizes().size() + (paperSizeOf(c.paper) ? 0 : 1));
        EXPECT_EQ(d.spnZoom->value(), c.zoomShown);
        EXPECT_EQ(d.values(), v);
    }

    FRM_TAVYS042 d;
    v[at("PaperSize")] = 70;
    v[at("Zoom")] = 5;
    d.setValues(v);
    d.cmbPaper->setCurrentIndex(1); // A3
    d.spnZoom->setValue(50);
    d.spnMargin[0]->setValue(2.0);
    QList<QVariant> want = v;
    want[at("PaperSize")] = 8;
    want[at("Zoom")] = 50;
    want[at("LeftMargin")] = 56.69;
    EXPECT_EQ(d.values(), want);

    // Through the tool on the books: the stored page setup, confirmed as shown.
    // A zoom no book can hold is refused there, as on the office, and the
    // books keep their own.
    ToolInstallation inst;
    const QString a = inst.book(QStringLiteral("A.xls"), {QStringLiteral("一"), QStringLiteral("二")});
    msgbox::Recorder box;
    runPageSetupToolAsShown({a}, v, {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")});
    auto book = createMemoryApplication()->open(a);
    for (int i = 1; i <= book->sheetCount(); ++i)
        for (const char *n : {"PaperSize", "Zoom", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin", "HeaderMargin",
                              "FooterMargin"})
            EXPECT_EQ(book->sheet(i)->pageSetup(QLatin1String(n)), QLatin1String(n) == QLatin1String("Zoom") ? QVariant(100) : v[at(n)])
                << n;
    EXPECT_EQ(SP_ReadPageSetupToolSettings()->PageSetupValues.value(at("RightMargin")), QVariant(21.6));
}

// The same on the office: the stored page setup confirmed as shown reaches a
// real book exactly, read back from the saved file.
TEST(ToolsOnTheOffice, PageSetupConfirmedAsShownReachesTheBooksExactly)
{
    ToolInstallation inst(true);
    msgbox::Recorder box;
    const QString a = inst.book(QStringLiteral("A.xls"), {QStringLiteral("一")});
    auto at = [](const char *n) { return int(pageSetupProperties().indexOf(QLatin1String(n))); };
    QList<QVariant> v;
    for (int i = 0; i < PageSetupValueCount; ++i)
        v << QVariant();
    v[at("PaperSize")] = 8;
    v[at("Zoom")] = 85;
    v[at("Orientation")] = 1;
    v[at("LeftMargin")] = 54.0;
    v[at("RightMargin")] = 21.6;
    v[at("TopMargin")] = 64.8;
    v[at("BottomMargin")] = 43.2;
    v[at("HeaderMargin")] = 21.6;
    v[at("FooterMargin")] = 14.4;
    runPageSetupToolAsShown({a}, v, {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")});
    EXPECT_EQ(box.lastText(), QStringLiteral("ページ設定は完了しました"));
    const QJsonArray setups = tavtest::readXlsPrintSetups(a);
    ASSERT_EQ(setups.size(), 1);
    const QJsonObject s = setups[0].toObject();
    EXPECT_EQ(QStringLiteral("%1 %2 %3 %4 %5 %6")
                  .arg(s.value(QLatin1String("paper")).toInt())
                  .arg(s.value(QLatin1String("zoom")).toInt())
                  .arg(s.value(QLatin1String("left")).toDouble(), 0, 'f', 6)
                  .arg(s.value(QLatin1String("right")).toDouble(), 0, 'f', 6)
                  .arg(s.value(QLatin1String("top")).toDouble(), 0, 'f', 6)
                  .arg(s.value(QLatin1String("bottom")).toDouble(), 0, 'f', 6)
                  .toStdString(),
              "8 85 0.750000 0.300000 0.900000 0.600000");
    const auto stored = SP_ReadPageSetupToolSettings();
    ASSERT_TRUE(stored);
    for (const char *n : {"PaperSize", "Zoom", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin", "HeaderMargin", "FooterMargin"})
        EXPECT_EQ(stored->PageSetupValues.value(at(n)).toDouble(), v[at(n)].toDouble()) << n;
}

namespace {
// What the tools made of real books on the office, read back independently.
struct OfficeToolsSeen {
    QStringList combinedSheets;
    QString indexRow;
    RunEnd indexEnd = RunEnd::Done;
    QString indexLink;
    QString pdfText;
    QStringList messages;
};

OfficeToolsSeen runToolsOnTheOffice()
{
    OfficeToolsSeen seen;
    ToolInstallation inst(true);
    msgbox::Recorder box; // a box would only mean an unexpected failure; it must not wait for a person
    const QString a = inst.book(QStringLiteral("1月.xls"), {QStringLiteral("A支店"), QStringLiteral("計")});
    const QString b = inst.book(QStringLiteral("2月.xls"), {QStringLiteral("A支店")});
    CombineRun run;
    run.outputName = inst.dir.path() + QStringLiteral("/年間");
    run.exclusion1 = QStringLiteral("計");
    run.mode = QStringLiteral("1");
    run.books = {a, b};
    const CombineResult r = CombineBookSheets(*inst.app, run);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,xlrd; b=xlrd.open_workbook(sys.argv[1]); print('|'.join(b.sheet_names())); "
                            "s=b.sheet_by_index(0); print(s.cell_value(3,0)+'|'+s.cell_value(3,2))"),
             r.bookPath});
    p.waitForFinished(30000);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    seen.combinedSheets = lines.value(0).split(QLatin1Char('|'));
    seen.indexRow = lines.value(1);
    seen.indexEnd = AddSheetIndex(*inst.app, b).end;
    auto indexed = inst.app->open(b);
    seen.indexLink = indexed->sheet(1)->hyperlink(QStringLiteral("A3"));
    indexed->close();
    const QString pdf = inst.dir.path() + QStringLiteral("/out.pdf");
    PrintBooks(*inst.app, {b}, 2, pdf);
    seen.pdfText = pdfText(pdf);
    for (const auto &m : box.shown)
        seen.messages << m.text;
    return seen;
}
} // namespace

TEST(ToolsOnTheOffice, IndexCombineAndPrintWithRealBooks)
{
    OfficeToolsSeen seen;
    try {
        seen = runToolsOnTheOffice();
    } catch (const Error &e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(seen.combinedSheets, (QStringList{QStringLiteral("シート一覧"), QStringLiteral("A支店"), QStringLiteral("A支店_2")}));
    EXPECT_EQ(seen.indexRow, QStringLiteral("A支店_2|A支店"));
    EXPECT_EQ(seen.indexEnd, RunEnd::Done);
    EXPECT_EQ(seen.indexLink, QStringLiteral("'A支店'!A1"));
    EXPECT_TRUE(seen.pdfText.contains(QStringLiteral("2月.xls"))) << seen.pdfText.toStdString();
    EXPECT_TRUE(seen.pdfText.contains(QStringLiteral("シート一覧")));
    EXPECT_TRUE(seen.messages.isEmpty()) << seen.messages.join('\n').toStdString();
}

// On the office: an output that an office of this computer holds open (a
// user's own Calc) is refused before anything is written, naming who holds
// it, and stays with its lock; once it is closed, the combined book takes its
// place, through the link the shop named as the output: the link stays, the
// book it leads to is the combined one (read back independently) with the
// old book's mode, and nothing else is left in the folder.
TEST(ToolsOnTheOffice, TheCombinedBookTakesTheOutputsPlaceOnlyWhenNoOfficeHoldsIt)
{
    ToolInstallation inst(true);
    const QString a = inst.book(QStringLiteral("1月.xls"), {QStringLiteral("A支店")});
    const QString b = inst.book(QStringLiteral("2月.xls"), {QStringLiteral("B支店")});
    const QString out = inst.dir.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    const QString mine = inst.book(QStringLiteral("out/mine.xls"), {QStringLiteral("私の")});
    ASSERT_TRUE(QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString link = inst.dir.path() + QStringLiteral("/年間.xls");
    ASSERT_TRUE(QFile::link(mine, link));
    const QByteArray old = tavtest::readAll(mine);

    QProcess user;
    user.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString profile = inst.dir.path() + QStringLiteral("/users-office");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), inst.dir.path()); // its temporary files are the test's
    user.setProcessEnvironment(env);
    user.start(ExcelAppPath(QStringLiteral("EXCEL.EXE")),
               {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                QStringLiteral("-env:UserInstallation=") + QString::fromUtf8(QUrl::fromLocalFile(profile).toEncoded()), mine});
    for (int i = 0; i < 600 && !QFileInfo::exists(bookLockFile(mine)); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(QFileInfo::exists(bookLockFile(mine)));
    const QMap<QString, QByteArray> before = folderContents(out);
    CombineRun run;
    run.outputName = link;
    run.mode = QStringLiteral("1");
    run.books = {a, b};
    {
        msgbox::Recorder box;
        EXPECT_EQ(CombineBookSheets(*inst.app, run).end, RunEnd::BookNotOpened);
        const struct passwd *account = ::getpwuid(::geteuid());
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(box.lastText(), QStringLiteral("ファイルをコピーできません: ") + link +
                                      QStringLiteral("\rファイルが他のプログラムで使用中です(") + QSysInfo::machineHostName() +
                                      QStringLiteral(" で ") + QString::fromLocal8Bit(account->pw_name) +
                                      QStringLiteral(" が開いています)"));
        EXPECT_EQ(folderContents(out), before);
        EXPECT_EQ(tavtest::readAll(mine), old);
    }
    // The user's office killed: its pipes, which it leaves, go too.
    QList<qint64> userOffice;
    for (pid_t pid : processesWith(profile))
        userOffice << pid;
    const QStringList pipes = officePipesOf(userOffice);
    for (qint64 pid : userOffice)
        ::kill(pid_t(pid), SIGKILL);
    user.waitForFinished();
    for (int i = 0; i < 50 && !processesWith(profile).isEmpty(); ++i)
        QThread::msleep(100);
    for (const QString &pipe : pipes)
        QFile::remove(pipe);
    QFile::remove(bookLockFile(mine));

    msgbox::Recorder box;
    const CombineResult r = CombineBookSheets(*inst.app, run);
    EXPECT_EQ(r.end, RunEnd::Done);
    EXPECT_TRUE(box.shown.isEmpty()) << box.lastText().toStdString();
    EXPECT_EQ(r.bookPath, link);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), mine);
    QJsonArray sheets;
    for (const QString &name : {QStringLiteral("シート一覧"), QStringLiteral("A支店"), QStringLiteral("B支店")})
        sheets.append(name);
    EXPECT_EQ(tavtest::readXlsBook(mine).value(QStringLiteral("sheets")).toArray(), sheets);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode_t(0640));
    EXPECT_EQ(folderContents(out).keys(), QStringList{QStringLiteral("mine.xls")});
}

// A disk with no room left for a save (no byte, or too few files): the
// page-setup tool names at its end each book it could not save and why, and
// says nothing is done for them; the index and the combine tools say so at
// once and show no book. Every book stays as it was.
TEST(ToolsOnTheOffice, BooksThatCannotBeSavedOnAFullDiskAreNamedWithWhy)
{
    tinydisk::runInOwnMountNamespace(QStringLiteral("ToolsOnAFullDisk.DISABLED_Run"));
}

TEST(ToolsOnAFullDisk, DISABLED_Run)
{
    if (!tinydisk::inOwnMountNamespace())
        GTEST_SKIP() << "runs in a mount namespace of its own";
    ToolInstallation inst(true);
    const QString full = QStringLiteral("\r保存先のディスクに空きがありません");
    const QString cannot = QStringLiteral("ブックを保存できません: ");
    const QString small = inst.book(QStringLiteral("小.xls"), {QStringLiteral("一"), QStringLiteral("二")});
    struct Case {
        const char *what;
        int filesLeft; // -1: no byte left instead
    };
    for (const Case &c : {Case{"no byte left", -1}, Case{"3 files left", 3}}) {
        SCOPED_TRACE(c.what);
        tinydisk::TinyDisk disk(c.filesLeft < 0 ? QStringLiteral("512k") : QStringLiteral("16m"), c.filesLeft < 0 ? 0 : 64);
        ASSERT_TRUE(disk.mounted);
        const QStringList books = {disk.path + QStringLiteral("/売上.xls"), disk.path + QStringLiteral("/在庫.xls")};
        QHash<QString, QByteArray> before;
        for (const QString &b : books) {
            ASSERT_TRUE(QFile::copy(small, b));
            before.insert(b, tavtest::readAll(b));
        }
        if (c.filesLeft < 0)
            disk.fillUpTo(0);
        else
            disk.useUpFilesBut(c.filesLeft);

        msgbox::Recorder box;
        PageSetupRun run;
        run.books = books;
        run.groups = {false, false, true, false};
        const PageSetupResult r = ApplyPageSetupToBooks(*inst.app, run, [](QList<QVariant> &v) {
            v[int(pageSetupProperties().indexOf(QStringLiteral("CenterHeader")))] = QStringLiteral("&A");
            return true;
        });
        EXPECT_EQ(r.end, RunEnd::Done);
        const QStringList why = {cannot + books[0] + full, cannot + books[1] + full};
        EXPECT_EQ(r.unsaved, why);
        EXPECT_EQ(shownTexts(box), QStringList{pageSetupUnsavedMessage(why)});
        EXPECT_FALSE(shownTexts(box).join(QString()).contains(QStringLiteral("完了")));
        box.shown.clear();
        EXPECT_EQ(AddSheetIndex(*inst.app, books[0]).end, RunEnd::NotSaved);
        EXPECT_EQ(shownTexts(box), QStringList{why[0]});
        for (const QString &b : books)
            EXPECT_EQ(tavtest::readAll(b), before.value(b)) << b.toStdString();
    }

    // No room for the copy of the first book: the message says why, and
    // nothing is left on the disk.
    {
        tinydisk::TinyDisk disk(QStringLiteral("512k"));
        ASSERT_TRUE(disk.mounted);
        disk.fillUpTo(0);
        msgbox::Recorder box;
        CombineRun combine;
        combine.outputName = disk.path + QStringLiteral("/まとめ");
        combine.mode = QStringLiteral("1");
        combine.books = {small};
        EXPECT_EQ(CombineBookSheets(*inst.app, combine).end, RunEnd::BookNotOpened);
        EXPECT_EQ(shownTexts(box).join('\n').toStdString(),
                  (QStringLiteral("ファイルをコピーできません: ") + combine.outputName + QStringLiteral(".xls(ディスクに空きがありません)"))
                      .toStdString());
        disk.unfill();
        EXPECT_EQ(QDir(disk.path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    }

    // Room for a copy of the first book, not for the books combined: a new
    // output is not made, and the shop's book of that name stays as it was.
    auto big = inst.app->add();
    Table rows;
    for (int i = 0; i < 4000; ++i)
        rows << QVariantList{QStringLiteral("顧客%1").arg(i), i, i * 1.5};
    big->activeSheet()->setValues(QStringLiteral("A1:C4000"), rows);
    const QString bigBook = inst.dir.filePath(QStringLiteral("大.xls"));
    big->saveAs(bigBook, FileFormat::Excel97);
    big->close();
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "the shop's book" : "a new book");
        tinydisk::TinyDisk disk(QStringLiteral("1m"));
        ASSERT_TRUE(disk.mounted);
        const QString output = disk.path + (existing ? QStringLiteral("/mine.xls") : QStringLiteral("/まとめ.xls"));
        if (existing)
            ASSERT_TRUE(QFile::copy(small, output));
        const QByteArray before = tavtest::readAll(output);
        disk.fillUpTo(QFileInfo(small).size() + 64 * 1024);
        ASSERT_LT(QStorageInfo(disk.path).bytesAvailable(), QFileInfo(bigBook).size());
        msgbox::Recorder box;
        CombineRun combine;
        combine.outputName = output;
        combine.mode = QStringLiteral("1");
        combine.books = {small, bigBook};
        const CombineResult r = CombineBookSheets(*inst.app, combine);
        EXPECT_EQ(r.end, RunEnd::NotSaved);
        EXPECT_EQ(r.bookPath, QString());
        EXPECT_EQ(shownTexts(box), QStringList{cannot + output + full});
        EXPECT_EQ(QFileInfo::exists(output), existing) << "a copy of the first book alone";
        EXPECT_EQ(tavtest::readAll(output), before);
        disk.unfill();
        EXPECT_EQ(QDir(disk.path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                  existing ? QStringList{QStringLiteral("mine.xls")} : QStringList());
    }
}
