#pragma once
// The point-customer analyses TAVP120P to TAVP160P: the point history of the
// customers of the TAVP020 selection added up into bins (calendar month,
// weekday, day of the visit period, hour band, age band) and printed one line
// per bin with the visits, the purchase total, the average per visit and a
// ratio bar, then a total line.
#include "common/textutil.h"
#include "data/classification.h"
#include "reports/reportframe.h"

#include <QDate>
#include <QList>

class Database;

namespace reports {

enum class PointReportKind { Month, Weekday, Day, Hour, Age };

struct PointBin {
    qint32 visits = 0;
    qint64 total = 0; // net purchases, yen
    qint32 runningVisits = 0; // hour report: bands 1 to this one
    qint64 runningTotal = 0;
};

struct PointAggregate {
    QList<PointBin> bins; // bin k at index k - 1
    QStringList days;     // day report: the date of each bin, "YYYYMMDD"
};

struct PointReportOptions {
    QString from, to;          // day report: the visit period of the selection
    QDate today = QDate::currentDate(); // ages are taken on this day
};

// The program code, print format and progress caption of each report.
ReportProgramSetup pointReportSetup(PointReportKind kind);

// Every day from the start date (the from date, or 2000/01/01 when it names no
// date) through the to date; the start date alone when the to date is earlier.
QStringList dayTable(const QString &from, const QString &to);
// Bin 1 to 15 of an age: 1 "不明" for 0 and what no band takes.
int ageBand(int age);
// One grouped query over the customer table joined with the point history;
// a visit is a purchase row, the total the net of purchases, cancellations
// and returns. Rows that fall into no bin are not counted.
PointAggregate aggregatePointHistory(Database &db, PointReportKind kind, const QString &customerTable,
                                     const PointReportOptions &options);

// Ten-thousandths of a yen; halves go to the even neighbour.
Currency averagePerVisit(qint64 total, qint32 visits); // 0 without visits
Currency barScale(qint64 largest, int width);          // 999999 when the largest total is 0 or less
int barLength(qint64 total, Currency scale);           // 0 for a negative total

class PointReport {
public:
    PointReport(PointReportKind kind, ReportPrintState &state, ReportWriter writer);
    QString SP_PrintPointReportHeading();
    QString SP_PrintPointReportRow(int bin);
    QString SP_PrintPointReportTotal();
    // Grand totals, scales and the pages: heading, the bin lines, the total block.
    void printAggregate(const PointAggregate &aggregate, bool skipZeroDays);
    // The whole body: conditions and member list of TAVP020 from the work folder.
    void SP_PrintPointReport(Database &db, const QString &workFolder, const ClassificationTable &table);

    QString binLine(int bin) const;
    QString totalLine() const;

private:
    PointReportKind m_kind;
    ReportPrintState &m_st;
    ReportWriter m_w;
    PointAggregate m_a;
    PointBin m_sum;
    Currency m_scale = 0, m_runScale = 0; // purchase bars
    qint64 m_visitScale = 0, m_runVisitScale = 0; // hour report's visit bars
    qint32 m_rows = 0;
};

// The start function of the five programs.
void SP_StartPointReport(PointReportKind kind);

} // namespace reports
