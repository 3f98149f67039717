/*
 * Checks how marked history rows of one customer are deleted in two steps, first through
 * HistoryDeletion itself and then through its screens. run() works out the counts, dates and
 * totals that would remain and leaves the database as it is; confirm(), given those figures back,
 * deletes the rows and updates the customer, while cancel() or simply dropping the object stores
 * nothing. The fixture seeds a fresh installation for each test with one customer whose stored
 * totals are wrong on purpose. everything() takes a text snapshot of four tables, and comparing
 * two snapshots shows whether a withdrawn or failed deletion left a trace.
 */
#include "customers/historydelete.h"

#include "../../data/tests/fixture.h"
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
// Adds a row for customer 0000001. The date and time together are what PointKey later uses to pick
// the row, so tests should not reuse a pair.
void addPoint(Database &db, const char *date, const char *time, const char *kind, qint32 amount, qint32 cur,
              const char *rank = "A", const char *use = "0")
{
    PointHistoryRecord r;
    r.M2CusCod = "0000001";
    r.M2MisBan = "0001";
    r.M2KikBan = "02";
    r.M2BuyYmd = date;
    r.M2BuyHks = time;
    r.M2BuyGak = amount;
    r.M2FlgSyu = kind;
    r.M2FlgRnk = rank;
    r.M2PitCur = cur;
    // Ten times M2PitCur, so a mix-up of the two fields shows. The row with 30 stores 300, which
    // is the M1SakPoL expected once the row after it has been deleted.
    r.M2PitLif = cur * 10;
    r.M2PitKon = 5;
    r.M2PitUse = use;
    Statement st = db.prepare(tables::insertSql(tables::pointHistoryTable()));
    SP_PutPointHistoryRecord(st, r);
    st.exec();
}
void addDm(Database &db, const char *campaign, const char *date)
{
    Statement st = db.prepare(tables::insertSql(tables::dmHistoryTable()));
    SP_PutDmHistoryRecord(st, {campaign, "0000001", date, "120000"});
    st.exec();
}
void addMail(Database &db, const char *campaign, const char *date)
{
    Statement st = db.prepare(tables::insertSql(tables::mailHistoryTable()));
    SP_PutMailHistoryRecord(st, {campaign, "0000001", date, "120000"});
    st.exec();
}
// Turns the customer, point, DM and mail tables into one list of joined rows. The fixed table
// order and the ORDER BY make two calls comparable with ==, even if rows were removed and inserted
// again in between. The DM master is not part of it.
QStringList everything(Database &db)
{
    QStringList all;
    for (const tables::Table *t : {&tables::customerTable(), &tables::pointHistoryTable(), &tables::dmHistoryTable(),
                                   &tables::mailHistoryTable()}) {
        Statement st = db.prepare(tables::selectSql(*t) + " ORDER BY 1, 2, 3");
        while (st.next()) {
            QStringList cols;
            for (int i = 0; i < st.columnCount(); ++i)
                cols << st.text(i);
            all << cols.join('|');
        }
    }
    return all;
}

struct HistoryFixture : ::testing::Test {
    // Must stay declared before db: members are initialised in declaration order, and db is a
    // reference obtained from inst.
    DataInstallation inst;
    Database &db = inst.db();
    void SetUp() override
    {
        CustomerRecord c = SP_ClearCustomerRecord();
        c.M1KaiBan = "0000001";
        c.M1KhNamZ = "山田";
        c.M1SakRgk = 77777; // drifted values the run repairs
        c.M1SakDmk = 9;
        addCustomer(db, c);
        // The three rows differ in rank and points, so an expected value tells which row it was
        // taken from. The purchases add up to 1000 + 2000 = 3000 in two visits, against the 77777
        // stored in the customer.
        addPoint(db, "20240101", "100000", "1", 1000, 10, "A");
        addPoint(db, "20240201", "090000", "1", 2000, 30, "B");
        addPoint(db, "20240201", "180000", "2", 0, 5, "C", "25"); // points used: no purchase
        addDm(db, "00001", "20240105");
        addDm(db, "00002", "20240305");
        addMail(db, "00007", "20240110");
        // Only campaign 00002 gets a master row, which leaves 00001 as the case of a DM line
        // without a name.
        Statement m = db.prepare(tables::insertSql(tables::dmMasterTable()));
        DmMasterRecord dm;
        dm.M4DmmBan = "00002";
        dm.M4KihMem = "春のセール";
        SP_PutDmMasterRecord(m, dm);
        m.exec();
    }
};

} // namespace

// The keys are read back out of the displayed text, so the line layout is also a data format:
// moving a column breaks campaignKeyOfLine() and pointKeyOfLine(), and with them the choice of
// rows to delete.
TEST_F(HistoryFixture, ListLinesCarryTheirKeys)
{
    const QStringList dm = dmHistoryLines(db, "0000001");
    ASSERT_EQ(dm.size(), 2);
    EXPECT_EQ(dm[0], "0001 2024/03/05 00002 春のセール");
    EXPECT_EQ(campaignKeyOfLine(dm[1]), "00001");
    const QStringList po = pointHistoryLines(db, "0000001");
    ASSERT_EQ(po.size(), 3);
    // left(39) counts characters, not display columns: 32 up to the end of the time, a space, five
    // for the label and one more space. The full-width characters count as one each.
    EXPECT_EQ(po[0].left(39).toStdString(), "0001 0001 02 2024/02/01 18:00:00  2:Ｐ使 ");
    EXPECT_EQ(pointKeyOfLine(po[0]), (PointKey{"20240201", "180000"}));
    EXPECT_EQ(pointKeyOfLine(po[2]), (PointKey{"20240101", "100000"}));
    EXPECT_EQ(pointOperationLabel("0", "1"), "01:返品");
    // Kind 0 without the return flag gives seven blanks. That matches the display width of the
    // other labels, where three half-width characters and two full-width ones also fill seven
    // columns, so the columns behind stay aligned.
    EXPECT_EQ(pointOperationLabel("0", ""), "       ");
    EXPECT_EQ(pointOperationLabel("Z", ""), " 不明  ");
}

// Follows one deletion from the preview to the stored result. With the 18:00 row gone, the 09:00
// row of the same day becomes the last visit and supplies the time, the rank B and the 30 points.
TEST_F(HistoryFixture, DeletesMarkedRowsRecomputesAndConfirms)
{
    HistoryDeletion run(db);
    // The newest point row (kind 2) and one campaign; an unknown key is skipped.
    const DeletionRunResult r =
        run.run("0000001", {"00002", "99999"}, {}, {PointKey{"20240201", "180000"}, PointKey{"20991231", "000000"}});
    EXPECT_FALSE(db.inTransaction()); // nothing is held while the staff decide
    // Still three rows: the figures in r describe the state after the deletion, but nothing has
    // been deleted yet.
    EXPECT_EQ(pointHistoryLines(db, "0000001").size(), 3);
    EXPECT_EQ(r.dm.count, 1);
    EXPECT_EQ(r.dm.lastDate, "20240105");
    EXPECT_EQ(r.mail.count, 1);
    EXPECT_EQ(r.totals.lastVisitDate, "20240201");
    EXPECT_EQ(r.totals.lastVisitTime, "090000");
    EXPECT_EQ(r.totals.rank, "B");
    EXPECT_EQ(r.totals.currentPoints, 30);
    // Both remaining rows are purchases, so the count is 2. The marked row was a use of points and
    // would not have counted as a visit anyway.
    EXPECT_EQ(r.totals.useCount, 2);
    const TotalsTexts t = totalsTexts(r.totals);
    EXPECT_EQ(t.purchaseTotal, "3,000");
    EXPECT_EQ(t.hour, "09");
    EXPECT_EQ(t.useCount, "2");

    // The caller hands the DM and mail figures back, mail first and then DM. The counts are
    // narrowed to qint16 for this call.
    run.confirm(qint16(r.mail.count), r.mail.lastDate, qint16(r.dm.count), r.dm.lastDate);
    EXPECT_FALSE(db.inTransaction());
    const CustomerRecord c = SP_ReadCustomer(db, "0000001").record;
    EXPECT_EQ(c.M1SakRgk, 3000);
    EXPECT_EQ(c.M1SakRik, 2);
    EXPECT_EQ(c.M1SakDmk, 1);
    EXPECT_EQ(c.M1SakDmH, "20240105");
    EXPECT_EQ(c.M1SakPoL, 300);
    EXPECT_EQ(c.M1SakHby, "20240201");
    // The name shows that confirm() changes the totals inside the existing customer row and does
    // not write a cleared record over it.
    EXPECT_EQ(c.M1KhNamZ, "山田");
    EXPECT_EQ(pointHistoryLines(db, "0000001").size(), 2);
}

// With no row left, the zero values are not shown alike: the current points and the use count
// become empty texts, while the last amount and the purchase total show "0".
TEST_F(HistoryFixture, AllRowsMarkedLeaveEmptyValues)
{
    HistoryDeletion run(db);
    std::vector<PointKey> keys;
    // Takes the keys from the displayed lines, so each existing point row is marked whatever the
    // fixture contains.
    for (const QString &l : pointHistoryLines(db, "0000001"))
        keys.push_back(pointKeyOfLine(l));
    const DeletionRunResult r = run.run("0000001", {"00001", "00002"}, {"00007"}, keys);
    EXPECT_EQ(r.dm.count, 0);
    EXPECT_EQ(r.dm.lastDate, "");
    const TotalsTexts t = totalsTexts(r.totals);
    EXPECT_EQ(t.currentPoints, "");
    EXPECT_EQ(t.lastAmount, "0");
    EXPECT_EQ(t.purchaseTotal, "0");
    EXPECT_EQ(t.useCount, "");
    run.confirm(0, "", 0, "");
    const CustomerRecord c = SP_ReadCustomer(db, "0000001").record;
    EXPECT_EQ(c.M1SakHby, "");
    EXPECT_EQ(c.M1SakRak, "");
    EXPECT_EQ(c.M1SakRgk, 0);
}

// Covers two ways to give up a run. The inner braces matter: they destroy the first
// HistoryDeletion before the second starts, and the second one before the final comparison.
TEST_F(HistoryFixture, WithdrawingRestoresEverything)
{
    const QStringList before = everything(db);
    {
        HistoryDeletion run(db);
        run.run("0000001", {"00001"}, {"00007"}, {PointKey{"20240101", "100000"}});
        // Compared before cancel() as well, because run() alone must already leave the four tables
        // as they were.
        EXPECT_EQ(everything(db), before);
        run.cancel();
        EXPECT_EQ(everything(db), before);
    }
    {
        // A run left unfinished (the program ended) stores nothing either.
        HistoryDeletion run(db);
        run.run("0000001", {"00001"}, {}, {});
    }
    EXPECT_EQ(everything(db), before);
    EXPECT_FALSE(db.inTransaction());
}

// The trigger refuses the update of the customer row, so confirm() fails inside its work. run()
// has to get through with the trigger in place, which holds only while it does not update that
// table itself.
TEST_F(HistoryFixture, FailureAtConfirmationRollsBackCompletely)
{
    db.exec("CREATE TRIGGER mst.refuse BEFORE UPDATE ON \"M1_お客様マスタ\" BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QStringList before = everything(db);
    HistoryDeletion run(db);
    const DeletionRunResult r = run.run("0000001", {"00001"}, {"00007"}, {PointKey{"20240101", "100000"}});
    EXPECT_THROW(run.confirm(qint16(r.mail.count), r.mail.lastDate, qint16(r.dm.count), r.dm.lastDate), DbError);
    // A failed confirmation also ends the run. A new attempt has to start with run() again.
    EXPECT_FALSE(run.open());
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(everything(db), before);
}

TEST_F(HistoryFixture, OthersSaveWhileTheStaffDecideAndAChangedHistoryIsRefused)
{
    // A second connection to the same file is needed here; a write through db could not show
    // whether the pending run holds a lock.
    auto other = Database::open(inst.master); // another program on the same master
    ASSERT_TRUE(other);
    HistoryDeletion run(db);
    const DeletionRunResult r = run.run("0000001", {"00001"}, {}, {PointKey{"20240101", "100000"}});
    // A save of another program goes through at once.
    Statement save = other->prepare("UPDATE \"M1_お客様マスタ\" SET M1KhMemo = 'メモ' WHERE M1KaiBan = '0000001'");
    EXPECT_NO_THROW(save.exec());
    run.confirm(qint16(r.mail.count), r.mail.lastDate, qint16(r.dm.count), r.dm.lastDate);
    // The memo was saved after run(), so confirm() must not write back a customer record read
    // earlier. A change to the customer row is accepted; a change to the history, tested next, is
    // not.
    EXPECT_EQ(SP_ReadCustomer(db, "0000001").record.M1KhMemo.trimmed(), QStringLiteral("メモ"));
    EXPECT_EQ(pointHistoryLines(db, "0000001").size(), 2);

    // A card import adds a visit between the run and the confirmation: nothing is deleted.
    HistoryDeletion again(db);
    const DeletionRunResult r2 = again.run("0000001", {}, {}, {PointKey{"20240201", "090000"}});
    Statement add = other->prepare("INSERT INTO \"M2_ポイント履歴\" (M2CusCod, M2BuyYmd, M2BuyHks, M2BuyGak, M2PitCur, "
                                   "M2PitKon, M2PitLif, M2PitUse) VALUES ('0000001', '20240301', '120000', 500, 1, 1, 1, '0')");
    add.exec();
    // Taken after the import, so the final comparison also demands that the imported visit is
    // kept.
    const QStringList before = everything(db);
    // A try block is used because the message has to be compared too, which EXPECT_THROW does not
    // allow. ADD_FAILURE reports the case where nothing is thrown.
    try {
        again.confirm(qint16(r2.mail.count), r2.mail.lastDate, qint16(r2.dm.count), r2.dm.lastDate);
        ADD_FAILURE() << "confirmed over a changed history";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), historyChangedMessage());
    }
    EXPECT_FALSE(again.open());
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(everything(db), before);
}

// When the customer row is gone at confirmation, a new one is added that carries the figures but
// no name. Nothing was marked, so both DM rows and the full 3000 are counted.
TEST_F(HistoryFixture, ConfirmAddsACustomerWhoVanished)
{
    HistoryDeletion run(db);
    const DeletionRunResult r = run.run("0000001", {}, {}, {});
    Statement del = db.prepare("DELETE FROM \"M1_お客様マスタ\" WHERE M1KaiBan = '0000001'");
    del.exec();
    run.confirm(qint16(r.mail.count), r.mail.lastDate, qint16(r.dm.count), r.dm.lastDate);
    const ReadCustomerResult c = SP_ReadCustomer(db, "0000001");
    ASSERT_EQ(c.status, "OK");
    EXPECT_EQ(c.record.M1KhNamZ, "");
    EXPECT_EQ(c.record.M1SakDmk, 2);
    EXPECT_EQ(c.record.M1SakRgk, 3000);
}

TEST_F(HistoryFixture, SettingsAndMessages)
{
    // Before anything is saved, loading gives an empty number and the choice "1". This relies on
    // the fresh installation that the fixture sets up for each test.
    EXPECT_EQ(loadHistoryDeletionSettings(), (HistoryDeletionSettings{"", "1"}));
    ASSERT_TRUE(saveHistoryDeletionSettings({"0000123", "2"}));
    EXPECT_EQ(loadHistoryDeletionSettings(), (HistoryDeletionSettings{"0000123", "2"}));
    EXPECT_EQ(historyConfirmQuestion(), "履歴を削除してもよろしいですか？");
    EXPECT_EQ(historyCancelQuestion(), "履歴の削除は中止します。よろしいですか？");
    EXPECT_EQ(historyBackQuestion(), "処理せずに前画面へ戻ります\rよろしいですか？");
}

// ---------------------------------------------------------------- screens
#include "common/msgbox.h"
#include "common/widgets.h"
#include "customers/historydeleteform.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// Sends a key to the widget that has the focus, as real input would go. If the focus is still in
// another window, it is cleared first and the form gets the key, since otherwise a screen already
// left would react.
static void press(QWidget *form, int key)
{
    QWidget *f = QApplication::focusWidget();
    if (f && !form->isAncestorOf(f)) {
        f->clearFocus();
        f = nullptr;
    }
    QTest::keyClick(f ? f : form, Qt::Key(key));
}

TEST_F(HistoryFixture, ScreensMarkDeleteConfirmAndWithdraw)
{
    HistoryDeletionProgram p;
    // The test marks rows in the enlarged list after the click that opens it, so that click has to
    // return while the list is still open.
    p.modalLists = false;
    p.loadSettings();
    EXPECT_EQ(p.first()->txtJyunb->text(), "1");
    EXPECT_EQ(p.first()->lblFrmmemo->text(), "未登録");
    p.first()->show();
    // Qt gives the keyboard focus to widgets of the active window, so each change of screen in
    // this test is followed by this call before a key is pressed.
    QApplication::setActiveWindow(p.first());
    msgbox::Recorder boxes{msgbox::Answer::Ok};

    // Leaving the empty number field makes it "0000000", which is looked up.
    p.first()->txtKaiBan->setFocus();
    press(p.first(), Qt::Key_F12);
    EXPECT_EQ(p.first()->txtKaiBan->text(), "0000000");
    EXPECT_EQ(boxes.lastText(), "該当№のデータはありません。");
    p.first()->txtKaiBan->setText("2");
    press(p.first(), Qt::Key_F12);
    EXPECT_EQ(boxes.lastText(), "該当№のデータはありません。");

    p.first()->txtKaiBan->setText("0000001");
    press(p.first(), Qt::Key_F12);
    HistoryDetailScreen *d = p.detail();
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->txtKhNamZ->text(), "山田");
    ASSERT_EQ(d->lstDM->count(), 2);
    ASSERT_EQ(d->lstPo->count(), 3);

    // Marks set in the enlarged list reach the detail list.
    d->cmdBigDM->click();
    p.enlargedDm()->markAll("1");
    p.enlargedDm()->Command1->click();
    EXPECT_EQ(d->lstDM->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(d->lstDM->item(1)->checkState(), Qt::Checked);
    d->lstPo->item(0)->setCheckState(Qt::Checked);

    // Withdraw first: everything is as it was.
    const QStringList before = everything(db);
    QApplication::setActiveWindow(d);
    // The first F12 on the detail screen runs the preview. The buttons switch from picRUN to
    // picDEL, and the point list is disabled so that the marks cannot drift away from the figures
    // shown.
    press(d, Qt::Key_F12);
    EXPECT_TRUE(d->picDEL->isVisible());
    EXPECT_FALSE(d->picRUN->isVisible());
    EXPECT_FALSE(d->frmPo->isEnabled());
    // Both DM rows were marked, so the count is 0 and the date field is empty, which its number()
    // reports as 0. The marked point row was no purchase, so the total is still 3,000.
    EXPECT_EQ(d->txtSakDmk->text(), "0");
    EXPECT_EQ(d->imdSakDmH->number(), 0);
    EXPECT_EQ(d->txtSakRgk->text(), "3,000");
    EXPECT_FALSE(db.inTransaction());
    d->Command1->click();
    EXPECT_EQ(boxes.lastText(), "履歴の削除は中止します。よろしいですか？");
    EXPECT_EQ(everything(db), before);
    EXPECT_TRUE(p.first()->isVisible());

    // Again, this time confirmed.
    QApplication::setActiveWindow(p.first());
    press(p.first(), Qt::Key_F12);
    // One mark only this time. The marks of the withdrawn round must not come back when the lists
    // are filled again.
    d->lstDM->item(0)->setCheckState(Qt::Checked); // the newest campaign, 00002
    d->cmdF12->click();
    // 決定 answered Cancel keeps the confirm state.
    boxes.answer = [](const msgbox::Shown &) { return msgbox::Answer::Cancel; };
    QApplication::setActiveWindow(d);
    press(d, Qt::Key_F10);
    EXPECT_EQ(boxes.lastText(), "履歴を削除してもよろしいですか？");
    EXPECT_TRUE(d->picDEL->isVisible());
    EXPECT_FALSE(db.inTransaction());
    boxes.answer = [](const msgbox::Shown &) { return msgbox::Answer::Ok; };
    d->cmdF10->click();
    EXPECT_FALSE(db.inTransaction());
    const CustomerRecord c = SP_ReadCustomer(db, "0000001").record;
    EXPECT_EQ(c.M1SakDmk, 1);
    EXPECT_EQ(c.M1SakDmH, "20240105");
    EXPECT_EQ(c.M1SakEka, 1);
    EXPECT_EQ(c.M1SakSfb, "20240110");
    EXPECT_EQ(c.M1SakRgk, 3000);
    // 18:00 is the time of the point row marked in the withdrawn round, so this value shows that
    // the old mark was dropped and the row is still there.
    EXPECT_EQ(c.M1SakHbh, "180000");
    EXPECT_TRUE(p.first()->isVisible());
}

// Reads widget geometry without showing the screen. A child's geometry() is relative to its
// parent, so it can be compared with the parent's rect() for direct children only; hence
// FindDirectChildrenOnly.
TEST_F(HistoryFixture, DetailScreenShowsTheLegendsAndTheEnlargedListsTheirNames)
{
    HistoryDeletionProgram p;
    HistoryDetailScreen *d = p.detail();
    const std::pair<widgets::MaskedText *, QStringList> legends[] = {
        {d->txtDmmOsr, {"1:する", "2:しない"}}, {d->txtEmaSbt, {"1:PC", "2:携帯", "空白:不明"}}};
    for (const auto &[field, texts] : legends) {
        QWidget *frame = field->parentWidget();
        for (const QString &text : texts) {
            QLabel *legend = nullptr;
            // The text alone could match a label elsewhere in the frame, so the legend must also
            // lie to the right of its field.
            for (QLabel *l : frame->findChildren<QLabel *>())
                if (l->text() == text && l->x() > field->x())
                    legend = l;
            ASSERT_NE(legend, nullptr) << field->objectName().toStdString() << " " << text.toStdString();
            EXPECT_TRUE(frame->rect().contains(legend->geometry())) << text.toStdString();
            // A sizeHint wider than the label would mean that the text is cut off on screen.
            EXPECT_LE(legend->sizeHint().width(), legend->width()) << text.toStdString();
            for (QWidget *other : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (other != legend)
                    EXPECT_FALSE(other->geometry().intersects(legend->geometry()))
                        << text.toStdString() << " / " << other->objectName().toStdString();
        }
    }
    // Every control of a frame lies wholly inside it, every frame inside the screen.
    for (QGroupBox *f : d->findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(d->rect().contains(f->geometry())) << f->objectName().toStdString();
        for (QWidget *w : f->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(f->rect().contains(w->geometry()))
                << f->objectName().toStdString() << " / " << w->objectName().toStdString();
    }
    // Each enlarged list carries the object name of the list it enlarges, so a lookup by name
    // finds it and the generic lstList finds nothing.
    EXPECT_EQ(p.enlargedPo()->list->objectName(), "lstPo");
    EXPECT_EQ(p.enlargedDm()->list->objectName(), "lstDM");
    EXPECT_EQ(p.enlargedMl()->list->objectName(), "lstML");
    EXPECT_NE(p.enlargedDm()->findChild<QListWidget *>("lstDM"), nullptr);
    EXPECT_EQ(p.enlargedDm()->findChild<QListWidget *>("lstList"), nullptr);
}

// RAISE(ABORT) in SQLite undoes just the statement that failed and keeps the earlier ones of the
// transaction. The DM and mail rows therefore come back only if confirm() rolls the whole
// transaction back.
TEST_F(HistoryFixture, FailureDuringTheRunRollsBackAndSaysSo)
{
    // The point pass fails after the DM and mail passes have deleted their rows.
    db.exec("CREATE TRIGGER mst.refuse BEFORE DELETE ON \"M2_ポイント履歴\" BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QStringList before = everything(db);
    HistoryDeletion run(db);
    // run() must succeed although the trigger refuses deletions, so it has to work out the
    // remaining figures without trying the deletion on the point table.
    const DeletionRunResult r = run.run("0000001", {"00001"}, {"00007"}, {PointKey{"20240101", "100000"}});
    EXPECT_THROW(run.confirm(qint16(r.mail.count), r.mail.lastDate, qint16(r.dm.count), r.dm.lastDate), DbError);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(everything(db), before);
    EXPECT_TRUE(historyFailedMessage("refused").startsWith("履歴を削除できませんでした。データは変更されていません。\r"));
}
