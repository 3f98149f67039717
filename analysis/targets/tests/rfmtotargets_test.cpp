// An RFM book made by the real office from the analysis screens is taken by
// the target registration of the same office: every member of the book, with
// its zero-padded number, is found among the customers.
#include "analysis/targets/targets.h"
#include "analysis/workbooks/analysisbooks.h"
#include "analysis/workbooks/tests/rfmscreenrun.h"

#include "common/frame.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/testsupport/testsupport.h"
#include "common/testsupport/xlsreadback.h"
#include "data/records.h"
#include "data/tests/fixture.h"
#include "excel/spreadsheet.h"
#include "excel/templatebooks.h"
#include "selection/conditionscreen.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fills the postal address, the e-mail address and both notice fields, so the same customer can
// pass the mail check as well as the direct-mail check.
void addCustomer(Database &db, const QString &member, qint32 amount, qint32 visits, const QString &last)
{
    CustomerRecord c;
    c.M1KaiBan = member;
    c.M1MisBan = "001";
    c.M1KikBan = "01";
    c.M1SakRgk = amount;
    c.M1SakRik = visits;
    c.M1SakHby = last;
    c.M1SakHbh = "1230";
    c.M1KhSeib = "1";
    c.M1KhNamZ = "山田　" + member;
    c.M1KhADD1 = "東京都港区";
    c.M1KhZIPC = "0010001";
    c.M1DmmOsr = "1";
    c.M1EmaOsr = "1";
    c.M1EmaAdr = member + "@example.jp";
    Statement st = db.prepare(tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(st, c);
    st.exec();
}

} // namespace

TEST(RfmToTargets, EveryMemberOfAnOfficeRfmBookIsAccepted)
{
    if (!excel::isInstalled())
        TAV_SKIP_FOR_MISSING_PEER("no office");
    DataInstallation inst;
    QTemporaryDir programs;
    tav::setProgramFolder(programs.path() + "/");
    {
        // The application object lives just for this block, so it is gone before the screens start
        // a session of their own on the finished templates.
        auto app = excel::createOfficeApplication();
        for (const excel::TemplateDefinition &d : analysisbooks::analysisTemplateDefinitions())
            excel::writeTemplateBook(*app, d, programs.path() + "/");
    }
    QStringList shown;
    // The runner keeps the command line instead of starting a viewer. It writes to a local
    // variable by reference, which is why it is replaced by an empty one as soon as the screens
    // are done.
    setShowBookRunner([&](const QStringList &command) {
        shown = command;
        return true;
    });
    // The numbers differ in their count of leading zeros; a cell stored as a number would turn
    // "0000010" into 10 and the comparison below would fail.
    const QStringList members = {"0000001", "0000002", "0000010", "0001000"};
    // Amounts run from 150000 to 600000 and visits from 10 to 40, with one common last date.
    for (int i = 0; i < members.size(); ++i)
        addCustomer(inst.db(), members[i], 150000 * (i + 1), 10 * (i + 1), "20261101");

    const QString book = inst.work + "RFM分析.XLS";
    const RfmScreenRun run = runRfmFromTheScreens(book);
    setShowBookRunner({});
    selection::resetConditionModule();
    ASSERT_TRUE(run.reachedOutput) << run.message.toStdString();
    // The book is the last argument of the command. With no command recorded, value(-1) gives an
    // empty string, so the assertion fails with the run's message instead of crashing.
    ASSERT_EQ(shown.value(shown.size() - 1), book) << run.message.toStdString();

    // The member numbers are texts in the saved book.
    const QJsonArray rows = tavtest::xlsRows(tavtest::readXlsBook(book), "RFM顧客一覧");
    // One heading row comes on top of the four customers.
    ASSERT_EQ(rows.size(), members.size() + 1);
    QStringList listed;
    for (int r = 1; r < rows.size(); ++r) {
        // Index 2 counts from zero; it is the same column that the registration below is given as
        // 3.
        ASSERT_TRUE(rows[r].toArray()[2].isString()) << r;
        listed << rows[r].toArray()[2].toString();
    }
    EXPECT_EQ(listed, members);

    // Registration, started afresh, reads the sheet through the office and
    // accepts every line.
    inst.openAll();
    auto app = excel::createOfficeApplication();
    // Both campaign kinds convert the book anew, since each reads CSV files under its own prefix.
    for (CampaignKind kind : {CampaignKind::Mail, CampaignKind::DirectMail}) {
        const QStringList sheets = targets::SP_ConvertWorkbookSheetsToCsv(*app, kind, book);
        ASSERT_TRUE(sheets.contains("RFM顧客一覧")) << sheets.join(",").toStdString();
        const targets::SheetRead read = targets::SP_ReadSheetIntoTargetList(inst.db(), kind, "RFM顧客一覧", 3);
        EXPECT_EQ(read.accepted, members) << read.log.join("\n").toStdString();
        EXPECT_EQ(read.refused, 0) << read.log.join("\n").toStdString();
    }
}
