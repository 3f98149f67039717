#pragma once
// The point-customer analyses: the selected members' point history added into
// bins (per month, weekday, time slot or age band), each bin a visit count and
// a purchase amount, and on request one log line per history row.
#include "common/textutil.h"
#include "selection/conditiondescription.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class Database;

namespace workbooks {

enum class PointBinKind { Month, Weekday, Hour, Age, Day };

inline constexpr int MaxDays = 9999;

struct PointWriterInfo {
    QString program;        // "TAVYP02X"
    PointBinKind kind;
    int bins;               // bins shown
    int tableSize;          // bins held
    QString sheetTitle;     // the data sheet's name
    QString conditionTitle; // the condition sheet's title
    QString logName;        // in the work folder
    QString workTable1, workTable2;
    QStringList rawHeadings; // raw-data headings from column B
    QString progressCaption() const { return QStringLiteral("ポイント顧客分析中"); }
};
// The four writers with fixed bins; nullptr for any other code.
const PointWriterInfo *pointWriterInfo(const QString &program);
const QList<PointWriterInfo> &pointWriterInfos();

struct PointBins {
    QList<qint32> counts;  // index 0 is bin 1
    QList<Currency> totals;
    QStringList days; // the per-day writer: "YYYYMMDD" of each bin
    selection::ConditionDescription conditions;
    qint32 members = 0;
};

struct PointStepOptions {
    bool rawLog = false; // slot 34 "1"
    QDate today = QDate::currentDate();
    std::function<void(const QString &step)> onStep;          // "Step １", "Step ２"
    std::function<void(qint32 done, qint32 total)> onMember; // once per member
};

// The days of the last-visit period from (YYYYMMDD, or 2000-01-01 when 0)
// to the to-date inclusive: at least one, at most 9,999.
QStringList dayList(const QString &from, const QString &to);
// Bin of a history row for the month, weekday and time-slot kinds (0: skipped).
int monthBin(const QString &buyDate);
int weekdayBin(const QString &weekdayCode);
int hourBin(const QString &hour);
// Age band 1 to 15 of an age 0 to 99.
int ageBand(int age);
// The classic number text with a sign position: " 1500", "-20", " 0".
QString signedNumberText(qint64 value);
// "日" ... "土" for weekday codes 1 to 7; "" otherwise.
QString weekdayNameOfCode(const QString &code);

// The data step over <work folder>TAVYP02.KEY and TAVYP02.KQX: work tables 1
// and 2 made again, the history of each listed member read and added, the log
// written anew (empty unless asked for). DbError on the database.
PointBins SP_BuildPointBins(Database &db, const PointWriterInfo &info, const ClassificationTable &classes,
                            const PointStepOptions &options = PointStepOptions());

QString pointLauncherMemberListPath(); // <work folder>TAVYP02.KEY
QString pointLauncherConditionPath();  // <work folder>TAVYP02.KQX
QString pointLogPath(const PointWriterInfo &info);

} // namespace workbooks
