#include "collection/collector.h"
#include "collection/collectorlog.h"
#include "collection/tests/collectfixture.h"
#include "collection/viewerforms.h"
#include "collection/viewers.h"
#include "common/endprogram.h"
#include "common/msgbox.h"
#include "common/switching.h"
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"
#include "data/reception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace collect;

namespace {

QStringList items(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

} // namespace

TEST(ResultsViewer, ListsFiltersAndKeepsItsOptions)
{
    CollectInstallation inst;
    tav::MailPackSettings pack = packFor(110, 25);
    ASSERT_TRUE(tav::SP_SaveMailPackSettings(pack));
    const QDateTime now = QDateTime::currentDateTime();
    for (const char *a : {"a@example.com", "b@example.com", "c@example.com"}) {
        const auto n = reception::SP_IssueReceptionNumber("A", a, 30, "2", now);
        reception::SP_MarkReceptionAccepted("A", n.number, a, now);
    }
    reception::SP_IssueReceptionNumber("A", "d@example.com", 30, "2", now); // issued, never answered
    reception::SP_MarkReceptionRegistered("A", "0002", "0000123", now);
    tav::SP_RegisterCaller("TAVZA10", "TAVZT10");

    msgbox::Recorder boxes;
    ResultsViewer v;
    v.start();
    EXPECT_FALSE(v.form->chkJkn1->isChecked());
    EXPECT_TRUE(v.form->optN3->isChecked());
    EXPECT_EQ(v.form->cmdESC->text(), "ESC:閉じる");
    EXPECT_EQ(v.form->listYM->count(), monthChoices().size());
    v.form->cmdTuk0->click();
    QStringList shown = items(v.form->List1);
    ASSERT_EQ(shown.size(), 4 + 3) << shown.join('\n').toStdString(); // "RT" never listed
    EXPECT_TRUE(shown[1].startsWith("最新受付開始レコード番号 00005"));
    v.form->optN1->setChecked(true);
    v.form->cmdAll->click();
    shown = items(v.form->List1);
    ASSERT_EQ(shown.size(), 5);
    EXPECT_TRUE(shown[4].startsWith("0002")) << shown[4].toStdString();
    // The day search skips the header, whose first line holds today's date.
    v.form->List1->clear();
    v.form->List1->addItems(resultsHeader("A"));
    v.form->cmdJmp0->click();
    EXPECT_EQ(boxes.shown.last().text, "その日のデータはありませんでした");
    v.form->cmdTuk3->click();
    EXPECT_EQ(boxes.shown.last().text, "年月を指定してください");

    ASSERT_TRUE(writeExport(exportPath(), {" a ", "b"}));
    EXPECT_EQ(textfile::readLines(exportPath()).value(), QStringList({"a", "b"}));
    v.form->chkJkn1->setChecked(true);
    EXPECT_THROW(v.SP_ExitTAVZT10(), EndProgram);
    const ViewOptions o = loadViewOptions();
    EXPECT_TRUE(o.validityOnly);
    EXPECT_EQ(o.statusFilter, "1");
}

// A desktop without a program for text files: the dump is written all the
// same, and the message says where.
TEST(ResultsViewer, ExportWithoutATextViewerSaysWhereTheDumpWasSaved)
{
    CollectInstallation inst;
    ASSERT_TRUE(tav::SP_SaveMailPackSettings(packFor(110, 25)));
    QTemporaryDir noPrograms;
    tavtest::ScopedEnv programs("PATH", QFile::encodeName(noPrograms.path()));
    msgbox::Recorder boxes;
    ResultsViewer v;
    v.start();
    v.form->cmdAll->click();
    const QStringList shown = items(v.form->List1);
    v.form->cmdOut->click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("31  \r関連づけされたプログラムが無いためとりだせません\r"
                                               "ファイルは次の場所に保存されています。\r") + exportPath());
    QStringList trimmed;
    for (const QString &line : shown)
        trimmed << line.trimmed();
    EXPECT_EQ(textfile::readLines(exportPath()).value(), trimmed);
}

TEST(LogViewer, MonthsDaysAndTotals)
{
    CollectInstallation inst;
    const QDateTime now = QDateTime::currentDateTime();
    SP_WriteCollectorLog(startLine(now, false), now);
    SP_WriteCollectorLog("10:00:00,受信:     2,送信:     1", now);
    SP_WriteCollectorLog("10:00:00,転送：x@example.com", now);
    msgbox::Recorder boxes;
    LogViewer v;
    v.start();
    EXPECT_EQ(v.form->cmdESC->text(), "ESC:前画面");
    v.form->cmdOut->click(); // nothing loaded yet
    EXPECT_TRUE(boxes.shown.last().text.endsWith("ログファイルを取り出せません"));
    v.form->cmdTuk0->click();
    EXPECT_EQ(v.form->List1->count(), 3);
    EXPECT_EQ(v.form->lblSts->text(),
              "表示中年月   " + now.toString("yyyy/MM") + "  受信:2  送信:1");
    v.form->cmdTuk1->click();
    EXPECT_EQ(boxes.shown.last().text, "その月のデータはありません");
    EXPECT_EQ(v.form->List1->count(), 3); // the shown month stays
    v.form->cmdJmp0->click();
    EXPECT_EQ(v.form->List1->currentRow(), 0);
    v.form->listHi->setCurrentIndex(now.date().day() == 1 ? 1 : 0);
    const int before = boxes.shown.size();
    v.form->cmdJmp3->click();
    EXPECT_EQ(boxes.shown.size(), before + 1);
    EXPECT_EQ(boxes.shown.last().text, "その日のデータはありませんでした");
}
