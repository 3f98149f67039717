#pragma once
// What the RFM program keeps between uses (TAVFP80.PRM), the column items its
// customer list can show, the checks of the parameter screen and the settings
// of one run.
#include "analysis/decile/outputitems.h"
#include "analysis/rfm/rfm.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace analysis {

inline constexpr int RfmParameterLength = 2560;

// The screens' state, record 1 of TAVFP80.PRM: two reserved bytes, then every
// text as a 2-byte length and its CP932 bytes. Flags are "1"/"0"; option
// groups the position of the chosen option ("1" the first).
struct RfmParameterRecord {
    QByteArray reserved = QByteArray(2, '\0'); // written back as read
    QString lastVisitFrom, lastVisitTo, months, baseDate;
    std::array<QString, 6> prmR, prmF, prmM; // 1..5
    QString paint;                           // "1".."6" = A..E, unclassified
    std::array<QString, 126> groups;         // 1..125
    QString parameterSheet, groupSheet, leftChart, rightChart, listSheet;
    std::array<QString, 6> viewpointSheets; // R people, R amount, F people, F amount, M people, M amount
    QString listOrder;
    std::array<QString, 7> listedGroups; // 1..6 = A..E, unclassified
    QString bookPath, excludedCount;
    std::array<QString, 41> excluded; // 1..40
    QString detail, replaceLastVisit, detailFrom, detailTo;
};

// A missing, empty or unreadable file gives every member empty.
RfmParameterRecord readRfmParameterFile(const QString &path);
bool writeRfmParameterFile(const QString &path, const RfmParameterRecord &record);

struct RfmDates {
    int lastVisitFrom = 0, lastVisitTo = 0, baseDate = 0; // YYYYMMDD, 0 empty
    bool detail = false;
    int detailFrom = 0, detailTo = 0;
};
FieldCheck checkBaseDate(const RfmDates &d, int today);
// Fields 5..2 of each axis strictly ordered (R falling, F and M rising).
FieldCheck checkThresholdOrder(const ThresholdSet &t);

// Moves thresholds 5..2 of one axis by step (down steps stop at 0) and shows
// threshold 2 again in field 1. An empty or non-numeric field counts as 0.
void stepThresholds(Thresholds &t, int step);

// Settings of one run, copied from the screens when the run is confirmed.
struct RfmRunSettings {
    QString bookPath;
    bool parameterSheet = false, groupSheet = false, listSheet = false;
    std::array<bool, 6> viewpointSheets{}; // R people, R amount, F people, F amount, M people, M amount
    QString leftChart = QStringLiteral("1"), rightChart = QStringLiteral("1");
    QStringList excluded;
    QString listOrder = QStringLiteral("1");
    std::array<bool, 7> listedGroups{}; // 1..6 = A..E, unclassified
    PurchasePeriod period;
    QString lastFolder, lastFileName;
};

} // namespace analysis
