/*
 * Checks the target registration from its file formats up to its screens, against a temporary
 * installation with real tables and folders. Most tests call the functions in the order the
 * program does: a workbook becomes one CSV file per sheet, the chosen column is matched with the
 * customers, and the accepted members are stored as a campaign with its row, list, body and
 * source. The spreadsheet, the body writer and the error dialog are replaced through hooks, and
 * recorders answer the message boxes and file dialogs. The screen tests then drive the same path
 * with key presses.
 */
#include "analysis/targets/targets.h"
#include "excel/cells.h"
#include "analysis/targets/targetsforms.h"

#include "common/codec.h"
#include "common/msgbox.h"
#include "common/testsupport/layoutcheck.h"
#include "common/testsupport/testsupport.h"
#include "common/widgets.h"
#include "common/textfile.h"
#include "data/analysissource.h"
#include "data/records.h"
#include "data/tests/fixture.h"
#include "email/mailbody.h"
#include "excel/spreadsheet.h"
#include "selection/memberlist.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

// Has to stand in the global namespace beside QString: the test library finds it by
// argument-dependent lookup, which does not look into the unnamed namespace below. Failures then
// show readable text.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using namespace targets;

// Points the campaign folders of the shared context into the data folder of the installation and
// creates them, so lists and bodies can be written at once.
struct TargetInstallation : DataInstallation {
    TargetInstallation()
    {
        auto &p = tav::ctx().paths;
        p.dmTargetFolder = data + "DMDT/";
        p.mailTargetFolder = data + "ELDT/";
        p.mailBodyFolder = data + "ELHB/";
        for (const QString &f : {p.dmTargetFolder, p.mailTargetFolder, p.mailBodyFolder})
            QDir().mkpath(f);
    }
};

// The defaults make a customer that both kinds accept; a test overrides just the field whose
// refusal it wants to see.
void addCustomer(Database &db, const QString &member, const QString &mail, const QString &notice = "1",
                 const QString &address = "東京都")
{
    CustomerRecord c;
    c.M1KaiBan = member;
    c.M1EmaAdr = mail;
    c.M1EmaOsr = notice;
    c.M1KhADD1 = address;
    Statement st = db.prepare(tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(st, c);
    st.exec();
}

// The run date, time and count are fixed, and the campaign view is expected to show them
// formatted, 143510 as 14:35 and 1234 as "1,234".
void addMail(Database &db, const QString &number, const QString &heading, qint32 planned = 0)
{
    MailMasterRecord m;
    m.M6EmlBan = number;
    m.M6KihMem = heading;
    m.M6TyuYts = planned;
    m.M6PrnYMD = "20110127";
    m.M6PrnHMS = "143510";
    m.M6PrnKaz = 1234;
    Statement st = db.prepare(tables::insertSql(tables::mailMasterTable()));
    SP_PutMailMasterRecord(st, m);
    st.exec();
}

// An analysis workbook of the in-memory spreadsheet.
QString makeWorkbook(excel::Application &app, const QString &path, const excel::Table &customers)
{
    // The range is three columns wide whatever the table holds, and as tall as its rows: three
    // rows give A1:C3.
    std::shared_ptr<excel::Workbook> book = app.add();
    book->sheet(1)->setName("RFM顧客一覧");
    book->sheet(1)->setValues(QString("A1:C%1").arg(customers.size()), customers);
    book->addSheet("抽出条件")->setValue(1, 1, "条件");
    book->saveAs(path, excel::FileFormat::Excel97);
    book->close();
    return path;
}

// A key as staff press it: on the active window, to the control that has the focus.
void press(QWidget *form, Qt::Key key)
{
    // The focus widget is looked up after the window is activated, and is used just when it is the
    // form or lies inside it. Otherwise the key goes to the form itself, so a focus left in
    // another screen cannot swallow it.
    QApplication::setActiveWindow(form);
    QWidget *f = QApplication::focusWidget();
    QTest::keyClick(f && (f == form || form->isAncestorOf(f)) ? f : form, key);
}

// COUNT(*) yields a row even for an empty table, so -1 means that the query gave nothing and is
// distinct from a count of zero.
qint32 rowCount(Database &db, const QString &table)
{
    Statement q = db.prepare("SELECT COUNT(*) FROM \"" + table + "\"");
    return q.next() ? q.int32(0) : -1;
}

} // namespace

TEST(Targets, SettingsFileLayout)
{
    TargetInstallation inst;
    // No settings file has been saved yet, so this shows the defaults: an empty number and order
    // "1".
    const TargetSettings fresh = SP_LoadTargetSettings(CampaignKind::Mail);
    EXPECT_EQ(fresh.number, "");
    EXPECT_EQ(fresh.order, "1");
    ASSERT_TRUE(SP_SaveTargetSettings(CampaignKind::Mail, {"00012", "2", "/home/店/分析.xls"}));
    const QByteArray bytes = tavtest::readAll(inst.work + "TAVFL10.PRM");
    // The record has a fixed size, however short the path is.
    ASSERT_EQ(bytes.size(), 2560);
    const QByteArray path = codec::toSjis("/home/店/分析.xls");
    // The number is padded to 12 bytes, the order takes one, and the path length follows in two
    // bytes, low byte first. The path starts at byte 15. Its length counts Shift_JIS bytes, not
    // characters: this path has 14 characters but 17 bytes.
    EXPECT_EQ(bytes.left(15), QByteArray("00012       2") + char(path.size()) + char(0));
    EXPECT_EQ(bytes.mid(15, path.size()), path);
    EXPECT_EQ(SP_LoadTargetSettings(CampaignKind::Mail).workbookPath, "/home/店/分析.xls");
    // Each campaign kind has a settings file of its own, so saving for mail must not create the
    // direct-mail one.
    EXPECT_FALSE(QFile::exists(inst.work + "TAVFD10.PRM"));
}

TEST(Targets, WorkbookAndNumberChecks)
{
    TargetInstallation inst;
    // These files do exist, so the outcome for them depends on the extension alone. A name without
    // an extension is let through, while .csv is refused.
    for (const char *name : {"a.xls", "b.XLSX", "c.ods", "d.csv", "noext"})
        ASSERT_TRUE(tavtest::writeAll(inst.work + name, "x"));
    const struct {
        QString path, message;
    } cases[] = {
        {"  ", "省略できません。"},
        {inst.work + "gone.xls", "該当ファイルはありません。"},
        {inst.work + "a.xls", ""},
        {inst.work + "b.XLSX", ""},
        {inst.work + "c.ods", ""},
        {inst.work + "noext", ""},
        {inst.work + "d.csv", "エクセルファイル(XLS)以外は扱えません。"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SP_CheckSourceWorkbook(c.path), c.message) << c.path.toStdString();
    // A browsed name whose fourth character from the end is not "." gets ".XLS".
    const struct {
        // "BOOK.XLSX" has "X" as its fourth character from the end and therefore gets a second
        // extension, whereas ".XLS" is just long enough to have its dot in that place.
        QString in, out;
    } names[] = {{"AB", "AB.XLS"},         {"BOOK.XLS", "BOOK.XLS"},        {"BOOK.xls", "BOOK.xls"},
                 {"BOOK.ODS", "BOOK.ODS"}, {"BOOK.XLSX", "BOOK.XLSX.XLS"}, {"A.B", "A.B.XLS"},
                 {"売上.2025", "売上.2025.XLS"}, {".XLS", ".XLS"}};
    for (const auto &n : names)
        EXPECT_EQ(excel::withXlsExtension(n.in), n.out) << n.in.toStdString();

    // The prefix in the heading is what marks a mail as coming from the analysis pack. The number
    // check looks for it, and the campaign view takes it off again.
    addMail(inst.db(), "00001", "分析パック：上位客");
    addMail(inst.db(), "00002", "普通の案内");
    EXPECT_TRUE(SP_CheckAnalysisPackNumber(inst.db(), CampaignKind::Mail, " ").critical);
    EXPECT_EQ(SP_CheckAnalysisPackNumber(inst.db(), CampaignKind::Mail, "00003").message, "該当№のデータはありません。");
    EXPECT_EQ(SP_CheckAnalysisPackNumber(inst.db(), CampaignKind::Mail, "00002").message,
              "このメール番号は分析パックからのものではありません。\r\rここでは、分析パック結果のメールしか扱えませんので\r"
              "ルモのメインメニューのメール準備で行ってください。\r");
    EXPECT_EQ(SP_CheckAnalysisPackNumber(inst.db(), CampaignKind::Mail, "00001").status, "OK");
    // The count is right-aligned in seven full-width places, separators included, with a narrow
    // space before the unit. fullWidthCount below uses six places and no space, so 100 gets three
    // wide blanks in front.
    EXPECT_EQ(notDeletableMessage(CampaignKind::DirectMail, 1200),
              "すでにＤＭを下記件数印刷しています。\r　　１，２００ 件\rこのＤＭ番号を削除する事はできません");
    EXPECT_EQ(fullWidthCount(100), "　　　１００件");
    EXPECT_EQ(fullWidthCount(0), "　　　　　０件");
    const CampaignView v = campaignView(inst.db(), CampaignKind::Mail, "00001");
    EXPECT_EQ(v.heading, "上位客");
    EXPECT_EQ(v.lastRun, "2011/01/27 14:35 ");
    EXPECT_EQ(v.lastCount, "1,234");
}

TEST(Targets, SheetsBecomeCsvFilesAndTheCustomerSheetIsOffered)
{
    TargetInstallation inst;
    std::unique_ptr<excel::Application> app = excel::createMemoryApplication();
    // The third title contains a comma, so it comes back as one title just if the CSV writer and
    // the reader agree on quoting.
    const QString book = makeWorkbook(*app, inst.work + "RFM.xls",
                                      {{"会員番号", "名前", "備考, 付記"}, {"0000001", "山田", ""}, {"0000002", "鈴木", ""}});
    const QStringList sheets = SP_ConvertWorkbookSheetsToCsv(*app, CampaignKind::Mail, book);
    EXPECT_EQ(sheets, (QStringList{"RFM顧客一覧", "抽出条件"}));
    EXPECT_TRUE(QFile::exists(inst.work + "TAVFL10RFM顧客一覧.CSV"));
    EXPECT_TRUE(QFile::exists(inst.work + "TAVFL10抽出条件.CSV"));
    const SheetColumns c = SP_LoadSheetColumns(CampaignKind::Mail, "RFM顧客一覧");
    EXPECT_EQ(c.titles, (QStringList{"会員番号", "名前", "備考, 付記"}));
    // The heading row is not counted: three rows make two data lines.
    EXPECT_EQ(c.dataLines, 2);
    auto titles = [](const QString &s) { return SP_LoadSheetColumns(CampaignKind::Mail, s).titles; };
    // With no earlier choice to go by, the customer list and its member number column are offered.
    // The next check passes an earlier choice, which takes precedence.
    const SheetChoice offered = preselectedSheet(sheets, {}, titles);
    EXPECT_EQ(offered.sheet, "RFM顧客一覧");
    EXPECT_EQ(offered.column, "会員番号");
    EXPECT_EQ(preselectedSheet(sheets, {"抽出条件", "条件"}, titles).column, "条件");
    // Both sheets are customer lists here and the first one wins, even though the lookup returns
    // no titles at all.
    EXPECT_EQ(preselectedSheet({"デシル顧客一覧", "RFM顧客一覧"}, {}, [](const QString &) { return QStringList(); }).sheet,
              "デシル顧客一覧");
    // a sheet name names a file of the work folder and nothing else
    EXPECT_EQ(sheetCsvPath(CampaignKind::DirectMail, "../x/y"), inst.work + "TAVFD10_.._x_y.CSV");
}

TEST(Targets, SheetLinesCheckedAgainstTheCustomers)
{
    TargetInstallation inst;
    Database &db = inst.db();
    addCustomer(db, "0000001", "a@example.jp");
    // Two full-width blanks count as no mail address, just as an empty text would.
    addCustomer(db, "0000002", "　　");
    addCustomer(db, "0000003", "c@example.jp", "2");
    // An empty notice field does not refuse the mail; "2" does.
    addCustomer(db, "0000004", "d@example.jp", "");
    // The member number stands in the second column, hence the 2 passed below. Every data line but
    // the second and the sixth is refused for one reason: unknown number, no address, notice off,
    // an empty line, a repeat, and a number with eight digits.
    ASSERT_TRUE(tavtest::writeAll(inst.work + "TAVFL10顧客.CSV",
                                  codec::toSjis("名前,会員番号\r\n山田,0000001\r\n,0000009\r\n,0000002\r\n,0000003\r\n"
                                                ",0000004\r\n\r\n,0000001\r\n,00000011\r\n")));
    const SheetRead r = SP_ReadSheetIntoTargetList(db, CampaignKind::Mail, "顧客", 2);
    EXPECT_EQ(r.accepted, (QStringList{"0000001", "0000004"}));
    EXPECT_EQ(r.refused, 6);
    const QStringList expected = {
        "   3行目  0000009  お客様情報に未登録",
        "   4行目  0000002  お客様情報にメールアドレスが入力されていない",
        "   5行目  0000003  お客様情報のメールのお知らせが 2:しない　になっている",
        "   7行目    お客様情報に未登録",
        "   8行目  0000001  会員番号が前の行と重複している",
        "   9行目  00000011  お客様情報に未登録",
    };
    EXPECT_EQ(r.log, expected);
    // The same lines must also stand in the log file, not just in the returned result.
    EXPECT_EQ(textfile::readLines(registrationLogPath(CampaignKind::Mail)).value_or(QStringList()), expected);
    EXPECT_EQ(registrationLogLine(12345, "1", "x"), "12345行目  1  x");
    // the direct-mail reasons look at the address and the DM notice
    addCustomer(db, "0000005", "e@example.jp", "1", " ");
    ASSERT_TRUE(tavtest::writeAll(inst.work + "TAVFD10顧客.CSV", codec::toSjis("会員番号\r\n0000005\r\n0000001\r\n")));
    // Customer 0000005 would be fit for mail but has a blank postal address, so the direct-mail
    // reading refuses it; 0000001 passes on the default address.
    const SheetRead dm = SP_ReadSheetIntoTargetList(db, CampaignKind::DirectMail, "顧客", 1);
    EXPECT_EQ(dm.log, QStringList{"   2行目  0000005  お客様情報に住所１が入力されていない"});
}

TEST(Targets, RegistrationStoresEverythingOrNothing)
{
    TargetInstallation inst;
    Database &db = inst.db();
    QStringList bodyWritten;
    RegistrationHooks hooks;
    // Keeps a copy of the lines so the test can see how the body was split, and still writes the
    // file.
    hooks.writeBody = [&](const QString &path, const QStringList &lines) {
        bodyWritten = lines;
        return textfile::writeLines(path, lines) ? QString("OK") : QString("NG");
    };
    // The number is left empty because a new campaign is given one during the store. The blanks
    // around the heading are to be trimmed, and "\r" separates the lines of the body.
    Registration r{ModeNew, ReplaceAll, "", "20261224", " 冬の上位客 ", "いつも\rありがとう", "/w/RFM.xls", "RFM顧客一覧", "会員番号"};
    const RegistrationResult first = SP_StoreTargetCampaign(db, CampaignKind::Mail, r, {"0000004", "0000001"}, hooks);
    ASSERT_EQ(first.status, "OK") << first.message.toStdString();
    const CampaignView v = campaignView(db, CampaignKind::Mail, first.number);
    EXPECT_EQ(v.heading, "冬の上位客");
    Statement q = db.prepare("SELECT M6KihMem, M6TyuYts, M6HbnFnm, M6KihYot FROM M6_メールマスタ WHERE M6EmlBan = ?");
    q.bind(1, first.number);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "分析パック：冬の上位客");
    EXPECT_EQ(q.int32(1), 2); // the members registered, not the lines of the sheet
    EXPECT_EQ(q.text(2), SP_MailBodyFilePath(first.number));
    EXPECT_EQ(q.text(3), "20261224");
    // Ends the open SELECT before the following stores run their own transactions on the same
    // database.
    q.reset();
    EXPECT_EQ(bodyWritten, (QStringList{"いつも", "ありがとう"}));
    QStringList listed;
    for (const selection::MemberListRecord &m : selection::readMemberList(SP_MailTargetFilePath(first.number)))
        listed << m.memberNumber;
    // The list file keeps the order in which the members were handed over; it is not sorted by
    // number.
    EXPECT_EQ(listed, (QStringList{"0000004", "0000001"}));
    const AnalysisSource src = SP_ReadAnalysisSourceFile(SP_AnalysisTargetFilePath(first.number, CampaignKind::Mail));
    EXPECT_EQ(src.sheet, "RFM顧客一覧");

    // a body that cannot be written leaves no campaign, list or source behind
    const qint32 rows = rowCount(db, "M6_メールマスタ");
    // The hook refuses the body after the database work may have begun. The unchanged row count
    // and the closed transaction together show that the store was undone, and the hook's text is
    // passed on as the message.
    hooks.writeBody = [](const QString &, const QStringList &) { return QString("本文に使えない文字があります: 髙"); };
    const RegistrationResult refused = SP_StoreTargetCampaign(db, CampaignKind::Mail, r, {"0000001"}, hooks);
    EXPECT_EQ(refused.status, "NG");
    EXPECT_EQ(refused.message, "本文に使えない文字があります: 髙");
    EXPECT_EQ(rowCount(db, "M6_メールマスタ"), rows);
    EXPECT_FALSE(db.inTransaction());

    // a change of date and heading only leaves the targets as they were
    const QByteArray listBefore = tavtest::readAll(SP_MailTargetFilePath(first.number));
    hooks.writeBody = [](const QString &path, const QStringList &lines) {
        return textfile::writeLines(path, lines) ? QString("OK") : QString("NG");
    };
    // Changes part of an existing campaign: members, workbook, sheet and column are all empty. The
    // planned count must stay 2 rather than fall to 0, and the list file must stay the same byte
    // for byte.
    Registration part{ModeChange, ReplacePart, first.number, "20270105", "新春", "本文", "", "", ""};
    ASSERT_EQ(SP_StoreTargetCampaign(db, CampaignKind::Mail, part, {}, hooks).status, "OK");
    EXPECT_EQ(tavtest::readAll(SP_MailTargetFilePath(first.number)), listBefore);
    Statement again = db.prepare("SELECT M6KihMem, M6TyuYts FROM M6_メールマスタ WHERE M6EmlBan = ?");
    again.bind(1, first.number);
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.text(0), "分析パック：新春");
    EXPECT_EQ(again.int32(1), 2);
}

TEST(TargetScreens, NewCampaignFromAWorkbookSheet)
{
    TargetInstallation inst;
    Database &db = inst.db();
    addCustomer(db, "0000001", "a@example.jp");
    addCustomer(db, "0000002", "");
    excel::Application *appSeen = nullptr;
    TargetProgramHooks hooks;
    // The program owns the application; the test keeps a plain pointer to it so that it can put
    // the workbook into the very instance the program will open it from. The pointer is set during
    // start(), so it may not be used earlier.
    hooks.startSpreadsheet = [&]() {
        auto app = excel::createMemoryApplication();
        appSeen = app.get();
        return app;
    };
    hooks.writeBody = [](const QString &path, const QStringList &lines) {
        return textfile::writeLines(path, lines) ? QString("OK") : QString("NG");
    };
    QString errorsShown;
    // Stands in for the error dialog: notes the refused count, the accepted count and the first
    // log line, then answers OK so that registration goes on.
    hooks.askErrors = [&](TargetErrorDialog &d) {
        errorsShown = d.lblNg->text() + "/" + d.lblOK->text() + "/" + d.List1->item(0)->text();
        return QString("OK");
    };
    TargetProgram program(CampaignKind::Mail, hooks);
    ASSERT_TRUE(program.start());
    const QString book = makeWorkbook(*appSeen, inst.work + "分析.xls",
                                      {{"会員番号", "名前"}, {"0000001", "山田"}, {"0000002", "鈴木"}});
    TargetNumberScreen *number = program.numberScreen();
    // The labels are looked up through their panels, so a label placed beside its panel on the
    // form would not be found.
    for (QWidget *screen : {static_cast<QWidget *>(number), static_cast<QWidget *>(program.workbookScreen())}) {
        EXPECT_NE(screen->findChild<QWidget *>("pnlOUT")->findChild<QWidget *>("Label2"), nullptr) << screen->objectName().toStdString();
        EXPECT_NE(screen->findChild<QWidget *>("pnlDEBUG")->findChild<QWidget *>("Label4"), nullptr) << screen->objectName().toStdString();
    }
    press(number, Qt::Key_F11);
    ASSERT_TRUE(program.workbookScreen()->isVisible());
    EXPECT_FALSE(program.workbookScreen()->famSITEI->isVisible());
    {
        // F9 picks the book in the suite's own open dialog.
        filedialog::Recorder dialogs;
        // The recorder hands out this answer in place of a real dialog and keeps the request, so
        // title and starting folder can be checked after the click.
        dialogs.answers << book;
        program.workbookScreen()->cmdF9->click();
        ASSERT_EQ(dialogs.requests.size(), 1);
        EXPECT_EQ(dialogs.requests[0].title, "ファイル読込");
        EXPECT_EQ(dialogs.requests[0].initDir, QDir::homePath());
        EXPECT_EQ(program.workbookScreen()->txtInFname->text(), book);
    }
    press(program.workbookScreen(), Qt::Key_F12);
    TargetRegistrationScreen *reg = program.registrationScreen();
    ASSERT_TRUE(reg->isVisible());
    // The sheet and the column are already selected on arrival. The count is that of the data
    // lines, still including the customer who will be refused.
    EXPECT_EQ(reg->List1->currentItem()->text(), "RFM顧客一覧");
    EXPECT_EQ(reg->List2->currentItem()->text(), "会員番号");
    EXPECT_EQ(reg->lblKensu->text(), "2");
    EXPECT_EQ(reg->lblNumber->text(), "自動発番されます");
    EXPECT_TRUE(reg->LBLg1->isVisible());
    EXPECT_FALSE(reg->picDEL->isVisible());

    msgbox::Recorder boxes;
    press(reg, Qt::Key_F12); // no date yet
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, "省略できません。");
    reg->imdKihYot->setNumber(20261224);
    reg->txtKihMem->setText("冬");
    reg->txtHonBun->setPlainText("こんにちは");
    press(reg, Qt::Key_F12);
    EXPECT_EQ(errorsShown, "　　　　　１件/　　　　　１件/   3行目  0000002  お客様情報にメールアドレスが入力されていない");
    ASSERT_TRUE(number->isVisible());
    // Storing leads back to the number screen, which now holds the number just assigned, with the
    // heading shown including its prefix.
    EXPECT_EQ(number->txtNumber->text(), "00001");
    EXPECT_EQ(number->lblFrmmemo->text(), "分析パック：冬");
    QStringList listed;
    for (const selection::MemberListRecord &m : selection::readMemberList(SP_MailTargetFilePath("00001")))
        listed << m.memberNumber;
    EXPECT_EQ(listed, QStringList{"0000001"});

    // delete mode for a number that has sent mail keeps the delete key away
    MailHistoryRecord h{"00001", "0000001", "20261224", "100000"};
    Statement st = db.prepare(tables::insertSql(tables::mailHistoryTable()));
    SP_PutMailHistoryRecord(st, h);
    st.exec();
    // Emptied so that the size check below counts just the box raised by delete mode.
    boxes.shown.clear();
    press(number, Qt::Key_F10);
    ASSERT_TRUE(reg->isVisible());
    EXPECT_FALSE(reg->picDEL->isVisible());
    EXPECT_FALSE(reg->picRUN->isVisible());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, "すでにメールを下記件数送信しています。\r　　　　　　１ 件\rこのメール番号を削除する事はできません");
}

// The settings frame shows both count pairs: the sheet's data count, and the
// fixed one below it, each caption and value readable whole; the hard-copy
// image stays clear of the output panel on every screen of both programs.
TEST(TargetScreens, SettingsFrameHoldsBothDataCountPairsAndNothingIsCovered)
{
    TargetInstallation inst;
    tav::ctx().settings.outputPort = "SCR"; // both panels shown
    tav::ctx().settings.debugSwitch = 1;
    for (CampaignKind kind : {CampaignKind::Mail, CampaignKind::DirectMail}) {
        // start() is not called; the screens are shown directly and no hook is needed.
        TargetProgram program(kind, {});
        TargetRegistrationScreen *reg = program.registrationScreen();
        reg->show();
        const std::string form = reg->objectName().toStdString();
        auto *fixed = reg->famSettei->findChild<QLabel *>("lblDataSu");
        ASSERT_NE(fixed, nullptr) << form;
        EXPECT_EQ(fixed->text(), "未決定") << form;
        EXPECT_EQ(fixed->geometry(), QRect(600, 170, 100, 22)) << form;
        QList<QRect> captions;
        // Several labels in the frame share this object name, so the text picks out the two
        // captions. The comparison below also depends on their order, the upper one first.
        for (QLabel *l : reg->famSettei->findChildren<QLabel *>("Label2"))
            if (l->text() == "データ数")
                captions << l->geometry();
        EXPECT_EQ(captions, (QList<QRect>{QRect(600, 80, 80, 22), QRect(600, 143, 80, 22)})) << form;
        // The caption above ends at 80 + 22 = 102 and the value starts at 106. The fixed pair is
        // built alike: its caption ends at 165 and its value starts at 170.
        EXPECT_EQ(reg->lblKensu->geometry(), QRect(600, 106, 100, 22)) << form;
        EXPECT_EQ(tavtest::layoutFaultText(reg), "") << form;
        reg->hide();
        for (QWidget *w : {static_cast<QWidget *>(program.numberScreen()), static_cast<QWidget *>(program.workbookScreen())}) {
            w->show();
            EXPECT_EQ(tavtest::layoutFaultText(w), "") << w->objectName().toStdString();
            w->hide();
        }
    }
}

TEST(Targets, ABodyTheMailFileCannotHoldIsRefusedByTheWriterTheProgramUses)
{
    TargetInstallation inst;
    Database &db = inst.db();
    RegistrationHooks hooks;
    hooks.writeBody = [](const QString &path, const QStringList &lines) { return email::SP_WriteMailBody(path, lines); };
    Registration r{ModeNew, ReplaceAll, "", "20261224", "冬", "いつも\rありがとう🎉", "/w/RFM.xls", "RFM顧客一覧", "会員番号"};
    const qint32 rows = rowCount(db, "M6_メールマスタ");
    const RegistrationResult refused = SP_StoreTargetCampaign(db, CampaignKind::Mail, r, {"0000001"}, hooks);
    EXPECT_EQ(refused.status, "NG");
    // The "\r" puts the character on the second line. It takes two UTF-16 units in a QString, and
    // the message has to name it whole.
    EXPECT_EQ(refused.message, QStringLiteral("「🎉」（2行目）はメールの本文に使えない文字です。"));
    EXPECT_EQ(rowCount(db, "M6_メールマスタ"), rows);
    // The refused body must not leave an empty or half-written file in the folder either.
    EXPECT_TRUE(QDir(inst.data + "ELHB").entryList(QDir::Files).isEmpty());
}
