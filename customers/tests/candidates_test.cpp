// Shop-prefixed member numbers typed with the wrong prefix.
#include "customers/candidates.h"
#include "customers/customereditor.h"

#include "common/msgbox.h"
#include "common/widgets.h"
#include "data/tests/fixture.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using namespace customers;

namespace {

// Shop and telephone are the same for all, so the lines of the pick list differ only in number,
// sex and name.
void addCustomer(Database &db, const QString &member, const QString &sex, const QString &name)
{
    CustomerRecord r = SP_ClearCustomerRecord();
    r.M1KaiBan = member;
    r.M1MisBan = "0001";
    r.M1KhSeib = sex;
    r.M1KhTEL1 = "03-1234-5678";
    r.M1KhNamZ = name;
    r.M1EmaOsr = "2";
    r.M1DmmOsr = "2";
    saveCustomerRow(db, r);
}

// Runs the step on the pick list once it is shown modal.
void whenListShown(std::function<void(MemberCandidateWindow *)> step, int tries = 200)
{
    // Must be called before the click that opens the list: that click does not return until the
    // list closes, and the timer fires inside the list's own event loop. It looks again every 5
    // ms, about a second in all, before the test fails.
    QTimer::singleShot(5, [step, tries] {
        auto *w = qobject_cast<MemberCandidateWindow *>(QApplication::activeModalWidget());
        if (!w && tries > 0)
            return whenListShown(step, tries - 1);
        ASSERT_NE(w, nullptr);
        step(w);
    });
}

} // namespace

TEST(MemberCandidates, LinesAndMatching)
{
    DataInstallation inst;
    // Added before 0112345 but expected after it: the lines come in order of number. 0112346 ends
    // in other digits and is left out.
    addCustomer(inst.db(), "0212345", "2", "山田花子山田花子");
    addCustomer(inst.db(), "0112345", "", "鈴木");
    addCustomer(inst.db(), "0112346", "1", "佐藤");
    const QStringList lines = memberCandidateLines(inst.db(), "12345");
    ASSERT_EQ(lines.size(), 2);
    // An empty sex shows as ？ and 2 as 女. The name takes 14 columns: 鈴木 is filled up with blanks,
    // and the eight characters of the other name are cut to seven.
    EXPECT_EQ(lines[0], "0112345 0001 ？ 03-1234-5678   鈴木          ");
    EXPECT_EQ(lines[1], "0212345 0001 女 03-1234-5678   山田花子山田花");
    EXPECT_TRUE(memberCandidateLines(inst.db(), "99999").isEmpty());
    msgbox::Recorder boxes{msgbox::Answer::Ok};
    // Four digits are too few and 99999 matches nobody; both give CAN without a message.
    EXPECT_EQ(SP_PickFromMemberCandidates({"1234", {}, {}}).result, "CAN");
    EXPECT_EQ(SP_PickFromMemberCandidates({"99999", {}, {}}).result, "CAN");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST(MemberCandidates, WrongPrefixOffersTheMatchingMembers)
{
    DataInstallation inst;
    msgbox::Recorder boxes{msgbox::Answer::Ok};
    addCustomer(inst.db(), "0212345", "2", "山田");
    addCustomer(inst.db(), "0312345", "1", "佐藤");
    CustomerEditor editor(true);
    editor.number()->show();
    // Enter with nothing selected keeps the list open; then the second line is taken.
    whenListShown([&boxes](MemberCandidateWindow *w) {
        EXPECT_EQ(w->lstITIRAN->count(), 2);
        w->lstITIRAN->setFocus();
        QTest::keyClick(w->lstITIRAN, Qt::Key_Return);
        EXPECT_EQ(boxes.lastText(), "選択されていません");
        EXPECT_TRUE(w->isVisible());
        // Rows count from 0, so this is 0312345, the second of the two matches.
        w->lstITIRAN->setCurrentRow(1);
        QTest::keyClick(w->lstITIRAN, Qt::Key_Return);
    });
    // No such member exists, but its last five digits, 12345, occur under the prefixes 02 and 03.
    editor.number()->txtKaiBan->setText("0112345");
    editor.number()->cmdF12->click();
    EXPECT_EQ(editor.number()->txtKaiBan->text(), "0312345");
    ASSERT_TRUE(editor.edit()->isVisible());
    EXPECT_EQ(editor.edit()->lblKaiBaN->text(), "0312345");
    EXPECT_EQ(editor.edit()->txtKhNamZ->text(), "佐藤");
    editor.edit()->hide();

    // Cancelled: the number stays unknown.
    boxes.shown.clear();
    whenListShown([](MemberCandidateWindow *w) { w->cmdCAN->click(); });
    editor.number()->txtKaiBan->setText("0112345");
    editor.number()->cmdF12->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("該当№のデータはありませんでした。"));
    EXPECT_FALSE(editor.edit()->isVisible());

    // No customer with those five digits: no list, the same answer.
    boxes.shown.clear();
    // No step is scheduled this time, so a list opened by mistake would stay open and block the
    // test.
    editor.number()->txtKaiBan->setText("0199999");
    editor.number()->cmdF12->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("該当№のデータはありませんでした。"));
}
