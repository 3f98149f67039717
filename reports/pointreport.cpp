#include "reports/pointreport.h"

#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/trim.h"
#include "common/waitwindow.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <algorithm>

namespace reports {

namespace {

QString sp(int n) { return QString(n, QLatin1Char(' ')); }
QString num(qint64 v, const char *pattern) { return SP_FormatRight(static_cast<long long>(v), QString::fromLatin1(pattern)); }

// n / d rounded to a whole number, halves to the even neighbour (d > 0).
qint64 divideHalfEven(qint64 n, qint64 d)
{
    qint64 q = n / d, r = n % d;
    if (r < 0) {
        r += d;
        --q;
    }
    if (2 * r > d || (2 * r == d && (q & 1)))
        ++q;
    return q;
}

struct Layout {
    int bins;
    QString title, header;
    int ruler, margin, barWidth;
};

Layout layoutOf(PointReportKind kind)
{
    switch (kind) {
    case PointReportKind::Month:
        return {12, QStringLiteral(" (TAVP120P) ポイント顧客月別購買額") + sp(64),
                QStringLiteral(" 月   利用回数        購買額     平均額                購買比率 "), 65, 4, 88};
    case PointReportKind::Weekday:
        return {7, QStringLiteral(" (TAVP130P) ポイント顧客曜日別購買額") + sp(61),
                QStringLiteral(" 曜日 利用回数        購買額     平均額                購買比率"), 65, 4, 88};
    case PointReportKind::Day:
        return {0, QStringLiteral(" (TAVP140P) ポイント顧客日別購買額") + sp(64),
                QStringLiteral("  SEQ  日  曜日     利用回数        購買額     平均額                購買比率 "), 65, 3, 80};
    case PointReportKind::Hour:
        return {15, QStringLiteral(" (TAVP150P) ポイント顧客時間帯別購買額") + sp(86),
                QStringLiteral(" 時間帯   利用回数    ←累積        購買額     平均額    購買額累積      利用回数"
                               "              累積利用回数             購買額                 累積購買額"),
                80, 4, 22};
    case PointReportKind::Age:
        break;
    }
    return {15, QStringLiteral(" (TAVP160P) ポイント顧客年代別購買額") + sp(63),
            QStringLiteral("  年   代     利用回数        購買額     平均額                購買比率 "), 65, 4, 82};
}

const QString kWeekdays = QStringLiteral("日月火水木金土");

// The band of 71 to 80 carries that label, so that no age falls between bands.
const QStringList kAgeLabels = {
    QStringLiteral("　不　明　"), QStringLiteral("　１～１０"), QStringLiteral("１１～２０"), QStringLiteral("２１～２５"),
    QStringLiteral("２６～３０"), QStringLiteral("３１～３５"), QStringLiteral("３６～４０"), QStringLiteral("４１～４５"),
    QStringLiteral("４６～５０"), QStringLiteral("５１～５５"), QStringLiteral("５６～６０"), QStringLiteral("６１～６５"),
    QStringLiteral("６６～７０"), QStringLiteral("７１～８０"), QStringLiteral("８１以上　")};

QString binLabel(PointReportKind kind, int bin)
{
    switch (kind) {
    case PointReportKind::Month:
        return (bin < 10 ? textutil::toFullWidth(QString::number(bin)) : QString::number(bin)) + QStringLiteral("月");
    case PointReportKind::Weekday:
        return u' ' + kWeekdays.mid(bin - 1, 1) + u' ';
    case PointReportKind::Hour:
        return u' ' + (bin == 1 ? QStringLiteral("10時前") : QString::number(bin + 8) + QStringLiteral("時台")) + u' ';
    case PointReportKind::Age:
        return u' ' + kAgeLabels[bin - 1] + u' ';
    case PointReportKind::Day:
        break;
    }
    return QString();
}

QString bar(int n) { return QString(std::max(n, 0), QLatin1Char('|')); }

// The hour report's bars: exactly 22 cells.
QString fixedBar(qint64 n) { return (bar(int(std::min<qint64>(n, 22))) + sp(22)).left(22); }

QString wholeAverage(qint64 total, qint32 visits)
{
    const Currency a = averagePerVisit(total, visits);
    // printed to whole yen, halves away from zero
    const qint64 yen = a >= 0 ? (a + kCurrencyScale / 2) / kCurrencyScale : -((-a + kCurrencyScale / 2) / kCurrencyScale);
    return num(yen, "##,###,##0");
}

} // namespace

ReportProgramSetup pointReportSetup(PointReportKind kind)
{
    switch (kind) {
    case PointReportKind::Month:
        return {QStringLiteral("TAVP120P"), 2, QStringLiteral("ポイント顧客月別履歴を印刷しています。"), true};
    case PointReportKind::Weekday:
        return {QStringLiteral("TAVP130P"), 2, QStringLiteral("ポイント顧客曜日別履歴を印刷しています。"), true};
    case PointReportKind::Day:
        return {QStringLiteral("TAVP140P"), 2, QStringLiteral("ポイント顧客日別購買額を印刷しています。"), true};
    case PointReportKind::Hour:
        return {QStringLiteral("TAVP150P"), 3, QStringLiteral("ポイント顧客時間帯別履歴を印刷しています。"), true};
    case PointReportKind::Age:
        break;
    }
    return {QStringLiteral("TAVP160P"), 2, QStringLiteral("ポイント顧客年代別履歴を印刷しています。"), true};
}

QStringList dayTable(const QString &from, const QString &to)
{
    QDate d;
    if (SP_ToLong(from) != 0)
        d = QDate::fromString(SP_FormatDateSlash(from), QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid())
        d = QDate(2000, 1, 1);
    // The whole period, however long: a purchase of the period is never left out.
    QStringList days;
    do {
        days << d.toString(QStringLiteral("yyyyMMdd"));
        d = d.addDays(1);
    } while (d.isValid() && !(d.toString(QStringLiteral("yyyyMMdd")) > to));
    return days;
}

int ageBand(int age)
{
    static const int upper[] = {10, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 80, 99};
    if (age < 1)
        return 1;
    for (int i = 0; i < 14; ++i)
        if (age <= upper[i])
            return i + 2;
    return 1;
}

PointAggregate aggregatePointHistory(Database &db, PointReportKind kind, const QString &customerTable,
                                     const PointReportOptions &o)
{
    PointAggregate a;
    QString keys, where;
    switch (kind) {
    case PointReportKind::Month: keys = QStringLiteral("substr(h.M2BuyYmd, 5, 2)"); break;
    case PointReportKind::Weekday: keys = QStringLiteral("h.M2BuyYob"); break;
    case PointReportKind::Hour: keys = QStringLiteral("h.M2BuyHjt"); break;
    case PointReportKind::Day:
        keys = QStringLiteral("h.M2BuyYmd");
        where = QStringLiteral(" WHERE h.M2BuyYmd >= ? AND h.M2BuyYmd <= ?");
        a.days = dayTable(o.from, o.to);
        break;
    case PointReportKind::Age: keys = QStringLiteral("c.M1KhBart, c.M1KhSraB, c.M1KhNenS"); break;
    }
    a.bins.resize(kind == PointReportKind::Day ? int(a.days.size()) : layoutOf(kind).bins);
    QHash<QString, int> dayBins;
    for (int i = 0; i < a.days.size(); ++i)
        dayBins.insert(a.days[i], i + 1);

    Statement q = db.prepare(
        QStringLiteral("SELECT ") + keys +
        QStringLiteral(", SUM(CASE WHEN h.M2FlgSyu = '1' THEN 1 ELSE 0 END),"
                       " SUM(CASE WHEN h.M2FlgSyu IN ('1', '3') OR (h.M2FlgSyu = '0' AND h.M2FlgHpn IN ('1', '2'))"
                       " THEN IFNULL(h.M2BuyGak, 0) ELSE 0 END) FROM ") +
        quoteId(customerTable) + QStringLiteral(" AS c INNER JOIN ") + quoteId(QStringLiteral("M2_ポイント履歴")) +
        QStringLiteral(" AS h ON h.M2CusCod = c.M1KaiBan") + where + QStringLiteral(" GROUP BY ") + keys);
    if (kind == PointReportKind::Day)
        q.bind(1, a.days.first()).bind(2, a.days.last());
    const int k = kind == PointReportKind::Age ? 3 : 1;
    while (q.next()) {
        int bin = 0;
        switch (kind) {
        case PointReportKind::Month: bin = SP_ToInt(q.text(0)); break;
        case PointReportKind::Weekday: bin = SP_ToInt(q.text(0)); break;
        case PointReportKind::Hour: {
            const int h = SP_ToInt(q.text(0));
            bin = h >= 10 && h <= 23 ? h - 8 : 1;
            break;
        }
        case PointReportKind::Day: bin = dayBins.value(q.text(0)); break;
        case PointReportKind::Age: bin = ageBand(SP_AgeOf(q.text(0), q.text(1), q.text(2), o.today)); break;
        }
        if (bin < 1 || bin > a.bins.size())
            continue;
        PointBin &b = a.bins[bin - 1];
        b.visits += q.int32(k);
        b.total += q.int64(k + 1);
    }
    if (kind == PointReportKind::Hour) {
        qint32 v = 0;
        qint64 t = 0;
        for (PointBin &b : a.bins) {
            v += b.visits;
            t += b.total;
            b.runningVisits = v;
            b.runningTotal = t;
        }
    }
    return a;
}

Currency averagePerVisit(qint64 total, qint32 visits)
{
    return visits == 0 ? 0 : divideHalfEven(total * kCurrencyScale, visits);
}

Currency barScale(qint64 largest, int width)
{
    const Currency s = largest <= 0 ? 0 : divideHalfEven(largest * kCurrencyScale, width);
    return s == 0 ? 999999 * kCurrencyScale : s;
}

int barLength(qint64 total, Currency scale)
{
    if (total <= 0 || scale <= 0)
        return 0;
    return int(divideHalfEven(total * kCurrencyScale, scale));
}

PointReport::PointReport(PointReportKind kind, ReportPrintState &state, ReportWriter writer)
    : m_kind(kind), m_st(state), m_w(std::move(writer))
{
}

QString PointReport::SP_PrintPointReportHeading()
{
    const Layout l = layoutOf(m_kind);
    QStringList lines{QString()};
    lines << conditionBlock(m_st.conditionLines) << QString() << l.header << QString(l.ruler, QChar(0x2500));
    if (SP_PrintPageHeading(m_st, m_w, l.title, lines) != QLatin1String("OK"))
        return QStringLiteral("BR");
    if (m_st.page == 1)
        m_st.conditionLines.clear();
    return QStringLiteral("OK");
}

QString PointReport::binLine(int bin) const
{
    const PointBin &b = m_a.bins[bin - 1];
    const QString count = num(b.visits, "#,###,##0"), total = num(b.total, "#,###,###,##0");
    const QString average = wholeAverage(b.total, b.visits);
    if (m_kind == PointReportKind::Hour) {
        return binLabel(m_kind, bin) + u' ' + count + u' ' + num(b.runningVisits, "#,###,##0") + u' ' + total + u' ' +
               average + u' ' + num(b.runningTotal, "#,###,###,##0") + u' ' +
               fixedBar(divideHalfEven(b.visits, m_visitScale)) + u' ' +
               fixedBar(divideHalfEven(b.runningVisits, m_runVisitScale)) + u' ' +
               fixedBar(barLength(b.total, m_scale)) + u' ' + fixedBar(barLength(b.runningTotal, m_runScale)) + u' ';
    }
    QString label = binLabel(m_kind, bin);
    if (m_kind == PointReportKind::Day) {
        const QString &d = m_a.days[bin - 1];
        label = num(m_rows, "###0") + u':' + SP_FormatDateSlash(d) + u' ' + SP_WeekdayName(d);
    }
    return label + u' ' + count + u' ' + total + u' ' + average + u' ' + bar(barLength(b.total, m_scale)) + u' ';
}

QString PointReport::totalLine() const
{
    QString label;
    switch (m_kind) {
    case PointReportKind::Month:
    case PointReportKind::Weekday: label = QStringLiteral("合計"); break;
    case PointReportKind::Day: label = sp(8) + QStringLiteral("合計") + sp(7); break;
    case PointReportKind::Hour: label = QStringLiteral("  合 計 "); break;
    case PointReportKind::Age: label = QStringLiteral("　　　合 計 "); break;
    }
    const QString gap = m_kind == PointReportKind::Hour ? sp(11) : sp(1);
    return label + u' ' + num(m_sum.visits, "#,###,##0") + gap + num(m_sum.total, "#,###,###,###") + u' ';
}

QString PointReport::SP_PrintPointReportRow(int bin)
{
    if (m_st.line + layoutOf(m_kind).margin > m_st.linesPerPage)
        SP_PrintPointReportHeading();
    ++m_rows;
    const QString line = binLine(bin);
    if (SP_TrimAll(line).isEmpty())
        return QStringLiteral("OK");
    return SP_PrintReportLine(m_st, m_w, line);
}

QString PointReport::SP_PrintPointReportTotal()
{
    SP_PrintReportLine(m_st, m_w, QString(layoutOf(m_kind).ruler, QChar(0x2500)));
    const QString line = totalLine();
    return SP_TrimAll(line).isEmpty() ? QStringLiteral("OK") : SP_PrintReportLine(m_st, m_w, line);
}

void PointReport::printAggregate(const PointAggregate &aggregate, bool skipZeroDays)
{
    m_a = aggregate;
    m_sum = PointBin();
    m_rows = 0;
    qint64 largest = 0, runLargest = 0, visits = 0, runVisits = 0;
    for (const PointBin &b : m_a.bins) {
        m_sum.visits += b.visits;
        m_sum.total += b.total;
        largest = std::max(largest, b.total);
        runLargest = std::max(runLargest, b.runningTotal);
        visits = std::max<qint64>(visits, b.visits);
        runVisits = std::max<qint64>(runVisits, b.runningVisits);
    }
    const int width = layoutOf(m_kind).barWidth;
    m_scale = barScale(largest, width);
    m_runScale = barScale(runLargest, width);
    m_visitScale = divideHalfEven(visits, width);
    m_visitScale = m_visitScale == 0 ? 999999 : m_visitScale;
    m_runVisitScale = divideHalfEven(runVisits, width);
    m_runVisitScale = m_runVisitScale == 0 ? 999999 : m_runVisitScale;
    m_st.line = 999;
    SP_PrintPointReportHeading();
    for (int bin = 1; bin <= m_a.bins.size(); ++bin) {
        if (m_kind == PointReportKind::Day && skipZeroDays && m_a.bins[bin - 1].total == 0)
            continue;
        SP_PrintPointReportRow(bin);
    }
    SP_PrintPointReportTotal();
}

void PointReport::SP_PrintPointReport(Database &db, const QString &work, const ClassificationTable &table)
{
    const selection::ConditionRecord cond =
        selection::SP_ReadConditionFile(work + QStringLiteral("TAVP020.KQX"), QStringLiteral("P1"));
    m_st.conditionLines = selection::SP_ConditionSummaryLines(selection::SP_DescribeConditions(cond, table), table);
    m_st.page = 0;
    const QString code = pointReportSetup(m_kind).code;
    OMATI_LONG &wait = reportWaitWindow();
    wait.lblMsg2->setText(QStringLiteral("Step １"));
    QApplication::processEvents();
    const QString members = QStringLiteral("Work") + code + QStringLiteral("_1"),
                  customers = QStringLiteral("Work") + code + QStringLiteral("_2");
    const qint32 n = selection::SP_LoadMemberListTable(db, work + QStringLiteral("TAVP020.KEY"), members);
    selection::SP_JoinMemberListWithCustomers(db, members, customers);
    wait.lblMsg2->setText(QStringLiteral("Step ２"));
    QApplication::processEvents();
    PointReportOptions o;
    o.from = cond[48];
    o.to = cond[49];
    o.today = m_st.now.date();
    const PointAggregate a = aggregatePointHistory(db, m_kind, customers, o);
    wait.lblMsg3->setText(waitwindow::longWaitCountText(n, n));
    QApplication::processEvents();
    printAggregate(a, m_st.job.field(9) == QLatin1String("1"));
}

void SP_StartPointReport(PointReportKind kind)
{
    runReportProgram(pointReportSetup(kind), [kind](ReportPrintState &st) {
        PointReport report(kind, st, programWriter());
        report.SP_PrintPointReport(SP_Db(), tav::ctx().settings.workFolder, SP_ReadClassificationFile());
    });
}

} // namespace reports
