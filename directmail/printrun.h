#pragma once
// Address printing of a campaign: the inputs of the printing screen
// (TAVD020.PRM), their checks, the address file TAVD020.CSV of the targets the
// print range selects, the parameter block of the label sheet chosen, and the
// direct-mail history written for every customer whose postcard or label
// reached the printer.
#include "common/jobrequest.h"
#include "directmail/hagaki.h"
#include "data/labelsheets.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class Database;

namespace directmail {

// TAVD020.PRM, record 1 of 2,560 bytes.
inline constexpr int DmPrintSettingsLength = 2560;
struct DmPrintSettingsRecord {
    QString dmNumber, order, shopCode, range, n, from, to, medium, labelPosition;
};
QString dmPrintSettingsPath();
DmPrintSettingsRecord SP_LoadDmPrintSettingsFile(const QString &path = dmPrintSettingsPath());
bool SP_SaveDmPrintSettingsFile(const DmPrintSettingsRecord &r, const QString &path = dmPrintSettingsPath());
// The label-type position as stored: two characters ("-0" for none).
QString labelPositionText(int listIndex);
int labelPositionIndex(const QString &stored);

struct DmPrintInputs {
    QString dmNumber;
    bool shopChosen = false;
    bool labelChosen = false;
    int range = 0; // 1 to 4, 0 none set
    QString n, from, to;
};
struct DmInputProblem {
    QString message, focus;
    bool critical = true;
};
std::optional<DmInputProblem> SP_ValidateDmPrintInputs(Database &db, const DmPrintInputs &in);

// The address file of a run. "NG" when the shop is missing; linesWritten 0
// when nobody is selected.
struct DmAddressFile {
    QString status;
    qint32 linesWritten = 0;
};
DmAddressFile SP_BuildDmAddressFile(Database &db, const QString &dmNumber, const QString &shopCode,
                                    const QString &range, const QString &n, const QString &from, const QString &to,
                                    const QString &csvPath,
                                    const std::function<void(qint32 sequence)> &progress = {});

// The parameter block of a run; the label-sheet fields only for the label
// medium and a sheet of the file.
HagakiApiParm SP_PrepareDmPrintParameters(const HagakiApiParm &held, const QString &medium, const QString &labelId,
                                          const QList<LabelSheetDefinition> &sheets);
HagakiApiParm dmPrintBaseParameters(); // picture, target, address file, work folder

// The program's page hook: each page reported by the page engine (only once
// delivered) records its customers for the run's campaign: a history row the
// first time, the customer's last direct-mail date and count, the campaign's
// last print date and printed count. One transaction per page.
class DmHistoryRecorder {
public:
    using Clock = std::function<QDateTime()>;
    DmHistoryRecorder(Database &db, const QString &dmNumber, Clock clock = {});
    void SP_RecordDmHistoryForPage(const QStringList &keys);
    // After a print pass: the campaign's last print date and time (its count
    // is what the history recorded).
    void SP_RecordDmPrintInCampaign();
    int pagesRecorded() const { return m_pages; }

private:
    bool WriteDmHistory(const QString &member);
    Database &m_db;
    QString m_dm;
    Clock m_clock;
    int m_pages = 0, m_pagesAtPass = 0;
};

// The job request of the target-list print TAVD100P.
tav::JobRequestRecord targetListRequest(const DmPrintInputs &in, const QString &device);

} // namespace directmail
