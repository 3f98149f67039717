// Template books come from their definitions: the tools' books hold what the
// tools copy, a new installation gets them in its program folder, and the
// office writes them as 97-2003 books that it opens again.
#include "excel/templatebooks.h"
#include "excel/spreadsheet.h"

#include "common/installer.h"
#include "common/testsupport/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace excel;

// Runs template definitions through both ways of writing them and reads the results back from
// disk. The first test hands writeTemplateBooks to createInstallation as a callback and opens the
// books from the program folder that the result names, then repeats the installation with a
// callback that fails. The second calls writeTemplateBook for each tool definition on an office
// application and checks the files with the office and with a separate reader.
TEST(TemplateBooks, NewInstallationGetsEveryTemplateBook)
{
    qputenv("TAV_SPREADSHEET", "memory");
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("bin"));
    // Adds a definition with two sheets and a defined name, so that sheet order and names can be
    // checked as well as the file's presence.
    addTemplateDefinitions({{QStringLiteral("TAVYP99X"), [](Workbook &b) {
                                 b.sheet(1)->setName(QStringLiteral("元シート"));
                                 b.addSheet(QStringLiteral("抽出条件"));
                                 b.defineName(QStringLiteral("見出し"), QStringLiteral("元シート"), QStringLiteral("B2"));
                             }}});
    const installer::Result r = installer::createInstallation(dir.path() + QStringLiteral("/TAV"),
                                                              dir.path() + QStringLiteral("/bin"), {}, writeTemplateBooks);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // A new application has to load the books from their files, as it holds nothing from the
    // writing.
    auto app = createMemoryApplication();
    auto index = app->open(templateBookPath(r.layout.programFolder, QStringLiteral("TAVYS03X")));
    EXPECT_TRUE(index->sheet(QString::fromUtf8(IndexModelSheet)));
    auto setup = app->open(templateBookPath(r.layout.programFolder, QStringLiteral("TAVYS04X")));
    EXPECT_EQ(setup->activeSheet()->pageSetup(QStringLiteral("PaperSize")).toInt(), 9);
    auto writer = app->open(templateBookPath(r.layout.programFolder, QStringLiteral("TAVYP99X")));
    EXPECT_EQ(writer->sheetNames(), (QStringList{QStringLiteral("元シート"), QStringLiteral("抽出条件")}));
    // B2 is row 2, column 2 and a single cell, one row by one column, hence {2, 2, 1, 1}.
    EXPECT_EQ(writer->namedRange(QStringLiteral("見出し"))->range, (CellRange{2, 2, 1, 1}));

    // A writer that fails stops the installation before its location file.
    QDir(dir.path()).mkpath(QStringLiteral("bin2"));
    // Separate TAV2 and bin2 folders keep the first installation's files out of these checks. The
    // callback reports failure by returning false and its reason through the pointer, and that
    // text must reach the result's message.
    const installer::Result failed = installer::createInstallation(
        dir.path() + QStringLiteral("/TAV2"), dir.path() + QStringLiteral("/bin2"), {},
        [](const QString &, QString *e) {
            *e = QStringLiteral("書けません");
            return false;
        });
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.message.contains(QStringLiteral("書けません")));
    EXPECT_FALSE(QFile::exists(failed.layout.locationFile));
    qunsetenv("TAV_SPREADSHEET");
}

TEST(TemplateBooks, OfficeWritesToolTemplatesAs97BooksItOpensAgain)
{
    QTemporaryDir dir;
    auto app = createOfficeApplication();
    for (const TemplateDefinition &d : templateDefinitions())
        if (d.program.startsWith(QLatin1String("TAVYS")))
            writeTemplateBook(*app, d, dir.path());
    const QString index = templateBookPath(dir.path(), QStringLiteral("TAVYS03X"));
    EXPECT_TRUE(tavtest::readAll(index).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))); // compound file
    QProcess p;
    // With -c, sys.argv[0] is "-c" itself, so the book's path arrives as sys.argv[1].
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import sys,xlrd; print(xlrd.open_workbook(sys.argv[1]).sheet_names()[0])"),
             index});
    p.waitForFinished(30000);
    // Index 0 makes this a check of order too: the model sheet must come first. trimmed() drops
    // the newline that print adds.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QString::fromUtf8(IndexModelSheet));
    auto book = app->open(index);
    EXPECT_TRUE(book->sheet(QString::fromUtf8(IndexModelSheet)));
    auto setup = app->open(templateBookPath(dir.path(), QStringLiteral("TAVYS04X")));
    EXPECT_EQ(setup->activeSheet()->name(), QStringLiteral("ページ設定"));
}
