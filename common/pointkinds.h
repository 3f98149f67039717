#pragma once
// Names of the point-history kinds (M2FlgSyu, with the return code M2FlgHpn
// for kind 0).
#include <QString>

// The short name of a printed point-history row: always 4 CP932 bytes (two
// full-width characters, or four spaces for a kind without a name). The kind
// and return code are read as numbers (" 1" and "01" are kind 1).
QString SP_HistoryKindName(const QString &kind, const QString &returnCode);

// The code-and-name label of the customer screen's point-history list:
// always 7 CP932 bytes. The kind and return code are compared as texts.
QString SP_HistoryKindLabel(const QString &kind, const QString &returnCode);
