// The customer's history lines, their order, and the enlarged windows.
#include "customers/customereditor.h"
#include "customers/history.h"
#include "customers/historywindows.h"

#include "common/msgbox.h"
#include "common/widgets.h"
#include "data/tests/fixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace customers;

namespace {

// Ten placeholders serve twelve columns, because M2MisBan and M2KikBan are the literals '0001' and
// '02', which show up again near the start of each point line. When the merged number is left out,
// a null QString is bound for M2KetCod.
void addPoint(Database &db, const QString &member, const QString &ymd, const QString &hms, const QString &kind,
              const QString &sub, int amount, int cur, int kon, int use, const QString &merged = QString())
{
    Statement st = db.prepare("INSERT INTO M2_ポイント履歴 (M2CusCod, M2MisBan, M2KikBan, M2BuyYmd, M2BuyHks, M2FlgSyu,"
                              " M2FlgHpn, M2BuyGak, M2PitCur, M2PitKon, M2PitUse, M2KetCod)"
                              " VALUES (?, '0001', '02', ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.bind(1, member).bind(2, ymd).bind(3, hms).bind(4, kind).bind(5, sub).bind(6, amount).bind(7, cur);
    st.bind(8, kon).bind(9, use).bind(10, merged);
    st.exec();
}

} // namespace

TEST(HistoryLines, LayoutOfThePointLine)
{
    DataInstallation inst;
    // The zero in M2PitCur prints as blanks, so 17 spaces run from the amount to 123.
    addPoint(inst.db(), "0000007", "20240315", "093005", "1", "", 12345, 0, 123, 1000);
    // The amount is zero here too, so the gap grows by the eight characters of two spaces and
    // "12,345": 17 + 8 = 25. The kind 0 and the sub flag 1 are read together as 01:返品.
    addPoint(inst.db(), "0000007", "20240314", "093005", "0", "1", 0, 0, 123, 1000, "0099999");
    // Kind 7 has no label of its own and must come out as 不明 with its padding, not as an empty
    // column.
    addPoint(inst.db(), "0000007", "20240313", "093005", "7", "", 0, 0, 0, 0);
    const QStringList lines = pointHistoryLines(inst.db(), "0000007");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].toStdString(),
              std::string("0001 0001 02 2024/03/15 09:30:05  1:買物  12,345") + std::string(17, ' ') + "123     1,000   ");
    EXPECT_EQ(lines[1].toStdString(),
              std::string("0002 0001 02 2024/03/14 09:30:05 01:返品") + std::string(25, ' ') + "123     1,000  0099999 ");
    EXPECT_TRUE(lines[2].contains(QStringLiteral("  不明   ")));
}

TEST(HistoryLines, NewestFirstFromTheMaster)
{
    DataInstallation inst;
    Database &db = inst.db();
    db.exec("INSERT INTO M4_ＤＭマスタ (M4DmmBan, M4KihMem) VALUES ('00002', '春の案内')");
    db.exec("INSERT INTO MB_お客様ＤＭ履歴 (MBDmmBan, MBKaiBan, MBPrnYMD, MBPrnHMS) VALUES ('00001', '0000007', '20240101', '1')");
    db.exec("INSERT INTO MB_お客様ＤＭ履歴 (MBDmmBan, MBKaiBan, MBPrnYMD, MBPrnHMS) VALUES ('00002', '0000007', '20240101', '1')");
    // The newest row in the table belongs to another member, so a query without the member filter
    // would list it first.
    db.exec("INSERT INTO MB_お客様ＤＭ履歴 (MBDmmBan, MBKaiBan, MBPrnYMD, MBPrnHMS) VALUES ('00003', '0000008', '20250101', '1')");
    // The dates are equal, and the higher campaign number comes first. Campaign 00001 has no
    // master row, yet its line must stay and end in an empty name; an inner join on the master
    // would drop it.
    EXPECT_EQ(dmHistoryLines(db, "0000007"),
              QStringList({"0001 2024/01/01 00002 春の案内", "0002 2024/01/01 00001 "}));
    // Mail lines follow the campaign's own send date, not the customer's.
    db.exec("INSERT INTO M6_メールマスタ (M6EmlBan, M6KihMem, M6PrnYMD) VALUES ('00001', '新年', '20240201')");
    db.exec("INSERT INTO M6_メールマスタ (M6EmlBan, M6KihMem, M6PrnYMD) VALUES ('00002', '夏', '20240101')");
    db.exec("INSERT INTO MC_お客様メール履歴 (MCEmlBan, MCKaiBan, MCPrnYMD, MCPrnHMS) VALUES ('00001', '0000007', '20230101', '1')");
    db.exec("INSERT INTO MC_お客様メール履歴 (MCEmlBan, MCKaiBan, MCPrnYMD, MCPrnHMS) VALUES ('00002', '0000007', '20250101', '1')");
    // The order comes from M6PrnYMD (20240201 before 20240101), while the printed date is the
    // customer's MCPrnYMD. That is why 2023/01/01 stands above 2025/01/01.
    EXPECT_EQ(mailHistoryLines(db, "0000007"),
              QStringList({"0001 2023/01/01 00001 新年", "0002 2025/01/01 00002 夏"}));
    addPoint(db, "0000007", "20240301", "090000", "1", "", 100, 1, 1, 0);
    addPoint(db, "0000007", "20240301", "180000", "2", "", 0, 0, 0, 50);
    addPoint(db, "0000007", "20240201", "120000", "1", "", 200, 2, 2, 0, "0012345");
    const QStringList points = pointHistoryLines(db, "0000007");
    ASSERT_EQ(points.size(), 3);
    // Two visits on the same day are ordered by time, the later one first, although the 09:00 row
    // was inserted before the 18:00 row.
    EXPECT_TRUE(points[0].startsWith("0001 0001 02 2024/03/01 18:00:00"));
    EXPECT_TRUE(points[1].startsWith("0002 0001 02 2024/03/01 09:00:00"));
    EXPECT_TRUE(points[2].endsWith("  0012345 "));
    // A quote in the member number is a value, never SQL.
    EXPECT_TRUE(pointHistoryLines(db, "' OR '1'='1").isEmpty());
}

TEST(HistoryScreen, ListsFilledAndEnlarged)
{
    DataInstallation inst;
    msgbox::Recorder boxes{msgbox::Answer::Ok};
    CustomerRecord r = SP_ClearCustomerRecord();
    r.M1KaiBan = "0000007";
    r.M1KhNamZ = "佐藤";
    saveCustomerRow(inst.db(), r);
    addPoint(inst.db(), "0000007", "20240301", "090000", "1", "", 100, 1, 1, 0);
    CustomerEditor editor;
    editor.number()->show();
    editor.number()->txtKaiBan->setText("0000007");
    editor.number()->cmdF12->click();
    EditScreen *e = editor.edit();
    ASSERT_TRUE(e->isVisible());
    EXPECT_EQ(e->lstPo->count(), 1);
    EXPECT_EQ(e->lstDM->count(), 0);
    EXPECT_TRUE(e->cmdF2->isVisibleTo(e));
    e->cmdBigPO->click();
    // Index 0 is the window for points and index 1 the one for DM, as the two clicks show.
    auto *w = editor.historyWindow(0);
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_EQ(w->objectName(), "FRM_TAVA0103");
    EXPECT_EQ(w->findChild<QListWidget *>("lstPo")->item(0)->text(), e->lstPo->item(0)->text());
    // The window keeps the copy taken at the click.
    e->lstPo->clear();
    EXPECT_EQ(w->findChild<QListWidget *>("lstPo")->count(), 1);
    e->cmdBigDM->click();
    EXPECT_EQ(editor.historyWindow(1)->findChild<QListWidget *>("lstDM")->count(), 0);
    // The domain help completes the address typed so far, as often as it is picked.
    e->txtEmaAdr->setText("hanako@");
    e->cmdHelP_K->click();
    auto *help = editor.domainHelpWindow()->findChild<QListWidget *>("lstHelp");
    ASSERT_GT(help->count(), 1);
    const QString domain = help->item(1)->text();
    // The signal is emitted directly in place of a mouse double click. Its handler has to append
    // the domain to the text already in txtEmaAdr and hide the help window.
    emit help->itemDoubleClicked(help->item(1));
    EXPECT_EQ(e->txtEmaAdr->text(), "hanako@" + domain);
    EXPECT_FALSE(editor.domainHelpWindow()->isVisible());
    // Leaving the screen puts the history windows away.
    e->cmdESC->click();
    EXPECT_FALSE(w->isVisible());
}

TEST(HistoryScreen, HistoryAndDomainWindowsArePlacedAtEveryShowingAndTitledOnce)
{
    DataInstallation inst;
    HistoryWindow history(HistoryKind::Points);
    DomainHelpWindow domains;
    // Both windows are cast to QWidget pointers because a braced list in a range for needs one
    // common element type.
    for (QWidget *w : {static_cast<QWidget *>(&history), static_cast<QWidget *>(&domains)}) {
        w->show();
        const QPoint placed = w->pos();
        const QString title = w->windowTitle();
        w->hide();
        // The offset makes the position differ for certain, so the second show() passes only if it
        // places the window again. The title is compared as well, since work repeated at each
        // showing could append to it twice.
        w->move(placed + QPoint(37, 23)); // the user moved it away
        w->show();
        EXPECT_EQ(w->pos(), placed) << w->objectName().toStdString();
        EXPECT_EQ(w->windowTitle(), title) << w->objectName().toStdString();
        w->hide();
    }
}
