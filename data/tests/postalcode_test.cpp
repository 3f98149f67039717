/*
 * Checks the postal code lookup, which matches a typed code against the beginning of the
 * dictionary's keys, takes a single match at once and offers several in a list. The dictionaries
 * are written into a temporary folder by the tests. PostalTest gives a PostalLookup of its own a
 * set of fake screens, while PostalWindowTest goes through the shared postalLookup() and the real
 * modal list. The shared object keeps its keys and last choice between calls, so it is replaced
 * before and after each window test.
 */
#include "data/postalcode.h"

#include "common/msgbox.h"
#include "common/trim.h"
#include "common/testsupport/testsupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace postal;
using tavtest::sjis;

namespace {

// Returns exactly width bytes of Shift_JIS, cut or filled with blanks. "東京都" is six bytes, so a
// width of 10 adds four blanks. The cut is by bytes and could split a two-byte character.
QByteArray field(const char *utf8, int width)
{
    QByteArray b = sjis(utf8);
    b.truncate(width);
    return b + QByteArray(width - b.size(), ' ');
}

struct Entry {
    const char *code, *prefecture, *city, *town;
};

// A dictionary as delivered: key file of 7-byte codes ended by "9999999", data
// file of 81-byte records at offsets 0, 7, 17, 49.
void writeDictionary(const QString &folder, const QList<Entry> &entries, const QByteArray &afterEnd = {})
{
    // Both files are built in the same order, so the nth key belongs to the nth record. That is
    // what tells apart two entries with the same code, such as 1000002.
    QByteArray keys, data;
    for (const Entry &e : entries) {
        keys += field(e.code, 7);
        data += field(e.code, 7) + field(e.prefecture, 10) + field(e.city, 32) + field(e.town, 32);
    }
    keys += "9999999" + afterEnd;
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_TRUE(tavtest::writeAll(postalKeyFile(folder), keys));
    ASSERT_TRUE(tavtest::writeAll(postalDataFile(folder), data));
}

const QList<Entry> kEntries = {
    {"1000001", "東京都", "千代田区", "千代田"},
    {"1000002", "東京都", "千代田区", "皇居外苑"},
    {"1500001", "東京都", "渋谷区", "神宮前"},
    {"1000002", "東京都", "千代田区ああああああああああああ", "　丸の内　"}, // city fills its 32 bytes
};

// Counts what the lookup asked of the screen; choose answers with a fixed row.
struct FakeScreens {
    int preparing = 0, hidden = 0;
    QStringList messages;
    QList<QStringList> lists;
    // The row that the next choice returns, counted from 0; -1 stands for a cancelled list.
    int row = 0;
    // The callbacks hold a pointer to this object, so it must outlive the lookup that uses them.
    PostalLookupScreens screens()
    {
        return {[this] { ++preparing; }, [this] { ++hidden; },
                [this](const QString &t) { messages << t; },
                [this](const QStringList &l) {
                    lists << l;
                    return row;
                }};
    }
};

class PostalTest : public ::testing::Test {
protected:
    // The file names are appended directly to the folder, so the slash at the end is needed.
    void SetUp() override { folder = dir.path() + QStringLiteral("/ZIP/"); }
    QTemporaryDir dir;
    QString folder;
    FakeScreens fake;
    PostalLookup lookup;
};

} // namespace

TEST_F(PostalTest, FilesAreCheckedByPresence)
{
    EXPECT_EQ(postalKeyFile(folder), folder + QString::fromUtf8("キュー郵便番号KEY.QXS"));
    EXPECT_EQ(SP_CheckPostalFiles(folder), "NG");
    writeDictionary(folder, kEntries);
    EXPECT_EQ(SP_CheckPostalFiles(folder), "OK");
    // Takes away only the data file: the key file alone does not make a usable dictionary.
    QFile::remove(postalDataFile(folder));
    EXPECT_EQ(SP_CheckPostalFiles(folder), "NG");
}

TEST_F(PostalTest, OneMatchIsTakenWithoutAWindow)
{
    writeDictionary(folder, kEntries, "1000003"); // codes after the end mark are not read
    // Blanks around the typed code are ignored, so both spellings find the same record.
    for (const char *code : {"1000001", " 1000001  "}) {
        EXPECT_EQ(lookup.SP_LookupAddressByPostalCode(folder, code, fake.screens()), "OK") << code;
        // The chosen record keeps the padding of its fields: four blanks fill the prefecture to 10
        // bytes, 24 the city and 26 the town to 32.
        EXPECT_EQ(lookup.chosen(), (PostalAddressRecord{"1000001", QString::fromUtf8("東京都    "),
                                                        QString::fromUtf8("千代田区") + QString(24, ' '),
                                                        QString::fromUtf8("千代田") + QString(26, ' ')}));
    }
    EXPECT_EQ(lookup.SP_LookupAddressByPostalCode(folder, "1000003", fake.screens()), "NG");
    // The end mark 9999999 also begins with 9, but it is not a key and must not match.
    EXPECT_EQ(lookup.SP_LookupAddressByPostalCode(folder, "9", fake.screens()), "NG");
    EXPECT_TRUE(fake.lists.isEmpty());
    EXPECT_TRUE(fake.messages.isEmpty());
    EXPECT_EQ(lookup.keyCount(), 4);
    EXPECT_EQ(fake.preparing, 1); // the keys are read once per run
    EXPECT_EQ(fake.hidden, 1);
}

TEST_F(PostalTest, SeveralMatchesAreOfferedInKeyOrder)
{
    writeDictionary(folder, kEntries);
    fake.row = 2;
    // Part of a code matches every key that begins with it: three of the four here, as 1500001
    // does not.
    EXPECT_EQ(lookup.SP_LookupAddressByPostalCode(folder, "100", fake.screens()), "OK");
    ASSERT_EQ(fake.lists.size(), 1);
    // A line puts a hyphen after the third digit and joins the trimmed fields. The full-width
    // blanks around the third town are dropped here but stay in the chosen record below.
    EXPECT_EQ(fake.lists[0], (QStringList{QString::fromUtf8("100-0001 東京都千代田区千代田"),
                                          QString::fromUtf8("100-0002 東京都千代田区皇居外苑"),
                                          QString::fromUtf8("100-0002 東京都千代田区ああああああああああああ丸の内")}));
    EXPECT_EQ(lookup.chosen().city, QString::fromUtf8("千代田区ああああああああああああ"));
    EXPECT_EQ(lookup.chosen().town, QString::fromUtf8("　丸の内　") + QString(22, ' '));

    fake.row = -1;
    // A cancel leaves the record of the earlier lookup in place.
    EXPECT_EQ(lookup.SP_LookupAddressByPostalCode(folder, "1000002", fake.screens()), "CAN");
    EXPECT_EQ(lookup.chosen().town, QString::fromUtf8("　丸の内　") + QString(22, ' ')); // unchanged
}

TEST_F(PostalTest, MissingOrEmptyDictionaryIsReportedAtEveryLookup)
{
    EXPECT_EQ(lookup.SP_LookupAddressByPostalCode(folder, "100", fake.screens()), "NG");
    EXPECT_EQ(fake.messages, QStringList{QString::fromUtf8("郵便番号用データが準備されていません")});
    EXPECT_EQ(fake.preparing, 0);

    writeDictionary(folder, {}); // the end mark only
    EXPECT_EQ(lookup.SP_LookupAddressByPostalCode(folder, "100", fake.screens()), "NG");
    EXPECT_EQ(lookup.SP_LookupAddressByPostalCode(folder, "100", fake.screens()), "NG");
    EXPECT_EQ(fake.messages.size(), 3);
    // A dictionary without keys is not remembered as loaded, so both lookups read it again. The
    // missing one before them was reported without any reading.
    EXPECT_EQ(fake.preparing, 2);

    writeDictionary(folder, kEntries); // delivered later in the run: the next lookup reads it
    EXPECT_EQ(lookup.SP_LookupAddressByPostalCode(folder, "150", fake.screens()), "OK");
    EXPECT_EQ(SP_TrimAll(lookup.chosen().town), QString::fromUtf8("神宮前"));
}

// All 10,000 codes match "123". The total counts them all, but only the first 9,998 are kept, so
// the last one kept is 1239997.
TEST_F(PostalTest, AtMost9998MatchesAreKept)
{
    QByteArray keys, data;
    for (int i = 0; i < 10000; ++i) {
        const QByteArray code = "123" + QByteArray::number(i).rightJustified(4, '0');
        keys += code;
        // The town repeats the running number, so the check at the end can tell that the record
        // read belongs to its key.
        data += code + field("北海道", 10) + field("札幌市", 32) + field(QByteArray::number(i).constData(), 32);
    }
    ASSERT_TRUE(tavtest::writeAll(postalKeyFile(folder), keys)); // no end mark: the file's end ends it
    ASSERT_TRUE(tavtest::writeAll(postalDataFile(folder), data));
    const QStringList loaded = readPostalKeys(postalKeyFile(folder));
    ASSERT_EQ(loaded.size(), 10000);
    PostalMatches m = findPostalMatches(loaded, postalDataFile(folder), "123");
    EXPECT_EQ(m.total, 10000);
    ASSERT_EQ(m.kept.size(), MaxMatches);
    EXPECT_EQ(m.kept.last().code, "1239997");
    EXPECT_EQ(SP_TrimAll(m.kept.last().town), "9997");
}

// ---------------------------------------------------------------- the windows

namespace {

// Acts on the choice list once it is up, from inside its modal loop.
void whenChoiceListShows(const std::function<void(FRM_QXZIP *)> &act, int tries = 200)
{
    // Looks again every 10 ms, about two seconds in all. The timer fires inside the modal loop of
    // the list, so this must be called before the lookup that opens it.
    QTimer::singleShot(10, [act, tries] {
        auto *form = qobject_cast<FRM_QXZIP *>(QApplication::activeModalWidget());
        if (!form) {
            if (tries > 0)
                whenChoiceListShows(act, tries - 1);
            else
                ADD_FAILURE() << "the choice list did not show";
            return;
        }
        act(form);
        if (form->isVisible()) {
            ADD_FAILURE() << "the choice list stayed open";
            // Without this the modal loop would go on and the lookup would not return.
            form->reject();
        }
    });
}

void sendKey(QWidget *w, int key)
{
    // The event is delivered before sendEvent() returns and goes straight to the widget, so the
    // result does not depend on which window has the focus.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

void doubleClick(QListWidget *list, int row)
{
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QWidget *vp = list->viewport();
    const QPointF global = vp->mapToGlobal(QPointF(at));
    // An item view gets its mouse events through its viewport. The order is that of a real double
    // click, and the release reports no button as still held.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
        QMouseEvent e(t, QPointF(at), global, Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
}

class PostalWindowTest : public PostalTest {
protected:
    void SetUp() override
    {
        PostalTest::SetUp();
        // The keys are read once and then kept, so without this a test could work with those of an
        // earlier folder.
        postalLookup() = PostalLookup();
        writeDictionary(folder, kEntries);
    }
    void TearDown() override { postalLookup() = PostalLookup(); }
};

} // namespace

TEST_F(PostalWindowTest, ChoiceListShowsTheAddressesAndTakesTheLineChosen)
{
    QStringList seen;
    QString caption, hint, esc;
    whenChoiceListShows([&](FRM_QXZIP *form) {
        caption = form->windowTitle();
        hint = form->findChild<QLabel *>("Label1")->text();
        esc = form->findChild<QPushButton *>("cmdEsc")->text();
        auto *list = form->findChild<QListWidget *>("List1");
        for (int i = 0; i < list->count(); ++i)
            seen << list->item(i)->text();
        EXPECT_TRUE(list->font().fixedPitch());
        // Both lines have the code 1000002, so only the row decides which address is taken: the
        // second is 丸の内 and the first, double-clicked further down, is 皇居外苑.
        list->setCurrentRow(1);
        sendKey(list, Qt::Key_Return); // Enter acts as the double click
    });
    EXPECT_EQ(SP_LookupAddressByPostalCode(folder, "1000002"), "OK");
    EXPECT_EQ(caption, QString::fromUtf8("住所の選択"));
    EXPECT_EQ(hint, QString::fromUtf8("該当のものをダブルクリック"));
    EXPECT_EQ(esc, QString::fromUtf8("ESC:キャンセル"));
    EXPECT_EQ(seen, (QStringList{QString::fromUtf8("100-0002 東京都千代田区皇居外苑"),
                                 QString::fromUtf8("100-0002 東京都千代田区ああああああああああああ丸の内")}));
    EXPECT_EQ(SP_TrimAll(ChosenPostalAddress().town), QString::fromUtf8("丸の内"));

    whenChoiceListShows([](FRM_QXZIP *form) { doubleClick(form->List1, 0); });
    EXPECT_EQ(SP_LookupAddressByPostalCode(folder, "1000002"), "OK");
    EXPECT_EQ(SP_TrimAll(ChosenPostalAddress().town), QString::fromUtf8("皇居外苑"));
    // The second lookup uses the keys already loaded; reading them again and adding to them would
    // give 8.
    EXPECT_EQ(postalLookup().keyCount(), 4);
}

TEST_F(PostalWindowTest, EscCloseAndEnterWithoutALineCancel)
{
    ASSERT_EQ(SP_LookupAddressByPostalCode(folder, "1500001"), "OK");
    // A copy taken after a successful lookup. The cancelled lookups below are compared with it, so
    // it must not follow later changes of the shared record.
    const PostalAddressRecord before = ChosenPostalAddress();
    const std::function<void(FRM_QXZIP *)> ways[] = {
        [](FRM_QXZIP *f) { sendKey(f->List1, Qt::Key_Escape); },
        [](FRM_QXZIP *f) { f->cmdEsc->click(); },
        [](FRM_QXZIP *f) { f->close(); },
        [](FRM_QXZIP *f) { sendKey(f->cmdEsc, Qt::Key_Enter); }, // nothing selected
    };
    for (const auto &way : ways) {
        QString status;
        whenChoiceListShows([&](FRM_QXZIP *f) {
            way(f);
            // Read inside the callback, while the form still exists: closing it only ends its
            // modal loop once control goes back there.
            status = f->lblStatus->text();
        });
        EXPECT_EQ(SP_LookupAddressByPostalCode(folder, "100"), "CAN");
        EXPECT_EQ(status, "CAN");
        EXPECT_EQ(ChosenPostalAddress(), before);
    }
}

TEST_F(PostalWindowTest, MissingDictionaryMessage)
{
    msgbox::Recorder boxes;
    // This folder is never written, so the lookup ends with one message box and opens no list; no
    // callback is queued for one.
    EXPECT_EQ(SP_LookupAddressByPostalCode(dir.path() + "/none/", "100"), "NG");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.lastText(), QString::fromUtf8("郵便番号用データが準備されていません"));
    EXPECT_EQ(boxes.shown[0].buttons, msgbox::Buttons::Ok);
}
