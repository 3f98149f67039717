#pragma once
// What the decile program keeps between uses (TAVFR10.PRM) and the settings
// of one run.
#include "analysis/decile/outputitems.h"
#include "analysis/decile/periodtotals.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace analysis {

inline constexpr int DecileParameterLength = 2560;

// The analyses' parameter files: record 1 holds two reserved bytes and then
// texts one after the other. A missing or damaged file gives what could be read.
QStringList readParameterTexts(const QString &path, int recordLength, int count, QByteArray *reserved);
bool writeParameterTexts(const QString &path, int recordLength, const QByteArray &reserved, const QStringList &texts);

// Record 1 of TAVFR10.PRM: two reserved bytes, then every text as a 2-byte
// length and its CP932 bytes.
struct DecileParameterRecord {
    QByteArray reserved = QByteArray(2, '\0');
    QString lastVisitFrom, lastVisitTo, months;
    QString valueSheet, chartKind, listSheet, listOrder;
    std::array<QString, 11> deciles; // 1..10
    QString bookPath, excludedCount;
    std::array<QString, 41> excluded; // 1..40
    QString detail, detailFrom, detailTo;
};
DecileParameterRecord readDecileParameterFile(const QString &path);
bool writeDecileParameterFile(const QString &path, const DecileParameterRecord &record);

struct DecileDates {
    int lastVisitFrom = 0, lastVisitTo = 0;
    bool detail = false;
    int detailFrom = 0, detailTo = 0;
};
FieldCheck checkDecileParameters(const DecileDates &d);

struct DecileRunSettings {
    QString bookPath;
    bool valueSheet = false, listSheet = false;
    QString chartKind = QStringLiteral("4"), listOrder = QStringLiteral("1");
    QStringList excluded;
    std::array<bool, 11> deciles{}; // 1..10
    PurchasePeriod period;
    QString lastFolder, lastFileName;
};

} // namespace analysis
