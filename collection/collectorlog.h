#pragma once
// The collector's monthly log GLG<yyyymm>.TXT in the log folder: one CP932 line
// per start, per run that moved mail and per mail that was not simply answered;
// each line is the date "YYYY/MM/DD", a blank and the text. Lines are only ever
// appended. The log viewer reads a month back with its totals.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace collect {

// Log folder & "GLG" & yyyymm & ".TXT".
QString collectorLogPath(const QString &yyyymm);

enum class LogWrite { Written, CannotOpen, CannotWrite };
// OnDisk: Written only once the line (and a new month's file in its folder)
// reached the disk, for a line that must outlast a power cut.
enum class LogSync { None, OnDisk };
// Appends one line to the month of now (the folder is made when missing).
LogWrite SP_WriteCollectorLog(const QString &text, const QDateTime &now = QDateTime::currentDateTime(),
                              LogSync sync = LogSync::None);
// The messages the collector shows for a failed write.
QString collectorLogOpenMessage();
QString collectorLogWriteMessage();

inline constexpr int MaxLogLines = 100000;
inline constexpr int MaxShownLines = 32001;

struct CollectorLogMonth {
    QString month; // yyyymm
    QStringList lines;
    qint32 received = 0;
    qint32 sent = 0;
};
// Reads a month (at most 100000 lines) and sums the counts of its run lines;
// nullopt when the month has no file.
std::optional<CollectorLogMonth> SP_ReadCollectorLog(const QString &yyyymm);
// The lines a list shows: all, or the last 32001 of a longer month.
QStringList shownLogLines(const QStringList &lines);
// The first line (from firstLine) of the day "dd": the three characters three
// places after the line's first "/" read "/dd". -1 when there is none.
int findDayLine(const QStringList &lines, const QString &dd, int firstLine = 0);
// "YYYY/MM" from the month of today back to January 2008, newest first.
QStringList monthChoices(const QDate &today = QDate::currentDate());
// The captions of the three day buttons: today, yesterday, the day before ("19日").
QStringList dayButtonCaptions(const QDate &today = QDate::currentDate());
// The yyyymm of the month n months from today's.
QString monthByOffset(int n, const QDate &today = QDate::currentDate());

} // namespace collect
