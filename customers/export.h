#pragma once
// Customer export: the chosen columns of the selected customers written as a
// CP932 CSV file (heading line, then one line per customer in member order).
// The file is written whole to a temporary name and renamed, so a failed run
// never leaves half a file where the shop expects its export.
#include "data/classification.h"
#include "data/records.h"
#include "selection/conditionrecord.h"
#include "selection/extraction.h"

#include <QString>
#include <QStringList>
#include <functional>

class Database;

namespace customers {

inline constexpr int ExportColumnSlots = 30;

// The 24 items "000:会員番号" ... "220:<classification 4>", in code order.
QStringList exportColumnTable(const ClassificationTable &table);

// The available list: every table item not exactly equal to a chosen one.
QStringList SP_CustomerExportRebuildAvailable(const QStringList &table, const QStringList &chosen);
// Adds an item to the chosen list, which stays sorted by text (= code order).
QStringList addChosenColumn(const QStringList &chosen, const QString &item);

// "" when the input is acceptable, else the message to show.
QString SP_CustomerExportValidate(const QStringList &chosen, const QString &path);

// Heading and customer lines, without their line ends.
QString SP_CustomerExportHeading(const QStringList &chosen);
QString SP_CustomerExportLine(const CustomerRecord &customer, const QStringList &chosen,
                              const ClassificationTable &table);

// The name chosen in the save dialog: ".CSV" appended unless the fourth
// character from the end is "." (a three-letter extension stays as chosen).
QString exportDialogFileName(const QString &chosen);

// Settings file TAVC100.PRM (record 1 of 4,096 bytes).
struct ExportSettings {
    QString path;
    QStringList chosen;
};
ExportSettings SP_CustomerExportLoadSettings(const QString &prmPath);
bool SP_CustomerExportSaveSettings(const QString &prmPath, const QString &path, const QStringList &chosen);

// The open-failure message, with the reason the system gave.
QString exportOpenFailureMessage(const QString &reason);

// The write-failure message, with the reason the system gave.
QString exportWriteFailureMessage(const QString &reason);

struct ExportResult {
    QString status;  // "OK" written, "NONE" no hit (file left as it was), "NG" failed
    QString message; // the message to show
    qint32 hits = 0;
    qint32 written = 0;
};

struct ExportRun {
    QStringList chosen;
    QString outputPath;
    selection::ConditionRecord conditions;
    QString memberListPath;  // <work>TAVC100.KEY
    ClassificationTable classifications;
    selection::ExtractionOptions extraction; // its onStep follows the extraction
    // Called once the hits are known and the lines are about to be written,
    // then after each line (for the progress window).
    std::function<void(qint32 total)> writing;
    std::function<void(qint32 done, qint32 total)> lineWritten;
};

// The export run: extraction into the member list, the work tables
// WorkTAVC100P_1 / WorkTAVC100P_2, the file. Database errors end as "NG" with
// the engine's text; nothing is written then. An existing file is replaced
// only by a complete new one: no hit and every failure leave it untouched.
ExportResult SP_ExportCustomersCsv(Database &db, const ExportRun &run);

} // namespace customers
