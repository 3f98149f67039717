#pragma once
// The collector's running marker TAVZRUN.PRM in the work folder: record 1 holds
// "RUN" from the collector's start until it ends through its end request.
#include <QString>

QString collectorRunningFlagPath(); // work folder & "TAVZRUN.PRM"
// 1 when the first three characters of record 1 are "RUN", else 0; a missing
// file is created empty and reads as 0.
qint16 SP_IsCollectorRunning();
