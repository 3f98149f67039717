/*
 * Stores, changes, copies and deletes direct-mail campaigns: a master row, a condition file and,
 * when somebody was found, a target list, all tied together by the DM number. Callers run
 * SP_CheckDmNumber on a typed number and SP_ValidateDmCampaign on the input first, because
 * SP_SaveDmCampaign repeats none of the input checks. Save and copy write the row in a transaction
 * and commit it only once the condition file has been written. Nothing is remembered between
 * calls; the screens keep the row they read and hand it back in CampaignInput.
 */
#include "directmail/campaign.h"

#include "common/context.h"
#include "common/database.h"
#include "common/files.h"
#include "common/recordfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/counters.h"
#include "data/tables.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

#include <QFile>
#include <QFileInfo>

namespace directmail {

namespace {

QString m4() { return quoteId(tables::dmMasterTable().name); }

// An empty text passes, so this alone does not prove that a count was entered. A minus sign, a
// space or a decimal point fails.
bool onlyDigitsOrComma(const QString &t)
{
    for (const QChar c : t)
        if (!QStringLiteral("0123456789,").contains(c)) return false;
    return true;
}

// Moves a finished file over the old one.
bool replaceWith(const QString &finished, const QString &target)
{
    // QFile::rename does not overwrite, so the old file has to go first. The result of the removal
    // is ignored because a missing target is normal; a target that could not be removed makes the
    // rename fail instead.
    QFile::remove(target);
    return QFile::rename(finished, target);
}

} // namespace

// The file name is appended directly, so workFolder must end with its separator.
QString dmPrepSettingsPath() { return tav::ctx().settings.workFolder + QStringLiteral("TAVD010.PRM"); }

DmPrepSettings SP_LoadDmPrepSettings(const QString &path)
{
    DmPrepSettings s;
    const auto rec = recfile::readRecord(path, DmPrepSettingsLength, 1, true);
    // Without a readable record both fields stay empty, and the number screen then falls back to
    // order 1.
    if (!rec) return s;
    s.dmNumber = SP_TrimAll(rec->text(0, 12));
    s.order = SP_TrimAll(rec->text(12, 1));
    return s;
}

bool SP_SaveDmPrepSettings(const DmPrepSettings &s, const QString &path)
{
    // The offsets must match SP_LoadDmPrepSettings: 12 characters from 0 for the number, then 1
    // character at 12 for the order.
    return recfile::updateRecord(path, DmPrepSettingsLength, 1, [&](recfile::Record &r) {
        r.setText(0, 12, s.dmNumber);
        r.setText(12, 1, s.order);
    });
}

QString formatDmNumber(const QString &typed)
{
    // Negative values are raised to 0 before formatting, so 12 gives 00012 and -5 gives 00000.
    const qint32 v = SP_ToLong(typed);
    return textutil::formatNumber(qint64(v < 0 ? 0 : v), QStringLiteral("00000"));
}

std::optional<DmMasterRecord> readDmCampaign(Database &db, const QString &number)
{
    Statement st = db.prepare(tables::selectByKeySql(tables::dmMasterTable()));
    // The parameter carries the key column's name, as selectByKeySql builds it, and not a position
    // as in the hand-written statements below.
    st.bind(QStringLiteral(":M4DmmBan"), number);
    if (!st.next()) return std::nullopt;
    return SP_GetDmMasterRecord(st);
}

DmNumberCheck SP_CheckDmNumber(Database &db, const QString &number, const QString &purpose)
{
    // The status starts as NG, so each early return below is a refusal and only the last lines
    // turn it into OK.
    DmNumberCheck c;
    if (SP_TrimAll(number).isEmpty()) {
        c.message = QStringLiteral("指定してください");
        c.critical = true;
        return c;
    }
    const auto row = readDmCampaign(db, number);
    if (!row) {
        c.message = QStringLiteral("該当№のデータはありません。");
        return c;
    }
    c.record = *row;
    // Campaigns made from an analysis pack are recognised by their memo text alone. The purpose
    // changes only the wording of the refusal, not the outcome.
    if (SP_AnalysisPackKind(row->M4KihMem) == QLatin1String("BUN")) {
        c.message = QStringLiteral("このＤＭ番号は分析パックからのものです。\r\r");
        if (purpose != QStringLiteral("複写"))
            c.message += QStringLiteral("ここでは、分析パック結果のＤＭは扱えませんので\r分析メニュー分析結果からＤＭ準備で行ってください。\r");
        else
            c.message += QStringLiteral("ここでは、分析パック結果のＤＭは扱えません。\r");
        return c;
    }
    c.status = QStringLiteral("OK");
    return c;
}

std::optional<CampaignProblem> SP_ValidateDmCampaign(const CampaignInput &in)
{
    // The date control's zero counts as missing too, not just an empty text.
    if (in.plannedDate.trimmed().isEmpty() || in.plannedDate.trimmed() == QLatin1String("0"))
        return CampaignProblem{QStringLiteral("省略できません。"), QStringLiteral("imdKihYot")};
    // Commas are allowed because the definition screen itself shows the stored count grouped, such
    // as 1,500.
    if (!onlyDigitsOrComma(in.plannedCount))
        return CampaignProblem{QStringLiteral("数字以外は指定できません(マイナスも指定できません)"),
                               QStringLiteral("txtTyuYts"), true};
    // The planned count is the size of the random cut, so it must be above 0 here. Without the cut
    // it limits nothing and may be 0.
    if (in.randomCut && SP_ToLong(in.plannedCount) <= 0)
        return CampaignProblem{QStringLiteral("発送予定数を設定してください"), QStringLiteral("txtTyuYts")};
    if (in.mode == QStringLiteral("追加") && !in.conditionsOpened)
        return CampaignProblem{QStringLiteral("抽出条件を１度は確認してください"), QString()};
    // SP_CheckDmNumber would take such a memo for an analysis pack, and the saved campaign could
    // no longer be opened.
    if (SP_AnalysisPackKind(in.memo.trimmed()) == QLatin1String("BUN"))
        return CampaignProblem{QStringLiteral("分析パック：という文字は使用できません"), QStringLiteral("txtKihMem")};
    return std::nullopt;
}

SaveOutcome SP_SaveDmCampaign(Database &db, const CampaignInput &in, const selection::ExtractionOptions &options)
{
    SaveOutcome out;
    out.status = QStringLiteral("NG");
    const bool adding = in.mode == QStringLiteral("追加");
    // A new number is used up when issued, whatever becomes of this save.
    out.number = adding ? formatDmNumber(QString::number(SP_NextNumber(db, QString::fromLatin1(DmNumberKey))))
                        : in.number.trimmed();
    // Read once for three uses: a new number must not exist yet, a changed campaign must still
    // exist, and its current print columns are carried over below.
    const std::optional<DmMasterRecord> existing = readDmCampaign(db, out.number);
    if (adding && existing) {
        out.message = QStringLiteral("発番エラー");
        return out;
    }
    if (!adding && !existing) {
        out.message = QStringLiteral("該当№のデータはありません。");
        return out;
    }
    // A change starts from the row as it was opened, so columns that the screen does not edit keep
    // their values.
    DmMasterRecord r = adding ? DmMasterRecord{} : in.read;
    r.M4DmmBan = out.number;
    r.M4KihYot = in.plannedDate.trimmed();
    r.M4KihMem = in.memo.trimmed();
    r.M4TyuYts = SP_ToLong(in.plannedCount);
    r.M4TyuOvf = in.randomCut ? QStringLiteral("2") : QStringLiteral("1");
    if (adding) {
        r.M4PrnYMD.clear();
        r.M4PrnHMS.clear();
        r.M4PrnKaz = 0;
    } else {
        // The print columns belong to address printing: keep what it wrote meanwhile.
        r.M4PrnYMD = existing->M4PrnYMD;
        r.M4PrnHMS = existing->M4PrnHMS;
        r.M4PrnKaz = existing->M4PrnKaz;
    }

    const QString listPath = SP_DmTargetFilePath(out.number);
    const QString conditionPath = SP_DmConditionFilePath(out.number);
    // The new files are built beside the old ones, which stay in place until the row has been
    // committed.
    const QString newList = listPath + QStringLiteral(".new");
    const QString newConditions = conditionPath + QStringLiteral(".new");
    // Leftovers of an interrupted save must go, or an old .new list could pass the existence test
    // below as this run's result.
    QFile::remove(newList);
    QFile::remove(newConditions);
    auto discard = [&] {
        QFile::remove(newList);
        QFile::remove(newConditions);
    };
    try {
        // The transaction lives inside the try block, so an exception destroys it uncommitted
        // before the handler removes the new files.
        Transaction t(db);
        Statement put = db.prepare(adding ? tables::insertSql(tables::dmMasterTable())
                                          : tables::updateSql(tables::dmMasterTable()));
        SP_PutDmMasterRecord(put, r);
        put.exec();
        selection::ExtractionOptions o = options;
        // The mode is set here whatever the caller's options hold.
        o.screenMode = QStringLiteral("DM");
        const selection::ExtractionResult x =
            selection::SP_RunExtraction(db, QStringLiteral("CR"), in.conditions, newList,
                                        in.randomCut ? QStringLiteral("RND") : QStringLiteral("NOR"),
                                        in.randomCut ? r.M4TyuYts : 0, o);
        // Nobody found: the campaign and its conditions are kept all the same,
        // without a target list, which address printing then refuses.
        const bool found = x.written > 0 && QFileInfo::exists(newList);
        if (!found)
            QFile::remove(newList);
        // Written before the commit so that a ConditionFileError still prevents the row from being
        // saved.
        selection::SP_WriteConditionFile(newConditions, in.conditions);
        t.commit();
        out.targets = found ? x.written : 0;
    } catch (const DbError &e) {
        discard();
        out.message = QStringLiteral("ＤＭを設定できませんでした。\r") + e.message();
        return out;
    } catch (const selection::MemberListError &e) {
        discard();
        out.message = QStringLiteral("ＤＭを設定できませんでした。\r") + e.message();
        return out;
    } catch (const selection::ConditionFileError &e) {
        discard();
        out.message = QStringLiteral("ＤＭを設定できませんでした。\r") + e.message();
        return out;
    }
    // With no targets the old list must disappear. QFile::remove also returns false when there was
    // no file, so the second test counts an absent list as success.
    const bool listed = out.targets > 0 ? replaceWith(newList, listPath)
                                        : QFile::remove(listPath) || !QFileInfo::exists(listPath);
    if (!listed || !replaceWith(newConditions, conditionPath)) {
        out.message = QStringLiteral("対象者リストを書き込めませんでした。\r") + listPath;
        return out;
    }
    out.status = QStringLiteral("OK");
    return out;
}

CopyOutcome SP_CopyDmCampaign(Database &db, const QString &source)
{
    CopyOutcome out;
    out.status = QStringLiteral("NG");
    const auto row = readDmCampaign(db, source);
    if (!row) {
        out.message = QStringLiteral("該当№のデータはありません。");
        return out;
    }
    // The number is drawn outside the transaction, so a copy that fails later leaves a gap in the
    // numbering.
    out.number = formatDmNumber(QString::number(SP_NextNumber(db, QString::fromLatin1(DmNumberKey))));
    if (readDmCampaign(db, out.number)) {
        out.message = QStringLiteral("発番エラー");
        return out;
    }
    try {
        Transaction t(db);
        // The whole row is taken over except the number and the last print values, because the
        // copy has not been printed yet.
        DmMasterRecord r = *row;
        r.M4DmmBan = out.number;
        r.M4PrnYMD.clear();
        r.M4PrnHMS.clear();
        r.M4PrnKaz = 0;
        Statement put = db.prepare(tables::insertSql(tables::dmMasterTable()));
        SP_PutDmMasterRecord(put, r);
        put.exec();
        // Reading and writing the conditions before the commit means that a source without usable
        // conditions leaves no new row. No target list is copied; SP_SaveDmCampaign builds one
        // when the copy is saved.
        const selection::ConditionRecord c =
            selection::SP_ReadConditionFile(SP_DmConditionFilePath(source), QStringLiteral("DM"));
        selection::SP_WriteConditionFile(SP_DmConditionFilePath(out.number), c);
        t.commit();
    } catch (const DbError &e) {
        out.message = QStringLiteral("複写できませんでした。\r") + e.message();
        return out;
    } catch (const selection::ConditionFileError &e) {
        out.message = QStringLiteral("複写できませんでした。\r") + e.message();
        return out;
    }
    out.status = QStringLiteral("OK");
    return out;
}

qint32 SP_CountDmHistory(Database &db, const QString &number)
{
    Statement st = db.prepare(QStringLiteral("SELECT COUNT(*) AS 件数 FROM %1 WHERE MBDmmBan = ?1")
                                  .arg(quoteId(tables::dmHistoryTable().name)));
    st.bind(1, number);
    return st.next() ? st.int32(QStringLiteral("件数")) : 0;
}

// The count is grouped first and then widened: 1234 becomes 1,234 and is shown in full-width
// characters.
QString printedCampaignMessage(qint32 count)
{
    return QStringLiteral("すでにＤＭを下記件数印刷しています。\r") +
           textutil::toFullWidth(textutil::formatNumber(qint64(count), QStringLiteral("###,##0"))) +
           QStringLiteral(" 件\rこのＤＭ番号を削除する事はできません");
}

DeleteOutcome SP_DeleteDmCampaign(Database &db, const QString &number)
{
    DeleteOutcome out;
    // Count and delete share one transaction, and the refusal returns without committing.
    Transaction t(db);
    // Printing may have started since the campaign was shown for deletion.
    const qint32 printed = SP_CountDmHistory(db, number);
    if (printed != 0) {
        out.message = printedCampaignMessage(printed);
        return out;
    }
    Statement del = db.prepare(QStringLiteral("DELETE FROM %1 WHERE M4DmmBan = ?1").arg(m4()));
    del.bind(1, number);
    del.exec();
    t.commit();
    out.deleted = true;
    return out;
}

// Cuts the stored digits by position, so a time starting 0930 shows as 09:30 and the seconds are
// dropped. An empty date means never printed and gives an empty text.
QString lastPrintText(const DmMasterRecord &r)
{
    const QString d = r.M4PrnYMD.trimmed();
    if (d.isEmpty()) return QString();
    return d.mid(0, 4) + QLatin1Char('/') + d.mid(4, 2) + QLatin1Char('/') + d.mid(6, 2) + QLatin1Char(' ') +
           r.M4PrnHMS.mid(0, 2) + QLatin1Char(':') + r.M4PrnHMS.mid(2, 2) + QLatin1Char(' ');
}

QString targetCountText(const QString &number)
{
    qint32 n = 0;
    try {
        n = selection::SP_OpenMemberList(SP_DmTargetFilePath(number));
    } catch (const selection::MemberListError &) {
        n = 0;
    }
    return textutil::formatNumber(qint64(n), QStringLiteral("###,##0"));
}

tav::JobRequestRecord campaignSheetRequest(const QString &number, const QString &device)
{
    // The request starts from the held record, or from a blank one when there is none, and is
    // cleared before the header is filled in.
    const auto held = tav::SP_OpenJobRequest(tav::JobLayout::Report);
    tav::JobRequestRecord r = tav::fillRequestHeader(tav::SP_ClearJobRequest(held.value_or(tav::JobRequestRecord())),
                                                     QStringLiteral("TAVD010"), device);
    // Fields 5 and 6 both receive the same number, since one campaign is printed.
    r.setField(5, number);
    r.setField(6, number);
    return r;
}

} // namespace directmail
