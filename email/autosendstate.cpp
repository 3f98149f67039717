#include "email/autosendstate.h"
#include "common/context.h"
#include "common/csv.h"
#include "common/instance.h"
#include "common/recordfile.h"
#include "common/textfile.h"

#include <QCoreApplication>
#include <limits>

namespace autosend {

QString runningFlagPath() { return tav::ctx().settings.workFolder + QStringLiteral("TAVJDSN.PRM"); }
QString dispatchStatePath() { return tav::ctx().settings.workFolder + QStringLiteral("TAVJDS2.PRM"); }
QString retryCountPath() { return tav::ctx().settings.workFolder + QStringLiteral("TAVJDS3.PRM"); }

namespace {

// The number formed by the leading digits of a text (Val() of the stored field).
qint32 leadingNumber(const QString &text)
{
    QString s = text.trimmed();
    qint64 n = 0;
    int i = 0;
    for (; i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 0x80; ++i) {
        n = n * 10 + (s.at(i).unicode() - '0');
        if (n > std::numeric_limits<qint32>::max())
            return std::numeric_limits<qint32>::max();
    }
    return qint32(n);
}

} // namespace
} // namespace autosend

using namespace autosend;

namespace {

// Beside the flag, in the same record: the process id and program name of the
// sender that set it, so that a flag left by a killed sender can be told from
// a running one.
constexpr int FlagWidth = 64;

} // namespace

qint16 SP_IsAutoSendRunning()
{
    const QString flag = recfile::readStateText(runningFlagPath(), FlagWidth);
    if (flag.left(3) != QLatin1String("RUN"))
        return 0;
    const QString owner = flag.mid(3).trimmed();
    bool number = false;
    const qint64 pid = owner.section(QLatin1Char(' '), 0, 0).toLongLong(&number);
    const QString program = owner.section(QLatin1Char(' '), 1).trimmed();
    if (!number || program.isEmpty())
        return 1; // set without its owner (an older sender): taken at its word
    if (SP_ProcessRunsProgram(pid, program))
        return 1;
    SP_ClearAutoSendRunning(); // its sender is gone: the flag is taken over
    return 0;
}

namespace {

bool anyTimedSendProgramAlive()
{
    return SP_IsAutoSendRunning() == 1 || SP_IsProgramRunning(QStringLiteral("TAVL040"))
           || SP_IsProgramRunning(QStringLiteral("TAVL200"));
}

bool anyScheduleEntryIn(const QString &state)
{
    return !SP_SelectScheduleEntriesByState(SP_LoadSchedule(tav::ctx().paths.sendSchedule), state).isEmpty();
}

} // namespace

bool SP_IsTimedSendStalled()
{
    return !anyTimedSendProgramAlive() && anyScheduleEntryIn(QStringLiteral("3"));
}

bool SP_IsTimedSendWaitStopped()
{
    const QString state = SP_ReadDispatchState();
    return (state == QLatin1String("MTI") || state == QLatin1String("NRN")) && !anyTimedSendProgramAlive()
           && anyScheduleEntryIn(QStringLiteral("2"));
}

bool SP_IsTimedRunEnd(const QString &state)
{
    static const QStringList ends{QStringLiteral("GAM"), QStringLiteral("DNS"), QStringLiteral("END"),
                                  QStringLiteral("LER"), QStringLiteral("REC")};
    return ends.contains(state);
}

QString SP_ReadDispatchState()
{
    return recfile::readStateText(dispatchStatePath(), 3);
}

qint32 SP_ReadRetryCount()
{
    return leadingNumber(recfile::readStateText(retryCountPath(), 4));
}

Schedule SP_LoadSchedule(const QString &path)
{
    Schedule s;
    auto lines = textfile::readLines(path, MaxScheduleLines);
    if (!lines)
        return s;
    QStringList fields(256);
    for (const QString &line : *lines) {
        int count = 0;
        SP_SplitCsvLine(line, fields, count);
        s.lines << line;
        qint32 number = count >= 2 ? leadingNumber(fields[2]) : 0;
        if (number > s.highestEntryNumber)
            s.highestEntryNumber = number;
    }
    return s;
}

QStringList SP_SelectScheduleEntriesByState(const Schedule &schedule, const QString &state)
{
    QStringList out;
    const qint32 wanted = leadingNumber(state);
    for (const QString &line : schedule.lines) {
        if (out.size() >= MaxSelectedLines)
            break;
        const QStringList f = splitCsvFields(line);
        if (!f.isEmpty() && leadingNumber(f.at(0)) == wanted && !f.at(0).trimmed().isEmpty())
            out << line;
    }
    return out;
}

namespace {

// One schedule line from its fields. A field holding a comma or a quote is
// quoted so that the line splits back into the same fields (the reader accepts
// quotes); every other field is written as it is.
QString joinFields(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields) {
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"'))) {
            QString q = f;
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << f;
        }
    }
    return out.join(QLatin1Char(','));
}

// Fields 1..count of a line, 0-based in the list.
QStringList fieldsOf(const QString &line)
{
    QStringList fields(256);
    int count = 0;
    SP_SplitCsvLine(line, fields, count);
    return fields.mid(1, count);
}

bool sameNumber(const QString &a, const QString &b)
{
    return autosend::leadingNumber(a) == autosend::leadingNumber(b);
}

} // namespace

bool SP_SetAutoSendRunning()
{
    const QString owner = QStringLiteral("RUN %1 %2").arg(QCoreApplication::applicationPid()).arg(SP_OwnProgramName());
    return recfile::writeStateText(runningFlagPath(), FlagWidth, owner.left(FlagWidth).leftJustified(FlagWidth));
}
bool SP_ClearAutoSendRunning() { return recfile::writeStateText(runningFlagPath(), FlagWidth, QString(FlagWidth, QLatin1Char(' '))); }

bool SP_WriteDispatchState(const QString &state)
{
    return recfile::writeStateText(dispatchStatePath(), 3, state.left(3).leftJustified(3, QLatin1Char(' ')));
}

bool SP_ResetRetryCount() { return recfile::writeStateText(retryCountPath(), 4, QStringLiteral("0   ")); }

qint32 SP_IncrementRetryCount()
{
    const qint32 count = SP_ReadRetryCount() + 1;
    const QString text = QString::number(count).rightJustified(3, QLatin1Char('0'));
    if (!recfile::writeStateText(retryCountPath(), 4, text.leftJustified(4, QLatin1Char(' '))))
        return -1;
    return count;
}

bool SP_SaveSchedule(const QString &path, const Schedule &schedule)
{
    return textfile::writeLines(path, schedule.lines);
}

QStringList SP_ListScheduleEntries(const Schedule &schedule, int state, const QString &header)
{
    QStringList out;
    if (header == QLatin1String("IRU"))
        out << QStringLiteral("      店番   指定日時       メール番号/範囲/メール見出し");
    for (const QString &line : schedule.lines) {
        QStringList f = fieldsOf(line);
        if (f.isEmpty() || f.at(0).trimmed().isEmpty() || autosend::leadingNumber(f.at(0)) != state)
            continue;
        while (f.size() < 11)
            f << QString();
        // A field holding a comma is quoted, so the line splits back into the same fields.
        out << QString::number(autosend::leadingNumber(f.at(1))).rightJustified(5, QLatin1Char(' '))
                   + QLatin1Char(',') + csvField(f.at(2)) + QLatin1Char(',') + csvField(f.at(3)) + QLatin1Char(',')
                   + csvField(f.at(4)) + QLatin1Char(',') + csvField(f.at(5)) + QLatin1Char(',')
                   + csvField(QStringLiteral("5:未送信のものを") + f.at(7) + QStringLiteral("件づつ") + f.at(8)
                              + QStringLiteral("分毎に自動送信"))
                   + QLatin1Char(',') + csvField(f.at(9)) + QLatin1Char(',') + csvField(f.at(10));
    }
    return out;
}

QString SP_GetScheduleEntryState(const Schedule &schedule, const QString &entryNumber)
{
    for (const QString &line : schedule.lines) {
        const QStringList f = fieldsOf(line);
        if (f.size() >= 2 && sameNumber(f.at(1), entryNumber))
            return f.at(0);
    }
    return QString();
}

Schedule SP_SetScheduleEntryState(const Schedule &schedule, const QString &entryNumber,
                                  const QString &newState, const QString &statusText)
{
    Schedule s = schedule;
    for (QString &line : s.lines) {
        QStringList f = fieldsOf(line);
        if (f.size() < 2 || !sameNumber(f.at(1), entryNumber))
            continue;
        while (f.size() < 11)
            f << QString();
        f[0] = newState;
        f[10] = statusText;
        line = joinFields(f);
        break;
    }
    return s;
}

Schedule SP_ChangeScheduleState(const Schedule &schedule, const QString &oldState, const QString &newState)
{
    Schedule s = schedule;
    for (QString &line : s.lines) {
        QStringList f = fieldsOf(line);
        if (f.isEmpty() || f.at(0).trimmed().isEmpty() || !sameNumber(f.at(0), oldState))
            continue;
        f[0] = newState;
        line = joinFields(f);
        break;
    }
    return s;
}

bool SP_PurgeOldScheduleEntries(const QString &path, const QDate &today)
{
    const QString limit = QString::number(today.year() - 1).rightJustified(4, QLatin1Char('0'))
                          + today.toString(QStringLiteral("/MM/dd"));
    const Schedule s = SP_LoadSchedule(path);
    QStringList kept;
    for (const QString &line : s.lines) {
        QStringList f = fieldsOf(line);
        while (f.size() < 11)
            f << QString();
        if (f.at(3) > limit)
            kept << joinFields(f.mid(0, 11));
    }
    return textfile::writeLines(path, kept);
}
