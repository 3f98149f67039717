/*
 * Locates the collector's running marker in the work folder and tells whether it currently reads
 * RUN.
 */
#include "collection/collectorflag.h"
#include "common/context.h"
#include "common/recordfile.h"

QString collectorRunningFlagPath()
{
    return tav::ctx().settings.workFolder + QStringLiteral("TAVZRUN.PRM");
}

qint16 SP_IsCollectorRunning()
{
    return recfile::readStateText(collectorRunningFlagPath(), 3) == QLatin1String("RUN") ? 1 : 0;
}
