/*
 * Carries shop data between the typed fields of the detail screen, a row of the shop table, and a
 * settings record with fixed positions. A save goes from ShopDetailFields through
 * screenToShopRecord() to saveShop(); a load goes from findShop() through shopRecordToScreen()
 * back to the fields. Find, save and delete all address a row by M3ShpCod, so the code has to be
 * spelt alike in each call. The functions keep no state of their own: the caller passes the
 * connection, and the settings file is addressed by its path on each call.
 */
#include "settings/shopsettings.h"

#include "common/context.h"
#include "common/database.h"
#include "common/recordfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/tables.h"

namespace shopsettings {

QString modeAdd() { return QStringLiteral("追加"); }
QString modeUpdate() { return QStringLiteral("修正"); }
QString modeDelete() { return QStringLiteral("削除"); }

QString specifyMessage() { return QStringLiteral("指定してください"); }
QString zeroCodeMessage() { return QStringLiteral("０ は指定できません"); }
QString codeExistsMessage() { return QStringLiteral("該当№のデータはすでに存在します。"); }
QString codeMissingMessage() { return QStringLiteral("該当№のデータはありません。"); }
QString printQuestion() { return QStringLiteral("印刷してもよろしいですか？"); }
QString deleteQuestion() { return QStringLiteral("削除してもよろしいですか？"); }
QString backQuestion() { return QStringLiteral("処理せずに前画面へ戻ります\rよろしいですか？"); }
QString postalMissingMessage() { return QStringLiteral("該当の郵便番号はありません"); }
QString unknownShopName() { return QStringLiteral("未登録"); }

QString normaliseShopCode(const QString &typed)
{
    // Four is a minimum width: "7" becomes "0007", while a five-digit value keeps all its digits.
    return QStringLiteral("%1").arg(int(SP_ToInt(typed)), 4, 10, QLatin1Char('0'));
}

QString settingsPath() { return tav::ctx().settings.workFolder + QStringLiteral("TAVE010.PRM"); }

ShopScreenSettings SP_LoadShopScreenSettings()
{
    ShopScreenSettings s;
    // Record number and length must match those in SP_SaveShopScreenSettings(). Without a record
    // both fields stay empty and only the order gets a default.
    const auto rec = recfile::readRecord(settingsPath(), SettingsRecordLength, 1, true);
    if (rec) {
        s.shopCode = SP_TrimAll(rec->text(0, 12));
        s.order = SP_TrimAll(rec->text(12, 1));
    }
    if (s.order.isEmpty())
        s.order = QStringLiteral("1");
    return s;
}

bool SP_SaveShopScreenSettings(const ShopScreenSettings &settings)
{
    return recfile::updateRecord(settingsPath(), SettingsRecordLength, 1, [&](recfile::Record &rec) {
        // The code takes positions 0 to 11 and the order position 12, the same offsets the loader
        // reads.
        rec.setText(0, 12, settings.shopCode);
        rec.setText(12, 1, settings.order);
    });
}

ShopDetailFields emptyShopDetail()
{
    ShopDetailFields f;
    f.smtpCode = QStringLiteral("1");
    f.port = QStringLiteral("587");
    return f;
}

static QString t(const QString &s) { return s.trimmed(); }

ShopRecord screenToShopRecord(const QString &shopCode, const ShopDetailFields &f)
{
    ShopRecord r;
    r.M3ShpCod = t(shopCode);
    r.M3ShpNam = t(f.name);
    // Joined without a separator: "123" and "4567" give "1234567". shopRecordToScreen() cuts after
    // three characters, so it relies on a full first part.
    r.M3ShpZip = f.zip1 + f.zip2; // as typed
    r.M3ShpAd1 = SP_TrimRight(f.address1);
    r.M3ShpAd2 = SP_TrimRight(f.address2);
    r.M3ShpAd3 = SP_TrimRight(f.address3);
    r.M3ShpDw1 = t(f.phone1);
    r.M3ShpDw2 = t(f.phone2);
    r.M3ShpMem = t(f.memo);
    r.M3EmaSMP = t(f.smtpServer);
    r.M3EmaPOP = t(f.account);
    r.M3EmaAdr = t(f.senderAddress);
    r.M3EmaPsw = t(f.password);
    r.M3EmaSym = t(f.signature);
    r.M3SMTP2008 = f.smtpCode;
    r.M3PORT2008 = t(f.port);
    return r;
}

ShopDetailFields shopRecordToScreen(const ShopRecord &r)
{
    ShopDetailFields f;
    f.name = t(r.M3ShpNam);
    f.zip1 = r.M3ShpZip.left(3);
    f.zip2 = r.M3ShpZip.mid(3, 4);
    f.address1 = SP_TrimRight(r.M3ShpAd1);
    f.address2 = SP_TrimRight(r.M3ShpAd2);
    f.address3 = SP_TrimRight(r.M3ShpAd3);
    f.phone1 = t(r.M3ShpDw1);
    f.phone2 = t(r.M3ShpDw2);
    f.memo = t(r.M3ShpMem);
    f.smtpServer = t(r.M3EmaSMP);
    f.account = t(r.M3EmaPOP);
    f.senderAddress = t(r.M3EmaAdr);
    f.password = t(r.M3EmaPsw);
    f.signature = t(r.M3EmaSym);
    const QString code = t(r.M3SMTP2008);
    // The port gets no such default: an empty stored port is shown empty.
    f.smtpCode = code.isEmpty() ? QStringLiteral("1") : code;
    f.port = t(r.M3PORT2008);
    return f;
}

std::optional<ShopRecord> findShop(Database &db, const QString &shopCode)
{
    Statement st = db.prepare(tables::selectByKeySql(tables::shopTable()));
    st.bind(QStringLiteral("M3ShpCod"), shopCode);
    if (!st.next())
        return std::nullopt;
    // Reads the row that next() has just reached, so it must run while st is still on it.
    return SP_GetShopRecord(st);
}

void saveShop(Database &db, const ShopRecord &record)
{
    // The probe and the write share one transaction; an exception from either leaves before
    // commit().
    Transaction tx(db);
    Statement probe = db.prepare(tables::selectByKeySql(tables::shopTable()));
    probe.bind(QStringLiteral("M3ShpCod"), record.M3ShpCod);
    const bool exists = probe.next();
    // Ends the read on the shop table before the same table is written.
    probe.reset();
    Statement st = db.prepare(exists ? tables::updateSql(tables::shopTable()) : tables::insertSql(tables::shopTable()));
    SP_PutShopRecord(st, record);
    st.exec();
    tx.commit();
}

bool deleteShop(Database &db, const QString &shopCode)
{
    Transaction tx(db);
    Statement st = db.prepare(QStringLiteral("DELETE FROM ") + quoteId(tables::shopTable().name) +
                              QStringLiteral(" WHERE M3ShpCod = :M3ShpCod"));
    st.bind(QStringLiteral("M3ShpCod"), shopCode);
    st.exec();
    // Read directly after the DELETE, before another statement on this connection can change the
    // count.
    const bool gone = db.changes() > 0;
    tx.commit();
    return gone;
}

QString postalAddressText(const QString &prefecture, const QString &city, const QString &town, bool withPrefecture)
{
    QString text = SP_TrimAll(city) + SP_TrimAll(town);
    if (withPrefecture)
        text = SP_TrimAll(prefecture) + text;
    return text;
}

AddressSplit splitLookedUpAddress(const QString &address, int line1MaxBytes)
{
    // With 40 bytes n is 20. An address of exactly 20 characters takes the second path: line1 gets
    // all of it and line2 is set to an empty text, which is not the same as unset.
    const int n = line1MaxBytes / 2;
    AddressSplit out;
    if (address.size() < n) {
        out.line1 = address;
        return out;
    }
    out.line1 = address.left(n);
    out.line2 = address.mid(n);
    out.focusLine2 = true;
    return out;
}

tav::JobRequestRecord shopPrintRequest(const tav::JobRequestRecord &current, const QString &shopCode,
                                       const QString &device)
{
    tav::JobRequestRecord r = tav::SP_ClearJobRequest(current);
    // The header is filled after the clearing, which would otherwise wipe it.
    r = tav::fillRequestHeader(r, QLatin1String(ProgramCode), device);
    // The same code at both ends of the range limits the sheet to one shop.
    r.setField(5, shopCode);
    r.setField(6, shopCode);
    return r;
}

} // namespace shopsettings
