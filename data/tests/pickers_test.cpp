/*
 * Checks the picker lists over the master tables: how a record becomes a fixed-column line, how
 * the caption is built, how Pager moves through pages of sixteen, and how the list window answers
 * keys, buttons and the mouse. Tests that need data fill a temporary database of their own and
 * then either drive a Pager directly or call pickFromList(). That call waits in a modal loop, so
 * the callback that works the window is queued with whenShown() before it. What the callback saw
 * is kept in locals and checked after the call returns.
 */
#include "common/testsupport/layoutcheck.h"
#include "common/msgbox.h"
#include "data/pickers.h"
#include "data/pickersform.h"
#include "pickerfixture.h"

#include <algorithm>
#include <ctime>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTest>

using namespace pickertest;
using pickers::Kind;

namespace {

// Processor time of the calling thread, in microseconds.
qint64 threadCpuMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // The cast comes before the multiplication, so the product is formed in 64 bits. The
    // nanoseconds are cut, not rounded: 2 s and 1,500,999 ns give 2,001,500.
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Sets only the mode and the start key. Tests that need an earlier chosen key or a caption prefix
// add it to the returned copy.
PickerRequest request(qint16 mode, const QString &start = QString())
{
    PickerRequest r;
    r.mode = mode;
    r.startKey = start;
    return r;
}

} // namespace

// Field widths count bytes, not characters: a full-width character takes two and a half-width kana
// one. Fourteen bytes of the name are therefore seven characters, and twenty bytes of the address
// are ten.
TEST(PickerLines, CustomerLineLayoutAndFitting)
{
    MasterDbFixture f;
    CustomerRecord c = customer(5);
    // A code other than 1 or 2 is shown as the question mark text, as an empty one is.
    c.M1KhSeib = QStringLiteral("9");
    c.M1KhNamZ = QStringLiteral("長い名前の山田花子様"); // 20 bytes: cut at 14
    c.M1KhNamH = QStringLiteral("ﾔﾏﾀﾞ ﾊﾅｺ");
    c.M1KhADD1 = QStringLiteral("東京都渋谷区神宮前一丁目"); // 24 bytes: cut at 20
    // A missing last-visit date must leave blanks as wide as a date, or the columns after it would
    // move to the left.
    c.M1SakHby.clear();
    f.add(c);
    pickers::Pager pager(*f.db, pickers::pickerQuery(Kind::Customer, request(1)));
    ASSERT_TRUE(pager.open());
    ASSERT_EQ(pager.lines().size(), 1);
    EXPECT_EQ(pager.lines().at(0).toStdString(), std::string("0001: 0000005  2020/01/05            ？ 長い名前の山田 ﾔﾏﾀﾞ ﾊﾅｺ       東京都渋谷区神宮前一 "));
    EXPECT_EQ(pager.keys(), QStringList{QStringLiteral("0000005")});
}

TEST(PickerLines, SexTextsAndSequenceNumbers)
{
    EXPECT_EQ(pickers::sexText(QStringLiteral("1")), QStringLiteral("男 "));
    EXPECT_EQ(pickers::sexText(QStringLiteral("2")), QStringLiteral("女 "));
    EXPECT_EQ(pickers::sexText(QString()), QStringLiteral("？ "));
    EXPECT_EQ(pickers::sequenceText(17), QStringLiteral("0017"));
    EXPECT_EQ(pickers::sequenceText(10000), QStringLiteral("10000"));
}

// The three kinds share the leading sequence number and key, then differ. Counts get a thousands
// separator and are right-aligned in five columns, so 1200 becomes "1,200" and 0 keeps four blanks
// before it.
TEST(PickerLines, CampaignAndShopLines)
{
    MasterDbFixture f;
    DmMasterRecord d;
    d.M4DmmBan = QStringLiteral("00020");
    d.M4KihYot = QStringLiteral("20240501");
    d.M4TyuYts = 1200;
    d.M4KihMem = QStringLiteral("春のご案内");
    f.add(d);
    MailMasterRecord m;
    m.M6EmlBan = QStringLiteral("00003");
    // An empty date is filled with blanks, which keeps the count in the same column as in a line
    // that has a date.
    m.M6KihYot.clear();
    m.M6TyuYts = 0;
    m.M6KihMem = QStringLiteral("件名");
    f.add(m);
    ShopRecord s;
    s.M3ShpCod = QStringLiteral("0001");
    s.M3ShpNam = QStringLiteral("本店");
    f.add(s);

    pickers::Pager dm(*f.db, pickers::pickerQuery(Kind::Dm, request(1)));
    ASSERT_TRUE(dm.open());
    EXPECT_EQ(dm.lines().at(0), QStringLiteral("0001: 00020  2024年05月01日 1,200  春のご案内  "));
    pickers::Pager mail(*f.db, pickers::pickerQuery(Kind::Mail, request(1)));
    ASSERT_TRUE(mail.open());
    EXPECT_EQ(mail.lines().at(0), QStringLiteral("0001: 00003                     0  件名  "));
    pickers::Pager shop(*f.db, pickers::pickerQuery(Kind::Shop, request(1)));
    ASSERT_TRUE(shop.open());
    EXPECT_EQ(shop.lines().at(0), QStringLiteral("0001: 0001  本店  "));
}

TEST(PickerCaption, ModesAndPrefix)
{
    using pickers::caption;
    using pickers::definition;
    // One request is changed step by step, so a caption sees what earlier steps left in it: mode 2
    // still carries key 0000123, and mode 5 runs with the key already cleared.
    PickerRequest r = request(1, QStringLiteral("0000123"));
    EXPECT_EQ(caption(definition(Kind::Customer), r), QStringLiteral("TBLBRST1  一覧からの選択  先頭から　"));
    r.mode = 2;
    EXPECT_EQ(caption(definition(Kind::Customer), r), QStringLiteral("TBLBRST1  一覧からの選択  お客様(0000123)以降　"));
    r.startKey.clear();
    // An empty start key is still quoted, as an empty pair of brackets. The noun before it comes
    // from the kind: customer number there, shop number here.
    EXPECT_EQ(caption(definition(Kind::Shop), r), QStringLiteral("TBLBRST1  一覧からの選択  店番()以降　"));
    r.mode = 5;
    r.captionPrefix = QStringLiteral("(前回指定したのは 00012 春)");
    EXPECT_EQ(caption(definition(Kind::Dm), r), QStringLiteral("TBLBRST1  一覧からの選択  (前回指定したのは 00012 春)"));
    // The customer and shop pickers take no prefix.
    EXPECT_EQ(caption(definition(Kind::Customer), r), QStringLiteral("TBLBRST1  一覧からの選択  "));
}

// Forty records make pages of 16, 16 and 8. A move that succeeds returns an empty string; one that
// is refused returns the message for the user and leaves page and lines as they were.
TEST(Pager, PagesForwardAndBackBySixteen)
{
    MasterDbFixture f;
    // Keys are ten times the sequence number, so a line such as "0017: 0000170" shows that the
    // number is counted and not taken from the key.
    for (int i = 1; i <= 40; ++i)
        f.add(customer(i * 10));
    pickers::Pager p(*f.db, pickers::pickerQuery(Kind::Customer, request(1, QStringLiteral("9999999"))));
    ASSERT_TRUE(p.open()); // mode 1 ignores the start key
    EXPECT_EQ(p.lines().size(), 16);
    EXPECT_TRUE(p.lines().first().startsWith(QStringLiteral("0001: 0000010  ")));
    EXPECT_EQ(p.previousPage(), QStringLiteral("前ページはありません"));
    EXPECT_EQ(p.page(), 1);
    EXPECT_EQ(p.nextPage(), QString());
    EXPECT_TRUE(p.lines().first().startsWith(QStringLiteral("0017: 0000170  ")));
    EXPECT_EQ(p.nextPage(), QString());
    EXPECT_EQ(p.lines().size(), 8);
    EXPECT_TRUE(p.lines().last().startsWith(QStringLiteral("0040: 0000400  ")));
    // Page 3 is the last one. The refused step must not raise the page number, or the two steps
    // back below would end on page 2 instead of page 1.
    EXPECT_EQ(p.nextPage(), QStringLiteral("次ページはありません"));
    EXPECT_EQ(p.page(), 3);
    EXPECT_EQ(p.previousPage(), QString());
    EXPECT_EQ(p.previousPage(), QString());
    EXPECT_EQ(p.page(), 1);
    // Coming back restores the full page with its own numbering, 0001 to 0016, although the page
    // before it held eight lines.
    EXPECT_EQ(p.lines().size(), 16);
    EXPECT_TRUE(p.lines().first().startsWith(QStringLiteral("0001: 0000010  ")));
    EXPECT_TRUE(p.lines().last().startsWith(QStringLiteral("0016: 0000160  ")));
}

// Covers the edge of a full page: sixteen records fill page 1 and leave no page 2, while a
// seventeenth creates one with a single line.
TEST(Pager, SixteenAndSeventeenRecords)
{
    MasterDbFixture f;
    for (int i = 1; i <= 16; ++i)
        f.add(customer(i));
    pickers::Pager p(*f.db, pickers::pickerQuery(Kind::Customer, request(1)));
    ASSERT_TRUE(p.open());
    EXPECT_EQ(p.nextPage(), QStringLiteral("次ページはありません"));
    f.add(customer(17));
    ASSERT_TRUE(p.open());
    EXPECT_EQ(p.nextPage(), QString());
    // Compares the list with one made of its own first line, which holds only when there is
    // exactly one line. An empty list fails too, since value(0) then gives an empty string and the
    // right side still has one element.
    EXPECT_EQ(p.lines(), QStringList{p.lines().value(0)});
    EXPECT_TRUE(p.lines().at(0).startsWith(QStringLiteral("0017: 0000017")));
    EXPECT_EQ(p.nextPage(), QStringLiteral("次ページはありません"));
}

// For campaigns mode 2 lists downwards and ends at the start key, while mode 5 lists upwards from
// it. For customers mode 2 lists upwards.
TEST(Pager, StartKeyAndCampaignOrder)
{
    MasterDbFixture f;
    for (int i = 1; i <= 30; ++i) {
        DmMasterRecord d;
        d.M4DmmBan = number(i, 5);
        f.add(d);
        f.add(customer(i));
    }
    // Mode 2 from 00012: the newest first, 00012 last.
    pickers::Pager desc(*f.db, pickers::pickerQuery(Kind::Dm, request(2, QStringLiteral("00012"))));
    ASSERT_TRUE(desc.open());
    EXPECT_EQ(desc.keys().first(), QStringLiteral("00030"));
    ASSERT_EQ(desc.nextPage(), QString());
    // Keys 00012 to 00030 are 19 records. The first page takes 00030 down to 00015, which leaves
    // these three.
    EXPECT_EQ(desc.keys(), (QStringList{QStringLiteral("00014"), QStringLiteral("00013"), QStringLiteral("00012")}));
    EXPECT_EQ(desc.nextPage(), QStringLiteral("次ページはありません"));
    ASSERT_EQ(desc.previousPage(), QString());
    EXPECT_EQ(desc.keys().first(), QStringLiteral("00030"));
    // Mode 5 from 00012 upwards.
    pickers::Pager asc(*f.db, pickers::pickerQuery(Kind::Dm, request(5, QStringLiteral("00012"))));
    ASSERT_TRUE(asc.open());
    EXPECT_EQ(asc.keys().first(), QStringLiteral("00012"));
    // Sixteen keys counted from 00012 end at 00027.
    EXPECT_EQ(asc.keys().last(), QStringLiteral("00027"));
    // Mode 2 with an empty key lists the whole table; a start key past the end lists nothing.
    pickers::Pager all(*f.db, pickers::pickerQuery(Kind::Customer, request(2)));
    ASSERT_TRUE(all.open());
    EXPECT_EQ(all.keys().first(), QStringLiteral("0000001"));
    pickers::Pager none(*f.db, pickers::pickerQuery(Kind::Customer, request(2, QStringLiteral("0000031"))));
    // open() returns false when the query finds no record; the highest customer here is 0000030.
    EXPECT_FALSE(none.open());
    // What the user typed is a value, never SQL.
    pickers::Pager hostile(*f.db, pickers::pickerQuery(Kind::Customer, request(2, QStringLiteral("9' OR '1'='1"))));
    // As a plain value this text sorts after the stored keys, which all begin with 0, so nothing
    // is found. Taken as SQL, its OR would match all 30 records and open() would succeed.
    EXPECT_FALSE(hostile.open());
}

// Paging has to go on from the keys already shown and not from a row count. After the two
// deletions, skipping 32 rows would start page 3 at 0000035 and lose 0000034.
TEST(Pager, RowsRemovedWhileTheListIsOpenDoNotBreakPaging)
{
    MasterDbFixture f;
    for (int i = 1; i <= 40; ++i)
        f.add(customer(i));
    pickers::Pager p(*f.db, pickers::pickerQuery(Kind::Customer, request(1)));
    ASSERT_TRUE(p.open());
    ASSERT_EQ(p.nextPage(), QString());
    // Page 2, with keys 17 to 32, is showing. One record goes from the page before it and one is
    // the first of the page after it.
    f.db->exec(QStringLiteral("DELETE FROM \"M1_お客様マスタ\" WHERE \"M1KaiBan\" IN ('0000001', '0000033')"));
    ASSERT_EQ(p.nextPage(), QString());
    EXPECT_EQ(p.keys().first(), QStringLiteral("0000034"));
    ASSERT_EQ(p.previousPage(), QString());
    ASSERT_EQ(p.previousPage(), QString());
    // Page 1 is read again on the way back, so it now starts with the first record that still
    // exists.
    EXPECT_EQ(p.keys().first(), QStringLiteral("0000002"));
}

// ------------------------------------------------------------------ windows

TEST(PickerWindow, PagesWithArrowKeysAndChoosesWithEnter)
{
    MasterDbFixture f;
    for (int i = 1; i <= 40; ++i)
        f.add(customer(i));
    // Has to exist before the picker runs, so that the box raised by paging past the end is
    // recorded for the checks at the bottom.
    msgbox::Recorder boxes;
    QStringList seen;
    QString page2, caption, font;
    // The callback runs inside pickFromList(), so it may hold references to these locals. It must
    // end by closing the window: whenShown() reports a failure and rejects the dialog if it is
    // still visible afterwards.
    whenShown(QStringLiteral("FRM_TBLBRSM1"), [&](QWidget *w) {
        caption = w->windowTitle();
        EXPECT_EQ(tavtest::layoutFaultText(w), "");
        auto *list = w->findChild<QListWidget *>(QStringLiteral("lstITIRAN"));
        auto *page = w->findChild<QLabel *>(QStringLiteral("lblPage"));
        font = list->font().family();
        seen << page->text();
        QTest::keyClick(list, Qt::Key_Right);
        seen << page->text() << list->item(0)->text().left(4);
        page2 = QString::number(list->count());
        QTest::keyClick(list, Qt::Key_Right);
        QTest::keyClick(list, Qt::Key_Right); // past the end
        seen << page->text();
        QTest::keyClick(list, Qt::Key_Left);
        QTest::keyClick(list, Qt::Key_Left);
        // Row 15 exists only on a full page, so reading 0016 there also shows that page 1 has its
        // sixteen lines again.
        seen << page->text() << list->item(15)->text().left(4);
        list->setCurrentRow(2);
        QTest::keyClick(list, Qt::Key_Return);
    });
    PickerRequest r = request(1);
    // An earlier choice is put in so that the check below proves Enter replaces it.
    r.chosenKey = QStringLiteral("old");
    PickerRequest out = pickers::pickFromList(Kind::Customer, *f.db, r);
    EXPECT_EQ(out.result, QStringLiteral("SEN"));
    EXPECT_EQ(out.chosenKey, QStringLiteral("0000003"));
    EXPECT_EQ(caption, QStringLiteral("TBLBRST1  一覧からの選択  先頭から　"));
    EXPECT_EQ(font, QStringLiteral("IPAMincho"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1 頁"), QStringLiteral("2 頁"), QStringLiteral("0017"),
                                 QStringLiteral("3 頁"), QStringLiteral("1 頁"), QStringLiteral("0016")}));
    EXPECT_EQ(page2, QStringLiteral("16"));
    // Of the five arrow keys only the third Right went too far; the two Left keys lead from page 3
    // to page 1 and raise no box.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.at(0).text, QStringLiteral("次ページはありません"));
}

TEST(PickerWindow, OpensOnItsFirstLineUnderHeadingsThatStandOverTheirColumns)
{
    MasterDbFixture f;
    for (int i = 1; i <= 20; ++i)
        f.add(customer(i));
    // Stays -1 if the callback never measures anything, which the lower bound at the end of the
    // test then catches.
    int headingOffBy = -1;
    QString firstOfPage2;
    whenShown(QStringLiteral("FRM_TBLBRSM1"), [&](QWidget *w) {
        auto *list = w->findChild<QListWidget *>(QStringLiteral("lstITIRAN"));
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_TRUE(list->item(0)->isSelected());
        // "最終来店日" begins where the last-visit date begins in the line.
        const QString line = list->item(0)->text();
        // The first slash is at index 19, inside 2020/01/05. Searching from 25 passes that date's
        // second slash at 22 and finds the first slash of the next date; four characters back is
        // the first digit of its year.
        const int column = int(line.indexOf(QLatin1Char('/'), line.indexOf(QLatin1Char('/')) + 6)) - 4;
        const QLabel *head = w->findChild<QLabel *>(QStringLiteral("lblHead2"));
        // The width of the text before the date, in the list's own font, is added to the left edge
        // of the row. Both this and the heading are mapped to window coordinates, so they can be
        // compared.
        const int textX = list->mapTo(w, QPoint(list->visualItemRect(list->item(0)).left(), 0)).x() +
                          QFontMetrics(list->font()).horizontalAdvance(line.left(column));
        headingOffBy = qAbs(head->mapTo(w, QPoint(0, 0)).x() - textX);
        QTest::keyClick(list, Qt::Key_Right);
        EXPECT_EQ(list->currentRow(), 0);
        // Skips the six characters of "0017: " and takes the seven-digit key.
        firstOfPage2 = list->item(0)->text().mid(6, 7);
        QTest::keyClick(list, Qt::Key_Return); // takes the line chosen already
    });
    PickerRequest out = pickers::pickFromList(Kind::Customer, *f.db, request(1));
    EXPECT_EQ(out.result, QStringLiteral("SEN"));
    EXPECT_EQ(out.chosenKey, firstOfPage2);
    EXPECT_LE(headingOffBy, 6) << headingOffBy;
    EXPECT_GE(headingOffBy, 0);
}

// Starting at 0003 leaves 18 shops: 0003 to 0018 on page 1, and 0019 and 0020 on page 2. Row 1 of
// page 2 is therefore 0020.
TEST(PickerWindow, ButtonsDoubleClickAndNoSelection)
{
    MasterDbFixture f;
    for (int i = 1; i <= 20; ++i) {
        ShopRecord s;
        s.M3ShpCod = number(i, 4);
        s.M3ShpNam = QStringLiteral("店%1").arg(i);
        f.add(s);
    }
    msgbox::Recorder boxes;
    bool stillOpen = false;
    whenShown(QStringLiteral("FRM_TBLBRSM3"), [&](QWidget *w) {
        auto *list = w->findChild<QListWidget *>(QStringLiteral("lstITIRAN"));
        w->findChild<QPushButton *>(QStringLiteral("cmdLEFT"))->click(); // before page 1
        list->clearSelection();
        w->findChild<QPushButton *>(QStringLiteral("cmdSen"))->click();  // nothing selected
        // Noted here because the window is gone once pickFromList() returns. A press on the choose
        // button without a selection must only raise the message.
        stillOpen = w->isVisible();
        w->findChild<QPushButton *>(QStringLiteral("cmdRIGHT"))->click();
        QListWidgetItem *item = list->item(1);
        list->setCurrentItem(item);
        const QRect rect = list->visualItemRect(item);
        // A double click reaches a widget after an ordinary click, so the single click is sent
        // first and must not close the window by itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    });
    PickerRequest out = pickers::pickFromList(Kind::Shop, *f.db, request(2, QStringLiteral("0003")));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(out.result, QStringLiteral("SEN"));
    EXPECT_EQ(out.chosenKey, QStringLiteral("0020"));
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown.at(0).text, QStringLiteral("前ページはありません"));
    EXPECT_EQ(boxes.shown.at(1).text, QStringLiteral("選択されていません"));
}

TEST(PickerWindow, EscapeOnAnyControlCancelsAndKeepsTheEarlierKey)
{
    MasterDbFixture f;
    for (int i = 1; i <= 3; ++i) {
        MailMasterRecord m;
        m.M6EmlBan = number(i, 5);
        f.add(m);
    }
    for (const char *control : {"lstITIRAN", "cmdRIGHT", "cmdCAN"}) {
        // Declared inside the loop so that the keys start empty for each control; otherwise the
        // second pass would compare six keys with three.
        QStringList keys;
        whenShown(QStringLiteral("FRM_TBLBRSM6"), [&, control](QWidget *w) {
            auto *list = w->findChild<QListWidget *>(QStringLiteral("lstITIRAN"));
            for (int i = 0; i < list->count(); ++i)
                keys << list->item(i)->text().mid(6, 5);
            // A line is selected on purpose: Escape must still return the earlier key 00099 and
            // not that of the current line.
            list->setCurrentRow(0);
            QWidget *target = w->findChild<QWidget *>(QString::fromLatin1(control));
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
        });
        PickerRequest r = request(1);
        r.chosenKey = QStringLiteral("00099");
        PickerRequest out = pickers::pickFromList(Kind::Mail, *f.db, r);
        EXPECT_EQ(out.result, QStringLiteral("CAN")) << control;
        EXPECT_EQ(out.chosenKey, QStringLiteral("00099"));
        // Mode 1 lists mail campaigns with the highest number first, although they were added in
        // ascending order.
        EXPECT_EQ(keys, (QStringList{QStringLiteral("00003"), QStringLiteral("00002"), QStringLiteral("00001")}));
    }
}

// No callback is queued, because with an empty table the call must come back without a list
// window: it shows one message, reports a cancel and keeps the earlier key.
TEST(PickerWindow, NothingToListSaysSoAndCancels)
{
    MasterDbFixture f;
    msgbox::Recorder boxes;
    PickerRequest r = request(2, QStringLiteral("00001"));
    r.chosenKey = QStringLiteral("00007");
    PickerRequest out = pickers::pickFromList(Kind::Dm, *f.db, r);
    EXPECT_EQ(out.result, QStringLiteral("CAN"));
    EXPECT_EQ(out.chosenKey, QStringLiteral("00007"));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.at(0).text, QStringLiteral("該当データはありません"));
    EXPECT_EQ(boxes.shown.at(0).icon, msgbox::Icon::Exclamation);
    EXPECT_EQ(shownWindow(QStringLiteral("FRM_TBLBRSM4")), nullptr);
    EXPECT_FALSE(pickers::noticeWindow()->isVisible());
}

// Compares opening the window over 1,000 and over 100,000 customers. A page costs about the same
// in both if only its own records are read.
TEST(PickerWindow, FirstPageOfAHundredThousandCustomersWithinFiftyMilliseconds)
{
    // The same picker over a thousand customers is the yardstick: a window that
    // reads more than its page costs several times as much over a hundred thousand.
    MasterDbFixture few, many;
    for (auto [f, count] : {std::pair{&few, 1000}, std::pair{&many, 100000}}) {
        // One transaction holds all inserts of a database, so they are not committed one by one.
        Transaction tx(*f->db);
        for (int i = 1; i <= count; ++i)
            f->add(customer(i));
        tx.commit();
    }
    // The program has its fonts loaded long before a picker opens.
    pickers::ListWindow(pickers::pickerLayout(Kind::Customer)).show();
    // The window's work is judged by the processor time of this thread: on a
    // computer busy with other work the wall clock also counts the moments the
    // process waits for a processor (the wall-time figures are
    // bench/pickerbench's). The two pickers take turns and the quickest opening
    // of each counts; the wall clock only has to stay within a bound no busy
    // computer reaches.
    const auto openUs = [](Database &db, const QString &start) -> qint64 {
        QElapsedTimer wall;
        wall.start();
        const qint64 cpu0 = threadCpuMicroseconds();
        pickers::ListWindow w(pickers::pickerLayout(Kind::Customer));
        EXPECT_TRUE(w.start(db, pickers::pickerQuery(Kind::Customer, request(2, start)), QString()));
        w.show();
        // Handles the pending paint and layout events before the time is taken, so drawing the
        // window counts as part of opening it.
        QApplication::processEvents();
        const qint64 us = threadCpuMicroseconds() - cpu0;
        EXPECT_LT(wall.elapsed(), 5000);
        // Both start keys lie ten below the highest number, for example 0099990 to 0100000, so
        // both windows show eleven lines and differ only in the size of the table behind them.
        EXPECT_EQ(w.lstITIRAN->count(), 11);
        EXPECT_TRUE(w.lstITIRAN->count() > 0 &&
                    w.lstITIRAN->item(0)->text().startsWith(QStringLiteral("0001: ") + start + QStringLiteral("  ")));
        w.cancel();
        return us;
    };
    qint64 fewUs = -1, manyUs = -1;
    // Runs at least three rounds, and up to eight while a limit is still missed. With fewUs at
    // 4000 the second limit is 2 * 4000 + 3000 = 11000 microseconds.
    for (int round = 0; round < 3 || (round < 8 && (manyUs >= 50000 || manyUs >= 2 * fewUs + 3000)); ++round) {
        const qint64 b = openUs(*many.db, QStringLiteral("0099990"));
        const qint64 a = openUs(*few.db, QStringLiteral("0000990"));
        // A negative value means nothing is measured yet, so the first round is taken as it is and
        // later ones only if they are quicker.
        fewUs = fewUs < 0 ? a : std::min(fewUs, a);
        manyUs = manyUs < 0 ? b : std::min(manyUs, b);
    }
    EXPECT_LT(manyUs, 50000) << manyUs << " us of processor time";
    EXPECT_LT(manyUs, 2 * fewUs + 3000) << manyUs << " us over 100,000 customers, " << fewUs << " us over 1,000";
}
