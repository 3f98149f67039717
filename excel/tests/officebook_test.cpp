// The real office behind the interface: books written through it read back
// with an independent reader (python3-xlrd), user books of the usual formats
// open and give CP932 CSV, and the office never outlives its owner.
#include "excel/officeprocess.h"
#include "excel/presence.h"
#include "excel/savedbook.h"
#include "excel/spreadsheet.h"

#include "common/files.h"
#include "common/msgbox.h"

#include "common/testsupport/testsupport.h"
#include "common/testsupport/xlsreadback.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QUrl>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace excel;

namespace {

// What xlrd reads from a .xls: sheet names, the cells of every sheet, the names.
QJsonObject readXls(const QString &path)
{
    static const char *script = R"(
import json, sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
out = {"sheets": [], "cells": {}, "names": {}}
for s in b.sheets():
    out["sheets"].append(s.name)
    out["cells"][s.name] = [[c.value for c in s.row(r)] for r in range(s.nrows)]
for n in b.name_obj_list:
    if n.scope != -1:
        continue
    sh, r0, r1, c0, c1 = n.area2d()
    out["names"][n.name] = [sh.name, r0, c0]
print(json.dumps(out))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    p.waitForFinished(30000);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out).object();
}

bool groupAlive(pid_t pgid) { return ::kill(-pgid, 0) == 0; }

QList<pid_t> registeredGroups(const QString &folder)
{
    QList<pid_t> groups;
    QDir base(folder);
    for (const QString &sub : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray text = tavtest::readAll(base.filePath(sub) + QStringLiteral("/tav-instance"));
        if (!text.isEmpty())
            groups << pid_t(text.split(' ').value(0).toInt());
    }
    return groups;
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

TEST(OfficeBook, WrittenBookReadsBackWithValuesNamesSheetsAndChart)
{
    QTemporaryDir dir;
    auto app = createOfficeApplication();
    auto model = app->add();
    model->activeSheet()->setName(QStringLiteral("シート一覧"));
    model->activeSheet()->setValue(1, 1, QStringLiteral("見出し"));

    auto book = app->add();
    auto s = book->activeSheet();
    s->setName(QStringLiteral("売上 1月"));
    s->setValues(QStringLiteral("A1:C4"), {{QStringLiteral("日付"), QStringLiteral("件数"), QStringLiteral("金額")},
                                           {QStringLiteral("1日"), 3, QStringLiteral("1200")},
                                           {QStringLiteral("2日"), 5.5, 2000},
                                           {QStringLiteral("合計"), QStringLiteral("=SUM(B2:B3)"), QString()}});
    s->setNumberFormat(QStringLiteral("D1"), QStringLiteral("@"));
    s->setValue(QStringLiteral("D1"), QStringLiteral("0012"));
    book->defineName(QStringLiteral("タイトル"), s->name(), QStringLiteral("E1"));
    s->setValue(QStringLiteral("タイトル"), QStringLiteral("月報"));
    s->setFontSize(QStringLiteral("E1"), 14);
    s->setInteriorColorIndex(QStringLiteral("A4:C4"), 34);
    s->setFontColorIndex(QStringLiteral("A4:C4"), 5);
    s->setPageSetup(QStringLiteral("LeftHeader"), QStringLiteral("&F"));
    s->setPageSetup(QStringLiteral("RightHeader"), QStringLiteral("&P/&N"));
    s->setPageSetup(QStringLiteral("Orientation"), 2);
    s->setPageSetup(QStringLiteral("TopMargin"), 72);
    auto chart = s->addChart(QStringLiteral("グラフ 1"), QStringLiteral("F2:K12"), QStringLiteral("A2:C3"), chart_type::Line);
    chart->setSeriesValues(1, QStringLiteral("='売上 1月'!R2C3:R3C3"));
    chart->setSeriesXValues(1, QStringLiteral("='売上 1月'!R2C1:R3C1"));
    chart->setMajorGridlines(ValueAxis, true);
    chart->setType(chart_type::ColumnClustered);

    auto index = model->sheet(1)->copyBefore(*book->sheet(1));
    index->addHyperlink(QStringLiteral("A3"), QStringLiteral("'売上 1月'!A1"), QStringLiteral("'売上 1月"));
    auto again = book->sheet(2)->copyAfter(*book->sheet(2));
    EXPECT_EQ(again->name(), QStringLiteral("売上 1月_2"));

    // Formulas written as in Excel, arguments apart by commas (a comma in a text stays).
    s->setValues(QStringLiteral("G1:I1"), {{QStringLiteral("=IF(B3<>0,C3/B3,)"), QStringLiteral("=IF(B9<>0,C3/B9,)"),
                                            QStringLiteral("=IF(A1=\"日,付\",1,2)")}});

    // What the office itself reports back before saving.
    EXPECT_EQ(s->values(QStringLiteral("G1:I1")), (Table{{2000 / 5.5, 0.0, 2.0}}));
    EXPECT_EQ(s->value(QStringLiteral("B4")).toDouble(), 8.5);
    EXPECT_EQ(s->value(QStringLiteral("D1")).toString(), QStringLiteral("0012"));
    EXPECT_EQ(s->fontSize(QStringLiteral("E1")), 14);
    EXPECT_EQ(s->interiorColorIndex(QStringLiteral("B4")), 20); // 34 has the same colour as 20
    EXPECT_EQ(s->fontColorIndex(QStringLiteral("B4")), 5);
    EXPECT_EQ(s->fontColorIndex(QStringLiteral("B3")), 0);
    EXPECT_EQ(s->pageSetup(QStringLiteral("LeftHeader")).toString(), QStringLiteral("&F"));
    EXPECT_EQ(s->pageSetup(QStringLiteral("RightHeader")).toString(), QStringLiteral("&P/&N"));
    EXPECT_EQ(s->pageSetup(QStringLiteral("Orientation")).toInt(), 2);
    EXPECT_NEAR(s->pageSetup(QStringLiteral("TopMargin")).toDouble(), 72, 0.1);
    EXPECT_EQ(index->hyperlink(QStringLiteral("A3")), QStringLiteral("'売上 1月'!A1"));
    EXPECT_EQ(chart->type(), chart_type::ColumnClustered);
    EXPECT_EQ(chart->seriesValues(1), QStringLiteral("='売上 1月'!R2C3:R3C3"));
    EXPECT_EQ(chart->seriesXValues(1), QStringLiteral("='売上 1月'!R2C1:R3C1"));
    EXPECT_TRUE(chart->majorGridlines(ValueAxis));

    const QString xls = dir.filePath(QStringLiteral("月報.xls"));
    book->saveAs(xls, FileFormat::Excel97);
    EXPECT_EQ(book->name(), QStringLiteral("月報.xls"));

    const QJsonObject read = readXls(xls);
    EXPECT_EQ(read["sheets"].toArray(), (QJsonArray{QStringLiteral("シート一覧"), QStringLiteral("売上 1月"),
                                                     QStringLiteral("売上 1月_2")}));
    const QJsonArray cells = read["cells"].toObject()[QStringLiteral("売上 1月")].toArray();
    EXPECT_EQ(cells[0].toArray()[0].toString(), QStringLiteral("日付"));
    EXPECT_EQ(cells[1].toArray()[2].toString(), QStringLiteral("1200")); // a text stays a text
    EXPECT_EQ(cells[3].toArray()[1].toDouble(), 8.5);
    EXPECT_EQ(cells[0].toArray()[3].toString(), QStringLiteral("0012"));
    EXPECT_EQ(cells[0].toArray()[4].toString(), QStringLiteral("月報"));
    EXPECT_EQ(read["cells"].toObject()[QStringLiteral("シート一覧")].toArray()[2].toArray()[0].toString(),
              QStringLiteral("売上 1月"));
    const QJsonArray name = read["names"].toObject()[QStringLiteral("タイトル")].toArray();
    EXPECT_EQ(name.at(0).toString(), QStringLiteral("売上 1月"));
    EXPECT_EQ(name.at(1).toInt(), 0);
    EXPECT_EQ(name.at(2).toInt(), 4);

    // The saved book opens again with its chart and names.
    auto reopened = createOfficeApplication();
    auto back = reopened->open(xls);
    EXPECT_EQ(back->namedRange(QStringLiteral("タイトル"))->range, (CellRange{1, 5, 1, 1}));
    EXPECT_EQ(back->namedRange(QStringLiteral("タイトル"))->sheet, QStringLiteral("売上 1月"));
    EXPECT_EQ(back->sheet(QStringLiteral("売上 1月"))->chartNames().size(), 1);
}

// Each cell keeps the type the writer gave it in the saved book, whatever it
// looks like and whatever number formats the block carries: member numbers,
// codes and padded counts stay texts, numbers stay numbers, "=" texts become
// formulas.
TEST(OfficeBook, CellsKeepTheTypeTheyWereGivenInTheSavedBook)
{
    QTemporaryDir dir;
    auto app = createOfficeApplication();
    auto book = app->add();
    auto s = book->activeSheet();
    s->setName(QStringLiteral("名簿"));
    // A mixed block under one format, and a text-format block given a number.
    s->setNumberFormat(QStringLiteral("A2:H3"), QStringLiteral("#,##0"));
    s->setNumberFormat(QStringLiteral("H3"), QStringLiteral("@"));
    s->setValues(QStringLiteral("A2:H3"),
                 {{QStringLiteral("0000001"), QStringLiteral("555"), QStringLiteral("   12"), QStringLiteral("1,234"),
                   QStringLiteral("1500"), 1500, 2.5, QStringLiteral("=F2*2")},
                  {QStringLiteral("0000002"), QStringLiteral("151"), typedValue(QStringLiteral("   12")),
                   typedValue(QStringLiteral("1,234")), typedValue(QStringLiteral("-7.25")), qint64(0), QString(), 42}});
    const QString xls = dir.filePath(QStringLiteral("名簿.xls"));
    book->saveAs(xls, FileFormat::Excel97);

    const QJsonArray rows = tavtest::xlsRows(tavtest::readXlsBook(xls), QStringLiteral("名簿"));
    ASSERT_EQ(rows.size(), 3);
    const QJsonArray texts = rows[1].toArray(), numbers = rows[2].toArray();
    const QJsonArray expectedTexts = {QStringLiteral("0000001"), QStringLiteral("555"), QStringLiteral("   12"),
                                      QStringLiteral("1,234"), QStringLiteral("1500"), 1500.0, 2.5, 3000.0};
    const QJsonArray expectedNumbers = {QStringLiteral("0000002"), QStringLiteral("151"), 12.0, 1234.0, -7.25, 0.0,
                                        QStringLiteral(""), 42.0};
    EXPECT_EQ(texts, expectedTexts);
    EXPECT_EQ(numbers, expectedNumbers);
    // What the office holds before the save agrees.
    EXPECT_EQ(s->value(QStringLiteral("A2")), QVariant(QStringLiteral("0000001")));
    EXPECT_EQ(s->value(QStringLiteral("C3")), QVariant(qint64(12)));
}

// A template's charts are found by the names it gave them after the book was
// saved in the 97-2003 format and opened again (the format keeps no chart
// names), also on sheets copied from it into another book that is saved and
// opened in turn; a chart set there keeps its type and gridlines.
TEST(OfficeBook, ChartsKeepTheirNamesThroughA97BookAndSheetCopies)
{
    QTemporaryDir dir;
    const QStringList names = {QStringLiteral("グラフ 1"), QStringLiteral("右１"), QStringLiteral("右２")};
    {
        auto app = createOfficeApplication();
        auto book = app->add();
        auto s = book->activeSheet();
        s->setName(QStringLiteral("元Ｇ１"));
        s->setValues(QStringLiteral("A1:C3"), {{QStringLiteral("A"), 1, 2}, {QStringLiteral("B"), 3, 4}, {QStringLiteral("C"), 5, 6}});
        // Made in another order than their places on the sheet.
        s->addChart(names[2], QStringLiteral("F30:K40"), QStringLiteral("A1:B3"), chart_type::Pie);
        s->addChart(names[0], QStringLiteral("F2:K12"), QStringLiteral("A1:C3"), chart_type::Line);
        s->addChart(names[1], QStringLiteral("F14:K24"), QStringLiteral("A1:B3"), chart_type::Pie);
        EXPECT_THROW(s->addChart(names[1], QStringLiteral("M2:P9"), QStringLiteral("A1:B3"), chart_type::Pie), Error);
        book->saveAs(dir.filePath(QStringLiteral("TAVTEST.EXL")), FileFormat::Excel97);
        EXPECT_TRUE(book->definedNames().isEmpty()); // the names' carriers stay in the file
    }
    auto app = createOfficeApplication();
    auto model = app->open(dir.filePath(QStringLiteral("TAVTEST.EXL")));
    EXPECT_TRUE(model->definedNames().isEmpty());
    auto s = model->sheet(1);
    EXPECT_EQ(s->chartNames(), (QStringList{names[2], names[0], names[1]}));
    EXPECT_EQ(s->requiredChart(names[1])->type(), chart_type::Pie);
    EXPECT_EQ(s->requiredChart(names[2])->seriesCount(), 1);
    EXPECT_EQ(s->requiredChart(names[0])->seriesCount(), 2);

    auto out = app->add();
    auto first = s->copyBefore(*out->sheet(1));
    auto second = first->copyAfter(*first);
    for (auto sheet : {first, second})
        EXPECT_EQ(sheet->chartNames(), (QStringList{names[2], names[0], names[1]}));
    second->requiredChart(names[0])->setType(chart_type::ColumnClustered);
    second->requiredChart(names[0])->setMajorGridlines(ValueAxis, false);
    second->requiredChart(names[1])->setType(chart_type::Doughnut);
    try {
        second->requiredChart(QStringLiteral("右３"));
        ADD_FAILURE() << "a missing chart was found";
    } catch (const Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("シート「元Ｇ１_2」にグラフ「右３」がありません"));
    }
    const QString xls = dir.filePath(QStringLiteral("分析.xls"));
    out->saveAs(xls, FileFormat::Excel97);

    auto reader = createOfficeApplication();
    auto back = reader->open(xls);
    auto a = back->sheet(QStringLiteral("元Ｇ１")), b = back->sheet(QStringLiteral("元Ｇ１_2"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->chartNames(), (QStringList{names[2], names[0], names[1]}));
    EXPECT_EQ(a->requiredChart(names[0])->type(), chart_type::Line);
    EXPECT_TRUE(a->requiredChart(names[0])->majorGridlines(ValueAxis));
    EXPECT_EQ(b->requiredChart(names[0])->type(), chart_type::ColumnClustered);
    EXPECT_FALSE(b->requiredChart(names[0])->majorGridlines(ValueAxis));
    EXPECT_EQ(b->requiredChart(names[1])->type(), chart_type::Doughnut);
    EXPECT_EQ(b->requiredChart(names[2])->type(), chart_type::Pie);
}

// Charts side by side are told apart by their titles and legends, which the
// 97-2003 book keeps through a change of chart type and a save.
TEST(OfficeBook, ChartsKeepTheirTitlesAndLegendsThroughA97Book)
{
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("デシル.xls"));
    {
        auto app = createOfficeApplication();
        auto book = app->add();
        auto s = book->activeSheet();
        s->setName(QStringLiteral("デシル値"));
        s->setValues(QStringLiteral("A1:C3"), {{QString(), QStringLiteral("男性"), QStringLiteral("女性")},
                                               {QStringLiteral("デシル1"), 3, 4},
                                               {QStringLiteral("デシル2"), 5, 6}});
        auto both = s->addChart(QStringLiteral("グラフ 1"), QStringLiteral("F2:K12"), QStringLiteral("A2:C3"), chart_type::Pie);
        both->setTitle(QStringLiteral("男性・女性"));
        both->setHasLegend(true);
        both->setType(chart_type::ColumnStacked100);
        auto men = s->addChart(QStringLiteral("みぎ３"), QStringLiteral("F14:K24"), QStringLiteral("A2:B3"), chart_type::Pie);
        men->setTitle(QStringLiteral("仮"));
        men->setTitle(QStringLiteral("男性"));
        men->setHasLegend(false);
        auto bare = s->addChart(QStringLiteral("みぎ４"), QStringLiteral("F26:K36"), QStringLiteral("A2:B3"), chart_type::Pie);
        bare->setTitle(QStringLiteral("女性"));
        bare->setTitle(QString());
        bare->setHasLegend(false);
        EXPECT_EQ(both->title(), QStringLiteral("男性・女性"));
        EXPECT_TRUE(both->hasLegend());
        EXPECT_EQ(bare->title(), QString());
        book->saveAs(xls, FileFormat::Excel97);
        app->quit();
    }
    auto reader = createOfficeApplication();
    auto s = reader->open(xls)->sheet(QStringLiteral("デシル値"));
    ASSERT_TRUE(s);
    QStringList seen;
    for (const QString &name : s->chartNames()) {
        auto c = s->requiredChart(name);
        seen << name + QLatin1Char(' ') + QString::number(c->type()) + QStringLiteral(" 「") + c->title() +
                    QStringLiteral("」") + (c->hasLegend() ? QStringLiteral(" 凡例") : QString());
    }
    EXPECT_EQ(seen.join(QLatin1Char('\n')).toStdString(),
              QStringLiteral("グラフ 1 53 「男性・女性」 凡例\nみぎ３ 5 「男性」\nみぎ４ 5 「」").toStdString());
}

TEST(OfficeBook, UserBooksOfEachFormatOpenAndGiveOneSheetAsCp932Csv)
{
    QTemporaryDir dir;
    auto app = createOfficeApplication();
    auto book = app->add();
    book->activeSheet()->setName(QStringLiteral("名簿"));
    book->activeSheet()->setValues(QStringLiteral("A1:C2"),
                                   {{QStringLiteral("会員番号"), QStringLiteral("氏名"), QStringLiteral("住所")},
                                    {1234567, QStringLiteral("山田　太郎"), QStringLiteral("東京都港区①, ～1")}});
    book->addSheet(QStringLiteral("その他"))->setValue(1, 1, QStringLiteral("別"));
    const struct {
        const char *name;
        FileFormat format;
    } formats[] = {{"名簿.xls", FileFormat::Excel97}, {"名簿.xlsx", FileFormat::Xlsx}, {"名簿.ods", FileFormat::Ods}};
    for (const auto &f : formats)
        book->saveAs(dir.filePath(QString::fromUtf8(f.name)), f.format);
    book->close();

    const QByteArray expected = tavtest::sjis("会員番号,氏名,住所\r\n1234567,山田　太郎,\"東京都港区①, ～1\"\r\n");
    for (const auto &f : formats) {
        auto user = app->open(dir.filePath(QString::fromUtf8(f.name)));
        EXPECT_EQ(user->sheetNames(), (QStringList{QStringLiteral("名簿"), QStringLiteral("その他")})) << f.name;
        user->sheet(QStringLiteral("名簿"))->activate();
        const QString csv = dir.filePath(QStringLiteral("TAVV000.CSV"));
        user->saveAs(csv, FileFormat::Csv);
        QByteArray bytes = tavtest::readAll(csv);
        if (!bytes.endsWith("\r\n"))
            bytes.replace("\n", "\r\n");
        EXPECT_EQ(bytes, expected) << f.name;
        user->close();
    }

    auto bad = app->add();
    bad->activeSheet()->setValue(1, 1, QStringLiteral("한국"));
    EXPECT_THROW(bad->saveAs(dir.filePath(QStringLiteral("bad.csv")), FileFormat::Csv), Error);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bad.csv"))));
    EXPECT_THROW(app->open(dir.filePath(QStringLiteral("none.xls"))), Error);
}

TEST(OfficeBook, KilledOfficeGivesAClearErrorAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    qputenv("TMPDIR", dir.path().toUtf8());
    const QString folder = officeInstanceFolder();

    // Two at once: each its own profile and process group.
    auto one = createOfficeApplication();
    auto two = createOfficeApplication();
    const QList<pid_t> groups = registeredGroups(folder);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_NE(groups[0], groups[1]);
    one->add()->activeSheet()->setValue(1, 1, 1);
    two->add()->activeSheet()->setValue(1, 1, 2);

    for (pid_t g : groups)
        ::kill(-g, SIGKILL);
    QElapsedTimer t;
    t.start();
    try {
        one->add();
        ADD_FAILURE() << "a dead office answered";
    } catch (const Error &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("表計算ソフト"))) << e.what();
    }
    EXPECT_THROW(one->add(), Error);
    EXPECT_LT(t.elapsed(), 10000);
    two.reset();
    one.reset();
    for (pid_t g : groups)
        EXPECT_TRUE(waitUntil([&] { return !groupAlive(g); }, 5000));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // A program killed hard takes its office with it.
    QProcess holder;
    holder.start(QStringLiteral(TAV_BUILD_BIN_DIR "/tavexcel_holder"), QStringList());
    ASSERT_TRUE(holder.waitForReadyRead(60000));
    const QList<pid_t> held = registeredGroups(folder);
    ASSERT_EQ(held.size(), 1);
    EXPECT_TRUE(groupAlive(held[0]));
    EXPECT_EQ(runningInstanceCount(), 0); // a running program's office is its own
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return !groupAlive(held[0]); }, 10000));
    // Its profile is cleared by the next look.
    EXPECT_EQ(runningInstanceCount(), 0);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    qunsetenv("TMPDIR");
}

namespace {
// The registered offices of a folder: process group by owner.
QHash<pid_t, pid_t> groupsByOwner(const QString &folder)
{
    QHash<pid_t, pid_t> groups;
    QDir base(folder);
    for (const QString &sub : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QList<QByteArray> parts = tavtest::readAll(base.filePath(sub) + QStringLiteral("/tav-instance")).split(' ');
        if (parts.size() >= 2)
            groups.insert(pid_t(parts[1].toInt()), pid_t(parts[0].toInt()));
    }
    return groups;
}

pid_t parentOf(pid_t pid)
{
    const QByteArray stat = tavtest::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    return pid_t(stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(1).toInt());
}
} // namespace

// Each program's office is its own: the presence check counts and ends only an
// office whose program has ended, never one a program still works in.
TEST(OfficeBook, OnlyAnOfficeLeftBehindByAnEndedProgramIsCountedAndEnded)
{
    QTemporaryDir dir;
    qputenv("TMPDIR", dir.path().toUtf8());
    const QString folder = officeInstanceFolder();
    QProcess working, ended;
    for (QProcess *p : {&working, &ended}) {
        p->start(QStringLiteral(TAV_BUILD_BIN_DIR "/tavexcel_holder"), QStringList());
        ASSERT_TRUE(p->waitForReadyRead(60000));
    }
    const QHash<pid_t, pid_t> groups = groupsByOwner(folder);
    const pid_t workingGroup = groups.value(pid_t(working.processId()));
    const pid_t leftGroup = groups.value(pid_t(ended.processId()));
    ASSERT_GT(workingGroup, 0);
    ASSERT_GT(leftGroup, 0);
    // The program is ended hard together with the guard of its office (as a
    // kill of its whole process group does): its office stays behind.
    ::kill(parentOf(leftGroup), SIGKILL);
    ended.kill();
    ended.waitForFinished();
    QThread::msleep(300);
    ASSERT_TRUE(groupAlive(leftGroup));

    EXPECT_EQ(runningInstanceCount(), 1);
    int shown = 0;
    PresenceHooks hooks;
    hooks.runDialog = [&](Frm_excel2jyu &d) {
        ++shown;
        d.cmdF12->click(); // the preselected choice: end it and go on
    };
    hooks.wait = [] {};
    setPresenceHooks(hooks);
    msgbox::Recorder boxes;
    EXPECT_EQ(SP_CheckExcelBeforeRun(), ClosedByProgram);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !groupAlive(leftGroup); }, 10000));
    EXPECT_TRUE(groupAlive(workingGroup));
    // Only the working program's office is left: nothing to ask.
    EXPECT_EQ(runningInstanceCount(), 0);
    EXPECT_EQ(SP_CheckExcelBeforeRun(), GoOn);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(groupAlive(workingGroup));
    setPresenceHooks({});

    working.kill();
    working.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return !groupAlive(workingGroup); }, 10000));
    qunsetenv("TMPDIR");
}

// The office makes folders for every account of the computer on its first
// start (its shared extension cache): it gets the umask the user started the
// program with, not the program's private one, while a book the program saves
// anew still gives other accounts nothing.
// An office killed leaves its pipes (sockets in the system's temporary
// folder, its own one to be reached by and the one a second start of it
// would look for): they go once it has ended,
// whether its program was ended hard with it, or the office outlived its
// program and its guard and was ended by the next look at the instances.
TEST(OfficeBook, AnOfficeKilledLeavesNoPipeBehind)
{
    QTemporaryDir dir;
    const tavtest::ScopedEnv tmp("TMPDIR", dir.path().toUtf8());
    const QString folder = officeInstanceFolder();
    for (const bool guardToo : {false, true}) {
        SCOPED_TRACE(guardToo ? "the office outlived its program" : "the office ended with its program");
        const QStringList before = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QProcess holder;
        holder.start(QStringLiteral(TAV_BUILD_BIN_DIR "/tavexcel_holder"), QStringList());
        ASSERT_TRUE(holder.waitForReadyRead(60000));
        QStringList instances = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &b : before)
            instances.removeAll(b);
        ASSERT_EQ(instances.size(), 1);
        const pid_t group = tavtest::readAll(folder + QLatin1Char('/') + instances[0] + QStringLiteral("/tav-instance")).split(' ').value(0).toInt();
        ASSERT_GT(group, 0);
        const QString own = QStringLiteral("/tmp/OSL_PIPE_%1_tavoffice_%2").arg(::getuid()).arg(instances[0]);
        ASSERT_TRUE(QFileInfo::exists(own));
        QStringList pipes = QString::fromLocal8Bit(tavtest::readAll(folder + QLatin1Char('/') + instances[0] + QStringLiteral("/tav-pipes")))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_TRUE(pipes.contains(own)) << pipes.join(' ').toStdString();
        pipes << own;
        if (guardToo)
            ::kill(parentOf(group), SIGKILL);
        holder.kill();
        holder.waitForFinished();
        if (guardToo) {
            QThread::msleep(300);
            ASSERT_TRUE(groupAlive(group));
            ::kill(-group, SIGKILL); // the office crashes or is killed later
            ASSERT_TRUE(waitUntil([&] { return !groupAlive(group); }, 10000));
            EXPECT_EQ(runningInstanceCount(), 0);
        }
        for (const QString &p : pipes)
            EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(p); }, 10000)) << p.toStdString();
    }
    EXPECT_EQ(runningInstanceCount(), 0);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

namespace {
// A process group of its own started by a shell line (its leader's id first
// on the line it prints), as a later program may lead one under the id a
// registration names; killed with its group when the test ends.
struct OwnGroup {
    QProcess p;
    QList<pid_t> said;
    explicit OwnGroup(const QString &line)
    {
        p.start(QStringLiteral("setsid"), {QStringLiteral("sh"), QStringLiteral("-c"), line});
        if (p.waitForReadyRead(20000))
            for (const QByteArray &n : p.readLine().trimmed().split(' '))
                said << pid_t(n.toInt());
    }
    pid_t group() const { return said.value(0, -1); }
    ~OwnGroup()
    {
        if (group() > 0)
            ::kill(-group(), SIGKILL);
        p.kill();
        p.waitForFinished();
    }
};

qulonglong startOf(pid_t pid)
{
    const QByteArray stat = tavtest::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19).toULongLong();
}
} // namespace

// A registration an office left when it outlived its program names a process
// group by its id alone, which a later process may lead (after a restart):
// such a group is no office of the suite, neither counted nor ended, and its
// registration goes (the instance folder with it), in the layout of this
// release and in the older one without the office's start. A group whose
// leader ended while a member still works with the instance's profile is the
// office. A folder without a registration goes once its program has ended.
TEST(OfficeBook, ARegisteredGroupIdThatAnotherProcessLeadsIsNoOfficeLeftBehind)
{
    QTemporaryDir dir;
    const tavtest::ScopedEnv tmp("TMPDIR", dir.path().toUtf8());
    const QString folder = officeInstanceFolder();
    OwnGroup other(QStringLiteral("echo $$; exec sleep 600"));
    ASSERT_GT(other.group(), 0);
    ASSERT_TRUE(groupAlive(other.group()));
    const QString officeFolder = folder + QStringLiteral("/4194301_3_5");
    const QByteArray profileUrl = QUrl::fromLocalFile(officeFolder + QStringLiteral("/profile")).toEncoded();
    OwnGroup office(QStringLiteral("sh -c 'sleep 600; true' soffice.bin '-env:UserInstallation=%1' & echo $$ $!")
                        .arg(QString::fromUtf8(profileUrl)));
    ASSERT_EQ(office.said.size(), 2);
    office.p.waitForFinished(10000); // the leader, where setsid did not start it apart
    ASSERT_TRUE(waitUntil([&] {
        const QByteArray stat = tavtest::readAll(QStringLiteral("/proc/%1/stat").arg(office.group()));
        return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2).startsWith('Z');
    }, 10000));
    ASSERT_TRUE(groupAlive(office.group()));

    const QByteArray endedOwner = " 4194301 1";
    const struct {
        const char *tag;
        QByteArray registration; // none: a folder without one
        bool kept;
    } cases[] = {
        {"4194301_1_5", QByteArray::number(other.group()) + endedOwner + ' ' + QByteArray::number(startOf(other.group()) + 1), false},
        {"4194301_2_5", QByteArray::number(other.group()) + endedOwner, false},
        {"4194301_3_5", QByteArray::number(office.group()) + endedOwner + " 1", true},
        {"4194301_4_5", QByteArray(), false},
        {"_9_5", QByteArray(), true}, // this program's own, before it wrote its registration
    };
    auto folderOf = [&](const char *tag) {
        const QString t = QString::fromLatin1(tag);
        return folder + QLatin1Char('/') + (t.startsWith(QLatin1Char('_')) ? QString::number(::getpid()) + t : t);
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(QDir().mkpath(folderOf(c.tag) + QStringLiteral("/profile")));
        if (!c.registration.isEmpty())
            ASSERT_TRUE(tavtest::writeAll(folderOf(c.tag) + QStringLiteral("/tav-instance"), c.registration + '\n'));
    }

    EXPECT_TRUE(IsExcelRunning());
    EXPECT_EQ(runningInstanceCount(), 1);
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo::exists(folderOf(c.tag)), c.kept) << c.tag;
    EXPECT_TRUE(QuitRunningExcel());
    EXPECT_TRUE(waitUntil([&] { return !groupAlive(office.group()); }, 10000));
    EXPECT_FALSE(QuitRunningExcel());
    EXPECT_FALSE(IsExcelRunning());
    EXPECT_FALSE(QFileInfo::exists(officeFolder));
    EXPECT_TRUE(groupAlive(other.group()));
}

TEST(OfficeBook, TheOfficeStartsWithTheUsersUmaskAndANewBookStaysPrivate)
{
    QTemporaryDir dir;
    const mode_t before = ::umask(022);
    keepNewFilesPrivate(); // as every program does when it starts
    auto umaskOf = [](pid_t pid) {
        for (const QByteArray &line : tavtest::readAll(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
            if (line.startsWith("Umask:"))
                return line.mid(6).trimmed();
        return QByteArray();
    };
    {
        OfficeProcess office;
        office.start();
        EXPECT_EQ(umaskOf(office.groupId()), QByteArray("0022"));
        EXPECT_EQ(umaskOf(::getpid()), QByteArray("0027"));
        office.end();
    }
    auto app = createOfficeApplication();
    auto book = app->add();
    book->activeSheet()->setValue(1, 1, QStringLiteral("顧客"));
    const QString saved = dir.filePath(QStringLiteral("新規.xls")), csv = dir.filePath(QStringLiteral("新規.csv"));
    book->saveAs(saved, FileFormat::Excel97);
    book->saveAs(csv, FileFormat::Csv);
    app->quit();
    for (const QString &f : {saved, csv}) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0) << f.toStdString();
        EXPECT_EQ(st.st_mode & 0777, mode_t(0640)) << f.toStdString();
    }
    ::umask(before);
}

namespace {

// This thread without root's right to read and enter any folder, so that a
// folder closed to the account is closed to a test run as root as well.
class WithoutFileOverride {
public:
    WithoutFileOverride()
    {
        if (::syscall(SYS_capget, &m_header, m_kept) != 0)
            return;
        __user_cap_data_struct less[2] = {m_kept[0], m_kept[1]};
        less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = ::syscall(SYS_capset, &m_header, less) == 0;
    }
    ~WithoutFileOverride()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_kept);
    }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_kept[2]{};
    bool m_dropped = false;
};

} // namespace

// A lock naming a suite office counts as ended only where this program can see
// that office's end: a lock of this computer whose instance is gone from a
// folder it may look into, or whose program has ended. Another computer's
// office (the shop's computers share a folder) and an instance closed to this
// account hold the book, and their locks stay. A save folder of a program
// that has ended goes only when the suite's mark is in it.
TEST(OfficeBook, OnlyALockOfThisComputerWhoseOfficeIsSeenEndedCountsAsEnded)
{
    QTemporaryDir dir;
    const QString here = QSysInfo::machineHostName();
    const QString books = dir.filePath(QStringLiteral("books"));
    ASSERT_TRUE(QDir().mkpath(books));
    // Instance folders as the suite's programs make them.
    auto instance = [&](const QString &where, const QString &tag, const QByteArray &registration) {
        const QString folder = dir.filePath(where + QStringLiteral("/TAVOFFICE/") + tag);
        EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/profile")));
        if (!registration.isEmpty())
            EXPECT_TRUE(tavtest::writeAll(folder + QStringLiteral("/tav-instance"), registration));
        return folder + QStringLiteral("/profile");
    };
    const QByteArray endedOwner = "4194300 4194301 1\n", ourselves = QByteArray::number(::getpid()) + ' ' + QByteArray::number(::getpid()) + " 0\n";
    struct Case {
        const char *what;
        QString host, profile;
        bool held;
    };
    const QList<Case> cases = {
        {"another computer's, its instance not here", QStringLiteral("レジ横のPC"), dir.filePath(QStringLiteral("gone/TAVOFFICE/31_1_5/profile")), true},
        {"another computer's, in the folder the computers share", QStringLiteral("レジ横のPC"), instance(QStringLiteral("shared"), QStringLiteral("32_1_5"), endedOwner), true},
        {"another account's, its instance closed to this one", here, instance(QStringLiteral("closed"), QStringLiteral("33_1_5"), endedOwner), true},
        {"this computer's, at work", here, instance(QStringLiteral("mine"), QStringLiteral("34_1_5"), ourselves), true},
        {"this computer's, its program ended", here, instance(QStringLiteral("mine"), QStringLiteral("35_1_5"), endedOwner), false},
        {"this computer's, its instance gone", here, dir.filePath(QStringLiteral("mine/TAVOFFICE/36_1_5/profile")), false},
    };
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("closed/TAVOFFICE")), QFile::Permissions()));
    QStringList bookPaths;
    for (int i = 0; i < cases.size(); ++i) {
        const QString book = books + QStringLiteral("/%1.xls").arg(i);
        bookPaths << book;
        ASSERT_TRUE(tavtest::writeAll(book, "book"));
        ASSERT_TRUE(tavtest::writeAll(bookLockFile(book), QStringLiteral(",店長,%1,28.12.2026 09:00,%2;")
                                                              .arg(cases[i].host, QString::fromUtf8(QUrl::fromLocalFile(cases[i].profile).toEncoded()))
                                                              .toUtf8()));
    }
    // Save folders of a program that has ended: one the suite made, and a
    // user's that merely has such a name.
    const QString ended = QStringLiteral("/.~tavsave-%1-%2-1").arg(here).arg(::getpid());
    ASSERT_EQ(makeSaveFolder(books + ended), 0);
    ASSERT_TRUE(tavtest::writeAll(books + ended + QStringLiteral("/half.xls"), "half"));
    // The working copy of a combine run that was killed.
    const QString combining = ended + QStringLiteral("-combine");
    ASSERT_EQ(makeSaveFolder(books + combining), 0);
    ASSERT_TRUE(tavtest::writeAll(books + combining + QStringLiteral("/first.xls"), "first"));
    const QString users = QStringLiteral("/.~tavsave-%1-%2-2").arg(here).arg(::getpid());
    ASSERT_TRUE(QDir().mkpath(books + users));
    ASSERT_TRUE(tavtest::writeAll(books + users + QStringLiteral("/note.txt"), "user's own"));
    {
        WithoutFileOverride closedToUs;
        for (int i = 0; i < cases.size(); ++i)
            EXPECT_EQ(bookHeldByAnotherOffice(bookPaths[i]), cases[i].held) << cases[i].what;
        removeLeftoversBeside(bookPaths.first());
    }
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("closed/TAVOFFICE")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(QFileInfo::exists(bookLockFile(bookPaths[i])), cases[i].held) << cases[i].what;
    EXPECT_FALSE(QFileInfo::exists(books + ended));
    EXPECT_FALSE(QFileInfo::exists(books + combining));
    EXPECT_EQ(tavtest::readAll(books + users + QStringLiteral("/note.txt")), QByteArray("user's own"));
}

namespace {
QStringList lockFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".~lock.*#")}, QDir::Files | QDir::Hidden);
}
} // namespace

TEST(OfficeBook, QuitClosesTheBooksAndTheOfficeEndsByItselfWithoutLockFiles)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("売上.xls")), second = dir.filePath(QStringLiteral("model.xls"));
    {
        auto maker = createOfficeApplication();
        auto b = maker->add();
        b->activeSheet()->setValue(1, 1, QStringLiteral("元"));
        b->saveAs(first, FileFormat::Excel97);
        b->saveAs(second, FileFormat::Excel97);
        maker->quit();
    }
    const int uncleanBefore = officeUncleanEnds();
    auto app = createOfficeApplication();
    // Held by the caller past the quit, as the writers hold their books.
    auto edited = app->open(first);
    auto model = app->open(second, true);
    auto made = app->add();
    made->activeSheet()->setValue(1, 1, 1);
    edited->activeSheet()->setValue(2, 1, 2);
    made->saveAs(dir.filePath(QStringLiteral("out.xls")), FileFormat::Excel97);
    EXPECT_FALSE(lockFiles(dir.path()).isEmpty()) << "a book open for changes is locked by the office";
    app->quit();
    EXPECT_EQ(lockFiles(dir.path()).join(' ').toStdString(), "");
    EXPECT_EQ(officeUncleanEnds(), uncleanBefore) << "the office crashed or had to be killed on its way out";
    EXPECT_THROW(edited->sheetCount(), Error);
}

TEST(OfficeBook, NewBooksPrintNoHeaderAndACopiedSheetPrintsAsItDid)
{
    for (const Backend backend : {Backend::Office, Backend::Memory}) {
        SCOPED_TRACE(backend == Backend::Office ? "office" : "memory");
        QTemporaryDir dir;
        auto app = backend == Backend::Office ? createOfficeApplication() : createMemoryApplication();
        auto model = app->add();
        auto s = model->sheet(1);
        s->setName(QStringLiteral("元シート"));
        for (const char *spot : {"LeftHeader", "CenterHeader", "RightHeader", "LeftFooter", "CenterFooter", "RightFooter"})
            EXPECT_EQ(s->pageSetup(QLatin1String(spot)).toString().toStdString(), "") << spot;
        s->setPageSetup(QStringLiteral("RightFooter"), QStringLiteral("&P/&N"));
        s->setPageSetup(QStringLiteral("CenterHeader"), QStringLiteral("売上"));
        s->setPageSetup(QStringLiteral("CenterHeader"), QString()); // all parts empty: no header
        s->setPageSetup(QStringLiteral("FitToPagesWide"), 1);
        s->setPageSetup(QStringLiteral("FitToPagesTall"), 2);
        s->setPageSetup(QStringLiteral("PrintArea"), QStringLiteral("A1:P40"));
        s->setValue(1, 1, 1);
        const QString path = dir.filePath(QStringLiteral("T.EXL"));
        model->saveAs(path, FileFormat::Excel97);
        model->close();

        auto tpl = app->open(path, true);
        auto out = app->add();
        auto copy = tpl->sheet(1)->copyBefore(*out->sheet(1));
        EXPECT_EQ(copy->pageSetup(QStringLiteral("RightFooter")).toString(), QStringLiteral("&P/&N"));
        EXPECT_EQ(copy->pageSetup(QStringLiteral("CenterHeader")).toString(), QString());
        EXPECT_EQ(copy->pageSetup(QStringLiteral("FitToPagesWide")).toInt(), 1);
        EXPECT_EQ(copy->pageSetup(QStringLiteral("FitToPagesTall")).toInt(), 2);
        EXPECT_EQ(copy->pageSetup(QStringLiteral("PrintArea")).toString(), QStringLiteral("$A$1:$P$40"));
        EXPECT_EQ(out->sheet(2)->pageSetup(QStringLiteral("RightFooter")).toString(), QString());
        EXPECT_THROW(copy->setPageSetup(QStringLiteral("PrintArea"), QStringLiteral("どこか")), Error);
        app->quit();
    }
}

TEST(OfficeBook, PrintQualityDraftAndBlackAndWhiteGoIntoTheSavedBookAndComeBack)
{
    QTemporaryDir dir;
    auto app = createOfficeApplication();
    auto saved = [&](const QString &name, const std::function<void(Workbook &)> &set) {
        auto book = app->add();
        book->sheet(1)->setValue(1, 1, QStringLiteral("売上"));
        book->addSheet(QStringLiteral("二"))->setValue(1, 1, 2);
        set(*book);
        const QString path = dir.filePath(name + QStringLiteral(".xls"));
        book->saveAs(path, FileFormat::Excel97);
        book->close();
        return path;
    };
    auto field = [](const QJsonValue &setup, const char *name) { return setup.toObject().value(QLatin1String(name)); };
    // The record apart from its flags and resolutions (bytes 10 to 15), as hex.
    auto rest = [](const QJsonValue &setup) {
        const QString hex = setup.toObject().value(QStringLiteral("record")).toString();
        return hex.left(20) + hex.mid(32);
    };

    // Untouched, the book carries what the office writes by itself.
    const QString plain = saved(QStringLiteral("なし"), [](Workbook &) {});
    const QJsonArray office = tavtest::readXlsPrintSetups(plain);
    ASSERT_EQ(office.size(), 2);
    EXPECT_FALSE(field(office[0], "draft").toBool());
    EXPECT_FALSE(field(office[0], "blackAndWhite").toBool());
    EXPECT_EQ(field(office[0], "quality").toArray(), (QJsonArray{DefaultPrintQuality, DefaultPrintQuality}));

    struct Case {
        const char *what;
        const char *property;
        QVariant value;
        bool draft, blackAndWhite;
        int across, down;
    };
    const QList<Case> cases = {
        {"draft", "Draft", true, true, false, 300, 300},
        {"black and white", "BlackAndWhite", true, false, true, 300, 300},
        {"quality", "PrintQuality", QVariantList{600, 600}, false, false, 600, 600},
        {"quality across and down", "PrintQuality", QVariantList{600, 1200}, false, false, 600, 1200},
        {"quality as one number", "PrintQuality", 150, false, false, 150, 150},
    };
    for (const Case &c : cases) {
        const QString path = saved(QString::fromUtf8(c.what), [&](Workbook &b) {
            for (int i = 1; i <= b.sheetCount(); ++i)
                b.sheet(i)->setPageSetup(QLatin1String(c.property), c.value);
        });
        const QJsonArray setups = tavtest::readXlsPrintSetups(path);
        ASSERT_EQ(setups.size(), 2) << c.what;
        for (const QJsonValue &s : setups) {
            EXPECT_EQ(field(s, "draft").toBool(), c.draft) << c.what;
            EXPECT_EQ(field(s, "blackAndWhite").toBool(), c.blackAndWhite) << c.what;
            EXPECT_EQ(field(s, "quality").toArray(), (QJsonArray{c.across, c.down})) << c.what;
            EXPECT_EQ(rest(s), rest(office[0])) << c.what;
        }
        const QJsonObject read = tavtest::readXlsBook(path);
        EXPECT_EQ(read[QStringLiteral("sheets")].toArray(), (QJsonArray{QStringLiteral("Sheet1"), QStringLiteral("二")})) << c.what;
    }
    EXPECT_THROW(app->add()->sheet(1)->setPageSetup(QStringLiteral("PrintQuality"), QStringLiteral("高")), Error);

    // A big book's records lie in the file's own sectors, not in its small-stream part.
    const QString big = saved(QStringLiteral("大"), [](Workbook &b) {
        Table t;
        for (int r = 0; r < 3000; ++r)
            t << QVariantList{QStringLiteral("顧客%1").arg(r), r};
        b.sheet(2)->setValues(QStringLiteral("A1:B3000"), t);
        b.sheet(2)->setPageSetup(QStringLiteral("Draft"), true);
        b.sheet(2)->setPageSetup(QStringLiteral("PrintQuality"), 600);
    });
    const QJsonArray bigSetups = tavtest::readXlsPrintSetups(big);
    ASSERT_EQ(bigSetups.size(), 2);
    EXPECT_TRUE(field(bigSetups[1], "draft").toBool());
    EXPECT_EQ(field(bigSetups[1], "quality").toArray(), (QJsonArray{600, 600}));
    EXPECT_EQ(tavtest::xlsRows(tavtest::readXlsBook(big), QStringLiteral("二")).size(), 3000);

    // An opened book has them as saved, each sheet its own, and keeps them
    // through another save that changes something else.
    auto book = app->open(plain);
    book->sheet(2)->setPageSetup(QStringLiteral("Draft"), true);
    book->sheet(2)->setPageSetup(QStringLiteral("BlackAndWhite"), true);
    book->sheet(2)->setPageSetup(QStringLiteral("PrintQuality"), QVariantList{600, 600});
    book->saveAs(plain, FileFormat::Excel97);
    book->close();
    book = app->open(plain);
    EXPECT_FALSE(book->sheet(1)->pageSetup(QStringLiteral("Draft")).toBool());
    EXPECT_TRUE(book->sheet(2)->pageSetup(QStringLiteral("Draft")).toBool());
    EXPECT_TRUE(book->sheet(2)->pageSetup(QStringLiteral("BlackAndWhite")).toBool());
    EXPECT_EQ(book->sheet(2)->pageSetup(QStringLiteral("PrintQuality")), QVariant(QVariantList{600, 600}));
    book->sheet(1)->setPageSetup(QStringLiteral("LeftMargin"), 30);
    book->saveAs(plain, FileFormat::Excel97);
    book->close();
    const QJsonArray kept = tavtest::readXlsPrintSetups(plain);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(field(kept[0], "record"), field(office[0], "record"));
    EXPECT_TRUE(field(kept[1], "draft").toBool());
    EXPECT_TRUE(field(kept[1], "blackAndWhite").toBool());
    EXPECT_EQ(field(kept[1], "quality").toArray(), (QJsonArray{600, 600}));

    // A sheet copied into another book takes them along.
    book = app->open(plain);
    auto other = app->add();
    book->sheet(2)->copyAfter(*other->sheet(1));
    const QString copied = dir.filePath(QStringLiteral("写し.xls"));
    other->saveAs(copied, FileFormat::Excel97);
    const QJsonArray copies = tavtest::readXlsPrintSetups(copied);
    ASSERT_EQ(copies.size(), 2);
    EXPECT_FALSE(field(copies[0], "draft").toBool());
    EXPECT_TRUE(field(copies[1], "draft").toBool());
    EXPECT_TRUE(field(copies[1], "blackAndWhite").toBool());
    app->quit();
}

// A book written where no printer was chosen says so in its setup records
// (fNoPls): their resolutions mean nothing, so the sheet prints with the
// office's quality and none is written back unless one is set.
TEST(OfficeBook, ASetupRecordWithoutPrinterSettingsHasNoQualityUntilOneIsSet)
{
    QTemporaryDir dir;
    auto app = createOfficeApplication();
    auto book = app->add();
    book->sheet(1)->setValue(1, 1, QStringLiteral("売上"));
    book->addSheet(QStringLiteral("二"))->setValue(1, 1, 2);
    const QString path = dir.filePath(QStringLiteral("印刷機なし.xls"));
    book->saveAs(path, FileFormat::Excel97);
    book->close();

    auto flagsOf = [](const QJsonValue &setup) {
        const QByteArray r = QByteArray::fromHex(setup.toObject().value(QStringLiteral("record")).toString().toLatin1());
        return int(uchar(r[10]) | uchar(r[11]) << 8);
    };
    auto quality = [](const QJsonValue &setup) { return setup.toObject().value(QStringLiteral("quality")).toArray(); };
    // The first sheet's record as such a book has it: fNoPls, no resolutions.
    QByteArray file = tavtest::readAll(path);
    const QJsonArray written = tavtest::readXlsPrintSetups(path);
    ASSERT_EQ(written.size(), 2);
    const QByteArray record = QByteArray::fromHex(written[0].toObject().value(QStringLiteral("record")).toString().toLatin1());
    const qsizetype at = file.indexOf(record);
    ASSERT_GE(at, 0);
    ASSERT_EQ(file.indexOf(record, at + 1), -1);
    QByteArray noPrinter = record;
    noPrinter[10] = char(noPrinter[10] | 0x04);
    noPrinter.replace(12, 4, QByteArray(4, '\0'));
    file.replace(at, record.size(), noPrinter);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    const auto read = sheetPrintSettings(path);
    ASSERT_TRUE(read && read->size() == 2);
    EXPECT_FALSE(read->at(0).quality.has_value());
    EXPECT_EQ(read->at(0).draft, std::optional<bool>(false));
    EXPECT_EQ(read->at(1).quality, (std::pair<int, int>(DefaultPrintQuality, DefaultPrintQuality)));

    // Opened and saved in place for another setting: the quality is the
    // office's, and no record claims 0 dpi.
    book = app->open(path);
    EXPECT_EQ(book->sheet(1)->pageSetup(QStringLiteral("PrintQuality")),
              QVariant(QVariantList{DefaultPrintQuality, DefaultPrintQuality}));
    book->sheet(1)->setPageSetup(QStringLiteral("Draft"), true);
    book->saveAs(path, FileFormat::Excel97);
    book->close();
    const QJsonArray again = tavtest::readXlsPrintSetups(path);
    ASSERT_EQ(again.size(), 2);
    EXPECT_TRUE(again[0].toObject().value(QStringLiteral("draft")).toBool());
    for (const QJsonValue &s : again)
        EXPECT_TRUE((flagsOf(s) & 0x04) || quality(s) != (QJsonArray{0, 0})) << s.toObject().value(QStringLiteral("record")).toString().toStdString();

    // A quality set is written, and makes the record a valid one.
    book = app->open(path);
    book->sheet(1)->setPageSetup(QStringLiteral("PrintQuality"), 600);
    book->saveAs(path, FileFormat::Excel97);
    book->close();
    const QJsonArray set = tavtest::readXlsPrintSetups(path);
    ASSERT_EQ(set.size(), 2);
    EXPECT_EQ(quality(set[0]), (QJsonArray{600, 600}));
    EXPECT_EQ(flagsOf(set[0]) & 0x04, 0);
    EXPECT_EQ(quality(set[1]), (QJsonArray{DefaultPrintQuality, DefaultPrintQuality}));
    app->quit();
}

// An office installed in a folder of its own (as one installed by hand from
// its makers' packages): the bootstrap is that office's, and the offices a
// program starts one after another never get the program's own.
TEST(OfficeBook, AnOfficeReachedThroughAnotherFolderStartsAgainWithItsOwnBootstrap)
{
    QTemporaryDir dir;
    const QString lo = dir.filePath(QStringLiteral("office")), bin = dir.filePath(QStringLiteral("bin"));
    const QString program = lo + QStringLiteral("/program");
    const QString installed = QStringLiteral("/usr/lib/libreoffice");
    ASSERT_TRUE(QDir().mkpath(lo) && QDir().mkpath(bin));
    // A tree of links to the installed office; the start script and the two
    // launchers are copies, since each finds the office's folder from where it
    // really lies, and the bootstrap is relative to its own folder.
    for (const QString &entry : QDir(installed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != QLatin1String("sdk"))
            ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-rsL"), installed + QLatin1Char('/') + entry, lo}), 0);
    for (const char *launcher : {"soffice", "oosplash", "soffice.bin"}) {
        const QString copy = program + QLatin1Char('/') + QLatin1String(launcher);
        ASSERT_TRUE(QFile::remove(copy));
        ASSERT_TRUE(QFile::copy(installed + QStringLiteral("/program/") + QLatin1String(launcher), copy));
    }
    QByteArray rc = tavtest::readAll(installed + QStringLiteral("/program/fundamentalrc"));
    rc.replace(QByteArray("BRAND_BASE_DIR=file://") + QFile::encodeName(installed), "BRAND_BASE_DIR=${ORIGIN}/..");
    ASSERT_TRUE(QFile::remove(program + QStringLiteral("/fundamentalrc")));
    ASSERT_TRUE(tavtest::writeAll(program + QStringLiteral("/fundamentalrc"), rc));
    ASSERT_TRUE(QFile::link(program + QStringLiteral("/soffice"), bin + QStringLiteral("/soffice")));
    const QByteArray path = QFile::encodeName(bin) + ':' + qgetenv("PATH");

    const QByteArray keptPath = qgetenv("PATH");
    qputenv("PATH", path);
    EXPECT_EQ(officeBootstrapUrl(), QStringLiteral("vnd.sun.star.pathname:") + program + QStringLiteral("/fundamentalrc"));
    qputenv("PATH", keptPath);

    // A program's second office, started through that folder.
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), QString::fromLocal8Bit(path));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    holder.setProcessEnvironment(env);
    holder.start(QStringLiteral(TAV_BUILD_BIN_DIR "/tavexcel_holder"), {QStringLiteral("--second")});
    ASSERT_TRUE(holder.waitForReadyRead(90000));
    const QByteArray said = holder.readAll().trimmed();
    ASSERT_EQ(said, QByteArray("ready"));
    qputenv("TMPDIR", dir.path().toUtf8());
    const pid_t group = registeredGroups(officeInstanceFolder()).value(0, -1);
    qunsetenv("TMPDIR");
    ASSERT_GT(group, 0);
    int seen = 0;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        const QByteArray stat = tavtest::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(2).toInt() != group)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (!exe.contains(QLatin1String("oosplash")) && !exe.contains(QLatin1String("soffice.bin")))
            continue;
        ++seen;
        EXPECT_TRUE(exe.startsWith(program + QLatin1Char('/'))) << exe.toStdString();
        const QList<QByteArray> environment = tavtest::readAll(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0');
        for (const QByteArray &e : environment)
            EXPECT_FALSE(e.startsWith("URE_BOOTSTRAP=")) << e.toStdString();
    }
    EXPECT_EQ(seen, 2); // the launcher and the office
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return !groupAlive(group); }, 10000));
}

// An office reached through a start script first on PATH, as packaged offices
// and shops' own scripts do: its program folder is found behind the script
// (read, never run) and a program works with it; a script that leads to no
// office is an office that is not installed, said as such, never a crash.
TEST(OfficeBook, AnOfficeReachedThroughAStartScriptIsFoundBehindIt)
{
    const QString installed = QFileInfo(QStringLiteral("/usr/lib/libreoffice/program")).canonicalFilePath();
    struct Case {
        const char *what;
        QByteArray script;
        QStringList beside; // the office's files linked beside the script
        bool office;        // an office is found behind it
    } cases[] = {
        {"exec of the office's start script", "exec /usr/lib/libreoffice/program/soffice \"$@\"\n", {}, true},
        {"with the bootstrap linked beside it", "exec /usr/lib/libreoffice/program/soffice \"$@\"\n", {QStringLiteral("fundamentalrc")}, true},
        {"in a folder of links to the office", "exec /usr/lib/libreoffice/program/soffice \"$@\"\n",
         {QStringLiteral("fundamentalrc"), QStringLiteral("soffice.bin")}, true},
        {"the folder in a variable", "LO=/usr/lib/libreoffice/program\nexport SAL_USE_VCLPLUGIN=svp\nexec \"$LO/soffice\" \"$@\"\n",
         {}, true},
        {"an office that is not there", "exec /nowhere/program/soffice \"$@\"\n", {QStringLiteral("fundamentalrc")}, false},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString bin = dir.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        ASSERT_TRUE(tavtest::writeAll(bin + QStringLiteral("/soffice"), "#!/bin/sh\n" + c.script));
        ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/soffice"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        for (const QString &name : c.beside)
            ASSERT_TRUE(QFile::link(installed + QLatin1Char('/') + name, bin + QLatin1Char('/') + name));
        const QByteArray path = QFile::encodeName(bin) + ':' + qgetenv("PATH");
        if (c.office) {
            {
                tavtest::ScopedEnv onPath("PATH", path);
                EXPECT_EQ(officeProgramFolder(), installed) << c.what;
                EXPECT_EQ(officeBootstrapUrl(), QStringLiteral("vnd.sun.star.pathname:") + installed + QStringLiteral("/fundamentalrc")) << c.what;
            }
            // A program of its own starts its office through the script.
            QProcess holder;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PATH"), QString::fromLocal8Bit(path));
            env.insert(QStringLiteral("TMPDIR"), dir.path());
            holder.setProcessEnvironment(env);
            holder.start(QStringLiteral(TAV_BUILD_BIN_DIR "/tavexcel_holder"));
            holder.waitForReadyRead(90000);
            EXPECT_EQ(holder.readAll().trimmed(), QByteArray("ready")) << c.what << " exit " << holder.exitCode();
            holder.kill();
            holder.waitForFinished();
            continue;
        }
        // Nothing behind the script and no office in the install folders.
        tavtest::ScopedEnv onPath("PATH", path);
        setOfficeInstallFolders(QStringList{dir.path()});
        EXPECT_EQ(officeProgramFolder(), QString()) << c.what;
        EXPECT_EQ(officeBootstrapUrl(), QString()) << c.what;
        EXPECT_FALSE(SP_IsExcelInstalled()) << c.what;
        {
            msgbox::Recorder boxes;
            EXPECT_EQ(SP_CheckExcelBeforeRun(), NotAvailable) << c.what;
            EXPECT_EQ(boxes.lastText(), SP_ExcelNotInstalledMessage()) << c.what;
        }
        EXPECT_THROW(createOfficeApplication(), Error) << c.what;
        // The office of the usual install folder serves a script that names none.
        setOfficeInstallFolders(std::nullopt);
        EXPECT_EQ(officeProgramFolder(), installed) << c.what;
    }
}

// The books the suite makes have a Japanese shop's defaults, not the office's
// Western ones: the usual Japanese cell font (as this system maps it) and
// Japanese as the book's language. The font stays in the saved 97-2003 book,
// also after it is opened and saved again; the language, which that format
// has no place for, in the office's own format.
TEST(OfficeBook, NewBooksHaveAJapaneseCellFontAndLanguage)
{
    QTemporaryDir dir;
    auto app = createOfficeApplication();
    auto book = app->add();
    book->sheet(1)->setValue(1, 1, QStringLiteral("顧客"));
    const QString first = dir.filePath(QStringLiteral("新規.xls")), again = dir.filePath(QStringLiteral("再保存.xls"));
    const QString ods = dir.filePath(QStringLiteral("新規.ods"));
    book->saveAs(first, FileFormat::Excel97);
    book->saveAs(ods, FileFormat::Ods);
    book->close();
    // The book's language, where the office's own format keeps it.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), ods, QStringLiteral("styles.xml")});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    const QByteArray styles = unzip.readAllStandardOutput();
    EXPECT_TRUE(styles.contains(R"(fo:language="ja" fo:country="JP")")) << styles.toStdString();
    EXPECT_TRUE(styles.contains(R"(style:language-asian="ja" style:country-asian="JP")")) << styles.toStdString();
    book = app->open(first);
    book->sheet(1)->setValue(2, 1, QStringLiteral("売上"));
    book->saveAs(again, FileFormat::Excel97);
    book->close();
    app->quit();
    const char *script = R"(
import json, sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
cells = [b.font_list[b.xf_list[s.cell_xf_index(r, 0)].font_index].name for r in range(s.nrows)]
print(json.dumps({"default": b.font_list[0].name, "cells": cells}))
)";
    const QString font = QStringLiteral("IPAPGothic"); // "ＭＳ Ｐゴシック" on this system
    for (const QString &path : {first, again}) {
        const QJsonObject read = tavtest::runReader(script, path).object();
        EXPECT_EQ(read.value(QStringLiteral("default")).toString(), font) << path.toStdString();
        for (const QJsonValue &cell : read.value(QStringLiteral("cells")).toArray())
            EXPECT_EQ(cell.toString(), font) << path.toStdString();
    }
}

// Every text the suite writes is in the shop's face: the cells' font
// records, the chart titles, legends, axes and data labels (font records of
// their own in a 97-2003 book, the chart's own XML in a newer one) and the
// header texts, which name no Western face.
TEST(OfficeBook, CellsChartsAndHeadersAreInTheShopsFace)
{
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("デシル.xls")), xlsx = dir.filePath(QStringLiteral("デシル.xlsx"));
    auto app = createOfficeApplication();
    auto book = app->add();
    auto s = book->activeSheet();
    s->setValues(QStringLiteral("A1:C3"), {{QString(), QStringLiteral("男性"), QStringLiteral("女性")},
                                           {QStringLiteral("デシル1"), 3, 4},
                                           {QStringLiteral("デシル2"), 5, 6}});
    s->setFontName(QStringLiteral("A1:C1"), QStringLiteral("IPAPGothic"));
    s->setFontBold(QStringLiteral("A1:C1"), true);
    auto column = s->addChart(QStringLiteral("グラフ 1"), QStringLiteral("F2:K12"), QStringLiteral("A1:C3"), chart_type::ColumnClustered);
    column->setTitle(QStringLiteral("男性・女性"));
    column->setHasLegend(true);
    auto pie = s->addChart(QStringLiteral("グラフ 2"), QStringLiteral("F14:K24"), QStringLiteral("A1:B3"), chart_type::Pie);
    pie->setTitle(QStringLiteral("男性"));
    pie->setHasLegend(true);
    s->setPageSetup(QStringLiteral("CenterHeader"), QStringLiteral("売上 &P/&N"));
    book->saveAs(xls, FileFormat::Excel97);
    book->saveAs(xlsx, FileFormat::Xlsx);
    book->close();
    app->quit();
    const char *script = R"(
import json, sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
cells = set([0] + [b.xf_list[s.cell_xf_index(r, c)].font_index for r in range(s.nrows) for c in range(s.ncols)])
print(json.dumps([sorted(set("%s %d" % (b.font_list[i].name, b.font_list[i].character_set) for i in cells)),
                  sorted(set(b.font_list[i].name for i in range(5, len(b.font_list))))]))
)";
    // The records the book's cells use, with the Japanese character set; the
    // charts' from the fifth on (the first five are the format's own: the
    // book's font, three copies the office names Arial, and one no one uses),
    // to which the office gives no character set.
    const QJsonArray fonts = tavtest::runReader(script, xls).array();
    EXPECT_EQ(QJsonDocument(fonts).toJson(QJsonDocument::Compact).toStdString(), R"([["IPAPGothic 128"],["IPAPGothic"]])");
    EXPECT_EQ(tavtest::readXlsPrintSetups(xls)[0].toObject().value(QStringLiteral("headerText")).toString().toStdString(),
              "&C売上 &P/&N");
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/charts/*.xml")});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    const QByteArray charts = unzip.readAllStandardOutput();
    ASSERT_FALSE(charts.isEmpty());
    EXPECT_EQ(charts.count("typeface=\"DejaVu Sans\""), 0);
    EXPECT_GT(charts.count("<a:latin typeface=\"IPAPGothic\""), 0);
    EXPECT_GT(charts.count("<a:ea typeface=\"IPAPGothic\""), 0);
}
