#include "demodata.h"

#include "common/context.h"
#include "common/database.h"
#include "common/files.h"
#include "common/recordfile.h"
#include "common/settings.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "customers/customerlogic.h"
#include "data/counters.h"
#include "data/labelsheets.h"
#include "data/mailaddress.h"
#include "data/records.h"
#include "data/tables.h"
#include "email/mailcampaign.h"
#include "email/mailprep.h"
#include "import/cardimport.h"
#include "selection/conditionfile.h"
#include "selection/extraction.h"
#include "settings/classificationedit.h"
#include "settings/shopsettings.h"

#include <QDate>
#include <QDir>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// Names, places and mail domains of nobody in particular.
const QStringList FamilyKanji = {"山田", "佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "中村", "小林", "加藤",
                                 "吉田", "山本", "松本", "井上", "木村", "林", "清水", "森", "池田", "橋本"};
const QStringList FamilyKana = {"ﾔﾏﾀﾞ", "ｻﾄｳ", "ｽｽﾞｷ", "ﾀｶﾊｼ", "ﾀﾅｶ", "ｲﾄｳ", "ﾜﾀﾅﾍﾞ", "ﾅｶﾑﾗ", "ｺﾊﾞﾔｼ", "ｶﾄｳ",
                                "ﾖｼﾀﾞ", "ﾔﾏﾓﾄ", "ﾏﾂﾓﾄ", "ｲﾉｳｴ", "ｷﾑﾗ", "ﾊﾔｼ", "ｼﾐｽﾞ", "ﾓﾘ", "ｲｹﾀﾞ", "ﾊｼﾓﾄ"};
const QStringList GivenKanji = {"花子", "太郎", "美咲", "健一", "由美", "大輔", "恵子", "翔太", "陽子", "誠"};
const QStringList GivenKana = {"ﾊﾅｺ", "ﾀﾛｳ", "ﾐｻｷ", "ｹﾝｲﾁ", "ﾕﾐ", "ﾀﾞｲｽｹ", "ｹｲｺ", "ｼｮｳﾀ", "ﾖｳｺ", "ﾏｺﾄ"};
const QStringList GivenSex = {"2", "1", "2", "1", "2", "1", "2", "1", "2", "1"};
const QStringList Towns = {"東京都架空区見本町", "神奈川県試験市例題町", "埼玉県模擬市仮町", "千葉県想定市試作町"};
// Mobile mail under the carriers' domains, so the mobile kind shows as the
// suite's address check sees it. The reserved ".example" ending keeps a demo
// campaign sent through a real server from reaching anybody's telephone.
const QStringList MobileDomains = {"docomo.ne.jp.example", "ezweb.ne.jp.example", "softbank.ne.jp.example"};

struct Member {
    QString number, kana;
    int points = 0;
    int visits = 0; // the card's running visit count, as the terminal writes it
    // How the customer shops, so that an analysis of the demo finds every kind:
    // most come now and then; a few regulars come twice a week and buy much,
    // a few good customers weekly; a few came in the first month and never again.
    enum class Habit { Usual, Regular, Good, Lapsed } habit = Habit::Usual;
};

Member::Habit habitOf(int number)
{
    if (number % 60 == 7)
        return Member::Habit::Regular;
    if (number % 60 == 37)
        return Member::Habit::Good;
    if (number % 100 == 50)
        return Member::Habit::Lapsed;
    return Member::Habit::Usual;
}

QString yymmdd(const QDate &d) { return d.toString(QStringLiteral("yyMMdd")); }

// One terminal file of the second terminal kind: CSV lines and the companion
// naming the shop and the terminal.
bool writeTerminalFile(const QString &folder, const QString &name, const QStringList &lines)
{
    if (!textfile::writeLines(folder + name + QStringLiteral(".csv"), lines))
        return false;
    recfile::Record companion(cardimport::CompanionRecordLength, ' ');
    companion.setText(40, 4, QStringLiteral("0001"));
    companion.setText(44, 2, QStringLiteral("01"));
    return recfile::writeRecord(folder + name + QStringLiteral(".bin"), companion);
}

// A month of visits: each customer who comes buys, earns a point per 100 yen
// and now and then spends 100 points. No visit lies after lastDay (the day the
// demo is made), and each line carries the customer's visit count so far.
QStringList monthOfVisits(QList<Member> &members, const QDate &month, const QDate &lastDay, QRandomGenerator &rnd,
                          bool issueCards, bool firstMonth)
{
    QStringList lines;
    const int days = qMin(month.daysInMonth(), int(month.daysTo(lastDay)) + 1);
    for (Member &m : members) {
        if (issueCards) {
            m.visits = 1;
            lines << QStringLiteral("1,1,%1,%2,20,0,,,0,0,%3,100000,%4")
                         .arg(m.number.right(5), m.kana, yymmdd(month))
                         .arg(m.visits);
            continue;
        }
        using Habit = Member::Habit;
        if (m.habit == Habit::Lapsed && !firstMonth)
            continue;
        int count = int(rnd.bounded(4));
        if (m.habit == Habit::Regular)
            count = 8 + int(rnd.bounded(4));
        else if (m.habit == Habit::Good)
            count = 3 + int(rnd.bounded(2));
        else if (m.habit == Habit::Lapsed)
            count = 1 + int(rnd.bounded(2));
        QList<QDate> visitDays;
        for (int v = count; v > 0; --v)
            visitDays << month.addDays(int(rnd.bounded(days)));
        // Regulars and good customers were in lately, whatever day the demo is made.
        if (m.habit == Habit::Regular || m.habit == Habit::Good)
            visitDays << month.addDays(days - 1);
        std::sort(visitDays.begin(), visitDays.end());
        for (int v = 0; v < visitDays.size(); ++v) {
            const QDate &day = visitDays[v];
            const QString time = QStringLiteral("%1%2%3").arg(10 + int(rnd.bounded(9)), 2, 10, QLatin1Char('0'))
                                     .arg(int(rnd.bounded(60)), 2, 10, QLatin1Char('0')).arg(v * 7, 2, 10, QLatin1Char('0'));
            ++m.visits;
            if (m.points >= 300 && rnd.bounded(5) == 0) {
                m.points -= 100;
                lines << QStringLiteral("1,1,%1,%2,01,0,,,100,%3,%4,%5,%6")
                             .arg(m.number.right(5), m.kana).arg(m.points).arg(yymmdd(day), time).arg(m.visits);
                continue;
            }
            int amount = 500 + int(rnd.bounded(150)) * 100;
            if (m.habit == Member::Habit::Regular)
                amount = 20000 + int(rnd.bounded(200)) * 100;
            else if (m.habit == Member::Habit::Good)
                amount = 5000 + int(rnd.bounded(40)) * 100;
            const int issued = amount / 100;
            m.points += issued;
            lines << QStringLiteral("1,1,%1,%2,00,%3,,,%4,%5,%6,%7,%8")
                         .arg(m.number.right(5), m.kana)
                         .arg(amount)
                         .arg(issued)
                         .arg(m.points)
                         .arg(yymmdd(day), time)
                         .arg(m.visits);
        }
    }
    return lines;
}

// The demo's one shop, the shop of the terminal files, sending its mail through
// a server on this computer (scripts/smtp_test_peer.py listening on port 2525)
// until the shop's own server is set on the shop screen; and one label sheet,
// whose ID is a number as the label-sheet screen wants it.
QString saveShopAndLabelSheet(Database &db)
{
    shopsettings::ShopDetailFields shop = shopsettings::emptyShopDetail();
    shop.name = QStringLiteral("デモ店");
    shop.zip1 = QStringLiteral("100");
    shop.zip2 = QStringLiteral("0001");
    shop.address1 = QStringLiteral("東京都架空区見本町１－１");
    shop.phone1 = QStringLiteral("000-0000-0000");
    shop.smtpServer = QStringLiteral("127.0.0.1");
    shop.port = QStringLiteral("2525");
    shop.smtpCode = QStringLiteral("0"); // the local server takes mail without a login
    shop.senderAddress = QStringLiteral("shop@demo.example.jp");
    shop.signature = QStringLiteral("デモ店\r\n東京都架空区見本町１－１");
    try {
        shopsettings::saveShop(db, shopsettings::screenToShopRecord(QStringLiteral("0001"), shop));
    } catch (const DbError &e) {
        return QStringLiteral("デモの店を保存できません: ") + e.message();
    }
    const QString sheets = SP_WriteLabelSheetFile(
        {{QStringLiteral("1"), QStringLiteral("A4 12面"), QStringLiteral("21.5"), QStringLiteral("86.4"),
          QStringLiteral("42.3"), QStringLiteral("0"), QStringLiteral("18.6"), QStringLiteral("2"), QStringLiteral("6")}});
    if (sheets != QLatin1String("OK"))
        return QStringLiteral("タックシール用紙のファイルを書けません");
    return QString();
}

// The collection pack's reception numbers and polling start within the ranges
// its settings screen checks (1-99 days, 10-65 seconds), so the screen's
// tests and its save take them as they are. The rest stays blank: the
// screen's first use still offers its ID and reply texts, and the shop enters
// its own mail servers.
QString savePackSettings()
{
    tav::MailPackSettings pack = tav::SP_LoadMailPackSettings();
    pack.validityDays = 30;
    pack.checkInterval = 60;
    if (!tav::SP_SaveMailPackSettings(pack))
        return QStringLiteral("メール収集パックの設定を書けません");
    return QString();
}

QString fillDetails(Database &db, const QList<Member> &members, QRandomGenerator &rnd)
{
    Transaction all(db); // the sample shop's details go in at once
    for (int i = 0; i < members.size(); ++i) {
        Statement q = db.prepare(tables::selectSql(tables::customerTable()) + QStringLiteral(" WHERE M1KaiBan = ?"));
        q.bind(1, members[i].number);
        if (!q.next())
            return QStringLiteral("カード取込で顧客ができていません: ") + members[i].number;
        CustomerRecord c = SP_GetCustomerRecord(q);
        const int f = i % FamilyKanji.size(), g = (i * 7 + i / FamilyKanji.size()) % GivenKanji.size();
        // Names and addresses as the customer screen stores them, in full
        // width, so the search screen's full-width fields find them.
        c.M1KhNamZ = textutil::toFullWidth(FamilyKanji[f] + QLatin1Char(' ') + GivenKanji[g]);
        c.M1KhNamH = textutil::toFullWidth(FamilyKana[f] + QLatin1Char(' ') + GivenKana[g]);
        c.M1KhSeib = GivenSex[g];
        c.M1KhBart = QDate(1950 + int(rnd.bounded(55)), 1 + int(rnd.bounded(12)), 1 + int(rnd.bounded(28)))
                         .toString(QStringLiteral("yyyyMMdd"));
        c.M1KhZIPC = QStringLiteral("%1%2").arg(100 + int(rnd.bounded(800))).arg(int(rnd.bounded(10000)), 4, 10,
                                                                                   QLatin1Char('0'));
        c.M1KhADD1 = textutil::toFullWidth(Towns[i % Towns.size()] + QStringLiteral("%1丁目%2番").arg(1 + i % 5).arg(1 + i % 20));
        c.M1KhTEL1 = QStringLiteral("000-%1-%2").arg(1000 + i % 9000).arg(1000 + (i * 7) % 9000);
        // Every fifth customer declines direct mail; about half have a mail address.
        c.M1DmmOsr = i % 5 == 4 ? QStringLiteral("2") : QStringLiteral("1");
        // Every fourth address is a mobile one; the kind is the one the customer screen would suggest.
        if (i % 2 == 0) {
            const QString domain = i % 4 == 0 ? MobileDomains[(i / 4) % MobileDomains.size()] : QStringLiteral("example.jp");
            c.M1EmaAdr = QStringLiteral("demo%1@").arg(i + 1, 4, 10, QLatin1Char('0')) + domain;
            c.M1EmaOsr = i % 6 == 0 ? QStringLiteral("2") : QStringLiteral("1");
            c.M1EmaSbt = SP_ClassifyMailAddress(c.M1EmaAdr);
        }
        customers::saveCustomerRow(db, c);
    }
    all.commit();
    return QString();
}

QString saveCampaigns(Database &db)
{
    const QString planned = QDate::currentDate().addDays(14).toString(QStringLiteral("yyyyMMdd"));
    // The number comes from the counter, so the shop's own next campaign follows it.
    DmMasterRecord dm;
    dm.M4DmmBan = QStringLiteral("%1").arg(SP_NextNumber(db, QLatin1String(DmNumberKey)), 5, 10, QLatin1Char('0'));
    dm.M4KihYot = planned;
    dm.M4KihMem = QStringLiteral("デモ 春の感謝セールのご案内");
    // Its conditions and target list, as the campaign screen keeps them.
    selection::ExtractionOptions dmOptions;
    dmOptions.screenMode = QStringLiteral("DM");
    const selection::ConditionRecord dmConditions =
        selection::SP_ResetConditionsForMode(selection::ConditionRecord(), QStringLiteral("DM"));
    const selection::ExtractionResult targets = selection::SP_RunExtraction(
        db, QStringLiteral("CR"), dmConditions, SP_DmTargetFilePath(dm.M4DmmBan), QStringLiteral("NOR"), 0, dmOptions);
    dm.M4TyuYts = targets.found;
    dm.M4TyuOvf = QStringLiteral("1");
    selection::SP_WriteConditionFile(SP_DmConditionFilePath(dm.M4DmmBan), dmConditions);
    Statement st = db.prepare(tables::insertSql(tables::dmMasterTable()));
    SP_PutDmMasterRecord(st, dm);
    st.exec();

    email::MailCampaignInput mail;
    mail.mode = QStringLiteral("追加");
    mail.plannedDate = planned;
    mail.subject = QStringLiteral("デモ ポイント２倍デーのお知らせ");
    mail.rule = QStringLiteral("1");
    mail.plannedCountText = QStringLiteral("150");
    // Greeted by name and signed by the shop, as the body editor's signature insertion does.
    mail.bodyText = QStringLiteral("★Ａ★様\r\n\r\nいつもご来店ありがとうございます。\r\n今週末はポイント２倍デーです。\r\n") +
                    email::shopSignature(db, QStringLiteral("0001")).value_or(QString());
    mail.conditions = selection::SP_ResetConditionsForMode(selection::ConditionRecord(), QStringLiteral("EL"));
    const email::MailCampaignSaved saved = email::SP_SaveMailCampaign(db, mail);
    if (saved.status != QLatin1String("OK"))
        return QStringLiteral("デモのメール企画を保存できません: ") + saved.message;
    return QString();
}

} // namespace

QString fillDemoShop(int count)
{
    QRandomGenerator rnd(20240401); // the same sample shop every time
    SP_RebuildWorkDatabase();
    SP_OpenDatabases();
    Database &db = SP_Db();

    // The sample sets of the classification screen: occupations and interests.
    ClassificationTable table = classificationedit::readTable();
    const classificationedit::SaveResult occupations = classificationedit::save(table, 1, classificationedit::occupationSample());
    if (occupations.status != QLatin1String("OK"))
        return occupations.message;
    const classificationedit::SaveResult interests =
        classificationedit::save(occupations.table, 2, classificationedit::interestSample());
    if (interests.status != QLatin1String("OK"))
        return interests.message;

    // The card terminal writes CSV files; its files come from the user's own
    // folder. Member numbers are "00" and the card's five digits, the
    // composition the terminal options screen shows as the second one.
    tav::SP_SaveCardTerminalSettings(2, 2);
    QList<Member> members;
    for (int i = 1; i <= count; ++i)
        members.append({QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')),
                        FamilyKana[(i - 1) % FamilyKana.size()], 0, 0, habitOf(i)});
    const QString staging = tav::ctx().settings.workFolder + QStringLiteral("demo-card/");
    QDir().mkpath(staging);
    const QDate today = QDate::currentDate();
    const QDate first = today.addMonths(-12);
    const QDate start(first.year(), first.month(), 1);
    for (int m = 0; m <= 12; ++m) {
        const QDate month = start.addMonths(m);
        QStringList lines = monthOfVisits(members, month, today, rnd, m == 0, m == 1);
        const QString name = QStringLiteral("R%1").arg(m + 1, 4, 10, QLatin1Char('0'));
        if (m == 12) {
            // This month's file waits on the user's own folder for the card import screen.
            if (!writeTerminalFile(tav::driveC(), name, lines))
                return QStringLiteral("端末ファイルを書けません: ") + tav::driveC();
            break;
        }
        if (!writeTerminalFile(staging, name, lines))
            return QStringLiteral("端末ファイルを書けません: ") + staging;
        cardimport::CardImportRequest req;
        req.terminalKind = 2;
        req.memberMode = 2;
        req.sourceFolder = staging;
        req.fileName = name + QStringLiteral(".csv");
        req.workFolder = tav::ctx().settings.workFolder;
        const cardimport::CardImportResult r = cardimport::ImportTerminalFile(db, req);
        if (r.status != QLatin1String("OK"))
            return QStringLiteral("カード取込に失敗しました: ") + name + QLatin1Char(' ') + r.message;
        cardimport::SP_SaveLastCardImport(cardimport::lastImportPath(), req.now, r.added, tav::driveC());
        if (m == 0) {
            const QString failed = fillDetails(db, members, rnd);
            if (!failed.isEmpty())
                return failed;
        }
    }
    QDir(staging).removeRecursively();
    if (const QString failed = saveShopAndLabelSheet(db); !failed.isEmpty())
        return failed;
    if (const QString failed = savePackSettings(); !failed.isEmpty())
        return failed;
    return saveCampaigns(db);
}
