/*
 * Sorts the purchase history of the selected members into bins by month, weekday, day, hour or
 * age, and adds up amount and count for each bin. The table of writers decides which kind applies
 * and which log and work tables are used. Bin functions give a 1-based number; 0 means that the
 * row belongs nowhere and is left out. SP_BuildPointBins ties it together: it reads the condition
 * and member list files, joins the members with the customers, walks through each member's history
 * and writes the log at the end.
 */
#include "workbooks/pointbins.h"

#include "common/codec.h"
#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "data/purchase.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

#include <QFile>
#include <QHash>

namespace workbooks {

namespace {

// The columns must keep the order in which SP_BuildPointBins joins its log fields: member, date,
// hour or age, the weekday if any, then five more. That makes 7 columns, or 8 with the weekday.
QStringList rawHeadings(bool weekday, const QString &second)
{
    QStringList h{QStringLiteral("会員番号"), second};
    if (weekday)
        h << QStringLiteral("曜日");
    h << QStringLiteral("操作種別") << QStringLiteral("返品フラグ") << QStringLiteral("購買額") << QStringLiteral("※１")
      << QStringLiteral("※２");
    return h;
}

} // namespace

// The weekday heading is switched on for the Weekday and Day kinds, the same two that log a
// weekday name. The list is static, so pointers from pointWriterInfo stay valid.
const QList<PointWriterInfo> &pointWriterInfos()
{
    static const QList<PointWriterInfo> writers = {
        {QStringLiteral("TAVYP02X"), PointBinKind::Month, 12, 12, QStringLiteral("ポイント顧客月別購買額"),
         QStringLiteral("ポイント顧客月別購買額"), QStringLiteral("TAVYP02.LOG"), QStringLiteral("WorkTAVYP02P_1"),
         QStringLiteral("WorkTAVYP02P_2"), rawHeadings(false, QStringLiteral("購買日"))},
        {QStringLiteral("TAVYP03X"), PointBinKind::Weekday, 7, 7, QStringLiteral("ポイント顧客曜日別購買額"),
         QStringLiteral("ポイント顧客曜日別購買額"), QStringLiteral("TAVYP03.LOG"), QStringLiteral("WorkTAVYP03P_1"),
         QStringLiteral("WorkTAVYP03P_2"), rawHeadings(true, QStringLiteral("購買日"))},
        {QStringLiteral("TAVYP04X"), PointBinKind::Day, 0, MaxDays, QStringLiteral("ポイント顧客日別購買額"),
         QStringLiteral("ポイント顧客日別購買額"), QStringLiteral("TAVYP04.LOG"), QStringLiteral("WorkTAVYP04P_1"),
         QStringLiteral("WorkTAVYP04P_2"), rawHeadings(true, QStringLiteral("購買日"))},
        {QStringLiteral("TAVYP05X"), PointBinKind::Hour, 15, 20, QStringLiteral("ポイント顧客時間帯別購買額"),
         QStringLiteral("ポイント時間帯別購買額"), QStringLiteral("TAVYP05.LOG"), QStringLiteral("WorkTAVYP05P_1"),
         QStringLiteral("WorkTAVYP05P_2"), rawHeadings(false, QStringLiteral("時間"))},
        {QStringLiteral("TAVYP06X"), PointBinKind::Age, 15, 20, QStringLiteral("ポイント顧客年代別購買額"),
         QStringLiteral("ポイント年代別購買額"), QStringLiteral("TAVYP06.LOG"), QStringLiteral("WorkTAVYP06P_1"),
         QStringLiteral("WorkTAVYP06P_2"), rawHeadings(false, QStringLiteral("推定年齢"))},
    };
    return writers;
}

const PointWriterInfo *pointWriterInfo(const QString &program)
{
    for (const PointWriterInfo &s : pointWriterInfos())
        if (s.program == program)
            return &s;
    return nullptr;
}

// Both ends are included: "20240130" to "20240202" gives four days. The first day is listed before
// any comparison, so the list has one entry even when `to` is "0" or earlier than `from`.
QStringList dayList(const QString &from, const QString &to)
{
    // A start of "0", a blank or an impossible date falls back to 2000-01-01.
    QDate d = from.trimmed().toLongLong() != 0 ? QDate::fromString(from, QStringLiteral("yyyyMMdd")) : QDate();
    if (!d.isValid())
        d = QDate(2000, 1, 1);
    QStringList days;
    // The cap keeps a far or missing end from producing an endless list.
    while (days.size() < MaxDays) {
        days << d.toString(QStringLiteral("yyyyMMdd"));
        d = d.addDays(1);
        // Comparing as text is enough, since eight digits in the order year, month, day sort like
        // the dates.
        if (d.toString(QStringLiteral("yyyyMMdd")) > to)
            break;
    }
    return days;
}

// "20240315" gives 3; month "00" or "13" gives 0. The digits are checked first because toInt would
// also accept a sign or a leading blank.
int monthBin(const QString &buyDate)
{
    const QString mm = buyDate.mid(4, 2);
    if (mm.size() != 2 || !mm.at(0).isDigit() || !mm.at(1).isDigit())
        return 0;
    const int k = mm.toInt();
    return k >= 1 && k <= 12 ? k : 0;
}

// Code 1 is Sunday and 7 is Saturday, as the names in weekdayNameOfCode show.
int weekdayBin(const QString &weekdayCode)
{
    const int k = SP_ToInt(weekdayCode);
    return k >= 1 && k <= 7 ? k : 0;
}

// 10 gives bin 2 and 23 gives bin 15. Other hours share bin 1, so no row is dropped for its hour.
int hourBin(const QString &hour)
{
    const int h = SP_ToInt(hour);
    return h >= 10 && h <= 23 ? h - 8 : 1;
}

// Bands are ten years wide up to 20, five years from 21 to 70, then 71-80 and 81-99. In the middle
// part 25 gives 4 + 4 / 5 = 4, 26 gives 5 and 70 gives 13. Age 0, negative ages and 100 or more
// fall into band 1.
int ageBand(int age)
{
    if (age >= 1 && age <= 10)
        return 2;
    if (age >= 11 && age <= 20)
        return 3;
    if (age >= 21 && age <= 70)
        return 4 + (age - 21) / 5;
    if (age >= 71 && age <= 80)
        return 14;
    if (age >= 81 && age <= 99)
        return 15;
    return 1;
}

// A blank stands where the minus would be: 5 gives " 5", -5 gives "-5" and 0 gives " 0".
QString signedNumberText(qint64 value)
{
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

QString weekdayNameOfCode(const QString &code)
{
    static const QStringList names = {QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"),
                                      QStringLiteral("水"), QStringLiteral("木"), QStringLiteral("金"),
                                      QStringLiteral("土")};
    // Going through weekdayBin keeps the list index within 0 to 6; an unknown code gives an empty
    // name.
    const int k = weekdayBin(code);
    return k ? names.at(k - 1) : QString();
}

// The member list and the condition file are the same for all point writers; only the log and the
// work tables differ by writer.
QString pointLauncherMemberListPath()
{
    return tav::ctx().settings.workFolder + QStringLiteral("TAVYP02.KEY");
}

QString pointLauncherConditionPath()
{
    return tav::ctx().settings.workFolder + QStringLiteral("TAVYP02.KQX");
}

QString pointLogPath(const PointWriterInfo &info)
{
    return tav::ctx().settings.workFolder + info.logName;
}

// Throws DbError when the log cannot be opened or committed, so bins are returned only together
// with a finished log.
PointBins SP_BuildPointBins(Database &db, const PointWriterInfo &info, const ClassificationTable &classes,
                            const PointStepOptions &options)
{
    PointBins out;
    const selection::ConditionRecord record = selection::SP_ReadConditionFile(pointLauncherConditionPath());
    out.conditions = selection::SP_DescribeConditions(record, classes);
    int binCount = info.tableSize;
    QHash<QString, int> dayIndex;
    // For days the number of bins comes from the period in the condition record and replaces the
    // table size.
    if (info.kind == PointBinKind::Day) {
        out.days = dayList(record[48], record[49]);
        binCount = int(out.days.size());
        for (int i = 0; i < out.days.size(); ++i)
            dayIndex.insert(out.days.at(i), i + 1);
    }
    // Sized after the day list is known, as both lists need one place for each possible bin.
    out.counts = QList<qint32>(binCount, 0);
    out.totals = QList<Currency>(binCount, 0);

    if (options.onStep)
        options.onStep(QStringLiteral("Step １"));
    out.members = selection::SP_LoadMemberListTable(db, pointLauncherMemberListPath(), info.workTable1);
    selection::SP_JoinMemberListWithCustomers(db, info.workTable1, info.workTable2);
    if (options.onStep)
        options.onStep(QStringLiteral("Step ２"));

    // Opened whether or not rawLog is set; without it no lines are gathered and an empty log is
    // committed.
    textfile::AtomicFile log(pointLogPath(info));
    if (!log.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("ログファイルを作成できません: ") + pointLogPath(info));
    QByteArray lines;

    Statement members = db.prepare(QStringLiteral("SELECT M1KaiBan, M1KhBart, M1KhSraB, M1KhNenS FROM %1")
                                       .arg(quoteId(info.workTable2)));
    // Prepared once and then reset and bound anew for each member, which saves parsing the query
    // every time.
    Statement history = db.prepare(QStringLiteral("SELECT M2BuyYmd, M2BuyYob, M2BuyHjt, M2BuyGak, M2FlgSyu, M2FlgHpn "
                                                  "FROM %1 WHERE M2CusCod = ?")
                                       .arg(quoteId(QStringLiteral("M2_ポイント履歴"))));
    qint32 done = 0;
    while (members.next()) {
        ++done;
        if (options.onMember)
            options.onMember(done, out.members);
        const QString member = members.text(0);
        int age = 0, band = 0;
        // Age belongs to the member and not to the purchase, so it is worked out once, before the
        // history is read.
        if (info.kind == PointBinKind::Age) {
            age = SP_AgeOf(members.text(1), members.text(2), members.text(3), options.today);
            band = ageBand(age);
        }
        history.reset();
        history.bind(1, member);
        while (history.next()) {
            const QString ymd = history.text(0), yob = history.text(1), hjt = history.text(2);
            int k = 0;
            switch (info.kind) {
            case PointBinKind::Month: k = monthBin(ymd); break;
            case PointBinKind::Weekday: k = weekdayBin(yob); break;
            case PointBinKind::Hour: k = hourBin(hjt); break;
            case PointBinKind::Age: k = band; break;
            // A date outside the period is not in the hash, and value() then gives 0.
            case PointBinKind::Day: k = dayIndex.value(ymd); break;
            }
            // Skipped before adding and logging, so the log holds exactly the rows that went into
            // the bins.
            if (k < 1 || k > binCount)
                continue;
            const qint64 yen = history.int64(3);
            const QString kind = history.text(4), ret = history.text(5);
            // The state before the purchase is kept so that the log can show what the row really
            // changed. Bins count from 1 and the lists from 0, hence k - 1.
            const PurchaseTotals before{out.totals[k - 1], out.counts[k - 1]};
            // Totals are held scaled by kCurrencyScale; the log divides the difference by it again
            // to show yen.
            const PurchaseTotals after = SP_AccumulatePurchase(kind, ret, Currency(yen) * kCurrencyScale, before);
            out.totals[k - 1] = after.total;
            out.counts[k - 1] = after.count;
            if (!options.rawLog)
                continue;
            QStringList f{member};
            switch (info.kind) {
            case PointBinKind::Month: f << ymd; break;
            case PointBinKind::Weekday:
            case PointBinKind::Day: f << ymd << weekdayNameOfCode(yob); break;
            case PointBinKind::Hour: f << hjt; break;
            case PointBinKind::Age: f << signedNumberText(age); break;
            }
            f << kind << ret << signedNumberText(yen)
              << signedNumberText((after.total - before.total) / kCurrencyScale)
              << signedNumberText(after.count - before.count);
            // Lines are gathered in memory as Shift-JIS with CR LF and written in one go after the
            // last member.
            lines += codec::toSjis(f.join(QLatin1Char(','))) + "\r\n";
        }
    }
    log.write(lines);
    if (!log.commit())
        throw DbError(textfile::failedWriteMessage(QStringLiteral("ログファイルを書き込めません: ") + pointLogPath(info)));
    return out;
}

} // namespace workbooks
