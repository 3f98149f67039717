#include "email/autosendstate.h"
#include "common/context.h"
#include "common/csv.h"
#include "common/recordfile.h"
#include "common/textfile.h"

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

qint16 SP_IsAutoSendRunning()
{
    return recfile::readStateText(runningFlagPath(), 3) == QLatin1String("RUN") ? 1 : 0;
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
