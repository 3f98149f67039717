/*
 * Prepares an address print of a campaign and records what was printed. The inputs travel through
 * a fixed-layout settings record, are checked against the database and the target list, and then
 * select the customers written to the address file; a parameter block carries the path of that
 * file. DmHistoryRecorder works page by page, and the history rows it writes decide who is skipped
 * when a later run asks for unprinted customers only. Validation and file building are separate
 * calls, and the builder does not repeat the range checks.
 */
#include "directmail/printrun.h"

#include "common/context.h"
#include "common/csv.h"
#include "common/database.h"
#include "common/files.h"
#include "common/inputcheck.h"
#include "common/recordfile.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/records.h"
#include "data/setupnotices.h"
#include "data/tables.h"
#include "directmail/campaign.h"
#include "selection/memberlist.h"

#include <QFile>

namespace directmail {

namespace {

QString t(const tables::Table &tb) { return quoteId(tb.name); }

// Trailing half-width and full-width blanks and NULs.
QString rightTrim(const QString &s) { return SP_TrimRight(s); }
// Removes half-width spaces only, so a full-width blank at the end of a shop field stays, unlike
// with rightTrim.
QString rightTrimSpaces(QString s)
{
    while (s.endsWith(QLatin1Char(' '))) s.chop(1);
    return s;
}

} // namespace

QString dmPrintSettingsPath() { return tav::ctx().settings.workFolder + QStringLiteral("TAVD020.PRM"); }

DmPrintSettingsRecord SP_LoadDmPrintSettingsFile(const QString &path)
{
    // Without a readable record the caller gets empty strings in all fields, not an error.
    DmPrintSettingsRecord r;
    const auto rec = recfile::readRecord(path, DmPrintSettingsLength, 1, true);
    if (!rec) return r;
    // Offset and width: the nine fields lie end to end from 0 to 33, so widening one would shift
    // those after it and misread existing records.
    auto f = [&](int o, int w) { return rec->text(o, w); };
    r.dmNumber = SP_TrimAll(f(0, 12));
    r.order = SP_TrimAll(f(12, 1));
    r.shopCode = f(13, 4);
    r.range = f(17, 1);
    r.n = f(18, 4);
    r.from = f(22, 4);
    r.to = f(26, 4);
    r.medium = f(30, 1);
    r.labelPosition = f(31, 2);
    return r;
}

bool SP_SaveDmPrintSettingsFile(const DmPrintSettingsRecord &s, const QString &path)
{
    return recfile::updateRecord(path, DmPrintSettingsLength, 1, [&](recfile::Record &r) {
        r.setText(0, 12, s.dmNumber);
        r.setText(12, 1, s.order);
        r.setText(13, 4, s.shopCode);
        // An empty range or medium is not written, so this call does not blank the choice already
        // in the record; the other fields are set even when empty.
        if (!s.range.isEmpty()) r.setText(17, 1, s.range);
        r.setText(18, 4, s.n);
        r.setText(22, 4, s.from);
        r.setText(26, 4, s.to);
        if (!s.medium.isEmpty()) r.setText(30, 1, s.medium);
        r.setText(31, 2, s.labelPosition);
    });
}

QString labelPositionText(int listIndex)
{
    // A position is padded to two digits, so 3 becomes "03"; -1 becomes "-01" and is cut to "-0".
    return (listIndex < 0 ? QStringLiteral("-") + QString::number(-listIndex).rightJustified(2, QLatin1Char('0'))
                          : QString::number(listIndex).rightJustified(2, QLatin1Char('0')))
        .left(2);
}

int labelPositionIndex(const QString &stored) { return qMax(0, int(SP_ToInt(stored))); }

std::optional<DmInputProblem> SP_ValidateDmPrintInputs(Database &db, const DmPrintInputs &in)
{
    // The checks run from the campaign down to the range, and the first failure is returned alone.
    // Only this one is marked as not critical.
    if (!readDmCampaign(db, in.dmNumber))
        return DmInputProblem{QStringLiteral("該当№のデータはありません。"), QStringLiteral("txtDmmBan"), false};
    qint32 targets = 0;
    try {
        targets = selection::SP_OpenMemberList(SP_DmTargetFilePath(in.dmNumber));
    } catch (const selection::MemberListError &) {
        // A list that cannot be opened counts as zero targets, so it gives the same message as an
        // empty one.
        targets = 0;
    }
    if (targets == 0)
        return DmInputProblem{QStringLiteral("まだＤＭの準備がなされていません(対象件数が０です）"), QString()};
    if (!in.shopChosen) return DmInputProblem{SP_ShopChoiceMessage(db), QString()};
    if (!in.labelChosen) return DmInputProblem{SP_LabelSheetChoiceMessage(), QString()};
    if (in.range == 3) {
        if (SP_ToInt(in.n) == 0) return DmInputProblem{QStringLiteral("件数を指定してください"), QStringLiteral("txtKEn")};
        const QString m = digitsMessage(in.n);
        if (!m.isEmpty()) return DmInputProblem{m, QStringLiteral("txtKEn")};
    }
    if (in.range == 4) {
        // Equal ends are accepted and select one row: 5 to 5 passes, 10 to 5 does not. A start of
        // 0 passes these two tests as long as the end is above 0.
        const qint32 from = SP_ToLong(in.from), to = SP_ToLong(in.to);
        if (from == 0 && to == 0) return DmInputProblem{QStringLiteral("範囲を指定してください"), QStringLiteral("txtKeFr")};
        if (to < from) return DmInputProblem{QStringLiteral("範囲の指定が間違っています"), QStringLiteral("txtKeFr")};
        QString m = digitsMessage(in.from);
        if (!m.isEmpty()) return DmInputProblem{m, QStringLiteral("txtKeFr")};
        m = digitsMessage(in.to);
        if (!m.isEmpty()) return DmInputProblem{m, QStringLiteral("txtKeTo")};
    }
    return std::nullopt;
}

DmAddressFile SP_BuildDmAddressFile(Database &db, const QString &dm, const QString &shopCode, const QString &range,
                                    const QString &nText, const QString &fromText, const QString &toText,
                                    const QString &csvPath, const std::function<void(qint32)> &progress)
{
    DmAddressFile out;
    // The numbers go into the first work table and the join fills the second, which the loop below
    // reads, so this order matters.
    selection::SP_LoadMemberListTable(db, SP_DmTargetFilePath(dm), QStringLiteral("WorkDM印刷_1"));
    selection::SP_JoinMemberListWithCustomers(db, QStringLiteral("WorkDM印刷_1"), QStringLiteral("WorkDM印刷_2"));

    Statement shop = db.prepare(tables::selectByKeySql(tables::shopTable()));
    shop.bind(QStringLiteral(":M3ShpCod"), shopCode);
    if (!shop.next()) {
        out.status = QStringLiteral("NG");
        return out;
    }
    const QStringList sender = {shop.text(QStringLiteral("M3ShpZip")),
                                rightTrimSpaces(shop.text(QStringLiteral("M3ShpAd1"))),
                                rightTrimSpaces(shop.text(QStringLiteral("M3ShpAd2"))),
                                rightTrimSpaces(shop.text(QStringLiteral("M3ShpAd3"))),
                                rightTrimSpaces(shop.text(QStringLiteral("M3ShpNam")))};

    const qint32 n = SP_ToLong(nText), from = SP_ToLong(fromText), to = SP_ToLong(toText);
    Statement printed = db.prepare(QStringLiteral("SELECT MBPrnYMD FROM %1 WHERE MBDmmBan = ?1 AND MBKaiBan = ?2")
                                       .arg(t(tables::dmHistoryTable())));
    auto wasPrinted = [&](const QString &member) {
        printed.reset();
        printed.bind(1, dm);
        printed.bind(2, member);
        // A history row with a blank print date counts as not printed.
        return printed.next() && !printed.text(0).trimmed().isEmpty();
    };

    QStringList lines;
    // The sort by customer number gives sequence its meaning: range 4 picks positions in this
    // order, so another order would select other people.
    Statement rows = db.prepare(QStringLiteral("SELECT * FROM \"WorkDM印刷_2\" ORDER BY M1KaiBan"));
    qint32 sequence = 0;
    while (rows.next()) {
        ++sequence;
        if (progress) progress(sequence);
        const CustomerRecord c = SP_GetCustomerRecord(rows);
        QString decision = QStringLiteral("OK");
        if (range == QLatin1String("2")) {
            if (wasPrinted(c.M1KaiBan)) decision = QStringLiteral("NG");
        } else if (range == QLatin1String("3")) {
            // The limit counts lines written, not rows read. With n = 2 and the second of four
            // customers already printed, the first and third are written and the fourth ends the
            // loop.
            if (lines.size() >= n) decision = QStringLiteral("OV");
            else if (wasPrinted(c.M1KaiBan)) decision = QStringLiteral("NG");
        } else if (range == QLatin1String("4")) {
            // From 3 to 5, rows 1 and 2 are skipped, 3 to 5 are written and row 6 ends the loop;
            // earlier prints play no part here.
            if (sequence < from) decision = QStringLiteral("NG");
            else if (sequence > to) decision = QStringLiteral("OV");
        }
        if (decision == QLatin1String("OV")) break;
        if (decision != QLatin1String("OK")) continue;
        // Every field is quoted when it holds a comma or a quote, so an address
        // like "1-2,3" reads back whole; each field is followed by a comma.
        QStringList f = {c.M1KhZIPC, rightTrim(c.M1KhADD1), rightTrim(c.M1KhADD2), rightTrim(c.M1KhADD3),
                         rightTrim(c.M1KhNamZ), QStringLiteral("様"), c.M1KaiBan};
        // The sender goes on the first line written, which need not be the first row read.
        if (lines.isEmpty()) f += sender;
        QString line;
        for (const QString &v : f) line += csvField(v) + QLatin1Char(',');
        lines << line;
    }
    // This also runs with no lines, so a run that selects nobody ends as OK with linesWritten 0 if
    // the write succeeds.
    if (!textfile::writeLines(csvPath, lines)) {
        out.status = QStringLiteral("NG");
        return out;
    }
    out.status = QStringLiteral("OK");
    out.linesWritten = qint32(lines.size());
    return out;
}

HagakiApiParm dmPrintBaseParameters()
{
    HagakiApiParm p;
    p.strImgPath = tav::ctx().settings.dataFolder + QStringLiteral("DATA/TAV_HAGAKI.GIF");
    p.strPrnNam = SP_FitToByteWidth(tav::ctx().settings.outputTarget, 64);
    p.strOpenMode = QStringLiteral("OUT");
    p.strCsvPath = tav::ctx().settings.workFolder + QStringLiteral("TAVD020.CSV");
    p.strWorkDir = tav::ctx().settings.workFolder;
    return p;
}

HagakiApiParm SP_PrepareDmPrintParameters(const HagakiApiParm &held, const QString &medium, const QString &labelId,
                                          const QList<LabelSheetDefinition> &sheets)
{
    // The held block keeps everything not set below, so for another medium or an unknown sheet its
    // earlier layout values pass through unchanged.
    HagakiApiParm p = held;
    const HagakiApiParm base = dmPrintBaseParameters();
    p.strImgPath = base.strImgPath;
    p.strPrnNam = base.strPrnNam;
    p.strOpenMode = base.strOpenMode;
    p.strCsvPath = base.strCsvPath;
    p.strWorkDir = base.strWorkDir;
    if (medium != QLatin1String("2")) return p;
    const int found = SP_FindLabelSheet(labelId, sheets);
    if (found == 0) return p;
    const LabelSheetDefinition &d = sheets.at(found - 1);
    p.intPageH = 297;
    p.intPageW = 210;
    p.intPageK1 = p.intPageK2 = p.intPageK3 = p.intPageK4 = 1;
    p.sngPrmA = float(leadingValue(d.a));
    p.sngPrmE = float(leadingValue(d.e));
    p.sngPrmD = float(leadingValue(d.d));
    p.sngPrmZ = 0;
    p.intPrmY = qint16(roundEven(leadingValue(d.across)));
    p.intPrmT = qint16(roundEven(leadingValue(d.down)));
    p.sngPrmB = float(leadingValue(d.b));
    p.sngPrmC = float(leadingValue(d.c));
    return p;
}

DmHistoryRecorder::DmHistoryRecorder(Database &db, const QString &dmNumber, Clock clock)
    : m_db(db), m_dm(dmNumber), m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
}

void DmHistoryRecorder::SP_RecordDmHistoryForPage(const QStringList &keys)
{
    Transaction tr(m_db);
    bool any = false;
    for (const QString &k : keys) {
        const QString member = k.trimmed();
        if (member.isEmpty()) break;
        any = WriteDmHistory(member) || any;
    }
    tr.commit();
    // Counted only after the commit, so a page whose write throws does not make the pass look
    // printed.
    ++m_pages;
    Q_UNUSED(any);
}

// A repeat returns before any update, so printing a customer again leaves the customer's and the
// campaign's counts alone.
bool DmHistoryRecorder::WriteDmHistory(const QString &member)
{
    Statement seen = m_db.prepare(
        QStringLiteral("SELECT 1 FROM %1 WHERE MBDmmBan = ?1 AND MBKaiBan = ?2").arg(t(tables::dmHistoryTable())));
    seen.bind(1, m_dm);
    seen.bind(2, member);
    if (seen.next()) return false; // once per customer and campaign
    // One clock reading serves all three tables, so their dates agree even across midnight.
    const QDateTime now = m_clock();
    const QString day = now.toString(QStringLiteral("yyyyMMdd")), time = now.toString(QStringLiteral("HHmmss"));
    Statement add = m_db.prepare(tables::insertSql(tables::dmHistoryTable()));
    SP_PutDmHistoryRecord(add, {m_dm, member, day, time});
    add.exec();
    // COALESCE turns an empty count into 0, so the first print gives 1 and not NULL.
    Statement customer = m_db.prepare(
        QStringLiteral("UPDATE %1 SET M1SakDmH = ?1, M1SakDmk = COALESCE(M1SakDmk, 0) + 1 WHERE M1KaiBan = ?2")
            .arg(t(tables::customerTable())));
    customer.bind(1, day);
    customer.bind(2, member);
    customer.exec();
    Statement campaign = m_db.prepare(
        QStringLiteral("UPDATE %1 SET M4PrnYMD = ?1, M4PrnHMS = ?2, M4PrnKaz = COALESCE(M4PrnKaz, 0) + 1 WHERE M4DmmBan = ?3")
            .arg(t(tables::dmMasterTable())));
    campaign.bind(1, day);
    campaign.bind(2, time);
    campaign.bind(3, m_dm);
    campaign.exec();
    return true;
}

void DmHistoryRecorder::SP_RecordDmPrintInCampaign()
{
    // Only a pass that delivered pages is a print of the campaign. The printed
    // count is the history's: customers printed, over every run.
    if (m_pages == m_pagesAtPass) return;
    // Remembering the page count makes a second call without new pages do nothing: after 2 pages
    // the first call writes, the next returns above.
    m_pagesAtPass = m_pages;
    const QDateTime now = m_clock();
    Statement st = m_db.prepare(
        QStringLiteral("UPDATE %1 SET M4PrnYMD = ?1, M4PrnHMS = ?2 WHERE M4DmmBan = ?3").arg(t(tables::dmMasterTable())));
    st.bind(1, now.toString(QStringLiteral("yyyyMMdd")));
    st.bind(2, now.toString(QStringLiteral("HHmmss")));
    st.bind(3, m_dm);
    st.exec();
}

tav::JobRequestRecord targetListRequest(const DmPrintInputs &in, const QString &device)
{
    const auto held = tav::SP_OpenJobRequest(tav::JobLayout::Report);
    // The held request, or an empty one if none can be read, is cleared before its header is
    // filled, so the fields below must be set after this.
    tav::JobRequestRecord r = tav::fillRequestHeader(tav::SP_ClearJobRequest(held.value_or(tav::JobRequestRecord())),
                                                     QStringLiteral("TAVD020"), device);
    r.setField(5, in.dmNumber);
    r.setField(6, in.dmNumber);
    r.setField(12, in.range >= 1 && in.range <= 4 ? QString::number(in.range) : QString());
    r.setField(13, in.n);
    r.setField(14, in.from);
    r.setField(15, in.to);
    return r;
}

} // namespace directmail
