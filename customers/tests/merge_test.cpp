/*
 * Checks the merge of two customers: mergeCustomers() moves the histories and totals of the second
 * number, the source, to the first, the survivor, and deletes the source. MergeFixture seeds both
 * with one point row at the same moment and one DM campaign in common, so each test meets
 * duplicates. Tests that make the merge fail compare snapshots from everything() to show that
 * nothing stays half done. The rest covers the number checks, the saved settings, the card job
 * request and finally the screens, where the checks on the first screen lead to a confirmation
 * that starts the merge.
 */
#include "customers/merge.h"
#include "common/testsupport/layoutcheck.h"

#include "../../data/tests/fixture.h"
#include "common/jobrequest.h"
#include "data/tables.h"

#include <gtest/gtest.h>

using namespace customers;

namespace {

void addCustomer(Database &db, const CustomerRecord &c)
{
    Statement st = db.prepare(tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(st, c);
    st.exec();
}
// Derives several fields from the arguments so that the expected sums can be told apart. With 1000
// and 50 points the record gets M1SakGak 100 and M1SakPoL 100; with 2500 and 30 it gets 250 and
// 60.
CustomerRecord customer(const char *no, const char *name, qint32 amount, qint32 uses, qint32 points, const char *lastDate,
                        const char *lastTime)
{
    CustomerRecord c = SP_ClearCustomerRecord();
    c.M1KaiBan = no;
    c.M1KhNamZ = QString::fromUtf8(name);
    c.M1KhSraB = "20200101";
    c.M1SakRgk = amount;
    c.M1SakRik = uses;
    c.M1SakPoG = points;
    c.M1SakPoL = points * 2;
    c.M1SakHby = lastDate;
    c.M1SakHbh = lastTime;
    c.M1SakGak = amount / 10;
    c.M1SakPoZ = 7;
    c.M1SakPoK = 3;
    c.M1SakDmk = 99; // drifted: the merge recounts
    return c;
}
// Rows are purchases (kind 1), so each counts as one visit with its amount. The point fields are
// not set, so a row left out by the merge does not change the customer's point totals.
void addPoint(Database &db, const char *member, const char *date, const char *time, qint32 amount, const char *ket = "")
{
    PointHistoryRecord r;
    r.M2CusCod = member;
    r.M2MisBan = "0001";
    r.M2KikBan = "01";
    r.M2BuyYmd = date;
    r.M2BuyHks = time;
    r.M2BuyGak = amount;
    r.M2FlgSyu = "1";
    r.M2KetCod = ket;
    Statement st = db.prepare(tables::insertSql(tables::pointHistoryTable()));
    SP_PutPointHistoryRecord(st, r);
    st.exec();
}
void addDm(Database &db, const char *campaign, const char *member, const char *date)
{
    Statement st = db.prepare(tables::insertSql(tables::dmHistoryTable()));
    SP_PutDmHistoryRecord(st, {campaign, member, date, "120000"});
    st.exec();
}
void addMail(Database &db, const char *campaign, const char *member, const char *date)
{
    Statement st = db.prepare(tables::insertSql(tables::mailHistoryTable()));
    SP_PutMailHistoryRecord(st, {campaign, member, date, "120000"});
    st.exec();
}
QStringList rows(Database &db, const QString &sql)
{
    Statement st = db.prepare(sql);
    QStringList out;
    while (st.next()) {
        QStringList cols;
        for (int i = 0; i < st.columnCount(); ++i)
            cols << st.text(i);
        out << cols.join('|');
    }
    return out;
}
// Snapshot of the four tables that a merge touches, in a fixed table and row order, so that ==
// shows whether a failed merge changed anything.
QStringList everything(Database &db)
{
    QStringList all;
    for (const tables::Table *t : {&tables::customerTable(), &tables::pointHistoryTable(), &tables::dmHistoryTable(),
                                   &tables::mailHistoryTable()})
        all << rows(db, tables::selectSql(*t) + " ORDER BY 1, 2, 3");
    return all;
}

struct MergeFixture : ::testing::Test {
    // Must be declared before db, which is a reference initialised from it.
    DataInstallation inst;
    Database &db = inst.db();
    void SetUp() override
    {
        addCustomer(db, customer("0000001", "残る　花子", 1000, 4, 50, "20240110", "100000"));
        addCustomer(db, customer("0000002", "消える　太郎", 2500, 6, 30, "20240301", "090000"));
        addPoint(db, "0000001", "20240110", "100000", 100);
        addPoint(db, "0000002", "20240110", "100000", 999); // same moment: survivor's row stays
        // The source's row already names an earlier merged number, 0000009, which the merge has to
        // replace with the source's own.
        addPoint(db, "0000002", "20240301", "090000", 250, "0000009");
        addDm(db, "00001", "0000001", "20240105");
        addDm(db, "00001", "0000002", "20240106"); // same campaign
        // The source alone has campaign 00002, so the merge must write a DM row for the survivor.
        // The refusal test on the screens depends on that.
        addDm(db, "00002", "0000002", "20240220");
        addMail(db, "00005", "0000002", "20240201");
    }
};

} // namespace

// The one test that checks each result of a normal merge: the rows of the three histories, the
// removed source and the survivor's totals.
TEST_F(MergeFixture, JoinsHistoriesAndTotalsAndDeletesTheSource)
{
    const MergeOutcome out = mergeCustomers(db, "0000001", "0000002");
    ASSERT_EQ(out.status, "OK") << out.message.toStdString();
    EXPECT_EQ(out.message, "結合を行いました");

    // Of the two rows at 20240110 100000 the survivor's, with 100, remains and the source's 999 is
    // dropped. The moved row now carries the source's number 0000002 in M2KetCod in place of
    // 0000009; the survivor's own row keeps it empty.
    EXPECT_EQ(rows(db, "SELECT M2CusCod, M2BuyYmd, M2BuyGak, M2KetCod FROM \"M2_ポイント履歴\" ORDER BY M2BuyYmd"),
              (QStringList{"0000001|20240110|100|", "0000001|20240301|250|0000002"}));
    // For the shared campaign 00001 the survivor's date, 20240105, is kept and the source's
    // 20240106 is dropped.
    EXPECT_EQ(rows(db, "SELECT MBDmmBan, MBKaiBan, MBPrnYMD FROM \"MB_お客様ＤＭ履歴\" ORDER BY 1"),
              (QStringList{"00001|0000001|20240105", "00002|0000001|20240220"}));
    EXPECT_EQ(rows(db, "SELECT MCEmlBan, MCKaiBan FROM \"MC_お客様メール履歴\""), (QStringList{"00005|0000001"}));

    ASSERT_EQ(SP_ReadCustomer(db, "0000002").status, "NG");
    const CustomerRecord s = SP_ReadCustomer(db, "0000001").record;
    // Recounted from the rows that remain, campaigns 00001 and 00002. Adding the two stored values
    // would give 99 + 99.
    EXPECT_EQ(s.M1SakDmk, 2);
    EXPECT_EQ(s.M1SakDmH, "20240220");
    EXPECT_EQ(s.M1SakEka, 1);
    EXPECT_EQ(s.M1SakSfb, "20240201");
    // The source's visit at the survivor's moment (999) is left out of the totals too.
    EXPECT_EQ(s.M1SakRgk, 3500 - 999);
    // 4 + 6 visits less the one purchase that was left out.
    EXPECT_EQ(s.M1SakRik, 9);
    // Points are added in full, 50 + 30 here and 100 + 60 for M1SakPoL, since the row left out
    // carried none.
    EXPECT_EQ(s.M1SakPoG, 80);
    EXPECT_EQ(s.M1SakPoL, 160);
    // The source came later: its last visit values win, nothing of those adds.
    EXPECT_EQ(s.M1SakHby, "20240301");
    EXPECT_EQ(s.M1SakHbh, "090000");
    EXPECT_EQ(s.M1SakGak, 250);
    // Both customers hold 7, so a sum would show as 14. The field is taken over with the last
    // visit, like M1SakGak.
    EXPECT_EQ(s.M1SakPoZ, 7);
    EXPECT_EQ(s.M1KhNamZ, "残る　花子");
    EXPECT_EQ(s.M1KhSraB, "20200101");
}

// Compares the survivor's totals with sums taken over its final history. Each customer starts with
// totals that agree with their own visits, so a difference afterwards can only come from the
// merge.
TEST(Merge, TotalsAgreeWithTheHistoryTheSurvivorEndsWith)
{
    DataInstallation inst;
    Database &db = inst.db();
    // Each customer's totals are the sums of their own visits.
    struct Visit { const char *member, *date, *time; qint32 amount, issued, used; };
    const Visit visits[] = {{"0000001", "20240110", "100000", 1200, 12, 0}, {"0000001", "20240115", "110000", 800, 8, 5},
                            {"0000002", "20240110", "100000", 1200, 12, 0}, // the same moment as the survivor's
                            {"0000002", "20240120", "120000", 300, 3, 10}};
    for (const char *no : {"0000001", "0000002"}) {
        CustomerRecord c = customer(no, "客", 0, 0, 0, "", "");
        // member and no are plain char pointers, so they are wrapped to compare the text and not
        // the addresses.
        for (const Visit &v : visits)
            if (QLatin1String(v.member) == QLatin1String(no)) {
                c.M1SakRgk += v.amount;
                c.M1SakRik += 1;
                c.M1SakPoL += v.issued;
                // A visit adds the points issued less the points used: the survivor starts with 12
                // + 3 = 15 and the source with 12 - 7 = 5.
                c.M1SakPoG += v.issued - v.used;
            }
        addCustomer(db, c);
    }
    for (const Visit &v : visits) {
        PointHistoryRecord r;
        r.M2CusCod = v.member;
        r.M2BuyYmd = v.date;
        r.M2BuyHks = v.time;
        r.M2BuyGak = v.amount;
        r.M2PitKon = v.issued;
        r.M2PitUse = QString::number(v.used);
        r.M2FlgSyu = "1"; // purchases: each one a visit
        Statement st = db.prepare(tables::insertSql(tables::pointHistoryTable()));
        SP_PutPointHistoryRecord(st, r);
        st.exec();
    }
    ASSERT_EQ(mergeCustomers(db, "0000001", "0000002").status, "OK");
    // M2PitUse is written from a string, and SQLite treats it as a number in the subtraction. The
    // expected row is 2300|3|23|8: the source's visit at the shared moment takes off 1200, one
    // visit and 12 points, so the balance is 15 + 5 - 12 = 8.
    const QStringList sums = rows(db, "SELECT SUM(M2BuyGak), COUNT(*), SUM(M2PitKon), SUM(M2PitKon - M2PitUse) "
                                      "FROM \"M2_ポイント履歴\" WHERE M2CusCod = '0000001'");
    const CustomerRecord s = SP_ReadCustomer(db, "0000001").record;
    EXPECT_EQ(sums, QStringList{QStringLiteral("%1|%2|%3|%4").arg(s.M1SakRgk).arg(s.M1SakRik).arg(s.M1SakPoL).arg(s.M1SakPoG)});
    EXPECT_EQ(s.M1SakRgk, 2300);
    EXPECT_EQ(s.M1SakRik, 3);
}

// Both customers get the same row at the same moment, so the source's copy is left out. What is
// taken off depends on its kind and return flag: a purchase takes off its amount and a visit, a
// cancellation or return just its signed amount.
TEST(Merge, ARowLeftOutTakesOffOnlyWhatThePurchaseRulesCountedForIt)
{
    // The source's row at the survivor's moment is left out; the source's
    // totals counted it as its kind says.
    struct Case { const char *kind, *ret; qint32 amount; qint32 visitsOff, amountOff; };
    const Case cases[] = {
        {"1", "0", 1200, 1, 1200},   // a purchase: one visit and its amount
        {"3", "0", -1200, 0, -1200}, // a cancelled purchase: its signed amount, no visit
        {"0", "1", -500, 0, -500},   // a return
        {"2", "0", 0, 0, 0},         // a point use: neither
        {"9", "0", 0, 0, 0},         // a card issued
    };
    // Each case gets its own installation, because the merge deletes the source and changes the
    // survivor.
    for (const Case &c : cases) {
        DataInstallation inst;
        Database &db = inst.db();
        addCustomer(db, customer("0000001", "残る", 10000, 10, 0, "20240101", "100000"));
        addCustomer(db, customer("0000002", "消える", 20000, 20, 0, "20240101", "100000"));
        for (const char *member : {"0000001", "0000002"}) {
            PointHistoryRecord r;
            r.M2CusCod = member;
            r.M2BuyYmd = "20240110";
            r.M2BuyHks = "100000";
            r.M2BuyGak = c.amount;
            r.M2FlgSyu = c.kind;
            r.M2FlgHpn = c.ret;
            r.M2PitUse = "0";
            Statement st = db.prepare(tables::insertSql(tables::pointHistoryTable()));
            SP_PutPointHistoryRecord(st, r);
            st.exec();
        }
        ASSERT_EQ(mergeCustomers(db, "0000001", "0000002").status, "OK") << c.kind;
        const CustomerRecord s = SP_ReadCustomer(db, "0000001").record;
        EXPECT_EQ(s.M1SakRik, 10 + 20 - c.visitsOff) << c.kind;
        // Taking off a negative amount raises the total: the cancelled purchase gives 30000 + 1200
        // = 31200 and the return 30500, while the plain purchase gives 28800.
        EXPECT_EQ(s.M1SakRgk, 10000 + 20000 - c.amountOff) << c.kind;
    }
}

// The later last visit supplies the visit values, with the time deciding when the dates are equal.
// An empty date counts as earlier than any visit, and on a full tie the survivor's values stay.
TEST(Merge, LastVisitByDateAndTime)
{
    struct Case { const char *survDate, *survTime, *srcDate, *srcTime; bool takesSource; } cases[] = {
        {"20240301", "090000", "20240301", "090000", false}, // equal: survivor keeps its own
        {"", "", "20240301", "090000", true},               // survivor never came
        {"20240301", "100000", "20240301", "090000", false},
        {"20240301", "080000", "20240301", "090000", true},
    };
    for (const auto &c : cases) {
        DataInstallation fresh;
        Database &d = fresh.db();
        CustomerRecord a = customer("0000001", "A", 10, 1, 1, c.survDate, c.survTime);
        // 111 and 222 replace the amounts set by customer(), which would be equal for both, so the
        // result shows whose visit was taken.
        a.M1SakGak = 111;
        CustomerRecord b = customer("0000002", "B", 10, 1, 1, c.srcDate, c.srcTime);
        b.M1SakGak = 222;
        addCustomer(d, a);
        addCustomer(d, b);
        ASSERT_EQ(mergeCustomers(d, "0000001", "0000002").status, "OK");
        const CustomerRecord s = SP_ReadCustomer(d, "0000001").record;
        EXPECT_EQ(s.M1SakGak, c.takesSource ? 222 : 111) << c.survDate << c.survTime;
        // No history left: the counts are recounted to nothing.
        EXPECT_EQ(s.M1SakDmk, 0);
        EXPECT_EQ(s.M1SakDmH, "");
    }
}

// 2147483000 + 2500 - 999 = 2147484501 exceeds the largest qint32, 2147483647. The merge must
// notice this and return NG with a message; a wrapped, negative total must not be stored.
TEST_F(MergeFixture, OverflowRollsEverythingBack)
{
    Statement st = db.prepare("UPDATE \"M1_お客様マスタ\" SET M1SakRgk = 2147483000 WHERE M1KaiBan = '0000001'");
    st.exec();
    const QStringList before = everything(db);
    const MergeOutcome out = mergeCustomers(db, "0000001", "0000002");
    EXPECT_EQ(out.status, "NG");
    EXPECT_TRUE(out.message.startsWith("結合できませんでした。"));
    EXPECT_EQ(everything(db), before);
    EXPECT_FALSE(db.inTransaction());
}

// By the time the source is deleted, the histories and the survivor are already written. The
// trigger's ABORT undoes just the refused statement, so the snapshots agree only if the whole
// transaction is rolled back.
TEST_F(MergeFixture, DatabaseFailureOnTheLastStepRollsBack)
{
    // The shop's database refuses the deletion of the source at the very end.
    db.exec("CREATE TRIGGER mst.refuse BEFORE DELETE ON \"M1_お客様マスタ\" BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QStringList before = everything(db);
    const MergeOutcome out = mergeCustomers(db, "0000001", "0000002");
    EXPECT_EQ(out.status, "NG");
    // The text of the database error reaches the caller through the message; mergeCustomers()
    // reports the failure as NG and does not let the exception out.
    EXPECT_TRUE(out.message.contains("refused"));
    EXPECT_EQ(everything(db), before);
}

// The result names the field to correct, the message and whether it is critical. A missing or
// equal number is critical, an unknown one is not. A number of blanks counts as missing.
TEST_F(MergeFixture, ChecksBeforeTheMerge)
{
    struct Case { const char *a, *b, *control, *message; bool critical; } cases[] = {
        {"", "0000002", "txtKaiBan", "指定してください", true},
        {"0000001", " ", "txtKaiBan2", "指定してください", true},
        {"0000001", "0000001", "txtKaiBan2", "２つとも同じ番号は指定できません", true},
        {"0000000", "0000002", "txtKaiBan", "該当№のデータはありません。", false},
        {"0000001", "0000003", "txtKaiBan2", "該当№のデータはありません。", false},
    };
    for (const auto &c : cases) {
        const auto p = checkMergeNumbers(db, c.a, c.b);
        ASSERT_TRUE(p.has_value()) << c.a << "/" << c.b;
        EXPECT_EQ(p->control, c.control);
        EXPECT_EQ(p->message, QString::fromUtf8(c.message));
        EXPECT_EQ(p->critical, c.critical);
    }
    // An empty result means that the merge may be offered.
    EXPECT_FALSE(checkMergeNumbers(db, "0000001", "0000002").has_value());
    EXPECT_EQ(memberNumberOnLeave("123"), "0000123");
    // An empty field becomes seven zeros when it is left. On the screen it is then looked up and
    // reported as not found, as in the "0000000" case above.
    EXPECT_EQ(memberNumberOnLeave(""), "0000000");
    // mergeCustomers() looks both customers up itself and has a separate status, NAS, for a
    // missing one, apart from the NG of a merge that failed.
    EXPECT_EQ(mergeCustomers(db, "0000001", "0000003").status, "NAS");
    EXPECT_EQ(mergeQuestion("0000002", "消える　太郎"),
              "会員番号:0000002\r消える　太郎\rのデータは削除されます。よろしいですか？");
}

TEST_F(MergeFixture, SettingsAndCardJobRequest)
{
    EXPECT_EQ(loadMergeSettings(), (MergeSettings{"", "1", "", "1"}));
    ASSERT_TRUE(saveMergeSettings({"0000001", "2", "0000002", "3"}));
    EXPECT_EQ(loadMergeSettings(), (MergeSettings{"0000001", "2", "0000002", "3"}));
    QFile f(mergeSettingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.size(), MergeSettingsRecordLength);
    // The fields lie next to each other without separators: seven digits, one choice, seven
    // digits, one choice, 7 + 1 + 7 + 1 = 16 bytes. Changing a width or the order would make
    // settings already saved unreadable.
    EXPECT_EQ(bytes.left(16), QByteArray("0000001200000023"));

    // The job request takes its output target from the shared settings, so it is set before
    // writing and expected as the fourth field. The member number fills two fields.
    tav::ctx().settings.outputTarget = "PRN1";
    tav::ctx().settings.debugSwitch = 1;
    ASSERT_TRUE(writeCardJobRequest("LPT", "0000002"));
    const auto req = tav::SP_OpenJobRequest(tav::JobLayout::Report);
    ASSERT_TRUE(req.has_value());
    EXPECT_EQ(req->fields().mid(0, 6), (QStringList{"TAVC010", "SCR", "OUT", "PRN1", "0000002", "0000002"}));
}

// ---------------------------------------------------------------- screens
#include "common/msgbox.h"
#include "common/widgets.h"
#include "customers/mergeform.h"

#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QTest>

// A function key as the user presses it on the screen in front.
static void press(QWidget *form, int key)
{
    QWidget *f = QApplication::focusWidget();
    // After a change of screen the focus can still be in the one before. Clearing it sends the key
    // to the given form.
    if (f && !form->isAncestorOf(f)) {
        f->clearFocus();
        f = nullptr;
    }
    QTest::keyClick(f ? f : form, Qt::Key(key));
}

// Walks through both screens: a refused input, a cancelled confirmation, a successful merge and a
// repeated attempt.
TEST_F(MergeFixture, ScreensCheckConfirmAndMerge)
{
    CustomerMerge m;
    m.loadSettings();
    m.first()->show();
    auto *a = m.first()->findChild<widgets::MaskedText *>("txtKaiBan");
    auto *b = m.first()->findChild<widgets::MaskedText *>("txtKaiBan2");
    ASSERT_TRUE(a && b);
    QApplication::setActiveWindow(m.first());
    EXPECT_EQ(m.first()->lblFrmmemo->text(), "未登録");
    EXPECT_EQ(tavtest::layoutFaultText(m.first()), "");
    msgbox::Recorder boxes{msgbox::Answer::Cancel};

    // Both typed the same number in two forms: refused as equal.
    a->setText("1");
    b->setText("0000001");
    // setText() does not make the cursor leave the field, so the completion done on leaving is
    // applied by hand. "1" becomes "0000001" and is then equal to the second number.
    a->setText(memberNumberOnLeave(a->text()));
    press(m.first(), Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), "２つとも同じ番号は指定できません");
    EXPECT_FALSE(m.confirm()->isVisible());

    b->setText("0000002");
    press(m.first(), Qt::Key_F12);
    ASSERT_TRUE(m.confirm()->isVisible());
    EXPECT_FALSE(m.first()->isVisible());
    EXPECT_EQ(tavtest::layoutFaultText(m.confirm()), "");
    // Index 2 is the source's side of the confirmation screen, the customer who will be deleted.
    EXPECT_EQ(m.confirm()->lblKaiBaN[2]->text(), "0000002");
    EXPECT_EQ(m.confirm()->txtKhNamZ[2]->text(), "消える　太郎");

    // Cancel at the last question: nothing changes, the screen stays.
    QApplication::setActiveWindow(m.confirm());
    // With the focus on the Esc button, F12 must still reach the screen and start the merge
    // question.
    m.confirm()->cmdEsc->setFocus();
    const QStringList before = everything(db);
    press(m.confirm(), Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), "会員番号:0000002\r消える　太郎\rのデータは削除されます。よろしいですか？");
    EXPECT_EQ(everything(db), before);
    EXPECT_TRUE(m.confirm()->isVisible());

    boxes.answer = [](const msgbox::Shown &) { return msgbox::Answer::Ok; };
    press(m.confirm(), Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), "結合を行いました");
    EXPECT_TRUE(m.first()->isVisible());
    // The numbers stay in the fields after the merge, which is why the next F12 looks up a
    // customer who no longer exists.
    EXPECT_EQ(b->text(), "0000002");
    EXPECT_EQ(SP_ReadCustomer(db, "0000002").status, "NG");

    // A second F12 finds the source gone.
    QApplication::setActiveWindow(m.first());
    a->setFocus();
    press(m.first(), Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), "該当№のデータはありません。");
    // No icon, in line with checkMergeNumbers(), which does not mark an unknown number as
    // critical.
    EXPECT_EQ(boxes.shown.last().icon, msgbox::Icon::None);
}

// Two ways in which nothing is merged: going back from the confirmation, and a failure in the
// database. Going back needs its own question answered with OK, and both numbers remain for the
// next try.
TEST_F(MergeFixture, ScreensBackAndFailureKeepEverything)
{
    CustomerMerge m;
    m.first()->show();
    QApplication::setActiveWindow(m.first());
    m.first()->txtKaiBan->setText("0000001");
    m.first()->txtKaiBan2->setText("0000002");
    msgbox::Recorder boxes{msgbox::Answer::Cancel};
    m.first()->cmdF12->click();
    ASSERT_TRUE(m.confirm()->isVisible());

    // Esc answered Cancel stays; OK goes back with both numbers.
    QApplication::setActiveWindow(m.confirm());
    press(m.confirm(), Qt::Key_Escape);
    EXPECT_EQ(boxes.lastText(), "処理せずに前画面へ戻ります\rよろしいですか？");
    EXPECT_EQ(boxes.shown.last().icon, msgbox::Icon::Exclamation);
    EXPECT_TRUE(m.confirm()->isVisible());
    boxes.answer = [](const msgbox::Shown &) { return msgbox::Answer::Ok; };
    m.confirm()->cmdEsc->click();
    EXPECT_TRUE(m.first()->isVisible());
    EXPECT_EQ(m.first()->txtKaiBan2->text(), "0000002");

    // A merge the database refuses: said so, nothing changed, screen stays.
    db.exec("CREATE TRIGGER mst.refuse BEFORE INSERT ON \"MB_お客様ＤＭ履歴\" BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger refuses the DM row for campaign 00002 that the merge inserts for the survivor,
    // so the failure comes in the middle of the merge.
    const QStringList before = everything(db);
    m.first()->cmdF12->click();
    m.confirm()->cmdF12->click();
    EXPECT_TRUE(boxes.lastText().startsWith("結合できませんでした。データは変更されていません。"));
    EXPECT_EQ(boxes.shown.last().icon, msgbox::Icon::Critical);
    EXPECT_EQ(everything(db), before);
    // Unlike a successful merge, a failed one does not return to the first screen, so the staff
    // can try again or go back.
    EXPECT_TRUE(m.confirm()->isVisible());
}
