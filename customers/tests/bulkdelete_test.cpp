// The bulk deletion: questions, the four tables emptied of the selected
// members in one transaction, the log file byte for byte, and a failure
// part-way rolled back with the previous log kept.
#include "customers/bulkdelete.h"

#include "common/codec.h"
#include "common/context.h"
#include "common/database.h"
#include "data/records.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "selection/memberlist.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace customers;

namespace {

const QDateTime Start(QDate(2024, 7, 15), QTime(9, 5, 7));

// Gives the member one row in each of the four tables, so remaining() is 4 for an untouched member
// and 0 for a deleted one.
void addCustomer(Database &db, const QString &number, const QString &firstVisit, const QString &name)
{
    CustomerRecord r = SP_ClearCustomerRecord();
    r.M1KaiBan = number;
    r.M1KhSraB = firstVisit;
    r.M1KhNamZ = name;
    // The trailing blank is deliberate: the expected log shows the address without it.
    r.M1KhADD1 = QStringLiteral("東京都 ");
    r.M1EmaAdr = QStringLiteral("a@example.jp");
    r.M1DmmOsr = QStringLiteral("1");
    Statement st = db.prepare(tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(st, r);
    st.exec();
    Statement p = db.prepare("INSERT INTO \"M2_ポイント履歴\" (M2CusCod, M2BuyYmd, M2BuyHks) VALUES (?1, '20240101', ?2)");
    // The last six digits serve as the purchase time, so 0000003 gets 000003 and the members
    // differ in it.
    p.bind(1, number).bind(2, number.right(6));
    p.exec();
    Statement b = db.prepare("INSERT INTO \"MB_お客様ＤＭ履歴\" (MBDmmBan, MBKaiBan) VALUES ('00001', ?1)");
    b.bind(1, number);
    b.exec();
    Statement c = db.prepare("INSERT INTO \"MC_お客様メール履歴\" (MCEmlBan, MCKaiBan) VALUES ('00001', ?1)");
    c.bind(1, number);
    c.exec();
}

qint64 count(Database &db, const char *table, const char *column, const QString &member)
{
    Statement st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?1")
                                  .arg(quoteId(QString::fromUtf8(table)), QString::fromLatin1(column)));
    st.bind(1, member);
    // COUNT(*) yields one row even when nothing matches, so the result of next() needs no check.
    st.next();
    return st.int64(0);
}

// Adds up the member's rows over the four tables; a value from 1 to 3 would mean a deletion that
// stopped between tables.
qint64 remaining(Database &db, const QString &member)
{
    return count(db, "M1_お客様マスタ", "M1KaiBan", member) + count(db, "M2_ポイント履歴", "M2CusCod", member)
        + count(db, "MB_お客様ＤＭ履歴", "MBKaiBan", member) + count(db, "MC_お客様メール履歴", "MCKaiBan", member);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Returns void because ASSERT_TRUE can only be used in a function without a return value.
void writeList(const QString &path, const QStringList &members)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(selection::memberListBytes(members, [] { return Start; }));
}

} // namespace

TEST(BulkDeletion, QuestionTexts)
{
    // The count appears in full-width digits with a full-width thousands separator, which 7 is too
    // small to need.
    EXPECT_EQ(bulkDeletionConfirmQuestion(1234), QStringLiteral("１，２３４件削除します。\rよろしいですか？"));
    EXPECT_EQ(bulkDeletionConfirmQuestion(7), QStringLiteral("７件削除します。\rよろしいですか？"));
    EXPECT_TRUE(bulkDeletionGuardSecondQuestion().startsWith(QStringLiteral("本当に\r")));
}

TEST(BulkDeletion, SelectedMembersAndTheirHistoriesGoAndTheLogIsWritten)
{
    DataInstallation inst;
    // The customers go in as 3, 1, 2 while the list and the expected log run 1, 2, 3, so the order
    // of insertion must not show in the log.
    addCustomer(inst.db(), "0000003", "20100401", "山田 花子");
    addCustomer(inst.db(), "0000001", "", "佐藤,一郎");
    addCustomer(inst.db(), "0000002", "20200101", "鈴木");
    // Not in the list: this member has to keep all four rows.
    addCustomer(inst.db(), "0000009", "20200101", "残る人");
    const QString list = inst.work + "TAVS700.KEY";
    writeList(list, {"0000001", "0000002", "0000003"});
    QList<std::pair<int, int>> ticks;
    const BulkDeletionResult r = SP_BulkDeletionDeleteListed(inst.db(), list, bulkDeletionLogPath(), Start,
                                                             [&](qint32 d, qint32 t) { ticks << std::pair(d, t); });
    ASSERT_EQ(r.status, QStringLiteral("OK")) << r.message.toStdString();
    EXPECT_EQ(r.deleted, 3);
    EXPECT_TRUE(r.logWritten);
    // One progress call per deleted member, the last one reporting 3 of 3.
    EXPECT_EQ(ticks.size(), 3);
    EXPECT_EQ(ticks.last(), std::pair(3, 3));
    for (const char *m : {"0000001", "0000002", "0000003"})
        EXPECT_EQ(remaining(inst.db(), QString::fromLatin1(m)), 0) << m;
    EXPECT_EQ(remaining(inst.db(), "0000009"), 4);
    // The lines cover the special cases: an empty first visit leaves blanks in place of the date,
    // a name with a comma is put in quotes, and 20200101 is written 2020/01/01.
    const QString expected = QStringLiteral(
        "一括削除ログ 2024/07/15 09:05\r\n"
        "会員番号,初回来店日,お名前,住所,メールアドレス\r\n"
        "1:,0000001,          ,\"佐藤,一郎\",東京都,a@example.jp\r\n"
        "2:,0000002,2020/01/01,鈴木,東京都,a@example.jp\r\n"
        "3:,0000003,2010/04/01,山田 花子,東京都,a@example.jp\r\n");
    EXPECT_EQ(readAll(bulkDeletionLogPath()), codec::toSjis(expected));
    // Title, column heading and three members.
    EXPECT_EQ(r.lines.size(), 5);

    // The result list copied untrimmed.
    const QString copy = writeWorkCopy(r.lines, inst.work);
    EXPECT_EQ(readAll(copy), codec::toSjis(expected));
}

TEST(BulkDeletion, FailurePartWayRollsEverythingBackAndKeepsTheOldLog)
{
    DataInstallation inst;
    for (const char *m : {"0000001", "0000002", "0000003"})
        addCustomer(inst.db(), QString::fromLatin1(m), "20200101", "客");
    // The trigger lets member 0000001 pass and stops at the mail history of 0000002. In SQLite,
    // RAISE(ABORT) undoes just the failing statement and leaves the transaction open, so the rows
    // already deleted come back only if the deletion itself rolls back.
    inst.db().exec("CREATE TRIGGER mst.stop_second BEFORE DELETE ON \"MC_お客様メール履歴\" "
                   "WHEN old.MCKaiBan = '0000002' BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;");
    QFile old(bulkDeletionLogPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Known content in the old log shows whether the failed run has touched it.
    old.write("previous\r\n");
    old.close();
    const QString list = inst.work + "TAVS700.KEY";
    writeList(list, {"0000001", "0000002", "0000003"});
    const BulkDeletionResult r = SP_BulkDeletionDeleteListed(inst.db(), list, bulkDeletionLogPath(), Start);
    EXPECT_EQ(r.status, QStringLiteral("NG"));
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("削除中にエラーが発生しました。削除は取り消されました。\r")));
    EXPECT_TRUE(r.message.contains(QStringLiteral("disk trouble")));
    EXPECT_FALSE(inst.db().inTransaction());
    // All three members are checked: the one before the failure, the one that failed and the one
    // never reached.
    for (const char *m : {"0000001", "0000002", "0000003"})
        EXPECT_EQ(remaining(inst.db(), QString::fromLatin1(m)), 4) << m;
    EXPECT_EQ(readAll(bulkDeletionLogPath()), QByteArray("previous\r\n"));
}

TEST(BulkDeletion, ExtractionFindsTheSelectedCustomers)
{
    DataInstallation inst;
    addCustomer(inst.db(), "0000001", "20200101", "客");
    addCustomer(inst.db(), "0000002", "20200101", "客");
    selection::ExtractionOptions o;
    o.screenMode = QString();
    o.clock = [] { return Start; };
    const QString list = inst.work + "TAVS700.KEY";
    // Reset conditions exclude nobody, so both customers count; the list file is then opened on
    // its own to see that it holds the same two.
    EXPECT_EQ(SP_BulkDeletionExtract(inst.db(), selection::ResetConditions(selection::ConditionRecord()), list, o), 2);
    EXPECT_EQ(selection::SP_OpenMemberList(list), 2);
}

#include "common/msgbox.h"
#include "customers/bulkdeleteform.h"
#include "customers/tests/windowwatch.h"
#include "selection/conditionscreen.h"
#include "selection/tests/settingsesc.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// Sends the key to the focused widget inside the form, or to the form itself if there is none.
// Focus left in another window is cleared first, since the key would otherwise go there.
static void pressKey(QWidget *form, int key)
{
    QWidget *f = QApplication::focusWidget();
    if (f && !form->isAncestorOf(f)) {
        f->clearFocus();
        f = nullptr;
    }
    QTest::keyClick(f ? f : form, Qt::Key(key));
}

// Walks through three presses on one screen: the log button before any run, a run refused at the
// second question, and a run accepted to the end. Each block has its own Recorder, so the box
// counts start from zero.
TEST(BulkDeletionScreen, NoConditionsAskTwiceThenEveryCustomerGoes)
{
    DataInstallation inst;
    addCustomer(inst.db(), "0000001", "20200101", "客");
    addCustomer(inst.db(), "0000002", "20200101", "客");
    SP_BulkDeletionMain();
    BulkDeletionScreen *s = bulkDeletionScreen();
    ASSERT_NE(s, nullptr);
    {
        msgbox::Recorder rec;
        QTest::mouseClick(s->cmdMiru, Qt::LeftButton);
        EXPECT_EQ(rec.lastText(), QStringLiteral("まだ一度も一括削除されていません"));
    }
    {
        // No on the second question keeps everything.
        msgbox::Recorder rec;
        // Answers by the text of the box: Yes to the first question, No to the one starting with
        // 本当に.
        rec.answer = [](const msgbox::Shown &b) {
            return b.text.startsWith(QStringLiteral("本当に")) ? msgbox::Answer::No : msgbox::Answer::Yes;
        };
        pressKey(s, Qt::Key_F12);
        // Two boxes and no third: after the No the run never gets as far as asking with the count.
        ASSERT_EQ(rec.shown.size(), 2);
        EXPECT_EQ(rec.shown.at(0).text, bulkDeletionGuardFirstQuestion());
        EXPECT_EQ(remaining(inst.db(), "0000001"), 4);
    }
    {
        // The run shows the wait window while it selects, then the progress
        // window while it deletes and compacts.
        WindowWatch watch;
        msgbox::Recorder rec(msgbox::Answer::Yes);
        pressKey(s, Qt::Key_F12);
        // The two general questions come first; the third follows the selection, because it names
        // the number of customers found.
        ASSERT_EQ(rec.shown.size(), 3);
        EXPECT_EQ(rec.shown.at(2).text, QStringLiteral("２件削除します。\rよろしいですか？"));
        EXPECT_EQ(watch.shown, (QStringList{"Tyu_OMatI", "KEIKADS2"}));
        EXPECT_EQ(watch.captions, (QStringList{"削除中", "最終処理中"}));
        // Looks through the top-level widgets by object name, as a window may still exist after
        // the run and only be hidden.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Tyu_OMatI") || w->objectName() == QLatin1String("KEIKADS2"))
                EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
    EXPECT_EQ(remaining(inst.db(), "0000001") + remaining(inst.db(), "0000002"), 0);
    ASSERT_TRUE(s->result->isVisible());
    // Two heading lines and two members, so item 3 is the second member.
    EXPECT_EQ(s->result->List1->count(), 4);
    EXPECT_TRUE(s->result->List1->item(3)->text().startsWith(QStringLiteral("2:,0000002,")));
    EXPECT_TRUE(QFile::exists(bulkDeletionLogPath()));
    // Has to come before the delete of s, through which the pointer is read.
    delete s->result;
    delete s;
    selection::resetConditionModule();
}

TEST(BulkDeletionScreen, SettingsThenEscKeepsTheConditionsTheRunDeletesBy)
{
    DataInstallation inst;
    addCustomer(inst.db(), "0000001", "20200101", "客");
    addCustomer(inst.db(), "0000002", "20200101", "客");
    // The last run's conditions: member 0000001 only.
    selection::ConditionRecord last = selection::ResetConditions(selection::ConditionRecord());
    // The same number in both fields narrows the selection to that one member.
    last[1] = "3";
    last[2] = "0000001";
    last[3] = "0000001";
    // Written before the screen starts, because the screen takes its conditions from this file at
    // its start, as the check on conditions[2] confirms.
    selection::SP_WriteConditionFile(inst.work + "TAVS700.KQX", last);
    SP_BulkDeletionMain();
    BulkDeletionScreen *s = bulkDeletionScreen();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->conditions[2], "0000001");
    // The lambda reads the screen's conditions at the time of the call, so a change made by the
    // settings window would be seen.
    settingsesc::expectSettingsThenEscKeeps(s, s->cmdNew, [s] { return s->conditions; });
    {
        msgbox::Recorder rec(msgbox::Answer::Yes);
        pressKey(s, Qt::Key_F12);
    }
    // Had Esc emptied the conditions, the run would have selected everybody and 0000002 would be
    // gone as well.
    EXPECT_EQ(remaining(inst.db(), "0000001"), 0);
    EXPECT_EQ(remaining(inst.db(), "0000002"), 4);
    delete s->result;
    delete s;
    selection::resetConditionModule();
}
