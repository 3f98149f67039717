/*
 * Turns the CSV form of a workbook sheet into the target list of an e-mail or direct-mail
 * campaign, and keeps the campaign's row and files in step with each other. The campaign kind
 * selects a table of column names and a table of screen texts, so one set of functions serves both
 * programs. Data runs from the workbook to one CSV per sheet, from the chosen CSV through the
 * customer master to a list of accepted members, and from there into the store. The conversion
 * must come before reading titles or members, since those read the CSV files it leaves in the work
 * folder. The store writes inside a database transaction and keeps the former bytes of the files
 * it replaces, so that a reported failure can put both back.
 */
#include "analysis/targets/targets.h"

#include "common/codec.h"
#include "common/context.h"
#include "common/csv.h"
#include "common/database.h"
#include "common/recordfile.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/analysissource.h"
#include "data/counters.h"
#include "excel/spreadsheet.h"
#include "selection/memberlist.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <optional>

namespace targets {

namespace {

// Load and save both pass this length, so that a record written by one has the shape the other
// expects.
constexpr int SettingsRecordLength = 2560;
// Ceiling for the line count shown on the screen only; the registration loop reads past it to the
// end of the sheet.
constexpr int CountedLines = 60000;

bool isMail(CampaignKind k) { return k == CampaignKind::Mail; }

// The names in which the two campaign tables and their history tables differ. An empty body means
// that the kind has no body column, and campaignView tests for that.
struct Columns {
    QString table, number, plannedDate, heading, plannedCount, overflow, lastDate, lastTime, lastCount, body;
    QString history, historyNumber;
    QString counterKey;
};

// Both tables are filled by position, so a name added to Columns must be added at the same place
// in each list. They are static, which lets callers keep the returned reference.
const Columns &columnsOf(CampaignKind kind)
{
    static const Columns mail{QStringLiteral("M6_メールマスタ"), QStringLiteral("M6EmlBan"), QStringLiteral("M6KihYot"),
                              QStringLiteral("M6KihMem"), QStringLiteral("M6TyuYts"), QStringLiteral("M6TyuOvf"),
                              QStringLiteral("M6PrnYMD"), QStringLiteral("M6PrnHMS"), QStringLiteral("M6PrnKaz"),
                              QStringLiteral("M6HbnFnm"), QStringLiteral("MC_お客様メール履歴"), QStringLiteral("MCEmlBan"),
                              QString::fromLatin1(MailNumberKey)};
    static const Columns dm{QStringLiteral("M4_ＤＭマスタ"), QStringLiteral("M4DmmBan"), QStringLiteral("M4KihYot"),
                            QStringLiteral("M4KihMem"), QStringLiteral("M4TyuYts"), QStringLiteral("M4TyuOvf"),
                            QStringLiteral("M4PrnYMD"), QStringLiteral("M4PrnHMS"), QStringLiteral("M4PrnKaz"), QString(),
                            QStringLiteral("MB_お客様ＤＭ履歴"), QStringLiteral("MBDmmBan"), QString::fromLatin1(DmNumberKey)};
    return isMail(kind) ? mail : dm;
}

// The folder and the code are joined without a separator, so the work folder setting has to end
// with one. The log and CSV paths below rely on the same rule.
QString settingsPath(CampaignKind kind) { return tav::ctx().settings.workFolder + targetNames(kind).code + QStringLiteral(".PRM"); }

// The row of a campaign number as entered; nullopt when there is none.
std::optional<QString> headingOf(Database &db, CampaignKind kind, const QString &number)
{
    const Columns &c = columnsOf(kind);
    // Table and column names cannot be bound as parameters, so they go through quoteId into the
    // text; the number itself is bound.
    Statement q = db.prepare(QStringLiteral("SELECT ") + quoteId(c.heading) + QStringLiteral(" FROM ") + quoteId(c.table) +
                             QStringLiteral(" WHERE ") + quoteId(c.number) + QStringLiteral(" = ?"));
    q.bind(1, number);
    // No row gives nullopt, while a row with an empty heading gives an empty string. Callers use
    // that difference to tell an unknown number from a campaign of another kind.
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

// A file's bytes before the registration replaces it, to put back when it fails.
struct Kept {
    // Must be created before the file is written. A file that did not exist leaves bytes unset,
    // and restore then removes what was created since; an existing empty file holds an empty array
    // and is written back empty.
    QString path;
    std::optional<QByteArray> bytes;
    explicit Kept(const QString &p) : path(p)
    {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    }
    void restore() const
    {
        if (bytes)
            textfile::writeFileAtomic(path, *bytes);
        else
            QFile::remove(path);
    }
};

} // namespace

// Filled by position like the column tables, so the order of the texts must follow TargetNames.
// The form names start with a four-character "FRM_", which the screens cut off to build their
// window captions.
const TargetNames &targetNames(CampaignKind kind)
{
    static const TargetNames mail{
        QStringLiteral("TAVFL10"), QStringLiteral("TAVFL10P"), QStringLiteral("txtEmlBan"), QStringLiteral("lblEmlBan"),
        QStringLiteral("分析結果のメール宛先準備"), QStringLiteral("メール番号"), QStringLiteral("メール番号内容の印刷"),
        QStringLiteral("新規に登録する場合は自動的にメール番号が付番されます。（入力は不要です）"),
        QStringLiteral("FRM_TAVFL101"), QStringLiteral("FRM_TAVFL10A"), QStringLiteral("FRM_TAVFL102"),
        QStringLiteral("設定完了時点で発番します。発番した番号は前画面のメール番号に設定されます。"),
        QStringLiteral("送信予定日"), QStringLiteral("見出し"), QStringLiteral("最終送信情報"), QStringLiteral("最終送信日時"),
        QStringLiteral("最終送信件数"),
        QStringLiteral("外部データ（分析結果）の指定で、対象数は変えずに、送信予定日/見出し/本文のみ修正する場合"),
        QStringLiteral("送信予定日/見出し/本文のみを修正する。（次画面へ）"), QStringLiteral("送信してもよろしいですか？"),
        QStringLiteral("すでにメールを下記件数送信しています。"), QStringLiteral("このメール番号を削除する事はできません"),
        QStringLiteral("このメール番号は分析パックからのものではありません。"),
        QStringLiteral("ここでは、分析パック結果のメールしか扱えませんので"),
        QStringLiteral("ルモのメインメニューのメール準備で行ってください。")};
    static const TargetNames dm{
        QStringLiteral("TAVFD10"), QStringLiteral("TAVFD10P"), QStringLiteral("txtDmmBan"), QStringLiteral("lblDmmBan"),
        QStringLiteral("分析結果のＤＭ宛先準備"), QStringLiteral("ＤＭ番号"), QStringLiteral("DM番号内容の印刷"),
        QStringLiteral("新規に登録する場合は自動的にＤＭ番号が付番されます。（入力は不要です）"),
        QStringLiteral("FRM_TAVFD101"), QStringLiteral("FRM_TAVFD10A"), QStringLiteral("FRM_TAVFD102"),
        QStringLiteral("設定完了時点で発番します。発番した番号は前画面のＤＭ番号に設定されます。"),
        QStringLiteral("発送予定日"), QStringLiteral("メモ"), QStringLiteral("最終印刷情報"), QStringLiteral("最終印刷日時"),
        QStringLiteral("最終印刷件数"),
        QStringLiteral("外部データ（分析結果）の指定で、対象数は変えずに、発送予定/日付メモのみ修正する場合"),
        QStringLiteral("発送予定日/メモのみを修正する。（次画面へ）"), QStringLiteral("印刷してもよろしいですか？"),
        QStringLiteral("すでにＤＭを下記件数印刷しています。"), QStringLiteral("このＤＭ番号を削除する事はできません"),
        QStringLiteral("このＤＭ番号は分析パックからのものではありません。"),
        QStringLiteral("ここでは、分析パック結果のＤＭしか扱えませんので"),
        QStringLiteral("ルモのメインメニューのＤＭ準備で行ってください。")};
    return isMail(kind) ? mail : dm;
}

// ------------------------------------------------------------ parameter file

TargetSettings SP_LoadTargetSettings(CampaignKind kind)
{
    // The record holds the number in 12 places from 0, the order in 1 place at 12, and the
    // workbook path as a variable text from 13. The save below must use the same positions.
    TargetSettings s;
    if (const std::optional<recfile::Record> rec = recfile::readRecord(settingsPath(kind), SettingsRecordLength)) {
        s.number = SP_TrimAll(rec->text(0, 12));
        s.order = SP_TrimAll(rec->text(12, 1));
        s.workbookPath = SP_TrimAll(recfile::readVarTexts(*rec, 1, 13).value(0));
    }
    // Covers both a missing parameter file and a blank order field, so the caller gets an order in
    // either case.
    if (s.order.isEmpty())
        s.order = QStringLiteral("1");
    return s;
}

bool SP_SaveTargetSettings(CampaignKind kind, const TargetSettings &s)
{
    const QString path = settingsPath(kind);
    const std::optional<recfile::Record> old = recfile::readRecord(path, SettingsRecordLength);
    // Starts from the record on disk when there is one, so whatever the calls below leave alone
    // carries over; otherwise a fresh record is used.
    recfile::Record rec = old ? *old : recfile::Record(SettingsRecordLength);
    rec.setText(0, 12, s.number);
    rec.setText(12, 1, s.order);
    // The file is written only when the path could be placed in the record; if that fails, the old
    // file stays as it was and the result is false.
    return recfile::writeVarTexts(rec, {s.workbookPath}, 13) && recfile::writeRecord(path, rec);
}

// ------------------------------------------------------------------- checks

QString SP_CheckSourceWorkbook(const QString &path)
{
    const QString p = SP_TrimAll(path);
    if (p.isEmpty())
        return QStringLiteral("省略できません。");
    if (!QFileInfo(p).isFile())
        return QStringLiteral("該当ファイルはありません。");
    const QString name = QFileInfo(p).fileName();
    // The text after the last dot decides, in either letter case: "list.2.xlsx" gives XLSX and
    // passes, "list.xlsx.csv" gives CSV and is refused. A name without a dot skips the test.
    const int dot = name.lastIndexOf(u'.');
    if (dot >= 0) {
        const QString ext = name.mid(dot + 1).toUpper();
        if (ext != QLatin1String("XLS") && ext != QLatin1String("XLSX") && ext != QLatin1String("ODS"))
            return QStringLiteral("エクセルファイル(XLS)以外は扱えません。");
    }
    return QString();
}

// The tests run from cheap to costly: a blank number is refused without a query, then the row must
// exist, then its heading must mark it as an analysis campaign. Only the blank number is flagged
// critical, which gives it the critical icon on the number screen.
PackNumberCheck SP_CheckAnalysisPackNumber(Database &db, CampaignKind kind, const QString &number)
{
    if (SP_TrimAll(number).isEmpty())
        return {QStringLiteral("NG"), QStringLiteral("指定してください"), true};
    const std::optional<QString> heading = headingOf(db, kind, number);
    if (!heading)
        return {QStringLiteral("NG"), QStringLiteral("該当№のデータはありません。"), false};
    // The kind of campaign is judged from the heading text alone, which is why the store puts the
    // prefix in front of each heading it writes.
    if (SP_AnalysisPackKind(*heading) != QLatin1String("BUN")) {
        const TargetNames &n = targetNames(kind);
        return {QStringLiteral("NG"),
                n.notPackLine1 + QStringLiteral("\r\r") + n.notPackLine2 + u'\r' + n.notPackLine3 + u'\r', false};
    }
    // The default members of PackNumberCheck already say "OK" with no message.
    return {};
}

// Counts rows of the history table, not the last count in the campaign row. A result other than 0
// makes the delete screen withdraw its delete button.
qint32 campaignHistoryCount(Database &db, CampaignKind kind, const QString &number)
{
    const Columns &c = columnsOf(kind);
    Statement q = db.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + quoteId(c.history) + QStringLiteral(" WHERE ") +
                             quoteId(c.historyNumber) + QStringLiteral(" = ?"));
    q.bind(1, number);
    return q.next() ? q.int32(0) : 0;
}

QString notDeletableMessage(CampaignKind kind, qint32 count)
{
    const TargetNames &n = targetNames(kind);
    // The carriage returns part the lines of the message box: the sent message, the count in
    // full-width digits, then the refusal.
    return n.sentMessage + u'\r' + textutil::toFullWidth(SP_FormatRight(static_cast<long>(count), QStringLiteral("###,##0"))) +
           QStringLiteral(" 件\r") + n.notDeletable;
}

// ------------------------------------------------------------ sheets to CSV

QString sheetCsvPath(CampaignKind kind, const QString &sheetName)
{
    // A sheet name comes from the user's workbook: it names a file of the work
    // folder and nothing else.
    QString safe = sheetName;
    // For e-mail a sheet named "a/b" becomes "TAVFL10a_b.CSV". Writer and reader both come through
    // here, so they arrive at the same file for the same sheet name.
    for (QChar &ch : safe)
        if (ch == u'/' || ch == u'\\' || ch == QChar(0) || ch == u':' || ch == u'*' || ch == u'?')
            ch = u'_';
    // A sheet named ".x" becomes "_.x" before the program code is put in front.
    if (safe.startsWith(u'.'))
        safe.prepend(u'_');
    return tav::ctx().settings.workFolder + targetNames(kind).code + safe + QStringLiteral(".CSV");
}

// Leaves one CSV per sheet in the work folder, overwriting those of an earlier workbook that had
// the same sheet names. The names are returned as the workbook spells them, not as the files are
// called, because sheetCsvPath is applied again on reading.
QStringList SP_ConvertWorkbookSheetsToCsv(excel::Application &app, CampaignKind kind, const QString &workbookPath)
{
    app.setVisible(false);
    std::shared_ptr<excel::Workbook> book = app.open(SP_TrimAll(workbookPath), true);
    QStringList names;
    try {
        names = book->sheetNames();
        for (const QString &name : names) {
            std::shared_ptr<excel::Sheet> sheet = book->sheet(name);
            if (!sheet)
                continue;
            // Saving as CSV writes only the active sheet, so each sheet has to be made active
            // before the save.
            sheet->activate();
            book->saveAs(sheetCsvPath(kind, name), excel::FileFormat::Csv);
        }
    } catch (...) {
        // The session outlives this function, so the workbook is closed here before the error goes
        // on to the caller; otherwise it would stay open in the spreadsheet.
        book->close();
        throw;
    }
    book->close();
    return names;
}

namespace {

// Keeps a file that cannot be opened (nullopt) apart from one that was read. The whole file is
// held in memory as undecoded lines.
std::optional<QList<QByteArray>> csvLines(CampaignKind kind, const QString &sheetName)
{
    QFile f(sheetCsvPath(kind, sheetName));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return textfile::splitLines(f.readAll());
}

// Lines are cut from raw bytes first and decoded one at a time. This works because the second byte
// of a Shift-JIS character is 0x40 or higher and so cannot be a line break.
QStringList fieldsOf(const QByteArray &line) { return splitCsvFields(codec::fromSjis(line)); }

} // namespace

SheetColumns SP_LoadSheetColumns(CampaignKind kind, const QString &sheetName)
{
    SheetColumns s;
    const std::optional<QList<QByteArray>> lines = csvLines(kind, sheetName);
    if (!lines) {
        s.status = QStringLiteral("NG");
        return s;
    }
    if (!lines->isEmpty())
        s.titles = fieldsOf(lines->first());
    // The title line is taken off before the limit applies: 1 line gives 0, 121 lines give 120,
    // 70001 lines give 60000. An empty file would give -1, which the inner max raises to 0.
    s.dataLines = qint32(std::min<qsizetype>(std::max<qsizetype>(lines->size() - 1, 0), CountedLines));
    return s;
}

// titlesOf is asked only once a sheet has been settled on, since the caller's version reads a CSV
// file for each call.
SheetChoice preselectedSheet(const QStringList &sheets, const SheetChoice &remembered,
                             const std::function<QStringList(const QString &)> &titlesOf)
{
    SheetChoice c;
    // A remembered sheet that is still there ends the search. If its remembered column has gone,
    // the column stays empty rather than falling back to the usual member number title.
    if (!remembered.sheet.isEmpty() && sheets.contains(remembered.sheet)) {
        c.sheet = remembered.sheet;
        if (!remembered.column.isEmpty() && titlesOf(c.sheet).contains(remembered.column))
            c.column = remembered.column;
        return c;
    }
    // The loop does not stop at the first hit, so the later name wins: a workbook with both lists
    // offers "デシル顧客一覧".
    for (const QString &s : {QStringLiteral("RFM顧客一覧"), QStringLiteral("デシル顧客一覧")})
        if (sheets.contains(s))
            c.sheet = s;
    if (!c.sheet.isEmpty() && titlesOf(c.sheet).contains(QStringLiteral("会員番号")))
        c.column = QStringLiteral("会員番号");
    return c;
}

// ------------------------------------------------------------- registration

QString registrationLogLine(qint32 line, const QString &member, const QString &reason)
{
    return QString::number(line).rightJustified(4, u' ') + QStringLiteral("行目  ") + member + QStringLiteral("  ") + reason;
}

QString registrationLogPath(CampaignKind kind)
{
    return tav::ctx().settings.workFolder + targetNames(kind).code + QStringLiteral(".LOG");
}

QString fullWidthCount(qint32 n)
{
    return textutil::toFullWidth(SP_FormatRight(static_cast<long>(n), QStringLiteral("##,##0"))) + QStringLiteral("件");
}

// Takes one line at a time and either accepts its member or logs one reason. If the CSV cannot be
// opened, the result is empty with no refusals, and the log file keeps its former content.
SheetRead SP_ReadSheetIntoTargetList(Database &db, CampaignKind kind, const QString &sheetName, int column)
{
    SheetRead r;
    const std::optional<QList<QByteArray>> lines = csvLines(kind, sheetName);
    if (!lines)
        return r;
    const bool mail = isMail(kind);
    // Field order matters below: e-mail reads 1 (address) and 2 (wish to be notified), direct mail
    // reads 0 (address line) and 3. The statement is prepared once and bound anew for each line.
    Statement &q = db.cached(QStringLiteral("SELECT M1KhADD1, M1EmaAdr, M1EmaOsr, M1DmmOsr FROM ") +
                             quoteId(QStringLiteral("M1_お客様マスタ")) + QStringLiteral(" WHERE M1KaiBan = ?"));
    QSet<QString> seen;
    for (qsizetype i = 1; i < lines->size(); ++i) {
        const qint32 lineNo = qint32(i + 1);
        // The column counts from 1 and the fields from 0. A line with too few fields yields an
        // empty member, which goes through the same lookup as any other.
        const QString member = fieldsOf(lines->at(i)).value(column - 1);
        QString reason;
        q.bind(1, member);
        // The first reason that applies is the only one logged. The duplicate test comes last and
        // looks at accepted members only, so a refused member listed twice is logged twice with
        // his real reason.
        if (!q.next()) {
            reason = QStringLiteral("お客様情報に未登録");
        } else if (SP_TrimAll(q.text(mail ? 1 : 0)).isEmpty()) {
            reason = mail ? QStringLiteral("お客様情報にメールアドレスが入力されていない")
                          : QStringLiteral("お客様情報に住所１が入力されていない");
        } else if (SP_ToInt(q.text(mail ? 2 : 3)) == 2) {
            reason = mail ? QStringLiteral("お客様情報のメールのお知らせが 2:しない　になっている")
                          : QStringLiteral("お客様情報のＤＭ情報が 2:しない　になっている");
        } else if (seen.contains(member)) {
            // One member gets one mail or card, however often the sheet lists him.
            reason = QStringLiteral("会員番号が前の行と重複している");
        }
        // Must follow the last q.text above and precede the next bind, because the same statement
        // serves the whole loop.
        q.reset();
        if (reason.isEmpty()) {
            seen.insert(member);
            r.accepted << member;
        } else {
            ++r.refused;
            r.log << registrationLogLine(lineNo, member, reason);
        }
    }
    // Written even when nothing was refused, so the log on disk belongs to the latest sheet read
    // and not to an earlier one.
    textfile::writeLines(registrationLogPath(kind), r.log);
    return r;
}

// The order is row, body file, target list, source file, commit. Each way out before the commit
// that reports an error passes through fail, and the status stays "NG" until the commit has
// succeeded.
RegistrationResult SP_StoreTargetCampaign(Database &db, CampaignKind kind, const Registration &r,
                                          const QStringList &accepted, const RegistrationHooks &hooks)
{
    const Columns &c = columnsOf(kind);
    const bool mail = isMail(kind), all = r.replacement == ReplaceAll, fresh = r.mode == ModeNew;
    RegistrationResult out{QStringLiteral("NG"), QString(), QString()};
    db.beginTrans();
    QList<Kept> kept;
    // Undoes the database first and then puts back each file noted in kept, which it sees by
    // reference and so includes those added after this point.
    auto fail = [&](const QString &message) {
        db.rollback();
        for (const Kept &k : kept)
            k.restore();
        out.message = message;
        return out;
    };
    try {
        QString number;
        if (fresh) {
            // Padded to five digits, 42 becoming "00042", the form in which the number screen also
            // pads what is typed.
            number = QString::asprintf("%05d", int(SP_NextNumber(db, c.counterKey)));
            // The counter may point at a number that is already taken; the registration then stops
            // instead of meeting the existing row.
            if (headingOf(db, kind, number))
                return fail(QStringLiteral("発番エラー"));
        } else {
            number = SP_TrimAll(r.number);
            if (!headingOf(db, kind, number))
                return fail(QString());
        }
        // The screen shows and returns the heading without its prefix, so it is put in front again
        // on both insert and update.
        const QString heading = PackPrefix + trimHalfWidthSpaces(r.heading);
        const QString bodyPath = mail ? SP_MailBodyFilePath(number) : QString();
        if (fresh) {
            QString cols = quoteId(c.number) + u',' + quoteId(c.plannedDate) + u',' + quoteId(c.heading) + u',' +
                           quoteId(c.plannedCount) + u',' + quoteId(c.overflow) + u',' + quoteId(c.lastDate) + u',' +
                           quoteId(c.lastTime) + u',' + quoteId(c.lastCount);
            // The values follow the order of cols: four bound ones, then constants, with an empty
            // last date and time and a last count of 0 because nothing has been sent yet. The body
            // column is appended last, which makes it parameter 5.
            QString values = QStringLiteral("?,?,?,?,'1','','',0");
            if (mail) {
                cols += u',' + quoteId(c.body);
                values += QStringLiteral(",?");
            }
            Statement ins = db.prepare(QStringLiteral("INSERT INTO ") + quoteId(c.table) + QStringLiteral(" (") + cols +
                                       QStringLiteral(") VALUES (") + values + u')');
            ins.bind(1, number).bind(2, r.plannedDate).bind(3, heading).bind(4, qint64(accepted.size()));
            if (mail)
                ins.bind(5, bodyPath);
            ins.exec();
        } else {
            QString set = quoteId(c.plannedDate) + QStringLiteral(" = ?, ") + quoteId(c.heading) + QStringLiteral(" = ?");
            if (mail)
                set += QStringLiteral(", ") + quoteId(c.body) + QStringLiteral(" = ?");
            if (all)
                set += QStringLiteral(", ") + quoteId(c.plannedCount) + QStringLiteral(" = ?");
            Statement up = db.prepare(QStringLiteral("UPDATE ") + quoteId(c.table) + QStringLiteral(" SET ") + set +
                                      QStringLiteral(" WHERE ") + quoteId(c.number) + QStringLiteral(" = ?"));
            // Binds must follow the order in which set was built. E-mail with full replacement
            // uses 1 date, 2 heading, 3 body, 4 count, 5 number; direct mail with partial
            // replacement uses 1 date, 2 heading, 3 number.
            int p = 1;
            up.bind(p++, r.plannedDate).bind(p++, heading);
            if (mail)
                up.bind(p++, bodyPath);
            if (all)
                up.bind(p++, qint64(accepted.size()));
            up.bind(p, number);
            up.exec();
        }
        if (mail) {
            // The former content has to be noted before the hook writes, or a later failure would
            // have nothing to restore. The two files below follow the same order.
            kept.append(Kept(bodyPath));
            // Without a writeBody hook no body file is written and the step counts as done. Any
            // answer other than "OK" becomes the message of the failure.
            const QString written = hooks.writeBody ? hooks.writeBody(bodyPath, SP_SplitLines(r.body)) : QStringLiteral("OK");
            if (written != QLatin1String("OK"))
                return fail(written);
        }
        // A partial change skips this block, so the target list, the source file and the planned
        // count keep agreeing with each other.
        if (all) {
            const QString list = mail ? SP_MailTargetFilePath(number) : SP_DmTargetFilePath(number);
            kept.append(Kept(list));
            if (!textfile::writeFileAtomic(list, selection::memberListBytes(accepted)))
                return fail(textfile::failedWriteMessage(QStringLiteral("宛先ファイルを書き込めません: ") + list));
            const QString source = SP_AnalysisTargetFilePath(number, kind);
            kept.append(Kept(source));
            // Records workbook, sheet and column title, which the change screen reads back to
            // offer the same choice again.
            if (SP_WriteAnalysisSourceFile(source, r.workbookPath, r.sheet, r.column) != QLatin1String("OK"))
                return fail(QStringLiteral("分析元ファイルを書き込めません: ") + source);
        }
        // Comes after the file writes, so a file that cannot be written still finds the row open
        // to rollback. A database error in the commit itself also ends in fail.
        db.commitTrans();
        out.status = QStringLiteral("OK");
        out.number = number;
        return out;
    } catch (const DbError &e) {
        return fail(e.message());
    }
}

// An unknown number gives a view whose fields are all empty; callers test the number field to
// notice it.
CampaignView campaignView(Database &db, CampaignKind kind, const QString &number)
{
    const Columns &c = columnsOf(kind);
    Statement q = db.prepare(QStringLiteral("SELECT * FROM ") + quoteId(c.table) + QStringLiteral(" WHERE ") +
                             quoteId(c.number) + QStringLiteral(" = ?"));
    q.bind(1, number);
    CampaignView v;
    if (!q.next())
        return v;
    v.number = q.text(c.number);
    v.plannedDate = q.text(c.plannedDate);
    // Cuts off as many characters as the prefix has without looking at them, so the number should
    // already have passed SP_CheckAnalysisPackNumber.
    v.heading = trimHalfWidthSpaces(q.text(c.heading).mid(PackPrefix.size()));
    const QString d = q.text(c.lastDate), t = q.text(c.lastTime);
    // A date of "20240115" with a time of "093000" gives "2024/01/15 09:30 ", seconds dropped. A
    // campaign that was never run has a blank date and keeps lastRun empty.
    if (!SP_TrimAll(d).isEmpty())
        v.lastRun = d.mid(0, 4) + u'/' + d.mid(4, 2) + u'/' + d.mid(6, 2) + u' ' + t.mid(0, 2) + u':' + t.mid(2, 2) + u' ';
    v.lastCount = SP_FormatRight(static_cast<long>(q.int32(c.lastCount)), QStringLiteral("#,###,###")).trimmed();
    // Direct mail has no body column name, and asking the row for one must be avoided.
    if (!c.body.isEmpty())
        v.bodyFile = q.text(c.body);
    return v;
}

// Does not look at the history itself, so the caller has to do that first. A number without a row
// deletes nothing and raises no error here.
void SP_DeleteTargetCampaign(Database &db, CampaignKind kind, const QString &number)
{
    const Columns &c = columnsOf(kind);
    Statement del = db.prepare(QStringLiteral("DELETE FROM ") + quoteId(c.table) + QStringLiteral(" WHERE ") +
                               quoteId(c.number) + QStringLiteral(" = ?"));
    del.bind(1, number);
    del.exec();
}

} // namespace targets
