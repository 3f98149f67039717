#pragma once
// One in-memory record per master table, filled from a row and stored into a
// row. Get reads the current row of any statement that selects the table's
// columns (a Null column gives "" or 0); Put binds the record to the ":<column>"
// parameters of an INSERT or UPDATE (tables::insertSql / updateSql, or the
// caller's own). Texts longer than their column are cut to its width in CP932
// bytes, never through a double-byte character, so no screen or file ever sees
// more than the column holds. Engine errors come back as DbError.
#include <QString>

class Database;
class Statement;

struct CustomerRecord {
    QString M1KaiBan, M1CtlYMD, M1CtlHMS, M1Ct2YMD, M1Ct2HMS, M1KhSraB, M1MisBan, M1KikBan;
    QString M1KhNamH, M1KhNamZ, M1KhSeib, M1KhBart, M1KhNenS, M1KhZIPC, M1KhADD1, M1KhADD2;
    QString M1KhADD3, M1KhTEL1, M1KhTEL2, M1KhMemo, M1EmaOsr, M1EmaAdr, M1DmmOsr;
    qint16 M1SakEka = 0;
    QString M1SakSfb;
    qint16 M1SakDmk = 0;
    QString M1SakDmH;
    qint32 M1SakRgk = 0, M1SakRik = 0;
    QString M1SakHby, M1SakHbh;
    qint32 M1SakGak = 0;
    QString M1SakRak;
    qint32 M1SakPoG = 0, M1SakPoL = 0, M1SakPoZ = 0, M1SakPoK = 0;
    QString M1EmaSbt, M1BunJh1, M1BunJC1, M1BunJh2, M1BunJC2, M1BunJh3, M1BunJC3, M1BunJh4, M1BunJC4;
    bool operator==(const CustomerRecord &) const = default;
};

struct PointHistoryRecord {
    QString M2CusCod, M2CusNam, M2MisBan, M2KikBan, M2BuyYmd, M2BuyYob, M2BuyHks, M2BuyHjt;
    qint32 M2BuyGak = 0;
    QString M2FlgHpn, M2FlgSyu, M2FlgRnk;
    qint32 M2PitCur = 0, M2PitKon = 0, M2PitLif = 0;
    QString M2PitUse = QStringLiteral("0"); // decimal text of an integer column
    QString M2KetCod;
    bool operator==(const PointHistoryRecord &) const = default;
};

struct ShopRecord {
    QString M3ShpCod, M3ShpNam, M3ShpZip, M3ShpAd1, M3ShpAd2, M3ShpAd3, M3ShpDw1, M3ShpDw2, M3ShpMem;
    QString M3EmaSMP, M3EmaPOP, M3EmaAdr;
    QString M3EmaPsw; // the password itself; stored protected
    QString M3EmaSym, M3SMTP2008, M3PORT2008;
    bool operator==(const ShopRecord &) const = default;
};

struct DmMasterRecord {
    QString M4DmmBan, M4KihYot, M4KihMem;
    qint32 M4TyuYts = 0;
    QString M4TyuOvf, M4PrnYMD, M4PrnHMS;
    qint32 M4PrnKaz = 0;
    bool operator==(const DmMasterRecord &) const = default;
};

struct MailMasterRecord {
    QString M6EmlBan, M6KihYot, M6KihMem, M6HbnFnm;
    qint32 M6TyuYts = 0;
    QString M6TyuOvf, M6PrnYMD, M6PrnHMS;
    qint32 M6PrnKaz = 0;
    bool operator==(const MailMasterRecord &) const = default;
};

struct DmHistoryRecord {
    QString MBDmmBan, MBKaiBan, MBPrnYMD, MBPrnHMS;
    bool operator==(const DmHistoryRecord &) const = default;
};

struct MailHistoryRecord {
    QString MCEmlBan, MCKaiBan, MCPrnYMD, MCPrnHMS;
    bool operator==(const MailHistoryRecord &) const = default;
};

// Reset records (what every Get starts from).
CustomerRecord SP_ClearCustomerRecord();

CustomerRecord SP_GetCustomerRecord(const Statement &row);
void SP_PutCustomerRecord(Statement &st, const CustomerRecord &rec);
PointHistoryRecord SP_GetPointHistoryRecord(const Statement &row);
void SP_PutPointHistoryRecord(Statement &st, const PointHistoryRecord &rec);
// The password column is turned back from its protected form (clear text of an
// older database is taken as it is) and protected on Put, under the key file
// of the settings folder (tav::ctx().paths.settingsFolder). Put throws DbError
// rather than store a password unprotected when the key cannot be read.
ShopRecord SP_GetShopRecord(const Statement &row);
void SP_PutShopRecord(Statement &st, const ShopRecord &rec);
DmMasterRecord SP_GetDmMasterRecord(const Statement &row);
void SP_PutDmMasterRecord(Statement &st, const DmMasterRecord &rec);
MailMasterRecord SP_GetMailMasterRecord(const Statement &row);
void SP_PutMailMasterRecord(Statement &st, const MailMasterRecord &rec);
DmHistoryRecord SP_GetDmHistoryRecord(const Statement &row);
void SP_PutDmHistoryRecord(Statement &st, const DmHistoryRecord &rec);
MailHistoryRecord SP_GetMailHistoryRecord(const Statement &row);
void SP_PutMailHistoryRecord(Statement &st, const MailHistoryRecord &rec);

// Key lookups: status "OK" and the value trimmed, or "NG" and "未登録".
struct LookupResult {
    QString status;
    QString text;
};
LookupResult SP_LookupCustomerName(Database &db, const QString &memberNumber); // M1KhNamZ
LookupResult SP_LookupShopName(Database &db, const QString &shopCode);         // M3ShpNam
LookupResult SP_LookupDmMemo(Database &db, const QString &campaignNumber);     // M4KihMem
LookupResult SP_LookupMailMemo(Database &db, const QString &campaignNumber);   // M6KihMem

// The member's row: "OK" and the record, or "NG" and a reset record.
struct ReadCustomerResult {
    QString status;
    CustomerRecord record;
};
ReadCustomerResult SP_ReadCustomer(Database &db, const QString &memberNumber);

// The highest campaign number as stored and its memo trimmed; an empty number
// and "未登録" when there is no campaign.
struct LatestNumber {
    QString number;
    QString memo;
};
LatestNumber SP_GetLatestDmNumber(Database &db);
LatestNumber SP_GetLatestMailNumber(Database &db);

// The text as the column of that width holds it (widths count characters).
QString fitColumn(const QString &text, int width);
