/*
 * Tests choosing a reception number for a customer: the plan made from typed text, the lines of
 * the three displays, and the window opened from a small edit screen. ReceptionFixture fills a
 * reception file with four numbers and connects a button to takeAddressByReceptionNumber. The plan
 * tests call the functions directly; the window tests click the button, act on the list from a
 * whenShown handler, and then read the edit fields, ReceptionTakenFlag and pickResult. The flag
 * and the context outlive a test, so the fixture resets both.
 */
#include "common/context.h"
#include "common/msgbox.h"
#include "data/reception.h"
#include "data/receptionpick.h"
#include "data/receptionpickform.h"
#include "pickerfixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace pickertest;
using namespace receptionpick;

namespace {

// A reception file with entries of every kind, and a small customer edit screen.
struct ReceptionFixture {
    QTemporaryDir dir;
    CollectionSettings settings{QStringLiteral("B"), 30};
    QWidget host;
    // These are children of host, which deletes them; the fixture must not.
    QLineEdit *txtMgt, *txtEmaAdr;
    QPushButton *cmdMgt;

    ReceptionFixture()
    {
        tav::resetContext();
        tav::ctx().paths.dataSubfolder = dir.path() + QStringLiteral("/DATA/");
        QDir().mkpath(dir.path() + QStringLiteral("/DATA"));
        // The real time is needed because the tests call planForNumber and displayLines without a
        // date, so validity is judged from today.
        const QDateTime now = QDateTime::currentDateTime();
        // The order of these calls decides the numbers 0001 to 0004 that the tests rely on.
        issue("rt@example.jp", now, false);                // 0001 RT
        issue("ss@example.jp", now.addDays(-2), true);     // 0002 SS
        issue("old@example.jp", now.addDays(-40), true);   // 0003 SS, accepted 40 days ago
        issue("ot@example.jp", now.addDays(-1), true);     // 0004 OT
        // A fixed registration time lets the "OT" explanation be compared word for word.
        reception::SP_MarkReceptionRegistered(settings.collectionId, QStringLiteral("0004"), QStringLiteral("0000123"),
                                              QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        host.setObjectName(QStringLiteral("FRM_TAVA0101"));
        txtMgt = new QLineEdit(&host);
        // The object names matter: takeAddressByReceptionNumber is handed only host and has to
        // reach the fields through it.
        txtMgt->setObjectName(QStringLiteral("txtMgt"));
        txtEmaAdr = new QLineEdit(&host);
        txtEmaAdr->setObjectName(QStringLiteral("txtEmaAdr"));
        txtEmaAdr->move(0, 30);
        cmdMgt = new QPushButton(QStringLiteral("アドレス設定(空白で一覧から)"), &host);
        cmdMgt->setObjectName(QStringLiteral("cmdMgt"));
        cmdMgt->move(0, 60);
        QObject::connect(cmdMgt, &QPushButton::clicked, [this] { takeAddressByReceptionNumber(&host, settings); });
        host.show();
        ReceptionTakenFlag = 0;
    }
    ~ReceptionFixture() { tav::resetContext(); }

    void issue(const char *address, const QDateTime &when, bool accept)
    {
        // Option "2" issues without looking for earlier numbers of the address. Acceptance below
        // gets the same time as the issue, so when alone decides a number's age.
        const auto r = reception::SP_IssueReceptionNumber(settings.collectionId, QString::fromLatin1(address), 30,
                                                          QStringLiteral("2"), when);
        ASSERT_EQ(r.result, QStringLiteral("OK"));
        if (accept)
            reception::SP_MarkReceptionAccepted(settings.collectionId, r.number, QString::fromLatin1(address), when);
    }
};

QStringList numbers(QListWidget *list)
{
    QStringList out;
    // Seven characters cover the number, a comma and the status, as in "0001,RT".
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text().left(7);
    return out;
}

void doubleClickRow(QListWidget *list, int row)
{
    list->setCurrentRow(row);
    // visualItemRect gives viewport coordinates, so the events go to the viewport and not to the
    // list itself. A plain click comes first, as it does when a real mouse double-clicks.
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

} // namespace

TEST(ReceptionPlan, ExplanationsByLookupCode)
{
    ReceptionFixture f;
    NumberPlan p = planForNumber(QStringLiteral(" 2 "), f.settings);
    EXPECT_EQ(p.action, NumberPlan::Take);
    EXPECT_EQ(p.address, QStringLiteral("ss@example.jp"));
    // An unissued number is padded to four digits and comes with an explanation. fillList is
    // false, so the window opens without lines.
    p = planForNumber(QStringLiteral("12"), f.settings);
    EXPECT_EQ(p.action, NumberPlan::ShowList);
    EXPECT_EQ(p.number, QStringLiteral("0012"));
    EXPECT_EQ(p.explanation, QStringLiteral("RE:まだ受付をおこなっていません。（メールが届いていません）"));
    EXPECT_FALSE(p.fillList);
    EXPECT_EQ(planForNumber(QStringLiteral("1"), f.settings).explanation,
              QStringLiteral("RT:メールを受信しましたが、エラーで受け付け番号を送信できませんでした"));
    EXPECT_EQ(planForNumber(QStringLiteral("0004"), f.settings).explanation,
              QStringLiteral("OT:すでにこの受付番号は、2024/05/06 07:08:09 に会員番号 0000123 の会員に使用しています。"));
    p = planForNumber(QStringLiteral("3"), f.settings);
    // Acceptance lies 40 days before the current time, so only the fixed text around the time can
    // be compared.
    EXPECT_TRUE(p.explanation.startsWith(QStringLiteral("TE:この受付番号は有効期限が切れています。 受付完了日時は ")));
    EXPECT_TRUE(p.explanation.endsWith(QStringLiteral(" でした。")));
    EXPECT_EQ(planForNumber(QStringLiteral("0"), f.settings).explanation.left(3), QStringLiteral("RE:"));
    // Twenty digits do not fit an integer, yet they count as a number not issued and not as bad
    // input.
    EXPECT_EQ(planForNumber(QStringLiteral("99999999999999999999"), f.settings).explanation.left(3), QStringLiteral("RE:"));
    EXPECT_EQ(planForNumber(QStringLiteral("１２"), f.settings).number, QStringLiteral("0012"));
    // Full-width digits alone are accepted, as just above; a letter of either width, a sign or a
    // point makes the whole text invalid.
    for (const char *bad : {"12a", "-1", "1.5", "１２ａ"}) {
        p = planForNumber(QString::fromUtf8(bad), f.settings);
        EXPECT_EQ(p.action, NumberPlan::Refuse) << bad;
        EXPECT_EQ(p.message, QStringLiteral("数字以外入力できません\r"));
    }
    p = planForNumber(QString(), f.settings);
    EXPECT_TRUE(p.fillList);
    EXPECT_EQ(p.number, QString());
}

TEST(ReceptionPlan, DisplaysAndTakenLines)
{
    ReceptionFixture f;
    auto nums = [](const QStringList &lines) {
        QStringList out;
        for (const QString &l : lines)
            out << l.left(7);
        return out;
    };
    // Display 1 leaves out registered and expired numbers, 2 leaves out only the expired one, and
    // 3 shows all four.
    EXPECT_EQ(nums(displayLines(1, f.settings)), (QStringList{"0001,RT", "0002,SS"}));
    EXPECT_EQ(nums(displayLines(2, f.settings)), (QStringList{"0001,RT", "0002,SS", "0004,OT"}));
    EXPECT_EQ(nums(displayLines(3, f.settings)), (QStringList{"0001,RT", "0002,SS", "0003,SS", "0004,OT"}));
    const QStringList all = displayLines(3, f.settings);
    // The result is an index into the lines, so 0003 is at 2. A blank number gives -1 rather than
    // matching the first line.
    EXPECT_EQ(lineOfNumber(all, QStringLiteral("0003")), 2);
    EXPECT_EQ(lineOfNumber(all, QString()), -1);
    TakenLine t = takeLine(all.at(1));
    EXPECT_EQ(t.result, QStringLiteral("OK"));
    EXPECT_EQ(t.number, QStringLiteral("0002"));
    EXPECT_EQ(t.address, QStringLiteral("ss@example.jp"));
    // The address is all that follows the seventh comma. A line with fewer fields, as in the next
    // check, gives an empty address.
    t = takeLine(QStringLiteral("0009,SS,受付済,a,b,c,d,x,y@z")); // an address with a comma stays whole
    EXPECT_EQ(t.address, QStringLiteral("x,y@z"));
    EXPECT_EQ(takeLine(QStringLiteral("0009,SS,short")).address, QString());
    EXPECT_EQ(takeLine(all.at(0)).message, QStringLiteral("そのデータは指定できません。"));
}

TEST(ReceptionPickWindow, ValidNumberTakesTheAddressWithoutTheWindow)
{
    ReceptionFixture f;
    msgbox::Recorder boxes;
    // Number 2 is accepted and within its validity, so the click fills in the address directly.
    f.txtMgt->setText(QStringLiteral("2"));
    f.cmdMgt->click();
    EXPECT_EQ(f.txtEmaAdr->text(), QStringLiteral("ss@example.jp"));
    EXPECT_EQ(ReceptionTakenFlag, 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(shownWindow(QStringLiteral("FRM_TAVA0107")), nullptr);

    f.txtMgt->setText(QStringLiteral("2x"));
    f.cmdMgt->click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.at(0).text, QStringLiteral("数字以外入力できません\r"));
    EXPECT_EQ(boxes.shown.at(0).icon, msgbox::Icon::Critical);
}

TEST(ReceptionPickWindow, BlankFieldListsAndTakesAnAcceptedLine)
{
    ReceptionFixture f;
    msgbox::Recorder boxes;
    QStringList listed;
    QString guide, number, mgtAfterRefusal;
    // The handler must be in place before the click, because what it collects is checked as soon
    // as click returns.
    whenShown(QStringLiteral("FRM_TAVA0107"), [&](QWidget *w) {
        auto *list = w->findChild<QListWidget *>(QStringLiteral("List1"));
        listed = numbers(list);
        guide = w->findChild<QLabel *>(QStringLiteral("lblNiyo"))->text();
        number = w->findChild<QLabel *>(QStringLiteral("lblMGT"))->text();
        doubleClickRow(list, 0); // "RT": refused
        mgtAfterRefusal = f.txtMgt->text();
        // The window has to stay open after the refusal, or this second double click would have no
        // list to act on.
        doubleClickRow(list, 1);
    });
    f.cmdMgt->click();
    EXPECT_EQ(listed, (QStringList{"0001,RT", "0002,SS"}));
    EXPECT_EQ(guide, QStringLiteral("一覧をダブルクリックすると受付番号を入力できます。(有効期限内で未設定のものを表示しています。）"));
    EXPECT_EQ(number, QString());
    EXPECT_EQ(mgtAfterRefusal, QString());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.at(0).text, QStringLiteral("そのデータは指定できません。"));
    EXPECT_EQ(boxes.shown.at(0).icon, msgbox::Icon::None);
    EXPECT_EQ(f.txtMgt->text(), QStringLiteral("0002"));
    EXPECT_EQ(f.txtEmaAdr->text(), QStringLiteral("ss@example.jp"));
    EXPECT_EQ(ReceptionTakenFlag, 1);
    EXPECT_EQ(listWindow()->pickResult, QStringLiteral("OK"));
}

TEST(ReceptionPickWindow, ExpiredNumberCanStillBeTakenFromDisplayThree)
{
    ReceptionFixture f;
    msgbox::Recorder boxes;
    int before = -1;
    QString explanation, number, selected;
    f.txtMgt->setText(QStringLiteral("3"));
    whenShown(QStringLiteral("FRM_TAVA0107"), [&](QWidget *w) {
        auto *list = w->findChild<QListWidget *>(QStringLiteral("List1"));
        // Counted before cmdDisp3 fills the list, since the window opens with the explanation
        // alone.
        before = list->count();
        explanation = w->findChild<QLabel *>(QStringLiteral("lblNiyo"))->text();
        number = w->findChild<QLabel *>(QStringLiteral("lblMGT"))->text();
        w->findChild<QPushButton *>(QStringLiteral("cmdDisp3"))->click();
        // The display selects the line of the typed number by itself. With no selection the empty
        // text fails the comparison below instead of reading a null item.
        selected = list->currentItem() ? list->currentItem()->text().left(4) : QString();
        doubleClickRow(list, list->currentRow());
    });
    f.cmdMgt->click();
    EXPECT_EQ(before, 0);
    EXPECT_TRUE(explanation.startsWith(QStringLiteral("TE:")));
    EXPECT_EQ(number, QStringLiteral("0003"));
    EXPECT_EQ(selected, QStringLiteral("0003"));
    // Expiry blocks only the direct way; from the list, 0003 is taken like any other accepted
    // number.
    EXPECT_EQ(f.txtEmaAdr->text(), QStringLiteral("old@example.jp"));
    EXPECT_EQ(ReceptionTakenFlag, 1);
}

TEST(ReceptionPickWindow, EscapeChangesNothingAndTheFocusGoesBack)
{
    ReceptionFixture f;
    f.txtMgt->setText(QStringLiteral("12"));
    f.txtEmaAdr->setText(QStringLiteral("keep@example.jp"));
    QString number;
    whenShown(QStringLiteral("FRM_TAVA0107"), [&](QWidget *w) {
        number = w->findChild<QLabel *>(QStringLiteral("lblMGT"))->text();
        // Filling the list first means that Escape is pressed with lines there to take; 0012 is
        // not among them.
        w->findChild<QPushButton *>(QStringLiteral("cmdDisp2"))->click();
        QTest::keyClick(w->findChild<QListWidget *>(QStringLiteral("List1")), Qt::Key_Escape);
    });
    f.cmdMgt->click();
    EXPECT_EQ(number, QStringLiteral("0012"));
    EXPECT_EQ(f.txtMgt->text(), QStringLiteral("12"));
    EXPECT_EQ(f.txtEmaAdr->text(), QStringLiteral("keep@example.jp"));
    EXPECT_EQ(ReceptionTakenFlag, 0);
    EXPECT_EQ(listWindow()->pickResult, QStringLiteral("CAN"));
    // focusWidget() names the child of host that last received the focus, so the check does not
    // depend on host being the active window.
    EXPECT_EQ(f.host.focusWidget(), f.txtMgt);
}
