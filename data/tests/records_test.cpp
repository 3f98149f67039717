/*
 * Tests moving records between the database and the program's structs. An SP_Put function binds a
 * struct to a statement from tables::insertSql or updateSql, and the matching SP_Get function
 * reads it back from a row of selectSql. Round trips show that nothing is lost; the other tests
 * cover Null columns, texts too long for their column, the protected shop password and lookups by
 * key. Each test makes its own DataInstallation, so rows from one test do not reach the next.
 */
#include "data/records.h"
#include "fixture.h"

#include <gtest/gtest.h>

namespace {

// Writes rec, then returns the first row of the table for comparison. The table must be empty
// beforehand, since the select is given no key and another row could come first. t, put and get
// must all belong to the same record type.
template <class R, class Put, class Get>
R roundTrip(Database &db, const tables::Table &t, const R &rec, Put put, Get get)
{
    Statement ins = db.prepare(tables::insertSql(t));
    put(ins, rec);
    ins.exec();
    Statement sel = db.prepare(tables::selectSql(t));
    EXPECT_TRUE(sel.next());
    return get(sel);
}

// The fields set here all differ from the empty text or zero of a cleared record, so a column that
// gets dropped shows up in the comparison.
CustomerRecord sampleCustomer()
{
    CustomerRecord c;
    c.M1KaiBan = QStringLiteral("0000123");
    c.M1CtlYMD = QStringLiteral("20240401");
    c.M1CtlHMS = QStringLiteral("093000");
    c.M1Ct2YMD = QStringLiteral("20240402");
    c.M1Ct2HMS = QStringLiteral("100000");
    c.M1KhSraB = QStringLiteral("20200105");
    c.M1MisBan = QStringLiteral("0001");
    c.M1KikBan = QStringLiteral("01");
    // Half-width katakana and full-width text must come back as the same characters, not folded
    // into one form.
    c.M1KhNamH = QStringLiteral("ﾔﾏﾀﾞ ﾊﾅｺ");
    c.M1KhNamZ = QStringLiteral("山田　花子 "); // trailing space is kept
    c.M1KhSeib = QStringLiteral("2");
    // Day 00 is no calendar date, so the value has to pass through as plain text without being
    // parsed.
    c.M1KhBart = QStringLiteral("19800500");
    c.M1KhNenS = QStringLiteral("40");
    c.M1KhZIPC = QStringLiteral("1500001");
    c.M1KhADD1 = QStringLiteral("東京都渋谷区");
    c.M1KhADD2 = QStringLiteral("神宮前１－２－３");
    c.M1KhADD3 = QStringLiteral("①ビル");
    c.M1KhTEL1 = QStringLiteral("03-1234-5678");
    c.M1KhTEL2 = QStringLiteral("090-1234-5678");
    c.M1KhMemo = QStringLiteral("ﾒﾓ～");
    c.M1EmaOsr = QStringLiteral("1");
    c.M1EmaAdr = QStringLiteral("hanako@example.jp");
    c.M1DmmOsr = QStringLiteral("2");
    // 32767 is the largest signed 16-bit value. The 2000000000 below needs 32 bits, and the
    // negative amounts must keep their sign.
    c.M1SakEka = 32767;
    c.M1SakSfb = QStringLiteral("20240301");
    c.M1SakDmk = -5;
    c.M1SakDmH = QStringLiteral("20240201");
    c.M1SakRgk = 2000000000;
    c.M1SakRik = 77;
    c.M1SakHby = QStringLiteral("20240331");
    c.M1SakHbh = QStringLiteral("181500");
    c.M1SakGak = -3000;
    c.M1SakRak = QStringLiteral("A");
    c.M1SakPoG = 1500;
    c.M1SakPoL = 99999;
    c.M1SakPoZ = -30;
    c.M1SakPoK = -120;
    c.M1EmaSbt = QStringLiteral("1");
    c.M1BunJh1 = QStringLiteral("ゴルフ");
    c.M1BunJC1 = QStringLiteral("01");
    c.M1BunJh2 = QStringLiteral("釣り");
    c.M1BunJC2 = QStringLiteral("02");
    c.M1BunJh3 = QStringLiteral("x");
    c.M1BunJC3 = QStringLiteral("03");
    c.M1BunJh4 = QStringLiteral("y");
    c.M1BunJC4 = QStringLiteral("20");
    return c;
}

PointHistoryRecord samplePoint(int i)
{
    PointHistoryRecord p;
    // The code is padded to seven digits: 42 gives "0000042".
    p.M2CusCod = QString::number(i).rightJustified(7, QLatin1Char('0'));
    p.M2CusNam = QStringLiteral("ﾔﾏﾀﾞ");
    p.M2MisBan = QStringLiteral("0001");
    p.M2KikBan = QStringLiteral("02");
    p.M2BuyYmd = QStringLiteral("20240115");
    p.M2BuyYob = QStringLiteral("2");
    p.M2BuyHks = QStringLiteral("134501");
    p.M2BuyHjt = QStringLiteral("13");
    p.M2BuyGak = -4800;
    p.M2FlgHpn = QStringLiteral("1");
    p.M2FlgSyu = QStringLiteral("0");
    p.M2FlgRnk = QStringLiteral(" ");
    p.M2PitCur = 300;
    p.M2PitKon = -48;
    p.M2PitLif = 5000;
    // The record holds this number as text, unlike its neighbours, but the text still has to be a
    // number: full-width digits make the put throw.
    p.M2PitUse = QStringLiteral("-120");
    p.M2KetCod = QStringLiteral("0000999");
    return p;
}

} // namespace

TEST(Records, EveryTableRoundTrips)
{
    DataInstallation inst;
    Database &db = inst.db();

    CustomerRecord c = sampleCustomer();
    EXPECT_EQ(roundTrip(db, tables::customerTable(), c, SP_PutCustomerRecord, SP_GetCustomerRecord), c);

    PointHistoryRecord p = samplePoint(42);
    EXPECT_EQ(roundTrip(db, tables::pointHistoryTable(), p, SP_PutPointHistoryRecord, SP_GetPointHistoryRecord), p);

    // The quote in the password and the line breaks further on would upset SQL text joined by
    // hand, so they have to travel as bound values. The password is stored protected and must
    // still come back in clear.
    ShopRecord s{QStringLiteral("0001"), QStringLiteral("本店"), QStringLiteral("1000001"), QStringLiteral("千代田区"),
                 QStringLiteral("丸の内"), QStringLiteral("駅前店"), QStringLiteral("03-0000-0000"),
                 QStringLiteral("03-0000-0001"), QStringLiteral("メモ"), QStringLiteral("smtp.example.jp"),
                 QStringLiteral("shop"), QStringLiteral("shop@example.jp"), QStringLiteral("p@ss'word"),
                 QStringLiteral("--\r\n本店\r\n電話 03-0000-0000"), QStringLiteral("1"), QStringLiteral("587")};
    EXPECT_EQ(roundTrip(db, tables::shopTable(), s, SP_PutShopRecord, SP_GetShopRecord), s);

    // 70000 and 65000 are both beyond a signed 16-bit integer, so these two fields need a wider
    // type.
    DmMasterRecord d{QStringLiteral("00012"), QStringLiteral("20240501"), QStringLiteral("分析パック：春の案内"),
                     70000, QStringLiteral("2"), QStringLiteral("20240420"), QStringLiteral("120000"), 65000};
    EXPECT_EQ(roundTrip(db, tables::dmMasterTable(), d, SP_PutDmMasterRecord, SP_GetDmMasterRecord), d);

    MailMasterRecord m{QStringLiteral("00007"), QStringLiteral("20240601"), QStringLiteral("夏のお知らせ"),
                       QStringLiteral("/home/shop/TAV/DATA/ELHB/HN00007.TXT"), 120, QStringLiteral("1"),
                       QStringLiteral("20240530"), QStringLiteral("080000"), 118};
    EXPECT_EQ(roundTrip(db, tables::mailMasterTable(), m, SP_PutMailMasterRecord, SP_GetMailMasterRecord), m);

    DmHistoryRecord b{QStringLiteral("00012"), QStringLiteral("0000123"), QStringLiteral("20240420"),
                      QStringLiteral("120001")};
    EXPECT_EQ(roundTrip(db, tables::dmHistoryTable(), b, SP_PutDmHistoryRecord, SP_GetDmHistoryRecord), b);

    MailHistoryRecord h{QStringLiteral("00007"), QStringLiteral("0000123"), QStringLiteral("20240530"),
                        QStringLiteral("080001")};
    EXPECT_EQ(roundTrip(db, tables::mailHistoryTable(), h, SP_PutMailHistoryRecord, SP_GetMailHistoryRecord), h);
}

TEST(Records, NullColumnsGiveEmptyTextsAndZeros)
{
    DataInstallation inst;
    Database &db = inst.db();
    // Only a few key columns are given, which leaves the others Null.
    db.exec(QStringLiteral("INSERT INTO \"M1_お客様マスタ\" (M1KaiBan) VALUES ('0000001');"
                           "INSERT INTO \"M2_ポイント履歴\" (M2CusCod, M2BuyYmd, M2BuyHks) VALUES ('0000001','20240101','000000');"
                           "INSERT INTO \"M3_店番マスタ\" (M3ShpCod) VALUES ('0001');"
                           "INSERT INTO \"M4_ＤＭマスタ\" (M4DmmBan) VALUES ('00001');"
                           "INSERT INTO \"M6_メールマスタ\" (M6EmlBan) VALUES ('00001');"
                           "INSERT INTO \"MB_お客様ＤＭ履歴\" (MBDmmBan, MBKaiBan) VALUES ('00001','0000001');"
                           "INSERT INTO \"MC_お客様メール履歴\" (MCEmlBan, MCKaiBan) VALUES ('00001','0000001');"));
    // Hands back the statement standing on its first row, ready for an SP_Get function. A failed
    // next() is reported but does not end the test.
    auto row = [&](const tables::Table &t) {
        Statement s = db.prepare(tables::selectSql(t));
        EXPECT_TRUE(s.next());
        return s;
    };
    CustomerRecord c0;
    c0.M1KaiBan = QStringLiteral("0000001");
    EXPECT_EQ(SP_GetCustomerRecord(row(tables::customerTable())), c0);
    PointHistoryRecord p = SP_GetPointHistoryRecord(row(tables::pointHistoryTable()));
    // Null reads as "0" here and not as an empty text, because the field holds a number as text.
    EXPECT_EQ(p.M2PitUse, QStringLiteral("0"));
    EXPECT_EQ(p.M2BuyGak, 0);
    EXPECT_EQ(p.M2CusNam, QString());
    EXPECT_EQ(SP_GetShopRecord(row(tables::shopTable())).M3EmaSym, QString());
    EXPECT_EQ(SP_GetDmMasterRecord(row(tables::dmMasterTable())).M4TyuYts, 0);
    EXPECT_EQ(SP_GetMailMasterRecord(row(tables::mailMasterTable())).M6HbnFnm, QString());
    EXPECT_EQ(SP_GetDmHistoryRecord(row(tables::dmHistoryTable())).MBPrnYMD, QString());
    EXPECT_EQ(SP_GetMailHistoryRecord(row(tables::mailHistoryTable())).MCPrnHMS, QString());
    EXPECT_EQ(SP_ClearCustomerRecord(), CustomerRecord{});

    // Saved again, the classification codes of an older row hold empty texts, not Null.
    CustomerRecord c = SP_GetCustomerRecord(row(tables::customerTable()));
    Statement up = db.prepare(tables::updateSql(tables::customerTable()));
    SP_PutCustomerRecord(up, c);
    up.exec();
    EXPECT_EQ(db.changes(), 1);
    // In SQL, Null = '' is not true, so a count of 1 proves that the update wrote an empty text.
    Statement n = db.prepare(QStringLiteral("SELECT count(*) FROM \"M1_お客様マスタ\" WHERE M1BunJC1 = '' AND M1SakEka = 0"));
    ASSERT_TRUE(n.next());
    EXPECT_EQ(n.int64(0), 1);

    // A query that lacks a column of the record is an error, not a silent blank.
    Statement part = db.prepare(QStringLiteral("SELECT M1KaiBan FROM \"M1_お客様マスタ\""));
    // Standing on a row first makes sure that the throw comes from the missing columns and not
    // from a missing row.
    ASSERT_TRUE(part.next());
    EXPECT_THROW(SP_GetCustomerRecord(part), DbError);
}

TEST(Records, LongTextsAreCutToTheColumnWidthInCharacters)
{
    struct Case {
        QString in;
        int width;
        QString out;
    };
    // The width counts UTF-16 units. "A山田太郎" fits in 8 with its 5 units although it takes 9 bytes
    // in CP932. The last text has 4 units; a plain cut at 3 would split the emoji, so the result
    // stops at 2.
    const Case cases[] = {
        {QStringLiteral("ABCDEFGHIJ"), 7, QStringLiteral("ABCDEFG")},
        {QStringLiteral("山田太郎"), 3, QStringLiteral("山田太")},
        {QStringLiteral("ｱｲｳｴｵｶｷｸ"), 7, QStringLiteral("ｱｲｳｴｵｶｷ")},
        {QStringLiteral("A山田太郎"), 8, QStringLiteral("A山田太郎")},
        {QStringLiteral("短い"), 8, QStringLiteral("短い")},
        {QString::fromUtf8("ab😀"), 3, QStringLiteral("ab")},           // never half a surrogate pair
    };
    for (const Case &c : cases)
        EXPECT_EQ(fitColumn(c.in, c.width), c.out) << c.in.toStdString();

    DataInstallation inst;
    Database &db = inst.db();
    CustomerRecord c;
    // Cut to seven characters, this becomes "0000001", the key used for reading it back below.
    c.M1KaiBan = QStringLiteral("00000011"); // one digit too many
    c.M1KhNamZ = QString(40, QChar(0x5C71)); // 40 kanji into a column of 32
    Statement ins = db.prepare(tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(ins, c);
    ins.exec();
    ReadCustomerResult r = SP_ReadCustomer(db, QStringLiteral("0000001"));
    ASSERT_EQ(r.status, QStringLiteral("OK"));
    EXPECT_EQ(r.record.M1KhNamZ, QString(32, QChar(0x5C71)));

    PointHistoryRecord p = samplePoint(1);
    p.M2PitUse = QStringLiteral("１２");
    Statement pi = db.prepare(tables::insertSql(tables::pointHistoryTable()));
    // The put itself throws, so no row with a wrong number can be written by a later exec.
    EXPECT_THROW(SP_PutPointHistoryRecord(pi, p), DbError);
}

TEST(Records, ShopPasswordIsStoredProtected)
{
    DataInstallation inst;
    Database &db = inst.db();
    ShopRecord s;
    s.M3ShpCod = QStringLiteral("0001");
    // This has 37 characters, of which the first 32 come back. The column limit thus applies to
    // the clear text.
    s.M3EmaPsw = QStringLiteral("secret-password-longer-than-32-bytes!");
    Statement ins = db.prepare(tables::insertSql(tables::shopTable()));
    SP_PutShopRecord(ins, s);
    ins.exec();
    Statement raw = db.prepare(QStringLiteral("SELECT M3EmaPsw FROM \"M3_店番マスタ\""));
    ASSERT_TRUE(raw.next());
    EXPECT_TRUE(secrets::isProtected(raw.text(0)));
    EXPECT_FALSE(raw.text(0).contains(QStringLiteral("secret")));
    raw.reset();
    Statement sel = db.prepare(tables::selectSql(tables::shopTable()));
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(SP_GetShopRecord(sel).M3EmaPsw, QStringLiteral("secret-password-longer-than-32-b"));
    // After a reset, next() runs the select again, so the same statement sees the text written by
    // the UPDATE below.
    sel.reset();

    // Clear text left by an older installation reads unchanged.
    db.exec(QStringLiteral("UPDATE \"M3_店番マスタ\" SET M3EmaPsw = 'oldpass'"));
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(SP_GetShopRecord(sel).M3EmaPsw, QStringLiteral("oldpass"));
    sel.reset();

    // Without the key the password is not stored at all, rather than stored in clear.
    QFile::remove(inst.settings + QLatin1String(secrets::KeyFileName));
    Statement up = db.prepare(tables::updateSql(tables::shopTable()));
    // The put at the start of this test worked with the key file, so its absence must be noticed
    // now and not hidden by a remembered key. The throw comes before any exec, which leaves the
    // stored row as it is.
    EXPECT_THROW(SP_PutShopRecord(up, s), DbError);
}

TEST(Records, KeyLookups)
{
    DataInstallation inst;
    Database &db = inst.db();
    // The customer name begins with a full-width space and ends in plain ones. The lookup trims
    // both kinds but keeps the space inside the name.
    db.exec(QStringLiteral("INSERT INTO \"M1_お客様マスタ\" (M1KaiBan, M1KhNamZ) VALUES ('0000001', '　山田 花子  ');"
                           "INSERT INTO \"M3_店番マスタ\" (M3ShpCod, M3ShpNam) VALUES ('0001', ''), ('0002', NULL);"
                           "INSERT INTO \"M4_ＤＭマスタ\" (M4DmmBan, M4KihMem) VALUES ('00009', ' 秋 '), ('00010', ' 冬 ');"
                           "INSERT INTO \"M6_メールマスタ\" (M6EmlBan, M6KihMem) VALUES ('00003', '件名');"));
    struct Case {
        LookupResult (*fn)(Database &, const QString &);
        QString key, status, text;
    };
    // The status tells a missing row from an empty name: shops 0001 and 0002 have an empty and a
    // Null name and still give "OK". Keys with quotes are compared as plain text, so "0000001' OR
    // '1'='1" finds nothing although 0000001 exists.
    const Case cases[] = {
        {SP_LookupCustomerName, QStringLiteral("0000001"), QStringLiteral("OK"), QStringLiteral("山田 花子")},
        {SP_LookupCustomerName, QStringLiteral("0000002"), QStringLiteral("NG"), QStringLiteral("未登録")},
        {SP_LookupCustomerName, QStringLiteral("0000001' OR '1'='1"), QStringLiteral("NG"), QStringLiteral("未登録")},
        {SP_LookupShopName, QStringLiteral("0001"), QStringLiteral("OK"), QString()},
        {SP_LookupShopName, QStringLiteral("0002"), QStringLiteral("OK"), QString()},
        {SP_LookupShopName, QStringLiteral("9999"), QStringLiteral("NG"), QStringLiteral("未登録")},
        {SP_LookupDmMemo, QStringLiteral("00009"), QStringLiteral("OK"), QStringLiteral("秋")},
        {SP_LookupDmMemo, QStringLiteral("0'0"), QStringLiteral("NG"), QStringLiteral("未登録")},
        {SP_LookupMailMemo, QStringLiteral("00003"), QStringLiteral("OK"), QStringLiteral("件名")},
        {SP_LookupMailMemo, QStringLiteral("00004"), QStringLiteral("NG"), QStringLiteral("未登録")},
    };
    for (const Case &c : cases) {
        LookupResult r = c.fn(db, c.key);
        EXPECT_EQ(r.status, c.status) << c.key.toStdString();
        EXPECT_EQ(r.text, c.text) << c.key.toStdString();
    }

    ReadCustomerResult r = SP_ReadCustomer(db, QStringLiteral("0000001"));
    EXPECT_EQ(r.status, QStringLiteral("OK"));
    EXPECT_EQ(r.record.M1KhNamZ, QStringLiteral("　山田 花子  ")); // the record keeps the text as stored
    EXPECT_EQ(SP_ReadCustomer(db, QStringLiteral("0000009")).status, QStringLiteral("NG"));

    // Numbers are zero-padded, so the highest text is also the highest number: "00010" sorts after
    // "00009".
    LatestNumber dm = SP_GetLatestDmNumber(db);
    EXPECT_EQ(dm.number, QStringLiteral("00010"));
    EXPECT_EQ(dm.memo, QStringLiteral("冬"));
    EXPECT_EQ(SP_GetLatestMailNumber(db).number, QStringLiteral("00003"));
    db.exec(QStringLiteral("DELETE FROM \"M6_メールマスタ\""));
    // With no row left the number is empty, and the memo carries the same text as a failed lookup.
    LatestNumber none = SP_GetLatestMailNumber(db);
    EXPECT_EQ(none.number, QString());
    EXPECT_EQ(none.memo, QStringLiteral("未登録"));
}
