/*
 * Tests customer search in stages: translation of the shop's wildcards to SQLite patterns, the
 * trimmed condition texts, and whole queries on rows of a fixture database, read through a Pager
 * in pages of 20. Era dates are checked in both directions, as display text and as typed input.
 * The last test drives the real windows: handlers registered with whenShown before searchCustomer
 * runs type, choose and cancel in the windows as they appear. The condition window keeps its
 * entries between searches, so the steps of that test depend on each other.
 */
#include "common/msgbox.h"
#include "common/widgets.h"
#include "data/customersearch.h"
#include "data/customersearchform.h"
#include "data/listdates.h"
#include "data/pickersform.h"
#include "pickerfixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace pickertest;
using custsearch::SearchConditions;

namespace {

// Sets only the columns the searches vary; customer(n) supplies the rest. The member number is n
// in seven digits, so person(4, ...) is found as 0000004.
CustomerRecord person(int n, const char *kana, const char *address, const char *zip = "1500001",
                      const char *birth = "19650412")
{
    CustomerRecord c = customer(n);
    c.M1KhNamH = QString::fromUtf8(kana);
    c.M1KhADD1 = QString::fromUtf8(address);
    c.M1KhZIPC = QString::fromUtf8(zip);
    c.M1KhBart = QString::fromUtf8(birth);
    return c;
}

// Collects the keys of all pages. open() provides the first page, and nextPage() returns an empty
// text as long as it moved on, so its first non-empty text ends the loop. A failed open() gives an
// empty list, the same as no match.
QStringList found(Database &db, const SearchConditions &c)
{
    pickers::Pager p(db, custsearch::searchQuery(c));
    QStringList keys;
    if (!p.open())
        return keys;
    do
        keys << p.keys();
    while (p.nextPage().isEmpty());
    return keys;
}

} // namespace

TEST(SearchPattern, TranslatesTheShopsWildcardsIntoSqlite)
{
    struct Case {
        const char *jet;
        // GLOB is chosen for # and for real lists: # becomes [0-9] and a leading ! becomes ^. A ^
        // typed first moves back in the list, as in [^a] to [a^], since GLOB would read it as a
        // negation. Letters are lowered because GLOB, unlike LIKE, distinguishes case.
        bool glob;
        const char *sql;
    } cases[] = {
        {"*ﾔﾏ*", false, "%ﾔﾏ%"},
        {"*50%*", false, "%50\\%%"},
        {"*a_b*", false, "%a\\_b%"},
        {"*c:\\x*", false, "%c:\\\\x%"},
        {"*O'Neil*", false, "%O'Neil%"},
        {"*ﾔ?ﾀﾞ*", false, "%ﾔ_ﾀﾞ%"},
        {"*[*", false, "%[%"},          // no closing bracket: an ordinary character
        {"*a]b*", false, "%a]b%"},
        {"*[*]*", false, "%*%"},        // a one-character list is the character itself
        {"*[%]*", false, "%\\%%"},
        {"*[]*", false, "%%"},
        {"*#*", true, "*[0-9]*"},
        {"*[A-C]x*", true, "*[a-c]x*"},
        {"*[!0-9]*", true, "*[^0-9]*"},
        {"*[^a]*", true, "*[a^]*"},
        {"*#[*]?%*", true, "*[0-9][*]?%*"},
        {"*Ab[*", false, "%Ab[%"},
    };
    for (const Case &c : cases) {
        const custsearch::SqlPattern p = custsearch::translatePattern(QString::fromUtf8(c.jet));
        EXPECT_EQ(p.glob, c.glob) << c.jet;
        EXPECT_EQ(p.pattern.toStdString(), std::string(c.sql)) << c.jet;
    }
}

TEST(SearchConditions, FilledFieldsInOrderTrimmed)
{
    SearchConditions c;
    c.kanaName = QStringLiteral(" ﾔﾏ ");
    c.birthDate = 19650412;
    c.zip1 = QStringLiteral("150 ");
    // The two postal code fields are trimmed and then joined: "150 " and " 00" give 15000, so five
    // filled fields make four conditions.
    c.zip2 = QStringLiteral(" 00");
    c.memo = QStringLiteral("ﾒﾓ");
    const auto texts = custsearch::conditionTexts(c);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].column, QStringLiteral("M1KhNamH"));
    EXPECT_EQ(texts[0].value, QStringLiteral("ﾔﾏ"));
    EXPECT_EQ(texts[1].value, QStringLiteral("19650412"));
    EXPECT_EQ(texts[2].value, QStringLiteral("15000"));
    EXPECT_EQ(texts[3].column, QStringLiteral("M1KhMemo"));
    EXPECT_TRUE(custsearch::conditionTexts(SearchConditions{}).empty());
}

TEST(CustomerSearch, EachConditionOnRealRows)
{
    // Rows 5 and 6 differ where wildcards matter: 50%ｵﾌ against 50ｵﾌ and a_b against aXb. If a
    // typed % or _ still acted as a wildcard, row 6 would be found as well.
    MasterDbFixture f;
    f.add(person(1, "ヤマダ", "東京都渋谷区", "1230001", "19650412"));
    f.add(person(2, "ヤマモト", "大阪府", "4561230", "19700101"));
    f.add(person(3, "タナカ", "東京都港区", "9990000", "19650412"));
    f.add(person(4, "コヤマ", "東京都", "0012300", ""));
    CustomerRecord mail = person(5, "50%ｵﾌ", "a_b", "1111111", "19800101");
    mail.M1EmaAdr = QStringLiteral("Hanako@Example.jp");
    mail.M1KhTEL1 = QStringLiteral("03-1234-5678");
    mail.M1KhMemo = QStringLiteral("O'Neil [VIP] c:\\x");
    mail.M1KhNamZ = QStringLiteral("山田花子");
    f.add(mail);
    f.add(person(6, "50ｵﾌ", "aXb", "1111112", "19800101"));

    auto with = [](auto set) {
        SearchConditions c;
        set(c);
        return c;
    };
    using L = QStringList;
    // Conditions are joined with AND and match anywhere in the column: コヤマ contains ヤマ, while ヤマモト
    // fails on the address.
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) {
                  c.kanaName = QStringLiteral("ヤマ");
                  c.address = QStringLiteral("東京");
              })),
              (L{"0000001", "0000004"}));
    // This is not a prefix search: 123 also sits inside 4561230 and 0012300.
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.zip1 = QStringLiteral("123"); })),
              (L{"0000001", "0000002", "0000004"}));
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.birthDate = 19650412; })), (L{"0000001", "0000003"}));
    EXPECT_EQ(found(*f.db, SearchConditions{}).size(), 6);
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.kanjiName = QStringLiteral("花子"); })), (L{"0000005"}));
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.telephone = QStringLiteral("1234"); })), (L{"0000005"}));
    // Letters match in either case, as they always have.
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.email = QStringLiteral("hanako@EXAMPLE"); })),
              (L{"0000005"}));
    // SQLite's own pattern characters and the escape character are plain characters.
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.kanaName = QStringLiteral("50%"); })), (L{"0000005"}));
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.address = QStringLiteral("a_b"); })), (L{"0000005"}));
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.memo = QStringLiteral("c:\\x"); })), (L{"0000005"}));
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.memo = QStringLiteral("O'Neil"); })), (L{"0000005"}));
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.memo = QStringLiteral("[VIP"); })), (L{"0000005"}));
    // The text is searched for as it stands. No memo holds it, and the tableExists check at the
    // end shows that nothing in it ran as SQL.
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.memo = QStringLiteral("'; DROP TABLE x; --"); })), L{});
    // The shop's own wildcards keep their meaning.
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.address = QStringLiteral("a?b"); })),
              (L{"0000005", "0000006"}));
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.zip2 = QStringLiteral("#23#"); })),
              (L{"0000001", "0000002", "0000004"}));
    // [[] is a list holding only an opening bracket, so the pattern looks for the literal text
    // [VIP].
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.memo = QStringLiteral("[[]VIP]"); })), (L{"0000005"}));
    EXPECT_EQ(found(*f.db, with([](SearchConditions &c) { c.kanaName = QStringLiteral("[タコ]"); })),
              (L{"0000003", "0000004"}));
    EXPECT_TRUE(f.db->tableExists(QStringLiteral("M1_お客様マスタ")));
}

TEST(CustomerSearch, ResultLinesAndBirthDates)
{
    EXPECT_EQ(custsearch::birthDateText(QStringLiteral("19650412")), QStringLiteral("昭和40年 4月12日"));
    // The Heisei era starts on 8 January 1989; its first year is written 元, and the day before is
    // still Showa 64. Month and day are padded to two places.
    EXPECT_EQ(custsearch::birthDateText(QStringLiteral("19890108")), QStringLiteral("平成元年 1月 8日"));
    EXPECT_EQ(custsearch::birthDateText(QStringLiteral("19890107")), QStringLiteral("昭和64年 1月 7日"));
    EXPECT_EQ(custsearch::birthDateText(QStringLiteral("19120730")), QStringLiteral("大正元年 7月30日"));
    EXPECT_EQ(custsearch::birthDateText(QString()), QStringLiteral("　　  年  月  日"));
    EXPECT_EQ(custsearch::birthDateText(QStringLiteral("00000000")), QStringLiteral("　　  年  月  日"));

    MasterDbFixture f;
    CustomerRecord c = person(7, "ﾔﾏﾀﾞ", "東京都", "1500001", "19650412");
    c.M1KhTEL1 = QStringLiteral("03-1234-5678");
    f.add(c);
    pickers::Pager p(*f.db, custsearch::searchQuery(SearchConditions{}));
    ASSERT_TRUE(p.open());
    // 1500001 is shown as 150-0001, and the name and address columns are padded with spaces to a
    // fixed width.
    EXPECT_EQ(p.lines().at(0).toStdString(),
              std::string("0001: 0000007  昭和40年 4月12日 150-0001 03-1234-5678 男 山田           ﾔﾏﾀﾞ           東京都               "));
}

TEST(CustomerSearch, TwentyOneMatchesMakeTwoPages)
{
    MasterDbFixture f;
    for (int i = 1; i <= 21; ++i)
        f.add(customer(i));
    pickers::Pager p(*f.db, custsearch::searchQuery(SearchConditions{}));
    ASSERT_TRUE(p.open());
    EXPECT_EQ(p.lines().size(), 20);
    ASSERT_EQ(p.nextPage(), QString());
    ASSERT_EQ(p.lines().size(), 1);
    // The running number continues across pages, so the second page starts at 0021.
    EXPECT_TRUE(p.lines().at(0).startsWith(QStringLiteral("0021: 0000021  ")));
}

TEST(EraInput, TypedEraDates)
{
    EXPECT_EQ(listdates::eraInputToNumber(QStringLiteral("昭和40年4月12日")), 19650412);
    EXPECT_EQ(listdates::eraInputToNumber(QStringLiteral("S40.4.12")), 19650412);
    // Without separators the digits after the era letter are read in pairs: 40, 04, 12. Full-width
    // and lower-case input is accepted, and 1925 + 40 gives 1965.
    EXPECT_EQ(listdates::eraInputToNumber(QStringLiteral("ｓ４００４１２")), 19650412);
    EXPECT_EQ(listdates::eraInputToNumber(QStringLiteral("平成元年1月8日")), 19890108);
    // -1 marks an era date that does not exist, here 30 February; 0 marks text that is empty or
    // not in era form.
    EXPECT_EQ(listdates::eraInputToNumber(QStringLiteral("H1/2/30")), -1);
    EXPECT_EQ(listdates::eraInputToNumber(QStringLiteral("1965/04/12")), 0);
    EXPECT_EQ(listdates::eraInputToNumber(QString()), 0);
}

// ------------------------------------------------------------------ windows

TEST(CustomerSearchWindows, ConditionsThenChoiceThenEntriesKept)
{
    MasterDbFixture f;
    f.add(person(1, "ヤマダ", "東京都", "1230001", "19650412"));
    f.add(person(2, "ヤマモト", "大阪府", "4561230", "19650412"));
    f.add(person(3, "タナカ", "東京都", "9990000", "19700101"));
    f.add(person(4, "ヤマグチ", "東京都", "9990000", "19700101")); // kana alone would find it
    msgbox::Recorder boxes;
    QStringList lines;
    QString listFont, helpShown;
    int hardCopies = 0;
    pickers::hardCopyHook = [&](QWidget *) { ++hardCopies; };

    // The handler must be set before the window opens, because searchCustomer returns only after
    // the windows are done. The handler for the result window is therefore set inside this one,
    // before F2 starts the search.
    whenShown(QStringLiteral("FRM_SentkExp"), [&](QWidget *w) {
        w->activateWindow();
        // The help pictures follow the keyboard focus, which a widget gets only in an active
        // window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w, 2000));
        auto *kana = w->findChild<QLineEdit *>(QStringLiteral("txtKhNamH"));
        kana->setFocus();
        helpShown = w->findChild<QWidget *>(QStringLiteral("picHelpHan"))->isVisible() ? "han" : "";
        kana->insert(QStringLiteral("ヤマ")); // typed through the input method
        auto *birth = w->findChild<widgets::DateEntry *>(QStringLiteral("imdKhBart"));
        birth->setFocus();
        helpShown += w->findChild<QWidget *>(QStringLiteral("picHelp2"))->isVisible() ? "+cal" : "";
        QTest::keyClicks(birth, QStringLiteral("S40.4.12"));
        QTest::keyClick(birth, Qt::Key_Return);
        whenShown(QStringLiteral("FRM_TBLBRSMJ2"), [&](QWidget *r) {
            auto *list = r->findChild<QListWidget *>(QStringLiteral("lstITIRAN"));
            listFont = list->font().family() + QString::number(list->font().pointSizeF());
            // The first 13 characters are the running number, its separator and the member number:
            // 4 + 2 + 7.
            for (int i = 0; i < list->count(); ++i)
                lines << list->item(i)->text().left(13);
            QTest::mouseDClick(r, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2)); // background: hard copy
            list->setCurrentRow(1);
            QTest::keyClick(list, Qt::Key_Return);
        });
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_F2);
    });
    custsearch::SearchOutcome out = custsearch::searchCustomer(*f.db);
    EXPECT_EQ(out.result, QStringLiteral("SEN"));
    EXPECT_EQ(out.chosenMemberNo, QStringLiteral("0000002"));
    // Rows 1 and 2 meet both conditions. Row 4 has the kana but another birth date, so it would
    // appear only if the date were lost.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("0001: 0000001"), QStringLiteral("0002: 0000002")}));
    // QFont::family gives the requested name, so this holds without the font being installed.
    EXPECT_EQ(listFont, QStringLiteral("IPAMincho9.75"));
    EXPECT_EQ(helpShown, QStringLiteral("han+cal"));
    EXPECT_EQ(hardCopies, 1);

    // The next search shows the entries of this one; Esc in the result list cancels
    // and the chosen number stays.
    QString kanaAgain;
    int birthAgain = 0;
    whenShown(QStringLiteral("FRM_SentkExp"), [&](QWidget *w) {
        kanaAgain = w->findChild<QLineEdit *>(QStringLiteral("txtKhNamH"))->text();
        birthAgain = w->findChild<QWidget *>(QStringLiteral("imdKhBart"))->property("number").toInt();
        whenShown(QStringLiteral("FRM_TBLBRSMJ2"), [&](QWidget *r) { QTest::keyClick(r, Qt::Key_Escape); });
        w->findChild<QPushButton *>(QStringLiteral("cmdF2"))->click();
    });
    out = custsearch::searchCustomer(*f.db);
    EXPECT_EQ(out.result, QStringLiteral("CAN"));
    EXPECT_EQ(out.chosenMemberNo, QStringLiteral("0000002"));
    EXPECT_EQ(kanaAgain, QStringLiteral("ヤマ"));
    EXPECT_EQ(birthAgain, 19650412);

    // Clear, then a condition nothing meets: "該当データはありません" and "CAN".
    whenShown(QStringLiteral("FRM_SentkExp"), [&](QWidget *w) {
        w->findChild<QPushButton *>(QStringLiteral("cmdAllCls"))->click();
        EXPECT_EQ(w->findChild<QWidget *>(QStringLiteral("imdKhBart"))->property("number").toInt(), 0);
        EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("txtKhNamH"))->text(), QString());
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("txtEmaAdr")), QStringLiteral("nobody%"));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_F2);
    });
    out = custsearch::searchCustomer(*f.db);
    EXPECT_EQ(out.result, QStringLiteral("CAN"));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("該当データはありません"));

    // Esc in the condition window.
    whenShown(QStringLiteral("FRM_SentkExp"), [&](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(custsearch::searchCustomer(*f.db).result, QStringLiteral("CAN"));
    // The hook captures hardCopies by reference, so it must be removed before that variable goes
    // out of scope.
    pickers::hardCopyHook = nullptr;
    // The condition window outlives the search and would show its entries to a later test in the
    // same program.
    custsearch::conditionWindow()->findChild<QPushButton *>(QStringLiteral("cmdAllCls"))->click();
}
