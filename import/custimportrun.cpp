/*
 * Turns the lines of a CSV file into rows of the customer table, in two passes joined by a plan.
 * The first pass reads the stored customers, asks about numbers that exist already and only notes
 * what shall happen to a line. The second replays these notes inside one transaction and counts
 * the rows. SP_FillCustomerFromLine serves both passes: in the first for the name that later
 * questions show, in the second for the record that is written. A finished run and one ended by a
 * DbError both leave result lines, which also go to a file.
 */
#include "import/custimportrun.h"

#include "common/csv.h"
#include "common/database.h"
#include "common/outside.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/tables.h"

#include <QDir>
#include <QHash>
#include <optional>
#include <vector>

namespace custimport {

namespace {

// Indexes into LineValues and arguments of ctx.assigned. They count on from 1, so the digits in a
// name are not its value: f041 is 6 and f170 is 23. A new entry in the middle shifts all that
// follow it.
enum : int {
    f000 = 1, f010, f020, f030, f040, f041, f050, f051, f060, f070, f080, f090, f091,
    f100, f101, f102, f110, f120, f130, f140, f150, f160, f170
};

QString trimHalf(const QString &t)
{
    int b = 0, e = int(t.size());
    while (b < e && t[b] == QLatin1Char(' '))
        ++b;
    while (e > b && t[e - 1] == QLatin1Char(' '))
        --e;
    return t.mid(b, e - b);
}

// Pads the number to seven characters, the width of "999,999", so that the two totals stand in one
// column. A longer number stays whole, as rightJustified does not cut here.
QString counted(const char *label, qint32 n)
{
    return QString::fromUtf8(label) + SP_FormatRight(int(n), QStringLiteral("###,##0")).rightJustified(7) +
           QStringLiteral("件");
}

} // namespace

// The year is taken modulo 100 and each part has two digits, so 2026-04-01 gives "（取込：２６年０４月０１日）".
// The stamp is thus 14 characters long for any date.
QString importStamp(const QDate &d)
{
    auto two = [](int n) { return toFullWidth(QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0'))); };
    return QStringLiteral("（取込：") + two(d.year()) + QStringLiteral("年") + two(d.month()) + QStringLiteral("月") +
           two(d.day()) + QStringLiteral("日）");
}

// Works on its own copy of the record and returns it. The caller passes a cleared record for a new
// customer or the stored one for an overwrite, and sets the member number and the time stamps
// itself.
CustomerRecord SP_FillCustomerFromLine(CustomerRecord r, const CheckContext &ctx, const LineValues &v, bool keep,
                                       const QDateTime &now)
{
    // Without keep every field is taken from the line, assigned or not. With keep a field changes
    // only if its condition holds; an assigned field whose value is empty still empties the stored
    // one.
    auto when = [&](bool cond) { return !keep || cond; };
    auto a = [&](int f) { return ctx.assigned(f); };
    // This field and the next two go by their value, not by the assignment: with keep, an empty
    // value leaves the stored one alone, and here "0" counts as empty too.
    if (when(!v[f010].isEmpty() && v[f010] != QLatin1String("0")))
        r.M1KhSraB = v[f010];
    if (when(!v[f020].isEmpty()))
        r.M1MisBan = v[f020];
    if (when(!v[f030].isEmpty()))
        r.M1KikBan = v[f030];
    if (when(a(f040)))
        r.M1KhNamH = v[f040];
    // Must come after f040, since it appends to what that step left in M1KhNamH. The joined name
    // is cut to 16 characters. f050 and f051 work the same way on M1KhNamZ.
    if (when(a(f041)))
        r.M1KhNamH = (SP_TrimAll(r.M1KhNamH) + SP_TrimAll(v[f041])).left(16);
    if (when(a(f050)))
        r.M1KhNamZ = v[f050];
    if (when(a(f051)))
        r.M1KhNamZ = (SP_TrimAll(r.M1KhNamZ) + SP_TrimAll(v[f051])).left(16);
    if (when(a(f060)))
        r.M1KhSeib = v[f060];
    if (when(a(f070)))
        r.M1KhBart = v[f070];
    if (when(a(f080)))
        r.M1KhNenS = v[f080];
    // The code may come in one column or two: "123-" and "4567" join to "123-4567", lose the
    // hyphen and give "1234567".
    if (when(a(f090)))
        r.M1KhZIPC = QString(v[f090] + (a(f091) ? v[f091] : QString())).remove(QLatin1Char('-')).left(7);
    if (when(a(f100)))
        r.M1KhADD1 = v[f100];
    if (when(a(f101)))
        r.M1KhADD2 = v[f101];
    if (when(a(f102)))
        r.M1KhADD3 = v[f102];
    if (when(a(f110)))
        r.M1KhTEL1 = v[f110];
    if (when(a(f120)))
        r.M1KhTEL2 = v[f120];
    // The stamp goes first and takes 14 of the 60 characters, so the line's own text is cut after
    // 46.
    if (when(a(f130)))
        r.M1KhMemo = (importStamp(now.date()) + v[f130]).left(60);
    if (when(a(f140)))
        r.M1EmaOsr = v[f140];
    if (when(a(f150)))
        r.M1EmaAdr = v[f150];
    // Runs after the address is settled, because it looks at the final M1EmaAdr, stored or
    // imported. No address forces "2", even over a value the line gave. With an address, "1" is
    // set only if keep is on and the file does not assign f140.
    if (r.M1EmaAdr.isEmpty())
        r.M1EmaOsr = QStringLiteral("2");
    else if (keep && !a(f140))
        r.M1EmaOsr = QStringLiteral("1");
    if (when(a(f160)))
        r.M1EmaSbt = v[f160];
    if (when(a(f170)))
        r.M1DmmOsr = v[f170];
    return r;
}

// The answer stop (3) ends only the planning: lines planned before it are still written and
// counted. A DbError, in contrast, takes back everything and clears ok.
ImportRun SP_ImportCustomerLines(Database &db, const QString &csvPath, const CheckContext &ctx,
                                 const DuplicateQuestion &ask, const QDateTime &now, const LineProgress &progress)
{
    ImportRun run;
    const auto &rec = ctx.rec;
    QStringList heading;
    heading << QStringLiteral("インポートログ ") + now.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    if (rec.SourceKind == QLatin1String("1")) {
        heading << QStringLiteral("外部ファイル名 ") + rec.WorkbookPath;
        heading << QStringLiteral("　　　シート名 ") + rec.SheetName;
    } else {
        heading << QStringLiteral("外部ファイル名 ") + rec.TextFilePath;
    }
    QStringList body;
    const QString ymd = now.toString(QStringLiteral("yyyyMMdd")), hms = now.toString(QStringLiteral("HHmmss"));

    const auto lines = textfile::readLines(csvPath, MaxLines);
    try {
        // An unreadable file is raised as a DbError as well, so it ends in the same handler and
        // still yields a result list.
        if (!lines)
            throw DbError(QStringLiteral("TAVV000.CSV を読めません"));
        const auto &table = tables::customerTable();
        // One statement serves all lookups of both passes; read resets it and binds anew for each
        // number, and resets it again once the row is copied out, so the query is not left open
        // during a question.
        Statement find = db.prepare(tables::selectSql(table) + QStringLiteral(" WHERE M1KaiBan = ?"));
        auto read = [&find](const QString &number) -> std::optional<CustomerRecord> {
            find.reset();
            find.clearBindings();
            find.bind(1, number);
            std::optional<CustomerRecord> r;
            if (find.next())
                r = SP_GetCustomerRecord(find);
            find.reset();
            return r;
        };

        // First every line is looked at and every question asked, with no write
        // lock held: other programs save as usual while the user decides.
        enum class Step { Note, Add, Overwrite, Skip };
        // Keeps the line's values, not a finished record, because the write pass fills them into
        // the row as it is then. keep is stored for each entry, since the answer can differ from
        // one duplicate to the next.
        struct Planned {
            Step step;
            QString number, text; // the note, or the shown data of a skip
            LineValues values;
            bool keep = false;
        };
        std::vector<Planned> plan;
        QHash<QString, QString> planned; // numbers the run adds or overwrites, with the name they will have
        const bool header = rec.FirstRowIsHeader == QLatin1String("1");
        // Used when the file has no column for the number: head 5 becomes "05", and the first data
        // line gets "0500001". A serial above 99999 makes the number eight characters long, which
        // ends as a note like a head that is too long.
        const QString head = QString::number(SP_ToLong(rec.MemberNumberHead)).rightJustified(2, QLatin1Char('0'));
        int action = 0;
        bool applyAll = false, keepUnassigned = false;
        qint32 serial = 0;
        QStringList fields(MaxLineFields + 1);
        for (int n = 1; n <= lines->size() && action != 3; ++n) {
            if (n == 1 && header)
                continue;
            if (progress)
                progress(n - 1);
            int count = 0;
            SP_SplitCsvLine(lines->at(n - 1), fields, count);
            // checkLine is called for its values here; the errors it collects are dropped.
            ImportErrorList unused;
            const LineValues values = checkLine(ctx, fields, n, unused);
            QString number;
            if (ctx.assigned(f000))
                number = values[f000];
            else
                number = head + QStringLiteral("%1").arg(++serial, 5, 10, QLatin1Char('0'));
            // A line with a blank number is passed over without an entry in the result list.
            if (trimHalf(number).isEmpty())
                continue;
            if (number.size() > 7) {
                // A head of more than two digits: such a number does not fit the
                // member number and would be cut into another member's number.
                plan.push_back({Step::Note, number, QStringLiteral("会員番号が７桁を超えるため取り込みません ") + number, {}});
                continue;
            }
            // A number already planned is not looked up, as its row may not be written yet. If a
            // new number stands twice in the file, the first line is an Add and the second a
            // duplicate, asked about with the name from the first.
            std::optional<CustomerRecord> stored;
            if (!planned.contains(number))
                stored = read(number);
            if (!stored && !planned.contains(number)) {
                CustomerRecord c = SP_FillCustomerFromLine(SP_ClearCustomerRecord(), ctx, values, false, now);
                planned.insert(number, c.M1KhNamZ);
                plan.push_back({Step::Add, number, {}, values});
                continue;
            }
            const QString name = stored ? SP_TrimAll(stored->M1KhNamZ) : SP_TrimAll(planned.value(number));
            const QString shown = number + QLatin1Char(' ') + name;
            // The answer outlives the line: skip holds for all later duplicates even without
            // applyToAll, overwrite only with it.
            if (action != 2 && !applyAll) {
                // Without a question function the answer is stop, so such a run never overwrites a
                // customer.
                const DuplicateAnswer ans = ask ? ask(shown) : DuplicateAnswer{3, false, false};
                action = ans.action;
                keepUnassigned = ans.keepUnassigned;
                if (ans.applyToAll)
                    applyAll = true;
            }
            if (action == 3)
                break;
            if (action == 2) {
                plan.push_back({Step::Skip, number, shown, {}});
                continue;
            }
            // This record is only needed for the name a later duplicate shows. For a number known
            // just from the plan, a cleared record with the planned name is therefore enough.
            CustomerRecord after = stored ? *stored : SP_ClearCustomerRecord();
            if (!stored)
                after.M1KhNamZ = planned.value(number);
            after = SP_FillCustomerFromLine(after, ctx, values, keepUnassigned, now);
            planned.insert(number, after.M1KhNamZ);
            plan.push_back({Step::Overwrite, number, {}, values, keepUnassigned});
        }

        // Then the rows go in, in one short transaction that reads each row again,
        // so what another program saved meanwhile is what gets overwritten.
        const QString changed = QStringLiteral("取り込みの確認中に他の処理がお客様マスタを変更しました（会員番号 %1）。"
                                               "もう一度インポートしてください");
        Transaction t(db);
        Statement insert = db.prepare(tables::insertSql(table));
        Statement update = db.prepare(tables::updateSql(table));
        for (const Planned &p : plan) {
            switch (p.step) {
            case Step::Note:
                body << p.text;
                break;
            case Step::Skip:
                body << QStringLiteral("SKIP ") + p.text;
                break;
            case Step::Add: {
                // The number was free during planning. If a row exists now, the user was never
                // asked about it, so the whole run is given up.
                if (read(p.number))
                    throw DbError(changed.arg(p.number));
                CustomerRecord c = SP_ClearCustomerRecord();
                c.M1CtlYMD = ymd;
                c.M1CtlHMS = hms;
                c.M1KaiBan = p.number;
                c = SP_FillCustomerFromLine(c, ctx, p.values, false, now);
                SP_PutCustomerRecord(insert, c);
                insert.exec();
                ++run.added;
                body << QStringLiteral("追加 ") + p.number + QLatin1Char(' ') + c.M1KhNamZ;
                break;
            }
            case Step::Overwrite: {
                // Finds rows added earlier in this transaction too, which is what a number
                // standing twice in the file relies on.
                std::optional<CustomerRecord> stored = read(p.number);
                if (!stored)
                    throw DbError(changed.arg(p.number));
                // An overwrite sets the M1Ct2 pair and leaves the M1Ctl pair of the stored row as
                // it is. All rows of a run carry the same time.
                stored->M1Ct2YMD = ymd;
                stored->M1Ct2HMS = hms;
                stored->M1KaiBan = p.number;
                *stored = SP_FillCustomerFromLine(*stored, ctx, p.values, p.keep, now);
                SP_PutCustomerRecord(update, *stored);
                update.exec();
                ++run.overwritten;
                body << QStringLiteral("上書 ") + p.number + QLatin1Char(' ') + stored->M1KhNamZ;
                break;
            }
            }
        }
        t.commit();
    } catch (const DbError &e) {
        // The transaction has been rolled back: nothing of this run stays.
        run.ok = false;
        run.failureMessage = importFailedMessage(e.message());
        // The counters may have moved before the error; they go back to 0 so that the totals match
        // the table.
        run.added = run.overwritten = 0;
        body = QStringList{QStringLiteral("インポートを中止しました。取り込んだデータはすべて元に戻しました。"),
                           e.message()};
    }
    run.resultLines = heading + body;
    run.resultLines << QStringLiteral("合計") << counted("追加 ", run.added) << counted("上書 ", run.overwritten);
    run.resultFileWritten = SP_WriteImportResultFile(run.resultLines);
    return run;
}

bool SP_WriteImportResultFile(const QStringList &lines)
{
    // Trims copies: the caller's lines keep their spaces.
    QStringList out;
    for (const QString &l : lines)
        out << trimHalf(l);
    return textfile::writeLines(resultListPath(), out);
}

QString workListPath()
{
    QString temp = SP_GetEnvironment(QStringLiteral("TEMP"));
    if (temp.isEmpty())
        temp = QDir::tempPath();
    if (!temp.endsWith(QLatin1Char('/')))
        temp += QLatin1Char('/');
    return temp + QStringLiteral("WORK.TXT");
}

bool writeWorkList(const QStringList &lines) { return textfile::writeLines(workListPath(), lines); }

QString duplicateHeading() { return QStringLiteral("下記データは既に存在します。以降の処理を選択してください。"); }
QString chooseActionMessage() { return QStringLiteral("処理を選択してください"); }
QString importFailedMessage(const QString &detail)
{
    return QStringLiteral("データベースに書き込めなかったため、インポートを中止しました。\r"
                          "このインポートで取り込んだデータはすべて元に戻しました。\r") +
           detail;
}

} // namespace custimport
